// Checks for names and paths that come from outside (scripts, stored documents, archive
// members) before they are turned into locations: a plain name never leaves its folder, a
// contained path never leaves the folder it is taken in. Every check is built on
// Url::isPlainName for one segment.
#pragma once

#include "quorix/strings.h"

namespace Quorix::PathCheck {

// One plain name: not empty, not "." or "..", without "/" or "\", not beginning with a
// drive ("C:").
bool isPlainName(const String& name);

// A relative path below the folder it is taken in: not empty, does not begin with "/" or
// "\" or a drive ("C:"), and every segment between "/" or "\" is a plain name. Empty
// segments ("a//b", a trailing "/" of a folder) are allowed.
bool isContainedPath(const String& path);

// A path of any kind (absolute or relative) without a "." or ".." segment between "/" or
// "\" separators.
bool hasNoDotSegments(const String& path);

}  // namespace Quorix::PathCheck
