// What the window exposes to assistive technology of a page, on the recording port's pages
// without GTK: the roles of the controls by their names, the items (role, label, rectangle) of
// the host page held upright and sideways and of the start page, following a new size, and the
// page's own name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "page_fit_checks.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/gtkaccessible.h"
#include "tessaly/window/pageviews.h"
#include "quorix/gui/viewwords.h"

namespace accessible_items_test {

using namespace Quorix;
using namespace Quorix::Test;

HostPageModel accessibleHostPage() {
    HostPageModel page;
    page.title = "Studio";
    page.tempo = "120.00";
    page.signatureNumerator = "4";
    page.signatureDenominator = "4";
    page.primaryPosition = "00:00:01.000";
    page.hasMixerViews = page.hasViewModes = page.hasInspector = true;
    for (int32 i = 0; i < 4; i++) {
        ChannelStrip strip;
        strip.group = "channel";
        strip.name = "ch" + std::to_string(i + 1);
        strip.label = "Track " + std::to_string(i + 1);
        strip.volume = 0.7f;
        page.channels.push_back(strip);
    }
    page.markers = {{"1.1.1", "Intro"}};
    return page;
}

// The items by label (each label once on these pages).
std::map<std::string, AccessibleItem> itemsByLabel(PageContent& content) {
    std::map<std::string, AccessibleItem> byLabel;
    for (const AccessibleItem& item : accessibleItemsOf(content)) {
        EXPECT_TRUE(byLabel.emplace(item.label, item).second) << item.label << " twice";
    }
    return byLabel;
}

TEST(AccessibleItemsTest, AControlsRoleFollowsTheFirstWordOfItsName) {
    const struct {
        const char* name;
        AccessibleRole role;
    } cases[] = {
        {"play", AccessibleRole::kButton},
        {"channels next", AccessibleRole::kButton},
        {"tab inputs", AccessibleRole::kTab},
        {"mode fader", AccessibleRole::kRadio},
        {"fader channel/ch1", AccessibleRole::kSlider},
        {"pan main/ch1", AccessibleRole::kSlider},
        {"mute channel/ch3", AccessibleRole::kCheckBox},
        {"solo channel/ch3", AccessibleRole::kCheckBox},
        {"markers", AccessibleRole::kList},
        {"host list", AccessibleRole::kList},
        {"tab", AccessibleRole::kButton},        // a word alone is no prefix
        {"tabs inputs", AccessibleRole::kButton},  // nor a longer word
        {"", AccessibleRole::kButton},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accessibleRoleOf(c.name), c.role) << '"' << c.name << '"';
}

// Every control the form gives words is an item over the control's rectangle, at every size;
// the items lie inside the page and none covers another (a screen reader's touch finds one).
TEST(AccessibleItemsTest, TheHostPagesButtonsAreItemsOverTheirControlsAtEverySize) {
    const struct {
        const char* control;
        const char* label;
        AccessibleRole role;
    } cases[] = {
        {"back", "Back", AccessibleRole::kButton},       {"play", "Play", AccessibleRole::kButton},
        {"stop", "Stop", AccessibleRole::kButton},       {"record", "Record", AccessibleRole::kButton},
        {"keyboard", "Keyboard", AccessibleRole::kButton}, {"tab channels", "Channels", AccessibleRole::kTab},
        {"tab inputs", "Inputs", AccessibleRole::kTab},  {"mode fader", "Fader", AccessibleRole::kRadio},
    };
    for (const FitSize& size : kFitSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Rect page{0, 0, size.width, size.height};
        PageActions actions;
        actions.openKeyboard = [] {};
        PageContent content(page, actions);
        content.showHostPage(accessibleHostPage(), nullptr);
        const std::map<std::string, AccessibleItem> items = itemsByLabel(content);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control);
            const Rect control = content.findControl(c.control);
            const auto found = items.find(c.label);
            if (control.isEmpty()) {
                EXPECT_EQ(found, items.end()) << "an item for a control without room";
                continue;
            }
            ASSERT_NE(found, items.end());
            EXPECT_EQ(found->second.role, c.role);
            EXPECT_EQ(found->second.rect, control);
            EXPECT_EQ(found->second.description, "") << "the tooltip says no more than the label";
        }
        const std::vector<AccessibleItem> list = accessibleItemsOf(content);
        for (size_t i = 0; i < list.size(); i++) {
            EXPECT_EQ(list[i].rect.intersected(page), list[i].rect) << list[i].label << " outside the page";
            EXPECT_FALSE(list[i].label.empty());
            for (size_t j = i + 1; j < list.size(); j++)
                EXPECT_TRUE(list[i].rect.intersected(list[j].rect).isEmpty())
                    << list[i].label << " covers " << list[j].label;
        }
    }
}

