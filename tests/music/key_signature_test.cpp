// Key signatures: spelled notes, texts, the formatter's reading, storage and the interval text.
#include "test_text.h"

#include "quorix/music/keysignature.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"

#include <gtest/gtest.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

std::string text(const KeySignature& key, bool shortForm, bool translated = false) {
    String out;
    key.getText(out, shortForm, translated);
    return toUTF8(out);
}

// An index counts fifths from C at 0: one up is G, one down is F, and seven up or down turns a
// natural into its sharp or flat. The names run from F♭ at -8 to B♯ at 12, so index + 8 maps them
// to array positions 0 to 20.
TEST(SpelledNoteTest, NamesAndNormalisation) {
    const char* const names[] = {"F♭", "C♭", "G♭", "D♭", "A♭", "E♭", "B♭", "F",  "C",  "G",  "D",
                                 "A",  "E",  "B",  "F♯", "C♯", "G♯", "D♯", "A♯", "E♯", "B♯"};
    for (int32 index = -8; index <= 12; index++)
        EXPECT_EQ(toUTF8(getSpelledNoteName(index)), names[index + 8]) << index;
    // The expected values fit a single shift by twelve fifths, which keeps the pitch, followed by
    // a clamp to -8..12. So 13 becomes 1 and -9 becomes 3, but 30 becomes 18 and then 12.
    struct Case {
        int32 index;
        int32 normalised;
    } cases[] = {{13, 1}, {-9, 3}, {30, 12}, {-30, -8}, {0, 0}, {12, 12}, {-8, -8}, {INT32_MAX, 12}, {INT32_MIN, -8}};
    for (const Case& c : cases)
        EXPECT_EQ(normalizeSpelledNote(c.index), c.normalised) << c.index;
    // A fifth is seven semitones, so the pitch class is index * 7 modulo 12, brought to 0..11: 6
    // gives 42 and so 6. For -8 the product is -56, whose plain C++ remainder is -8; twelve has to
    // be added to reach 4.
    EXPECT_EQ(getSpelledNotePitchClass(12), 0) << "B sharp";
    EXPECT_EQ(getSpelledNotePitchClass(-8), 4) << "F flat";
    EXPECT_EQ(getSpelledNotePitchClass(6), 6) << "F sharp";
}

