// File streams, folder listings and folder creation on native paths (internal to quorixsystem;
// the file system turns Urls into these paths).
#pragma once

#include "service.h"

#include "quorix/istream.h"

#include <string>

namespace Quorix::System {

// The stream of the file at path with one reference, or null. mode is one of FileMode's,
// flags those of IFileSystem::openStream.
IStream* openFile(const std::string& path, int32 mode, int32 flags);

// The entries of the folder at path (whose Url is folder), or null when it cannot be read.
IFileIterator* listFolder(const IUrl& folder, const std::string& path, int32 mode);

// Makes the folder and every missing folder above it with the permissions (less the process's
// mask); true when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned permissions = 0777);

// Renames from over to in one step (an existing to is replaced), then makes the change of the
// folder durable. Both must lie on one file system.
bool replaceEntry(const std::string& from, const std::string& to);

}  // namespace Quorix::System
