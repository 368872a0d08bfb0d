/*
 * Checks that start hooks run by ascending priority, that shutdown hooks run in the opposite
 * order, and when objects kept by the registry are released. Constructing an Initializer or
 * Terminator enters its hook in the global ClassRegistry, and runInitializers and terminate then
 * work through those lists and note what is done. Each hook appends its name to one shared list of
 * calls, which the tests compare. As the registry is global, the fixture empties its lists before
 * a test and restores them afterwards.
 */
#include "quorix/object/classregistry.h"
#include "quorix/object/startup.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace startup_test {

// Global because the hooks are plain functions without a context argument. SetUp clears it, and
// tests clear it again between phases to see each one alone.
std::vector<std::string> calls;
// What initFailing answers. A test can fail the first start and then set this to true to let the
// next one pass.
bool failingHookAnswer = false;

bool initA() {
    calls.push_back("init A");
    return true;
}
bool initB() {
    calls.push_back("init B");
    return true;
}
bool initC() {
    calls.push_back("init C");
    return true;
}
bool initD() {
    calls.push_back("init D");
    return true;
}
bool initFailing() {
    calls.push_back("init failing");
    return failingHookAnswer;
}
void termA() {
    calls.push_back("term A");
}
void termB() {
    calls.push_back("term B");
}
void termC() {
    calls.push_back("term C");
}
void termD() {
    calls.push_back("term D");
}

// Counts its end in a variable of the test, so it has to be destroyed before that variable goes
// out of scope.
class Counted : public Object {
public:
    explicit Counted(int& destroyed) : destroyed(destroyed) {}
    ~Counted() override { destroyed++; }
    int& destroyed;
};

template <class Entry>
void moveAll(LinkedList<Entry>& from, std::vector<Entry>& to) {
    while (auto* node = from.getHead()) {
        // Copied before the node is removed: for a kept object the copy holds a reference, so the
        // object does not die with its node.
        to.push_back(node->item);
        from.removeNode(node);
    }
}

template <class Entry>
void restoreAll(std::vector<Entry>& from, LinkedList<Entry>& to) {
    // Clears whatever the test left first, so the program's entries come back alone and in their
    // saved order.
    to.removeAll();
    for (const Entry& entry : from)
        to.append(entry);
}

std::vector<std::string> names(const LinkedList<InitializerEntry>& list) {
    std::vector<std::string> result;
    // Walks the list from its head, so the result shows the order in which the hooks would run. A
    // hook without a name gives an empty text.
    for (auto* node = list.getHead(); node; node = node->next)
        result.push_back(node->item.name ? node->item.name : "");
    return result;
}

std::vector<int32> priorities(const LinkedList<TerminatorEntry>& list) {
    std::vector<int32> result;
    for (auto* node = list.getHead(); node; node = node->next)
        result.push_back(node->item.priority);
    return result;
}

// Runs each test on hook lists of its own: the hooks and kept objects of the program
// are put aside and brought back afterwards.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClassRegistry& r = ClassRegistry::instance();
        savedStarted = r.started;
        // The flag decides how long keepObject keeps an object, so each test has to begin in the
        // state before the start.
        r.started = false;
        moveAll(r.initializers, savedInitializers);
        moveAll(r.doneInitializers, savedDoneInitializers);
        moveAll(r.terminators, savedTerminators);
        moveAll(r.doneTerminators, savedDoneTerminators);
        moveAll(r.keptObjects, savedKept);
        moveAll(r.keptUntilTerminate, savedKeptUntilTerminate);
        calls.clear();
        failingHookAnswer = false;
    }
    void TearDown() override {
        ClassRegistry& r = ClassRegistry::instance();
        // The test's own kept objects are released before the program's are put back; otherwise
        // both would be released together.
        ClassRegistry::releaseObjects(r.keptObjects);
        ClassRegistry::releaseObjects(r.keptUntilTerminate);
        restoreAll(savedInitializers, r.initializers);
        restoreAll(savedDoneInitializers, r.doneInitializers);
        restoreAll(savedTerminators, r.terminators);
        restoreAll(savedDoneTerminators, r.doneTerminators);
        restoreAll(savedKept, r.keptObjects);
        restoreAll(savedKeptUntilTerminate, r.keptUntilTerminate);
        r.started = savedStarted;
    }

    bool savedStarted = false;
    std::vector<InitializerEntry> savedInitializers, savedDoneInitializers;
    std::vector<TerminatorEntry> savedTerminators, savedDoneTerminators;
    std::vector<AutoPtr<Object>> savedKept, savedKeptUntilTerminate;
};

