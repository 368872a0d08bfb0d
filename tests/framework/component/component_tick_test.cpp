// The tick through a tree of UniversalComponents: components that tick are reached in tree
// order with the root's time however deep they sit below quiet ones, subtrees where nothing
// ticks are passed by, the marks follow every change of the tree (attach, insert, detach,
// moves, removeAll, a component that starts or stops ticking, copies, a child list handed
// out), and a tick that changes the tree while it is walked stays safe.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/object/objectarray.h"

using namespace Quorix;

namespace {

using Log = std::vector<std::string>;

// Logs "name:time" on each tick while it ticks and counts every call of its onIdle; an action
// set for the next tick runs there once, after the entry.
class Probe : public UniversalComponent {
public:
    Probe(const char* name, bool ticks, Log* log) : UniversalComponent(String::fromASCII(name)), log(log) {
        setTicking(ticks);
    }
    Probe(const Probe& other) : UniversalComponent(other), log(other.log) {}
    Object* clone() const override { return new Probe(*this); }

    void tick(bool state) { setTicking(state); }
    void onIdle(int64 now) override {
        calls++;
        if (isTicking()) {
            log->push_back(MutableCString(getName(), Encoding::kASCII).text() + std::string(":") + std::to_string(now));
            if (action) {
                auto run = std::move(action);
                action = nullptr;
                run();
            }
        }
        UniversalComponent::onIdle(now);
    }

    Log* log;
    int calls = 0;
    std::function<void()> action;
};

UniversalComponent* universalAt(const ObjectNode& node, int32 index) {
    return dynamic_cast<UniversalComponent*>(nativeObjectCast(node.getChildAt(index)));
}

// What a tick that calls every UniversalComponent below node logs: the entries of the ticking
// ones, in tree order.
void everyComponentTick(const ObjectNode& node, int64 now, Log& log) {
    for (int32 i = 0; i < node.countChildren(); i++)
        if (UniversalComponent* child = universalAt(node, i)) {
            if (child->isTicking())
                log.push_back(MutableCString(child->getName(), Encoding::kASCII).text() + std::string(":") +
                              std::to_string(now));
            everyComponentTick(*child, now, log);
        }
}

// Whether the tick of every component would find something to tick at or below component;
// each mark on the way is checked against it.
bool expectMarks(const UniversalComponent& component) {
    bool below = false;
    for (int32 i = 0; i < component.countChildren(); i++)
        if (UniversalComponent* child = universalAt(component, i))
            below = expectMarks(*child) || below;
    const bool expected = component.isTicking() || below;
    EXPECT_EQ(component.hasTick(), expected) << MutableCString(component.getName(), Encoding::kASCII).text();
    return expected;
}

// The members are public for the tables of changes below.
class ComponentTickTest : public ::testing::Test {
public:
    Log log;
    AutoPtr<Probe> root = adopt(new Probe("", false, &log));
    std::map<std::string, ObjectNode*> nodes{{"", root.get()}};

    ObjectNode* node(const char* name) { return nodes.at(name); }
    Probe* probe(const char* name) { return static_cast<Probe*>(node(name)); }

    // Appended, or inserted at a place.
    Probe* addProbe(const char* parent, const char* name, bool ticks, int32 at = -1) {
        auto* child = new Probe(name, ticks, &log);
        nodes[name] = child;
        EXPECT_TRUE(at < 0 ? node(parent)->addChild(adopt(child))
                           : node(parent)->insertChildAt(at, adopt(child)));
        return child;
    }
    void addPlain(const char* parent, const char* name) {
        auto* child = new Component(String::fromASCII(name));
        nodes[name] = child;
        EXPECT_TRUE(node(parent)->addChild(adopt(child)));
    }
    void move(const char* name, const char* from, const char* to) {
        ASSERT_TRUE(node(from)->removeChild(node(name)));
        ASSERT_TRUE(node(to)->addChild(adopt(node(name))));
    }
    void drop(const char* name, const char* from) {
        ASSERT_TRUE(node(from)->removeChild(node(name)));
        node(name)->release();
        nodes.erase(name);
    }

