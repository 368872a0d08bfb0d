/*
 * Checks messages as values that carry an id and up to eight arguments from a sender to a
 * receiver. The tests follow construction, copying and cloning, then the references held on string
 * and object arguments, the interfaces, and the script face with its properties and methods.
 * Retain counts are used throughout to show who holds what, so a changed count points at a leaked
 * or missing reference. The last parts cover CommandMsg, whose invoker is not counted, and the
 * shared identifier constants, whose texts other code compares by spelling.
 */
#include "uncounted.h"
#include "object_test_support.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Converts through ASCII, so it suits only texts within that range. The result is a std::string
// because the converted buffer ends with this function.
std::string textOf(const Variant& value) {
    String text = value.asString();
    MutableCString converted(text, Encoding::kASCII);
    return converted.text();
}

// An IMessage that reports whatever count it is given; argument i is the integer i * 10.
class CountingStandIn : public Quorix::Test::Uncounted<IMessage> {
public:
    // Fills twelve values, more than a message keeps, so that arguments 8 and 9 really exist when
    // a count of 10 is reported and have to be left out on purpose.
    explicit CountingStandIn(int32 count) : count(count) {
        for (int32 i = 0; i < 12; i++)
            values[i] = i * 10;
    }
    const CString& getID() const override { return id; }
    // Answers the number as given, even a negative one, to show that the copying side does the
    // limiting.
    int32 getArgCount() const override { return count; }
    // No range check: an index outside 0 to 11 would read beyond the array, so the copy has to
    // limit its loop by itself.
    const Variant& getArg(int32 index) const override { return values[index]; }

private:
    CString id{"standIn"};
    int32 count;
    Variant values[12];
};

// An object with no behaviour of its own, used to watch the retain count.
class Counted : public Object {};

//------------------------------------------------------------------------------------------
// Construction and arguments
//------------------------------------------------------------------------------------------

TEST(MessageTest, ConstructorsFillTheirArgumentsAndNothingBeyond) {
    Variant flag;
    flag.setBool(true);
    // The int32 is spelled out to select the integer constructor. d carries the boolean mark of
    // flag along in the copy.
    const Variant a(int32(1)), b(2.5), c("three"), d(flag);
    struct Case {
        const char* name;
        Message message;
        std::vector<Variant> expected;
    };
    Case cases[] = {
        {"id only", Message(CString("m0")), {}},
        {"one", Message(CString("m1"), a), {a}},
        {"two", Message(CString("m2"), a, b), {a, b}},
        {"three", Message(CString("m3"), a, b, c), {a, b, c}},
        {"four", Message(CString("m4"), a, b, c, d), {a, b, c, d}},
    };
    // The address of the empty value serves as the mark for every message below: all of them must
    // hand out this one object, not an empty value each.
    const Variant* sharedEmpty = &cases[0].message.getArg(0);
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Message& m = k.message;
        ASSERT_EQ(m.getArgCount(), static_cast<int32>(k.expected.size()));
        for (int32 i = 0; i < m.getArgCount(); i++) {
            EXPECT_EQ(m.getArg(i), k.expected[i]) << "argument " << i;
            // Only the kind is compared. A message can mark an argument as shared where the value
            // passed in was borrowed, so the full type may differ.
            EXPECT_EQ(m.getArg(i).getType() & Variant::kKindMask,
                      k.expected[i].getType() & Variant::kKindMask);
        }
        // Beyond the count (even inside the eight slots) and below 0: the one shared empty value.
        for (int32 index :
             {m.getArgCount(), m.getArgCount() + 1, 7, 8, -1, std::numeric_limits<int32>::min()}) {
            EXPECT_TRUE(m.getArg(index).isEmpty()) << "index " << index;
            // Compares addresses, not values: a slot inside the eight that was never filled must
            // not be handed out, though it would be empty too.
            EXPECT_EQ(&m.getArg(index), sharedEmpty) << "index " << index;
        }
    }
    EXPECT_TRUE(d.isBoolValue());
    EXPECT_TRUE(cases[4].message.getArg(3).isBoolValue()) << "the boolean mark travels with the value";
}

