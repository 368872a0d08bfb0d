// Executers, catchers and journal providers: routing into a provider's journal, the script
// face, immediate execution and catching everything into one undo step.
#include "actions_test_support.h"

#include "quorix/actions/actionexecuter.h"
#include "quorix/object/classregistry.h"
#include "quorix/system/system.h"

namespace Quorix::Test {
namespace {

// A provider whose journal can be taken away or replaced.
class SwitchingProvider : public Object, public IActionJournalProvider {
public:
    // Null until a test sets it, so a provider that exists but has no journal can be tried as well
    // as a null provider.
    AutoPtr<ActionJournal> journal;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IActionJournalProvider)
        return Object::queryInterface(iid, object);
    }
    // Object and the interface both bring in reference counting; forwarding to Object keeps one
    // count for the whole object.
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    ActionJournal* getActionJournal() override { return journal.get(); }
};

class ExecuterTest : public ::testing::Test {
protected:
    // Declared before the provider and so destroyed after it: the journal is given a pointer to
    // this clock in SetUp.
    ManualClock clock;
    AutoPtr<OpenEndActionHandler> provider = adopt(new OpenEndActionHandler);
    // Bound to the provider's journal, so the provider has to be declared first. The reference
    // doesn't keep the journal alive; a test that resets the provider needs another owner before
    // it uses this again.
    ActionJournal& journal = *provider->getActionJournal();
    Trace trace;
    int x = 0;

    void SetUp() override {
        setUndoStackLimit(-1);
        journal.setClock(&clock);
    }

    // Returns a bare new action on slot x, meant to be passed straight to an execute call, which
    // takes it over.
    MoveAction* move(int value, const char* name = "") { return new MoveAction(&x, value, name, &trace); }

    // Calls a method the way a script does, by name. The message gets a pointer to the argument
    // list, whose array lives until the end of the calling expression and thus through
    // invokeMethod. A method that isn't known fails the test here.
    static Variant call(IObject& object, const char* method, std::initializer_list<Variant> arguments = {}) {
        Message message(method, arguments.begin(), static_cast<int32>(arguments.size()));
        Variant result;
        EXPECT_TRUE(object.invokeMethod(result, message)) << method;
        return result;
    }
};

// Tried with no provider and with a provider that has no journal; both must act alike. Actions
// then run directly, and groups can't be opened or closed.
TEST_F(ExecuterTest, WithoutJournalTheActionRunsOnce) {
    auto empty = adopt(new SwitchingProvider);
    for (IActionJournalProvider* none : {static_cast<IActionJournalProvider*>(nullptr),
                                         static_cast<IActionJournalProvider*>(empty.get())}) {
        x = 0;
        trace.clear();
        auto executer = adopt(new ActionExecuter(none));
        EXPECT_TRUE(executer->execute(move(3, "A")));
        // x is already 3, so B changes nothing and execute hands on its false. "do B" is in the
        // trace all the same, since the action did run.
        EXPECT_FALSE(executer->execute(move(3, "B")));
        EXPECT_FALSE(executer->execute(nullptr));
        EXPECT_EQ(x, 3);
        EXPECT_EQ(trace, (Trace{"do A", "do B"}));
        EXPECT_EQ(executer->openMultiple(String::fromASCII("Edit"), String()), nullptr);
        EXPECT_FALSE(executer->beginMultiple(String::fromASCII("Edit"), String()));
        EXPECT_FALSE(executer->endMultiple(false));
        EXPECT_FALSE(call(*executer, "isJournalEnabled").asBool());
        call(*executer, "setJournalEnabled", {0});  // nothing to switch
    }
}

// The executer holds no undo steps itself: the action ends up in the journal that the provider
// returns, and getJournal gives that same object.
TEST_F(ExecuterTest, ActionsGoToTheProvidersJournal) {
    ActionExecuter executer(provider.get());
    EXPECT_TRUE(executer.execute(move(1)));
    EXPECT_EQ(journal.countUndo(), 1);
    EXPECT_EQ(executer.getJournal(), &journal);
}

