// Preset collections on a temporary folder: parts with their own data members (unique names),
// single parts by the url's "preset" parameter, the whole collection restored, extra members and
// the description for the index.
#include "temporary_folder.h"

#include "quorix/memorystream.h"
#include "quorix/packages/package.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"

#include "test_text.h"

#include <gtest/gtest.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// One part's state: a text in a format of its own.
class PartState : public Unknown, public IStorable {
public:
    // extension is kept as a bare pointer and must outlive the object; string literals do. Null
    // means that the part names no format.
    PartState(std::string text, const char* extension) : text(std::move(text)), extension(extension) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    // With false, out stays untouched and the collection picks the extension: the part "drums"
    // ends up in a ".bin" member.
    bool getFormat(FileType& out) const override {
        if (!extension)
            return false;
        out = FileType(nullptr, extension, nullptr);
        return true;
    }
    bool save(IStream& stream) const override { return stream.write(text.data(), int32(text.size())) == int32(text.size()); }
    bool load(IStream& stream) override {
        // Old text goes first, since the loop below appends. The bytes come in pieces of at most
        // 64 until read gives zero or less, so an empty stream leaves an empty text.
        text.clear();
        char buffer[64];
        int32 got;
        while ((got = stream.read(buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(got));
        return true;
    }
    IUnknown* unknown() { return static_cast<IStorable*>(this); }

    std::string text;
    const char* extension;
};

// A target of three parts and an extra member.
class Rack : public Unknown, public IPresetCollectionTarget {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetCollectionTarget)
        return Unknown::queryInterface(iid, object);
    }
    // Adds the parts in order, so a part's index in the collection equals its index in parts. The
    // first failure ends the storing, and the extra member is then not written.
    bool storeToCollection(IPresetCollection& collection) override {
        const char* titles[] = {"Piano", "Strings", "Drums"};
        for (size_t i = 0; i < parts.size(); ++i) {
            Attributes meta;
            meta.setString(PresetMetaInfo::kDocumentTitle, text(titles[i]));
            // Only "Drums" asks for a data file, and without an extension. The other two leave the
            // name to the collection, which gives them "Data/data.xml" and "Data/data (2).xml".
            if (i == 2)
                meta.setString(PresetMetaInfo::kPresetDataFile, text("Data/Drums"));
            auto part = AutoPtr<IPreset>::adopt(collection.addPart(meta));
            if (!part || !part->store(parts[i]->unknown()))
                return false;
        }
        auto extra = AutoPtr<IStream>::adopt(collection.openPartStream(text("extra.txt"), FileMode::kCreate));
        return extra && extra->write("extra", 5) == 5;
    }
    // Reads the parts back by index into fresh states. restored is cleared first, so a second
    // restore does not add to the first; after a failure it holds the parts read so far.
    bool restoreFromCollection(IPresetCollection& collection) override {
        restored.clear();
        for (int32 i = 0; i < collection.countParts(); ++i) {
            auto part = AutoPtr<IPreset>::adopt(collection.getPart(i));
            auto state = adopt(new PartState("", nullptr));
            if (!part || !part->restore(state->unknown()))
                return false;
            restored.push_back(state->text);
        }
        return true;
    }
    IUnknown* unknown() { return static_cast<IPresetCollectionTarget*>(this); }

    // Must not have more entries than titles in storeToCollection, which is indexed alongside. Two
    // parts share "xml", so their data members would get the same name if the collection did not
    // number them.
    std::vector<AutoPtr<PartState>> parts = {adopt(new PartState("<piano/>", "xml")),
                                             adopt(new PartState("<strings/>", "xml")),
                                             adopt(new PartState("drums", nullptr))};
    std::vector<std::string> restored;
};

class PresetCollectionTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"preset-collection"};
    Url location;
    AutoPtr<Rack> rack = adopt(new Rack);

    // Stores the three parts into a real file before each test; the tests then read it through
    // presets opened anew.
    void SetUp() override {
        location.fromPosixPath((folder.path + "/Live Set.multipreset").c_str(), IUrl::kFile);
        auto meta = adopt(new PackageInfo);
        meta->setString(PresetMetaInfo::kDocumentTitle, text("Live Set"));
        auto collection = AutoPtr<IPreset>::adopt(PresetCollectionHandler::instance().createPreset(location, meta.get()));
        ASSERT_TRUE(collection->store(rack->unknown()));
    }
    AutoPtr<IPreset> open(const char* parameters) {
        // Works on a copy, so location keeps no parameters and can be compared later.
        Url url(location);
        url.setParameters(text(parameters));
        return AutoPtr<IPreset>::adopt(PresetCollectionHandler::instance().openPreset(url, nullptr));
    }
};

