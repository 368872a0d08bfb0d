// Action and its groups: the drivers over sub-actions, merging, details and descriptions.
#include "actions_test_support.h"

#include "quorix/object/classregistry.h"

namespace Quorix::Test {
namespace {

// The sub-actions come in as raw pointers and stay with the group: callers pass fresh objects, or
// ones released with detach(), and don't delete them.
AutoPtr<MultiAction> group(const char* description, std::initializer_list<Action*> subs) {
    auto result = adopt(new MultiAction(String::fromASCII(description)));
    for (Action* sub : subs)
        result->addSubAction(sub);
    return result;
}

// An action whose detail is fixed.
class DetailAction : public MoveAction {
public:
    // The null slot means that running it changes nothing; only the detail text set here matters
    // to the joining test.
    explicit DetailAction(const char* text) : MoveAction(nullptr, 0, "", nullptr) { setDetail(String::fromASCII(text)); }
};

// An empty group counts as mergeable, yet merging it with another empty group of the same
// description is refused, as there is no pair to merge.
TEST(ActionTest, EmptyGroupDoesNothingAndMergesNothing) {
    auto empty = group("Move", {});
    auto other = group("Move", {});
    EXPECT_FALSE(empty->execute());
    EXPECT_FALSE(empty->isExecuted());
    EXPECT_TRUE(empty->canMerge());
    EXPECT_FALSE(empty->merge(other.get()));
}

// B sets a slot that already holds 5 to 5, so its swap reports no change and the group drops it.
// Its trace entry stays, because MoveAction logs before it swaps.
TEST(ActionTest, ExecuteDropsSubActionsThatDidNothingAndRunsOnce) {
    Trace trace;
    int a = 0, b = 5;
    auto multi = group("Edit", {new MoveAction(&a, 1, "A", &trace), new MoveAction(&b, 5, "B", &trace)});
    EXPECT_TRUE(multi->execute());
    EXPECT_TRUE(multi->isExecuted());
    ASSERT_EQ(multi->countSubActions(), 1);
    EXPECT_TRUE(multi->getSubAction(0)->isExecuted());
    EXPECT_EQ(a, 1);

    // A second execute still answers true but runs nothing: the trace below has no second "do A".
    EXPECT_TRUE(multi->execute());
    EXPECT_EQ(trace, (Trace{"do A", "do B"}));
}

// Both ways of doing nothing: A swaps 3 for 3, B has no slot at all. With every sub-action
// dropped, the group itself reports false and stays unexecuted.
TEST(ActionTest, NothingDoneKeepsNoSubActions) {
    int a = 3;
    auto multi = group("Edit", {new MoveAction(&a, 3, "A", nullptr), new MoveAction(nullptr, 0, "B", nullptr)});
    EXPECT_FALSE(multi->execute());
    EXPECT_EQ(multi->countSubActions(), 0);
    EXPECT_FALSE(multi->isExecuted());
}

// The first action adds a second one to the group that is being walked. The walk has to notice the
// growth, so a sub-action count taken before the loop would miss B.
TEST(ActionTest, SubActionAppendedDuringTheWalkIsExecuted) {
    Trace trace;
    int a = 0, b = 0;
    auto multi = group("Edit", {});
    auto* first = new MoveAction(&a, 1, "A", &trace);
    // MoveAction moves this callback out before calling it, so it adds B once and not again on an
    // undo or redo.
    first->onExecute = [&] { multi->addSubAction(new MoveAction(&b, 2, "B", &trace)); };
    multi->addSubAction(first);
    EXPECT_TRUE(multi->execute());
    EXPECT_EQ(trace, (Trace{"do A", "do B"}));
    EXPECT_EQ(b, 2);
}

// The parent is a MoveAction with an effect of its own plus two sub-actions, which shows where its
// own step falls: last on undo, first on redo.
TEST(ActionTest, UndoRunsSubActionsInReverseThenItselfAndRedoTheOtherWay) {
    Trace trace;
    int own = 0, s1 = 0, s2 = 0;
    auto parent = adopt(new MoveAction(&own, 1, "P", &trace));
    parent->addSubAction(new MoveAction(&s1, 1, "S1", &trace));
    parent->addSubAction(new MoveAction(&s2, 1, "S2", &trace));
    ASSERT_TRUE(parent->execute());
    trace.clear();

    EXPECT_TRUE(parent->undo());
    // Undo takes back the effect but not the executed mark.
    EXPECT_TRUE(parent->isExecuted());
    EXPECT_EQ((std::vector<int>{own, s1, s2}), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(parent->redo());
    EXPECT_EQ((std::vector<int>{own, s1, s2}), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(trace, (Trace{"undo S2", "undo S1", "undo P", "redo P", "redo S1", "redo S2"}));
}

// Covers the base rule: a plain action can merge unless it is marked kNoMerge or holds
// sub-actions, while a group can merge if its sub-actions can, so one refusing member is enough to
// block it.
TEST(ActionTest, CanMerge) {
    struct Case {
        const char* name;
        std::function<AutoPtr<Action>()> make;
        bool expected;
    };
    // The cast to Action gives the lambda the return type that Case::make expects, and lets
    // detach() hand out an Action pointer for addSubAction and group.
    auto move = [] {
        return adopt(static_cast<Action*>(new MoveAction(nullptr, 0, "", nullptr)));
    };
    const Case cases[] = {
        {"plain action", move, true},
        {"plain action marked noMerge",
         [&] {
             auto action = move();
             action->setFlag(Action::kNoMerge, true);
             return action;
         },
         false},
        {"plain action with a sub-action",
         [&] {
             auto action = move();
             action->addSubAction(move().detach());
             return action;
         },
         false},
        {"group of mergeable actions", [&] { return AutoPtr<Action>(group("G", {move().detach(), move().detach()})); },
         true},
        {"group holding one that refuses",
         [&] {
             auto refusing = move();
             refusing->setFlag(Action::kNoMerge, true);
             return AutoPtr<Action>(group("G", {move().detach(), refusing.detach()}));
         },
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make()->canMerge(), c.expected) << c.name;
}

// The first pair shares slot x and merges; the second pairs y with z, so it can't, and the older
// group takes the newer action over as its third.
TEST(ActionTest, GroupsMergePairByPairAndTakeOverWhatDoesNotMerge) {
    Trace trace;
    int x = 0, y = 0, z = 0;
    auto older = group("Move", {new MoveAction(&x, 1, "X1", &trace), new MoveAction(&y, 1, "Y1", &trace)});
    ASSERT_TRUE(older->execute());
    auto refusing = new MoveAction(&z, 7, "Z", &trace);
    refusing->mergeable = false;
    auto newer = group("Move", {new MoveAction(&x, 2, "X2", &trace), refusing});

    // The X pair merges by writing 2 into x at once, while X1 keeps 0 as the value to go back to.
    // Z is appended and run, which sets z to 7; y keeps its 1.
    EXPECT_TRUE(older->merge(newer.get()));
    ASSERT_EQ(older->countSubActions(), 3);
    EXPECT_EQ(older->getSubAction(2), refusing);
    // The taken-over action ran, as the older group had run.
    EXPECT_TRUE(refusing->isExecuted());
    EXPECT_EQ((std::vector<int>{x, y, z}), (std::vector<int>{2, 1, 7}));
    // The newer group goes away before the undo, so the action taken over must by now belong to
    // the older group alone.
    newer.reset();

    // One undo takes back both generations: x goes from 2 straight to 0, not to the 1 in between,
    // and z returns from 7 to 0.
    older->undo();
    EXPECT_EQ((std::vector<int>{x, y, z}), (std::vector<int>{0, 0, 0}));
}

// Each case differs from the older group in one respect, while the rest would allow a merge. A
// refusal must also leave the older group with its two sub-actions.
TEST(ActionTest, MergeRefusals) {
    struct Case {
        const char* name;
        std::function<AutoPtr<Action>()> newer;
    };
    int x = 0;
    auto move = [&] { return new MoveAction(&x, 2, "", nullptr); };
    const Case cases[] = {
        {"another description", [&] { return AutoPtr<Action>(group("Size", {move(), move()})); }},
        {"another number of sub-actions", [&] { return AutoPtr<Action>(group("Move", {move()})); }},
        {"another class",
         [&] {
             // Same description and same number of sub-actions as the older group, so the class is
             // the only thing left to refuse on.
             auto restore = adopt(static_cast<Action*>(new RestorePointAction(String::fromASCII("Move"))));
             restore->addSubAction(move());
             restore->addSubAction(move());
             return restore;
         }},
        {"first pair refuses",  // another slot
         [&] { return AutoPtr<Action>(group("Move", {new MoveAction(nullptr, 0, "", nullptr), move()})); }},
    };
    for (const Case& c : cases) {
        auto older = group("Move", {new MoveAction(&x, 1, "", nullptr), new MoveAction(&x, 1, "", nullptr)});
        auto newer = c.newer();
        EXPECT_FALSE(older->merge(newer.get())) << c.name;
        EXPECT_EQ(older->countSubActions(), 2) << c.name;
    }
    // A plain action never merges through the base rule.
    auto plain = adopt(new RestorePointAction);
    auto other = adopt(new RestorePointAction);
    EXPECT_FALSE(plain->merge(other.get()));
}

// Only neighbouring repeats are left out, which is why A, B, A stays whole. Empty details are
// skipped, and a fifth entry turns into "...": from A, A, B, C, D, E the second A goes, four are
// joined and E is cut.
TEST(ActionTest, DetailJoinsDistinctSubDetailsUpToFour) {
    struct Case {
        std::vector<const char*> details;
        const char* expected;  // null: no detail
    };
    const Case cases[] = {
        {{"A", "A", "B", "C", "D", "E"}, "A, B, C, D, ..."},
        {{"A", "", "B"}, "A, B"},
        {{"A", "B", "A"}, "A, B, A"},
        {{"A", "B", "C", "D"}, "A, B, C, D"},
        {{"", ""}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        auto multi = group("G", {});
        for (const char* detail : c.details)
            multi->addSubAction(new DetailAction(detail));
        String out;
        // The return value tells whether there is a detail at all; the joined text is checked
        // through getDetail, not through out.
        EXPECT_EQ(multi->makeDetail(out), c.expected != nullptr);
        EXPECT_EQ(toUTF8(multi->getDetail()), c.expected ? c.expected : "");
    }
}

// The search goes depth first: it passes the unnamed move, enters the inner group and finds
// "Nudge" there before it gets to "Later". The inner group, at index 1, is given the description
// on the way.
TEST(ActionTest, GroupTakesTheFirstDescriptionFoundDownItsSubActions) {
    auto inner = group("", {new MoveAction(nullptr, 0, "", nullptr, ""), new MoveAction(nullptr, 0, "", nullptr, "Nudge")});
    auto outer = group("", {new MoveAction(nullptr, 0, "", nullptr, ""), inner.detach(),
                            new MoveAction(nullptr, 0, "", nullptr, "Later")});
    outer->takeDescriptionFromSubActions();
    EXPECT_EQ(toUTF8(outer->getDescription()), "Nudge");
    EXPECT_EQ(toUTF8(outer->getSubAction(1)->getDescription()), "Nudge");
}

// A restore point has no effect to carry out, yet it counts as executed. Its clone keeps the value
// and the executed mark, but holds clones of the listed objects and not the same pointers.
TEST(ActionTest, RestorePointSucceedsAndCopiesItsValue) {
    auto point = adopt(new RestorePointAction);
    EXPECT_TRUE(point->execute());
    EXPECT_TRUE(point->isExecuted());
    point->setValue(42);
    point->getObjects().add(new RestorePointAction);
    auto copy = adopt(static_cast<RestorePointAction*>(point->clone()));
    EXPECT_EQ(copy->getValue(), 42);
    EXPECT_EQ(copy->getObjects().count(), 1);
    EXPECT_NE(copy->getObjects().at(0), point->getObjects().at(0));
    EXPECT_TRUE(copy->isExecuted());
}

// The clone has sub-actions of its own but they point at the same slot, so it still sets x from 0
// to 1 after the original group is gone.
TEST(ActionTest, CloneCopiesSubActionsOfItsOwn) {
    int x = 0;
    auto multi = group("Edit", {new MoveAction(&x, 1, "", nullptr)});
    multi->setDetail(String::fromASCII("x"));
    auto copy = adopt(static_cast<Action*>(multi->clone()));
    ASSERT_EQ(copy->countSubActions(), 1);
    EXPECT_NE(copy->getSubAction(0), multi->getSubAction(0));
    EXPECT_TRUE(copy->hasFlag(Action::kMulti));
    EXPECT_EQ(toUTF8(copy->getDescription()), "Edit");
    EXPECT_EQ(toUTF8(copy->getDetail()), "x");
    multi.reset();
    EXPECT_TRUE(copy->execute());
    EXPECT_EQ(x, 1);
}

TEST(ActionTest, GroupsAreMadeByClassName) {
    for (const char* name : {"MultiAction", "RestorePointAction"}) {
        MetaClass* record = ClassRegistry::instance().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        auto object = adopt(record->createObject());
        auto* action = dynamic_cast<Action*>(object.get());
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->getDescription().isEmpty()) << name;
    }
    // Action is registered too, but as abstract: its record can be found by name, though it stands
    // for no class to create objects from.
    MetaClass* abstract = ClassRegistry::instance().findClass("Action");
    ASSERT_NE(abstract, nullptr);
    EXPECT_TRUE(abstract->isAbstract());
}

}  // namespace
}  // namespace Quorix::Test