TEST(MessageTest, CopyFromAnyMessageKeepsAtMostEightArguments) {
    struct Case {
        int32 reported;
        int32 kept;
    };
    // Eight is the limit: a source that reports 10 is cut to 8, and a negative count is taken as
    // 0.
    for (Case k : {Case{0, 0}, Case{3, 3}, Case{8, 8}, Case{10, 8}, Case{-2, 0}}) {
        SCOPED_TRACE(k.reported);
        CountingStandIn source(k.reported);
        Message copy(source);
        EXPECT_STREQ(copy.getID().text(), "standIn");
        ASSERT_EQ(copy.getArgCount(), k.kept);
        for (int32 i = 0; i < k.kept; i++)
            EXPECT_EQ(copy.getArg(i).asLargeInt(), i * 10);
        // With 8 kept this asks for index 8, behind the last slot; with fewer it asks for a slot
        // that was not filled.
        EXPECT_TRUE(copy.getArg(k.kept).isEmpty());
    }
}

TEST(MessageTest, CopyAndCloneAreIndependentMessagesWithTheSameContent) {
    Message original(CString("propertyChanged"), Variant(int32(7)), Variant("name"));
    Message copy(original);
    EXPECT_STREQ(copy.getID().text(), "propertyChanged");
    ASSERT_EQ(copy.getArgCount(), 2);
    EXPECT_EQ(copy.getArg(0).asLargeInt(), 7);
    EXPECT_EQ(textOf(copy.getArg(1)), "name");

    Object* cloned = original.clone();
    ASSERT_NE(cloned, nullptr);
    // Goes from the interface back to the class without adding a reference; the count of 1 checked
    // below covers both pointers.
    auto* clone = nativeCast<Message>(cloned->asUnknown());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &original);
    EXPECT_EQ(clone->getRetainCount(), 1u);
    EXPECT_TRUE(clone->isClass(&Message::metaClass));
    EXPECT_STREQ(clone->getID().text(), "propertyChanged");
    ASSERT_EQ(clone->getArgCount(), 2);
    EXPECT_EQ(textOf(clone->getArg(1)), "name");
    // equals compares identity, so equal content is not enough. Code that looks for an equal
    // message has to compare id and arguments itself.
    EXPECT_FALSE(clone->equals(original)) << "messages keep Object's identity";
    // clone and cloned are the same object, so one release ends both.
    EXPECT_EQ(cloned->release(), 0u);
}

// A string argument must outlive the sender's String: deferred and posted messages are
// read long after the sender has gone.
TEST(MessageTest, StringArgumentsAreHeldByTheMessage) {
    // Made on the heap and declared outside the block, so that it outlives the String it is built
    // from.
    Message* message;
    {
        String name = String::fromASCII("volume");
        name.appendASCII("Level");  // a string object of its own, held by nobody else
        message = new Message(CString("propertyChanged"), Variant(name));
        // The contrast matters: a Variant made from the same String only borrows it, while the
        // message turns its own argument into a shared one.
        Variant borrowed(name);
        EXPECT_FALSE(borrowed.isShared());
        EXPECT_TRUE(message->getArg(0).isShared());
    }
    // The String has gone out of scope here, so the text is read from what the message itself
    // holds.
    EXPECT_EQ(textOf(message->getArg(0)), "volumeLevel");
    Message copy(*message);
    // The copy must hold the string in its own right, because the message it was made from goes
    // before the copy is read.
    message->release();
    EXPECT_EQ(textOf(copy.getArg(0)), "volumeLevel");
}

TEST(MessageTest, ObjectArgumentsAreHeldAsTheVariantHoldsThem) {
    auto* object = new Counted;
    {
        // Unlike strings, objects are not retained on their own account: the message takes over
        // whatever holding the variant has. A sender of a borrowed object must keep it alive until
        // the message has been read.
        Message borrowed(CString("x"), Variant(object->asUnknown()));
        EXPECT_EQ(object->getRetainCount(), 1u) << "a borrowed object stays borrowed";
        EXPECT_EQ(borrowed.getArg(0).objectValue(), object->asUnknown());

        Variant shared(object->asUnknown());
        // Adds the variant's reference, 2 in all. Copying the shared variant into the message then
        // makes it 3.
        shared.share();
        Message holding(CString("y"), shared);
        EXPECT_EQ(object->getRetainCount(), 3u) << "the variant's and the message's references";
        shared.clear();
        // Left are the test's reference and the one of the message, which ends with the block.
        EXPECT_EQ(object->getRetainCount(), 2u);
    }
    EXPECT_EQ(object->getRetainCount(), 1u) << "the message gives its reference back";
    object->release();
}

