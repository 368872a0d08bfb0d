/*
 * Exercises file type descriptions at three levels: the plain value with its three strings, the
 * growable vector of such values, and the boxed object that wraps one value. The boxed tests
 * compare, hash and clone objects, read them by property name, and pass them through an attribute
 * list with save and load. The last test goes through the class registry, which finds the boxed
 * class by its stored name and creates an empty instance from the record.
 */
#include "url_test_support.h"

#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/object/filetype.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

TEST(FileTypeTest, BuiltFromTextsWithNullFieldsLeftEmpty) {
    FileType type(nullptr, "xml", nullptr);
    EXPECT_TRUE(type.description.isEmpty());
    EXPECT_EQ(u8(type.extension), "xml");
    EXPECT_TRUE(type.mimeType.isEmpty());
    FileType full("User Settings", "settings", "text/xml");
    FileType copy = full;
    // The pointers are compared here, not the characters. Clearing the copy below must therefore
    // drop its own references and leave the shared text intact for full.
    EXPECT_EQ(copy.description.getObject(), full.description.getObject()) << "copies share the strings";
    copy.clear();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(u8(full.description), "User Settings");
}

TEST(FileTypeTest, TextFormatsByMimeTypeOrTheRegistrysJsonType) {
    struct Case {
        const char* extension;
        const char* mimeType;
        bool text;
    };
    // A type counts as text when its MIME type starts with text/ or ends in +xml or +json, with
    // case respected, so TEXT/plain fails. Plain application/json is not enough for extension x,
    // while the extension json is accepted in either case, even with a null MIME type.
    const Case cases[] = {
        {"xml", "text/xml", true},
        {"quantize", "application/x.veltrona-quantize+xml", true},
        {"x", "application/ld+json", true},
        {"x", "application/json", false},
        {"JSON", "application/json", true},
        {"x", "text/", true},
        {"x", "TEXT/plain", false},
        {"x", "application/xml+zip", false},
        {"x", "+xml", true},
        {"", "", false},
        {"json", nullptr, true},
    };
    for (const Case& c : cases) {
        // The null check is needed because appending a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.extension) + " " + (c.mimeType ? c.mimeType : "(null)"));
        EXPECT_EQ(FileType(nullptr, c.extension, c.mimeType).isTextFormat(), c.text);
    }
}

TEST(FileTypeTest, VectorGrowsInStepsAndEmptiesAtZero) {
    FileTypeVector types;
    EXPECT_EQ(types.getGrowthStep(), 5);
    // Capacity is rounded up to a multiple of the growth step, so asking for 7 with step 5 gives
    // 10.
    ASSERT_TRUE(types.resize(7));
    EXPECT_EQ(types.getCapacity(), 10);
    types.add(FileType("A", "a", nullptr));
    types.add(FileType("B", "b", nullptr));
    FileTypeVector copy(types);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(u8(copy[1].description), "B");
    // Resizing to zero drops the items and also gives back the storage, hence the null item
    // pointer.
    ASSERT_TRUE(types.resize(0));
    EXPECT_EQ(types.count(), 0);
    EXPECT_EQ(types.getCapacity(), 0);
    EXPECT_EQ(types.getItems(), nullptr);
}

