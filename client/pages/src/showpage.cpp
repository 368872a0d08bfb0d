/*
 * Copies the live state of a show, reached through a panel's component tree, into plain row
 * structures, and formats times and set list rows as text. One reader takes the whole page: items,
 * sections, times, players and macros. The other takes only the current item, the current section
 * and the jump targets. Both empty their output first and stop early when there is no show or set
 * list, so a reused output object carries no rows over from the previous read.
 */
#include "tessaly/pages/showpage.h"

#include <cmath>
#include <cstdio>

#include "quorix/music/mediatimeparams.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/show/showtransport.h"

namespace Tessaly {

namespace {

// A null parameter gives an empty string. The result is a std::string so that the UTF-8 characters
// are copied out before the temporary conversion buffer is destroyed.
std::string showPageText(IParameter* parameter) {
    String text;
    if (parameter)
        parameter->toString(text);
    return MutableCString(text, Encoding::kUTF8).text();
}

// Reads the parameter's current value, or its upper limit when maximum is true. A float is
// returned as it is and an integer is widened to double; a null parameter or a value of another
// kind gives 0, so callers can't tell a missing number from a real zero.
double showPageNumber(IParameter* parameter, bool maximum = false) {
    Variant value;
    if (parameter)
        maximum ? parameter->getMax(value) : parameter->getValue(value);
    return value.isFloat() ? value.floatValue() : value.isInt() ? double(value.intValue()) : 0.;
}

// Falls back to a colour value of 0 when the parameter doesn't offer IColorParam.
Color showPageColor(IParameter* parameter) {
    Color color{0u};
    if (auto colorParam = adopt(queryInterfaceOf<IColorParam>(parameter)))
        colorParam->getColor(color);
    return color;
}

// Takes the position from one parameter and the length from the upper limit of another, which may
// be the same one. With 30 seconds against a limit of 120, fraction is 0.25.
ShowTime showPageTime(IParameter* parameter, IParameter* maximumOf) {
    ShowTime time;
    time.seconds = showPageNumber(parameter);
    time.maximum = showPageNumber(maximumOf, true);
    // This guard prevents a division by zero. A null maximumOf gives a maximum of 0, so fraction
    // keeps its default.
    if (time.maximum > 0.) {
        const double played = time.seconds / time.maximum;
        // Only the fraction is clamped to 0..1: 130 seconds of 120 gives 1, while seconds still
        // holds 130.
        time.fraction = float(played < 0. ? 0. : played > 1. ? 1. : played);
    }
    return time;
}

// The index is the section's position in the list, counted from 0, while row.number counts from 1.
void readSectionRow(SectionRow& row, DAWSection& section, int32 index) {
    row.number = index + 1;
    row.title = showPageText(section.getParameterByTag(DAWSection::kTitleTag));
    row.start = section.start;
    row.end = section.end;
    row.current = section.isFlagSet(DAWSection::kIsCurrentTag);
    row.jumpTarget = section.isFlagSet(DAWSection::kIsJumpTargetTag);
    row.next = section.isFlagSet(DAWSection::kIsNextTag);
    row.playbackMode = section.getPlaybackMode();
    row.repeatCount = int32(showPageNumber(section.getParameterByTag(DAWSection::kRepeatCountTag)));
    row.color = showPageColor(section.getParameterByTag(DAWSection::kColorTag));
}

// The row of the set list's item at index (numbered from 1).
void readSetListRow(SetListRow& row, DAWSetListItemComponent& item, int32 index) {
    row.number = index + 1;
    row.title = showPageText(item.getParameterByTag(DAWSetListItemComponent::kTitleTag));
    row.start = item.start;
    row.end = item.end;
    row.current = item.isCurrent();
    row.playbackMode = int32(showPageNumber(item.getParameterByTag(DAWSetListItemComponent::kPlaybackModeTag)));
    row.color = showPageColor(item.getParameterByTag(DAWSetListItemComponent::kColorTag));
}

}  // namespace

// Returns the first row marked current, or null if there is none. The pointer refers into items,
// so it must not be kept across another readShowPage on this model, which clears that vector.
const SetListRow* ShowPageModel::currentItem() const {
    for (const SetListRow& row : items)
        if (row.current)
            return &row;
    return nullptr;
}

// The result points into sections and has the same limited lifetime as the one from currentItem.
const SectionRow* ShowPageModel::currentSection() const {
    for (const SectionRow& row : sections)
        if (row.current)
            return &row;
    return nullptr;
}

// Gives null for a null panel, for a missing "show" child and for a child of another type, so
// callers need just one check.
DAWShowComponent* findShow(Component* panel) {
    return panel ? dynamic_cast<DAWShowComponent*>(panel->findChildComponent(String::fromASCII("show"))) : nullptr;
}

// Refills the whole model. The transport, players and macro controls are each optional: if one is
// missing, its part stays as reset here and the others are still read.
void readShowPage(ShowPageModel& out, Component* panel) {
    out.items.clear();
    out.sections.clear();
    out.players.clear();
    out.macros.clear();
    // Times are reset along with the rows because the code below sets them only when a transport
    // is found.
    out.itemTime = out.remainingTime = out.sectionTime = out.totalTime = ShowTime();
    DAWShowComponent* show = findShow(panel);
    out.present = show && show->getSetList();
    if (!out.present)
        return;
    DAWSetListComponent& setList = *show->getSetList();
    for (int32 i = 0; i < setList.countItems(); i++) {
        DAWSetListItemComponent* item = setList.getItem(i);
        if (!item)
            continue;
        // The loop index is passed on rather than the row count, so a skipped null item leaves a
        // gap in the numbers: if the second of three is null, the rows are numbered 1 and 3.
        readSetListRow(out.items.emplace_back(), *item, i);
    }
    DAWSectionList& sections = setList.getSectionList();
    for (int32 i = 0; i < sections.countChildren(); i++) {
        DAWSection* section = sections.getSection(i);
        if (!section)
            continue;
        readSectionRow(out.sections.emplace_back(), *section, i);
    }
    if (auto* transport = dynamic_cast<DAWShowTransport*>(show->findChildComponent(String::fromASCII("transport")))) {
        out.itemTime = showPageTime(transport->getItemTime(), transport->getItemTime());
        // Remaining time is measured against the item's length, so its fraction is the share still
        // to play.
        out.remainingTime = showPageTime(transport->getRemainingTime(), transport->getItemTime());
        out.sectionTime = showPageTime(transport->getSectionTime(), transport->getSectionTime());
        // No maximum is supplied for the total, so only its seconds carry information.
        out.totalTime = showPageTime(transport->findParameter("totalTime"), nullptr);
    }
    if (auto* players = dynamic_cast<DAWShowPlayerList*>(show->findChildComponent(String::fromASCII("players")))) {
        const int32 count = players->countPlayers();
        // Bounded by both counts, so that getChildAt is not asked for a child beyond the list even
        // if countPlayers reports more.
        for (int32 i = 0; i < count && i < players->countChildren(); i++) {
            auto* player = dynamic_cast<DAWShowPlayer*>(nativeObjectCast(players->getChildAt(i)));
            if (!player)
                continue;
            PlayerRow& row = out.players.emplace_back();
            row.number = i + 1;
            row.id = showPageText(player->getParameterByTag(DAWShowPlayer::kIdTag));
            row.patch = MutableCString(player->getCurrentPatch(), Encoding::kUTF8).text();
            // Without a list parameter the player keeps its row, but patches stays empty.
            if (auto list = queryInterfacePtr<IListParameter>(player->getParameterByTag(DAWShowPlayer::kPatchListTag)))
                for (int32 p = 0; p < player->countPatches(); p++) {
                    Variant entry;
                    list->getValueAt(entry, p);
                    String text;
                    if (entry.isString())
                        text = entry.asString();
                    // An entry that is not a string is still added, as empty text, so that
                    // positions in patches keep matching the indexes used by the player's patch
                    // list.
                    row.patches.push_back(MutableCString(text, Encoding::kUTF8).text());
                }
        }
    }
    if (auto* macros = dynamic_cast<DAWGlobalMacroControls*>(show->findChildComponent(String::fromASCII("macrocontrols")))) {
        for (int32 i = 0; i < macros->countChildren(); i++) {
            DAWMacroControl* control = macros->getControl(i);
            if (!control)
                continue;
            const std::string title = showPageText(control->getParameterByTag(DAWMacroControl::kTitleTag));
            if (title.empty())
                continue;  // a control the host does not use
            MacroRow& row = out.macros.emplace_back();
            // Macros are numbered by the rows kept, not by control position: the size is read
            // after the row was added, so the first is 1. If the first control has no title, the
            // second one becomes macro 1.
            row.number = int32(out.macros.size());
            row.name = MutableCString(control->getName(), Encoding::kUTF8).text();
            row.title = title;
            IParameter* pilot = control->getParameterByTag(DAWMacroControl::kPilotTag);
            row.text = showPageText(pilot);
            // A missing pilot parameter gives empty text and a value of 0, but the row remains.
            row.value = pilot ? pilot->getNormalized() : 0.f;
        }
    }
}

// Reads less than readShowPage: only the rows that describe where the show stands now and where it
// may jump. The row numbers are still list positions plus one, so they agree with those of the
// full page.
void readShowPlace(ShowPlace& out, Component* panel) {
    out.item.reset();
    out.section.reset();
    out.jumpTargets.clear();
    DAWShowComponent* show = findShow(panel);
    out.present = show && show->getSetList();
    if (!out.present)
        return;
    DAWSetListComponent& setList = *show->getSetList();
    for (int32 i = 0; i < setList.countItems(); i++) {
        DAWSetListItemComponent* item = setList.getItem(i);
        if (!item || !item->isCurrent())
            continue;
        readSetListRow(out.item.emplace(), *item, i);
        // The first current item wins, and later items need not be looked at.
        break;
    }
    DAWSectionList& sections = setList.getSectionList();
    for (int32 i = 0; i < sections.countChildren(); i++) {
        DAWSection* section = sections.getSection(i);
        if (!section)
            continue;
        // Only the first section flagged current is taken, because out.section is set from then
        // on. The loop still runs to the end, since jump targets can come before or after it.
        const bool current = !out.section && section->isFlagSet(DAWSection::kIsCurrentTag);
        if (current)
            readSectionRow(out.section.emplace(), *section, i);
        // A section can be both current and a jump target. Its row was filled just above, so it is
        // copied instead of being read from the parameters again; this depends on the current
        // check coming first.
        if (section->isFlagSet(DAWSection::kIsJumpTargetTag)) {
            if (current)
                out.jumpTargets.push_back(*out.section);
            else
                readSectionRow(out.jumpTargets.emplace_back(), *section, i);
        }
    }
}

// Rounds to whole seconds before splitting, so that a carry reaches the minutes: 59.6 becomes 0:60
// in no case but 1:00. Hours appear only when needed, as in 3725.4 giving 1:02:05. The sign is
// handled apart from the digits, so -75.5 gives -1:16.
std::string formatShowTime(double seconds) {
    const bool negative = seconds < 0.;
    const long long whole = std::llround(std::fabs(seconds));  // half away from zero
    const long long hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", negative ? "-" : "", hours, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%s%lld:%02lld", negative ? "-" : "", minutes, secs);
    return text;
}

// For example, item 2 titled Intro, running from 0 to 95 seconds, gives "item 2: Intro |
// 0:00-1:35".
std::string formatSetListRow(const SetListRow& row) {
    return "item " + std::to_string(row.number) + ": " + row.title + " | " + formatShowTime(row.start) + "-" +
           formatShowTime(row.end);
}

}  // namespace Tessaly
