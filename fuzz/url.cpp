// Url text form: any text parses; what it prints parses back to the same value and prints
// the same text again.
//
// Input: the first byte picks the path type handed to setUrl (keep, detect, file,
// folder), the rest is UTF-8 text.
#include "quorix/object/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quorix;

namespace {

// Unit by unit, stricter than the String comparison that isEqualUrl uses.
bool sameUnits(const String& a, const String& b) {
    const int32 length = a.length();
    if (length != b.length())
        return false;
    for (int32 i = 0; i < length; i++)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

bool sameParameters(const IUrl& a, const IUrl& b) {
    const IStringDictionary& first = a.getParameterList();
    const IStringDictionary& second = b.getParameterList();
    if (first.count() != second.count())
        return false;
    for (int32 i = 0; i < first.count(); i++)
        if (!sameUnits(first.keyAt(i), second.keyAt(i)) || !sameUnits(first.valueAt(i), second.valueAt(i)))
            return false;
    return true;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    const int32 type = int32(data[0] % 4) - 1;
    const String text = String::fromUTF8(reinterpret_cast<const char*>(data + 1), int32(size - 1));

    Url parsed(text, type);
    String printed;
    parsed.getUrl(printed, true);

    Url again(printed, parsed.getType());
    check(again.isEqualUrl(parsed, true));
    check(again.getType() == parsed.getType());
    check(sameUnits(again.getProtocol(), parsed.getProtocol()));
    check(sameUnits(again.getHostName(), parsed.getHostName()));
    check(sameUnits(again.getPath(), parsed.getPath()));
    check(sameParameters(again, parsed));

    String reprinted;
    again.getUrl(reprinted, true);
    check(sameUnits(reprinted, printed));

    // The relations never fail on what came in.
    Url normalized(parsed);
    normalized.normalize(1);
    parsed.contains(again);
    return 0;
}
