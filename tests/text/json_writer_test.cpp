// JsonStringify: layout, value texts, escaping and the reporting of refused output.
#include "json_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

using namespace JsonTest;

namespace {

// Checks the exact bytes the JSON writer gives for a sequence of handler events, and the errors
// the JSON and UBJSON parsers report. Most tests send events through write or element, which build
// a writer on a fresh test stream, release it and compare the stream's content with a literal,
// with printf output or with what a Recorder hears when the text is parsed again. Tests of
// buffering, flushing, reference counts and refused output create the writer themselves, because
// they must look at the stream while the writer is alive or count its writes. Text reaches the
// stream in blocks, so content is complete only after flush or release.
class JsonWriterTest : public ::testing::Test {
protected:
    // The text that the events sent by send give, after the writer is released.
    std::string write(int flags, const Events& send) { return written(JsonStringify, flags, send); }
    // The text of one value as the only element of a compact array.
    std::string element(const Variant& value) {
        // The compact layout matters here: writtenElement cuts one character from each end, which
        // leaves the bare value only when no line ends or tabs stand beside the brackets.
        return writtenElement(JsonStringify, JsonFlags::kCompact, value);
    }
    // Static, so that lambdas without a capture can call it too.
    static String name(const char* utf8) { return String::fromUTF8(utf8); }
};

// Sends the same events in both layouts, so the two expected texts differ only in white space.
TEST_F(JsonWriterTest, LayoutWithTabsAndLineEnds) {
    auto events = [](IJsonHandler& w) {
        w.beginObject(String());
        w.setValue(name("a"), Variant(int64(1)));
        w.beginArray(name("b"));
        w.setValue(String(), Variant(int64(2)));
        w.setValue(String(), Variant(name("x")));
        w.endArray(name("b"));
        w.endObject(String());
    };
    // A container that has a key starts on a line of its own, so the key's colon and space are
    // followed by a line end. Each open container adds one tab.
    EXPECT_EQ(write(0, events), "{\r\n\t\"a\": 1,\r\n\t\"b\": \r\n\t[\r\n\t\t2,\r\n\t\t\"x\"\r\n\t]\r\n}");
    // The compact layout drops line ends and tabs but keeps the space after the colon; no space
    // follows a comma.
    EXPECT_EQ(write(JsonFlags::kCompact, events), "{\"a\": 1,\"b\": [2,\"x\"]}");
    // other flag bits change nothing
    EXPECT_EQ(write(JsonFlags::kCompact | 0x100, events), "{\"a\": 1,\"b\": [2,\"x\"]}");
}

TEST_F(JsonWriterTest, EmptyContainersAndNesting) {
    auto empty = [](IJsonHandler& w) {
        w.beginObject(String());
        w.endObject(String());
    };
    // The line end after the opening bracket and the one before the closing bracket are both
    // written even with nothing between them, which gives an empty line.
    EXPECT_EQ(write(0, empty), "{\r\n\r\n}");
    EXPECT_EQ(write(JsonFlags::kCompact, empty), "{}");
    EXPECT_EQ(write(JsonFlags::kCompact,
                    [](IJsonHandler& w) {
                        w.beginArray(String());
                        w.beginObject(String());
                        w.setValue("k", Variant());
                        w.endObject(String());
                        w.beginArray(String());
                        w.endArray(String());
                        w.endArray(String());
                    }),
              "[{\"k\": null},[]]");
}

TEST_F(JsonWriterTest, ValueTexts) {
    // A boolean is an integer Variant that carries a flag, so it has to be set through setBool;
    // Variant(int64(1)) would print as 1.
    Variant boolean;
    boolean.setBool(true);
    Variant falseValue;
    falseValue.setBool(false);
    Variant object;
    // A Variant that holds an object, here a null pointer, is neither number nor text. The writer
    // gives null for it, as it does for an empty Variant.
    object = static_cast<IUnknown*>(nullptr);
    const String escaped = name("a\tb\"c\\d/e\xC3\xA9");
    const String controls = name("\b\f\n\r\x01");
    const String empty;
    // Integral doubles keep a trailing .0, so that they read back as doubles. Others get up to 50
    // significant digits without trailing zeros: 0.1 prints 49 digits because its 50th is a zero.
    // The smallest int64 is spelled as a subtraction, since 9223372036854775808 does not fit the
    // type as a literal.
    struct {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(int64(7)), "7"},
        {Variant(int64(-9223372036854775807 - 1)), "-9223372036854775808"},
        {Variant(int64(1)), "1"},  // an integer without the boolean flag stays a number
        {boolean, "true"},
        {falseValue, "false"},
        {Variant(), "null"},
        {object, "null"},
        {Variant(2.0), "2.0"},
        {Variant(0.5), "0.5"},
        {Variant(-0.0), "-0.0"},
        {Variant(0.1), "0.1000000000000000055511151231257827021181583404541"},
        {Variant(1e20), "100000000000000000000.0"},
        {Variant(-144.0), "-144.0"},
        {Variant(9223372036854774784.0), "9223372036854774784.0"},  // the last below 2^63
        {Variant(-9223372036854775808.0), "-9223372036854775808.0"},
        {Variant(-2.5e-7), "-2.499999999999999886870279564715646714034846809227e-07"},
        {Variant(escaped), "\"a\\tb\\\"c\\\\d/e\xC3\xA9\""},
        {Variant(controls), "\"\\b\\f\\n\\r\\u0001\""},
        {Variant(empty), "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element(c.value), c.text) << describe(c.value);
}

// Integers of every length, at both ends of each length, and their negatives.
TEST_F(JsonWriterTest, IntegersOfEveryLength) {
    // The minimum is listed by hand because negating the maximum stops one short of it, and
    // negating the minimum itself would overflow.
    std::vector<int64> values = {0, std::numeric_limits<int64>::max(), std::numeric_limits<int64>::min()};
    for (int64 power = 1;; power *= 10) {
        // For power 100 this gives 99, 100, 101 and 450: the last number of two digits, the first
        // two of three digits and one from the middle. At the largest power, 10^18, the last term
        // is 4.5 * 10^18 and still fits in an int64.
        for (int64 v : {power - 1, power, power + 1, power / 2 * 9}) {
            values.push_back(v);
            values.push_back(-v);
        }
        // Tested before the loop multiplies, as signed overflow is undefined. 10^17 is below the
        // limit of about 9.2 * 10^17 and goes on; 10^18 is above it and ends the loop after its
        // values were added.
        if (power > std::numeric_limits<int64>::max() / 10)
            break;
    }
    for (int64 v : values)
        EXPECT_EQ(element(Variant(v)), std::to_string(v));
}

// Control characters are escaped, so that standard readers take the text and the library's
// reader gives back the same string.
TEST_F(JsonWriterTest, EveryControlCharacterIsEscaped) {
    // (U+0000 ends a text on its way to the writer, so it never reaches the output.)
    for (int c = 1; c < 0x20; ++c) {
        // Letters on both sides show that the escape neither swallows nor adds a neighbour.
        const char text[] = {'a', char(c), 'b', '\0'};
        std::string out = element(Variant(name(text)));
        // Indexed by c - 8, so the entries stand for the codes 8 to 13. Code 11, the vertical tab,
        // has no short escape in JSON; its entry is an unused placeholder that keeps the later
        // ones in place.
        static const char* const kShort[] = {"\\b", "\\t", "\\n", "", "\\f", "\\r"};
        char expected[16];
        if (c >= 8 && c <= 13 && c != 11)
            std::snprintf(expected, sizeof expected, "\"a%sb\"", kShort[c - 8]);
        else
            std::snprintf(expected, sizeof expected, "\"a\\u00%02Xb\"", c);
        EXPECT_EQ(out, expected) << c;
        EXPECT_TRUE(nlohmann::json::accept(out)) << out;
        Recorder recorder;
        // The brackets are put back because the parser accepts only an object or an array at the
        // top level. The three events are the array's start, the text and the array's end.
        ASSERT_EQ(parseJson("[" + out + "]", recorder), kResultOk) << out;
        EXPECT_EQ(recorder.events.size(), 3u);
    }
    // long texts take the buffered path
    std::string longText(5000, '\x1F');
    std::string out = element(Variant(name(longText.c_str())));
    // Each of the 5000 characters becomes a six character escape, and two quotes surround them:
    // 30002 bytes.
    EXPECT_EQ(out.size(), 2 + 6 * longText.size());
    EXPECT_TRUE(nlohmann::json::accept(out));
}

// Inside an object every member has a key, the empty one too; array elements have none.
TEST_F(JsonWriterTest, EmptyMemberNamesAreWrittenAsEmptyKeys) {
    // Empty names appear both as const char* and as String, and both for values and for
    // containers, since each of these is a separate call into the writer.
    auto events = [](IJsonHandler& w) {
        w.beginObject(String());
        w.setValue("", Variant(int64(0)));
        w.beginArray(String());
        w.setValue("", Variant(int64(1)));
        w.beginObject(String());
        w.endObject(String());
        w.endArray(String());
        w.beginObject(String());
        w.setValue(String(), Variant(name("x")));
        w.endObject(String());
        w.endObject(String());
    };
    const std::string compact = write(JsonFlags::kCompact, events);
    // The same empty name gives a key or nothing depending on the innermost open container: 1 and
    // {} stand in the array without keys, while the object after it has one.
    EXPECT_EQ(compact, "{\"\": 0,\"\": [1,{}],\"\": {\"\": \"x\"}}");
    for (const std::string& text : {compact, write(0, events)}) {
        EXPECT_TRUE(nlohmann::json::accept(text)) << text;
        Recorder recorder;
        EXPECT_EQ(parseJson(text, recorder), kResultOk) << text;
        // An empty name leaves only the bracket or the equals sign in the recorded event, so the
        // reader's events are the same for both layouts.
        EXPECT_EQ(recorder.joined(), "{ =i:0 [ =i:1 { } ] { =s:x } }");
    }
}

// A failed parse tells why and where through the handler's IJsonErrorHandler.
class ErrorRecorder : public Recorder, public IJsonErrorHandler {
public:
    // Adds the one interface that Recorder does not answer and passes other requests on. The cast
    // is needed because the error handler is a second base class, whose pointer differs from that
    // of the Recorder part; storing this in a void pointer directly would hand out the wrong one.
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IJsonErrorHandler::iid) {
            *object = static_cast<IJsonErrorHandler*>(this);
            return kResultOk;
        }
        return Recorder::queryInterface(iid, object);
    }
    // The recorder lives on the stack of the test, so references are not counted and release
    // deletes nothing. This one pair serves both base classes.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    // Keeps the offset of the first report only, since that is the one the tests compare; the
    // messages of later reports are still collected.
    void reportError(int64 offset, const char* message) override {
        if (errors.empty())
            first = {offset, message};
        errors.push_back(message);
    }
    // The offset -1 means that nothing was reported, as a real report counts from the bytes read.
    std::pair<int64, std::string> first{-1, ""};
    std::vector<std::string> errors;
};

