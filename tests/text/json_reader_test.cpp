// JsonParse: grammar, leniency, numbers, strings and the limits that protect it from hostile input.
#include "json_test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace JsonTest;

namespace {

void runCases(const std::vector<ReadCase>& cases) {
    runReadCases(JsonParse, cases);
}

TEST(JsonParse, ContainersAndStructure) {
    runCases({
        {"{}", true, "{ }"},
        {"[]", true, "[ ]"},
        {" \r\n\t[ ]", true, "[ ]"},
        {"{\"a\":1,\"b\":[2,\"x\"]}", true, "{ a=i:1 [b =i:2 =s:x ]b }"},
        {"{\"o\":{\"p\":null},\"q\":{}}", true, "{ {o p=null }o {q }q }"},
        {"[[],[[]]]", true, "[ [ ] [ [ ] ] ]"},
        {"[true,false,null]", true, "[ =b:1 =b:0 =null ]"},
        {"{\"a\":1,\"a\":2}", true, "{ a=i:1 a=i:2 }"},
        // trailing bytes of any kind are not looked at
        {"[1] trailing text", true, "[ =i:1 ]"},
        {"{}}}}", true, "{ }"},
        // comments and blanks
        {"// line\n[1 /* x */ , 2]", true, "[ =i:1 =i:2 ]"},
        {"/*/ [ */[1]", true, "[ =i:1 ]"},
        {"[1\r\n,\t2 // to the end\r]", true, "[ =i:1 =i:2 ]"},
        {"[1 /* open to the end", false, "[ =i:1 ]"},
    });
}

TEST(JsonParse, RejectsMalformedDocuments) {
    runCases({
        {"", false, ""},
        {"   ", false, ""},
        {"\"text\"", false, ""},
        {"5", false, ""},
        {"\xEF\xBB\xBF[1]", false, ""},
        {"// only a comment", false, ""},
        {"[1,]", false, "[ =i:1"},
        {"[,1]", false, "[ ]"},
        {"[1 2]", false, "[ =i:1 ]"},
        {"[1", false, "[ =i:1 ]"},
        {"[truex]", false, "[ =b:1 ]"},
        {"[1,tru]", false, "[ =i:1"},
        {"{\"a\" 1}", false, "{"},
        {"{\"a\":}", false, "{"},
        {"{\"a\":1,}", false, "{ a=i:1"},
        {"{\"a\":1 \"b\":2}", false, "{ a=i:1 }"},
        {"{\"a\":1", false, "{ a=i:1 }"},
        {"{a:1}", false, "{ }"},
        {"[\"abc", false, "["},
        {"[\"a\\u12\"]", false, "["},
        {"[\"a\\u12g4\"]", false, "["},
        {std::string("[\"a\0b\"]", 7), false, "["},
    });
}

// Only a first element that broke off before taking any byte counts as an empty container;
// one that took bytes fails the document.
TEST(JsonParse, FailedFirstElementThatTookBytesFailsTheDocument) {
    runCases({
        {"[tru]", false, "["},
        {"[{]", false, "[ { }"},
        {"[-]", false, "["},
        {"[\"abc]", false, "["},
        {"{\"a\\u00\":1}", false, "{"},
        {"{\"abc}", false, "{"},
        // a first element that takes no byte still leaves an empty container
        {"[.5]", false, "[ ]"},
        {"[+1]", false, "[ ]"},
        {"[x]", false, "[ ]"},
    });
}

// The root object failing does not make the reader try an array at the same place.
TEST(JsonParse, FailedRootObjectFailsTheDocument) {
    runCases({
        {"{[]}", false, "{ }"},
        {"{[1]", false, "{ }"},
    });
}

TEST(JsonParse, Numbers) {
    runCases({
        {"[-12]", true, "[ =i:-12 ]"},
        {"[0]", true, "[ =i:0 ]"},
        {"[1.25e1]", true, "[ =f:12.5 ]"},
        {"[3E]", true, "[ =f:3 ]"},
        {"[3e+]", true, "[ =f:3 ]"},
        {"[5.]", true, "[ =f:5 ]"},
        {"[1 .5]", true, "[ =f:1.5 ]"},
        {"[1/**/.5]", true, "[ =f:1.5 ]"},
        {"[2 e3]", true, "[ =f:2000 ]"},
        {"[2e -3]", true, "[ =f:0.002 ]"},
        {"[2E+3]", true, "[ =f:2000 ]"},
        {"[0123]", true, "[ =i:123 ]"},
        {"[-0]", true, "[ =i:0 ]"},
        {"[-0.0]", true, "[ =f:-0 ]"},
        {"[1e2]", true, "[ =f:100 ]"},
        {"[1e400]", true, "[ =f:inf ]"},
        {"[-1e400]", true, "[ =f:-inf ]"},
        {"[1e-400]", true, "[ =f:0 ]"},
        {"[1e4000000000]", true, "[ =f:inf ]"},
        {"[1e99999999999999999999999]", true, "[ =f:inf ]"},
        {"[0e99999999999]", true, "[ =f:0 ]"},
        {"[4.9e-324]", true, "[ =f:5e-324 ]"},
        {"[1.7976931348623157e308]", true, "[ =f:1.7976931348623157e+308 ]"},
    });
}

// Digit-by-digit fractions drift (0.3 became 0.30000000000000004); numbers are read
// correctly rounded.
TEST(JsonParse, FractionsAreCorrectlyRounded) {
    runCases({
        {"[0.3]", true, "[ =f:0.3 ]"},
        {"[3.14159]", true, "[ =f:3.14159 ]"},
        {"[0.1,0.2,0.7]", true, "[ =f:0.1 =f:0.2 =f:0.7 ]"},
        {"[-65.613616999999977]", true, "[ =f:-65.61361699999998 ]"},
        {"[2.2250738585072011e-308]", true, "[ =f:2.225073858507201e-308 ]"},
        {"[123456789012345678901234567890e-10]", true, "[ =f:12345678901234567168 ]"},
        {"[0.000000000000000000000000000001e30]", true, "[ =f:1 ]"},
    });
    // Every value printed with 17 significant digits reads back as the same double.
    for (double value : {0.1, 1.0 / 3.0, 2.0 / 3.0, 6.02214076e23, 1.7976931348623157e308, 5e-324, 123.456,
                         -9.87654321e-200}) {
        char text[64];
        std::snprintf(text, sizeof(text), "[%.17g]", value);
        Recorder recorder;
        ASSERT_EQ(parseJson(text, recorder), kResultOk);
        EXPECT_EQ(recorder.joined(), "[ =f:" + doubleText(value) + " ]") << text;
    }
}

// The texts as the numbers of one array read exactly as the standard library's correctly
// rounded conversion reads them.
void expectReadAsTheStandardConversion(const std::vector<std::string>& texts) {
    std::string document = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        document += (i ? "," : "") + texts[i];
    document += "]";
    Recorder recorder;
    ASSERT_EQ(parseJson(document, recorder), kResultOk);
    ASSERT_EQ(recorder.events.size(), texts.size() + 2);
    for (size_t i = 0; i < texts.size(); ++i) {
        double expected = 0;
        std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), expected);
        ASSERT_EQ(recorder.events[i + 1], "=f:" + doubleText(expected)) << texts[i];
    }
}

