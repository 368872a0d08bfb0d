/*
 * Drives the system services through their global accessors, from named atoms, objects and plug-in
 * factories to hashing, time, loaded images and locale formatting. The services are shared by the
 * whole process, so tests that register, observe or set a locale take it back before they end.
 * Small helper objects count their own destruction or record what they are told, which lets the
 * tests check ownership by counters and retain counts as well as by result codes. The last test
 * sends the library its detach call and then uses the same services again.
 */
#include "system_test_support.h"
#include "log_capture.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::RecordingObserver;
using Quorix::Test::TestMessage;

namespace {

// Equal ids give equal text, which serves as set key and trace label. The text has 36 characters
// plus two braces, so the buffer of 64 holds it with its terminator.
std::string uidText(const UID& uid) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "{%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  uid.data1, uid.data2, uid.data3, uid.data4[0], uid.data4[1], uid.data4[2], uid.data4[3],
                  uid.data4[4], uid.data4[5], uid.data4[6], uid.data4[7]);
    return buffer;
}

TEST(AtomTableTest, OneNameAlwaysGivesTheSameSubject) {
    IAtom* first = GetAtomTable()->lookup("Quorix.Test.Atom");
    IAtom* again = GetAtomTable()->lookup("Quorix.Test.Atom");
    // Differs from the first name only in the case of one letter, and that makes it another atom.
    IAtom* other = GetAtomTable()->lookup("Quorix.Test.atom");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_STREQ(first->getName(), "Quorix.Test.Atom");
    EXPECT_EQ(GetAtomTable()->lookup(nullptr), nullptr);

    // Each of these adds a reference of its own, besides the three from the lookups; all five are
    // released at the end.
    ISubject* subject = queryInterfaceOf<ISubject>(first);
    ISubject* subjectAgain = queryInterfaceOf<ISubject>(again);
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject, subjectAgain);

    // The atom's subject operations go through the signal handler.
    std::vector<std::string> log;
    RecordingObserver observer("o", log);
    subject->addObserver(&observer);
    auto* message = new TestMessage("named");
    // Sent through the second pointer while the observer was added through the first: it arrives
    // because both are one subject. The message is passed by reference, and the test still has to
    // release its own hold on it.
    subjectAgain->signal(*message);
    message->release();
    subject->removeObserver(&observer);
    EXPECT_EQ(log, (std::vector<std::string>{"o:named"}));
    EXPECT_EQ(observer.lastSubject, subject);

    subject->release();
    subjectAgain->release();
    first->release();
    again->release();
    other->release();
}

// A counted object that reports its destruction.
class Counted : public Unknown {
public:
    // The counter belongs to the test and must outlive the object. It counts up instead of setting
    // a flag, so several objects can share it.
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

TEST(ObjectTableTest, RegisteredObjectsAreFoundByNameAndHeldUntilUnregistered) {
    int destroyed = 0;
    // The retain count runs 1 when made, 2 when registered, 1 after the test's release and 0 when
    // unregistered, which is when destroyed turns 1.
    auto* object = new Counted(&destroyed);
    IObjectTable* table = GetObjectTable();
    EXPECT_EQ(table->registerObject(object, "test.app"), kResultOk);
    EXPECT_EQ(object->getRetainCount(), 2u);
    // The name is taken already: the repeated call reports kResultFalse and adds no reference, as
    // the count of 2 below shows.
    EXPECT_EQ(table->registerObject(object, "test.app"), kResultFalse);
    EXPECT_EQ(table->getObjectByName("test.app"), object);
    EXPECT_EQ(object->getRetainCount(), 2u) << "lookup hands out a borrowed pointer";
    EXPECT_EQ(table->getObjectByName("test.App"), nullptr);
    EXPECT_EQ(table->getObjectByName("hostapp"), nullptr);
    // From here the table holds the last reference; the object pointer must not be used once the
    // name is unregistered.
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(table->unregisterObject("test.app"), kResultOk);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table->unregisterObject("test.app"), kResultFalse);
    EXPECT_EQ(table->getObjectByName("test.app"), nullptr);
}

