#include "storage_test_support.h"

#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/outputstorage.h"
#include "quorix/storage/storableobject.h"
#include "quorix/storage/textfile.h"

#include <cstring>

using namespace Quorix;

namespace {

// Stores its text as the bytes of the file.
class TextObject : public StorableObject {
public:
    using StorableObject::load;
    using StorableObject::save;

    bool save(IStream& stream) const override {
        return stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    bool load(IStream& stream) override {
        text.clear();
        char buffer[7];  // small, so that the file is read in several steps
        int32 n;
        while ((n = stream.read(buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        return n == 0;
    }

    std::string text;
};

class StorableObjectTest : public Test::TempFolder {};

TEST_F(StorableObjectTest, SaveToFileAndLoadFromFileGoThroughTheStreamFormat) {
    auto path = file("object.bin");
    TextObject source;
    source.text = std::string("line\r\n\0binary\xFF", 14) + std::string(20000, 'z');
    ASSERT_TRUE(source.saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), source.text);

    TextObject target;
    target.text = "old";
    ASSERT_TRUE(target.loadFromFile(nativeUrl(path)));
    EXPECT_EQ(target.text, source.text);

    // An empty save makes an empty file.
    TextObject empty;
    ASSERT_TRUE(empty.saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), "");
}

TEST_F(StorableObjectTest, FailedSaveLeavesTheFileAsItWas) {
    auto path = file("settings.xml");
    writeBytes(path, "precious");
    StorableObject plain;  // has no file format: its save answers false
    EXPECT_FALSE(plain.saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), "precious");

    auto fresh = file("fresh.xml");
    EXPECT_FALSE(plain.saveToFile(nativeUrl(fresh)));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(StorableObjectTest, MissingOrUnwritableFilesAnswerFalse) {
    TextObject object;
    object.text = "x";
    EXPECT_FALSE(object.loadFromFile(nativeUrl(file("missing.bin"))));
    EXPECT_EQ(object.text, "x") << "load is not called without a file";
    EXPECT_FALSE(object.saveToFile(nativeUrl(file("no such folder/object.bin"))));
    EXPECT_FALSE(object.saveToFile(Url()));

    StorableObject plain;
    auto path = file("plain.bin");
    writeBytes(path, "data");
    EXPECT_FALSE(plain.loadFromFile(nativeUrl(path)));
}

TEST_F(StorableObjectTest, ScriptMethodsTakeAUrlObject) {
    auto path = file("script.bin");
    TextObject object;
    object.text = "scripted";
    Variant location;
    Url* url = new Url(nativeUrl(path));
    location.setObject(url->asUnknown());
    url->release();

    Variant result;
    ASSERT_TRUE(object.invokeMethod(result, Message("saveToFile", location)));
    EXPECT_TRUE(result.isBoolValue());
    EXPECT_TRUE(result.asBool());
    EXPECT_EQ(readBytes(path), "scripted");
    TextObject target;
    ASSERT_TRUE(target.invokeMethod(result, Message("loadFromFile", location)));
    EXPECT_TRUE(result.asBool());
    EXPECT_EQ(target.text, "scripted");

    ASSERT_TRUE(target.invokeMethod(result, Message("loadFromFile", Variant("/etc/hostname"))));
    EXPECT_FALSE(result.asBool()) << "only a Url object names a file";
    EXPECT_FALSE(target.invokeMethod(result, Message("save")));

    const MethodDefinition* methods = StorableObject::metaClass.methods;
    ASSERT_NE(methods, nullptr);
    EXPECT_STREQ(methods[0].name, "saveToFile");
    EXPECT_STREQ(methods[0].arguments, "path");
    EXPECT_STREQ(methods[0].resultType, "bool");
    EXPECT_STREQ(methods[1].name, "loadFromFile");
    EXPECT_EQ(methods[2].name, nullptr);
    EXPECT_EQ(StorableObject::metaClass.properties, nullptr);
}

TEST(StorageRecordsTest, RecordsOfTheStorageClasses) {
    struct RecordCase {
        const MetaClass* record;
        const char* name;
        bool registered;
        bool creatable;
    };
    const RecordCase cases[] = {
        {&StorableObject::metaClass, "StorableObject", false, false},
        {&TextFile::metaClass, "TextFile", false, false},
        {&OutputStorage::metaClass, "OutputStorage", true, false},
        {&AsyncOperation::metaClass, "AsyncOperation", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.record->getName(), c.name);
        EXPECT_EQ(c.record->getParent(), &Object::metaClass) << c.name;
        EXPECT_EQ(ClassRegistry::instance().findClass(c.name) == c.record, c.registered) << c.name;
        Object* created = c.record->createObject();
        EXPECT_EQ(created != nullptr, c.creatable) << c.name;
        if (created) {
            EXPECT_TRUE(created->isClass(c.record));
            created->release();
        }
    }
}

}  // namespace
