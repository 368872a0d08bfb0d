// Text read by the string object's number and format operations. The input is UTF-8 lines:
//   format text, subject text, delimiters, then up to three arguments ("i:<integer>",
//   "f:<double>", "b:<0|1>", "s:<text>", "e" for an empty value).
// ParseVariantString classifies the subject as its rules say and a number prints and parses
// back to itself; appendFormat either appends a bounded text or leaves the string alone;
// scanFormat fills at most its values; the tokenizer's tokens and delimiters give the text back.
#include "fuzz_support.h"

#include <charconv>

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

// The result has at least one entry, which the entry point relies on when it takes lines[0]: an
// empty text gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

String fromUTF8(const std::string& text) {
    return String::fromUTF8(text.c_str(), int32(text.size()));
}

// Any line without a colon as its second character gives the empty Variant, "e" among them, and so
// does an unknown letter before the colon.
Variant argument(const std::string& line) {
    Variant value;
    if (line.size() < 2 || line[1] != ':')
        return value;
    const char* begin = line.data() + 2;
    const char* end = line.data() + line.size();
    switch (line[0]) {
        case 'i': {
            int64 number = 0;
            // from_chars leaves number at 0 when no digits are found or the value is out of range,
            // and stops at the first character that doesn't fit, so "i:12x" gives 12.
            std::from_chars(begin, end, number);
            value.setInt(number);
            break;
        }
        case 'f': {
            double number = 0.0;
            std::from_chars(begin, end, number);
            value = number;
            break;
        }
        case 'b':
            // For a bare "b:" line[2] is the string's terminating null, which reads as false.
            value.setBool(line[2] == '1');
            break;
        case 's': {
            const String text = fromUTF8(line.substr(2));
            value = text;
            value.share();  // a reference of its own, before text goes
            break;
        }
        default:
            break;
    }
    return value;
}

// The interface comes back with a reference that the caller has to release. It works directly on
// the object of s, so s must outlive it.
IStringFormat* formatOf(const String& s) {
    void* out = nullptr;
    FUZZ_CHECK(s.getObject()->queryInterface(IStringFormat::iid, &out) == kResultOk && out,
               "no IStringFormat");
    return static_cast<IStringFormat*>(out);
}

