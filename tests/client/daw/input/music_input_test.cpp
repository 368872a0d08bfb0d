// The DAW client's music input on the in-memory network: what the keyboard, the pads and the
// wheels send to the host, byte for byte, what sends nothing, and the note offs for keys still
// held when the input, the root or the connection goes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "quorix/object/message.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/views/scale/notelabelview.h"
#include "tessaly/views/scale/pitchscaleview.h"

namespace MusicInputTests {

using namespace Tessaly;

// One 'IM' record as the host should see it.
struct Note {
    // Holds the packet's tag, one of the kinds aliased below; both its letters sit in the low two
    // bytes.
    uint32 kind;
    uint32 pitch;
    // Velocity of a note on, 0 for a note off, and the wheel's position scaled to 0 .. 1 for bend
    // and modulation.
    float value;
    // Compares the float exactly, so an expected value has to be the very float that is sent: 0.8f
    // matches, a value rounded differently does not.
    bool operator==(const Note&) const = default;
};

// Prints a note in a failed expectation. The kind's second-lowest byte comes first and the lowest
// after it; the closing 0 ends the array as a C string.
std::ostream& operator<<(std::ostream& out, const Note& note) {
    const char letters[3] = {char(note.kind >> 8), char(note.kind), 0};
    return out << letters << " " << note.pitch << " " << note.value;
}

// The 28 bytes of a record from client to host, written out field by field.
std::vector<unsigned char> expectedRecord(uint32 sender, uint32 receiver, const Note& note) {
    // Bytes that no field below writes stay 0, so the comparison also demands that the gaps at 2,
    // 3 and 21 .. 23 go out as zeros.
    std::vector<unsigned char> bytes(28, 0);
    // Writes the low byte first whatever the machine's own byte order: 28 becomes 1C 00 00 00.
    auto put32 = [&](std::size_t at, uint32 value) {
        for (int i = 0; i < 4; i++)
            bytes[at + std::size_t(i)] = uint8(value >> (8 * i));
    };
    bytes[0] = 'I';
    bytes[1] = 'M';
    // The declared size counts the whole record, header included.
    put32(4, 28);
    put32(8, sender);
    put32(12, receiver);
    put32(16, note.kind);
    // The pitch takes a single byte; the value starts at the next multiple of four, 24.
    bytes[20] = uint8(note.pitch);
    uint32 value;
    // Copies the float's bits without converting them: 0.5f is 0x3F000000 and goes out as 00 00 00
    // 3F.
    std::memcpy(&value, &note.value, 4);
    put32(24, value);
    return bytes;
}

constexpr uint32 kOn = MusicInputKind::kNoteOn;
constexpr uint32 kOff = MusicInputKind::kNoteOff;
constexpr uint32 kBend = MusicInputKind::kPitchBend;
constexpr uint32 kWheel = MusicInputKind::kModulation;

// The cases' steps reach the fixture's parts.
class MusicInputTest : public ::testing::Test, public Tessaly::Test::DAWHostSession<> {
public:
    // Borrowed from the client's tree, not owned. It dangles once the client or the input goes,
    // until reconnect() fetches the new one.
    MusicInputComponent* input = nullptr;
    // Index into net.sent of the first record not yet looked at; sentNotes() starts there and
    // moves it on.
    std::size_t mark = 0;

protected:
    void SetUp() override {
        MusicInputComponent::registerMaker();  // other tests may have left other makers
        // Both helpers return null on success, and the host has to exist before the client can
        // connect to it. Comparing with ASSERT_STREQ prints the returned text when a step fails.
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        input = client->getMusicInput();
        ASSERT_NE(input, nullptr);
        // Set after connecting, so the records of the connection itself are not searched for
        // notes.
        mark = net.sent.size();
    }
    void TearDown() override { close(); }

public:
    // A new client root subscribed to the host, in place of the one the test let go.
    void reconnect() {
        // Runs the same steps for each new root: initialize, subscribe, deliver the messages, then
        // fetch the input. An ASSERT that fails here leaves only this method, not the test that
        // called it.
        client = adopt(new DAWClientComponent);
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        client->subscribe(host->getServerId(), 0);
        // The subscription's messages move only when delivered, so this comes before the input is
        // used to play.
        net.deliverAll();
        input = client->getMusicInput();
        ASSERT_NE(input, nullptr);
    }

