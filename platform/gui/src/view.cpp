// The plain view of the view tree, and visual styles held in memory.
#include "quorix/gui/view.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/layout.h"

#include "skindocument.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

//------------------------------------------------------------------------------------------
// Visual style
//------------------------------------------------------------------------------------------

class VisualStyle : public Unknown, public IVisualStyle {
public:
    explicit VisualStyle(const CString& name) : name(name) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    CString getName() override { return name; }
    // A colour reference wins over a plain colour of the same key and is asked on each call, so a
    // change in the referenced colour shows without setting anything here. The default is returned
    // only when the key is in neither map.
    Color getColor(const CString& key, const Color& defaultColor) override {
        if (auto reference = references.find(key.text()); reference != references.end())
            return reference->second->getColor();
        auto found = colors.find(key.text());
        return found != colors.end() ? found->second : defaultColor;
    }
    float getMetric(const CString& key, float defaultValue) override {
        auto found = metrics.find(key.text());
        return found != metrics.end() ? found->second : defaultValue;
    }
    Font getFont(const CString& key, const Font& defaultFont) override {
        auto found = fonts.find(key.text());
        return found != fonts.end() ? found->second : defaultFont;
    }
    // The pointer is not counted for the caller: the style's own reference keeps the image until
    // the key is set again or removed.
    IImage* getImage(const CString& key) override {
        auto found = images.find(key.text());
        return found != images.end() ? found->second.get() : nullptr;
    }
    void setColor(const CString& key, const Color& color) override {
        // Without this a reference set earlier would go on hiding the new colour, since getColor
        // looks at references first.
        references.erase(key.text());
        colors[key.text()] = color;
    }
    void setMetric(const CString& key, float value) override { metrics[key.text()] = value; }
    void setFont(const CString& key, const Font& font) override { fonts[key.text()] = font; }
    // Keeps a reference to the image; null removes the key, so getImage never finds an entry
    // holding null.
    void setImage(const CString& key, IImage* image) override {
        if (image)
            images[key.text()] = AutoPtr<IImage>::share(image);
        else
            images.erase(key.text());
    }
    IColorSchemeColor* getColorReference(const CString& key) override {
        auto found = references.find(key.text());
        return found != references.end() ? found->second.get() : nullptr;
    }
    // A plain colour under the same key is left in place. Removing the reference with null
    // therefore brings that colour back, or the caller's default if there is none.
    void setColorReference(const CString& key, IColorSchemeColor* color) override {
        if (color)
            references[key.text()] = AutoPtr<IColorSchemeColor>::share(color);
        else
            references.erase(key.text());
    }

private:
    MutableCString name;
    std::map<std::string, Color> colors;
    std::map<std::string, AutoPtr<IColorSchemeColor>> references;
    std::map<std::string, float> metrics;
    std::map<std::string, Font> fonts;
    std::map<std::string, AutoPtr<IImage>> images;
};

tresult VisualStyle::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IVisualStyle)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// View
//------------------------------------------------------------------------------------------

class View;
View* keyboardFocus = nullptr;  // not counted: a view gives it up when it goes

