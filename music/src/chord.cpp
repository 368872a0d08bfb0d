/*
 * Names chords and converts them to and from text. recognizeChordType scores twelve semitone codes
 * against weighted templates. getChordText turns the same codes into extension flags and has
 * ExtensionText spell them, while readChordText runs a ChordTextScanner that fills the codes again
 * from a symbol. The Chord and ChordFormatter methods wrap these for storage, properties and plain
 * values. All paths share one representation: a nonzero code at index s means that the tone s
 * semitones above the root sounds, and its number says which degree it acts as.
 */
#include "quorix/music/chord.h"

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributes.h"
#include "quorix/object/localized.h"
#include "quorix/object/storage.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Quorix {

DEFINE_CLASS(Chord, Object)
DEFINE_CLASS(ChordFormatter, Object)

namespace {

BEGIN_TRANSLATION_SCOPE("Chords")
LOCALIZED_TEXT(kChordMajorText, "Major")
LOCALIZED_TEXT(kChordMinorText, "Minor")
LOCALIZED_TEXT(kChordDiminishedText, "Diminished")
LOCALIZED_TEXT(kChordAugmentedText, "Augmented")
LOCALIZED_TEXT(kChordSus2Text, "sus2")
LOCALIZED_TEXT(kChordSus4Text, "sus4")
LOCALIZED_TEXT(kChordPowerText, "Power Chord")
END_TRANSLATION_SCOPE

const bool chordFormatterRecord = [] {
    // Runs once while static objects are initialised. The bool exists so that the lambda has an
    // initialiser to run in.
    ChordFormatter::metaClass.classID = ChordFormatter::kClassID;
    ChordFormatter::metaClass.namespaceName = "Media";
    return true;
}();

// Indexed directly by chord type, so the order has to follow the ChordType numbers. The type
// column of kChordTemplates uses the same numbering.
LocalizedString* const kChordTypeNames[ChordType::kCount] = {&kChordMajorText,     &kChordMinorText,
                                                              &kChordDiminishedText, &kChordAugmentedText,
                                                              &kChordSus2Text,       &kChordSus4Text,
                                                              &kChordPowerText};

//------------------------------------------------------------------------------------------
// Recognition
//------------------------------------------------------------------------------------------

struct ChordTemplate {
    // Indexed by semitone above the root. Scoring looks at whether a code is zero and ignores the
    // degree number itself.
    uint8 codes[12];
    // Added when the tone sounds and subtracted when a tone of the template is absent. A negative
    // weight makes a sounding tone count against the template.
    float weights[12];
    int32 type;
    int32 priority;  // lower wins a tie; kStrict also asks for exactly these tones
};

// Doubles as marker and priority: being larger than the other priorities, it makes a strict
// template lose a tie against an ordinary one.
constexpr int32 kStrict = 100;

// The first seven rows give one ordinary template per type, and the strict rows add particular
// voicings that map to the same types. Among equal score and priority the earlier row wins, so the
// row order matters. The −10 in the augmented row all but rules that type out once a natural fifth
// sounds.
constexpr ChordTemplate kChordTemplates[] = {
    {{1, 0, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0}, {1, -1, 0, -1, 1.8f, -1, -1, 0.2f, -1, 0, 0, 0}, 0, 0},
    {{1, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0}, {1, -1, 0, 1.8f, -1, 0, -1, 0.2f, -1, 0, 0, -1}, 1, 0},
    {{1, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 0}, {1, -1, -1, 1, -1, -1, 1, -1, -0.5f, -1, 0, -1}, 2, 2},
    {{1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0}, {1, -1, 0, -1, 1, -1, 0, -10, 1, -1, -1, 0}, 3, 2},
    {{1, 0, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0}, {1, -1, 1.8f, -1, -1, -0.5f, -1, 0.2f, -1, 0, 0, -1}, 4, 1},
    {{1, 0, 0, 0, 0, 4, 0, 5, 0, 0, 0, 0}, {1, -1, 0, 0, -1, 1.8f, -1, 0.2f, -1, 0, 0, -1}, 5, 1},
    {{1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0}, {0, -1, -1, -1, -1, -1, -1, 1.5f, -1, -1, -1, -1}, 6, 3},
    {{1, 0, 9, 0, 3, 0, 0, 0, 0, 13, 7, 0}, {1, -1, 1, -1, 1, -1, -1, -1, -1, 1, 1, -1}, 0, kStrict},
    {{1, 0, 9, 0, 3, 0, 11, 0, 0, 0, 7, 0}, {1, -1, 1, -1, 1, -1, 1, -1, -1, -1, 1, -1}, 0, kStrict},
    {{1, 0, 0, 0, 3, 0, 11, 0, 0, 0, 7, 0}, {1, -1, -1, -1, 1, -1, 1, -1, -1, -1, 1, -1}, 0, kStrict},
    {{1, 0, 0, 0, 3, 0, 5, 0, 0, 0, 0, 0}, {1, -1, -1, -1, 1, -1, 1, -1, -1, -1, -1, -1}, 0, kStrict},
    {{1, 0, 0, 0, 3, 0, 5, 0, 0, 0, 7, 0}, {1, -1, -1, -1, 1, -1, 1, -1, -1, -1, 1, -1}, 0, kStrict},
    {{1, 0, 0, 0, 3, 0, 5, 0, 0, 0, 0, 7}, {0.9f, -1, -1, -1, 0.9f, -1, 0.9f, -1, -1, -1, -1, 0.9f}, 0, kStrict},
    {{1, 0, 0, 3, 0, 0, 0, 0, 5, 0, 0, 7}, {0.9f, -1, -1, 0.9f, -1, -1, -1, -1, 0.9f, -1, -1, 0.9f}, 1, kStrict},
    {{1, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 7}, {1, -1, -1, 1, -1, -1, 1, -1, -0.5f, -1, 0, 1}, 2, kStrict},
};

// Example: codes 1, 3 and 5 at semitones 0, 4 and 7 give the major template 1 + 1.8 + 0.2 = 3. The
// minor one gets 1 − 1.8 − 1 + 0.2 = −1.6, losing for the absent minor third and again for the
// major third.
float scoreTemplate(const ChordTemplate& t, const Semitones& codes) {
    // A strict template needs the same set of sounding tones, whatever degrees they are coded as.
    // Otherwise it drops out with a low fixed score.
    if (t.priority == kStrict)
        for (size_t s = 0; s < 12; s++)
            if ((codes[s] != 0) != (t.codes[s] != 0))
                return -12.0f;
    float score = 0.0f;
    for (size_t s = 0; s < 12; s++) {
        const float w = t.weights[s];
        const uint8 c = codes[s];
        // Absence costs something just where the template has the tone; silence on its other
        // semitones is neutral.
        if (c == 0) {
            if (t.codes[s] != 0)
                score -= w;
        } else if (c <= 7 || c == ChordDegree::kAnyDegree) {
            score += w;
        } else if (w < 0.0f) {
            score += w;  // a tension only counts against a template
        }
    }
    return score;
}

//------------------------------------------------------------------------------------------
// Printing
//------------------------------------------------------------------------------------------

struct ExtensionRow {
    // Compared with the code of the tone, so the same semitone can stand for different degrees: 9
    // is a sixth in one row and a diminished seventh in the next.
    int32 degree;
    // Kept unfolded, because acceptedByDistance tells a second (2) from a ninth (14) by it. It is
    // taken modulo 12 before it indexes the codes.
    int32 semitones;
    uint32 flag;
};

// acceptRow and getChordText address rows by position, so inserting or moving a row means
// renumbering the cases there. The flag column must agree with ExtensionFlag.
constexpr ExtensionRow kExtensionRows[] = {
    {2, 2, 0x1},     {5, 6, 0x2},     {5, 8, 0x4},     {6, 9, 0x8},     {7, 9, 0x10},
    {7, 10, 0x20},   {7, 11, 0x40},   {9, 13, 0x80},   {9, 14, 0x100},  {9, 15, 0x200},
    {11, 17, 0x400}, {11, 18, 0x800}, {13, 20, 0x1000}, {13, 21, 0x2000},
};

enum ExtensionFlag : uint32 {
    kSecond = 0x1,
    kFlatFifth = 0x2,
    kSharpFifth = 0x4,
    kSixth = 0x8,
    kDiminishedSeventh = 0x10,
    kMinorSeventh = 0x20,
    kMajorSeventh = 0x40,
    kFlatNinth = 0x80,
    kNinth = 0x100,
    kSharpNinth = 0x200,
    kEleventh = 0x400,
    kSharpEleventh = 0x800,
    kFlatThirteenth = 0x1000,
    kThirteenth = 0x2000,
};

// The order in which elements are considered for the text, which differs from the bit order.
// Sevenths come before altered fifths so that the number leads the symbol. A flag missing from
// this list would never be printed.
constexpr uint32 kProcessingOrder[] = {kSecond,     kDiminishedSeventh, kMinorSeventh, kMajorSeventh, kSixth,
                                       kFlatFifth,  kSharpFifth,        kNinth,        kFlatNinth,    kSharpNinth,
                                       kEleventh,   kSharpEleventh,     kFlatThirteenth, kThirteenth};

// kAnyDegree matches whatever degree is asked for, so one tone can raise several flags. In a major
// chord such a tone at semitone 2 sets both kSecond and kNinth, and ExtensionText::choose then
// drops the second.
bool presentAs(const Semitones& codes, int32 semitone, uint8 degree) {
    const uint8 code = codes[size_t(semitone)];
    return code == degree || code == ChordDegree::kAnyDegree;
}

// Turns down rows whose tone already belongs to the chord type, or reads differently under it.
// Semitone 17 folds to 5, which is the suspended tone of a sus4 chord and so no eleventh there.
bool acceptedByDistance(const ExtensionRow& row, int32 t) {
    switch (row.semitones) {
        case 9: return row.degree == 7 ? t == ChordType::kDiminished : t != ChordType::kDiminished;
        case 14: return t != ChordType::kSus2;
        case 15: return t == ChordType::kMajor || t == ChordType::kAugmented;
        case 17: return t != ChordType::kSus4;
        case 18: return t != ChordType::kDiminished;
        case 20: return t != ChordType::kAugmented;
        default: return true;
    }
}

// Decides whether a tone that matched a row may be named by it, given the type and the other
// tones. Power chords take no extensions.
bool acceptRow(int32 index, const Semitones& codes, int32 t) {
    if (t == ChordType::kPower)
        return false;
    const ExtensionRow& row = kExtensionRows[index];
    const bool fifth = presentAs(codes, 7, 5);
    const bool seventh = presentAs(codes, 10, 7) || presentAs(codes, 11, 7);
    switch (index) {
        case 0:
            if (t != ChordType::kMajor && t != ChordType::kMinor)
                return false;
            break;
        // A tone at semitone 6 is a flat fifth when no natural fifth sounds. With a fifth present,
        // row 11 can claim it as a sharp eleventh instead.
        case 1: return t != ChordType::kAugmented && !fifth;
        case 2:
            // In a minor chord a raised fifth is accepted only beside a major seventh.
            if (t == ChordType::kDiminished || fifth || (t == ChordType::kMinor && !presentAs(codes, 11, 7)))
                return false;
            break;
        case 3:
            // With a seventh in the chord, the tone at semitone 9 is left to the thirteenth of row
            // 13, which in turn requires that seventh.
            if (t == ChordType::kDiminished || seventh)
                return false;
            break;
        case 11:
            if (!fifth && !presentAs(codes, 8, 5))
                return false;
            break;
        case 12:
            if (!fifth && !presentAs(codes, 6, 5))
                return false;
            break;
        case 13: return seventh;
        default: break;
    }
    return acceptedByDistance(row, t);
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return n > 0 && text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool contains(const std::string& text, const char* part) {
    return !text.empty() && text.find(part) != std::string::npos;
}

// Called before "add" while the extensions are built, or at the end of getChordText. A blank
// separates the word from extensions already written, giving "7 sus4", while a bare suspension
// joins the root name directly.
void appendSuspension(std::string& text, uint32 flags, int32 t) {
    const bool separate = !text.empty() && !endsWith(text, " ");
    if (t == ChordType::kSus2) {
        if (separate && flags > 1)
            text += ' ';
        text += "sus2";
    } else if (t == ChordType::kSus4) {
        if (separate && flags > 0)
            text += ' ';
        text += "sus4";
    }
}

// The extension part of a chord symbol, built element by element.
class ExtensionText {
public:
    ExtensionText(uint32 flags, int32 type) : flags(flags), type(type) {}

    // Walks the flags in kProcessingOrder and appends what choose lets through. Altered fifths and
    // sixths may wait in pending until the leading number is written. Major with minor seventh,
    // ninth and flat fifth: "7" is dropped in favour of the ninth, "b5" waits, "9" is written, and
    // the flush gives "9 b5".
    std::string build() {
        for (const uint32 f : kProcessingOrder) {
            appended = false;
            if (isForcing(f))
                started = true;
            // Right after "maj" the number must follow, so pending elements are held back for one
            // more step: "maj9 b5", not "maj b5 9".
            if (started && !endsWith(text, "maj"))
                flush();
            if ((flags & f) == 0)
                continue;
            const char* element = nullptr;
            bool add = false;
            if (!choose(f, element, add))
                continue;
            // Elements that a flush just wrote stand apart from this one.
            appended = false;
            append(element, add);
        }
        // When the stack is complete up to the thirteenth nothing forces a flush in the loop, so
        // what still waits is written here.
        flush();
        return text;
    }

private:
    uint32 flags;
    int32 type;
    std::string text;
    std::vector<std::string> pending;
    bool appended = false;
    bool started = false;

    bool has(uint32 f) const { return (flags & f) != 0; }

    // Looks at the degrees below f, not at f itself. Once one of them is missing, a higher number
    // can no longer sum up the stack, and waiting elements can be written.
    bool isForcing(uint32 f) const {
        switch (f) {
            case kNinth: return !has(kMinorSeventh);
            case kEleventh: return !(has(kMinorSeventh) && has(kNinth));
            case kThirteenth: return !(has(kMinorSeventh) && has(kNinth) && has(kEleventh));
            default: return false;
        }
    }

    // Picks the spelling of one flag and returns false when another element already implies it.
    // With minor seventh, ninth and thirteenth, "7" and "9" are both dropped and "13" alone
    // remains. With an eleventh as well, the result is "11 add13", because a plain "13" is read
    // back without the eleventh.
    bool choose(uint32 f, const char*& element, bool& add) const {
        const int32 t = type;
        switch (f) {
            case kSecond:
                element = "2";
                return !has(kNinth) && (t == ChordType::kMajor || t == ChordType::kMinor || t == ChordType::kPower);
            case kFlatFifth: element = "b5"; return true;
            case kSharpFifth: element = "#5"; return true;
            case kSixth: element = "6"; return true;
            case kFlatNinth: element = "b9"; return true;
            case kDiminishedSeventh:
            case kMinorSeventh:
            case kMajorSeventh: element = "7"; return !has(kNinth);
            case kNinth:
                if (t == ChordType::kSus2)
                    return false;
                element = "9";
                // Without a seventh a plain "9" would imply one, so the ninth is marked as added.
                if (!has(kMinorSeventh) && !has(kMajorSeventh)) {
                    add = true;
                    return true;
                }
                return !(has(kEleventh) || (!has(kSharpEleventh) && has(kThirteenth)));
            case kSharpNinth: element = "#9"; return t != ChordType::kMinor && t != ChordType::kDiminished;
            case kEleventh:
                element = "11";
                add = !((has(kMinorSeventh) || has(kMajorSeventh)) && has(kNinth));
                return true;
            case kSharpEleventh: element = "#11"; return t != ChordType::kDiminished && !has(kFlatFifth);
            case kFlatThirteenth: element = "b13"; return t != ChordType::kAugmented && !has(kSharpFifth);
            case kThirteenth:
                element = "13";
                add = !((has(kMinorSeventh) || has(kMajorSeventh)) && !has(kEleventh) && has(kNinth));
                return !has(kSixth) && !has(kDiminishedSeventh);
            default: return false;
        }
    }

    bool isPending(const std::string& x) const {
        for (const auto& p : pending)
            if (p == x)
                return true;
        return false;
    }

    // Writes the waiting elements through append. The copy is needed because append consults
    // pending: finding an element there, it writes it instead of deferring it again.
    void flush() {
        const std::vector<std::string> list = std::move(pending);
        pending = list;  // still pending while they are appended
        for (const auto& x : list) {
            appended = false;
            append(x, false);
        }
        pending.clear();
    }

    // Writes one element with its separator and any prefix, or defers it. After "add" the elements
    // are joined by "/", as in "add9/11", which the scanner reads as further added degrees.
    void append(const std::string& x, bool add) {
        if (!appended && !text.empty() && !endsWith(text, "maj")) {
            if (contains(text, "add"))
                text += '/';
            else if (!endsWith(text, " "))
                text += ' ';
        }
        bool skip = false;
        // The first element written carries "maj" for the whole stack. A minor chord gets a blank
        // first, giving "m maj7". A second is written ahead of it, and skip keeps it from being
        // written twice, so that "2 maj7" results.
        if (text.empty() && has(kMajorSeventh)) {
            if (x == "2") {
                text += "2";
                if (!has(kNinth))
                    text += ' ';
                skip = true;
            } else if (type != ChordType::kMajor && type != ChordType::kSus2 && type != ChordType::kSus4) {
                text += ' ';
            }
            text += "maj";
        }
        if ((endsWith(text, "maj") || has(kMinorSeventh)) && (x == "b5" || x == "#5" || x == "6") && !isPending(x)) {
            pending.push_back(x);
            return;
        }
        // "add" is written once, and the suspension goes before it: a sus4 chord with a ninth and
        // no seventh becomes "sus4 add9". getChordText then sees "sus" and does not append it
        // again.
        if (add && !contains(text, "add") && !endsWith(text, "maj")) {
            appendSuspension(text, flags, type);
            if (!endsWith(text, " "))
                text += ' ';
            text += "add";
        }
        // Keeps the accidental apart from the root name, where it would look like part of the
        // root's spelling.
        if (!appended && text.empty() && (x[0] == 'b' || x[0] == '#'))
            text += ' ';
        if (!skip)
            text += x;
        appended = true;
    }
};

//------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------

constexpr int32 kDegreeSemitones[13] = {0, 2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21};

// Reads one symbol from left to right through a shared position, which the skip functions move
// just on a match. It holds references to text and chord, so both must outlive it. read does not
// reset the position or the flags, so an instance serves one symbol.
class ChordTextScanner {
public:
    ChordTextScanner(const String& text, Chord& chord) : text(text), chord(chord) {}

    // Fails when no root can be read, and then leaves the chord untouched. Later parts have
    // fallbacks, so text that is not understood after the root does not make it fail.
    bool read() {
        int32 root = 0;
        if (!scanSpelledNote(text, position, root))
            return false;
        chord.root = root;
        chord.bass = root;
        chord.intervals.fill(0);
        chord.type = ChordType::kNone;
        chord.intervals[0] = 1;
        readQuality();
        readExtensions();
        readBass();
        return true;
    }

private:
    const String& text;
    Chord& chord;
    int32 position = 0;
    bool stackNext = true;
    bool halfDiminished = false;
    bool explicitQuality = false;

    // Compares byte by byte with text units, so tokens must be ASCII. Signs beyond that go through
    // the single-character skip.
    bool at(const char* token) const {
        const int32 n = int32(std::strlen(token));
        if (position + n > text.length())
            return false;
        for (int32 i = 0; i < n; i++)
            if (text.at(position + i) != uchar(uint8(token[i])))
                return false;
        return true;
    }
    bool skip(const char* token) {
        if (!at(token))
            return false;
        position += int32(std::strlen(token));
        return true;
    }
    bool skip(uchar c) {
        if (position >= text.length() || text.at(position) != c)
            return false;
        position++;
        return true;
    }
    void skipBlank() { skip(uchar(' ')); }
    bool isDigit(int32 i) const {
        if (i >= text.length())
            return false;
        const uchar c = text.at(i);
        return c >= '0' && c <= '9';
    }

    // Folds a semitone into one octave, also from below: 14 becomes 2 and −1 becomes 11.
    void set(int32 semitone, uint8 code) { chord.intervals[size_t(((semitone % 12) + 12) % 12)] = code; }

    void setQuality(int32 type, std::initializer_list<std::pair<int32, uint8>> codes) {
        for (const auto& [semitone, code] : codes)
            set(semitone, code);
        chord.type = type;
    }

    // The order of tests matters: "maj" must be ruled out before "m", or "maj7" would start a
    // minor chord, and "sus4" comes before "sus" so that the digit is consumed too. With no match
    // the chord is major and explicitQuality stays false, which lets a later suffix replace that
    // quality.
    void readQuality() {
        skipBlank();
        explicitQuality = true;
        if (skip("min") || (!at("maj") && skip("m")) || skip(uchar(0x2013))) {
            setQuality(ChordType::kMinor, {{3, 3}, {7, 5}});
        } else if (skip("dim") || skip("o") || skip(uchar(0x00B0))) {
            setQuality(ChordType::kDiminished, {{3, 3}, {6, 5}});
        } else if (skip(uchar(0x00F8)) || skip("hdim")) {
            halfDiminished = true;
            setQuality(ChordType::kDiminished, {{3, 3}, {6, 5}});
        } else if (skip("aug") || skip("+")) {
            setQuality(ChordType::kAugmented, {{4, 3}, {8, 5}});
        } else if (skip("sus2")) {
            setQuality(ChordType::kSus2, {{2, 2}, {7, 5}});
        } else if (skip("sus4") || skip("sus")) {
            setQuality(ChordType::kSus4, {{5, 4}, {7, 5}});
        } else if (skip("5")) {
            setQuality(ChordType::kPower, {{7, 5}});
        } else {
            setQuality(ChordType::kMajor, {{4, 3}, {7, 5}});
            explicitQuality = false;
        }
    }

    // One degree with its accidental; false when no degree 1..13 follows (the accidental stays
    // read).
    bool readElement(int32& degree, int32& semitone) {
        int32 accidental = 0;
        // "maj", "j" and "M" raise whatever number follows: "maj7" is the major seventh,
        // "maj9" the raised ninth.
        if (skip("#") || skip(uchar(0x266F)) || skip("maj") || skip("j") || skip("M"))
            accidental = 1;
        else if (skip("b") || skip(uchar(0x266D)) || skip("min"))
            accidental = -1;
        if (!isDigit(position))
            return false;
        int32 number = int32(text.at(position) - '0');
        int32 length = 1;
        // A leading 1 takes the next digit with it, so "11" is eleven, while "69" is read as 6 and
        // then 9.
        if (number == 1 && isDigit(position + 1)) {
            number = 10 + int32(text.at(position + 1) - '0');
            length = 2;
        }
        if (number < 1 || number > 13)
            return false;
        position += length;
        degree = number;
        // A plain 7 lies at semitone 10. After "dim" it is lowered to 9, whereas halfDiminished
        // keeps it at 10.
        if (number == 7 && accidental == 0 && chord.intervals[6] == 5 && !halfDiminished)
            accidental = -1;  // the diminished seventh
        semitone = kDegreeSemitones[number - 1] + accidental;
        return true;
    }

    bool atAddedDegree() const {
        if (position >= text.length() || text.at(position) != '/')
            return false;
        int32 next = position + 1;
        if (next < text.length()) {
            const uchar c = text.at(next);
            if (c == '#' || c == 'b' || c == 0x266F || c == 0x266D)
                next++;
        }
        return isDigit(next);
    }

    void readExtensions() {
        skipBlank();
        for (;;) {
            int32 degree = 0;
            int32 semitone = 0;
            // The printer joins the degrees after "add" with "/": a slash before a degree goes
            // on with the added degrees (a bass note after a slash begins with a letter).
            if (atAddedDegree())
                position++;
            if (!readElement(degree, semitone)) {
                // An added degree brings no lower ones with it, so stacking is switched off before
                // the number is read.
                if (skip("add")) {
                    skipBlank();
                    stackNext = false;
                    continue;
                }
                // A suspension or "no3" after the extensions applies just to the assumed major
                // quality. It removes the major third and restores the natural fifth unless an
                // altered one is set, so "7 sus4" keeps its seventh.
                if (explicitQuality)
                    return;
                if (skip("sus2")) {
                    setQuality(ChordType::kSus2, {{2, 2}});
                } else if (skip("sus4") || skip("sus")) {
                    setQuality(ChordType::kSus4, {{5, 4}});
                } else if (skip("no3rd") || skip("no3")) {
                    setQuality(ChordType::kPower, {});
                } else {
                    return;
                }
                // A suffix keeps an altered fifth read before it ("C b5 sus4").
                if (chord.intervals[6] != 5 && chord.intervals[8] != 5)
                    set(7, 5);
                set(4, 0);
                explicitQuality = true;
                skipBlank();
                continue;
            }
            skipBlank();
            const int32 folded = ((semitone % 12) + 12) % 12;
            set(folded, uint8(degree));
            // A fifth given as an element replaces the one from the quality: "b5" codes semitone 6
            // as 5 and clears the 5 at 7. A sixth at semitone 9 stays, because its code is not 5.
            if (degree == 5)
                for (int32 s = 7; s <= 9; s++)
                    if (s != folded && (chord.intervals[size_t(s)] == 5 || chord.intervals[size_t(s)] == ChordDegree::kAnyDegree))
                        chord.intervals[size_t(s)] = 0;
            // The first unaltered odd number implies the degrees below it down to the seventh: "9"
            // adds 7 at semitone 10, and "13" adds 9 and 7 but leaves out 11. An altered number
            // such as "b9" folds to another semitone and implies nothing.
            if (stackNext && (degree % 2) == 1 && folded == kDegreeSemitones[degree - 1] % 12) {
                const bool fromThirteen = degree == 13;
                for (int32 lower = degree - 2; lower >= 7; lower -= 2) {
                    if (lower == 11 && fromThirteen)
                        continue;
                    set(kDegreeSemitones[lower - 1], uint8(lower));
                }
            }
            // The printer writes a deferred altered fifth before a stacked ninth, eleventh or
            // thirteenth ("C #5 13"): the fifth leaves the stacking to the next degree.
            if (degree != 5)
                stackNext = false;
        }
    }

    // Searches from the current position for a slash, passing over text the extensions left
    // unread. An absent or unreadable bass falls back to the root.
    void readBass() {
        for (int32 i = position; i < text.length(); i++)
            if (text.at(i) == '/') {
                int32 after = i + 1;
                int32 bass = 0;
                chord.bass = scanSpelledNote(text, after, bass) ? bass : chord.root;
                return;
            }
        chord.bass = chord.root;
    }
};

// Fractions are cut towards zero and large values saturated. Arguments of other kinds count as 0,
// the root.
int32 methodIndex(const Variant& v) {
    if (v.isInt())
        return v.asInt();
    if (v.isFloat())
        return TimeValueReader::saturate32(int64(v.asDouble()));
    return 0;
}

}  // namespace

//------------------------------------------------------------------------------------------
// Recognition
//------------------------------------------------------------------------------------------

int32 recognizeChordType(const Semitones& codes) {
    bool any = false;
    for (const uint8 c : codes)
        any = any || c != 0;
    // Without this exit an empty set would still get a name: the power template loses just 1.5 for
    // its absent fifth and would win.
    if (!any)
        return ChordType::kNone;
    const ChordTemplate* best = &kChordTemplates[0];
    float bestScore = scoreTemplate(*best, codes);
    for (size_t i = 1; i < std::size(kChordTemplates); i++) {
        const float score = scoreTemplate(kChordTemplates[i], codes);
        if (score > bestScore || (score == bestScore && kChordTemplates[i].priority < best->priority)) {
            best = &kChordTemplates[i];
            bestScore = score;
        }
    }
    return best->type;
}

const char* getChordTypeName(int32 type) {
    return type >= 0 && type < ChordType::kCount ? kChordTypeNames[type]->getEnglishText() : "";
}

//------------------------------------------------------------------------------------------
// Chord symbols
//------------------------------------------------------------------------------------------

String getChordText(const Chord& chord) {
    const int32 t = chord.type;
    bool any = false;
    for (const uint8 c : chord.intervals)
        any = any || c != 0;
    if (t == ChordType::kNone || !any)
        return String::fromASCII("-");

    uint32 flags = 0;
    for (int32 i = 0; i < int32(std::size(kExtensionRows)); i++) {
        // The altered fifth is already part of these types, so naming it again would print it
        // twice.
        if ((i == 1 || i == 2) && (t == ChordType::kDiminished || t == ChordType::kAugmented))
            continue;
        const ExtensionRow& row = kExtensionRows[i];
        if (presentAs(chord.intervals, row.semitones % 12, uint8(row.degree)) && acceptRow(i, chord.intervals, t))
            flags |= row.flag;
    }

    std::string text;
    switch (t) {
        case ChordType::kMinor: text = "m"; break;
        case ChordType::kDiminished: text = (flags & kMinorSeventh) ? "\u00F8" : "\u00B0"; break;
        case ChordType::kAugmented: text = "+"; break;
        case ChordType::kPower: text = flags ? "5 " : "5"; break;
        default: break;
    }
    text += ExtensionText(flags, t).build();

    String out = getSpelledNoteName(chord.root);
    std::string whole = MutableCString(out, Encoding::kUTF8).text();
    whole += text;
    if (!contains(whole, "sus"))
        appendSuspension(whole, flags, t);
    if (chord.bass != chord.root) {
        whole += "/";
        whole += MutableCString(getSpelledNoteName(chord.bass), Encoding::kUTF8).text();
    }
    return String::fromUTF8(whole.c_str());
}

// The chord is reset first, so after a failure it holds the default values and not its previous
// ones.
bool readChordText(Chord& chord, const String& text) {
    chord = Chord();
    Chord read;
    if (!ChordTextScanner(text, read).read())
        return false;
    chord = read;
    return true;
}

//------------------------------------------------------------------------------------------
// Chord
//------------------------------------------------------------------------------------------

bool Chord::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setInt("root", root);
    // An absent bass means that it equals the root, and load restores it that way.
    if (bass != root)
        a.setInt("bass", bass);
    a.setString("intervals", String::fromASCII(writeIntervalText(intervals).text()));
    a.setInt("type", type);
    return true;
}

