// File name and stream helpers of the file utilities (internal to quorixsystem).
#pragma once

#include "service.h"

#include "quorix/istream.h"

namespace Quorix::System {

// Makes name usable as the name of one file on every system the framework runs on: control
// characters and \ / : * ? " < > | become "_", blanks at both ends and dots at the end go,
// and "." or ".." become empty. At most 255 characters are kept.
void makeValidFileName(String& name);

// Copies count bytes (all up to the end for a negative count) from source to destination;
// false when a read or a write fails or fewer bytes than asked for were there.
bool copyStreamBytes(IStream& destination, IStream& source, int64 count);

}  // namespace Quorix::System
