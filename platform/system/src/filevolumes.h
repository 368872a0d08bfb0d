// Volumes of native paths (internal to quorixsystem).
#pragma once

#include "service.h"

#include <string>

namespace Quorix::System {

// The volume that holds path (or its nearest existing folder above); false when none is found.
bool describeVolume(VolumeInfo& info, const std::string& path);

// The mount points of the user's volumes (pseudo file systems left out), one reference or null.
IFileIterator* listVolumes();

}  // namespace Quorix::System
