// The layout step: places the elements of a skin form in a window of any size.
//
// A form element places its children in one of three ways, chosen by its attribute "layout":
//
//   attach  (default) each child keeps its "size" from the form and follows the parent's
//           change of size by its "attach" words: a child attached left and right (or top and
//           bottom) grows with the parent, one attached right (bottom) only moves with it, one
//           attached left (top) or not at all stays; "fill" takes the parent's whole area.
//   row     the children side by side from the left, "spacing" pixels apart,
//   column  the children one below the other from the top.
//
// Every element may carry (besides "size" and "attach"):
//   margin    pixels kept free inside the element's edges (0 or more)
//   spacing   pixels between the children of a row or column (0 or more)
//   wrap      "true": a row (column) that runs out of width (height) goes on in a new line
//   prefsize  "width,height": the size it asks for (default: the width and height of "size")
//   minsize   "width,height": the size below which it is not drawn (default: prefsize)
//   stretch   a child of a row or column: its share of the room left over (0: none); on a
//             form's root, the share of each of its copies in a row or column (repeat)
//   cross     a child of a row or column: its place across the line, "fill" (default),
//             "start", "center" or "end"
//   priority  the higher, the longer a child is kept when its parent runs out of room (0)
//   overflow  a row or column: the name of its child that stands for the children dropped
//             (a "more" button, shown only while something is dropped)
//
// A child that does not fit its parent at its minimum size is dropped, the lowest priority
// first (the last of equals first), into the parent's overflow when it has one; a dropped
// child and its children are not shown. In an attach container a child is dropped as well
// when it leaves its parent or comes to cover a sibling that it did not cover in the form:
// no two shown children of a parent overlap unless the form puts them on each other.
//
// The layout runs when its size or its form changes, never on its own.
#pragma once

#include "quorix/error.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/skin.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorix {

struct LayoutSize {
    int32 width = 0;
    int32 height = 0;

    constexpr bool operator==(const LayoutSize& other) const {
        return width == other.width && height == other.height;
    }
};

enum LayoutAttach : uint32 {
    kAttachLeft = 1u << 0,
    kAttachTop = 1u << 1,
    kAttachRight = 1u << 2,
    kAttachBottom = 1u << 3,
    kAttachFill = 1u << 4,
};

enum class LayoutFlow : uint8 { kAttach, kRow, kColumn };
enum class LayoutAlign : uint8 { kFill, kStart, kCenter, kEnd };

// One element of a form as the layout sees it, and where the layout put it.
struct LayoutNode {
    std::string name;
    std::string tag;
    std::string title;    // what the element shows ("title"), kept when the skin is released
    std::string tooltip;  // its words for a glyph title ("tooltip")
    Rect design;  // "size" in the parent's form coordinates
    uint32 attach = 0;
    LayoutFlow flow = LayoutFlow::kAttach;
    LayoutAlign cross = LayoutAlign::kFill;
    int32 margin = 0;
    int32 spacing = 0;
    bool wrap = false;
    int32 stretch = 0;
    int32 priority = 0;
    LayoutSize minSize;
    LayoutSize prefSize;
    std::string overflow;
    bool hidden = false;              // left out by the code: takes no room, not shown
    ISkinElement* element = nullptr;  // borrowed from the skin; null for nodes made by code
    std::vector<LayoutNode> children;

    // Results of the last run, in the root's coordinates.
    Rect frame;
    bool shown = true;
    bool dropped = false;  // left out for want of room (into the parent's overflow when it has one)
};

// The reasons of a form's layout words; used by the skin reader. Each answers an empty text
// for a good element, else why it is refused.
QUORIX_GUI_API std::string CheckSkinLayoutWords(ISkinElement& element, ISkinElement* parent);

class QUORIX_GUI_API SkinLayout {
public:
    SkinLayout() = default;

    // Reads the form (includes expanded through catalog, which may be null: an include then
    // stays an empty element). False with the reason in error for a form whose layout words
    // do not read.
    bool load(ISkinElement& form, ISkinCatalog* catalog, Error* error);
    // Forgets the skin's elements: the layout then outlives the skin it was read from (repeat
    // then reads its copies without the container's words).
    void releaseElements();
    // A node made by code, the root of its own layout.
    void setRoot(LayoutNode root);

    // Makes count copies of the form (read as load reads it) the children of the node at that
    // path in place of the ones it had (its overflow stays), named prefix + number from 1. False when there is no
    // such node or the form does not read. The next setSize lays out again.
    bool repeat(std::string_view containerName, ISkinElement& form, ISkinCatalog* catalog, int32 count,
                const std::string& prefix, Error* error);

    // Leaves the node at the path out (it takes no room and is not shown) or takes it in
    // again; false when there is none. The next setSize lays out again when this changed.
    bool setHidden(std::string_view path, bool hidden);

    // Lays out at that size; nothing when neither the size nor the form changed since the
    // last run. True when it ran.
    bool setSize(int32 width, int32 height);
    LayoutSize getSize() const { return size; }
    // The count of runs since the layout was made.
    int32 countRuns() const { return runs; }

    const LayoutNode& getRoot() const { return root; }
    // The first node of that name in document order, or null. A name may be a path of names
    // separated by "/" ("strip 3/fader"), each looked up below the one before.
    const LayoutNode* find(std::string_view path) const;
    // The frame of a shown node (root coordinates); empty when it is unknown or not shown.
    Rect frameOf(std::string_view path) const;
    // The names of the children that the container dropped.
    std::vector<std::string> droppedOf(std::string_view path) const;
    // Every shown node with a name, parents before children.
    void forEachShown(const std::function<void(const LayoutNode&)>& visit) const;

    // The node at the path below root (root itself for its own name), or null.
    static const LayoutNode* findPath(const LayoutNode& root, std::string_view path);

private:
    LayoutNode root;
    LayoutSize size;
    bool dirty = true;
    int32 runs = 0;
};

}  // namespace Quorix
