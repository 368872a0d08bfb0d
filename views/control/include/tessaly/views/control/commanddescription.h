// A command with the title that menus and the command bar show.
#pragma once

#include "quorix/strings.h"

namespace Tessaly {

struct CommandDescription {
    Quorix::MutableCString category;
    Quorix::MutableCString name;
    Quorix::String title;

    CommandDescription(const Quorix::CString& category, const Quorix::CString& name,
                       const Quorix::String& title)
        : category(category), name(name), title(title) {}
};

}  // namespace Tessaly
