// The scan loops that the formatter benchmarks share: ours reads each text with the named
// formatter into a Variant, the peer narrows each UTF-16 text into a char buffer (non-ASCII as
// '?') and reads that with the C library.
#pragma once

#include "quorix/object/formatter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace Quorix::Bench {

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