// Many random decimals of up to 20 significant digits, with and without exponents.
TEST(JsonParse, RandomDecimalsMatchTheStandardConversion) {
    std::mt19937_64 random(20240531);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        std::string text = (random() & 1) ? "-" : "";
        int intDigits = 1 + int(random() % 10);
        int fracDigits = int(random() % 12);
        for (int d = 0; d < intDigits; ++d)
            text += char('0' + random() % 10);
        text += '.';
        for (int d = 0; d < fracDigits; ++d)
            text += char('0' + random() % 10);
        if (random() % 3 == 0)
            text += "e" + std::to_string(int(random() % 61) - 30);
        texts.push_back(text);
    }
    // halfway cases and their neighbours
    for (const char* text : {"9007199254740993.0", "9007199254740995.0",
                             "1.00000000000000011102230246251565404236316680908203125", "0.30000000000000004",
                             "5e-324", "2.2250738585072014e-308",
                             // around the limits of one exact double operation: 2^53, 10^22
                             "0.9007199254740992", "0.9007199254740993", "900719925474099.3",
                             "9007199254740992e22", "9007199254740993e-22", "1.5e22", "1.5e23",
                             "3.0e-22", "3.0e-23", "0.5229034423828125", "-144.0", "12.000",
                             "0.0", "-0.0", "1.10", "90071992547409920e-1", "9007199254740993000e-3"})
        texts.push_back(text);
    expectReadAsTheStandardConversion(texts);
}

