// The channel icon selector over the small icon package in tests/data/channelicons: the
// categories and icons of the set, the shown icon and the selected row following the channel's
// "iconid", picking and resetting an icon, and the category shared by all selectors.
#include "channel_fixture.h"

#include "native_url.h"
#include "quorix/channels/channeliconselector.h"
#include "quorix/gui/themepainter.h"
#include "quorix/gui/view.h"
#include "quorix/object/module.h"
#include "quorix/system/messaging.h"
#include "quorix/translation.h"
#include "quorix/system/system.h"

#include <fstream>
#include <iterator>

namespace Quorix::Test {
namespace {

std::filesystem::path iconPackage() {
    return std::filesystem::path(TESSALY_DATA_DIR) / "channelicons" / "icons.skin";
}

// Turns framework strings into standard ones so that a whole list can be compared in one
// expectation and printed when it fails.
std::vector<std::string> texts(const std::vector<String>& values) {
    std::vector<std::string> out;
    for (const String& value : values)
        out.push_back(text(value));
    return out;
}

// Each test builds its own library, so a category chosen in one test does not reach the next.
// WithoutATargetNothingIsWritten relies on this: it expects all five rows although the test before
// it leaves "Guitars" chosen. The channel here is a bare component whose one added parameter is
// "iconid", which is what the selectors are given as their target.
class ChannelIconSelectorTest : public ::testing::Test {
protected:
    AutoPtr<ChannelIconLibrary> library = adopt(new ChannelIconLibrary(nativeUrl(iconPackage())));
    Component channel{String::fromASCII("ch1")};
    IParameter* iconId = nullptr;

    void SetUp() override {
        // A failed assertion in SetUp makes the test framework skip the test body, so no test goes
        // on with a null iconId.
        ASSERT_TRUE(std::filesystem::exists(iconPackage())) << iconPackage();
        iconId = channel.getParameters().addString("iconid", 6);
    }
    // Delivers signals still queued while the channel and the library exist; the fixture's members
    // are destroyed after this.
    void TearDown() override { GetSignalHandler()->flush(); }

