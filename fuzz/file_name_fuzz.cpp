// Reads arbitrary bytes as a name a user typed (UTF-8) and passes it through the legal-name
// rule of the file operations, as typed and as made valid. A legal name is one segment: a
// folder descended by it and ascended again is the folder itself, and it holds no "/".
#include "quorix/browser/fileoperation.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Quorix;

namespace {

void checkName(const String& name) {
    if (!isLegalFileName(name))
        return;
    const uchar* units = name.text();
    for (int32 i = 0; i < name.length(); i++)
        if (units[i] == '/' || units[i] == 0)
            std::abort();
    Url folder(String::fromASCII("file"), String(), String::fromASCII("/base/folder"), IUrl::kFolder);
    Url child(folder);
    child.descend(name, IUrl::kFile);
    String last;
    child.getName(last, true);
    if (last != name)
        std::abort();
    child.ascend();
    if (!child.isEqualUrl(folder, false))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    String name = String::fromUTF8(text.c_str(), int32(text.size()));
    checkName(name);
    GetFileUtilities()->makeValidFileName(name);
    checkName(name);
    return 0;
}
