/*
 * Keeps what is known about the pitches of a scale: which keys are down, hovered or selected,
 * which notes a musical scale allows, and the names and flags a pitch info list supplies. Setters
 * store the new value before they signal, so an observer that asks back during the message reads
 * the new state. A key press passes the musical scale's filter, goes to the note input if there is
 * one, and then to the observers. Messages from the list and the musical scale are passed on as
 * pitch info changes.
 */
#include "tessaly/views/scale/pitchscale.h"

#include "quorix/object/boxed.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/mediaformatters.h"

#include "tessaly/views/control/guiconstants.h"

#include <algorithm>

namespace Tessaly {

DEFINE_CLASS(PitchScale, Scale)

namespace {

// C#, D#, F#, G#, A#.
bool isBlackPitchClass(int32 pitchClass) {
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// The second modulo keeps negative pitches in 0 .. 11: -3 % 12 is -3 in C++, and (-3 + 12) % 12
// gives 9.
int32 pitchClassOf(int32 pitch) {
    return ((pitch % 12) + 12) % 12;
}

// Scripts may pass a float where a whole number is meant; it is cut towards zero, so 59.9 counts
// as 59.
int32 integerArgument(const IMessage& message) {
    const Variant& v = message.getArg(0);
    return v.isFloat() ? int32(v.asDouble()) : v.asInt();
}

Borrowed<ISubject> subjectOf(IUnknown* object) {
    return queryBorrowed<ISubject>(object);
}

}  // namespace

PitchScale::PitchScale(int32 orientation, INoteInput* noteInput) : Scale(kPitchCount), noteInput(share(noteInput)) {
    this->orientation = orientation;
    // A vertical scale is reversed so that the highest pitch lies at the top; a horizontal one
    // runs from low on the left to high on the right.
    reversed = orientation == kVertical;
}

PitchScale::PitchScale(const PitchScale& other)
    : Scale(other),
      selectionMode(other.selectionMode),
      pitchInfoList(share(other.pitchInfoList.get())),
      noteInput(share(other.noteInput.get())),
      keySignature(other.keySignature),
      hoverKey(other.hoverKey),
      selectedKey(other.selectedKey),
      musicalScale(share(other.musicalScale.get())) {
    std::copy(std::begin(other.keyStates), std::end(other.keyStates), keyStates);
}

PitchScale::~PitchScale() {
    // A clone shares the list and the musical scale without observing them: only the object
    // that observes stops observing (removal of an unknown observer changes nothing).
    if (musicalScale) {
        musicalScale->removeObserver(this);
        musicalScale = nullptr;
        pitchInfoChanged();
    }
    setPitchInfoList(nullptr);
}

IFormatter* PitchScale::createFormatter() {
    auto* formatter = new PitchFormatter(this);
    formatter->setFactoryName("Media.MusicNote");
    return formatter;
}

void PitchScale::signalPitch(const CString& id, int32 pitch) {
    signal(Message(id, Variant(int64(pitch))));
}

void PitchScale::pitchInfoChanged() {
    signal(Message(Signals::kPitchInfoChanged));
}

uint8 PitchScale::getKeyState(int32 pitch) const {
    return pitch >= 0 && pitch < kPitchCount ? keyStates[pitch] : 0;
}

// Setting the state a key already has sends nothing, so repeated calls cause no extra messages. In
// the mode kSelectAnyDown a key that goes down also becomes the selected one; letting it go leaves
// the selection alone.
void PitchScale::setKeyState(int32 pitch, uint8 state) {
    if (pitch < 0 || pitch >= kPitchCount || keyStates[pitch] == state)
        return;
    keyStates[pitch] = state;
    signalPitch(Signals::kKeyStateChanged, pitch);
    if (state != 0 && selectionMode == kSelectAnyDown)
        selectKey(pitch, false);
}

bool PitchScale::isRestricted() const {
    return musicalScale && musicalScale->isSnapped();
}

bool PitchScale::isPlayable(int32 pitch) const {
    if (!isRestricted())
        return true;
    // The mask has one bit per semitone above the root. With root 2 (D) and the major mask 0xAB5,
    // pitch 61 gives 59 and class 11, whose bit is set, so C# is playable; pitch 60 gives class
    // 10, whose bit is clear.
    const int32 position = pitchClassOf(pitch - musicalScale->getRootNote());
    return (musicalScale->getMask() & (1u << position)) != 0;
}

void PitchScale::pressKey(int32 pitch) {
    if (!isPlayable(pitch))
        return;
    // Without a note input no key state changes here; observers still hear the key message and may
    // act on it.
    if (noteInput) {
        noteInput->noteOn(pitch, noteInput->getVelocity(), true);
        setKeyState(pitch, 1);
    }
    signalPitch(Signals::kKeyPressed, pitch);
}

void PitchScale::releaseKey(int32 pitch) {
    // A key that went down while it was playable must come up even when the musical scale
    // changed in between: the receiver would keep the note sounding otherwise.
    if (!isPlayable(pitch) && getKeyState(pitch) == 0)
        return;
    if (noteInput) {
        noteInput->noteOff(pitch, true);
        setKeyState(pitch, 0);
    }
    signalPitch(Signals::kKeyReleased, pitch);
}

void PitchScale::setHoverKey(int32 pitch) {
    if (pitch == hoverKey)
        return;
    // Both the key left and the key entered are reported, each with its pitch, so an observer can
    // redraw two keys instead of the whole scale. A negative pitch means no key and is not
    // reported.
    const int32 old = hoverKey;
    hoverKey = pitch;
    if (old >= 0)
        signalPitch(Signals::kPitchInfoChanged, old);
    if (pitch >= 0)
        signalPitch(Signals::kPitchInfoChanged, pitch);
}

void PitchScale::setSelectionMode(int32 mode) {
    if (mode == selectionMode)
        return;
    // The mode is stored first because selectKey reads it: under kNoSelection it turns whatever
    // pitch it is given into -1, which clears the old selection.
    selectionMode = mode;
    if (mode == kNoSelection)
        selectKey(-1, false);
    pitchInfoChanged();
}

// Answers whether the selection changed. The key that loses the selection is named in a pitch info
// message; the selection message carries the flag and not the pitch, so observers read the new key
// from the scale.
bool PitchScale::selectKey(int32 pitch, bool flag) {
    const int32 k = selectionMode == kNoSelection ? -1 : pitch;
    if (k == selectedKey)
        return false;
    const int32 old = selectedKey;
    selectedKey = k;
    if (old >= 0)
        signalPitch(Signals::kPitchInfoChanged, old);
    signal(Message(Signals::kKeySelectionChanged, Variant(int64(flag ? 1 : 0))));
    return true;
}

void PitchScale::sendSelectPitch(IObserver* target, int32 pitch, bool flag) {
    if (!target)
        return;
    // The message goes straight to the target and not to the observers. The velocity is a third
    // argument that exists just with a note input, so a receiver must check for it before reading.
    if (noteInput) {
        Message message(Signals::kSelectPitch, Variant(int64(pitch)), Variant(int64(flag ? 1 : 0)),
                        Variant(double(noteInput->getVelocity())));
        target->notify(asSubject(), message);
    } else {
        Message message(Signals::kSelectPitch, Variant(int64(pitch)), Variant(int64(flag ? 1 : 0)));
        target->notify(asSubject(), message);
    }
}

bool PitchScale::canSelectPitch(IObserver* target) {
    if (!target)
        return false;
    // The boxed value is the way back for the answer: the target gets it as the argument and
    // writes into it. It starts at 0, so a target that ignores the message counts as a no.
    auto answer = adopt(new Boxed::Variant(Variant(int64(0))));
    Variant argument(answer->asUnknown());
    target->notify(asSubject(), Message(Signals::kCanSelectPitch, argument));
    const Variant& value = answer->getValue();
    if (value.isInt())
        return value.asInt() != 0;
    if (value.isFloat())
        return value.asDouble() != 0;
    return false;
}

void PitchScale::setPitchInfoList(IUnknown* list) {
    // Identity is compared by object rather than by pointer, since the same list may arrive
    // through a different interface.
    if (isSameObject(list, pitchInfoList.get()))
        return;
    if (pitchInfoList) {
        if (auto subject = subjectOf(pitchInfoList.get()))
            subject->removeObserver(this);
        pitchInfoList = nullptr;
    }
    // A list that is no subject is accepted too; it just isn't observed, and changes in it go
    // unnoticed.
    pitchInfoList = queryInterfacePtr<IPitchInfoList>(list);
    if (pitchInfoList)
        if (auto subject = subjectOf(pitchInfoList.get()))
            subject->addObserver(this);
    pitchInfoChanged();
}

const PitchInfo* PitchScale::getPitchInfo(int32 pitch) const {
    if (!pitchInfoList || pitch < 0 || pitch >= kPitchCount)
        return nullptr;
    return pitchInfoList->getPitchInfo(pitch);
}

void PitchScale::setMusicalScale(MusicalScale* scale) {
    if (scale == musicalScale.get())
        return;
    if (musicalScale)
        musicalScale->removeObserver(this);
    musicalScale = share(scale);
    if (musicalScale)
        musicalScale->addObserver(this);
    pitchInfoChanged();
}

void PitchScale::setKeySignature(const KeySignature& key) {
    keySignature = key;
    pitchInfoChanged();
}

int32 PitchScale::getNoteNameStyle(int32 pitch) const {
    const bool minor = keySignature.scale == KeyScale::kMinor;
    // The root counts in fifths from C, and a minor key shares its signature with the major key
    // three fifths lower. A minor is root 3 and gives 0 (sharps); D minor is root 2 and gives -1
    // (flats). In D minor pitch 61 is still C#: 2 * 7 = 14 and 61 + 1 = 62 are both class 2.
    const int32 v = keySignature.root - (minor ? 3 : 0);
    if (v >= 0)
        return kSharpNames;
    // The leading note of a flat minor key is spelled with a sharp.
    if (minor && pitchClassOf(keySignature.root * 7) == pitchClassOf(pitch + 1))
        return kSharpNames;
    return kFlatNames;
}

void PitchScale::getNoteName(String& out, int32 pitch) const {
    MusicNoteFormatter::printNoteName(out, Variant(int64(pitch)), getNoteNameStyle(pitch));
}

// A name from the list wins. The note name fills in just when it is asked for, so the result may
// be empty and callers have to expect that.
void PitchScale::getPitchName(String& out, int32 pitch, bool withNoteName, bool usePitchInfo) const {
    out = String();
    if (usePitchInfo)
        if (const PitchInfo* info = getPitchInfo(pitch))
            out = info->name;
    if (out.isEmpty() && withNoteName)
        getNoteName(out, pitch);
}

void PitchScale::drawPitchGrid(IGraphicsPort& port, const Rect& clip, const Color& gridColor, const Color& markColor) {
    // The zoom factor is units per pixel, so its inverse is pixels per pitch: 0.1 gives 10. The
    // lower bound of 1 keeps bands from vanishing when several pitches share a pixel.
    const int32 step = std::max(1, roundHalfAway(1.0 / zoomFactor));
    const Pen normalPen{gridColor, 1.0f};
    auto darker = [](uint8 c) { return uint8(std::clamp(int32(c * 0.7), 0, 255)); };
    const Pen octavePen{Color(darker(gridColor.getRed()), darker(gridColor.getGreen()), darker(gridColor.getBlue()),
                              gridColor.getAlpha()),
                        1.0f};
    const bool vertical = orientation != kHorizontal;
    const bool marks = markColor.argb != 0;
    for (int32 p = 0; p < kPitchCount; p++) {
        const int32 at = pitchToPixel(p);
        const Rect band = vertical ? Rect(clip.left, at, clip.right, at + step) : Rect(at, clip.top, at + step, clip.bottom);
        const Rect visible = band.intersected(clip);
        if (visible.isEmpty())
            continue;
        // Black pitches are filled bands, which already part the white ones beside them. E and B
        // have a white neighbour above, so they need a line at the edge towards the higher pitch;
        // the one after B marks the octave and is darker.
        const int32 pitchClass = pitchClassOf(p);
        if (isBlackPitchClass(pitchClass)) {
            port.fillRect(visible, gridColor);
        } else if (pitchClass == 4 || pitchClass == 11) {
            const Pen& pen = pitchClass == 11 ? octavePen : normalPen;
            if (vertical)
                port.drawLine({clip.left, band.top}, {clip.right, band.top}, pen);
            else
                port.drawLine({band.right, clip.top}, {band.right, clip.bottom}, pen);
        }
        if (marks)
            if (const PitchInfo* info = getPitchInfo(p); info && (info->flags & PitchInfo::kKeySwitch)) {
                // The mark stays a pixel inside the band, so the grid remains visible around it;
                // in bands up to 2 pixels thick nothing is left to fill.
                const Rect inner(band.left + 1, band.top + 1, band.right - 1, band.bottom - 1);
                const Rect mark = inner.intersected(clip);
                if (!mark.isEmpty())
                    port.fillRect(mark, markColor);
            }
    }
}

void PitchScale::notify(ISubject* subject, const IMessage& message) {
    // Any message of the musical scale counts, as root, mask and snapping all decide which keys
    // are playable; from the list just the changed message does.
    if (musicalScale && subject == musicalScale->asSubject()) {
        pitchInfoChanged();
        return;
    }
    if (pitchInfoList && isMessageID(message, Quorix::Signals::kChanged) && isSameObject(subject, pitchInfoList.get()))
        pitchInfoChanged();
}

// The methods scripts can call by name. setSelectedKey leaves the result as it was, and names not
// handled here go on to the base class.
bool PitchScale::invokeMethod(Variant& result, const IMessage& message) {
    const CString& id = message.getID();
    if (id == CString("pitchToPixel"))
        result = int64(pitchToPixel(integerArgument(message)));
    else if (id == CString("pixelToPitch"))
        result = int64(pixelToPitch(integerArgument(message)));
    else if (id == CString("setSelectedKey"))
        selectKey(integerArgument(message), false);
    else
        return Scale::invokeMethod(result, message);
    return true;
}

bool PitchScale::PitchFormatter::printString(String& text, const Variant& value) {
    const int32 pitch = value.isFloat() ? int32(value.asDouble()) : value.asInt();
    scale->getPitchName(text, pitch, true, true);
    if (text.isEmpty())
        scale->getNoteName(text, pitch);
    return true;
}

bool PitchScale::PitchFormatter::scanString(Variant& value, const String& text) {
    // The list is asked before the note names are parsed, matching printString, which also prefers
    // the list's name; a printed name therefore finds its way back to its pitch.
    if (IPitchInfoList* list = scale->getPitchInfoList())
        if (const PitchInfo* info = list->findPitchInfo(text)) {
            value = int64(info->pitch);
            return true;
        }
    return MusicNoteFormatter::scanNoteName(value, text);
}

}  // namespace Tessaly
