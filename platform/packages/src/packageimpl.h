// The two kinds of package behind the handler.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/packages/package.h"

#include <vector>

namespace Quorix {

// A folder at the native path root (which exists); location is kept as given.
bool openFolderPackage(const IUrl& location, const std::string& root, IPackage** package, PackageError* error);
// A zip file at the native path; with create, a new empty one that replaces it when written.
bool openZipPackage(const IUrl& location, const std::string& path, bool create, IPackage** package,
                    PackageError* error);
bool openZipMemory(const void* data, int32 size, IPackage** package, PackageError* error);

// The listed member at index, for IPackage::getMemberName.
bool getListedMember(const std::vector<std::string>& members, int32 index, String& name);

// Sets the error, when there is one to fill, and answers false.
bool failPackage(PackageError* error, PackageError::Code code, const char* message,
                 const std::string& member = std::string(), int64 index = -1);

}  // namespace Quorix
