// A folder of its own under /tmp (or another parent folder: /dev/shm for a second volume) for
// one test (or benchmark run), removed with everything in it at the end of its scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Quorix::Test {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const char* prefix = "quorix-test", const char* parent = "/tmp") {
        std::string pattern = std::string(parent) + "/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string path;  // empty when the folder could not be made
};

}  // namespace Quorix::Test
