// The locale manager's text formats: dates and times through ICU, durations, byte sizes
// and transfer rates in plain digits (never through the process locale).
#include "service.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace Quorix::System {
namespace {

const UChar kGMT[] = u"GMT";

// Appends value with one decimal (or none) to text.
void appendFixed(std::string& text, double value, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec == std::errc())
        text.append(buffer, result.ptr);
}

void formatUnits(std::string& text, double value, int32 siUnits, const char* suffix) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double base = siUnits ? 1000.0 : 1024.0;
    double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude < base) {
        appendFixed(text, std::isfinite(value) ? value : 0.0, 0);
        text += " Bytes";
    } else {
        int unit = 0;
        magnitude /= base;
        while (magnitude >= base && unit < 3) {
            magnitude /= base;
            unit++;
        }
        appendFixed(text, value < 0 ? -magnitude : magnitude, 1);
        text += ' ';
        text += units[unit];
    }
    text += suffix;
}

bool parseInt(const char* begin, const char* end, int64& value) {
    if (begin == end)
        return false;
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && value >= 0;
}

class TextFormat : public StaticService<ITextFormat> {
public:
    void printDate(String& text, const DatePart& date, bool longForm) override {
        format(text, UDAT_NONE, longForm ? UDAT_LONG : UDAT_SHORT, date.year, date.month, date.day, 0, 0, 0,
               0);
    }

    void printTime(String& text, const TimePart& time, int32 flags) override {
        (void)flags;
        format(text, UDAT_MEDIUM, UDAT_NONE, 1970, 1, 1, time.hour, time.minute, time.second,
               time.millisecond);
    }

    void printDuration(String& text, double seconds, bool withFraction) override {
        std::string out;
        if (!std::isfinite(seconds))
            seconds = 0;
        bool negative = seconds < 0;
        // Limited so that the count of milliseconds stays within 64 bits.
        constexpr double kMaxSeconds = 9e15;
        double magnitude = std::fmin(std::fabs(seconds), kMaxSeconds);
        int64 total = withFraction ? std::llround(magnitude * 1000.0) : std::llround(magnitude) * 1000;
        int64 milliseconds = total % 1000;
        int64 wholeSeconds = total / 1000;
        int64 hours = wholeSeconds / 3600;
        int64 minutes = wholeSeconds / 60 % 60;
        int64 secs = wholeSeconds % 60;
        char buffer[96];
        if (hours > 0)
            std::snprintf(buffer, sizeof buffer, "%s%" PRId64 ":%02" PRId64 ":%02" PRId64,
                          negative ? "-" : "", hours, minutes, secs);
        else
            std::snprintf(buffer, sizeof buffer, "%s%" PRId64 ":%02" PRId64, negative ? "-" : "", minutes,
                          secs);
        out = buffer;
        if (withFraction) {
            std::snprintf(buffer, sizeof buffer, ".%03" PRId64, milliseconds);
            out += buffer;
        }
        text = String::fromASCII(out.c_str());
    }

    void printByteSize(String& text, double bytes, int32 siUnits) override {
        std::string out;
        formatUnits(out, bytes, siUnits, "");
        text = String::fromASCII(out.c_str());
    }

    void printTransferRate(String& text, double bytesPerSecond, int32 siUnits) override {
        std::string out;
        formatUnits(out, bytesPerSecond, siUnits, "/s");
        text = String::fromASCII(out.c_str());
    }

    int32 scanDuration(double& seconds, const String& text, int32, int32) override {
        std::string input = toUTF8(text);
        size_t first = input.find_first_not_of(" \t");
        size_t last = input.find_last_not_of(" \t");
        if (first == std::string::npos)
            return 1;
        input = input.substr(first, last - first + 1);
        bool negative = false;
        const char* p = input.c_str();
        const char* end = p + input.size();
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            p++;
        }
        // Up to two whole fields ("h:" and "m:") before the seconds.
        int64 whole[2];
        int fieldCount = 0;
        for (;;) {
            const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(end - p)));
            if (!colon)
                break;
            if (fieldCount == 2 || !parseInt(p, colon, whole[fieldCount]))
                return 1;
            fieldCount++;
            p = colon + 1;
        }
        if (p == end || *p == '-' || *p == '+')
            return 1;
        double lastField = 0;
        auto result = std::from_chars(p, end, lastField, std::chars_format::fixed);
        if (result.ec != std::errc() || result.ptr != end)
            return 1;
        if (fieldCount > 0 && lastField >= 60)
            return 1;
        double value = lastField;
        if (fieldCount == 1)
            value += static_cast<double>(whole[0]) * 60;
        else if (fieldCount == 2) {
            if (whole[1] >= 60)
                return 1;
            value += static_cast<double>(whole[0]) * 3600 + static_cast<double>(whole[1]) * 60;
        }
        seconds = negative ? -value : value;
        return 0;
    }

    void setLocale(const char* name) {
        std::lock_guard<std::mutex> guard(lock);
        locale = name ? name : "";
    }

private:
    std::mutex lock;
    std::string locale;

    void format(String& text, UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, int32 year, int32 month,
                int32 day, int32 hour, int32 minute, int32 second, int32 millisecond) {
        std::string localeName;
        {
            std::lock_guard<std::mutex> guard(lock);
            localeName = locale;
        }
        UErrorCode status = U_ZERO_ERROR;
        // The fields are shown as given: compute and print in GMT so that no zone shifts them.
        UCalendar* calendar = ucal_open(kGMT, -1, "en_US", UCAL_GREGORIAN, &status);
        UDateFormat* formatter =
            udat_open(timeStyle, dateStyle, localeName.empty() ? nullptr : localeName.c_str(), kGMT, -1,
                      nullptr, 0, &status);
        if (U_FAILURE(status)) {
            if (formatter)
                udat_close(formatter);
            if (calendar)
                ucal_close(calendar);
            text = String();
            return;
        }
        ucal_clear(calendar);
        ucal_setDateTime(calendar, year, month - 1, day, hour, minute, second, &status);
        ucal_set(calendar, UCAL_MILLISECOND, millisecond);
        UDate when = ucal_getMillis(calendar, &status);
        UChar buffer[256];
        int32 length = U_SUCCESS(status) ? udat_format(formatter, when, buffer, 256, nullptr, &status) : 0;
        if (U_FAILURE(status) || length < 0 || length > 256)
            length = 0;
        text = String::fromUnits(buffer, length);
        udat_close(formatter);
        ucal_close(calendar);
    }
};

class LocaleManager : public StaticService<ILocaleManager> {
public:
    ITextFormat* getTextFormat() override { return &textFormat; }
    void setLocale(const char* name) override { textFormat.setLocale(name); }

private:
    TextFormat textFormat;
};

}  // namespace
}  // namespace Quorix::System

Quorix::ILocaleManager* GetLocaleManager() {
    static Quorix::System::LocaleManager* manager = new Quorix::System::LocaleManager;
    return manager;
}
