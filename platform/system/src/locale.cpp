// The locale manager's text formats: dates and times through ICU, durations, byte sizes
// and transfer rates in plain digits (never through the process locale).
#include "service.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Quorix::System {
namespace {

// Turns dates, times, durations, byte sizes and transfer rates into text, and reads durations
// back. Dates and times pass through format, which fills one GMT calendar and prints it with a
// cached ICU formatter for the style pair and locale; a single lock covers calendar, cache and
// locale name. The other formats use only local buffers and need no lock. LocaleManager owns the
// text format and reads its locale name, so the reported language and the printed dates follow the
// same setting.
const UChar kGMT[] = u"GMT";

// Appends value with one decimal (or none) to text.
void appendFixed(std::string& text, double value, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // A number that does not fit the buffer makes to_chars report an error, and text then stays as
    // it was.
    if (result.ec == std::errc())
        text.append(buffer, result.ptr);
}

// A nonzero siUnits selects steps of 1000, zero selects 1024. With 1024, 1536 becomes "1.5 KB";
// the suffix follows the unit, as in "1.5 KB/s".
void formatUnits(std::string& text, double value, int32 siUnits, const char* suffix) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double base = siUnits ? 1000.0 : 1024.0;
    double magnitude = std::fabs(value);
    // Infinity and NaN are shown as "0 Bytes". Values below one step keep the plain unit without a
    // decimal, such as "1023 Bytes".
    if (!std::isfinite(value) || magnitude < base) {
        appendFixed(text, std::isfinite(value) ? value : 0.0, 0);
        text += " Bytes";
    } else {
        int unit = 0;
        // This first division already reaches KB, which is why unit starts at 0. In steps of 1000,
        // 5000000 becomes 5000, then 5 with unit 1: "5.0 MB".
        magnitude /= base;
        // The limit of 3 keeps the index inside the table; larger values stay in TB, so 5e15 in
        // steps of 1000 gives "5000.0 TB".
        while (magnitude >= base && unit < 3) {
            magnitude /= base;
            unit++;
        }
        // The loop worked on the absolute value, so the sign is put back here.
        appendFixed(text, value < 0 ? -magnitude : magnitude, 1);
        text += ' ';
        text += units[unit];
    }
    text += suffix;
}

// Two decimal digits of a value from 0 to 99.
char* appendTwoDigits(char* p, int64 value) {
    *p++ = char('0' + value / 10);
    *p++ = char('0' + value % 10);
    return p;
}

