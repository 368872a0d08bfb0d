// The tooltip under a point and the views with words, walked from a root.
#include "quorix/gui/viewwords.h"

namespace Quorix {
namespace {

// Walks a view tree down from a root, handing each level the parent's origin in root coordinates
// and the part of the parent still seen. Both public functions first shift the root's rectangle to
// 0,0, so the root's own position does not count and its own words are not reported. One function
// follows the single hit child per level, the other visits each seen view depth-first.
std::string viewWordText(IView& view, int32 attribute) {
    Variant value;
    if (!view.getAttribute(value, attribute) || !value.isString())
        return {};
    return MutableCString(value.asString(), Encoding::kUTF8).text();
}

// The view's seen rectangle in root coordinates, given its parent's origin and seen area.
Rect seenViewRect(IView& view, const Point& parentOrigin, const Rect& parentSeen) {
    Rect rect = view.getSize();
    if (rect.isEmpty())
        return {};
    rect.offset(parentOrigin.x, parentOrigin.y);
    return rect.intersected(parentSeen);
}

void fillViewWords(IView& view, const Rect& seen, ViewWords& words) {
    words.view = &view;
    words.rect = seen;
    words.name = viewWordText(view, kViewName);
    words.title = viewWordText(view, kViewTitle);
    words.tooltip = viewWordText(view, kViewTooltip);
}

void collectViewWordsBelow(IView& parent, const Point& origin, const Rect& seen, std::vector<ViewWords>& list) {
    for (int32 i = 0; i < parent.countChildren(); i++) {
        IView* child = parent.getChild(i);
        if (!child)
            continue;
        const Rect childSeen = seenViewRect(*child, origin, seen);
        // Skips the whole subtree: children are clipped to this area, so none of them could be
        // seen either.
        if (childSeen.isEmpty())
            continue;
        ViewWords words;
        fillViewWords(*child, childSeen, words);
        if (!words.title.empty() || !words.tooltip.empty())
            list.push_back(std::move(words));
        // The next origin comes from the unclipped corner. With origin 10,20 and a child at 5,-8,
        // its children count from 15,12 even where the parent cuts its top off.
        const Rect size = child->getSize();
        collectViewWordsBelow(*child, {origin.x + size.left, origin.y + size.top}, childSeen, list);
    }
}

}  // namespace

bool FindViewTooltip(IView& root, const Point& where, ViewWords& words) {
    words = ViewWords();
    Rect seen = root.getSize();
    seen.offset(-seen.left, -seen.top);
    if (!seen.pointInside(where))
        return false;
    IView* parent = &root;
    Point origin;
    bool found = false;
    for (;;) {
        // The topmost child under the point: the last one drawn.
        IView* hit = nullptr;
        Rect hitSeen;
        for (int32 i = parent->countChildren() - 1; i >= 0 && !hit; i--) {
            IView* child = parent->getChild(i);
            if (!child)
                continue;
            const Rect childSeen = seenViewRect(*child, origin, seen);
            if (childSeen.pointInside(where)) {
                hit = child;
                hitSeen = childSeen;
            }
        }
        // The descent never backs up to a sibling underneath, even if the hit branch has no
        // tooltip.
        if (!hit)
            return found;
        // A deeper tooltip replaces the one found above it; a hit without one leaves the outer
        // view's words standing.
        if (const std::string tooltip = viewWordText(*hit, kViewTooltip); !tooltip.empty()) {
            fillViewWords(*hit, hitSeen, words);
            found = true;
        }
        const Rect size = hit->getSize();
        origin = {origin.x + size.left, origin.y + size.top};
        seen = hitSeen;
        parent = hit;
    }
}

std::vector<ViewWords> CollectViewWords(IView& root) {
    std::vector<ViewWords> list;
    Rect seen = root.getSize();
    seen.offset(-seen.left, -seen.top);
    collectViewWordsBelow(root, {}, seen, list);
    return list;
}

}  // namespace Quorix
