// NoteLabelView: the strip of octave labels beside a horizontal on-screen keyboard. Under every
// C it writes the note name with its octave, spelled by the pitch scale's key signature, and
// follows the keyboard's zoom and scroll ("changed" of the scale); key presses leave it alone.
#pragma once

#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/scale/pitchscale.h"

namespace Tessaly {

class NoteLabelView : public UserControl {
public:
    DECLARE_CLASS_ABSTRACT(NoteLabelView, UserControl)

    // Holds and observes the scale (may be null: no labels).
    explicit NoteLabelView(PitchScale* scale = nullptr, const Rect& size = Rect());
    ~NoteLabelView() override;

    PitchScale* getScale() const { return scale.get(); }

    // IObserver: "changed" redraws the whole view.
    void notify(ISubject* subject, const IMessage& message) override;
    void draw(const UpdateEvent& event) override;

    // Labels stand this much wider than their C key on either side.
    static constexpr int32 kLabelMargin = 18;

private:
    AutoPtr<PitchScale> scale;
};

}  // namespace Tessaly
