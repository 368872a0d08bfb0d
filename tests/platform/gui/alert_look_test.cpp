// Alerts in the look of a host that has one: its colours and sizes, and lines too long for the
// panel broken at spaces (inside a word only when the word alone is too wide), every word kept.
#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/graphics.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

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
    }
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
    std::vector<std::pair<std::string, Rect>> lines;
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

}  // namespace alert_look_test
