// ShowComponent: the DAW client's local child "Show". It switches the client's workspace
// "DAWClient" between its perspectives "DAWClient" and "DAWShowPerformance" (the show's
// performance screen): its toggle "performanceMode" (tag 100) selects the perspective when the
// user sets it, and is written after the component switched by itself. It leaves the
// performance screen when the host's document ("document/type") is no show, selects it again
// for a new show, and brings the mixer up in place of an open lyrics window. While the screen
// is shown, "Navigation"/"Back" leaves it.
//
// The workspace is the open instance of "DAWClient" whose context is the client root (the
// component's parent). Without one (no skin), the screens follow the toggle alone:
// setPerformanceMode then writes it directly.
#pragma once

#include "quorix/component/component.h"

namespace Tessaly {

using namespace Quorix;

class ShowComponent : public Component {
public:
    DECLARE_CLASS(ShowComponent, Component)

    static constexpr char kName[] = "Show";
    static constexpr int32 kPerformanceModeTag = 100;
    static constexpr char kWorkspace[] = "DAWClient";
    static constexpr char kClientPerspective[] = "DAWClient";
    static constexpr char kPerformancePerspective[] = "DAWShowPerformance";
    static constexpr char kLyricsWindow[] = "SongLyrics";
    static constexpr char kMixerWindow[] = "Mixer";

    // A row of the command table; the first row of a command's category whose name is empty or
    // the command's runs its handler.
    struct CommandRecord {
        const char* category;
        const char* name;
        bool (ShowComponent::*handler)(const CommandMsg& message);
        int32 flags;
        const char* argument;
    };
    // "Navigation": "Back"; ended by a row whose category is null.
    static const CommandRecord commands[];

    ShowComponent();
    ShowComponent(const ShowComponent& other);

    bool isPerformanceMode() const;
    // Selects the performance perspective (on) or the client's when the other one is shown,
    // then sets "performanceMode" to on without telling the controller.
    void setPerformanceMode(bool on);
    // "Back": leaves the performance screen; not handled while it is not shown.
    bool onBack(const CommandMsg& message);

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool paramChanged(IParameter* parameter) override;
    void notify(ISubject* subject, const IMessage& message) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    IParameter* documentType = nullptr;  // observed between initialize and terminate

    IUnknown* getWorkspace() const;
};

}  // namespace Tessaly
