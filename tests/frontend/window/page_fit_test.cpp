// The pages at every window size from a phone held upright to a studio screen, dark and light,
// on the recording port: no two controls overlap, each lies inside the window, every text fits
// its place or ends in "…", every touch target is 44 x 44 pixels or more and every text under
// 18 pixels stands out from what it is drawn on by a contrast of 4.5:1 or more.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "page_fit_checks.h"
#include "quorix/gui/graphics.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

namespace page_fit_test {

using namespace Quorix;
using namespace Quorix::Test;

std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

TEST(PageFitTest, TheStartPageFitsEverySizeInBothSchemes) {
    for (const FitSize& size : kFitSizes) {
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            StartPageModel model = makeGalleryStartPage();
            model.lostReason = "lost Studio A at 192.168.1.31: it left the network or stopped answering for good";
            model.error = "The network could not be searched: the address is already in use by another program";
            content.showStartPage(model);

            expectTidyParts(fitControlsOf(content), page, {"title"});
            for (const char* button : {"options", "demo", "rescan"})
                expectTouchSized(content.findControl(button), button);
            const Rect list = content.findControl("host list");
            expectTouchSized({list.left, list.top, list.right, list.top + PageLayout::kListHeaderHeight}, "column titles");
            EXPECT_GE(PageLayout::countHostRows(page, true), 1);
            // Every column keeps its title, narrower where the page is.
            {
                auto port = adopt(CreateRecordingPort(1));
                content.draw(*port, true);
                std::set<std::string> texts;
                for (int32 i = 0; i < port->countCalls(); i++)
                    if (port->getCall(i)->kind == GraphicsCall::kDrawString)
                        texts.insert(utf8(port->getCall(i)->text));
                for (const char* column : {"Name", "Version", "Host", "State"})
                    EXPECT_TRUE(texts.count(column)) << column;
                EXPECT_TRUE(texts.count("Tessaly Remote")) << "the heading whole";
            }
            expectTouchSized(PageLayout::hostRow(page, 0, true), "host row");
            expectReadableTexts(content, page);
        }
    }
}

// A mixer's page: sixteen tracks and the main bus, the views, modes and the inspector, values
// as a host writes them, markers, a lyric line too long for any width.
HostPageModel mixerFitPage(int32 mode) {
    HostPageModel page;
    page.title = "Evening Session at the Studio on the Hill";
    page.tempo = "128.00";
    page.signatureNumerator = "7";
    page.signatureDenominator = "8";
    page.connection = "connected";
    page.primaryPosition = "00:01:23.456";
    page.secondaryPosition = "42.3.2.120";
    page.hasMixerViews = page.hasViewModes = page.hasInspector = true;
    page.viewMode = mode;
    for (int32 i = 0; i <= 16; i++) {
        ChannelStrip strip;
        strip.group = i < 16 ? "channel" : "main";
        strip.name = "ch" + std::to_string(i < 16 ? i + 1 : 1);
        strip.label = i < 16 ? "Lead Vocal " + std::to_string(i + 1) : "Main";
        strip.volumeText = "-12.5 dB";
        strip.panText = "<C>";
        strip.volume = 0.7f;
        strip.mute = i == 2;
        strip.solo = i == 3;
        if (mode != kFaderMode)
            for (const char* slot : {"Reverb Plate", "Delay"})
                strip.slots.push_back({strip.path() + "/sends/" + slot, slot, "-6.0 dB", true, false, 0.5f});
        page.channels.push_back(strip);
    }
    page.inspectedPath = page.channels[1].path();
    page.inspectedLabel = page.channels[1].label;
    page.markers = {{"1.1.1", "Intro"}, {"9.1.1", "Verse with a very long name that does not fit"}, {"25.1.1", "Chorus"}};
    page.lyricLine = "We keep on singing through the night until the morning light comes up over the hills and the "
                     "river and the town where the band still plays";
    page.nextLyricLine = "And the drums roll on";
    return page;
}