TEST(JsonParseErrors, TheHandlerLearnsTheReasonAndTheOffset) {
    // Offsets count the bytes read up to and including the offending one, not its index. In [1,]
    // the closing bracket has index 3 and is the fourth byte, so 4 is expected.
    struct {
        std::string input;
        int64 offset;
        const char* message;
    } cases[] = {
        {"[1,]", 4, "Expected value after \",\"."},
        {"{\"a\" 1}", 6, "\":\" expected for key."},
        {"  x", 3, "Object or array expected. Btw, UTF-8 BOM is unsupported."},
        {"{\"a\": \"xy", 10, "Unexpected end of string."},  // the end counts as one byte
    };
    for (const auto& c : cases) {
        ErrorRecorder recorder;
        TestStream stream(c.input);
        EXPECT_EQ(JsonParse(&stream, static_cast<Recorder*>(&recorder)), kResultFailed) << c.input;
        EXPECT_EQ(recorder.first.second, c.message) << c.input;
        EXPECT_EQ(recorder.first.first, c.offset) << c.input;
    }
    // A good document reports nothing; a handler without the interface is simply not told.
    ErrorRecorder good;
    TestStream stream(std::string("{\"a\": [1, 2]}"));
    EXPECT_EQ(JsonParse(&stream, static_cast<Recorder*>(&good)), kResultOk);
    EXPECT_TRUE(good.errors.empty());
    Recorder plain;
    // Without an error handler the result code is the only sign of the failure.
    EXPECT_EQ(parseJson("[1,]", plain), kResultFailed);
}

