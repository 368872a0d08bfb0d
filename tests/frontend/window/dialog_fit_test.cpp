// The options dialog and the alerts over a page at every window size from a phone held upright
// to a studio screen, dark and light, on the recording port: every part lies inside the window,
// none covers another, every page's tab can be reached, every touch target is 44 x 44 pixels or
// more, every text fits its place or ends in "…", and every text under 18 pixels stands out
// from what it is drawn on by a contrast of 4.5:1 or more.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "page_fit_checks.h"
#include "quorix/component/component.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/graphics.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/progressdialog.h"
#include "textentry.h"

namespace dialog_fit_test {

using namespace Quorix;
using namespace Quorix::Test;

// The row a part belongs to ("toggle 3" -> "row 3"); empty for the bar's parts and the tabs.
std::string rowOf(const std::string& part) {
    // Splits at the last space, so "toggle 3" gives "row 3" and "close", which has none, gives an
    // empty name. Tabs and rows are turned away first: "tab 1" would otherwise count as a control
    // of row 1 and be let off the overlap check below.
    const size_t space = part.rfind(' ');
    if (space == std::string::npos || part.compare(0, 4, "tab ") == 0 || part.compare(0, 4, "row ") == 0)
        return {};
    return "row " + part.substr(space + 1);
}

TEST(DialogFitTest, TheOptionsSheetFitsEverySizeInBothSchemes) {
    for (const FitSize& size : kFitSizes)
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            content.showStartPage(makeGalleryStartPage());
            OptionsSheet sheet;
            // Set before open, because the model is read from the sheet straight after and its
            // page count and rows are what the checks below rest on.
            sheet.setModelFactory(&makeGalleryOptions);
            // The sheet opens under the content's root, so drawing the content draws the sheet
            // too, and mouse and key events given to the content can reach it.
            ASSERT_TRUE(sheet.open(content.getRoot(), page, content.getTheme()));
            const int32 pages = sheet.getModel()->countPages();
            // Ends the test when there are fewer, since the tab loop below runs over the model's
            // own count and would pass on a short model without having checked much.
            ASSERT_GE(pages, 9);  // as many as the program has

            const std::vector<std::string> names = sheet.getPartNames();
            // Tabs are named from 1 while the pages are counted from 0, so i = 0 asks for "tab 1".
            // An empty rectangle means that the sheet has no such part.
            for (int32 i = 0; i < pages; i++)
                EXPECT_FALSE(sheet.findPart("tab " + std::to_string(i + 1)).isEmpty()) << "tab " << i + 1 << " cannot be reached";
            // The loop over the names below can check nothing that the sheet leaves out of its
            // list, so a part of each kind is asked for by name here.
            for (const char* part : {"close", "apply", "row 1", "toggle 1", "previous 2", "next 2"})
                EXPECT_FALSE(sheet.findPart(part).isEmpty()) << part;
            // Each pair is taken once, the earlier name as a and the later as b. The exemption for
            // a row's controls looks up the row of the later name alone, so it relies on the sheet
            // listing a row before the controls in it.
            for (size_t i = 0; i < names.size(); i++) {
                const Rect a = sheet.findPart(names[i]);
                SCOPED_TRACE(names[i] + " " + fitDescribe(a));
                // The intersection equals the part just when no side of it is cut off: on a page
                // 480 wide, a part from 470 to 514 comes back as 470 to 480 and fails.
                EXPECT_EQ(a.intersected(page), a) << "outside the window";
                expectTouchSized(a, names[i]);
                for (size_t k = i + 1; k < names.size(); k++) {
                    const Rect b = sheet.findPart(names[k]);
                    // A row holds its own controls whole.
                    if (rowOf(names[k]) == names[i]) {
                        // For a control in its row the test is turned round: the overlap has to be
                        // the whole control. The continue then skips the check for no overlap,
                        // which a contained control could not pass.
                        EXPECT_EQ(a.intersected(b), b) << names[k] << " sticks out of its row";
                        continue;
                    }
                    EXPECT_TRUE(a.intersected(b).isEmpty()) << "covers " << names[k] << " " << fitDescribe(b);
                }
            }
            expectReadableTexts(content, page);

            // A text the row refuses: the row shows its title above the reason, readable too.
            const Rect row = sheet.findPart("row 4");
            // The middle of an empty rectangle would send the click to some other place, and the
            // failures after it would say nothing about the row.
            ASSERT_FALSE(row.isEmpty());
            const Point middle{row.left + row.getWidth() / 2, row.top + row.getHeight() / 2};
            // A click opens the row's text for editing, command and A select what it holds, "x"
            // takes its place, and Return hands it in. Without the selection the "x" would join
            // the old text, and what is refused would depend on the gallery's value.
            content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
            content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'a', 'a', kCommand));
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'x', 'x', 0));
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, TextEntry::kKeyReturn, '\r', 0));
            // Rows are counted from 0 here but named from 1, so "row 4" is 3. That it is still the
            // edited row after Return shows that the entry was refused and stays open.
            EXPECT_EQ(sheet.getEditedRow(), 3);
            EXPECT_FALSE(sheet.getEditError().empty());
            // Checked a second time because the refusal changes what the row draws: the reason is
            // a new text in a smaller space.
            expectReadableTexts(content, page);
        }
}

