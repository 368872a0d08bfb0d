// Playing into an opened host from a front-end: a note (on, then off at once) and a drum pad,
// through the panel's music input (its child "musicInput"), and the host's text of the last
// note it received ("musicInput/lastNote").
//
//     int32 pitch;
//     if (NoteError e = readPitch("C#3", pitch); e.failed()) ...  // 61
//     playNote(panel, pitch, -1.f);                                // the keyboard's velocity
#pragma once

#include <string>

#include "quorix/component/component.h"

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

}  // namespace Quorix
