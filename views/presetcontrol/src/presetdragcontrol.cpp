// The preset component's drag control: hover look with the required modifier, the drag of the
// component's mediator, drawing of the background and the image.
#include "tessaly/views/presetcontrol/presetdragcontrol.h"
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/gui/graphics.h"
#include "quorix/gui/helpinfo.h"
#include "quorix/object/localized.h"
#include "quorix/system/system.h"

namespace Tessaly {

using namespace Quorix;

namespace {

LOCALIZED_TEXT(kDragHelpText, "Click+Drag Preset")

// A control with an empty rectangle and one reference for the caller besides its view's.
Object* createDragControl() {
    auto* control = new DragControl;
    control->retain();
    return control;
}

// The gestures that may begin a touch drag, handed to the control.
class PresetDragGestures : public UserControl::GestureHandler {
public:
    explicit PresetDragGestures(UserControl* control) : UserControl::GestureHandler(control) {
        addRequiredGesture(3, 2);
        addRequiredGesture(0, 1);
    }
    bool onGesture(const GestureEvent& event) override { return forwardGesture(event); }
};

}  // namespace

DEFINE_CLASS_RECORD(DragControl, UserControl, nullptr, createDragControl, false)

DragControl::DragControl(const Rect& size) : UserControl(size), helpText(kDragHelpText.getText()) {}

// Only the preset component view interface is answered here; every other id goes on to the base
// class.
tresult DragControl::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetComponentView)
    return UserControl::queryInterface(iid, object);
}

// Keeps a counted reference to the component, which beginDrag later uses for the mediator and as
// the drag's source. The view's reference passes to the caller through detach; without a view the
// answer is null.
IView* DragControl::makeView(PresetComponent& owner, const Rect& bounds) {
    component = share(&owner);
    AutoPtr<IView> made = takeView();
    if (made)
        made->setSize(bounds, false);
    return made.detach();
}

void DragControl::onAttached(IView*) {
    // Emptied first, so that a view without a string tooltip gets an empty one back when the hover
    // ends.
    savedTooltip = String();
    Variant tooltip;
    if (view && view->getAttribute(tooltip, kViewTooltip) && tooltip.isString())
        tooltip.toString(savedTooltip);
    IVisualStyle* style = view ? view->getVisualStyle() : nullptr;
    image = share(style ? style->getImage("background") : nullptr);
    // An image can only have come from a style, so style is not null inside this branch.
    if (image) {
        paddingLeft = int32(style->getMetric("padding.left", 0));
        paddingTop = int32(style->getMetric("padding.top", 0));
    }
}

// With an empty help text the view's own tooltip is never replaced, so there is nothing to restore
// either.
void DragControl::setTooltip(const String& text) {
    if (view && !helpText.isEmpty())
        view->setAttribute(kViewTooltip, Variant(text));
}

void DragControl::updateHover(const MouseEvent& event) {
    // With the mask 16, keys 0x10 qualify and so do keys 0x18, because bits outside the mask are
    // dropped before the comparison.
    const bool now = qualifies(event);
    // Runs on every pointer move; the tooltip and the redraw are touched only when the answer
    // flips.
    if (now == active)
        return;
    active = now;
    setTooltip(active ? helpText : savedTooltip);
    if (view)
        view->invalidate(Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()));
}

void DragControl::showHelp(const MouseEvent& event) {
    IHelpInfoViewer* viewer = GetHelpInfoViewer();
    if (helpText.isEmpty() || !viewer->isHelpModeActive())
        return;
    if (event.eventType == MouseEvent::kMouseLeave) {
        viewer->showHelpInfo(nullptr);
        return;
    }
    if (!helpInfo) {
        helpInfo = createHelpInfoBuilder();
        if (!helpInfo)
            return;
        // With the mask 16 the first argument is 0x20010. The line is added once, as the builder
        // is kept for later events.
        helpInfo->addLine(int32(modifierMask | 0x20000), nullptr, helpText);
    }
    viewer->showHelpInfo(queryInterfacePtr<IHelpInfo>(helpInfo.get()).get());
}

bool DragControl::onMouseEnter(MouseEvent& event) {
    state = kHover;
    updateHover(event);
    showHelp(event);
    return true;
}

bool DragControl::onMouseMove(MouseEvent& event) {
    // A move after a drag began keeps kPressed; entering or leaving replaces it.
    if (state != kPressed)
        state = kHover;
    updateHover(event);
    showHelp(event);
    return true;
}

bool DragControl::onMouseLeave(MouseEvent& event) {
    state = kPlain;
    // Cleared directly, since updateHover would stay active while the modifier is still held.
    active = false;
    setTooltip(savedTooltip);
    showHelp(event);
    return true;
}

bool DragControl::onMouseDown(MouseEvent& event) {
    if (forward(event))
        return true;
    // The modifier may have changed since the last move, so active is brought up to date with the
    // press itself.
    updateHover(event);
    return active && beginDrag(IDragSession::kMouseInput);
}

bool DragControl::beginDrag(int32 inputKind) {
    IPresetMediator* mediator = component ? component->getMediator() : nullptr;
    if (!mediator)
        return false;
    IUnknown* made = nullptr;
    if (GetPlugInManager()->createInstance(IDragSession::iid, IPresetDragStart::iid,
                                           reinterpret_cast<void**>(&made)) != kResultOk ||
        !made)
        return false;
    // The pointer was requested under the id of IPresetDragStart, which makes this cast valid. The
    // adopted reference is given up on return.
    auto session = adopt(static_cast<IPresetDragStart*>(made));
    auto items = adopt(new UnknownList);
    items->add(mediator, true);
    // Set only once a session exists, so a failed attempt leaves the state alone, and before
    // start, so code running during that call already sees kPressed.
    state = kPressed;
    session->start(component->asUnknown(), items->asUnknownList(), inputKind);
    return true;
}

ITouchHandler* DragControl::createTouchHandler(const TouchEvent&) {
    return new PresetDragGestures(this);
}

// Touch needs no modifier: type 0x10003 begins a drag, while 0x20003 goes to the base class.
bool DragControl::onGesture(GestureEvent& event) {
    if (!beginsDrag(event))
        return UserControl::onGesture(event);
    return beginDrag(IDragSession::kTouchInput);
}

void DragControl::draw(const UpdateEvent& event) {
    UserControl::draw(event);  // the style's background
    if (!image || !event.port || !view)
        return;
    const int32 width = image->getWidth();
    const int32 height = image->getHeight();
    Point at(paddingLeft, paddingTop);
    // Centred only when both paddings are 0: a 20 by 20 image in a 100 by 40 view lands at (40,
    // 10). Paddings of 4 and 0 place it at (4, 0).
    if (paddingLeft == 0 && paddingTop == 0)
        at = Point((view->getSize().getWidth() - width) / 2, (view->getSize().getHeight() - height) / 2);
    event.port->drawImage(image.get(), Rect(0, 0, width, height),
                          Rect(at.x, at.y, at.x + width, at.y + height));
}

}  // namespace Tessaly
