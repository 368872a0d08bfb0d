// UID text: any text scans without harm; a text that scans prints the standard form, which
// scans (in either case) to the same UID, and a text that does not scan leaves the UID
// alone. The first 16 bytes, taken as a UID, print and scan back to themselves.
#include "fuzz_support.h"

#include <cctype>

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

const UID kUnchanged{0x01234567, 0x89AB, 0xCDEF, 1, 2, 3, 4, 5, 6, 7, 8};

bool isStandardForm(const char* text) {
    static const char pattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (std::strlen(text) != sizeof(pattern) - 1)
        return false;
    for (size_t i = 0; pattern[i]; i++) {
        const char c = text[i];
        if (pattern[i] == 'X' ? !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) : c != pattern[i])
            return false;
    }
    return true;
}

void checkPrintAndScan(const UID& id, const std::string& origin) {
    char printed[UID::kTextBufferSize];
    id.print(printed);
    FUZZ_CHECK(isStandardForm(printed), "printed " + escaped(printed) + " from " + origin);
    UID again;
    FUZZ_CHECK(again.scan(printed) && again == id, "printed " + std::string(printed) + " scans differently");
    std::string lower = printed;
    for (char& c : lower)
        c = char(std::tolower(uint8(c)));
    UID fromLower;
    FUZZ_CHECK(fromLower.scan(lower.c_str()) && fromLower == id,
               "lower case " + lower + " scans differently");

    String text;
    id.toString(text);
    FUZZ_CHECK(toUTF8(text) == printed, "toString differs from print");
    UID fromText;
    FUZZ_CHECK(fromText.fromString(text) && fromText == id, "fromString of " + std::string(printed));
    MutableCString out("old text");
    FUZZ_CHECK(std::strcmp(id.toCString(out), printed) == 0, "toCString differs from print");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string terminated = text.c_str();  // up to the first NUL, as scan sees it

    UID scanned = kUnchanged;
    const bool ok = scanned.scan(terminated.c_str());
    if (ok)
        checkPrintAndScan(scanned, escaped(text));
    else
        FUZZ_CHECK(scanned == kUnchanged, "a text that does not scan changed the UID: " + escaped(text));

    // fromString reads the same text, as far as it is ASCII and fits its buffer.
    bool ascii = terminated.size() < UID::kTextBufferSize;
    for (char c : terminated)
        ascii = ascii && uint8(c) < 0x80;
    if (ascii) {
        UID fromText = kUnchanged;
        FUZZ_CHECK(fromText.fromString(String::fromASCII(terminated.c_str())) == ok && fromText == scanned,
                   "fromString and scan disagree on " + escaped(text));
    }

    if (size >= sizeof(UID)) {
        UID raw;
        std::memcpy(&raw, data, sizeof raw);
        checkPrintAndScan(raw, "raw bytes");
    }
    return 0;
}
