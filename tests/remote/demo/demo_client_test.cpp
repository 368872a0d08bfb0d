// The demo host with a DAW client root subscribed to it, on the in-memory network with its
// manual clock: the advised commands as the client receives them and what each does, the time
// context on both sides and the transport's bars and beats while playing, the progress and the
// dialog round trips, a stranger's answer to the dialog, and the devices: what the client sees of
// them, a removal pressed on the client, and the host's focus following an editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "memory_network.h"
#include "protocol_peer.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/startup.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/paramcodec.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/daw/mixer/deviceslots.h"
#include "tessaly/daw/remotedialog.h"
#include "tessaly/show/arrangementcomponent.h"
#include "test_text.h"

namespace DemoClientTests {

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::ProtocolPeer;
using Quorix::Test::toUTF8;

constexpr int64 kClockStart = 50000;  // ms on the manual clock when the demo is made

// The defaulted comparison covers all three texts, so two vectors of these are equal only with the
// same commands in the same order.
struct Advised {
    std::string category, name, title;
    bool operator==(const Advised&) const = default;
};

// Counts the advised-commands messages and keeps what the client read of them.
class AdvisedClient : public DAWClientComponent {
public:
    // Goes up with each message, also when the message brings the same list again, so a repeated
    // one can't hide behind an unchanged command list.
    int32 adviseCount = 0;
    std::vector<Advised> commands;

    // The base class reads the message first, because getAdvisedCommands() is what the copy is
    // taken from. The copy is rebuilt and not appended to, so it holds the client's list after the
    // latest message.
    void adviseCommands(const MessageAttributes* message) override {
        adviseCount++;
        DAWClientComponent::adviseCommands(message);
        commands.clear();
        for (const AdvisedCommand& command : getAdvisedCommands())
            commands.push_back({toUTF8(command.category), toUTF8(command.name), toUTF8(command.title)});
    }
};

// Keeps the answers to its dialog.
class AnsweredDemo : public DAWDemoComponent {
public:
    // One entry for each answer the host took, in the order they came. An answer the host refused
    // shows as a missing entry.
    std::vector<int32> answers;

protected:
    void onDialogAnswered(int32 result) override { answers.push_back(result); }
};

// Every test starts with a client that is already subscribed and has received what the host sent
// in return. The tests change one side, deliver the packets and then read the other side.
class DemoClientTest : public ::testing::Test {
protected:
    // Declared before the demo and the client, so it is destroyed after them.
    MemoryNetwork net;
    AutoPtr<AnsweredDemo> demo;
    AutoPtr<AdvisedClient> client;

    void SetUp() override {
        ASSERT_TRUE(runInitializers());
        // Set before the demo is made, so that no time the demo takes at its start comes from an
        // earlier clock value.
        net.now = kClockStart;
        demo = adopt(new AnsweredDemo);
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        ASSERT_NE(demo->getServerId(), 0u);
        // Signals left over from making and initializing the demo are handed out before a client
        // exists, so they are not mixed with what the subscription brings.
        GetSignalHandler()->flush();
        client = adopt(new AdvisedClient);
        GetSignalHandler()->flush();
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        // The subscription is complete only once the packets are delivered, which is why the
        // checks for it follow deliverAll().
        client->subscribe(demo->getServerId(), 0);
        net.deliverAll();
        ASSERT_TRUE(demo->isSubscribed(client->getClientId()));
        // The helpers below use the transport and the dialog without a null check, so a missing
        // one has to stop the test here.
        ASSERT_NE(client->getTransport(), nullptr);
        ASSERT_NE(client->getDialog(), nullptr);
    }
    // The order matters: the client leaves while the demo can still receive it, both are
    // terminated, and pending signals are flushed while the two objects still exist. Only then are
    // the references dropped, with a second flush for what that announces, before the library
    // itself is shut down.
    void TearDown() override {
        client->unsubscribe(true);
        net.deliverAll();
        client->terminate();
        demo->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        demo = nullptr;
        GetSignalHandler()->flush();
        terminate();
    }