// Decimals with more than 19 significant digits, as the writer prints doubles ("%.50g") and
// exactly, and the exact midpoints between neighbouring doubles with their neighbours.
TEST(JsonParse, LongDecimalsMatchTheStandardConversion) {
    std::mt19937_64 random(20261214);
    std::vector<std::string> texts;
    auto add = [&](const char* format, auto value) {
        char text[160];
        std::snprintf(text, sizeof(text), format, value);
        if (std::strchr(text, '.') || std::strchr(text, 'e'))
            texts.push_back(text);
    };
    for (int i = 0; i < 6000; ++i) {
        double value;
        if (i % 2) {
            value = std::ldexp(double(random() >> 11), -int(random() % 70));
        } else {
            uint64 bits = random() & ~(uint64(0x7FF) << 52);
            bits |= uint64(900 + random() % 250) << 52;  // about 1e-37 to 1e38
            std::memcpy(&value, &bits, 8);
        }
        add("%.50g", value);
        add("%.70g", value);
        // The midpoint above the value is exact in the 64-bit significand of long double.
        long double midpoint = (static_cast<long double>(value) + std::nextafter(value, HUGE_VAL)) / 2;
        char exact[400];
        std::snprintf(exact, sizeof(exact), "%.200Lf", midpoint);
        std::string text = exact;
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            continue;  // no fraction
        texts.push_back(text);
        texts.push_back(text + "0000000000001");  // just above
        char& last = text[text.find_last_not_of('0')];
        if (last != '.' && last != '0') {
            --last;  // just below
            texts.push_back(text + "9");
        }
    }
    expectReadAsTheStandardConversion(texts);
}

// A value with more digits than can matter is still rounded correctly: digits cut off
// behind the kept ones decide a tie.
TEST(JsonParse, VeryLongNumbersAreRoundedCorrectly) {
    // 2^53 + 1 lies exactly between two doubles; a non-zero digit far behind breaks the tie upwards.
    std::string tie = "9007199254740993";
    std::string above = tie + "." + std::string(2000, '0') + "1";
    Recorder recorder;
    ASSERT_EQ(parseJson("[" + tie + ".0," + above + "]", recorder), kResultOk);
    EXPECT_EQ(recorder.joined(), "[ =f:9007199254740992 =f:9007199254740994 ]");

    Recorder many;
    ASSERT_EQ(parseJson("[" + std::string(5000, '9') + "]", many), kResultOk);
    EXPECT_EQ(many.joined(), "[ =f:inf ]");
}

// Integers used to wrap modulo 2^64; those that do not fit a signed 64-bit value come as doubles.
TEST(JsonParse, IntegersBeyond64BitsBecomeDoubles) {
    runCases({
        {"[9223372036854775807]", true, "[ =i:9223372036854775807 ]"},
        {"[-9223372036854775808]", true, "[ =i:-9223372036854775808 ]"},
        {"[9223372036854775808]", true, "[ =f:9223372036854775808 ]"},
        {"[-9223372036854775809]", true, "[ =f:-9223372036854775808 ]"},
        {"[18446744073709551616]", true, "[ =f:18446744073709551616 ]"},
        {"[12345678901234567890123]", true, "[ =f:1.2345678901234568e+22 ]"},
    });
}

