// The DAW client roots made from now on get the show component "Show".
#include "tessaly/daw/dawclient.h"
#include "quorix/discovery/serverdescription.h"
#include "tessaly/show/showcomponent.h"
#include "tessaly/show/showperformance.h"
#include "tessaly/views/lyrics/lyricssetup.h"

namespace Tessaly {

namespace {

constexpr float kClientLyricsFontSize = 30.0f;

AutoPtr<Component> makeShowComponent() {
    return adopt<Component>(new ShowComponent);
}

// The performance page's tree; its state is kept per song of the host's persistent id. Its
// lyrics start at the size the client's pages use.
AutoPtr<Component> makeShowUIComponent(DAWClientComponent& root) {
    auto made = adopt(new ShowUIComponent(&root, [&root] {
        ServerDescription* description = root.getDescription();
        return description ? description->getPersistentId() : String();
    }));
    if (LyricsDisplaySetup* setup = made->getLyricsDisplaySetup())
        setup->setDisplayFontSize(kClientLyricsFontSize);
    return AutoPtr<Component>(std::move(made));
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
