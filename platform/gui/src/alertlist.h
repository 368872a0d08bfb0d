// The alerts of the library that wait for their answer, for the alert service.
#pragma once

#include "quorix/gui/alert.h"

namespace Quorix::Gui {

// The alert shown last of those still running, or null (no reference).
IAlert* currentShownAlert();

}  // namespace Quorix::Gui