// The executer must not keep the journal pointer between calls, because the provider may gain,
// swap or lose its journal at any time.
TEST_F(ExecuterTest, JournalIsAskedAtEveryCall) {
    auto switching = adopt(new SwitchingProvider);
    ActionExecuter executer(switching.get());
    EXPECT_TRUE(executer.execute(move(1)));  // no journal yet: just runs
    switching->journal = adopt(new ActionJournal);
    switching->journal->setClock(&clock);
    EXPECT_TRUE(executer.execute(move(2)));
    // Only the second move is counted: the first ran before there was a journal to record it.
    EXPECT_EQ(switching->journal->countUndo(), 1);
    EXPECT_TRUE(executer.beginMultiple(String::fromASCII("Edit"), String()));
    // The journal is taken away while a group is open in it. The executer must find none and
    // answer false, not reach for the one it used before.
    switching->journal = nullptr;
    EXPECT_FALSE(executer.endMultiple(false));
}

TEST_F(ExecuterTest, ExecuteImmediatelyProperty) {
    struct Case {
        const char* name;
        Variant value;
        int64 expected;
    };
    const Case cases[] = {
        {"integer 1", Variant(int32(1)), 1},      {"integer 0", Variant(int32(0)), 0},
        {"integer -3", Variant(int32(-3)), 1},    {"float 0.7", Variant(0.7), 0},
        {"float -2.5", Variant(-2.5), 1},         {"text 1", textValue("1"), 0},
        {"empty", Variant(), 0},
    };
    ActionExecuter executer(provider.get());
    for (const Case& c : cases) {
        // Switched on before each case, so that a 0 read back shows that the property was really
        // written.
        executer.setExecuteImmediately(true);
        EXPECT_TRUE(executer.setProperty("executeImmediately", c.value)) << c.name;
        Variant read;
        EXPECT_TRUE(executer.getProperty(read, "executeImmediately")) << c.name;
        EXPECT_TRUE(read.isInt()) << c.name;
        // The property reads back as 0 or 1 and not as the number written: -3 gives 1.
        EXPECT_EQ(read.intValue(), c.expected) << c.name;
    }
}

// The script's cancel argument is cut to a whole number like the property above: 1.9 becomes 1 and
// cancels, 0.9 becomes 0 and keeps the group. A missing argument or a text also keeps it.
TEST_F(ExecuterTest, ScriptGroupsAndCancel) {
    struct Case {
        const char* name;
        std::vector<Variant> cancel;  // the arguments of "endMultiple"
        bool cancelled;
    };
    const Case cases[] = {
        {"no argument", {}, false},
        {"integer 1", {Variant(int32(1))}, true},
        {"integer 0", {Variant(int32(0))}, false},
        {"float 1.9", {Variant(1.9)}, true},
        {"float 0.9", {Variant(0.9)}, false},
        {"text", {textValue("1")}, false},
    };
    for (const Case& c : cases) {
        // A new handler for each case, so that the undo count starts from zero and isn't raised by
        // the groups kept before.
        auto fresh = adopt(new OpenEndActionHandler);
        fresh->getActionJournal()->setClock(&clock);
        auto executer = adopt(new ActionExecuter(fresh.get()));
        x = 0;
        // The script passes only the description; the second argument that beginMultiple takes in
        // C++ is left out.
        call(*executer, "beginMultiple", {textValue("Edit")});
        executer->execute(move(1));
        executer->execute(move(2));
        // Built by hand and not through call(), because the arguments are in a vector and their
        // number differs from case to case.
        Message end("endMultiple", c.cancel.data(), static_cast<int32>(c.cancel.size()));
        Variant result;
        EXPECT_TRUE(executer->invokeMethod(result, end)) << c.name;
        // Hides the fixture's journal of the same name; the checks below are about this case's own
        // handler.
        ActionJournal* journal = fresh->getActionJournal();
        EXPECT_EQ(journal->countOpenGroups(), 0) << c.name;
        EXPECT_EQ(journal->countUndo(), c.cancelled ? 0 : 1) << c.name;
        // Cancelling takes back both moves, so x returns to 0; otherwise it keeps the last target,
        // 2.
        EXPECT_EQ(x, c.cancelled ? 0 : 2) << c.name;
        if (!c.cancelled) {
            EXPECT_EQ(toUTF8(journal->peekUndo()->getDescription()), "Edit") << c.name;
        }
    }
}

TEST_F(ExecuterTest, ScriptSwitchesTheJournal) {
    auto executer = adopt(new ActionExecuter(provider.get()));
    EXPECT_TRUE(call(*executer, "isJournalEnabled").asBool());
    call(*executer, "setJournalEnabled", {false});
    EXPECT_FALSE(journal.isEnabled());
    EXPECT_FALSE(call(*executer, "isJournalEnabled").asBool());
    // Without an argument the method switches the journal on, the opposite of the false passed
    // before.
    call(*executer, "setJournalEnabled");
    EXPECT_TRUE(journal.isEnabled());

    Variant result;
    // A name that isn't among the executer's script methods is refused, and invokeMethod answers
    // false.
    EXPECT_FALSE(executer->invokeMethod(result, Message("undo")));
    EXPECT_NE(ActionExecuter::metaClass.methods, nullptr);
}