bool Chord::load(const Storage& storage) {
    const Attributes& a = *storage.getAttributes();
    const TimeValueReader reader(a);
    int32 stored = 0;
    reader.getInteger("root", stored);
    root = normalizeSpelledNote(stored);
    if (const AttributeEntry* entry = a.lookup("bass")) {
        int64 value = 0;
        TimeValueReader::toInteger(entry->getValue(), value);
        bass = normalizeSpelledNote(TimeValueReader::saturate32(value));
    } else {
        bass = root;
    }
    // Without this attribute the intervals keep their present values. It has to be read before the
    // type, since a missing type is recognised from them.
    if (const AttributeEntry* entry = a.lookup("intervals")) {
        String text;
        entry->getValue().toString(text);
        readIntervalText(intervals, MutableCString(text, Encoding::kASCII).text());
    }
    if (const AttributeEntry* entry = a.lookup("type")) {
        int64 value = 0;
        TimeValueReader::toInteger(entry->getValue(), value);
        type = TimeValueReader::saturate32(value);
    } else {
        type = recognizeChordType(intervals);
    }
    return true;
}

bool Chord::toString(String& text, int32) const {
    text = getChordText(*this);
    return true;
}

bool Chord::getProperty(Variant& value, const CString& name) {
    if (name == CString("name"))
        value.fromString(getChordText(*this));
    else if (name == CString("type"))
        value = int64(type);
    else if (name == CString("root"))
        value = int64(root);
    else if (name == CString("bass"))
        value = int64(bass);
    else if (name == CString("rootPitch"))
        value = int64(getSpelledNotePitchClass(root));
    else if (name == CString("bassPitch"))
        value = int64(getSpelledNotePitchClass(bass));
    else
        return false;
    return true;
}

