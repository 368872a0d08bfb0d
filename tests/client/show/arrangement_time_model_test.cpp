// The arrangement's time: the host's time packets into the transport's time texts, the cursor
// and the loop range; locates back to the host through the client root's connection; the
// loop and start parameters heard.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/client/clientroot.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "test_text.h"

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::toUTF8;

namespace {

// Fills the display fields from the left, in the order the format shows them: hours, minutes,
// seconds and milliseconds for format 0, with bar and beat leading for format 2. Fields not given
// stay 0. Give at most four, since nothing here checks the index.
TimeEntry entry(uint8 format, std::initializer_list<uint16> fields, int8 sign = 1) {
    TimeEntry e{};
    e.format = format;
    e.sign = sign;
    int32 i = 0;
    for (uint16 f : fields)
        e.fields[i++] = f;
    return e;
}

// The count and the sign are set independently, so a test can pass a negative count together with
// sign -1, a pair that locate doesn't send.
TimeEntry samplesEntry(int64 samples, int8 sign = 1) {
    TimeEntry e{};
    e.format = TimeFormats::kSamples;
    e.sign = sign;
    e.samples = samples;
    return e;
}

// The count grows with each entry stored, so it matches the slots in use. A packet has four slots
// and the loop doesn't check, so pass no more than four. Kind 0 is the song position; the other
// kinds used here are four-character codes.
TimePacket packet(uint32 kind, std::initializer_list<TimeEntry> entries) {
    TimePacket p{};
    p.header = makePacketHeader(PacketCode::kCT);
    p.kind = kind;
    for (const TimeEntry& e : entries)
        p.entries[p.count++] = e;
    return p;
}

// Keeps only the message names, in the order they arrive, so a test can check which signals came,
// how often and in what sequence.
class TimeSignalLog : public Object {
public:
    std::vector<std::string> ids;
    void notify(ISubject*, const IMessage& message) override { ids.emplace_back(message.getID().str()); }
};

struct EntryTextCase {
    const char* name;
    TimeEntry entry;
    std::string text;
};

// The widths are minimums: 44100 samples are padded to nine digits and a bar to five, while
// 5000000000 keeps all ten digits.
TEST(TimeEntryTextTest, EachFormatWithItsDigitsAndSeparators) {
    const EntryTextCase cases[] = {
        {"seconds", entry(0, {0, 1, 5, 250}), "00:01:05.250"},
        {"negative seconds", entry(0, {0, 1, 5, 250}, -1), "-00:01:05.250"},
        {"samples", samplesEntry(44100), "000044100"},
        {"samples past 32 bits", samplesEntry(5000000000LL), "5000000000"},
        {"musical", entry(2, {3, 2, 1, 0}), "00003.02.01.00"},
        {"frames", entry(3, {0, 0, 10, 12}), "00:00:10:12"},
        {"wide fields keep their digits", entry(2, {57920, 12, 4, 99}), "57920.12.04.99"},
        {"unknown format", entry(7, {1, 2, 3, 4}), ""},
    };
    for (const EntryTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatTimeEntry(c.entry), c.text);
    }
    // The second argument limits how many fields are shown, so 2 gives hours and minutes and
    // leaves out the rest with their separators.
    EXPECT_EQ(formatTimeEntry(entry(0, {1, 2, 3, 4}), 2), "01:02");
}