TEST(PageFitTest, TheHostPageFitsEverySizeInBothSchemes) {
    for (int32 mode : {int32(kFaderMode), int32(kSendsMode)}) {
        for (const FitSize& size : kFitSizes) {
            for (bool dark : {true, false}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light") +
                             " mode " + std::to_string(mode));
                const Rect page{0, 0, size.width, size.height};
                PageContent content(page, PageActions());
                content.setTheme(PageTheme::make(dark));
                content.showHostPage(mixerFitPage(mode), nullptr);

                std::set<std::string> containers{"title"};
                for (const ChannelStrip& strip : mixerFitPage(mode).channels)
                    containers.insert("strip " + strip.group + "/" + strip.name);
                expectTidyParts(fitControlsOf(content), page, containers);
                // What a musician needs at every size.
                for (const char* name : {"back", "play", "stop", "record", "position", "tab channels", "inspector",
                                         "label channel/ch1", "fader channel/ch1", "pan channel/ch1",
                                         "mute channel/ch1", "solo channel/ch1"})
                    EXPECT_FALSE(content.findControl(name).isEmpty()) << name;
                for (const std::string& name : content.getControlNames()) {
                    const bool touched = name.rfind("mute ", 0) == 0 || name.rfind("solo ", 0) == 0 ||
                                         name.rfind("tab ", 0) == 0 || name.rfind("mode ", 0) == 0 ||
                                         name.rfind("slot ", 0) == 0 || name.rfind("pan ", 0) == 0 ||
                                         name.rfind("label ", 0) == 0 || name == "back" || name == "play" ||
                                         name == "stop" || name == "record" || name == "keyboard" ||
                                         name == "commands" || name.rfind("inspector ", 0) == 0 ||
                                         name.rfind("channels ", 0) == 0 || name == "markers button";
                    if (touched && !content.findControl(name).isEmpty())
                        expectTouchSized(content.findControl(name), name);
                }
                const Rect fader = content.findControl("fader channel/ch1");
                EXPECT_GE(fader.getWidth(), 44);
                EXPECT_GE(fader.getHeight(), PageLayout::kKnobHeight + 24) << "a fader with room to move";
                // The transport on one row with the position; the heading has room for a title;
                // the view modes and the inspector are there, and upright the markers' button.
                const Rect play = content.findControl("play");
                for (const char* name : {"stop", "record", "position", "tempo"})
                    EXPECT_EQ(content.findControl(name).top, play.top) << name;
                EXPECT_GE(PageLayout::hostHeading(page).getWidth(), 120);
                for (const char* name : {"inspector previous", "inspector next"})
                    EXPECT_FALSE(content.findControl(name).isEmpty()) << name;
                if (size.width >= 1024 || size.height > size.width)  // 800 sideways: no room for the modes
                    for (const char* name : {"mode fader", "mode sends"})
                        EXPECT_FALSE(content.findControl(name).isEmpty()) << name;
                const bool upright = size.height > size.width;
                EXPECT_EQ(content.findControl("markers button").isEmpty(), !upright);
                EXPECT_EQ(content.findControl("markers").isEmpty(), upright);
                expectReadableTexts(content, page);
                if (upright) {
                    // The markers' sheet over the strips.
                    expectTouchSized(content.findControl("markers button"), "markers button");
                    content.showMarkersSheet(true);
                    expectTidyParts(fitControlsOf(content), page, {"title", "markers sheet"});
                    expectTouchSized(content.findControl("markers close"), "markers close");
                    EXPECT_FALSE(content.findControl("markers").isEmpty());
                    expectReadableTexts(content, page);
                }
            }
        }
    }
}

// The view modes a mixer view lacks take no room: the modes it has stand side by side, no
// gap where a missing one would be, held upright and sideways.
TEST(PageFitTest, ViewModesAMixerViewLacksLeaveNoGap) {
    const char* const modes[] = {"mode fader", "mode inserts", "mode post", "mode sends", "mode cuemix"};
    for (int32 view : {0, 1, 2}) {
        for (const FitSize& size : kFitSizes) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " view " + std::to_string(view));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            HostPageModel model = mixerFitPage(kFaderMode);
            model.mixerView = view;
            content.showHostPage(model, nullptr);
            Rect before;
            for (int32 mode = 0; mode < kViewModeCount; mode++) {
                const Rect button = content.findControl(modes[mode]);
                if (!hasViewMode(view, mode)) {
                    EXPECT_TRUE(button.isEmpty()) << modes[mode] << " shown";
                    continue;
                }
                if (button.isEmpty())
                    continue;  // no room at this size
                if (!before.isEmpty()) {
                    EXPECT_EQ(button.top, before.top) << modes[mode];
                    EXPECT_LT(button.left - before.right, 44) << modes[mode] << " after a gap";
                }
                before = button;
            }
        }
    }
}

// A glyph button is known by its word: the name its view carries and its tooltip are the word
// of the form (upright, where the buttons show glyphs); a word button is known by its title.
TEST(PageFitTest, GlyphButtonsAreKnownByTheirWords) {
    struct Case {
        const char* control;
        const char* uprightName;  // held upright
        const char* uprightTooltip;
        const char* sidewaysName;  // held sideways
    };
    const Case cases[] = {
        {"play", "Play", "Play", "Play"},
        {"stop", "Stop", "Stop", "Stop"},
        {"record", "Record", "Record", "Record"},
        {"keyboard", "Keyboard", "Keyboard", "Keyboard"},
        {"back", "Back", "", "Back"},
    };
    for (const FitSize& size : kFitSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const bool upright = size.height > size.width;
        PageActions actions;
        actions.openKeyboard = [] {};
        PageContent content({0, 0, size.width, size.height}, actions);
        content.showHostPage(mixerFitPage(kFaderMode), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control);
            if (content.findControl(c.control).isEmpty())
                continue;  // no room
            EXPECT_EQ(content.getControlText(c.control, kViewTitle), upright ? c.uprightName : c.sidewaysName);
            EXPECT_EQ(content.getControlText(c.control, kViewTooltip), upright ? c.uprightTooltip : "");
        }
    }
}

}  // namespace page_fit_test
