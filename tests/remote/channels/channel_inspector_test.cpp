// The channel inspector over a group of three channels: the current channel through the list,
// the toggles, the commands, the property, the channels' selection, and the named objects.
#include "channel_fixture.h"

#include "quorix/channels/channelinspector.h"
#include "quorix/params/listparam.h"
#include "quorix/system/messaging.h"

namespace Quorix::Test {
namespace {

// Adds an inspector to the group of channels. The tests identify channels by their index in the
// vector, which is also their order in the inspector because SetUp adds them in that order.
class ChannelInspectorTest : public ChannelGroupFixture {
protected:
    AutoPtr<ChannelInspector> inspector;

    void SetUp() override {
        // The channels come first because initialising the group binds their parameters, and the
        // inspector is then given channels that are ready for use.
        makeChannels(3);
        inspector = adopt(new ChannelInspector(String::fromASCII("ChannelInspector")));
        for (TestChannel* channel : channels)
            inspector->addChannel(channel);
        GetSignalHandler()->flush();  // the list's announcements of its new entries
    }
    void TearDown() override {
        // The inspector goes before the group is terminated, since it observes the group's
        // channels.
        inspector = nullptr;
        ChannelGroupFixture::TearDown();
    }

    IParameter* focusList() const { return inspector->findParameter("focusChannel"); }
    // Gives -1 both for no current channel and for one outside the vector, so the test with an
    // extra channel compares pointers instead.
    int current() const {
        for (size_t i = 0; i < channels.size(); i++)
            if (inspector->getCurrentChannel() == channels[i])
                return int(i);
        return -1;
    }
    // Each toggle is on exactly for the current channel.
    void expectToggles() const {
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(intValue(inspector->getFocusToggle(i)), i == current() ? 1 : 0) << i;
    }
};

TEST_F(ChannelInspectorTest, MakesItsParametersAndOneToggleForEachChannel) {
    // The inspector's own three parameters come first, so the toggle of channel i is at index 3 +
    // i. A toggle's name joins "focus", the group's name and the channel's short name, here the
    // prefix "Ch" and its number.
    const char* names[] = {"focusChannel",     "previousChannel",  "nextChannel",
                           "focus.input.Ch 1", "focus.input.Ch 2", "focus.input.Ch 3"};
    ASSERT_EQ(inspector->countParameters(), 6);
    for (int32 i = 0; i < 6; i++)
        EXPECT_STREQ(inspector->getParameterAt(i)->getName().text(), names[i]);
    EXPECT_EQ(inspector->getParameterAt(3)->getTag(), ChannelInspector::kFocusToggleTag);
    EXPECT_EQ(inspector->countChannels(), 3);
    EXPECT_EQ(inspector->channelAt(2), channels[2]);
    EXPECT_EQ(inspector->channelAt(3), nullptr);
    Variant value;
    // The returned bool says whether the property is known; the answer itself is in the value.
    ASSERT_TRUE(inspector->getProperty(value, "hasChannel"));
    EXPECT_FALSE(value.asBool());
    ASSERT_TRUE(inspector->getProperty(value, "numChannels"));
    EXPECT_EQ(value.asInt(), 3);
    expectToggles();
}

TEST_F(ChannelInspectorTest, PreviousAndNextStepWithinTheList) {
    struct Case {
        int from;  // -1: no current channel
        const char* command;
        int to;
    };
    // With no current channel "Next" counts from -1 and arrives at 0. At either end the command
    // still returns true but the channel stays the same.
    const Case cases[] = {
        {-1, "Next", 0},    {0, "Next", 1},     {2, "Next", 2},  // the list bounds the index
        {0, "Previous", 0}, {2, "Previous", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + c.command);
        inspector->setCurrentChannel(c.from >= 0 ? channels[size_t(c.from)] : nullptr);
        EXPECT_TRUE(inspector->checkCommandCategory(CommandMsg("Channel", c.command)));
        // A check reports that the command can be handled without carrying it out, even on the
        // last channel, where "Next" would not move.
        EXPECT_TRUE(
            inspector->interpretCommand(CommandMsg("Channel", c.command, nullptr, CommandMsg::kCheckOnly)));
        EXPECT_EQ(current(), c.from);  // only asked
        EXPECT_TRUE(inspector->interpretCommand(CommandMsg("Channel", c.command)));
        EXPECT_EQ(current(), c.to);
        EXPECT_TRUE(channels[size_t(c.to)]->isSelected());
        expectToggles();
    }
    // A foreign category is refused by the category check, an unknown name within "Channel" by the
    // interpreter.
    EXPECT_FALSE(inspector->checkCommandCategory(CommandMsg("Transport", "Start")));
    EXPECT_FALSE(inspector->interpretCommand(CommandMsg("Channel", "Solo")));
}

TEST_F(ChannelInspectorTest, TheListTheTogglesAndTheSelectionChooseTheCurrentChannel) {
    MessageRecorder recorder;
    inspector->addObserver(&recorder);

    // The list: the channel becomes current and is selected.
    focusList()->setValue(Variant(int32(1)), true);
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(channels[1]->isSelected());
    expectToggles();
    EXPECT_EQ(recorder.count("propertyChanged"), 1);

    // A toggle switched on by the user.
    inspector->getFocusToggle(2)->setValue(Variant(int32(1)), true);
    EXPECT_EQ(current(), 2);
    expectToggles();

    // Switched off by the user: it stays on.
    inspector->getFocusToggle(2)->setValue(Variant(int32(0)), true);
    EXPECT_EQ(current(), 2);
    expectToggles();

    // A channel selected elsewhere.
    channels[0]->select();
    EXPECT_EQ(current(), 0);
    expectToggles();

    // The same channel again: no announcement.
    recorder.entries.clear();
    inspector->setCurrentChannel(channels[0]);
    EXPECT_EQ(recorder.count("propertyChanged"), 0);
    // Having no channel is a state of its own, so leaving a channel for null is announced once.
    inspector->setCurrentChannel(nullptr);
    EXPECT_EQ(current(), -1);
    expectToggles();
    EXPECT_EQ(recorder.count("propertyChanged"), 1);
    // The recorder is a local and has to be removed before it goes out of scope, as the inspector
    // lives until TearDown.
    inspector->removeObserver(&recorder);
}

TEST_F(ChannelInspectorTest, TheFocusChannelPropertyTakesAShortName) {
    struct Case {
        const char* name;
        int to;
    };
    // The cases build on each other. "Ch 2" leads to index 1; "Ch 9" is unknown and "ch 3" differs
    // in case, so both leave it there; "Ch 3" then leads to 2. The property is accepted with true
    // even when no channel matches.
    const Case cases[] = {{"Ch 2", 1}, {"Ch 9", 1}, {"ch 3", 1}, {"Ch 3", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(inspector->setProperty("focusChannel", Variant(String::fromASCII(c.name))));
        EXPECT_EQ(current(), c.to);
        expectToggles();
    }
    EXPECT_FALSE(inspector->setProperty("numChannels", Variant(int32(1))));
}

TEST_F(ChannelInspectorTest, NamedObjectsAreTheCurrentChannelAndTheChannelsByIndex) {
    // An ordinary child, to show that names other than those of channels are looked up among the
    // child components.
    inspector->addChild(adopt(new Component(String::fromASCII("details"))));
    EXPECT_EQ(inspector->getObject("focusChannel", IUnknown::iid), nullptr);
    inspector->setCurrentChannel(channels[1]);
    struct Case {
        const char* name;
        Object* expected;
    };
    // The number is an index from zero, not part of a channel's name: "ch2" gives the third
    // channel, which is itself named "ch3", while "ch3" is past the end. The long number does not
    // fit 32 bits and must give null instead of wrapping round to a valid index.
    const Case cases[] = {
        {"focusChannel", channels[1]},
        {"ch0", channels[0]},
        {"ch2", channels[2]},
        {"ch3", nullptr},
        {"ch", nullptr},
        {"ch99999999999", nullptr},
        {"details", inspector->findChildComponent(String::fromASCII("details"))},
        {"missing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativeObjectCast(inspector->getObject(c.name, IUnknown::iid)), c.expected) << c.name;
}

TEST_F(ChannelInspectorTest, ANameChangeMakesTheListSignal) {
    MessageRecorder recorder;
    queryInterfacePtr<ISubject>(focusList())->addObserver(&recorder);
    // Changes a channel that is not current, since the list shows the names of all its channels.
    // One change of label must give one signal.
    channels[2]->setLabel("Vocals");
    GetSignalHandler()->flush();  // a parameter's signals raised by others arrive from the event loop
    EXPECT_EQ(recorder.count("changed"), 1);
    queryInterfacePtr<ISubject>(focusList())->removeObserver(&recorder);
}

TEST_F(ChannelInspectorTest, AChannelThatWasNotAddedIsCurrentWithoutAToggle) {
    auto extra = adopt(new TestChannel(String::fromASCII("extra")));
    // This channel is outside the group, so the test has to initialise and terminate it itself.
    ASSERT_EQ(extra->initialize(nullptr), kResultOk);
    // Switches a toggle on first, so the zeros checked below show that it was switched off again.
    inspector->setCurrentChannel(channels[1]);
    inspector->setCurrentChannel(extra.get());
    EXPECT_EQ(inspector->getCurrentChannel(), extra.get());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(intValue(inspector->getFocusToggle(i)), 0) << i;
    extra->terminate();
}

TEST_F(ChannelInspectorTest, GoingAwayStopsObservingTheChannels) {
    inspector->setCurrentChannel(channels[0]);
    // Had the inspector stayed registered with the channels, the select() below would call into a
    // destroyed object.
    inspector = nullptr;
    // The channels live on; their selection reaches no inspector any more.
    channels[2]->select();
    EXPECT_TRUE(channels[2]->isSelected());
}

}  // namespace
}  // namespace Quorix::Test
