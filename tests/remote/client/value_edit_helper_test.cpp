// The value edit helper on the manual clock: the display is up from a begin until the first idle
// pass more than 500 ms after the end, or 1000 ms after the last change of the edited parameter
// that came meanwhile; "editValue" stands for the parameter of the latest begin; the idle timer
// is registered only while it has something to watch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/client/valueedithelper.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/paramcontainer.h"

using namespace Quorix;

namespace {

// Counts the "propertyChanged" signals of the helper.
class PropertyWatcher : public Object {
public:
    int32 changes = 0;
    void notify(ISubject*, const IMessage& message) override {
        if (isMessageID(message, Signals::kPropertyChanged))
            changes++;
    }
};

class ValueEditHelperTest : public ::testing::Test {
protected:
    ISignalHandler* events = GetSignalHandler();
    ParamContainer params;
    IParameter* volume = params.addFloat(-144.0, 6.0, "volume", 1);
    IParameter* pan = params.addFloat(-1.0, 1.0, "pan", 2);
    AutoPtr<ValueEditHelper> helper = adopt(new ValueEditHelper);
    AutoPtr<PropertyWatcher> watcher = adopt(new PropertyWatcher);
    int32 tasksBefore = GetGUI()->countIdleTasks();

    void SetUp() override {
        // What the members announced on the system clock goes first: a notice still pending
        // would hold back the parameters' changes on the manual clock.
        events->flush();
        events->setTime(10000);
        helper->addObserver(watcher);
    }
    void TearDown() override {
        if (helper)
            helper->removeObserver(watcher);
        events->flush();
        helper = nullptr;
        EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore);
        events->useSystemClock();
    }

    // An idle pass at the time.
    void idleAt(int64 time) {
        events->setTime(time);
        GetGUI()->runIdleTasks();
    }
    // A change of the parameter, announced at the time.
    void changeAt(int64 time, IParameter* parameter, double value) {
        events->setTime(time);
        parameter->setValue(Variant(value), true);
        events->flush();
    }
    int64 shown(ValueEditHelper& which) {
        Variant value;
        EXPECT_TRUE(which.getProperty(value, "isValueEditing"));
        return value.asLargeInt();
    }
    int64 shown() { return shown(*helper); }
    bool registered() { return helper->isRegistered(); }
    IParameter* target() { return helper->getEditValue()->getOriginalParameter(); }
};

TEST_F(ValueEditHelperTest, RecordNameParameterAndTimes) {
    EXPECT_EQ(ValueEditHelper::kEditValueTag, int32(0x4556616C));  // 'EVal'
    EXPECT_EQ(ValueEditHelper::kEndGraceTime, 500);
    EXPECT_EQ(ValueEditHelper::kChangeGraceTime, 1000);

    MetaClass* record = ClassRegistry::instance().findClass("ValueEditHelper");
    ASSERT_EQ(record, &ValueEditHelper::metaClass);
    EXPECT_EQ(record->getParent(), &Component::metaClass);
    auto made = adopt(record->createObject());
    auto* created = dynamic_cast<ValueEditHelper*>(made.get());
    ASSERT_NE(created, nullptr);

    for (ValueEditHelper* each : {created, helper.get()}) {
        EXPECT_EQ(each->getName(), String::fromASCII("ValueEdit"));
        EXPECT_TRUE(each->getTitle().isEmpty());
        IParameter* editValue = each->findParameter("editValue");
        ASSERT_NE(editValue, nullptr);
        EXPECT_EQ(editValue, each->getParameterByTag(0x4556616C));
        EXPECT_TRUE(editValue->isFlag(ParamFlags::kObservedByController));
        EXPECT_EQ(editValue->getController(), each->asParamObserver());
        EXPECT_FALSE(each->getEditValue()->hasOriginal());
        EXPECT_EQ(shown(*each), 0);
        EXPECT_FALSE(each->isRegistered());
        void* task = nullptr;
        ASSERT_EQ(each->queryInterface(IIdleTask::iid, &task), kResultOk);
        EXPECT_EQ(task, static_cast<IIdleTask*>(each));
        static_cast<IIdleTask*>(task)->release();
    }
    Variant value;
    EXPECT_TRUE(helper->getProperty(value, "name"));  // the paths of a component still answer
    EXPECT_FALSE(helper->setProperty("isValueEditing", Variant(int32(1))));
    EXPECT_EQ(shown(), 0);
}

TEST_F(ValueEditHelperTest, TheDisplayEndsAtTheFirstIdlePassMoreThan500msAfterTheEnd) {
    helper->startEditing(volume, true);
    EXPECT_EQ(watcher->changes, 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(target(), volume);
    EXPECT_TRUE(registered());
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore + 1);

    // Without an end there is no time limit.
    idleAt(11000);
    idleAt(12000);
    EXPECT_EQ(shown(), 1);

    events->setTime(12000);
    helper->startEditing(volume, false);
    EXPECT_EQ(watcher->changes, 2);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(helper->getEndTime(), 12500);

    idleAt(12500);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(watcher->changes, 2);
    idleAt(12501);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(watcher->changes, 3);
    EXPECT_FALSE(helper->getEditValue()->hasOriginal());
    EXPECT_FALSE(registered());
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore);

    idleAt(20000);
    EXPECT_EQ(watcher->changes, 3);
}