// An entry read into a time of its own format: the display fields joined, each kept in its
// range, and the sample count in its 64 bits with the entry's sign.
TEST(PacketTimeTest, EntriesIntoTimesOfTheirFormat) {
    auto context = adopt(new MediaTimeContext);
    // The expected seconds follow from the context as it is created: 44100 samples, two seconds a
    // bar and 25 frames a second. Frame 12 after one second is 1 + 12 / 25 = 1.48, and bar 65535
    // starts 65534 bars after the first. A negative count with sign -1 stays negative, so the sign
    // is applied to the magnitude and not multiplied in.
    struct Case {
        const char* name;
        TimeEntry entry;
        double seconds;
    } cases[] = {
        {"seconds", entry(0, {0, 2, 5, 250}), 125.25},
        {"negative seconds", entry(0, {0, 0, 1, 500}, -1), -1.5},
        {"fields beyond their ranges", entry(0, {65535, 65535, 65535, 65535}), 23 * 3600 + 59 * 60 + 59.999},
        {"a bar of 0 is bar 1", entry(2, {0, 0, 0, 0}), 0.0},
        {"the last bar", entry(2, {65535, 1, 1, 0}), 65534 * 2.0},
        {"samples past 32 bits", samplesEntry(int64(44100) * 100000), 100000.0},
        {"negative samples", samplesEntry(-88200, -1), -2.0},
        {"the lowest sample count", samplesEntry(INT64_MIN, -1), -9223372036854775808.0 / 44100.0},
        {"frames", entry(3, {0, 0, 1, 12}), 1.48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 77 is none of the expected results, so a read that reports success without setting the
        // time fails the check.
        MediaTime time(context.get(), TimeFormat(c.entry.format), 77.0);
        // The leading entry has an unknown format and must be skipped: the search is for the
        // time's own format, not for the first entry.
        ASSERT_TRUE(readPacketTime(time, packet(0, {entry(7, {1, 2, 3, 4}), c.entry})));
        EXPECT_EQ(time.getFormat(), TimeFormat(c.entry.format));
        // For the lowest sample count the tolerance has no effect: near -2.09e14 seconds
        // neighbouring doubles lie about 0.03 apart, so the result has to match exactly.
        EXPECT_NEAR(time.getSeconds(), c.seconds, 1e-6);
    }
    // Turning bars and beats into a time takes the signatures of a context. Without one the read
    // is refused and the 77 stays, whereas seconds can be read with no context at all.
    MediaTime bare(nullptr, TimeFormats::kMusical, 77.0);
    EXPECT_FALSE(readPacketTime(bare, packet(0, {entry(2, {3, 1, 1, 0})}))) << "musical fields need a context";
    EXPECT_EQ(bare.getTime(), 77.0);
    MediaTime seconds(nullptr, TimeFormats::kSeconds, 77.0);
    EXPECT_FALSE(readPacketTime(seconds, packet(0, {entry(2, {3, 1, 1, 0})}))) << "no entry of its format";
    EXPECT_TRUE(readPacketTime(seconds, packet(0, {entry(0, {0, 0, 1, 0})})));
    EXPECT_EQ(seconds.getTime(), 1.0);
}

// The root owns the transport, and the raw pointers to it and its parameters are borrowed, valid
// as long as the root lives. The model is made on a transport that already has its parameters and
// its place under the root.
class ArrangementTimeModelTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    AutoPtr<ClientRootComponent> root = adopt(new ClientRootComponent);
    RemoteComponent* transport = nullptr;
    IParameter* start = nullptr;
    IParameter* loop = nullptr;
    IParameter* primaryTime = nullptr;
    IParameter* secondaryTime = nullptr;
    AutoPtr<ArrangementTimeModel> model;
    AutoPtr<TimeSignalLog> log = adopt(new TimeSignalLog);

    void SetUp() override {
        auto component = adopt(new RemoteComponent(String::fromASCII("transport")));
        ParamContainer& params = component->getParameters();
        start = params.addParam("start", 0);
        loop = params.addInteger(0, 1, "loop", 6);
        primaryTime = params.addString("primaryTime", 10);
        secondaryTime = params.addString("secondaryTime", 11);
        // Taken before the move below, which leaves component empty.
        transport = component.get();
        ASSERT_TRUE(root->addChild(std::move(component)));
        model = adopt(new ArrangementTimeModel(transport));
        model->addObserver(log->asObserver());
    }
    // Pending signals are delivered first, while the model and its observer both exist. Then the
    // log is taken off and the model released ahead of the transport it works on. A test that
    // drops the model has to put a new one in place, as this uses it unconditionally.
    void TearDown() override {
        GetSignalHandler()->flush();
        model->removeObserver(log->asObserver());
        model = nullptr;
    }

    static std::string text(IParameter* parameter) {
        String value;
        parameter->toString(value);
        return toUTF8(value);
    }
};