TEST_F(PresetCollectionTest, EachPartHasADataMemberOfItsOwn) {
    auto collection = open("");
    ASSERT_NE(collection, nullptr);
    auto parts = queryInterfacePtr<IPresetCollection>(collection.get());
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->countParts(), 3);
    const char* members[] = {"Data/data.xml", "Data/data (2).xml", "Data/Drums.bin"};
    AutoPtr<IPackage> package;
    // Opens the same file as a plain package, so the members are looked for in the container and
    // not just in the parts' own records.
    ASSERT_TRUE(GetPackageHandler()->openPackage(location, FileMode::kRead, package.receive(), nullptr));
    for (int32 i = 0; i < 3; ++i) {
        auto part = AutoPtr<IPreset>::adopt(parts->getPart(i));
        EXPECT_EQ(toUTF8(PresetMetaInfo::getDataFile(*part->getMetaInfo())), members[i]);
        EXPECT_TRUE(package->fileExists(text(members[i]))) << members[i];
        EXPECT_TRUE(part->isReadOnly());
    }
    EXPECT_TRUE(package->fileExists(text("presetparts.xml")));
    EXPECT_EQ(parts->getPart(3), nullptr);
    // A collection opened for reading takes no new parts and no new members; it answers null.
    EXPECT_EQ(parts->addPart(Attributes()), nullptr);
    EXPECT_EQ(parts->openPartStream(text("x"), FileMode::kCreate), nullptr);
    auto extra = AutoPtr<IStream>::adopt(parts->openPartStream(text("extra.txt"), FileMode::kRead));
    ASSERT_NE(extra, nullptr);
    // Filled with zeros, so the five bytes read end in a terminator for the comparison below. The
    // array hides the helper text from here on.
    char text[8] = {};
    EXPECT_EQ(extra->read(text, 5), 5);
    EXPECT_STREQ(text, "extra");
}

TEST_F(PresetCollectionTest, APartIsOpenedByThePresetParameterAndGivesItsUrlBack) {
    auto strings = open("preset=1");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(toUTF8(strings->getName()), "Strings");
    Url url;
    ASSERT_TRUE(strings->getUrl(url));
    EXPECT_EQ(PresetCollection::getSubPresetIndex(url), 1);
    // The part's url carries "preset=1" and location has no parameter, so the comparison must
    // leave parameters out of account.
    EXPECT_TRUE(Url(url).isEqualUrl(Url(location), false));
    auto state = adopt(new PartState("", nullptr));
    EXPECT_TRUE(strings->restore(state->unknown()));
    EXPECT_EQ(state->text, "<strings/>");
    // A number past the last part gives nothing, while the texts below, which are no valid index,
    // give the whole collection.
    EXPECT_EQ(open("preset=3"), nullptr);
    for (const char* whole : {"", "preset=x", "preset=-1", "other=1"}) {
        auto collection = open(whole);
        ASSERT_NE(collection, nullptr) << whole;
        EXPECT_NE(queryInterfacePtr<IPresetCollection>(collection.get()), nullptr) << whole;
    }
}

TEST_F(PresetCollectionTest, TheWholeCollectionRestoresEveryPart) {
    auto collection = open("");
    // A new target with an empty restored, so the texts compared below come from the file.
    auto target = adopt(new Rack);
    EXPECT_TRUE(collection->restore(target->unknown()));
    EXPECT_EQ(target->restored, (std::vector<std::string>{"<piano/>", "<strings/>", "drums"}));
    auto plain = adopt(new PartState("", nullptr));
    // PartState does not offer IPresetCollectionTarget, so the collection has nothing to hand its
    // parts to.
    EXPECT_FALSE(collection->restore(plain->unknown()));
}

// An index record: a title and a byte stream.
class CollectionRecord : public Unknown, public IPresetInfo {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetInfo)
        return Unknown::queryInterface(iid, object);
    }
    const String& getTitle() override { return title; }
    IStream* getData() override { return data.get(); }
    String title = text("From Index");
    AutoPtr<MemoryStream> data = adopt(new MemoryStream);
};

TEST_F(PresetCollectionTest, TheDescriptionCarriesTheParts) {
    auto collection = open("");
    auto record = adopt(new CollectionRecord);
    EXPECT_TRUE(collection->describe(*record));
    // Points at no stored collection, so the name and the parts can only come from the record.
    Url elsewhere(text("file:///nowhere/Set.multipreset"));
    auto described = AutoPtr<IPreset>::adopt(PresetCollectionHandler::instance().openPreset(elsewhere, record.get()));
    ASSERT_NE(described, nullptr);
    // The record's title wins over "Live Set" in the stored file.
    EXPECT_EQ(toUTF8(described->getName()), "From Index");
    auto parts = queryInterfacePtr<IPresetCollection>(described.get());
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->countParts(), 3);
    auto part = AutoPtr<IPreset>::adopt(parts->getPart(2));
    EXPECT_EQ(toUTF8(part->getName()), "Drums");
}

}  // namespace
