// Chords: recognition of the type from the tones, chord symbols printed and read, storage and
// the script face.
#include "test_text.h"

#include "quorix/music/chord.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using Tones = std::initializer_list<std::pair<int, int>>;  // semitone : degree code

// Semitones not named in the list stay 0, which means no tone, because the table is
// value-initialised. The semitone is used as an index without a check, so it has to lie inside the
// table. If a semitone is listed twice, the later code replaces the earlier one.
Semitones chordCodes(Tones tones) {
    Semitones codes{};
    for (const auto& [semitone, code] : tones)
        codes[size_t(semitone)] = uint8(code);
    return codes;
}

// The type is taken as given and not recognised from the tones, so a row can pair type -1 with a
// full major triad. Root and bass count fifths from C: 4 is E, 6 is F sharp, -2 is B flat. The
// bass defaults to C and not to the root, so a chord on another root needs both numbers.
Chord makeChord(int32 type, Tones tones, int32 root = 0, int32 bass = 0) {
    Chord chord(root);
    chord.type = type;
    chord.bass = bass;
    chord.intervals = chordCodes(tones);
    return chord;
}

// Tables are compared and reported as interval text, so a failed check shows the degree on each
// semitone.
std::string codesText(const Semitones& codes) {
    return writeIntervalText(codes).text();
}

