/*
 * Checks the runtime class records and the registry that finds them by name or id. The classes
 * below are set up in two steps during static initialization: the DEFINE_CLASS macros build the
 * records, then recordsCompleted attaches tables, flags and ids, and the tests read the result.
 * The record tests cover flags, lookup, casts and object creation, and the library test compares
 * the iterator with the list behind it. The last tests follow objects handed to the registry until
 * they are destroyed, which Named notes in destructionOrder. Registry and signal handler are
 * shared by the whole process, so tests that change their state put it back.
 */
#include "uncounted.h"
#include "object_test_support.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/module.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

// A named namespace: some records here (abstract ones) never see an instance.
namespace registry_test {

// Written by the destructor of Named and cleared in RegistryListsTest::SetUp, so a test sees only
// the objects that died since it began.
std::vector<std::string> destructionOrder;

// Records of the tests, defined the way framework classes define theirs.
class Shape : public Object {
public:
    DECLARE_CLASS(Shape, Object)
};
class Circle : public Shape {
public:
    DECLARE_CLASS(Circle, Shape)
};
class Abstract : public Object {
public:
    DECLARE_CLASS_ABSTRACT(Abstract, Object)
};
class StaticBox : public Object {  // record as static data, like "Container"
public:
    DECLARE_CLASS_ABSTRACT(StaticBox, Object)
};
// Registered although its parent StaticBox is not. The parent chain runs through the records
// themselves, so a cast to StaticBox works without the registry knowing that class.
class BoxArray : public StaticBox {
public:
    DECLARE_CLASS(BoxArray, StaticBox)
    explicit BoxArray(int32 step = 10) : step(step) {}
    int32 step;
};
class Flagged : public Object {
public:
    DECLARE_CLASS(Flagged, Object)
};
// Shares its persistent key with SecondOfKey. Both records are registered, but a lookup of the key
// gives the one registered first.
class FirstOfKey : public Object {
public:
    DECLARE_CLASS(FirstOfKey, Object)
};
class SecondOfKey : public Object {
public:
    DECLARE_CLASS(SecondOfKey, Object)
};
// Gets the same class id as SameIdentity, to show which of two records a lookup by id returns.
class Identified : public Object {
public:
    DECLARE_CLASS(Identified, Object)
};
class SameIdentity : public Object {
public:
    DECLARE_CLASS(SameIdentity, Object)
};
// Its record is built with the last argument true, which keeps it out of the registry:
// findClass("Unlisted") gives null.
class Unlisted : public Object {
public:
    DECLARE_CLASS(Unlisted, Object)
};
namespace Settings {
class Section : public Object {
public:
    DECLARE_CLASS(Section, Object)
};
}  // namespace Settings

// An object that reports its destruction by name.
class Named : public Object {
public:
    explicit Named(const char* name) : name(name) {}
    ~Named() override { destructionOrder.push_back(name); }
    std::string name;
};

// The row of null pointers ends the table, as no length is stored with it. The record keeps a
// pointer to this array, not a copy, so the array has to live as long as the record.
const MethodDefinition circleMethods[] = {
    {"grow", "factor: float", "Circle"},
    {"reset", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};
const MethodDefinition boxMethods[] = {
    {"at", "index", "Object"},
    {"findEqual", "object_or_string", "Object"},
    {"newIterator", nullptr, "Iterator"},
    {nullptr, nullptr, nullptr},
};
const PropertyDefinition boxProperties[] = {
    {"count", 0, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// The rows name their type in different ways: "id" has none, "parent" gives it as text, and
// "outline" points to a record, whose name "Circle" is then reported as the type. The second
// column is the number reported with the member, so 0x301 comes out as 769 and 0x10002 as 65538.
const PropertyDefinition shapeProperties[] = {
    {"id", 0x301, nullptr, nullptr},
    {"parent", 0x10002, "Component", nullptr},
    {"outline", PropertyDefinition::kObject, "", &Circle::metaClass},
    {nullptr, 0, nullptr, nullptr},
};

constexpr UID kIdentity{0x25CA4B07, 0x72B2, 0x46D9, 0xA5, 0x9F, 0xC5, 0xB3, 0x98, 0xB4, 0xC3, 0xBF};

// Passed to the record of BoxArray as its create function. The caller receives the new object with
// its one reference and must release it.
Object* createBoxArray() {
    return new BoxArray(10);
}

// Statics of one source file are initialized from top to bottom, so these records register in the
// order written here. The tests depend on it: Shape has to come before Circle, and FirstOfKey
// before SecondOfKey to win their shared key.
DEFINE_CLASS(Shape, Object)
DEFINE_CLASS(Circle, Shape)
DEFINE_CLASS_ABSTRACT(Abstract, Object)
DEFINE_CLASS_STATIC(StaticBox, Object, boxMethods, boxProperties)
DEFINE_CLASS_RECORD(BoxArray, StaticBox, nullptr, createBoxArray, false)
DEFINE_CLASS_CLONE(BoxArray)
DEFINE_CLASS(Flagged, Object)
DEFINE_CLASS_PERSISTENT(FirstOfKey, Object, "SharedKey")
DEFINE_CLASS_PERSISTENT(SecondOfKey, Object, "SharedKey")
DEFINE_CLASS(Identified, Object)
DEFINE_CLASS(SameIdentity, Object)
DEFINE_CLASS_RECORD(Unlisted, Object, nullptr, CLASS_CREATE_FUNCTION(Unlisted), true)
DEFINE_CLASS_CLONE(Unlisted)
DEFINE_CLASS_PERSISTENT(Settings::Section, Object, "Section")

// Start-up step: tables, flags and ids are attached by assignment.
const bool recordsCompleted = [] {
    // These assignments must stay below the definitions above. Placed before them, they would
    // write to records whose own initialization is still to come and could overwrite the values.
    Shape::metaClass.properties = shapeProperties;
    Circle::metaClass.methods = circleMethods;
    Flagged::metaClass.flags = 4;
    Identified::metaClass.classID = kIdentity;
    SameIdentity::metaClass.classID = kIdentity;
    // The value lets the whole step be the initializer of a constant; the first test asserts it
    // before relying on the attached data.
    return true;
}();

ClassRegistry& registry() {
    return ClassRegistry::instance();
}

TEST(ClassRecordTest, FlagsAddAbstractAndScriptableToTheStoredFlags) {
    ASSERT_TRUE(recordsCompleted);
    struct Case {
        MetaClass* record;
        uint32 flags;
    };
    // Abstract adds 1 and a table of methods or properties adds 2, so StaticBox with both gives 3.
    // One table is enough: Shape has only properties, Circle only methods. Nothing is inherited,
    // as BoxArray gives 0 under a parent with 3. Flagged shows its stored 4 unchanged.
    const Case cases[] = {
        {&Object::metaClass, 0},   {&Shape::metaClass, 2},     {&Circle::metaClass, 2},
        {&Abstract::metaClass, 1}, {&StaticBox::metaClass, 3}, {&BoxArray::metaClass, 0},
        {&Flagged::metaClass, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record->getName());
        EXPECT_EQ(c.record->getFlags(), c.flags);
    }
}

TEST(ClassRecordTest, RecordsAnswerTheirTwoIdsAndAreNotCounted) {
    ITypeInfo* record = &Circle::metaClass;
    for (const UID& iid : {ITypeInfo::iid, ITypeInfo::iidClassInfo, IUnknown::iid}) {
        void* out = nullptr;
        EXPECT_EQ(record->queryInterface(iid, &out), kResultOk);
        EXPECT_EQ(out, record);
    }
    // Starts as a non-null pointer, so that the null found afterwards proves the failed query
    // cleared it.
    void* out = record;
    EXPECT_EQ(record->queryInterface(IObject::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // Records are static objects, so retain and release both answer 1 and a release never destroys
    // the record.
    EXPECT_EQ(record->retain(), 1u);
    EXPECT_EQ(record->release(), 1u);
    EXPECT_EQ(record->getParentType(), &Shape::metaClass);
    EXPECT_EQ(Object::metaClass.getParentType(), nullptr);
    EXPECT_EQ(record->getMethodNames(), circleMethods);
    // Null although the parent Shape has properties: a record reports only its own tables.
    EXPECT_EQ(record->getPropertyNames(), nullptr);
    EXPECT_FALSE(record->getClassID().isValid());

    // The address of a local serves as a module reference that nothing else can have. The record
    // must answer with the current global value, which is put back afterwards because other code
    // in the process reads it too.
    int marker = 0;
    void* saved = getModuleReference();
    setModuleReference(&marker);
    EXPECT_EQ(record->getModuleReference(), &marker);
    setModuleReference(saved);
}

// getName gives the qualified C++ name, getClassName the persistent one, and the registry is
// indexed by the latter only. Without a persistent name, as for Circle, getClassName falls back to
// the class name.
TEST(ClassRecordTest, PersistentNameIsTheKey) {
    MetaClass& section = Settings::Section::metaClass;
    EXPECT_STREQ(section.getName(), "Settings::Section");
    EXPECT_STREQ(section.getClassName(), "Section");
    EXPECT_EQ(registry().findClass("Section"), &section);
    EXPECT_EQ(registry().findClass("Settings::Section"), nullptr);
    EXPECT_STREQ(Circle::metaClass.getClassName(), "Circle");
}

TEST(ClassRecordTest, FindClassComparesWholeNamesExactly) {
    struct Case {
        const char* name;
        MetaClass* expected;
    };
    // The near misses differ in case, lack a letter or have one too many, so neither a prefix
    // match nor a match that ignores case would pass. An empty or null name gives null.
    const Case cases[] = {
        {"Object", &Object::metaClass},
        {"Circle", &Circle::metaClass},
        {"Abstract", &Abstract::metaClass},
        {"Storage", &Storage::metaClass},
        {"circle", nullptr},
        {"CIRCLE", nullptr},
        {"Circl", nullptr},
        {"Circles", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
        {"StaticBox", nullptr},                 // static data is never registered
        {"Unlisted", nullptr},                  // built with noRegister
        {"SharedKey", &FirstOfKey::metaClass},  // the first of two records with one key
        {"FirstOfKey", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(registry().findClass(c.name), c.expected);
    }
}

TEST(ClassRecordTest, NameIndexBucketsFollowTheNameHash) {
    struct Case {
        const char* name;
        int32 bucket;
    };
    // Fixed numbers, so a change to the hash shows up here even if lookups still work.
    const Case cases[] = {
        {"Object", 0}, {"ObjectNode", 86}, {"Section", 65}, {"UID", 46}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassLibrary::getBucket(c.name), c.bucket);
    }
    // Characters above 127 count as negative values and still give a bucket in range.
    int32 bucket = ClassLibrary::getBucket("\xC3\xA9t\xC3\xA9");
    // The lower bound matters because a C++ remainder takes the sign of the dividend: -7 % 100 is
    // -7, which would index before the first bucket.
    EXPECT_GE(bucket, 0);
    EXPECT_LT(bucket, 100);
}

TEST(ClassRecordTest, TypeTestsWalkTheParentChain) {
    struct Case {
        const char* name;
        Object* object;
        MetaClass* record;
        bool isClass;
        bool canCast;
    };
    // The four objects are held by plain pointers with one reference apiece, which the loop at the
    // end of the test releases.
    Object* plain = new Object;
    Object* circle = new Circle;
    Object* array = new BoxArray;
    Object* section = new Settings::Section;
    // isClass accepts only the object's own record, while canCast also accepts the records above
    // it. A Circle is therefore no Shape for isClass but casts to Shape, and a null record fails
    // both.
    const Case cases[] = {
        {"plain is Object", plain, &Object::metaClass, true, true},
        {"plain is no Shape", plain, &Shape::metaClass, false, false},
        {"circle is Circle", circle, &Circle::metaClass, true, true},
        {"circle casts to Shape", circle, &Shape::metaClass, false, true},
        {"circle casts to Object", circle, &Object::metaClass, false, true},
        {"circle is no Abstract", circle, &Abstract::metaClass, false, false},
        {"array casts to its static parent", array, &StaticBox::metaClass, false, true},
        {"array casts to Object", array, &Object::metaClass, false, true},
        {"section is its record", section, &Settings::Section::metaClass, true, true},
        {"null record", circle, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->isClass(c.record), c.isClass);
        EXPECT_EQ(c.object->canCast(c.record), c.canCast);
    }
    // The first argument is the derived record, the second the base, and swapping them changes the
    // answer. A null first argument gives false.
    EXPECT_TRUE(isSubclassOf(&Circle::metaClass, &Object::metaClass));
    EXPECT_FALSE(isSubclassOf(&Object::metaClass, &Circle::metaClass));
    EXPECT_FALSE(isSubclassOf(nullptr, &Object::metaClass));
    for (Object* object : {plain, circle, array, section})
        object->release();
}

TEST(ClassRecordTest, ObjectsCreatedByNameKeepTheirClassChain) {
    struct Case {
        const char* name;
        MetaClass* record;
        std::vector<MetaClass*> ancestors;
    };
    const Case cases[] = {
        {"Object", &Object::metaClass, {}},
        {"Shape", &Shape::metaClass, {&Object::metaClass}},
        {"Circle", &Circle::metaClass, {&Shape::metaClass, &Object::metaClass}},
        {"BoxArray", &BoxArray::metaClass, {&StaticBox::metaClass, &Object::metaClass}},
        {"Section", &Settings::Section::metaClass, {&Object::metaClass}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetaClass* record = registry().findClass(c.name);
        // Stops before an object is made, since a null record could not be used to create one.
        ASSERT_EQ(record, c.record);
        Object* object = record->createObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getClass(), c.record);
        EXPECT_EQ(object->getRetainCount(), 1u);
        EXPECT_TRUE(object->isClass(c.record));
        for (MetaClass* ancestor : c.ancestors) {
            EXPECT_TRUE(object->canCast(ancestor)) << ancestor->getName();
            EXPECT_FALSE(object->isClass(ancestor)) << ancestor->getName();
        }
        // The copy carries a reference of its own, so copy and original are released separately.
        Object* copy = object->clone();
        EXPECT_EQ(copy->getClass(), c.record);
        copy->release();
        object->release();
    }
    auto* array = static_cast<BoxArray*>(registry().findClass("BoxArray")->createObject());
    EXPECT_EQ(array->step, 10);
    array->release();

    // Abstract classes give no object.
    EXPECT_EQ(Abstract::metaClass.createObject(), nullptr);
    EXPECT_EQ(Abstract::metaClass.createInstance(), nullptr);
    EXPECT_EQ(StaticBox::metaClass.createInstance(), nullptr);
}

TEST(ClassRecordTest, CreateInstanceHandsOutTheScriptFaceWithOneReference) {
    IObject* instance = Circle::metaClass.createInstance();
    ASSERT_NE(instance, nullptr);
    // Recovers the C++ object behind the interface without adding a reference: the count is still
    // 1 afterwards. The final release therefore returns 0 and ends the object, and neither pointer
    // may be used after it.
    auto* circle = nativeCast<Circle>(instance);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->asObject(), instance);
    EXPECT_EQ(circle->getRetainCount(), 1u);
    EXPECT_EQ(instance->getTypeInfo(), &Circle::metaClass);
    EXPECT_EQ(instance->release(), 0u);
}

TEST(ClassRecordTest, FindClassByIdSkipsRecordsWithoutId) {
    EXPECT_EQ(registry().findClassByID(kIdentity), &Identified::metaClass);
    // Most records here never get an id, so a plain comparison would match an empty id with the
    // first of them. The lookup has to refuse it.
    EXPECT_EQ(registry().findClassByID(UID()), nullptr);
    EXPECT_EQ(registry().findClassByID(ITypeInfo::iid), nullptr);
}

// Lives on the stack and is not reference counted. It writes a member as "name/type name/number",
// leaving the middle part empty when the member has no type name.
class MemberLog : public Quorix::Test::Uncounted<IMemberCollector> {
public:
    void addMember(const MemberDescription& member) override {
        entries.push_back(std::string(member.name.text()) + "/" + member.typeName.text() + "/" +
                          std::to_string(member.type));
    }
    std::vector<std::string> entries;
};

TEST(ClassLibraryTest, NameIteratorAndTypeMembers) {
    ClassLibrary& library = registry().getClassLibrary();
    EXPECT_STREQ(library.getName(), "Native Classes");
    EXPECT_EQ(library.reserved(), nullptr);
    void* out = nullptr;
    EXPECT_EQ(library.queryInterface(IClassLibrary::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<IClassLibrary*>(&library));

    // The iterator walks the registered records in registration order.
    IIterator* iterator = library.newIterator();
    // The caller owns the iterator; its release below must return 0, which shows that the library
    // keeps no reference to it.
    ASSERT_NE(iterator, nullptr);
    std::vector<ITypeInfo*> walked;
    while (!iterator->done())
        walked.push_back(static_cast<ITypeInfo*>(iterator->nextObject()));
    // Reading past the end gives null and leaves the iterator done.
    EXPECT_EQ(iterator->nextObject(), nullptr);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->release(), 0u);
    std::vector<ITypeInfo*> registered;
    for (auto* node = library.getClasses().getHead(); node; node = node->next)
        registered.push_back(node->item);
    EXPECT_EQ(walked, registered);
    EXPECT_EQ(static_cast<int32>(walked.size()), library.countClasses());
    // Gives the index in registration order, or walked.size() for a record that was not met. The
    // check for StaticBox uses the second case to show that it is not registered.
    auto position = [&](ITypeInfo* record) {
        return std::find(walked.begin(), walked.end(), record) - walked.begin();
    };
    EXPECT_LT(position(&Shape::metaClass), position(&Circle::metaClass));
    EXPECT_LT(position(&FirstOfKey::metaClass), position(&SecondOfKey::metaClass));
    EXPECT_EQ(position(&StaticBox::metaClass), static_cast<long>(walked.size()));

    MemberLog members;
    EXPECT_EQ(library.getTypeMembers(members, Shape::metaClass), kResultOk);
    EXPECT_EQ(members.entries,
              (std::vector<std::string>{"id//769", "parent/Component/65538", "outline/Circle/2"}));
    MemberLog none;
    library.getTypeMembers(none, Object::metaClass);
    EXPECT_TRUE(none.entries.empty());
}

class RegistryListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        destructionOrder.clear();
        savedStarted = registry().started;
    }
    // Runs even when an assertion ends the test early, so the changed phase flag does not leak
    // into other tests.
    void TearDown() override { registry().started = savedStarted; }
    bool savedStarted = false;

    static std::vector<std::string> names(const LinkedList<AutoPtr<Object>>& list) {
        std::vector<std::string> result;
        // The cast is unchecked, so the list may hold nothing but Named objects. The test asserts
        // that both lists are empty before it adds its own.
        for (auto* node = list.getHead(); node; node = node->next)
            result.push_back(static_cast<Named*>(node->item.get())->name);
        return result;
    }
};

TEST_F(RegistryListsTest, KeptObjectsGoToTheListOfTheirPhaseAndAreReleasedLastFirst) {
    ClassRegistry& r = registry();
    ASSERT_TRUE(r.keptObjects.isEmpty());
    ASSERT_TRUE(r.keptUntilTerminate.isEmpty());
    // Until the registry has started, both calls put their object in keptObjects, with or without
    // the second argument. After the start, only true sends an object there; the others go to
    // keptUntilTerminate. A null pointer is ignored.
    r.started = false;
    r.keepObject(new Named("before"));
    r.keepObject(new Named("before-to-end"), true);
    r.started = true;
    r.keepObject(new Named("after"));
    r.keepObject(new Named("settings"), true);
    r.keepObject(new Named("after-2"));
    r.keepObject(nullptr);
    EXPECT_EQ(names(r.keptObjects), (std::vector<std::string>{"before", "before-to-end", "settings"}));
    EXPECT_EQ(names(r.keptUntilTerminate), (std::vector<std::string>{"after", "after-2"}));
    EXPECT_TRUE(destructionOrder.empty()) << "kept objects live until released";

    // A list is emptied from its tail, so "after-2" dies before "after". With keptUntilTerminate
    // released first, the overall order is the reverse of keeping within each list, ending with
    // "before".
    ClassRegistry::releaseObjects(r.keptUntilTerminate);
    ClassRegistry::releaseObjects(r.keptObjects);
    EXPECT_TRUE(r.keptUntilTerminate.isEmpty());
    EXPECT_TRUE(r.keptObjects.isEmpty());
    EXPECT_EQ(destructionOrder,
              (std::vector<std::string>{"after-2", "after", "settings", "before-to-end", "before"}));
    // Emptying the lists does not mark the registry itself as destroyed.
    EXPECT_FALSE(ClassRegistry::isDestroyed());
}

TEST_F(RegistryListsTest, DeferredDestructionWaitsForTheEventLoop) {
    ISignalHandler* handler = GetSignalHandler();
    handler->setTime(0);
    auto* object = new Named("deferred");
    // Keeps the object readable after the hand-over. The count goes from 1 to 2 here and stays 2,
    // as deferDestruction takes over the creator's reference for its message. The release below
    // leaves 1, and the flush drops that one and destroys the object.
    object->retain();  // the test's own look at it
    registry().deferDestruction(object->asUnknown());
    EXPECT_TRUE(destructionOrder.empty());
    EXPECT_EQ(object->getRetainCount(), 2u) << "the message holds the object, the caller's reference is gone";
    EXPECT_EQ(handler->countPending(), 1);
    object->release();
    EXPECT_TRUE(destructionOrder.empty());

    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(destructionOrder, (std::vector<std::string>{"deferred"}));
    // A null pointer queues no message, so nothing is left pending.
    registry().deferDestruction(nullptr);
    EXPECT_EQ(handler->countPending(), 0);
    // The handler is shared, so the manual clock set at the start must not stay in force for later
    // tests.
    handler->useSystemClock();
}

}  // namespace registry_test
