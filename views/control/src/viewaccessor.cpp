// View attributes, view set-up, framework objects by class id, alerts and style colours.
#include "tessaly/views/control/viewaccessor.h"
#include "tessaly/views/control/guiconstants.h"

#include "quorix/component/runtimeenvironment.h"
#include "quorix/system/errorhandler.h"

namespace Tessaly {

using namespace Quorix;

namespace {

// Wraps a view's attributes in typed getters and setters and gives new views their theme, size,
// style and title. Values travel in a Variant, and a missing or unsuitable attribute turns into a
// neutral result such as an empty text, 0, 1 or null. Framework objects are made by class id
// through the plug-in manager; alerts build on that and return a fixed answer when no alert can be
// made. Pointers returned plainly are borrowed, those in an AutoPtr belong to the caller. Style
// colours come out either as a live scheme reference or as a fixed colour.
void readText(IView* view, int32 id, String& out) {
    Variant value;  // releases what it holds when it goes
    // Cleared first, so a missing view or attribute leaves an empty text instead of the caller's
    // old one.
    out = String();
    if (view && view->getAttribute(value, id))
        value.toString(out);
}

// Asks for T's own interface id, which is what makes the cast from void* valid. The new reference
// passes to the AutoPtr; a failure gives null.
template <class T>
AutoPtr<T> createTyped(const UID& classId) {
    void* object = nullptr;
    if (GetPlugInManager()->createInstance(classId, T::iid, &object) != kResultOk || !object)
        return nullptr;
    return adopt(static_cast<T*>(object));
}

}  // namespace

void ViewAccessor::getName(String& out) const {
    readText(view, kViewName, out);
}
void ViewAccessor::getTitle(String& out) const {
    readText(view, kViewTitle, out);
}

void ViewAccessor::setTitle(const String& title) {
    // The setters use the view directly, so it must not be null; the two text getters above accept
    // null.
    view->setAttribute(kViewTitle, Variant(title));
}

void ViewAccessor::setTooltip(const String& tooltip) {
    view->setAttribute(kViewTooltip, Variant(tooltip));
}

void ViewAccessor::setStyle(StyleFlags style) {
    view->setAttribute(kViewStyle, Variant(style.toInt64()));
}

void ViewAccessor::setTooltipTracking(bool state) {
    view->setAttribute(kViewTooltipTracking, Variant(int32(state ? 1 : 0)));
}

// Null when the attribute is missing, holds no object or the object has no ITheme. The caller gets
// no reference of its own.
ITheme* ViewAccessor::getTheme() const {
    Variant value;
    if (!view->getAttribute(value, kViewTheme) || !value.isObject())
        return nullptr;
    return queryBorrowed<ITheme>(value.objectValue()).get();
}

int32 ViewAccessor::getMouseState() const {
    Variant value;
    if (!view->getAttribute(value, kViewMouseState))
        return 0;
    if (value.isInt() || value.isFloat())
        return int32(value.asLargeInt());
    return 0;
}

void ViewAccessor::setMouseState(int32 state) {
    // An unset state reads as 0, so setting 0 on a fresh view writes nothing and causes no
    // repaint.
    if (state == getMouseState())
        return;
    view->setAttribute(kViewMouseState, Variant(state));
    invalidate();
}

// The nearest positive number wins, starting at the view itself. With nothing set on the view, 0
// on its parent and 2 above that, the result is 2; with none at all it is 1.
float ViewAccessor::getContentScaleFactor() const {
    for (IView* up = view; up; up = up->getParent()) {
        Variant value;
        if (up->getAttribute(value, kViewContentScale) && (value.isFloat() || value.isInt()) && value.asDouble() > 0.)
            return float(value.asDouble());
    }
    return 1.f;
}

IViewController* ViewAccessor::getController() const {
    Variant value;
    if (!view->getAttribute(value, kViewController) || !value.isObject())
        return nullptr;
    return queryBorrowed<IViewController>(value.objectValue()).get();  // the view holds it
}

void ViewAccessor::invalidate() {
    Rect size = view->getSize();
    // The area is in the view's own coordinates: a view at (10, 20) that is 100 by 50 passes (0,
    // 0, 100, 50).
    view->invalidate({0, 0, size.getWidth(), size.getHeight()});
}

void ViewAccessor::update() {
    Rect size = view->getSize();
    view->update({0, 0, size.getWidth(), size.getHeight()});
}

// Applies just what is given: an empty style or title leaves the view's own value alone.
void setupView(ViewAccessor accessor, const Rect& size, StyleFlags style, const String& title) {
    IView* view = accessor.getView();
    if (!view)
        return;
    if (IUnknown* theme = RuntimeEnvironment::instance().getTheme())
        view->setAttribute(kViewTheme, Variant(theme));  // the view keeps its own reference
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    // A side below 1 means "not given". A size of 200 by 0 sets the width and keeps position and
    // height; with both sides below 1 the view is not resized at all.
    if (w >= 1) {
        if (h >= 1) {
            view->setSize(size, true);
        } else {
            Rect current = view->getSize();
            current.right = current.left + w;
            view->setSize(current, true);
        }
    } else if (h >= 1) {
        Rect current = view->getSize();
        current.bottom = current.top + h;
        view->setSize(current, true);
    }
    if (!style.isEmpty())
        accessor.setStyle(style);
    if (!title.isEmpty())
        accessor.setTitle(title);
}

AutoPtr<IView> createViewInstance(const UID& classId) {
    // An invalid class id falls back to the id of IView itself, used as the class.
    return createTyped<IView>(classId.isValid() ? classId : IView::iid);
}

const UID& getObjectClassID(IUnknown* object) {
    // Static, because the function returns a reference that must outlive the call.
    static constexpr UID kNone{};
    auto scripting = queryInterfacePtr<IObject>(object);
    if (!scripting)
        return kNone;
    ITypeInfo* type = scripting->getTypeInfo();
    return type ? type->getClassID() : kNone;
}

AutoPtr<IHelpInfoBuilder> createHelpInfoBuilder() {
    return createTyped<IHelpInfoBuilder>(kHelpInfoBuilderClass);
}

// Borrowed from the command's invoker, so it is usable while the invoker lives; null when that has
// no attribute list.
IAttributeList* getCommandArguments(const CommandMsg& command) {
    return queryBorrowed<IAttributeList>(command.invoker).get();
}

namespace Alert {
namespace {

AutoPtr<IAlert> createAlert() {
    return createTyped<IAlert>(kAlertClass);
}

int32 showMessage(const String& text, int32 type) {
    AutoPtr<IAlert> alert = createAlert();
    if (!alert)
        return IAlert::kOk;
    alert->setMessage(text, type);
    return alert->run();
}

}  // namespace

int32 showInformation(const String& text) {
    return showMessage(text, IAlert::kInformation);
}
int32 showWarning(const String& text) {
    return showMessage(text, IAlert::kWarning);
}
int32 showError(const String& text) {
    return showMessage(text, IAlert::kError);
}

int32 ask(const String& question) {
    AutoPtr<IAlert> alert = createAlert();
    if (!alert)
        return IAlert::kNo;
    alert->setQuestion(question, 0);
    return alert->run();
}

AutoPtr<IAsyncOperation> askAsync(const String& question) {
    AutoPtr<IAlert> alert = createAlert();
    if (!alert)
        return nullptr;
    alert->setQuestion(question, 0);
    return adopt(alert->runAsync());
}

int32 showLastError(const String& text) {
    IErrorHandler* errors = GetErrorHandler();
    // With 0 or 1 recorded errors the alert appears; from 2 on the call returns kOk without
    // showing one.
    if (errors->countErrors() >= 2)
        return IAlert::kOk;
    AutoPtr<IAlert> alert = createAlert();
    if (!alert)
        return IAlert::kOk;
    String message;
    errors->getErrorMessage(message);
    alert->setError(text, message, -1);
    return alert->run();
}

}  // namespace Alert

namespace {

void getStyleColor(IVisualStyle* style, const CString& name, const Color& fallback, ColorValue& out) {
    // A scheme reference takes precedence over a fixed colour; a null style goes straight to the
    // fallback.
    if (IColorSchemeColor* reference = style ? style->getColorReference(name) : nullptr) {
        out.kind = ColorValue::kReference;
        // Overwrites the old fixed colour, so none is left beside the reference.
        out.color = Color(0, 0, 0);
        out.reference = share(reference);
        return;
    }
    out.kind = ColorValue::kFixed;
    out.color = style ? style->getColor(name, fallback) : fallback;
    // out may be reused from an earlier call, so its old reference has to be dropped.
    out.reference = nullptr;
}

}  // namespace

void getTextColor(IVisualStyle* style, ColorValue& out) {
    getStyleColor(style, StyleKeys::kTextColor, Color(0, 0, 0), out);
}
void getBackColor(IVisualStyle* style, ColorValue& out) {
    getStyleColor(style, StyleKeys::kBackColor, Color(255, 255, 255), out);
}
void getForeColor(IVisualStyle* style, ColorValue& out) {
    getStyleColor(style, StyleKeys::kForeColor, Color(0, 0, 0), out);
}

}  // namespace Tessaly
