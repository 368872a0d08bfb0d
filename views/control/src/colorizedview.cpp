// The colourised view: a parameter's colour adapted to the skin, with rounded corners and a
// mask image.
#include "tessaly/views/control/colorizedview.h"
#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/object/identifiers.h"

#include <algorithm>

namespace Tessaly {

using namespace Quorix;

// Fills a view with a parameter's colour, adapted to the visual style, and draws a mask image over
// it. Attaching reads the style's metrics and starts observing the state and colour sources. A
// change of the colour marks the two cached colours dirty, and the next draw fetches and adapts
// them again; the state only selects which of the two is used. Views of the same style share one
// manipulator through a process-wide list, and the last view to go takes it off the list.
DEFINE_CLASS_ABSTRACT(ColorizedView, UserControl)

namespace {

// One manipulator per visual style, each held by the list (GUI thread only).
std::vector<AutoPtr<ColorManipulator>>& sharedManipulators() {
    static auto* list = new std::vector<AutoPtr<ColorManipulator>>;  // lives as long as the process
    return *list;
}

std::vector<ColorizedView*>& attachedViews() {
    static auto* list = new std::vector<ColorizedView*>;  // not counted; lives as long as the process
    return *list;
}

// Styles are compared by address. A null style is a key like the others, so views without a style
// share one manipulator too.
ColorManipulator* findSharedManipulator(IVisualStyle* style) {
    for (const AutoPtr<ColorManipulator>& shared : sharedManipulators())
        if (shared->getStyle() == style)
            return shared.get();
    return nullptr;
}

// Rounds halves away from zero, as the cast alone would cut: 2.5 becomes 3 and -2.5 becomes -3.
int32 roundMetric(float value) {
    return int32(value >= 0 ? value + 0.5f : value - 0.5f);
}

}  // namespace

ColorizedView::ColorizedView(IParameter* stateSource, IColorParam* colorSource, const Rect& size)
    : UserControl(size), stateSource(share(stateSource)), colorSource(share(colorSource)) {}

ColorizedView::~ColorizedView() {
    // A tree goes away as a whole, without telling its views: a view that still observes its
    // sources stops here.
    observe(false);
    // The manipulator this view holds, not the one of its style now: a view is usually taken
    // out of its tree (and so has no style) before it dies.
    if (manipulator && manipulator->getRetainCount() == 2) {
        // Only the list and this view hold it: it goes with the last view of its style.
        auto& list = sharedManipulators();
        auto found = std::find(list.begin(), list.end(), manipulator);
        if (found != list.end())
            list.erase(found);
    }
    // If the list's entry was erased above, this drops the last reference; otherwise the
    // manipulator lives on for the other views.
    manipulator = nullptr;
}

tresult ColorizedView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IColorizedDrawing)
    return UserControl::queryInterface(iid, object);
}

const std::vector<ColorizedView*>& ColorizedView::getAttachedViews() {
    return attachedViews();
}

int32 ColorizedView::countSharedManipulators() {
    return int32(sharedManipulators().size());
}

void ColorizedView::invalidateAll() {
    if (view)
        ViewAccessor(view).invalidate();
}

// Finds or makes the manipulator on first use, then keeps a reference to it for the rest of the
// view's life. A new one is held once by the list and once by this view, which is the count of 2
// that the destructor tests for. Null only when none could be made.
ColorManipulator* ColorizedView::getManipulator() {
    if (!manipulator) {
        IVisualStyle* style = view ? view->getVisualStyle() : nullptr;
        ColorManipulator* shared = findSharedManipulator(style);
        if (!shared) {
            auto made = adopt(new ColorManipulator(style));
            if (!made)
                return nullptr;
            // The plain pointer is taken before the move empties made; from then on the list keeps
            // the object alive.
            shared = made.get();
            sharedManipulators().push_back(std::move(made));
        }
        manipulator = share(shared);
    }
    return manipulator.get();
}

void ColorizedView::onAttached(IView*) {
    observe(true);
    // The view member must already be set here, as it is used without a check.
    IVisualStyle* style = view->getVisualStyle();
    mask = share(style ? style->getImage("mask") : nullptr);
    radius = style ? style->getMetric("radius", 0) : 0;
    clip.left = style ? int32(style->getMetric("clip.left", 0)) : 0;
    clip.top = style ? int32(style->getMetric("clip.top", 0)) : 0;
    clip.right = style ? int32(style->getMetric("clip.right", 0)) : 0;
    clip.bottom = style ? int32(style->getMetric("clip.bottom", 0)) : 0;
    // Colourising is on unless the style sets this metric to 0; a view without a style has it on
    // as well.
    colorize = (style ? style->getMetric("colorize", 1.0f) : 1.0f) != 0;
    dirty = true;
    if (colorize)
        if (ColorManipulator* shared = getManipulator())
            shared->setVisualStyle(shared->getStyle());
}

void ColorizedView::onRemoved(IView*) {
    observe(false);
}