// The page's root as the alert host, in the window's look.
class FitAlertHost : public Unknown, public IAlertHost, public IAlertLook {
public:
    // Keeps the root by reference and the theme by value, so the host must not outlive the content
    // that owns the root. The tests declare the content first, which destroys it last.
    FitAlertHost(IView& root, const PageTheme& theme) : root(root), theme(theme) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    IView* getAlertParent() override { return &root; }
    // Declines a modal run, so no loop of its own can hold up the test. The alert test uses
    // runAsync and looks at the alert while it waits.
    bool runModal(IAsyncOperation&) override { return false; }
    // The same lookOf gives the alert test its colors, which is how that test can tell the button
    // and panel fills among the drawn shapes.
    void getAlertLook(AlertLook& look) override { look = HostDialogAlert::lookOf(theme); }

private:
    IView& root;
    PageTheme theme;
};

// Answers for the two interfaces the class adds and leaves the rest to Unknown. Through it, code
// that holds the host as an IAlertHost can get to its IAlertLook.
tresult FitAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Unknown::queryInterface(iid, object);
}

TEST(DialogFitTest, AHostsAlertFitsEverySizeInBothSchemes) {
    // Made once for all sizes and schemes. The test reads its buttons 0 to 2, so the gallery's
    // dialog has to have three.
    const HostDialog dialog = makeGalleryDialog();
    for (const FitSize& size : kFitSizes)
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            content.showStartPage(makeGalleryStartPage());
            auto host = adopt(new FitAlertHost(content.getRoot(), content.getTheme()));
            // Installed before the alert is made and run, and taken away at the end of each round,
            // before the content and the host made for that round are destroyed.
            SetAlertHost(host.get());
            void* made = nullptr;
            // The object comes back as a void pointer. The cast below is right because the
            // instance was asked for by IAlert's own id.
            ASSERT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &made), kResultOk);
            auto alert = adopt(static_cast<IAlert*>(made));
            alert->setMessage(HostDialogAlert::alertText(dialog), IAlert::kInformation);
            alert->setButtons(String::fromUTF8(dialog.buttons[0].c_str()), String::fromUTF8(dialog.buttons[1].c_str()),
                              String::fromUTF8(dialog.buttons[2].c_str()));
            AutoPtr<IAsyncOperation> shown = adopt(alert->runAsync());
            ASSERT_TRUE(shown);
            // The alert has to be still waiting for an answer here; one already finished would
            // leave nothing on the page to measure.
            ASSERT_EQ(shown->getState(), IAsyncOperation::kStarted);

            const AlertLook look = HostDialogAlert::lookOf(content.getTheme());
            // Besides checking the texts, this gives back the filled shapes with their places. The
            // alert's buttons are looked for among them by color, since the test has no names to
            // ask the alert for.
            const std::vector<FitFill> fills = expectReadableTexts(content, page);
            std::vector<Rect> buttons;
            for (const FitFill& fill : fills)
                if (fill.color.argb == look.button.argb)
                    buttons.push_back(fill.rect);
            // The count guards the search by color: a missing button, or another shape filled in
            // the same color, makes it differ from three and ends the test before wrong rectangles
            // are compared.
            ASSERT_EQ(buttons.size(), 3u);
            for (size_t i = 0; i < buttons.size(); i++) {
                SCOPED_TRACE("button " + std::to_string(i + 1) + " " + fitDescribe(buttons[i]));
                EXPECT_EQ(buttons[i].intersected(page), buttons[i]) << "outside the window";
                expectTouchSized(buttons[i], "button");
                for (size_t k = i + 1; k < buttons.size(); k++)
                    EXPECT_TRUE(buttons[i].intersected(buttons[k]).isEmpty()) << "covers " << fitDescribe(buttons[k]);
            }
            // The title in bold above the message's lines, all in the panel above the buttons,
            // none over another, and every word of the dialog shown.
            Rect panel;
            // The last fill in the panel's color wins, so a shape of the page in that color, drawn
            // before the alert, does not stand in for the panel.
            for (const FitFill& fill : fills)
                if (fill.color.argb == look.panel.argb)
                    panel = fill.rect;
            ASSERT_FALSE(panel.isEmpty());
            // Drawn once more on a port of the test's own, because the fills from above do not
            // tell the texts, their fonts or their order.
            auto port = adopt(CreateRecordingPort(1));
            content.draw(*port, true);
            std::vector<Rect> lines;
            std::string words, titleWords;
            bool onPanel = false;  // the page's own texts go before the panel
            // The calls come in the order of drawing. Once the panel's round rectangle has been
            // met, onPanel stays true, and the texts after it in the look's text color are taken
            // as the message's.
            for (int32 i = 0; i < port->countCalls(); i++) {
                const GraphicsCall& call = *port->getCall(i);
                onPanel = onPanel || (call.kind == GraphicsCall::kFillRoundRect && call.color == look.panel);
                if (!onPanel || call.kind != GraphicsCall::kDrawString || !(call.color == look.text))
                    continue;
                Rect rect = call.rect;
                // A call's rectangle is relative to the origin in force when it was drawn. Adding
                // the origin gives window coordinates, in which the panel and the buttons are
                // known.
                rect.offset(call.origin.x, call.origin.y);
                const std::string text = MutableCString(call.text, Encoding::kUTF8).text();
                SCOPED_TRACE("\"" + text + "\" at " + fitDescribe(rect));
                EXPECT_EQ(rect.intersected(panel), rect) << "outside the panel " << fitDescribe(panel);
                // The text has to end above the top of each button, so one standing beside a
                // button fails even if the two do not overlap.
                for (const Rect& button : buttons)
                    EXPECT_LE(rect.bottom, button.top) << "beside or below the buttons";
                for (const Rect& line : lines)
                    EXPECT_TRUE(rect.intersected(line).isEmpty()) << "covers " << fitDescribe(line);
                // Added after the comparison with the earlier lines, or the line would be found to
                // cover itself. Bold marks the title's words and the rest are the message's, which
                // keeps the two texts apart for the comparison below.
                lines.push_back(rect);
                (call.font.style == Font::kBold ? titleWords : words) += text + " ";
            }
            // Wrapping puts line ends where the dialog's text has spaces or line breaks, so both
            // sides are compared without them: the lines "Save the" and "file" become
            // "Savethefile", as does "Save the file".
            auto joined = [](std::string text) {
                std::string out;
                for (char c : text)
                    if (c != ' ' && c != '\n')
                        out += c;
                return out;
            };
            // Equality asks for more than the readable check does: a line cut short with "…", a
            // lost word or lines in the wrong order would all fail here.
            EXPECT_EQ(joined(titleWords), joined(dialog.title));
            EXPECT_EQ(joined(words), joined(dialog.text));
            // The alert is ended while its host is still installed, and the host is taken away
            // after it.
            shown->cancel();
            SetAlertHost(nullptr);
        }
}

