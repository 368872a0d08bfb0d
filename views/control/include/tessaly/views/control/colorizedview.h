// A control that paints its area, optionally with rounded corners, in the colour of a colour
// parameter adapted to the skin by the ColorManipulator of its visual style (shared by all
// colourised views of that style), and lays the style's "mask" image over it. A state parameter
// chooses between the normal and the selected look.
//
// Style keys: image "mask"; metrics "radius" (0), "clip.left", "clip.top", "clip.right",
// "clip.bottom" (0: how far the rounded shape reaches past the view), "colorize" (1: 0 draws
// the plain colours "forecolor" (selected) and "backcolor" with "strokewidth").
#pragma once

#include "tessaly/views/control/colormanipulator.h"
#include "tessaly/views/control/usercontrol.h"

#include "quorix/params/objectparams.h"
#include "quorix/params/parameter.h"

#include <vector>

namespace Tessaly {

// The drawing interface: paint the colours at an offset into another view's port.
struct IColorizedDrawing : Quorix::IUnknown {
    QUORIX_DECLARE_IID(0xC575CA1C, 0xF965, 0x4587, 0x8C, 0x04, 0x1E, 0x1F, 0xF4, 0x6A, 0x9D, 0xDD)

    virtual bool canDraw() = 0;  // true
    virtual void draw(Quorix::IGraphicsPort& port, const Quorix::Rect& updateRect,
                      const Quorix::Point& offset) = 0;

protected:
    ~IColorizedDrawing() = default;
};

class ColorizedView : public UserControl, public IColorizedDrawing {
public:
    DECLARE_CLASS_ABSTRACT(ColorizedView, UserControl)

    // Neither source is retained: their owner keeps them for as long as the view. A null
    // stateSource always draws the selected look.
    ColorizedView(Quorix::IParameter* stateSource, Quorix::IColorParam* colorSource,
                  const Quorix::Rect& size);
    ~ColorizedView() override;

    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return UserControl::retain(); }
    Quorix::uint32 release() override { return UserControl::release(); }

    // Invalidates the whole view (the mixer's refresh).
    virtual void invalidateAll();
    // False draws the style's plain colours.
    virtual bool canColorize() { return true; }

    // The shared manipulator of the view's style, made on first need.
    ColorManipulator* getManipulator();

    // Every attached colourised view (between onAttached and onRemoved), in attach order.
    static const std::vector<ColorizedView*>& getAttachedViews();
    // The number of shared manipulators (one per visual style in use).
    static Quorix::int32 countSharedManipulators();

    // UserControl
    void onAttached(IView* parent) override;
    void onRemoved(IView* parent) override;
    void onColorSchemeChanged(const Quorix::ColorSchemeEvent& event) override;
    void draw(const Quorix::UpdateEvent& event) override;

    // IObserver: "changed" of either source invalidates; of the colour source it also fetches
    // the colours again before the next drawing.
    void notify(Quorix::ISubject* subject, const Quorix::IMessage& message) override;

    // IColorizedDrawing
    bool canDraw() override { return true; }
    void draw(Quorix::IGraphicsPort& port, const Quorix::Rect& updateRect,
              const Quorix::Point& offset) override;

    bool isDirty() const { return dirty; }
    const Quorix::Color& getColor(bool selected) const { return selected ? colorSelected : color; }

protected:
    // Held, so that removing the observer (at the latest when the view dies) never meets a
    // source its owner let go of first.
    Quorix::AutoPtr<Quorix::IParameter> stateSource;
    Quorix::AutoPtr<Quorix::IColorParam> colorSource;
    Quorix::Color color;
    Quorix::Color colorSelected;
    Quorix::AutoPtr<Quorix::IImage> mask;  // shared with the style, which may let go of it first
    bool colorize = true;
    bool dirty = true;
    float radius = 0;
    Quorix::Rect clip;
    Quorix::AutoPtr<ColorManipulator> manipulator;
    bool observing = false;

    // Starts or stops observing the sources and being listed among the attached views.
    void observe(bool state);
    void drawColors(Quorix::IGraphicsPort& port, const Quorix::Rect& updateRect);
    bool isSelected() const;
};

}  // namespace Tessaly