// The start page's buttons are known by their words; after a new size the items follow the
// buttons' new places.
TEST(AccessibleItemsTest, TheStartPagesButtonsFollowANewSize) {
    PageContent content({0, 0, 1280, 800}, PageActions());
    content.showStartPage(makeGalleryStartPage());
    const int32 laidOut = content.getLayoutCount();
    for (const FitSize& size : {FitSize{1280, 800}, FitSize{480, 800}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        content.setSize(size.width, size.height);
        const std::map<std::string, AccessibleItem> items = itemsByLabel(content);
        for (const auto& [control, label] : {std::pair{"options", "Options"}, {"demo", "Demo"}, {"rescan", "Rescan"}}) {
            ASSERT_TRUE(items.count(label)) << label;
            EXPECT_EQ(items.at(label).rect, content.findControl(control)) << label;
            EXPECT_EQ(items.at(label).role, AccessibleRole::kButton) << label;
        }
    }
    EXPECT_GT(content.getLayoutCount(), laidOut) << "a new size lays the page out anew";
}

TEST(AccessibleItemsTest, ThePageIsNamedByTheHostAndThePageShownInPlaceOfTheMixer) {
    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showStartPage(makeGalleryStartPage());
    EXPECT_EQ(accessiblePageName(content), "Hosts");
    content.showHostPage(accessibleHostPage(), nullptr);
    EXPECT_EQ(accessiblePageName(content), "Studio");
    KeyboardPageModel keyboard;
    keyboard.available = true;
    content.showKeyboardPage(keyboard);
    EXPECT_EQ(accessiblePageName(content), "Studio: keyboard");
    content.showKeyboardPage(KeyboardPageModel());
    HostPageModel untitled = accessibleHostPage();
    untitled.title.clear();
    content.showHostPage(untitled, nullptr);
    EXPECT_EQ(accessiblePageName(content), "Host");
}

}  // namespace accessible_items_test

namespace accessible_items_test {

// Held upright the transport's glyphs have their words as tooltips, found under the pointer over
// each button's whole rectangle; held sideways the buttons show their words and have none.
TEST(AccessibleItemsTest, TheTooltipUnderThePointerIsTheGlyphButtonsWord) {
    for (const FitSize& size : {FitSize{480, 800}, FitSize{1280, 800}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const bool upright = size.height > size.width;
        PageContent content({0, 0, size.width, size.height}, PageActions());
        content.showHostPage(accessibleHostPage(), nullptr);
        for (const auto& [control, word] : {std::pair{"play", "Play"}, {"stop", "Stop"}, {"record", "Record"}}) {
            SCOPED_TRACE(control);
            const Rect button = content.findControl(control);
            ASSERT_FALSE(button.isEmpty());
            for (const Point& where : {Point{button.left, button.top}, Point{(button.left + button.right) / 2, (button.top + button.bottom) / 2},
                                       Point{button.right - 1, button.bottom - 1}}) {
                ViewWords words;
                EXPECT_EQ(FindViewTooltip(content.getRoot(), where, words), upright);
                EXPECT_EQ(words.tooltip, upright ? word : "");
                EXPECT_EQ(words.rect, upright ? button : Rect());
            }
        }
    }
}

}  // namespace accessible_items_test
