// The options sheet over the start page on the recording port: a fixture page with one
// parameter of each kind and a second page; the parts where the layout puts them in the
// theme's colours, taps that change the values (toggle, choice, range) and enable Apply, Apply
// storing, tabs opening their page, Close and Escape closing the opened pages, a folder chooser
// asked for by "Choose…", and the sheet against its golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "golden_image.h"
#include "pagecontrol.h"
#include "quorix/gui/graphics.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/settings.h"
#include "scoped_variable.h"
#include "temporary_folder.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/optionediting.h"
#include "tessaly/options/optionelements.h"
#include "tessaly/options/pathselector.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/pageviews.h"

namespace options_sheet_test {

using namespace Quorix;
using namespace Tessaly;

constexpr Rect kSheetPage{0, 0, 1024, 640};

// One parameter of each kind, stored in the registry's section "Sheet".
class SheetPage : public UserOption {
public:
    SheetPage() : UserOption(String::fromASCII("SheetPage"), String::fromASCII("General\nFixture")) {
        addElement(new ConfigurationElement("Sheet", "enabled", new Parameter("enabled")));
        auto* mode = new ListParam("mode");
        for (const char* entry : {"Slow", "Medium", "Fast"})
            mode->appendString(String::fromASCII(entry), -1);
        addElement(new ConfigurationElement("Sheet", "mode", mode));
        addElement(new ConfigurationElement("Sheet", "count", new IntParam(0, 10, "count")));
        parameters.addString("label", 7);
        auto* fixed = new IntParam(0, 4, "fixed");
        fixed->enable(false);
        addElement(new ConfigurationElement("Sheet", "fixed", fixed));
        addChild(adopt(new PathSelector(String::fromASCII("Folder"))));
    }
    void closed() override { closes++; }
    int closes = 0;
};

class OtherPage : public UserOption {
public:
    OtherPage() : UserOption(String::fromASCII("OtherPage"), String::fromASCII("Locations")) {
        addElement(new ConfigurationElement("Other", "on", new Parameter("on")));
    }
    void opened() override {
        opens++;
        UserOption::opened();
    }
    int opens = 0;
};

// The folder dialog the sheet's "Choose…" asks for: it counts the requests and never answers.
class CountingFolderDialog : public Unknown, public IObjectFactory, public IFolderSelector {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kFolderSelectorClass)
            return kClassNotRegistered;
        return queryInterface(iid, object);
    }
    void setFolder(const IUrl&) override {}
    IUrl* getFolder() override { return nullptr; }
    bool run(const String&, IUnknown*, int32) override { return false; }
    IAsyncOperation* runAsync(const String&, IUnknown*) override {
        runs++;
        return nullptr;
    }
    int runs = 0;
};

tresult CountingFolderDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IFolderSelector)
    return Unknown::queryInterface(iid, object);
}

class OptionsSheetTest : public ::testing::Test {
protected:
    OptionsSheetTest() {
        reset();
        UserOptionList& list = UserOptionManager::instance().getMainList();
        list.addChild(share(page.get()));
        list.addChild(share(other.get()));
        content.showStartPage(StartPageModel());
    }
    ~OptionsSheetTest() override {
        sheet.close();
        UserOptionManager::shutdown();
        ConfigurationComponent::releaseInstance();
        reset();
    }
    static void reset() {
        Settings::resetUserSettings();
        Registry::resetInstance();
    }

