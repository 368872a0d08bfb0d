// Byte streams over files of the native file system, for the storage classes until the
// system library offers its own file streams.
#pragma once

#include "quorix/istream.h"
#include "quorix/system/location.h"

namespace Quorix {

enum class FileOpenMode {
    kRead,   // an existing file, for reading
    kCreate  // created or emptied, for writing
};

// The stream of the file at a native ("file") Url with one reference, or null when the
// file cannot be opened (or the Url is no native one). Closing happens with the last
// release. With ownerOnly a created file is readable and writable by its owner only, also
// when it existed before.
IStream* openFileStream(const IUrl& url, FileOpenMode mode, bool ownerOnly = false);

}  // namespace Quorix
