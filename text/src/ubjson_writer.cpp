// UBJSON writer: the members that are not inline.
#include "ubjson_writer.h"

namespace Quorix {

// The result of this last write is dropped; only an earlier flush can report a failure.
UBJsonWriter::~UBJsonWriter() {
    if (!broken && fill > 0)
        channel.write(buffer, fill);
}

bool UBJsonWriter::flush() {
    if (!broken && fill > 0)
        writeOut();
    return !broken;
}

bool UBJsonWriter::writeOut() {
    if (broken)
        return false;
    // After a short write part of the buffer is already out, so sending it again would repeat
    // bytes.
    if (fill > 0 && channel.write(buffer, fill) != fill) {
        broken = true;
        return false;
    }
    fill = 0;
    return true;
}

void UBJsonWriter::putSlow(const void* bytes, size_t length) {
    auto* p = static_cast<const char*>(bytes);
    while (length > 0 && !broken) {
        // With fill at 4000, 5000 bytes go in as 96, 4096 and 808, the last left buffered. A full
        // buffer gives n = 0 and is emptied below.
        size_t free = size_t(kOutputSize - fill);
        size_t n = length < free ? length : free;
        std::memcpy(buffer + fill, p, n);
        fill += int32(n);
        p += n;
        length -= n;
        if (fill == kOutputSize)
            writeOut();
    }
}

}  // namespace Quorix