bool parseInt(const char* begin, const char* end, int64& value) {
    if (begin == end)
        return false;
    auto result = std::from_chars(begin, end, value);
    // The whole range must be consumed, so "5x" fails, and a number beyond 64 bits fails through
    // the error code.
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
        // The date only completes the calendar fields; the style pair leaves it out of the text.
        format(text, UDAT_MEDIUM, UDAT_NONE, 1970, 1, 1, time.hour, time.minute, time.second,
               time.millisecond);
    }

    // Prints "m:ss", or "h:mm:ss" from one hour on, with ".mmm" on request: 65 gives "1:05" and
    // 3725 gives "1:02:05". Infinity and NaN count as 0.
    void printDuration(String& text, double seconds, bool withFraction) override {
        if (!std::isfinite(seconds))
            seconds = 0;
        bool negative = seconds < 0;
        // Limited so that the count of milliseconds stays within 64 bits.
        constexpr double kMaxSeconds = 9e15;
        double magnitude = std::fmin(std::fabs(seconds), kMaxSeconds);
        // Rounding comes before the split into fields, so a carry reaches the minutes: 59.6
        // without fraction becomes 60 seconds and prints "1:00". With fraction it is 59600
        // milliseconds and prints "0:59.600".
        int64 total = withFraction ? std::llround(magnitude * 1000.0) : std::llround(magnitude) * 1000;
        int64 wholeSeconds = total / 1000;
        int64 hours = wholeSeconds / 3600;
        char buffer[64];
        char* p = buffer;
        if (negative)
            *p++ = '-';
        // Minutes are padded to two digits only behind an hour; otherwise they lead the text and
        // keep their natural width.
        if (hours > 0) {
            p = std::to_chars(p, buffer + 32, hours).ptr;
            *p++ = ':';
            p = appendTwoDigits(p, wholeSeconds / 60 % 60);
        } else {
            p = std::to_chars(p, buffer + 32, wholeSeconds / 60).ptr;
        }
        *p++ = ':';
        p = appendTwoDigits(p, wholeSeconds % 60);
        if (withFraction) {
            // Three digits are needed for the right place value: 7 milliseconds print as ".007".
            int64 milliseconds = total % 1000;
            *p++ = '.';
            *p++ = char('0' + milliseconds / 100);
            p = appendTwoDigits(p, milliseconds % 100);
        }
        text.assignASCII(buffer, int32(p - buffer));
    }

    void printByteSize(String& text, double bytes, int32 siUnits) override {
        std::string out;
        formatUnits(out, bytes, siUnits, "");
        text.assignASCII(out.c_str());
    }

    void printTransferRate(String& text, double bytesPerSecond, int32 siUnits) override {
        std::string out;
        formatUnits(out, bytesPerSecond, siUnits, "/s");
        text.assignASCII(out.c_str());
    }

    // Reads "s", "m:s" or "h:m:s" with an optional sign and decimals in the last field. Returns 0
    // on success and 1 on failure, and writes seconds only on success. The last two parameters are
    // not used.
    int32 scanDuration(double& seconds, const String& text, int32, int32) override {
        // The text as bytes; a character beyond ASCII is never part of a duration.
        char shortInput[128];
        // Allocated only for texts longer than 128 characters; the usual short input stays on the
        // stack.
        std::string longInput;
        char* input = shortInput;
        int32 length = text.length();
        if (length > int32(sizeof shortInput)) {
            longInput.resize(size_t(length));
            input = longInput.data();
        }
        {
            StringChars chars(text);
            // The '?' keeps the length and fits no number, so such a text is refused by the
            // parsing below.
            for (int32 i = 0; i < length; i++)
                input[i] = chars.chars()[i] < 0x80 ? char(chars.chars()[i]) : '?';
        }
        const char* p = input;
        const char* end = input + length;
        while (p < end && (*p == ' ' || *p == '\t'))
            p++;
        while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
            end--;
        if (p == end)
            return 1;
        // The sign is taken off first and applied to the whole sum at the end: "-1:30" is -90, not
        // -60 plus 30.
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            p++;
        }
        // Up to two whole fields ("h:" and "m:") before the seconds.
        int64 whole[2];
        int fieldCount = 0;
        for (;;) {
            // The input has no terminator, so the search is bounded by end.
            const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(end - p)));
            if (!colon)
                break;
            // A third colon is refused before whole is indexed, which keeps fieldCount within the
            // array.
            if (fieldCount == 2 || !parseInt(p, colon, whole[fieldCount]))
                return 1;
            fieldCount++;
            p = colon + 1;
        }
        // Catches a lone sign and a trailing colon such as "5:". from_chars would accept a minus
        // itself, so a second sign as in "1:-5" must be stopped here.
        if (p == end || *p == '-' || *p == '+')
            return 1;
        double lastField = 0;
        // The fixed format takes no exponent: in "1e3" parsing stops at the 'e', and the check for
        // end refuses the text.
        auto result = std::from_chars(p, end, lastField, std::chars_format::fixed);
        if (result.ec != std::errc() || result.ptr != end)
            return 1;
        // The limit of 60 applies only behind a colon: "90" is 90 seconds, but "1:90" is refused.
        if (fieldCount > 0 && lastField >= 60)
            return 1;
        double value = lastField;
        if (fieldCount == 1)
            value += static_cast<double>(whole[0]) * 60;
        else if (fieldCount == 2) {
            // Minutes are limited only when hours precede them; "90:00" is valid and gives 5400.
            if (whole[1] >= 60)
                return 1;
            // "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5.
            value += static_cast<double>(whole[0]) * 3600 + static_cast<double>(whole[1]) * 60;
        }
        seconds = negative ? -value : value;
        return 0;
    }

    // Null or an empty name selects ICU's default locale. The cached formatters can stay, since
    // each entry carries the locale it was opened for.
    void setLocale(const char* name) {
        std::lock_guard<std::mutex> guard(lock);
        locale = name ? name : "";
    }

    // Returns a copy, so the caller can use the name after the lock is released.
    std::string getLocale() {
        std::lock_guard<std::mutex> guard(lock);
        return locale;
    }

    ~TextFormat() { closeFormatters(); }

