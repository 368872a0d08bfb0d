// The console's "arranger" (the shown host's arranger sections with their times) and
// "patch PLAYER N" (a player's patch chosen as a tap on its pad chooses it).
#include <string>

#include "tessaly/console/consolefrontend.h"
#include "tessaly/pages/showpage.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"

namespace Quorix {

namespace {

// A whole number from 1 written in digits only; 0 for anything else.
int32 arrangerNumber(const std::string& word) {
    // The length is checked before conversion: at most six digits means std::stoi cannot run out
    // of range and throw. Signs, blanks and decimals are refused too, while leading zeros pass, so
    // "007" gives 7 and "-1" gives 0.
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return int32(std::stoi(word));
}

}  // namespace

// Takes no arguments, so any extra word gets the usage line. Sections are numbered from 1 in the
// order the data model holds them, and "* " marks those that contain the cursor.
void ConsoleFrontEnd::listArranger(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 1) {
        error("usage: arranger");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    // dynamic_cast of a null pointer gives null, so a panel without this child and a child of
    // another type both end up at "no sections".
    auto* arrangement = dynamic_cast<Tessaly::ArrangementComponent*>(
        panel->findChildComponent(String::fromASCII(Tessaly::ArrangementComponent::kName)));
    const Tessaly::DataItemVector* sections =
        arrangement ? &arrangement->getDataModel().getArranger() : nullptr;
    if (!sections || sections->getCount() == 0) {
        reply("arranger: no sections");
        return;
    }
    // The arrangement is not null here, because sections is set only when it was found.
    const double position = arrangement->getTimeModel().getCursor().getSeconds();
    for (int32 i = 0; i < sections->getCount(); i++) {
        const Tessaly::DAWDataItem& section = sections->at(i);
        // The end is exclusive: with sections 0-10 and 10-20, a cursor at 10 marks only the
        // second.
        const bool current = position >= section.start && position < section.end;
        reply(std::string(current ? "* " : "  ") + "arranger " + std::to_string(i + 1) + ": " +
              std::string(section.getName()) + " | " + Tessaly::formatShowTime(section.start) + "-" +
              Tessaly::formatShowTime(section.end));
    }
}

// Checks both numbers against the page model read from the panel, then looks up the live player
// and sets its patch list parameter.
void ConsoleFrontEnd::selectPatch(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 3) {
        error("usage: patch PLAYER N");
        return;
    }
    Tessaly::DAWShowComponent* show = shownShow();
    if (!show)
        return;
    Tessaly::ShowPageModel page;
    Tessaly::readShowPage(page, getShownPanel());
    const int32 number = arrangerNumber(words[1]);
    // Also catches words that are not numbers, since arrangerNumber turns them into 0. The check
    // must come before the row is indexed with number - 1.
    if (number < 1 || std::size_t(number) > page.players.size()) {
        error("no player " + words[1] +
              (page.players.empty()
                   ? std::string(" (the show has no players)")
                   : " (the show has players 1 to " + std::to_string(page.players.size()) + ")"));
        return;
    }
    const Tessaly::PlayerRow& row = page.players[std::size_t(number - 1)];
    const int32 patch = arrangerNumber(words[2]);
    if (patch < 1 || std::size_t(patch) > row.patches.size()) {
        error("no patch " + words[2] + " of player " + words[1] +
              (row.patches.empty() ? std::string(" (it has no patches)")
                                   : " (it has patches 1 to " + std::to_string(row.patches.size()) + ")"));
        return;
    }
    // Child names count from 1 like the typed number, so player 2 is "players/player2", while its
    // row is page.players[1].
    auto* player = dynamic_cast<Tessaly::DAWShowPlayer*>(
        show->lookupChild(String::fromASCII(("players/player" + std::to_string(number)).c_str())));
    IParameter* patches = player ? player->getParameterByTag(Tessaly::DAWShowPlayer::kPatchListTag) : nullptr;
    if (!patches) {
        error("player " + words[1] + " is gone from the host");
        return;
    }
    // The parameter counts from 0: typed patch 3 is sent as 2.
    patches->setValue(Variant(int32(patch - 1)), true);  // sent to the host as a tap on the pad
    reply("player " + words[1] + " (" + row.id + ") patch " + words[2] + ": " +
          row.patches[std::size_t(patch - 1)]);
}

}  // namespace Quorix
