/*
 * A handler that joins one proxy parameter to a group of member parameters is driven here in both
 * directions. A member's change travels by the event loop: one flush delivers its notice, which
 * posts a synchronisation, and a later flush writes the combined value and enabled state to the
 * proxy without telling the proxy's controller. A user's change of the proxy goes the other way at
 * once, first to that controller and then to the enabled members. The fixture owns the whole
 * group, and its tests drain the loop before they set up a state that a late synchronisation would
 * overwrite.
 */
#include "quorix/params/multiparamproxy.h"

#include "quorix/object/classregistry.h"
#include "quorix/params/parameters.h"
#include "params_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace Quorix {
namespace {

using Test::Log;
using Test::RecordingController;

// Runs the event loop until nothing is pending (a member's "changed" posts the
// synchronisation, which the next turn delivers).
void runEventLoop() {
    // A flush can post new work, so one call is not enough: a member's change needs two turns. The
    // limit of ten keeps handlers that go on posting to each other from hanging the test.
    for (int32 turn = 0; turn < 10 && GetSignalHandler()->countPending() > 0; turn++)
        GetSignalHandler()->flush();
    // In a helper, ASSERT returns from the helper and not from the test, so the caller still runs
    // on after a failure here.
    ASSERT_EQ(GetSignalHandler()->countPending(), 0);
}

// A proxy of range 0..10 with an outer controller, and members of range 0..10 (all on one
// recording controller).
class ProxyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        proxy->setName("proxy");
        // The proxy gets its controller and tag before the handler takes over, because the handler
        // forwards to that controller and must hand both back when it is destroyed.
        proxy->connect(outer.asController(), 42);
        handler->setProxy(proxy->asParameter());
    }
    void TearDown() override { runEventLoop(); }

    // Adds a member as a user of the handler would see it: named by position ("m1" first), set
    // silently and already connected. The vector keeps the reference; the returned pointer is
    // borrowed and stays valid when the vector grows, since the parameter itself does not move.
    IntParam* addMember(int32 value, bool enabled = true, uint32 flags = 0) {
        auto& member = members.emplace_back(adopt(new IntParam(0, 10)));
        member->setName(CString(("m" + std::to_string(members.size())).c_str()));
        member->setValue(Variant(value), false);
        member->enable(enabled);
        member->setFlag(flags, flags != 0);
        member->connect(memberController.asController(), 0);
        handler->addMember(member->asParameter());
        return member.get();
    }
    int32 proxyValue() {
        Variant value;
        proxy->getValue(value);
        return value.asInt();
    }

    AutoPtr<MultiParamProxyHandler> handler = adopt(new MultiParamProxyHandler);
    AutoPtr<IntParam> proxy = adopt(new IntParam(0, 10));
    RecordingController outer;
    RecordingController memberController;
    // Declared last and so destroyed first: the members go while the controller they are connected
    // to still exists.
    std::vector<AutoPtr<IntParam>> members;
};

struct AggregateCase {
    const char* name;
    // A plain integer, so that a case can pass a mode outside the named ones.
    int32 mode;
    std::vector<int32> values;
    std::vector<bool> enabled;  // empty: all enabled
    int32 expected;
    bool proxyEnabled;
};

class ProxyAggregate : public ProxyFixture, public ::testing::WithParamInterface<AggregateCase> {};

// Members start at 10, a value that differs from the ones in the cases, so each assignment in the
// second loop is a real change.
TEST_P(ProxyAggregate, MemberChangesReachTheProxyFromTheEventLoop) {
    const AggregateCase& c = GetParam();
    handler->setMode(c.mode);
    for (size_t i = 0; i < c.values.size(); i++)
        addMember(10, c.enabled.empty() || c.enabled[i]);
    // Adding members has posted work of its own; it must run now or it would overwrite the 7
    // below.
    runEventLoop();
    // The 7 is a marker: no case expects it, so it shows whether a synchronisation has run.
    proxy->setValue(Variant(7), false);
    outer.log.clear();

    for (size_t i = 0; i < c.values.size(); i++)
        members[i]->setValue(Variant(c.values[i]), false);
    EXPECT_EQ(proxyValue(), 7) << "synchronised during the change";
    runEventLoop();

    // Without members no notice arrives, so the synchronisation has to be called directly.
    if (c.values.empty())
        handler->syncProxy();
    EXPECT_EQ(proxyValue(), c.expected);
    EXPECT_EQ(proxy->isEnabled(), c.proxyEnabled);
    EXPECT_TRUE(outer.log.empty()) << "the synchronisation told the proxy's controller";
}