// A host page with four tracks, an insert in the slot inspector and the inspected channel's icon
// chooser: each lies inside the window, its buttons and cells are touch targets that do not
// cover each other, every category and button of the chooser can be reached, and the texts
// are readable in both schemes.
// A host page with four tracks and an equalizer of a long name in the slot inspector.
HostPageModel inspectorFitPage() {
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
    // Taken from the first strip once the list is filled. Its label, "Track 1", is the one the
    // chooser's heading is expected to show in "Icon of Track 1".
    model.inspectedPath = model.channels[0].path();
    model.inspectedLabel = model.channels[0].label;
    // The slot lies under ch1, the inspected channel. Its name is long so that narrow windows have
    // to cut it, and the test of the rows looks for this very name, for "Insert" and for the state
    // "on".
    model.slotInspector = {true, "mixer/channel/ch1/inserts/slot1", "Equalizer with a long name of its maker", "Insert",
                           "", true, true, true};
    return model;
}

// The inspected channel's icon chooser: six categories and eight icons, the second picked.
IconChooserModel inspectorFitChooser() {
    IconChooserModel chooser;
    chooser.available = true;
    chooser.categories = {"All", "Drums", "Keys", "Strings", "Voices", "Effects"};
    // The icons have titles but no images. Their order matters: "piano" is at index 2, and the
    // test of the rows looks for it in the control "icon 3".
    for (const char* title : {"kick", "snare", "piano", "organ", "violin", "choir", "delay", "reverb"})
        chooser.icons.push_back({title, nullptr});
    chooser.category = 0;
    // An index from 0, so the picked icon is "snare", which as a control is "icon 2".
    chooser.picked = 1;
    return chooser;
}

