// The preset component's drag control. While the pointer is over it with the required modifier
// (Command), it shows its help text as tooltip and its image in the hover look; a press then
// begins a drag whose source is the component and whose object is the component's mediator, which
// the drop place turns into a preset file of the current state (a preset file promise).
#pragma once

#include "quorix/gui/dragdrop.h"
#include "quorix/object/objectlist.h"
#include "quorix/presets/ui/presetdragdrop.h"
#include "tessaly/views/control/usercontrol.h"

namespace Tessaly {

// The drag that the GUI runs: a session object made through the plug-in manager (class id: the
// session interface's id) that offers this besides IDragSession.
struct IPresetDragStart : Quorix::IUnknown {
    QUORIX_DECLARE_IID(0x79AF8A52, 0x224E, 0x4892, 0x9B, 0x08, 0x8E, 0xB5, 0xC6, 0xB0, 0x8C, 0xFF)

    // Starts the drag of the items on behalf of source; inputKind is IDragSession::InputKind.
    virtual void start(Quorix::IUnknown* source, Quorix::IUnknownList* items, Quorix::int32 inputKind) = 0;

protected:
    ~IPresetDragStart() = default;
};

class DragControl : public UserControl, public Quorix::IPresetComponentView {
public:
    DECLARE_CLASS_ABSTRACT(DragControl, UserControl)

    // View states: 0 plain, 1 pressed (a drag began), 2 the pointer over it.
    enum State : Quorix::int32 { kPlain = 0, kPressed = 1, kHover = 2 };
    static constexpr Quorix::uint32 kModifierBits = 0x78;

    explicit DragControl(const Quorix::Rect& size = Quorix::Rect());

    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // IPresetComponentView: takes the component (counted) and answers the view sized to bounds.
    IView* makeView(Quorix::PresetComponent& component, const Quorix::Rect& bounds) override;

    Quorix::PresetComponent* getComponent() const { return component.get(); }
    bool isActive() const { return active; }
    Quorix::int32 getState() const { return state; }
    const Quorix::String& getHelpText() const { return helpText; }

    // Whether the event's modifiers are the required ones.
    bool qualifies(const Quorix::MouseEvent& event) const {
        return (event.keys & modifierMask & kModifierBits) == modifierMask;
    }
    // Makes the session and starts the drag; false without a component, mediator or session.
    bool beginDrag(Quorix::int32 inputKind);

    void onAttached(IView* parent) override;
    void draw(const Quorix::UpdateEvent& event) override;
    bool onMouseDown(Quorix::MouseEvent& event) override;
    bool onMouseEnter(Quorix::MouseEvent& event) override;
    bool onMouseMove(Quorix::MouseEvent& event) override;
    bool onMouseLeave(Quorix::MouseEvent& event) override;
    // Touch: the handler claims the gestures (3, priority 2) and (0, priority 1); a gesture whose
    // low three type bits are 0 or 3 and whose bits 0x1F0000 are 0x10000 begins a touch drag.
    Quorix::ITouchHandler* createTouchHandler(const Quorix::TouchEvent& event) override;
    bool onGesture(Quorix::GestureEvent& event) override;
    static bool beginsDrag(const Quorix::GestureEvent& event) {
        const Quorix::uint32 low = event.eventType & 7;
        return (low == 0 || low == 3) && (event.eventType & 0x1F0000) == 0x10000;
    }

private:
    Quorix::String helpText;
    Quorix::uint32 modifierMask = 16;
    Quorix::String savedTooltip;
    bool active = false;
    Quorix::int32 state = kPlain;
    Quorix::int32 paddingLeft = 0;
    Quorix::int32 paddingTop = 0;
    Quorix::AutoPtr<Quorix::IImage> image;
    Quorix::AutoPtr<Quorix::IHelpInfoBuilder> helpInfo;  // made on first use, then shown again
    Quorix::AutoPtr<Quorix::PresetComponent> component;

    // In help mode: the help text with the drag gesture for the event, nothing when it leaves.
    void showHelp(const Quorix::MouseEvent& event);
    void updateHover(const Quorix::MouseEvent& event);
    void setTooltip(const Quorix::String& text);
};

}  // namespace Tessaly