TEST(UBJsonParseErrors, TheHandlerLearnsTheReasonAndTheOffset) {
    ErrorRecorder recorder;
    // An object whose first key has a length of one, given as an int8, and the name a. The next
    // byte, X, should be the type marker of the value but is none; it is the fifth byte read,
    // hence the offset 5.
    TestStream stream(bytes({'{', 'i', 1, 'a', 'X', '}'}));
    EXPECT_EQ(UBJsonParse(&stream, static_cast<Recorder*>(&recorder)), kResultFailed);
    EXPECT_EQ(recorder.first.second, "Invalid Type.");
    EXPECT_EQ(recorder.first.first, 5);
}

// "%.1f" of a large integral double needs more than the 63 characters of the number text;
// NaN and infinities printed text that no reader accepts.
TEST_F(JsonWriterTest, LargeIntegralDoublesAndNonFiniteValues) {
    // 1e61 and -1e60 still fit in 63 characters; the next powers of ten do not.
    EXPECT_EQ(element(Variant(1e61)), "9999999999999999493871352970740188669636450110134100730839040.0");
    // The double nearest to 1e61 lies just below it and so has 61 digits, which with .0 makes
    // exactly 63 characters. Here the minus sign, 60 digits and .0 make 63 again.
    EXPECT_EQ(element(Variant(-1e60)), "-999999999999999949387135297074018866963645011013410073083904.0");
    // From here the full digits would need at least 64 characters, so the writer changes to a
    // short exponent form that still reads back as the same double.
    EXPECT_EQ(element(Variant(1e62)), "1e+62");
    EXPECT_EQ(element(Variant(-1e61)), "-1e+61");
    EXPECT_EQ(element(Variant(1e300)), "1e+300");
    EXPECT_EQ(element(Variant(std::numeric_limits<double>::max())), "1.7976931348623157e+308");
    // JSON has no number for NaN or the infinities, so the value is lost but the document stays
    // valid.
    EXPECT_EQ(element(Variant(std::numeric_limits<double>::quiet_NaN())), "null");
    EXPECT_EQ(element(Variant(std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(element(Variant(-std::numeric_limits<double>::infinity())), "null");

    // Whatever the writer prints reads back as the same double.
    for (double value : {1e300, -1e61, 123456789.0, 9.5e18, 1e-300, 0.1, -1.0 / 3.0, 5e-324}) {
        // The values cover both number forms, an integral double beyond the range of int64
        // (9.5e18) and the smallest subnormal (5e-324).
        std::string text = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
            w.beginArray(String());
            w.setValue("", Variant(value));
            w.endArray(String());
        });
        Recorder recorder;
        ASSERT_EQ(parseJson(text, recorder), kResultOk) << text;
        // doubleText gives the shortest text that identifies a double, so equal texts here mean
        // equal values although the writer itself may have printed many more digits.
        EXPECT_EQ(recorder.joined(), "[ =f:" + doubleText(value) + " ]") << text;
    }
}

// Doubles that are not integral print as "%.50g" does, whatever their size.
TEST_F(JsonWriterTest, FractionalDoublesPrintLikePercent50g) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<double> values = {0.1,
                                  -0.5,
                                  1.0 / 3.0,
                                  65.613616999999977,
                                  -43.420273000000009,
                                  1e-5,
                                  1.5e-7,
                                  123456.789,
                                  4.9406564584124654e-324,
                                  2.2250738585072014e-308,
                                  0.30000000000000004,
                                  9007199254740991.5,
                                  1e15 + 0.25};
    for (int i = 0; i < 20000; ++i) {
        // The shift leaves 53 random bits, as many as a double's significand holds, so the
        // division by 2^53 is exact and gives a value from 0 up to but not including 1.
        double mantissa = double(random() >> 11) / double(uint64(1) << 53);
        // Runs from -20 to 19; multiplied by 3 below, it scales the values by powers of two from
        // 2^-60 to 2^57.
        int exponent = int(random() % 40) - 20;
        double value = std::ldexp(mantissa, exponent * 3) * ((random() & 1) ? -1.0 : 1.0);
        values.push_back(value);
    }
    for (int i = 0; i < 2000; ++i) {
        // Any 64 bits taken as a double reach the whole exponent range, subnormals included. Some
        // are NaN, infinite or integral; the filter below leaves these out.
        uint64 bits = random();
        double value;
        std::memcpy(&value, &bits, 8);
        values.push_back(value);
    }
    // Ties: odd multiples of 2^-n whose exact value has 51 significant digits, the last a 5,
    // round to the even 50th digit; their neighbours with 52 to 64 digits round up or down.
    int ties = 0;
    for (int places = 40; places <= 64; ++places) {
        for (int i = 0; i < 200; ++i) {
            // Setting the lowest bit makes the multiplier odd, so the value has exactly as many
            // decimal places as the power of two, and the last of them is a 5.
            double value = std::ldexp(double((random() >> 11) | 1), -places);
            char exact[160];
            // At most 64 decimal places exist, so 70 show the value exactly and the rest are
            // zeros.
            std::snprintf(exact, sizeof exact, "%.70f", value);
            std::string digits(exact);
            // Removes the point, then the zeros at both ends, which leaves the significant digits:
            // 0.00250 would become 25.
            digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
            digits.erase(0, digits.find_first_not_of('0'));
            digits.erase(digits.find_last_not_of('0') + 1);
            if (digits.size() == 51)
                ++ties;
            values.push_back(value);
        }
    }
    // Makes sure that the random draws really met the tie case; without this the test could pass
    // without trying it.
    EXPECT_GT(ties, 100);
    std::vector<std::string> expected;
    for (double value : values) {
        // The same condition selects the values sent to the writer below. The two must stay alike,
        // because the results are compared by position.
        if (!std::isfinite(value) || value == std::trunc(value))
            continue;
        char text[128];
        std::snprintf(text, sizeof(text), "%.50g", value);
        expected.push_back(text);
    }
    std::string out = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
        w.beginArray(String());
        for (double value : values) {
            if (std::isfinite(value) && value != std::trunc(value))
                w.setValue("", Variant(value));
        }
        w.endArray(String());
    });
    std::vector<std::string> written;
    // The brackets are cut off and the rest is split at commas, which is possible because no
    // number text contains one.
    std::stringstream items(out.substr(1, out.size() - 2));
    for (std::string item; std::getline(items, item, ',');)
        written.push_back(item);
    // Must end the test on a difference, since the loop below indexes both lists with one counter.
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], expected[i]);
}