// Texts such as "inf", "nan" or "0x1F" hold units outside this set, so checkParseVariant accepts
// them only as strings.
bool isNumberUnit(char16_t c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The value of a number Variant as a double.
double numberOf(const Variant& v) {
    // A double can't hold every int64: 9007199254740993 turns into 9007199254740992. That is why
    // checkParseVariant compares integers a second time as integers.
    return v.isInt() ? double(v.intValue()) : v.floatValue();
}

void checkParseVariant(const String& text) {
    Variant value;
    FUZZ_CHECK(ParseVariantString(value, text) == kResultOk, "ParseVariantString failed");
    const std::u16string units = unitsOf(text);
    const std::string shown = escaped(toUTF8(text));
    switch (value.getKind()) {
        case Variant::kString:
            FUZZ_CHECK(unitsOf(value.asString()) == units, "a string result differs from its text: " + shown);
            return;
        case Variant::kInt:
        case Variant::kFloat:
            break;
        default:
            fail(__FILE__, __LINE__, "kind",
                 "ParseVariantString gave kind " + std::to_string(value.getKind()));
    }
    // The loop below has nothing to look at in an empty text and would let it pass as a number.
    FUZZ_CHECK(!units.empty(), "a number from the empty text");
    for (char16_t c : units)
        FUZZ_CHECK(isNumberUnit(c), "a number from a text with other characters: " + shown);
    // The rule runs one way only: a point or exponent demands a float, but a float from plain
    // digits is accepted too.
    const bool floating = units.find_first_of(u".eE") != std::u16string::npos;
    FUZZ_CHECK(!floating || value.isFloat(), "an integer from a text with a point or an exponent: " + shown);
    // Infinity or NaN has no digits that could be parsed back, so the round trip is left out for
    // it.
    if (value.isFloat() && !std::isfinite(value.floatValue()))
        return;
    // The printed number parses back to the same value.
    String printed;
    value.toString(printed);
    Variant again;
    ParseVariantString(again, printed);
    // A float may come back as an integer of equal value, for example if 5.0 is printed as "5". An
    // integer has to come back as an integer with exactly the same value.
    FUZZ_CHECK((again.isInt() || again.isFloat()) && numberOf(again) == numberOf(value) &&
                   (!value.isInt() || (again.isInt() && again.intValue() == value.intValue())),
               shown + " printed as " + escaped(toUTF8(printed)) + " does not parse back");
}

void checkAppendFormat(const String& subject, const String& format, const Variant* arguments, int32 count) {
    String target = subject;
    // The target needs an object of its own before the raw interface writes to it. The text before
    // the call is read from subject only afterwards, so with a shared object a change would show
    // in both and go unnoticed.
    target.makeUnique();
    IStringFormat* operations = formatOf(target);
    const tresult result = operations->appendFormat(format.getObject(), arguments, count);
    operations->release();
    const std::u16string before = unitsOf(subject);
    const std::u16string after = unitsOf(target);
    if (result != kResultOk) {
        FUZZ_CHECK(after == before, "a failed appendFormat changed the string");
        return;
    }
    // This also fails when the text became shorter, so the subtraction in the length check below
    // can't wrap around.
    FUZZ_CHECK(after.compare(0, before.size(), before) == 0, "appendFormat changed the text before its own");
    // Each placeholder takes at least three units and gives at most a number of 1000 digits
    // or decimals (plus its integer part) or an argument's text.
    size_t longestText = 0;
    for (int32 i = 0; i < count; i++)
        if (arguments[i].isString())
            longestText = std::max(longestText, size_t(arguments[i].asString().length()));
    const size_t formatLength = size_t(format.length());
    // With a format of 9 units and a longest text argument of 10, the limit is 9 + 3 * (1400 + 10)
    // = 4239 added units.
    FUZZ_CHECK(after.size() - before.size() <= formatLength + formatLength / 3 * (1400 + longestText),
               "appendFormat made " + std::to_string(after.size() - before.size()) +
                   " units from a format of " + std::to_string(formatLength));
}

// Here count is the number of argument lines in the input, used only as the room offered in
// values; it must not exceed 3.
void checkScanFormat(const String& subject, const String& format, int32 count) {
    Variant values[3];
    IStringFormat* operations = formatOf(subject);
    const int32 filled = operations->scanFormat(format.getObject(), values, count);
    operations->release();
    // Every value filled took a placeholder of its own, of four units at least ("%(1)").
    FUZZ_CHECK(filled >= 0 && filled <= format.length() / 3, "scanFormat answered " + std::to_string(filled));
    for (const Variant& v : values)
        FUZZ_CHECK(v.getKind() <= Variant::kString, "scanFormat stored kind " + std::to_string(v.getKind()));
}

// Flag 8 asks for empty tokens as well. The text is rebuilt from the tokens, and with the flag
// from their delimiters too, then compared with the subject.
void checkTokenizer(const String& subject, const String& delimiters, int32 flags) {
    IStringTokenizer* tokenizer = subject.getObject()->tokenize(delimiters.getObject(), flags);
    const std::u16string text = unitsOf(subject);
    const std::u16string separators = unitsOf(delimiters);
    if (!tokenizer) {
        FUZZ_CHECK(text.empty() || separators.empty(), "no tokenizer for a text with delimiters");
        return;
    }
    std::u16string rebuilt;
    std::u16string withoutDelimiters;
    for (char16_t c : text)
        if (separators.find(c) == std::u16string::npos)
            withoutDelimiters += c;
    size_t tokens = 0;
    while (!tokenizer->done()) {
        // A text of n units holds at most n delimiters and so n + 1 tokens: ",," gives three empty
        // ones. The limit also ends the loop if done() never turns true.
        FUZZ_CHECK(++tokens <= text.size() + 1, "more tokens than characters");
        // The preset shows whether nextToken sets the delimiter: left at 0xFFFF, it fails the
        // check below unless that unit is itself a separator. A 0 stands for a token closed by the
        // end of the text.
        uchar delimiter = 0xFFFF;
        const std::u16string token = unitsOf(tokenizer->nextToken(delimiter));
        FUZZ_CHECK(flags & 8 || !token.empty(), "an empty token without flag 8");
        FUZZ_CHECK(token.find_first_of(separators) == std::u16string::npos, "a token holds a delimiter");
        FUZZ_CHECK(delimiter == 0 || separators.find(char16_t(delimiter)) != std::u16string::npos,
                   "a token ended by a unit that is no delimiter");
        rebuilt += token;
        if (delimiter != 0 && (flags & 8))
            rebuilt += char16_t(delimiter);
    }
    // Preset to 1 so that the expected 0 has to come from the call.
    uchar delimiter = 1;
    FUZZ_CHECK(tokenizer->nextToken(delimiter).isEmpty() && delimiter == 0, "a token after the last one");
    tokenizer->release();
    // With "," as delimiter, "a,,b" is rebuilt as "a,,b" under flag 8; without it the tokens "a"
    // and "b" are compared with "ab".
    if (flags & 8) {
        // Every delimiter ends a token, an empty one too.
        FUZZ_CHECK(rebuilt == text,
                   "tokens and delimiters do not give the text back: " + escaped(toUTF8(subject)));
    } else {
        FUZZ_CHECK(rebuilt == withoutDelimiters,
                   "tokens do not give the text back: " + escaped(toUTF8(subject)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = splitLines(std::string(reinterpret_cast<const char*>(data), size));
    const String format = fromUTF8(lines[0]);
    const String subject = lines.size() > 1 ? fromUTF8(lines[1]) : String();
    const String delimiters = lines.size() > 2 ? fromUTF8(lines[2]) : String();
    Variant arguments[3];
    int32 count = 0;
    // Stopping at three keeps the writes inside arguments; lines after the sixth are ignored.
    for (size_t i = 3; i < lines.size() && count < 3; i++)
        arguments[count++] = argument(lines[i]);

    checkParseVariant(subject);
    checkParseVariant(format);

    // The answers are not looked at, since the text may well be no number; these calls only have
    // to get through any subject without a crash.
    IStringFormat* numbers = formatOf(subject);
    int64 integer = 0;
    double number = 0.0;
    numbers->getInt(integer);
    numbers->getHex(integer);
    numbers->getFloat(number);
    numbers->release();

    checkAppendFormat(subject, format, arguments, count);
    checkScanFormat(subject, format, count);
    checkTokenizer(subject, delimiters, 0);
    checkTokenizer(subject, delimiters, 8);
    return 0;
}
