// The presets' store dialog over a page: typing into its fields, Tab, the known sub-folders
// stepped into "Subfolder", Store and Cancel by tap and by key; the form runner that the window
// installs answering through the host's modal run; and the gallery's store dialog, preset menu and
// import summary against their golden images.
#include <gtest/gtest.h>

#include <string>

#include "golden_image.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/cairoport.h"
#include "quorix/object/startup.h"
#include "quorix/params/listparam.h"
#include "quorix/presets/ui/storepresetdialog.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/storepresetsheet.h"

namespace preset_sheet_test {

using namespace Quorix;

constexpr Rect kSheetPage{0, 0, 480, 800};

// The page's root as the alert host; its modal run answers with what the test does meanwhile.
class SheetPageHost : public Unknown, public IAlertHost, public IAlertLook {
public:
    explicit SheetPageHost(PageContent& content) : content(content) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return &content.getRoot(); }
    bool runModal(IAsyncOperation& operation) override {
        if (whileModal)
            whileModal();
        return operation.getState() >= IAsyncOperation::kCompleted;
    }
    void getAlertLook(AlertLook& look) override { look = HostDialogAlert::lookOf(content.getTheme()); }

    std::function<void()> whileModal;

private:
    PageContent& content;
};

tresult SheetPageHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Unknown::queryInterface(iid, object);
}

Point centreOf(const Rect& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class PresetSheetTest : public ::testing::Test {
protected:
    PageContent content{kSheetPage, PageActions()};
    AutoPtr<SheetPageHost> host = adopt(new SheetPageHost(content));
    GalleryStoreDialog dialog;

    void SetUp() override {
        content.setTheme(PageTheme::make(false));
        content.showStartPage(StartPageModel());
        SetAlertHost(host.get());
    }
    void TearDown() override {
        StorePresetSheet::uninstall();
        SetAlertHost(nullptr);
    }
    void tap(const Rect& rect) {
        ASSERT_FALSE(rect.isEmpty());
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centreOf(rect), kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, centreOf(rect)));
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, uint16(*c), 0));
    }
    void key(uint16 character) { content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, character, 0)); }
};

TEST_F(PresetSheetTest, FieldsTakeTheKeysAndStoreAnswers) {
    StorePresetSheet& sheet = *dialog.sheet;
    ASSERT_TRUE(sheet.show());
    // Every part of the form is there, and every button is a finger's size, inside the page.
    for (const char* part : {"title", "name", "description", "subfolder", "subfolder list", "cancel", "store"}) {
        const Rect rect = sheet.findPart(part);
        EXPECT_FALSE(rect.isEmpty()) << part;
        EXPECT_TRUE(rect.left >= 0 && rect.right <= kSheetPage.right && rect.top >= 0 && rect.bottom <= kSheetPage.bottom)
            << part;
        if (std::string(part) != "title")
            EXPECT_GE(rect.getHeight(), 44) << part;
    }
    key(8);
    key(8);
    type("gs!");
    EXPECT_EQ(sheet.getFieldText(0), "Warm Strings!");
    tap(sheet.findPart("description"));
    EXPECT_EQ(sheet.getFocus(), 1);
    key(9);
    EXPECT_EQ(sheet.getFocus(), 2);
    // The known sub-folders step into "Subfolder": Pads is chosen, Leads comes next.
    tap(sheet.findPart("subfolder list"));
    EXPECT_EQ(sheet.getFieldText(2), "Leads");
    tap(sheet.findPart("store"));
    EXPECT_EQ(sheet.getResult(), 1);
    EXPECT_FALSE(sheet.isShown());
    EXPECT_EQ(sheet.getOperation().getState(), int32(IAsyncOperation::kCompleted));
}

TEST_F(PresetSheetTest, EscapeAndCancelAnswerNo) {
    ASSERT_TRUE(dialog.sheet->show());
    key(27);
    EXPECT_EQ(dialog.sheet->getResult(), 0);
    GalleryStoreDialog other;
    ASSERT_TRUE(other.sheet->show());
    tap(other.sheet->findPart("cancel"));
    EXPECT_EQ(other.sheet->getResult(), 0);
}

TEST_F(PresetSheetTest, TheInstalledRunnerAnswersThroughTheModalRun) {
    ParamContainer parameters;
    parameters.addString("Name", 0)->setValue(Variant(String::fromASCII("Init")), false);
    parameters.addString("Description", 0);
    parameters.addString("Subfolder", 0);
    parameters.addList("subfolderList", 0);
    // Without the window the proposed values stand.
    EXPECT_EQ(StorePresetDialog::runForm(parameters, String::fromASCII("Store Preset")), 1);

    StorePresetSheet::install();
    host->whileModal = [this] {
        type(" 2");
        key(13);
    };
    EXPECT_EQ(StorePresetDialog::runForm(parameters, String::fromASCII("Store Preset")), 1);
    String name;
    parameters.findParameter("Name")->toString(name);
    EXPECT_EQ(std::string(MutableCString(name, Encoding::kUTF8).text()), "Init 2");

    host->whileModal = [this] { key(27); };
    EXPECT_EQ(StorePresetDialog::runForm(parameters, String::fromASCII("Store Preset")), 0);
}

// The gallery's preset pages on a phone held upright and a laptop's screen, in both schemes.
TEST(PresetGallery, ThePresetPagesMatchTheirGoldenImages) {
    ASSERT_TRUE(runInitializers());
    for (const char* page : {"storepreset", "presetmenu", "importsummary"})
        for (const auto& [width, height] : {std::pair{480, 800}, std::pair{1280, 800}})
            for (bool dark : {true, false}) {
                const std::string name = std::string(page) + "_page_" + std::to_string(width) + "x" +
                                         std::to_string(height) + (dark ? "_dark" : "_light") + ".png";
                SCOPED_TRACE(name);
                Error error;
                AutoPtr<IImagePort> port = drawGalleryPage({page, width, height, 1, dark}, &error);
                ASSERT_TRUE(port) << MutableCString(error.message, Encoding::kUTF8).text();
                EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/" + name));
            }
    terminate();
}

}  // namespace preset_sheet_test