// Keys were written unescaped, so a name could inject members of its own.
TEST_F(JsonWriterTest, KeysAreEscapedLikeStrings) {
    // Unescaped, this name would close its own key and add a member called admin to the object.
    const char* hostile = "x\": 1, \"admin\": true, \"y";
    std::string text = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
        w.beginObject(String());
        w.setValue(hostile, Variant(int64(2)));
        w.beginArray(name("tab\there"));
        // The name given to the end of a container does not appear in the output; only the one
        // given at its start is written.
        w.endArray(name("tab\there"));
        w.endObject(String());
    });
    EXPECT_EQ(text, "{\"x\\\": 1, \\\"admin\\\": true, \\\"y\": 2,\"tab\\there\": []}");
    Recorder recorder;
    ASSERT_EQ(parseJson(text, recorder), kResultOk);
    // The reader finds one value and one array, so the whole hostile text came back as a single
    // name.
    EXPECT_EQ(recorder.joined(), std::string("{ ") + hostile + "=i:2 [tab\there ]tab\there }");
}

TEST_F(JsonWriterTest, NamesAndValuesAreConvertedToUTF8) {
    // Holds characters of one, two, three and four UTF-8 bytes, the last from a surrogate pair.
    // 0xD800 is followed by z and not by a low surrogate, so it is replaced by U+FFFD, the bytes
    // EF BF BD.
    const uchar units[] = {'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 'z', 0};
    String text = String::fromUnits(units);
    std::string out = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
        w.beginObject(String());
        // Used as name and as value, so that both conversions must give the same bytes.
        w.setValue(text, Variant(text));
        w.endObject(String());
    });
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDz";
    EXPECT_EQ(out, "{\"" + utf8 + "\": \"" + utf8 + "\"}");
}