// The early return makes repeated calls harmless: the destructor can call this after onRemoved,
// and a view stands in the list at most once. Each addObserver is matched by a removeObserver on
// the same source; a source that offers no ISubject is passed over.
void ColorizedView::observe(bool state) {
    if (state == observing)
        return;
    for (IUnknown* source : {static_cast<IUnknown*>(stateSource.get()), static_cast<IUnknown*>(colorSource.get())})
        if (auto subject = queryBorrowed<ISubject>(source))
            state ? subject->addObserver(asObserver()) : subject->removeObserver(asObserver());
    auto& views = attachedViews();
    if (state)
        views.push_back(this);
    else
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    observing = state;
}

void ColorizedView::onColorSchemeChanged(const ColorSchemeEvent&) {
    // The adaptation depends on colours the style gives, so the shared manipulator reads them
    // again and empties its caches. The view's own two colours follow at its next draw.
    if (colorize)
        if (ColorManipulator* shared = getManipulator())
            shared->setVisualStyle(shared->getStyle());
    dirty = true;
}

void ColorizedView::notify(ISubject* subject, const IMessage& message) {
    if (!(message.getID() == Quorix::Signals::kChanged))
        return;
    // A change of the state needs a redraw but no new calculation, since both colours are already
    // at hand.
    if (colorSource && isSameObject(subject, colorSource.get()))
        dirty = true;
    invalidateAll();
}

void ColorizedView::draw(const UpdateEvent& event) {
    // Without a port or an update rectangle the colours are left out, but the base class still
    // draws.
    if (event.port && event.updateRect)
        drawColors(*event.port, *event.updateRect);
    UserControl::draw(event);
}

void ColorizedView::draw(IGraphicsPort& port, const Rect& updateRect, const Point& offset) {
    const Transform move = Transform::translation(float(offset.x), float(offset.y));
    // With a zero offset the port's state is neither saved nor changed, so the restore below must
    // depend on the same flag.
    const bool saved = !move.isIdentity();
    if (saved) {
        port.saveState();
        port.addTransform(move);
    }
    drawColors(port, updateRect);
    if (saved)
        port.restoreState();
}

bool ColorizedView::isSelected() const {
    // Without a state source the view counts as selected. A floating-point state is cut to an
    // integer first, so 0.5 is not selected while 1.0 is; values that are no number are not
    // selected.
    if (!stateSource)
        return true;
    Variant value;
    stateSource->getValue(value);
    if (value.isInt())
        return value.intValue() != 0;
    if (value.isFloat())
        return int64(value.floatValue()) != 0;
    return false;
}

void ColorizedView::drawColors(IGraphicsPort& port, const Rect& updateRect) {
    const bool selected = isSelected();
    const Rect size = view ? view->getSize() : Rect();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    Rect shape{0, 0, w, h};
    bool plainArea = true;
    if (radius > 0) {
        // Positive clip metrics push the edges of the rounded shape out beyond the view's area.
        shape = {-clip.left, -clip.top, w + clip.right, h + clip.bottom};
        const int32 r = roundMetric(radius);
        // Tests whether a point lies clear of the border strip that holds the round corners. With
        // a 100 by 40 view and a radius of 8, x must be 8 to 91 and y 8 to 31: an update of {10,
        // 10, 50, 30} gets a plain fill, while {0, 0, 50, 30} needs the rounded shape.
        auto inside = [&](int32 x, int32 y) { return r <= x && x < w - r && r <= y && y < h - r; };
        plainArea = inside(updateRect.left, updateRect.top) && inside(updateRect.right, updateRect.bottom);
    }
    const int32 corner = int32(radius);
    IVisualStyle* style = view ? view->getVisualStyle() : nullptr;
    if (!canColorize() || !colorize) {
        ColorValue value;
        if (selected)
            getForeColor(style, value);
        else
            getBackColor(style, value);
        // Resolved at every draw, so a colour that refers to the colour scheme shows the scheme's
        // present colour.
        const Color fill = value.resolve();
        if (radius <= 0 || plainArea) {
            port.fillRect(updateRect, fill);
        } else {
            const float strokeWidth = style ? style->getMetric(StyleKeys::kStrokeWidth, 1.0f) : 1.0f;
            port.drawRoundRect(shape, corner, corner, {fill, strokeWidth});
            port.fillRoundRect(shape, corner, corner, fill);
        }
    } else {
        if (dirty) {
            dirty = false;
            if (colorSource) {
                colorSource->getColor(color);
                // Both start as the same parameter colour and part only in apply, which uses the
                // style's normal settings for one and the selected settings for the other.
                colorSource->getColor(colorSelected);
            }
            if (ColorManipulator* shared = getManipulator()) {
                shared->apply(color, false);
                shared->apply(colorSelected, true);
            }
        }
        const Color& c = selected ? colorSelected : color;
        if (radius <= 0 || plainArea) {
            port.fillRect(updateRect, c);
        } else {
            port.drawRoundRect(shape, corner, corner, {c, 1.0f});
            port.fillRoundRect(shape, corner, corner, c);
        }
    }
    // Drawn last so that it lies over the fill. The whole image is stretched to shape, which
    // includes the clip metrics when there is a radius.
    if (mask)
        port.drawImage(mask.get(), {0, 0, mask->getWidth(), mask->getHeight()}, shape);
}

}  // namespace Tessaly
