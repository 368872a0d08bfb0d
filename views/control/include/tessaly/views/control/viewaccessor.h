// How the program's code talks to framework views and to the GUI library: a view's numbered
// attributes, its size and invalidation, the making of framework objects by class id, alerts,
// and the colours of a visual style.
#pragma once

#include "quorix/gui/alert.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/helpinfo.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/object.h"

namespace Tessaly {

using Quorix::IView;

// The controller interface of a view's controller object (attribute kViewController); what it
// offers beyond IUnknown is the controller's own.
struct IViewController : Quorix::IUnknown {
    QUORIX_DECLARE_IID(0x297AC812, 0x2B1B, 0x4C61, 0xBE, 0xBC, 0x03, 0x07, 0x4A, 0xD0, 0x4B, 0xFA)

protected:
    ~IViewController() = default;
};

// A framework view's attributes through its generic attribute access. Holds no reference; no
// accessor keeps a reference from an attribute it read.
class ViewAccessor {
public:
    explicit ViewAccessor(IView* view) : view(view) {}

    IView* getView() const { return view; }

    void getName(Quorix::String& out) const;   // attribute 0 as text
    void getTitle(Quorix::String& out) const;  // attribute 1 as text
    void setTitle(const Quorix::String& title);
    void setTooltip(const Quorix::String& tooltip);
    void setStyle(Quorix::StyleFlags style);
    void setTooltipTracking(bool state);
    // The theme of attribute 4, or null (no reference).
    Quorix::ITheme* getTheme() const;
    // Attribute 10: an integer as it is, a floating-point value cut toward zero, else 0.
    Quorix::int32 getMouseState() const;
    // Writes and invalidates only when the state changes.
    void setMouseState(Quorix::int32 state);
    // The content scale factor of the window the view is in: attribute 17 of the nearest view
    // up the parent chain that holds it; 1 when none does.
    float getContentScaleFactor() const;
    // The controller interface of attribute 15's object, or null (no reference).
    IViewController* getController() const;
    // The view's whole area {0, 0, width, height}: invalidated, or drawn now.
    void invalidate();
    void update();

private:
    IView* view;
};

// A new control's view set up: the application theme (when one is loaded) into attribute 4,
// the size (a width or height below 1 keeps the view's extent that way; both below 1 leave the
// size alone), the style when either word is set, the title when not empty.
void setupView(ViewAccessor view, const Quorix::Rect& size, Quorix::StyleFlags style,
               const Quorix::String& title);

// A framework view of the class (all zero: the library's plain view), or null.
Quorix::AutoPtr<IView> createViewInstance(const Quorix::UID& classId);

// The class id of the object's class record; all zero for null or an object without IObject.
const Quorix::UID& getObjectClassID(Quorix::IUnknown* object);

// A new help-info builder, or null.
Quorix::AutoPtr<Quorix::IHelpInfoBuilder> createHelpInfoBuilder();

// Alerts, each through a fresh alert object (IAlert). The answers are IAlert::Answer.
namespace Alert {
Quorix::int32 showInformation(const Quorix::String& text);
Quorix::int32 showWarning(const Quorix::String& text);
Quorix::int32 showError(const Quorix::String& text);
Quorix::int32 ask(const Quorix::String& question);
// Returns at once; the operation completes with the answer as its integer result. Null when no
// alert can be made.
Quorix::AutoPtr<Quorix::IAsyncOperation> askAsync(const Quorix::String& question);

// An error alert with the text and the error handler's (GetErrorHandler) last message, shown
// only while the handler counts fewer than 2 errors (a pile of errors is not shown). Answers
// kOk when nothing is shown.
Quorix::int32 showLastError(const Quorix::String& text);
}  // namespace Alert

// The arguments that the command's invoker carries (its attribute list), or null. No reference:
// the invoker holds them.
Quorix::IAttributeList* getCommandArguments(const Quorix::CommandMsg& command);

// A colour as a visual style gives it: fixed (kind 0), or a reference to a colour of the colour
// scheme (kind 1), whose colour follows the scheme; color is then opaque black.
struct ColorValue {
    enum Kind : Quorix::int32 { kFixed = 0, kReference = 1 };

    ColorValue() = default;
    ColorValue(Quorix::int32 kind, const Quorix::Color& color) : kind(kind), color(color) {}

    Quorix::int32 kind = kFixed;
    Quorix::Color color;
    Quorix::AutoPtr<Quorix::IColorSchemeColor> reference;  // kind 1 only

    // The colour to draw with: the scheme's colour now for a reference, else color.
    Quorix::Color resolve() const { return reference ? reference->getColor() : color; }
};

// The colours "textcolor", "backcolor" and "forecolor" of a style: a name that refers to the
// colour scheme gives kind 1 with the reference; a plain colour kind 0. A missing name gives
// opaque black ("textcolor", "forecolor") or opaque white ("backcolor"); a null style as well.
void getTextColor(Quorix::IVisualStyle* style, ColorValue& out);
void getBackColor(Quorix::IVisualStyle* style, ColorValue& out);
void getForeColor(Quorix::IVisualStyle* style, ColorValue& out);

}  // namespace Tessaly