    void open() { ASSERT_TRUE(sheet.open(content.getRoot(), content.getPageRect(), content.getTheme())); }
    void tap(const std::string& part) {
        const Rect rect = sheet.findPart(part);
        ASSERT_FALSE(rect.isEmpty()) << part;
        const Point middle(rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
    }
    std::string value(const char* path) {
        return OptionEditing::valueText(*OptionEditing::findParameter(*page, path).parameter);
    }
    int64 stored(const char* section, const char* key) {
        Variant found;
        return Registry::instance().getValue(found, section, key) ? found.asLargeInt() : -1;
    }
    // The round rectangles drawn, in root coordinates, with their colours.
    std::vector<std::pair<Rect, uint32>> drawnFaces() {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        std::vector<std::pair<Rect, uint32>> faces;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            if (call.kind != GraphicsCall::kFillRoundRect)
                continue;
            Rect rect = call.rect;
            rect.offset(call.origin.x, call.origin.y);
            faces.push_back({rect, call.color.argb});
        }
        return faces;
    }
    bool drawnWith(const Rect& rect, uint32 argb) {
        const auto faces = drawnFaces();
        return std::any_of(faces.begin(), faces.end(), [&](const auto& face) { return face.first == rect && face.second == argb; });
    }
    std::vector<std::string> drawnTexts() {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        std::vector<std::string> texts;
        for (int32 i = 0; i < port->countCalls(); i++)
            if (const GraphicsCall& call = *port->getCall(i); call.kind == GraphicsCall::kDrawString)
                texts.push_back(OptionEditing::utf8(call.text));
        return texts;
    }
    bool shows(const std::string& text) {
        const std::vector<std::string> texts = drawnTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    Quorix::Test::TemporaryFolder root{"tessaly-options-sheet"};
    Quorix::Test::ScopedVariable apps{"TESSALY_APPS_DIR", root.path + "/apps"};
    Quorix::Test::ScopedVariable settings{"TESSALY_SETTINGS_DIR", root.path + "/settings"};
    AutoPtr<SheetPage> page = adopt(new SheetPage);
    AutoPtr<OtherPage> other = adopt(new OtherPage);
    PageContent content{kSheetPage, PageActions()};
    OptionsSheet sheet;
};

// Rows of 56 below the bar and the tabs, 60 apart; the controls in the right 336 pixels of a row.
TEST_F(OptionsSheetTest, ThePartsAreWhereTheLayoutPutsThemInTheThemesColours) {
    open();
    const PageTheme& theme = content.getTheme();
    const struct {
        const char* part;
        Rect rect;
        uint32 color;
    } cases[] = {
        {"close", {888, 8, 1008, 48}, theme.button.argb},
        {"apply", {760, 8, 880, 48}, theme.button.argb},  // nothing to apply
        {"tab 1", {16, 64, 208, 104}, theme.buttonActive.argb},
        {"tab 2", {216, 64, 408, 104}, theme.button.argb},
        {"row 1", {16, 112, 1008, 168}, theme.row.argb},
        {"toggle 1", {936, 124, 1000, 156}, theme.track.argb},  // off
        {"previous 2", {664, 180, 712, 220}, theme.button.argb},
        {"next 2", {952, 180, 1000, 220}, theme.button.argb},
        {"decrease 3", {664, 240, 712, 280}, theme.button.argb},
        {"increase 3", {952, 240, 1000, 280}, theme.button.argb},
        {"row 4", {16, 292, 1008, 348}, theme.row.argb},
        {"row 5", {16, 352, 1008, 408}, theme.row.argb},
        {"row 6", {16, 412, 1008, 468}, theme.row.argb},
        {"choose 7", {880, 480, 1000, 520}, theme.button.argb},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sheet.findPart(c.part), c.rect) << c.part;
        EXPECT_TRUE(drawnWith(c.rect, c.color)) << c.part;
    }
    // The fixed parameter's row takes no taps; text rows have no control.
    EXPECT_EQ(sheet.getPartNames(),
              (std::vector<std::string>{"close", "apply", "tab 1", "tab 2", "row 1", "toggle 1", "row 2", "previous 2",
                                        "next 2", "row 3", "decrease 3", "increase 3", "row 4", "row 5", "row 6",
                                        "row 7", "choose 7"}));
    for (const char* text : {"Options", "Fixture", "Locations", "enabled", "Slow", "0", "label", "fixed",
                             "Folder/pathString", "Folder/selectPath", "Choose\u2026", "Apply", "Close"})
        EXPECT_TRUE(shows(text)) << text;
}

TEST_F(OptionsSheetTest, TapsChangeTheValuesAndApplyIsEnabledWhileThePageIsModified) {
    open();
    const PageTheme& theme = content.getTheme();
    const struct {
        const char* part;
        const char* path;
        const char* value;
    } taps[] = {
        {"toggle 1", "enabled", "1"},  {"next 2", "mode", "Medium"},     {"next 2", "mode", "Fast"},
        {"next 2", "mode", "Slow"},    {"previous 2", "mode", "Fast"},   {"increase 3", "count", "1"},
        {"increase 3", "count", "2"},  {"decrease 3", "count", "1"},     {"toggle 1", "enabled", "0"},
        {"toggle 1", "enabled", "1"},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(t.part);
        tap(t.part);
        EXPECT_EQ(value(t.path), t.value);
        if (std::string(t.path) == "enabled")  // the switch's colour
            EXPECT_TRUE(drawnWith(sheet.findPart("toggle 1"),
                                  std::string(t.value) == "1" ? theme.buttonActive.argb : theme.track.argb));
        else
            EXPECT_TRUE(shows(t.value));
    }
    EXPECT_TRUE(drawnWith(sheet.findPart("toggle 1"), theme.buttonActive.argb)) << "on";
    EXPECT_TRUE(drawnWith(sheet.findPart("apply"), theme.buttonActive.argb));
    EXPECT_EQ(stored("Sheet", "enabled"), -1) << "nothing stored before Apply";

    tap("apply");
    EXPECT_EQ(stored("Sheet", "enabled"), 1);
    EXPECT_EQ(stored("Sheet", "mode"), 2);
    EXPECT_EQ(stored("Sheet", "count"), 1);
    EXPECT_TRUE(drawnWith(sheet.findPart("apply"), theme.button.argb)) << "disabled again";
    EXPECT_FALSE(sheet.getSession()->canApply());
    tap("apply");  // disabled: nothing happens
    EXPECT_TRUE(sheet.isOpen());
}

