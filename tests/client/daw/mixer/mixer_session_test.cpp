// The DAW client's mixer against a host tree built from the built-in model on the in-memory
// network: the page options, the channel groups' counts, the channels' meter ranges, device slot
// focus and its weak references through a rebuild, following the host's focus, and the host
// commands the slots and the surface send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daw_host_session.h"
#include "memory_network.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/identifiers.h"
#include "quorix/params/listparam.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"
#include "quorix/system/messaging.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/focuscomponents.h"
#include "test_text.h"

namespace MixerTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

// One command taken from the network record, cut down to the three strings that identify it.
// Comparing whole vectors of these checks the number and the order of the commands as well as
// their content.
struct Command {
    std::string url;
    std::string category;
    std::string name;
    bool operator==(const Command& other) const {
        return url == other.url && category == other.category && name == other.name;
    }
};

// googletest finds this through the namespace of Command and prints a failed comparison as "{url,
// category, name}" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << "{" << c.url << ", " << c.category << ", " << c.name << "}";
}

// Keeps plain pointers and takes no reference, so the items serve only for identity checks while
// the group that handed them over still exists.
class Collector : public IItemCollector {
public:
    std::vector<IUnknown*> items;
    void add(IUnknown* item, bool) override { items.push_back(item); }
};

// Every test gets its own host and client. A test changes a host parameter, calls deliver() and
// reads the client's tree, or acts on the client and reads the packets recorded in net.sent.
class MixerSessionTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    DAWMixer* mixer = nullptr;

    // buildHost() and connect() return null on success, and the host must exist before the client
    // connects. A fatal failure here skips the test body, but googletest still runs TearDown,
    // which therefore does not touch the mixer pointer.
    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        mixer = client->getMixer();
        ASSERT_NE(mixer, nullptr);
    }
    // Windows go first, while the client is still connected. Some tests open the channel editor,
    // and AnInsertSlotIsFocusedFromTheHostOnlyWithTheChannelEditorOpen begins by relying on it
    // being closed, so no window may outlast its test.
    void TearDown() override {
        if (IWindowManager* windows = GetWindowManager())
            windows->closeAll();
        close();
        terminate();
    }

    // Gives null both when the path names nothing and when the node is of another class than T.
    // Tests use the second case to tell channels, slots and folders apart, so check the result
    // before using it on a path that may be absent.
    template <class T = Component>
    T* at(const char* path) {
        return dynamic_cast<T*>(nativeObjectCast(client->findNodeByPath(String::fromASCII(path))));
    }
    // Looks in the client's tree. fromHost() and textFromHost() look up the same kind of path in
    // the host's tree, so one path names two separate parameter objects, and a change to one
    // reaches the other only through the network.
    IParameter* clientParam(const char* path) { return client->findParameterByPath(String::fromASCII(path)); }
    // Sets a host parameter as the host's own change and delivers it.
    void fromHost(const char* path, const Variant& value) {
        // The assertion below leaves only this helper, not the calling test. With a wrong path the
        // test is marked as failed and runs on without the change.
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(value, true);
        deliver();
    }
    // Sets the parameter from its text form, which suits names, paths and labels. An empty text
    // clears the parameter, and the focus tests use that to take the host's focus away.
    void textFromHost(const char* path, const char* text) {
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->fromString(String::fromUTF8(text), true);
        deliver();
    }
    // Both steps are needed, in this order: the packets change the client's parameters, and the
    // flush then hands out the signals that this left queued. A check made between the two could
    // still see the old state.
    void deliver() {
        net.deliverAll();
        GetSignalHandler()->flush();
    }
    static int32 valueOf(IParameter* parameter) {
        Variant value;
        parameter->getValue(value);
        return value.asInt();
    }
    // A missing parameter is reported without ending the test, since a fatal assertion cannot be
    // used in a function that returns a value. The -1 returned then matches none of the values the
    // tests expect here.
    int32 clientValue(const char* path) {
        IParameter* parameter = clientParam(path);
        EXPECT_NE(parameter, nullptr) << path;
        return parameter ? valueOf(parameter) : -1;
    }
    // The host commands the client sent from index on.
    std::vector<Command> commandsSince(std::size_t index) {
        // Callers note net.sent.size() before they act and pass it as the index, so commands from
        // connecting or from earlier steps are left out.
        std::vector<Command> out;
        for (std::size_t i = index; i < net.sent.size(); i++) {
            // Works on a copy because the data pointer in the packet is overwritten below. The
            // recorded packet stays as it was sent, and the copy lives until the message built on
            // it has been read.
            std::vector<unsigned char> record = net.sent[i];
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            // The size test stands first so that the header of a record too short to hold one is
            // never read. The record holds traffic of both sides, so packets whose sender is not
            // this client are passed over.
            if (record.size() < sizeof(MessagePacket) || packet->header.code != PacketCode::kMJ ||
                packet->header.sender != client->getClientId())
                continue;
            // The payload lies directly behind the packet structure. The pointer is set to that
            // place in the copy, because MessageAttributes reads through it and a pointer stored
            // in a recorded packet does not refer to this buffer.
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            auto message = adopt(new MessageAttributes(*packet));
            // The client sends other messages in the same kind of packet, and only command
            // invocations count here. Tests that must also rule out other traffic compare
            // net.sent.size() as well.
            if (!isMessageID(*message, MessageName::kInvokeCommand))
                continue;
            out.push_back({message->getCString(MessageKey::kUrl, Encoding::kASCII).text(),
                           message->getCString(MessageKey::kCommandCategory, Encoding::kASCII).text(),
                           message->getCString(MessageKey::kCommandName, Encoding::kASCII).text()});
        }
        return out;
    }
    DAWDeviceSlot* slot(const char* path) { return at<DAWDeviceSlot>(path); }
    // Makes the channel current in the client directly, with no focus report from the host. The
    // slot tests need it because the host's surface focus is judged against the inspected channel.
    void inspect(const char* channelPath) {
        mixer->getChannelInspector()->setCurrentChannel(at<DAWChannel>(channelPath));
    }
};

