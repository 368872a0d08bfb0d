/*
 * Drives Url by name, the way a script does, through getProperty and invokeMethod, and checks the
 * class record that lists those names. Further tests cover UrlWithTitle, whose title takes part in
 * text, order and storage, and FileTypeFilter, which accepts locations by extension. Each test
 * builds its own objects, so the tests do not depend on one another's order. One Variant is often
 * reused between calls with a number put in first, so that a call which gives no result can be
 * told from one that does. Objects made with new are given back through release.
 */
#include "url_test_support.h"

#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/object/filetype.h"
#include "quorix/object/message.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// A wrong type is recorded as a failure but does not stop the test, so asString still runs on the
// value.
std::string stringOf(const Variant& value) {
    EXPECT_TRUE(value.isString());
    return toUTF8(value.asString());
}

//------------------------------------------------------------------------------------------
// Url script face
//------------------------------------------------------------------------------------------

TEST(UrlScriptTest, PropertiesGiveTheFieldsAsOwnedStrings) {
    struct Case {
        const char* url;
        int32 type;
        const char* property;
        const char* value;
    };
    const Case cases[] = {
        {"file:///C:/a/b.txt", IUrl::kDetect, "name", "b.txt"},
        {"p://h/a/B.TXT", IUrl::kDetect, "extension", "txt"},
        {"p://h/a/b?x=1", IUrl::kFolder, "url", "p://h/a/b/"},
        {"package://pack/a", IUrl::kDetect, "protocol", "package"},
        {"package://pack/a", IUrl::kDetect, "hostname", "pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Url url(u8(c.url), c.type);
        Variant value;
        ASSERT_TRUE(url.getProperty(value, CString(c.property)));
        EXPECT_TRUE(value.isShared());
        EXPECT_EQ(stringOf(value), c.value);
    }
    Url url(u8("p://h/a"));
    // The 7 shows that a refused lookup leaves the Variant alone. Names must match exactly, so
    // "Name" is not "name".
    Variant untouched(int32(7));
    EXPECT_FALSE(url.getProperty(untouched, CString("Name")));
    EXPECT_FALSE(url.getProperty(untouched, CString("")));
    EXPECT_EQ(untouched.asInt(), 7);
    // Properties can only be read here: even "name", which getProperty knows, is refused.
    EXPECT_FALSE(url.setProperty(CString("name"), Variant("x")));
}

TEST(UrlScriptTest, MethodsCallTheUrlOperations) {
    Url url(u8("file:///home/me/a.txt"));
    Variant result;

    // From here the steps share one Url. Each later ascend returns it to home/me, so the following
    // descend starts from the same folder; leaving one out would change every path expected after
    // it.
    ASSERT_TRUE(url.invokeMethod(result, Message("ascend")));
    EXPECT_EQ(result.asInt(), 1);
    EXPECT_EQ(u8(url.getPath()), "home/me");

    ASSERT_TRUE(url.invokeMethod(result, Message("descend", Variant("x"), Variant(int32(1)))));
    EXPECT_EQ(result.asInt(), 1);
    EXPECT_EQ(url.getType(), IUrl::kFolder);
    url.ascend();
    // The folder flag is read as a number. The text "true" is no number, so it selects a file,
    // while 1 above and 2.5 below select a folder.
    ASSERT_TRUE(url.invokeMethod(result, Message("descend", Variant("x"), Variant("true"))));
    EXPECT_EQ(url.getType(), IUrl::kFile) << "text counts as false";
    url.ascend();
    ASSERT_TRUE(url.invokeMethod(result, Message("descend", Variant(int32(7)))));
    EXPECT_EQ(u8(url.getPath()), "home/me/7") << "arguments are read as text";
    url.ascend();
    ASSERT_TRUE(url.invokeMethod(result, Message("descend", Variant("y"), Variant(2.5))));
    EXPECT_EQ(url.getType(), IUrl::kFolder);

    // A number is left in the result so that getName has to replace both the value and its type.
    // The Url still stands at home/me/y from the last descend.
    result = int32(5);
    ASSERT_TRUE(url.invokeMethod(result, Message("getName")));
    EXPECT_EQ(stringOf(result), "y");
    Url file(u8("p://h/song.mp3"));
    ASSERT_TRUE(file.invokeMethod(result, Message("getName")));
    EXPECT_EQ(stringOf(result), "song.mp3");
    // The optional argument decides about the extension: left out, the name is song.mp3; with 0 it
    // is song.
    ASSERT_TRUE(file.invokeMethod(result, Message("getName", Variant(int32(0)))));
    EXPECT_EQ(stringOf(result), "song");

    ASSERT_TRUE(file.invokeMethod(result, Message("toDisplayString")));
    EXPECT_EQ(stringOf(result), "p://h/song.mp3");

    result = int32(9);
    // The display text is a plain path, and the flag 1 makes it a folder, hence the closing slash
    // in the text form. The 9 must survive because this method returns nothing.
    ASSERT_TRUE(
        file.invokeMethod(result, Message("fromDisplayString", Variant("/tmp/d"), Variant(int32(1)))));
    EXPECT_EQ(result.asInt(), 9) << "no result";
    EXPECT_EQ(textForm(file), "file:///tmp/d/");

    // contains: with a Url object, else the result stays and the call still counts.
    auto* child = new Url(u8("file:///tmp/d/e"));
    ASSERT_TRUE(file.invokeMethod(result, Message("contains", Variant(child->asUnknown()))));
    EXPECT_EQ(result.asInt(), 1);
    result = int32(42);
    ASSERT_TRUE(file.invokeMethod(result, Message("contains", Variant(int32(3)))));
    EXPECT_EQ(result.asInt(), 42);
    auto* other = new Object;
    // A plain Object is an object but has no Url interface, so it is treated like the number 3
    // before it: 42 stays.
    ASSERT_TRUE(file.invokeMethod(result, Message("contains", Variant(other->asUnknown()))));
    EXPECT_EQ(result.asInt(), 42);
    other->release();
    child->release();

    // makeUnique keeps a name that is free and has no result.
    Url unique(u8("file:///no/such/folder/x.txt"));
    result = int32(3);
    ASSERT_TRUE(unique.invokeMethod(result, Message("makeUnique")));
    EXPECT_EQ(u8(unique.getPath()), "no/such/folder/x.txt");
    EXPECT_EQ(result.asInt(), 3);
    // A true argument forces a new name even though the present one is free. Numbering starts at 2
    // and goes before the extension, so x.txt becomes x (2).txt.
    ASSERT_TRUE(unique.invokeMethod(result, Message("makeUnique", Variant(int32(1)))));
    EXPECT_EQ(u8(unique.getPath()), "no/such/folder/x (2).txt");

    // Method names are case-sensitive too, and an unknown name makes the call itself return false,
    // unlike a known method that merely has no result.
    EXPECT_FALSE(url.invokeMethod(result, Message("Ascend")));
    EXPECT_FALSE(url.invokeMethod(result, Message("normalize")));
}

TEST(UrlScriptTest, ClassRecordCarriesTheTables) {
    const MetaClass* record = ClassRegistry::instance().findClass("Url");
    // The registry must hand out the class's own static record, so the addresses are compared and
    // not the contents.
    ASSERT_EQ(record, &Url::metaClass);
    ASSERT_NE(record->properties, nullptr);
    ASSERT_NE(record->methods, nullptr);
    // Both tables end with an entry whose name is null: five properties before index 5, seven
    // methods before index 7. Adding or reordering entries moves these indexes.
    EXPECT_STREQ(record->properties[4].name, "hostname");
    EXPECT_EQ(record->properties[4].type, 0u);
    EXPECT_EQ(record->properties[5].name, nullptr);
    EXPECT_STREQ(record->methods[1].arguments, "name, folder=false");
    EXPECT_STREQ(record->methods[3].resultType, "string");
    EXPECT_STREQ(record->methods[6].name, "getName");
    EXPECT_EQ(record->methods[7].name, nullptr);

    Object* made = record->createObject();
    ASSERT_NE(made, nullptr);
    auto* url = dynamic_cast<Url*>(made);
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(url->isEmpty());
    EXPECT_EQ(url->getType(), IUrl::kFile);
    // The query adds a reference, which is released before the one that came with createObject.
    IUrl* face = queryInterfaceOf<IUrl>(made->asUnknown());
    EXPECT_EQ(face, url->asUrl());
    face->release();
    made->release();

    const MetaClass* titled = ClassRegistry::instance().findClass("UrlWithTitle");
    ASSERT_EQ(titled, &UrlWithTitle::metaClass);
    EXPECT_EQ(titled->parent, &Url::metaClass);
}

//------------------------------------------------------------------------------------------
// Titled Url
//------------------------------------------------------------------------------------------

TEST(UrlWithTitleTest, TitleShowsInTextAndOrderButNotInEquality) {
    Url location(u8("p://h/b?k=v"));
    UrlWithTitle titled(location, u8("Beta"));
    EXPECT_TRUE(titled.isEqualUrl(location, true));
    String text;
    // The title wins over the location's text, and the flag value 5 does not change that.
    EXPECT_TRUE(titled.toString(text, 5));
    EXPECT_EQ(u8(text), "Beta");

    UrlWithTitle untitled(Url(u8("file:///tmp/a.txt")), String());
    EXPECT_TRUE(untitled.toString(text));
    EXPECT_EQ(u8(text), "/tmp/a.txt");

    UrlWithTitle alpha(location, u8("Alpha"));
    // Equality looks at the location and order at the shown text, so two objects can be equal and
    // still compare as -1. The reverse holds as well: another location with the title Beta
    // compares as 0.
    EXPECT_TRUE(alpha.equals(titled));
    EXPECT_EQ(alpha.compare(titled), -1);
    EXPECT_EQ(titled.compare(alpha), 1);
    EXPECT_EQ(titled.compare(UrlWithTitle(Url(u8("x://y/z")), u8("Beta"))), 0);
    EXPECT_EQ(untitled.compare(alpha), -1) << "\"/tmp/a.txt\" sorts before \"Alpha\"";

    // The clone belongs to the caller and must be released; the cast is needed to reach getTitle.
    auto* copy = static_cast<UrlWithTitle*>(titled.clone());
    EXPECT_EQ(u8(copy->getTitle()), "Beta");
    EXPECT_TRUE(copy->isEqualUrl(location, true));
    copy->release();

    Variant value;
    EXPECT_FALSE(titled.getProperty(value, CString("title")));
}

TEST(UrlWithTitleTest, StorageFormCarriesTheTitleFirst) {
    UrlWithTitle untitled(Url(u8("p://h/a/")), String());
    Attributes attributes;
    ASSERT_TRUE(untitled.save(Storage(&attributes)));
    EXPECT_EQ(attributes.countAttributes(), 3);
    MutableCString name;
    attributes.getAttributeName(name, 0);
    EXPECT_STREQ(name.text(), "title") << "written also when empty";
    EXPECT_TRUE(attributes.containsAttribute("type"));
    EXPECT_EQ(u8(attributes.getString("url")), "p://h/a/");

    attributes.setString("title", u8("Shown"));
    UrlWithTitle loaded;
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(u8(loaded.getTitle()), "Shown");
    EXPECT_TRUE(loaded.isEqualUrl(untitled, true));
    EXPECT_EQ(loaded.getType(), IUrl::kFolder);

    attributes.removeAttribute("title");
    attributes.setString("url", u8("q://g/b"));
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(u8(loaded.getTitle()), "Shown") << "no title stored: the title stays";
    EXPECT_EQ(textForm(loaded), "q://g/b/");
}

//------------------------------------------------------------------------------------------
// File type filter
//------------------------------------------------------------------------------------------

TEST(FileTypeFilterTest, CollectsTypesAndFiltersLocations) {
    auto* filter = new FileTypeFilter;
    // Both interfaces lead to one object and each successful query adds a reference, which is why
    // three releases end the test.
    IFileTypeFilter* types = queryInterfaceOf<IFileTypeFilter>(filter->unknown());
    IUrlFilter* urls = queryInterfaceOf<IUrlFilter>(filter->unknown());
    ASSERT_NE(types, nullptr);
    ASSERT_NE(urls, nullptr);
    EXPECT_EQ(queryInterfaceOf<IUrl>(filter->unknown()), nullptr);

    EXPECT_FALSE(urls->accept(Url(u8("file:///a/b.txt")))) << "an empty list rejects every file";
    EXPECT_TRUE(urls->accept(Url(u8("file:///a/b/"))));
    EXPECT_FALSE(types->containsFileType(FileType(nullptr, "txt", nullptr)));

    types->addFileType(FileType("Preset", "preset", "application/x-preset"));
    EXPECT_EQ(types->countFileTypes(), 1);
    EXPECT_TRUE(urls->accept(Url(u8("file:///a/b.PRESET"))));
    EXPECT_TRUE(urls->accept(Url(u8("file:///a/b/"))));
    EXPECT_FALSE(urls->accept(Url(u8("file:///a/b.txt"))));
    // Types are matched by extension alone, ignoring case; the null description and MIME type play
    // no part.
    EXPECT_TRUE(types->containsFileType(FileType(nullptr, "Preset", nullptr)));

    // Duplicates are kept: one type plus six equal ones makes seven, with valid indexes 0 to 6.
    // Index 7 and -1 give an empty type.
    for (int32 i = 0; i < 6; i++)
        types->addFileType(FileType("T", "t", nullptr));
    EXPECT_EQ(types->countFileTypes(), 7);
    EXPECT_EQ(u8(types->getFileTypeAt(0).extension), "preset");
    EXPECT_TRUE(types->getFileTypeAt(7).isEmpty());
    EXPECT_TRUE(types->getFileTypeAt(-1).isEmpty());

    filter->acceptFolders = false;
    EXPECT_FALSE(urls->accept(Url(u8("file:///a/b/"))));
    types->release();
    urls->release();
    filter->release();
}

}  // namespace
