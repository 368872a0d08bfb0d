// The layout step (see quorix/gui/layout.h): reads a form's layout words into nodes and
// places them at a size.
#include "quorix/gui/layout.h"

#include "skindocument.h"

#include <algorithm>

namespace Quorix {

namespace {

// parseLayoutSize refuses a width or height above this, while setSize clamps to it.
constexpr int32 kLayoutLimit = 1 << 20;  // sides and positions: every sum stays inside int32
// CheckSkinLayoutWords also uses this as the upper bound of a stretch weight.
constexpr int32 kGapLimit = 1 << 16;     // margins and spacings

std::string skinAttribute(ISkinElement& element, const char* name) {
    return element.getAttribute(CString(name)).text();
}

bool hasSkinAttribute(ISkinElement& element, const char* name) { return element.hasAttribute(CString(name)); }

std::string quotedWord(const std::string& text) { return "\"" + text + "\""; }

// "width,height", both 0 to the limit.
bool parseLayoutSize(const std::string& text, LayoutSize& size) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    int32 width = 0, height = 0;
    if (!Gui::parseSkinInteger(text.substr(0, comma), width) || !Gui::parseSkinInteger(text.substr(comma + 1), height))
        return false;
    if (width < 0 || height < 0 || width > kLayoutLimit || height > kLayoutLimit)
        return false;
    // Written once both numbers have passed, so a refused text leaves the caller's size as it was.
    size = {width, height};
    return true;
}

bool parseGap(const std::string& text, int32& value) {
    int32 parsed = 0;
    if (!Gui::parseSkinInteger(text, parsed) || parsed < 0 || parsed > kGapLimit)
        return false;
    // A refused gap leaves value alone, so a node keeps the margin or spacing it had.
    value = parsed;
    return true;
}

// The word must match exactly. On an unknown word flow keeps its value, which CheckSkinLayoutWords
// relies on when it looks at a parent's layout.
bool parseFlow(const std::string& text, LayoutFlow& flow) {
    if (text == "attach")
        flow = LayoutFlow::kAttach;
    else if (text == "row")
        flow = LayoutFlow::kRow;
    else if (text == "column")
        flow = LayoutFlow::kColumn;
    else
        return false;
    return true;
}

bool parseCross(const std::string& text, LayoutAlign& align) {
    if (text == "fill")
        align = LayoutAlign::kFill;
    else if (text == "start")
        align = LayoutAlign::kStart;
    else if (text == "center")
        align = LayoutAlign::kCenter;
    else if (text == "end")
        align = LayoutAlign::kEnd;
    else
        return false;
    return true;
}

bool parseWrap(const std::string& text, bool& wrap) {
    if (text == "true")
        wrap = true;
    else if (text == "false")
        wrap = false;
    else
        return false;
    return true;
}

// Row and column go to placeLine, attach to placeAttached. The same test decides whether stretch,
// cross and overflow are allowed.
bool isLine(LayoutFlow flow) { return flow != LayoutFlow::kAttach; }

//------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------

struct NodeReader {
    // May be null. An Include then finds no form and is read from its own words and children.
    ISkinCatalog* catalog;
    // May be null when the caller wants no message; reading still stops at the first refused
    // element.
    Error* error;

    // Returns false in every case, so that a caller can report and leave in one statement.
    bool fail(ISkinElement& element, const std::string& reason) {
        if (error) {
            error->code = Error::kMalformed;
            error->line = element.getLine();
            error->message = String::fromUTF8(("Line " + std::to_string(element.getLine()) + ": " + reason).c_str());
        }
        return false;
    }

    // Reads the words the element carries over what the node holds already.
    bool readWords(LayoutNode& node, ISkinElement& element, ISkinElement* parent, bool& prefGiven, bool& minGiven) {
        // The check comes before the first assignment, so an element it refuses changes nothing in
        // the node. It also lets the parse calls below go without a look at their results for the
        // words it covers.
        const std::string reason = CheckSkinLayoutWords(element, parent);
        if (!reason.empty())
            return fail(element, reason);
        if (hasSkinAttribute(element, "name"))
            node.name = skinAttribute(element, "name");
        if (hasSkinAttribute(element, "title"))
            node.title = skinAttribute(element, "title");
        if (hasSkinAttribute(element, "tooltip"))
            node.tooltip = skinAttribute(element, "tooltip");
        if (hasSkinAttribute(element, "size"))
            Gui::parseSkinRect(skinAttribute(element, "size"), node.design);
        if (hasSkinAttribute(element, "attach"))
            Gui::parseSkinAttachWords(skinAttribute(element, "attach"), node.attach);
        if (hasSkinAttribute(element, "layout"))
            parseFlow(skinAttribute(element, "layout"), node.flow);
        if (hasSkinAttribute(element, "cross"))
            parseCross(skinAttribute(element, "cross"), node.cross);
        if (hasSkinAttribute(element, "margin"))
            parseGap(skinAttribute(element, "margin"), node.margin);
        if (hasSkinAttribute(element, "spacing"))
            parseGap(skinAttribute(element, "spacing"), node.spacing);
        if (hasSkinAttribute(element, "wrap"))
            parseWrap(skinAttribute(element, "wrap"), node.wrap);
        if (hasSkinAttribute(element, "stretch"))
            Gui::parseSkinInteger(skinAttribute(element, "stretch"), node.stretch);
        if (hasSkinAttribute(element, "priority"))
            Gui::parseSkinInteger(skinAttribute(element, "priority"), node.priority);
        if (hasSkinAttribute(element, "overflow"))
            node.overflow = skinAttribute(element, "overflow");
        // Left alone when the word is absent, so a true from an included form survives the second
        // pass over the Include element. The same goes for minGiven.
        if (hasSkinAttribute(element, "prefsize"))
            prefGiven = parseLayoutSize(skinAttribute(element, "prefsize"), node.prefSize);
        if (hasSkinAttribute(element, "minsize"))
            minGiven = parseLayoutSize(skinAttribute(element, "minsize"), node.minSize);
        return true;
    }

