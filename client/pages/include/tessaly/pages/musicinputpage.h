// Playing into an opened host from a front-end: a note (on, then off at once) and a drum pad,
// through the panel's music input (its child "musicInput"), and the host's text of the last
// note it received ("musicInput/lastNote").
//
// The keyboard page: the music input's values (velocity, wheels, pads, last note) read at one
// moment, its views made by name (the keyboard "KeyboardView" and its octave labels
// "KeyboardDisplay", which play and show the keyboard themselves), and what its controls do: a
// pad held down plays while held, velocity and the wheels move as edits; the pitch-bend wheel
// springs back to its centre when let go.
//
//     KeyboardPageModel page = readKeyboardPage(panel);
//     AutoPtr<IView> keys = makeKeyboardView(panel, kKeyboardView, bounds);
//     setPad(panel, 1, true);  ...  setPad(panel, 1, false);
//
//     int32 pitch;
//     if (NoteError e = readPitch("C#3", pitch); e.failed()) ...  // 61
//     playNote(panel, pitch, -1.f);                                // the keyboard's velocity
#pragma once

#include <string>
#include <vector>

#include "quorix/component/component.h"
#include "quorix/gui/view.h"

namespace Quorix {

// Why a note or a pad was not played.
struct NoteError {
    enum Code : int32 {
        kNone = 0,
        kBadPitch = 1,      // not a pitch 0 to 127, by number or by name
        kBadVelocity = 2,   // not a velocity 1 to 127
        kBadPad = 3,        // not a pad 1 to 16
        kNoMusicInput = 4   // the panel has no music input, or it did not play
    };
    Code code = kNone;
    std::string message;
    bool failed() const { return code != kNone; }
};

constexpr int32 kMusicInputPads = 16;

// A pitch from a number 0 to 127 ("60") or a note name with an optional octave as the note
// formatter reads it: "C3" is 60 (middle C), "C#3" 61, "Bb2" 58, "H" is B; a name without an
// octave is in octave 0 ("E" is 28).
NoteError readPitch(const std::string& text, int32& pitch);
// A MIDI velocity 1 to 127, as 1/127 to 1.
NoteError readVelocity(const std::string& text, float& velocity);

// A note on and at once its note off; a velocity below 0 plays with the keyboard's.
NoteError playNote(Component& panel, int32 pitch, float velocity);
// Pad 1 to 16 pressed and released, as a touch on it does.
NoteError playPad(Component& panel, int32 pad);
// The host's text of the last note it received; empty when it told none.
std::string readLastNote(Component& panel);

// One drum pad: its parameter ("padon1"), the pitch it plays, its note name ("B0") and whether
// it is held down.
struct PadCell {
    std::string name;
    int32 pitch = 0;
    std::string noteName;
    bool pressed = false;
    bool operator==(const PadCell&) const = default;
};

struct KeyboardPageModel {
    bool available = false;  // the panel has a music input
    float velocity = 0;      // normalized, as the wheels
    float pitchBend = 0.5f;  // centre 0.5
    float modulation = 0;
    std::string velocityText;  // 1 to 127
    std::vector<PadCell> pads;  // kMusicInputPads, pad 1 first
    std::string lastNote;
    bool operator==(const KeyboardPageModel&) const = default;
};

KeyboardPageModel readKeyboardPage(Component& panel);

// The names of the music input's views.
inline constexpr char kKeyboardView[] = "KeyboardView";
inline constexpr char kKeyboardDisplay[] = "KeyboardDisplay";
// The music input's view of that name sized to bounds; null without a music input or a view of
// that name.
AutoPtr<IView> makeKeyboardView(Component& panel, const char* name, const Rect& bounds);

// Pad 1 to 16 held down (on) or let go (off): one edit from the press to the release, its
// toggle on while held.
NoteError setPad(Component& panel, int32 pad, bool pressed);
// The velocity of the pads' notes, normalized (0 to 1), as one edit.
NoteError setVelocity(Component& panel, float normalized);

enum class Wheel : int32 { kPitchBend = 0, kModulation = 1 };
enum class WheelPhase : int32 { kGrab = 0, kMove = 1, kLetGo = 2 };
// A wheel grabbed, moved to a normalized value and let go: one edit from grab to let-go. The
// pitch-bend wheel springs back to its centre (0.5) when let go.
NoteError moveWheel(Component& panel, Wheel wheel, WheelPhase phase, float normalized);

}  // namespace Quorix
