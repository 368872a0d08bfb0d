// Text forms of DateTime (quorix/system/datetime.h), VersionNumber and the interface
// through which an object hands out and takes a DateTime.
//
//   formatDateTime        localised text of the system library's locale manager
//   portable form         "2024/05/06 07:08:09.010" (archives, log lines)
//   ISO 8601 form         "2024-05-06T07:08:09" (no fraction, no zone)
#pragma once

#include "quorix/strings.h"
#include "quorix/system/datetime.h"

namespace Quorix {

namespace DateTimeFlags {
constexpr int32 kDate = 1;
constexpr int32 kTime = 2;
constexpr int32 kLongDate = 4;  // with kDate: the long date form
}  // namespace DateTimeFlags

// The date text, a blank and the time text as the flags ask for them (kDate | kTime is
// the usual pair; kTime alone gives the time without a blank).
String formatDateTime(const DateTime& value, int32 flags);

String printPortableDateTime(const DateTime& value);
String printISODateTime(const DateTime& value);

// The readers take the fields in order as the C scanner reads the print format (each
// field a signed decimal of at most its printed width, white space before it passed over,
// separators matched literally, the blank of the portable form matching any run of white
// space) and stop at the first mismatch. Every field is written: those not read become 0,
// so an empty text gives 0000-00-00 00:00:00.000. The ISO reader ignores what follows the
// seconds and sets the millisecond to 0. True when the three date fields were read.
bool scanPortableDateTime(DateTime& value, const String& text);
bool scanISODateTime(DateTime& value, const String& text);

// A four-part version number with a dotted text form.
struct VersionNumber {
    enum Format : int32 {
        kFull = 0,           // major.minor.revision.build
        kWithRevision = 1,   // major.minor.revision
        kMajorAndMinor = 2,  // major.minor
    };

    int32 major = 0;
    int32 minor = 0;
    int32 revision = 0;
    int32 build = 0;

    // Any format other than the two short ones prints all four parts.
    String print(int32 format = kFull) const;
    // Reads "1.2.3.4" from the start of the text; parts that are missing become 0, so
    // "10.4" is 10.4.0.0 and a text that does not begin with a number 0.0.0.0.
    VersionNumber& scan(const String& text);

    bool operator==(const VersionNumber&) const = default;
};

// An object that holds a DateTime.
struct IBoxedDateTime : IUnknown {
    QUORIX_DECLARE_IID(0x1BB2EF84, 0xF2FC, 0x4C79, 0xB2, 0x19, 0xC6, 0xE7, 0xE8, 0xA2, 0x55, 0x2F)

    virtual void setDateTime(const DateTime& value) = 0;
    virtual void getDateTime(DateTime& value) = 0;

protected:
    ~IBoxedDateTime() = default;
};

}  // namespace Quorix
