// Musical scales: membership, snapping within the pitch's octave, and the script face.
#include "quorix/music/musicalscale.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace {

// Bit n stands for the tone n semitones above the root. 0x0AB5 sets bits 0, 2, 4, 5, 7, 9 and 11,
// so with root 0 the tones are C, D, E, F, G, A and B.
constexpr uint16 kCMajor = 0x0AB5;

struct SnapCase {
    const char* name;
    int32 root;
    uint16 mask;
    int32 pitch;
    int32 snapped;
};

TEST(MusicalScaleTest, SnapKeepsTheOctaveAndPrefersTheLowerTone) {
    // The distance decides and a tie goes down: with kCMajor, 61 is one away from both 60 and 62
    // and gives 60. The range 0 to 127 comes before the distance: with only C allowed, 127 is
    // nearer to 132 than to 120, yet 120 is the answer. With root 7 the octave starts at G, so 60
    // lies 5 above 55 and 7 below 67.
    const SnapCase cases[] = {
        {"full scale keeps 61", 0, MusicalScale::kAllSemitones, 61, 61},
        {"full scale keeps 0", 0, MusicalScale::kAllSemitones, 0, 0},
        {"full scale keeps 127", 0, MusicalScale::kAllSemitones, 127, 127},
        {"C major: C# ties, down wins", 0, kCMajor, 61, 60},
        {"C major: F# ties, down wins", 0, kCMajor, 66, 65},
        {"C major: E stays", 0, kCMajor, 64, 64},
        {"C major in the lowest octave", 0, kCMajor, 1, 0},
        {"only D: 60 goes up", 0, 1u << 2, 60, 62},
        {"only B: 0 cannot go below 0 and goes up", 0, 1u << 11, 0, 11},
        {"only C: 127 cannot go above 127 and goes down", 0, 1u << 0, 127, 120},
        {"G root, only the root: 60 goes to 55", 7, 1u << 0, 60, 55},
        {"empty mask gives the pitch", 0, 0, 5, 5},
        {"empty mask gives the pitch 61", 0, 0, 61, 61},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        MusicalScale scale(c.root, c.mask);
        EXPECT_EQ(scale.snapPitch(c.pitch), c.snapped);
    }
}

struct ContainsCase {
    int32 root;
    uint16 mask;
    int32 pitch;
    bool contained;
};

TEST(MusicalScaleTest, ContainsTestsThePitchClass) {
    // The root is subtracted before the mask is read: 61 with root 2 is 59, which leaves 11 after
    // division by 12, and bit 11 is set. The negative rows agree with adding one octave first: -11
    // - 3 + 12 is still below zero, while -1 - 3 + 12 gives 8.
    const ContainsCase cases[] = {
        {0, kCMajor, 61, false}, {0, kCMajor, 64, true},  {0, kCMajor, 72, true},
        {2, kCMajor, 61, true},  {2, kCMajor, 62, true},  {2, kCMajor, 63, false},
        {0, 0, 60, false},       {3, 0xFFFF, -11, false},  // a negative position is outside
        {3, 0xFFFF, -1, true},
    };
    for (const ContainsCase& c : cases) {
        MusicalScale scale(c.root, c.mask);
        EXPECT_EQ(scale.contains(c.pitch), c.contained) << c.root << " " << c.pitch;
    }
    MusicalScale full;
    for (int32 pitch = 0; pitch <= 127; pitch++)
        EXPECT_TRUE(full.contains(pitch)) << pitch;
}

TEST(MusicalScaleTest, ScriptFace) {
    MetaClass* record = ClassRegistry::instance().findClass("MusicalScale");
    ASSERT_NE(record, nullptr);
    AutoPtr<Object> object = adopt(record->createObject());
    ASSERT_NE(object, nullptr);

    Variant value;
    ASSERT_TRUE(object->getProperty(value, CString("rootNote")));
    EXPECT_EQ(value.asInt(), 0);
    // A script can read the root note but not write it; the refusal shows as a false return.
    EXPECT_FALSE(object->setProperty(CString("rootNote"), Variant(int64(3))));

    // The object is fresh, so its scale holds all semitones and 61 snaps to itself. The text "61"
    // becomes pitch 0, which snaps to 0.
    struct Call {
        const char* method;
        Variant argument;
        int32 result;
    } calls[] = {
        {"snapPitch", Variant(int64(61)), 61},
        {"snapPitch", Variant(61.9), 61},  // a double is truncated
        {"snapPitch", Variant("61"), 0},  // other kinds count as 0
        {"contains", Variant(int64(61)), 1},
        {"isSnapped", Variant(), 0},
    };
    for (const Call& c : calls) {
        Variant result;
        EXPECT_TRUE(object->invokeMethod(result, Message(CString(c.method), c.argument))) << c.method;
        EXPECT_EQ(result.asInt(), c.result) << c.method;
    }
    Variant result;
    EXPECT_FALSE(object->invokeMethod(result, Message(CString("transpose"), Variant(int64(1)))));
}

TEST(MusicalScaleTest, SettersSignalOnlyChanges) {
    struct Counter : Object {
        int32 changes = 0;
        void notify(ISubject*, const IMessage&) override { changes++; }
    } counter;
    MusicalScale scale;
    scale.addObserver(&counter);
    scale.setSnapped(true);
    scale.setSnapped(true);
    scale.setMask(kCMajor);
    scale.setRootNote(0);
    // The two reports come from the first setSnapped and from setMask. The repeated true and the
    // root 0, which a new scale already has, report nothing.
    EXPECT_EQ(counter.changes, 2);
    EXPECT_TRUE(scale.isSnapped());
    scale.removeObserver(&counter);
}

}  // namespace
