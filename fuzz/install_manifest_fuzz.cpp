// Reads arbitrary bytes as a base64 installation manifest, then the document saved from it
// again: the reader creates only manifest items, never crashes, a saved manifest reads back to
// the same document (as does its clone), and its files describe themselves with a size of whole
// bytes.
#include "tessaly/webservice/manifest.h"
#include "quorix/memorystream.h"

#include <cstdlib>
#include <string>

using namespace Tessaly::Install;

namespace {

std::string saved(const Manifest& manifest) {
    MemoryStream stream;
    if (!manifest.save(static_cast<IStream&>(stream)))
        std::abort();
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    auto manifest = adopt(new Manifest);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!manifest->fromBase64(String::fromASCII(text.c_str())))
        return 0;
    const std::string first = saved(*manifest);
    auto again = adopt(new Manifest);
    MemoryStream stream(first.data(), int32(first.size()));
    if (!again->load(static_cast<IStream&>(stream)) || saved(*again) != first)
        std::abort();
    // A clone is the same manifest; the files describe themselves.
    auto copy = adopt(static_cast<Manifest*>(manifest->clone()));
    if (saved(*copy) != first)
        std::abort();
    for (const auto& item : copy->files) {
        auto descriptor = adopt(queryInterfaceOf<IFileDescriptor>(item->asUnknown()));
        if (!descriptor)
            std::abort();
        int64 bytes = 0;
        FileType type;
        String text;
        if (descriptor->getFileSize(bytes) && bytes <= 0)
            std::abort();
        descriptor->getFileType(type);
        descriptor->getTitle(text);
    }
    return 0;
}