TEST_F(ArrangementTimeModelTest, SongPositionSetsTheTextsAndTheCursor) {
    // The entries' order decides the texts, the first going to primaryTime and the second to
    // secondaryTime, while the cursor takes the seconds entry wherever it stands.
    model->onTimeUpdate(packet(0, {entry(2, {3, 2, 1, 0}), entry(0, {0, 0, 4, 500})}));
    EXPECT_EQ(text(primaryTime), "00003.02.01.00");
    EXPECT_EQ(text(secondaryTime), "00:00:04.500");
    EXPECT_EQ(model->getCursor().getFormat(), TimeFormats::kSeconds);
    EXPECT_DOUBLE_EQ(model->getCursor().getTime(), 4.5);  // from the seconds entry, the second
    EXPECT_EQ(log->ids, (std::vector<std::string>{"cursorChanged"}));
}

TEST_F(ArrangementTimeModelTest, OneEntryLeavesTheSecondTextZero) {
    model->onTimeUpdate(packet(0, {entry(0, {0, 1, 5, 250}, -1)}));
    EXPECT_EQ(text(primaryTime), "-00:01:05.250");
    // The missing second entry is shown as a zero time, not as an empty text.
    EXPECT_EQ(text(secondaryTime), "00:00:00.000");
    EXPECT_DOUBLE_EQ(model->getCursor().getTime(), -65.25);
}

TEST_F(ArrangementTimeModelTest, PositionWithoutASecondsEntryPutsTheCursorAtZero) {
    // Moves the cursor away from 0 first, so that the zero afterwards can only come from the
    // second packet.
    model->onTimeUpdate(packet(0, {entry(0, {0, 0, 9, 0})}));
    ASSERT_DOUBLE_EQ(model->getCursor().getTime(), 9.);
    model->onTimeUpdate(packet(0, {entry(2, {5, 1, 1, 0})}));
    EXPECT_DOUBLE_EQ(model->getCursor().getTime(), 0.);
}

TEST_F(ArrangementTimeModelTest, EntriesPastTheRecordAreNeverRead) {
    // None of the four slots holds seconds, so the cursor can only leave 0 if the model reads
    // beyond them.
    TimePacket p = packet(0, {entry(2, {1, 1, 1, 0}), entry(2, {1, 1, 1, 0}), entry(3, {0, 0, 0, 0}),
                              entry(2, {2, 1, 1, 0})});
    p.count = 255;  // the peer's count; only the four slots exist
    model->onTimeUpdate(p);
    EXPECT_DOUBLE_EQ(model->getCursor().getTime(), 0.);
}

struct LoopCase {
    const char* name;
    TimePacket packet;
    double loopStart;
    double loopEnd;
};

// The cases run in order on one model, so each expects what the earlier ones left: the start stays
// 2 once set, and the end stays 6. "loopChanged" is sent for every loop packet, even when it has
// no seconds entry and nothing moves.
TEST_F(ArrangementTimeModelTest, LoopPacketsMoveTheirEndOnly) {
    const LoopCase cases[] = {
        {"start", packet(fourCC("LpSt"), {entry(0, {0, 0, 2, 0})}), 2., 0.},
        {"end", packet(fourCC("LpEn"), {entry(2, {1, 1, 1, 0}), entry(0, {0, 0, 6, 0})}), 2., 6.},
        {"start without seconds stays", packet(fourCC("LpSt"), {entry(2, {9, 1, 1, 0})}), 2., 6.},
        {"end from samples only stays", packet(fourCC("LpEn"), {samplesEntry(44100)}), 2., 6.},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        log->ids.clear();
        model->onTimeUpdate(c.packet);
        EXPECT_DOUBLE_EQ(model->getLoopStart().getTime(), c.loopStart);
        EXPECT_DOUBLE_EQ(model->getLoopEnd().getTime(), c.loopEnd);
        EXPECT_EQ(log->ids, (std::vector<std::string>{"loopChanged"}));
    }
    EXPECT_EQ(text(primaryTime), "");  // loop packets write no text
}