// In immediate mode each action changes x as soon as it is handed over, but still becomes part of
// the open group and not an undo step of its own.
TEST_F(ExecuterTest, ImmediateActionsTakeEffectAtOnceAndStayGrouped) {
    ActionExecuter executer(provider.get());
    executer.setExecuteImmediately(true);
    ASSERT_TRUE(executer.beginMultiple(String::fromASCII("Drag"), String()));
    executer.execute(move(1, "A"));
    EXPECT_EQ(x, 1);
    executer.execute(move(2, "B"));
    EXPECT_EQ(x, 2);
    EXPECT_TRUE(executer.endMultiple(false));
    EXPECT_EQ(journal.countUndo(), 1);
    // Closing the group must not run the actions a second time.
    EXPECT_EQ(trace, (Trace{"do A", "do B"}));
    journal.undo();
    // One undo goes back through both moves, from 2 to 0.
    EXPECT_EQ(x, 0);

    trace.clear();
    ASSERT_TRUE(executer.beginMultiple(String::fromASCII("Drag"), String()));
    executer.execute(move(5, "C"));
    executer.execute(move(6, "D"));
    // Cancelling undoes in reverse order: D sets x from 6 back to 5, then C from 5 to 0. The other
    // way round, x would end at a wrong value.
    EXPECT_TRUE(executer.endMultiple(true));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(trace, (Trace{"do C", "do D", "undo D", "undo C"}));
    EXPECT_EQ(journal.countUndo(), 0);
    // The redo step left by the undo above is still there: a cancelled group doesn't clear what
    // can be redone.
    EXPECT_EQ(journal.countRedo(), 1);
}

// The copy must work without its original, so the original is released before the copy executes
// anything.
TEST_F(ExecuterTest, CopyKeepsTheModeAndTheProvider) {
    auto executer = adopt(new ActionExecuter(provider.get()));
    executer->setExecuteImmediately(true);
    auto copy = adopt(static_cast<ActionExecuter*>(executer->clone()));
    EXPECT_TRUE(copy->isExecuteImmediately());
    EXPECT_EQ(copy->getJournalProvider(), provider->asJournalProvider());
    executer.reset();
    EXPECT_TRUE(copy->execute(move(1)));
    EXPECT_EQ(journal.countUndo(), 1);
}

// Only the interface pointer is used here, as a caller that doesn't know the concrete class would
// do it; its calls must reach the same journal.
TEST_F(ExecuterTest, AnsweredThroughTheExecuterInterface) {
    auto executer = adopt(new ActionExecuter(provider.get()));
    AutoPtr<IActionExecuter> face;
    ASSERT_EQ(executer->queryInterface(IActionExecuter::iid, reinterpret_cast<void**>(face.receive())), kResultOk);
    EXPECT_TRUE(face->beginMultiple(String::fromASCII("Edit"), String()));
    EXPECT_EQ(journal.countOpenGroups(), 1);
    EXPECT_TRUE(face->endMultiple(false));
    EXPECT_EQ(journal.countOpenGroups(), 0);
}

//------------------------------------------------------------------------------------------
// ActionCatcher
//------------------------------------------------------------------------------------------

TEST_F(ExecuterTest, CatcherMakesOneStepOfItsLife) {
    // The group is opened when the catcher is made and closed when it is destroyed, so the inner
    // braces decide when the step appears in the journal.
    int y = 0;
    {
        ActionCatcher catcher(provider.get());
        ASSERT_NE(catcher.getGroup(), nullptr);
        catcher.execute(move(1));
        // Catching happens in the journal, not in the catcher: while the group is open, actions
        // from other executers land in it too.
        ActionExecuter other(provider.get());  // any executer of the same journal
        other.execute(new MoveAction(&y, 1, "", nullptr, "Nudge"));
        // Nothing can be undone yet, as the open group becomes a step only when it closes.
        EXPECT_EQ(journal.countUndo(), 0);
    }
    EXPECT_EQ(journal.countOpenGroups(), 0);
    ASSERT_EQ(journal.countUndo(), 1);
    EXPECT_EQ(journal.peekUndo()->countSubActions(), 2);
    EXPECT_EQ(x + y, 2);
    journal.undo();
    EXPECT_EQ(x + y, 0);
}

