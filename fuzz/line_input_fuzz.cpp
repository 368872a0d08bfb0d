// Typed lines: any bytes, cut into reads where the input's first bytes say, become lines of at
// most LineInput::kMaxLine bytes of valid UTF-8, one report per line past the limit, and one
// end. The same bytes in one read give the same lines.
#include "fuzz_support.h"
#include "quorix/gui/lineinput.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

struct Lines : ILineReceiver {
    std::vector<std::string> log;
    int ends = 0;
    void onLine(const std::string& line) override { log.push_back(line); }
    void onLineDropped(size_t) override { log.push_back("\n(dropped)"); }
    void onInputEnd() override { ends++; }
};

// A well-formed UTF-8 text (what toValidUTF8 promises).
bool isValidUTF8(const std::string& text) {
    return LineInput::toValidUTF8(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 100000)
        return 0;
    const size_t step = size_t(data[0]) * 64 + data[1] + 1;  // the size of each read
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const size_t count = size - 2;

    Lines inPieces;
    auto pieces = adopt(new LineInput(-1, inPieces));
    for (size_t at = 0; at < count; at += step)
        pieces->take(bytes + at, std::min(step, count - at));
    pieces->takeEnd();

    Lines whole;
    auto once = adopt(new LineInput(-1, whole));
    once->take(bytes, count);
    once->takeEnd();

    FUZZ_CHECK(inPieces.ends == 1 && whole.ends == 1, "one end");
    FUZZ_CHECK(inPieces.log == whole.log, "the reads do not change the lines");
    for (const std::string& line : whole.log) {
        if (line == "\n(dropped)")
            continue;
        FUZZ_CHECK(line.find('\n') == std::string::npos, "a line holds no line end");
        FUZZ_CHECK(isValidUTF8(line), "a line is valid UTF-8");
        // U+FFFD takes three bytes for one: a line of kMaxLine input bytes may grow.
        FUZZ_CHECK(line.size() <= LineInput::kMaxLine * 3, "a line within the limit");
    }
    // The replaced text is valid and stable.
    const std::string raw(bytes, count);
    const std::string valid = LineInput::toValidUTF8(raw);
    FUZZ_CHECK(LineInput::toValidUTF8(valid) == valid, "valid text stays as it is");
    return 0;
}
