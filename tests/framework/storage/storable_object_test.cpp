/*
 * Checks how objects write themselves to files and read themselves back, as raw bytes, XML or
 * JSON. The calls saveToFile and loadFromFile lead to virtual save and load methods, which the
 * small classes here override either for a stream or for a Storage of attributes. The tests
 * compare the bytes on disk with the object's state, so an error in one direction cannot be hidden
 * by the same error in the other. They also cover refused saves, missing files and the script
 * calls, where the outcome travels in the result and not in the return value. The last test uses
 * no files and compares class records with the registry.
 */
#include "storage_test_support.h"

#include "quorix/object/classregistry.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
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

    // A short write counts as a failure. For an empty text 0 equals 0, so saving nothing succeeds.
    // Overriding one overload would hide the others, which is why the using lines above are
    // needed.
    bool save(IStream& stream) const override {
        return stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    // Replaces the text and does not append to it. The loop ends both at the end of the stream,
    // where read gives 0, and on a negative result, and the return value tells the two apart. The
    // 20014 bytes of the first test need at least 2860 reads that deliver data, as 2859 times 7 is
    // 20013.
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

// Refuses to save its state.
class Refusing : public StorableObject {
public:
    using StorableObject::save;
    // Just the Storage overload is refused. A save to a file must pass this answer up through the
    // stream save to its caller.
    bool save(const Storage&) const override { return false; }
};

class StorableObjectTest : public Test::TempFolder {};

TEST_F(StorableObjectTest, SaveToFileAndLoadFromFileGoThroughTheStreamFormat) {
    auto path = file("object.bin");
    TextObject source;
    // The length 14 is given because the zero byte would otherwise end the literal after 6
    // characters. Line ends, a zero and 0xFF would show any text conversion on the way, and the
    // long tail forces many reads.
    source.text = std::string("line\r\n\0binary\xFF", 14) + std::string(20000, 'z');
    ASSERT_TRUE(source.saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), source.text);

    TextObject target;
    // Must be gone after the load, or the texts would differ.
    target.text = "old";
    ASSERT_TRUE(target.loadFromFile(nativeUrl(path)));
    EXPECT_EQ(target.text, source.text);

    // An empty save makes an empty file.
    TextObject empty;
    // The file still holds the 20014 bytes from before, so this also shows that the old content is
    // removed.
    ASSERT_TRUE(empty.saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), "");
}

TEST_F(StorableObjectTest, FailedSaveLeavesTheFileAsItWas) {
    auto path = file("settings.xml");
    writeBytes(path, "precious");
    Refusing refusing;  // its state cannot be saved
    // The old content must survive, so the target may not be emptied before the state has been
    // saved successfully.
    EXPECT_FALSE(refusing.saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), "precious");

    auto fresh = file("fresh.xml");
    EXPECT_FALSE(refusing.saveToFile(nativeUrl(fresh)));
    // A failed save to a new path must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(StorableObjectTest, MissingOrUnwritableFilesAnswerFalse) {
    TextObject object;
    object.text = "x";
    // TextObject::load clears the text first, so the x that remains shows that it was not reached.
    EXPECT_FALSE(object.loadFromFile(nativeUrl(file("missing.bin"))));
    EXPECT_EQ(object.text, "x") << "load is not called without a file";
    EXPECT_FALSE(object.saveToFile(nativeUrl(file("no such folder/object.bin"))));
    EXPECT_FALSE(object.saveToFile(Url()));

    // Here the file exists, so the refusal comes from reading it and not from opening it.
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
    // The Variant has to keep the Url alive by its own reference, since location is used in two
    // calls after this release.
    url->release();

    Variant result;
    // The return value says that the method name is known; whether the save worked is in result.
    ASSERT_TRUE(object.invokeMethod(result, Message("saveToFile", location)));
    EXPECT_TRUE(result.isBoolValue());
    EXPECT_TRUE(result.asBool());
    EXPECT_EQ(readBytes(path), "scripted");
    TextObject target;
    ASSERT_TRUE(target.invokeMethod(result, Message("loadFromFile", location)));
    EXPECT_TRUE(result.asBool());
    EXPECT_EQ(target.text, "scripted");

    // The method is known, so the call itself succeeds. A path given as a string is still refused,
    // and that shows in the result.
    ASSERT_TRUE(target.invokeMethod(result, Message("loadFromFile", Variant("/etc/hostname"))));
    EXPECT_FALSE(result.asBool()) << "only a Url object names a file";
    EXPECT_FALSE(target.invokeMethod(result, Message("save")));

    // The table is read by fixed index, so the order of its entries matters. It ends with an entry
    // whose name is null.
    const MethodDefinition* methods = StorableObject::metaClass.methods;
    ASSERT_NE(methods, nullptr);
    EXPECT_STREQ(methods[0].name, "saveToFile");
    EXPECT_STREQ(methods[0].arguments, "path");
    EXPECT_STREQ(methods[0].resultType, "bool");
    EXPECT_STREQ(methods[1].name, "loadFromFile");
    EXPECT_EQ(methods[2].name, nullptr);
    EXPECT_EQ(StorableObject::metaClass.properties, nullptr);
}

