// BrowserExtender: the child of every browser through which outside code (plug-in objects and
// scripts implementing IBrowserExtension) adds entries to a node's context menu. The item
// models ask it after the browser's own entries and before the node's.
#pragma once

#include "quorix/browser/browsernode.h"
#include "quorix/component/component.h"

#include <vector>

namespace Quorix {

struct IBrowserExtension : IUnknown {
    QUORIX_DECLARE_IID(0x388B0BD0, 0x81C4, 0x4389, 0x95, 0x8C, 0x8B, 0x14, 0x36, 0xB0, 0x82, 0x54)

    virtual int32 extendBrowserNodeMenu(IBrowserNode* node, IContextMenu* menu, IContainer* nodes) = 0;

protected:
    ~IBrowserExtension() = default;
};

class BrowserExtender : public Component {
public:
    DECLARE_CLASS(BrowserExtender, Component)

    BrowserExtender();
    BrowserExtender(const BrowserExtender& other);
    ~BrowserExtender() override;

    // The extender shares the extension.
    void addExtension(IBrowserExtension* extension);
    int32 countExtensions() const { return int32(extensions.size()); }

    // Asks every extension; false (and nothing else happens) without extensions.
    bool extendMenu(BrowserNode* node, IContextMenu& menu, Container* nodes);

    // Lets go of the extensions, then terminates as a component.
    tresult terminate() override;

    // Set by script extensions while they run (the framework's shared script-call flag); when
    // a menu was extended by one, the scripting manager is asked to collect (argument 1)
    // through this hook, when a host installs one.
    static bool scriptCalled;
    static void (*collectScripts)(int32 argument);

private:
    std::vector<AutoPtr<IBrowserExtension>> extensions;
};

// A script object as an IBrowserExtension: calls the script's method "extendBrowserNodeMenu"
// with the node, the menu and the nodes, and answers its integer result (a floating result cut
// toward zero, anything else 0).
class BrowserExtensionStub : public Unknown, public IBrowserExtension {
public:
    explicit BrowserExtensionStub(IObject* scriptObject) : scriptObject(share(scriptObject)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)
    int32 extendBrowserNodeMenu(IBrowserNode* node, IContextMenu* menu, IContainer* nodes) override;

private:
    AutoPtr<IObject> scriptObject;
};

}  // namespace Quorix
