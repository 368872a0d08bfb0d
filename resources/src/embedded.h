// The table that embed.cmake generates.
#pragma once

#include "tessaly/resources/builtin.h"

namespace Tessaly::Resources {

extern const Entry kEmbedded[];
extern const Quorix::int32 kEmbeddedCount;

}  // namespace Tessaly::Resources
