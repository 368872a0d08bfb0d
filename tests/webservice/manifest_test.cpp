// The installation manifest: a document read into its classes, saved and read back the same
// (also under a locale with a decimal comma), byte sizes with suffixes, the language rule,
// version limits, dropped foreign children, and the base64 form.
#include "tessaly/webservice/manifest.h"
#include "quorix/crypto/material.h"
#include "quorix/memorystream.h"
#include "quorix/system/system.h"
#include "quorix/transform.h"
#include "quorix/object/url.h"

#include <gtest/gtest.h>

using namespace Tessaly;
using namespace Tessaly::Install;

namespace webservice_manifest_test {

// Returns a copy, since the converted text belongs to a temporary that is gone when the function
// returns.
std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

std::string currentLanguage() {
    String code;
    GetLocaleManager()->getLanguage(code);
    return utf8(code);
}

// A failed load is recorded but does not stop the test: the manifest comes back anyway, so callers
// check list sizes before they index.
AutoPtr<Manifest> read(const std::string& xml) {
    auto manifest = adopt(new Manifest);
    MemoryStream stream(xml.data(), int32(xml.size()));
    EXPECT_TRUE(manifest->load(static_cast<IStream&>(stream))) << xml;
    return manifest;
}

// The string is built from address and length, so it does not depend on a terminating zero in the
// stream's memory.
std::string write(const Manifest& manifest) {
    MemoryStream stream;
    EXPECT_TRUE(manifest.save(static_cast<IStream&>(stream)));
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
}

// Gives null both for an index past the end and for an item that is not a File. Callers that use
// the result directly assert the number of files first.
File* fileAt(Manifest& manifest, size_t index) {
    return index < manifest.files.size() ? dynamic_cast<File*>(manifest.files[index].get()) : nullptr;
}

// Built once, when the program's constants are set up, so the language in "recommended-..." is the
// one current then. A later setLocale() does not change the attribute's name.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<InstallManifest version=\"4.0.2.92811\">"
    "<InstallInclude id=\"inc\" url=\"https://example.com/more.xml\"/>"
    "<InstallPackage id=\"pkg\" title=\"Core\"><InstallItem id=\"child\"/></InstallPackage>"
    "<InstallMedium id=\"dvd\" detect=\"1\"/>"
    "<InstallFile id=\"f1\" file=\"a.zip\" size=\"2 MB\" recommended=\"0\" recommended-" + currentLanguage() + "=\"1\" minimum=\"1\">"
    "<RequiredApp id=\"host\" minVersion=\"1.2\"/>"
    "<ExcludedApp id=\"old\" minVersion=\"1.0\" maxVersion=\"2.0\"/>"
    "<RequiredFramework id=\"fw\" minVersion=\"3\" maxVersion=\" * \"/>"
    "<InstallDependent id=\"dep\"/>"
    "</InstallFile>"
    "<InstallExecute id=\"setup\" file=\"setup.sh\" size=\"1536\" restart=\"1\"/>"
    "<InstallFile id=\"f3\" size=\"1.5KB\" recommended=\"1\" recommended-xx=\"0\"/>"
    "<InstallAction id=\"act\" type=\"unzip\"/>"
    "<InstallDependent id=\"stray\"/>"
    "</InstallManifest>";

TEST(ManifestTest, ADocumentIsReadIntoItsClasses) {
    auto manifest = read(kDocument);
    EXPECT_EQ((VersionNumber{4, 0, 2, 92811}), manifest->version);
    ASSERT_EQ(1u, manifest->includes.size());
    ASSERT_EQ(1u, manifest->packages.size());
    // The nested item is counted in its package and not among the manifest's own lists.
    EXPECT_EQ(1u, dynamic_cast<Package*>(manifest->packages[0].get())->children.size());
    ASSERT_EQ(1u, manifest->media.size());
    EXPECT_TRUE(dynamic_cast<Medium*>(manifest->media[0].get())->detect);
    ASSERT_EQ(1u, manifest->actions.size());
    EXPECT_EQ(std::string("unzip"), dynamic_cast<Action*>(manifest->actions[0].get())->type.text());
    // The stray dependent at the top is dropped.
    ASSERT_EQ(3u, manifest->files.size());
    // Plain files and executables share one list in document order: f1, setup, f3. The indexes
    // below rely on that.
    File* first = fileAt(*manifest, 0);
    // The suffix counts in steps of 1024: 2 * 1024 * 1024 = 2097152.
    EXPECT_EQ(2097152.0, first->size);
    EXPECT_TRUE(first->recommended);  // the current language's attribute wins
    EXPECT_TRUE(first->minimum);
    // Required apps, excluded apps and frameworks land in one list, in the order of the document,
    // while the dependent goes to a list of its own.
    ASSERT_EQ(3u, first->requirements.size());
    ASSERT_EQ(1u, first->dependents.size());
    auto* host = dynamic_cast<RequiredApp*>(first->requirements[0].get());
    EXPECT_EQ((VersionNumber{1, 2, 0, 0}), host->minVersion);
    EXPECT_EQ(RequiredApp::highest(), host->maxVersion);
    EXPECT_EQ((VersionNumber{2, 0, 0, 0}), dynamic_cast<RequiredApp*>(first->requirements[1].get())->maxVersion);
    // A star stands for no upper limit even with blanks around it.
    EXPECT_EQ(RequiredApp::highest(), dynamic_cast<RequiredApp*>(first->requirements[2].get())->maxVersion);
    // The excluded app was reached through RequiredApp just above, so its own class has to be
    // checked separately to tell an exclusion from a requirement.
    EXPECT_TRUE(first->requirements[1]->canCast(&ExcludedApp::metaClass));
    File* setup = fileAt(*manifest, 1);
    EXPECT_TRUE(setup->canCast(&Executable::metaClass));
    EXPECT_EQ(1536.0, setup->size);
    EXPECT_TRUE(setup->restart);
    File* third = fileAt(*manifest, 2);
    // No blank is needed before the suffix, and the number may have a fraction: 1.5 * 1024 = 1536.
    EXPECT_EQ(1536.0, third->size);
    EXPECT_TRUE(third->recommended);  // "recommended-xx" is another language's
}

TEST(ManifestTest, SavedManifestsReadBackTheSameUnderAnyLocale) {
    for (const char* locale : {"en_US", "de_DE"}) {
        SCOPED_TRACE(locale);
        // Set before the document is read, so that both directions run under the locale. With a
        // decimal comma, "1.5KB" must still be read with its point.
        GetLocaleManager()->setLocale(locale);
        auto manifest = read(kDocument);
        const std::string saved = write(*manifest);
        // The size is the byte count, never a locale's text such as "2 MB" or "1,5 KB".
        EXPECT_NE(std::string::npos, saved.find("size=\"2097152\"")) << saved;
        // Two files have this size, setup and f3, so one match does not prove both; the check of
        // the third file after reading back does.
        EXPECT_NE(std::string::npos, saved.find("size=\"1536\"")) << saved;
        auto again = read(saved);
        // Comparing the whole text also covers the attributes that no line here checks by name.
        EXPECT_EQ(saved, write(*again));
        ASSERT_EQ(3u, again->files.size());
        EXPECT_EQ(2097152.0, fileAt(*again, 0)->size);
        EXPECT_EQ(1536.0, fileAt(*again, 2)->size);
        EXPECT_EQ(3u, fileAt(*again, 0)->requirements.size());
        EXPECT_NE(std::string::npos, saved.find("maxVersion=\"*\"")) << saved;  // no upper limit
    }
    // The locale is shared by the whole process, so it is set back for the tests that follow.
    GetLocaleManager()->setLocale("en_US");
}

TEST(ManifestTest, EmptyTextsAreNotWritten) {
    Manifest manifest;
    // The cast makes the adopted pointer one to Item, the type these lists are filled with.
    manifest.files.push_back(adopt(static_cast<Item*>(new File)));
    manifest.media.push_back(adopt(static_cast<Item*>(new Medium)));
    const std::string saved = write(manifest);
    EXPECT_EQ(std::string::npos, saved.find("id=")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("title=")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("size=")) << saved;
    // A flag is written even when it is false, unlike an empty text or a size of 0.
    EXPECT_NE(std::string::npos, saved.find("detect=\"0\"")) << saved;
}

// A size is written as whole bytes, and not at all when that is 0: what is saved reads back and
// saves the same.
TEST(ManifestTest, SizesAreSavedAsWholeBytesThatReadBackTheSame) {
    // Rounding to the nearest whole byte comes before the test for 0: 0.49 and -0.4 round to 0 and
    // are left out, while 0.5 becomes 1 and -0.9 becomes -1. With a suffix the product is rounded,
    // as in 0.75 * 1024 = 768. 1e300 is not written at all.
    const struct {
        const char* size;
        const char* saved;  // null: no "size"; empty: a "size" of any digits
    } cases[] = {
        {"0.5", "1"},      {"0.49", nullptr}, {"-0.4", nullptr}, {"-0.9", "-1"}, {"1.5", "2"},
        {"0.75KB", "768"}, {"2 MB", "2097152"}, {"1e300", nullptr}, {"1e30", ""}, {"0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto manifest = read(std::string("<InstallManifest><InstallFile id=\"f\" size=\"") + c.size + "\"/></InstallManifest>");
        const std::string saved = write(*manifest);
        const size_t at = saved.find("size=\"");
        // The null case has to come first, as the next branch reads the first character of the
        // text.
        if (!c.saved) {
            EXPECT_EQ(std::string::npos, at) << saved;
        } else if (!*c.saved) {
            EXPECT_NE(std::string::npos, at) << saved;
        } else {
            // The closing quote is part of the search, so an expected "1" is not satisfied by a
            // longer number such as "1536".
            EXPECT_NE(std::string::npos, saved.find(std::string("size=\"") + c.saved + "\"")) << saved;
        }
        // This is the real check for 1e30, whose digits are left open above: whatever was written
        // must survive another round.
        EXPECT_EQ(saved, write(*read(saved))) << "a second save keeps what the first wrote";
    }
}