TEST(MessageTest, QueryInterfaceAnswersIMessageThenTheObjectInterfaces) {
    auto* message = new Message(CString("q"));
    void* out = nullptr;
    ASSERT_EQ(message->queryInterface(IMessage::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(message->asMessage()));
    EXPECT_EQ(message->getRetainCount(), 2u);
    // Released through another interface than it was made with, yet the same counter goes down
    // from 2 to 1.
    EXPECT_EQ(static_cast<IMessage*>(out)->release(), 1u) << "one count for every interface";

    // A message has several interface bases and so several candidates for IUnknown. The query
    // always gives the one of the subject face, which makes the pointer usable for identity.
    ASSERT_EQ(message->queryInterface(IUnknown::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(message->asSubject()));
    message->asSubject()->release();
    // This query adds no reference, as the count of 1 below shows, so nothing is released for it.
    EXPECT_EQ(message->queryInterface(INativeObject::iid, &out), kResultOk);
    EXPECT_EQ(message->getRetainCount(), 1u);

    // A value other than null beforehand shows that a failed query clears the pointer and does not
    // just leave it.
    out = message;
    EXPECT_EQ(message->queryInterface(ITypeInfo::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(nativeCast<Message>(message->asMessage()), message) << "the native cast through IMessage";
    // Drops the last reference through an interface pointer, which must destroy the whole message.
    EXPECT_EQ(message->asMessage()->release(), 0u);
}

TEST(MessageTest, IsMessageIDComparesByteForByte) {
    struct Case {
        const char* id;
        const char* text;
        bool expected;
    };
    // A prefix in either direction is no match, and case counts. A null text is treated like the
    // empty one, so it matches an empty id and nothing else.
    const Case cases[] = {
        {"propertyChanged", "propertyChanged", true},
        {"propertyChangedLater", "propertyChanged", false},
        {"property", "propertyChanged", false},
        {"", "propertyChanged", false},
        {"PropertyChanged", "propertyChanged", false},
        {"", nullptr, true},
        {"", "", true},
        {"x", nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.id) + " / " + (k.text ? k.text : "(null)"));
        Message message{CString(k.id)};
        EXPECT_EQ(isMessageID(message, k.text), k.expected);
        // The three lines cover three text types, which must agree for each row, null included.
        EXPECT_EQ(isMessageID(message, CString(k.text)), k.expected);
        EXPECT_EQ(isMessageID(message, MutableCString(k.text)), k.expected);
    }
    // One row each way: a constant as the message's id against a plain text, and a plain id
    // against the constant.
    Message destroyed(Signals::kDestroyed);
    EXPECT_TRUE(isMessageID(destroyed, "destroyed"));
    EXPECT_TRUE(isMessageID(Message(CString("destroyed")), Signals::kDestroyed));
}

//------------------------------------------------------------------------------------------
// Script face and class record
//------------------------------------------------------------------------------------------

TEST(MessageTest, ScriptPropertiesReadAndWriteTheIdAndCount) {
    Message message(CString("transport"), Variant(int32(1)), Variant(int32(2)), Variant(int32(3)));
    // From here on the message is reached by names alone, the way scripts reach it.
    IObject* script = message.asObject();

    Variant value;
    ASSERT_TRUE(script->getProperty(value, "id"));
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(textOf(value), "transport");
    ASSERT_TRUE(script->getProperty(value, "argCount"));
    EXPECT_TRUE(value.isInt());
    EXPECT_EQ(value.asLargeInt(), 3);

    // A known number beforehand shows below that a failed read writes nothing.
    value = int32(99);
    // "ID" fails because names are compared with case, and "getArg" because it is a method, not a
    // property.
    for (const char* name : {"ID", "args", "", "getArg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(script->getProperty(value, name));
        EXPECT_EQ(value.asLargeInt(), 99) << "an unknown property leaves the value";
        EXPECT_FALSE(script->setProperty(name, Variant(int32(1))));
    }
    EXPECT_FALSE(script->setProperty("argCount", Variant(int32(1))));
    EXPECT_EQ(message.getArgCount(), 3) << "argCount is read only";

    struct Case {
        const char* name;
        Variant value;
        const char* expectedID;
    };
    // Setting the id answers true for every kind of value, but a value that is not a string makes
    // the id empty. The last row shows that a string still works after that.
    const Case cases[] = {
        {"string", Variant("stop"), "stop"},
        {"integer", Variant(int32(5)), ""},
        {"double", Variant(1.5), ""},
        {"empty", Variant(), ""},
        {"string again", Variant("play"), "play"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(script->setProperty("id", k.value));
        EXPECT_STREQ(message.getID().text(), k.expectedID);
    }

    // A message made from an interned constant shares its text; a new id must not write
    // into the constant.
    Message changed(Signals::kChanged);
    // The id starts out sharing the text object of the constant, so writing in place would change
    // "changed" for every user of it.
    EXPECT_TRUE(changed.setProperty("id", Variant("stop")));
    EXPECT_STREQ(changed.getID().text(), "stop");
    EXPECT_STREQ(Signals::kChanged.text(), "changed");
    EXPECT_STREQ(GetConstantCString("changed").text(), "changed");
}

TEST(MessageTest, ScriptMethodsReadArgumentsByIndex) {
    Message message(CString("m"), Variant(int32(10)), Variant("eleven"), Variant(12.5));
    IObject* script = message.asObject();
    struct Case {
        const char* name;
        Variant index;
        Variant expected;  // empty: the empty Variant
    };
    // Numbers are cut toward zero: 1.9 reads argument 1 and -0.5 reads argument 0. A string, a
    // missing index and NaN count as 0. The 64-bit row matters because 1 << 32 cut down to 32 bits
    // would be 0 and wrongly read the first argument; it must be out of range instead.
    const Case cases[] = {
        {"integer 0", Variant(int32(0)), Variant(int32(10))},
        {"integer 1", Variant(int32(1)), Variant("eleven")},
        {"double 1.9 is cut to 1", Variant(1.9), Variant("eleven")},
        {"double 2.999", Variant(2.999), Variant(12.5)},
        {"double -0.5 is cut to 0", Variant(-0.5), Variant(int32(10))},
        {"string counts as 0", Variant("2"), Variant(int32(10))},
        {"missing argument counts as 0", Variant(), Variant(int32(10))},
        {"count itself", Variant(int32(3)), Variant()},
        {"negative", Variant(int32(-1)), Variant()},
        {"beyond 32 bits", Variant(int64(1) << 32), Variant()},
        {"huge double", Variant(1e300), Variant()},
        {"NaN counts as 0", Variant(std::nan("")), Variant(int32(10))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // An empty index stands for a call without any argument, not for a call with an empty one.
        Message call = k.index.isEmpty() ? Message(CString("getArg")) : Message(CString("getArg"), k.index);
        // Filled beforehand, so an out of range index is seen to clear the result and not just to
        // leave it alone.
        Variant result(int32(-77));
        ASSERT_TRUE(script->invokeMethod(result, call));
        if (k.expected.isEmpty())
            EXPECT_TRUE(result.isEmpty());
        else
            EXPECT_EQ(result, k.expected);
    }

    Variant result;
    ASSERT_TRUE(script->invokeMethod(result, Message(CString("getArgCount"))));
    EXPECT_TRUE(result.isInt());
    EXPECT_EQ(result.asLargeInt(), 3);

    result = int32(-77);
    // "getarg" differs from a real method only in case, and "id" is a property; neither may be
    // called as a method.
    for (const char* name : {"getarg", "getArgs", "id", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(script->invokeMethod(result, Message(CString(name), Variant(int32(0)))));
        EXPECT_EQ(result.asLargeInt(), -77) << "an unknown method leaves the result";
    }
}

// Takes down the properties in the order they are reported. Types and methods are part of the
// interface but not looked at here.
class PropertyNames : public Quorix::Test::Uncounted<IPropertyCollector> {
public:
    void addType(ITypeInfo&) override {}
    void addMethod(const MethodDefinition&) override {}
    void addProperty(const PropertyDefinition& property) override {
        names.push_back(property.name);
        types.push_back(property.type);
    }
    std::vector<std::string> names;
    std::vector<uint32> types;
};

TEST(MessageTest, ClassRecordIsRegisteredWithItsScriptTables) {
    MetaClass& record = Message::metaClass;
    EXPECT_STREQ(record.getName(), "Message");
    EXPECT_EQ(record.getParent(), &Object::metaClass);
    EXPECT_EQ(ClassRegistry::instance().findClass("Message"), &record);
    // The record must be marked for scripts and must not be abstract, since an instance is made
    // from it at the end of this test.
    EXPECT_EQ(record.getFlags() & ITypeInfo::kScriptable, ITypeInfo::kScriptable);
    EXPECT_EQ(record.getFlags() & ITypeInfo::kAbstract, 0u);

    struct MethodCase {
        const char* name;
        const char* arguments;
        const char* result;
    };
    const MethodCase methods[] = {{"getArg", "index: int", "variant"}, {"getArgCount", "", "int"}};
    // The table has no count; it is walked by pointer and ends with an entry whose name is null.
    const MethodDefinition* method = record.getMethodNames();
    ASSERT_NE(method, nullptr);
    for (const MethodCase& k : methods) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(method->name, nullptr);
        EXPECT_STREQ(method->name, k.name);
        ASSERT_NE(method->arguments, nullptr) << "no arguments is the empty text";
        EXPECT_STREQ(method->arguments, k.arguments);
        EXPECT_STREQ(method->resultType, k.result);
        method++;
    }
    // After two steps the pointer has to stand on the end mark. A method added to the class must
    // be added to the rows above too, or this fails.
    EXPECT_EQ(method->name, nullptr);

    Message message;
    PropertyNames collector;
    EXPECT_TRUE(message.getPropertyNames(collector));
    // The order is part of the check: a new property in front would move both lists.
    EXPECT_EQ(collector.names, (std::vector<std::string>{"id", "argCount"}));
    EXPECT_EQ(collector.types, (std::vector<uint32>{0x301, 0x10101}));
    EXPECT_EQ(message.getTypeInfo(), &record);

    // The caller owns the one reference of the new object. empty below is the same object seen as
    // a Message, so only created is released.
    Object* created = record.createObject();
    ASSERT_NE(created, nullptr);
    auto* empty = nativeCast<Message>(created->asUnknown());
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->getID().text(), "");
    // A message made without arguments for the constructor has an empty id and count 0, never a
    // null text.
    EXPECT_EQ(empty->getArgCount(), 0);
    created->release();
}

//------------------------------------------------------------------------------------------
// CommandMsg
//------------------------------------------------------------------------------------------

TEST(CommandMsgTest, CopiesShareTheStringsAndKeepInvokerAndFlags) {
    Counted invoker;
    CommandMsg command(CString("Transport"), CString("Stop"), invoker.asUnknown(), CommandMsg::kCheckOnly);
    EXPECT_STREQ(command.category.text(), "Transport");
    EXPECT_STREQ(command.name.text(), "Stop");
    EXPECT_TRUE(command.isCheckOnly());
    // The command stores the plain pointer. Whoever sends it has to keep the invoker alive for as
    // long as the command or a copy is used.
    EXPECT_EQ(invoker.getRetainCount(), 1u) << "the invoker is not counted";

    CommandMsg copy(command);
    // Rules out null first, as two null objects would also pass the comparison of the texts below.
    ASSERT_NE(command.category.getObject(), nullptr);
    // Copying does not duplicate the characters: both commands point at one text object until one
    // of them is changed.
    EXPECT_EQ(copy.category.getObject(), command.category.getObject());
    EXPECT_EQ(copy.name.getObject(), command.name.getObject());
    EXPECT_EQ(copy.invoker, invoker.asUnknown());
    EXPECT_EQ(copy.flags, CommandMsg::kCheckOnly);

    // Changing a copy does not change the original.
    copy.name.append("All");
    EXPECT_STREQ(copy.name.text(), "StopAll");
    // Appending gives the copy a text of its own first, so the text shared until then stays as it
    // was for the original.
    EXPECT_STREQ(command.name.text(), "Stop");

    CommandMsg plain;
    EXPECT_TRUE(plain.category.isEmpty());
    EXPECT_TRUE(plain.name.isEmpty());
    EXPECT_EQ(plain.invoker, nullptr);
    EXPECT_EQ(plain.flags, 0);
    EXPECT_FALSE(plain.isCheckOnly());
}

//------------------------------------------------------------------------------------------
// Shared identifiers
//------------------------------------------------------------------------------------------

TEST(IdentifiersTest, TextsAreTheSharedVocabulary) {
    struct Case {
        // A reference, so the checks look at the constant itself and not at a copy of it.
        const CString& constant;
        const char* text;
    };
    // Each text is a fixed spelling that is compared byte for byte elsewhere, and it does not
    // follow from the constant's name: kChanged is "changed" in lower case, while kResolver is
    // "Resolver". A new constant needs a row here to be covered.
    const Case cases[] = {
        // Object messages
        {Signals::kActivate, "activate"},
        {Signals::kDeactivate, "deactivate"},
        {Signals::kChanged, "changed"},
        {Signals::kPropertyChanged, "propertyChanged"},
        {Signals::kDestroyed, "destroyed"},
        {Signals::kResolver, "Resolver"},
        // Documentation and markup
        {Meta::kClassDocGroup, "Class:DocGroup"},
        {DocBook::kBook, "book"},
        {DocBook::kPart, "part"},
        {DocBook::kArticle, "article"},
        {DocBook::kChapter, "chapter"},
        {DocBook::kReference, "reference"},
        {DocBook::kRefEntry, "refentry"},
        {DocBook::kRefMeta, "refmeta"},
        {DocBook::kRefEntryTitle, "refentrytitle"},
        {DocBook::kRefNameDiv, "refnamediv"},
        {DocBook::kRefName, "refname"},
        {DocBook::kRefSect1, "refsect1"},
        {Html::kHtml, "html"},
        {Html::kHead, "head"},
        {Html::kBody, "body"},
        {Html::kTitle, "title"},
        {Html::kMeta, "meta"},
        {Html::kStyle, "style"},
        // Languages
        {Languages::kEnglish, "en"},
        {Languages::kGerman, "de"},
        {Languages::kFrench, "fr"},
        {Languages::kSpanish, "es"},
        {Languages::kItalian, "it"},
        {Languages::kPortuguese, "pt"},
        {Languages::kJapanese, "ja"},
        {Languages::kChinese, "zh"},
        {Languages::kEnglishUS, "en-US"},
        {Languages::kGermanDE, "de-DE"},
        {Languages::kNeutral, "neutral"},
        // File and volume information
        {Meta::kFileCreatorName, "File::CreatorName"},
        {Meta::kFilePermissions, "File::Permissions"},
        {Meta::kFileAlternativeUrl, "File::AlternativeUrl"},
        {Meta::kDisplayName, "DisplayName"},
        {Meta::kSecurityAccessData, "SecurityAccessData"},
        {Meta::kVolumePackageID, "PackageID"},
        {Meta::kDeviceContainerID, "DeviceContainerID"},
        // Error handler
        {Signals::kErrorHandler, "Quorix.ErrorHandler"},
        {Signals::kCrashReported, "CrashReported"},
        {Signals::kLowMemoryWarning, "LowMemoryWarning"},
        {Signals::kOpenFile, "openFile"},
        // Locales
        {Signals::kLocales, "Quorix.Locales"},
        {Signals::kInputLanguageChanged, "InputLanguageChanged"},
        {Signals::kApplicationLanguageChanged, "ApplicationLanguageChanged"},
        {Languages::kHeaderUS, "US"},
        {Languages::kHeaderDE, "DE"},
        {Languages::kHeaderSI, "SI"},
        {Languages::kHeaderUS2, "US"},
        {Languages::kMainTableID, "~main"},
        // File system
        {Signals::kFileSystem, "Quorix.FileSystem"},
        {Signals::kReleaseFile, "ReleaseFile"},
        {Signals::kFileCreated, "FileCreated"},
        {Signals::kFileRemoved, "FileRemoved"},
        {Signals::kFileMoved, "FileMoved"},
        {Signals::kFileChanged, "FileChanged"},
        // Package options
        {PackageOptions::kFormatVersion, "formatVersion"},
        {PackageOptions::kCompressed, "compressed"},
        {PackageOptions::kCompressionLevel, "compressionLevel"},
        {PackageOptions::kBasicEncrypted, "basicencrypted"},
        {PackageOptions::kXteaEncrypted, "xteaencrypted"},
        {PackageOptions::kAesEncrypted, "aesencrypted"},
        {PackageOptions::kReservedBlockSize, "reservedblocksize"},
        {PackageOptions::kThreadSafe, "threadsafe"},
        {PackageOptions::kFailOnInvalid, "failOnInvalid"},
        {PackageOptions::kDetailedProgressEnabled, "detailedProgressEnabled"},
        // Package handler
        {Signals::kPackageHandler, "Quorix.PackageHandler"},
        {Signals::kPackagesChanged, "PackagesChanged"},
        {Signals::kPackageMounted, "PackageMounted"},
        {Signals::kPackageUnmounted, "PackageUnmounted"},
        {Signals::kRescanPackages, "RescanPackages"},
        // Package metadata
        {Meta::kPackagePrefix, "Package:"},
        {Meta::kPackageID, "Package:ID"},
        {Meta::kPackageShortID, "Package:ShortID"},
        {Meta::kPackageName, "Package:Name"},
        {Meta::kPackageLocalizedName, "Package:LocalizedName"},
        {Meta::kPackageCopyright, "Package:Copyright"},
        {Meta::kPackageVendor, "Package:Vendor"},
        {Meta::kPackageDescription, "Package:Description"},
        {Meta::kPackageLocalizedDescription, "Package:LocalizedDescription"},
        {Meta::kPackageVersion, "Package:Version"},
        {Meta::kPackageWebsite, "Package:Website"},
        {Meta::kPackageExecutable, "Package:Executable"},
        {Meta::kPackageIcon, "Package:Icon"},
        {Meta::kPackageIconSet, "Package:IconSet"},
        {Meta::kPackageIconSetName, "package.iconset"},
        // Class metadata
        {Meta::kClassID, "Class:ID"},
        {Meta::kClassName, "Class:Name"},
        {Meta::kClassRevision, "Class:Revision"},
        {Meta::kClassCategory, "Class:Category"},
        {Meta::kClassSubCategory, "Class:SubCategory"},
        {Meta::kClassVendor, "Class:Vendor"},
        {Meta::kClassVersion, "Class:Version"},
        {Meta::kClassFolder, "Class:Folder"},
        {Meta::kClassLocalizedName, "Class:LocalizedName"},
        {Meta::kClassLocalizedSubCategory, "Class:LocalizedSubCategory"},
        {Meta::kClassLocalizedDescription, "Class:LocalizedDescription"},
        {Meta::kClassMetaClassID, "Class:MetaClassID"},
        {Meta::kClassAltClassID, "Class:AltClassID"},
        {Meta::kClassComponentClassID, "Class:ComponentClassID"},
        {Meta::kClassImageResource, "Class:ImageResource"},
        {Meta::kClassTextResource, "Class:TextResource"},
        // Translation keys
        {Meta::kTranslationStringTable, "Translation:StringTable"},
        {Meta::kTranslationTableID, "Translation:TableID"},
        {Meta::kTranslationSharedTableID, "Translation:SharedTableID"},
        // System information
        {Meta::kOSName, "OSName"},
        {Meta::kOSVersion, "OSVersion"},
        {Meta::kDeviceModel, "DeviceModel"},
        {Meta::kDeviceModelSubtype, "DeviceModelSubtype"},
        {Meta::kDeviceIdentifier, "DeviceIdentifier"},
        {Meta::kCPUSpeed, "CPUSpeed"},
        {Meta::kCPUSpeedMHz, "CPUSpeedMHz"},
        {Meta::kCPUIdentifier, "CPUIdentifier"},
        {Meta::kCPUModel, "CPUModel"},
        {Meta::kPhysicalRAMSize, "PhysicalRAMSize"},
        {Meta::kDiskModel, "DiskModel"},
        {Meta::kDiskSerialNumber, "DiskSerialNumber"},
        {Meta::kVolumeSerialNumber, "VolumeSerialNumber"},
        {Meta::kSystemFolderFSID, "SystemFolderFSID"},
        {Meta::kMACAddress, "MACAddress"},
        {Meta::kEthernetAdapter, "EthernetAdapter"},
        {Meta::kEthernetAdapterList, "EthernetAdapterList"},
        {Meta::kProcessIsTranslated, "ProcessIsTranslated"},
        {Signals::kSystemInformation, "Quorix.SystemInformation"},
        {Signals::kContentLocationChanged, "ContentLocationChanged"},
        {Signals::kDeploymentLocationChanged, "DeploymentLocationChanged"},
        {Signals::kStatsUpdated, "statsUpdated"},
        {ContentLocations::kDocuments, "documents"},
        {ContentLocations::kICloud, "icloud"},
        {ContentLocations::kDropbox, "dropbox"},
        {ContentLocations::kGoogleDrive, "googledrive"},
        {ContentLocations::kOneDrive, "onedrive"},
        {ContentLocations::kCloud, "cloud"},
        {ContentLocations::kOther, "other"},
        // Safety
        {Signals::kSafety, "Quorix.Safety"},
        {Signals::kSafetyOptionsChanged, "SafetyOptionsChanged"},
        {Signals::kModuleException, "ModuleException"},
        // Plug-ins and code loaders
        {CodeLoaders::kNative, "Native"},
        {CodeLoaders::kScript, "Script"},
        {CodeLoaders::kCore, "Core"},
        {Meta::kServicePriority, "servicePriority"},
        {CodeLoaders::kCoreCodeLoader, "CoreCodeLoader"},
        {Signals::kPlugIns, "Quorix.PlugIns"},
        {Signals::kClassCategoryChanged, "ClassCategoryChanged"},
        {Signals::kRescanPlugIns, "RescanPlugIns"},
        {Signals::kResetBlacklist, "ResetBlacklist"},
        {Signals::kResetBlacklistDone, "ResetBlacklistDone"},
        {Signals::kTerminatePlugIns, "TerminatePlugIns"},
        // Scripting
        {CodeLoaders::kScriptCodeLoader, "ScriptCodeLoader"},
        {CodeLoaders::kJavaScriptMimeType, "application/javascript"},
        {CodeLoaders::kLuaMimeType, "application/lua"},
        {CodeLoaders::kGcThreshold, "gcThreshold"},
        {CodeLoaders::kJitThreshold, "jitThreshold"},
        {CodeLoaders::kStubsEnabled, "stubsEnabled"},
        {CodeLoaders::kStringsEnabled, "stringsEnabled"},
        {CodeLoaders::kLogMallocs, "logMallocs"},
        {Signals::kScriptAdded, "scriptAdded"},
        {Signals::kScriptRemoved, "scriptRemoved"},
        {Signals::kScriptChanged, "scriptChanged"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The spelling is checked before the interning, because the lookup below goes by this text
        // and would find another object for a wrong one.
        EXPECT_STREQ(k.constant.text(), k.text);
        // Interned: the constant shares the one text object of its text.
        const CString& interned = GetConstantCString(k.text);
        // Without this, two missing text objects would count as shared in the next line.
        ASSERT_NE(k.constant.getObject(), nullptr);
        EXPECT_EQ(k.constant.getObject(), interned.getObject());
        EXPECT_EQ(k.constant.text(), interned.text());
    }
    // The two "US" are separate constants with one text.
    EXPECT_NE(&Languages::kHeaderUS, &Languages::kHeaderUS2);
    // Equality goes by the text, so the two constants match although they are different objects.
    EXPECT_TRUE(Languages::kHeaderUS == Languages::kHeaderUS2);
}

TEST(IdentifiersTest, ConstantsWorkAsMessageIDs) {
    // A message built from a constant shares its text object; ids compare as texts.
    Message changed(Signals::kChanged);
    // Building the message copies no characters, which makes constants cheap as ids.
    EXPECT_EQ(changed.getID().getObject(), Signals::kChanged.getObject());
    EXPECT_TRUE(isMessageID(changed, Signals::kChanged));
    EXPECT_TRUE(isMessageID(changed, "changed"));
    // "changed" and "propertyChanged" share an ending but not the whole text, so a receiver
    // waiting for one must not react to the other.
    EXPECT_FALSE(isMessageID(changed, Signals::kPropertyChanged));
}

}  // namespace