    bool read(LayoutNode& node, ISkinElement& element, ISkinElement* parent, int32 depth) {
        // A form that includes itself, directly or through another, would recurse without end;
        // this depth stops it. The form's children count one level deeper, as ordinary children
        // do.
        if (depth > 2 * kMaxSkinDepth)
            return fail(element, "the form includes forms too deep");
        // A borrowed pointer, cleared by releaseElements. For an Include it is the Include
        // element, not the form it names.
        node.element = &element;
        node.tag = element.getClassName().text();
        bool prefGiven = false, minGiven = false;
        ISkinElement* content = &element;
        if (node.tag == "Include") {
            ISkinElement* form = catalog ? catalog->findForm(element.getAttribute(CString("form"))) : nullptr;
            if (form) {
                // The form's words go in first and the Include's own words over them. A form with
                // prefsize "100,40" under an Include with prefsize "80,40" ends at 80 by 40, and
                // words the Include doesn't carry stay as the form gave them. The null parent
                // marks the form's own element, which may carry stretch anywhere.
                if (!readWords(node, *form, nullptr, prefGiven, minGiven))
                    return false;
                // From here the children come from the form; those of the Include element itself
                // are not read.
                content = form;
            }
        }
        if (!readWords(node, element, parent, prefGiven, minGiven))
            return false;
        // Must follow both passes, since either may have set the design rectangle. Without a
        // minimum, the node can't shrink below its preferred size.
        if (!prefGiven)
            node.prefSize = {node.design.getWidth(), node.design.getHeight()};
        if (!minGiven)
            node.minSize = node.prefSize;
        // The two sizes can come from different elements, each valid alone. A form with prefsize
        // "100,40" and minsize "60,30" under an Include with prefsize "50,40" gets the minimum 50
        // by 30.
        node.minSize.width = std::min(node.minSize.width, node.prefSize.width);
        node.minSize.height = std::min(node.minSize.height, node.prefSize.height);
        const int32 count = content->countChildren();
        node.children.reserve(size_t(std::max(count, 0)));
        for (int32 i = 0; i < count; i++) {
            ISkinElement* child = content->getChild(i);
            if (!child)
                continue;
            LayoutNode childNode;
            // The parent handed down is the element that really holds the child, so inside an
            // Include the child's stretch and cross are checked against the form's layout word.
            if (!read(childNode, *child, content, depth + 1))
                return false;
            node.children.push_back(std::move(childNode));
        }
        return true;
    }
};

//------------------------------------------------------------------------------------------
// Placing
//------------------------------------------------------------------------------------------

// One axis of a line: main along it, cross across it.
struct Axis {
    bool horizontal;

