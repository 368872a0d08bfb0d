// Names under which objects keep their secrets in the key store.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

// Leaves a name that is set; else makes prefix + 32 random hex digits. False when the random
// generator fails.
bool ensureKeyName(MutableCString& name, const char* prefix);

}  // namespace Quorix
