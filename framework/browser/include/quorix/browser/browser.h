// Browser: the browsing component. It owns a tree of browser nodes and shows it in a tree view
// of folders beside a list view of one folder's contents.
#pragma once

#include "quorix/browser/browsernode.h"
#include "quorix/component/component.h"

namespace Quorix {

class Browser : public Component {
public:
    DECLARE_CLASS(Browser, Component)

    explicit Browser(const String& name = String(), const String& title = String());
    Browser(const Browser& other);
    ~Browser() override;

    // The browser's own root, made on first use (titled with the title, else the name).
    virtual BrowserNode* getRootNode();
    // Has both views draw the node again.
    void updateNode(BrowserNode* node);

protected:
    AutoPtr<RootNode> ownRoot;
};

}  // namespace Quorix