TEST_F(ArrangementTimeModelTest, OtherKindsDoNothing) {
    model->onTimeUpdate(packet(fourCC("FCBe"), {entry(0, {0, 0, 7, 0})}));
    EXPECT_DOUBLE_EQ(model->getCursor().getTime(), 0.);
    EXPECT_TRUE(log->ids.empty());
}

// The loop state can be read directly after setValue, but the signals come only with the flush.
// That is why both appear together, in the order in which the parameters were set.
TEST_F(ArrangementTimeModelTest, LoopAndStartParametersAreHeard) {
    loop->setValue(Variant(int64(1)), false);
    EXPECT_TRUE(model->isLoopEnabled());
    start->setValue(Variant(int64(1)), false);
    GetSignalHandler()->flush();  // parameters announce "changed" from the event loop
    EXPECT_EQ(log->ids, (std::vector<std::string>{"loopChanged", "stateChanged"}));
    loop->setValue(Variant(int64(0)), false);
    EXPECT_FALSE(model->isLoopEnabled());
    // Delivers the signal for switching the loop off before the log is cleared; otherwise it would
    // turn up in the check of the text change.
    GetSignalHandler()->flush();
    // Texts changing are not the loop or the state.
    log->ids.clear();
    primaryTime->fromString(String::fromASCII("x"), false);
    GetSignalHandler()->flush();
    EXPECT_TRUE(log->ids.empty());
}

TEST_F(ArrangementTimeModelTest, ObservationEndsWithTheModel) {
    // The log is removed before the model goes, so what follows tests only the model's own
    // observation of the transport's parameters.
    model->removeObserver(log->asObserver());
    model = nullptr;
    loop->setValue(Variant(int64(1)), false);  // would reach a destroyed observer
    GetSignalHandler()->flush();
    // TearDown removes the log from the current model, so it needs one that the log observes.
    model = adopt(new ArrangementTimeModel(transport));
    model->addObserver(log->asObserver());
}

// The entry a locate sent, read back from the network.
TimePacket sentPacket(const MemoryNetwork& net) {
    TimePacket p{};
    EXPECT_EQ(net.sent.size(), 1u);
    if (net.sent.empty() || net.sent.back().size() != sizeof(TimePacket))
        return p;
    std::memcpy(&p, net.sent.back().data(), sizeof p);
    return p;
}

TEST_F(ArrangementTimeModelTest, LocateSendsOneEntryInTheTimesFormat) {
    // Musical time counts quarters from 0: bar 3 starts at 8, and one quarter more is its second
    // beat, so the fields are 3, 2, 1, 0.
    model->locate(MediaTime(model->getContext(), TimeFormats::kMusical, 9.0));  // bar 3, beat 2 in 4/4
    const TimePacket p = sentPacket(net);
    EXPECT_EQ(p.header.code, PacketCode::kCT);
    EXPECT_EQ(p.header.size, 88u);
    EXPECT_EQ(p.header.sender, root->getConnection().getClientId());
    EXPECT_EQ(p.kind, 0u);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.entries[0].format, TimeFormats::kMusical);
    EXPECT_EQ(p.entries[0].sign, 1);
    EXPECT_EQ(std::vector<uint16>(p.entries[0].fields, p.entries[0].fields + 4),
              (std::vector<uint16>{3, 2, 1, 0}));
    // The full record is sent even for a single entry, so the unused slots have to go out as
    // zeros.
    EXPECT_EQ(p.entries[1].format, 0);
    EXPECT_EQ(p.entries[1].samples, 0);
}

