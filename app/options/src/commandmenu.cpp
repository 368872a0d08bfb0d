// Command menu items and the empty iterator.
#include "tessaly/options/commandmenu.h"

namespace Tessaly {

// Adds a command entry with an ellipsis after its title to a given menu, installs the handler only
// where the menu has none yet, and supplies an iterator over no objects.
bool addCommandMenuItem(IMenu& menu, const MenuCommand& command, ICommandHandler* handler) {
    MenuItem item;
    item.title = command.title;
    item.title.appendASCII("...");
    item.category = command.category;
    item.name = command.name;
    if (handler && !menu.getHandler())
        menu.setHandler(handler);
    return menu.addItem(item);
}

AutoPtr<Iterator> makeEmptyIterator() {
    static const Vector<Object*> nothing;
    return adopt<Iterator>(new ObjectArrayIterator(nothing));
}

}  // namespace Tessaly
