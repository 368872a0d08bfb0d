// Helpers of the crypto object tests.
#pragma once

#include "quorix/crypto/material.h"
#include "quorix/security/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace Quorix::Testing {

inline std::string bytesOf(const Material& material) {
    return std::string(reinterpret_cast<const char*>(material.getData()), material.getSize());
}

inline std::string contentOf(MemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), stream.getSize());
}

inline void setBytes(Material& material, const std::string& bytes) {
    material.assign(bytes.data(), static_cast<uint32>(bytes.size()));
}

// count random bytes: keys are made at run time.
inline std::string randomBytes(uint32 count) {
    std::string out(count, '\0');
    EXPECT_EQ(GetCryptoService().randomBytes(out.data(), count), kResultOk);
    return out;
}

}  // namespace Quorix::Testing
