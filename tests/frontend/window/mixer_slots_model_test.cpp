// The page model of the mixer's sections with the demo host and a DAW client on the in-memory
// network: what a strip carries in each view mode of each mixer view, the modes a view refuses,
// a send and an insert shown in the slot inspector (the insert once the host reports it as its
// focus), switching a slot, one press of "Remove" removing one device, and the icon chooser of
// the inspected channel on the built-in icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "tessaly/pages/pagemodels.h"
#include "tessaly/window/pageviews.h"
#include "quorix/gui/graphics.h"

namespace mixer_slots_model_test {

using namespace Tessaly;

// Tests act through client and check the result in a page model read from client or in demo's own
// parameters. Each look at demo comes after settle(); a page model may also be read straight after
// an action, where the effect has to show at once.
class MixerSlotsModelTest : public Tessaly::Test::DemoClientFixture {
protected:
    // Reads the model again on each call, so a test calls it after an action instead of looking at
    // a model it took before.
    HostPageModel page() { return readHostPage(*client, nullptr); }
    // The result points into model.channels, so the model must outlive it: keep the model in a
    // variable and do not pass page() directly when the pointer is used later. Null when no
    // channel has the path.
    const ChannelStrip* strip(const HostPageModel& model, const std::string& path) {
        for (const ChannelStrip& channel : model.channels)
            if (channel.path() == path)
                return &channel;
        return nullptr;
    }
    // Gives an empty list both for a strip without slots and for a path that no strip has, so an
    // expected {} does not tell the two apart. The strip pointer is not kept, so page() may be
    // passed directly.
    std::vector<std::string> slotNames(const HostPageModel& model, const std::string& path) {
        std::vector<std::string> names;
        if (const ChannelStrip* channel = strip(model, path))
            for (const SlotRow& slot : channel->slots)
                names.push_back(slot.name);
        return names;
    }
    // Reads from demo, not from client, and so proves that a change reached the host.
    std::string hostText(const std::string& path) {
        return parameterText(demo->findParameterByPath(String::fromUTF8(path.c_str())));
    }
};

TEST_F(MixerSlotsModelTest, EachViewModeCarriesTheSlotsOfItsSectionAndAViewRefusesModesItLacks) {
    struct Case {
        int32 view, mode;
        bool refused;
        const char* channel;
        std::vector<std::string> slots;
    };
    // The order of the cases matters, as the mode carries over from one to the next. A refused
    // case expects the slots of the mode before it: input ch1 still lists "Equalizer" after
    // kSendsMode is refused, because kInsertsMode was chosen just before.
    const Case cases[] = {
        {0, kFaderMode, false, "mixer/channel/ch1", {}},
        {0, kInsertsMode, false, "mixer/channel/ch3", {"Amp Simulator", "Tape Delay", "Room Reverb"}},
        {0, kSendsMode, false, "mixer/channel/ch2", {"Bus 1", "Bus 2"}},
        {0, kInsertsMode, false, "mixer/channel/ch4", {}},
        {0, kCueMixMode, false, "mixer/channel/ch1", {}},  // the demo uses no cue mix
        {0, kPostMode, true, "mixer/channel/ch1", {}},
        {1, kInsertsMode, false, "mixer/input/ch1", {"Equalizer"}},
        {1, kSendsMode, true, "mixer/input/ch1", {"Equalizer"}},
        {2, kPostMode, false, "mixer/main/ch1", {"Limiter"}},
        {2, kInsertsMode, false, "mixer/sub/ch1", {"Plate Reverb"}},
        {2, kCueMixMode, true, "mixer/sub/ch1", {"Plate Reverb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kMixerViews[c.view].word) + " " + kViewModes[c.mode].word);
        // The view comes first, since the same mode can be accepted in one view and refused in
        // another: kPostMode is refused in view 0 and accepted in view 2.
        ASSERT_FALSE(chooseMixerView(*client, c.view).failed());
        const MixerError error = chooseViewMode(*client, c.mode);
        EXPECT_EQ(error.code, c.refused ? MixerError::kNoView : MixerError::kNone) << error.message;
        const HostPageModel model = page();
        EXPECT_TRUE(model.hasViewModes);
        if (!c.refused)
            EXPECT_EQ(model.viewMode, c.mode);
        EXPECT_EQ(slotNames(model, c.channel), c.slots);
    }
    // Sends show their level; inserts have none.
    ASSERT_FALSE(chooseMixerView(*client, 0).failed());
    ASSERT_FALSE(chooseViewMode(*client, kSendsMode).failed());
    // Kept in a variable because the strip pointer below points into it.
    const HostPageModel withSends = page();
    const ChannelStrip* sends = strip(withSends, "mixer/channel/ch1");
    // Guards the access to slots[0] below.
    ASSERT_TRUE(sends && sends->slots.size() == 1u);
    EXPECT_FALSE(sends->slots[0].levelText.empty());
    // Another channel type corrects the mode: the inputs have no sends.
    ASSERT_FALSE(chooseMixerView(*client, 1).failed());
    // No mode is chosen after the switch to view 1, so kInsertsMode must come from the change of
    // view alone; kSendsMode was set before it.
    EXPECT_EQ(page().viewMode, kInsertsMode);
}

// A section without slots says so on its strip: the demo's cue view is empty, a track without
// inserts has none; a strip with slots has no such line.
TEST_F(MixerSlotsModelTest, AnEmptySectionShowsAHintOnItsStrip) {
    PageContent content({0, 0, 1280, 800}, PageActions());
    // The channels are written without "mixer/", as the names of the hint controls have them:
    // "slot hint channel/ch1".
    const struct {
        int32 mode;
        const char* channel;
        const char* hint;  // null: none
    } cases[] = {{kCueMixMode, "channel/ch1", "No cue mix"},
                 {kInsertsMode, "channel/ch4", "No inserts"},
                 {kInsertsMode, "channel/ch3", nullptr},
                 {kFaderMode, "channel/ch1", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kViewModes[c.mode].word) + " " + c.channel);
        ASSERT_FALSE(chooseViewMode(*client, c.mode).failed());
        content.showHostPage(page(), client.get());
        // An empty rectangle means that there is no such control, which is what a case with a null
        // hint expects.
        const Rect hint = content.findControl(std::string("slot hint ") + c.channel);
        EXPECT_EQ(hint.isEmpty(), c.hint == nullptr);
        if (!c.hint)
            continue;
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        std::vector<std::string> texts;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            // A recorded rectangle is relative to the origin of its call, so it is moved by that
            // origin before it is compared with the hint's rectangle.
            Rect placed = call->rect;
            placed.offset(call->origin.x, call->origin.y);
            // The intersection equals the text's rectangle only when the text lies wholly inside
            // the hint, which leaves out the other texts of the page.
            if (call->kind == GraphicsCall::kDrawString && placed.intersected(hint) == placed)
                texts.push_back(MutableCString(call->text, Encoding::kUTF8).text());
        }
        // Compares the whole list, so a hint that is missing, shortened or drawn twice fails.
        EXPECT_EQ(texts, std::vector<std::string>{c.hint});
    }
}

TEST_F(MixerSlotsModelTest, ASendShowsAtOnceAndAnInsertOnceTheHostFocusesIt) {
    ASSERT_FALSE(chooseViewMode(*client, kSendsMode).failed());
    ASSERT_FALSE(focusSlot(*client, "mixer/channel/ch2/sends/slot2").failed());
    // Read without settle(), since a send has to show before the host answers.
    HostPageModel model = page();
    EXPECT_EQ(model.inspectedPath, "mixer/channel/ch2");
    // The expected value takes levelText from the model itself, so this comparison leaves the
    // level open and checks the other fields.
    EXPECT_EQ(model.slotInspector, (SlotInspectorModel{true, "mixer/channel/ch2/sends/slot2", "Bus 2", "Send",
                                                       model.slotInspector.levelText, true, true, true}));
    // Paths count slots from 1 and the vector from 0: slot2 is slots[1].
    EXPECT_TRUE(strip(model, "mixer/channel/ch2")->slots[1].selected);

    // Switched off here, the host has it bypassed.
    ASSERT_FALSE(toggleSlot(*client, "mixer/channel/ch2/sends/slot2").failed());
    settle();
    Variant bypass;
    IParameter* hostBypass = demo->findParameterByPath(String::fromASCII("mixer/channel/ch2/sends/slot2/bypass"));
    ASSERT_NE(hostBypass, nullptr);
    hostBypass->getValue(bypass);
    // The host's bypass is the reverse of the inspector's "on": 1 here goes with false below.
    EXPECT_EQ(bypass.asInt(), 1);
    EXPECT_FALSE(page().slotInspector.on);

    // An insert: the host opens its editor and reports it as its focus.
    ASSERT_FALSE(chooseViewMode(*client, kInsertsMode).failed());
    ASSERT_FALSE(focusSlot(*client, "mixer/channel/ch3/inserts/slot2").failed());
    // Unlike the send above, the insert is read only after the host has had its turn, because its
    // display follows the host's focus.
    settle();
    EXPECT_EQ(hostText("surface/focusComponentPath"), "mixer/channel/ch3/inserts/slot2");
    model = page();
    EXPECT_EQ(model.inspectedPath, "mixer/channel/ch3");
    EXPECT_EQ(model.slotInspector.name, "Tape Delay");
    EXPECT_EQ(model.slotInspector.kind, "Insert");
    EXPECT_TRUE(model.slotInspector.canRemove);
    // Fails only if ch2 has a first slot and it is selected. The checks for a strip and for slots
    // come first so that slots[0] is not read when it does not exist.
    EXPECT_FALSE(strip(model, "mixer/channel/ch2") && !strip(model, "mixer/channel/ch2")->slots.empty() &&
                 strip(model, "mixer/channel/ch2")->slots[0].selected);

    ASSERT_FALSE(closeSlotInspector(*client).failed());
    settle();
    EXPECT_FALSE(page().slotInspector.shown);
    // This path ends at the list and names no slot; the next one has the form of a slot, but the
    // channel has no such slot.
    EXPECT_EQ(focusSlot(*client, "mixer/channel/ch3/inserts").code, MixerError::kNoSlot);
    EXPECT_EQ(toggleSlot(*client, "mixer/channel/ch1/inserts/slot9").code, MixerError::kNoSlot);
}

TEST_F(MixerSlotsModelTest, OnePressOfRemoveRemovesOneDevice) {
    ASSERT_FALSE(chooseViewMode(*client, kInsertsMode).failed());
    ASSERT_FALSE(removeSlot(*client, "mixer/channel/ch3/inserts/slot2").failed());
    settle();
    // The channel starts with three inserts, so 2 means one removal; a press acted on twice would
    // leave 1.
    EXPECT_EQ(hostText("mixer/channel/ch3/inserts/count"), "2");
    EXPECT_EQ(slotNames(page(), "mixer/channel/ch3"), (std::vector<std::string>{"Amp Simulator", "Room Reverb"}));
    EXPECT_EQ(removeSlot(*client, "mixer/channel/ch3/sends").code, MixerError::kNoSlot);
}

TEST_F(MixerSlotsModelTest, TheIconChooserListsTheBuiltInIconsAndAPickSetsTheChannelsIcon) {
    const std::string channel = "mixer/channel/ch1";
    ASSERT_FALSE(focusChannel(*client, channel).failed());
    // The chooser is read again after each action below, as this copy keeps the state of its
    // reading.
    IconChooserModel chooser = readIconChooser(*client, channel);
    ASSERT_TRUE(chooser.available);
    EXPECT_EQ(chooser.categories, (std::vector<std::string>{"All", "Drums", "Guitars", "Keys", "Vocals"}));
    // Categories are chosen by their index in the list above: 0 is "All", and 3 further down is
    // "Keys".
    ASSERT_FALSE(chooseIconCategory(*client, channel, 0).failed());
    chooser = readIconChooser(*client, channel);
    EXPECT_EQ(chooser.category, 0);
    EXPECT_EQ(chooser.icons.size(), 9u);
    for (const IconCell& icon : chooser.icons)
        EXPECT_TRUE(icon.image) << icon.title << " decodes";
    EXPECT_EQ(chooser.picked, -1);

    ASSERT_FALSE(chooseIconCategory(*client, channel, 3).failed());
    chooser = readIconChooser(*client, channel);
    // Stops the test before icons[1] is read from a shorter list.
    ASSERT_EQ(chooser.icons.size(), 2u);
    EXPECT_EQ(chooser.icons[1].title, "synth");

    // The index counts within the chosen category: 1 is the second icon of "Keys", "synth".
    ASSERT_FALSE(pickIcon(*client, channel, 1).failed());
    settle();
    HostPageModel model = page();
    EXPECT_EQ(model.inspectedIconId, "synth");
    EXPECT_TRUE(model.hasIconChooser);
    EXPECT_EQ(model.inspectedIcon, chooser.icons[1].image);
    EXPECT_EQ(hostText(channel + "/iconid"), "synth") << "the host has the channel's icon";
    EXPECT_EQ(readIconChooser(*client, channel).picked, 1);

    // -1 takes the icon away, the same value that picked has when no icon is set.
    ASSERT_FALSE(pickIcon(*client, channel, -1).failed());
    settle();
    EXPECT_EQ(page().inspectedIconId, "");
    EXPECT_FALSE(page().inspectedIcon);
    // The first index past the end in both calls: "Keys" has icons 0 and 1, and the categories run
    // from 0 to 4.
    EXPECT_EQ(pickIcon(*client, channel, 2).code, MixerError::kNoIcons);
    EXPECT_EQ(chooseIconCategory(*client, channel, 5).code, MixerError::kNoIcons);
    EXPECT_FALSE(readIconChooser(*client, "mixer/channel").available);
}

}  // namespace mixer_slots_model_test