TEST_F(ArrangementTimeModelTest, LocateWhileScrubbingAndNegativeSamples) {
    model->setScrubbing(true);
    // Six thousand million doesn't fit in 32 bits. It is sent as a positive count with sign -1,
    // and scrubbing changes only the packet's kind.
    model->locate(MediaTime(model->getContext(), TimeFormats::kSamples, -6000000000.0));
    const TimePacket p = sentPacket(net);
    EXPECT_EQ(p.kind, fourCC("FCUp"));
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.entries[0].sign, -1);
    EXPECT_EQ(p.entries[0].samples, 6000000000LL);
    // And read back: the whole 64-bit count.
    MediaTime back(model->getContext(), TimeFormats::kSamples, 0.);
    ASSERT_TRUE(readPacketTime(back, p));
    EXPECT_DOUBLE_EQ(back.getTime(), -6000000000.0);
}

TEST_F(ArrangementTimeModelTest, SecondsRoundTripThroughAPacket) {
    // The last time splits into 23, 0, 0 and 1, so the millisecond must survive next to a large
    // number of seconds. -3.5 depends on the sign, as the fields themselves can't be negative.
    const double times[] = {0., 65.25, -3.5, 3600. * 23 + 0.001};
    for (double t : times) {
        SCOPED_TRACE(t);
        TimePacket p = packet(0, {});
        ASSERT_TRUE(appendPacketTime(p, MediaTime(model->getContext(), TimeFormats::kSeconds, t)));
        MediaTime back(model->getContext(), TimeFormats::kSeconds, 99.);
        ASSERT_TRUE(readPacketTime(back, p));
        EXPECT_NEAR(back.getTime(), t, 1e-9);
    }
    // All four slots are taken, so appending has to refuse instead of writing a fifth.
    TimePacket full = packet(0, {entry(0, {}), entry(0, {}), entry(0, {}), entry(0, {})});
    EXPECT_FALSE(appendPacketTime(full, MediaTime(model->getContext(), TimeFormats::kSeconds, 1.)));
}

TEST_F(ArrangementTimeModelTest, MusicalFollowsTempoAndSignatureChanges) {
    MediaTimeContext& context = *model->getContext();
    TimeSignatureMap& signatures = context.getTimeSignatureMap();
    signatures.beginEdit();
    // The position is in quarters: two 4/4 bars take 8, and from there each bar is 3 long. Bar 4
    // therefore starts at 8 + 3 = 11, where 4/4 throughout would give 12.
    signatures.setTimeSignature(8., 3, 4);  // bar 3 in 3/4
    signatures.endEdit();
    // Bar 3 beat 1 starts at quarter 8: on the change itself.
    MediaTime at(model->getContext(), TimeFormats::kMusical, 0.);
    ASSERT_TRUE(readPacketTime(at, packet(0, {entry(2, {3, 1, 1, 0})})));
    EXPECT_DOUBLE_EQ(at.getTime(), 8.);
    ASSERT_TRUE(readPacketTime(at, packet(0, {entry(2, {4, 1, 1, 0})})));
    EXPECT_DOUBLE_EQ(at.getTime(), 11.);
    TimePacket p = packet(0, {});
    // The way back has to use the same signature map, so quarter 11 becomes bar 4, beat 1 again.
    ASSERT_TRUE(appendPacketTime(p, MediaTime(model->getContext(), TimeFormats::kMusical, 11.)));
    EXPECT_EQ(std::vector<uint16>(p.entries[0].fields, p.entries[0].fields + 4), (std::vector<uint16>{4, 1, 1, 0}));
}

