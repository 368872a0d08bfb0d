// CommandBarLayoutHelper: the view "LayoutHelper" that wraps the command bar's scroll area. When
// its height changes it scales the button grid to it: 50 ms later (again and again until the
// view is in a window, that is, has a parent view) it takes row height r = (height - 47) / 4,
// at least 87 pixels, and sets the property "scaleY" = r / 111 (the item form's button height)
// on the first view named "commandBar" below it (depth first); its controller, when that is a
// CommandComponent, stores the scale.
#pragma once

#include "tessaly/views/control/usercontrol.h"

namespace Tessaly {

class CommandBarLayoutHelper : public UserControl {
public:
    static constexpr Quorix::int32 kDelay = 50;           // ms before a rescale
    static constexpr Quorix::int32 kTakenOff = 47;        // pixels of the height not for rows
    static constexpr Quorix::int32 kRows = 4;
    static constexpr Quorix::int32 kSmallestRow = 87;     // pixels
    static constexpr float kButtonHeightFactor = 0.009009009f;  // 1 / 111

    explicit CommandBarLayoutHelper(const Quorix::Rect& size);
    // Stops every posted rescale and tells the pointers to it that it is gone.
    ~CommandBarLayoutHelper() override;

    // The scale for a view of that height.
    static float scaleForHeight(Quorix::int32 height);

    // A vertical change posts "rescale"; then the default size handling.
    void onSize(const Quorix::Point& delta) override;
    // IObserver: "rescale".
    void notify(Quorix::ISubject* subject, const Quorix::IMessage& message) override;

private:
    void postRescale();
    void rescale();
};

}  // namespace Tessaly
