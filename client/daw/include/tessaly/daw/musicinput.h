// The music input of a DAW client: the client root's local child "musicInput", which plays
// notes into the host. Notes, pitch bend and modulation go to the host as 'IM' packets
// (MusicInputPacket, quorix/protocol/packets.h) straight through the root's connection, with the
// client's id as sender and the host's as receiver; the host answers nothing. Nothing of it
// passes through the tree's parameter synchronisation: its parameters are the component's own.
//
// Parameters, in list order, all controlled by the component but the first:
//   "scaleScroll"  the keyboard model's scroll parameter, which the keyboard itself controls
//                  (its tag): a scroll bar bound to it scrolls the keyboard
//   "velocity"     float 0 .. 1, 0.75, tag 100: the velocity of the pads' notes; moving it sends
//                  nothing
//   "modulation"   float 0 .. 1, 0.5,  tag 102: sent as 'MW' with its normalized value
//   "pitchbend"    float -1 .. 1, 0,   tag 101: sent as 'PB' with its normalized value (centre
//                  0.5); the end of an edit springs it back to the centre, which is sent
//   "padon1" .. "padon16"  toggles, tags 103 .. 118: pad n plays pitch 34 + n (35 .. 50) from
//                  the begin of an edit to its end, whatever its value
//   "lastNote"     the host's text of the last note it received, read-only: the one parameter
//                  that mirrors the host ("musicInput/lastNote"); empty for a host without it
//
// The keyboard model (a horizontal PitchScale, 1/30 pitch per pixel) plays into the note sink;
// its views are made by name (createView): "KeyboardView" the keyboard, "KeyboardDisplay" its
// octave labels. Each tick (onIdle) copies the sink's key states to the keyboard model, so that
// notes of the pads show on the keyboard too.
//
// Held notes never hang: the root, before it goes and before its connection closes, and the
// component when it is terminated or goes, send a note off for every key still down.
//
// Script methods (for front-ends that reach the component by name): "noteOn" (pitch, velocity;
// without a velocity the keyboard's), "noteOff" (pitch), "releaseAll"; each answers true.
#pragma once

#include <array>

#include "quorix/client/remotecomponent.h"
#include "quorix/protocol/packets.h"
#include "tessaly/views/scale/noteinput.h"

namespace Quorix {
class ComponentClient;
}

namespace Tessaly {

using namespace Quorix;

class DAWClientComponent;
class PitchScale;

// The record the music input sends, by the name the keyboard's side knows it.
using NoteInputPacket = MusicInputPacket;

// The note input of the keyboard and the pads: records which keys are down and sends each note
// on and off to the host. Answers INoteInput and the Object interfaces.
class NoteSink : public Object, public INoteInput {
public:
    static constexpr int32 kPitchCount = 128;
    // The velocity the keyboard plays its keys with.
    static constexpr float kKeyboardVelocity = 0.8f;

    // Sends through the connection of root (null: sends nothing).
    explicit NoteSink(DAWClientComponent* root);
    // Releases the keys still down (see releaseAllKeys).
    ~NoteSink() override;
    NoteSink(const NoteSink&) = delete;
    NoteSink& operator=(const NoteSink&) = delete;

    QUORIX_UNKNOWN_FORWARD(Object)

    // INoteInput. The pitch is taken AND 127; the flag is not used. Both answer true.
    bool noteOn(int32 pitch, float velocity, bool flag) override;
    bool noteOff(int32 pitch, bool flag) override;
    // 128 bytes, one per pitch, 1 while its note is on.
    const uint8* getKeyStates() override { return keyStates.data(); }
    // Always kKeyboardVelocity: the pads alone play with the "velocity" parameter.
    float getVelocity() override { return kKeyboardVelocity; }

    // A note off for every key down, in pitch order; answers how many.
    int32 releaseAllKeys();
    // Sends nothing from now on (the root goes); keys released first.
    void detach();
    // A wheel's value to the host (kind MusicInputKind::kPitchBend or kModulation).
    void sendController(uint32 kind, float normalized);

private:
    Borrowed<ComponentClient> connection;
    std::array<uint8, kPitchCount> keyStates{};

    void send(uint32 kind, uint8 pitch, float value);
};

class MusicInputComponent : public RemoteComponent {
public:
    static constexpr char kName[] = "musicInput";
    enum Tags : int32 {
        kVelocity = 100,
        kPitchBend = 101,
        kModulation = 102,
        kFirstPad = 103,  // .. 118
        kLastNote = 120,
    };
    static constexpr int32 kPadCount = 16;
    static constexpr float kDefaultVelocity = 0.75f;
    // Pad n (1 .. 16) plays kFirstPadPitch - 1 + n.
    static constexpr int32 kFirstPadPitch = 35;
    // Pitches per pixel of the keyboard model.
    static constexpr double kKeyboardZoom = 1.0 / 30.0;
    // The style flags of the keyboard's view: it redraws a changed key at once.
    static constexpr uint32 kKeyboardViewStyle = 0x10;

    explicit MusicInputComponent(DAWClientComponent* root);
    // Releases the keys still down.
    ~MusicInputComponent() override;

    NoteSink& getNoteSink() const { return *sink; }
    // The keyboard model, playing into the note sink.
    PitchScale& getKeyboard() const { return *keyboard; }
    // The velocity of the pads' notes.
    float getVelocity() const { return velocity; }
    // The pitch that pad n (1 .. 16) plays, -1 for no pad.
    static int32 getPadPitch(int32 pad);
    // A note off for every key still down; answers how many.
    int32 releaseAllKeys() { return sink->releaseAllKeys(); }
    // The root goes: keys released, nothing sent from now on.
    void detach() { sink->detach(); }

    // Makes the root's "musicInput" child for every root made from now on.
    static void registerMaker();

    // IParamObserver: the component's own parameters (see the top of this file).
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter* parameter, bool begin) override;
    // IComponent: the keys still down are released first.
    tresult terminate() override;
    // IObject: "noteOn", "noteOff", "releaseAll", then those of RemoteComponent.
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // IViewFactory: "KeyboardView" (the keyboard) and "KeyboardDisplay" (its octave labels) on
    // the keyboard model, sized to bounds; null for any other name.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // The keyboard model shows the sink's key states.
    void onIdle(int64 now) override;

private:
    AutoPtr<NoteSink> sink;
    AutoPtr<PitchScale> keyboard;
    float velocity = kDefaultVelocity;
};

}  // namespace Tessaly