TEST(ManifestTest, AFileDescribesItselfAsAFile) {
    // The descriptor rounds as saving does, 0.5 to 1 and 2097152.4 to 2097152, but treats the
    // extremes differently: 1e300 is held at INT64_MAX, and a negative size counts as none. The
    // extension is what follows the last dot, so "setup.tar.gz" gives "gz" and "README" gives no
    // type.
    const struct {
        const char* title;
        const char* file;
        double size;
        const char* extension;  // null: no type
        bool hasSize;
        int64 bytes;
    } cases[] = {
        {"Core", "core.zip", 2097152.4, "zip", true, 2097152},
        {"", "setup.tar.gz", 0.5, "gz", true, 1},
        {"Readme", "README", 0, nullptr, false, 0},
        {"Big", "big.iso", 1e300, "iso", true, INT64_MAX},
        {"Odd", "odd.bin", -12, "bin", false, 0},
        {"Nothing", "", 10, nullptr, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // An Executable is used to show that the descriptor is also reached through the derived
        // class.
        auto file = adopt(new Executable);
        file->title = String::fromUTF8(c.title);
        file->file = String::fromUTF8(c.file);
        file->size = c.size;
        auto descriptor = adopt(queryInterfaceOf<IFileDescriptor>(file->asUnknown()));
        ASSERT_TRUE(descriptor);
        String text;
        EXPECT_EQ(*c.title != 0, descriptor->getTitle(text));
        EXPECT_EQ(c.title, utf8(text));
        // Succeeds even for the empty name of the last case, whereas getTitle() reports an empty
        // title as missing.
        EXPECT_TRUE(descriptor->getFileName(text));
        EXPECT_EQ(c.file, utf8(text));
        FileType type;
        EXPECT_EQ(c.extension != nullptr, descriptor->getFileType(type));
        if (c.extension)
            EXPECT_EQ(c.extension, utf8(type.extension));
        // Starts at -1 so that the 0 expected without a size proves that getFileSize() sets the
        // value even when it returns false.
        int64 bytes = -1;
        EXPECT_EQ(c.hasSize, descriptor->getFileSize(bytes));
        EXPECT_EQ(c.bytes, bytes);
        DateTime time;
        EXPECT_FALSE(descriptor->getFileTime(time));
    }
}

TEST(ManifestTest, AClonedManifestSharesNoObjectWithItsOriginal) {
    auto manifest = read(kDocument);
    auto copy = adopt(static_cast<Manifest*>(manifest->clone()));
    ASSERT_EQ(manifest->files.size(), copy->files.size());
    // Equal pointers would mean that both manifests hold the same item, and a change in one would
    // show in the other.
    for (size_t i = 0; i < copy->files.size(); i++)
        EXPECT_NE(manifest->files[i].get(), copy->files[i].get());
    File* original = fileAt(*manifest, 0);
    File* cloned = fileAt(*copy, 0);
    ASSERT_TRUE(cloned);
    ASSERT_EQ(3u, cloned->requirements.size());
    EXPECT_NE(original->requirements[0].get(), cloned->requirements[0].get());
    // The copy is changed at several depths: the text of a nested requirement, a whole list of a
    // file, and a child inside a package. A clone that copied only the outer lists would pass
    // these changes on to the original.
    cloned->requirements[0]->id = String::fromASCII("changed");
    cloned->dependents.clear();
    static_cast<ContainerItem*>(copy->packages[0].get())->children[0]->title = String::fromASCII("changed");
    EXPECT_EQ("host", utf8(original->requirements[0]->id));
    EXPECT_EQ(1u, original->dependents.size());
    EXPECT_EQ("", utf8(static_cast<ContainerItem*>(manifest->packages[0].get())->children[0]->title));
    // The original is compared with a fresh reading of the document, which catches a change in any
    // saved attribute, not just those checked above.
    EXPECT_EQ(write(*read(kDocument)), write(*manifest));

    History history;
    // A history holds its entries in its own list, so its clone has to copy them separately from
    // what a manifest does.
    history.entries.push_back(adopt(new HistoryEntry));
    auto historyCopy = adopt(static_cast<History*>(history.clone()));
    ASSERT_EQ(1u, historyCopy->entries.size());
    EXPECT_NE(history.entries[0].get(), historyCopy->entries[0].get());
}

// Only the id decides: a File equals a plain Item with the same id although class and title
// differ, while "x" and "X" differ despite the same second argument. An object that is no Item is
// unequal and must not break the comparison.
TEST(ManifestTest, ItemsAreEqualByTheirExactId) {
    Item a(String::fromASCII("x"), String::fromASCII("A"));
    File b;
    b.id = String::fromASCII("x");
    Item c(String::fromASCII("X"), String::fromASCII("A"));
    Manifest notAnItem;
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    EXPECT_FALSE(a.equals(notAnItem));
}

TEST(ManifestTest, AManifestIsReadFromBase64) {
    Material bytes;
    bytes.assign(kDocument.data(), uint32(kDocument.size()));
    MutableCString text;
    bytes.toText(text, ClassID::Base64Encoding);
    Manifest manifest;
    EXPECT_TRUE(manifest.fromBase64(String::fromASCII(text.text())));
    EXPECT_EQ(3u, manifest.files.size());
    Manifest broken;
    // Text that decodes well is not enough: the result must also be false when the decoded
    // document cannot be read.
    EXPECT_FALSE(broken.fromBase64(String::fromASCII("PEluc3RhbGxNYW5pZmVzdA==")));  // "<InstallManifest" cut
}

TEST(ManifestTest, AHistoryKeepsItsEntriesDatesAndPaths) {
    History history;
    history.version = VersionNumber{4, 0, 2, 92811};
    auto entry = adopt(new HistoryEntry);
    entry->id = String::fromASCII("core");
    entry->title = String::fromASCII("Core");
    entry->date = DateTime{2026, 12, 17, 9, 30, 15, 0};
    // The folder name contains a blank, so the round trip also covers a path with a character that
    // URLs usually escape.
    entry->path.setUrl(String::fromASCII("file:///opt/Tessaly Remote/"), Url::kFolder);
    // The list and the local pointer both hold the entry, so it can still be compared with the one
    // read back below.
    history.entries.push_back(entry);
    history.entries.push_back(adopt(new HistoryEntry));  // no date, no path

    MemoryStream stream;
    ASSERT_TRUE(history.save(static_cast<IStream&>(stream)));
    const std::string saved(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
    // The search stops before the end of the tag, so further attributes may follow the version.
    EXPECT_NE(std::string::npos, saved.find("<InstallHistory version=\"4.0.2.92811\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("<InstallEntry")) << saved;

    History again;
    MemoryStream in(saved.data(), int32(saved.size()));
    ASSERT_TRUE(again.load(static_cast<IStream&>(in))) << saved;
    EXPECT_EQ(history.version, again.version);
    ASSERT_EQ(2u, again.entries.size());
    EXPECT_EQ("core", utf8(again.entries[0]->id));
    EXPECT_EQ("Core", utf8(again.entries[0]->title));
    EXPECT_EQ((DateTime{2026, 12, 17, 9, 30, 15, 0}), again.entries[0]->date);
    EXPECT_TRUE(again.entries[0]->path.isEqualUrl(entry->path, true));
    // An entry saved without a date comes back equal to a default DateTime, and its path stays
    // empty.
    EXPECT_EQ(DateTime(), again.entries[1]->date);
    EXPECT_TRUE(again.entries[1]->path.isEmpty());
}

TEST(ManifestTest, AHistoryDropsForeignChildrenAndDefaultsAMissingDate) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<InstallHistory version=\"1.2\">"
        "<InstallFile id=\"stray\"/>"
        "<InstallEntry id=\"a\"/>"
        "<InstallEntry id=\"b\"><Attributes x:id=\"path\" type=\"3\" url=\"file:///opt/x/\"/></InstallEntry>"
        "<InstallEntry id=\"c\"><Attributes x:id=\"path\" type=\"7\" url=\"file:///opt/x/y.txt\"/></InstallEntry>"
        "</InstallHistory>";
    History history;
    MemoryStream stream(xml.data(), int32(xml.size()));
    ASSERT_TRUE(history.load(static_cast<IStream&>(stream)));
    EXPECT_EQ((VersionNumber{1, 2, 0, 0}), history.version);
    // Of the four children only the three entries are kept; the file in front is dropped without
    // failing the load or shifting the order.
    ASSERT_EQ(3u, history.entries.size());
    EXPECT_EQ("a", utf8(history.entries[0]->id));
    // With no date attribute at all, the entry gets the first day of 1900.
    EXPECT_EQ((DateTime{1900, 1, 1, 0, 0, 0, 0}), history.entries[0]->date);
    EXPECT_TRUE(history.entries[0]->path.isEmpty());
    // A type that is neither file nor folder is read from the text, so that the saved
    // history reads back the same.
    EXPECT_EQ(Url::kFolder, history.entries[1]->path.getType());
    // The ending decides for both: "/opt/x/" closes with a slash and is a folder, "/opt/x/y.txt"
    // does not and is a file.
    EXPECT_EQ(Url::kFile, history.entries[2]->path.getType());
    MemoryStream saved;
    ASSERT_TRUE(history.save(static_cast<IStream&>(saved)));
    const std::string first(static_cast<const char*>(saved.getMemoryAddress()), size_t(saved.getSize()));
    History again;
    MemoryStream in(first.data(), int32(first.size()));
    ASSERT_TRUE(again.load(static_cast<IStream&>(in)));
    MemoryStream savedAgain;
    ASSERT_TRUE(again.save(static_cast<IStream&>(savedAgain)));
    // The first save may differ from the hand-written document, since types and dates are settled
    // on reading, but from then on the text must stay the same.
    EXPECT_EQ(first, std::string(static_cast<const char*>(savedAgain.getMemoryAddress()), size_t(savedAgain.getSize())));
}

}  // namespace webservice_manifest_test
