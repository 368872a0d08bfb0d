/*
 * Keeps the vertical scale of the bar in step with the height of the control that holds it. A
 * change of height posts a delayed message to the control itself; when it arrives, the scale is
 * computed, set on the bar's view and handed to the CommandComponent that is the view's
 * controller. While the view has no parent the message is posted again, so the work waits until
 * there is a bar on screen to scale.
 */
#include "tessaly/commandbar/commandbarlayout.h"

#include "quorix/object/identifiers.h"
#include "quorix/object/signals.h"
#include "tessaly/commandbar/commandcomponent.h"

namespace Tessaly {

using namespace Quorix;

namespace {

constexpr char kRescale[] = "rescale";
constexpr char kBarViewName[] = "commandBar";
constexpr char kBarScaleProperty[] = "scaleY";

bool isNamed(IView& view, const char* name) {
    Variant value;
    return view.getAttribute(value, kViewName) && value.isString() &&
           value.asString() == String::fromASCII(name);
}

// The first view of that name below view, depth first, children in order.
IView* findNamedView(IView& view, const char* name) {
    for (int32 i = 0; i < view.countChildren(); i++) {
        IView* child = view.getChild(i);
        if (!child)
            continue;
        if (isNamed(*child, name))
            return child;
        if (IView* found = findNamedView(*child, name))
            return found;
    }
    return nullptr;
}

// The view's properties: its own, else its delegate's.
AutoPtr<IObject> propertiesOf(IView& view) {
    if (auto own = queryInterfacePtr<IObject>(&view))
        return own;
    if (auto host = queryInterfacePtr<IViewDelegateHost>(&view))
        if (IViewDelegate* delegate = host->getDelegate())
            return queryInterfacePtr<IObject>(delegate);
    return nullptr;
}

}  // namespace

CommandBarLayoutHelper::CommandBarLayoutHelper(const Rect& size) : UserControl(size) {}

CommandBarLayoutHelper::~CommandBarLayoutHelper() {
    // A rescale may still be posted to this object, so its messages are cancelled before it goes.
    GetSignalHandler()->cancelMessages(asObserver());
    GetSignalHandler()->cancelSignals(asSubject());
    signal(Message(Signals::kDestroyed));
}

float CommandBarLayoutHelper::scaleForHeight(int32 height) {
    // The division drops the remainder, so the scale moves in steps of one pixel per row.
    int32 row = (height - kTakenOff) / kRows;
    if (row < kSmallestRow)
        row = kSmallestRow;
    return float(row) * kButtonHeightFactor;
}

void CommandBarLayoutHelper::onSize(const Point& delta) {
    if (delta.y != 0)
        postRescale();
    UserControl::onSize(delta);
}

void CommandBarLayoutHelper::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kRescale))
        rescale();
    else
        UserControl::notify(subject, message);
}

void CommandBarLayoutHelper::postRescale() {
    postMessage(asObserver(), adopt(new Message(CString(kRescale))), kDelay);
}

void CommandBarLayoutHelper::rescale() {
    if (!view)
        return;
    if (!view->getParent()) {
        postRescale();  // not shown yet
        return;
    }
    const Rect size = view->getSize();
    const float scale = scaleForHeight(size.bottom - size.top);
    IView* bar = findNamedView(*view, kBarViewName);
    // Without a bar the stored scale is left alone too, so a layout that lacks the bar does not
    // overwrite the user's value.
    if (!bar)
        return;
    if (auto properties = propertiesOf(*bar))
        properties->setProperty(CString(kBarScaleProperty), Variant(double(scale)));
    Variant controller;
    // CommandComponent::createView sets this attribute; with another controller the cast gives
    // null and the scale is not stored.
    if (view->getAttribute(controller, kViewController))
        if (auto* commands = dynamic_cast<CommandComponent*>(nativeObjectCast(controller.objectValue())))
            commands->storeScaleY(scale);
}

}  // namespace Tessaly
