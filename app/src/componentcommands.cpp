// The static command tables of the components below the application, registered with the
// process's command list at program load like the application's own table. Each component
// still finds its handler itself when a command reaches it.
#include "tessaly/app/commandregistry.h"
#include "quorix/channels/channelinspector.h"
#include "quorix/presets/ui/presetcomponent.h"
#include "quorix/presets/ui/presettrader.h"
#include "tessaly/show/showcomponent.h"
#include "tessaly/show/showperformance.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"
#include "tessaly/views/lyrics/lyricssetup.h"
#include "tessaly/views/timeline/timesnapper.h"

namespace Tessaly {

namespace {

// The mixer's channel inspector steps to the previous and the next channel.
const CommandTableRecord<ChannelInspector> kChannelInspectorCommands[] = {
    {"Channel", "Previous", &ChannelInspector::interpretCommand, 0, nullptr},
    {"Channel", "Next", &ChannelInspector::interpretCommand, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr}};

const CommandTableRegistration<ChannelInspector> channelInspectorCommands(kChannelInspectorCommands);

// The time snapper's switches in "Edit" (its table is constant data, there before any
// initialiser runs).
[[maybe_unused]] const bool timeSnapperCommands = [] {
    for (const TimeSnapper::CommandRecord* record = TimeSnapper::commands; record->category; ++record)
        CommandRegistry::add(record->category, record->name, record->flags, record->argument);
    return true;
}();

// The lyrics display's Edit commands (Copy, Paste, Cut, Select All); constant data as well.
[[maybe_unused]] const bool lyricsDisplayCommands = [] {
    using Records = LyricsDisplay::DisplayComponent;
    for (const Records::CommandRecord* record = Records::commands; record->category; ++record)
        CommandRegistry::add(record->category, record->name, 0, nullptr);
    return true;
}();

// The lyrics setup's "Lyrics"/"Toggle Edit Mode" with its state.
[[maybe_unused]] const bool lyricsSetupCommands = [] {
    for (const LyricsDisplaySetup::CommandRecord* record = LyricsDisplaySetup::commands; record->category; ++record)
        CommandRegistry::add(record->category, record->name, 0, record->argument);
    return true;
}();

// The show component's "Navigation"/"Back", and the patch selector's "Show" player commands (the
// plain "Select Player" is flagged unregistered and stays out).
[[maybe_unused]] const bool showComponentCommands = [] {
    for (const ShowComponent::CommandRecord* record = ShowComponent::commands; record->category; ++record)
        CommandRegistry::add(record->category, record->name, record->flags, record->argument);
    return true;
}();

[[maybe_unused]] const bool patchSelectorCommands = [] {
    using Selector = ShowPlayerPatchSelector;
    for (const Selector::CommandRecord* record = Selector::commands; record->category; ++record)
        CommandRegistry::add(record->category, record->name, record->flags, record->argument);
    return true;
}();

// The preset component's "Presets" commands (those with flag 4 stay out: they reach the component
// only when routed to it), then its trader's.
[[maybe_unused]] const bool presetCommands = [] {
    for (const auto& entry : Quorix::PresetManagementComponent::getCommandTable())
        CommandRegistry::add("Presets", entry.name, entry.flags, nullptr);
    for (const char* name : Quorix::PresetTrader::getCommandNames())
        CommandRegistry::add("Presets", name, 0, nullptr);
    return true;
}();

}  // namespace

}  // namespace Tessaly