// String values go from their UTF-16 units to escaped UTF-8 in one pass, eight ASCII units at a
// time where it can: every kind of unit is met at every place of such a run of eight and across
// the end of the output buffer, and the text that a reader takes back is the one sent.
TEST_F(JsonWriterTest, ValueTextsComeBackWholeFromEveryPlace) {
    struct Case {
        std::vector<uchar> units;  // without the terminator
        std::string utf8;          // what the reader gives back
        const char* what;
    };
    std::vector<Case> cases = {
        {{'a', 'b', 'c'}, "abc", "plain"},
        {{'"'}, "\"", "quote"},
        {{'\\'}, "\\", "backslash"},
        {{'\n', 0x1F, 0x7F}, "\n\x1F\x7F", "control characters and DEL"},
        {{0x00E9}, "\xC3\xA9", "two bytes"},
        {{0x20AC}, "\xE2\x82\xAC", "three bytes"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", "surrogate pair"},
        {{0x00E9, 0x20AC, 'a', 0x07FF, 0x0800, 0xFFFF, 0xE000, 0xD7FF, 0x80, 0x7F},
         "\xC3\xA9\xE2\x82\xAC"
         "a\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xEE\x80\x80\xED\x9F\xBF\xC2\x80\x7F",
         "every width at its borders"},
        {{0xD800, 'x'}, "\xEF\xBF\xBDx", "high surrogate alone"},
        {{0xDC00}, "\xEF\xBF\xBD", "low surrogate alone"},
        {{0xD83D}, "\xEF\xBF\xBD", "high surrogate at the end"},
        {{'a', 0, 'b'}, "a", "NUL ends the text"},
    };
    // Runs of other scripts longer than the writer's rounds of units, pairs and lone halves
    // at every place of them.
    {
        Case run{{}, "", "long run without ASCII"};
        for (int i = 0; i < 45; ++i) {
            // Six units a round, 270 in all. In every ninth round the last unit is a low
            // surrogate; it follows 0x20AC, so it has no partner and must become U+FFFD, while the
            // pair earlier in the round must stay whole.
            const uchar piece[] = {0x3042, 0x00E9, 0xD83D, 0xDE00, 0x20AC, uchar(i % 9 == 4 ? 0xDC00 : 0x07FF)};
            run.units.insert(run.units.end(), std::begin(piece), std::end(piece));
            run.utf8 += "\xE3\x81\x82\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC";
            run.utf8 += i % 9 == 4 ? "\xEF\xBF\xBD" : "\xDF\xBF";
        }
        cases.push_back(run);
    }
    for (const Case& c : cases) {
        // The filler is a first array element that moves the tested text. With 4032 bytes of it,
        // the text starts at byte 4037, 59 bytes before the end of a 4096 byte buffer.
        for (size_t filler : {size_t(0), size_t(4096 - 64)})
            for (size_t before :
                 {size_t(0), size_t(1), size_t(5), size_t(7), size_t(8), size_t(13), size_t(4090)}) {
                // The units before shift the tested ones within a run of eight. With 4090 of them
                // and no filler, the five bytes of punctuation ahead put the first tested unit on
                // the last byte of the buffer. The units after show that the writer finds its way
                // back to plain text.
                for (size_t after : {size_t(0), size_t(3), size_t(9), size_t(20)}) {
                    std::vector<uchar> units(before, uchar('p'));
                    units.insert(units.end(), c.units.begin(), c.units.end());
                    units.insert(units.end(), after, uchar('q'));
                    units.push_back(0);
                    // A NUL among the units ends the text there, although the length passed below
                    // reaches past it, so the trailing letters must not be expected.
                    const bool cut = std::find(c.units.begin(), c.units.end(), uchar(0)) != c.units.end();
                    const std::string expected =
                        std::string(before, 'p') + c.utf8 + (cut ? "" : std::string(after, 'q'));
                    const String text = String::fromUnits(units.data(), int32(units.size() - 1));
                    std::string out = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
                        w.beginArray(String());
                        w.setValue("", Variant(name(std::string(filler, 'f').c_str())));
                        w.setValue("", Variant(text));
                        w.endArray(String());
                    });
                    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(before) + " units before, " +
                                 std::to_string(after) + " after, " + std::to_string(filler) +
                                 " bytes ahead");
                    EXPECT_TRUE(nlohmann::json::accept(out));
                    Recorder recorder;
                    ASSERT_EQ(parseJson(out, recorder), kResultOk);
                    // The events are the array's start, the filler, the tested text and the
                    // array's end, which makes index 2 the one to compare.
                    ASSERT_EQ(recorder.events.size(), 4u);
                    EXPECT_EQ(recorder.events[2], "=s:" + expected);
                }
            }
    }
}