// A node of the view tree. A parent counts its children, while children point back without
// counting. Each size is a rectangle in the parent's coordinates; drawing and invalid areas use
// the view's own, starting at 0, 0. Invalid areas travel up to the topmost view, which gathers
// them until redraw sends draw events back down. Events go to the delegate if there is one,
// otherwise to handleEventDefault.
class View : public Unknown, public IView, public IViewDelegateHost {
public:
    explicit View(const Rect& size) : size(size) {}
    // A child held by someone else outlives this view, so its parent pointer is cleared here;
    // otherwise it would point at freed memory. Only this view's own focus is given up, as a
    // focused child does the same in its own destructor.
    ~View() override {
        if (keyboardFocus == this)
            keyboardFocus = nullptr;
        // Children are released, not told: the tree goes away as a whole.
        for (AutoPtr<IView>& child : children)
            if (View* view = asView(child.get()))
                view->parent = nullptr;
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool isFocusable() const { return focusable; }

    bool getAttribute(Variant& value, int32 id) override {
        // Cleared first, so a call that returns false leaves an empty value rather than the
        // caller's old one.
        value.clear();
        switch (id) {
            case kViewName: value = name; value.share(); return true;
            case kViewTitle: value = title; value.share(); return true;
            case kViewTooltip: value = tooltip; value.share(); return true;
            case kViewStyle: value = style.toInt64(); return true;
            case kViewMouseState: value = mouseState; return true;
            case kViewFocusable: value = int32(focusable ? 1 : 0); return true;
            case kViewAttach: value = int32(attach); return true;
            case kViewTooltipTracking: value = int32(tooltipTracking ? 1 : 0); return true;
            case kViewContentScale:
                // Until a scale has been set the attribute counts as missing, and the caller gets
                // false instead of 0.
                if (contentScale <= 0.f)
                    return false;
                value = double(contentScale);
                return true;
            case kViewTheme:
            case kViewController:
            case kViewSkinElement:
            case kViewSkinPlacement: {
                auto found = objects.find(id);
                if (found == objects.end() || !found->second)
                    return false;
                value.setObject(found->second.get());
                return true;
            }
            default: return false;
        }
    }

    // Returns false for an unknown id or a value of the wrong kind, and then the view is
    // unchanged. Setting an attribute neither repaints nor sends an event.
    bool setAttribute(int32 id, const Variant& value) override {
        switch (id) {
            case kViewName: return setText(name, value);
            case kViewTitle: return setText(title, value);
            case kViewTooltip: return setText(tooltip, value);
            case kViewStyle:
                if (!value.isInt())
                    return false;
                style = StyleFlags::fromInt64(value.intValue());
                return true;
            case kViewMouseState:
                if (!value.isInt() && !value.isFloat())
                    return false;
                mouseState = int32(value.asLargeInt());
                return true;
            case kViewTooltipTracking:
                if (!value.isInt() && !value.isFloat())
                    return false;
                tooltipTracking = value.asLargeInt() != 0;
                return true;
            case kViewAttach:
                if (!value.isInt())
                    return false;
                attach = uint32(value.intValue());
                return true;
            case kViewFocusable:
                if (!value.isInt() && !value.isFloat())
                    return false;
                focusable = value.asLargeInt() != 0;
                // A view that can no longer take the focus must not keep it: SetKeyboardFocus
                // would refuse it now.
                if (!focusable && keyboardFocus == this)
                    keyboardFocus = nullptr;
                return true;
            case kViewContentScale: {
                if (!value.isInt() && !value.isFloat())
                    return false;
                const double scale = value.asDouble();
                // Written as a negated comparison so that NaN is refused along with zero and
                // negative numbers. The accepted range is above 0 up to and including 64.
                if (!(scale > 0.) || scale > 64.)
                    return false;
                contentScale = float(scale);
                return true;
            }
            case kViewTheme:
            case kViewController:
            case kViewSkinElement:
            case kViewSkinPlacement:
                // An empty value removes the object, after which getAttribute returns false for
                // this id.
                if (value.isEmpty()) {
                    objects.erase(id);
                    return true;
                }
                if (!value.isObject())
                    return false;
                objects[id] = AutoPtr<IUnknown>::share(value.objectValue());
                return true;
            default: return false;
        }
    }

    Rect getSize() override { return size; }

    // Sets the rectangle, lays out the children, then sends the events: kSized here, kChildSized
    // to the parent, kMoved last. An unchanged rectangle does nothing at all. With invalidateArea
    // both the old and the new place are marked, so that what lay beneath is repainted too.
    void setSize(const Rect& newSize, bool invalidateArea) override {
        Rect old = size;
        if (old == newSize)
            return;
        if (invalidateArea)
            invalidateInParent(old);
        size = newSize;
        if (invalidateArea) {
            if (parent)
                invalidateInParent(size);
            else
                invalidate({0, 0, size.getWidth(), size.getHeight()});  // a root draws itself anew
        }
        // A move and a change of size are told apart: going from (10, 10, 110, 60) to (20, 10,
        // 140, 60) gives moved (10, 0) and sized (20, 0), and so both kinds of event.
        Point moved{newSize.left - old.left, newSize.top - old.top};
        Point sized{newSize.getWidth() - old.getWidth(), newSize.getHeight() - old.getHeight()};
        if (sized != Point()) {
            // The children are placed before kSized goes out, so whoever handles it finds them
            // already in their new places.
            Gui::layoutSkinChildren(*this);
            followParentSize(sized);
        }
        if (sized != Point()) {
            ViewEvent event(ViewEvent::kSized, sized);
            sendEvent(event);
            if (parent) {
                ViewEvent childEvent(ViewEvent::kChildSized, sized, this);
                parent->sendEvent(childEvent);
            }
        }
        if (moved != Point()) {
            ViewEvent event(ViewEvent::kMoved, moved);
            sendEvent(event);
        }
    }

    StyleFlags getStyle() override { return style; }

    IVisualStyle* getVisualStyle() override {
        // The nearest style on the way up applies, so one set on a view serves the whole branch
        // below it until a view there has its own. Null means that no view up to the root has one.
        for (View* view = this; view; view = view->parent)
            if (view->visualStyle)
                return view->visualStyle.get();
        return nullptr;
    }
    void setVisualStyle(IVisualStyle* newStyle) override { visualStyle = AutoPtr<IVisualStyle>::share(newStyle); }

    IView* getParent() override { return parent; }
    int32 countChildren() override { return int32(children.size()); }
    IView* getChild(int32 index) override {
        if (index < 0 || index >= countChildren())
            return nullptr;
        return children[size_t(index)].get();
    }

    // Takes a reference to the child and appends it, which puts it on top when drawn. Null, a view
    // of another class and one that already has a parent are refused; to move a view, remove it
    // first.
    bool addChild(IView* child) override {
        View* view = asView(child);
        if (!view || view->parent)
            return false;
        // A view must not be put under itself or its own descendant: the loops that follow parent
        // would never end.
        for (View* up = this; up; up = up->parent)
            if (up == view)
                return false;
        children.push_back(AutoPtr<IView>::share(child));
        // Set before kAttached is sent, so that the handler can already reach the parent, its
        // visual style and the root.
        view->parent = this;
        ViewEvent event(ViewEvent::kAttached, static_cast<IView*>(this));
        view->sendEvent(event);
        view->invalidate({0, 0, view->size.getWidth(), view->size.getHeight()});
        return true;
    }

    bool removeChild(IView* child) override {
        auto found = std::find_if(children.begin(), children.end(),
                                  [child](const AutoPtr<IView>& c) { return c.get() == child; });
        if (found == children.end())
            return false;
        AutoPtr<IView> keep = std::move(*found);  // alive until it has been told
        children.erase(found);
        View* view = asView(keep.get());
        // Walks up from the focused view to see whether it lies in the branch being removed. This
        // needs the parent links, so it happens before the child's parent is cleared.
        for (View* up = keyboardFocus; up; up = up->parent)
            if (up == view) {
                keyboardFocus = nullptr;
                break;
            }
        // The child's rectangle is already in this view's coordinates, so it can be marked here
        // directly.
        invalidateInParent(view->size, this);
        ViewEvent event(ViewEvent::kRemoved, static_cast<IView*>(this));
        // While kRemoved is handled the child still knows its parent, but the parent no longer
        // lists it. The link is cut only afterwards.
        view->sendEvent(event);
        view->parent = nullptr;
        return true;
    }

    // Takes a rectangle in this view's coordinates, carries it up to the root and clips it at each
    // level. For a view of 100 by 50 at (10, 20), the area (90, 40, 200, 200) is clipped to (90,
    // 40, 100, 50) and becomes (100, 60, 110, 70) in the parent. What is clipped away entirely is
    // never recorded.
    void invalidate(const Rect& rect) override {
        Rect area = rect.intersected({0, 0, size.getWidth(), size.getHeight()});
        if (area.isEmpty())
            return;
        View* view = this;
        while (view->parent) {
            area.offset(view->size.left, view->size.top);
            view = view->parent;
            area = area.intersected({0, 0, view->size.getWidth(), view->size.getHeight()});
            if (area.isEmpty())
                return;
        }
        view->addInvalid(area);
    }

    void update(const Rect& rect) override {
        invalidate(rect);
        View* root = getRootView();
        // With a port set, the root redraws at once, and not just this area but all that is
        // waiting. Without one the area stays until the next redraw.
        if (root->updatePort)
            root->redraw(*root->updatePort);
    }

    int32 getCursor() override { return cursor; }
    void setCursor(int32 newCursor) override { cursor = newCursor; }

    bool sendEvent(GUIEvent& event) override {
        // A delegate takes the place of the default handling, and its answer is final. If it still
        // wants the children drawn or told, it has to call handleEventDefault itself.
        if (delegate) {
            AutoPtr<IViewDelegate> keep = delegate;  // the delegate may remove itself
            return keep->onEvent(event);
        }
        return handleEventDefault(event);
    }

    bool handleEventDefault(GUIEvent& event) override {
        // Drawing a plain view means drawing its children; it paints nothing of its own.
        if (event.eventClass == kViewEventClass && event.eventType == ViewEvent::kDraw) {
            auto& update = static_cast<UpdateEvent&>(event);
            if (update.port && update.updateRect)
                drawChildren(*update.port, *update.updateRect);
            return true;
        }
        if (event.eventClass == kDisplayChangedEventClass || event.eventClass == kColorSchemeEventClass) {
            // Goes through a copy of the list, because a handler may add or remove children, and
            // the copy's references keep each child alive for its turn. Other kinds of event are
            // not passed down.
            for (AutoPtr<IView> child : std::vector<AutoPtr<IView>>(children))
                child->sendEvent(event);
            return true;
        }
        return false;
    }

    int32 countInvalidRects() override { return int32(invalid.size()); }
    Rect getInvalidRect(int32 index) override {
        if (index < 0 || index >= countInvalidRects())
            return {};
        return invalid[size_t(index)];
    }

    void redraw(IGraphicsPort& port) override {
        std::vector<Rect> pieces;
        // The list is emptied before drawing, so areas marked by a draw handler are gathered for
        // the next redraw and do not disturb this loop.
        pieces.swap(invalid);
        for (const Rect& piece : pieces) {
            // The event carries a pointer to this rectangle, so each piece gets a copy that a
            // handler cannot use to alter the clip's source.
            Rect updateRect = piece;
            UpdateEvent event(&port, &updateRect);
            port.saveState();
            port.addClip(piece);
            sendEvent(event);
            port.restoreState();
        }
    }

    // The port is not counted: whoever sets it must set null again before the port goes, as update
    // draws through it at any time.
    void setUpdatePort(IGraphicsPort* port) override { updatePort = port; }

    // Adds up the positions on the way to the root, leaving out the root's own. In a view at (10,
    // 20) inside one at (5, 5) under the root, the point (1, 1) becomes (16, 26).
    Point toRoot(const Point& p) override {
        Point result = p;
        for (View* view = this; view->parent; view = view->parent) {
            result.x += view->size.left;
            result.y += view->size.top;
        }
        return result;
    }
    Point fromRoot(const Point& p) override {
        // The place of this view's corner in the root is all that is needed, since views are only
        // shifted against each other, not scaled.
        Point origin = toRoot(Point());
        return {p.x - origin.x, p.y - origin.y};
    }

    // IViewDelegateHost
    void setDelegate(IViewDelegate* newDelegate) override { delegate = AutoPtr<IViewDelegate>::share(newDelegate); }
    IViewDelegate* getDelegate() override { return delegate.get(); }

private:
    Rect size;
    // Not counted, since the parent already counts this view and a reference back would keep both
    // alive for good. Null at the root.
    View* parent = nullptr;
    std::vector<AutoPtr<IView>> children;
    String name;
    String title;
    String tooltip;
    StyleFlags style;
    int32 mouseState = 0;
    bool tooltipTracking = false;
    bool focusable = false;
    uint32 attach = 0;  // LayoutAttach words
    float contentScale = 0;  // 0: not set
    int32 cursor = 0;
    std::map<int32, AutoPtr<IUnknown>> objects;
    AutoPtr<IVisualStyle> visualStyle;
    AutoPtr<IViewDelegate> delegate;
    // Areas are added only on a view without a parent, in that view's coordinates.
    std::vector<Rect> invalid;
    IGraphicsPort* updatePort = nullptr;

    // Null for a null pointer and for an IView that is not a View; callers have to check.
    static View* asView(IView* view) { return dynamic_cast<View*>(view); }

    // Children made in code with attach words follow a change of this view's size by delta.
    void followParentSize(const Point& delta) {
        // Works on a copy, as setSize sends events whose handlers may change the list.
        for (AutoPtr<IView> child : std::vector<AutoPtr<IView>>(children)) {
            View* view = asView(child.get());
            if (!view || view->attach == 0)
                continue;
            Rect r = view->size;
            if (view->attach & kAttachFill) {
                r = {0, 0, size.getWidth(), size.getHeight()};
            } else {
                const bool left = view->attach & kAttachLeft, right = view->attach & kAttachRight;
                const bool top = view->attach & kAttachTop, bottom = view->attach & kAttachBottom;
                // An edge that is attached moves with the parent's edge, and an unattached
                // opposite edge goes along to keep the size. If the parent grows by 20, a child
                // from 10 to 60 goes to 30 to 80 when attached right only, and to 10 to 80 when
                // attached on both sides. Attached left only, it stays.
                if (right) {
                    r.right += delta.x;
                    if (!left)
                        r.left += delta.x;
                }
                if (bottom) {
                    r.bottom += delta.y;
                    if (!top)
                        r.top += delta.y;
                }
            }
            // Passes false, as the parent's whole area is already marked when its own change asked
            // for that. The child in turn places its own children by its own change of size.
            view->setSize(r, false);
        }
    }

    View* getRootView() {
        View* view = this;
        while (view->parent)
            view = view->parent;
        return view;
    }

    // Objects are refused and leave the field alone; other values are stored as their text.
    static bool setText(String& field, const Variant& value) {
        if (value.isObject())
            return false;
        String text;
        value.toString(text);
        field = text;
        return true;
    }

    // rect in the parent's coordinates (or in the given parent's).
    void invalidateInParent(Rect rect, View* owner = nullptr) {
        View* up = owner ? owner : parent;
        if (up)
            up->invalidate(rect);
    }

    // Adds an area: pieces that overlap or touch it merge with it.
    void addInvalid(Rect area) {
        // The scan starts again after each merge, because the larger area may now reach pieces
        // that were passed over before. It ends, since each merge takes one piece away. What
        // remains in the list neither overlaps nor touches.
        bool merged = true;
        while (merged) {
            merged = false;
            for (auto it = invalid.begin(); it != invalid.end(); ++it) {
                // Growing by one pixel makes neighbours meet: (0, 0, 10, 10) grown to the right
                // reaches 11 and so meets (10, 0, 20, 10), and the two become (0, 0, 20, 10).
                Rect grown{it->left - 1, it->top - 1, it->right + 1, it->bottom + 1};
                if (!grown.intersected(area).isEmpty()) {
                    area = area.united(*it);
                    invalid.erase(it);
                    merged = true;
                    break;
                }
            }
        }
        invalid.push_back(area);
    }

    void drawChildren(IGraphicsPort& port, const Rect& updateRect) {
        // Children are drawn in list order, so later ones cover earlier ones. The copy keeps the
        // loop valid if a draw handler changes the list.
        for (AutoPtr<IView> child : std::vector<AutoPtr<IView>>(children)) {
            Rect childSize = child->getSize();
            Rect area = updateRect.intersected(childSize);
            if (area.isEmpty())
                continue;
            // The area is turned into the child's coordinates to match the translation added
            // below: for a child at (10, 20), the area (15, 25, 40, 40) becomes (5, 5, 30, 20).
            area.offset(-childSize.left, -childSize.top);
            port.saveState();
            port.addTransform(Transform::translation(float(childSize.left), float(childSize.top)));
            UpdateEvent event(&port, &area);
            child->sendEvent(event);
            port.restoreState();
        }
    }
};

tresult View::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IView)
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegateHost)
    return Unknown::queryInterface(iid, object);
}

