// Resources built into the program: blocks registered by path, read in place; tests may point
// every look-up at the files of a folder instead.
#include "resources.h"

#include "filestreams.h"

#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "quorix/system/filestream.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace Quorix::System {
namespace {

struct Block {
    const void* data = nullptr;
    int32 size = 0;
};

struct Registry {
    std::mutex lock;
    std::map<std::string, Block> blocks;
    std::string folder;  // empty: the registered blocks
};

Registry& registry() {
    // Lives to the end of the process: streams may still read blocks while it shuts down.
    static Registry* theRegistry = new Registry;
    return *theRegistry;
}

// A relative path of plain names: no empty segment, no "." or "..", no "\" and no control
// character, so that it never leaves the folder it is looked up in.
bool isResourcePath(const std::string& path) {
    if (path.empty())
        return false;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        for (unsigned char c : segment)
            if (c < 0x20 || c == 0x7F || c == '\\')
                return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// The resource path of url, or "" when url names no resource of this program: the host is
// empty or the program's module identifier.
std::string resourcePath(const IUrl& url) {
    if (!isResourceUrl(url))
        return std::string();
    const String& host = url.getHostName();
    if (!host.isEmpty()) {
        String program;
        if (GetModuleIdentifier(program, nullptr) != kResultOk || host.compare(program, 0) != 0)
            return std::string();
    }
    std::string path = toUTF8(url.getPath());
    return isResourcePath(path) ? path : std::string();
}

}  // namespace

bool isResourceUrl(const IUrl& url) {
    static const String& resource = GetConstantString("resource");
    return url.getProtocol() == resource;
}

bool resourceExists(const IUrl& url) {
    const std::string path = resourcePath(url);
    if (path.empty())
        return false;
    Registry& resources = registry();
    std::string file;
    {
        std::lock_guard<std::mutex> guard(resources.lock);
        if (resources.folder.empty())
            return resources.blocks.count(path) != 0;
        file = resources.folder + "/" + path;
    }
    struct stat info;
    return ::stat(file.c_str(), &info) == 0;
}

IStream* openResource(const IUrl& url, int32 mode) {
    if (mode != FileMode::kRead)
        return nullptr;
    const std::string path = resourcePath(url);
    if (path.empty())
        return nullptr;
    Registry& resources = registry();
    Block block;
    std::string file;
    {
        std::lock_guard<std::mutex> guard(resources.lock);
        if (resources.folder.empty()) {
            auto found = resources.blocks.find(path);
            if (found == resources.blocks.end())
                return nullptr;
            block = found->second;
        } else {
            file = resources.folder + "/" + path;
        }
    }
    if (!file.empty())
        return openFile(file, FileMode::kRead, 0);
    return static_cast<IStream*>(new (std::nothrow) MemoryStream(block.data, block.size));
}

}  // namespace Quorix::System

using namespace Quorix;

tresult RegisterResource(const char* path, const void* data, uint32 size) {
    if (!path || !System::isResourcePath(path) || (!data && size != 0) || size > uint32(0x7FFFFFFF))
        return kInvalidArgument;
    System::Registry& resources = System::registry();
    std::lock_guard<std::mutex> guard(resources.lock);
    if (data)
        resources.blocks[path] = System::Block{data, int32(size)};
    else
        resources.blocks.erase(path);
    return kResultOk;
}

void SetResourceFolder(const char* path) {
    System::Registry& resources = System::registry();
    std::lock_guard<std::mutex> guard(resources.lock);
    resources.folder = path ? path : "";
    while (resources.folder.size() > 1 && resources.folder.back() == '/')
        resources.folder.pop_back();
}