// Knows one class and makes Counted objects for it. These write into made_destroyed, so the
// factory has to outlive the instances it made.
class TestFactory : public Unknown, public IObjectFactory {
public:
    static constexpr UID kKnown{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};
    explicit TestFactory(int* destroyed) : destroyed(destroyed) {}
    ~TestFactory() override { ++*destroyed; }
    QUORIX_UNKNOWN_FORWARD(Unknown)
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // Returns before object is written, so the caller's pointer keeps its value for an unknown
        // class.
        if (classID != kKnown)
            return kClassNotRegistered;
        // Starts with one reference, and a successful queryInterface adds the caller's. The
        // release then drops the first one; if the interface was refused, it destroys the object
        // instead of leaking it.
        auto* made = new Counted(&made_destroyed);
        tresult result = made->queryInterface(iid, object);
        made->release();
        return result;
    }
    int* destroyed;
    int made_destroyed = 0;
};

tresult TestFactory::queryInterface(const UID& iid, void** object) {
    // This answer is what makes the object acceptable to registerFactory: a plain Counted, which
    // lacks it, gets kNoInterface further down.
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    return Unknown::queryInterface(iid, object);
}

TEST(PlugInManagerTest, ClassesAreMadeThroughTheRegisteredFactories) {
    int destroyed = 0;
    auto* factory = new TestFactory(&destroyed);
    IPlugInManager* manager = GetPlugInManager();
    EXPECT_EQ(manager->registerFactory(factory->unknown()), kResultOk);
    EXPECT_EQ(manager->registerFactory(factory->unknown()), kResultFalse);
    // One reference is the test's and one the manager's; the repeated registration added none.
    EXPECT_EQ(factory->getRetainCount(), 2u);

    void* out = nullptr;
    ASSERT_EQ(manager->createInstance(TestFactory::kKnown, IUnknown::iid, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    // The caller holds the only reference to the new instance, so this release destroys it and
    // made_destroyed becomes 1.
    static_cast<IUnknown*>(out)->release();
    EXPECT_EQ(factory->made_destroyed, 1);

    // Points at something recognisable, to show that a failed createInstance does not overwrite
    // the output pointer.
    void* untouched = &destroyed;
    UID unknownClass{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(manager->createInstance(unknownClass, IUnknown::iid, &untouched), kClassNotRegistered);
    EXPECT_EQ(untouched, &destroyed);

    EXPECT_EQ(manager->unregisterFactory(factory->unknown()), kResultOk);
    EXPECT_EQ(manager->unregisterFactory(factory->unknown()), kResultFalse);
    // The factory object still exists here, held by the test, but the manager no longer asks it.
    EXPECT_EQ(manager->createInstance(TestFactory::kKnown, IUnknown::iid, &untouched), kClassNotRegistered);
    factory->release();
    EXPECT_EQ(destroyed, 1);

    int lockDestroyed = 0;
    auto* notAFactory = new Counted(&lockDestroyed);
    EXPECT_EQ(manager->registerFactory(notAFactory), kNoInterface);
    notAFactory->release();
}

// An instance that keeps the class id it is told.
class Keeper : public Unknown, public IPlugInInstance {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    UID classID;
    // Counts the calls, since the stored id alone could not show whether it was set once or twice.
    int told = 0;
    void setPlugInClassID(const UID& id) override {
        classID = id;
        told++;
    }
    const UID& getPlugInClassID() override { return classID; }
};

tresult Keeper::queryInterface(const UID& iid, void** object) {
    // Without this answer the manager could not reach setPlugInClassID through the instance.
    QUORIX_QUERY_INTERFACE(iid, object, IPlugInInstance)
    return Unknown::queryInterface(iid, object);
}

// Makes Keepers of its classes and, when it has a name for it, describes a class.
class DescribingFactory : public Unknown, public IObjectFactory, public IClassDescriber {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    struct Class {
        UID id;
        const char* name;  // null: made, but not described
    };
    explicit DescribingFactory(std::vector<Class> classes) : classes(std::move(classes)) {}
    std::vector<Class> classes;
    Keeper* lastMade = nullptr;

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        for (const Class& c : classes)
            if (c.id == classID) {
                // adopt takes over the first reference and drops it on return, which leaves the
                // caller with the one from queryInterface. If that fails, the Keeper is destroyed
                // here.
                auto made = adopt(new Keeper);
                lastMade = made.get();
                return made->queryInterface(iid, object);
            }
        return kClassNotRegistered;
    }
    bool describeClass(PlugInClassDescription& description, const UID& classID) override {
        // An entry with a null name is passed over and the result is false with the description
        // unwritten, so another factory can still answer. For kNameless the first factory declines
        // in this way and the second supplies "From the second".
        for (const Class& c : classes)
            if (c.id == classID && c.name) {
                description.classID = classID;
                description.name = String::fromASCII(c.name);
                return true;
            }
        return false;
    }
};

tresult DescribingFactory::queryInterface(const UID& iid, void** object) {
    // One object answers for both roles; a factory such as TestFactory, which offers only
    // IObjectFactory, can make instances but is no describer.
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IClassDescriber)
    return Unknown::queryInterface(iid, object);
}

TEST(PlugInManagerTest, InstancesAreDescribedByTheClassTheyWereMadeAs) {
    // The three ids differ in their last byte only, so a comparison that stopped short of it would
    // mix the classes up.
    constexpr UID kDescribed{0x3A4B5C6D, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01};
    constexpr UID kNameless{0x3A4B5C6D, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02};
    constexpr UID kLater{0x3A4B5C6D, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03};
    auto first = adopt(new DescribingFactory({{kDescribed, "Meter"}, {kNameless, nullptr}}));
    // The second also names the first's classes: the first registered answers.
    auto second = adopt(new DescribingFactory({{kLater, "Later"}, {kNameless, "From the second"}, {kDescribed, "Not this"}}));
    int plainDestroyed = 0;
    auto plain = adopt(new TestFactory(&plainDestroyed));  // makes instances, describes nothing
    IPlugInManager* manager = GetPlugInManager();
    // The order matters. The factory without descriptions comes first and must be passed over;
    // first comes before second, so kDescribed is "Meter" and not "Not this".
    ASSERT_EQ(manager->registerFactory(plain->unknown()), kResultOk);
    ASSERT_EQ(manager->registerFactory(first->unknown()), kResultOk);
    ASSERT_EQ(manager->registerFactory(second->unknown()), kResultOk);

    struct Case {
        const UID& classID;
        const char* name;
    };
    const Case cases[] = {
        {kDescribed, "Meter"},
        {kNameless, "From the second"},  // the first makes it, but has no name for it
        {kLater, "Later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(uidText(c.classID));
        IPlugInInstance* made = nullptr;
        ASSERT_EQ(manager->createInstance(c.classID, IPlugInInstance::iid, reinterpret_cast<void**>(&made)),
                  kResultOk);
        EXPECT_EQ(made->getPlugInClassID(), c.classID);  // told once, by the manager
        // The cast holds because both describing factories make nothing but Keepers.
        EXPECT_EQ(static_cast<Keeper*>(made)->told, 1);
        PlugInClassDescription description;
        EXPECT_TRUE(manager->getClassDescription(description, made));
        EXPECT_EQ(description.classID, c.classID);
        EXPECT_EQ(toUTF8(description.name), c.name);
        // Gives up the reference that createInstance handed out.
        manager->releaseInstance(made);
    }

    // Without a kept class id, or for a class that nobody describes: no description, and the
    // description is left as it was.
    PlugInClassDescription untouched;
    untouched.name = String::fromASCII("before");
    auto bare = adopt(new Keeper);
    // This Keeper was made directly and not by the manager, so nobody has told it a class id.
    EXPECT_FALSE(manager->getClassDescription(untouched, bare->unknown()));
    // Now it has an id, but one that none of the registered factories lists.
    bare->setPlugInClassID(UID{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_FALSE(manager->getClassDescription(untouched, bare->unknown()));
    void* counted = nullptr;
    ASSERT_EQ(manager->createInstance(TestFactory::kKnown, IUnknown::iid, &counted), kResultOk);
    // A Counted does not offer IPlugInInstance, so there is no class id to ask it for.
    EXPECT_FALSE(manager->getClassDescription(untouched, static_cast<IUnknown*>(counted)));
    manager->releaseInstance(static_cast<IUnknown*>(counted));
    EXPECT_FALSE(manager->getClassDescription(untouched, nullptr));
    // Checked once after all four refusals: the id is still the invalid one of a new description,
    // and the name is still the one set above.
    EXPECT_FALSE(untouched.classID.isValid());
    EXPECT_EQ(toUTF8(untouched.name), "before");

    // A withdrawn factory describes nothing any more.
    IPlugInInstance* kept = nullptr;
    // The instance is made while its factory is registered and outlives the registration. The
    // factory object itself stays alive through second, so the missing description comes from the
    // withdrawal alone.
    ASSERT_EQ(manager->createInstance(kLater, IPlugInInstance::iid, reinterpret_cast<void**>(&kept)), kResultOk);
    EXPECT_EQ(manager->unregisterFactory(second->unknown()), kResultOk);
    EXPECT_FALSE(manager->getClassDescription(untouched, kept));
    manager->releaseInstance(kept);
    // The manager is shared with the other tests, so the remaining factories are withdrawn too.
    EXPECT_EQ(manager->unregisterFactory(first->unknown()), kResultOk);
    EXPECT_EQ(manager->unregisterFactory(plain->unknown()), kResultOk);
}

TEST(UIDTest, NewIdsAreNonZeroDistinctAndCarryVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; i++) {
        UID uid;
        ASSERT_EQ(CreateUID(uid), kResultOk);
        ASSERT_TRUE(uid.isValid());
        // The top four bits of data3 hold the version: 0x4E94 shifted right by 12 gives 4.
        EXPECT_EQ(uid.data3 >> 12, 4);
        // The top two bits of this byte must be binary 10, so it lies between 0x80 and 0xBF; 0xB9,
        // for example, masks to 0x80.
        EXPECT_EQ(uid.data4[0] & 0xC0, 0x80);
        seen.insert(uidText(uid));
    }
    // A set drops duplicates, so a single repeated id would make it smaller than 2000.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(HashTest, MatchesKnownValuesAndIsStable) {
    struct Case {
        const char* text;
        uint32 seed;
        uint32 expected;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {"hello", 0, 0x248BFA47u},
        {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
        {"abc", 0, 0xB3DD93FAu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto length = static_cast<uint32>(std::strlen(c.text));
        EXPECT_EQ(Hash(c.text, length, c.seed), c.expected);
        // The added x moves the text one byte from the start of its buffer, so the result may not
        // depend on the address or its alignment.
        std::string copy = std::string("x") + c.text;  // another address, same bytes
        EXPECT_EQ(Hash(copy.data() + 1, length, c.seed), c.expected);
    }
    UID id{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};
    // 16 bytes cover the whole id: 4, 2 and 2 for the first three fields and 8 for data4.
    EXPECT_EQ(Hash(&id, 16, 0), Hash(&id, 16, 0));
    EXPECT_NE(Hash(&id, 16, 0), Hash(&id, 16, 1));
    // With a length of zero the null pointer is not read, and the result equals that of the empty
    // text with seed 0.
    EXPECT_EQ(Hash(nullptr, 0, 0), 0u);
}

TEST(SyncPrimitiveTest, LockSerialisesThreads) {
    ISyncPrimitive* lock =
        CreateSyncPrimitive(UID(0xD50316C0, 0x6C0A, 0x455B, 0x9B, 0x0C, 0x5A, 0x22, 0x49, 0x0F, 0xB1, 0x8E));
    ASSERT_NE(lock, nullptr);
    int64 counter = 0;
    // The counter is a plain integer: without the lock, both threads could read the same value and
    // one increment would be lost, leaving less than 2 times 20000.
    auto work = [&] {
        for (int i = 0; i < 20000; i++) {
            lock->lock();
            counter++;
            lock->unlock();
        }
    };
    std::thread a(work), b(work);
    // Both threads must have ended before the counter is read without the lock.
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    ISyncPrimitive* again = queryInterfaceOf<ISyncPrimitive>(lock);
    EXPECT_EQ(again, lock);
    // release returns the references that remain: 1 after this one, then 0, which shows that
    // asking for the interface added exactly one.
    EXPECT_EQ(again->release(), 1u);
    EXPECT_EQ(lock->release(), 0u);
}

// The warning report is one warning record: to the logger's reporters when it has any, else one
// line on the console.
TEST(DebugWarningTest, IsOneRecordForTheReportersOrOneLineOnTheConsole) {
    struct Case {
        const char* text;
        const char* message;
    };
    // All line feeds at the end are cut, two as well as one, and the space before the bracket
    // stays. A null text is reported as an empty message.
    const Case cases[] = {
        {"UID conflict on class registration: DAW Client (ControlPanel )\n",
         "UID conflict on class registration: DAW Client (ControlPanel )"},
        {"two line feeds\n\n", "two line feeds"},
        {"no line end", "no line end"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        DebugReportWarning(nullptr, c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Warning] " + std::string(c.message) + "\n");

        // Lives until the end of the loop body, so the next row starts without a reporter again
        // and its first half reaches the console.
        Quorix::Test::LogRecordCapture records;
        ::testing::internal::CaptureStderr();
        DebugReportWarning(nullptr, c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the reporters show it";
        EXPECT_EQ(records.lines, std::vector<std::string>{"1:" + std::string(c.message)});
    }
}

TEST(SystemTest, LocalTimeIsAPlausibleCalendarValue) {
    DateTime time;
    GetSystem()->getLocalTime(time);
    EXPECT_GE(time.year, 2024);
    EXPECT_TRUE(time.month >= 1 && time.month <= 12);
    EXPECT_TRUE(time.day >= 1 && time.day <= 31);
    EXPECT_TRUE(time.hour >= 0 && time.hour <= 23);
    EXPECT_TRUE(time.minute >= 0 && time.minute <= 59);
    // 60 is allowed for a leap second.
    EXPECT_TRUE(time.second >= 0 && time.second <= 60);
    EXPECT_TRUE(time.millisecond >= 0 && time.millisecond <= 999);
}

TEST(SystemTest, TimeStampsAreUtcSecondsBothWays) {
    // The rows take in the epoch, the second before it, the leap day of 2000 and a date 25567 days
    // before 1970, which is -2208988800 seconds. The last two expect 1900-01-01 because that is
    // the value of a new DateTime.
    const struct {
        int64 stamp;
        DateTime time;
        bool converted;
    } cases[] = {
        {0, DateTime(1970, 1, 1), true},
        {1700000000, DateTime(2023, 11, 14, 22, 13, 20), true},
        {-1, DateTime(1969, 12, 31, 23, 59, 59), true},
        {951782400, DateTime(2000, 2, 29), true},
        {-2208988800, DateTime(1900, 1, 1), true},
        {INT64_MAX, DateTime(1900, 1, 1), false},  // no int32 year: left as it was
        {INT64_MIN, DateTime(1900, 1, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        DateTime time;
        GetSystem()->convertToDateTime(time, c.stamp);
        EXPECT_EQ(c.time, time);
        // The rows without a conversion have no way back, since the time does not stand for their
        // stamp.
        if (c.converted)
            EXPECT_EQ(c.stamp, GetSystem()->convertFromDateTime(time));
    }
    // Month 13 of 2023 is January 2024, so the stamp is that of 2024-01-01 at midnight.
    EXPECT_EQ(1704067200, GetSystem()->convertFromDateTime(DateTime(2023, 13, 1))) << "a month 13 counts on";
    DateTime extreme(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, 0);
    GetSystem()->convertFromDateTime(extreme);  // any value, but no overflow
}

TEST(ExecutableLoaderTest, ImagesAndModuleIdentifiers) {
    IExecutableLoader* loader = GetExecutableLoader();
    ASSERT_NE(loader->getMainImage(), nullptr);
    EXPECT_EQ(loader->getImage(nullptr), loader->getMainImage());
    // An address inside the program names the main image too.
    void (*inProgram)() = [] {};
    EXPECT_EQ(loader->getImage(reinterpret_cast<void*>(inProgram)), loader->getMainImage());
    // This function lies in the shared library, so its address leads to an image other than the
    // program's.
    IExecutableImage* library = loader->getImage(reinterpret_cast<void*>(&GetSignalHandler));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, loader->getMainImage());

    String identifier;
    EXPECT_EQ(GetModuleIdentifier(identifier, nullptr), kResultOk);
    EXPECT_EQ(toUTF8(identifier), "platform_system_tests");
    EXPECT_EQ(GetModuleIdentifier(identifier, reinterpret_cast<void*>(&GetSignalHandler)), kResultOk);
    // The identifier is the file name without the .so ending.
    EXPECT_EQ(toUTF8(identifier), "libquorixsystem");

    static int notInAModule;
    (void)notInAModule;
    String untouched = String::fromASCII("keep");
    // An address on the stack lies in no loaded image: the loader gives null, and the identifier
    // call fails without touching its output.
    void* stackAddress = &untouched;
    EXPECT_EQ(loader->getImage(stackAddress), nullptr);
    EXPECT_EQ(GetModuleIdentifier(untouched, stackAddress), kResultFailed);
    EXPECT_EQ(toUTF8(untouched), "keep");
}

class LocaleTest : public ::testing::Test {
protected:
    // Fetched before SetUp sets a locale and kept across later changes, so this one object has to
    // follow whatever locale the manager holds.
    ITextFormat* format = GetLocaleManager()->getTextFormat();
    void SetUp() override { GetLocaleManager()->setLocale("en_US"); }
    // Runs after a failed assertion too, so no test hands its locale on to the next.
    void TearDown() override { GetLocaleManager()->setLocale(nullptr); }
};

TEST_F(LocaleTest, DatesAndTimesPrintTheirFieldsUnshifted) {
    String text;
    // Months count from 1 in DatePart: 5 has to print as May, not as June.
    format->printDate(text, DatePart{2024, 5, 6}, false);
    EXPECT_EQ(toUTF8(text), "5/6/24");
    format->printDate(text, DatePart{2024, 5, 6}, true);
    EXPECT_EQ(toUTF8(text), "May 6, 2024");
    format->printDate(text, DatePart{1999, 12, 31}, true);
    EXPECT_EQ(toUTF8(text), "December 31, 1999");
    format->printTime(text, TimePart{7, 8, 9, 10}, 0);
    std::string time = toUTF8(text);
    // Finding the text at position 0 means that the time starts with it. AM is searched for
    // separately, which leaves open what character stands between the two.
    EXPECT_EQ(time.rfind("7:08:09", 0), 0u) << time;
    EXPECT_NE(time.find("AM"), std::string::npos) << time;
    // 23:59 becomes 11:59 with PM on the twelve-hour clock of en_US.
    format->printTime(text, TimePart{23, 59, 0, 0}, 0);
    time = toUTF8(text);
    EXPECT_EQ(time.rfind("11:59:00", 0), 0u) << time;
    EXPECT_NE(time.find("PM"), std::string::npos) << time;

    GetLocaleManager()->setLocale("de_DE");
    format->printDate(text, DatePart{2024, 5, 6}, false);
    EXPECT_EQ(toUTF8(text), "06.05.24");
}

// Formatters are kept per style and locale: a change of locale, back and forth and through
// more locales than are kept at once, always prints in the locale set, also from several threads.
TEST_F(LocaleTest, KeptFormattersFollowTheLocaleAndServeSeveralThreads) {
    // en_US and de_DE each return after another locale was set, so a formatter kept from the first
    // visit must be found again and not mixed up with the one in between.
    const struct {
        const char* locale;
        const char* shortDate;
        const char* longDate;
    } cases[] = {
        {"en_US", "5/6/24", "May 6, 2024"},
        {"de_DE", "06.05.24", "6. Mai 2024"},
        {"en_US", "5/6/24", "May 6, 2024"},
        {"fr_FR", "06/05/2024", "6 mai 2024"},
        {"de_DE", "06.05.24", "6. Mai 2024"},
    };
    String text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        GetLocaleManager()->setLocale(c.locale);
        format->printDate(text, DatePart{2024, 5, 6}, false);
        EXPECT_EQ(toUTF8(text), c.shortDate);
        format->printDate(text, DatePart{2024, 5, 6}, true);
        EXPECT_EQ(toUTF8(text), c.longDate);
    }
    const char* const others[] = {"it_IT", "es_ES", "nl_NL", "sv_SE", "pl_PL", "pt_BR", "ja_JP", "ko_KR",
                                  "da_DK", "fi_FI", "nb_NO", "cs_CZ", "hu_HU", "tr_TR", "ru_RU", "el_GR"};
    // The texts are not compared: these sixteen locales only push older formatters out, so that
    // de_DE has to be right again afterwards.
    for (const char* name : others) {
        GetLocaleManager()->setLocale(name);
        format->printDate(text, DatePart{2024, 5, 6}, false);
        format->printTime(text, TimePart{7, 8, 9, 10}, 0);
    }
    GetLocaleManager()->setLocale("de_DE");
    format->printDate(text, DatePart{2024, 5, 6}, true);
    EXPECT_EQ(toUTF8(text), "6. Mai 2024");

    // Sized before the threads start, and each thread writes its own element only, so no lock is
    // needed here.
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); t++)
        threads.emplace_back([&, t] {
            String own;
            for (int i = 0; i < 200; i++) {
                // Even threads print the long date and odd ones the short date, so both styles are
                // in use at once through the one shared format. The locale stays de_DE while they
                // run.
                format->printDate(own, DatePart{2024, 5, 6}, t % 2 == 0);
                std::string printed = toUTF8(own);
                // A difference sticks: once the text begins with "changed: " it equals no later
                // print, so a correct result further on cannot hide it.
                if (seen[t].empty() || seen[t] == printed)
                    seen[t] = printed;
                else
                    seen[t] = "changed: " + printed;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < seen.size(); t++)
        EXPECT_EQ(seen[t], t % 2 == 0 ? "6. Mai 2024" : "06.05.24");
}

TEST_F(LocaleTest, DurationsPrintAndReadBack) {
    struct Case {
        double seconds;
        bool fraction;
        const char* text;
    };
    // Rounding comes before the split into fields: 59.6 becomes 60 seconds and prints as 1:00, and
    // half a millisecond rounds up to .001. Hours appear from 3600 seconds on and are not wrapped
    // at a day, so 360000 gives 100. The limit of 9e15 divided by 3600 gives the 2500000000000
    // hours.
    const Case cases[] = {
        {0, false, "0:00"},
        {59.4, false, "0:59"},
        {59.6, false, "1:00"},
        {3599, false, "59:59"},
        {3600, false, "1:00:00"},
        {3723.25, true, "1:02:03.250"},
        {-75, false, "-1:15"},
        {0.0005, true, "0:00.001"},
        {360000, false, "100:00:00"},
        // Durations beyond 9e15 seconds print as 9e15 seconds.
        {1e300, false, "2500000000000:00:00"},
        {-1e300, true, "-2500000000000:00:00.000"},
        {9.5e15, true, "2500000000000:00:00.000"},
    };
    String text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        format->printDuration(text, c.seconds, c.fraction);
        EXPECT_EQ(toUTF8(text), c.text);
    }

    struct ScanCase {
        const char* text;
        int32 status;
        double seconds;
    };
    // Status 0 means read, 1 refused. The fields count from the right, so 45 is seconds and 2:30
    // is 2 times 60 plus 30. Spaces around the text and a leading minus are accepted; a fourth
    // field, an empty one, 60 seconds after a minute, a sign inside or a stray character are not.
    const ScanCase scans[] = {
        {"1:02:03.25", 0, 3723.25}, {"2:30", 0, 150}, {"45", 0, 45},  {" 1.5 ", 0, 1.5},
        {"-1:15", 0, -75},          {"", 1, 0},       {"abc", 1, 0},  {"1:60", 1, 0},
        {"1:2:3:4", 1, 0},          {"1::3", 1, 0},   {"1:-3", 1, 0}, {"12x", 1, 0},
        {"1:\u00e9", 1, 0},
    };
    for (const ScanCase& c : scans) {
        SCOPED_TRACE(c.text);
        // A value that no row yields, to show that a refused text leaves the output alone.
        double value = -999;
        EXPECT_EQ(format->scanDuration(value, String::fromUTF8(c.text), 3, 1), c.status);
        EXPECT_DOUBLE_EQ(value, c.status == 0 ? c.seconds : -999);
    }
    // Long texts read whole.
    std::string padded = std::string(300, ' ') + "1:02:03.5" + std::string(300, ' ');
    double value = 0;
    // The text has 609 characters with the digits in the middle, so cutting it at either end would
    // lose them or part of them.
    EXPECT_EQ(format->scanDuration(value, String::fromASCII(padded.c_str()), 3, 1), 0);
    EXPECT_DOUBLE_EQ(value, 3723.5);
}

TEST_F(LocaleTest, ByteSizesAndRatesUseBinaryOrDecimalUnits) {
    struct Case {
        double value;
        int32 si;
        const char* size;
    };
    // With si at 0 the step between units is 1024, with 1 it is 1000: 1000 prints as 1.0 KB only
    // in the second case. Plain bytes have no decimals, larger units have one. TB is the last
    // unit, so 2048 TB is not carried further.
    const Case cases[] = {
        {0, 0, "0 Bytes"},
        {1023, 0, "1023 Bytes"},
        {1024, 0, "1.0 KB"},
        {1536, 0, "1.5 KB"},
        {1000, 1, "1.0 KB"},
        {1048576, 0, "1.0 MB"},
        {5e9, 1, "5.0 GB"},
        {3.5 * 1099511627776.0, 0, "3.5 TB"},
        {2048.0 * 1099511627776.0, 0, "2048.0 TB"},
    };
    String text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        format->printByteSize(text, c.value, c.si);
        EXPECT_EQ(toUTF8(text), c.size);
        format->printTransferRate(text, c.value, c.si);
        EXPECT_EQ(toUTF8(text), std::string(c.size) + "/s");
    }
}

// The detach clears what the services hold; they start afresh on the next use.
TEST(ModuleEntryTest, DetachDropsPendingEntriesAtomsAndNamedObjects) {
    // RTLD_NOLOAD yields a handle only if the library is loaded already, so the entry found is
    // that of the copy the services run in. The handle adds a reference that dlclose gives back.
    void* library = ::dlopen("libquorixsystem.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto entry = reinterpret_cast<bool (*)(void*, int)>(::dlsym(library, "QuorixModuleMain"));
    ASSERT_NE(entry, nullptr);
    // 1 is the attach call and 2, further down, the detach.
    EXPECT_TRUE(entry(library, 1));

    int destroyed = 0;
    std::vector<std::string> log;
    RecordingObserver observer("o", log);
    // The message is not released here: the queue takes over its reference, unlike signal, which
    // leaves it with the sender.
    GetSignalHandler()->postMessage(&observer, new TestMessage("pending", &destroyed), 0);
    auto* named = new Counted(&destroyed);
    GetObjectTable()->registerObject(named, "test.detach");
    // Leaves the table with the last reference, so the detach has to destroy the object.
    named->release();
    IAtom* atom = GetAtomTable()->lookup("Quorix.Test.Detach");

    EXPECT_TRUE(entry(library, 2));
    // One for the pending message and one for the named object, which share the counter.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(GetSignalHandler()->countPending(), 0);
    EXPECT_EQ(GetObjectTable()->getObjectByName("test.detach"), nullptr);
    IAtom* fresh = GetAtomTable()->lookup("Quorix.Test.Detach");
    // The old atom is still held, so its address cannot be reused and different pointers do mean
    // different atoms.
    EXPECT_NE(fresh, atom) << "the table forgot the old atom; the caller's reference keeps it alive";
    EXPECT_STREQ(atom->getName(), "Quorix.Test.Detach");
    atom->release();
    fresh->release();
    // Nothing is left to deliver: the dropped message must not reach the observer even now.
    GetSignalHandler()->flush();
    EXPECT_TRUE(log.empty());
    ::dlclose(library);
}

}  // namespace
