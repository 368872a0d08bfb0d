// The words a view tree tells a person besides its pixels: the tooltip under the pointer, and the
// views known by a name, for the window's tooltips and for assistive technology.
//
// A view with an empty size is hidden, and so is everything inside it; a view is seen only
// where its parents are (each clips its children). Of overlapping siblings the later one lies
// on top, as it is drawn last.
#pragma once

#include <string>
#include <vector>

#include "quorix/gui/view.h"

namespace Quorix {

// A view's words and the part of it that is seen, in the root's coordinates.
struct ViewWords {
    IView* view = nullptr;  // no reference
    Rect rect;              // clipped by its parents; never empty
    std::string name;       // kViewName, UTF-8; empty for none
    std::string title;      // kViewTitle: the name a person knows it by
    std::string tooltip;    // kViewTooltip

    bool operator==(const ViewWords&) const = default;
};

// The tooltip at where (root coordinates): of the topmost views under the point, the deepest
// one with a tooltip; false (words emptied) when none of them has one. A view on top without
// one hides the tooltips of the views it covers.
QUORIX_GUI_API bool FindViewTooltip(IView& root, const Point& where, ViewWords& words);

// Every seen view below root (root itself not) with a title or a tooltip, parents before their
// children, siblings from bottom to top.
QUORIX_GUI_API std::vector<ViewWords> CollectViewWords(IView& root);

}  // namespace Quorix
