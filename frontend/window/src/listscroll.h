// A list of rows that scrolls vertically by a drag and by the wheel, as the sheets' lists do:
// the offset is how far the content is scrolled up, from 0 to the limit, what the content has
// more than the area shows. A press becomes a drag once the pointer went further than the slop
// from it in either direction; from then on the content follows the pointer.
//
//     scroll.press(event.where);
//     if (scroll.drag(event.where, kSlop, ListScroll::limit(content, area.getHeight())))
//         invalidate();
//     const bool wasDrag = scroll.release();  // a tap acts only when it was none
#pragma once

#include <algorithm>
#include <cstdlib>

#include "quorix/gui/graphics.h"

namespace Quorix {

class ListScroll {
public:
    static int32 limit(int32 content, int32 visible) { return std::max(0, content - visible); }

    int32 getOffset() const { return offset; }
    bool isDragging() const { return dragging; }

    // The offset moves to wanted, kept between 0 and most.
    void scrollTo(int32 wanted, int32 most) { offset = std::clamp(wanted, 0, std::max(0, most)); }
    // Lines of the wheel (positive: further down the list), lineHeight pixels each.
    void wheel(float lines, int32 lineHeight, int32 most) { scrollTo(offset + int32(lines * float(lineHeight)), most); }

    void press(const Point& where) {
        pressAt = where;
        offsetAtPress = offset;
        dragging = false;
    }
    // A move of the press: true when it scrolls (once beyond the slop, then every move).
    bool drag(const Point& where, int32 slop, int32 most) {
        if (!dragging && std::abs(where.x - pressAt.x) <= slop && std::abs(where.y - pressAt.y) <= slop)
            return false;
        dragging = true;
        scrollTo(offsetAtPress - (where.y - pressAt.y), most);
        return true;
    }
    // The end of the press: true when it was a drag.
    bool release() {
        const bool was = dragging;
        dragging = false;
        return was;
    }

private:
    int32 offset = 0;
    int32 offsetAtPress = 0;
    Point pressAt;
    bool dragging = false;
};

}  // namespace Quorix