    // placeLine measures and builds rectangles through these helpers, so one body of code serves
    // rows and columns.
    int32 main(const LayoutSize& size) const { return horizontal ? size.width : size.height; }
    int32 cross(const LayoutSize& size) const { return horizontal ? size.height : size.width; }
    int32 mainOf(const Rect& r) const { return horizontal ? r.getWidth() : r.getHeight(); }
    int32 crossOf(const Rect& r) const { return horizontal ? r.getHeight() : r.getWidth(); }
    int32 mainStart(const Rect& r) const { return horizontal ? r.left : r.top; }
    int32 crossStart(const Rect& r) const { return horizontal ? r.top : r.left; }
    // make(10, 5, 30, 20) gives the rectangle (10, 5, 40, 25) in a row and (5, 10, 25, 40) in a
    // column.
    Rect make(int32 mainAt, int32 crossAt, int32 mainSize, int32 crossSize) const {
        return horizontal ? Rect(mainAt, crossAt, mainAt + mainSize, crossAt + crossSize)
                          : Rect(crossAt, mainAt, crossAt + crossSize, mainAt + mainSize);
    }
};

// Clears the whole subtree, because the placing code doesn't descend into a hidden node and old
// frames would remain. The dropped mark goes on the top node alone: its descendants did not fail
// to fit in their own container.
void hideNode(LayoutNode& node, bool dropped) {
    node.shown = false;
    node.dropped = dropped;
    node.frame = Rect();
    for (LayoutNode& child : node.children)
        hideNode(child, false);
}

// Shares amount out among weights (sum > 0): each gets its part, the remainder one by one
// from the first, never more than its cap.
void shareOut(int64 amount, const std::vector<int64>& weights, const std::vector<int64>& caps, std::vector<int64>& shares) {
    int64 total = 0;
    for (int64 weight : weights)
        total += weight;
    // Filled before the early return, so callers can read a share for every index even when
    // nothing is given out.
    shares.assign(weights.size(), 0);
    if (total <= 0 || amount <= 0)
        return;
    int64 given = 0;
    for (size_t i = 0; i < weights.size(); i++) {
        // The division rounds down, so some of the amount can be left over. Sharing 10 among
        // weights 1, 1, 1 gives 3, 3, 3 here, and the loop below makes it 4, 3, 3.
        shares[i] = std::min(amount * weights[i] / total, caps[i]);
        given += shares[i];
    }
    // Several rounds may be needed, since what a capped entry can't take goes to the others. With
    // amount 10, weights 1, 1 and caps 2, 20 the first pass gives 2 and 5, and three more rounds
    // bring the second to 8. A round that gives nothing ends the loop, even with some of the
    // amount left.
    for (bool progress = true; given < amount && progress;) {
        progress = false;
        for (size_t i = 0; i < weights.size() && given < amount; i++)
            if (weights[i] > 0 && shares[i] < caps[i]) {
                shares[i]++;
                given++;
                progress = true;
            }
    }
}

// Declared early because placing is recursive: placeNode calls placeLine or placeAttached, and
// they call it for the children.
void placeNode(LayoutNode& node, const Rect& frame);

void placeAttached(LayoutNode& node) {
    const Rect& frame = node.frame;
    // How far the frame differs from the designed size, negative when smaller. In a parent
    // designed 200 wide and now 260, dw is 60: a child from 150 to 190 moves to 210 to 250 when
    // attached right, and becomes 150 to 250 when attached left and right.
    const int32 dw = frame.getWidth() - node.design.getWidth();
    const int32 dh = frame.getHeight() - node.design.getHeight();
    const Rect designArea(0, 0, node.design.getWidth(), node.design.getHeight());
    const size_t count = node.children.size();

    // Where each child goes (parent coordinates) and what it covers in the form.
    std::vector<Rect> places(count), inForm(count);
    for (size_t i = 0; i < count; i++) {
        const LayoutNode& child = node.children[i];
        Rect r = child.design;
        // Fill wins over the other attach words and skips the minimum size. Counting it as the
        // whole design area lets it lie under or over children that stand inside that area.
        if (child.attach & kAttachFill) {
            r = Rect(0, 0, frame.getWidth(), frame.getHeight());
            inForm[i] = designArea;
        } else {
            // A child attached to neither side of an axis keeps its designed position there, as if
            // attached left or top.
            inForm[i] = child.design;
            const bool left = child.attach & kAttachLeft, right = child.attach & kAttachRight;
            const bool top = child.attach & kAttachTop, bottom = child.attach & kAttachBottom;
            if (left && right)
                r.right += dw;
            else if (right)
                r.offset(dw, 0);
            if (top && bottom)
                r.bottom += dh;
            else if (bottom)
                r.offset(0, dh);
            // Below its minimum the child grows again from the edge it is attached to: to the left
            // when attached right alone, otherwise to the right. It may then leave the parent or
            // meet a neighbour, which the fit test below decides.
            if (r.getWidth() < child.minSize.width) {
                if (right && !left)
                    r.left = r.right - child.minSize.width;
                else
                    r.right = r.left + child.minSize.width;
            }
            if (r.getHeight() < child.minSize.height) {
                if (bottom && !top)
                    r.top = r.bottom - child.minSize.height;
                else
                    r.bottom = r.top + child.minSize.height;
            }
        }
        places[i] = r;
    }

    // The highest priority first, equals in the form's order.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++)
        order[i] = i;
    // The order decides who loses: a child is tested against those already kept, so in a collision
    // the lower priority is dropped. The sort must be stable for equals to stay in the form's
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return node.children[a].priority > node.children[b].priority; });
    const Rect inside(0, 0, frame.getWidth(), frame.getHeight());
    std::vector<size_t> kept;
    kept.reserve(count);
    for (size_t i : order) {
        LayoutNode& child = node.children[i];
        if (child.hidden) {
            // Not marked dropped, and not added to kept, so a child hidden by the caller takes no
            // room from the others.
            hideNode(child, false);
            continue;
        }
        const Rect& r = places[i];
        bool fits = true;
        // A child that is empty both in the form and here covers nothing and skips the test.
        if (!inForm[i].isEmpty() || !r.isEmpty()) {
            fits = r.left >= inside.left && r.top >= inside.top && r.right <= inside.right && r.bottom <= inside.bottom;
            for (size_t k = 0; fits && k < kept.size(); k++) {
                const size_t other = kept[k];
                // An overlap counts against the child only if the two were apart in the form. A
                // label designed on top of a panel stays, while two buttons pushed together by a
                // narrow frame lose one.
                if (!places[other].intersected(r).isEmpty() && inForm[other].intersected(inForm[i]).isEmpty())
                    fits = false;
            }
        }
        if (!fits) {
            hideNode(child, true);
            continue;
        }
        // Dropped children never get here, so the room they would have taken is free for those of
        // lower priority.
        kept.push_back(i);
        Rect placed = r;
        // Places are relative to the parent, frames to the root's origin, hence the shift before
        // going down a level.
        placed.offset(frame.left, frame.top);
        placeNode(child, placed);
    }
}

