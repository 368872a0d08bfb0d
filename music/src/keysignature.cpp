/*
 * Names, parses, compares and stores musical keys, each made of a root note and a scale. The root
 * is an index on the line of fifths, with C at 0, G one step up and F one step down. The scale is
 * an id kept beside a set of interval bytes: setScale fills the bytes from the built-in table, and
 * findScale goes back from bytes to id. Keys are saved and loaded through attributes, while the
 * formatter turns a bare root and intervals into text and back by way of a temporary KeySignature.
 */
#include "quorix/music/keysignature.h"

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributes.h"
#include "quorix/object/localized.h"
#include "quorix/object/storage.h"
#include "quorix/quorixtext.h"

#include <cstdio>
#include <cstring>

namespace Quorix {

DEFINE_CLASS_RECORD(KeySignature, Object, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(KeySignature)
DEFINE_CLASS(KeySignatureFormatter, Object)

namespace {

BEGIN_TRANSLATION_SCOPE("KeySignature")
LOCALIZED_TEXT(kMajorText, "Major")
LOCALIZED_TEXT(kMinorText, "Minor")
END_TRANSLATION_SCOPE

const bool formatterRecord = [] {
    // Runs for its side effect while statics are initialised, which happens from top to bottom
    // within a source file, so it has to stay below the class definitions above.
    KeySignatureFormatter::metaClass.classID = KeySignatureFormatter::kClassID;
    return true;
}();

constexpr uchar kSharp = 0x266F;
constexpr uchar kFlat = 0x266D;

// The built-in scales by id.
struct KeyScaleInfo {
    // One entry per semitone above the root, nonzero where the note belongs to the scale. Major
    // has them at 0, 2, 4, 5, 7, 9 and 11, minor at 0, 2, 3, 5, 7, 8 and 10.
    Semitones semitones;
    const char* name;              // storage
    LocalizedString* displayName;  // long form; null for no scale
    const char* shortSuffix;       // after the root in the short form
};

constexpr uint8 X = 0xFF;

// The id indexes the table unchecked, so callers must pass 0 to kCount - 1; kCustom has no row.
// Rows have to stay in the order of the KeyScale ids.
const KeyScaleInfo& scaleInfo(int32 id) {
    static const KeyScaleInfo table[KeyScale::kCount] = {
        {{}, "", nullptr, ""},
        {{X, 0, X, 0, X, X, 0, X, 0, X, 0, X}, "major", &kMajorText, ""},
        {{X, 0, X, X, 0, X, 0, X, X, 0, X, 0}, "minor", &kMinorText, "m"},
    };
    return table[id];
}

bool isLetter(uchar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || GetUnicodeUtilities()->isAlpha(c);
}

uchar upper(uchar c) {
    return GetUnicodeUtilities()->toUppercase(c);
}

// Whether text continues at position with word, in any case; advances past it when it does.
bool skipWord(const String& text, int32& position, const String& word) {
    // The length test comes first so that the loop cannot read past the end of text. An empty word
    // never matches, as it would otherwise succeed without consuming anything.
    if (word.isEmpty() || position + word.length() > text.length())
        return false;
    for (int32 i = 0; i < word.length(); i++)
        if (upper(text.at(position + i)) != upper(word.at(i)))
            return false;
    // Moved only after a full match, so a caller can try another word from the same place after a
    // failure.
    position += word.length();
    return true;
}

}  // namespace

//------------------------------------------------------------------------------------------
// Spelled notes and interval texts
//------------------------------------------------------------------------------------------

String getSpelledNoteName(int32 index) {
    static const char* const kLetters = "FCGDAEB";
    // Brings the index into the range where the letter formula stays within the seven letters. For
    // example, -3 gives letter 5, E, with a flat; 0 gives letter 1, C; and 6 gives letter 0, F,
    // with a sharp.
    const int32 n = normalizeSpelledNote(index);
    // -8..-2 flats, -1..5 naturals, 6..12 sharps.
    const int32 letter = n < -1 ? n + 8 : n < 6 ? n + 1 : n - 6;
    std::string name(1, kLetters[letter]);
    if (n < -1)
        name += "\u266D";
    else if (n > 5)
        name += "\u266F";
    return String::fromUTF8(name.c_str());
}

// Twelve fifths lead back to the same pitch class, so one shift by 12 respells a note without
// changing its sound: 13 becomes 1, which is G. Only one shift is made; an index still outside
// after it is clamped to the nearer limit and does change pitch.
int32 normalizeSpelledNote(int32 index) {
    if (index < SpelledNote::kLowest)
        index += 12;
    else if (index > SpelledNote::kHighest)
        index -= 12;
    return index < SpelledNote::kLowest ? SpelledNote::kLowest : index > SpelledNote::kHighest ? SpelledNote::kHighest : index;
}

int32 getSpelledNotePitchClass(int32 index) {
    // A fifth is 7 semitones. The product is taken in 64 bits so that a large index cannot
    // overflow, and the remainder can be negative: -2 gives -14, then -2, then 10, which is B
    // flat.
    const int64 pitch = (int64(index) * 7) % 12;
    return int32(pitch < 0 ? pitch + 12 : pitch);
}

// Reads a letter in either case and an optional accidental. On success position stands after the
// note; on failure index is untouched, though a leading space may already have been skipped.
bool scanSpelledNote(const String& text, int32& position, int32& index) {
    if (position < text.length() && text.at(position) == ' ')
        position++;
    if (position >= text.length())
        return false;
    static const char* const kLetters = "FCGDAEB";
    const uchar letter = upper(text.at(position));
    // strchr also finds the terminating zero, so a zero character has to be ruled out first. The
    // limit of 0x80 keeps the cast to char from turning another character into one of the letters.
    const char* found = letter < 0x80 && letter != 0 ? std::strchr(kLetters, char(letter)) : nullptr;
    if (!found)
        return false;
    const int32 i = int32(found - kLetters);
    position++;
    int32 note = i - 1;
    if (position < text.length()) {
        const uchar next = text.at(position);
        if (next == '#' || next == kSharp) {
            note = i + 6;
            // A letter's sharp lies 7 fifths above its natural and its flat 7 below. B has i = 6,
            // so its natural is 5 and B flat is -2.
            position++;
        } else if (next == 'b' || next == kFlat) {
            note = i - 8;
            position++;
        }
    }
    index = normalizeSpelledNote(note);
    return true;
}

// Writes the bytes in hexadecimal with single spaces between them, the layout readIntervalText
// expects. Major starts "FF 0 FF 0 FF".
MutableCString writeIntervalText(const Semitones& semitones) {
    MutableCString text;
    char item[8];
    for (size_t i = 0; i < semitones.size(); i++) {
        std::snprintf(item, sizeof item, i == 0 ? "%X" : " %X", unsigned(semitones[i]));
        text.append(item);
    }
    return text;
}

// Entries for which the text has no digits keep their earlier value, so a short text changes only
// the front of the set.
void readIntervalText(Semitones& semitones, const char* text) {
    if (!text)
        return;
    const char* item = text;
    for (size_t i = 0; i < semitones.size(); i++) {
        // " %hhX": white space, then hexadecimal digits kept as one byte.
        const char* p = item;
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            p++;
        unsigned value = 0;
        bool read = false;
        for (;; p++) {
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                break;
            // Masking at each digit keeps the low byte however long the number is: "1FF" reads as
            // FF.
            value = (value * 16 + unsigned(digit)) & 0xFF;
            read = true;
        }
        if (read)
            semitones[i] = uint8(value);
        const char* blank = std::strchr(item, ' ');
        if (!blank || blank[1] == 0)
            return;
        item = blank + 1;
    }
}

//------------------------------------------------------------------------------------------
// KeySignature
//------------------------------------------------------------------------------------------

KeySignature::KeySignature(int32 root, int32 scale) : root(root) {
    setScale(scale);
}

// An id outside the table, such as kCustom, changes only the id; the intervals stay as they were,
// and load relies on this for names it does not know.
void KeySignature::setScale(int32 id) {
    scale = id;
    if (id >= 0 && id < KeyScale::kCount)
        intervals = scaleInfo(id).semitones;
}

// Compares only which entries are nonzero, so intervals holding 1 instead of 0xFF still match a
// built-in scale. The lowest matching id wins.
int32 KeySignature::findScale() const {
    for (int32 id = 0; id < KeyScale::kCount; id++) {
        const Semitones& semitones = scaleInfo(id).semitones;
        bool same = true;
        for (size_t i = 0; i < semitones.size() && same; i++)
            same = (semitones[i] != 0) == (intervals[i] != 0);
        if (same)
            return id;
    }
    return KeyScale::kCustom;
}

void KeySignature::getText(String& out, bool shortForm, bool translated) const {
    if (scale == KeyScale::kNone) {
        out = String::fromASCII("-");
        return;
    }
    out = getSpelledNoteName(root);
    // Other scales show the root alone. Leaving here also ensures that the row used below has a
    // display name, since the row for no scale holds null.
    if (scale != KeyScale::kMajor && scale != KeyScale::kMinor)
        return;
    const KeyScaleInfo& info = scaleInfo(scale);
    if (shortForm) {
        // With A as root, minor gives "Am" here and "A Minor" in the long English form.
        out.appendASCII(info.shortSuffix);
        return;
    }
    out.appendASCII(" ");
    if (translated)
        out.append(info.displayName->getText());
    else
        out.appendASCII(info.displayName->getEnglishText());
}

// Roots are compared by spelling, not by sound: C sharp is 7 and D flat is -5, so keys on them
// differ.
bool KeySignature::equals(const Object& other) const {
    const auto* key = dynamic_cast<const KeySignature*>(&other);
    if (!key || key->root != root)
        return false;
    if (key->scale == KeyScale::kCustom)
        return key->intervals == intervals;
    return key->scale == scale;
}

bool KeySignature::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setInt("root", root);
    // A built-in scale is stored by name and a custom one by its intervals, so a file holds one or
    // the other.
    if (scale >= 0 && scale < KeyScale::kCount)
        a.setString("scale", String::fromASCII(scaleInfo(scale).name));
    else if (scale == KeyScale::kCustom)
        a.setString("intervals", String::fromASCII(writeIntervalText(intervals).text()));
    return true;
}

bool KeySignature::load(const Storage& storage) {
    const Attributes& a = *storage.getAttributes();
    int32 stored = 0;
    TimeValueReader(a).getInteger("root", stored);
    root = normalizeSpelledNote(stored);
    if (const AttributeEntry* entry = a.lookup("scale")) {
        String name;
        entry->getValue().toString(name);
        const MutableCString text(name, Encoding::kASCII);
        int32 id = KeyScale::kCustom;
        // kCustom doubles as "not found yet", which ends the loop at the first name that matches.
        for (int32 i = 0; i < KeyScale::kCount && id == KeyScale::kCustom; i++)
            if (std::strcmp(text.text(), scaleInfo(i).name) == 0)
                id = i;
        setScale(id);
    } else if (const AttributeEntry* entry = a.lookup("intervals")) {
        String text;
        entry->getValue().toString(text);
        readIntervalText(intervals, MutableCString(text, Encoding::kASCII).text());
        scale = KeyScale::kCustom;
    }
    return true;
}

bool KeySignature::toString(String& text, int32) const {
    getText(text, true, true);
    return true;
}

//------------------------------------------------------------------------------------------
// KeySignatureFormatter
//------------------------------------------------------------------------------------------

bool KeySignatureFormatter::print(String& out, const KeyValue& value) const {
    KeySignature key;
    key.root = value.root;
    key.intervals = value.intervals;
    key.scale = key.findScale();
    key.getText(out, false, false);
    return true;
}

bool KeySignatureFormatter::scan(KeyValue& value, const String& text) const {
    int32 position = 0;
    int32 root = 0;
    if (!scanSpelledNote(text, position, root))
        return false;
    if (position < text.length() && text.at(position) == ' ')
        position++;
    int32 id = KeyScale::kCustom;
    if (position >= text.length()) {
        // A root with nothing after it means major, so "G" and "G Major" give the same value.
        id = KeyScale::kMajor;
    } else {
        // Full names are tried in English and then in the current language. A failed try leaves
        // position where it was, so the test for the short form below still looks at the first
        // character after the root.
        for (int32 row = KeyScale::kMajor; row <= KeyScale::kMinor && id == KeyScale::kCustom; row++) {
            LocalizedString& name = *scaleInfo(row).displayName;
            if (skipWord(text, position, String::fromASCII(name.getEnglishText())) ||
                skipWord(text, position, name.getText()))
                id = row;
        }
        // The short form of minor: an "m" that no letter follows.
        if (id == KeyScale::kCustom && text.at(position) == 'm' &&
            (position + 1 >= text.length() || !isLetter(text.at(position + 1))))
            id = KeyScale::kMinor;
    }
    KeySignature key;
    key.root = root;
    key.setScale(id);
    value.root = key.root;
    value.intervals = key.intervals;
    return true;
}

}  // namespace Quorix