private:
    // An ICU formatter of one style pair and locale, opened once and reused.
    struct CachedFormatter {
        UDateFormatStyle timeStyle;
        UDateFormatStyle dateStyle;
        std::string locale;
        // Owned by the cache but not closed by this struct; whoever removes an entry must call
        // udat_close first.
        UDateFormat* formatter;
    };
    // Locales are few; a program that goes through more starts the cache afresh.
    static constexpr size_t kMaxFormatters = 16;

    std::mutex lock;  // guards everything below; ICU formatters are not shared between threads
    std::string locale;
    std::vector<CachedFormatter> formatters;
    // Opened by the first call of format and then reused; null until then or after a failed open.
    UCalendar* calendar = nullptr;

    void closeFormatters() {
        for (CachedFormatter& entry : formatters)
            udat_close(entry.formatter);
        formatters.clear();
        if (calendar)
            ucal_close(calendar);
        calendar = nullptr;
    }

    // The formatter of the style pair for the current locale (the process default resolved
    // now, so that a change of it is seen); null when ICU has none. Called under the lock.
    UDateFormat* findFormatter(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle) {
        const std::string name = locale.empty() ? std::string(uloc_getDefault()) : locale;
        for (const CachedFormatter& entry : formatters)
            if (entry.timeStyle == timeStyle && entry.dateStyle == dateStyle && entry.locale == name)
                return entry.formatter;
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* formatter = udat_open(timeStyle, dateStyle, name.c_str(), kGMT, -1, nullptr, 0, &status);
        if (U_FAILURE(status)) {
            // A failure is not cached, so the next call tries to open the formatter again.
            if (formatter)
                udat_close(formatter);
            return nullptr;
        }
        // Clearing closes every formatter handed out before. The returned pointer is therefore
        // good only while the caller still holds the lock.
        if (formatters.size() >= kMaxFormatters) {
            for (CachedFormatter& entry : formatters)
                udat_close(entry.formatter);
            formatters.clear();
        }
        formatters.push_back(CachedFormatter{timeStyle, dateStyle, name, formatter});
        return formatter;
    }

    void format(String& text, UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, int32 year, int32 month,
                int32 day, int32 hour, int32 minute, int32 second, int32 millisecond) {
        std::lock_guard<std::mutex> guard(lock);
        UErrorCode status = U_ZERO_ERROR;
        // The fields are shown as given: compute and print in GMT so that no zone shifts them.
        if (!calendar) {
            // The calendar is Gregorian whatever the display locale is, so year, month and day
            // keep their meaning; only the formatter follows the locale.
            calendar = ucal_open(kGMT, -1, "en_US", UCAL_GREGORIAN, &status);
            if (U_FAILURE(status)) {
                if (calendar)
                    ucal_close(calendar);
                calendar = nullptr;
            }
        }
        UDateFormat* formatter = calendar ? findFormatter(timeStyle, dateStyle) : nullptr;
        if (!formatter) {
            text = String();
            return;
        }
        // The calendar is shared between calls, so fields left by the previous one are removed
        // first.
        ucal_clear(calendar);
        // ICU counts months from 0, so March, given as 3, is passed as 2.
        ucal_setDateTime(calendar, year, month - 1, day, hour, minute, second, &status);
        // Set separately because ucal_setDateTime takes no milliseconds.
        ucal_set(calendar, UCAL_MILLISECOND, millisecond);
        // ICU calls do nothing once status holds a failure, so one check after the last step
        // covers them all.
        UDate when = ucal_getMillis(calendar, &status);
        UChar buffer[256];
        int32 length = U_SUCCESS(status) ? udat_format(formatter, when, buffer, 256, nullptr, &status) : 0;
        // When the text is too long, ICU reports a failure and returns the length it needed; the
        // result is then empty. Exactly 256 units pass, because the length is handed on and no
        // terminator is needed.
        if (U_FAILURE(status) || length < 0 || length > 256)
            length = 0;
        text = String::fromUnits(buffer, length);
    }
};

class LocaleManager : public StaticService<ILocaleManager> {
public:
    // Points to a member, so the text format lives exactly as long as this manager.
    ITextFormat* getTextFormat() override { return &textFormat; }
    void setLocale(const char* name) override { textFormat.setLocale(name); }

    // Gives only the language part of the locale name: "de_AT" yields "de".
    void getLanguage(String& code) override {
        std::string name = textFormat.getLocale();
        char language[ULOC_LANG_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        int32 length = uloc_getLanguage(name.empty() ? uloc_getDefault() : name.c_str(), language,
                                        ULOC_LANG_CAPACITY, &status);
        code.empty();
        // A length below the capacity means that the terminator fitted, which appendASCII needs as
        // it gets no length.
        if (U_SUCCESS(status) && length > 0 && length < ULOC_LANG_CAPACITY)
            code.appendASCII(language);
    }

private:
    TextFormat textFormat;
};

}  // namespace
}  // namespace Quorix::System

Quorix::ILocaleManager* GetLocaleManager() {
    // Created on the first call and never deleted, so its formatters and calendar stay usable
    // until the process ends.
    static Quorix::System::LocaleManager* manager = new Quorix::System::LocaleManager;
    return manager;
}
