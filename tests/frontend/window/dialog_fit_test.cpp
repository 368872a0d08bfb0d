// The options dialog and the alerts over a page at every window size from a phone held upright
// to a studio screen, dark and light, on the recording port: every part lies inside the window,
// none covers another, every page's tab can be reached, every touch target is 44 x 44 pixels or
// more, every text fits its place or ends in "…", and every text under 18 pixels stands out
// from what it is drawn on by a contrast of 4.5:1 or more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "quorix/component/component.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/graphics.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/pageviews.h"
#include "textentry.h"

namespace dialog_fit_test {

using namespace Quorix;

struct DialogWindowSize {
    int32 width, height;
};
constexpr DialogWindowSize kDialogSizes[] = {{480, 800},   {800, 600},   {1024, 640},
                                             {1280, 800}, {1920, 1080}, {2560, 1440}};

std::string where(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.getWidth()) + "x" +
           std::to_string(r.getHeight());
}

double relativeLuminance(const Color& color) {
    auto channel = [](uint32 value) {
        const double c = double(value & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.argb >> 16) + 0.7152 * channel(color.argb >> 8) + 0.0722 * channel(color.argb);
}

double contrastOf(const Color& a, const Color& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct DrawnFill {
    Rect rect;
    Color color;
};

// Draws the page with what lies over it, and checks its texts: each fits or ends in "…", lies
// inside the page, and one under 18 pixels stands out from the last opaque fill under its
// middle. Answers the opaque fills in the order drawn.
std::vector<DrawnFill> expectReadable(PageContent& content, const Rect& page) {
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    std::vector<DrawnFill> fills;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        Rect rect = call.rect;
        rect.offset(call.origin.x, call.origin.y);
        if ((call.kind == GraphicsCall::kFillRect || call.kind == GraphicsCall::kFillRoundRect) &&
            (call.color.argb >> 24) == 0xFF)
            fills.push_back({rect, call.color});
        if (call.kind != GraphicsCall::kDrawString || call.text.isEmpty())
            continue;
        const std::string text = MutableCString(call.text, Encoding::kUTF8).text();
        SCOPED_TRACE("\"" + text + "\" at " + where(rect));
        const int32 width = port->measureString(call.text, call.font).x;
        const bool cut = text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE2\x80\xA6") == 0;
        EXPECT_TRUE(width <= rect.getWidth() || cut) << "the text is " << width << " pixels wide";
        EXPECT_EQ(rect.intersected(page), rect) << "outside the window";
        if (call.font.size >= 18.f)
            continue;
        const Point middle{rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
        const DrawnFill* under = nullptr;
        for (const DrawnFill& fill : fills)
            if (fill.rect.pointInside(middle))
                under = &fill;
        EXPECT_NE(under, nullptr) << "drawn on nothing";
        if (under)
            EXPECT_GE(contrastOf(call.color, under->color), 4.5)
                << std::hex << call.color.argb << " on " << under->color.argb << std::dec;
    }
    return fills;
}

void expectTouchTarget(const Rect& target, const std::string& what) {
    EXPECT_GE(target.getWidth(), 44) << what << " " << where(target);
    EXPECT_GE(target.getHeight(), 44) << what << " " << where(target);
}

// The row a part belongs to ("toggle 3" -> "row 3"); empty for the bar's parts and the tabs.
std::string rowOf(const std::string& part) {
    const size_t space = part.rfind(' ');
    if (space == std::string::npos || part.compare(0, 4, "tab ") == 0 || part.compare(0, 4, "row ") == 0)
        return {};
    return "row " + part.substr(space + 1);
}

TEST(DialogFitTest, TheOptionsSheetFitsEverySizeInBothSchemes) {
    for (const DialogWindowSize& size : kDialogSizes)
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            content.showStartPage(makeGalleryStartPage());
            OptionsSheet sheet;
            sheet.setModelFactory(&makeGalleryOptions);
            ASSERT_TRUE(sheet.open(content.getRoot(), page, content.getTheme()));
            const int32 pages = sheet.getModel()->countPages();
            ASSERT_GE(pages, 9);  // as many as the program has

            const std::vector<std::string> names = sheet.getPartNames();
            for (int32 i = 0; i < pages; i++)
                EXPECT_FALSE(sheet.findPart("tab " + std::to_string(i + 1)).isEmpty()) << "tab " << i + 1 << " cannot be reached";
            for (const char* part : {"close", "apply", "row 1", "toggle 1", "previous 2", "next 2"})
                EXPECT_FALSE(sheet.findPart(part).isEmpty()) << part;
            for (size_t i = 0; i < names.size(); i++) {
                const Rect a = sheet.findPart(names[i]);
                SCOPED_TRACE(names[i] + " " + where(a));
                EXPECT_EQ(a.intersected(page), a) << "outside the window";
                expectTouchTarget(a, names[i]);
                for (size_t k = i + 1; k < names.size(); k++) {
                    const Rect b = sheet.findPart(names[k]);
                    // A row holds its own controls whole.
                    if (rowOf(names[k]) == names[i]) {
                        EXPECT_EQ(a.intersected(b), b) << names[k] << " sticks out of its row";
                        continue;
                    }
                    EXPECT_TRUE(a.intersected(b).isEmpty()) << "covers " << names[k] << " " << where(b);
                }
            }
            expectReadable(content, page);

            // A text the row refuses: the row shows its title above the reason, readable too.
            const Rect row = sheet.findPart("row 4");
            ASSERT_FALSE(row.isEmpty());
            const Point middle{row.left + row.getWidth() / 2, row.top + row.getHeight() / 2};
            content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
            content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'a', 'a', kCommand));
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'x', 'x', 0));
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, TextEntry::kKeyReturn, '\r', 0));
            EXPECT_EQ(sheet.getEditedRow(), 3);
            EXPECT_FALSE(sheet.getEditError().empty());
            expectReadable(content, page);
        }
}

