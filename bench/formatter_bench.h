// The loops that the formatter benchmarks share: ours prints each value with the named formatter
// into a String and reads each text into a Variant; the peer prints into a char buffer widened
// into a std::u16string, and narrows each UTF-16 text into a char buffer (non-ASCII as
// '?') and reads that with the C library.
#pragma once

#include "quorix/object/formatter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace Quorix::Bench {

// Every value through formatter name's printString per iteration.
inline void printWithFormatter(benchmark::State& state, const char* name, const std::vector<Variant>& input) {
    IFormatter* formatter = FormatterFactory::createFormatter(name);
    String text;
    for (auto _ : state) {
        for (const Variant& value : input) {
            formatter->printString(text, value);
            benchmark::DoNotOptimize(text.text());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(input.size()));
    formatter->release();
}

// Every value printed by print(value, buffer, size) → length into a char buffer and copied
// into a UTF-16 string per iteration.
template <typename Value, typename Print>
void printWidened(benchmark::State& state, const std::vector<Value>& input, Print print) {
    std::u16string text;
    for (auto _ : state) {
        for (const Value& value : input) {
            char buffer[64];
            int length = print(value, buffer, sizeof buffer);
            text.assign(buffer, buffer + length);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(input.size()));
}

// Every text through formatter name's scanString per iteration; read(value) keeps the result.
template <typename Read>
void scanWithFormatter(benchmark::State& state, const char* name, const std::vector<String>& input, Read read) {
    IFormatter* formatter = FormatterFactory::createFormatter(name);
    Variant value;
    for (auto _ : state) {
        for (const String& text : input) {
            formatter->scanString(value, text);
            benchmark::DoNotOptimize(read(value));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(input.size()));
    formatter->release();
}

// Every text narrowed and read by scan(buffer) → double per iteration.
template <typename Scan>
void scanNarrowed(benchmark::State& state, const std::vector<String>& texts, Scan scan) {
    std::vector<std::u16string> input;
    for (const String& text : texts)
        input.emplace_back(text.text(), size_t(text.length()));
    for (auto _ : state) {
        for (const std::u16string& text : input) {
            char buffer[256];
            size_t length = text.size() < sizeof buffer - 1 ? text.size() : sizeof buffer - 1;
            for (size_t i = 0; i < length; i++)
                buffer[i] = text[i] < 0x80 ? char(text[i]) : '?';
            buffer[length] = 0;
            double value = scan(buffer);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(input.size()));
}

}  // namespace Quorix::Bench