void placeLine(LayoutNode& node) {
    const Axis axis{node.flow == LayoutFlow::kRow};
    Rect inner = node.frame;
    // At most half of each side, so the inner area can reach zero but not turn inside out: a
    // margin of 20 in a frame 30 high becomes 15 and leaves height 0.
    const int32 margin = std::min({node.margin, node.frame.getWidth() / 2, node.frame.getHeight() / 2});
    inner = Rect(inner.left + margin, inner.top + margin, inner.right - margin, inner.bottom - margin);
    const int32 availMain = axis.mainOf(inner);
    const int32 availCross = axis.crossOf(inner);
    const int32 spacing = node.spacing;

    LayoutNode* overflow = nullptr;
    bool anyDropped = false;
    std::vector<size_t> in;
    in.reserve(node.children.size());
    for (size_t i = 0; i < node.children.size(); i++) {
        LayoutNode& child = node.children[i];
        // The first child with the overflow's name stands aside. It isn't in the list of
        // candidates, so it can't be dropped by priority, and it appears only when some other
        // child was dropped.
        if (!overflow && !node.overflow.empty() && child.name == node.overflow) {
            overflow = &child;
            continue;
        }
        if (child.hidden) {
            // Does not set anyDropped: children hidden by the caller don't bring up the overflow.
            hideNode(child, false);
            continue;
        }
        // Too wide across for any line: never fits.
        if (axis.cross(child.minSize) > availCross) {
            hideNode(child, true);
            anyDropped = true;
        } else {
            in.push_back(i);
        }
    }

    // An overflow that is hidden or too large across is treated as if the container had none. It
    // isn't marked dropped, so droppedOf doesn't list it.
    if (overflow && (overflow->hidden || axis.cross(overflow->minSize) > availCross)) {
        hideNode(*overflow, false);
        overflow = nullptr;
    }
    const int32 overflowMain = overflow ? axis.main(overflow->prefSize) : 0;
    std::vector<std::vector<size_t>> lines;
    // Breaks the kept children into lines; false when they do not fit.
    auto arrange = [&]() {
        lines.clear();
        // Room for the overflow is set aside only once something has been dropped, so the first
        // attempt uses the full length. Three children of minimum 50 with spacing 10 need 170. At
        // 165 one is dropped, and the next attempt counts 30 for an overflow of 20 plus 110 for
        // the two left, which fits.
        const int32 reserve = (anyDropped && overflow) ? overflowMain + spacing : 0;
        if (anyDropped && overflow && overflowMain > availMain)
            return false;
        if (!node.wrap) {
            // A single line is tested with minimum sizes, since its children can shrink later.
            // Wrapped lines below are filled by preferred sizes instead.
            int64 minTotal = reserve;
            for (size_t k = 0; k < in.size(); k++)
                minTotal += axis.main(node.children[in[k]].minSize) + (k > 0 ? spacing : 0);
            if (minTotal > availMain)
                return false;
            // Pushed even when no child is left, because the overflow can still stand alone in an
            // empty line.
            lines.push_back(in);
            return true;
        }
        int64 crossUsed = 0;
        std::vector<size_t> line;
        int64 lineMain = 0;
        int32 lineCross = 0;
        auto closeLine = [&]() {
            if (line.empty())
                return;
            // Spacing goes between lines, so the first adds none.
            crossUsed += lineCross + (lines.empty() ? 0 : spacing);
            lines.push_back(line);
            line.clear();
            lineMain = 0;
            lineCross = 0;
        };
        for (size_t index : in) {
            const LayoutNode& child = node.children[index];
            const int32 minMain = axis.main(child.minSize);
            // Nodes from setRoot are taken as given, so a minimum above the preferred size is
            // possible here.
            const int32 prefMain = std::max(axis.main(child.prefSize), minMain);
            if (minMain > availMain)
                return false;
            // A child that prefers more than the full length gets a line and is shrunk to it, as
            // long as its minimum fits.
            const int64 wanted = std::min<int64>(prefMain, availMain);
            // With length 100, spacing 10 and preferred sizes 40, 40, 30 the second child brings
            // the line to 90; the third would make 130 and starts a new line.
            if (!line.empty() && lineMain + spacing + wanted > availMain)
                closeLine();
            lineMain += (line.empty() ? 0 : spacing) + wanted;
            lineCross = std::max(lineCross, std::min(axis.cross(child.prefSize), availCross));
            line.push_back(index);
        }
        // The overflow takes the end of the last line, or a line of its own, which takes room
        // across like any other.
        if (reserve > 0 && !line.empty() && lineMain + reserve > availMain)
            closeLine();
        if (reserve > 0 && line.empty()) {
            crossUsed += std::min(axis.cross(overflow->prefSize), availCross) + (lines.empty() ? 0 : spacing);
            // The empty last line is the overflow's own; the placing loop below puts the overflow
            // in whichever line is last.
            lines.emplace_back();
        } else {
            closeLine();
        }
        return crossUsed <= availCross;
    };
    // Each failed attempt removes one child, so the loop ends. When nothing fits even with no
    // children left, the lines are cleared and the overflow is hidden too.
    while (!arrange()) {
        if (in.empty()) {
            lines.clear();
            break;
        }
        // The lowest priority goes, the last of equals first.
        size_t victim = in.size() - 1;
        // Runs backwards with a strict comparison, so among equals the later one stays the victim.
        // Priorities 5, 2, 2 lose the third child first, then the second, then the first.
        for (size_t k = in.size(); k-- > 0;)
            if (node.children[in[k]].priority < node.children[in[victim]].priority)
                victim = k;
        hideNode(node.children[in[victim]], true);
        in.erase(in.begin() + std::ptrdiff_t(victim));
        // The next attempt now reserves room for the overflow, which can cost a further child.
        anyDropped = true;
    }
    const bool showOverflow = overflow && anyDropped && !lines.empty();

    int32 crossAt = axis.crossStart(inner);
    std::vector<int64> weights, caps, shares;
    for (size_t l = 0; l < lines.size(); l++) {
        const std::vector<size_t>& line = lines[l];
        const bool last = l + 1 == lines.size();
        const bool withOverflow = showOverflow && last;
        // A single line takes the whole inner area across. A wrapped line takes its largest
        // preferred size, reckoned as in arrange, so that the lines add up to what was tested
        // there.
        int32 lineCross = availCross;
        if (node.wrap) {
            lineCross = 0;
            for (size_t index : line)
                lineCross = std::max(lineCross, std::min(axis.cross(node.children[index].prefSize), availCross));
            if (withOverflow)
                lineCross = std::max(lineCross, std::min(axis.cross(overflow->prefSize), availCross));
        }
        // What the children may use once the overflow and the spacing before it are taken off.
        const int32 room = availMain - (withOverflow ? overflowMain + (line.empty() ? 0 : spacing) : 0);

        std::vector<int64> sizes(line.size());
        int64 total = 0;
        for (size_t k = 0; k < line.size(); k++) {
            const LayoutNode& child = node.children[line[k]];
            sizes[k] = std::min<int64>(std::max(axis.main(child.prefSize), axis.main(child.minSize)), room);
            total += sizes[k] + (k > 0 ? spacing : 0);
        }
        if (total > room) {  // shrink towards the minimum sizes
            weights.assign(line.size(), 0);
            // The weight is how much the child can give up, and it serves as the cap too, so
            // nobody goes below the minimum. For room 100, sizes 80 and 60 with minimums 20 and 40
            // are 40 too long; they give up 30 and 10 and end at 50 each.
            for (size_t k = 0; k < line.size(); k++)
                weights[k] = sizes[k] - axis.main(node.children[line[k]].minSize);
            shareOut(total - room, weights, weights, shares);
            for (size_t k = 0; k < line.size(); k++)
                sizes[k] -= shares[k];
        } else if (total < room) {  // the stretching children share the room left over
            weights.assign(line.size(), 0);
            caps.assign(line.size(), room);
            // A child with stretch 0 keeps its size, and if none stretches the room stays empty at
            // the end of the line. With room 100, sizes 30 and 30, spacing 10 and stretch 1 and 2,
            // the 30 left over splits into 10 and 20, giving 40 and 50.
            for (size_t k = 0; k < line.size(); k++)
                weights[k] = std::max(node.children[line[k]].stretch, 0);
            shareOut(room - total, weights, caps, shares);
            for (size_t k = 0; k < line.size(); k++)
                sizes[k] += shares[k];
        }

        int32 mainAt = axis.mainStart(inner);
        // Moves mainAt on after placing, so it has to be called in line order, the overflow last.
        auto placeIn = [&](LayoutNode& child, int32 mainSize) {
            int32 crossSize = lineCross;
            int32 offset = 0;
            if (child.cross != LayoutAlign::kFill) {
                crossSize = std::max(std::min(axis.cross(child.prefSize), lineCross), axis.cross(child.minSize));
                if (child.cross == LayoutAlign::kCenter)
                    offset = (lineCross - crossSize) / 2;
                else if (child.cross == LayoutAlign::kEnd)
                    offset = lineCross - crossSize;
            }
            placeNode(child, axis.make(mainAt, crossAt + offset, mainSize, crossSize));
            mainAt += mainSize + spacing;
        };
        for (size_t k = 0; k < line.size(); k++)
            placeIn(node.children[line[k]], int32(sizes[k]));
        if (withOverflow)
            placeIn(*overflow, overflowMain);
        crossAt += lineCross + spacing;
    }
    // An overflow that wasn't needed is hidden without the dropped mark, which also clears its
    // frame from an earlier run.
    if (overflow && !showOverflow)
        hideNode(*overflow, false);
}

