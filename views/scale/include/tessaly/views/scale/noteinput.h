// The receiver of the notes that the on-screen keyboard plays: the music input implements it,
// the pitch scale calls it for every key pressed and released.
#pragma once

#include "quorix/object/interfaces.h"

namespace Tessaly {

using namespace Quorix;

struct INoteInput : IUnknown {
    QUORIX_DECLARE_IID(0xBDF2AE75, 0xF5D0, 0x4E1D, 0xA0, 0xA4, 0x7F, 0xBC, 0xFD, 0x83, 0xAA, 0x4C)

    static constexpr int32 kPitchCount = 128;

    // velocity 0..1; the keyboard passes getVelocity() and flag true.
    virtual bool noteOn(int32 pitch, float velocity, bool flag) = 0;
    // The keyboard passes flag true.
    virtual bool noteOff(int32 pitch, bool flag) = 0;
    // The receiver's own record of the notes sounding: kPitchCount bytes, 1 while a note is on.
    virtual const uint8* getKeyStates() = 0;
    // The velocity the keyboard plays its keys with.
    virtual float getVelocity() = 0;

protected:
    ~INoteInput() = default;
};

}  // namespace Tessaly