// A group that closes without any action is thrown away, so the user gets no empty undo step.
TEST_F(ExecuterTest, CatcherWithoutActionsLeavesNothing) {
    { ActionCatcher catcher(provider.get()); }
    EXPECT_EQ(journal.countOpenGroups(), 0);
    EXPECT_EQ(journal.countUndo(), 0);
}

// An object made by name starts without a provider and thus without a group. setJournalProvider
// opens the group, and destroying the catcher closes it as usual.
TEST_F(ExecuterTest, CatcherMadeByNameCatchesOnceItHasAProvider) {
    MetaClass* record = ClassRegistry::instance().findClass("ActionCatcher");
    ASSERT_NE(record, nullptr);
    auto catcher = adopt(dynamic_cast<ActionCatcher*>(record->createObject()));
    ASSERT_TRUE(catcher);
    EXPECT_EQ(catcher->getGroup(), nullptr);
    catcher->setJournalProvider(provider.get());
    catcher->execute(move(1));
    catcher->execute(move(2));
    catcher.reset();
    EXPECT_EQ(journal.countUndo(), 1);
    EXPECT_EQ(journal.countOpenGroups(), 0);
}

// Changing the provider ends the group in the first journal, where it becomes a step, and opens a
// new one in the second.
TEST_F(ExecuterTest, CatcherClosesItsGroupInTheJournalItWasOpenedIn) {
    // Declared before the catcher and so released after it: the catcher still has to close its
    // group in this handler's journal when the test ends.
    auto second = adopt(new OpenEndActionHandler);
    second->getActionJournal()->setClock(&clock);
    ActionCatcher catcher(provider.get());
    catcher.execute(move(1));
    catcher.setJournalProvider(second.get());
    EXPECT_EQ(journal.countOpenGroups(), 0);
    EXPECT_EQ(journal.countUndo(), 1);
    EXPECT_EQ(second->getActionJournal()->countOpenGroups(), 1);
}

// A catcher may close only its own group. If its destructor simply ended the innermost one, it
// would close "Outer" here, since its own is already gone.
TEST_F(ExecuterTest, CatcherLeavesGroupsItDidNotOpen) {
    journal.beginMultiple(String::fromASCII("Outer"), String());
    {
        ActionCatcher catcher(provider.get());
        catcher.execute(move(1));
        // Somebody closes the catcher's group early.
        EXPECT_TRUE(journal.endMultiple(false));
    }
    EXPECT_EQ(journal.countOpenGroups(), 1);
    EXPECT_EQ(toUTF8(journal.getInnermostGroup()->getDescription()), "Outer");
    EXPECT_TRUE(journal.endMultiple(false));
    EXPECT_EQ(journal.countUndo(), 1);
}

// The scopes make the inner catcher close first, which leaves only the outer group open. The inner
// group becomes part of the outer one, so a single undo sets both x and y back to 0.
TEST_F(ExecuterTest, NestedCatchersCloseInOrder) {
    int y = 0;
    {
        ActionCatcher outer(provider.get());
        outer.execute(move(1));
        {
            ActionCatcher inner(provider.get());
            inner.execute(new MoveAction(&y, 1, "", nullptr));
            inner.execute(new MoveAction(&y, 2, "", nullptr));
        }
        EXPECT_EQ(journal.countOpenGroups(), 1);
    }
    ASSERT_EQ(journal.countUndo(), 1);
    journal.undo();
    EXPECT_EQ(x + y, 0);
}

// A copy takes over the provider but neither opens a group nor shares the original's. Destroying
// it therefore leaves the count at 1, and only the original's end brings it to 0.
TEST_F(ExecuterTest, CatcherCopyOpensNoGroup) {
    auto catcher = adopt(new ActionCatcher(provider.get()));
    auto copy = adopt(static_cast<ActionCatcher*>(catcher->clone()));
    EXPECT_EQ(copy->getGroup(), nullptr);
    EXPECT_EQ(copy->getJournalProvider(), provider->asJournalProvider());
    copy.reset();
    EXPECT_EQ(journal.countOpenGroups(), 1);
    catcher.reset();
    EXPECT_EQ(journal.countOpenGroups(), 0);
}

//------------------------------------------------------------------------------------------
// OpenEndActionHandler and the classes by name
//------------------------------------------------------------------------------------------

