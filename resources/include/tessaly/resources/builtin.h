// The resources built into the program. Each is registered with the file system under its
// path (RegisterResource, quorix/system/system.h) before main runs, and read through a
// ResourceUrl of that path.
#pragma once

#include "quorix/base.h"

namespace Tessaly::Resources {

struct Entry {
    const char* path;           // relative to the resource folder, "/" between names
    const unsigned char* data;  // lives as long as the process
    Quorix::uint32 size;
};

// The built-in resources (count of them in count), in the order they were embedded.
const Entry* getBuiltIn(Quorix::int32& count);

}  // namespace Tessaly::Resources
