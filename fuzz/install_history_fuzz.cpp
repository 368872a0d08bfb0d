// Reads arbitrary bytes as an installation history document ("installhistory.xml"), then the
// document saved from it again: the reader creates only history entries, never crashes, and a
// saved history reads back to the same document.
#include "tessaly/webservice/manifest.h"
#include "quorix/memorystream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Tessaly::Install;

namespace {

std::string savedHistory(const History& history) {
    MemoryStream stream;
    if (!history.save(static_cast<IStream&>(stream)))
        std::abort();
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    auto history = adopt(new History);
    MemoryStream input(data, int32(size));
    if (!history->load(static_cast<IStream&>(input)))
        return 0;
    const std::string first = savedHistory(*history);
    auto again = adopt(new History);
    MemoryStream stream(first.data(), int32(first.size()));
    if (!again->load(static_cast<IStream&>(stream)))
        std::abort();
    const std::string second = savedHistory(*again);
    if (second != first) {
        std::fprintf(stderr, "saved:\n%s\nsaved again:\n%s\n", first.c_str(), second.c_str());
        std::abort();
    }
    return 0;
}