void placeNode(LayoutNode& node, const Rect& frame) {
    // Set before the children are placed, because both placing functions read node.frame.
    // Resetting shown and dropped undoes the marks of an earlier run; whether a child is hidden
    // was decided by its parent before the call.
    node.frame = frame;
    node.shown = true;
    node.dropped = false;
    if (isLine(node.flow))
        placeLine(node);
    else
        placeAttached(node);
}

// Goes depth first: a match deep inside the first child wins over a later sibling of the first
// child.
const LayoutNode* findBelow(const LayoutNode& node, std::string_view name) {
    for (const LayoutNode& child : node.children) {
        if (child.name == name)
            return &child;
        if (const LayoutNode* found = findBelow(child, name))
            return found;
    }
    return nullptr;
}

void visitShown(const LayoutNode& node, const std::function<void(const LayoutNode&)>& visit) {
    // Ends the whole branch, as nothing below a hidden node is shown.
    if (!node.shown)
        return;
    // An unnamed node is passed over, but its children are still visited.
    if (!node.name.empty())
        visit(node);
    for (const LayoutNode& child : node.children)
        visitShown(child, visit);
}

LayoutNode* findMutable(LayoutNode& root, std::string_view path);

}  // namespace

// Returns an empty string when the words are good, otherwise the reason for the first bad one. A
// null parent stands for an element read as the top of a form.
std::string CheckSkinLayoutWords(ISkinElement& element, ISkinElement* parent) {
    LayoutFlow flow = LayoutFlow::kAttach;
    if (hasSkinAttribute(element, "layout") && !parseFlow(skinAttribute(element, "layout"), flow))
        return "unknown layout " + quotedWord(skinAttribute(element, "layout")) + " (\"attach\", \"row\" or \"column\")";
    for (const char* gap : {"margin", "spacing"}) {
        int32 value = 0;
        if (hasSkinAttribute(element, gap) && !parseGap(skinAttribute(element, gap), value))
            return std::string("the ") + gap + " " + quotedWord(skinAttribute(element, gap)) +
                   " is not a whole number of pixels from 0 to " + std::to_string(kGapLimit);
    }
    bool wrap = false;
    if (hasSkinAttribute(element, "wrap") && !parseWrap(skinAttribute(element, "wrap"), wrap))
        return "wrap is " + quotedWord(skinAttribute(element, "wrap")) + ", not \"true\" or \"false\"";
    LayoutSize pref, min;
    const bool prefGiven = hasSkinAttribute(element, "prefsize");
    const bool minGiven = hasSkinAttribute(element, "minsize");
    if (prefGiven && !parseLayoutSize(skinAttribute(element, "prefsize"), pref))
        return "the preferred size " + quotedWord(skinAttribute(element, "prefsize")) + " is not \"width,height\"";
    if (minGiven && !parseLayoutSize(skinAttribute(element, "minsize"), min))
        return "the minimum size " + quotedWord(skinAttribute(element, "minsize")) + " is not \"width,height\"";
    // Without prefsize the designed size takes its place, the same fallback the reader uses.
    if (minGiven) {
        if (!prefGiven) {
            Rect design;
            Gui::parseSkinRect(skinAttribute(element, "size"), design);
            pref = {design.getWidth(), design.getHeight()};
        }
        if (min.width > pref.width || min.height > pref.height)
            return "the minimum size " + quotedWord(skinAttribute(element, "minsize")) +
                   " is larger than the preferred size";
    }
    int32 priority = 0;
    if (hasSkinAttribute(element, "priority") && !Gui::parseSkinInteger(skinAttribute(element, "priority"), priority))
        return "the priority " + quotedWord(skinAttribute(element, "priority")) + " is not a whole number";

    LayoutFlow parentFlow = LayoutFlow::kAttach;
    // A bad layout word on the parent leaves attach here without a message; the parent's own check
    // reports it.
    if (parent && parent->hasAttribute(CString("layout")))
        parseFlow(skinAttribute(*parent, "layout"), parentFlow);
    if (hasSkinAttribute(element, "stretch")) {
        int32 stretch = 0;
        if (!Gui::parseSkinInteger(skinAttribute(element, "stretch"), stretch) || stretch < 0 || stretch > kGapLimit)
            return "the stretch " + quotedWord(skinAttribute(element, "stretch")) + " is not a whole number from 0 to " +
                   std::to_string(kGapLimit);
        // A form's own stretch counts where its copies fill a row or column (repeat).
        if (parent && !isLine(parentFlow))
            return "stretch outside a row or column";
    }
    if (hasSkinAttribute(element, "cross")) {
        LayoutAlign align = LayoutAlign::kFill;
        if (!parseCross(skinAttribute(element, "cross"), align))
            return "unknown cross placement " + quotedWord(skinAttribute(element, "cross")) +
                   " (\"fill\", \"start\", \"center\" or \"end\")";
        if (!isLine(parentFlow))
            return "cross outside a row or column";
    }
    if (hasSkinAttribute(element, "overflow")) {
        const std::string overflow = skinAttribute(element, "overflow");
        if (!isLine(flow))
            return "an overflow outside a row or column";
        bool named = false;
        // Looks at direct children and the names on their own elements, so a name that an Include
        // gets from its form is not found here.
        for (int32 i = 0; i < element.countChildren() && !named; i++)
            if (ISkinElement* child = element.getChild(i))
                named = skinAttribute(*child, "name") == overflow;
        if (!named)
            return "the overflow " + quotedWord(overflow) + " names no child of the container";
    }
    return {};
}

