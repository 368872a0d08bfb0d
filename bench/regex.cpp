// Regular-expression search over the UTF-16 text of twitter.json, line by line, for three
// patterns (e-mail-like, URL, IPv4), as a filter that counts the lines with a match.
//
//   Library/...  IRegularExpression::containsMatch on each line, a String (UTF mode, JIT,
//                match limits, subject checked for valid UTF-16 on every call).
//   Pcre2/...    PCRE2-16 called directly the way its users do: pattern compiled with UTF and
//                JIT-compiled, one match data block reused, default match context, pcre2_match
//                on the same lines (also checking the subject for valid UTF-16).
//
// Both sides must count the same lines; the set-up checks it.
#include "bench_support.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace {

using namespace Quorix;

struct Pattern {
    const char16_t* text;
};

const Pattern kPatterns[] = {
    {u"[\\w.+-]+@[\\w-]+\\.[\\w.-]+"},  // e-mail-like
    {u"https?://[^\\s\"<>\\\\]+"},      // URL
    {u"\\b(?:(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)\\b"},
};

// The lines of the document as Strings and as ranges of one UTF-16 text.
struct Lines {
    std::u16string text;
    std::vector<std::pair<size_t, size_t>> ranges;  // start, length
    std::vector<String> strings;
    int64 units = 0;
};

const Lines& lines() {
    static const Lines kept = [] {
        Lines result;
        String whole = String::fromUTF8(Bench::readDocument("twitter.json").c_str());
        result.text.assign(whole.text(), size_t(whole.length()));
        size_t start = 0;
        while (start < result.text.size()) {
            size_t end = result.text.find(u'\n', start);
            if (end == std::u16string::npos)
                end = result.text.size();
            result.ranges.emplace_back(start, end - start);
            result.strings.push_back(String::fromUnits(result.text.data() + start, int32(end - start)));
            start = end + 1;
        }
        result.units = int64(result.text.size());
        return result;
    }();
    return kept;
}

class RawPattern {
public:
    explicit RawPattern(const char16_t* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                &error, &offset, nullptr);
        if (code) {
            pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
            matchData = pcre2_match_data_create_from_pattern_16(code, nullptr);
        }
    }
    ~RawPattern() {
        pcre2_match_data_free_16(matchData);
        pcre2_code_free_16(code);
    }
    RawPattern(const RawPattern&) = delete;
    RawPattern& operator=(const RawPattern&) = delete;

    bool valid() const { return code && matchData; }
    bool contains(const char16_t* units, size_t length) {
        return pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(units), length, 0, 0, matchData,
                              nullptr) >= 0;
    }

private:
    pcre2_code_16* code = nullptr;
    pcre2_match_data_16* matchData = nullptr;
};

int64 countWithLibrary(IRegularExpression& expression, const Lines& input) {
    int64 count = 0;
    for (const String& line : input.strings)
        count += expression.containsMatch(line) ? 1 : 0;
    return count;
}

int64 countWithPcre2(RawPattern& pattern, const Lines& input) {
    int64 count = 0;
    for (const auto& [start, length] : input.ranges)
        count += pattern.contains(input.text.data() + start, length) ? 1 : 0;
    return count;
}

// The line count of the peer, to compare the library's with.
int64 expectedCount(const Pattern& pattern) {
    RawPattern raw(pattern.text);
    return raw.valid() ? countWithPcre2(raw, lines()) : -1;
}

void Library(benchmark::State& state, const Pattern& pattern) {
    const Lines& input = lines();
    IRegularExpression* expression = CreateRegularExpression();
    if (!expression || expression->construct(String::fromUnits(pattern.text), 0) != kResultOk) {
        state.SkipWithError("pattern does not compile");
        safeRelease(expression);
        return;
    }
    int64 expected = expectedCount(pattern);
    if (countWithLibrary(*expression, input) != expected)
        state.SkipWithError("the library and PCRE2 count different lines");
    int64 count = 0;
    for (auto _ : state) {
        count = countWithLibrary(*expression, input);
        benchmark::DoNotOptimize(count);
    }
    state.counters["lines"] = double(count);
    state.SetBytesProcessed(int64(state.iterations()) * input.units * 2);
    expression->release();
}

void Pcre2(benchmark::State& state, const Pattern& pattern) {
    const Lines& input = lines();
    RawPattern raw(pattern.text);
    if (!raw.valid()) {
        state.SkipWithError("pattern does not compile");
        return;
    }
    int64 count = 0;
    for (auto _ : state) {
        count = countWithPcre2(raw, input);
        benchmark::DoNotOptimize(count);
    }
    state.counters["lines"] = double(count);
    state.SetBytesProcessed(int64(state.iterations()) * input.units * 2);
}

BENCHMARK_CAPTURE(Library, Email, kPatterns[0]);
BENCHMARK_CAPTURE(Pcre2, Email, kPatterns[0]);
BENCHMARK_CAPTURE(Library, Url, kPatterns[1]);
BENCHMARK_CAPTURE(Pcre2, Url, kPatterns[1]);
BENCHMARK_CAPTURE(Library, IPv4, kPatterns[2]);
BENCHMARK_CAPTURE(Pcre2, IPv4, kPatterns[2]);

}  // namespace