TEST(DialogFitTest, TheSlotInspectorAndTheIconChooserFitEverySize) {
    const HostPageModel model = inspectorFitPage();
    const IconChooserModel chooser = inspectorFitChooser();

    for (const FitSize& size : kFitSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Rect page{0, 0, size.width, size.height};
        for (bool chooserShown : {false, true})
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::string(chooserShown ? "the icon chooser" : "the slot inspector") + (dark ? " dark" : " light"));
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            // No component stands behind the page; what it shows comes from the model alone.
            content.showHostPage(model, nullptr);
            if (chooserShown)
                content.showIconChooser(chooser);
            const std::vector<std::string> parts =
                chooserShown ? std::vector<std::string>{"icon reset", "icon close"}
                             : std::vector<std::string>{"slot on", "slot remove", "slot close"};
            // Starts with the fixed buttons and, for the chooser, grows by its categories and
            // icons, so that the loop below compares buttons, categories and cells with one
            // another.
            std::vector<std::string> targets = parts;
            const Rect box = content.findControl(chooserShown ? "icon chooser" : "slot inspector");
            ASSERT_FALSE(box.isEmpty());
            EXPECT_EQ(box.intersected(page), box) << "outside the window " << fitDescribe(box);
            if (chooserShown) {
                for (size_t i = 0; i < chooser.categories.size(); i++)
                    targets.push_back("icon category " + std::to_string(i + 1));
                // Goes up to the number of icons or of cells, whichever is smaller: with eight
                // icons and room for six, "icon 1" to "icon 6" are looked for.
                for (size_t i = 0; i < chooser.icons.size() && i < size_t(PageLayout::countIconCells(page)); i++)
                    targets.push_back("icon " + std::to_string(i + 1));
                // With no cells the loop above would add no icon and the test would pass without
                // having looked at one.
                EXPECT_GE(PageLayout::countIconCells(page), 1);
            }
            for (size_t i = 0; i < targets.size(); i++) {
                const Rect a = content.findControl(targets[i]);
                SCOPED_TRACE(targets[i] + " " + fitDescribe(a));
                ASSERT_FALSE(a.isEmpty()) << "cannot be reached";
                // Measured against the box and not the window: the box was found to lie in the
                // window above, so a part inside it does too.
                EXPECT_EQ(a.intersected(box), a) << "outside its box " << fitDescribe(box);
                expectTouchSized(a, targets[i]);
                for (size_t k = i + 1; k < targets.size(); k++)
                    EXPECT_TRUE(a.intersected(content.findControl(targets[k])).isEmpty()) << "covers " << targets[k];
            }
            expectReadableTexts(content, page);
        }
    }
}