// Integer digits are taken eight at a time: lengths around 8 and 16 digits, and what may
// follow a run of eight.
TEST(JsonParse, IntegerDigitsAroundRunsOfEight) {
    runCases({
        {"[12345678]", true, "[ =i:12345678 ]"},
        {"[123456789,-87654321]", true, "[ =i:123456789 =i:-87654321 ]"},
        {"[123456781234567]", true, "[ =i:123456781234567 ]"},
        {"[1234567812345678]", true, "[ =i:1234567812345678 ]"},
        {"[-12345678123456789]", true, "[ =i:-12345678123456789 ]"},
        {"[1234567812345678901]", true, "[ =i:1234567812345678901 ]"},
        {"[00000000000000042]", true, "[ =i:42 ]"},
        {"[505874924095815681]", true, "[ =i:505874924095815681 ]"},
        {"[12345678.5]", true, "[ =f:12345678.5 ]"},
        {"[1234567812345678e2]", true, "[ =f:123456781234567808 ]"},
        {"[12345678 ]", true, "[ =i:12345678 ]"},
        {"{\"id\":1234567a}", false, "{ id=i:1234567 }"},
    });
}

TEST(JsonParse, Strings) {
    runCases({
        {"[\"A\\u00e9\\q\"]", true, "[ =s:A\xC3\xA9 ]"},
        {"[\"\\\"\\'\\/\\\\\"]", true, "[ =s:\"'/\\ ]"},
        {"[\"\\b\\f\\n\\r\\t\"]", true, "[ =s:\b\f\n\r\t ]"},
        {"[\"\\u20AC\\u0041\"]", true,
         "[ =s:\xE2\x82\xAC"
         "A ]"},
        {"[\"a\\u0000b\"]", true, "[ =s:a ]"},
        {"[\"raw\x01\ttab\"]", true, "[ =s:raw\x01\ttab ]"},
        {"[\"\xC3\xA9\xE6\x97\xA5\"]", true, "[ =s:\xC3\xA9\xE6\x97\xA5 ]"},
        {"[\"\"]", true, "[ =s: ]"},
        {"{\"\":1}", true, "{ =i:1 }"},
        {"{\"k\\u00e9y\":\"v\"}", true, "{ k\xC3\xA9y=s:v }"},
    });
}

// Plain values are scanned sixteen bytes at a time, and those found ASCII throughout are widened
// without decoding: a byte from 0x80 on at any place of such a block, before or behind its
// end, keeps its value decoded.
TEST(JsonParse, NonASCIIBytesAtEveryPlaceOfAValue) {
    const char* const characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF"};
    const char* const decoded[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"};
    std::vector<ReadCase> cases;
    for (size_t c = 0; c < 4; ++c) {
        for (size_t before = 0; before <= 34; ++before) {
            for (size_t after : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(40)}) {
                const std::string a(before, 'a');
                const std::string b(after, 'b');
                cases.push_back({"[\"" + a + characters[c] + b + "\",\"" + a + b + "\"]", true,
                                 "[ =s:" + a + decoded[c] + b + " =s:" + a + b + " ]"});
            }
        }
    }
    runCases(cases);
}

// Values of a name that keep missing the reader's value cache skip it for a while, and are
// looked up again later: every value comes out as it stands, whichever way it was made.
TEST(JsonParse, DistinctAndRepeatedValuesUnderOneName) {
    std::string text = "[";
    std::string expected = "[";
    for (int i = 0; i < 1500; ++i) {
        // distinct values, then values that repeat, then distinct ones again
        const std::string value =
            i < 300 || i >= 1000 ? "id-" + std::to_string(i) : "kind-" + std::to_string(i % 3);
        text += std::string(i ? "," : "") + "{\"v\":\"" + value + "\",\"w\":\"x" + value + "\xC3\xA9\"}";
        expected += " { v=s:" + value + " w=s:x" + value + "\xC3\xA9 }";
    }
    runCases({{text + "]", true, expected + " ]"}});
}

