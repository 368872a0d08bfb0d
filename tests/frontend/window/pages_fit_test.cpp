// The keyboard page, the command bar sheet and the show page at every window size from a phone
// held upright to a studio screen, dark and light, on the recording port (see page_fit_checks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "demo_client_fixture.h"
#include "page_fit_checks.h"
#include "placed_calls.h"
#include "quorix/object/startup.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/pages/musicinputpage.h"
#include "tessaly/views/scale/pitchscale.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"
#include "temporary_folder.h"

namespace pages_fit_test {

using namespace Tessaly;
using namespace Quorix::Test;

class PagesFitTest : public Tessaly::Test::DemoClientFixture {
protected:
    TemporaryFolder folder{"window-pages-fit"};

    void registerParts() override {
        // The command bar reads the user's bar from here: a bar of its own for the test.
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        MusicInputComponent::registerMaker();
    }
    void TearDown() override {
        DemoClientFixture::TearDown();
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }
    MusicInputComponent& input() { return *client->getMusicInput(); }
};

// The keyboard page with a pad and a key held: the pads, the sliders, the zoom buttons and
// "Mixer" a finger wide, the keys and their labels across the page, nothing over another.
TEST_F(PagesFitTest, TheKeyboardPageFitsEverySizeInBothSchemes) {
    for (const FitSize& size : kFitSizes) {
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            HostPageModel host = readHostPage(*client, nullptr);
            host.title = "Evening Session at the Studio on the Hill with a Title Too Long for a Phone";
            content.showHostPage(host, client.get());
            KeyboardPageModel keyboard = readKeyboardPage(*client);
            ASSERT_TRUE(keyboard.available);
            keyboard.pads[5].pressed = true;
            keyboard.lastNote = "Note On C3 velocity 95 on the music input of the host";
            content.showKeyboardPage(keyboard);
            input().getKeyboard().pressKey(60);

            expectTidyParts(fitControlsOf(content), page, {"title"});
            std::vector<std::string> touched = {"mixer", "zoom out", "zoom in", "velocity", "pitchbend", "modulation"};
            for (int32 pad = 1; pad <= 16; pad++)
                touched.push_back("pad " + std::to_string(pad));
            for (const std::string& name : touched) {
                const Rect target = content.findControl(name);
                EXPECT_FALSE(target.isEmpty()) << name << " left out";
                expectTouchSized(target, name);
            }
            const Rect keys = content.findControl("keys");
            const Rect labels = content.findControl("note labels");
            EXPECT_GE(keys.getWidth(), size.width * 9 / 10) << "the keys across the page";
            EXPECT_GE(keys.getHeight(), 96);
            EXPECT_EQ(labels.bottom, keys.top) << "the labels right over their keys";
            EXPECT_EQ(labels.left, keys.left);
            EXPECT_EQ(labels.right, keys.right);
            expectReadableTexts(content, page);
            input().getKeyboard().releaseKey(60);
        }
    }
}

