// The DAW client roots made from now on get the show component "Show".
#include "tessaly/daw/dawclient.h"
#include "quorix/discovery/serverdescription.h"
#include "tessaly/show/showcomponent.h"
#include "tessaly/show/showperformance.h"

namespace Tessaly {

namespace {

AutoPtr<Component> makeShowComponent() {
    return adopt<Component>(new ShowComponent);
}

// The performance page's tree; its state is kept per song of the host's persistent id.
AutoPtr<Component> makeShowUIComponent(DAWClientComponent& root) {
    return adopt<Component>(new ShowUIComponent(&root, [&root] {
        ServerDescription* description = root.getDescription();
        return description ? description->getPersistentId() : String();
    }));
}

struct ShowMakerRegistration {
    ShowMakerRegistration() {
        DAWClientParts parts = DAWClientComponent::getParts();
        parts.makeShow = &makeShowComponent;
        parts.makeShowUI = &makeShowUIComponent;
        DAWClientComponent::setParts(parts);
    }
} showMakerRegistration;

}  // namespace

}  // namespace Tessaly
