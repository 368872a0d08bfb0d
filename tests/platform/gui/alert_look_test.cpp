// Alerts in the look of a host that has one: its colours and sizes, and lines too long for the
// panel broken at spaces (inside a word only when the word alone is too wide), every word kept.
#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/graphics.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Quorix;

namespace alert_look_test {

constexpr Color kLookPanel(0x30, 0x34, 0x3B);
constexpr Color kLookText(0xEC, 0xEE, 0xF1);
constexpr Color kLookButton(0x2D, 0x6C, 0xB5);
constexpr Color kLookButtonText(0xFF, 0xFE, 0xFD);

// A root view of 400 × 300 whose alerts have buttons 48 high, at least 96 wide and 12 apart,
// in a panel with a margin of 20.
class LookHost : public Unknown, public IAlertHost, public IAlertLook {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 300)));
    IView* getAlertParent() override { return root.get(); }
    bool runModal(IAsyncOperation&) override { return false; }
    void getAlertLook(AlertLook& look) override {
        look.panel = kLookPanel;
        look.text = kLookText;
        look.button = kLookButton;
        look.buttonText = kLookButtonText;
        look.padding = 20;
        look.buttonHeight = 48;
        look.minButtonWidth = 96;
        look.buttonGap = 12;
        look.form = form;
    }
    LayoutNode form;  // the panel's form; none unless a test gives one
};

tresult LookHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Unknown::queryInterface(iid, object);
}

std::string asciiOf(const String& text) {
    std::string out;
    for (int32 i = 0; i < text.length(); i++)
        out += char(text.text()[i]);
    return out;
}

struct Drawn {
    Rect panel;
    std::vector<Rect> buttons;
    std::vector<std::pair<std::string, Rect>> lines;   // every text line, titles too
    std::vector<std::pair<std::string, Rect>> titles;  // the bold ones
};

class AlertLookTest : public ::testing::Test {
protected:
    AlertLookTest() {
        GetAlertService()->reset();
        SetAlertHost(host.get());
    }
    ~AlertLookTest() override {
        SetAlertHost(nullptr);
        GetSignalHandler()->flush();
        GetAlertService()->reset();
    }

    AutoPtr<LookHost> host = adopt(new LookHost);

    AutoPtr<IAsyncOperation> show(const std::string& text, const char* first, const char* second) {
        void* object = nullptr;
        EXPECT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object), kResultOk);
        auto alert = adopt(static_cast<IAlert*>(object));
        if (!alert)
            return {};
        alert->setMessage(String::fromASCII(text.c_str()), IAlert::kInformation);
        alert->setButtons(String::fromASCII(first), String::fromASCII(second), String());
        return adopt(alert->runAsync());
    }

    // What the alert draws on the recording port (characters 7 wide, lines 14 high).
    Drawn draw() {
        auto port = adopt(CreateRecordingPort(1));
        host->root->invalidate(Rect(0, 0, 400, 300));
        host->root->redraw(*port);
        Drawn drawn;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            if (call.kind == GraphicsCall::kFillRoundRect && call.color == kLookPanel)
                drawn.panel = call.rect;
            if (call.kind == GraphicsCall::kFillRoundRect && call.color == kLookButton)
                drawn.buttons.push_back(call.rect);
            if (call.kind == GraphicsCall::kDrawString && call.color == kLookText)
                drawn.lines.push_back({asciiOf(call.text), call.rect});
            if (call.kind == GraphicsCall::kDrawString && call.color == kLookText && call.font.style == Font::kBold)
                drawn.titles.push_back({asciiOf(call.text), call.rect});
        }
        return drawn;
    }
};

TEST_F(AlertLookTest, TheHostsSizesAndColoursPlaceThePanelAndItsButtons) {
    AutoPtr<IAsyncOperation> shown = show("Quit?", "Save", "Cancel");
    ASSERT_TRUE(shown);
    const Drawn drawn = draw();
    // 2 × 96 + 12 + 2 × 20 = 244 wide, 20 + 14 + 20 + 48 + 20 = 122 high, centred.
    EXPECT_EQ(drawn.panel, Rect(78, 89, 322, 211));
    EXPECT_EQ(drawn.buttons, (std::vector<Rect>{Rect(98, 143, 194, 191), Rect(206, 143, 302, 191)}));
    ASSERT_EQ(drawn.lines.size(), 1u);
    EXPECT_EQ(drawn.lines[0].first, "Quit?");
    shown->cancel();
}