TEST_F(OptionsSheetTest, TabsOpenTheirPageOnceAndCloseEndsTheRun) {
    open();
    EXPECT_EQ(other->opens, 0);
    tap("tab 2");
    EXPECT_EQ(sheet.getPage(), 1);
    EXPECT_EQ(other->opens, 1);
    EXPECT_EQ(sheet.getPartNames(),
              (std::vector<std::string>{"close", "apply", "tab 1", "tab 2", "row 1", "toggle 1"}));
    tap("toggle 1");
    tap("tab 1");
    tap("tab 2");
    EXPECT_EQ(other->opens, 1);
    EXPECT_TRUE(sheet.getSession()->canApply()) << "the other page's change waits";

    tap("close");
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(content.getRoot().countChildren(), 1) << "the page's layer alone";
    EXPECT_EQ(page->closes, 1);
    EXPECT_EQ(stored("Other", "on"), -1) << "closing drops what was not applied";
    EXPECT_TRUE(sheet.findPart("close").isEmpty());
    EXPECT_EQ(OptionEditing::utf8(UserOptionManager::instance().getMainList().getLastSelected()), "OtherPage");

    // The next run starts on the page shown last.
    open();
    EXPECT_EQ(sheet.getPage(), 1);
}

TEST_F(OptionsSheetTest, EscapeClosesTheSheetAndOtherKeysStayWithIt) {
    open();
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'a', 'a', 0)));
    EXPECT_TRUE(sheet.isOpen());
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0xFF1B, 27, 0)));
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(page->closes, 1);
}

TEST_F(OptionsSheetTest, ChooseAsksForTheFolderDialog) {
    auto dialog = adopt(new CountingFolderDialog);
    ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
    open();
    tap("choose 7");
    EXPECT_EQ(dialog->runs, 1);
    tap("choose 7");
    EXPECT_EQ(dialog->runs, 2) << "every tap asks again";
    GetPlugInManager()->unregisterFactory(dialog->unknown());
}

TEST_F(OptionsSheetTest, AValueChangedElsewhereIsDrawnAgainAndANewSizeLaysTheSheetOut) {
    open();
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    sheet.follow(kSheetPage);
    EXPECT_FALSE(content.needsRedraw());
    OptionEditing::findParameter(*page, "count").parameter->setValue(Variant(int64(4)), true);
    sheet.follow(kSheetPage);
    EXPECT_TRUE(content.needsRedraw());
    EXPECT_TRUE(shows("4"));

    sheet.follow({0, 0, 800, 400});
    EXPECT_EQ(sheet.findPart("close"), Rect(664, 8, 784, 48));
    // (400 - 16 - 112 + 4) / 60 = 4 rows fit.
    EXPECT_FALSE(sheet.findPart("row 4").isEmpty());
    EXPECT_TRUE(sheet.findPart("row 5").isEmpty());
}

TEST_F(OptionsSheetTest, WithoutPagesNothingOpens) {
    UserOptionManager::instance().getMainList().removeAllChildren();
    EXPECT_FALSE(sheet.open(content.getRoot(), content.getPageRect(), content.getTheme()));
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(content.getRoot().countChildren(), 1);
}

TEST_F(OptionsSheetTest, TheSheetMatchesItsGoldenImage) {
    open();
    tap("toggle 1");
    tap("increase 3");
    auto port = adopt(CreateCairoImagePort(1024, 640, 1.f));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/options_sheet.png"));
}

// Tab titles wider than their tab are cut to whole characters and end in "…".
TEST(FittedTextTest, CutsWholeCharactersAndEndsInAnEllipsis) {
    auto port = adopt(CreateRecordingPort(1));
    const Font font = fontOf(16);
    const int32 unit = recordingCharacterWidth(16);
    struct Case {
        const char* text;
        int32 characters;  // of room
        const char* fitted;
    } const cases[] = {
        {"Appearance", 10, "Appearance"},
        {"Appearance", 9, "Appearan\xE2\x80\xA6"},
        {"Gr\xC3\xB6\xC3\x9F" "e", 4, "Gr\xC3\xB6\xE2\x80\xA6"},
        {"Gr\xC3\xB6\xC3\x9F" "e", 3, "Gr\xE2\x80\xA6"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const String fitted = fittedText(*port, c.text, font, c.characters * unit);
        EXPECT_EQ(std::string(MutableCString(fitted, Encoding::kUTF8).text()), c.fitted) << c.text << " in " << c.characters;
    }
}

}  // namespace options_sheet_test