    // The clock moves on by the demo's ticks, each delivered.
    void run(int64 milliseconds) {
        // Time moves in whole ticks only: a duration that is no multiple of kTickPeriod is rounded
        // up to the next tick, and zero does nothing.
        for (int64 passed = 0; passed < milliseconds; passed += DAWDemoComponent::kTickPeriod) {
            net.advance(DAWDemoComponent::kTickPeriod);
            // The demo's idle pass is called directly with the network's clock, after the clock
            // moved and before the delivery, so what the demo sends in a tick reaches the client
            // in that same tick.
            demo->onIdle(net.now);
            net.deliverAll();
        }
    }
    // Looks the parameter up on the demo itself, so a value set through it acts on the host
    // without crossing the network. What follows from it reaches the client only with the next
    // delivery. The check is a non-fatal one because a fatal one can't be used in a function that
    // returns a value.
    IParameter* hostTransport(const char* name) {
        auto* transport = dynamic_cast<Component*>(demo->findNodeByPath(String::fromASCII("transport")));
        IParameter* found = transport ? transport->findParameter(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Reads the client's copy of the dialog state, so a change on the host shows here only after
    // net.deliverAll().
    int64 dialogValue(const char* name) {
        Variant value;
        client->getDialog()->findParameter(name)->getValue(value);
        return value.asLargeInt();
    }
    std::string dialogText(const char* name) {
        String text;
        client->getDialog()->findParameter(name)->toString(text);
        return toUTF8(text);
    }
    std::string clientTime(const char* name) {
        String text;
        client->getTransport()->findParameter(name)->toString(text);
        return toUTF8(text);
    }
    // Builds the message by hand instead of picking from the client's list, so that commands the
    // host never advised can be sent too. The packets are delivered before it returns, and the
    // caller can check the host at once.
    void invoke(const char* category, const char* name) {
        MessageAttributes message(MessageName::kInvokeCommand);
        message.setCString(MessageKey::kCommandCategory, category, Encoding::kASCII);
        message.setCString(MessageKey::kCommandName, name, Encoding::kASCII);
        ASSERT_EQ(client->sendMessage(message, PacketCode::kMJ), kResultOk);
        net.deliverAll();
    }
    // Sends the result directly, without the buttons of the client's dialog, which makes results
    // such as 2 or -1 possible. It also works with no dialog open.
    void confirm(int32 result) {
        MessageAttributes message(MessageName::kConfirmDialog);
        message.setInt(RemoteDialogComponent::kDialogResultKey, result);
        ASSERT_EQ(client->sendMessage(message, PacketCode::kMJ), kResultOk);
        net.deliverAll();
    }
};

// The two contexts agree on every setting and segment the host sends.
void expectSameContext(const MediaTimeContext& host, const MediaTimeContext& client) {
    EXPECT_EQ(client.getSampleRate(), host.getSampleRate());
    EXPECT_EQ(client.getNominalSampleRate(), host.getNominalSampleRate());
    EXPECT_EQ(client.getFrameType(), host.getFrameType());
    EXPECT_EQ(client.getTimeOffset(), host.getTimeOffset());
    EXPECT_EQ(client.getFrameOffset(), host.getFrameOffset());
    EXPECT_EQ(client.getBarOffset(), host.getBarOffset());
    TempoSegmentInfo a, b;
    // Declared outside the loop because its final value is needed: it is then the host's number of
    // segments. With one segment on the host it ends at 1, and the client must have nothing at
    // index 1.
    int32 i = 0;
    for (; host.getTempoSegment(a, i); i++) {
        // A fatal failure leaves only this helper, not the test that called it; it keeps the lines
        // below from comparing a segment that was not filled in.
        ASSERT_TRUE(client.getTempoSegment(b, i)) << "tempo segment " << i;
        EXPECT_DOUBLE_EQ(b.tempo, a.tempo);
        EXPECT_DOUBLE_EQ(b.start, a.start);
    }
    EXPECT_FALSE(client.getTempoSegment(b, i)) << "no tempo segment beyond the host's";
    TimeSignature x, y;
    double from = 0.0, to = 0.0;
    // The same walk for the signatures, where the start of each segment comes back in a variable
    // of its own and is compared along with the signature.
    for (i = 0; host.getTimeSignatureSegment(x, from, i); i++) {
        ASSERT_TRUE(client.getTimeSignatureSegment(y, to, i)) << "signature segment " << i;
        EXPECT_EQ(y.numerator, x.numerator);
        EXPECT_EQ(y.denominator, x.denominator);
        EXPECT_DOUBLE_EQ(to, from);
    }
    EXPECT_FALSE(client.getTimeSignatureSegment(y, to, i)) << "no signature segment beyond the host's";
}

// The bars and beats of a "bars.beats.sixteenths.ticks" text.
// "bars.beats" of a musical time text ("00003.02.01.00" gives "3.2").
std::string barsAndBeats(const std::string& text) {
    unsigned bars = 0, beats = 0;
    // A text that doesn't begin with two numbers comes back whole, so that the failed comparison
    // shows what the client displayed.
    if (std::sscanf(text.c_str(), "%u.%u", &bars, &beats) != 2)
        return text;
    return std::to_string(bars) + "." + std::to_string(beats);
}

//------------------------------------------------------------------------------------------
// Advised commands
//------------------------------------------------------------------------------------------

TEST_F(DemoClientTest, TheClientReceivesTheAdvisedCommandsOnceInTheirOrder) {
    EXPECT_EQ(client->adviseCount, 1);
    const std::vector<Advised> expected = {{"Transport", "Start", "Start"},
                                           {"Transport", "Stop", "Stop"},
                                           {"Transport", "Record", "Record"},
                                           {"Transport", "Return to Zero", "Return to Zero"}};
    EXPECT_EQ(client->commands, expected);
}

// Every advised command does what it says when the client invokes it; others do nothing.
TEST_F(DemoClientTest, EachAdvisedCommandIsCarriedOutByTheHost) {
    // What the demo is doing before the command, and what is expected right after it. With
    // atZeroAfter false the position must be exactly what it was, not merely different from zero.
    struct Case {
        const char* category;
        const char* name;
        bool playingBefore;
        bool playingAfter;
        bool atZeroAfter;
    };
    // The rows run on one demo. Each sets only the play state and lets 1000 ms pass, so the
    // position carries over from row to row.
    const Case cases[] = {
        {"Transport", "Start", false, true, false},
        {"Transport", "Record", false, true, false},
        {"Transport", "Stop", true, false, false},
        {"Transport", "Return to Zero", false, false, true},
        {"Transport", "Return to Zero", true, true, true},
        {"Transport", "Rewind", true, true, false},  // not advised
        {"Edit", "Start", false, false, false},      // another category
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "/" + c.name + (c.playingBefore ? " playing" : " stopped"));
        // The state is set on the host's own parameters, so that the command under test is the
        // only thing that comes from the client.
        hostTransport(c.playingBefore ? "start" : "stop")->setValue(Variant(int64(1)), true);
        net.deliverAll();
        run(1000);
        ASSERT_EQ(demo->isPlaying(), c.playingBefore);
        // Position and command are not separated by a tick: invoke() delivers packets but doesn't
        // move the clock. So the position can be compared exactly, even while playing.
        const double before = demo->getPosition().getSeconds();
        invoke(c.category, c.name);
        EXPECT_EQ(demo->isPlaying(), c.playingAfter);
        if (c.atZeroAfter)
            EXPECT_EQ(demo->getPosition().getSeconds(), 0.0);
        else
            EXPECT_EQ(demo->getPosition().getSeconds(), before);
    }
}

//------------------------------------------------------------------------------------------
// Time context and transport
//------------------------------------------------------------------------------------------

TEST_F(DemoClientTest, TheTimeContextIsTheSameOnBothSidesAndFollowsTempoAndSignature) {
    // A reference to the demo's own context, so the checks in the loop below see each change
    // without fetching it again.
    const MediaTimeContext& host = *demo->getPosition().getContext();
    // The tempo is held as seconds per quarter note, not as beats per minute: 60 / 120 = 0.5.
    EXPECT_DOUBLE_EQ(host.getTempo(0.0), 0.5) << "120 quarters a minute";
    EXPECT_EQ(host.getTimeSignature(0.0).numerator, 4);
    EXPECT_EQ(host.getTimeSignature(0.0).denominator, 4);
    expectSameContext(host, client->getTimeContext());

    struct Change {
        const char* parameter;
        Variant value;
        double secondsPerQuarter;
        int32 numerator, denominator;
    };
    // The changes add up, each row expecting what the earlier ones left: the signature rows keep
    // the tempo of 90, and the last row keeps 7/8 while the tempo goes to 240, which is 60 / 240 =
    // 0.25 seconds.
    const Change changes[] = {
        {"tempo", Variant(90.0), 60.0 / 90.0, 4, 4},
        {"timeSignatureNum", Variant(int64(7)), 60.0 / 90.0, 7, 4},
        {"timeSignatureDenom", Variant(int64(2)), 60.0 / 90.0, 7, 8},  // the list's third entry
        {"tempo", Variant(240.0), 0.25, 7, 8},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.parameter);
        hostTransport(change.parameter)->setValue(change.value, true);
        net.deliverAll();
        EXPECT_DOUBLE_EQ(host.getTempo(0.0), change.secondsPerQuarter);
        EXPECT_EQ(host.getTimeSignature(0.0).numerator, change.numerator);
        EXPECT_EQ(host.getTimeSignature(0.0).denominator, change.denominator);
        // The whole context is compared after each change, so a packet that updates the tempo but
        // disturbs the signature, or the reverse, is noticed as well.
        expectSameContext(host, client->getTimeContext());
    }
}

// The demo's lyrics reach the client as the host streams them (a whole list, then records
// appended): one source of lyrics events in seconds after every packet, the last holding every
// line of the song; a new tempo brings them again at its seconds. While playing, the line sung
// follows the song position.
TEST_F(DemoClientTest, TheLyricsFollowTheHostsListsAndTheSongPosition) {
    ArrangementTransport& adapter = client->getArrangement()->getTransportAdapter();
    DAWLyricsregionList* source = adapter.getLyricsSource();
    ASSERT_NE(source, nullptr);
    const LyricsEventList& lyrics = source->getLyrics();
    // Fatal, because the first event and the line at index 9 are used below without another check.
    ASSERT_EQ(lyrics.count(), 88);
    int32 index = 0;
    for (auto* event = lyrics.getFirstEvent(); event; event = TimeEventList::nextEvent(event), index++) {
        // A line lasts 4 quarters of 0.5 seconds, so the line at index 3 starts at 6 seconds and
        // the last, at index 87, at 174.
        EXPECT_EQ(event->getStartTime(), 2.0 * index) << "4 quarter notes at 120 per minute";
        // The IDs count from 1 while the index counts from 0.
        EXPECT_EQ(event->getID(), index + 1);
    }
    auto* first = static_cast<LyricsEvent*>(lyrics.getFirstEvent());
    EXPECT_EQ(toUTF8(first->getText()), "The lights come up in an empty room");
    EXPECT_EQ(adapter.getLines().size(), 88u);
    EXPECT_EQ(adapter.getLines()[9].paragraph, true) << "after the first empty line";
    EXPECT_FALSE(client->getDataModel().hasCutNotes()) << "the demo's lyrics are kept whole";

    hostTransport("tempo")->setValue(Variant(60.0), true);
    net.deliverAll();
    // The new tempo brings a new list and doesn't move the events of the old one, so the source
    // must be fetched from the adapter again after a change.
    ASSERT_NE(adapter.getLyricsSource(), source);
    EXPECT_EQ(adapter.getLyricsSource()->getLyrics().count(), 88);
    EXPECT_EQ(adapter.getLyricsSource()->getLyrics().getLastEvent()->getStartTime(), 4.0 * 87);

    Variant line;
    // Nothing has played yet: at the start of the song the first line already counts as the
    // current one.
    ASSERT_TRUE(client->getProperty(line, "lyricLine"));
    EXPECT_EQ(toUTF8(line.asString()), "The lights come up in an empty room");
    hostTransport("start")->setValue(Variant(int64(1)), true);
    net.deliverAll();
    // At 4 seconds a line the starts are 0, 4, 8 and 12. After 8.1 seconds the third line is the
    // current one and the fourth the next.
    run(8100);  // past the third line at 8 seconds
    ASSERT_TRUE(client->getProperty(line, "lyricLine"));
    EXPECT_EQ(toUTF8(line.asString()), "I set the faders one by one");
    ASSERT_TRUE(client->getProperty(line, "nextLyricLine"));
    EXPECT_EQ(toUTF8(line.asString()), "And wait for the song to flower");
}

// Played from the start, the client's transport shows the host's bars and beats, and its
// musical time is the host's position in quarters.
TEST_F(DemoClientTest, TheClientTransportShowsBarsAndBeatsMovingWhilePlaying) {
    struct Setting {
        double bpm;
        int64 numerator;
        int64 denominatorEntry;  // "2", "4", "8", ...
        // The times count from the start of playing, not from the step before.
        std::vector<std::pair<int64, std::string>> steps;  // ms played in all, bars.beats
    };
    // At 120 in 4/4 a beat lasts 500 ms and a bar 2000, so 4500 ms is two bars and one beat:
    // "3.2". At 60 in 3/4 a bar lasts 3000 ms, and 7000 gives "3.2" again. In 6/8 at 120 the beat
    // is an eighth of 250 ms and the bar 1500, so 2750 is one bar and five eighths: "2.6".
    const Setting settings[] = {
        {120.0, 4, 1, {{500, "1.2"}, {1500, "1.4"}, {2000, "2.1"}, {4500, "3.2"}}},
        {60.0, 3, 1, {{1000, "1.2"}, {3000, "2.1"}, {7000, "3.2"}}},
        {120.0, 6, 2, {{250, "1.2"}, {1500, "2.1"}, {2750, "2.6"}}},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(std::to_string(setting.bpm) + " bpm, " + std::to_string(setting.numerator));
        // The setting before left the demo playing at a later bar. It is stopped before the tempo
        // and signature change, and then sent back to the start so that the steps count from 1.1.
        hostTransport("stop")->setValue(Variant(int64(1)), true);
        hostTransport("tempo")->setValue(Variant(setting.bpm), true);
        hostTransport("timeSignatureNum")->setValue(Variant(setting.numerator), true);
        hostTransport("timeSignatureDenom")->setValue(Variant(setting.denominatorEntry), true);
        hostTransport("returnToZero")->setValue(Variant(int64(1)), true);
        net.deliverAll();
        EXPECT_EQ(barsAndBeats(clientTime("secondaryTime")), "1.1");

        hostTransport("start")->setValue(Variant(int64(1)), true);
        net.deliverAll();
        int64 played = 0;
        for (const auto& [at, expected] : setting.steps) {
            // Only the time still missing is played: for the step at 1500 ms after the one at 500,
            // another 1000.
            run(at - played);
            played = at;
            SCOPED_TRACE(at);
            EXPECT_EQ(barsAndBeats(clientTime("secondaryTime")), expected);
            const MediaTime shown = client->getTransport()->getSecondaryMediaTime()->getTime();
            // Compared in quarters with a tolerance of 0.01, which is 5 ms at 120 per minute and
            // 10 ms at 60.
            EXPECT_NEAR(shown.getAs(TimeFormats::kMusical), demo->getPosition().getAs(TimeFormats::kMusical), 0.01);
        }
    }
}

// The meter packets reach every channel the client shows: the tracks, the inputs, the buses
// and the main bus, in the channels' parameters and in the meter models their views read.
TEST_F(DemoClientTest, EveryShownChannelsMeterMovesOnTheClientWhilePlaying) {
    const char* const metered[] = {"mixer/channel/ch1", "mixer/channel/ch16", "mixer/input/ch1", "mixer/input/ch2",
                                   "mixer/sub/ch1",     "mixer/sub/ch2",      "mixer/main/ch1",  "mixer/listen/ch1"};
    // Gives null for a missing channel, after noting the failure. The two readers below turn that
    // into a number, so the test runs on and reports the other channels too.
    auto channelAt = [&](const char* path) {
        auto* channel = dynamic_cast<DAWChannel*>(client->findNodeByPath(String::fromASCII(path)));
        EXPECT_NE(channel, nullptr) << path;
        return channel;
    };
    auto level = [&](const char* path) {
        DAWChannel* channel = channelAt(path);
        IParameter* level1 = channel ? channel->findParameter("level1") : nullptr;
        EXPECT_NE(level1, nullptr) << path;
        return level1 ? level1->getNormalized() : -1.f;
    };
    auto shownDb = [&](const char* path) {
        DAWChannel* channel = channelAt(path);
        IParameter* meter = channel ? channel->getMeterModel().getParameter(0, 0) : nullptr;
        Variant db;
        if (meter)
            meter->getValue(db);
        // As above: a meter that is missing throughout stays at 1000 and never counts as risen.
        return meter ? db.asDouble() : 1000.0;
    };
    for (const char* path : metered) {
        DAWChannel* channel = channelAt(path);
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(channel->isVisible()) << path;
    }
    std::vector<float> before;
    std::vector<double> shownBefore;
    for (const char* path : metered) {
        before.push_back(level(path));
        shownBefore.push_back(shownDb(path));
    }

    hostTransport("start")->setValue(Variant(int64(1)), true);
    net.deliverAll();
    // The simulated levels rise and fall: the highest each reached while playing counts.
    std::vector<float> highest = before;
    // Both maxima start from the values read before playing, so they can't drop below them, and
    // the strict comparison at the end needs a real rise in each.
    std::vector<double> highestShown = shownBefore;
    for (int tick = 0; tick < 20; tick++) {
        // One tick at a time, because a level that rose and fell again within a longer run would
        // be missed.
        run(DAWDemoComponent::kTickPeriod);
        for (size_t i = 0; i < std::size(metered); i++) {
            highest[i] = std::max(highest[i], level(metered[i]));
            highestShown[i] = std::max(highestShown[i], shownDb(metered[i]));
        }
    }
    for (size_t i = 0; i < std::size(metered); i++) {
        EXPECT_GT(highest[i], before[i]) << metered[i];
        EXPECT_GT(highestShown[i], shownBefore[i]) << metered[i];
    }
}

//------------------------------------------------------------------------------------------
// Progress and dialog
//------------------------------------------------------------------------------------------

TEST_F(DemoClientTest, AProgressShowsOnTheClientUntilItsTimeHasPassed) {
    // A duration of zero or less is refused, and the delivery that follows proves that nothing was
    // announced to the client either.
    EXPECT_FALSE(demo->beginProgress(0));
    EXPECT_FALSE(demo->beginProgress(-5));
    net.deliverAll();
    EXPECT_EQ(dialogValue("progressActive"), 0);

    ASSERT_TRUE(demo->beginProgress(3000));
    net.deliverAll();
    EXPECT_EQ(dialogValue("progressActive"), 1);
    // 50 ms short of the 3000: both sides still show the progress. The next 50 ms reach the end
    // exactly, and that is already enough to finish it.
    run(2950);
    EXPECT_TRUE(demo->isProgressActive());
    EXPECT_EQ(dialogValue("progressActive"), 1);
    run(50);
    EXPECT_FALSE(demo->isProgressActive());
    EXPECT_EQ(dialogValue("progressActive"), 0);

    // Begun again while running: it ends at the later time.
    ASSERT_TRUE(demo->beginProgress(1000));
    // The second begin comes at 500 ms and moves the end from 1000 to 1500. After another 950 ms
    // the time is 1450, past the first end, and the progress still shows; the last 50 ms finish
    // it.
    run(500);
    ASSERT_TRUE(demo->beginProgress(1000));
    run(950);
    EXPECT_EQ(dialogValue("progressActive"), 1);
    run(50);
    EXPECT_EQ(dialogValue("progressActive"), 0);
}

TEST_F(DemoClientTest, ADialogConfirmedOnTheClientEndsOnBothSides) {
    struct Case {
        int32 button;
        bool ends;
    };
    // The results count from 0, as the buttons do: 0 and 1 belong to the two with a title. The
    // third has none, so 2 is refused just like -1.
    const Case cases[] = {{1, true}, {0, true}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        demo->answers.clear();
        // A refused result leaves the dialog open, so the row with -1 goes on with the dialog of
        // the row before it.
        if (!demo->isDialogOpen())
            ASSERT_TRUE(demo->beginDialog());
        EXPECT_FALSE(demo->beginDialog()) << "one dialog at a time";
        net.deliverAll();
        EXPECT_EQ(dialogValue("dialogActive"), 1);
        EXPECT_EQ(dialogText("dialogTitle"), DAWDemoComponent::kDialogTitle);
        EXPECT_EQ(dialogText("dialogText"), DAWDemoComponent::kDialogText);
        EXPECT_EQ(dialogText("firstButtonTitle"), "OK");
        EXPECT_EQ(dialogText("secondButtonTitle"), "Cancel");
        EXPECT_EQ(dialogText("thirdButtonTitle"), "");

        confirm(c.button);
        EXPECT_EQ(demo->isDialogOpen(), !c.ends);
        EXPECT_EQ(dialogValue("dialogActive"), c.ends ? 0 : 1);
        // An accepted result is recorded once with its own value; a refused one leaves no entry.
        EXPECT_EQ(demo->answers, c.ends ? std::vector<int32>{c.button} : std::vector<int32>{});
    }
}

// The dialog's own button, pushed on the client, answers the host.
TEST_F(DemoClientTest, ThePushedButtonOfTheClientDialogAnswersTheHost) {
    ASSERT_TRUE(demo->beginDialog());
    net.deliverAll();
    // Unlike confirm(), this goes through the client's own dialog, which has to turn the push into
    // the message. The second button must arrive as result 1.
    client->getDialog()->findParameter("secondButtonPush")->setValue(Variant(int64(1)), true);
    net.deliverAll();
    EXPECT_EQ(demo->answers, std::vector<int32>{1});
    EXPECT_EQ(dialogValue("dialogActive"), 0);
}

TEST_F(DemoClientTest, AStrangersAnswerIsIgnoredAndALateClientSeesWhatRuns) {
    ASSERT_TRUE(demo->beginDialog());
    ASSERT_TRUE(demo->beginProgress(10000));
    net.deliverAll();

    // A bare peer on the same network that has not subscribed, and so is not yet a client of the
    // demo.
    ProtocolPeer stranger;
    MessageAttributes answer(MessageName::kConfirmDialog);
    answer.setInt(RemoteDialogComponent::kDialogResultKey, 0);
    stranger.sendMessage(answer, PacketCode::kMJ, demo->getServerId());
    net.deliverAll();
    EXPECT_TRUE(demo->isDialogOpen());
    EXPECT_TRUE(demo->answers.empty());
    // The refused answer gets no reply either.
    EXPECT_TRUE(stranger.ofCode(PacketCode::kMJ).empty());

    // Subscribed, the same peer is shown the dialog and the progress, and then its answer counts.
    MessageAttributes subscribe(MessageName::kSubscribe);
    stranger.sendMessage(subscribe, PacketCode::kMJ, demo->getServerId());
    net.deliverAll();
    const std::vector<std::string> names = stranger.messageNames();
    // A subscription can bring other messages as well, so only the two of interest are kept, in
    // the order they arrived.
    std::vector<std::string> running;
    for (const std::string& name : names)
        if (name == MessageName::kBeginProgress || name == MessageName::kBeginDialog)
            running.push_back(name);
    // The progress comes first although the dialog was begun before it, so the order is not that
    // of the begins.
    EXPECT_EQ(running, (std::vector<std::string>{MessageName::kBeginProgress, MessageName::kBeginDialog}));

    // The very same message as before, now accepted: what changed is the subscription of its
    // sender.
    stranger.sendMessage(answer, PacketCode::kMJ, demo->getServerId());
    net.deliverAll();
    EXPECT_FALSE(demo->isDialogOpen());
    EXPECT_EQ(demo->answers, std::vector<int32>{0});
    EXPECT_EQ(dialogValue("dialogActive"), 0) << "the end reaches every client";

    // No dialog open: a later answer changes nothing.
    confirm(1);
    EXPECT_EQ(demo->answers, std::vector<int32>{0});
    // The peer is gone at the end of this test, before TearDown, so it leaves the demo while it
    // can still send and receive.
    MessageAttributes leave(MessageName::kUnsubscribe);
    stranger.sendMessage(leave, PacketCode::kMJ, demo->getServerId());
    net.deliverAll();
}

}  // namespace DemoClientTests