    ChannelIconSet& set() { return library->getIconSet(); }
    // Tests that call this need no flush of their own. Those that write the id through the
    // selector do, because the shown icon and the selected row are checked after the signal has
    // been delivered.
    void setId(const char* id) {
        iconId->setValue(Variant(String::fromASCII(id)), true);
        GetSignalHandler()->flush();  // the parameter's "changed" reaches its observers
    }
    std::string id() {
        String value;
        iconId->toString(value);
        return text(value);
    }
    // Empty when the set has no name for the shown icon, so a wrong icon and a missing one both
    // fail a comparison with a real name.
    std::string shownName(ChannelIconSelector& selector) {
        MutableCString name;
        if (!set().getName(name, selector.getShownIcon()))
            return "";
        return name.text();
    }
    // Reads the stored titles, not the text a row displays. The two differ once a translation is
    // active, and the language test compares both.
    static std::vector<std::string> rowTitles(const IconRowModel& model) {
        std::vector<std::string> titles;
        for (int32 row = 0; row < model.countRows(); row++)
            titles.push_back(text(model.getRow(row)->title));
        return titles;
    }
};

TEST_F(ChannelIconSelectorTest, TheSetHoldsThePackagesIconsByCategory) {
    ASSERT_EQ(set().count(), 5);
    EXPECT_EQ(texts(set().getCategories()),
              (std::vector<std::string>{"All", "Drums", "Guitars", "Vocals", "all"}));
    struct Case {
        const char* category;
        std::vector<std::string> titles;
    };
    // An empty category gives the same five icons as "All". Within a category the icons keep the
    // order of the set: "kick" and "snare" are the first and third of all icons and come out as
    // rows 0 and 1 of "Drums".
    const Case cases[] = {
        {"All", {"kick", "acoustic", "snare", "lead", "odd"}},
        {"", {"kick", "acoustic", "snare", "lead", "odd"}},
        {"Drums", {"kick", "snare"}},
        {"Guitars", {"acoustic"}},
        {"all", {"odd"}},  // a category of that name, not every icon
        {"drums", {}},     // exact comparison
    };
    for (const Case& c : cases) {
        std::vector<std::string> titles;
        // Going from image to index to title also checks that every image returned is one that the
        // set can find again.
        for (IImage* image : set().getIcons(String::fromASCII(c.category)))
            titles.push_back(text(set().titleAt(set().indexOf(image))));
        EXPECT_EQ(titles, c.titles) << c.category;
    }
    EXPECT_NE(set().findImage("lead"), nullptr);
    EXPECT_EQ(set().findImage("broken"), nullptr);
    EXPECT_EQ(set().findImage("tom"), nullptr);
}

TEST_F(ChannelIconSelectorTest, APackageThatDoesNotOpenLeavesTheSetEmpty) {
    auto missing = adopt(new ChannelIconLibrary(nativeUrl(iconPackage().parent_path() / "missing.skin")));
    ChannelIconSelector selector(iconId, missing.get());
    EXPECT_EQ(missing->getIconSet().count(), 0);
    // The row "All" does not come from the package, so the category list has one row even when
    // there are no icons.
    EXPECT_EQ(rowTitles(selector.getCategoryList()), std::vector<std::string>{"All"});
    EXPECT_EQ(selector.getIconList().countRows(), 0);
    EXPECT_EQ(selector.getShownIcon(), nullptr);
}

TEST_F(ChannelIconSelectorTest, ABuiltInResourceIsReadAsThePackage) {
    // The package handler opens files only; a resource of the program is read into memory.
    std::ifstream file(iconPackage(), std::ios::binary);
    // Registration is given a pointer and a length, so static storage keeps the bytes at their
    // address after the test returns. The extra parentheses around the first iterator stop the
    // line from being parsed as a function declaration.
    static const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened yields an empty string, which stops the test here and not at
    // a puzzling icon count further on.
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(RegisterResource("test-channelicons.skin", bytes.data(), uint32(bytes.size())), kResultOk);
    auto builtIn = adopt(new ChannelIconLibrary(ResourceUrl(String::fromASCII("test-channelicons.skin"))));
    EXPECT_EQ(builtIn->getIconSet().count(), 5);
    EXPECT_NE(builtIn->getIconSet().findImage("kick"), nullptr);
    // A resource name that was never registered behaves like a missing file: the set is empty.
    auto absent = adopt(new ChannelIconLibrary(ResourceUrl(String::fromASCII("no-channelicons.skin"))));
    EXPECT_EQ(absent->getIconSet().count(), 0);
}

TEST_F(ChannelIconSelectorTest, TheCategoryChoosesTheIconsAndTheCurrentIconsRow) {
    // The id is set before the selector exists, so the selector has to read the current value when
    // it is built and cannot depend on a change signal.
    setId("snare");
    ChannelIconSelector selector(iconId, library.get());
    RecordingItemView icons("iconList");
    // The view is a local declared after the selector and is therefore destroyed first. It has to
    // be detached at the end of the test, or the list would outlive a view it still refers to.
    selector.getIconList().viewAttached(&icons);
    EXPECT_EQ(shownName(selector), "snare");

    struct Case {
        const char* category;
        std::vector<std::string> titles;
        int32 selected;
    };
    // The selected row counts within the filtered list. "snare" is row 2 of all icons, row 1 of
    // "Drums" and has no row in "Guitars", which is reported as -1.
    const Case cases[] = {
        {"Guitars", {"acoustic"}, -1},
        {"Drums", {"kick", "snare"}, 1},
        {"All", {"kick", "acoustic", "snare", "lead", "odd"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // Clearing first means the comparison below accepts exactly one selection per category
        // change. Nothing is flushed in between, so the rows and the selection have to be up to
        // date when setValue returns.
        icons.selected.clear();
        selector.findParameter("iconCategory")->setValue(Variant(String::fromASCII(c.category)), true);
        EXPECT_EQ(rowTitles(selector.getIconList()), c.titles);
        EXPECT_EQ(icons.selected, std::vector<int32>{c.selected});
    }
    selector.getIconList().viewDetached(&icons);
}

TEST_F(ChannelIconSelectorTest, PickingAndResettingWriteTheChannelsIconId) {
    ChannelIconSelector selector(iconId, library.get());
    RecordingItemView icons("iconList");
    selector.getIconList().viewAttached(&icons);
    EXPECT_EQ(selector.getShownIcon(), nullptr);

    // The argument is a row of the list as currently filtered; here the category is "All", so it
    // equals the index in the set.
    selector.chooseIcon(3);  // "lead" of all icons
    EXPECT_EQ(id(), "lead");
    // The id is written at once, but the recording is cleared before the flush, so the row checked
    // below must come from the parameter's signal.
    icons.selected.clear();
    GetSignalHandler()->flush();
    EXPECT_EQ(shownName(selector), "lead");
    EXPECT_EQ(icons.selected, std::vector<int32>{3});

    // An id the library lacks: no icon, no row; the id stays.
    icons.selected.clear();
    setId("theremin");
    EXPECT_EQ(selector.getShownIcon(), nullptr);
    EXPECT_EQ(icons.selected, std::vector<int32>{-1});
    EXPECT_EQ(id(), "theremin");

    // Gives the reset an id to clear; with an id the library lacks, the shown icon would be null
    // already and prove nothing.
    setId("kick");
    icons.selected.clear();
    selector.findParameter("resetIcon")->setValue(Variant(int32(1)), true);
    EXPECT_EQ(id(), "");
    GetSignalHandler()->flush();
    EXPECT_EQ(selector.getShownIcon(), nullptr);
    EXPECT_EQ(icons.selected, std::vector<int32>{-1});

    // A choice that yields no row clears the id.
    setId("kick");
    // The list has five rows, so 99 is past its end.
    selector.chooseIcon(99);
    EXPECT_EQ(id(), "");
    selector.getIconList().viewDetached(&icons);
}

TEST_F(ChannelIconSelectorTest, ANewChooserStartsInTheCategoryChosenLast) {
    {
        // This selector is gone before the second is built, so the library they share is what
        // carries the category over.
        ChannelIconSelector first(iconId, library.get());
        RecordingItemView categories("categoryList");
        // Attaching through the selector also selects the row of the current category in the view,
        // which the next line checks. Detaching goes straight to the list.
        first.categoryViewAttached(&categories);
        EXPECT_EQ(categories.selected, std::vector<int32>{0});  // "All"
        first.chooseCategory(3);
        // Unlike chooseIcon, which clears the id when there is no such row, this leaves the choice
        // alone: the icons below are still those of "Vocals".
        first.chooseCategory(-1);  // no row: nothing
        first.getCategoryList().viewDetached(&categories);
        EXPECT_EQ(rowTitles(first.getIconList()), std::vector<std::string>{"lead"});
    }
    ChannelIconSelector second(iconId, library.get());
    String category;
    second.findParameter("iconCategory")->toString(category);
    EXPECT_EQ(text(category), "Vocals");
    EXPECT_EQ(rowTitles(second.getIconList()), std::vector<std::string>{"lead"});
    RecordingItemView categories("categoryList");
    second.categoryViewAttached(&categories);
    EXPECT_EQ(categories.selected, std::vector<int32>{3});
    second.getCategoryList().viewDetached(&categories);
}

// The selection arrow of a style: an image with the frames "normal" and "normalOn".
class ArrowImage : public Unknown, public IImage, public IImageFrames {
public:
    // Both interfaces are reference counted, so their calls are forwarded to the one count kept by
    // Unknown.
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Answers for both interfaces, so code that holds the image can ask it for its frames.
        QUORIX_QUERY_INTERFACE(iid, object, IImage)
        QUORIX_QUERY_INTERFACE(iid, object, IImageFrames)
        return Unknown::queryInterface(iid, object);
    }
    int32 getWidth() override { return 10; }
    int32 getHeight() override { return 6; }
    // No pixels are needed, because the test looks at the recorded draw call and at the frame that
    // was set.
    const Color* getPixels() override { return nullptr; }
    bool setPixel(int32, int32, const Color&) override { return false; }
    int32 countFrames() override { return 2; }
    // Any other name gives -1, which setCurrentFrame refuses.
    int32 getFrameIndex(const CString& name) override {
        return name == CString("normal") ? 0 : name == CString("normalOn") ? 1 : -1;
    }
    int32 getCurrentFrame() override { return current; }
    bool setCurrentFrame(int32 index) override {
        if (index < 0 || index > 1)
            return false;
        current = index;
        return true;
    }
    // Starts outside the valid frames 0 and 1, so the first row drawn cannot pass unless drawing
    // has set a frame.
    int32 current = -1;
};

// Draws one cell into a fresh recording port and copies the calls, because the port is released
// when this returns. An empty result means that nothing was drawn.
std::vector<GraphicsCall> cellCalls(const CategoryRowModel& rows, int32 row, int32 column, IVisualStyle* style,
                                    const Rect& cell) {
    auto port = adopt(CreateRecordingPort(1));
    rows.drawCell(*port, cell, row, column, style);
    std::vector<GraphicsCall> calls;
    for (int32 i = 0; i < port->countCalls(); i++)
        calls.push_back(*port->getCall(i));
    return calls;
}

// The row "All" speaks the application's language (scope "ChanneIcons"); the categories and a
// category only spelt alike are shown as they are, and choosing a row still chooses by title.
TEST_F(ChannelIconSelectorTest, TheCategoryRowAllIsShownInTheApplicationsLanguage) {
    ChannelIconSelector selector(iconId, library.get());
    CategoryRowModel& rows = selector.getCategoryList();
    auto shown = [&] {
        std::vector<std::string> out;
        for (int32 row = 0; row < rows.countRows(); row++)
            out.push_back(text(rows.getRowText(row)));
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"All", "Drums", "Guitars", "Vocals", "all"}));