    IParameter* param(const char* name) { return input->findParameter(name); }
    // Beginning an edit of "padonN" is the press and ending it the release; the parameter's value
    // is not touched. n runs from 1 to 16.
    void pad(int32 n, bool begin) {
        IParameter* pad = param(("padon" + std::to_string(n)).c_str());
        ASSERT_NE(pad, nullptr) << n;
        begin ? pad->beginEdit() : pad->endEdit();
    }

    // The 'IM' records sent since the mark, each checked byte for byte against its fields.
    std::vector<Note> sentNotes() {
        // Collects the notes of newly sent records and consumes them: a second call without
        // playing in between returns nothing. It uses EXPECT and continue because ASSERT cannot be
        // used in a function that returns a value.
        std::vector<Note> notes;
        for (std::size_t i = mark; i < net.sent.size(); i++) {
            const std::vector<unsigned char>& record = net.sent[i];
            // Other traffic between client and host is skipped, not treated as an error.
            if (record.size() < 4 || record[0] != 'I' || record[1] != 'M')
                continue;
            MusicInputPacket packet;
            EXPECT_EQ(record.size(), sizeof packet);
            // A record of the wrong size has already failed the test; skipping it keeps the memcpy
            // below from reading past its end.
            if (record.size() != sizeof packet)
                continue;
            std::memcpy(&packet, record.data(), sizeof packet);
            const Note note{packet.tag, packet.pitch, packet.value};
            // Rebuilds the record from its decoded fields and compares all bytes, which checks
            // header, gaps and byte order at once. The client is asked for its id here, so it must
            // still exist when records are found.
            EXPECT_EQ(record, expectedRecord(client->getClientId(), host->getServerId(), note)) << note;
            notes.push_back(note);
        }
        // Moves past everything seen, including skipped records, so the next call reports only
        // what is sent later.
        mark = net.sent.size();
        return notes;
    }
};

// Every way of playing, with what reaches the host.
TEST_F(MusicInputTest, PlayingSendsItsRecords) {
    struct Case {
        const char* name;
        std::function<void(MusicInputTest&)> play;
        std::vector<Note> sent;
    };
    // The cases share one fixture and run in this order, so each has to leave the keys released
    // and "velocity" at 0.75 for those after it.
    const Case cases[] = {
        {"a key pressed and released",
         [](MusicInputTest& t) {
             t.input->getNoteSink().noteOn(60, 0.8f, false);
             t.input->getNoteSink().noteOff(60, false);
         },
         {{kOn, 60, 0.8f}, {kOff, 60, 0.f}}},
        {"a pitch above 127 is taken AND 127",
         [](MusicInputTest& t) {
             // 192 AND 127 is 64, and so is 320 AND 127: the two different numbers press and
             // release the same key.
             t.input->getNoteSink().noteOn(128 + 64, 1.f, true);
             t.input->getNoteSink().noteOff(256 + 64, true);
         },
         {{kOn, 64, 1.f}, {kOff, 64, 0.f}}},
        {"pad 1 with the first velocity",
         [](MusicInputTest& t) {
             // Pad n plays pitch 34 + n, so pad 1 gives 35 and pad 16 gives 50. The velocity 0.75
             // is the initial value of "velocity".
             t.pad(1, true);
             t.pad(1, false);
         },
         {{kOn, 35, 0.75f}, {kOff, 35, 0.f}}},
        {"pad 16 plays while held, whatever its value",
         [](MusicInputTest& t) {
             // Setting the value to 1 before the press and to 0 during the hold sends nothing;
             // only the begin and end of the edit show up as records.
             t.param("padon16")->setValue(Variant(int32(1)), true);
             t.pad(16, true);
             t.param("padon16")->setValue(Variant(int32(0)), true);
             t.pad(16, false);
         },
         {{kOn, 50, 0.75f}, {kOff, 50, 0.f}}},
        {"velocity moved: nothing, then the pads' notes take it",
         [](MusicInputTest& t) {
             t.param("velocity")->setValue(Variant(0.5), true);
             t.param("velocity")->beginEdit();
             t.param("velocity")->endEdit();
             t.pad(8, true);
             t.pad(8, false);
             // Restores the initial velocity for the cases that follow.
             t.param("velocity")->setValue(Variant(0.75), true);
         },
         {{kOn, 42, 0.5f}, {kOff, 42, 0.f}}},
        {"the pitch bend wheel, released back to the centre",
         [](MusicInputTest& t) {
             // The wheel's range -1 .. 1 is sent as (value + 1) / 2: 1 gives 1, -0.5 gives 0.25.
             // Ending the edit springs back to 0 and sends 0.5; beginning it sends nothing.
             IParameter* bend = t.param("pitchbend");
             bend->beginEdit();
             bend->setValue(Variant(1.0), true);
             bend->setValue(Variant(-0.5), true);
             bend->endEdit();
         },
         {{kBend, 0, 1.f}, {kBend, 0, 0.25f}, {kBend, 0, 0.5f}}},
        {"the modulation wheel",
         [](MusicInputTest& t) { t.param("modulation")->setNormalized(0.125f, true); },
         {{kWheel, 0, 0.125f}}},
        {"a key of the keyboard model, with the keyboard's velocity",
         [](MusicInputTest& t) {
             // Set to 0.25 to show that the keyboard model ignores it: the note still goes out
             // with 0.8.
             t.param("velocity")->setValue(Variant(0.25), true);
             t.input->getKeyboard().pressKey(61);
             t.input->getKeyboard().releaseKey(61);
             t.param("velocity")->setValue(Variant(0.75), true);
         },
         {{kOn, 61, 0.8f}, {kOff, 61, 0.f}}},
        {"the keyboard scrolled: nothing",
         [](MusicInputTest& t) {
             // The scroll parameter stands in the input's list, yet moving it must not reach the
             // host as a wheel would.
             t.param("scaleScroll")->setNormalized(1.f, true);
             t.param("scaleScroll")->setNormalized(0.f, true);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.play(*this);
        EXPECT_EQ(sentNotes(), c.sent);
        // A key left on by a case would show here, before it could disturb the next one.
        for (int32 pitch = 0; pitch < NoteSink::kPitchCount; pitch++)
            EXPECT_EQ(input->getNoteSink().getKeyStates()[pitch], 0) << pitch;
    }
}

// The parameters as the skin's keyboard forms bind to them, in list order.
TEST_F(MusicInputTest, ParametersInListOrder) {
    struct Expected {
        std::string name;
        int32 tag;
        double min, max, value;
    };
    std::vector<Expected> expected = {
        {"velocity", 100, 0, 1, 0.75},
        {"modulation", 102, 0, 1, 0.5},
        {"pitchbend", 101, -1, 1, 0},
    };
    // Tags follow on from "modulation" at 102: pad 1 has 103 and pad 16 has 118.
    for (int32 n = 1; n <= 16; n++)
        expected.push_back({"padon" + std::to_string(n), 102 + n, 0, 1, 0});

    // First the keyboard's scroll parameter, which the keyboard controls.
    PitchScale& keyboard = input->getKeyboard();
    // The scroll parameter, three controls and 16 pads make 20. More may follow at the end of the
    // list without failing the test.
    ASSERT_GE(input->countParameters(), 1 + int32(expected.size()));
    IParameter* scroll = input->getParameterAt(0);
    EXPECT_EQ(scroll, keyboard.getScrollParam());
    EXPECT_STREQ(scroll->getName().text(), "scaleScroll");
    EXPECT_EQ(scroll->getTag(), Scale::kScrollTag);
    // The cast yields the observer base's address, which is what getController() returns and which
    // may differ from the object's own.
    EXPECT_EQ(scroll->getController(), static_cast<IParamObserver*>(&keyboard));

    for (std::size_t i = 0; i < expected.size(); i++) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        // Index 0 belongs to the scroll parameter, so the expected ones start at 1.
        IParameter* parameter = input->getParameterAt(int32(i) + 1);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName().text(), e.name);
        EXPECT_EQ(parameter->getTag(), e.tag);
        EXPECT_EQ(parameter->getController(), static_cast<IParamObserver*>(input));
        Variant min, max, value, initial;
        parameter->getMin(min);
        parameter->getMax(max);
        parameter->getValue(value);
        parameter->getDefault(initial);
        EXPECT_DOUBLE_EQ(min.asDouble(), e.min);
        EXPECT_DOUBLE_EQ(max.asDouble(), e.max);
        EXPECT_DOUBLE_EQ(value.asDouble(), e.value);
        // The default is compared with the same number as the current value, since nothing has
        // moved the parameters yet.
        EXPECT_DOUBLE_EQ(initial.asDouble(), e.value);
    }
}

// The keyboard model: horizontal, 1/30 pitch per pixel, playing into the sink; moving
// "scaleScroll" scrolls it.
TEST_F(MusicInputTest, TheKeyboardModelPlaysIntoTheSinkAndScrollsByItsParameter) {
    PitchScale& keyboard = input->getKeyboard();
    EXPECT_EQ(keyboard.getOrientation(), Scale::kHorizontal);
    EXPECT_FALSE(keyboard.isReversed());
    EXPECT_DOUBLE_EQ(keyboard.getZoomFactor(), 1.0 / 30.0);
    EXPECT_EQ(keyboard.getNoteInput(), static_cast<INoteInput*>(&input->getNoteSink()));
    EXPECT_EQ(queryBorrowed<INoteInput>(input->getNoteSink().asUnknown()).get(),
              static_cast<INoteInput*>(&input->getNoteSink()));

    // At 1/30 pitch per pixel, 600 pixels show 20 pitches, fewer than the keyboard has, so there
    // is something to scroll. Without the check for a positive offset, both scroll expectations
    // would hold at 0 and prove nothing.
    keyboard.setViewSize(600);
    ASSERT_GT(keyboard.getMaxOffset(), 0);
    param("scaleScroll")->setNormalized(1.f, true);
    EXPECT_EQ(keyboard.getScrollDistance(), keyboard.getMaxOffset());
    param("scaleScroll")->setNormalized(0.f, true);
    EXPECT_EQ(keyboard.getScrollDistance(), 0);
}

// The views by name: the keyboard and its labels on the keyboard model, nothing for others.
TEST_F(MusicInputTest, CreateViewMakesTheKeyboardAndItsLabels) {
    const Rect bounds(0, 0, 640, 120);
    struct Case {
        const char* name;
        bool keyboard, labels;
    };
    // Names must match exactly, case included: "keyboardview" and the shortened "Keyboard" make no
    // view.
    const Case cases[] = {
        {"KeyboardView", true, false},
        {"KeyboardDisplay", false, true},
        {"keyboardview", false, false},
        {"Keyboard", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes over the new view's reference, so each view is released at the end of its round; a
        // null result is allowed and checked next.
        auto view = adopt(input->createView(CString(c.name), Variant(), bounds));
        if (!c.keyboard && !c.labels) {
            EXPECT_EQ(view, nullptr);
            continue;
        }
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getSize(), bounds);
        // The created view is a generic host; the pitch scale or label view is its delegate,
        // reached through this interface.
        auto host = queryBorrowed<IViewDelegateHost>(view.get());
        ASSERT_TRUE(host);
        if (c.keyboard) {
            auto* keyboard = nativeCast<PitchScaleView>(host->getDelegate());
            ASSERT_NE(keyboard, nullptr);
            EXPECT_EQ(keyboard->getPitchScale(), &input->getKeyboard());
            EXPECT_EQ(view->getStyle(), StyleFlags(MusicInputComponent::kKeyboardViewStyle));
            // Sized to the view with middle C in the middle.
            EXPECT_EQ(input->getKeyboard().getViewSize(), 640);
            // Pixel 320 is half of the 640 wide view. The model starts elsewhere if creating the
            // view does not scroll it.
            EXPECT_EQ(input->getKeyboard().pixelToPitch(320), 60);
        } else {
            auto* labels = nativeCast<NoteLabelView>(host->getDelegate());
            ASSERT_NE(labels, nullptr);
            EXPECT_EQ(labels->getScale(), &input->getKeyboard());
        }
    }
}

// Notes of the pads (and any other note of the sink) reach the keyboard model at the tick.
TEST_F(MusicInputTest, TheTickShowsTheSinksKeysOnTheKeyboard) {
    PitchScale& keyboard = input->getKeyboard();
    EXPECT_TRUE(input->isTicking());
    pad(1, true);
    input->getNoteSink().noteOn(72, 0.8f, true);
    EXPECT_EQ(keyboard.getKeyState(35), 0) << "not before the tick";
    // The client's idle call drives the input's tick, which copies the sink's key states to the
    // keyboard model. Until then the sink and the model may differ.
    client->onIdle(1);
    for (int32 pitch = 0; pitch < 128; pitch++)
        EXPECT_EQ(keyboard.getKeyState(pitch), pitch == 35 || pitch == 72 ? 1 : 0) << pitch;
    pad(1, false);
    input->getNoteSink().noteOff(72, true);
    client->onIdle(2);
    EXPECT_EQ(keyboard.getKeyState(35) + keyboard.getKeyState(72), 0);
    EXPECT_EQ(sentNotes(), (std::vector<Note>{{kOn, 35, 0.75f}, {kOn, 72, 0.8f}, {kOff, 35, 0.f}, {kOff, 72, 0.f}}));
}

// The keyboard's velocity stays 0.8 whatever "velocity" holds; a key held shows in the key
// states until it is released.
TEST_F(MusicInputTest, KeyStatesAndTheKeyboardsVelocity) {
    NoteSink& sink = input->getNoteSink();
    param("velocity")->setValue(Variant(0.1), true);
    // The sink's own velocity serves the keyboard, while input->getVelocity() follows the
    // parameter and serves the pads.
    EXPECT_EQ(sink.getVelocity(), 0.8f);
    EXPECT_FLOAT_EQ(input->getVelocity(), 0.1f);
    sink.noteOn(200, 0.8f, true);  // 72
    pad(2, true);
    // Points at the sink's live states, not a snapshot: the same pointer is read again after the
    // releases and then shows 0.
    const uint8* keys = sink.getKeyStates();
    for (int32 pitch = 0; pitch < NoteSink::kPitchCount; pitch++)
        EXPECT_EQ(keys[pitch], pitch == 72 || pitch == 36 ? 1 : 0) << pitch;
    pad(2, false);
    sink.noteOff(72, true);
    EXPECT_EQ(keys[72] + keys[36], 0);
    EXPECT_EQ(sentNotes(), (std::vector<Note>{{kOn, 72, 0.8f}, {kOn, 36, 0.1f}, {kOff, 36, 0.f}, {kOff, 72, 0.f}}));
}

// Notes played from a front-end by name; arguments out of range play nothing.
TEST_F(MusicInputTest, ScriptMethodsPlayOnlyValidNotes) {
    struct Case {
        const char* name;
        Message message;
        bool played;
        std::vector<Note> sent;
    };
    // The order matters: "release all" finds pitch 0 held from the case before it, which is why
    // exactly one note off for 0 is expected.
    const Case cases[] = {
        {"note on with a velocity", Message("noteOn", Variant(int32(60)), Variant(0.5)), true, {{kOn, 60, 0.5f}}},
        {"note off", Message("noteOff", Variant(int32(60))), true, {{kOff, 60, 0.f}}},
        {"the keyboard's velocity", Message("noteOn", Variant(int32(0))), true, {{kOn, 0, 0.8f}}},
        {"release all", Message("releaseAll"), true, {{kOff, 0, 0.f}}},
        {"pitch 128", Message("noteOn", Variant(int32(128)), Variant(0.5)), false, {}},
        {"negative pitch", Message("noteOff", Variant(int32(-1))), false, {}},
        {"pitch as text", Message("noteOn", Variant(String::fromASCII("C3"))), false, {}},
        {"velocity above 1", Message("noteOn", Variant(int32(60)), Variant(1.5)), false, {}},
        {"velocity as text", Message("noteOn", Variant(int32(60)), Variant(String::fromASCII("x"))), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant result;
        // The call returns true even for refused arguments, meaning the method is known; whether a
        // note was played is told by the result.
        ASSERT_TRUE(input->invokeMethod(result, c.message));
        EXPECT_EQ(result.asBool(), c.played);
        EXPECT_EQ(sentNotes(), c.sent);
    }
}

TEST_F(MusicInputTest, NothingIsSentWithoutAHost) {
    client->disconnect(true);
    net.deliverAll();
    // Taken after the disconnect is delivered, so the closing messages are left out and only the
    // playing below is examined.
    mark = net.sent.size();
    input->getNoteSink().noteOn(60, 0.8f, true);
    pad(1, true);
    param("modulation")->setNormalized(1.f, true);
    EXPECT_TRUE(sentNotes().empty());
    EXPECT_EQ(input->getNoteSink().getKeyStates()[60], 1) << "the keyboard still shows the key";
}

// Keys and pads held when the input, its root or the connection goes: each gets its note off,
// in pitch order, while the host still hears the client; a key released before is not sent
// again.
TEST_F(MusicInputTest, HeldKeysAreReleasedBeforeTheyCanHang) {
    // Tells what is left once a case has ended things, and so which clean-up steps the loop still
    // has to do.
    enum After { kConnected, kDisconnected, kTerminated, kGone };
    struct Case {
        const char* name;
        std::function<void(MusicInputTest&)> end;
        After after;
        bool terminatedBefore = false;  // keys pressed after the tree was terminated
    };
    const Case cases[] = {
        {"the connection closes", [](MusicInputTest& t) { t.client->disconnect(true); }, kDisconnected},
        {"the connection closes without a message", [](MusicInputTest& t) { t.client->disconnect(false); },
         kDisconnected},
        {"the root is terminated", [](MusicInputTest& t) { t.client->terminate(); }, kTerminated},
        {"the root goes", [](MusicInputTest& t) { t.client = nullptr; }, kGone, true},
        {"the input is taken out and goes",
         [](MusicInputTest& t) {
             ASSERT_TRUE(t.client->removeChild(t.input));
             // Removing the child leaves the list's reference to the caller. Adopting it and
             // clearing the pointer drops it, so the input goes while the client is still
             // connected; t.input is not usable afterwards.
             AutoPtr<Component> taken = adopt<Component>(t.input);  // the list's reference
             taken = nullptr;
         },
         kConnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round ends by dropping the client, so all but the first need a new one.
        if (!client)
            reconnect();
        // Keys pressed after terminate() still have to be released when the root itself goes.
        if (c.terminatedBefore)
            client->terminate();
        // Read now because the client may no longer exist when the records are checked.
        const uint32 clientId = client->getClientId();
        NoteSink& sink = input->getNoteSink();
        sink.noteOn(60, 0.8f, true);
        sink.noteOn(61, 0.8f, true);
        pad(3, true);  // 37
        sink.noteOff(61, true);
        // Skips the note ons and the note off for 61, leaving only what the ending sends.
        mark = net.sent.size();

        c.end(*this);

        std::vector<Note> offs;
        // Reads the records directly instead of through sentNotes(), which asks the client for its
        // id and would fail when the root is gone.
        for (std::size_t i = mark; i < net.sent.size(); i++) {
            const std::vector<unsigned char>& record = net.sent[i];
            if (record.size() != sizeof(MusicInputPacket) || record[0] != 'I' || record[1] != 'M')
                continue;
            MusicInputPacket packet;
            std::memcpy(&packet, record.data(), sizeof packet);
            EXPECT_EQ(packet.header.sender, clientId);
            EXPECT_EQ(packet.header.receiver, host->getServerId());
            offs.push_back({packet.tag, packet.pitch, packet.value});
        }
        // Pitch 60 was pressed before pad 3, yet 37 comes first: the order is by pitch, not by
        // time. Key 61 is absent because it was already released.
        EXPECT_EQ(offs, (std::vector<Note>{{kOff, 37, 0.f}, {kOff, 60, 0.f}}));
        // Only the steps the case has not done itself remain: a connected client is disconnected
        // and then terminated, a disconnected one only terminated, the others neither.
        if (c.after == kConnected)
            client->disconnect(true);
        if (c.after != kGone && c.after != kTerminated)
            client->terminate();
        // Delivers the closing messages before the next round connects a new client to the same
        // host.
        net.deliverAll();
        client = nullptr;
    }
    // Leaves the fixture as SetUp does, with a connected client, before TearDown closes the
    // session.
    reconnect();
}

}  // namespace MusicInputTests
