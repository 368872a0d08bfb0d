// The options sheet over the start page on the recording port, run on the program's option pages
// through the program's options model: a fixture page with one parameter of each kind and a
// second page; the parts where the layout puts them in the theme's colours, taps that change the
// values (toggle, choice, range) and enable Apply, Apply storing, tabs opening their page, Close
// and Escape closing the opened pages, a folder chooser asked for by "Choose…", text rows edited
// by keys, rows scrolled by a drag and the wheel, rows titled by their parameter's title, and the
// sheet against its golden image.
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
#include "quorix/component/universalcomponent.h"
#include "scoped_variable.h"
#include "temporary_folder.h"
#include "textentry.h"
#include "tessaly/app/optionsdialogmodel.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/optionediting.h"
#include "tessaly/options/optionelements.h"
#include "tessaly/options/pathselector.h"
#include "tessaly/window/optionsdialog.h"
#include "quorix/gui/cairoport.h"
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
        addElement(new ConfigurationElement("Sheet", "label", new StringParam("label")));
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
        sheet.setModelFactory(&makeOptionsDialogModel);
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
    std::string storedText(const char* section, const char* key) {
        Variant found;
        String text;
        if (!Registry::instance().getValue(found, section, key))
            return "(none)";
        found.toString(text);
        return OptionEditing::utf8(text);
    }
    // Keys as the window hands them over: a character, or a GDK key value without one.
    void type(const std::string& keys) {
        for (char c : keys)
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, uint32(uint8_t(c)), uint16(uint8_t(c)), 0));
    }
    void press(uint32 key) { content.handleKey(KeyEvent(KeyEvent::kKeyDown, key, 0, 0)); }
    // A child "device" titled "Audio Device" of a model parameter "rate" named "Sample Rate" and
    // one without a name, "raw".
    static void addDevice(Component& page) {
        auto device = adopt(new UniversalComponent(String::fromASCII("device")));
        device->setTitle(String::fromASCII("Audio Device"));
        ParamDescription rate;
        rate.name = "rate";
        rate.displayName = "Sample Rate";
        device->addParameter(rate, new IntParam(0, 4, "rate"));
        ParamDescription raw;
        raw.name = "raw";
        device->addParameter(raw, new IntParam(0, 4, "raw"));
        page.addChild(share(device.get()));
    }
    // A press at from, moved to to, let go there.
    void drag(const Point& from, const Point& to) {
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, from, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseMove, {from.x, (from.y + to.y) / 2}, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseMove, to, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, to));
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
    // A switch's track: 32 high across the middle of its part.
    static Rect switchTrack(const Rect& part) {
        const int32 top = part.top + (part.getHeight() - 32) / 2;
        return {part.left, top, part.right, top + 32};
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

// Rows of 56 below the bar and the tabs, 60 apart; the controls at the right end of a row, 44
// high and wide or more. A switch's track runs 32 high across the middle of its part.
TEST_F(OptionsSheetTest, ThePartsAreWhereTheLayoutPutsThemInTheThemesColours) {
    open();
    const PageTheme& theme = content.getTheme();
    const struct {
        const char* part;
        Rect rect;
        uint32 color;
        Rect face;  // what is filled in the colour, when it is not the part's rectangle
    } cases[] = {
        {"close", {888, 6, 1008, 50}, theme.button.argb, {}},
        {"apply", {760, 6, 880, 50}, theme.button.argb, {}},  // nothing to apply
        {"tab 1", {16, 62, 216, 106}, theme.buttonActive.argb, {}},
        {"tab 2", {224, 62, 424, 106}, theme.button.argb, {}},
        {"row 1", {16, 112, 1008, 168}, theme.row.argb, {}},
        {"toggle 1", {938, 118, 1002, 162}, theme.track.argb, {938, 124, 1002, 156}},  // off
        {"previous 2", {666, 178, 714, 222}, theme.button.argb, {}},
        {"next 2", {954, 178, 1002, 222}, theme.button.argb, {}},
        {"decrease 3", {666, 238, 714, 282}, theme.button.argb, {}},
        {"increase 3", {954, 238, 1002, 282}, theme.button.argb, {}},
        {"row 4", {16, 292, 1008, 348}, theme.row.argb, {}},
        {"row 5", {16, 352, 1008, 408}, theme.row.argb, {}},
        {"row 6", {16, 412, 1008, 468}, theme.row.argb, {}},
        {"choose 7", {882, 478, 1002, 522}, theme.button.argb, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sheet.findPart(c.part), c.rect) << c.part;
        EXPECT_TRUE(drawnWith(c.face.isEmpty() ? c.rect : c.face, c.color)) << c.part;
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

// The open sheet takes the page's new colours (the colour scheme's inversion is set on it).
TEST_F(OptionsSheetTest, TheOpenSheetTakesThePagesNewColours) {
    content.setTheme(PageTheme::make(true));
    open();
    const Rect row = sheet.findPart("row 1");
    EXPECT_TRUE(drawnWith(row, PageTheme::make(true).row.argb));
    for (const bool dark : {false, true}) {
        content.setTheme(PageTheme::make(dark));
        sheet.setTheme(content.getTheme());
        EXPECT_TRUE(drawnWith(row, PageTheme::make(dark).row.argb)) << dark;
        EXPECT_FALSE(drawnWith(row, PageTheme::make(!dark).row.argb)) << dark;
    }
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
            EXPECT_TRUE(drawnWith(switchTrack(sheet.findPart("toggle 1")),
                                  std::string(t.value) == "1" ? theme.buttonActive.argb : theme.track.argb));
        else
            EXPECT_TRUE(shows(t.value));
    }
    EXPECT_TRUE(drawnWith(switchTrack(sheet.findPart("toggle 1")), theme.buttonActive.argb)) << "on";
    EXPECT_TRUE(drawnWith(sheet.findPart("apply"), theme.buttonActive.argb));
    EXPECT_EQ(stored("Sheet", "enabled"), -1) << "nothing stored before Apply";

    tap("apply");
    EXPECT_EQ(stored("Sheet", "enabled"), 1);
    EXPECT_EQ(stored("Sheet", "mode"), 2);
    EXPECT_EQ(stored("Sheet", "count"), 1);
    EXPECT_TRUE(drawnWith(sheet.findPart("apply"), theme.button.argb)) << "disabled again";
    EXPECT_FALSE(sheet.getModel()->canApply());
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
    EXPECT_TRUE(sheet.getModel()->canApply()) << "the other page's change waits";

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
    EXPECT_EQ(sheet.findPart("close"), Rect(664, 6, 784, 50));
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

// With a titled child the page has 9 rows: the ninth is cut at the bottom of the rows' area.
TEST_F(OptionsSheetTest, TheSheetMatchesItsGoldenImage) {
    addDevice(*page);
    open();
    tap("toggle 1");
    tap("increase 3");
    tap("row 4");
    type("Hi");
    auto port = adopt(CreateCairoImagePort(1024, 640, 1.f));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/options_sheet.png"));
}

// A tap on a text row edits its text in a line over the row's control; Return (or Enter on the
// keypad) hands the text to the parameter as the other controls change theirs, Escape leaves
// the value as it was.
TEST_F(OptionsSheetTest, ATextRowIsEditedByKeysAndAppliedAsTheOtherKinds) {
    open();
    const struct {
        const char* name;
        const char* typed;  // characters, then the key
        uint32 key;
        const char* value;  // of "label" afterwards
    } cases[] = {
        {"Return hands the text over", "Hi", TextEntry::kKeyReturn, "Hi"},
        {"Escape leaves the value", "xyz", TextEntry::kKeyEscape, "Hi"},
        {"Enter on the keypad hands it over", " there", TextEntry::kKeyPadEnter, "Hi there"},
        {"BackSpace takes a character", "", TextEntry::kKeyBackSpace, "Hi there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap("row 4");
        ASSERT_EQ(sheet.getEditedRow(), 3);
        EXPECT_EQ(sheet.getEditedText(), value("label")) << "the line starts with the value";
        EXPECT_EQ(sheet.findPart("entry 4"), OptionsSheetLayout::textEntry(sheet.findPart("row 4")));
        type(c.typed);
        press(c.key);
        if (c.key == TextEntry::kKeyBackSpace) {
            EXPECT_EQ(sheet.getEditedText(), std::string(value("label")).substr(0, std::string(value("label")).size() - 1));
            EXPECT_TRUE(shows(sheet.getEditedText())) << "the line is drawn";
            press(TextEntry::kKeyEscape);
        }
        EXPECT_EQ(sheet.getEditedRow(), -1);
        EXPECT_TRUE(sheet.isOpen()) << "Escape in the line leaves the sheet open";
        EXPECT_EQ(value("label"), c.value);
        EXPECT_TRUE(shows(c.value));
    }
    EXPECT_TRUE(drawnWith(sheet.findPart("apply"), content.getTheme().buttonActive.argb)) << "Apply lights";
    EXPECT_EQ(storedText("Sheet", "label"), "(none)") << "nothing stored before Apply";
    tap("apply");
    EXPECT_EQ(storedText("Sheet", "label"), "Hi there");
    EXPECT_FALSE(sheet.getModel()->canApply());
}

// In the edited line a double tap selects the word under it, and typing replaces the word;
// taps that are too slow only place the caret. Ctrl+A selects the line.
TEST_F(OptionsSheetTest, ADoubleTapInTheLineSelectsAWord) {
    ISignalHandler* clock = GetSignalHandler();
    clock->setTime(1000);
    open();
    tap("row 4");
    content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'a', 'a', kCommand));
    type("Lead vox");
    EXPECT_EQ(sheet.getSelectedText(), "");
    const Rect entry = sheet.findPart("entry 4");
    ASSERT_FALSE(entry.isEmpty());
    // The middle of "vox" as the window's port measures the line.
    auto measure = adopt(CreateCairoImagePort(1, 1, 1));
    ASSERT_TRUE(measure);
    const Font font = fontOf(14);
    const int32 x = entry.left + TextEntry::kInset +
                    (measure->measureString(textOf("Lead "), font).x + measure->measureString(textOf("Lead vox"), font).x) / 2;
    auto tapAt = [&](int64 after) {
        clock->advanceTime(after);
        const Point where(x, entry.top + entry.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where));
    };
    tapAt(0);
    tapAt(TextEntry::kDoubleTapTime + 1);
    EXPECT_EQ(sheet.getSelectedText(), "") << "too slow for a double tap";
    tapAt(100);
    EXPECT_EQ(sheet.getSelectedText(), "vox");
    EXPECT_EQ(sheet.getEditedRow(), 3) << "the line stays open";
    type("bass");
    EXPECT_EQ(sheet.getEditedText(), "Lead bass");
    content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'a', 'a', kCommand));
    EXPECT_EQ(sheet.getSelectedText(), "Lead bass");
    clock->useSystemClock();
}

