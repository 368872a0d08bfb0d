// The calendar date with a time of day that the system library fills (local time) and
// prints (locale texts), and its two parts as the locale printers receive them.
#pragma once

#include "quorix/base.h"

namespace Quorix {

// The date part and the time part of a date-time value, in the order of its fields.
struct DatePart {
    int32 year = 1900;
    int32 month = 1;  // 1 to 12
    int32 day = 1;    // 1 to 31

    bool operator==(const DatePart&) const = default;
};
struct TimePart {
    int32 hour = 0;         // 0 to 23
    int32 minute = 0;       // 0 to 59
    int32 second = 0;       // 0 to 59
    int32 millisecond = 0;  // 0 to 999

    bool operator==(const TimePart&) const = default;
};

// Seven plain fields, year first (DateTime{2024, 5, 6, 7, 8, 9, 10}); the default is
// 1900-01-01 00:00:00.000. No time zone, no checks: the filler decides what it means.
struct DateTime : DatePart, TimePart {
    constexpr DateTime(int32 year = 1900, int32 month = 1, int32 day = 1, int32 hour = 0, int32 minute = 0,
                       int32 second = 0, int32 millisecond = 0)
        : DatePart{year, month, day}, TimePart{hour, minute, second, millisecond} {}

    const DatePart& getDate() const { return *this; }
    const TimePart& getTime() const { return *this; }

    // An ordering key, not elapsed time: every month counts 31 days and milliseconds do
    // not count. The day number wraps in 32 bits as the stored keys always did.
    constexpr int64 toSeconds() const {
        uint32 months = uint32(year) * 12u - 13u + uint32(month);
        int32 days = static_cast<int32>(months * 31u + uint32(day));
        return int64(days) * 86400 + (int64(hour) * 60 + minute) * 60 + second;
    }

    bool operator==(const DateTime&) const = default;
};

}  // namespace Quorix