// Disabled members count towards the value, but the proxy is enabled only if at least one member
// is. kAny yields 1 or 0 and not the member's number: {0, 4, 0} gives 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProxyAggregate,
    ::testing::Values(AggregateCase{"Minimum", MultiParamProxyHandler::kMinimum, {3, 1, 2}, {}, 1, true},
                      AggregateCase{"Maximum", MultiParamProxyHandler::kMaximum, {3, 1, 2}, {}, 3, true},
                      AggregateCase{"MinimumOfDisabledMembers", MultiParamProxyHandler::kMinimum, {4, 2}, {false, false}, 2, false},
                      AggregateCase{"MaximumOfDisabledMembers", MultiParamProxyHandler::kMaximum, {4, 2}, {false, false}, 4, false},
                      AggregateCase{"MaximumCountsDisabledMembers", MultiParamProxyHandler::kMaximum, {2, 9}, {true, false}, 9, true},
                      AggregateCase{"AnyWithAllOff", MultiParamProxyHandler::kAny, {0, 0, 0}, {}, 0, false},
                      AggregateCase{"AnyWithOneOn", MultiParamProxyHandler::kAny, {0, 4, 0}, {}, 1, true},
                      AggregateCase{"AnyOnlyDisabledOn", MultiParamProxyHandler::kAny, {0, 4}, {true, false}, 1, true},
                      AggregateCase{"OtherModeShowsTheFirst", 7, {3, 1, 2}, {}, 3, true},
                      AggregateCase{"NoMembersShowTheProxyMinimum", MultiParamProxyHandler::kMaximum, {}, {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ApplyCase {
    const char* name;
    int32 mode;
    int32 proxyValue;
    std::vector<int32> expected;  // members: 3, 5 with signalAlways, 5 disabled
    Log memberLog;
};

class ProxyApply : public ProxyFixture, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ProxyApply, TheUsersChangeGoesToEveryEnabledMember) {
    const ApplyCase& c = GetParam();
    handler->setMode(c.mode);
    addMember(3);
    addMember(5, true, ParamFlags::kSignalAlways);
    addMember(5, false);
    runEventLoop();
    outer.log.clear();
    // Both controllers write to one log here, which makes the order between them visible.
    memberController.onChanged = [this](IParameter*) { outer.log.push_back("member"); };
    // Bounded to 0, so the case's value that follows is a change for the proxy.
    proxy->setValue(Variant(-1), false);

    proxy->setValue(Variant(c.proxyValue), true);

    for (size_t i = 0; i < c.expected.size(); i++) {
        Variant value;
        members[i]->getValue(value);
        EXPECT_EQ(value.asInt(), c.expected[i]) << "member " << i;
    }
    EXPECT_EQ(memberController.log, c.memberLog);
    ASSERT_FALSE(outer.log.empty());
    EXPECT_EQ(outer.log.front(), "changed proxy") << "the proxy's controller hears it first";
}

// In the Maximum case m2 already holds 5 and is still announced, because of its signalAlways flag.
// With kAny the proxy's 1 puts 0 into the enabled members, while the disabled one keeps its 5.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProxyApply,
    ::testing::Values(ApplyCase{"Maximum", MultiParamProxyHandler::kMaximum, 5, {5, 5, 5}, {"changed m1", "changed m2"}},
                      ApplyCase{"Minimum", MultiParamProxyHandler::kMinimum, 8, {8, 8, 5}, {"changed m1", "changed m2"}},
                      ApplyCase{"AnyResetsToTheMinimum", MultiParamProxyHandler::kAny, 1, {0, 0, 5},
                                {"changed m1", "changed m2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxyFixture, OtherParametersAndEditsGoOnlyToTheController) {
    IntParam* member = addMember(2);
    EXPECT_FALSE(handler->paramChanged(member->asParameter()));
    EXPECT_TRUE(outer.log.empty());

    proxy->beginEdit();
    proxy->endEdit();
    EXPECT_EQ(outer.log, (Log{"edit proxy begin", "edit proxy end"}));

    // Without a controller the edit notices go nowhere; the log stays at the two entries from
    // before.
    handler->setController(nullptr);
    proxy->beginEdit();
    proxy->endEdit();
    EXPECT_EQ(outer.log.size(), 2u);
}

TEST_F(ProxyFixture, ChangesInARowPostOneSynchronisationEach) {
    handler->setMode(MultiParamProxyHandler::kMaximum);
    IntParam* a = addMember(1);
    IntParam* b = addMember(1);
    runEventLoop();
    int32 before = GetSignalHandler()->countPending();
    // The second change of a, 4 to 2, adds no further notice, so three changes lead to two
    // synchronisations. The proxy then shows the larger of 2 and 6.
    a->setValue(Variant(4), false);
    b->setValue(Variant(6), false);
    a->setValue(Variant(2), false);
    GetSignalHandler()->flush();  // delivers the change notices, which post the synchronisations
    EXPECT_EQ(GetSignalHandler()->countPending() - before, 2) << "one per changed member";
    GetSignalHandler()->flush();
    EXPECT_EQ(proxyValue(), 6);
}

TEST_F(ProxyFixture, ADestroyedMemberIsForgotten) {
    handler->setMode(MultiParamProxyHandler::kMaximum);
    addMember(2);
    addMember(9);
    runEventLoop();
    EXPECT_EQ(proxyValue(), 9);

    members.pop_back();  // the last reference
    runEventLoop();
    EXPECT_EQ(handler->countMembers(), 1);
    EXPECT_EQ(proxyValue(), 2);

    proxy->setValue(Variant(4), true);  // reaches only the living member
    Variant value;
    members[0]->getValue(value);
    EXPECT_EQ(value.asInt(), 4);
}

TEST_F(ProxyFixture, DestroyingTheHandlerGivesTheProxyBackAndDropsPendingWork) {
    IntParam* member = addMember(3);
    runEventLoop();
    EXPECT_EQ(proxy->getController(), handler->asParamObserver());
    member->setValue(Variant(5), false);
    GetSignalHandler()->flush();  // a synchronisation is now posted to the handler

    // The proxy keeps the 3 of the first synchronisation; had the posted one still run, it would
    // show 5.
    handler = nullptr;
    EXPECT_EQ(proxy->getController(), outer.asController());
    EXPECT_EQ(proxy->getTag(), 42);
    runEventLoop();
    EXPECT_EQ(proxyValue(), 3);

    proxy->setValue(Variant(8), true);
    EXPECT_EQ(outer.log, (Log{"changed proxy"}));
    Variant value;
    member->getValue(value);
    EXPECT_EQ(value.asInt(), 5);
}

TEST_F(ProxyFixture, ACloneServesTheSameGroup) {
    handler->setMode(MultiParamProxyHandler::kMaximum);
    IntParam* a = addMember(1);
    addMember(2);
    auto clone = adopt(static_cast<MultiParamProxyHandler*>(handler->clone()));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getProxy(), proxy->asParameter());
    EXPECT_EQ(clone->getController(), outer.asController());
    EXPECT_EQ(clone->getMode(), MultiParamProxyHandler::kMaximum);
    ASSERT_EQ(clone->countMembers(), 2);
    EXPECT_EQ(clone->getMember(0), a->asParameter());

    // The original returns the proxy to its controller on the way out, yet the clone must go on
    // writing member values to it.
    handler = nullptr;  // the clone still observes the members
    a->setValue(Variant(8), false);
    runEventLoop();
    EXPECT_EQ(proxyValue(), 8);
}

// Creation by name depends on the class being registered; the cast proves that the record makes
// the right type.
TEST(MultiParamProxyHandler, IsCreatedByClassName) {
    const MetaClass* record = ClassRegistry::instance().findClass("MultiParamProxyHandler");
    ASSERT_NE(record, nullptr);
    auto made = adopt(record->createObject());
    EXPECT_NE(dynamic_cast<MultiParamProxyHandler*>(made.get()), nullptr);
}

}  // namespace
}  // namespace Quorix
