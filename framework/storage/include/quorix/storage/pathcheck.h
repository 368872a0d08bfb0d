// Checks for names and paths that come from outside (scripts, stored documents, archive
// members) before they are turned into locations: a plain name never leaves its folder, a
// location without dot segments is the place it names. Member paths inside packages are
// normalised and checked by the package handler (normalizeMemberName).
#pragma once

#include "quorix/strings.h"

namespace Quorix::PathCheck {

// One plain name: not empty, not "." or "..", without "/" or "\", not beginning with a
// drive ("C:").
bool isPlainName(const String& name);

// A path of any kind (absolute or relative) without a "." or ".." segment between "/" or
// "\" separators.
bool hasNoDotSegments(const String& path);

}  // namespace Quorix::PathCheck
