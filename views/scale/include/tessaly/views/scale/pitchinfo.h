// Per-pitch information as the keyboard reads it: names (drum names, key switches), colours
// and sound-variation flags of the pitches that a list describes.
#pragma once

#include "quorix/object/interfaces.h"
#include "quorix/strings.h"

namespace Tessaly {

using namespace Quorix;

struct PitchInfo {
    enum Flags : uint32 {
        kKeySwitch = 0x1,
        kActive = 0x2,
        kAssigned = 0x4,
        kOneShot = 0x8,
        kSustainable = 0x10,
    };

    int32 pitch = 0;
    String name;
    uint32 color = 0;  // red, green, blue, alpha bytes from the highest; 0: none
    uint32 flags = 0;
    int32 scorePitch = -1;
    uint32 notehead = 0;
    uint32 technique = 0;
};

// The object also answers ISubject, whose observers hear "changed" when the entries change.
struct IPitchInfoList : IUnknown {
    QUORIX_DECLARE_IID(0xF53BB7C0, 0x1B88, 0x48BE, 0x83, 0xB4, 0x29, 0x81, 0x25, 0x96, 0xEB, 0x8D)

    virtual void getTitle(String& title) = 0;
    virtual int32 countEntries() = 0;
    // Null outside 0 .. countEntries() - 1.
    virtual const PitchInfo* getEntry(int32 index) = 0;
    // The entry of the pitch; null when it has none (pitches outside 0..127 have none).
    virtual const PitchInfo* getPitchInfo(int32 pitch) = 0;
    // The first entry with exactly that name, or null.
    virtual const PitchInfo* findPitchInfo(const String& name) = 0;

protected:
    ~IPitchInfoList() = default;
};

}  // namespace Tessaly
