// Chords: a spelled root and bass, the chord tones as degree codes by semitone above the root,
// and a chord type. The type is recognised from the tones when it is not given; a chord's text
// is its chord symbol ("Cm7", "F♯ø7", "C7 b9", "Cmaj7 #11", "Csus4 add9", "C/E"), which the
// chord formatter prints and reads.
#pragma once

#include "quorix/music/keysignature.h"

namespace Quorix {

namespace ChordType {
constexpr int32 kNone = -1;
constexpr int32 kMajor = 0;
constexpr int32 kMinor = 1;
constexpr int32 kDiminished = 2;
constexpr int32 kAugmented = 3;
constexpr int32 kSus2 = 4;
constexpr int32 kSus4 = 5;
constexpr int32 kPower = 6;
constexpr int32 kCount = 7;
}  // namespace ChordType

// Degree codes of a chord's tone table: 0 absent, 1 the root, 2..7 second to seventh, 8..13
// tensions, kAnyDegree a tone whose degree is not given.
namespace ChordDegree {
constexpr uint8 kAbsent = 0;
constexpr uint8 kAnyDegree = 0xFF;
}  // namespace ChordDegree

// The type whose template scores best against the tones; kNone when no tone is set.
int32 recognizeChordType(const Semitones& codes);
// The English name of a type ("Major" .. "Power Chord"); empty for anything else.
const char* getChordTypeName(int32 type);

// Made by class name ("Chord", root C).
class Chord : public Object {
public:
    DECLARE_CLASS(Chord, Object)

    explicit Chord(int32 root = 0) : root(root), bass(root) {}
    Chord(const Chord& other) = default;
    Chord& operator=(const Chord& other) = default;

    int32 type = ChordType::kNone;
    int32 root = 0;  // spelled notes (see keysignature.h)
    int32 bass = 0;
    Semitones intervals{};

    bool operator==(const Chord& other) const {
        return type == other.type && root == other.root && bass == other.bass && intervals == other.intervals;
    }

    // "root", "bass" (when it differs from the root), "intervals" (as interval text), "type";
    // a stored chord without "type" takes the recognised one. Loading never fails: notes are
    // normalised.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // The chord symbol.
    bool toString(String& text, int32 flags = 0) const override;

    // Script face: "name", "type", "root", "bass", "rootPitch", "bassPitch" (read only) and
    // "hasInterval" (index taken modulo 12, negative indexes too).
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;
};

// The chord symbol: "-" for a chord without type or tones.
String getChordText(const Chord& chord);

// Reads a chord symbol: a note, a quality ("m", "min", "–", "dim", "o", "°", "ø", "hdim",
// "aug", "+", "sus2", "sus4", "sus", "5"), extensions (an optional "#", "♯", "maj", "j", "M",
// "b", "♭" or "min" and a degree 1..13; "add" before a degree adds it alone), suffix words
// ("sus2", "sus4", "sus", "no3rd", "no3") and "/" with a bass note. False, chord unset (type
// kNone, root and bass C, no tones), when the text does not begin with a note letter.
bool readChordText(Chord& chord, const String& text);

// The value that the formatter prints and reads.
struct ChordValue {
    int32 type = ChordType::kNone;
    int32 root = 0;
    int32 bass = 0;
    Semitones intervals{};
};

// Made by class name ("ChordFormatter", category "Media").
class ChordFormatter : public Object {
public:
    DECLARE_CLASS(ChordFormatter, Object)
    static constexpr UID kClassID{0x7512C92F, 0x15A4, 0x4FE5, 0xB0, 0x98, 0xFD, 0xFF, 0x6B, 0x05, 0xE5, 0x29};

    // The chord symbol; a value without type takes the recognised one. True.
    bool print(String& out, const ChordValue& value) const;
    // readChordText into the value; true even for a text that is no chord (the value is then
    // the unset chord).
    bool scan(ChordValue& value, const String& text) const;
};

}  // namespace Quorix
