// NodeSorter: tells a sorted folder into which of its virtual sort folders a node goes. Each
// kind of browser content derives its own sorter; the folder holds one and asks it for every
// node it places.
#pragma once

#include "quorix/browser/browsernode.h"
#include "quorix/component/component.h"

namespace Quorix {

class NodeSorter : public Object {
public:
    DECLARE_CLASS_ABSTRACT(NodeSorter, Object)

    // False when the node is none this sorter sorts: the folder keeps it directly below
    // itself. True with the node's sort path written into path (segments separated by
    // getSeparator); an empty path also places the node directly below the folder.
    virtual bool getSortPath(String& path, BrowserNode* node) = 0;
    // "/".
    virtual String getSeparator();
};

// Registered by name for forms that name it; nothing here makes one.
class NodeSorterComponent : public Component {
public:
    DECLARE_CLASS(NodeSorterComponent, Component)
    using Component::Component;
};

}  // namespace Quorix
