// Musical scales: a root pitch class and a 12-bit set of the semitones above it. Tells whether a
// pitch belongs to the scale and snaps a pitch to the nearest scale tone in the pitch's own
// octave. Made by class name ("MusicalScale"); scripts read "rootNote" and call "contains",
// "snapPitch" and "isSnapped". Observers hear "changed" when a setter changes the scale.
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

class MusicalScale : public Object {
public:
    DECLARE_CLASS(MusicalScale, Object)

    static constexpr uint16 kAllSemitones = 0xFFFF;

    MusicalScale() = default;
    MusicalScale(int32 rootNote, uint16 mask, bool snapped = false);
    MusicalScale(const MusicalScale& other) = default;

    int32 getRootNote() const { return rootNote; }
    uint16 getMask() const { return mask; }
    // Whether the scale restricts the pitches that may be played.
    bool isSnapped() const { return snapped != 0; }

    void setRootNote(int32 root);
    void setMask(uint16 value);
    void setSnapped(bool state);

    // Whether the pitch class of pitch (remainder with the sign of pitch) is in the scale.
    bool contains(int32 pitch) const;
    // The scale tone nearest to pitch within 0..127, keeping the pitch's octave; the lower
    // one on a tie. A pitch with no scale tone near it (an empty mask) comes back unchanged.
    int32 snapPitch(int32 pitch) const;

    // Script face: "rootNote" (read only), "contains", "snapPitch", "isSnapped".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

private:
    int32 rootNote = 0;
    uint16 mask = kAllSemitones;
    uint8 snapped = 0;

    // The scale position of x is in the mask (a negative position is not).
    bool holds(int32 x) const;
};

}  // namespace Quorix