    Log tick(UniversalComponent& top, int64 now = 7) {
        log.clear();
        top.onIdle(now);
        return log;
    }
    // The tick of root, which must log what a tick of every component would.
    Log tick() {
        Log expected;
        everyComponentTick(*root, 7, expected);
        Log ticked = tick(*root);
        EXPECT_EQ(ticked, expected);
        expectMarks(*root);
        return ticked;
    }
};

// root ─ a ─ a1* ─ x ─ y*
//      │   └ a2
//      ├ b ─ b1, b2
//      ├ plain (a Component) ─ hidden*
//      └ c*
class ComponentTickTreeTest : public ComponentTickTest {
protected:
    void SetUp() override {
        addProbe("", "a", false);
        addProbe("a", "a1", true);
        addProbe("a1", "x", false);
        addProbe("x", "y", true);
        addProbe("a", "a2", false);
        addProbe("", "b", false);
        addProbe("b", "b1", false);
        addProbe("b", "b2", false);
        addPlain("", "plain");
        addProbe("plain", "hidden", true);
        addProbe("", "c", true);
    }
};

TEST_F(ComponentTickTreeTest, TicksTheTickingComponentsInTreeOrderAndPassesQuietSubtreesBy) {
    EXPECT_EQ(tick(), (Log{"a1:7", "y:7", "c:7"}));
    EXPECT_EQ(tick(*root, -5), (Log{"a1:-5", "y:-5", "c:-5"}));
    // The way down to a ticking component is walked; quiet subtrees and what is below a
    // component that is no UniversalComponent are not.
    EXPECT_EQ(probe("a")->calls, 2);
    EXPECT_EQ(probe("x")->calls, 2);
    for (const char* quiet : {"a2", "b", "b1", "b2", "hidden"})
        EXPECT_EQ(probe(quiet)->calls, 0) << quiet;
}

TEST_F(ComponentTickTreeTest, EveryChangeOfTheTreeMovesTheMarks) {
    struct Step {
        const char* change;
        std::function<void(ComponentTickTreeTest&)> apply;
        Log expected;
    };
    const Step steps[] = {
        {"a ticking leaf below a quiet branch", [](auto& t) { t.addProbe("b2", "b3", true); },
         {"a1:7", "y:7", "b3:7", "c:7"}},
        {"inserted first below the root", [](auto& t) { t.addProbe("", "f", true, 0); },
         {"f:7", "a1:7", "y:7", "b3:7", "c:7"}},
        {"a subtree with a ticking leaf moved below another one", [](auto& t) { t.move("x", "a1", "c"); },
         {"f:7", "a1:7", "b3:7", "c:7", "y:7"}},
        {"a ticking component stops", [](auto& t) { t.probe("a1")->tick(false); }, {"f:7", "b3:7", "c:7", "y:7"}},
        {"the only ticking leaf of a branch detached", [](auto& t) { t.drop("b3", "b2"); }, {"f:7", "c:7", "y:7"}},
        {"a ticking leaf moved from below a plain component into reach",
         [](auto& t) { t.move("hidden", "plain", "a2"); }, {"f:7", "hidden:7", "c:7", "y:7"}},
        {"a quiet component starts", [](auto& t) { t.probe("b1")->tick(true); },
         {"f:7", "hidden:7", "b1:7", "c:7", "y:7"}},
        {"the children of a ticking component removed all at once",
         [](auto& t) {
             t.node("c")->removeAllChildren();
             t.nodes.erase("x");
             t.nodes.erase("y");
         },
         {"f:7", "hidden:7", "b1:7", "c:7"}},
        {"quiet components added and removed", [](auto& t) {
             t.addProbe("b", "q", false);
             t.drop("b2", "b");
         },
         {"f:7", "hidden:7", "b1:7", "c:7"}},
        {"components that stop one after the other",
         [](auto& t) {
             for (const char* name : {"f", "hidden", "b1", "c"})
                 t.probe(name)->tick(false);
         },
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply(*this);
        EXPECT_EQ(tick(), step.expected);
    }
    EXPECT_FALSE(root->hasTick());
}

TEST_F(ComponentTickTreeTest, CopiesTickTheirCopiesOfTheTickingComponents) {
    auto copy = adopt(static_cast<Probe*>(root->clone()));
    EXPECT_TRUE(copy->hasTick());
    EXPECT_EQ(tick(*copy), (Log{"a1:7", "y:7", "c:7"}));
    expectMarks(*copy);
    auto quiet = adopt(static_cast<Probe*>(probe("b")->clone()));
    EXPECT_FALSE(quiet->hasTick());
    quiet->addChild(adopt(new Probe("late", true, &log)));
    EXPECT_EQ(tick(*quiet), (Log{"late:7"}));
}

// A caller that changes a child list through the array itself: the tick looks at every child
// of that list from then on.
TEST_F(ComponentTickTreeTest, AChildListHandedOutIsWalkedWhole) {
    ObjectArray& children = node("b2")->getChildArray();
    EXPECT_TRUE(probe("b")->hasTick());
    ASSERT_TRUE(children.add(new Probe("behind", true, &log)));
    EXPECT_EQ(tick(*root), (Log{"a1:7", "y:7", "behind:7", "c:7"}));
    probe("a1")->tick(false);
    probe("c")->tick(false);
    EXPECT_EQ(tick(*root), (Log{"y:7", "behind:7"}));
}

// root ─ r*, quiet ─ z, p ─ q*, s*; t*, u. The action runs in s's first tick. The walk goes on
// at the next place of each list: a component that moves into a place the walk has passed (t,
// when a component before it goes) waits for the next tick, as it did when every component
// was called.
struct DuringTickCase {
    const char* change;
    std::function<void(ComponentTickTest&)> action;
    Log first, second;
};

class ComponentTickDuringTickTest : public ComponentTickTest, public ::testing::WithParamInterface<DuringTickCase> {
protected:
    void SetUp() override {
        addProbe("", "r", true);
        addProbe("", "quiet", false);
        addProbe("quiet", "z", false);
        addProbe("", "p", false);
        addProbe("p", "q", true);
        addProbe("p", "s", true);
        addProbe("", "t", true);
        addProbe("", "u", false);
    }
};

TEST_P(ComponentTickDuringTickTest, TheWalkFollowsTheTreeAsItIsNow) {
    probe("s")->action = [this] { GetParam().action(*this); };
    EXPECT_EQ(tick(*root), GetParam().first);
    expectMarks(*root);
    EXPECT_EQ(tick(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ComponentTickDuringTickTest,
    ::testing::Values(
        DuringTickCase{"appends a ticking sibling", [](auto& t) { t.addProbe("p", "n", true); },
                       {"r:7", "q:7", "s:7", "n:7", "t:7"},
                       {"r:7", "q:7", "s:7", "n:7", "t:7"}},
        DuringTickCase{"drops a later ticking component", [](auto& t) { t.drop("t", ""); },
                       {"r:7", "q:7", "s:7"},
                       {"r:7", "q:7", "s:7"}},
        DuringTickCase{"drops an earlier one", [](auto& t) { t.drop("r", ""); },
                       {"r:7", "q:7", "s:7"},
                       {"q:7", "s:7", "t:7"}},
        DuringTickCase{"drops itself", [](auto& t) { t.drop("s", "p"); },
                       {"r:7", "q:7", "s:7", "t:7"},
                       {"r:7", "q:7", "t:7"}},
        DuringTickCase{"drops its parent", [](auto& t) { t.drop("p", ""); },
                       {"r:7", "q:7", "s:7"},
                       {"r:7", "t:7"}},
        DuringTickCase{"wakes a quiet component before it", [](auto& t) { t.probe("z")->tick(true); },
                       {"r:7", "q:7", "s:7", "t:7"},
                       {"r:7", "z:7", "q:7", "s:7", "t:7"}},
        DuringTickCase{"wakes a quiet component after it", [](auto& t) { t.probe("u")->tick(true); },
                       {"r:7", "q:7", "s:7", "t:7", "u:7"},
                       {"r:7", "q:7", "s:7", "t:7", "u:7"}},
        DuringTickCase{"stops every other ticking component",
                       [](auto& t) {
                           for (const char* name : {"r", "q", "t"})
                               t.probe(name)->tick(false);
                       },
                       {"r:7", "q:7", "s:7"},
                       {"s:7"}}),
    [](const ::testing::TestParamInfo<DuringTickCase>& info) {
        std::string name;
        for (const char* c = info.param.change; *c; c++)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

}  // namespace
