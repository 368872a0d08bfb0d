// Opens arbitrary bytes as a zip package and extracts it with a size cap of 1 MiB. The
// extraction makes nothing but its one target folder (all members or none): no zip-slip name,
// huge member or duplicate leaves anything else in the folder around it.
#include "quorix/packages/package.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Quorix;
namespace fs = std::filesystem;

namespace {

const std::string& workFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/quorix-fuzz-extract-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/inside";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    AutoPtr<IPackage> package;
    PackageError error;
    if (!GetPackageHandler()->openMemoryPackage(data, int32(size), package.receive(), &error))
        return 0;
    const std::string& folder = workFolder();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    const std::string target = folder + "/out";
    const int32 count = extractPackage(*package, target, 1 << 20, &error);
    // Around the target there is nothing; outside the work folder nothing was made.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "out" || count < 0)
            std::abort();
    for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
        if (entry.path().filename() != "inside")
            std::abort();
    if (count >= 0)
        for (const auto& entry : fs::recursive_directory_iterator(target))
            if (entry.is_symlink())
                std::abort();
    fs::remove_all(folder, ignored);
    return 0;
}
