// The lyrics page over a DAW client of the demo host on the in-memory network: the host's song
// shown with its line being sung in the accent colour, a tap on a word that locates the host
// there and the page following the host's position, the font size buttons and the size kept in
// the user settings, edit mode with its rulers, and the ways back to the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "placed_calls.h"
#include "quorix/object/attributes.h"
#include "quorix/storage/settings.h"
#include "tessaly/window/pageviews.h"

namespace lyrics_page_test {

using namespace Tessaly;
using Quorix::Test::PlacedCall;

constexpr Rect kLyricsPage{0, 0, 1024, 640};
constexpr uint16 kLyricsEscape = 27;

class LyricsPageTest : public Tessaly::Test::DemoClientFixture {
protected:
    int32 closes = 0;
    PageContent content{kLyricsPage, makeActions()};

    PageActions makeActions() {
        PageActions actions;
        actions.closeLyrics = [this] {
            closes++;
            content.showLyricsPage(nullptr);
        };
        return actions;
    }

    void open() {
        content.showHostPage(readHostPage(*client, nullptr), client.get());
        content.showLyricsPage(client.get());
        settle();
        content.followLyrics();
    }

    // The words drawn inside the lyrics area.
    std::vector<PlacedCall> words() {
        const Rect area = content.findControl("lyrics");
        std::vector<PlacedCall> out;
        for (const PlacedCall& call : Quorix::Test::drawPlaced(content))
            if (call.kind == GraphicsCall::kDrawString && area.pointInside(call.rect.getLeftTop()))
                out.push_back(call);
        return out;
    }

    // The words in the accent colour: the line being sung.
    std::string sung() {
        std::string line;
        for (const PlacedCall& call : words())
            if (call.color == content.getTheme().accent)
                line += (line.empty() ? "" : " ") + call.text;
        return line;
    }
};

TEST_F(LyricsPageTest, ShowsTheHostsSongWithTheLineSung) {
    open();
    ASSERT_TRUE(content.isLyricsShown());
    EXPECT_EQ(content.getControlNames(), (std::vector<std::string>{"title", "mixer", "edit", "smaller", "larger", "lyrics"}));
    const std::vector<PlacedCall> drawn = words();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(sung(), "The lights come up in an empty room");
    // Lines to come in the text colour.
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const PlacedCall& c) {
        return c.text == "metronome" && c.color == content.getTheme().text;
    }));
}

TEST_F(LyricsPageTest, ATapOnAWordLocatesTheHostAndThePageFollows) {
    open();
    const std::vector<PlacedCall> drawn = words();
    auto tape = std::find_if(drawn.begin(), drawn.end(), [](const PlacedCall& c) { return c.text == "tape"; });
    ASSERT_NE(tape, drawn.end());
    const Point at(tape->rect.left + 4, tape->rect.top + 4);
    EXPECT_TRUE(content.handleMouse(MouseEvent(MouseEvent::kMouseDown, at)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, at));
    settle();
    content.followLyrics();
    EXPECT_EQ(sung(), "The tape rolls on like a river");
    EXPECT_GT(client->getArrangement()->getTimeModel().getCursor().getSeconds(), 0.0);
}

TEST_F(LyricsPageTest, FontSizeButtonsAndTheWayBack) {
    open();
    auto sizeOfWords = [this] {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        float size = 0;
        for (int32 i = 0; i < port->countCalls(); i++)
            if (port->getCall(i)->kind == GraphicsCall::kDrawString && port->getCall(i)->text == String::fromASCII("lights"))
                size = port->getCall(i)->font.size;
        return size;
    };
    const float before = sizeOfWords();
    EXPECT_GT(before, 0.0f);
    auto tap = [this](const char* name) {
        const Rect r = content.findControl(name);
        const Point at(r.left + 4, r.top + 4);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, at));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, at));
    };
    tap("larger");
    EXPECT_FLOAT_EQ(sizeOfWords(), std::round(before * 1.25f));
    tap("smaller");
    tap("smaller");
    EXPECT_LT(sizeOfWords(), before);
    // Ctrl+wheel over the lyrics: one notch up is a quarter larger.
    const float small = sizeOfWords();
    const Rect area = content.findControl("lyrics");
    EXPECT_TRUE(content.handleWheel(MouseWheelEvent(Point(area.left + 10, area.top + 10), 0, -1, KeyState::kCommand)));
    EXPECT_FLOAT_EQ(sizeOfWords(), small * 1.25f);

    tap("mixer");
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(content.isLyricsShown());
    EXPECT_NE(content.findControl("keyboard"), Rect());
    // Escape goes back as well.
    content.showLyricsPage(client.get());
    ASSERT_TRUE(content.isLyricsShown());
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape)));
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(content.isLyricsShown());
}

// "Edit" shows the ruler band above each line with its bar numbers; Escape leaves edit mode
// before it leaves the page.
TEST_F(LyricsPageTest, EditModeShowsTheRulersAndEscapeLeavesItFirst) {
    open();
    const Rect edit = content.findControl("edit");
    ASSERT_NE(edit, Rect());
    auto bands = [this] {
        int32 count = 0;
        for (const PlacedCall& call : Quorix::Test::drawPlaced(content))
            if (call.kind == GraphicsCall::kFillRect && call.color == Color(0x7F, 0x7F, 0x7F, 0x14))
                count++;
        return count;
    };
    EXPECT_EQ(bands(), 0);
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(edit.left + 4, edit.top + 4)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(edit.left + 4, edit.top + 4)));
    EXPECT_GT(bands(), 3);
    const std::vector<PlacedCall> drawn = words();
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const PlacedCall& c) { return c.text == "2"; }))
        << "the second bar's number";
    EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(),
                             [this](const PlacedCall& c) { return c.color == content.getTheme().accent; }))
        << "no word marked as sung while editing";

    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape)));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(content.isLyricsShown());
    EXPECT_EQ(bands(), 0);
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape)));
    EXPECT_EQ(closes, 1);
}

// The font size comes from the user settings, bounded to the setup's range, and a change goes
// back into them for the next page.
TEST_F(LyricsPageTest, TheFontSizeIsKeptInTheUserSettings) {
    Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII("Lyrics.Display"));
    ASSERT_NE(section, nullptr);
    const struct {
        double stored;
        float shown;
    } cases[] = {{24, 24}, {500, 60}, {-3, 10}, {std::nan(""), 36}};
    for (const auto& c : cases) {
        section->setFloat("displayFontSize", c.stored);
        open();
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        float drawn = 0;
        for (int32 i = 0; i < port->countCalls(); i++)
            if (port->getCall(i)->text == String::fromASCII("lights"))
                drawn = port->getCall(i)->font.size;
        EXPECT_FLOAT_EQ(drawn, c.shown) << c.stored;
        content.showLyricsPage(nullptr);
    }
    section->setFloat("displayFontSize", 20);
    open();
    const Rect larger = content.findControl("larger");
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(larger.left + 4, larger.top + 4)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(larger.left + 4, larger.top + 4)));
    EXPECT_DOUBLE_EQ(section->getFloat("displayFontSize"), 25.0);
    section->setFloat("displayFontSize", 36);  // as a first start has it
}

}  // namespace lyrics_page_test