namespace DemoClientTests {

//------------------------------------------------------------------------------------------
// Devices
//------------------------------------------------------------------------------------------

class DemoDevicesTest : public DemoClientTest {
protected:
    // A path that finds nothing notes a failure and gives an empty text, so a check for an empty
    // text can't pass by way of a wrong path.
    std::string clientText(const std::string& path) {
        IParameter* parameter = client->findParameterByPath(String::fromUTF8(path.c_str()));
        EXPECT_NE(parameter, nullptr) << path;
        String text;
        if (parameter)
            parameter->toString(text);
        return toUTF8(text);
    }
    // The host's side of clientText(): the same kind of path, looked up on the demo, so the two
    // sides can be compared.
    std::string hostText(const std::string& path) {
        IParameter* parameter = demo->findParameterByPath(String::fromUTF8(path.c_str()));
        EXPECT_NE(parameter, nullptr) << path;
        String text;
        if (parameter)
            parameter->toString(text);
        return toUTF8(text);
    }
    // The names (inserts) or destinations (sends) of the folder's used slots, as the client has them.
    std::vector<std::string> clientDevices(const std::string& folder) {
        auto* devices = dynamic_cast<DAWDeviceFolder*>(client->findNodeByPath(String::fromUTF8(folder.c_str())));
        EXPECT_NE(devices, nullptr) << folder;
        std::vector<std::string> names;
        // Sends are told from inserts by the path alone, since the text that identifies a device
        // is in "port" for the one and in "deviceName" for the other.
        const bool sends = folder.find("/sends") != std::string::npos;
        // The slots are named from 1 while the index counts from 0. A folder that was not found
        // gives an empty list after the noted failure.
        for (int32 i = 0; devices && i < devices->countUsed(); i++)
            names.push_back(clientText(folder + "/slot" + std::to_string(i + 1) + (sends ? "/port" : "/deviceName")));
        return names;
    }
    void press(const std::string& path) {
        IParameter* button = client->findParameterByPath(String::fromUTF8(path.c_str()));
        ASSERT_NE(button, nullptr) << path;
        // A full press, down and up again, so that the button can be pressed a second time as a
        // new change.
        button->setValue(Variant(int32(1)), true);
        button->setValue(Variant(int32(0)), true);
        net.deliverAll();
        // The first delivery brings the press to the host. Handing out the pending signals can
        // cause more packets, and the second delivery carries those.
        GetSignalHandler()->flush();
        net.deliverAll();
    }
};

TEST_F(DemoDevicesTest, TheClientSeesEveryFolderWithItsDevicesInOrder) {
    std::vector<std::string> folders;
    // A folder is added when it differs from the one before, so devices of the same folder that
    // follow each other give one entry.
    for (const DemoDevice& device : DAWDemoComponent::getDevices())
        if (folders.empty() || folders.back() != device.folder)
            folders.push_back(device.folder);
    // Without any folder the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(folders.empty());
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        std::vector<std::string> expected;
        for (const DemoDevice& device : DAWDemoComponent::getDevices())
            if (device.folder == folder)
                expected.push_back(device.name);
        EXPECT_EQ(clientDevices(folder), expected);
    }
    EXPECT_TRUE(clientDevices("mixer/channel/ch4/inserts").empty()) << "a channel without devices";
}

