// The show page of an opened host, as values read from the host's "show" (the set list, the
// sections of the current item, the show times, the players and the macro controls). Both
// front-ends format this model; selections go through the set list, which sends them to the
// host of the panel only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quorix/component/component.h"
#include "quorix/gui/gui.h"

namespace Tessaly {

class DAWShowComponent;

using namespace Quorix;

struct SetListRow {
    int32 number = 0;  // from 1
    std::string title;
    double start = 0., end = 0.;  // seconds
    bool current = false;
    int32 playbackMode = 0;
    Color color{0u};
    bool operator==(const SetListRow&) const = default;
};

struct SectionRow {
    int32 number = 0;  // from 1, within the current item
    std::string title;
    double start = 0., end = 0.;
    bool current = false, jumpTarget = false, next = false;
    int32 playbackMode = 0;  // 0 continue, 1 stop, 2 loop, 3 loop and continue, 4 skip
    int32 repeatCount = 0;
    Color color{0u};
    bool operator==(const SectionRow&) const = default;
};

struct PlayerRow {
    int32 number = 0;  // from 1
    std::string id;
    std::string patch;  // the current one
    std::vector<std::string> patches;
    bool operator==(const PlayerRow&) const = default;
};

struct MacroRow {
    int32 number = 0;  // from 1, among the controls the host titled
    std::string name;  // "float-1"
    std::string title, text;
    float value = 0;  // normalized
    bool operator==(const MacroRow&) const = default;
};

// A time of the page with its maximum (the item's or section's length); fraction is the part
// played, in [0, 1] (0 when the maximum is 0).
struct ShowTime {
    double seconds = 0., maximum = 0.;
    float fraction = 0;
    bool operator==(const ShowTime&) const = default;
};

struct ShowPageModel {
    bool present = false;  // the host's document is a show
    std::vector<SetListRow> items;
    std::vector<SectionRow> sections;
    std::vector<PlayerRow> players;
    std::vector<MacroRow> macros;
    ShowTime itemTime, remainingTime, sectionTime;
    ShowTime totalTime;  // the song position, as the show transport's "totalTime" stands for it
    bool operator==(const ShowPageModel&) const = default;

    const SetListRow* currentItem() const;
    const SectionRow* currentSection() const;
};

// The show of a panel (a DAW client root), or null when its document is no show.
DAWShowComponent* findShow(Component* panel);
// Reads the page; without a show the model is empty with present false. Reading the same
// show again reuses out's storage.
void readShowPage(ShowPageModel& out, Component* panel);

// Where the show stands, as a line of text shows it: the current item, the current section and
// the sections that are jump targets, each as readShowPage reads its row (the first current
// ones). Only these rows' titles and times are read, so that a front-end that redraws often
// reads no other row's parameters.
struct ShowPlace {
    bool present = false;  // the host's document is a show
    std::optional<SetListRow> item;
    std::optional<SectionRow> section;
    std::vector<SectionRow> jumpTargets;
};
void readShowPlace(ShowPlace& out, Component* panel);

// "1:40" (minutes and whole seconds, rounded half away from zero; hours as "1:02:03").
std::string formatShowTime(double seconds);
// "item 2: Ballad | 1:40-3:20"
std::string formatSetListRow(const SetListRow& row);

}  // namespace Tessaly
