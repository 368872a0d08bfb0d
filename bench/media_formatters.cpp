// "Media." formatter print and scan per call, next to the C library doing the nearest same
// work. Every case turns 64 values into texts or 64 texts into values per iteration.
//
//   print  ours: IFormatter::printString into a String (a UTF-16 string object).
//          peer: the same arithmetic, then snprintf into a char buffer (a table name
//                copied), widened into a std::u16string.
//   scan   ours: IFormatter::scanString from a String into a Variant.
//          peer: the UTF-16 text narrowed into a char buffer, then
//            sample rate  strtod and a search for "k";
//            length       three strtol calls across the two '.';
//            note         trimmed and lower-cased, the letter's pitch class, a '#' or 'b',
//                         strtol for the octave;
//            status       strcasecmp against the status names, else strtol in base 16.
// Cases: "Media.SampleRate" (common rates and a few odd ones), "Media.MusicLength" (lengths
// up to 24 quarter notes), "Media.MusicNote" (notes 0 to 126) and "Media.MidiStatus" (every
// message kind on several channels, unknown bytes as "#F4").
#include "formatter_bench.h"
#include "quorix/object/formatter.h"
#include "quorix/params/mediaformatters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace Quorix;

namespace {

constexpr int kBatch = 64;

enum Case { kSampleRate, kLength, kNote, kStatus };

const char* formatterName(Case c) {
    switch (c) {
        case kSampleRate:
            return "Media.SampleRate";
        case kLength:
            return "Media.MusicLength";
        case kNote:
            return "Media.MusicNote";
        case kStatus:
            return "Media.MidiStatus";
    }
    return "";
}

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct StatusName {
    int status;
    const char* name;
};
const StatusName kStatusNames[] = {
    {0x80, "NoteOff"},      {0x90, "NoteOn"},        {0xA0, "PolyPressure"}, {0xB0, "Controller"},
    {0xC0, "ProgramChange"}, {0xD0, "AfterTouch"},   {0xE0, "PitchBend"},    {0xF0, "Sysex"},
    {0xF1, "QuarterFrame"}, {0xF2, "SongPointer"},   {0xF3, "SongSelect"},   {0xF6, "TuneRequest"},
    {0xF8, "Clock"},        {0xF9, "Tick"},          {0xFA, "ClockStart"},   {0xFB, "ClockContinue"},
    {0xFC, "ClockStop"},    {0xFE, "ActiveSensing"}, {0xFF, "Reset"},
};

std::vector<Variant> values(Case c) {
    static const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 44101};
    std::vector<Variant> result;
    for (int i = 0; i < kBatch; i++) {
        switch (c) {
            case kSampleRate:
                result.emplace_back(double(kRates[i % 12]));
                break;
            case kLength:
                result.emplace_back(i * 0.3725);
                break;
            case kNote:
                result.emplace_back(int64(i * 2));
                break;
            case kStatus:
                result.emplace_back(int64(i < 56 ? 0x80 + (i % 7) * 0x10 + i % 16 : 0xF0 + i % 16));
                break;
        }
    }
    return result;
}

// The texts as the peer prints them (also the input of both scans).
int printPeer(Case c, const Variant& value, char* buffer, size_t size) {
    switch (c) {
        case kSampleRate: {
            double rate = value.floatValue();
            long whole = long(rate);
            int decimals = whole % 10 ? 3 : whole % 100 ? 2 : 1;
            return std::snprintf(buffer, size, "%.*f kHz", decimals, std::round(rate) / 1000);
        }
        case kLength: {
            double q = value.floatValue();
            double a = std::fabs(q);
            long total = long(std::round(a * 400));
            return std::snprintf(buffer, size, "%s%ld.%02ld.%02ld", q < 0 ? "-" : "", total / 400, total % 400 / 100,
                                 total % 100);
        }
        case kNote: {
            long note = long(value.intValue());
            return std::snprintf(buffer, size, "%s %ld", kNoteNames[note % 12], note / 12 - 2);
        }
        case kStatus: {
            int byte = int(value.intValue());
            int status = byte & 0xF0;
            if (status >= 0xF0)
                status = byte & 0xFF;
            for (const StatusName& row : kStatusNames)
                if (row.status == status) {
                    size_t length = std::strlen(row.name);
                    std::memcpy(buffer, row.name, length + 1);
                    return int(length);
                }
            return std::snprintf(buffer, size, "#%02X", byte);
        }
    }
    return 0;
}