TEST(SpelledNoteTest, Scanning) {
    // The end is the position after the call, counted in characters: c♭ ends at 2 although ♭ takes
    // three bytes in UTF-8. One leading blank is read over. With two the read fails, yet the
    // position has moved to 1, so an unmoved position is not the sign of failure.
    struct Case {
        const char* text;
        bool read;
        int32 index;
        int32 end;
    } cases[] = {
        {"f#", true, 6, 2},  {"Bb", true, -2, 2}, {"E#", true, 11, 2}, {"B", true, 5, 1},
        {" C", true, 0, 2},  {"c\u266D", true, -7, 2}, {"G\u266F", true, 8, 2}, {"H", false, 0, 0},
        {"  C", false, 0, 1}, {"", false, 0, 0},  {"Cx", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32 position = 0;
        int32 index = 99;
        EXPECT_EQ(scanSpelledNote(String::fromUTF8(c.text), position, index), c.read);
        EXPECT_EQ(position, c.end);
        if (c.read) {
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST(KeySignatureTest, ScalesAndTexts) {
    const KeySignature none;
    EXPECT_EQ(text(none, true), "-");
    const KeySignature fSharpMinor(6, KeyScale::kMinor);
    EXPECT_EQ(text(fSharpMinor, true), "F♯m");
    EXPECT_EQ(text(fSharpMinor, false), "F♯ Minor");
    EXPECT_EQ(text(fSharpMinor, false, true), "F♯ Minor") << "no translation table: the English text";
    EXPECT_EQ(text(KeySignature(0, KeyScale::kMajor), true), "C");
    EXPECT_EQ(text(KeySignature(0, KeyScale::kMajor), false), "C Major");
    KeySignature custom(2, KeyScale::kCustom);
    EXPECT_EQ(text(custom, true), "D");
    EXPECT_EQ(text(custom, false), "D");

    // The intervals are assigned directly, without setScale, so findScale has to derive the scale
    // from the twelve bytes. Entry n stands for n semitones above the root: major has 0 2 4 5 7 9
    // 11, minor 0 2 3 5 7 8 10.
    KeySignature ones;
    ones.intervals = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
    EXPECT_EQ(ones.findScale(), KeyScale::kMajor) << "only zero or not counts";
    ones.intervals = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0};
    EXPECT_EQ(ones.findScale(), KeyScale::kMinor);
    ones.intervals = {};
    EXPECT_EQ(ones.findScale(), KeyScale::kNone);
    ones.intervals[1] = 1;
    EXPECT_EQ(ones.findScale(), KeyScale::kCustom);
    ones.setScale(KeyScale::kCustom);
    EXPECT_EQ(ones.intervals[1], 1) << "a custom id keeps the semitones";
    ones.setScale(KeyScale::kNone);
    EXPECT_EQ(ones.intervals, Semitones{});
}

TEST(KeySignatureTest, Equality) {
    KeySignature a(0, KeyScale::kCustom);
    KeySignature b(0, KeyScale::kCustom);
    // Both bytes are non-zero, which findScale would treat alike; equality of custom keys is
    // stricter.
    a.intervals[3] = 0x01;
    b.intervals[3] = 0xFF;
    EXPECT_FALSE(a.equals(b)) << "custom keys compare their bytes";
    EXPECT_TRUE(KeySignature(0, KeyScale::kMajor).equals(KeySignature(0, KeyScale::kMajor)));
    EXPECT_FALSE(KeySignature(0, KeyScale::kMajor).equals(KeySignature(1, KeyScale::kMajor)));
    EXPECT_FALSE(KeySignature(0, KeyScale::kMajor).equals(KeySignature(0, KeyScale::kMinor)));
    KeySignature major(0, KeyScale::kMajor);
    // Semitone 1 is not in the major scale. Writing the field leaves the scale id at kMajor, and
    // that id decides.
    major.intervals[1] = 7;
    EXPECT_TRUE(major.equals(KeySignature(0, KeyScale::kMajor))) << "built-in scales compare their ids";
}

// Fault: "C major" read as minor, because only the leading "m" of the short form matched.
TEST(KeySignatureFormatterTest, Reading) {
    struct Case {
        const char* text;
        bool read;
        int32 root;
        int32 scale;  // of the semitones read
    } cases[] = {
        {"C", true, 0, KeyScale::kMajor},          {"Cm", true, 0, KeyScale::kMinor},
        {"C Minor", true, 0, KeyScale::kMinor},    {"C major", true, 0, KeyScale::kMajor},
        {"C MAJOR", true, 0, KeyScale::kMajor},    {"c minor", true, 0, KeyScale::kMinor},
        {"C Major", true, 0, KeyScale::kMajor},    {"C m", true, 0, KeyScale::kMinor},
        {"Cmaj", true, 0, KeyScale::kNone},        {"C mixolydian", true, 0, KeyScale::kNone},
        {"Cx", true, 0, KeyScale::kNone},          {"F#m", true, 6, KeyScale::kMinor},
        {"Bb Major", true, -2, KeyScale::kMajor},  {"E#", true, 11, KeyScale::kMajor},
        {"H", false, 0, 0},                        {"", false, 0, 0},
        {" Am", true, 3, KeyScale::kMinor},
    };
    auto formatter = adopt(static_cast<KeySignatureFormatter*>(
        ClassRegistry::instance().findClass("KeySignatureFormatter")->createObject()));
    ASSERT_NE(formatter, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The root starts at 99, which no case expects. The first byte starts non-zero, so a kNone
        // result also needs the old semitones to be cleared.
        KeyValue value{99, {}};
        value.intervals[0] = 0x42;
        EXPECT_EQ(formatter->scan(value, String::fromUTF8(c.text)), c.read);
        if (!c.read) {
            EXPECT_EQ(value.root, 99) << "untouched";
            continue;
        }
        EXPECT_EQ(value.root, c.root);
        KeySignature key;
        key.intervals = value.intervals;
        EXPECT_EQ(key.findScale(), c.scale);
    }

    String printed;
    // KeyValue carries a root and semitones but no scale id, so print works the scale out from the
    // bytes. The two 0xFF bytes below match no built-in scale, and the root stands alone.
    EXPECT_TRUE(formatter->print(printed, KeyValue{6, KeySignature(6, KeyScale::kMinor).intervals}));
    EXPECT_EQ(toUTF8(printed), "F♯ Minor");
    EXPECT_TRUE(formatter->print(printed, KeyValue{2, {0xFF, 0xFF}}));
    EXPECT_EQ(toUTF8(printed), "D");
}

TEST(KeySignatureTest, Storage) {
    struct Case {
        const char* name;
        KeySignature key;
        const char* scale;      // null: not written
        const char* intervals;  // null: not written
    };
    KeySignature custom(-2, KeyScale::kCustom);
    custom.intervals = {0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0x1A};
    // The id 7 is outside the range -1..2 that the loop below loads back. Saving it succeeds but
    // writes the root alone, so the id is lost.
    KeySignature other(3, 7);
    const Case cases[] = {
        {"none", KeySignature(), "", nullptr},
        {"major", KeySignature(4, KeyScale::kMajor), "major", nullptr},
        {"minor", KeySignature(6, KeyScale::kMinor), "minor", nullptr},
        {"custom", custom, nullptr, "FF 0 FF 0 FF FF 0 FF 0 FF 0 1A"},
        {"unknown id", other, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes stored;
        ASSERT_TRUE(c.key.save(Storage(&stored)));
        EXPECT_EQ(stored.getInt("root"), c.key.root);
        EXPECT_EQ(stored.containsAttribute("scale"), c.scale != nullptr);
        if (c.scale) {
            EXPECT_EQ(toUTF8(stored.getString("scale")), c.scale);
        }
        EXPECT_EQ(stored.containsAttribute("intervals"), c.intervals != nullptr);
        if (c.intervals) {
            EXPECT_EQ(toUTF8(stored.getString("intervals")), c.intervals);
        }
        if (c.key.scale < -1 || c.key.scale > 2)
            continue;
        // The target starts as D♯ major, so a load that skips a field shows up. In the custom case
        // it is the missing scale attribute that makes the key custom.
        KeySignature loaded(9, KeyScale::kMajor);
        ASSERT_TRUE(loaded.load(Storage(&stored)));
        EXPECT_TRUE(loaded.equals(c.key));
        EXPECT_EQ(loaded.scale, c.key.scale);
        EXPECT_EQ(loaded.intervals, c.key.intervals);
    }

    // Roots are normalised; a scale name that is none of the three makes a custom key.
    Attributes stored;
    stored.setInt("root", 30);
    stored.setString("scale", String::fromASCII("dorian"));
    KeySignature loaded(0, KeyScale::kMajor);
    ASSERT_TRUE(loaded.load(Storage(&stored)));
    EXPECT_EQ(loaded.root, 12);
    EXPECT_EQ(loaded.scale, KeyScale::kCustom);
    EXPECT_EQ(loaded.intervals, KeySignature(0, KeyScale::kMajor).intervals) << "the semitones stay";
}

TEST(KeySignatureTest, IntervalText) {
    Semitones semitones{};
    // Sevens mark the bytes, so that one the reader skipped can be told from one it set to 0. Two
    // blanks hold an empty item between them, which reads as 0: the items are FF, empty and 0.
    semitones.fill(7);
    readIntervalText(semitones, "FF  0");
    EXPECT_EQ(semitones[0], 0xFF);
    EXPECT_EQ(semitones[1], 0);
    EXPECT_EQ(semitones[2], 0);
    EXPECT_EQ(semitones[3], 7) << "bytes after the last item stay";

    semitones.fill(7);
    readIntervalText(semitones, "1 x 3 ");
    EXPECT_EQ(semitones[0], 1);
    EXPECT_EQ(semitones[1], 7) << "an item that does not read leaves its byte";
    EXPECT_EQ(semitones[2], 3);
    EXPECT_EQ(semitones[3], 7) << "a blank at the end ends the reading";

    semitones.fill(0);
    readIntervalText(semitones, "1 2 3 4 5 6 7 8 9 A B C D E");
    EXPECT_EQ(semitones[11], 0x0C) << "twelve items at most";
    // Longer items keep their low eight bits: 0x1FF becomes 0xFF. The second item has fifteen
    // digits, more than 32 bits can hold, and must still end as 0xEF.
    readIntervalText(semitones, "1FF 123456789ABCDEF");
    EXPECT_EQ(semitones[0], 0xFF) << "one byte per item";
    EXPECT_EQ(semitones[1], 0xEF);
    readIntervalText(semitones, nullptr);
    // The short initialiser leaves the other nine bytes 0. Items are printed without padding, as A
    // and not 0A, with single blanks between and none at the end.
    EXPECT_EQ(std::string(writeIntervalText(Semitones{0xFF, 0, 0xA}).text()), "FF 0 A 0 0 0 0 0 0 0 0 0");
}

}  // namespace
