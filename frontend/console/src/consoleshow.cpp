// The console's show commands: the shown host's show as the show page reads it, and the
// selections that go to that host.
#include <cmath>
#include <cstdlib>

#include "tessaly/console/consolefrontend.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"

namespace Quorix {

namespace {

// A whole number from 1 written in digits only; 0 for anything else.
int32 showNumber(const std::string& word) {
    // The limit of six digits keeps std::stoi from throwing on overflow. "007" gives 7, while
    // "-1", "+3", "2.5" and "1234567" give 0, which the callers' check for numbers below 1 turns
    // into their "no item" or "no section" error.
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return int32(std::stoi(word));
}

std::string showTimeText(const Tessaly::ShowTime& time) {
    return Tessaly::formatShowTime(time.seconds) + " of " + Tessaly::formatShowTime(time.maximum);
}

// The marks add up in a fixed order, so a row that is both current and next reads " (current)
// (next)"; a row with none gives an empty string.
std::string sectionMarks(const Tessaly::SectionRow& row) {
    std::string marks;
    if (row.current)
        marks += " (current)";
    if (row.jumpTarget)
        marks += " (jump target)";
    if (row.next)
        marks += " (next)";
    return marks;
}

}  // namespace

// Gives the show only when it also has a set list, so callers may dereference getSetList() without
// a check of their own. It prints the error itself; on null a caller just returns, or the user
// would read two errors.
Tessaly::DAWShowComponent* ConsoleFrontEnd::shownShow() {
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return nullptr;
    }
    Tessaly::DAWShowComponent* show = Tessaly::findShow(panel);
    if (!show || !show->getSetList())
        error("the host's document is no show");
    return show && show->getSetList() ? show : nullptr;
}

void ConsoleFrontEnd::showSummary(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 1) {
        error("usage: show");
        return;
    }
    // Called only for its check and its error message; the text below comes from the page model.
    if (!shownShow())
        return;
    // The model is filled anew for each command, so the reply shows the state at this moment and
    // nothing is kept between commands.
    Tessaly::ShowPageModel page;
    Tessaly::readShowPage(page, getShownPanel());
    // Either pointer may be null when nothing is current; the reply then says "no current item",
    // or "none" for the section time.
    const Tessaly::SetListRow* item = page.currentItem();
    const Tessaly::SectionRow* section = page.currentSection();
    reply("show: " + (item ? Tessaly::formatSetListRow(*item) : std::string("no current item")) + " (" +
          std::to_string(page.items.size()) + " items)");
    for (const Tessaly::SectionRow& row : page.sections)
        reply("  section " + std::to_string(row.number) + ": " + row.title + sectionMarks(row));
    reply("  item time " + showTimeText(page.itemTime) + ", remaining " +
          Tessaly::formatShowTime(page.remainingTime.seconds) + ", section time " +
          (section ? showTimeText(page.sectionTime) : std::string("none")));
    for (const Tessaly::PlayerRow& row : page.players)
        reply("  player " + std::to_string(row.number) + ": " + row.id + " | " + row.patch);
    for (const Tessaly::MacroRow& row : page.macros)
        reply("  macro " + std::to_string(row.number) + ": " + row.title + " | " + row.text);
}

void ConsoleFrontEnd::listSetList(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 1) {
        error("usage: setlist");
        return;
    }
    if (!shownShow())
        return;
    Tessaly::ShowPageModel page;
    Tessaly::readShowPage(page, getShownPanel());
    if (page.items.empty()) {
        reply("set list: empty");
        return;
    }
    // The current item is marked with "* " and the others get two spaces, so the rows stay
    // aligned.
    for (const Tessaly::SetListRow& row : page.items)
        reply(std::string(row.current ? "* " : "  ") + Tessaly::formatSetListRow(row));
}

// Checks the number against the set list itself, not a page model, and then passes the selection
// on to it.
void ConsoleFrontEnd::selectShowItem(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 2) {
        error("usage: item N");
        return;
    }
    Tessaly::DAWShowComponent* show = shownShow();
    if (!show)
        return;
    Tessaly::DAWSetListComponent& setList = *show->getSetList();
    const int32 number = showNumber(words[1]);
    // A word that is no number arrives as 0 and ends here too, so "item abc" answers "no item abc"
    // with the valid range. The empty list has its own text, since "1 to 0" would be no range.
    if (number < 1 || number > setList.countItems()) {
        error("no item " + words[1] + (setList.countItems() > 0
                                           ? " (the set list has items 1 to " + std::to_string(setList.countItems()) + ")"
                                           : std::string(" (the set list is empty)")));
        return;
    }
    Error failure;
    // On failure the reason comes back in the error object and is printed in UTF-8. On success the
    // reply says only "asked of the host", because the command does not wait to see the item
    // change.
    if (!setList.selectItem(number, &failure)) {
        error("item " + words[1] + " was not sent: " + MutableCString(failure.message, Encoding::kUTF8).text());
        return;
    }
    reply("item " + words[1] + " asked of the host");
}