// Invalid UTF-8 inside strings becomes U+FFFD and the valid text around it stays, in short
// (cached) and long strings and in names alike.
TEST(JsonParse, InvalidUtf8InStringsBecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    const std::string longText(70, 'a');
    runCases({
        {"[\"x\xFFy\"]", true, "[ =s:x" + r + "y ]"},
        {"[\"\xC3x\"]", true, "[ =s:" + r + "x ]"},
        {"[\"\xE6\x97\"]", true, "[ =s:" + r + " ]"},
        {"[\"" + longText + "\xFF\"]", true, "[ =s:" + longText + r + " ]"},
        {"{\"k\xFF\":1}", true, "{ k" + r + "=i:1 }"},
    });
}

// Surrogate halves used to become three-byte sequences each; a pair now gives one code point
// and a lone half U+FFFD.
TEST(JsonParse, SurrogatePairsAreCombined) {
    const std::string replacement = "\xEF\xBF\xBD";
    runCases({
        {"[\"\\ud83d\\ude00\"]", true, "[ =s:\xF0\x9F\x98\x80 ]"},
        {"[\"\\uD834\\uDD1E!\"]", true, "[ =s:\xF0\x9D\x84\x9E! ]"},
    });
    struct {
        const char* input;
        std::string text;
    } lone[] = {
        {"[\"\\ud83d\"]", replacement},
        {"[\"\\ude00x\"]", replacement + "x"},
        {"[\"\\ud83dx\"]", replacement + "x"},
        {"[\"\\ud83d\\n\"]", replacement + "\n"},
        {"[\"\\ud83d\\u0041\"]", replacement + "A"},
        {"[\"\\ud83d\\ud83d\\ude00\"]", replacement + "\xF0\x9F\x98\x80"},
        {"[\"\\ude00\\ud83d\"]", replacement + replacement},
    };
    for (const auto& c : lone) {
        Recorder recorder;
        EXPECT_EQ(parseJson(c.input, recorder), kResultOk) << c.input;
        EXPECT_EQ(recorder.joined(), "[ =s:" + c.text + " ]") << c.input;
    }
}