TEST(BoxedFileTypeTest, EqualityHashTextAndProperties) {
    Boxed::FileType upper(FileType("One", "XML", "text/xml"));
    Boxed::FileType lower(FileType("Other", "xml", nullptr));
    Boxed::FileType json(FileType("JSON", "json", nullptr));
    Object plain;
    // Equality looks at the extension without regard to case. Description and MIME type differ
    // here and do not matter.
    EXPECT_TRUE(upper.equals(lower));
    EXPECT_TRUE(upper.equals(upper));
    EXPECT_FALSE(upper.equals(json));
    EXPECT_FALSE(upper.equals(plain));

    // A table size of zero yields 0 instead of a division by zero. For other sizes the sign bit is
    // masked off before the remainder is taken, which keeps the result in 0 to size - 1.
    EXPECT_EQ(upper.getHashCode(0), 0);
    const int32 hash = upper.getHashCode(97);
    EXPECT_TRUE(hash >= 0 && hash < 97);
    EXPECT_EQ(hash, int32(upper.value.extension.hashCode() & 0x7FFFFFFF) % 97);

    String text;
    EXPECT_TRUE(upper.toString(text, 3));
    EXPECT_EQ(u8(text), "One");

    struct Case {
        const char* name;
        const char* value;
    };
    // Property names are matched exactly and the MIME type is spelled mimetype here, whereas the
    // stored attribute further down is mimeType. Mixing up the two spellings makes the lookup
    // fail.
    const Case cases[] = {{"description", "One"}, {"extension", "XML"}, {"mimetype", "text/xml"}};
    for (const Case& c : cases) {
        Variant value;
        ASSERT_TRUE(upper.getProperty(value, CString(c.name))) << c.name;
        EXPECT_TRUE(value.isShared());
        EXPECT_EQ(toUTF8(value.asString()), c.value);
    }
    // A failed lookup must leave the caller's variant as it was, so it starts with a recognisable
    // 4.
    Variant value(int32(4));
    EXPECT_FALSE(upper.getProperty(value, CString("mimeType")));
    EXPECT_EQ(value.asInt(), 4);
    EXPECT_FALSE(upper.setProperty(CString("extension"), Variant("txt")));

    // The clone comes with a reference owned by the caller, which the release below gives back.
    auto* clone = static_cast<Boxed::FileType*>(upper.clone());
    EXPECT_TRUE(clone->equals(upper));
    EXPECT_EQ(u8(clone->value.mimeType), "text/xml");
    clone->release();
}

TEST(BoxedFileTypeTest, StorageFormHasOnlyTheFieldsThatAreSet) {
    Boxed::FileType onlyExtension(FileType(nullptr, "preset", nullptr));
    Attributes attributes;
    ASSERT_TRUE(onlyExtension.save(Storage(&attributes)));
    EXPECT_EQ(attributes.countAttributes(), 1);
    EXPECT_EQ(u8(attributes.getString("extension")), "preset");

    // Starts with all three fields filled, to show that load replaces the whole value: fields
    // missing from the attributes become empty instead of keeping their old text.
    Boxed::FileType loaded(FileType("Old", "old", "text/old"));
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_TRUE(loaded.value.description.isEmpty());
    EXPECT_EQ(u8(loaded.value.extension), "preset");
    EXPECT_TRUE(loaded.value.mimeType.isEmpty());

    Boxed::FileType full(FileType("User Settings", "settings", "text/xml"));
    Attributes all;
    ASSERT_TRUE(full.save(Storage(&all)));
    const char* names[] = {"description", "extension", "mimeType"};
    for (int32 i = 0; i < 3; i++) {
        MutableCString name;
        all.getAttributeName(name, i);
        EXPECT_STREQ(name.text(), names[i]);
    }
    ASSERT_TRUE(loaded.load(Storage(&all)));
    EXPECT_EQ(u8(loaded.value.mimeType), "text/xml");
    EXPECT_EQ(u8(loaded.value.description), "User Settings");
}

TEST(BoxedFileTypeTest, RecordIsKnownByItsPersistentName) {
    MetaClass* record = ClassRegistry::instance().findClass("FileType");
    ASSERT_EQ(record, &Boxed::FileType::metaClass);
    EXPECT_STREQ(record->getName(), "Boxed::FileType");
    // The name reported by the record is not a lookup key. Only the persistent name leads to the
    // class.
    EXPECT_EQ(ClassRegistry::instance().findClass("Boxed::FileType"), nullptr);
    ASSERT_NE(record->properties, nullptr);
    EXPECT_EQ(record->properties[2].type, 0x301u);
    Object* made = record->createObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<Boxed::FileType*>(made)->value.isEmpty());
    made->release();
}

}  // namespace
