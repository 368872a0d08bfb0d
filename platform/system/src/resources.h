// Resources built into the program (internal to quorixsystem; the file system serves
// "resource" Urls through these).
#pragma once

#include "service.h"

#include "quorix/istream.h"

namespace Quorix::System {

// The protocol is "resource".
bool isResourceUrl(const IUrl& url);
// The resource exists (a registered block, or the file in the test folder).
bool resourceExists(const IUrl& url);
// The resource for reading with one reference, or null (unknown, malformed path or host,
// or a writing mode). A registered block is read in place by a memory stream.
IStream* openResource(const IUrl& url, int32 mode);

}  // namespace Quorix::System