TEST(ArrangementTimeModelAloneTest, WithoutAClientRootNothingIsSent) {
    MemoryNetwork net;
    // This transport has no parent, so there is no client root whose connection could carry the
    // locate.
    auto transport = adopt(new RemoteComponent(String::fromASCII("transport")));
    auto model = adopt(new ArrangementTimeModel(transport.get()));
    model->locate(MediaTime(model->getContext(), TimeFormats::kSeconds, 1.));
    EXPECT_TRUE(net.sent.empty());
    EXPECT_FALSE(model->isLoopEnabled());
    // No parameters: packets still update the times.
    model->onTimeUpdate(packet(0, {entry(0, {0, 0, 3, 0})}));
    EXPECT_DOUBLE_EQ(model->getCursor().getTime(), 3.);
    // Even without a transport the model keeps its own times, so the loop end still follows the
    // packet.
    auto none = adopt(new ArrangementTimeModel(nullptr));
    none->onTimeUpdate(packet(fourCC("LpEn"), {entry(0, {0, 0, 3, 0})}));
    EXPECT_DOUBLE_EQ(none->getLoopEnd().getTime(), 3.);
}

}  // namespace

// The arranger commands of the marker menu locate to the start of their section.
TEST_F(ArrangementTimeModelTest, LocateArrangerSectionSendsTheSectionsStart) {
    // The arrangement makes its own time model on the fixture's transport, so its locates leave
    // through the same root and network.
    auto arrangement = adopt(new ArrangementComponent(transport));
    DAWDataList sections;
    sections.kind = DAWDataKind::kArranger;
    for (double start : {2.5, 10.0, 65.25}) {
        DAWDataItem item;
        item.kind = DAWDataKind::kArranger;
        item.start = start;
        sections.items.add(item);
    }
    arrangement->getDataModel().updateList(sections, false);
    struct Case {
        const char* name;
        int32 flags;
        // Kept apart from what is sent: a command of this form counts as handled even when its
        // number is bad or it is only being checked, and then nothing goes out.
        bool handled;
        std::vector<uint16> sentFields;  // empty: nothing sent
    };
    // Section 1 starts at 2.5 s, which is 2 seconds and 500 ms; section 3 at 65.25 s, which is 1
    // minute, 5 seconds and 250 ms. The number has to be the entire rest of the name, so "2x"
    // doesn't count as 2, and the twenty-digit one, too large for 64 bits, must not wrap round to
    // a valid section.
    const Case cases[] = {
        {"Locate Arranger Section 1", 0, true, {0, 0, 2, 500}},
        {"Locate Arranger Section 3", 0, true, {0, 1, 5, 250}},
        {"Locate Arranger Section 3", CommandMsg::kCheckOnly, true, {}},
        {"Locate Arranger Section 4", 0, true, {}},
        {"Locate Arranger Section 0", 0, true, {}},
        {"Locate Arranger Section -1", 0, true, {}},
        {"Locate Arranger Section 2x", 0, true, {}},
        {"Locate Arranger Section ", 0, true, {}},
        {"Locate Arranger Section 99999999999999999999", 0, true, {}},
        {"Locate Marker 1", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.flags ? " (check)" : ""));
        // sentPacket expects a single packet, so those of earlier cases have to go first.
        net.sent.clear();
        EXPECT_EQ(arrangement->interpretCommand(CommandMsg(CString("Arranger"), CString(c.name), nullptr, c.flags)),
                  c.handled);
        if (c.sentFields.empty()) {
            EXPECT_TRUE(net.sent.empty());
            continue;
        }
        const TimePacket p = sentPacket(net);
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(p.kind, 0u);
        EXPECT_EQ(p.entries[0].format, TimeFormats::kSeconds);
        EXPECT_EQ(std::vector<uint16>(p.entries[0].fields, p.entries[0].fields + 4), c.sentFields);
    }
    GetSignalHandler()->flush();
}
