// ShowComponent: the DAW client's local child "Show". Its toggle "performanceMode" (tag 100)
// says whether the show's performance screen is shown; it falls back to 0 by itself when the
// host's document ("document/type") is no show. While it is on, "Navigation"/"Back" turns it off.
#pragma once

#include "quorix/component/component.h"

namespace Tessaly {

using namespace Quorix;

class ShowComponent : public Component {
public:
    DECLARE_CLASS(ShowComponent, Component)

    static constexpr char kName[] = "Show";
    static constexpr int32 kPerformanceModeTag = 100;

    ShowComponent();
    ShowComponent(const ShowComponent& other);

    bool isPerformanceMode() const;
    void setPerformanceMode(bool on);

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool paramChanged(IParameter* parameter) override;
    void notify(ISubject* subject, const IMessage& message) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    IParameter* documentType = nullptr;  // observed between initialize and terminate
};

}  // namespace Tessaly