// The page's root as the alert host, in the window's look.
class FitAlertHost : public Unknown, public IAlertHost, public IAlertLook {
public:
    FitAlertHost(IView& root, const PageTheme& theme) : root(root), theme(theme) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    IView* getAlertParent() override { return &root; }
    bool runModal(IAsyncOperation&) override { return false; }
    void getAlertLook(AlertLook& look) override { look = HostDialogAlert::lookOf(theme); }

private:
    IView& root;
    PageTheme theme;
};

tresult FitAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Unknown::queryInterface(iid, object);
}

TEST(DialogFitTest, AHostsAlertFitsEverySizeInBothSchemes) {
    const HostDialog dialog = makeGalleryDialog();
    for (const DialogWindowSize& size : kDialogSizes)
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            content.showStartPage(makeGalleryStartPage());
            auto host = adopt(new FitAlertHost(content.getRoot(), content.getTheme()));
            SetAlertHost(host.get());
            void* made = nullptr;
            ASSERT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &made), kResultOk);
            auto alert = adopt(static_cast<IAlert*>(made));
            alert->setMessage(HostDialogAlert::alertText(dialog), IAlert::kInformation);
            alert->setButtons(String::fromUTF8(dialog.buttons[0].c_str()), String::fromUTF8(dialog.buttons[1].c_str()),
                              String::fromUTF8(dialog.buttons[2].c_str()));
            AutoPtr<IAsyncOperation> shown = adopt(alert->runAsync());
            ASSERT_TRUE(shown);
            ASSERT_EQ(shown->getState(), IAsyncOperation::kStarted);

            const AlertLook look = HostDialogAlert::lookOf(content.getTheme());
            const std::vector<DrawnFill> fills = expectReadable(content, page);
            std::vector<Rect> buttons;
            for (const DrawnFill& fill : fills)
                if (fill.color.argb == look.button.argb)
                    buttons.push_back(fill.rect);
            ASSERT_EQ(buttons.size(), 3u);
            for (size_t i = 0; i < buttons.size(); i++) {
                SCOPED_TRACE("button " + std::to_string(i + 1) + " " + where(buttons[i]));
                EXPECT_EQ(buttons[i].intersected(page), buttons[i]) << "outside the window";
                expectTouchTarget(buttons[i], "button");
                for (size_t k = i + 1; k < buttons.size(); k++)
                    EXPECT_TRUE(buttons[i].intersected(buttons[k]).isEmpty()) << "covers " << where(buttons[k]);
            }
            shown->cancel();
            SetAlertHost(nullptr);
        }
}