// Rows give a type even when tones are missing or extra: {0, 2, 4, 10} has no fifth and is still
// major. The code 0xFF marks a tone whose degree is unknown, and {0, 3, 7} with that code is minor
// like the spelled triad. An empty table gives kNone.
TEST(ChordRecognitionTest, TypeOfTones) {
    struct Case {
        const char* name;
        Tones tones;
        int32 type;
    } cases[] = {
        {"major triad", {{0, 1}, {4, 3}, {7, 5}}, ChordType::kMajor},
        {"minor triad", {{0, 1}, {3, 3}, {7, 5}}, ChordType::kMinor},
        {"fifth alone", {{0, 1}, {7, 5}}, ChordType::kPower},
        {"diminished over the strict diminished seventh", {{0, 1}, {3, 3}, {6, 5}}, ChordType::kDiminished},
        {"strict row: major with flat fifth", {{0, 1}, {4, 3}, {6, 5}}, ChordType::kMajor},
        {"dominant ninth, the strict rows want other tones", {{0, 1}, {2, 9}, {4, 3}, {10, 7}}, ChordType::kMajor},
        {"augmented", {{0, 1}, {4, 3}, {8, 5}}, ChordType::kAugmented},
        {"sus2", {{0, 1}, {2, 2}, {7, 5}}, ChordType::kSus2},
        {"sus4", {{0, 1}, {5, 4}, {7, 5}}, ChordType::kSus4},
        {"degree unspecified counts as a tone", {{0, 0xFF}, {3, 0xFF}, {7, 0xFF}}, ChordType::kMinor},
        {"minor with major seventh and sharp fifth (strict)", {{0, 1}, {3, 3}, {8, 5}, {11, 7}}, ChordType::kMinor},
        {"no tones", {}, ChordType::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recognizeChordType(chordCodes(c.tones)), c.type) << c.name;
}

// The two named cases put a ninth on semitones 2 and 1. The loop then tries 12 semitones with 4
// codes each, 48 tables of a single tone, including tables that lack the root.
TEST(ChordRecognitionTest, TensionsCountOnlyAgainstTemplates) {
    // A ninth on semitone 2 where the major template weighs 0 changes nothing; on semitone 1
    // (weight -1) it lowers major below the power chord.
    EXPECT_EQ(recognizeChordType(chordCodes({{0, 1}, {2, 9}, {4, 3}, {7, 5}})), ChordType::kMajor);
    // There is no third here, so root and fifth fit the power chord, and the flat ninth must not
    // tip the result to major.
    EXPECT_EQ(recognizeChordType(chordCodes({{0, 1}, {1, 9}, {7, 5}})), ChordType::kPower);
    // Every table with one tone set somewhere gives a type, never none.
    for (int32 s = 0; s < 12; s++)
        for (int code : {1, 3, 9, 0xFF})
            EXPECT_NE(recognizeChordType(chordCodes({{s, code}})), ChordType::kNone) << s << " " << code;
}

// The bass comes before the root here, the reverse of ReadCase. Both are int32 and the rows are
// filled by position, so swapping the fields would compile and quietly change the slash cases.
struct PrintCase {
    const char* text;
    int32 type;
    Tones tones;
    // A bass equal to the root prints no slash. A row with a root other than C must therefore
    // repeat it here, as the F sharp minor row does with 6 and 6.
    int32 bass = 0;
    int32 root = 0;
};

// The degree code decides the spelling, not the semitone alone. Semitone 6 prints as "b5" with
// code 5 and as "#11" with code 11; semitone 9 prints as 6, as a diminished 7 or as 13. A natural
// ninth over a seventh folds into "C9", but without the seventh it is "add9". A flat ninth ends
// the stacking, so the thirteenth above it becomes "add13". Type -1 or an empty table prints "-".
TEST(ChordSymbolTest, Printing) {
    const PrintCase cases[] = {
        {"C", 0, {{0, 1}, {4, 3}, {7, 5}}},
        {"C7", 0, {{0, 1}, {4, 3}, {7, 5}, {10, 7}}},
        {"Cmaj7", 0, {{0, 1}, {4, 3}, {7, 5}, {11, 7}}},
        {"Cm maj7", 1, {{0, 1}, {3, 3}, {7, 5}, {11, 7}}},
        {"C\u00B0", 2, {{0, 1}, {3, 3}, {6, 5}}},
        {"C\u00B07", 2, {{0, 1}, {3, 3}, {6, 5}, {9, 7}}},
        {"C\u00F87", 2, {{0, 1}, {3, 3}, {6, 5}, {10, 7}}},
        {"C+", 3, {{0, 1}, {4, 3}, {8, 5}}},
        {"C5", 6, {{0, 1}, {7, 5}}},
        {"C7 sus4", 5, {{0, 1}, {5, 4}, {7, 5}, {10, 7}}},
        {"Csus4", 5, {{0, 1}, {5, 4}, {7, 5}}},
        {"Csus4 add9", 5, {{0, 1}, {5, 4}, {7, 5}, {2, 9}}},
        {"C add9", 0, {{0, 1}, {4, 3}, {7, 5}, {2, 9}}},
        {"C6 add9", 0, {{0, 1}, {4, 3}, {7, 5}, {9, 6}, {2, 9}}},
        {"C9", 0, {{0, 1}, {4, 3}, {7, 5}, {10, 7}, {2, 9}}},
        {"C13", 0, {{0, 1}, {4, 3}, {7, 5}, {10, 7}, {2, 9}, {9, 13}}},
        {"Cmaj9", 0, {{0, 1}, {4, 3}, {7, 5}, {11, 7}, {2, 9}}},
        {"C b5", 0, {{0, 1}, {4, 3}, {6, 5}}},
        {"C7 b5", 0, {{0, 1}, {4, 3}, {6, 5}, {10, 7}}},
        {"C7 b9 b5", 0, {{0, 1}, {4, 3}, {6, 5}, {10, 7}, {1, 9}}},
        {"Cmaj7 #11", 0, {{0, 1}, {4, 3}, {7, 5}, {11, 7}, {6, 11}}},
        {"C add9/11", 0, {{0, 1}, {4, 3}, {7, 5}, {2, 9}, {5, 11}}},
        {"C7 b9 add13", 0, {{0, 1}, {4, 3}, {7, 5}, {10, 7}, {1, 9}, {9, 13}}},
        {"C/E", 0, {{0, 1}, {4, 3}, {7, 5}}, 4},
        {"F\u266Fm", 1, {{0, 1}, {3, 3}, {7, 5}}, 6, 6},
        {"-", -1, {{0, 1}, {4, 3}, {7, 5}}},
        {"-", 0, {}},
    };
    for (const PrintCase& c : cases) {
        const Chord chord = makeChord(c.type, c.tones, c.root, c.bass);
        // The interval text goes into the failure message because several rows differ in one tone
        // only.
        EXPECT_EQ(toUTF8(getChordText(chord)), c.text) << codesText(chord.intervals);
    }
}

// Root comes before bass here. Both count fifths from C, so "Bbm/Db" expects -2 and -5, and a bass
// of B is 5.
struct ReadCase {
    const char* text;
    int32 type;
    Tones tones;
    int32 root = 0;
    int32 bass = 0;
};

// A plain extension stacks what lies below it: "C13" adds the seventh on 10 and the ninth on 2 but
// no eleventh, while "C11" adds seventh and ninth and keeps the third. "Cadd9" adds its one tone
// without a seventh. A slash followed by something that is no note, as in "C/x", leaves the bass
// on the root.
TEST(ChordSymbolTest, Reading) {
    const ReadCase cases[] = {
        {"C", 0, {{0, 1}, {4, 3}, {7, 5}}},
        {"Cm7", 1, {{0, 1}, {3, 3}, {7, 5}, {10, 7}}},
        {"Cdim7", 2, {{0, 1}, {3, 3}, {6, 5}, {9, 7}}},
        {"C\u00F87", 2, {{0, 1}, {3, 3}, {6, 5}, {10, 7}}},
        {"Chdim7", 2, {{0, 1}, {3, 3}, {6, 5}, {10, 7}}},
        {"C9", 0, {{0, 1}, {2, 9}, {4, 3}, {7, 5}, {10, 7}}},
        {"C13", 0, {{0, 1}, {2, 9}, {4, 3}, {7, 5}, {9, 13}, {10, 7}}},
        {"C11", 0, {{0, 1}, {2, 9}, {4, 3}, {5, 11}, {7, 5}, {10, 7}}},
        {"Cadd9", 0, {{0, 1}, {2, 9}, {4, 3}, {7, 5}}},
        {"Cmaj7", 0, {{0, 1}, {4, 3}, {7, 5}, {11, 7}}},
        {"CM7", 0, {{0, 1}, {4, 3}, {7, 5}, {11, 7}}},
        // "maj" raises any number by a semitone: the raised degree is no natural one and
        // stacks nothing below it ("Cm maj9" writes its ninth over the minor third).
        {"Cmaj9", 0, {{0, 1}, {3, 9}, {4, 3}, {7, 5}}},
        {"Cj9", 0, {{0, 1}, {3, 9}, {4, 3}, {7, 5}}},
        {"CM9", 0, {{0, 1}, {3, 9}, {4, 3}, {7, 5}}},
        {"Cm maj9", 1, {{0, 1}, {3, 9}, {7, 5}}},
        {"Cmaj13", 0, {{0, 1}, {4, 3}, {7, 5}, {10, 13}}},
        {"Cmaj11", 0, {{0, 1}, {4, 3}, {6, 11}, {7, 5}}},
        {"C #9", 0, {{0, 1}, {3, 9}, {4, 3}, {7, 5}}},
        {"C b5 sus4", 5, {{0, 1}, {5, 4}, {6, 5}}},
        // A deferred altered fifth before the stacked extension leaves the stacking to it.
        {"C #5 13", 0, {{0, 1}, {2, 9}, {4, 3}, {8, 5}, {9, 13}, {10, 7}}},
        {"C7sus4", 5, {{0, 1}, {5, 4}, {7, 5}, {10, 7}}},
        {"Csus4 add9", 5, {{0, 1}, {2, 9}, {5, 4}, {7, 5}}},
        {"C7 b5", 0, {{0, 1}, {4, 3}, {6, 5}, {10, 7}}},
        {"Caug", 3, {{0, 1}, {4, 3}, {8, 5}}},
        {"C5", 6, {{0, 1}, {7, 5}}},
        {"Cno3", 6, {{0, 1}, {7, 5}}},
        {"C\u2013", 1, {{0, 1}, {3, 3}, {7, 5}}},
        {"C/E", 0, {{0, 1}, {4, 3}, {7, 5}}, 0, 4},
        // Degrees after "add" are joined by "/" when printed; a slash bass begins with a letter.
        {"C add9/11", 0, {{0, 1}, {2, 9}, {4, 3}, {5, 11}, {7, 5}}},
        {"C add9/#11/B", 0, {{0, 1}, {2, 9}, {4, 3}, {6, 11}, {7, 5}}, 0, 5},
        {"C add9/b", 0, {{0, 1}, {2, 9}, {4, 3}, {7, 5}}, 0, 5},
        {"Bbm/Db", 1, {{0, 1}, {3, 3}, {7, 5}}, -2, -5},
        {"C/x", 0, {{0, 1}, {4, 3}, {7, 5}}},
        {"xyz", -1, {}},
        {"", -1, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        ChordValue value;
        // 99 is no type of any row, so a scan that left the field alone would be noticed, above
        // all for the texts that must give -1.
        value.type = 99;
        // The scan reports success for "xyz" and for the empty text too. Unreadable input shows in
        // the value, as type -1 with no tones, and not in the return value.
        EXPECT_TRUE(ChordFormatter().scan(value, String::fromUTF8(c.text)));
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.root, c.root);
        EXPECT_EQ(value.bass, c.bass);
        EXPECT_EQ(codesText(value.intervals), codesText(chordCodes(c.tones)));
    }
}

// Reading and printing are not inverse. "Cmaj9" puts its ninth on semitone 3, which prints as
// "#9". In "Cm maj9" that same ninth replaces the minor third, and the print keeps just "Cm".
// "C7sus4" gains a space, and unreadable text becomes "-".
TEST(ChordSymbolTest, ReadThenPrintGivesTheSystemsSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"C", "C"},           {"Cm7", "Cm7"},         {"Cmaj7", "Cmaj7"},   {"C7sus4", "C7 sus4"},
        {"Cadd9", "C add9"},  {"C9", "C9"},           {"C13", "C13"},       {"Cdim7", "C\u00B07"},
        {"Cm7b5", "Cm7 b5"}, {"G/B", "G/B"},        {"Ebsus2", "E\u266Dsus2"}, {"D7b9", "D7 b9"},
        {"C add9/11", "C add9/11"}, {"Cmaj9", "C #9"}, {"Cm maj9", "Cm"}, {"C13#5", "C #5 13"},
        {"xyz", "-"},
    };
    for (const auto& [in, out] : cases) {
        ChordValue value;
        ChordFormatter formatter;
        formatter.scan(value, String::fromUTF8(in));
        String printed;
        // Printing succeeds even for the value left by "xyz"; the dash counts as a valid result.
        EXPECT_TRUE(formatter.print(printed, value));
        EXPECT_EQ(toUTF8(printed), out) << in;
    }
}