TEST_F(DemoDevicesTest, OnePressOfRemoveRemovesOneDeviceAndTheLaterOnesMoveUp) {
    // The rows build on each other. Removing slot 1 of ch3 moves "Room Reverb" up to slot 2, where
    // the second row removes it; that leaves one device, so slot 3 in the last row is empty.
    const struct {
        const char* slot;
        std::vector<std::string> after;
    } cases[] = {
        {"mixer/channel/ch3/inserts/slot1", {"Tape Delay", "Room Reverb"}},
        {"mixer/channel/ch3/inserts/slot2", {"Tape Delay"}},
        {"mixer/channel/ch2/sends/slot1", {"Bus 2"}},
        {"mixer/channel/ch3/inserts/slot3", {"Tape Delay"}},  // not used: nothing goes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const std::string slot = c.slot;
        press(slot + "/remove");
        // Cuts the slot off the path: "mixer/channel/ch2/sends/slot1" becomes
        // "mixer/channel/ch2/sends".
        const std::string folder = slot.substr(0, slot.rfind('/'));
        EXPECT_EQ(clientDevices(folder), c.after);
    }
}

TEST_F(DemoDevicesTest, AnOpenedEditorBecomesTheHostsFocusAndTheOneBeforeCloses) {
    const char* focusPath = "surface/focusComponentPath";
    IParameter* first = client->findParameterByPath(String::fromASCII("mixer/channel/ch1/inserts/slot2/edit"));
    IParameter* second = client->findParameterByPath(String::fromASCII("mixer/channel/ch3/inserts/slot1/edit"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    first->setValue(Variant(int32(1)), true);
    net.deliverAll();
    GetSignalHandler()->flush();
    net.deliverAll();
    EXPECT_EQ(hostText(focusPath), "mixer/channel/ch1/inserts/slot2");
    EXPECT_EQ(hostText("surface/focusDeviceName"), "Compressor");
    // The focus was set on the host and has come back to the client, so both now name the same
    // slot.
    EXPECT_EQ(clientText(focusPath), "mixer/channel/ch1/inserts/slot2");
    // The mixer's focus follows the device but names its channel, without the folder and the slot.
    EXPECT_EQ(clientText("mixer/focus/path"), "mixer/channel/ch1");

    // The first editor is not closed by the test: that has to follow from opening the second.
    second->setValue(Variant(int32(1)), true);
    net.deliverAll();
    GetSignalHandler()->flush();
    net.deliverAll();
    EXPECT_EQ(clientText(focusPath), "mixer/channel/ch3/inserts/slot1");
    EXPECT_EQ(clientText("mixer/focus/path"), "mixer/channel/ch3");
    // Compared with the button of a slot this test never opened, so the check doesn't depend on
    // how an "off" value is written.
    EXPECT_EQ(clientText("mixer/channel/ch1/inserts/slot2/edit"), clientText("mixer/channel/ch4/inserts/slot1/edit"))
        << "the first editor closed";

    // Closing the focused editor leaves no focus at all; it doesn't go back to the first device.
    second->setValue(Variant(int32(0)), true);
    net.deliverAll();
    GetSignalHandler()->flush();
    net.deliverAll();
    EXPECT_EQ(clientText(focusPath), "");
    EXPECT_EQ(hostText("surface/focusDeviceName"), "");
}

}  // namespace DemoClientTests