TEST_F(AlertLookTest, LinesTooLongForThePanelAreBrokenAndKeepEveryWord) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // The panel is at most 400 - 16 wide: 344 for the text, 49 characters.
    const Case cases[] = {
        {"short lines stay", "Save the take?\nIt is not saved yet.", {"Save the take?", "It is not saved yet."}},
        {"broken at the last space that fits",
         "The session has changes that were not saved. They are lost when it closes.",
         {"The session has changes that were not saved. They", "are lost when it closes."}},
        {"a word too wide alone is cut", std::string(60, 'x') + " end",
         {std::string(49, 'x'), std::string(11, 'x') + " end"}},
        {"an empty line stays", "Title\n\nText", {"Title", "", "Text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoPtr<IAsyncOperation> shown = show(c.text, "OK", "");
        ASSERT_TRUE(shown);
        const Drawn drawn = draw();
        std::vector<std::string> lines;
        for (const auto& [text, rect] : drawn.lines) {
            lines.push_back(text);
            EXPECT_LE(int32(text.size()) * 7, rect.getWidth()) << text;
            EXPECT_EQ(rect.intersected(drawn.panel), rect) << text;
        }
        EXPECT_EQ(lines, c.lines);
        shown->cancel();
    }
}

// A node of a panel's form as a skin gives it.
LayoutNode formNode(const char* name, LayoutFlow flow, LayoutSize pref, LayoutSize min, int32 spacing = 0) {
    LayoutNode node;
    node.name = name;
    node.flow = flow;
    node.prefSize = pref;
    node.minSize = min;
    node.spacing = spacing;
    return node;
}

// The panel of a form: a column with a margin of 20 and 12 between its title (28 high), its
// message (lines 22 high) and its buttons (48 high, at least 96 wide, 12 apart), 280 wide at
// the least. The first line of a text of several is the title; the panel is as high as its
// parts; the buttons sit at the right end of their row.
TEST_F(AlertLookTest, AFormPlacesTheTitleTheLinesAndTheButtons) {
    LayoutNode form = formNode("Alert", LayoutFlow::kColumn, {400, 176}, {280, 0}, 12);
    form.margin = 20;
    form.children.push_back(formNode("title", LayoutFlow::kAttach, {360, 28}, {0, 28}));
    LayoutNode message = formNode("message", LayoutFlow::kColumn, {360, 44}, {0, 0});
    message.children.push_back(formNode("line", LayoutFlow::kAttach, {360, 22}, {0, 22}));
    form.children.push_back(message);
    LayoutNode row = formNode("buttons", LayoutFlow::kRow, {360, 48}, {0, 48}, 12);
    row.children.push_back(formNode("button", LayoutFlow::kAttach, {112, 48}, {96, 48}));
    form.children.push_back(row);
    host->form = form;

    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> titles;
        std::vector<std::pair<std::string, Rect>> lines;  // the message's, in order
        Rect panel;
        std::vector<Rect> buttons;
    };
    // 280 wide (the least), centred in 400 x 300: the parts from x 80 to 320.
    const Case cases[] = {
        {"a title and a line", "Quit?\nThe take is not saved.", {"Quit?"},
         {{"The take is not saved.", Rect(80, 129, 320, 151)}},
         // 20 + 28 + 12 + 22 + 12 + 48 + 20 = 162 high.
         Rect(60, 69, 340, 231), {Rect(116, 163, 212, 211), Rect(224, 163, 320, 211)}},
        {"one line: no title", "Quit?", {}, {{"Quit?", Rect(80, 109, 320, 131)}},
         // 20 + 22 + 12 + 48 + 20 = 122 high.
         Rect(60, 89, 340, 211), {Rect(116, 143, 212, 191), Rect(224, 143, 320, 191)}},
        {"two lines under the title", "Quit?\nThe take is not saved.\nIt is lost.", {"Quit?"},
         {{"The take is not saved.", Rect(80, 118, 320, 140)}, {"It is lost.", Rect(80, 140, 320, 162)}},
         // 20 + 28 + 12 + 44 + 12 + 48 + 20 = 184 high.
         Rect(60, 58, 340, 242), {Rect(116, 174, 212, 222), Rect(224, 174, 320, 222)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoPtr<IAsyncOperation> shown = show(c.text, "Save", "Cancel");
        ASSERT_TRUE(shown);
        const Drawn drawn = draw();
        EXPECT_EQ(drawn.panel, c.panel);
        EXPECT_EQ(drawn.buttons, c.buttons);
        std::vector<std::string> titles;
        for (const auto& [text, rect] : drawn.titles) {
            titles.push_back(text);
            EXPECT_EQ(rect.left, 80) << text;
            EXPECT_GE(rect.top, c.panel.top + 20) << text;
            EXPECT_LE(rect.bottom, c.panel.top + 48) << "below the title's place: " << text;
        }
        EXPECT_EQ(titles, c.titles);
        std::vector<std::pair<std::string, Rect>> lines;
        for (const auto& line : drawn.lines)
            if (std::find(drawn.titles.begin(), drawn.titles.end(), line) == drawn.titles.end())
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        shown->cancel();
    }
}

}  // namespace alert_look_test
