// The DAW client roots made from now on get the show component "Show".
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/showcomponent.h"

namespace Tessaly {

namespace {

AutoPtr<Component> makeShowComponent() {
    return adopt<Component>(new ShowComponent);
}

struct ShowMakerRegistration {
    ShowMakerRegistration() {
        DAWClientParts parts = DAWClientComponent::getParts();
        parts.makeShow = &makeShowComponent;
        DAWClientComponent::setParts(parts);
    }
} showMakerRegistration;

}  // namespace

}  // namespace Tessaly