bool Chord::setProperty(const CString&, const Variant&) {
    return false;
}

bool Chord::invokeMethod(Variant& result, const IMessage& message) {
    if (message.getID() != CString("hasInterval"))
        return false;
    // The remainder keeps the sign of the argument, so negative intervals are lifted by an octave:
    // −3 asks for semitone 9.
    const int32 index = methodIndex(message.getArg(0)) % 12;
    result = Variant(intervals[size_t(index < 0 ? index + 12 : index)] != 0);
    return true;
}

//------------------------------------------------------------------------------------------
// ChordFormatter
//------------------------------------------------------------------------------------------

bool ChordFormatter::print(String& out, const ChordValue& value) const {
    Chord chord(value.root);
    chord.bass = value.bass;
    chord.intervals = value.intervals;
    // A type given by the caller stands, and recognition fills in when there is none.
    chord.type = value.type == ChordType::kNone ? recognizeChordType(value.intervals) : value.type;
    out = getChordText(chord);
    return true;
}

bool ChordFormatter::scan(ChordValue& value, const String& text) const {
    Chord chord;
    // Unreadable text leaves the default chord, whose fields are then copied into value, and the
    // call still returns true.
    readChordText(chord, text);
    value.type = chord.type;
    value.root = chord.root;
    value.bass = chord.bass;
    value.intervals = chord.intervals;
    return true;
}

}  // namespace Quorix