// A tap on another part hands the text over first; a text the row refuses keeps the line open
// with the reason, and the part does not act until the text is taken or dropped.
TEST_F(OptionsSheetTest, AnotherTapHandsTheTextOverAndARefusedTextKeepsTheLine) {
    open();
    tap("row 4");
    type("Tap");
    tap("apply");
    EXPECT_EQ(sheet.getEditedRow(), -1);
    EXPECT_EQ(storedText("Sheet", "label"), "Tap") << "taken, then applied";

    // The path selector's text takes only a folder that exists.
    tap("row 6");
    ASSERT_EQ(sheet.getEditedRow(), 5);
    type("nowhere");
    press(TextEntry::kKeyReturn);
    EXPECT_EQ(sheet.getEditedRow(), 5) << "the line stays";
    EXPECT_NE(sheet.getEditError().find("is no folder"), std::string::npos) << sheet.getEditError();
    const std::vector<std::string> texts = drawnTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("is no folder") != std::string::npos; }))
        << "the reason is drawn in the row";
    tap("toggle 1");
    EXPECT_EQ(value("enabled"), "0") << "the switch waits for the text";
    EXPECT_EQ(sheet.getEditedRow(), 5);

    press(TextEntry::kKeyEscape);
    EXPECT_EQ(sheet.getEditedRow(), -1);
    EXPECT_TRUE(sheet.getEditError().empty());
    tap("toggle 1");
    EXPECT_EQ(value("enabled"), "1");

    // "Close" drops the line with the changes not applied.
    tap("row 4");
    type("Dropped");
    tap("close");
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(storedText("Sheet", "label"), "Tap");
}