// The inspector's and the chooser's texts stand in the rows their forms give them: the slot's
// name, kind and state in the inspector's rows, the chooser's heading in its place, an icon's
// title under its image in its cell, and "No icons" where the icons would be.
TEST(DialogFitTest, TheInspectorsAndTheChoosersTextsStandInTheirFormsRows) {
    struct Case {
        const char* name;
        const char* box;  // the control drawn in
        const char* text;
        // A function and not a fixed rectangle, because the row depends on the window's size. The
        // inspector's rows are worked out from its box, the chooser's parts and the cell's from
        // the page.
        std::function<Rect(const Rect& page, const Rect& box)> row;  // in the box's coordinates
        bool noIcons = false;
    };
    const Case cases[] = {
        {"slot name", "slot inspector", "Equalizer with a long name of its maker",
         [](const Rect&, const Rect& box) { return PageLayout::slotInspectorRow(box, "name"); }},
        {"slot kind", "slot inspector", "Insert",
         [](const Rect&, const Rect& box) { return PageLayout::slotInspectorRow(box, "kind"); }},
        {"slot state", "slot inspector", "on",
         [](const Rect&, const Rect& box) { return PageLayout::slotInspectorRow(box, "state"); }},
        {"chooser heading", "icon chooser", "Icon of Track 1",
         [](const Rect& page, const Rect&) { return PageLayout::iconChooserPart(page, "heading"); }},
        {"an icon's title", "icon 3", "piano",
         [](const Rect& page, const Rect&) { return PageLayout::iconCellPart(page, "title"); }},
        {"no icons", "icon chooser", "No icons",
         [](const Rect& page, const Rect&) { return PageLayout::iconChooserPart(page, "no icons"); }, true},
    };
    for (const FitSize& size : kFitSizes)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + c.name);
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.showHostPage(inspectorFitPage(), nullptr);
            // Compared as strings, since two char pointers would compare addresses. The cases
            // outside the inspector, the cell "icon 3" among them, need the chooser opened first.
            if (std::string(c.box) != "slot inspector") {
                IconChooserModel chooser = inspectorFitChooser();
                if (c.noIcons)
                    chooser.icons.clear();
                content.showIconChooser(chooser);
            }
            const Rect box = content.findControl(c.box);
            ASSERT_FALSE(box.isEmpty());
            Rect row = c.row(page, box);
            ASSERT_FALSE(row.isEmpty());
            // The layout counts from the box's own corner. With a box at left 20, a row at left 12
            // stands at 32 in the window, which is what the drawn text is compared with.
            row.offset(box.left, box.top);
            EXPECT_EQ(row.intersected(box), row) << fitDescribe(row) << " outside " << fitDescribe(box);
            auto port = adopt(CreateRecordingPort(1));
            content.draw(*port, true);
            // Stays empty if the text is not drawn at all, and the comparison at the end then
            // fails, as the row is known not to be empty.
            Rect drawn;
            for (int32 i = 0; i < port->countCalls(); i++) {
                const GraphicsCall& call = *port->getCall(i);
                const std::string text = MutableCString(call.text, Encoding::kUTF8).text();
                // The "…" takes three bytes in UTF-8, so for "Equali…", nine bytes long, the first
                // six are compared with the start of the expected text. A lone "…" is not
                // accepted: with nothing before it, it would match any text.
                const std::string expected = c.text;
                // The text whole, or cut to fit with "…".
                const bool same = text == expected || (text.size() > 3 && text.compare(text.size() - 3, 3, "\xE2\x80\xA6") == 0 &&
                                                       expected.compare(0, text.size() - 3, text, 0, text.size() - 3) == 0);
                if (call.kind == GraphicsCall::kDrawString && same) {
                    drawn = call.rect;
                    drawn.offset(call.origin.x, call.origin.y);
                }
            }
            EXPECT_EQ(drawn, row) << "drawn at " << fitDescribe(drawn) << ", its row at " << fitDescribe(row);
        }
}