// A host page with four tracks, an insert in the slot inspector and the inspected channel's icon
// chooser: each lies inside the window, its buttons and cells are touch targets that do not
// cover each other, every category and button of the chooser can be reached, and the texts
// are readable in both schemes.
TEST(DialogFitTest, TheSlotInspectorAndTheIconChooserFitEverySize) {
    HostPageModel model;
    model.title = "Mix";
    model.hasMixerViews = model.hasInspector = model.hasViewModes = model.hasIconChooser = true;
    for (int32 i = 0; i < 4; i++) {
        ChannelStrip strip;
        strip.group = "channel";
        strip.name = "ch" + std::to_string(i + 1);
        strip.label = "Track " + std::to_string(i + 1);
        model.channels.push_back(strip);
    }
    model.inspectedPath = model.channels[0].path();
    model.inspectedLabel = model.channels[0].label;
    model.slotInspector = {true, "mixer/channel/ch1/inserts/slot1", "Equalizer with a long name of its maker", "Insert",
                           "", true, true, true};
    IconChooserModel chooser;
    chooser.available = true;
    chooser.categories = {"All", "Drums", "Keys", "Strings", "Voices", "Effects"};
    for (const char* title : {"kick", "snare", "piano", "organ", "violin", "choir", "delay", "reverb"})
        chooser.icons.push_back({title, nullptr});
    chooser.category = 0;
    chooser.picked = 1;

    for (const DialogWindowSize& size : kDialogSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Rect page{0, 0, size.width, size.height};
        for (bool chooserShown : {false, true})
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::string(chooserShown ? "the icon chooser" : "the slot inspector") + (dark ? " dark" : " light"));
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            content.showHostPage(model, nullptr);
            if (chooserShown)
                content.showIconChooser(chooser);
            const std::vector<std::string> parts =
                chooserShown ? std::vector<std::string>{"icon reset", "icon close"}
                             : std::vector<std::string>{"slot on", "slot remove", "slot close"};
            std::vector<std::string> targets = parts;
            const Rect box = content.findControl(chooserShown ? "icon chooser" : "slot inspector");
            ASSERT_FALSE(box.isEmpty());
            EXPECT_EQ(box.intersected(page), box) << "outside the window " << where(box);
            if (chooserShown) {
                for (size_t i = 0; i < chooser.categories.size(); i++)
                    targets.push_back("icon category " + std::to_string(i + 1));
                for (size_t i = 0; i < chooser.icons.size() && i < size_t(PageLayout::countIconCells(page)); i++)
                    targets.push_back("icon " + std::to_string(i + 1));
                EXPECT_GE(PageLayout::countIconCells(page), 1);
            }
            for (size_t i = 0; i < targets.size(); i++) {
                const Rect a = content.findControl(targets[i]);
                SCOPED_TRACE(targets[i] + " " + where(a));
                ASSERT_FALSE(a.isEmpty()) << "cannot be reached";
                EXPECT_EQ(a.intersected(box), a) << "outside its box " << where(box);
                expectTouchTarget(a, targets[i]);
                for (size_t k = i + 1; k < targets.size(); k++)
                    EXPECT_TRUE(a.intersected(content.findControl(targets[k])).isEmpty()) << "covers " << targets[k];
            }
            expectReadable(content, page);
        }
    }
}

}  // namespace dialog_fit_test
