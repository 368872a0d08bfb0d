// Files, modules and the system: existence tests, the built-in file types, images of
// loaded modules, locations and local time.
#include "service.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace Quorix::System {

std::string toUTF8(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    return std::string(converted.text());
}

namespace {

class FileSystem : public StaticService<IFileSystem> {
public:
    bool fileExists(const String& nativePath) override {
        std::string path = toUTF8(nativePath);
        struct stat info;
        return !path.empty() && ::stat(path.c_str(), &info) == 0;
    }
    bool isCaseSensitive() override { return true; }
};

const FileTypeInfo kBuiltInTypes[IFileTypeRegistry::kNumBuiltInTypes] = {
    {"Folder", "", ""},
    {"All Files", "*", ""},
    {"XML File", "xml", "text/xml"},
    {"HTML File", "html", "text/html"},
    {"JSON File", "json", "application/json"},
    {"ZIP Archive", "zip", "application/zip"},
    {"PNG Image", "png", "image/png"},
    {"JPEG Image", "jpg", "image/jpeg"},
    {"PDF Document", "pdf", "application/pdf"},
    {"Log File", "log", "text/plain"},
    {"Configuration File", "ini", "text/plain"},
    {"CSV File", "csv", "text/csv"},
    {"Text File", "txt", "text/plain"},
};

bool equalsIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

class FileTypeRegistry : public StaticService<IFileTypeRegistry> {
public:
    const FileTypeInfo* getBuiltInFileType(int32 number) override {
        return number >= 0 && number < kNumBuiltInTypes ? &kBuiltInTypes[number] : nullptr;
    }
    const FileTypeInfo* findFileTypeByExtension(const String& extension) override {
        std::string text = toUTF8(extension);
        if (text.empty())
            return nullptr;
        for (const FileTypeInfo& type : kBuiltInTypes)
            if (type.extension[0] && equalsIgnoringAsciiCase(text, type.extension))
                return &type;
        return nullptr;
    }
};

class FileUtilities : public StaticService<IFileUtilities> {};
class FileManager : public StaticService<IFileManager> {};

class ExecutableImage : public StaticService<IExecutableImage> {
public:
    explicit ExecutableImage(std::string path) : path(std::move(path)) {}
    bool getPath(String& out) override {
        if (path.empty())
            return false;
        out = String::fromUTF8(path.c_str());
        return true;
    }
    const std::string& getPathText() const { return path; }

private:
    std::string path;
};

std::string mainImagePath() {
    char buffer[4096];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

// The file of the loaded object that contains address; "" for the main program.
struct ModuleSearch {
    uintptr_t address = 0;
    bool found = false;
    bool isMain = false;
    std::string path;
};

int findModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address >= start && search->address < start + segment.p_memsz) {
            search->found = true;
            search->isMain = info->dlpi_name == nullptr || info->dlpi_name[0] == 0;
            if (!search->isMain)
                search->path = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

class ExecutableLoader : public StaticService<IExecutableLoader> {
public:
    IExecutableImage* getMainImage() override {
        std::lock_guard<std::mutex> guard(lock);
        return mainImageLocked();
    }

    IExecutableImage* getImage(ModuleRef module) override {
        if (!module)
            return getMainImage();
        ModuleSearch search;
        search.address = reinterpret_cast<uintptr_t>(module);
        dl_iterate_phdr(findModule, &search);
        if (!search.found)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        if (search.isMain)
            return mainImageLocked();
        char resolved[PATH_MAX];
        if (::realpath(search.path.c_str(), resolved))
            search.path = resolved;
        auto found = images.find(search.path);
        if (found == images.end())
            found = images.emplace(search.path, new ExecutableImage(search.path)).first;
        return found->second;
    }

private:
    std::mutex lock;
    ExecutableImage* mainImage = nullptr;
    std::map<std::string, ExecutableImage*> images;  // kept for the whole run

    ExecutableImage* mainImageLocked() {
        if (!mainImage)
            mainImage = new ExecutableImage(mainImagePath());
        return mainImage;
    }
};

// Makes the folder and its missing parents.
bool makeFolders(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string appsFolder() {
    const char* overridden = std::getenv("TESSALY_APPS_DIR");
    if (overridden && overridden[0])
        return overridden;
    std::string data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')  // relative values are to be ignored
        data = xdg;
    else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0])
            return std::string();
        data = std::string(home) + "/.local/share";
    }
    return data + "/Tessaly Remote";
}

class SystemService : public StaticService<ISystem> {
public:
    bool getLocation(String& path, uint32 location) override {
        if (location != kAppsLocation)
            return false;
        std::string folder = appsFolder();
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.empty() || !makeFolders(folder))
            return false;
        path = String::fromUTF8(folder.c_str());
        return true;
    }

    void getLocalTime(DateTime& time) override {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t seconds = system_clock::to_time_t(now);
        auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local{};
        localtime_r(&seconds, &local);
        time.year = local.tm_year + 1900;
        time.month = local.tm_mon + 1;
        time.day = local.tm_mday;
        time.hour = local.tm_hour;
        time.minute = local.tm_min;
        time.second = local.tm_sec;
        time.millisecond = static_cast<int32>(milliseconds < 0 ? milliseconds + 1000 : milliseconds);
    }
};

ExecutableLoader& loader() {
    static ExecutableLoader* theLoader = new ExecutableLoader;
    return *theLoader;
}

}  // namespace
}  // namespace Quorix::System

using namespace Quorix;

IFileSystem* GetFileSystem() {
    static System::FileSystem* service = new System::FileSystem;
    return service;
}

IFileTypeRegistry* GetFileTypeRegistry() {
    static System::FileTypeRegistry* service = new System::FileTypeRegistry;
    return service;
}

IFileUtilities* GetFileUtilities() {
    static System::FileUtilities* service = new System::FileUtilities;
    return service;
}

IFileManager* GetFileManager() {
    static System::FileManager* service = new System::FileManager;
    return service;
}

IExecutableLoader* GetExecutableLoader() {
    return &System::loader();
}

tresult GetModuleIdentifier(String& text, ModuleRef module) {
    IExecutableImage* image = System::loader().getImage(module);
    String path;
    if (!image || !image->getPath(path))
        return kResultFailed;
    std::string file = System::toUTF8(path);
    size_t slash = file.find_last_of('/');
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    size_t dot = file.find_last_of('.');
    // "libfoo.so.1" and "foo.so" both give their stem; a leading dot is part of the name.
    size_t so = file.find(".so");
    if (so != std::string::npos && so > 0)
        file.erase(so);
    else if (dot != std::string::npos && dot > 0)
        file.erase(dot);
    text = String::fromUTF8(file.c_str());
    return kResultOk;
}

ISystem* GetSystem() {
    static System::SystemService* service = new System::SystemService;
    return service;
}
