// Reads the input as a date-time in the portable and the ISO form and as a version number;
// whatever reads prints back to a text that reads to the same value.
#include "fuzz_support.h"

#include "quorix/object/datetime.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Quorix;

namespace {

// Fields that the printed form gives back: none negative (a sign takes a digit's place).
bool printsBack(const DateTime& value, bool withMilliseconds) {
    return value.year >= 0 && value.month >= 0 && value.day >= 0 && value.hour >= 0 && value.minute >= 0 &&
           value.second >= 0 && (!withMilliseconds || value.millisecond >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    String text = String::fromUTF8(bytes.c_str(), static_cast<int32>(bytes.size()));

    DateTime portable;
    bool portableRead = scanPortableDateTime(portable, text);
    FUZZ_CHECK(!portableRead || (portable.year >= -999 && portable.year <= 9999),
               "portable year out of range");
    if (printsBack(portable, true)) {
        DateTime again(1, 1, 1);
        FUZZ_CHECK(scanPortableDateTime(again, printPortableDateTime(portable)),
                   "printed portable form does not read");
        FUZZ_CHECK(again == portable, "portable form reads back to another value");
    }

    DateTime iso;
    bool isoRead = scanISODateTime(iso, text);
    FUZZ_CHECK(iso.millisecond == 0, "ISO form read milliseconds");
    (void)isoRead;
    if (printsBack(iso, false)) {
        DateTime again(1, 1, 1);
        FUZZ_CHECK(scanISODateTime(again, printISODateTime(iso)), "printed ISO form does not read");
        FUZZ_CHECK(again == iso, "ISO form reads back to another value");
    }

    VersionNumber version;
    version.scan(text);
    VersionNumber again{9, 9, 9, 9};
    again.scan(version.print(VersionNumber::kFull));
    FUZZ_CHECK(again == version, "version number reads back to another value");
    return 0;
}
