// The browser extender and the script stub of IBrowserExtension.
#include "quorix/browser/browserextender.h"

#include "quorix/gui/contextmenu.h"
#include "quorix/object/iterator.h"
#include "quorix/object/objectlist.h"

namespace Quorix {

DEFINE_CLASS(BrowserExtender, Component)

bool BrowserExtender::scriptCalled = false;
// Optional hook. If set, extendMenu calls it after a run in which a script stub took part.
void (*BrowserExtender::collectScripts)(int32 argument) = nullptr;

BrowserExtender::BrowserExtender() : Component(String::fromASCII("BrowserExtender")) {}

BrowserExtender::BrowserExtender(const BrowserExtender& other) : Component(other) {}

BrowserExtender::~BrowserExtender() = default;

// Takes its own reference, which is held until the list is cleared. Null is ignored.
void BrowserExtender::addExtension(IBrowserExtension* extension) {
    if (extension)
        extensions.push_back(share(extension));
}

// Passes the node, the menu and the selected nodes to the extensions in the order they were added.
// True means that extensions were asked, not that one of them added an item.
bool BrowserExtender::extendMenu(BrowserNode* node, IContextMenu& menu, Container* nodes) {
    if (extensions.empty() || !node)
        return false;
    auto list = adopt(new UnknownList);
    // Without nodes the extensions receive an empty list, not null.
    if (nodes)
        if (auto iterator = adopt(nodes->newIterator()))
            while (Object* object = iterator->next())
                list->add(object->asObject(), true);
    // The flag is static and shared with the stubs, so a value left by an earlier menu has to be
    // cleared first.
    scriptCalled = false;
    // A copy: an extension may add or remove extensions while it runs.
    const std::vector<AutoPtr<IBrowserExtension>> current = extensions;
    for (const auto& extension : current)
        extension->extendBrowserNodeMenu(node->asBrowserNode(), &menu, static_cast<IUnknownList*>(list.get()));
    if (scriptCalled && collectScripts)
        collectScripts(1);
    return true;
}

tresult BrowserExtender::terminate() {
    extensions.clear();
    return Component::terminate();
}

tresult BrowserExtensionStub::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IBrowserExtension)
    return Unknown::queryInterface(iid, object);
}

int32 BrowserExtensionStub::extendBrowserNodeMenu(IBrowserNode* node, IContextMenu* menu, IContainer* nodes) {
    // Raised before the script object is tested, so a stub without one also makes extendMenu call
    // the hook.
    BrowserExtender::scriptCalled = true;
    if (!scriptObject)
        return 0;
    Variant result;
    Message call("extendBrowserNodeMenu", Variant(static_cast<IUnknown*>(node)), Variant(static_cast<IUnknown*>(menu)),
                 Variant(static_cast<IUnknown*>(nodes)));
    // A failed call and a result that is neither integer nor float both give 0; a float of 2.7
    // gives 2.
    if (!scriptObject->invokeMethod(result, call))
        return 0;
    if (result.isInt())
        return result.asInt();
    if (result.isFloat())
        return result.asInt();  // cut toward zero, bounded to 32 bits
    return 0;
}

}  // namespace Quorix
