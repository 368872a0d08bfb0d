/*
 * Checks class registration, lookup and object creation, first on a ClassFactory alone and then
 * through the IPlugInManager that GetPlugInManager returns. The fixture registers one working
 * class before each of its tests, and that class and its create function leave traces in
 * namespace-level counters, from which the tests judge creation and destruction. Tests that hand
 * the factory to the manager also withdraw it, because the manager holds a reference that would
 * otherwise keep the factory alive past the fixture. The last two kinds of test, on the
 * application factory pointer and on lookup among many classes, make their own factories.
 */
#include "quorix/object/classfactory.h"
#include "quorix/object/attributes.h"
#include "quorix/object/object.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using Quorix::Test::toUTF8;

using namespace Quorix;

namespace classfactory_test {

constexpr UID kClientID{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};
// Registered with different create functions: createNothing in some tests, a lambda making a
// KeepsItsClass in another.
constexpr UID kNullMakerID{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
constexpr UID kNoCreateID{0x66666666, 0x7777, 0x8888, 0x99, 0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
// No test registers this id; the failing lookups depend on that.
constexpr UID kUnknownID{0x12345678, 0x9ABC, 0xDEF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
// An id that no interface of the made objects answers.
constexpr UID kForeignIID{0xCAFEBABE, 0x0001, 0x0002, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// Both counters are reset in SetUp, so their values count from the start of the running test.
int created = 0;
int destroyed = 0;
void* lastUserData = nullptr;

// Counts its own lifetimes, so a reference that is never dropped shows up as destroyed lagging
// behind created.
class Client : public Object {
public:
    Client() { created++; }
    ~Client() override { destroyed++; }
};

// The returned pointer carries the new object's first reference, which createInstance has to drop
// once it has queried the requested interface.
IUnknown* createClient(const UID& classID, void* userData) {
    EXPECT_EQ(classID, kClientID);
    lastUserData = userData;
    return (new Client)->asUnknown();
}

// Stands for a create function that fails; createInstance reports its null as kClassNotRegistered.
IUnknown* createNothing(const UID&, void*) {
    return nullptr;
}

// Leaves flags and description at their defaults, which DescriptionsByIndex expects to be 0 and
// empty.
ClassDescription makeDescription(const UID& classID, const char* category, const char* name,
                                 const char* subCategory = "") {
    ClassDescription description;
    description.classID = classID;
    description.category = String::fromASCII(category);
    description.name = String::fromASCII(name);
    description.subCategory = String::fromASCII(subCategory);
    return description;
}

// Holds one reference to the factory. The fixture's class takes index 0, so classes a test adds
// start at index 1.
class ClassFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        created = destroyed = 0;
        lastUserData = nullptr;
        factory = new ClassFactory;
        // A fatal failure here makes the test framework skip the test body, but TearDown still
        // runs and releases the factory.
        ASSERT_TRUE(factory->registerClass(makeDescription(kClientID, "ControlPanel", "DAW Client"),
                                           createClient, &userData));
    }
    // Drops the fixture's reference. A factory still registered with the manager would survive
    // this and keep a pointer to the dead userData member.
    void TearDown() override {
        if (factory)
            factory->release();
    }

    // Its address matters, not its value: it is the registered user data and also a handy non-null
    // pointer for presetting output arguments.
    int userData = 0;
    ClassFactory* factory = nullptr;
};

TEST_F(ClassFactoryTest, DescriptionsByIndex) {
    ClassDescription second = makeDescription(kNoCreateID, "Service", "Helper", "Tools");
    second.flags = 7;
    second.description = String::fromASCII("does things");
    // A null create function is accepted at registration: such a class can be described and
    // counted, but createInstance refuses it.
    ASSERT_TRUE(factory->registerClass(second, nullptr));
    EXPECT_EQ(factory->getClassCount(), 2);

    ClassDescription out;
    ASSERT_TRUE(factory->getClassDescription(out, 0));
    EXPECT_EQ(out.classID, kClientID);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(toUTF8(out.category), "ControlPanel");
    EXPECT_EQ(toUTF8(out.name), "DAW Client");
    EXPECT_TRUE(out.subCategory.isEmpty());
    EXPECT_TRUE(out.description.isEmpty());

    ASSERT_TRUE(factory->getClassDescription(out, 1));
    EXPECT_EQ(out.classID, kNoCreateID);
    EXPECT_EQ(out.flags, 7u);
    EXPECT_EQ(toUTF8(out.subCategory), "Tools");
    EXPECT_EQ(toUTF8(out.description), "does things");

    // With two classes the valid indices are 0 and 1, so -1 and 2 are the nearest misses. The
    // output is filled beforehand to show that a failed call leaves it alone.
    for (int32 index : {-1, 2, 100}) {
        ClassDescription untouched = makeDescription(kUnknownID, "keep", "keep");
        EXPECT_FALSE(factory->getClassDescription(untouched, index)) << index;
        EXPECT_EQ(untouched.classID, kUnknownID);
        EXPECT_EQ(toUTF8(untouched.name), "keep");
    }

    // Lookup by id gives a pointer to the entry, or null for an unregistered id, instead of
    // filling a caller's description.
    const ClassFactory::ClassEntry* found = factory->findDescription(kNoCreateID);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(toUTF8(found->description.name), "Helper");
    EXPECT_EQ(factory->findDescription(kUnknownID), nullptr);
}

TEST_F(ClassFactoryTest, ADuplicateClassIdIsRefusedWithAWarning) {
    // Capturing has to start before the registration, since the warning is written to stderr
    // during that call.
    testing::internal::CaptureStderr();
    // The duplicate differs from the first registration in name, category and create function, so
    // the checks below can tell which of the two was kept.
    bool added =
        factory->registerClass(makeDescription(kClientID, "Effect", "Other Client", "Sub"), createNothing);
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(added);
    EXPECT_NE(warning.find("UID conflict on class registration: Other Client (Effect Sub)"),
              std::string::npos)
        << warning;

    EXPECT_EQ(factory->getClassCount(), 1);
    ClassDescription out;
    ASSERT_TRUE(factory->getClassDescription(out, 0));
    EXPECT_EQ(toUTF8(out.name), "DAW Client");

    // The first registration still creates.
    IObject* object = nullptr;
    // Success shows that the entry still holds createClient; with createNothing in its place the
    // result would be kClassNotRegistered.
    EXPECT_EQ(factory->createInstance(kClientID, IObject::iid, reinterpret_cast<void**>(&object)), kResultOk);
    ASSERT_NE(object, nullptr);
    object->release();
}

// Separates two kinds of failure: when no object was made the output stays as it was, and when an
// object was made but lacks the interface the output becomes null.
TEST_F(ClassFactoryTest, CreateInstanceResults) {
    ASSERT_TRUE(
        factory->registerClass(makeDescription(kNullMakerID, "Service", "Null maker"), createNothing));
    ASSERT_TRUE(factory->registerClass(makeDescription(kNoCreateID, "Service", "No create"), nullptr));

    void* const sentinel = &userData;
    // Three causes share one result: no entry for the id, a create function returning null, and an
    // entry without a create function.
    for (const UID& classID : {kUnknownID, kNullMakerID, kNoCreateID}) {
        void* out = sentinel;
        EXPECT_EQ(factory->createInstance(classID, IObject::iid, &out), kClassNotRegistered);
        EXPECT_EQ(out, sentinel);
    }
    EXPECT_EQ(created, 0);

    // A made object lacking the asked interface is not leaked.
    void* out = sentinel;
    // The object exists before the query fails, so the factory must release it; created and
    // destroyed both reach 1.
    EXPECT_EQ(factory->createInstance(kClientID, kForeignIID, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 1);

    // Success hands out exactly the query's reference; the create function gets the
    // registered user data.
    IObject* object = nullptr;
    EXPECT_EQ(factory->createInstance(kClientID, IObject::iid, reinterpret_cast<void**>(&object)), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(lastUserData, &userData);
    // release returns the remaining count. Zero means the reference from createClient was already
    // dropped, and destroyed reaches 2 together with the object from the failed query above.
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ClassFactoryTest, InterfacesOfTheFactory) {
    void* classFactory = nullptr;
    void* objectFactory = nullptr;
    void* unknown = nullptr;
    // Starts non-null so that the failed query can be seen to clear it.
    void* other = &userData;
    ASSERT_EQ(factory->queryInterface(IClassFactory::iid, &classFactory), kResultOk);
    ASSERT_EQ(factory->queryInterface(IObjectFactory::iid, &objectFactory), kResultOk);
    ASSERT_EQ(factory->queryInterface(IUnknown::iid, &unknown), kResultOk);
    EXPECT_EQ(factory->queryInterface(kForeignIID, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);

    EXPECT_EQ(classFactory, static_cast<IClassFactory*>(factory));
    EXPECT_EQ(objectFactory, classFactory);
    EXPECT_EQ(unknown, factory->unknown());
    // The fixture's reference plus one for each of the three successful queries makes 4; the
    // failed query adds none.
    EXPECT_EQ(factory->getRetainCount(), 4u);
    // A void pointer must be cast back to the very interface it was queried for before it is used.
    static_cast<IClassFactory*>(classFactory)->release();
    static_cast<IObjectFactory*>(objectFactory)->release();
    static_cast<IUnknown*>(unknown)->release();
    EXPECT_EQ(factory->getRetainCount(), 1u);

    FactoryInfo info;
    // Presetting one text shows that getFactoryInfo overwrites what the caller passed in, here
    // with the factory's empty texts.
    info.texts[2] = String::fromASCII("x");
    factory->getFactoryInfo(info);
    for (const String& text : info.texts)
        EXPECT_TRUE(text.isEmpty());
}

TEST_F(ClassFactoryTest, ThePlugInManagerCreatesThroughTheFactory) {
    IPlugInManager* manager = GetPlugInManager();
    void* out = &userData;
    // Fails if an earlier test left a factory with this class registered in the manager.
    EXPECT_EQ(manager->createInstance(kClientID, IObject::iid, &out), kClassNotRegistered);

    ASSERT_EQ(manager->registerFactory(factory->unknown()), kResultOk);
    IObject* object = nullptr;
    EXPECT_EQ(manager->createInstance(kClientID, IObject::iid, reinterpret_cast<void**>(&object)), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(created, 1);
    object->release();
    EXPECT_EQ(destroyed, 1);

    out = &userData;
    EXPECT_EQ(manager->createInstance(kUnknownID, IObject::iid, &out), kClassNotRegistered);
    EXPECT_EQ(out, &userData);

    // The manager holds its own reference until the factory is withdrawn.
    EXPECT_EQ(factory->getRetainCount(), 2u);
    EXPECT_EQ(manager->unregisterFactory(factory->unknown()), kResultOk);
    EXPECT_EQ(factory->getRetainCount(), 1u);
    // The class goes with its factory: the same id that created an object above is unknown again.
    EXPECT_EQ(manager->createInstance(kClientID, IObject::iid, &out), kClassNotRegistered);
}

// An instance that keeps its class id learns it from the plug-in manager, which then describes
// it with the name the factory registered.
class KeepsItsClass : public Object, public IPlugInInstance {
public:
    // Not set on construction; it receives its value through setPlugInClassID.
    UID classID;
    // Answers the one additional interface and leaves the remaining ids to Object.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPlugInInstance)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    void setPlugInClassID(const UID& id) override { classID = id; }
    const UID& getPlugInClassID() override { return classID; }
};

TEST_F(ClassFactoryTest, ThePlugInManagerDescribesItsInstancesByTheRegisteredName) {
    PlugInClassDescription description;
    EXPECT_TRUE(factory->describeClass(description, kClientID));
    EXPECT_EQ(description.classID, kClientID);
    EXPECT_EQ(toUTF8(description.name), "DAW Client");
    EXPECT_FALSE(factory->describeClass(description, kUnknownID));

    // The lambda ignores the id it is given, so the object can learn its class only through
    // setPlugInClassID.
    ASSERT_TRUE(factory->registerClass(makeDescription(kNullMakerID, "Service", "Keeper"),
                                       [](const UID&, void*) { return (new KeepsItsClass)->asUnknown(); }));
    IPlugInManager* manager = GetPlugInManager();
    ASSERT_EQ(manager->registerFactory(factory->unknown()), kResultOk);
    IUnknown* made = nullptr;
    ASSERT_EQ(manager->createInstance(kNullMakerID, IUnknown::iid, reinterpret_cast<void**>(&made)), kResultOk);
    PlugInClassDescription found;
    // Needs two steps to succeed: the instance has to report its class id, and a registered
    // factory has to describe that id.
    EXPECT_TRUE(manager->getClassDescription(found, made));
    EXPECT_EQ(found.classID, kNullMakerID);
    EXPECT_EQ(toUTF8(found.name), "Keeper");
    // An instance without a class of its own has no description.
    IUnknown* client = nullptr;
    // Client does not implement IPlugInInstance, so it cannot be asked for a class id.
    ASSERT_EQ(manager->createInstance(kClientID, IUnknown::iid, reinterpret_cast<void**>(&client)), kResultOk);
    EXPECT_FALSE(manager->getClassDescription(found, client));
    EXPECT_EQ(manager->unregisterFactory(factory->unknown()), kResultOk);
    EXPECT_FALSE(manager->getClassDescription(found, made));  // no factory describes it now
    // Both instances outlive the factory's registration and are still given back through the
    // manager.
    manager->releaseInstance(made);
    manager->releaseInstance(client);
}

// The pointer may be cleared only by the factory it refers to: destroying second leaves it at
// first, and destroying first sets it to null.
TEST(ClassFactoryInstance, DestroyingTheApplicationFactoryClearsThePointer) {
    auto* first = new ClassFactory;
    auto* second = new ClassFactory;
    ClassFactory::setApplicationFactory(first);
    second->release();
    EXPECT_EQ(ClassFactory::getApplicationFactory(), first);
    first->release();
    EXPECT_EQ(ClassFactory::getApplicationFactory(), nullptr);
}

TEST(ClassFactoryIndex, ManyClassesAreFoundById) {
    auto* factory = new ClassFactory;
    for (uint32 i = 0; i < 600; i++) {
        // The second field alone keeps the 600 ids distinct. The last byte repeats after 256, so 1
        // and 257 share it, yet their second fields are 1 and 257.
        UID id(i * 2654435761u, uint16(i), uint16(i >> 3), 1, 2, 3, 4, 5, 6, 7, uint8(i));
        ASSERT_TRUE(factory->registerClass(makeDescription(id, "Many", "Class"), createNothing));
    }
    EXPECT_EQ(factory->getClassCount(), 600);
    for (uint32 i = 0; i < 600; i++) {
        // Has to stay the same formula as in the registration loop, or the lookups miss.
        UID id(i * 2654435761u, uint16(i), uint16(i >> 3), 1, 2, 3, 4, 5, 6, 7, uint8(i));
        const ClassFactory::ClassEntry* entry = factory->findDescription(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->description.classID, id);
    }
    factory->release();
}

// The plug-in manager describes a class by its id (with the class attributes and the factory's
// vendor) and lists the classes of a category, factory by factory.
TEST_F(ClassFactoryTest, ThePlugInManagerDescribesClassesByIdAndByCategory) {
    // adopt takes over the reference from new, so no explicit release is needed.
    auto vendorText = adopt(new Attributes);
    vendorText->setString("Class:Vendor", String::fromASCII("Veltrona"));
    ASSERT_TRUE(factory->registerClass(makeDescription(kNullMakerID, "ControlPanel", "Mixer", "Desks/Large"),
                                       createNothing, nullptr, vendorText.get()));
    ASSERT_TRUE(factory->registerClass(makeDescription(kNoCreateID, "Service", "Keeper"), createNothing));
    // The factory's own vendor, deliberately different from the class attribute, so the checks can
    // tell which source each value comes from.
    factory->factoryInfo.texts[FactoryInfo::kVendor] = String::fromASCII("Module Vendor");
    IPlugInManager* manager = GetPlugInManager();
    ASSERT_EQ(manager->registerFactory(factory->unknown()), kResultOk);

    PlugInClassDescription mixer;
    ASSERT_TRUE(manager->describeClass(mixer, kNullMakerID));
    EXPECT_EQ(toUTF8(mixer.name), "Mixer");
    EXPECT_EQ(toUTF8(mixer.category), "ControlPanel");
    EXPECT_EQ(toUTF8(mixer.subCategory), "Desks/Large");
    // The vendor field is filled from the factory's texts, while the class's own vendor stays
    // reachable as an attribute.
    EXPECT_EQ(toUTF8(mixer.vendor), "Module Vendor");
    auto attributes = queryInterfacePtr<IAttributeList>(mixer.attributes.get());
    ASSERT_NE(attributes, nullptr);
    Variant vendor;
    ASSERT_TRUE(attributes->getAttribute(vendor, CString("Class:Vendor")));
    EXPECT_EQ(toUTF8(vendor.asString()), "Veltrona");
    PlugInClassDescription untouched;
    untouched.name = String::fromASCII("kept");
    EXPECT_FALSE(manager->describeClass(untouched, kUnknownID));
    EXPECT_EQ(toUTF8(untouched.name), "kept");

    std::vector<PlugInClassDescription> panels;
    // Results follow registration order: the fixture's class first, then Mixer. Keeper is left out
    // because its category is Service.
    manager->collectClasses(panels, String::fromASCII("ControlPanel"));
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(toUTF8(panels[0].name), "DAW Client");
    EXPECT_EQ(toUTF8(panels[1].name), "Mixer");
    std::vector<PlugInClassDescription> none;
    manager->collectClasses(none, String::fromASCII("controlpanel"));
    EXPECT_TRUE(none.empty()) << "categories compare exactly";
    EXPECT_EQ(manager->unregisterFactory(factory->unknown()), kResultOk);
    EXPECT_FALSE(manager->describeClass(mixer, kNullMakerID));
}

}  // namespace classfactory_test
