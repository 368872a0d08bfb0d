// Formatter print and scan per call, next to the C and C++ libraries doing the same
// conversion. Every case turns 64 values into texts or 64 texts into values per iteration.
//
// Both sides produce and consume the same kinds of text:
//   print  ours: IFormatter::printString into a String (a UTF-16 string object).
//          peer: snprintf (or std::to_chars) into a char buffer, widened into a
//                std::u16string (short texts stay in its inline buffer).
//   scan   ours: IFormatter::scanString from a String into a Variant.
//          peer: the UTF-16 text narrowed into a char buffer, then strtod (strtol for the
//                integer frequency).
// Cases: percent ("System.Percent", "%d%%"), gain in dB (a float unit format with the
// suffix "dB", "%.2f dB"), frequency (an int unit format with the suffix "Hz", "%d Hz") and
// time ("System.Duration", "m:ss").
#include "formatter_bench.h"
#include "quorix/object/formatter.h"
#include "quorix/object/unitformat.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr int kBatch = 64;

FloatUnitFormat gainFormat("bench.gain", "dB");
IntUnitFormat frequencyFormat("bench.frequency", "Hz");
const bool formatsAdded = [] {
    UnitFormatRegistry::instance().add(&gainFormat);
    UnitFormatRegistry::instance().add(&frequencyFormat);
    return true;
}();

enum Case { kPercent, kGain, kFrequency, kTime };

const char* formatterName(Case c) {
    switch (c) {
        case kPercent:
            return "System.Percent";
        case kGain:
            return "bench.gain";
        case kFrequency:
            return "bench.frequency";
        case kTime:
            return "System.Duration";
    }
    return "";
}

// Values typical of each case: normalized levels, gains from -60 to +12 dB, frequencies
// from 20 Hz to 20 kHz, times up to an hour.
std::vector<double> values(Case c) {
    std::vector<double> result;
    for (int i = 0; i < kBatch; i++) {
        double t = double(i) / (kBatch - 1);
        switch (c) {
            case kPercent:
                result.push_back(t);
                break;
            case kGain:
                result.push_back(-60.0 + 72.0 * t);
                break;
            case kFrequency:
                result.push_back(std::round(20.0 * std::pow(1000.0, t)));
                break;
            case kTime:
                result.push_back(std::round(3600.0 * t * t));
                break;
        }
    }
    return result;
}

// The texts as the peer prints them (also the input of both scans).
int printPeer(Case c, double value, char* buffer, size_t size) {
    switch (c) {
        case kPercent: {
            double x = value * 100.0;
            return std::snprintf(buffer, size, "%d%%", static_cast<int>(x >= 0 ? x + 0.5 : x - 0.5));
        }
        case kGain:
            return std::snprintf(buffer, size, "%.2f dB", static_cast<double>(static_cast<float>(value)));
        case kFrequency:
            return std::snprintf(buffer, size, "%d Hz", static_cast<int>(value));
        case kTime: {
            auto seconds = static_cast<int64_t>(value);
            return std::snprintf(buffer, size, "%" PRId64 ":%02" PRId64, seconds / 60, seconds % 60);
        }
    }
    return 0;
}

std::vector<String> texts(Case c) {
    std::vector<String> result;
    for (double value : values(c)) {
        char buffer[64];
        printPeer(c, value, buffer, sizeof buffer);
        result.push_back(String::fromASCII(buffer));
    }
    return result;
}

void Print(benchmark::State& state, Case c) {
    GetLocaleManager()->setLocale("en_US");
    std::vector<Variant> input;
    for (double value : values(c))
        input.emplace_back(value);
    Bench::printWithFormatter(state, formatterName(c), input);
}

void PrintPeer(benchmark::State& state, Case c) {
    Bench::printWidened(state, values(c),
                        [c](double value, char* buffer, size_t size) { return printPeer(c, value, buffer, size); });
}

// The same texts through std::to_chars (the fastest C++ way to the same digits).
void PrintToChars(benchmark::State& state, Case c) {
    std::vector<double> input = values(c);
    std::u16string text;
    for (auto _ : state) {
        for (double value : input) {
            char buffer[64];
            char* p = buffer;
            char* end = buffer + sizeof buffer;
            switch (c) {
                case kPercent: {
                    double x = value * 100.0;
                    p = std::to_chars(p, end, static_cast<int>(x >= 0 ? x + 0.5 : x - 0.5)).ptr;
                    *p++ = '%';
                    break;
                }
                case kGain:
                    p = std::to_chars(p, end, static_cast<double>(static_cast<float>(value)),
                                      std::chars_format::fixed, 2)
                            .ptr;
                    *p++ = ' ';
                    *p++ = 'd';
                    *p++ = 'B';
                    break;
                case kFrequency:
                    p = std::to_chars(p, end, static_cast<int>(value)).ptr;
                    *p++ = ' ';
                    *p++ = 'H';
                    *p++ = 'z';
                    break;
                case kTime: {
                    auto seconds = static_cast<int64_t>(value);
                    p = std::to_chars(p, end, seconds / 60).ptr;
                    *p++ = ':';
                    *p++ = char('0' + seconds % 60 / 10);
                    *p++ = char('0' + seconds % 10);
                    break;
                }
            }
            text.assign(buffer, p);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Scan(benchmark::State& state, Case c) {
    Bench::scanWithFormatter(state, formatterName(c), texts(c), [](const Variant& value) { return value.floatValue(); });
}

void ScanPeer(benchmark::State& state, Case c) {
    Bench::scanNarrowed(state, texts(c), [c](char* buffer) {
        double value = 0;
        char* end = nullptr;
        switch (c) {
            case kPercent:
                value = std::strtod(buffer, &end) * 0.01;
                break;
            case kGain:
                value = std::strtod(buffer, &end);
                break;
            case kFrequency:
                value = double(std::strtol(buffer, &end, 10));
                break;
            case kTime: {
                double minutes = std::strtod(buffer, &end);
                value = minutes * 60 + (*end == ':' ? std::strtod(end + 1, &end) : 0.0);
                break;
            }
        }
        return value;
    });
}

}  // namespace

BENCHMARK_CAPTURE(Print, Percent, kPercent);
BENCHMARK_CAPTURE(PrintPeer, Percent, kPercent);
BENCHMARK_CAPTURE(PrintToChars, Percent, kPercent);
BENCHMARK_CAPTURE(Print, GainDB, kGain);
BENCHMARK_CAPTURE(PrintPeer, GainDB, kGain);
BENCHMARK_CAPTURE(PrintToChars, GainDB, kGain);
BENCHMARK_CAPTURE(Print, Frequency, kFrequency);
BENCHMARK_CAPTURE(PrintPeer, Frequency, kFrequency);
BENCHMARK_CAPTURE(PrintToChars, Frequency, kFrequency);
BENCHMARK_CAPTURE(Print, Time, kTime);
BENCHMARK_CAPTURE(PrintPeer, Time, kTime);
BENCHMARK_CAPTURE(PrintToChars, Time, kTime);
BENCHMARK_CAPTURE(Scan, Percent, kPercent);
BENCHMARK_CAPTURE(ScanPeer, Percent, kPercent);
BENCHMARK_CAPTURE(Scan, GainDB, kGain);
BENCHMARK_CAPTURE(ScanPeer, GainDB, kGain);
BENCHMARK_CAPTURE(Scan, Frequency, kFrequency);
BENCHMARK_CAPTURE(ScanPeer, Frequency, kFrequency);
BENCHMARK_CAPTURE(Scan, Time, kTime);
BENCHMARK_CAPTURE(ScanPeer, Time, kTime);