// The progress dialog over a page: a framework's with a long title and text, two bars and
// Cancel, and the host's without Cancel. Its parts lie in its panel inside the window, none
// over another, Cancel is a touch target, and the texts fit (or end in "…") and are readable.
TEST(DialogFitTest, TheProgressDialogFitsEverySizeInBothSchemes) {
    for (const FitSize& size : kFitSizes)
        for (bool dark : {true, false})
            for (bool hosts : {false, true}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light") +
                             (hosts ? " the host's" : " two bars"));
                const Rect page{0, 0, size.width, size.height};
                PageContent content(page, PageActions());
                content.setTheme(PageTheme::make(dark));
                HostPageModel model;
                model.title = "Evening Session at the Studio with a Long Name";
                fillGalleryHostPage(model);
                // Set in both runs, but only the host's run gives the model to HostProgress, whose
                // dialog follows it.
                model.progress = true;
                content.showHostPage(model, nullptr);
                auto host = adopt(new FitAlertHost(content.getRoot(), content.getTheme()));
                SetAlertHost(host.get());
                HostProgress hostProgress;
                AutoPtr<ProgressDialog> dialog;
                AutoPtr<IProgressNotify> sub;
                if (hosts) {
                    hostProgress.follow(model);
                    // The dialog belongs to hostProgress, so share takes a further reference to
                    // it, while adopt below takes over the one that comes with new.
                    dialog = share(hostProgress.getDialog());
                } else {
                    dialog = adopt(new ProgressDialog);
                    dialog->setTitle(String::fromASCII("Importing the presets of a library with a long name"));
                    dialog->setProgressText(
                        String::fromASCII("Step 3 of 12: Grand Piano Concert Hall Ambience Close Microphones.preset"));
                    dialog->updateProgress({0.4, 0});
                    dialog->beginProgress();
                    // The progress made under the dialog's own is what brings the second bar,
                    // which is why two bars are expected in this run and one in the host's.
                    sub = adopt(dialog->createSubProgress());
                    ASSERT_TRUE(sub);
                    sub->beginProgress();
                    sub->updateProgress({0.5, IProgressNotify::kIndeterminate});
                }
                ASSERT_TRUE(dialog);
                ASSERT_TRUE(dialog->isShown());
                EXPECT_EQ(dialog->countBars(), hosts ? 1 : 2);

                const Rect panel = dialog->findPart("panel");
                ASSERT_FALSE(panel.isEmpty());
                EXPECT_EQ(panel.intersected(page), panel) << "outside the window " << fitDescribe(panel);
                // The parts both dialogs have. The second bar and Cancel join the list for the
                // framework's dialog alone, and the host's is checked further down to have no
                // Cancel.
                std::vector<std::string> parts = {"title", "text", "bar"};
                if (!hosts)
                    parts.insert(parts.end(), {"second bar", "cancel"});
                for (size_t i = 0; i < parts.size(); i++) {
                    const Rect a = dialog->findPart(parts[i]);
                    SCOPED_TRACE(parts[i] + " " + fitDescribe(a));
                    ASSERT_FALSE(a.isEmpty());
                    EXPECT_EQ(a.intersected(panel), a) << "outside the panel " << fitDescribe(panel);
                    for (size_t k = i + 1; k < parts.size(); k++)
                        EXPECT_TRUE(a.intersected(dialog->findPart(parts[k])).isEmpty()) << "covers " << parts[k];
                }
                if (!hosts)
                    expectTouchSized(dialog->findPart("cancel"), "cancel");
                else
                    EXPECT_TRUE(dialog->findPart("cancel").isEmpty());
                expectReadableTexts(content, page);
                // Taken down from the inside out: the sub-progress is let go first, then the
                // dialogs are ended, and the alert host goes last, while the content they were
                // shown over still exists.
                sub = nullptr;
                hostProgress.takeAway();
                if (dialog)
                    dialog->endProgress();
                SetAlertHost(nullptr);
            }
}

}  // namespace dialog_fit_test