TEST_F(ExecuterTest, OpenEndHandlerCopySharesTheJournal) {
    // The clone refers to the same journal, not to a copy of it, so the journal and its undo step
    // outlive the provider they came from.
    auto copy = adopt(static_cast<OpenEndActionHandler*>(provider->clone()));
    EXPECT_EQ(copy->getActionJournal(), &journal);
    ActionExecuter(copy.get()).execute(move(1));
    provider.reset();
    EXPECT_EQ(copy->getActionJournal()->countUndo(), 1);
}

TEST_F(ExecuterTest, ClassesAreMadeByName) {
    for (const char* name : {"ActionExecuter", "ActionCatcher", "OpenEndActionHandler", "ActionJournal"}) {
        MetaClass* record = ClassRegistry::instance().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        auto object = adopt(record->createObject());
        ASSERT_TRUE(object) << name;
    }
    // A handler made by name has a journal from the start, unlike a catcher, which needs a
    // provider first. It is reached through the interface, as any executer would.
    auto handler = adopt(ClassRegistry::instance().findClass("OpenEndActionHandler")->createObject());
    AutoPtr<IActionJournalProvider> journalProvider;
    ASSERT_EQ(handler->queryInterface(IActionJournalProvider::iid, reinterpret_cast<void**>(journalProvider.receive())),
              kResultOk);
    EXPECT_NE(journalProvider->getActionJournal(), nullptr);
}

//------------------------------------------------------------------------------------------
// Progress display
//------------------------------------------------------------------------------------------

class FakeProgress : public Object, public IProgressNotify {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    void setTitle(const String& text) override { title = text; }
    // The test looks only at the title and the reference count, so the remaining calls are left
    // without effect.
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String&) override {}
    void updateProgress(const State&) override {}
    bool isCanceled() override { return false; }
    String title;
};

class ProgressFactory : public Object, public IObjectFactory {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // Turns down ids other than the progress class, so that while it is registered it doesn't
        // answer for classes it can't make.
        if (classID != kProgressNotificationClass)
            return kClassNotRegistered;
        // The local owner drops its reference on return, which leaves the caller with the one from
        // queryInterface. If the requested interface isn't supported, the object is destroyed
        // here.
        auto progress = adopt(new FakeProgress);
        return progress->queryInterface(iid, object);
    }
};

TEST(ProgressNotificationTest, MadeByWhoeverProvidesTheClass) {
    // With no factory registered for the class, the result is null and not an error, so callers
    // have to check it.
    EXPECT_FALSE(ActionJournal::createProgressNotification());

    auto factory = adopt(new ProgressFactory);
    ASSERT_EQ(GetPlugInManager()->registerFactory(factory->asUnknown()), kResultOk);
    auto progress = ActionJournal::createProgressNotification();
    // Unregistered before the checks: a failing ASSERT leaves the test at once and would keep the
    // factory in the manager for the tests that follow. The progress object already made doesn't
    // need it.
    GetPlugInManager()->unregisterFactory(factory->asUnknown());
    ASSERT_TRUE(progress);
    progress->setTitle(String::fromASCII("Copying"));
    auto* fake = nativeCast<FakeProgress>(progress.get());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->getRetainCount(), 1u);  // the caller's reference only
    EXPECT_EQ(toUTF8(fake->title), "Copying");
}

}  // namespace
}  // namespace Quorix::Test

namespace Quorix::Test {
namespace {

// The ids under which other modules look the interfaces and the progress class up.
TEST(ActionIdsTest, IdsHaveTheirPublishedTextForm) {
    struct Row {
        // A reference, so a row prints the very id that the code uses and not a copy of it.
        const UID& id;
        const char* text;
    };
    const Row rows[] = {
        {IActionJournal::iid, "{D70F5DC5-D9BD-4230-B908-F557CC41793F}"},
        {IActionJournalProvider::iid, "{63FFD68E-F46D-43E6-BE26-1457334A2377}"},
        {IActionExecuter::iid, "{11A9FB1D-5338-4F70-AAC9-97393EB64AFD}"},
        {IProgressNotify::iid, "{9FB64AD1-6465-4A59-AD63-694946D9A704}"},
        {kProgressNotificationClass, "{70346F66-3984-45B3-A57C-A61000F239C0}"},
    };
    for (const Row& row : rows) {
        // Filled with zeros, so the comparison reads a terminated string even if print wrote
        // nothing.
        char buffer[UID::kTextBufferSize] = {};
        row.id.print(buffer);
        EXPECT_STREQ(buffer, row.text);
    }
}

}  // namespace
}  // namespace Quorix::Test