TEST(JsonParse, LongStringsAndKeys) {
    for (size_t length : {4095u, 4096u, 4097u, 8192u, 100000u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += char('a' + i % 26);
        Recorder recorder;
        ASSERT_EQ(parseJson("{\"" + text + "\":[\"" + text + "\"]}", recorder), kResultOk);
        ASSERT_EQ(recorder.events.size(), 5u);
        EXPECT_EQ(recorder.events[1], "[" + text);
        EXPECT_EQ(recorder.events[2], "=s:" + text);
        EXPECT_EQ(recorder.events[3], "]" + text);
    }
}

// Nesting used to be unbounded, with kilobytes of stack per level: a hostile message
// overflowed the stack. Beyond 256 levels the parse fails.
TEST(JsonParse, NestingDepthIsLimited) {
    auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    Recorder arrays;
    EXPECT_EQ(parseJson(nested(256, "[", "]"), arrays), kResultOk);
    EXPECT_EQ(arrays.events.size(), 512u);
    Recorder tooDeep;
    EXPECT_EQ(parseJson(nested(257, "[", "]"), tooDeep), kResultFailed);
    Recorder objects;
    EXPECT_EQ(parseJson("{" + nested(255, "\"k\":{", "}") + "}", objects), kResultOk);
    Recorder objectsTooDeep;
    EXPECT_EQ(parseJson("{" + nested(256, "\"k\":{", "}") + "}", objectsTooDeep), kResultFailed);
    Recorder mixed;
    EXPECT_EQ(parseJson(nested(200, "[{\"a\":", "}]"), mixed), kResultFailed);
    // A hostile message of a million brackets fails quickly instead of exhausting the stack.
    Recorder hostile;
    EXPECT_EQ(parseJson(std::string(1000000, '['), hostile), kResultFailed);
    EXPECT_EQ(hostile.events.size(), 256u);
}

TEST(JsonParse, HandlerResultsDoNotStopTheParse) {
    Recorder recorder;
    recorder.answer = false;
    EXPECT_EQ(parseJson("{\"a\":[1,\"x\",true,null,2.5],\"b\":{}}", recorder), kResultOk);
    EXPECT_EQ(recorder.joined(), "{ [a =i:1 =s:x =b:1 =null =f:2.5 ]a {b }b }");
}

// A handler that keeps the name and value strings it is given sees them unchanged later,
// although the reader reuses its objects where nobody else holds them.
TEST(JsonParse, StringsKeptByTheHandlerStayIntact) {
    class Keeper : public Recorder {
    public:
        bool setValue(const String& name, const Variant& value) override {
            names.push_back(name);
            if (value.isString()) {
                value.stringValue()->retain();
                values.push_back(String(value.stringValue()));
            }
            return true;
        }
        std::vector<String> names;
        std::vector<String> values;
    } keeper;
    ASSERT_EQ(parseJson("{\"a\":\"one\",\"b\":\"two\",\"a\":\"three\",\"b\":\"\"}", keeper), kResultOk);
    ASSERT_EQ(keeper.values.size(), 4u);
    EXPECT_EQ(toUTF8(keeper.names[0]), "a");
    EXPECT_EQ(toUTF8(keeper.names[3]), "b");
    EXPECT_EQ(toUTF8(keeper.values[0]), "one");
    EXPECT_EQ(toUTF8(keeper.values[1]), "two");
    EXPECT_EQ(toUTF8(keeper.values[2]), "three");
    EXPECT_EQ(toUTF8(keeper.values[3]), "");
}

// Names and values that get no cached string are written into the object of the one before
// when the handler did not keep that. Whatever a handler keeps (every, every other, every
// third, none) keeps its text, and every event carries its own: lengths that grow and shrink,
// non-ASCII and ill-formed text, names too long for the cache, objects and arrays between.
TEST(JsonParse, ReusedStringObjectsNeverChangeKeptTexts) {
    class Keeper : public Recorder {
    public:
        explicit Keeper(int every) : every(every) {}
        bool beginArray(const String& name) override {
            keep(name, String());
            return Recorder::beginArray(name);
        }
        bool setValue(const String& name, const Variant& value) override {
            String text;
            if (value.isString()) {
                value.stringValue()->retain();
                text = String(value.stringValue());
            }
            keep(name, text);
            return Recorder::setValue(name, value);
        }
        void keep(const String& name, const String& text) {
            if (every == 0 || ++seen % every != 0)
                return;
            kept.push_back({name, text, toUTF8(name), toUTF8(text)});
        }
        struct Kept {
            String name;
            String text;
            std::string nameThen;
            std::string textThen;
        };
        int every;
        int seen = 0;
        std::vector<Kept> kept;
    };
    const std::string r = "\xEF\xBF\xBD";
    std::string document = "[";
    std::string expected = "[";
    for (int i = 0; i < 120; ++i) {
        const std::string n = std::to_string(i);
        // names of 60 bytes and more, beyond the name cache
        const std::string name = std::string(60 + i % 7, char('a' + i % 26)) + n;
        std::string value = std::string(size_t(1 + (i * 37) % 150), 'v') + n;
        std::string valueText = value;
        if (i % 4 == 1) {
            value += "\xC3\xA9";
            valueText += "\xC3\xA9";
        } else if (i % 4 == 3) {
            value += "\xFFz";
            valueText += r + "z";
        }
        document += std::string(i ? "," : "") + "{\"" + name + "\":\"" + value + "\",\"l\":[\"" + name + "\"]}";
        expected += " { " + name + "=s:" + valueText + " [l =s:" + name + " ]l }";
    }
    document += "]";
    expected += " ]";
    for (int every : {1, 2, 3, 0}) {
        for (int round = 0; round < 2; ++round) {
            Keeper keeper(every);
            ASSERT_EQ(parseJson(document, keeper), kResultOk) << every;
            EXPECT_EQ(keeper.joined(), expected) << every;
            for (const auto& k : keeper.kept) {
                EXPECT_EQ(toUTF8(k.name), k.nameThen) << every;
                EXPECT_EQ(toUTF8(k.text), k.textThen) << every;
            }
            if (every != 0)
                EXPECT_EQ(keeper.kept.size(), size_t((120 * 3 + 1) / every)) << every;  // the root array too
        }
    }
}

// Values, names and numbers that straddle the reader's blocks: a stream that hands out one
// byte at a time gives the same events as one that hands out everything.
TEST(JsonParse, InputInSmallPiecesGivesTheSameEvents) {
    std::string document =
        "{\"name\\u00e9\":[\"" + std::string(5000, 'x') +
        "\\ud83d\\ude00\", -12.5e-3 , 123456789012, 0.1 , true],\"n\":null, \"s\":\"\\t\"}";
    Recorder whole;
    ASSERT_EQ(parseJson(document, whole), kResultOk);
    for (int32 chunk : {1, 3, 4095}) {
        TestStream stream(document);
        stream.readChunk = chunk;
        stream.seekable = false;
        Recorder pieces;
        EXPECT_EQ(JsonParse(&stream, &pieces), kResultOk);
        EXPECT_EQ(pieces.events, whole.events) << "chunk " << chunk;
        EXPECT_EQ(stream.getRetainCount(), 1u);
    }
}

// The reader keeps its buffers and strings from parse to parse on a thread. A handler that
// parses another document from inside a parse, later parses and parses on other threads
// all see their own events; what one handler does to the strings it got reaches no other.
TEST(JsonParse, ParsesInsideParsesAndOnSeveralThreadsStayApart) {
    class Nesting : public Recorder {
    public:
        bool setValue(const String& name, const Variant& value) override {
            if (value.isString() && toUTF8(name) == "json") {
                Recorder inner;
                EXPECT_EQ(parseJson(toUTF8(value.stringValue()), inner), kResultOk);
                innerEvents = inner.joined();
            }
            // A copy of the name changed by the handler: copy-on-write leaves the reader's own.
            String changed = name;
            changed.appendASCII("!");
            return Recorder::setValue(name, value);
        }
        std::string innerEvents;
    } nesting;
    const std::string document = "{\"id\":\"a\",\"json\":\"{\\\"id\\\":[1,\\\"b\\\"]}\",\"id\":2}";
    ASSERT_EQ(parseJson(document, nesting), kResultOk);
    EXPECT_EQ(nesting.joined(), "{ id=s:a json=s:{\"id\":[1,\"b\"]} id=i:2 }");
    EXPECT_EQ(nesting.innerEvents, "{ [id =i:1 =s:b ]id }");

    Recorder again;
    ASSERT_EQ(parseJson(document, again), kResultOk);
    EXPECT_EQ(again.joined(), nesting.joined());

    // Threads parse documents with the same names at once.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([t, &results] {
            for (int round = 0; round < 200; ++round) {
                Recorder recorder;
                const std::string text = "{\"id\":" + std::to_string(t) + ",\"name\":\"thread " +
                                         std::to_string(t) + "\",\"list\":[\"id\",\"name\"]}";
                if (parseJson(text, recorder) != kResultOk)
                    return;
                results[t] = recorder.joined();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t) {
        EXPECT_EQ(results[t], "{ id=i:" + std::to_string(t) + " name=s:thread " + std::to_string(t) +
                                  " [list =s:id =s:name ]list }");
    }
}

// A document with a string far beyond what small messages need is read whole; the next,
// small document is not affected by what the large one left behind.
TEST(JsonParse, LargeDocumentThenSmallOne) {
    Recorder large;
    const std::string text(300000, 'y');
    ASSERT_EQ(parseJson("{\"" + std::string(100000, 'k') + "\":\"" + text + "\"}", large), kResultOk);
    ASSERT_EQ(large.events.size(), 3u);
    EXPECT_EQ(large.events[1], std::string(100000, 'k') + "=s:" + text);
    Recorder small;
    ASSERT_EQ(parseJson("{\"k\":\"y\"}", small), kResultOk);
    EXPECT_EQ(small.joined(), "{ k=s:y }");
}

TEST(JsonParse, NullArgumentsFail) {
    Recorder recorder;
    TestStream stream("[]");
    EXPECT_EQ(JsonParse(nullptr, &recorder), kResultFailed);
    EXPECT_EQ(JsonParse(&stream, nullptr), kResultFailed);
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