// The request a slot sends to the host when it is focused. The url is left empty here and filled
// in per slot by selectClient(), while category and name are compared literally with what was
// sent.
const Command kSelectClient{"", "Select Client", "{5F3B27A2-91F4-415E-B623-C580347ADEC6}"};

Command selectClient(const char* url) {
    Command command = kSelectClient;
    command.url = url;
    return command;
}

//------------------------------------------------------------------------------------------
// Options
//------------------------------------------------------------------------------------------

TEST(MixerOptionsTest, TheViewModeIsKeptToTheModesOfTheChannelType) {
    using Options = DAWMixer::OptionsComponent;
    // Rows: "Channels", "Inputs", "Outputs", an unknown type; columns: the modes 0 .. 4.
    const int32 expected[4][5] = {
        {0, 1, 1, 3, 4},
        {0, 1, 1, 1, 1},
        {0, 1, 2, 2, 2},
        {0, 1, 2, 3, 4},
    };
    // A mode the type does not offer falls back to one it does. Type 1 with mode 3 gives
    // expected[1][3] = 1, type 2 with mode 4 gives 2, and type 0 only moves mode 2 to 1. The
    // unknown type 3 leaves the mode as it is.
    for (int32 types = 0; types < 4; types++)
        for (int32 mode = 0; mode < 5; mode++)
            EXPECT_EQ(Options::correctViewMode(types, mode), expected[types][mode]) << types << " " << mode;

    // Through the parameters: choosing "Inputs" while "Sends" is shown gives "Inserts" at once.
    auto options = adopt(new Options);
    IParameter* types = options->getParameterByTag(Options::kChannelTypesTag);
    IParameter* mode = options->getParameterByTag(Options::kChannelViewModeTag);
    ASSERT_NE(types, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(types->getName().text(), "channelTypes");
    EXPECT_STREQ(mode->getName().text(), "channelViewMode");
    // The mode has to be set first, while the channel type still allows 3. The change of type
    // alone must then correct it to 1, with no second write to the mode.
    mode->setValue(Variant(int32(3)), true);
    types->setValue(Variant(int32(1)), true);
    Variant value;
    mode->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
}

// A common beginning is not enough: "ch12" starts with the text "ch1", but the next character is
// not a slash, so it is another input. A parent does not lie below its child, and an empty base
// covers nothing.
TEST(MixerPathTest, AHardwarePathCoversItselfAndWhatLiesBelowIt) {
    const struct {
        const char* path;
        const char* base;
        bool below;
    } cases[] = {
        {"hardwaremixer/input/ch1", "hardwaremixer/input/ch1", true},
        {"hardwaremixer/input/ch1/remotefx/slot1", "hardwaremixer/input/ch1", true},
        {"hardwaremixer/input/ch12/remotefx/slot1", "hardwaremixer/input/ch1", false},
        {"hardwaremixer/input/ch12", "hardwaremixer/input/ch1", false},
        {"hardwaremixer/input", "hardwaremixer/input/ch1", false},
        {"hardwaremixer/input/ch1", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPathBelow(String::fromASCII(c.path), String::fromASCII(c.base)), c.below)
            << c.path << " below " << c.base;
}

// The list is read again after each change of a label. With outputs 1, 2 and 4 named, the gap at 3
// ends it after "A" and "B", although "D" is already set. "hasCueMix" turns true with the first
// entry.
TEST_F(MixerSessionTest, TheCueMixListHasTheRouterLabelsUpToTheFirstEmptyOne) {
    DAWMixer::OptionsComponent* options = mixer->getOptions();
    ASSERT_NE(options, nullptr);
    auto* list = nativeCast<ListParam>(options->findParameter("cueMixSlotList"));
    ASSERT_NE(list, nullptr);
    auto entries = [&] {
        std::vector<std::string> out;
        for (int32 i = 0; i < list->countEntries(); i++) {
            Variant value;
            list->getValueAt(value, i);
            out.push_back(toUTF8(value.asString()));
        }
        return out;
    };
    auto hasCueMix = [&] {
        Variant value;
        EXPECT_TRUE(options->getProperty(value, "hasCueMix"));
        return value.asBool();
    };
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(hasCueMix());

    textFromHost("cuemixrouter/output1/label", "A");
    textFromHost("cuemixrouter/output2/label", "B");
    textFromHost("cuemixrouter/output4/label", "D");
    EXPECT_EQ(entries(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(hasCueMix());
    // Filling the gap brings in two entries at once, "C" and the "D" that had been waiting behind
    // it.
    textFromHost("cuemixrouter/output3/label", "C");
    EXPECT_EQ(entries(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

//------------------------------------------------------------------------------------------
// Groups
//------------------------------------------------------------------------------------------

TEST_F(MixerSessionTest, AGroupListsTheChannelsItsCountNames) {
    auto* group = at<DAWChannelGroup>("mixer/channel");
    ASSERT_NE(group, nullptr);
    // Counts the group's change signals. It exists only within this test while the group lives on,
    // so it is taken off the group again at the end.
    struct Watch : public Object {
        int32 changed = 0;
        void notify(ISubject*, const IMessage& message) override {
            if (isMessageID(message, Signals::kChanged))
                changed++;
        }
    };
    auto watch = adopt(new Watch);
    group->addObserver(watch->asObserver());

    // The group holds 384 channels, so a count of 1000 lists 384. The zero in second place checks
    // that the list can be emptied and filled again, and the last row that it shrinks from full
    // size to 2.
    const struct {
        int32 count;
        int32 listed;
    } cases[] = {{5, 5}, {0, 0}, {384, 384}, {1000, 384}, {2, 2}};
    int32 signalled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        fromHost("mixer/channel/count", Variant(c.count));
        EXPECT_EQ(group->countUsed(), c.listed);
        Collector items;
        EXPECT_TRUE(group->getItems(items));
        ASSERT_EQ(int32(items.items.size()), c.listed);
        // An empty collection has no front or back, so the ends are compared only when something
        // is listed. The ends together with the size show that the list starts at the first child
        // and leaves none out.
        if (c.listed > 0) {
            EXPECT_EQ(items.items.front(), group->getChildAt(0));
            EXPECT_EQ(items.items.back(), group->getChildAt(c.listed - 1));
        }
        // The signal belongs to the count, not to the length of the list: going from 384 to 1000
        // still lists 384 channels but must raise the total from 3 to 4.
        EXPECT_EQ(watch->changed, ++signalled) << "list views hear of each count";
    }
    group->removeObserver(watch->asObserver());
}

// All four channels get the same level and the group is ticked once. With a count of 3 the peaks
// of ch1 to ch3 rise, while ch4 stays at zero because the group does not pass the tick on to it.
TEST_F(MixerSessionTest, OnlyTheCountedChannelsTick) {
    fromHost("mixer/channel/count", Variant(int32(3)));
    auto* group = at<DAWChannelGroup>("mixer/channel");
    ASSERT_NE(group, nullptr);
    // A passive animator refreshes its peak from the level on a tick once the hold is over.
    for (int32 n = 1; n <= 4; n++) {
        std::string path = "mixer/channel/ch" + std::to_string(n) + "/level1";
        clientParam(path.c_str())->setNormalized(0.5f, false);
    }
    group->onIdle(10000);
    for (int32 n = 1; n <= 4; n++) {
        std::string path = "mixer/channel/ch" + std::to_string(n) + "/levelhold1";
        EXPECT_EQ(clientParam(path.c_str())->getNormalized() > 0.f, n <= 3) << n;
    }
}

// The peaks follow the levels once per hold (3000 ms after the last refresh, not before); the
// second meter's peak only while the channel is stereo.
TEST_F(MixerSessionTest, AChannelTickRefreshesPeaksOncePerHold) {
    auto* channel = at<DAWChannel>("mixer/channel/ch1");
    ASSERT_NE(channel, nullptr);
    IParameter* levels[2] = {clientParam("mixer/channel/ch1/level1"), clientParam("mixer/channel/ch1/level2")};
    IParameter* peaks[2] = {clientParam("mixer/channel/ch1/levelhold1"), clientParam("mixer/channel/ch1/levelhold2")};
    // Starts from a known mono state, so the second meter has not been refreshed before the step
    // that turns stereo on.
    fromHost("mixer/channel/ch1/stereo", Variant(int64(0)));
    ASSERT_FALSE(channel->isStereo());
    // Each meter keeps its own refresh time. The first refreshes at 10000, so 13000 is exactly
    // 3000 later and too early, and 13001 refreshes it. The second first refreshes at 16001, when
    // the first must still wait until 16002. So at 19002 only the second is due, and at 19003 the
    // first follows.
    const struct {
        int64 now;
        float level;
        bool stereo;
        float peak0;
        float peak1;
    } steps[] = {
        {10000, 0.5f, false, 0.5f, 0.f},  // the first refresh
        {13000, 0.25f, false, 0.5f, 0.f},  // the hold is not over
        {13001, 0.25f, false, 0.25f, 0.f},
        {16001, 0.75f, true, 0.25f, 0.75f},  // the second meter ticks again: its hold is long over
        {16002, 0.75f, true, 0.75f, 0.75f},
        {19002, 0.5f, true, 0.75f, 0.5f},
        {19003, 0.5f, true, 0.5f, 0.5f},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        if (channel->isStereo() != step.stereo)
            fromHost("mixer/channel/ch1/stereo", Variant(int64(step.stereo)));
        // Both levels are written even while the channel is mono. A second peak of zero then
        // proves that its meter was not ticked, not that it had no level to take.
        for (IParameter* level : levels)
            level->setNormalized(step.level, false);
        channel->onIdle(step.now);
        EXPECT_NEAR(peaks[0]->getNormalized(), step.peak0, 1e-4);
        EXPECT_NEAR(peaks[1]->getNormalized(), step.peak1, 1e-4);
    }
}

// The part of the name before the first dot chooses the group, so "input.x.y" gives the input
// group. "focus" and "options" belong to the mixer but are not channel groups, and like unknown or
// empty names they give null.
TEST_F(MixerSessionTest, TheMixerGivesTheListModelOfTheGroupANameBeginsWith) {
    const struct {
        const char* name;
        const char* group;
    } cases[] = {
        {"channel", "mixer/channel"},  {"channel.List", "mixer/channel"}, {"input.x.y", "mixer/input"},
        {"sub", "mixer/sub"},          {"focus", nullptr},                {"options", nullptr},
        {"nothing", nullptr},          {"", nullptr},
    };
    for (const auto& c : cases) {
        IUnknown* model = mixer->getObject(c.name, IChannelItemModel::iid);
        // The cast to the interface matters because its address inside the group object can differ
        // from that of the object itself. A row without a group expects null and looks nothing up.
        IChannelItemModel* expected = c.group ? static_cast<IChannelItemModel*>(at<DAWChannelGroup>(c.group)) : nullptr;
        EXPECT_EQ(model, expected) << c.name;
    }
}

//------------------------------------------------------------------------------------------
// Channels
//------------------------------------------------------------------------------------------

TEST_F(MixerSessionTest, TheMeterRangeFollowsTheChannelsKind) {
    // Type and state together choose the range. An audio track that is armed or monitored shows
    // its input, from -60 to 0 without curve or reduction. An armed instrument track keeps the
    // range of an unarmed track, because its input is not audio.
    const struct {
        const char* channel;
        const char* type;
        const char* armed;  // "recordArmed" or "monitor", null: neither
        float min;
        float max;
        bool curve;
        bool reduction;
        bool inputLevels;
        const char* floorText;
    } cases[] = {
        {"mixer/channel/ch1", "AudioTrack", nullptr, -144.f, 10.f, true, true, false, "-\u221E"},
        {"mixer/channel/ch1", "AudioTrack", "recordArmed", -60.f, 0.f, false, false, true, "-\u221E"},
        {"mixer/channel/ch2", "AudioTrack", "monitor", -60.f, 0.f, false, false, true, "-\u221E"},
        {"mixer/channel/ch3", "InstrumentTrack", "recordArmed", -144.f, 10.f, true, true, false, "-\u221E"},
        {"mixer/sub/ch1", "AudioOutput", nullptr, -60.f, 6.f, false, true, false, "-\u221E"},
        {"mixer/listen/ch1", "AudioListenBus", nullptr, -60.f, 6.f, false, true, false, "-\u221E"},
        {"mixer/input/ch1", "AudioInput", nullptr, -60.f, 0.f, false, true, false, "-\u221E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.type);
        auto* channel = at<DAWChannel>(c.channel);
        ASSERT_NE(channel, nullptr);
        textFromHost((std::string(c.channel) + "/type").c_str(), c.type);
        if (c.armed)
            fromHost((std::string(c.channel) + "/" + c.armed).c_str(), Variant(int32(1)));
        // The reference is kept across the later change of the armed state, so the last check also
        // shows that the same model object is updated in place.
        MeterDisplayModel& model = channel->getMeterModel();
        EXPECT_FLOAT_EQ(model.getMinValue(), c.min);
        EXPECT_FLOAT_EQ(model.getMaxValue(), c.max);
        EXPECT_EQ(model.hasFlag(MeterDisplayModel::kMeterCurveScale), c.curve);
        EXPECT_EQ(model.hasFlag(MeterDisplayModel::kDrawReduction), c.reduction);
        Variant input;
        ASSERT_TRUE(channel->getProperty(input, "shouldShowInputLevels"));
        EXPECT_EQ(input.asBool(), c.inputLevels);
        String text;
        // The lowest value of the range prints as minus infinity instead of a number, whether the
        // range ends at -144 or at -60.
        model.getFormatter().printString(text, Variant(double(c.min)));
        EXPECT_EQ(toUTF8(text), c.floorText);
        if (c.armed)
            fromHost((std::string(c.channel) + "/" + c.armed).c_str(), Variant(int32(0)));
        // Disarming brings an audio track back from -60 to -144. The bus and input rows also have
        // -60 as their minimum, but that is their normal range, so they must stay there.
        EXPECT_FLOAT_EQ(model.getMinValue(), c.min == -60.f && std::string(c.type) == "AudioTrack" ? -144.f : c.min);
    }
}

TEST_F(MixerSessionTest, StereoRaisesTheMeterCountAndThePannerTellsItsType) {
    auto* channel = at<DAWChannel>("mixer/channel/ch1");
    auto* panner = at<DAWChannelPanner>("mixer/channel/ch1/panner");
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(panner, nullptr);
    struct Watch : public Object {
        std::vector<std::string> properties;
        void notify(ISubject*, const IMessage& message) override {
            // A signal without an argument is recorded as an empty string, so it still shows up in
            // the final comparison.
            if (isMessageID(message, Signals::kPropertyChanged))
                properties.push_back(message.getArgCount() > 0 ? toUTF8(message.getArg(0).asString()) : "");
        }
    };
    auto watch = adopt(new Watch);
    panner->addObserver(watch->asObserver());
    auto stereoPan = [&] {
        Variant value;
        EXPECT_TRUE(panner->getProperty(value, "isStereoPan"));
        return value.asBool();
    };
    Variant type;
    ASSERT_TRUE(panner->getProperty(type, "type"));
    EXPECT_EQ(toUTF8(type.asString()), "Channel");  // empty "pannerType"
    // The type alone does not make a stereo panner: "isStereoPan" stays false until the channel is
    // stereo too. The panner therefore has to signal "type" when either of the two changes.
    textFromHost("mixer/channel/ch1/panner/pannerType", "Dual");
    EXPECT_FALSE(stereoPan()) << "a mono channel";

    fromHost("mixer/channel/ch1/stereo", Variant(int32(1)));
    EXPECT_EQ(channel->getMeterModel().getMeterCount(), 2);
    EXPECT_TRUE(stereoPan());
    fromHost("mixer/channel/ch1/stereo", Variant(int32(0)));
    EXPECT_EQ(channel->getMeterModel().getMeterCount(), 1);
    // Going back to mono lowers only the number of meters. The model still reports two channels.
    EXPECT_EQ(channel->getMeterModel().getChannelCount(), 2);
    panner->removeObserver(watch->asObserver());
    // "pannerType" once, each switch of "stereo" once.
    EXPECT_EQ(watch->properties, (std::vector<std::string>{"type", "type", "type"}));
}

//------------------------------------------------------------------------------------------
// Slots
//------------------------------------------------------------------------------------------

TEST_F(MixerSessionTest, AnInsertSlotWaitsForTheHostThenASendSlotTakesTheFocus) {
    // An insert slot and a send slot take the focus in different ways. The insert asks the host
    // and becomes the focused slot only when the host reports it, while the send is focused in the
    // client at once and tells the host afterwards.
    inspect("mixer/channel/ch1");
    DAWDeviceSlot* insert = slot("mixer/channel/ch1/inserts/slot3");
    DAWDeviceSlot* send = slot("mixer/channel/ch1/sends/slot2");
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(send, nullptr);
    DAWSlotInspector* inspector = at<DAWChannel>("mixer/channel/ch1")->getSlotInspector();

    // The host's focus is elsewhere: the client asks for the editor and waits.
    std::size_t before = net.sent.size();
    insert->focus();
    deliver();
    EXPECT_EQ(commandsSince(before), (std::vector<Command>{selectClient("mixer/channel/ch1/inserts/slot3")}));
    // "edit" goes on with the request, but "selected" stays off and no slot is focused while the
    // client waits. Delivering the packets alone does not end the wait, since nothing in this test
    // makes the host report a focus yet.
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot3/edit"), 1);
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot3/selected"), 0);
    EXPECT_TRUE(mixer->isAwaitingHostFocus());
    EXPECT_EQ(mixer->getFocusedSlot(), nullptr);

    // The host reports the slot as its focus while the channel editor is open.
    ASSERT_TRUE(GetWindowManager()->openWindow(DAWSurfaceFocusComponent::kChannelEditorWindow, true));
    // The editor window has to be open before this path arrives, because an insert slot reported
    // without it is not taken over. The report selects the slot, shows it in the inspector and
    // ends the wait.
    textFromHost("surface/focusComponentPath", "mixer/channel/ch1/inserts/slot3");
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot3/selected"), 1);
    EXPECT_EQ(mixer->getFocusedSlot(), insert);
    EXPECT_EQ(inspector->getSlot(), insert);
    EXPECT_FALSE(mixer->isAwaitingHostFocus());

    // A send selects itself at once; the insert is deselected.
    before = net.sent.size();
    send->focus();
    deliver();
    EXPECT_EQ(commandsSince(before), (std::vector<Command>{selectClient("mixer/channel/ch1/sends/slot2")}));
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot3/selected"), 0);
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot3/edit"), 0);
    EXPECT_EQ(clientValue("mixer/channel/ch1/sends/slot2/selected"), 1);
    EXPECT_EQ(mixer->getFocusedSlot(), send);
    EXPECT_EQ(inspector->getSlot(), send);

    // Focusing the selected slot again does nothing; "deselectSlot" clears it.
    before = net.sent.size();
    send->focus();
    EXPECT_TRUE(commandsSince(before).empty());
    Variant result;
    // The returned true means that the mixer knows the method, not that a slot was deselected,
    // which is why the call with nothing focused gives it too.
    EXPECT_TRUE(mixer->invokeMethod(result, Message("deselectSlot")));
    EXPECT_EQ(clientValue("mixer/channel/ch1/sends/slot2/selected"), 0);
    EXPECT_EQ(mixer->getFocusedSlot(), nullptr);
    EXPECT_EQ(inspector->getSlot(), nullptr) << "a send leaves the inspector when deselected";
    EXPECT_TRUE(mixer->invokeMethod(result, Message("deselectSlot"))) << "nothing focused: still true";
}

TEST_F(MixerSessionTest, ASendsFolderThatShrinksDefocusesItsChannelsSlot) {
    inspect("mixer/channel/ch2");
    DAWChannel* channel = at<DAWChannel>("mixer/channel/ch2");
    DAWDeviceSlot* send = slot("mixer/channel/ch2/sends/slot1");
    ASSERT_NE(send, nullptr);
    fromHost("mixer/channel/ch2/sends/count", Variant(int32(4)));
    EXPECT_EQ(clientValue("mixer/channel/ch2/sends/numDevices"), 4);
    send->focus();
    ASSERT_EQ(channel->getSlotInspector()->getSlot(), send);

    fromHost("mixer/channel/ch2/sends/count", Variant(int32(5)));
    EXPECT_EQ(channel->getSlotInspector()->getSlot(), send) << "a rise keeps the slot";
    // Falling from 5 to 2 clears the focus although slot1 still lies within the new count. It is
    // the fall itself that defocuses the slot, not the slot's position.
    fromHost("mixer/channel/ch2/sends/count", Variant(int32(2)));
    EXPECT_EQ(clientValue("mixer/channel/ch2/sends/numDevices"), 2);
    EXPECT_EQ(channel->getSlotInspector()->getSlot(), nullptr);
    EXPECT_EQ(mixer->getFocusedSlot(), nullptr);
    EXPECT_EQ(clientValue("mixer/channel/ch2/sends/slot1/selected"), 0);
}

// The mixer and the channel's slot inspector both refer to a slot they do not own. When the folder
// is replaced its slots go with it, and both references must then read as null.
TEST_F(MixerSessionTest, ARebuildEmptiesTheReferencesToTheFocusedSlot) {
    inspect("mixer/channel/ch1");
    DAWChannel* channel = at<DAWChannel>("mixer/channel/ch1");
    DAWDeviceSlot* send = slot("mixer/channel/ch1/sends/slot1");
    ASSERT_NE(send, nullptr);
    send->focus();
    ASSERT_EQ(mixer->getFocusedSlot(), send);
    ASSERT_EQ(channel->getSlotInspector()->getSlot(), send);

    // A resync that finds the folder of another class makes it anew: the old one and its
    // slots go.
    ASSERT_NE(RemoteComponent::replaceComponent(
                  at<RemoteComponent>("mixer/channel/ch1/sends"),
                  UID{0x6A1B2C3D, 0x4E5F, 0x4A6B, 0x8C, 0x7D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D}),
              nullptr);
    GetSignalHandler()->flush();
    // From here on send points to a slot that is gone, so it may not be used again. The path finds
    // no device slot in the folder of the new class.
    ASSERT_EQ(slot("mixer/channel/ch1/sends/slot1"), nullptr) << "the folder was made anew";

    EXPECT_EQ(mixer->getFocusedSlot(), nullptr);
    EXPECT_EQ(channel->getSlotInspector()->getSlot(), nullptr);
    Variant result;
    // Both calls run with references that are already empty and must simply return. The second has
    // no result to check, so reaching the end of the test is the check.
    EXPECT_TRUE(mixer->invokeMethod(result, Message("deselectSlot")));
    channel->defocusSlot();
}

// Each toggle is set on and then off. A slot's toggle sends on the first change only, which makes
// one command, while a surface toggle sends on both, which makes two.
TEST_F(MixerSessionTest, SlotsSendTheirCommandsOnAPressAndTheSurfaceOnEveryChange) {
    // A slot's "remove" and "show" are pressed as buttons (on, then off): one press is one
    // request. The surface's steps go on every change.
    const struct {
        const char* parameter;
        Command command;
        std::size_t perPress;
    } cases[] = {
        {"mixer/channel/ch1/inserts/slot1/remove", {"mixer/channel/ch1/inserts/slot1", "Device", "Remove"}, 1},
        {"mixer/channel/ch1/sends/slot4/show", {"mixer/channel/ch1/sends/slot4", "Device", "Show"}, 1},
        {"surface/nextPreset", {"surface", "Presets", "Next"}, 2},
        {"surface/prevPreset", {"surface", "Presets", "Previous"}, 2},
        {"surface/nextDevice", {"surface", "Devices", "Next Device in Rack"}, 2},
        {"surface/prevDevice", {"surface", "Devices", "Previous Device in Rack"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        IParameter* toggle = clientParam(c.parameter);
        ASSERT_NE(toggle, nullptr);
        const std::size_t before = net.sent.size();
        toggle->setValue(Variant(int32(1)), true);
        toggle->setValue(Variant(int32(0)), true);
        deliver();
        // Builds the expected list as perPress equal copies of the command, so a missing or an
        // extra one fails the comparison.
        EXPECT_EQ(commandsSince(before), std::vector<Command>(c.perPress, c.command));
        // The command is all that goes: no value packet for the toggle.
        EXPECT_EQ(net.sent.size(), before + c.perPress);
    }
    // Commands of the category "Device" routed to a slot go to the host as well.
    const std::size_t before = net.sent.size();
    DAWDeviceSlot* insert = slot("mixer/channel/ch1/inserts/slot2");
    // The check-only call answers whether the command is handled and must send nothing. Two calls
    // therefore leave a single "Bypass" in the record.
    EXPECT_TRUE(insert->interpretCommand(CommandMsg("Device", "Bypass", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(insert->interpretCommand(CommandMsg("Device", "Bypass")));
    deliver();
    EXPECT_EQ(commandsSince(before),
              (std::vector<Command>{{"mixer/channel/ch1/inserts/slot2", "Device", "Bypass"}}));
}

TEST_F(MixerSessionTest, SlotKindsAreToldApartByTheirParameters) {
    // All of these are the same slot class, and the slots differ in the parameters they carry.
    // Sends and cue mix slots have no device name, and only the slot in the hardware mixer counts
    // as remote FX.
    const struct {
        const char* path;
        bool deviceName;
        bool remoteFX;
    } cases[] = {
        {"mixer/channel/ch1/inserts/slot1", true, false},
        {"mixer/sub/ch1/posts/slot1", true, false},
        {"mixer/channel/ch1/mixfx/slot1", true, false},
        {"mixer/channel/ch1/sends/slot1", false, false},
        {"mixer/channel/ch1/cuemix/slot1", false, false},
        {"hardwaremixer/input/ch1/remotefx/slot1", true, true},
    };
    for (const auto& c : cases) {
        DAWDeviceSlot* found = slot(c.path);
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(found->hasDeviceName(), c.deviceName) << c.path;
        Variant value;
        ASSERT_TRUE(found->getProperty(value, "isRemoteFX"));
        EXPECT_EQ(value.asBool(), c.remoteFX) << c.path;
    }
    // The folder decides which form its slots are shown with. The "posts" folder shares the insert
    // form, while sends, cue mix and remote FX each have their own.
    EXPECT_EQ(at<DAWDeviceFolder>("mixer/channel/ch1/sends")->getFormName(), CString("DAWClient/DAWSendSlot"));
    EXPECT_EQ(at<DAWDeviceFolder>("mixer/channel/ch1/cuemix")->getFormName(), CString("DAWClient/DAWCueMixSlot"));
    EXPECT_EQ(at<DAWDeviceFolder>("mixer/sub/ch1/posts")->getFormName(), CString("DAWClient/DAWInsertSlot"));
    EXPECT_EQ(at<DAWDeviceFolder>("hardwaremixer/input/ch1/remotefx")->getFormName(),
              CString("DAWClient/MorvaneFXSlot"));
}

TEST_F(MixerSessionTest, ASlotsContextMenuRemovesItThroughTheHostExceptOnRemoteFX) {
    const struct {
        const char* path;
        bool offersRemove;
    } cases[] = {
        {"mixer/channel/ch1/inserts/slot1", true},
        {"mixer/channel/ch1/sends/slot1", true},
        {"hardwaremixer/input/ch1/remotefx/slot1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DAWDeviceSlot* found = slot(c.path);
        ASSERT_NE(found, nullptr);
        auto menu = adopt(CreateContextMenu(found->asUnknown()));
        ASSERT_NE(menu, nullptr);
        // The result is the same whether or not an entry was added, so only the number of items
        // tells the two cases apart.
        EXPECT_EQ(found->appendContextMenu(*menu), kNotImplemented);
        ASSERT_EQ(menu->countItems(), c.offersRemove ? 1 : 0);
        if (!c.offersRemove)
            continue;
        ContextMenuItem item;
        ASSERT_TRUE(menu->getItem(item, 0));
        EXPECT_EQ(toUTF8(item.title), "Remove");
        EXPECT_EQ(item.category, CString("Device"));
        EXPECT_EQ(item.name, CString("Remove"));
        // The command is run through the handler stored in the menu item, the way a menu would do
        // it, and not through the slot directly. The url in the sent command then shows that the
        // handler leads to the right slot.
        auto handler = queryInterfacePtr<ICommandHandler>(item.handler);
        ASSERT_NE(handler, nullptr);
        const std::size_t before = net.sent.size();
        EXPECT_TRUE(handler->interpretCommand(CommandMsg(item.category, item.name)));
        deliver();
        EXPECT_EQ(commandsSince(before), (std::vector<Command>{{c.path, "Device", "Remove"}}));
    }
}

//------------------------------------------------------------------------------------------
// Following the host
//------------------------------------------------------------------------------------------

TEST_F(MixerSessionTest, TheInspectorFollowsTheHostsFocusedChannel) {
    ChannelInspector* inspector = mixer->getChannelInspector();
    textFromHost("mixer/focus/path", "mixer/channel/ch3");
    EXPECT_EQ(inspector->getCurrentChannel(), at<DAWChannel>("mixer/channel/ch3"));
    textFromHost("mixer/focus/path", "mixer/sub/ch2");
    EXPECT_EQ(inspector->getCurrentChannel(), at<DAWChannel>("mixer/sub/ch2"));
    // A path to a folder inside a channel does not fall back to that channel, nor does the
    // inspector keep the previous one. It ends up with no current channel.
    textFromHost("mixer/focus/path", "mixer/channel/ch3/inserts");  // no channel
    EXPECT_EQ(inspector->getCurrentChannel(), nullptr);
    // Sets a channel again first, so that the empty path that follows has something to clear.
    textFromHost("mixer/focus/path", "mixer/channel/ch3");
    textFromHost("mixer/focus/path", "");
    EXPECT_EQ(inspector->getCurrentChannel(), nullptr);
}

TEST_F(MixerSessionTest, TheSurfaceFocusShowsTheHostsDeviceInTheInspectedChannel) {
    inspect("mixer/channel/ch1");
    DAWSlotInspector* inspector = at<DAWChannel>("mixer/channel/ch1")->getSlotInspector();
    DAWDeviceSlot* send = slot("mixer/channel/ch1/sends/slot1");

    // The inspected channel itself: macro controls unless the editor is the overview.
    const struct {
        const char* editor;
        bool macro;
    } editors[] = {{"Overview", false}, {"Macros", true}, {"", true}, {"Overview", false}};
    for (const auto& e : editors) {
        // The editor is set before the path, so it is already known when the focus arrives.
        // Clearing the path at the end of each round makes the same path a real change in the next
        // one, and the last row checks that macro controls are also switched off again.
        textFromHost("surface/focusComponentEditor", e.editor);
        textFromHost("surface/focusComponentPath", "mixer/channel/ch1");
        EXPECT_EQ(inspector->isMacroControls(), e.macro) << e.editor;
        EXPECT_EQ(inspector->getSlot(), nullptr);
        textFromHost("surface/focusComponentPath", "");
    }

    // A shown send stays while the host focuses another send of the channel.
    send->focus();
    ASSERT_EQ(inspector->getSlot(), send);
    textFromHost("surface/focusComponentPath", "mixer/channel/ch1/sends/slot3");
    EXPECT_EQ(inspector->getSlot(), send);
    EXPECT_EQ(mixer->getFocusedSlot(), send);

    // ... and while the host focuses a slot of another channel.
    textFromHost("surface/focusComponentPath", "mixer/channel/ch2/inserts/slot1");
    EXPECT_EQ(inspector->getSlot(), send);

    // Without a shown send, a slot of another channel clears the inspector and deselects the
    // focused slot.
    mixer->deselectSlot();
    textFromHost("surface/focusComponentEditor", "Macros");
    textFromHost("surface/focusComponentPath", "mixer/channel/ch1");
    ASSERT_TRUE(inspector->isMacroControls());
    // This send belongs to ch2, which is not the inspected channel, so focusing it changes the
    // mixer's focused slot but not the inspector. The host's move to a slot in ch3 then has two
    // things to clear: the macro controls of ch1 and the selection in ch2.
    DAWDeviceSlot* otherSend = slot("mixer/channel/ch2/sends/slot1");
    otherSend->focus();
    ASSERT_EQ(mixer->getFocusedSlot(), otherSend);
    textFromHost("surface/focusComponentPath", "mixer/channel/ch3/inserts/slot1");
    EXPECT_EQ(inspector->getSlot(), nullptr);
    EXPECT_FALSE(inspector->isMacroControls());
    EXPECT_EQ(mixer->getFocusedSlot(), nullptr);
    EXPECT_EQ(clientValue("mixer/channel/ch2/sends/slot1/selected"), 0);
}

TEST_F(MixerSessionTest, AnInsertSlotIsFocusedFromTheHostOnlyWithTheChannelEditorOpen) {
    inspect("mixer/channel/ch1");
    DAWSlotInspector* inspector = at<DAWChannel>("mixer/channel/ch1")->getSlotInspector();
    textFromHost("surface/focusComponentPath", "mixer/channel/ch1/inserts/slot2");
    EXPECT_EQ(inspector->getSlot(), nullptr) << "no channel editor";
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot2/selected"), 0);

    ASSERT_TRUE(GetWindowManager()->openWindow(DAWSurfaceFocusComponent::kChannelEditorWindow, true));
    // Names slot1 and not slot2 again, because slot2 is still the reported path from before the
    // window was opened, and only a different path is a change.
    textFromHost("surface/focusComponentPath", "mixer/channel/ch1/inserts/slot1");
    EXPECT_EQ(inspector->getSlot(), slot("mixer/channel/ch1/inserts/slot1"));
    EXPECT_EQ(clientValue("mixer/channel/ch1/inserts/slot1/selected"), 1);

    // A path that names nothing takes insert slots out of the inspectors.
    textFromHost("surface/focusComponentPath", "mixer/nothing");
    EXPECT_EQ(inspector->getSlot(), nullptr);
}

TEST_F(MixerSessionTest, ARemoteFXSlotBelongsToTheChannelWhoseInputItIs) {
    inspect("mixer/channel/ch1");
    DAWSlotInspector* inspector = at<DAWChannel>("mixer/channel/ch1")->getSlotInspector();
    ASSERT_TRUE(GetWindowManager()->openWindow(DAWSurfaceFocusComponent::kChannelEditorWindow, true));
    // This path ties the mixer channel to a hardware input. Through it a remote FX slot, which
    // lies outside the channel's own part of the tree, can still belong to the channel.
    textFromHost("mixer/channel/ch1/hardwarePath", "hardwaremixer/input/ch1");
    EXPECT_EQ(at<DAWChannel>("mixer/channel/ch1")->findHardwareChannel(), at<DAWHardwareChannel>("hardwaremixer/input/ch1"));

    // Another input whose path begins with the same text is not this channel's.
    DAWDeviceSlot* other = slot("hardwaremixer/input/ch12/remotefx/slot1");
    // The slot exists and the channel editor is open, so only the owner of the path can keep it
    // out of the inspector: "ch12" merely begins like the "ch1" set above.
    textFromHost("surface/focusComponentPath", "hardwaremixer/input/ch12/remotefx/slot1");
    EXPECT_EQ(inspector->getSlot(), nullptr);
    EXPECT_NE(mixer->getFocusedSlot(), other);

    DAWDeviceSlot* own = slot("hardwaremixer/input/ch1/remotefx/slot1");
    textFromHost("surface/focusComponentPath", "hardwaremixer/input/ch1/remotefx/slot1");
    EXPECT_EQ(inspector->getSlot(), own);
    EXPECT_EQ(mixer->getFocusedSlot(), own);
}

}  // namespace MixerTests
