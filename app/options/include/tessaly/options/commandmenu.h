// Small helpers of the option pages: a menu item for a command that opens a dialog, and an
// iterator for classes that have nothing to iterate.
#pragma once

#include "quorix/object/iterator.h"
#include "quorix/params/parammenu.h"

namespace Tessaly {

using namespace Quorix;

// A command as a menu shows it.
struct MenuCommand {
    CString category;
    CString name;
    String title;
};

// Appends the command with its title followed by "..." (it opens a dialog). The menu hands
// its commands to one handler: handler becomes it when the menu has none yet. The menu's
// answer: false when it is full.
bool addCommandMenuItem(IMenu& menu, const MenuCommand& command, ICommandHandler* handler);

// Walks nothing: an array iterator over an empty array that the process shares.
AutoPtr<Iterator> makeEmptyIterator();

}  // namespace Tessaly