namespace {

LayoutNode* findMutable(LayoutNode& root, std::string_view path) {
    // Lets one search serve both kinds of access. Casting const away is allowed because root came
    // in as non-const.
    return const_cast<LayoutNode*>(SkinLayout::findPath(root, path));
}

}  // namespace

// Each part of the path is searched at any depth below the node found before it, so "panel/ok"
// finds an ok nested several levels under panel. There is no going back: if the first panel holds
// no ok, the result is null even when a later panel has one.
const LayoutNode* SkinLayout::findPath(const LayoutNode& root, std::string_view path) {
    const LayoutNode* node = &root;
    size_t start = 0;
    while (node && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        // The first part may name the root itself; later parts are searched strictly below.
        node = (start == 0 && root.name == name && !name.empty()) ? &root : findBelow(*node, name);
        // Steps past the slash. After the last part start is greater than the path's length, which
        // ends the loop: for "a/b" it goes 0, 2, 4.
        start = end + 1;
    }
    return node;
}

bool SkinLayout::load(ISkinElement& form, ISkinCatalog* catalog, Error* error) {
    NodeReader reader{catalog, error};
    // Read into a separate tree, so a form that fails leaves the current layout in use.
    LayoutNode read;
    if (!reader.read(read, form, nullptr, 0))
        return false;
    root = std::move(read);
    // Nothing is placed yet. The mark makes the next setSize run even if the size hasn't changed.
    dirty = true;
    return true;
}

