// Key signatures: a root note spelled with its accidental and a scale (none, major, natural
// minor, or a custom set of semitones), their texts, storage and the formatter that reads and
// prints them. Also the spelled notes on the line of fifths and the interval text of a
// 12-byte semitone table, which chords share.
//
// A spelled note is an index on the line of fifths from C: F -1, C 0, G 1 ... B 5; +7 adds a
// sharp, -7 a flat; -8 (F flat) to 12 (B sharp) are valid.
#pragma once

#include "quorix/object/object.h"

#include <array>

namespace Quorix {

using Semitones = std::array<uint8, 12>;

namespace SpelledNote {
constexpr int32 kLowest = -8;
constexpr int32 kHighest = 12;
}  // namespace SpelledNote

// "F♭" .. "B♯" (UTF-8 accidentals U+266D and U+266F); callers keep the index normalised.
String getSpelledNoteName(int32 index);
// Below -8 adds 12, above 12 subtracts 12 (once), then limits to -8..12.
int32 normalizeSpelledNote(int32 index);
// The pitch class 0 (C) .. 11 (B) of a spelled note.
int32 getSpelledNotePitchClass(int32 index);
// One note name at position: one blank may come first; a letter of "FCGDAEB" in either case,
// then "#" or "♯" (sharp) or "b" or "♭" (flat). Advances position and answers true with the
// normalised index; false when no letter follows (a blank stays consumed).
bool scanSpelledNote(const String& text, int32& position, int32& index);

// "FF 0 FF 0 ..." : byte 0 as "%X", bytes 1 to 11 as " %X".
MutableCString writeIntervalText(const Semitones& semitones);
// Fills at most 12 bytes from the first: each item a hexadecimal number after optional white
// space, the next item after the next blank; an item that does not read leaves its byte.
void readIntervalText(Semitones& semitones, const char* text);

namespace KeyScale {
constexpr int32 kCustom = -1;
constexpr int32 kNone = 0;
constexpr int32 kMajor = 1;
constexpr int32 kMinor = 2;
constexpr int32 kCount = 3;
}  // namespace KeyScale

class KeySignature : public Object {
public:
    DECLARE_CLASS_ABSTRACT(KeySignature, Object)

    KeySignature() = default;
    KeySignature(int32 root, int32 scale);
    KeySignature(const KeySignature& other) = default;
    KeySignature& operator=(const KeySignature& other) = default;
    Object* clone() const override;

    int32 root = 0;  // spelled note
    Semitones intervals{};
    int32 scale = KeyScale::kNone;

    // Stores the id; for 0, 1 and 2 also that scale's semitones (none for 0).
    void setScale(int32 id);
    // The first built-in scale whose semitones agree with the intervals in being zero or not;
    // -1 when none does.
    int32 findScale() const;
    // "-" without a scale; "C", "Cm", "F♯m" (short) or "C Major" (long, translated or English);
    // a custom scale shows the root alone.
    void getText(String& out, bool shortForm, bool translated) const;

    // Another key with the same root and, when the other is custom, the same bytes, else the
    // same scale id.
    bool equals(const Object& other) const override;
    // "root", and "scale" ("", "major", "minor") or, for a custom scale, "intervals".
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // The short form, translated.
    bool toString(String& text, int32 flags = 0) const override;
};

// The value that the formatter prints and reads.
struct KeyValue {
    int32 root = 0;
    Semitones intervals{};
};

// Made by class name ("KeySignatureFormatter", category "Media").
class KeySignatureFormatter : public Object {
public:
    DECLARE_CLASS(KeySignatureFormatter, Object)
    static constexpr UID kClassID{0xB871F038, 0xC4F9, 0x493C, 0xB6, 0xA5, 0x33, 0xE8, 0x3E, 0x13, 0x9E, 0xFB};

    // The long form, in English ("F♯ Minor", "C Major", "D" for a custom scale). True.
    bool print(String& out, const KeyValue& value) const;
    // A note, then optionally one blank and "Major" / "Minor" in any case (also their
    // translations), or a lower-case "m" not followed by a letter; nothing after the note means major,
    // anything else a custom scale without semitones. False, value untouched, when the text
    // does not begin with a note.
    bool scan(KeyValue& value, const String& text) const;
};

}  // namespace Quorix
