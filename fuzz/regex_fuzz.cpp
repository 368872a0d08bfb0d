// Compiles a pattern and matches it against a subject, both taken from the input, under the
// expression's match limits. Beyond "no crash and no hang": replacing every match by itself
// ("$&") gives the subject back, and a subject that contains a match is replaced without error.
//
// Input: byte 0 the construct flags (low three bits), byte 1 the pattern's length in UTF-16
// units, then little-endian UTF-16 units: the pattern, then the subject (any units, lone
// surrogates included).
#include "quorix/quorixtext.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Quorix;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool sameText(const String& a, const String& b) {
    int32 length = a.length();
    if (length != b.length())
        return false;
    return length == 0 || std::memcmp(a.text(), b.text(), size_t(length) * sizeof(uchar)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    int32 flags = data[0] & 7;
    size_t patternUnits = data[1];
    std::vector<uchar> units((size - 2) / 2);
    for (size_t i = 0; i < units.size(); i++)
        units[i] = uchar(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
    if (patternUnits > units.size())
        patternUnits = units.size();
    String pattern = String::fromUnits(units.data(), int32(patternUnits));
    String subject = String::fromUnits(units.data() + patternUnits, int32(units.size() - patternUnits));

    IRegularExpression* expression = CreateRegularExpression();
    if (!expression)
        return 0;
    String same = String::fromASCII("$&");
    if (expression->construct(pattern, flags) != kResultOk) {
        String copy = subject;
        check(!expression->containsMatch(subject));
        check(!expression->matchesAtEnd(subject));
        check(!expression->replaceAll(copy, same));
        expression->release();
        return 0;
    }

    bool contains = expression->containsMatch(subject);
    expression->matchesAtEnd(subject);

    String first = subject;
    bool replaced = expression->replaceFirst(first, same);
    check(!contains || replaced);
    check(!replaced || sameText(first, subject));

    String all = subject;
    if (expression->replaceAll(all, same))
        check(sameText(all, subject));

    String around = subject;
    expression->replaceAll(around, String::fromASCII("[$`|$'|$1$2$10]"));

    expression->release();
    return 0;
}
