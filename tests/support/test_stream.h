// A memory stream with limits, for the tests of readers and writers on byte streams.
#pragma once

#include "quorix/memorystream.h"

#include <algorithm>
#include <string>

namespace Quorix::Test {

// The bytes of a memory stream.
inline std::string bytesOf(IMemoryStream& stream) {
    const auto* bytes = static_cast<const char*>(stream.getMemoryAddress());
    return bytes ? std::string(bytes, size_t(stream.getSize())) : std::string();
}

// A memory stream that can refuse to seek, hands out at most readChunk bytes per read and
// takes at most writeChunk bytes per write and room bytes in all.
class TestStream : public MemoryStream {
public:
    explicit TestStream(const std::string& content = std::string()) {
        if (!content.empty()) {
            MemoryStream::write(content.data(), int32(content.size()));
            seek(0, kSeekSet);
        }
    }

    bool isSeekable() override { return seekable; }
    int32 read(void* buffer, int32 size) override {
        return MemoryStream::read(buffer, std::min(size, readChunk));
    }
    int32 write(const void* data, int32 size) override {
        int32 n = std::min(std::min(size, writeChunk), room);
        room -= n;
        return n > 0 ? MemoryStream::write(data, n) : 0;
    }

    // The bytes written so far.
    std::string content() { return bytesOf(*this); }

    bool seekable = true;
    int32 readChunk = 1 << 30;
    int32 writeChunk = 1 << 30;
    int32 room = 1 << 30;
};

}  // namespace Quorix::Test
