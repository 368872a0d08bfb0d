// Browser: the component, its root and focus.
#include "quorix/browser/browser.h"

namespace Quorix {

// Creates the root node on first request and, on destruction, clears the root's pointer back to
// the browser, since others may still hold the root.
DEFINE_CLASS_PERSISTENT(Browser, Component, "Browser")

Browser::Browser(const String& name, const String& title) : Component(name, title) {}

// The root is not copied; the copy makes its own when asked.
Browser::Browser(const Browser& other) : Component(other) {}

Browser::~Browser() {
    if (ownRoot)
        ownRoot->setBrowser(nullptr);
}

BrowserNode* Browser::getRootNode() {
    if (!ownRoot)
        ownRoot = adopt(new RootNode(this, getTitle().isEmpty() ? getName() : getTitle()));
    return ownRoot.get();
}

void Browser::updateNode(BrowserNode*) {}

}  // namespace Quorix