// The writer remembers the UTF-8 form of names it has seen; a name changed afterwards is
// written with its new text.
TEST_F(JsonWriterTest, NameChangedAfterUseIsWrittenAnew) {
    String key = name("first");
    std::string out = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
        w.beginObject(String());
        w.setValue(key, Variant(int64(1)));
        // Changes the same String object in place. A UTF-8 form remembered for that object alone
        // would be out of date now and write first again.
        key.appendASCII("X");
        w.setValue(key, Variant(int64(2)));
        w.beginArray(key);
        w.endArray(key);
        w.endObject(String());
    });
    EXPECT_EQ(out, "{\"first\": 1,\"firstX\": 2,\"firstX\": []}");
}

TEST_F(JsonWriterTest, ReleaseBeforeTheEndLeavesTheDocumentOpen) {
    // Release hands over the buffered text but adds no closing brackets; ending every container is
    // up to the caller.
    EXPECT_EQ(write(JsonFlags::kCompact,
                    [](IJsonHandler& w) {
                        w.beginObject(String());
                        w.setValue("a", Variant(int64(1)));
                    }),
              "{\"a\": 1");
}

TEST_F(JsonWriterTest, OutputLongerThanTheBufferArrivesWhole) {
    std::string expected = "[";
    std::string out = write(JsonFlags::kCompact, [&](IJsonHandler& w) {
        w.beginArray(String());
        for (int i = 0; i < 3000; ++i) {
            // The numbers fill the buffer several times with short pieces, while the last value
            // alone is longer than the buffer, so both ways of crossing its end are met.
            w.setValue("", Variant(int64(i)));
            expected += (i ? "," : "") + std::to_string(i);
        }
        w.setValue("", Variant(name(std::string(10000, 'q').c_str())));
        w.endArray(String());
    });
    expected += ",\"" + std::string(10000, 'q') + "\"]";
    EXPECT_EQ(out, expected);
}

// A stream that keeps the size of every write handed to it.
class BlockStream : public TestStream {
public:
    int32 write(const void* data, int32 size) override {
        // Records the size asked for, before the base class decides how much it takes.
        sizes.push_back(size);
        return TestStream::write(data, size);
    }
    std::vector<int32> sizes;
};

