// Percent-encoding and decoding of a 1 MB text, next to libcurl.
//
// UrlEncoderEncode: UrlEncoder::encodeCString in the standard mode (letters, digits and
//   "-._~" kept) from the zero-terminated bytes into a MutableCString.
// CurlEscape: curl_easy_escape of the same bytes (the same kept set) into a new block,
//   freed with curl_free.
// UrlEncoderDecode: UrlEncoder::decodeCString of the encoded text into a MutableCString.
// CurlUnescape: curl_easy_unescape of the same text into a new block, freed with curl_free.
// The input holds no "+" and no zero bytes, so both sides decode it to the same bytes.
// Throughput counts the bytes read.
#include "quorix/object/urlencoder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <string>

using namespace Quorix;

namespace {

constexpr size_t kTextSize = 1 << 20;

// Mostly words with blanks and marks, a few accented letters: what query values hold.
const std::string& plainText() {
    static const std::string text = [] {
        static const char* const words[] = {"Tessaly", "Remote", "preset", "Grand Piano", "m\xC3\xBCller",
                                            "a/b?c", "level=3", "stereo-out_2", "caf\xC3\xA9", "~home"};
        std::string result;
        for (size_t i = 0; result.size() < kTextSize; i++) {
            result += words[(i * 7) % std::size(words)];
            result += i % 5 == 0 ? "&" : " ";
        }
        result.resize(kTextSize);
        return result;
    }();
    return text;
}

const std::string& escapedText() {
    static const std::string text = [] {
        MutableCString out;
        UrlEncoder().encodeCString(out, plainText().c_str());
        return std::string(out.text());
    }();
    return text;
}

class Curl {
public:
    Curl() : handle(curl_easy_init()) {}
    ~Curl() { curl_easy_cleanup(handle); }
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;
    CURL* handle;
};

void runEncoder(benchmark::State& state, const std::string& text,
                void (UrlEncoder::*operation)(MutableCString&, const char*) const) {
    UrlEncoder encoder;
    for (auto _ : state) {
        MutableCString out;
        (encoder.*operation)(out, text.c_str());
        benchmark::DoNotOptimize(out.text());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

template <class Operation>
void runCurl(benchmark::State& state, const std::string& text, Operation operation) {
    Curl curl;
    for (auto _ : state) {
        char* out = operation(curl.handle, text.c_str(), int(text.size()));
        benchmark::DoNotOptimize(out);
        curl_free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void UrlEncoderEncode(benchmark::State& state) {
    runEncoder(state, plainText(), &UrlEncoder::encodeCString);
}

void CurlEscape(benchmark::State& state) {
    runCurl(state, plainText(), curl_easy_escape);
}

void UrlEncoderDecode(benchmark::State& state) {
    runEncoder(state, escapedText(), &UrlEncoder::decodeCString);
}

void CurlUnescape(benchmark::State& state) {
    runCurl(state, escapedText(), [](CURL* handle, const char* text, int length) {
        int outLength = 0;
        return curl_easy_unescape(handle, text, length, &outLength);
    });
}

}  // namespace

BENCHMARK(UrlEncoderEncode);
BENCHMARK(CurlEscape);
BENCHMARK(UrlEncoderDecode);
BENCHMARK(CurlUnescape);
