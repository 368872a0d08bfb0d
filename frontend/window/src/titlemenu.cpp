// The menu of the host page's ☰ button while the title has no room for some of its buttons:
// "Commands" and each button left out ("Lyrics", "Show") as a row under the ☰, a finger high.
#include "tessaly/window/pageviews.h"

#include "pageforms.h"
#include "pagecontrol.h"
#include "tessaly/show/showdocument.h"

#include <algorithm>

namespace Quorix {

namespace {

// Offers the title buttons that found no room as rows of a small menu. titleMenuEntries works out
// the rows from the current layout, openTitleMenu sets the titleMenu flag and rebuilds the page,
// and buildTitleMenu adds a shade, a panel and the rows as controls. Closing the menu clears the
// flag and rebuilds again.
constexpr int32 kTitleMenuWidth = 200;
constexpr int32 kTitleMenuRow = 52;
constexpr int32 kTitleMenuMargin = 6;

}  // namespace

std::vector<std::string> PageContent::titleMenuEntries() const {
    std::vector<std::string> entries;
    if (!actions.showCommands)
        return entries;  // no ☰
    if (PageLayout::lyricsButton(pageRect).isEmpty())
        entries.push_back("Lyrics");
    if (actions.openShow && Tessaly::findShow(getPanel()) && hostPageFrame(pageRect, "show").isEmpty())
        entries.push_back("Show");
    // "Commands" is added only beside another entry, so the list is either empty or has at least
    // two rows.
    if (!entries.empty())
        entries.insert(entries.begin(), "Commands");
    return entries;
}

void PageContent::openTitleMenu() {
    // With nothing left out a menu would hold a single choice, so the commands are shown directly.
    if (titleMenuEntries().empty()) {
        if (actions.showCommands)
            actions.showCommands();
        return;
    }
    titleMenu = true;
    rebuild();
}

void PageContent::buildTitleMenu() {
    const std::vector<std::string> entries = titleMenuEntries();
    const Rect button = PageLayout::commandsButton(pageRect);
    // The entries are worked out anew here, so a menu whose buttons have found room again, or
    // whose ☰ has no place, ends by clearing its flag.
    if (entries.empty() || button.isEmpty()) {
        titleMenu = false;
        return;
    }
    const auto close = [this] {
        titleMenu = false;
        rebuild();
    };
    // The shade takes the presses beside the menu: a tap there closes it.
    PageControl& shade = addControl("title menu shade", pageRect);
    shade.changed = [](const HostPageModel&) { return false; };
    shade.mouse = [close](const MouseEvent& event, const Rect&) {
        if (event.eventType == MouseEvent::kMouseUp)
            close();  // the last the handler does: its control goes
    };
    const int32 width = std::min(kTitleMenuWidth, pageRect.getWidth() - 2 * kTitleMenuMargin);
    // The box starts at the button's left edge unless it would pass the page's margin. On a page
    // from 0 to 400 with the button at 300, right is 394 and the box starts at 194.
    const int32 right = std::min(pageRect.right - kTitleMenuMargin, button.left + width);
    // Three entries make it 3 * 52 + 12 = 168 high.
    const Rect box{right - width, button.bottom + kTitleMenuMargin, right,
                   button.bottom + kTitleMenuMargin + int32(entries.size()) * kTitleMenuRow + 2 * kTitleMenuMargin};
    PageControl& menu = addControl("title menu", box);
    Button& panel = menu.drawWith<Button>(controlStyle(kPanelStyle));
    // The painter holds the Button by reference, so the Button has to live as long as the painter
    // does.
    menu.painter = [&panel](IGraphicsPort& port, const Rect& bounds) { panel.draw(port, bounds); };
    menu.changed = [](const HostPageModel&) { return false; };
    menu.mouse = [](const MouseEvent&, const Rect&) {};
    for (size_t i = 0; i < entries.size(); i++) {
        const int32 top = box.top + kTitleMenuMargin + int32(i) * kTitleMenuRow;
        // Rows are 52 apart but 48 high, which leaves a gap of 4 between them.
        PageControl& row = addControl("title menu " + std::to_string(i + 1),
                                      {box.left + kTitleMenuMargin, top, box.right - kTitleMenuMargin, top + kTitleMenuRow - 4});
        // The label is copied, since entries is local and gone by the time the row is painted.
        row.painter = [this, label = entries[i]](IGraphicsPort& port, const Rect& bounds) {
            paintButton(port, bounds, label.c_str(), false);
        };
        row.changed = [](const HostPageModel&) { return false; };
        row.mouse = [this, entry = entries[i]](const MouseEvent& event, const Rect& bounds) {
            if (!isTap(event, bounds))
                return;
            // Copied first: the row goes with the menu.
            const std::function<void()> act = entry == "Commands" ? actions.showCommands
                                              : entry == "Lyrics" ? actions.openLyrics
                                                                  : actions.openShow;
            // The flag is cleared before the rebuild and the action comes last, using only the
            // local copy, so it starts with the menu already closed.
            titleMenu = false;
            rebuild();
            if (act)
                act();
        };
    }
}

}  // namespace Quorix
