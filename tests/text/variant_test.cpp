// Variant and ParseVariantString, used through the shared library.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Quorix;

namespace {

// As a plain double this value differs from itself, yet the comparison table expects two variants
// holding it to be equal.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A String may have no text pointer at all, and building a std::u16string from null is undefined,
// so that case becomes an empty text.
std::u16string units(const String& s) {
    return s.text() ? std::u16string(s.text()) : std::u16string();
}

// A counted object that records its destruction.
class Probe : public Unknown {
public:
    // The flag belongs to the caller and must outlive the probe. A probe on the stack has no need
    // of it, but the tests must give back every reference taken on it and never release its own
    // first one.
    explicit Probe(bool* destroyedFlag = nullptr) : destroyed(destroyedFlag) {}
    ~Probe() override {
        if (destroyed)
            *destroyed = true;
    }
    // A fresh probe counts 1, its creator's reference, so each reference held by a variant shows
    // as one more.
    uint32 count() const { return getRetainCount(); }

private:
    bool* destroyed;
};

// The int64 parameter selects the 64-bit constructor even for small literals, where Variant(5)
// would use the one for int.
Variant integer(int64 v) {
    return Variant(v);
}

// The constructor for bool stores a plain integer of type 0x01. Only setBool gives type 0x21, so
// boolean rows have to be built this way.
Variant boolean(bool v) {
    Variant result;
    result.setBool(v);
    return result;
}

// ---- construction and assignment ------------------------------------------------------

TEST(Variant, AssignmentsSetKindAndFlags) {
    // Both locals must outlive the table, because Variant(text) and Variant(probe.unknown()) only
    // refer to them.
    String text = String::fromASCII("abc");
    Probe probe;
    struct Case {
        const char* name;
        Variant value;
        uint16 type;
    };
    // The low digit of the type is the kind: 1 integer, 2 floating point, 3 string, 4 object. To
    // it comes 0x10 when the value holds a reference of its own, as with text built from ASCII,
    // and 0x20 for a boolean from setBool. So 0x13 is a held string and 0x03 one that is only
    // referred to.
    const Case cases[] = {
        {"default", Variant(), 0x00},
        {"int32", Variant(int32(-3)), 0x01},
        {"bool", Variant(true), 0x01},
        {"setBool", boolean(true), 0x21},
        {"double", Variant(2.5), 0x02},
        {"float", Variant(1.5f), 0x02},
        {"String", Variant(text), 0x03},
        {"object", Variant(probe.unknown()), 0x04},
        {"ascii text", Variant("xyz"), 0x13},
        {"null ascii text", Variant(static_cast<const char*>(nullptr)), 0x13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
    }
    EXPECT_EQ(Variant(int32(-3)).intValue(), -3);
    EXPECT_EQ(Variant(true).intValue(), 1);
    EXPECT_EQ(Variant(1.5f).floatValue(), 1.5);
    // The variant hands back the very object of the String, not a copy with equal text.
    EXPECT_EQ(Variant(text).stringValue(), text.getObject());
    EXPECT_EQ(units(Variant("xyz").asString()), u"xyz");
    EXPECT_TRUE(Variant(static_cast<const char*>(nullptr)).asString().isEmpty());
    EXPECT_EQ(probe.count(), 1u);  // a referring value takes no reference
}

TEST(Variant, HeldReferencesAreTakenCopiedAndReleased) {
    bool destroyed = false;
    auto* probe = new Probe(&destroyed);
    {
        Variant held;
        // Unlike the constructor, which yields 0x04 and leaves the count alone, setObject takes a
        // reference: the count goes from 1 to 2 and the type is 0x14.
        held.setObject(probe->unknown());
        EXPECT_EQ(held.getType(), 0x14);
        EXPECT_EQ(probe->count(), 2u);
        {
            Variant copy = held;
            EXPECT_EQ(probe->count(), 3u);
            Variant assigned;
            assigned = held;
            EXPECT_EQ(probe->count(), 4u);
            const Variant& alias = assigned;
            // Assigning a value to itself must neither lose nor add a reference, so the count
            // stays at 4.
            assigned = alias;
            EXPECT_EQ(probe->count(), 4u);
            assigned = int32(1);  // overwriting releases
            EXPECT_EQ(probe->count(), 3u);
        }
        EXPECT_EQ(probe->count(), 2u);
        // From here on the raw pointer is valid only because held keeps the object alive.
        probe->release();  // the value is now the only holder
        EXPECT_FALSE(destroyed);
        // The new reference has to be taken before the old one is given up. In the other order the
        // count would reach 0 and the object would be gone before it is stored again.
        held.setObject(probe->unknown());  // setting the object it alone holds again
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(probe->count(), 1u);
    }
    EXPECT_TRUE(destroyed);
}

TEST(Variant, ShareTurnsAReferringValueIntoAHoldingOne) {
    Probe probe;
    Variant object(probe.unknown());
    object.share();
    EXPECT_EQ(object.getType(), 0x14);
    EXPECT_EQ(probe.count(), 2u);
    // A value that already holds its reference takes no second one, otherwise the single release
    // in clear would leave the count too high.
    object.share();
    EXPECT_EQ(probe.count(), 2u);
    object.clear();
    EXPECT_EQ(probe.count(), 1u);
    EXPECT_EQ(object.getType(), 0);

    Variant text;
    {
        String source = String::fromASCII("kept");
        text = source;
        // The source string ends with this block. Without share the variant would be left pointing
        // to an object it does not hold.
        text.share();
    }
    EXPECT_EQ(text.getType(), 0x13);
    EXPECT_EQ(units(text.asString()), u"kept");

    Variant number(int32(4));
    number.share();
    // The holding flag is set for a number too, although there is nothing to retain.
    EXPECT_EQ(number.getType(), 0x11);

    // A referring copy of a referring value takes nothing.
    Variant referring(probe.unknown());
    // A copy follows its source: copying a holding value takes a reference, as in the test above
    // where the count rises to 3, while copying a referring one leaves the count at 1.
    Variant copy = referring;
    EXPECT_EQ(copy.getType(), 0x04);
    EXPECT_EQ(probe.count(), 1u);
}

TEST(Variant, SetObjectWithNullHoldsNothing) {
    Variant v;
    // The type still says held object although the pointer is null, so copying and clearing must
    // check the pointer before they touch a count.
    v.setObject(nullptr);
    EXPECT_EQ(v.getType(), 0x14);
    EXPECT_EQ(v.getKind(), Variant::kObject);
    EXPECT_EQ(v.objectValue(), nullptr);
    Variant copy = v;
    EXPECT_EQ(copy.getType(), 0x14);
    v.clear();
    EXPECT_EQ(v.getType(), 0);
    EXPECT_EQ(v.intValue(), 0);
}

TEST(Variant, FromStringParsesAndHolds) {
    Variant v;
    {
        String text = String::fromASCII("42");
        // The result is marked as holding, 0x11 here and 0x13 for words. That lets the string
        // survive the local it was read from, which ParseVariantString does not offer.
        v.fromString(text);
    }
    EXPECT_EQ(v.getType(), 0x11);
    EXPECT_EQ(v.intValue(), 42);

    {
        String text = String::fromASCII("words");
        v.fromString(text);
    }
    EXPECT_EQ(v.getType(), 0x13);
    EXPECT_EQ(units(v.asString()), u"words");

    v.fromString(String::fromASCII("2.5"));
    EXPECT_EQ(v.getType(), 0x12);
    EXPECT_EQ(v.floatValue(), 2.5);
}

// ---- comparisons ----------------------------------------------------------------------

TEST(Variant, EqualityAndOrderingAcrossKinds) {
    Probe first;
    Probe second;
    // The order of the two locals in memory is not fixed, and objects are ordered by address, so
    // the pair is sorted before the table uses it.
    Probe* low = &first < &second ? &first : &second;
    Probe* high = low == &first ? &second : &first;
    String a = String::fromASCII("a");
    String upperA = String::fromASCII("A");
    String ten = String::fromASCII("10");
    String nine = String::fromASCII("9");
    String x = String::fromASCII("x");
    String emptyText;
    Variant nullString;
    // Only the type changes; the value stays null. The table expects such a string to equal an
    // empty one.
    nullString.setType(Variant::kString);  // string kind, null value
    Variant highByte = integer(1);
    // The low byte still says integer, but the extra bit in the high byte is enough to make this
    // value unequal to a plain 1, with neither of them greater.
    highByte.setType(0x0101);

    struct Case {
        const char* name;
        Variant left;
        Variant right;
        bool equal;
        bool greater;
        bool less;
    };
    // The operators do not form one consistent order. 16777217 and 16777216.0 are equal and yet
    // the first is greater: as a float 16777217 becomes 16777216, while the ordering still sees
    // the difference. A double and a string are each greater than the other, depending on the
    // side. NaN against 5.0 is neither equal, greater nor less. Strings compare as text, so 10
    // comes before 9, and a comes before A. Code that sorts variants must not rely on exactly one
    // relation being true.
    const Case cases[] = {
        {"int 5 / double 5.0", integer(5), Variant(5.0), true, false, false},
        {"int 16777217 / double 16777216.0", integer(16777217), Variant(16777216.0), true, true, false},
        {"double 0.1 / int 0", Variant(0.1), integer(0), false, true, false},
        {"int 3 / double 3.5", integer(3), Variant(3.5), false, false, true},
        {"int 1 / boolean 1", integer(1), boolean(true), true, false, false},
        {"int 1 / high byte set", integer(1), highByte, false, false, false},
        {"int -2 / int 7", integer(-2), integer(7), false, false, true},
        {"double 2.5 / double 2.5", Variant(2.5), Variant(2.5), true, false, false},
        {"string a / string A", Variant(a), Variant(upperA), false, false, true},
        {"string a / string a", Variant(a), Variant("a"), true, false, false},
        {"string 10 / string 9", Variant(ten), Variant(nine), false, false, true},
        {"null string / empty string", nullString, Variant(emptyText), true, false, false},
        {"int 5 / string x", integer(5), Variant(x), false, false, true},
        {"string x / int 5", Variant(x), integer(5), false, true, false},
        {"double 2.5 / string x", Variant(2.5), Variant(x), false, true, false},
        {"string x / double -1", Variant(x), Variant(-1.0), false, true, false},
        {"int 5 / empty", integer(5), Variant(), false, true, false},
        {"int -5 / empty", integer(-5), Variant(), false, false, true},
        {"empty / empty", Variant(), Variant(), true, false, false},
        {"same object", Variant(low->unknown()), Variant(low->unknown()), true, false, false},
        {"objects by address", Variant(high->unknown()), Variant(low->unknown()), false, true, false},
        {"NaN / NaN", Variant(kNaN), Variant(kNaN), true, false, false},
        {"NaN / 5.0", Variant(kNaN), Variant(5.0), false, false, false},
        {"5.0 / NaN", Variant(5.0), Variant(kNaN), false, false, false},
        {"NaN / int 0", Variant(kNaN), integer(0), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
        EXPECT_EQ(c.left > c.right, c.greater);
        EXPECT_EQ(c.left < c.right, c.less);
    }
}

// ---- readers --------------------------------------------------------------------------

TEST(Variant, AsBool) {
    Probe probe;
    struct Case {
        const char* name;
        Variant value;
        bool expected;
    };
    // A double is cut towards zero before the test, so 0.9 and -0.99 become 0 and read as false,
    // while -1.0 is true. NaN is false and the infinities are true. Strings and objects are false
    // whatever they contain, even the text 1.
    const Case cases[] = {
        {"double 0.9", Variant(0.9), false},
        {"double -1.0", Variant(-1.0), true},
        {"double 0.5", Variant(0.5), false},
        {"double -0.99", Variant(-0.99), false},
        {"NaN", Variant(kNaN), false},
        {"infinity", Variant(kInfinity), true},
        {"-infinity", Variant(-kInfinity), true},
        {"double 1e300", Variant(1e300), true},
        {"int 0", integer(0), false},
        {"int 2", integer(2), true},
        {"string", Variant("1"), false},
        {"object", Variant(probe.unknown()), false},
        {"empty", Variant(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asBool(), c.expected);
    }
}

TEST(Variant, IntegerReadersCutDoublesSafely) {
    constexpr int64 kMax = std::numeric_limits<int64>::max();
    constexpr int64 kMin = std::numeric_limits<int64>::min();
    constexpr int32 kMax32 = std::numeric_limits<int32>::max();
    constexpr int32 kMin32 = std::numeric_limits<int32>::min();
    Probe probe;
    struct Case {
        const char* name;
        Variant value;
        int64 parsed;  // parseLargeInt
        int64 large;   // asLargeInt
        int32 small;   // asInt
    };
    // Fractions are cut towards zero, so -2.7 gives -2. Values out of range stop at the nearest
    // limit: 5000000000 fits 64 bits but becomes 2147483647 as int32. 2^63 is one more than the
    // largest int64 and has to be caught before a cast, which would be undefined. The next lower
    // double, 2^63 - 1024, still converts exactly. Only parseLargeInt reads strings, skipping
    // leading spaces and stopping at the first other character, so 42x gives 42 there and 0 from
    // the other two.
    const Case cases[] = {
        {"int 7", integer(7), 7, 7, 7},
        {"int 5e9", integer(5000000000), 5000000000, 5000000000, kMax32},
        {"int -5e9", integer(-5000000000), -5000000000, -5000000000, kMin32},
        {"double -2.7", Variant(-2.7), -2, -2, -2},
        {"double 2.7", Variant(2.7), 2, 2, 2},
        {"double 3e10", Variant(3e10), 30000000000, 30000000000, kMax32},
        {"NaN", Variant(kNaN), 0, 0, 0},
        {"1e300", Variant(1e300), kMax, kMax, kMax32},
        {"-1e300", Variant(-1e300), kMin, kMin, kMin32},
        {"infinity", Variant(kInfinity), kMax, kMax, kMax32},
        {"-infinity", Variant(-kInfinity), kMin, kMin, kMin32},
        {"2^63", Variant(9223372036854775808.0), kMax, kMax, kMax32},
        {"-2^63", Variant(-9223372036854775808.0), kMin, kMin, kMin32},
        {"largest below 2^63", Variant(9223372036854774784.0), 9223372036854774784, 9223372036854774784,
         kMax32},
        {"string '  42x'", Variant("  42x"), 42, 0, 0},
        {"string 'x'", Variant("x"), 0, 0, 0},
        {"string '-17'", Variant("-17"), -17, 0, 0},
        {"object", Variant(probe.unknown()), 0, 0, 0},
        {"empty", Variant(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.parseLargeInt(), c.parsed);
        EXPECT_EQ(c.value.asLargeInt(), c.large);
        EXPECT_EQ(c.value.asInt(), c.small);
    }
    EXPECT_EQ(Variant(-0.0).asLargeInt(), 0);
}

TEST(Variant, FloatReaders) {
    EXPECT_EQ(Variant(0.1).asFloat(), 0.1f);
    // A float has 24 significant bits, so 16777217, which is 2^24 + 1, rounds to 16777216. Strings
    // are not parsed by this reader and give 0.
    EXPECT_EQ(integer(16777217).asFloat(), 16777216.0f);
    EXPECT_EQ(Variant("3").asFloat(), 0.0f);
    EXPECT_EQ(integer(-3).asDouble(), -3.0);
    EXPECT_EQ(Variant(2.25).asDouble(), 2.25);
    EXPECT_EQ(Variant().asDouble(), 0.0);
}

TEST(Variant, ToString) {
    Probe probe;
    String shared = String::fromASCII("shared");
    struct Case {
        const char* name;
        Variant value;
        std::u16string expected;
    };
    // Doubles print the decimal digits of the stored binary value without trailing zeros. That is
    // why 2.0 becomes 2 while 0.1 shows a long tail. An object prints the same fixed text whether
    // its pointer is null or not.
    const Case cases[] = {
        {"int -5", integer(-5), u"-5"},
        {"int max", integer(std::numeric_limits<int64>::max()), u"9223372036854775807"},
        {"double 2.0", Variant(2.0), u"2"},
        {"double 0.1", Variant(0.1), u"0.1000000000000000055511151231257827021181583404541"},
        {"object", Variant(probe.unknown()), u"[OBJECT]"},
        {"null object", Variant(static_cast<IUnknown*>(nullptr)), u"[OBJECT]"},
        {"empty", Variant(), u""},
        {"string", Variant(shared), u"shared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content has to disappear in every case, also for an empty variant, which still
        // reports success.
        String text = String::fromASCII("previous");
        EXPECT_TRUE(c.value.toString(text));
        EXPECT_EQ(units(text), c.expected);
    }

    // A string value hands out its own object; the object text is the interned constant.
    String text;
    Variant(shared).toString(text);
    // Comparing the objects instead of the characters shows that no new string is made: the result
    // shares the variant's string, the interned constant or the common empty string.
    EXPECT_EQ(text.getObject(), shared.getObject());
    Variant(probe.unknown()).toString(text);
    EXPECT_EQ(text.getObject(), GetConstantString("[OBJECT]").getObject());
    Variant().toString(text);
    EXPECT_EQ(text.getObject(), GetEmptyString());
}

TEST(Variant, ToStringIntoTheStringItRefersTo) {
    String text = String::fromASCII("self");
    Variant v = text;  // refers to the object that text alone holds
    // The destination holds the only reference to the string that v points to. Giving that up
    // before taking the new one would destroy the text in the middle of the call.
    EXPECT_TRUE(v.toString(text));
    EXPECT_EQ(units(text), u"self");
    EXPECT_EQ(units(v.asString()), u"self");
}

// ---- ParseVariantString ----------------------------------------------------------------

TEST(ParseVariantString, ReadsIntegersDoublesAndKeepsOtherTextsAsStrings) {
    struct Case {
        const char* text;
        Variant::Kind kind;
        int64 integer;
        double number;
    };
    // Text that does not read as a number stays a string, and the result is still kResultOk. A
    // sign after the first digits ends an integer, so 12-3 gives 12 and 1+2+3 gives 1, but with a
    // third sign the text is kept as a string. A leading plus is accepted for 1.5 and not for 12.
    // The overflow decision cannot rest on length alone, since leading zeros may make a small
    // number long.
    const Case cases[] = {
        {"3.25", Variant::kFloat, 0, 3.25},
        {"007", Variant::kInt, 7, 0},
        {"1,5", Variant::kString, 0, 0},
        {"", Variant::kString, 0, 0},
        {"1.2.3", Variant::kString, 0, 0},
        {"e5", Variant::kString, 0, 0},
        {"-12", Variant::kInt, -12, 0},
        {"+12", Variant::kString, 0, 0},
        {"12-3", Variant::kInt, 12, 0},
        {"--1", Variant::kString, 0, 0},
        {"1e3", Variant::kFloat, 0, 1000},
        {"+1.5", Variant::kFloat, 0, 1.5},
        {"-", Variant::kString, 0, 0},
        {"1+2+3", Variant::kInt, 1, 0},
        {"1+2+3-4", Variant::kString, 0, 0},
        {"1.5e-3", Variant::kFloat, 0, 0.0015},
        {" 5", Variant::kString, 0, 0},
        {"0x1F", Variant::kString, 0, 0},
        {"9223372036854775807", Variant::kInt, std::numeric_limits<int64>::max(), 0},
        {"-9223372036854775808", Variant::kInt, std::numeric_limits<int64>::min(), 0},
        // Integers beyond 64 bits would wrap; they keep their magnitude as doubles.
        {"9223372036854775808", Variant::kFloat, 0, 9223372036854775808.0},
        {"-99999999999999999999", Variant::kFloat, 0, -1e20},
        {"000000000000000000000000042", Variant::kInt, 42, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String text = String::fromASCII(c.text);
        Variant value = 17.5;  // replaced by every outcome
        EXPECT_EQ(ParseVariantString(value, text), kResultOk);
        // The result never holds a reference.
        EXPECT_EQ(value.getType(), c.kind);
        // Only the column that belongs to the kind counts; the zeros in the others are fillers.
        if (c.kind == Variant::kInt)
            EXPECT_EQ(value.intValue(), c.integer);
        else if (c.kind == Variant::kFloat)
            EXPECT_EQ(value.floatValue(), c.number);
        else
            EXPECT_EQ(value.stringValue(), text.getObject());
    }
}

TEST(ParseVariantString, ReleasesWhatTheValueHeld) {
    bool destroyed = false;
    auto* probe = new Probe(&destroyed);
    Variant value;
    value.setObject(probe->unknown());
    probe->release();
    // The probe is down to the reference held by value, and overwriting must release it. The
    // temporary string may vanish afterwards because the result is an integer.
    ParseVariantString(value, String::fromASCII("1"));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(value.getType(), Variant::kInt);
}

}  // namespace