std::vector<String> texts(Case c) {
    std::vector<String> result;
    for (const Variant& value : values(c)) {
        char buffer[64];
        printPeer(c, value, buffer, sizeof buffer);
        result.push_back(String::fromASCII(buffer));
    }
    return result;
}

double scanPeer(Case c, char* buffer) {
    char* end = nullptr;
    switch (c) {
        case kSampleRate: {
            double rate = std::strtod(buffer, &end);
            return std::strpbrk(buffer, "kK") ? rate * 1000 : rate;
        }
        case kLength: {
            bool negative = buffer[0] == '-';
            long quarters = std::labs(std::strtol(buffer, &end, 10));
            long sixteenths = *end == '.' ? std::strtol(end + 1, &end, 10) : 0;
            long hundredths = *end == '.' ? std::strtol(end + 1, &end, 10) : 0;
            double length = double(quarters) + double(sixteenths) * 0.25 + double(hundredths) * 0.0025;
            return negative ? -length : length;
        }
        case kNote: {
            char* p = buffer;
            while (*p == ' ')
                p++;
            for (char* q = p; *q; q++)
                *q = char(*q >= 'A' && *q <= 'Z' ? *q - 'A' + 'a' : *q);
            static const int kClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // a to g
            if (*p < 'a' || *p > 'h')
                return double(std::strtol(p, &end, 10));
            int pitch = *p == 'h' ? 11 : kClasses[*p - 'a'];
            char* rest = p + 1;
            if (char* sharp = std::strchr(rest, '#')) {
                pitch++;
                rest = sharp + 1;
            } else if (char* flat = std::strchr(rest, 'b')) {
                pitch--;
                rest = flat + 1;
            }
            long octave = std::strtol(rest, &end, 10);
            return end == rest ? pitch + 24 : pitch + (octave + 2) * 12;
        }
        case kStatus:
            for (const StatusName& row : kStatusNames)
                if (strcasecmp(buffer, row.name) == 0)
                    return row.status;
            return double(std::strtol(buffer[0] == '#' ? buffer + 1 : buffer, &end, 16));
    }
    return 0;
}

void Print(benchmark::State& state, Case c) {
    Bench::printWithFormatter(state, formatterName(c), values(c));
}

void PrintPeer(benchmark::State& state, Case c) {
    Bench::printWidened(state, values(c), [c](const Variant& value, char* buffer, size_t size) {
        return printPeer(c, value, buffer, size);
    });
}

void Scan(benchmark::State& state, Case c) {
    Bench::scanWithFormatter(state, formatterName(c), texts(c), [](const Variant& value) { return value.intValue(); });
}

void ScanPeer(benchmark::State& state, Case c) {
    Bench::scanNarrowed(state, texts(c), [c](char* buffer) { return scanPeer(c, buffer); });
}

}  // namespace

BENCHMARK_CAPTURE(Print, SampleRate, kSampleRate);
BENCHMARK_CAPTURE(PrintPeer, SampleRate, kSampleRate);
BENCHMARK_CAPTURE(Print, MusicLength, kLength);
BENCHMARK_CAPTURE(PrintPeer, MusicLength, kLength);
BENCHMARK_CAPTURE(Print, MusicNote, kNote);
BENCHMARK_CAPTURE(PrintPeer, MusicNote, kNote);
BENCHMARK_CAPTURE(Print, MidiStatus, kStatus);
BENCHMARK_CAPTURE(PrintPeer, MidiStatus, kStatus);
BENCHMARK_CAPTURE(Scan, SampleRate, kSampleRate);
BENCHMARK_CAPTURE(ScanPeer, SampleRate, kSampleRate);
BENCHMARK_CAPTURE(Scan, MusicLength, kLength);
BENCHMARK_CAPTURE(ScanPeer, MusicLength, kLength);
BENCHMARK_CAPTURE(Scan, MusicNote, kNote);
BENCHMARK_CAPTURE(ScanPeer, MusicNote, kNote);
BENCHMARK_CAPTURE(Scan, MidiStatus, kStatus);
BENCHMARK_CAPTURE(ScanPeer, MidiStatus, kStatus);
