// Reads the input as a date-time in the portable and the ISO form and as a version number;
// whatever reads prints back to a text that reads to the same value.
#include "quorix/object/datetime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Quorix;

namespace {

// Fields that the printed form gives back: none negative (a sign takes a digit's place).
bool printsBack(const DateTime& value, bool withMilliseconds) {
    return value.year >= 0 && value.month >= 0 && value.day >= 0 && value.hour >= 0 && value.minute >= 0 &&
           value.second >= 0 && (!withMilliseconds || value.millisecond >= 0);
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    String text = String::fromUTF8(bytes.c_str(), static_cast<int32>(bytes.size()));

    DateTime portable;
    bool portableRead = scanPortableDateTime(portable, text);
    check(!portableRead || (portable.year >= -999 && portable.year <= 9999));
    if (printsBack(portable, true)) {
        DateTime again(1, 1, 1);
        check(scanPortableDateTime(again, printPortableDateTime(portable)));
        check(again == portable);
    }

    DateTime iso;
    bool isoRead = scanISODateTime(iso, text);
    check(iso.millisecond == 0);
    (void)isoRead;
    if (printsBack(iso, false)) {
        DateTime again(1, 1, 1);
        check(scanISODateTime(again, printISODateTime(iso)));
        check(again == iso);
    }

    VersionNumber version;
    version.scan(text);
    VersionNumber again{9, 9, 9, 9};
    again.scan(version.print(VersionNumber::kFull));
    check(again == version);
    return 0;
}