namespace {

void forgetElements(LayoutNode& node) {
    node.element = nullptr;
    for (LayoutNode& child : node.children)
        forgetElements(child);
}

}  // namespace

// Placing works from the values copied into the nodes, so layout goes on without the elements. A
// later repeat then has no parent element to check the form's words against.
void SkinLayout::releaseElements() { forgetElements(root); }

void SkinLayout::setRoot(LayoutNode node) {
    root = std::move(node);
    dirty = true;
}

// Replaces the container's children with count copies of a form. A missing container or a refused
// form returns false with the tree unchanged, and a missing container leaves error unfilled. On
// success, pointers that find gave to the old children no longer hold.
bool SkinLayout::repeat(std::string_view containerName, ISkinElement& form, ISkinCatalog* catalog, int32 count,
                        const std::string& prefix, Error* error) {
    LayoutNode* container = findMutable(root, containerName);
    if (!container)
        return false;
    NodeReader reader{catalog, error};
    LayoutNode copy;
    // Read once and copied below. The container's element is the parent, so the form's words are
    // checked as those of its child, at depth 1.
    if (!reader.read(copy, form, container->element, 1))
        return false;
    std::vector<LayoutNode> kept;  // the overflow stays
    // The overflow has to be moved out before the clear, or it would be lost with the old
    // children.
    for (LayoutNode& child : container->children)
        if (!container->overflow.empty() && child.name == container->overflow)
            kept.push_back(std::move(child));
    container->children.clear();
    container->children.reserve(size_t(std::max(count, 0)) + kept.size());
    for (int32 i = 0; i < count; i++) {
        container->children.push_back(copy);
        // Numbers start at 1 and replace the form's own name: prefix "item" gives item1, item2 and
        // so on. A count of 0 or less leaves just the overflow.
        container->children.back().name = prefix + std::to_string(i + 1);
    }
    for (LayoutNode& child : kept)
        container->children.push_back(std::move(child));
    dirty = true;
    return true;
}

