// Byte streams over files of the native file system, for the storage classes until the
// system library offers its own file streams.
#pragma once

#include "quorix/istream.h"
#include "quorix/strings.h"

namespace Quorix {

enum class FileOpenMode {
    kRead,   // an existing file, for reading
    kCreate  // created or emptied, for writing
};

// The stream of the file at the native path (UTF-16, '/' separated) with one reference, or
// null when the file cannot be opened. Closing happens with the last release.
IStream* openFileStream(const String& path, FileOpenMode mode);

}  // namespace Quorix
