// PitchScale: the model behind the on-screen keyboard. A Scale of the 128 MIDI pitches that
// also holds which keys are down, the key under the mouse, an optional selected key, optional
// per-pitch information and the key signature that spells the note names. Pressing a key goes
// through it: the note goes to the note receiver, the key state is recorded and the views that
// observe the scale hear about it and redraw.
//
// Signals to observers: "keyStateChanged" (pitch), "pitchInfoChanged" (none, or a pitch),
// "keySelectionChanged" (flag), "KeyPressed" (pitch), "KeyReleased" (pitch), and the scale's
// "changed".
#pragma once

#include "quorix/gui/graphics.h"
#include "quorix/music/keysignature.h"
#include "quorix/music/musicalscale.h"

#include "tessaly/views/scale/noteinput.h"
#include "tessaly/views/scale/pitchinfo.h"
#include "tessaly/views/scale/scale.h"

namespace Tessaly {

class PitchScale : public Scale {
public:
    DECLARE_CLASS(PitchScale, Scale)

    static constexpr int32 kPitchCount = 128;

    enum SelectionMode : int32 {
        kNoSelection = 0,   // the selected key is always -1
        kSelectPressed = 1, // a key pressed on the keyboard becomes the selected key
        kSelectAnyDown = 2  // every key that goes down becomes the selected key
    };

    // Note-name flags of getNoteNameStyle (those of the music note formatter).
    enum NoteNameStyle : int32 { kSharpNames = 1, kFlatNames = 3 };

    // A vertical scale shows pitch 127 at the top, a horizontal one pitch 0 at the left.
    explicit PitchScale(int32 orientation = kVertical, INoteInput* noteInput = nullptr);
    // Shares the receiver, the pitch information and the musical scale; observes neither.
    PitchScale(const PitchScale& other);
    ~PitchScale() override;

    // IScale
    IFormatter* createFormatter() override;

    int32 getPitchCount() const { return kPitchCount; }
    int32 pitchToPixel(int32 pitch) { return unitToPixel(pitch); }
    int32 pixelToPitch(int32 pixel) { return pixelToUnit(pixel); }

    // Key states: 1 = down. Outside 0..127 nothing is stored and 0 is answered.
    uint8 getKeyState(int32 pitch) const;
    void setKeyState(int32 pitch, uint8 state);

    // Playable pitches only: the note goes to the receiver, the key goes down (up), then
    // "KeyPressed" ("KeyReleased"), also without a receiver. A key that is down is always
    // released, even when the scale no longer lets it be played.
    void pressKey(int32 pitch);
    void releaseKey(int32 pitch);
    // Whether the musical scale (when it restricts) lets the pitch be played.
    bool isPlayable(int32 pitch) const;

    int32 getHoverKey() const { return hoverKey; }
    void setHoverKey(int32 pitch);

    int32 getSelectionMode() const { return selectionMode; }
    void setSelectionMode(int32 mode);
    int32 getSelectedKey() const { return selectedKey; }
    // False when the selection stays as it was.
    bool selectKey(int32 pitch, bool flag);
    // "SelectPitch" (pitch, flag and, with a receiver, the velocity) to the target alone.
    void sendSelectPitch(IObserver* target, int32 pitch, bool flag);
    // Asks the target with "CanSelectPitch" (a boxed integer 0 that it may change).
    bool canSelectPitch(IObserver* target);

    // The list's IPitchInfoList is held and observed; null removes it.
    void setPitchInfoList(IUnknown* list);
    IPitchInfoList* getPitchInfoList() const { return pitchInfoList.get(); }
    const PitchInfo* getPitchInfo(int32 pitch) const;

    // Held and observed; null removes it. Either way "pitchInfoChanged" follows.
    void setMusicalScale(MusicalScale* scale);
    MusicalScale* getMusicalScale() const { return musicalScale.get(); }
    // Whether the musical scale is there and restricts the playable keys.
    bool isRestricted() const;

    const KeySignature& getKeySignature() const { return keySignature; }
    // "pitchInfoChanged" follows, so that names are drawn anew.
    void setKeySignature(const KeySignature& key);

    // kSharpNames or kFlatNames for the note name of the pitch in the key signature.
    int32 getNoteNameStyle(int32 pitch) const;
    // The name of the pitch information (usePitchInfo), else, with withNoteName, the note name
    // with its octave; else empty.
    void getPitchName(String& out, int32 pitch, bool withNoteName, bool usePitchInfo) const;
    void getNoteName(String& out, int32 pitch) const;

    INoteInput* getNoteInput() const { return noteInput.get(); }

    // A piano-roll background over clip: black pitches filled with gridColor, lines between
    // E/F and B/C (darker), key switches marked with markColor (when not all zero).
    void drawPitchGrid(IGraphicsPort& port, const Rect& clip, const Color& gridColor, const Color& markColor);

    // IObserver: "changed" from the pitch information, anything from the musical scale.
    void notify(ISubject* subject, const IMessage& message) override;
    // IObject: "pitchToPixel", "pixelToPitch", "setSelectedKey".
    bool invokeMethod(Variant& result, const IMessage& message) override;

    class PitchFormatter;

protected:
    int32 selectionMode = kNoSelection;
    AutoPtr<IPitchInfoList> pitchInfoList;
    AutoPtr<INoteInput> noteInput;
    KeySignature keySignature;
    uint8 keyStates[kPitchCount] = {};
    int32 hoverKey = -1;
    int32 selectedKey = -1;
    AutoPtr<MusicalScale> musicalScale;

    void signalPitch(const CString& id, int32 pitch);
    void pitchInfoChanged();
};

// Note names by the pitch scale's key signature and pitch information. Keeps the scale without
// a reference: its user keeps the scale alive.
class PitchScale::PitchFormatter : public FormatterBase {
public:
    explicit PitchFormatter(PitchScale* scale) : scale(scale) {}

    bool printString(String& text, const Variant& value) override;
    // A name of the pitch information, else a note name as the music note formatter reads it.
    bool scanString(Variant& value, const String& text) override;

private:
    PitchScale* scale;
};

}  // namespace Tessaly