void ConsoleFrontEnd::selectShowSection(const std::vector<std::string>& words, const std::string&) {
    // The optional third word must be exactly "now"; anything else gives the usage line instead of
    // being ignored, so a typing error cannot send a selection without it.
    if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "now")) {
        error("usage: section N [now]");
        return;
    }
    Tessaly::DAWShowComponent* show = shownShow();
    if (!show)
        return;
    Tessaly::DAWSetListComponent& setList = *show->getSetList();
    // The range is that of the current item's sections, so the same number can be valid for one
    // item and not for the next.
    const int32 count = setList.getSectionList().countChildren();
    const int32 number = showNumber(words[1]);
    if (number < 1 || number > count) {
        error("no section " + words[1] + (count > 0 ? " (the current item has sections 1 to " + std::to_string(count) + ")"
                                                    : std::string(" (the current item has no sections)")));
        return;
    }
    const bool now = words.size() == 3;
    Error failure;
    if (!setList.selectSection(number, now, &failure)) {
        error("section " + words[1] + " was not sent: " + MutableCString(failure.message, Encoding::kUTF8).text());
        return;
    }
    reply("section " + words[1] + (now ? " now" : "") + " asked of the host");
}

void ConsoleFrontEnd::showPlayer(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 2) {
        error("usage: player N");
        return;
    }
    if (!shownShow())
        return;
    Tessaly::ShowPageModel page;
    Tessaly::readShowPage(page, getShownPanel());
    const int32 number = showNumber(words[1]);
    // Testing for numbers below 1 first matters: it keeps number - 1 from becoming a huge index
    // once converted to size_t.
    if (number < 1 || std::size_t(number) > page.players.size()) {
        error("no player " + words[1] + (page.players.empty() ? std::string(" (the show has no players)")
                                                               : " (the show has players 1 to " +
                                                                     std::to_string(page.players.size()) + ")"));
        return;
    }
    const Tessaly::PlayerRow& row = page.players[std::size_t(number - 1)];
    std::string patches;
    // Joins the patches with commas and stars those equal to the player's patch: A, B and C with B
    // chosen read "A, *B, C". The comparison is by text, so two patches of the same name would
    // both be starred.
    for (const std::string& patch : row.patches)
        patches += (patches.empty() ? "" : ", ") + (patch == row.patch ? "*" + patch : patch);
    reply("player " + words[1] + ": " + row.id + " | " + row.patch + " | patches: " + patches);
}

// Finds the macro's row by its number in the page model, then the control by the row's name in the
// show, and sets the control's parameter.
void ConsoleFrontEnd::setShowMacro(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 3) {
        error("usage: macro N VALUE (VALUE from 0 to 1)");
        return;
    }
    Tessaly::DAWShowComponent* show = shownShow();
    if (!show)
        return;
    Tessaly::ShowPageModel page;
    Tessaly::readShowPage(page, getShownPanel());
    const int32 number = showNumber(words[1]);
    if (number < 1 || std::size_t(number) > page.macros.size()) {
        error("no macro " + words[1] + (page.macros.empty() ? std::string(" (the show has no macro controls)")
                                                             : " (the show has macros 1 to " +
                                                                   std::to_string(page.macros.size()) + ")"));
        return;
    }
    char* end = nullptr;
    const double value = std::strtod(words[2].c_str(), &end);
    // The whole word must be read: "0.5x" leaves end at the "x" and is refused. The isfinite test
    // is needed for "nan", which would pass both range comparisons. 0 and 1 themselves are
    // allowed, and so are forms such as "1e-1".
    if (words[2].empty() || !end || *end != '\0' || !std::isfinite(value) || value < 0. || value > 1.) {
        error("macro value " + words[2] + " is not a number from 0 to 1");
        return;
    }
    const Tessaly::MacroRow& row = page.macros[std::size_t(number - 1)];
    // The path is built from the row's name, not its number or title. A failed lookup or a child
    // of another type gives null here, which the check of the parameter below reports as a macro
    // that is gone.
    auto* control = dynamic_cast<Component*>(
        show->lookupChild(String::fromUTF8(("macrocontrols/" + row.name).c_str())));
    IParameter* pilot = control ? control->getParameterByTag(Tessaly::DAWMacroControl::kPilotTag) : nullptr;
    if (!pilot) {
        error("macro " + words[1] + " is gone from the host");
        return;
    }
    pilot->setNormalized(float(value), true);  // sent to the host as a touch is
    // Repeats the value as it was typed, so "0.50" is answered with "0.50" and not with the
    // rounded float.
    reply("macro " + words[1] + " (" + row.title + ") set to " + words[2]);
}

}  // namespace Quorix