// The command bar sheet over the host page as it opens, in edit mode, with a page's title being
// edited and with a button's context menu: its parts inside the window, none over another, each
// a finger wide, every text readable, and every page of the bar within reach. (The demo host
// offers no palette: the colours are seen on a host of their own in command_bar_sheet_test.)
TEST_F(PagesFitTest, TheCommandBarSheetFitsEverySizeInBothSchemes) {
    struct State {
        const char* name;
        std::vector<const char*> taps;  // parts tapped in turn
        bool menu;                      // then a secondary press on the first button
        std::vector<const char*> expected;
    };
    const State states[] = {
        {"open", {}, false, {"tab 1", "close", "edit", "button 1"}},
        {"editing", {"edit"}, false, {"tab 1", "close", "edit", "colour", "rename", "button 1"}},
        {"renaming", {"edit", "rename"}, false, {"entry", "ok", "cancel"}},
        {"menu", {"edit"}, true, {"menu 1"}},
    };
    for (const FitSize& size : kFitSizes) {
        for (bool dark : {true, false}) {
            for (const State& state : states) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark " : " light ") +
                             state.name);
                const Rect page{0, 0, size.width, size.height};
                PageContent content(page, PageActions());
                content.setTheme(PageTheme::make(dark));
                content.showHostPage(readHostPage(*client, nullptr), client.get());
                // Each state from outside edit mode, which the bar keeps beyond its sheet.
                client->findChildComponent(String::fromASCII("commands"))->findParameter("editMode")->setValue(Variant(int64(0)), true);
                CommandBarSheet sheet;
                ASSERT_TRUE(sheet.open(client.get(), content.getRoot(), {0, PageLayout::kBarHeight, size.width, size.height},
                                       content.getTheme()));
                settle();
                auto press = [&](const Rect& rect, uint32 keys) {
                    const Point middle(rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2);
                    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, keys));
                    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
                    sheet.follow(client.get());
                };
                for (const char* part : state.taps) {
                    ASSERT_FALSE(sheet.findPart(part).isEmpty()) << part;
                    press(sheet.findPart(part), kLeftButton);
                }
                if (state.menu)
                    press(sheet.findPart("button 1"), kRightButton);

                std::vector<std::pair<std::string, Rect>> parts;
                for (const std::string& name : sheet.getPartNames()) {
                    const Rect rect = sheet.findPart(name);
                    parts.emplace_back(name, rect);
                    expectTouchSized(rect, name);
                }
                expectTidyParts(parts, page, {});
                for (const char* name : state.expected)
                    EXPECT_FALSE(sheet.findPart(name).isEmpty()) << name << " left out";
                expectReadableTexts(content, page);
                // Every page of the bar within reach: its tab, or a row of the menu of the tabs
                // without room.
                if (std::string(state.name) == "open") {
                    auto bar = queryInterfacePtr<ICommandBarModel>(
                        client->findChildComponent(String::fromASCII("commands"))->getObject("commandBar", ICommandBarModel::iid));
                    ASSERT_TRUE(bar);
                    int32 pages = 0, tabs = 0;
                    for (int32 i = 0; i < bar->getRootItem()->countItems(); i++) {
                        Variant type;
                        bar->getRootItem()->getItemAt(i)->getItemAttribute(type, "type");
                        pages += type.isString() && type.asString() == String::fromASCII("Group") ? 1 : 0;
                    }
                    for (const std::string& name : sheet.getPartNames())
                        tabs += name.rfind("tab ", 0) == 0 ? 1 : 0;
                    ASSERT_GT(pages, 1);
                    if (tabs < pages) {
                        ASSERT_FALSE(sheet.findPart("more tabs").isEmpty());
                        press(sheet.findPart("more tabs"), kLeftButton);
                        EXPECT_EQ(int32(sheet.getMenuTitles().size()), pages - tabs);
                        press(sheet.findPart("menu 1"), kLeftButton);
                        EXPECT_EQ(sheet.getPage(), tabs) << "the first page without a tab shown";
                    } else {
                        EXPECT_TRUE(sheet.findPart("more tabs").isEmpty());
                    }
                    // Every button of the page shown within reach: its cell, or a row of the
                    // menu of the cells without room, which presses it.
                    int32 cells = 0;
                    for (const std::string& name : sheet.getPartNames())
                        cells += name.rfind("button ", 0) == 0 ? 1 : 0;
                    ICommandBarItem* shownGroup = nullptr;
                    for (int32 i = 0, groupIndex = 0; i < bar->getRootItem()->countItems(); i++) {
                        Variant type;
                        bar->getRootItem()->getItemAt(i)->getItemAttribute(type, "type");
                        if (type.isString() && type.asString() == String::fromASCII("Group") && groupIndex++ == sheet.getPage())
                            shownGroup = bar->getRootItem()->getItemAt(i);
                    }
                    ASSERT_NE(shownGroup, nullptr);
                    int32 buttons = 0;
                    for (int32 i = 0; i < shownGroup->countItems(); i++) {
                        Variant type;
                        shownGroup->getItemAt(i)->getItemAttribute(type, "type");
                        buttons += type.isString() && type.asString() == String::fromASCII("Button") ? 1 : 0;
                    }
                    EXPECT_GE(cells, 1);
                    if (cells < buttons) {
                        ASSERT_FALSE(sheet.findPart("more buttons").isEmpty());
                        press(sheet.findPart("more buttons"), kLeftButton);
                        EXPECT_EQ(int32(sheet.getMenuTitles().size()), buttons - cells);
                    } else {
                        EXPECT_TRUE(sheet.findPart("more buttons").isEmpty());
                    }
                }
                sheet.close();
            }
        }
    }
}