TEST_F(ValueEditHelperTest, AChangeDuringTheGraceTimeKeepsTheDisplay1000msFromTheChange) {
    helper->startEditing(volume, true);
    events->setTime(12000);
    helper->startEditing(volume, false);
    changeAt(12400, volume, -6.0);
    EXPECT_EQ(helper->getEndTime(), 13400);
    // A change of another parameter is not heard.
    changeAt(12450, pan, 0.5);
    EXPECT_EQ(helper->getEndTime(), 13400);

    idleAt(12501);
    idleAt(13400);
    EXPECT_EQ(shown(), 1);
    idleAt(13401);
    EXPECT_EQ(shown(), 0);

    // After the display ended a change is ignored.
    changeAt(14000, volume, -12.0);
    EXPECT_EQ(helper->getEndTime(), 13400);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(watcher->changes, 3);
}

TEST_F(ValueEditHelperTest, EditValueFollowsTheLatestBegin) {
    volume->setValue(Variant(-3.0), false);
    pan->setValue(Variant(0.25), false);
    events->flush();
    helper->startEditing(volume, true);
    Variant value;
    helper->getEditValue()->getValue(value);
    EXPECT_EQ(value.asDouble(), -3.0);

    helper->startEditing(pan, true);
    EXPECT_EQ(target(), pan);
    helper->getEditValue()->getValue(value);
    EXPECT_EQ(value.asDouble(), 0.25);
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore + 1);  // registered once

    // The earlier parameter is not heard any more.
    events->setTime(11000);
    helper->startEditing(pan, false);
    changeAt(11200, volume, -9.0);
    EXPECT_EQ(helper->getEndTime(), 11500);
    changeAt(11300, pan, 0.0);
    EXPECT_EQ(helper->getEndTime(), 12300);
}

// An end in the idle state arms nothing: the timer is not registered until the next begin.
TEST_F(ValueEditHelperTest, AnEndWithoutBeginWaitsForTheNextBegin) {
    changeAt(10100, volume, -1.0);  // while idle: nothing
    EXPECT_EQ(watcher->changes, 0);
    EXPECT_EQ(helper->getEndTime(), 0);

    helper->startEditing(volume, false);
    EXPECT_EQ(watcher->changes, 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(helper->isEndPending());
    EXPECT_FALSE(registered());
    idleAt(20000);
    EXPECT_EQ(shown(), 1);

    helper->startEditing(volume, true);  // back to editing: no end pending
    EXPECT_FALSE(helper->isEndPending());
    idleAt(30000);
    EXPECT_EQ(shown(), 1);
    helper->startEditing(volume, false);
    idleAt(30501);
    EXPECT_EQ(shown(), 0);
}

TEST_F(ValueEditHelperTest, ACloneWatchesItsOwnTime) {
    helper->startEditing(volume, true);
    events->setTime(11000);
    helper->startEditing(volume, false);

    auto copy = adopt(static_cast<ValueEditHelper*>(helper->clone()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isRegistered());
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore + 2);
    EXPECT_EQ(shown(*copy), 1);
    EXPECT_EQ(copy->getEndTime(), 11500);
    EXPECT_NE(copy->getEditValue(), helper->getEditValue());
    EXPECT_EQ(copy->getEditValue()->getOriginalParameter(), volume);
    EXPECT_EQ(copy->getEditValue()->getController(), copy->asParamObserver());
    EXPECT_EQ(copy->findParameter("editValue"), copy->getEditValue()->asParameter());
    EXPECT_EQ(copy->countParameters(), 1);

    // The original goes; the copy still hears the parameter and ends on its own.
    helper->removeObserver(watcher);
    helper = nullptr;
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore + 1);
    changeAt(11200, volume, -2.0);
    EXPECT_EQ(copy->getEndTime(), 12200);
    idleAt(12201);
    EXPECT_EQ(shown(*copy), 0);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore);

    // A copy made while nothing is watched is not registered either.
    auto idleCopy = adopt(static_cast<ValueEditHelper*>(copy->clone()));
    EXPECT_FALSE(idleCopy->isRegistered());
}

TEST_F(ValueEditHelperTest, GoingWhileRegisteredLeavesTheIdleList) {
    helper->startEditing(volume, true);
    AutoPtr<IParameter> editValue = share(helper->findParameter("editValue"));
    helper->removeObserver(watcher);
    helper = nullptr;
    EXPECT_EQ(GetGUI()->countIdleTasks(), tasksBefore);
    idleAt(20000);
    // An alias that outlives the helper no longer reaches it.
    EXPECT_EQ(editValue->getController(), nullptr);
    EXPECT_FALSE(editValue->isFlag(ParamFlags::kObservedByController));
    changeAt(20100, volume, -4.0);
}

}  // namespace

// The loop sleeps until something wakes it: the helper asks for the pass that ends the display,
// and for none while the edit is open or after the display ended.
TEST_F(ValueEditHelperTest, TheLoopIsWokenForThePassThatEndsTheDisplay) {
    helper->startEditing(volume, true);
    EXPECT_EQ(helper->getNextIdleTime(), IIdleTask::kNoIdleTime) << "editing";
    events->setTime(12000);
    helper->startEditing(volume, false);
    EXPECT_EQ(helper->getNextIdleTime(), 12501);
    changeAt(12100, volume, -3.0);
    EXPECT_EQ(helper->getNextIdleTime(), 13101) << "a change moves the end";
    idleAt(13100);
    EXPECT_EQ(shown(), 1) << "not before the time asked for";
    idleAt(helper->getNextIdleTime());
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(helper->getNextIdleTime(), IIdleTask::kNoIdleTime) << "ended";
}