// Entered as A 100, B 0, C 100, D 1000, the hooks run as B, A, C, D: equal priorities keep the
// order of registration. The shutdown is the exact reverse, so C comes before A there.
TEST_F(StartupTest, HooksRunByPriorityAndShutDownInReverse) {
    Initializer a(initA, "A", 100);
    Initializer b(initB, "B", 0);
    Initializer c(initC, "C", 100);
    Initializer d(initD, "D", 1000);
    Terminator ta(termA, 100);
    Terminator tb(termB, 0);
    Terminator tc(termC, 100);
    Terminator td(termD, 1000);

    ClassRegistry& r = ClassRegistry::instance();
    EXPECT_EQ(names(r.initializers), (std::vector<std::string>{"B", "A", "C", "D"}));

    EXPECT_TRUE(runInitializers());
    EXPECT_TRUE(r.started);
    EXPECT_EQ(calls, (std::vector<std::string>{"init B", "init A", "init C", "init D"}));
    EXPECT_TRUE(r.initializers.isEmpty());
    EXPECT_EQ(names(r.doneInitializers), (std::vector<std::string>{"B", "A", "C", "D"}));

    calls.clear();
    terminate();
    EXPECT_EQ(calls, (std::vector<std::string>{"term D", "term C", "term A", "term B"}));

    // Both lists hold every hook again, ascending, so that a later start runs them anew.
    EXPECT_EQ(names(r.initializers), (std::vector<std::string>{"B", "A", "C", "D"}));
    EXPECT_TRUE(r.doneInitializers.isEmpty());
    EXPECT_EQ(priorities(r.terminators), (std::vector<int32>{0, 100, 100, 1000}));
    EXPECT_TRUE(r.doneTerminators.isEmpty());

    // A second full round shows that the shutdown rebuilt both lists without losing, doubling or
    // reordering a hook.
    calls.clear();
    EXPECT_TRUE(runInitializers());
    EXPECT_EQ(calls, (std::vector<std::string>{"init B", "init A", "init C", "init D"}));
    calls.clear();
    terminate();
    EXPECT_EQ(calls, (std::vector<std::string>{"term D", "term C", "term A", "term B"}));
}

TEST_F(StartupTest, NegativeAndEqualPrioritiesKeepTheirPlaces) {
    Initializer a(initA, "A", 5);
    Initializer b(initB, "B", -10);
    Initializer c(initC, "C", 5);
    Initializer d(initD, "D", -10);
    // The two hooks at -10 come before the two at 5, and within each pair the one registered first
    // leads.
    EXPECT_EQ(names(ClassRegistry::instance().initializers), (std::vector<std::string>{"B", "D", "A", "C"}));
}

TEST_F(StartupTest, AFailingHookStopsTheStart) {
    Initializer a(initA, "A", 0);
    Initializer failing(initFailing, "Failing", 100);
    Initializer c(initC, "C", 200);

    ClassRegistry& r = ClassRegistry::instance();
    EXPECT_FALSE(runInitializers());
    EXPECT_EQ(calls, (std::vector<std::string>{"init A", "init failing"}));
    // A has finished and is listed as done, but after a failed start the pending list still holds
    // all three hooks. A is in both lists for now, and the shutdown must not enter it twice.
    EXPECT_EQ(names(r.doneInitializers), (std::vector<std::string>{"A"}));
    EXPECT_EQ(names(r.initializers), (std::vector<std::string>{"A", "Failing", "C"}));

    // After the shut-down every hook is pending once: a later start runs each once.
    terminate();
    EXPECT_EQ(names(r.initializers), (std::vector<std::string>{"A", "Failing", "C"}));
    EXPECT_TRUE(r.doneInitializers.isEmpty());
    calls.clear();
    failingHookAnswer = true;
    EXPECT_TRUE(runInitializers());
    EXPECT_EQ(calls, (std::vector<std::string>{"init A", "init failing", "init C"}));
    EXPECT_EQ(names(r.doneInitializers), (std::vector<std::string>{"A", "Failing", "C"}));
}

TEST_F(StartupTest, TerminateReleasesObjectsKeptAfterTheStart) {
    ClassRegistry& r = ClassRegistry::instance();
    int destroyed = 0;
    r.keepObject(new Counted(destroyed));  // before the start: kept to the end
    EXPECT_TRUE(runInitializers());
    // The same call as before the start, but with the started flag set the object goes to the list
    // that terminate empties.
    r.keepObject(new Counted(destroyed));        // after the start: until terminate
    r.keepObject(new Counted(destroyed), true);  // kept to the end on request
    EXPECT_EQ(r.keptObjects.count(), 2);
    EXPECT_EQ(r.keptUntilTerminate.count(), 1);

    terminate();
    // Only the object kept after the start without the extra argument is gone; the two others
    // outlive the shutdown.
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(r.keptUntilTerminate.isEmpty());
    EXPECT_EQ(r.keptObjects.count(), 2);
    // Released here and not left to TearDown, which runs after this function has returned: the
    // destructors would then count in a variable that no longer exists.
    ClassRegistry::releaseObjects(r.keptObjects);
    EXPECT_EQ(destroyed, 3);
}

TEST_F(StartupTest, TerminateDropsPendingDeferredDestructions) {
    ClassRegistry& r = ClassRegistry::instance();
    int destroyed = 0;
    // Hands over the creator's reference. No flush runs in this test, so the object can only go
    // when terminate drops the pending message.
    r.deferDestruction((new Counted(destroyed))->asUnknown());
    EXPECT_EQ(destroyed, 0);  // the posted message holds it
    terminate();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace startup_test
