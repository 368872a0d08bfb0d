// Bytes compressed with zlib's compress2, as a peer or a fuzz target makes them.
#pragma once

#include <zlib.h>

#include <string>

namespace Quorix::Test {

inline std::string deflated(const std::string& bytes, int level = 5) {
    uLongf length = compressBound(uLong(bytes.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), level);
    out.resize(length);
    return out;
}

}  // namespace Quorix::Test