// A sheet 400 high shows 4 of the page's 7 rows: the rows scroll by a drag over them and by the
// wheel, stopping with the first row at the top and with the last at the bottom.
TEST_F(OptionsSheetTest, RowsThatDoNotFitScrollByADragAndTheWheelAndStopAtBothEnds) {
    open();
    sheet.follow({0, 0, 1024, 400});
    // The rows' area runs from 112 to 384: 272 of the rows' 7 * 60 - 4 = 416 show.
    EXPECT_EQ(OptionsSheetLayout::rowArea({0, 0, 1024, 400}), Rect(16, 112, 1008, 384));
    EXPECT_EQ(OptionsSheetLayout::scrollLimit({0, 0, 1024, 400}, 7), 144);
    const Point inRows{500, 300};
    const struct {
        const char* name;
        std::function<void()> act;
        int32 scroll;
        const char* firstRow;  // the first row shown whole
        Rect firstRect;
        const char* lastRow;  // the last row shown whole
        Rect lastRect;
    } steps[] = {
        {"a drag of 100 up", [&] { drag(inRows, {inRows.x, inRows.y - 100}); }, 100,
         "row 3", {16, 132, 1008, 188}, "row 6", {16, 312, 1008, 368}},
        {"a drag of 40 down", [&] { drag(inRows, {inRows.x, inRows.y + 40}); }, 60,
         "row 2", {16, 112, 1008, 168}, "row 5", {16, 292, 1008, 348}},
        {"a long drag up stops at the end", [&] { drag(inRows, {inRows.x, inRows.y - 250}); }, 144,
         "row 4", {16, 148, 1008, 204}, "row 7", {16, 328, 1008, 384}},
        {"a wheel line down at the end", [&] { sheet.handleWheel(MouseWheelEvent(inRows, 0, 1)); }, 144,
         "row 4", {16, 148, 1008, 204}, "row 7", {16, 328, 1008, 384}},
        {"a wheel line up", [&] { sheet.handleWheel(MouseWheelEvent(inRows, 0, -1)); }, 84,
         "row 3", {16, 148, 1008, 204}, "row 6", {16, 328, 1008, 384}},
        {"ten wheel lines up stop at the top", [&] { sheet.handleWheel(MouseWheelEvent(inRows, 0, -10)); }, 0,
         "row 1", {16, 112, 1008, 168}, "row 4", {16, 292, 1008, 348}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(sheet.getScroll(), step.scroll);
        EXPECT_EQ(sheet.findPart(step.firstRow), step.firstRect);
        EXPECT_EQ(sheet.findPart(step.lastRow), step.lastRect);
        // The rows beside them are cut by the area: no part, and nothing acts there.
        const int32 first = step.firstRow[4] - '0', last = step.lastRow[4] - '0';
        EXPECT_TRUE(sheet.findPart("row " + std::to_string(first - 1)).isEmpty());
        EXPECT_TRUE(sheet.findPart("row " + std::to_string(last + 1)).isEmpty());
    }

    // A drag that starts on a control scrolls and does not act; a tap on a scrolled control does.
    const Rect toggle = sheet.findPart("toggle 1");
    drag({toggle.left + 8, toggle.top + 8}, {toggle.left + 8, toggle.top - 52});
    EXPECT_EQ(value("enabled"), "0") << "the drag did not switch";
    EXPECT_EQ(sheet.getScroll(), 60);
    EXPECT_EQ(sheet.findPart("next 2"), Rect(954, 118, 1002, 162));
    tap("next 2");
    EXPECT_EQ(value("mode"), "Medium");

    // Another page starts at its top; a taller sheet takes the scroll back.
    tap("tab 2");
    EXPECT_EQ(sheet.getScroll(), 0);
    tap("tab 1");
    sheet.handleWheel(MouseWheelEvent(inRows, 0, 2));
    EXPECT_EQ(sheet.getScroll(), 120);
    sheet.follow({0, 0, 1024, 640});
    EXPECT_EQ(sheet.getScroll(), 0) << "all rows fit";
    EXPECT_FALSE(sheet.findPart("row 7").isEmpty());
}

// A row shows its parameter's title where the page gives one: a model parameter's display name,
// a child component's title in place of its name; the name where there is none.
TEST_F(OptionsSheetTest, RowsShowTheParametersTitlesWhereThePageGivesThem) {
    addDevice(*other);
    open();
    tap("tab 2");
    for (const char* text : {"on", "Audio Device/Sample Rate", "Audio Device/raw"})
        EXPECT_TRUE(shows(text)) << text;
    EXPECT_FALSE(shows("device/rate"));
}

// A page drawn from a form of the skin: its rows are titled as the form's elements of their
// names are; a parameter the form does not name keeps its own title.
class FormedPage : public UserOption {
public:
    FormedPage() : UserOption(String::fromASCII("FormedPage"), String::fromASCII("Saving")) {
        formName = "Quorix/AutoSaveOption";
        addElement(new ConfigurationElement("Formed", "enabled", new Parameter("enabled")));
        addElement(new ConfigurationElement("Formed", "period", new IntParam(1, 60, "period")));
        addElement(new ConfigurationElement("Formed", "count", new IntParam(0, 10, "count")));
    }
};

TEST_F(OptionsSheetTest, RowsOfAPageWithAFormTakeTheFormsTitles) {
    AutoPtr<FormedPage> formed = adopt(new FormedPage);
    const struct {
        const char* path;
        const char* title;
    } cases[] = {{"enabled", "Save automatically"}, {"period", "Save every"}, {"count", "count"}};
    for (const auto& c : cases)
        EXPECT_EQ(optionRowTitle(*formed, OptionEditing::findParameter(*formed, c.path)), c.title) << c.path;
    EXPECT_EQ(optionFormTitle("Quorix/NoSuchForm", "enabled"), "");
    EXPECT_EQ(optionFormTitle("Quorix/AutoSaveOption", "nothing of that name"), "");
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

// A port that only measures: each character is unit pixels wide at its scale, and it counts
// its measurements.
class MeasuringPort : public IGraphicsPort {
public:
    explicit MeasuringPort(int32 unit, float scale = 1) : unit(unit), scale(scale) {}
    int32 measured = 0;
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    void saveState() override {}
    bool restoreState() override { return true; }
    void addTransform(const Transform&) override {}
    void addClip(const Rect&) override {}
    void fillRect(const Rect&, const Color&) override {}
    void drawRect(const Rect&, const Pen&) override {}
    void drawLine(const Point&, const Point&, const Pen&) override {}
    void fillRoundRect(const Rect&, int32, int32, const Color&) override {}
    void drawRoundRect(const Rect&, int32, int32, const Pen&) override {}
    void fillGradient(const Rect&, const LinearGradient&) override {}
    void drawString(const Rect&, const String&, const Font&, const Color&, int32) override {}
    Point measureString(const String& text, const Font& font) override {
        measured++;
        return {text.length() * unit * (font.style == Font::kBold ? 2 : 1), 10};
    }
    void drawImage(IImage*, const Rect&, const Rect&) override {}
    float getContentScaleFactor() override { return scale; }

private:
    int32 unit;
    float scale;
};

// A page draws the same labels every frame: a text is measured once for its port's kind and
// scale, its font and its width, and the next frame's fit is the same without measuring.
TEST(FittedTextTest, ATextIsMeasuredOnceForItsFontWidthAndScale) {
    FittedTextCache::instance().clear();  // the fits of earlier tests
    MeasuringPort port(7);
    const std::string label = "Fitted text label 4711";  // no other test fits it
    struct Case {
        const char* what;
        Font font;
        int32 width;
        float scale;
        const char* fitted;
    } const cases[] = {
        {"fits", fontOf(12), 7 * 22, 1, "Fitted text label 4711"},
        {"narrower", fontOf(12), 7 * 7, 1, "Fitted\xE2\x80\xA6"},
        {"bold, twice as wide", fontOf(12, Font::kBold), 7 * 22, 1, "Fitted tex\xE2\x80\xA6"},
        {"another size", fontOf(13), 7 * 7, 1, "Fitted\xE2\x80\xA6"},
        {"another scale", fontOf(12), 7 * 7, 2, "Fitted\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasuringPort scaled(7, c.scale);
        MeasuringPort& used = c.scale == 1 ? port : scaled;
        const int32 before = used.measured;
        const String first = fittedText(used, label, c.font, c.width);
        EXPECT_EQ(std::string(MutableCString(first, Encoding::kUTF8).text()), c.fitted);
        EXPECT_GT(used.measured, before) << "a new font, width or scale is measured";
        const int32 measured = used.measured;
        const String again = fittedText(used, label, c.font, c.width);
        EXPECT_EQ(std::string(MutableCString(again, Encoding::kUTF8).text()), c.fitted);
        EXPECT_EQ(used.measured, measured) << "the same fit is not measured again";
    }
}

}  // namespace options_sheet_test