// Saves an integer a and a string b as its state, in either file format.
template <class Base>
class Note : public Base {
public:
    using Base::load;
    using Base::save;
    // Writes into the attributes of the Storage and knows nothing of the file format, which the
    // base class chooses. The same code therefore gives XML or JSON.
    bool save(const Storage& storage) const override {
        storage.getAttributes()->setInt("a", a);
        storage.getAttributes()->setString("b", b);
        return true;
    }
    bool load(const Storage& storage) override {
        a = storage.getAttributes()->getInt("a");
        b = storage.getAttributes()->getString("b");
        return true;
    }
    // Note has no class record of its own and answers with that of its base. This decides the root
    // name of the XML form: StorableObject or JsonStorableObject, not Note.
    MetaClass* getClass() const override { return &Base::metaClass; }

    int64 a = 0;
    String b;
};

TEST_F(StorableObjectTest, ObjectsStoreTheirStateInTheirFormat) {
    struct Case {
        const char* name;
        bool json;
        const char* extension;
        const char* documentStart;
    };
    const Case cases[] = {
        {"xml", false, "xml", "<?xml"},
        {"json", true, "json", "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Note<StorableObject> xml;
        Note<JsonStorableObject> json;
        // The cast gives both branches a common type, as the two Note classes do not convert to
        // each other. The result is a reference, so no object is copied.
        StorableObject& source = c.json ? static_cast<StorableObject&>(json) : xml;
        xml.a = json.a = 1;
        xml.b = json.b = String::fromASCII("text");

        auto storable = adopt(queryInterfaceOf<IStorable>(source.asUnknown()));
        ASSERT_NE(storable, nullptr);
        FileType format;
        ASSERT_TRUE(storable->getFormat(format));
        EXPECT_EQ(format.extension, String::fromASCII(c.extension));

        // No extension, so the format has to come from the object and cannot be guessed from the
        // file name. The JSON round overwrites the XML file of the first.
        auto path = file("note");
        ASSERT_TRUE(source.saveToFile(nativeUrl(path)));
        std::string document = readBytes(path);
        // A UTF-8 byte order mark takes 3 bytes, so the start may lie at 0 to 3. A missing start
        // gives npos, which is far larger and fails as well.
        EXPECT_LE(document.find(c.documentStart), 3u) << "after a byte order mark at most: " << document;

        Note<StorableObject> xmlTarget;
        Note<JsonStorableObject> jsonTarget;
        StorableObject& target = c.json ? static_cast<StorableObject&>(jsonTarget) : xmlTarget;
        ASSERT_TRUE(target.loadFromFile(nativeUrl(path)));
        // The target that was not chosen still holds 0, so reading into the wrong one would show.
        EXPECT_EQ(c.json ? jsonTarget.a : xmlTarget.a, 1);
        EXPECT_EQ(c.json ? jsonTarget.b : xmlTarget.b, String::fromASCII("text"));
    }
}

TEST_F(StorableObjectTest, DocumentLayouts) {
    Note<JsonStorableObject> json;
    json.a = 1;
    json.b = String::fromASCII("text");
    auto path = file("note.json");
    ASSERT_TRUE(json.saveToFile(nativeUrl(path)));
    std::string document = readBytes(path);
    // Blanks are removed so that the indentation is left open. This is harmless because neither
    // the names nor the values contain any. A byte order mark would stay and fail the comparison.
    std::string members;
    for (char ch : document)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
            members += ch;
    EXPECT_EQ(members, "{\"a\":1,\"b\":\"text\"}") << "exactly the two members, in order";

    Note<StorableObject> xml;
    xml.a = 1;
    ASSERT_TRUE(xml.saveToFile(nativeUrl(file("note.xml"))));
    document = readBytes(file("note.xml"));
    // The opening bracket and the closing blank make this match the full name alone;
    // JsonStorableObject would not fit.
    EXPECT_NE(document.find("<StorableObject "), std::string::npos)
        << "the root is named by the class: " << document;

    // A document of another class, and one in the other format, do not load.
    writeBytes(file("other.xml"), "<Other a=\"5\"/>");
    Note<StorableObject> target;
    EXPECT_FALSE(target.loadFromFile(nativeUrl(file("other.xml"))));
    EXPECT_FALSE(target.loadFromFile(nativeUrl(path)));
    // Both refused loads used this target, and neither may have left a value in it.
    EXPECT_EQ(target.a, 0);

    // The XML form is read whatever the class's own format.
    Note<JsonStorableObject> reader;
    // loadFromFile follows the JSON format of the class and refuses XML, while loadXmlFromFile
    // below accepts it if the root carries the class name.
    EXPECT_FALSE(reader.loadFromFile(nativeUrl(file("note.xml"))));
    writeBytes(file("json.xml"), "<JsonStorableObject a=\"7\" b=\"xml\"/>");
    ASSERT_TRUE(reader.loadXmlFromFile(nativeUrl(file("json.xml"))));
    EXPECT_EQ(reader.a, 7);
    EXPECT_EQ(reader.b, String::fromASCII("xml"));
    EXPECT_FALSE(reader.loadXmlFromFile(nativeUrl(file("missing.xml"))));
}

TEST_F(StorableObjectTest, ScriptSaveWithoutAUrlWritesNothing) {
    Note<StorableObject> object;
    Variant result;
    // Passes the path as a string where a Url object is expected. The call is accepted, the result
    // is false, which also reads as the integer 0, and no file appears.
    ASSERT_TRUE(object.invokeMethod(result, Message("saveToFile", Variant(file("x.xml").c_str()))));
    EXPECT_FALSE(result.asBool());
    EXPECT_EQ(result.asInt(), 0);
    EXPECT_FALSE(std::filesystem::exists(file("x.xml")));
}

TEST(StorageRecordsTest, RecordsOfTheStorageClasses) {
    struct RecordCase {
        const MetaClass* record;
        const char* name;
        // Registered and creatable are independent: OutputStorage can be found by name but makes
        // no object.
        bool registered;
        bool creatable;
        const MetaClass* parent;
    };
    const RecordCase cases[] = {
        {&StorableObject::metaClass, "StorableObject", false, false, &Object::metaClass},
        {&JsonStorableObject::metaClass, "JsonStorableObject", true, true, &StorableObject::metaClass},
        {&TextFile::metaClass, "TextFile", false, false, &Object::metaClass},
        {&OutputStorage::metaClass, "OutputStorage", true, false, &Object::metaClass},
        {&AsyncOperation::metaClass, "AsyncOperation", true, true, &Object::metaClass},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.record->getName(), c.name);
        EXPECT_EQ(c.record->getParent(), c.parent) << c.name;
        // For an unregistered class the lookup must not give this record, so the comparison itself
        // is compared with the expected flag.
        EXPECT_EQ(ClassRegistry::instance().findClass(c.name) == c.record, c.registered) << c.name;
        // Null for classes that cannot be created. Otherwise the caller owns the object and
        // releases it below.
        Object* created = c.record->createObject();
        EXPECT_EQ(created != nullptr, c.creatable) << c.name;
        if (created) {
            EXPECT_TRUE(created->isClass(c.record));
            created->release();
        }
    }
}

}  // namespace