// The value gets intervals but no type, and the formatter works the type out from them.
// getChordText differs: a Chord of type -1 prints "-" even when its tones form a triad.
TEST(ChordSymbolTest, FormatterRecognisesAMissingType) {
    ChordValue value;
    value.intervals = chordCodes({{0, 1}, {3, 3}, {7, 5}});
    String printed;
    ChordFormatter().print(printed, value);
    EXPECT_EQ(toUTF8(printed), "Cm");
    // The registry is asked for the bare class name; the namespace is a separate field of the
    // record.
    MetaClass* record = ClassRegistry::instance().findClass("ChordFormatter");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getClassID(), ChordFormatter::kClassID);
    ASSERT_NE(record->namespaceName, nullptr);
    EXPECT_STREQ(record->namespaceName, "Media");
}

// A bass equal to the root is left out on saving and taken from the root on loading, so root 2
// with bass 2 stores no "bass" and still comes back equal.
TEST(ChordTest, Storage) {
    struct Case {
        const char* name;
        Chord chord;
        bool bassStored;
    } cases[] = {
        {"bass is the root", makeChord(1, {{0, 1}, {3, 3}, {7, 5}}, 2, 2), false},
        {"slash bass", makeChord(0, {{0, 1}, {4, 3}, {7, 5}}, 0, 4), true},
        {"unset", Chord(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = AutoPtr<Attributes>::adopt(new Attributes);
        ASSERT_TRUE(c.chord.save(Storage(stored.get())));
        EXPECT_EQ(stored->containsAttribute("bass"), c.bassStored);
        // Root 7 appears in none of the rows, so a root that load fails to set breaks the
        // comparison below.
        Chord loaded(7);
        ASSERT_TRUE(loaded.load(Storage(stored.get())));
        EXPECT_TRUE(loaded == c.chord);
    }

    // Without "type" the type is recognised; without "bass" it is the root; notes normalised.
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    // 14 lies outside one turn of twelve fifths and is brought back to 14 - 12 = 2, which is D.
    stored->setInt("root", 14);
    // The position in the text is the semitone: 1 at 0, 3 at 3 and 5 at 7 make a minor triad. The
    // text may end after the last tone.
    stored->setString("intervals", String::fromASCII("1 0 0 3 0 0 0 5"));
    Chord loaded;
    ASSERT_TRUE(loaded.load(Storage(stored.get())));
    EXPECT_EQ(loaded.type, ChordType::kMinor);
    EXPECT_EQ(loaded.root, 2);
    // The bass follows the normalised root, not the stored 14.
    EXPECT_EQ(loaded.bass, 2);
    EXPECT_EQ(toUTF8(getChordText(loaded)), "Dm");
}

// The chord is made through its class record, as a script would do it, and then read by name. Its
// type cannot be set from there, and unknown properties and methods are refused with false.
TEST(ChordTest, ScriptFace) {
    MetaClass* record = ClassRegistry::instance().findClass("Chord");
    ASSERT_NE(record, nullptr);
    AutoPtr<Object> object = adopt(record->createObject());
    // The cast pointer only borrows the chord; the AutoPtr above keeps it alive.
    auto* chord = dynamic_cast<Chord*>(object.get());
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->type, ChordType::kNone);
    *chord = makeChord(1, {{0, 1}, {3, 3}, {7, 5}}, -2, 12);

    // The pitches follow from the fifths, at seven semitones each: -2 * 7 = -14 wraps to 10, and
    // 12 * 7 = 84 wraps to 0.
    struct Property {
        const char* name;
        int64 value;
    } properties[] = {{"type", 1}, {"root", -2}, {"bass", 12}, {"rootPitch", 10}, {"bassPitch", 0}};
    for (const Property& p : properties) {
        Variant value;
        ASSERT_TRUE(object->getProperty(value, CString(p.name))) << p.name;
        EXPECT_EQ(value.asLargeInt(), p.value) << p.name;
    }
    Variant name;
    ASSERT_TRUE(object->getProperty(name, CString("name")));
    String text;
    name.toString(text);
    // The bass sounds at pitch 0 but is spelled B sharp, because position 12 keeps its spelling; C
    // would be position 0.
    EXPECT_EQ(toUTF8(text), "B\u266Dm/B\u266F");
    EXPECT_FALSE(object->getProperty(name, CString("pitch")));
    EXPECT_FALSE(object->setProperty(CString("type"), Variant(int64(0))));

    // The index is cut to a whole number and wrapped into the octave: 15 becomes 3 and -5 becomes
    // 7, both set, while -1 becomes 11, which is empty. 7.2 reads semitone 7.
    struct Call {
        Variant index;
        bool result;
    } calls[] = {{Variant(int64(15)), true}, {Variant(int64(3)), true}, {Variant(4.9), false},
                 {Variant(7.2), true},        {Variant(int64(-5)), true}, {Variant(int64(-1)), false}};
    for (const Call& c : calls) {
        Variant result;
        // The return value says that the method exists; the answer itself is in the result, so a
        // missing interval still returns true here.
        EXPECT_TRUE(object->invokeMethod(result, Message(CString("hasInterval"), c.index)));
        EXPECT_EQ(result.asInt() != 0, c.result);
    }
    Variant result;
    EXPECT_FALSE(object->invokeMethod(result, Message(CString("transpose"), Variant(int64(1)))));
}

}  // namespace
