// The Url of a path of the machine's file system.
#pragma once

#include "quorix/object/url.h"

#include <filesystem>

namespace Quorix::Test {

inline Url nativeUrl(const std::filesystem::path& path, int32 type = IUrl::kFile) {
    Url url;
    url.fromPosixPath(path.c_str(), type);
    return url;
}

}  // namespace Quorix::Test
