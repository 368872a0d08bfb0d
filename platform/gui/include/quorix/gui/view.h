// The view tree: views with a size in their parent's coordinates, numbered attributes, style
// flags, a visual style, children, invalidation and drawing. A view hands each of its events
// to its delegate when one is installed (IViewDelegateHost), else to its own default handling;
// a delegate passes what it does not take on to that default handling.
//
// A root view (one without a parent) collects the invalidated area in its own coordinates;
// redraw paints that area through a graphics port and forgets it.
#pragma once

#include "quorix/gui/events.h"
#include "quorix/variant.h"

namespace Quorix {

struct IColorSchemeColor;

// Two words of style bits: the library's common ones and the view class's own.
struct StyleFlags {
    uint32 common = 0;
    uint32 custom = 0;

    constexpr StyleFlags() = default;
    constexpr StyleFlags(uint32 common, uint32 custom = 0) : common(common), custom(custom) {}
    constexpr int64 toInt64() const { return int64((uint64(custom) << 32) | common); }
    static constexpr StyleFlags fromInt64(int64 value) {
        return {uint32(uint64(value) & 0xFFFFFFFFu), uint32(uint64(value) >> 32)};
    }
    constexpr bool isEmpty() const { return common == 0 && custom == 0; }
    constexpr bool operator==(const StyleFlags& other) const {
        return common == other.common && custom == other.custom;
    }
};

// The numbered attributes of a view.
enum ViewAttribute : int32 {
    kViewName = 0,             // string
    kViewTitle = 1,            // string
    kViewTooltip = 2,          // string
    kViewStyle = 3,            // integer: StyleFlags::toInt64
    kViewTheme = 4,            // object
    kViewAttach = 7,           // integer: LayoutAttach words (layout.h) by which a view made in
                               // code follows its parent's change of size; 0: it stays
    kViewMouseState = 10,      // integer: 0 none, 1 pressed, 2 mouse over
    kViewFocusable = 12,       // integer 0 or 1: the view can take the keyboard focus
    kViewTooltipTracking = 13, // integer 0 or 1
    kViewController = 15,      // object
    kViewSkinElement = 16,     // object: the ISkinElement of the skin form the view was made from
    kViewContentScale = 17,    // float: device pixels per logical pixel of the window the view
                               // roots (held only once set)
    kViewSkinPlacement = 18,   // object: the ISkinElement that placed the view in its parent
                               // when it is not kViewSkinElement (the Include of a form)
};

// Named colours, metrics, fonts and images of a view's look.
struct IVisualStyle : IUnknown {
    QUORIX_DECLARE_IID(0x4C1E8B27, 0xD0A6, 0x4F39, 0x8D, 0x15, 0x93, 0x7E, 0x02, 0xBF, 0x6A, 0x58)

    virtual CString getName() = 0;
    // A name that refers to a colour-scheme colour gives that colour as the scheme has it now.
    virtual Color getColor(const CString& name, const Color& defaultColor) = 0;
    virtual float getMetric(const CString& name, float defaultValue) = 0;
    virtual Font getFont(const CString& name, const Font& defaultFont) = 0;
    // No reference for the caller; null when the style has no such image.
    virtual IImage* getImage(const CString& name) = 0;

    virtual void setColor(const CString& name, const Color& color) = 0;
    virtual void setMetric(const CString& name, float value) = 0;
    virtual void setFont(const CString& name, const Font& font) = 0;
    // The style shares the image; null removes the name.
    virtual void setImage(const CString& name, IImage* image) = 0;

    // The colour-scheme colour the name refers to (no reference); null when the name holds a
    // plain colour or nothing.
    virtual IColorSchemeColor* getColorReference(const CString& name) = 0;
    // The name refers to the colour-scheme colour (shared) in place of a plain colour; null, or
    // a later setColor of the name, drops the reference.
    virtual void setColorReference(const CString& name, IColorSchemeColor* color) = 0;

protected:
    ~IVisualStyle() = default;
};

struct IView : IUnknown {
    QUORIX_DECLARE_IID(0xF5B09F71, 0x6F3F, 0x4F03, 0xA5, 0x4A, 0xB2, 0x49, 0xB8, 0x29, 0x62, 0xD6)

    // False (value emptied) for an attribute that the view does not hold.
    virtual bool getAttribute(Variant& value, int32 id) = 0;
    // kViewStyle takes an integer; the text attributes take any value as its text. False for a
    // value of the wrong kind (nothing changes).
    virtual bool setAttribute(int32 id, const Variant& value) = 0;

    // The rectangle in the parent's coordinates.
    virtual Rect getSize() = 0;
    // Tells the view (sized and moved events with the deltas of the extent and of the
    // position) and its parent (child sized); with invalidate, the old and the new area are
    // invalidated.
    virtual void setSize(const Rect& size, bool invalidate) = 0;
    virtual StyleFlags getStyle() = 0;

    // The style of the view, else of the nearest parent with one; null when none. No reference.
    virtual IVisualStyle* getVisualStyle() = 0;
    virtual void setVisualStyle(IVisualStyle* style) = 0;  // shared; null: the parent's

    virtual IView* getParent() = 0;  // no reference
    virtual int32 countChildren() = 0;
    virtual IView* getChild(int32 index) = 0;  // no reference; null outside the range
    // The parent shares the child and tells it (attached event with the parent). False for
    // null, itself, a view that has a parent, or one of its own parents.
    virtual bool addChild(IView* child) = 0;
    // Tells the child (removed event with the parent) and gives up the parent's reference.
    virtual bool removeChild(IView* child) = 0;

