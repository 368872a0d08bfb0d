/*
 * Keeps a scale as a root note and a mask with one bit per semitone above the root, and tests or
 * moves pitches against it. Each setter signals kChanged only after a real change, so writing the
 * same value again stays silent. Both contains and snapPitch rest on holds, and invokeMethod
 * offers these queries by name.
 */
#include "quorix/music/musicalscale.h"

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"

namespace Quorix {

DEFINE_CLASS(MusicalScale, Object)

MusicalScale::MusicalScale(int32 rootNote, uint16 mask, bool snapped)
    : rootNote(rootNote), mask(mask), snapped(snapped ? 1 : 0) {}

void MusicalScale::setRootNote(int32 root) {
    if (root == rootNote)
        return;
    rootNote = root;
    signal(Message(Signals::kChanged));
}

void MusicalScale::setMask(uint16 value) {
    if (value == mask)
        return;
    mask = value;
    signal(Message(Signals::kChanged));
}

void MusicalScale::setSnapped(bool state) {
    if (isSnapped() == state)
        return;
    snapped = state ? 1 : 0;
    signal(Message(Signals::kChanged));
}

// Bit n of the mask stands for n semitones above the root: with root 2, pitch 61 gives (1 + 12 -
// 2) % 12 = 11, so bit 11 decides. The check for a negative position keeps the shift count valid.
bool MusicalScale::holds(int32 x) const {
    const int32 position = ((x % 12) + 12 - rootNote) % 12;
    return position >= 0 && (mask & (1u << position)) != 0;
}

bool MusicalScale::contains(int32 pitch) const {
    return holds(pitch % 12);
}

int32 MusicalScale::snapPitch(int32 pitch) const {
    // Candidates move down and up from the pitch itself, so the octave stays.
    int32 down = pitch;
    int32 up = pitch;
    // At equal distance the lower pitch wins, since down is tested first. A mask without a usable
    // bit ends the loop and returns the pitch unchanged.
    for (int32 step = 0; step < 12; step++) {
        if (down >= 0 && holds(down))
            return down;
        if (up <= 127 && holds(up))
            return up;
        down--;
        up++;
    }
    return pitch;
}

namespace {

int32 pitchArgument(const IMessage& message) {
    const Variant& v = message.getArg(0);
    if (v.isInt())
        return v.asInt();
    if (v.isFloat())
        return int32(v.asDouble());
    return 0;
}

}  // namespace

bool MusicalScale::getProperty(Variant& value, const CString& name) {
    if (name == CString("rootNote")) {
        value = int64(rootNote);
        return true;
    }
    return Object::getProperty(value, name);
}

bool MusicalScale::setProperty(const CString& name, const Variant& value) {
    if (name == CString("rootNote"))
        return false;
    return Object::setProperty(name, value);
}

bool MusicalScale::invokeMethod(Variant& result, const IMessage& message) {
    const CString& id = message.getID();
    if (id == CString("contains"))
        result = Variant(contains(pitchArgument(message)));
    else if (id == CString("snapPitch"))
        result = int64(snapPitch(pitchArgument(message)));
    else if (id == CString("isSnapped"))
        result = Variant(isSnapped());
    else
        return false;
    return true;
}

}  // namespace Quorix
