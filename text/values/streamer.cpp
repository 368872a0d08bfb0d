// Streamer: fixed-size values through a stream, in either byte order.
#include "quorix/memorystream.h"

#include <cstring>

namespace Quorix {

// Passes bytes on to the stream and answers -1 when there is none. writeDouble reverses a copy of
// the value's bytes if byteSwap is set, and a short write counts as failure.
int32 Streamer::read(void* buffer, int32 count) {
    return stream ? stream->read(buffer, count) : -1;
}

int32 Streamer::write(const void* data, int32 count) {
    return stream ? stream->write(data, count) : -1;
}

bool Streamer::writeDouble(double value) {
    uint8 bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    if (byteSwap) {
        for (int i = 0; i < 4; i++) {
            const uint8 b = bytes[i];
            bytes[i] = bytes[7 - i];
            bytes[7 - i] = b;
        }
    }
    return write(bytes, 8) == 8;
}

}  // namespace Quorix