    // The table is global to the application, so it is put back at the end. The checks after the
    // switch are expectations, not assertions, so a failure still reaches the restoring lines.
    ITranslationTable* saved = getApplicationTranslationTable();
    ITranslationTable* german = CreateTranslationTable();
    ASSERT_NE(german, nullptr);
    german->addString("ChanneIcons", "All", String::fromUTF8("Alle"));
    // These two entries are traps: they would appear if every row were translated, or if "all"
    // were taken for the row "All".
    german->addString("ChanneIcons", "all", String::fromUTF8("never shown"));
    german->addString("ChanneIcons", "Drums", String::fromUTF8("never shown"));
    setApplicationTranslationTable(german);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Alle", "Drums", "Guitars", "Vocals", "all"}));
    EXPECT_EQ(rowTitles(rows), (std::vector<std::string>{"All", "Drums", "Guitars", "Vocals", "all"}));
    // The rows are 0 to 4, so 5 is one past the end and gives an empty text.
    EXPECT_EQ(text(rows.getRowText(5)), "");
    // Moving to "Guitars" first makes the return to row 0 a real change. The parameter then has to
    // hold "All"; the displayed "Alle" would match no icon's category.
    selector.chooseCategory(2);
    selector.chooseCategory(0);
    String category;
    selector.findParameter("iconCategory")->toString(category);
    EXPECT_EQ(text(category), "All");
    EXPECT_EQ(selector.getIconList().countRows(), 5);
    // The table is released only after the application has stopped using it.
    setApplicationTranslationTable(saved);
    german->release();
}

// A category row draws the style's selection arrow in its check cell (its frame "normalOn"
// on the chosen row, "normal" on the others), centred; a style without the arrow gets the
// plain check box. Its title cell shows the row's text.
TEST_F(ChannelIconSelectorTest, CategoryRowsDrawTheSelectionArrowForTheChosenRow) {
    ChannelIconSelector selector(iconId, library.get());
    CategoryRowModel& rows = selector.getCategoryList();
    selector.chooseCategory(2);  // "Guitars"
    EXPECT_EQ(rows.getSelectedRow(), 2);
    auto arrow = adopt(new ArrowImage);
    auto style = adopt(CreateVisualStyle(CString("CategoryList")));
    style->setImage(CString("selectionArrow"), arrow.get());
    // The cell is 30 wide and 20 high. The arrow of 10 by 6 is centred at x = (30 - 10) / 2 = 10
    // and y = 20 + (20 - 6) / 2 = 27, which gives the rectangle expected below.
    const Rect cell(0, 20, 30, 40);

    struct Case {
        int32 row;
        int32 frame;
    };
    // Row 2 is the chosen one. It comes first, so the arrow has to be switched back from frame 1
    // to frame 0 for the next row.
    for (const Case& c : {Case{2, 1}, Case{0, 0}, Case{4, 0}}) {
        const std::vector<GraphicsCall> calls = cellCalls(rows, c.row, CategoryRowModel::kCheckColumn, style.get(), cell);
        ASSERT_EQ(calls.size(), 1u) << c.row;
        EXPECT_EQ(calls[0].kind, GraphicsCall::kDrawImage);
        EXPECT_EQ(calls[0].rect, Rect(10, 27, 20, 33)) << c.row;
        EXPECT_EQ(arrow->current, c.frame) << c.row;
    }

    auto plain = adopt(CreateVisualStyle(CString("Plain")));
    // Uses the chosen row again, so the style is what makes the difference. The box of 12 is
    // centred at x = (30 - 12) / 2 = 9 and y = 20 + (20 - 12) / 2 = 24.
    const std::vector<GraphicsCall> box = cellCalls(rows, 2, CategoryRowModel::kCheckColumn, plain.get(), cell);
    ASSERT_FALSE(box.empty());
    for (const GraphicsCall& call : box)
        EXPECT_NE(call.kind, GraphicsCall::kDrawImage);
    EXPECT_EQ(box[0].rect, Rect(9, 24, 21, 36)) << "the plain check box, 12 pixels, centred";

    const std::vector<GraphicsCall> title =
        cellCalls(rows, 1, CategoryRowModel::kTitleColumn, style.get(), Rect(30, 20, 200, 40));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].kind, GraphicsCall::kDrawString);
    EXPECT_EQ(text(title[0].text), "Drums");
    EXPECT_EQ(title[0].rect, Rect(30, 20, 200, 40));
    // There is no row 9, and a row that does not exist draws nothing.
    EXPECT_TRUE(cellCalls(rows, 9, CategoryRowModel::kTitleColumn, style.get(), cell).empty());
}

TEST_F(ChannelIconSelectorTest, WithoutATargetNothingIsWritten) {
    // A selector accepts a null target: picking and resetting then have no effect, while the list
    // keeps its five rows. The last check reads the fixture's own parameter, which this selector
    // was never given.
    ChannelIconSelector selector(nullptr, library.get());
    EXPECT_EQ(selector.getShownIcon(), nullptr);
    selector.chooseIcon(0);
    selector.findParameter("resetIcon")->setValue(Variant(int32(1)), true);
    EXPECT_EQ(rowTitles(selector.getIconList()).size(), 5u);
    EXPECT_EQ(id(), "");
}

}  // namespace
}  // namespace Quorix::Test