    // Marks the rectangle (view coordinates) to be drawn again.
    virtual void invalidate(const Rect& rect) = 0;
    // Draws the rectangle at once when the root has a port (setUpdatePort), else invalidates it.
    virtual void update(const Rect& rect) = 0;

    virtual int32 getCursor() = 0;
    virtual void setCursor(int32 cursor) = 0;

    // Hands the event to the delegate when one is installed, else to the default handling.
    virtual bool sendEvent(GUIEvent& event) = 0;
    // The view's own handling: a draw event draws the children, display and colour-scheme
    // events go on to the children; everything else is not handled (false).
    virtual bool handleEventDefault(GUIEvent& event) = 0;

    // Root views: the invalid area, one rectangle per separate piece, in the root's
    // coordinates.
    virtual int32 countInvalidRects() = 0;
    virtual Rect getInvalidRect(int32 index) = 0;  // empty outside the range
    // Draws the invalid area through port (a draw event for each piece) and clears it.
    virtual void redraw(IGraphicsPort& port) = 0;
    // The port that update draws through at once (not retained; null: none).
    virtual void setUpdatePort(IGraphicsPort* port) = 0;

    // Converts a point between this view's coordinates and the root's.
    virtual Point toRoot(const Point& p) = 0;
    virtual Point fromRoot(const Point& p) = 0;

protected:
    ~IView() = default;
};

// The receiver of a view's events: a control drawn by the program itself.
struct IViewDelegate : IUnknown {
    QUORIX_DECLARE_IID(0x039CA430, 0x93AD, 0x45D1, 0x95, 0x19, 0x95, 0xA4, 0x81, 0x0A, 0x66, 0xB5)

    // True when the event was handled.
    virtual bool onEvent(GUIEvent& event) = 0;

protected:
    ~IViewDelegate() = default;
};

// Installs the delegate of a view.
struct IViewDelegateHost : IUnknown {
    QUORIX_DECLARE_IID(0x4003F312, 0x1C59, 0x46F8, 0x92, 0xC0, 0x54, 0xEC, 0xCD, 0x45, 0xD4, 0xEF)

    // The view shares the delegate and releases the previous one (null removes it).
    virtual void setDelegate(IViewDelegate* delegate) = 0;
    virtual IViewDelegate* getDelegate() = 0;  // no reference

protected:
    ~IViewDelegateHost() = default;
};

// Views that only the controller of a form can make (a form's delegate views ask it by name).
struct IViewFactory : IUnknown {
    QUORIX_DECLARE_IID(0x94FD1217, 0x5A3B, 0x4AA1, 0x9A, 0x4A, 0x06, 0x7E, 0x57, 0x05, 0x2B, 0x95)

    // The view of that name sized to bounds (one reference for the caller), or null.
    virtual IView* createView(const CString& name, const Variant& data, const Rect& bounds) = 0;

protected:
    ~IViewFactory() = default;
};

// A controller told of a live change of what its view shows (a pinch zoom of the view, the size
// of a scroll view): begin with the area concerned (empty when there is none), end without one.
struct ILiveSizeController : IUnknown {
    QUORIX_DECLARE_IID(0x7A0E5C93, 0x2B61, 0x4D8E, 0x9F, 0x3C, 0x51, 0xD7, 0x08, 0xA4, 0xE2, 0x6B)

    virtual void onLiveSize(bool active, const Rect* area) = 0;

protected:
    ~ILiveSizeController() = default;
};

// The library's text boxes for the plug-in manager: an edit box, whose text can be edited, and a
// text box, which shows it. Both show the parameter that they are bound to (IParameterBinding).
constexpr UID kEditBoxClass{0x49292662, 0xD30F, 0x4C11, 0xBA, 0x7B, 0xAF, 0x41, 0x77, 0xCC, 0x17, 0xAB};
constexpr UID kTextBoxClass{0xC4D27FC9, 0xFA79, 0x422F, 0x8F, 0x1A, 0x97, 0xE5, 0xC8, 0xC0, 0x8A, 0x66};

// A view bound to a parameter (any object; the view keeps it).
struct IParameterBinding : IUnknown {
    QUORIX_DECLARE_IID(0x8186D4BB, 0x76B6, 0x46F6, 0x88, 0x9F, 0x9A, 0xD0, 0xEF, 0x50, 0x19, 0x81)

    virtual void setParameter(IUnknown* parameter) = 0;  // shared; null: none
    virtual IUnknown* getParameter() = 0;                // no reference

protected:
    ~IParameterBinding() = default;
};

// The class of the library's plain view, for the plug-in manager (each creation makes an empty
// view) and for the lookup of a view by class id.
constexpr UID kViewClass{0x6C6A508A, 0x4629, 0x4DCE, 0xB4, 0xB4, 0x13, 0x98, 0xDF, 0xB0, 0xD6, 0x12};

}  // namespace Quorix

extern "C" {

// A new view (one reference) with that size, no parent and no children.
QUORIX_GUI_API Quorix::IView* CreateView(const Quorix::Rect& size);
// A new empty visual style (one reference).
QUORIX_GUI_API Quorix::IVisualStyle* CreateVisualStyle(const Quorix::CString& name);

// The view that has the keyboard focus (no reference; null: none). Only a view with
// kViewFocusable set takes it (false otherwise, the focus unchanged); null gives it up. A view
// loses it when it goes or leaves its parent, with its parents.
QUORIX_GUI_API bool SetKeyboardFocus(Quorix::IView* view);
QUORIX_GUI_API Quorix::IView* GetKeyboardFocus();

}  // extern "C"