// The show page with the gallery's show (a chosen patch, the set list's current item, a chord),
// with the set list's items in place of the patches and on the tab "Macros": its buttons, tabs
// and cells a finger wide, the lyrics under the overviews,
// nothing over another, every text readable, and the page's height used: the overviews grow
// with the window and the last row of controls ends near its foot.
TEST_F(PagesFitTest, TheShowPageFitsEverySizeInBothSchemes) {
    for (const FitSize& size : kFitSizes) {
        for (bool dark : {true, false}) {
            for (const char* shown : {"patches", "set list", "macros"}) {
                const bool setList = std::string(shown) == "set list";
                const bool macros = std::string(shown) == "macros";
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark " : " light ") +
                             shown);
                const Rect page{0, 0, size.width, size.height};
                PageContent content(page, PageActions());
                content.setTheme(PageTheme::make(dark));
                content.showHostPage(readHostPage(*client, nullptr), client.get());
                ShowPageData data = makeGalleryShowPage();
                data.setList = setList;
                data.performancePage = macros ? 1 : 0;
                content.showShowPage(data);

                expectTidyParts(fitControlsOf(content), page, {"title"});
                std::vector<std::string> touched = {"mixer", "total time", "set list", "players tab", "macros tab"};
                const std::size_t cells = setList  ? data.page.items.size()
                                          : macros ? data.page.macros.size()
                                                   : data.page.players[std::size_t(data.selectedPlayer)].patches.size();
                for (std::size_t i = 1; i <= cells; i++)
                    touched.push_back((setList ? "item " : macros ? "macro " : "patch ") + std::to_string(i));
                for (std::size_t i = 1; !macros && i <= data.page.players.size(); i++)
                    touched.push_back("player " + std::to_string(i));
                for (const std::string& name : touched) {
                    const Rect target = content.findControl(name);
                    EXPECT_FALSE(target.isEmpty()) << name << " left out";
                    expectTouchSized(target, name);
                }
                for (const char* name : {"heading", "chord", "time", "show overview", "song overview"})
                    EXPECT_FALSE(content.findControl(name).isEmpty()) << name << " left out";
                // The overviews share the height the controls leave: a fifth of the page or more.
                const int32 overviews =
                    content.findControl("show overview").getHeight() + content.findControl("song overview").getHeight();
                EXPECT_GE(overviews, size.height / 5) << "the overviews stay small on a tall window";
                // The cells fill the page down to its foot (less the margins).
                int32 lowest = 0;
                for (const std::string& name : content.getControlNames())
                    lowest = std::max(lowest, content.findControl(name).bottom);
                EXPECT_GE(lowest, size.height - 24) << "an empty band under the controls";
                // The song spans the song overview: its first section starts at the left edge,
                // its last one ends at the right edge.
                const Rect song = content.findControl("song overview");
                const auto blockOf = [&](const Color& color) {
                    for (const auto& call : Quorix::Test::drawPlaced(content))
                        if (call.kind == GraphicsCall::kFillRect && call.color == color &&
                            call.rect.top >= song.top && call.rect.bottom <= song.bottom)
                            return call.rect;
                    return Rect();
                };
                const Rect first = blockOf(data.arranger.front().color);
                const Rect last = blockOf(data.arranger.back().color);
                EXPECT_EQ(first.left, song.left) << "the song starts at the overview's left edge";
                EXPECT_NEAR(last.right, song.right, 1) << "the song ends at its right edge";
                // The lyrics under the overviews, as wide as the page; their words scroll.
                const Rect lyrics = content.findControl("lyrics");
                EXPECT_FALSE(lyrics.isEmpty()) << "lyrics left out";
                EXPECT_GE(lyrics.top, song.bottom);
                EXPECT_GE(lyrics.getHeight(), 64);
                expectReadableTexts(content, page, {lyrics});
            }
        }
    }
}