// Every kind of event, at every place of the output buffer's last bytes: the text behind a
// filler of any length is the same, and the stream gets the text in full buffers.
TEST_F(JsonWriterTest, EventsReadTheSameAtEveryPlaceOfTheBuffer) {
    const String longName = name("a name longer than sixteen bytes");
    const String escapedName = name("tab\there \"quoted\"");
    const String unicode = name("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    Variant yes;
    yes.setBool(true);
    // Mixes names passed as String and as const char*, short, long and escaped ones, with each
    // kind of value, so that every one of them meets the end of the buffer below.
    auto events = [&](IJsonHandler& w) {
        w.beginObject(name("object"));
        w.setValue(name("i"), Variant(int64(123456789012)));
        w.setValue(longName, Variant(int64(-7)));
        w.setValue(escapedName, Variant(0.1));
        w.setValue("utf8 name", Variant(2.5));
        w.setValue(name("t"), yes);
        w.setValue(name("n"), Variant());
        w.setValue(name("s"), Variant(unicode));
        w.setValue(name("e"), Variant(escapedName));
        w.beginArray(longName);
        w.setValue(String(), Variant(int64(0)));
        w.setValue(String(), Variant(-1e300));
        w.beginObject(String());
        w.endObject(String());
        w.endArray(longName);
        w.endObject(name("object"));
    };
    // The two last braces close the inner object and the outer one, which the loop below opens
    // around the events.
    const std::string compactTail =
        "\"object\": {\"i\": 123456789012,\"a name longer than sixteen bytes\": -7,"
        "\"tab\\there \\\"quoted\\\"\": 0.1000000000000000055511151231257827021181583404541,"
        "\"utf8 name\": 2.5,\"t\": true,\"n\": null,\"s\": \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\","
        "\"e\": \"tab\\there \\\"quoted\\\"\",\"a name longer than sixteen bytes\": "
        "[0,-1e+300,{}]}}";
    for (int flags : {int(JsonFlags::kCompact), 0}) {
        std::string tail;
        // Goes in steps of 950 up to 3800 and then byte by byte. In the compact layout 9 bytes
        // stand around the filler, so 3800 leaves 287 bytes of the first buffer for the events and
        // 4096 leaves none: the buffer's end moves back through their text one place at a time.
        for (size_t filler = 0; filler <= 4096; filler += filler < 3800 ? 950 : 1) {
            BlockStream stream;
            IJsonHandler* writer = JsonStringify(&stream, flags);
            ASSERT_NE(writer, nullptr);
            writer->beginObject(String());
            writer->setValue("f", Variant(name(std::string(filler, 'f').c_str())));
            events(*writer);
            writer->endObject(String());
            // Must come before the content is read, as the last, partly filled buffer is handed
            // over only now.
            writer->release();
            const std::string out = stream.content();
            const std::string head = flags ? "{\"f\": \"" + std::string(filler, 'f') + "\","
                                           : "{\r\n\t\"f\": \"" + std::string(filler, 'f') + "\",\r\n";
            SCOPED_TRACE("flags " + std::to_string(flags) + ", filler of " + std::to_string(filler));
            ASSERT_EQ(out.compare(0, head.size(), head), 0);
            // The run without filler sets the text that all later runs of this layout must repeat.
            if (filler == 0)
                tail = out.substr(head.size());
            EXPECT_EQ(out.substr(head.size()), tail);
            ASSERT_FALSE(stream.sizes.empty());
            // All writes but the last must be exactly one full buffer. Writing i + 1 on the left
            // avoids subtracting from an unsigned size.
            for (size_t i = 0; i + 1 < stream.sizes.size(); ++i)
                EXPECT_EQ(stream.sizes[i], 4096);
            EXPECT_LE(stream.sizes.back(), 4096);
        }
        if (flags)
            EXPECT_EQ(tail, compactTail);
        else
            EXPECT_EQ(tail.substr(0, 24), "\t\"object\": \r\n\t{\r\n\t\t\"i\": ");
        Recorder recorder;
        // The head ended with the comma after the filler, so an opening brace before the tail
        // makes a complete document again.
        ASSERT_EQ(parseJson("{" + tail, recorder), kResultOk);
        EXPECT_EQ(
            recorder.joined(),
            "{ {object i=i:123456789012 a name longer than sixteen bytes=i:-7 "
            "tab\there \"quoted\"=f:0.1 utf8 name=f:2.5 t=b:1 n=null s=s:caf\xC3\xA9 \xE2\x82\xAC "
            "\xF0\x9F\x98\x80 e=s:tab\there \"quoted\" [a name longer than sixteen bytes =i:0 =f:-1e+300 "
            "{ } ]a name longer than sixteen bytes }object }");
    }
}

TEST_F(JsonWriterTest, QueryInterface) {
    TestStream stream;
    IJsonHandler* writer = JsonStringify(&stream, 0);
    ASSERT_NE(writer, nullptr);
    // One reference belongs to the test and one to the writer, which keeps the stream alive while
    // it may still have text to hand over.
    EXPECT_EQ(stream.getRetainCount(), 2u);
    void* out = nullptr;
    ASSERT_EQ(writer->queryInterface(IJsonHandler::iid, &out), kResultOk);
    EXPECT_EQ(out, writer);
    static_cast<IJsonHandler*>(out)->release();
    ASSERT_EQ(writer->queryInterface(IJsonWriter::iid, &out), kResultOk);
    static_cast<IJsonWriter*>(out)->release();
    ASSERT_EQ(writer->queryInterface(IUnknown::iid, &out), kResultOk);
    void* again = nullptr;
    ASSERT_EQ(writer->queryInterface(IUnknown::iid, &again), kResultOk);
    // Asking for IUnknown must give the same pointer each time, since COM style code compares
    // these pointers to tell whether two interfaces belong to one object.
    EXPECT_EQ(out, again);
    static_cast<IUnknown*>(out)->release();
    static_cast<IUnknown*>(again)->release();
    // Starts as a pointer that is not null, so the check below proves that a refused request
    // clears it.
    out = &stream;
    EXPECT_EQ(writer->queryInterface(IStream::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // Each successful queryInterface above was paired with a release, so this is the last
    // reference. The writer then gives up its hold on the stream.
    EXPECT_EQ(writer->release(), 0u);
    EXPECT_EQ(stream.getRetainCount(), 1u);
    EXPECT_EQ(JsonStringify(nullptr, 0), nullptr);
}

// flush hands the buffered text to the stream before the writer is released.
TEST_F(JsonWriterTest, FlushWritesOutTheBuffer) {
    TestStream stream;
    IJsonHandler* writer = JsonStringify(&stream, JsonFlags::kCompact);
    ASSERT_NE(writer, nullptr);
    auto* control = queryInterfaceOf<IJsonWriter>(writer);
    ASSERT_NE(control, nullptr);
    writer->beginArray(String());
    writer->endArray(String());
    // Two bytes do not fill the buffer, so nothing has reached the stream yet.
    EXPECT_EQ(stream.content(), "");
    EXPECT_EQ(control->flush(), kResultOk);
    EXPECT_EQ(stream.content(), "[]");
    // With nothing new in the buffer a second flush succeeds and must not write the text again.
    EXPECT_EQ(control->flush(), kResultOk);
    // The interface came with a reference of its own, so both this and the writer have to be
    // released.
    control->release();
    writer->release();
    EXPECT_EQ(stream.content(), "[]");
}

// A save to a full disk used to be reported as done. After the first short write every
// operation and flush report failure, and nothing more is written.
TEST_F(JsonWriterTest, RefusedOutputIsReportedFromThenOn) {
    CountingStream disk;
    // Room for one full buffer of 4096 bytes and 904 bytes of the next, so the second write is the
    // short one.
    disk.room = 5000;
    IJsonHandler* writer = JsonStringify(&disk, JsonFlags::kCompact);
    ASSERT_NE(writer, nullptr);
    auto* control = queryInterfaceOf<IJsonWriter>(writer);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(writer->beginArray(String()));
    bool answer = true;
    int events = 0;
    // The limit on events only keeps the loop from running on if the failure is never reported.
    while (answer && events < 10000) {
        answer = writer->setValue("", Variant(name("0123456789")));
        ++events;
    }
    EXPECT_FALSE(answer);
    // The opening bracket and n values take 13 * n bytes, as the first value has no comma. 630
    // values make 8190 bytes and still fit in two buffers; the 631st passes 8192 and forces the
    // write that fails.
    EXPECT_EQ(events, 631);  // 13 bytes a value: the second full buffer (8192 bytes) does not fit
    // Taken after the failure, so the comparison below also covers the release, which must not try
    // to write the rest of the buffer.
    int32 writes = disk.writes;
    EXPECT_FALSE(writer->setValue("", Variant(int64(1))));
    EXPECT_FALSE(writer->endArray(String()));
    EXPECT_EQ(control->flush(), kResultFailed);
    control->release();
    writer->release();
    EXPECT_EQ(disk.writes, writes);
    EXPECT_EQ(disk.content().size(), 5000u);

    // A short write at the final flush is reported too.
    CountingStream small;
    small.room = 3;
    writer = JsonStringify(&small, JsonFlags::kCompact);
    control = queryInterfaceOf<IJsonWriter>(writer);
    EXPECT_TRUE(writer->beginArray(String()));
    EXPECT_TRUE(writer->endArray(String()));
    // Still answers true, as the text [],12 is only buffered. The lack of room shows first when
    // flush hands over its five bytes and three are taken.
    EXPECT_TRUE(writer->setValue("", Variant(int64(12))));
    EXPECT_EQ(control->flush(), kResultFailed);
    EXPECT_FALSE(writer->endArray(String()));
    control->release();
    writer->release();
    EXPECT_EQ(small.content(), "[],");
}

// The writer does not check the order of events; unbalanced ends indent nothing.
TEST_F(JsonWriterTest, EventsAreWrittenAsTheyCome) {
    // No container is open, so the two ends bring no tabs and the depth does not drop below zero.
    // The value after them gets a comma and its key as if it followed a sibling.
    EXPECT_EQ(write(0,
                    [](IJsonHandler& w) {
                        w.endArray(String());
                        w.endArray(String());
                        w.setValue("a", Variant(int64(1)));
                    }),
              "\r\n]\r\n],\r\n\"a\": 1");
}

}  // namespace