bool SkinLayout::setHidden(std::string_view path, bool hidden) {
    LayoutNode* node = findMutable(root, path);
    if (!node)
        return false;
    // Only a real change asks for a new layout. Frames stay as they were until the next setSize.
    if (node->hidden != hidden) {
        node->hidden = hidden;
        dirty = true;
    }
    return true;
}

bool SkinLayout::setSize(int32 width, int32 height) {
    // Clamped before the comparison, so widths of -5 and 0 count as the same size and don't cause
    // a second run.
    width = std::clamp(width, 0, kLayoutLimit);
    height = std::clamp(height, 0, kLayoutLimit);
    const LayoutSize newSize{width, height};
    // False means the frames are still valid and nothing ran; true means that frames, shown and
    // dropped marks were worked out anew.
    if (!dirty && newSize == size)
        return false;
    size = newSize;
    dirty = false;
    runs++;
    placeNode(root, Rect(0, 0, width, height));
    return true;
}

const LayoutNode* SkinLayout::find(std::string_view path) const { return findPath(root, path); }

Rect SkinLayout::frameOf(std::string_view path) const {
    const LayoutNode* node = find(path);
    // An unknown path and a node that isn't shown both give an empty rectangle.
    return node && node->shown ? node->frame : Rect();
}

// Lists direct children that did not fit in the last run, in the order they are held. Those hidden
// through setHidden are left out.
std::vector<std::string> SkinLayout::droppedOf(std::string_view path) const {
    std::vector<std::string> names;
    if (const LayoutNode* node = find(path))
        for (const LayoutNode& child : node->children)
            if (child.dropped)
                names.push_back(child.name);
    return names;
}

void SkinLayout::forEachShown(const std::function<void(const LayoutNode&)>& visit) const { visitShown(root, visit); }

namespace Gui {

namespace {

AutoPtr<ISkinElement> viewElement(IView& view, int32 id) {
    Variant value;
    // No attribute, or one that holds no object, means the view has no such element.
    if (!view.getAttribute(value, id) || !value.isObject())
        return nullptr;
    return queryInterfacePtr<ISkinElement>(value.objectValue());
}

}  // namespace

// Lays out one level: it builds a temporary root with a node per child view, places them at the
// view's present size and hands the frames to the views. The nodes get no children of their own,
// so deeper views are not placed here.
void layoutSkinChildren(IView& view) {
    const int32 count = view.countChildren();
    AutoPtr<ISkinElement> element = viewElement(view, kViewSkinElement);
    if (!element || count == 0)
        return;
    // Only readWords is used, which needs no catalog, and a refused word ends the layout without a
    // message before any view has been resized.
    NodeReader reader{nullptr, nullptr};
    LayoutNode root;
    bool prefGiven = false, minGiven = false;
    if (!reader.readWords(root, *element, nullptr, prefGiven, minGiven))
        return;
    root.children.resize(size_t(count));
    for (int32 i = 0; i < count; i++) {
        IView* child = view.getChild(i);
        LayoutNode& node = root.children[size_t(i)];
        AutoPtr<ISkinElement> placement = viewElement(*child, kViewSkinPlacement);
        AutoPtr<ISkinElement> own = viewElement(*child, kViewSkinElement);
        ISkinElement* placing = placement ? placement.get() : own.get();
        if (!placing) {  // a view added by code stays where it is
            node.design = child->getSize();
            node.prefSize = node.minSize = {node.design.getWidth(), node.design.getHeight()};
            continue;
        }
        // The flags are shared by the turns of the loop; without the reset a child would inherit
        // the previous one's answer.
        prefGiven = minGiven = false;
        if (!reader.readWords(node, *placing, element.get(), prefGiven, minGiven))
            return;
        // An include without a size or an attachment stands at its form's size.
        if (placement && own && !placement->hasAttribute(CString("size")) && !placement->hasAttribute(CString("attach")))
            parseSkinRect(skinAttribute(*own, "size"), node.design);
        // Has to come after the form's size may have been put into design, or the include would
        // count with its earlier design size.
        if (!prefGiven)
            node.prefSize = {node.design.getWidth(), node.design.getHeight()};
        if (!minGiven)
            node.minSize = node.prefSize;
        node.minSize.width = std::min(node.minSize.width, node.prefSize.width);
        node.minSize.height = std::min(node.minSize.height, node.prefSize.height);
    }
    const Rect size = view.getSize();
    // Starts at 0, 0 whatever the view's own position, so the children's frames are relative to
    // the view.
    placeNode(root, Rect(0, 0, size.getWidth(), size.getHeight()));
    // The child count is asked for again on each turn, so the loop ends early if setting a size
    // leaves the view with fewer children.
    for (int32 i = 0; i < count && i < view.countChildren(); i++) {
        const LayoutNode& node = root.children[size_t(i)];
        if (IView* child = view.getChild(i))
            child->setSize(node.shown ? node.frame : Rect(), true);
    }
}

}  // namespace Gui

}  // namespace Quorix