// Title buttons without room go to the ☰ menu instead of out of reach: at every size each of
// "Lyrics" and "Show" is a button of the title or a row of the menu the ☰ opens, and a row does
// what its button does. Where every button has room the ☰ opens the command bar at once.
TEST_F(PagesFitTest, TitleButtonsWithoutRoomAreRowsOfTheMenu) {
    for (const FitSize& size : kFitSizes) {
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            std::vector<std::string> calls;
            PageActions actions;
            actions.showCommands = [&calls] { calls.push_back("Commands"); };
            actions.openLyrics = [&calls] { calls.push_back("Lyrics"); };
            actions.openShow = [&calls] { calls.push_back("Show"); };
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, actions);
            content.setTheme(PageTheme::make(dark));
            content.showHostPage(readHostPage(*client, nullptr), client.get());
            auto tap = [&content](const Rect& rect) {
                const Point middle(rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2);
                content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
                content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
            };
            std::vector<std::string> withoutRoom;
            for (const char* name : {"lyrics", "show"})
                if (content.findControl(name).isEmpty())
                    withoutRoom.push_back(name == std::string("lyrics") ? "Lyrics" : "Show");
            if (size.width < size.height)
                EXPECT_FALSE(withoutRoom.empty()) << "a phone's title holds every button";
            const Rect menuButton = content.findControl("commands");
            ASSERT_FALSE(menuButton.isEmpty());
            tap(menuButton);
            if (withoutRoom.empty()) {
                EXPECT_EQ(calls, std::vector<std::string>{"Commands"});
                EXPECT_TRUE(content.findControl("title menu").isEmpty());
                continue;
            }
            EXPECT_TRUE(calls.empty()) << "the command bar opened";
            std::vector<std::string> expected = {"Commands"};
            expected.insert(expected.end(), withoutRoom.begin(), withoutRoom.end());
            std::vector<std::pair<std::string, Rect>> rows;
            for (size_t i = 1; i <= expected.size(); i++) {
                const std::string name = "title menu " + std::to_string(i);
                rows.emplace_back(name, content.findControl(name));
                expectTouchSized(rows.back().second, name);
            }
            EXPECT_TRUE(content.findControl("title menu " + std::to_string(expected.size() + 1)).isEmpty());
            const Rect menu = content.findControl("title menu");
            for (const auto& [name, rect] : rows)
                EXPECT_EQ(rect.intersected(menu), rect) << name << " outside the menu";
            expectTidyParts(rows, page, {});
            expectReadableTexts(content, page);
            // Each row does what its button does, and the menu goes.
            for (size_t i = 0; i < expected.size(); i++) {
                SCOPED_TRACE(expected[i]);
                calls.clear();
                if (i > 0)
                    tap(menuButton);
                tap(content.findControl("title menu " + std::to_string(i + 1)));
                EXPECT_EQ(calls, std::vector<std::string>{expected[i]});
                EXPECT_TRUE(content.findControl("title menu").isEmpty());
            }
            // A tap beside the menu closes it without a call.
            calls.clear();
            tap(menuButton);
            tap({0, size.height - 10, 10, size.height});
            EXPECT_TRUE(content.findControl("title menu").isEmpty());
            EXPECT_TRUE(calls.empty());
        }
    }
}

}  // namespace pages_fit_test