// An edit box or a text box: a view that keeps the parameter it shows.
class InputBoxView : public View, public IParameterBinding {
public:
    // Starts with an empty rectangle, so nothing of it is drawn or marked until setSize gives it
    // room.
    InputBoxView() : View(Rect()) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Only the binding is answered here; the interfaces of a plain view are left to View.
        QUORIX_QUERY_INTERFACE(iid, object, IParameterBinding)
        return View::queryInterface(iid, object);
    }
    // Keeps a reference to the new parameter and lets go of the old one; null just lets go. No
    // repaint is asked for.
    void setParameter(IUnknown* newParameter) override { parameter = AutoPtr<IUnknown>::share(newParameter); }
    IUnknown* getParameter() override { return parameter.get(); }

private:
    AutoPtr<IUnknown> parameter;
};

}  // namespace

IView* createInputBoxView() {
    // Gives null instead of throwing when memory runs out, so the result must be checked before
    // use.
    return new (std::nothrow) InputBoxView;
}

namespace {

}  // namespace
}  // namespace Quorix::Gui

Quorix::IView* CreateView(const Quorix::Rect& size) {
    return new (std::nothrow) Quorix::Gui::View(size);
}

Quorix::IVisualStyle* CreateVisualStyle(const Quorix::CString& name) {
    return new (std::nothrow) Quorix::Gui::VisualStyle(name);
}

// Null takes the focus away and succeeds. A view that is not focusable is refused, and the present
// focus then stays. Views start out not focusable, so kViewFocusable has to be set first. Neither
// the old nor the new view is sent an event.
bool SetKeyboardFocus(Quorix::IView* view) {
    using Quorix::Gui::View;
    if (!view) {
        Quorix::Gui::keyboardFocus = nullptr;
        return true;
    }
    View* focused = dynamic_cast<View*>(view);
    if (!focused || !focused->isFocusable())
        return false;
    Quorix::Gui::keyboardFocus = focused;
    return true;
}

Quorix::IView* GetKeyboardFocus() {
    // The pointer is not counted and may be null. It becomes null by itself when the view is
    // destroyed, is removed with its branch or stops being focusable.
    return Quorix::Gui::keyboardFocus;
}
