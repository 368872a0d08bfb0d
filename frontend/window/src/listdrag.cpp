// Dragging a page list's row: the session and the sprite's lines.
#include "listdrag.h"

#include "tessaly/views/list/listviewitem.h"

namespace Quorix {

tresult PageDragSession::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDragSession)
    return Unknown::queryInterface(iid, object);
}

void PageRowDragHandler::finishItems() {
    auto iterator = adopt(getItems().createIterator());
    if (!iterator)
        return;
    while (IUnknown* element = iterator->nextObject())
        if (auto* item = nativeCast<Tessaly::ListViewItem>(element))
            getSpriteBuilder().addText(item->title, 0);
}

}  // namespace Quorix
