// Dates and times printed through the locale manager's text format, which keeps one ICU
// formatter per style and locale, against ICU opening and closing a formatter (and its
// calendar) for every text, as each call did before. Both print the same 64 dates (short and
// long form) and 64 times per iteration in the locale "de_DE", in GMT.
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>

using namespace Quorix;

namespace {

constexpr int kBatch = 64;
const UChar kZone[] = u"GMT";

DatePart dateOf(int i) {
    return DatePart{2000 + i % 30, 1 + i % 12, 1 + i % 28};
}

TimePart timeOf(int i) {
    return TimePart{i % 24, (i * 7) % 60, (i * 13) % 60, 0};
}

void Ours(benchmark::State& state) {
    GetLocaleManager()->setLocale("de_DE");
    ITextFormat* format = GetLocaleManager()->getTextFormat();
    String text;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++) {
            format->printDate(text, dateOf(i), i % 2 == 0);
            benchmark::DoNotOptimize(text);
            format->printTime(text, timeOf(i), 0);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch * 2);
    GetLocaleManager()->setLocale(nullptr);
}

// One formatter and calendar opened for the text, as the text format did per call.
void printOnce(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, int32 year, int32 month, int32 day, int32 hour,
               int32 minute, int32 second, UChar* buffer) {
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(kZone, -1, "en_US", UCAL_GREGORIAN, &status);
    UDateFormat* formatter = udat_open(timeStyle, dateStyle, "de_DE", kZone, -1, nullptr, 0, &status);
    ucal_clear(calendar);
    ucal_setDateTime(calendar, year, month - 1, day, hour, minute, second, &status);
    const UDate when = ucal_getMillis(calendar, &status);
    udat_format(formatter, when, buffer, 256, nullptr, &status);
    udat_close(formatter);
    ucal_close(calendar);
}

void IcuOpenedPerCall(benchmark::State& state) {
    UChar buffer[256];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++) {
            const DatePart date = dateOf(i);
            printOnce(UDAT_NONE, i % 2 == 0 ? UDAT_LONG : UDAT_SHORT, date.year, date.month, date.day, 0, 0, 0, buffer);
            benchmark::DoNotOptimize(buffer);
            const TimePart time = timeOf(i);
            printOnce(UDAT_MEDIUM, UDAT_NONE, 1970, 1, 1, time.hour, time.minute, time.second, buffer);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch * 2);
}

}  // namespace

BENCHMARK(Ours);
BENCHMARK(IcuOpenedPerCall);
