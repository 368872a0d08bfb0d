// The gallery's pages.
#include "tessaly/window/gallery.h"
#include "tessaly/window/contentscale.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/progressdialog.h"
#include "tessaly/window/storepresetsheet.h"

#include "quorix/demo/dawdemo.h"
#include "quorix/component/component.h"
#include "quorix/discovery/controlpanel.h"
#include "quorix/music/lyrics.h"
#include "quorix/object/url.h"
#include "quorix/system/system.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/views/scale/pitchscale.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/show/lyricsregionlist.h"
#include "tessaly/views/lyrics/lyricsmodel.h"

#include "windowpages.h"

#include <algorithm>

namespace Quorix {

namespace {

// Only the code and the message are set; a caller that knows the file adds it to the error
// afterwards, as renderGalleryPage does. With a null error nothing is reported, so callers still
// signal failure through their own return value.
void fail(Error* error, Error::Code code, const std::string& message) {
    if (!error)
        return;
    error->code = code;
    error->message = String::fromUTF8(message.c_str());
}

}  // namespace

// Every value is fixed, so the page looks the same on each run. The three hosts carry three
// different sync states, and the error is a line of its own that belongs to none of them. Each
// call builds a new model that the caller may change.
StartPageModel makeGalleryStartPage() {
    StartPageModel page;
    page.hasList = true;
    page.hosts = {
        {"Tessaly", "6.1.2 Linux", "studio-a (192.168.1.20)", kSyncNone},
        {"Tessaly", "5.0 Win", "stage-left (192.168.1.31)", kSyncPending},
        {"Tessaly", "4.1 macOS", "192.168.1.44", kSyncCompleted},
    };
    page.error = "lost host Tessaly 5.2 at 192.168.1.50: it left the network or stopped answering";
    return page;
}

// Fills the gaps in a model read from a component: a value that is already there stays, and only
// what is empty gets a sample. The view flags further down are the exception. showDemoHost calls
// it before the page's own change, which therefore has the last word.
void fillGalleryHostPage(HostPageModel& page) {
    if (page.signatureNumerator.empty())
        page.signatureNumerator = "4";
    if (page.signatureDenominator.empty())
        page.signatureDenominator = "4";
    if (page.connection.empty())
        page.connection = "connected";
    // The two positions go together: an empty primary replaces both. They name the same moment,
    // since bar 3 begins after two bars of 4/4, which is 8 beats, and 8 beats at 120 bpm last 4
    // seconds.
    if (page.primaryPosition.empty()) {
        page.primaryPosition = "3.1.1.000";
        page.secondaryPosition = "00:00:04.000";
    }
    // The demo song's markers at 120 bpm in 4/4.
    if (page.markers.empty())
        page.markers = {{"1.1.1", "Start"}, {"61.1.1", "#2"}, {"121.1.1", "#3"}, {"151.1.1", "End"}};
    // Set whatever the component offers, so that the controls behind these flags are part of the
    // page.
    page.hasMixerViews = page.hasViewModes = page.hasInspector = true;
    // The inspector is given the second channel, so the size is checked before index 1 is read.
    // With fewer than two channels the path stays empty.
    if (page.inspectedPath.empty() && page.channels.size() >= 2) {
        page.inspectedPath = page.channels[1].path();
        page.inspectedLabel = page.channels[1].label;
    }
}

// The demo song's lyrics (one event a line, four quarter notes apart) at a fixed position.
class GalleryLyricsSource : public Tessaly::LyricsSource {
public:
    // Copies the events of the demo's lyrics resource into a list of its own and builds the
    // regions on it. If the file cannot be loaded, lyrics is null, the loop does not run and the
    // regions are built on an empty list.
    explicit GalleryLyricsSource(double quarters) : position(context.get(), TimeFormats::kMusical, quarters) {
        auto lyrics = adopt(loadLyricsTextFile(ResourceUrl(String::fromASCII(DAWDemoComponent::kLyricsResource))));
        auto list = adopt(new LyricsEventList);
        // Clones are added instead of the loaded events, so the walk through the loaded collection
        // is not disturbed by putting its events into a second list.
        for (LyricsEvent* e = lyrics ? lyrics->getFirstEvent() : nullptr; e; e = LyricsEventCollection::nextEvent(e))
            list->addEvent(static_cast<LyricsEvent*>(e->clone()));
        regions = adopt(new Tessaly::DAWLyricsregionList(context.get(), list.get()));
        // The region counts in musical time, the format the position is built with, so that the
        // two can be compared in quarter notes.
        regions->getRegion()->setTimeFormat(TimeFormats::kMusical);
    }
    // The pointer is borrowed: the regions belong to this source and go with it.
    IEventRegionSource* getRegions() override { return regions.get(); }
    MediaTimeContext* getTimeContext() override { return context.get(); }
    const MediaTime& getPosition() override { return position; }
    // Does nothing, so a click on a line cannot move the picture away from its fixed position.
    void locate(const MediaTime&) override {}
    // Loop start and loop end are both the position, which makes a loop of no length.
    const MediaTime& getLoopStart() override { return position; }
    const MediaTime& getLoopEnd() override { return position; }

private:
    // Must stay declared before position and regions: members are initialised in the order of
    // their declaration, and both are built from this context.
    AutoPtr<MediaTimeContext> context = adopt(new MediaTimeContext);
    MediaTime position;
    AutoPtr<Tessaly::DAWLyricsregionList> regions;
};

// The options dialog's pages and rows of the gallery: one row of every kind, titles as a
// person reads them, some long.
namespace {

struct GalleryOptionsPage {
    std::string tab;
    std::vector<OptionsDialogRow> rows;
};

// An options model held in memory. The setters change the rows of the selected page and nothing
// else, so changes last as long as the object and reach no real setting.
class GalleryOptionsRun : public OptionsDialogModel {
public:
    GalleryOptionsRun() {
        // Builds one row; the arguments left out mean off, at position 0 and changeable. A
        // toggle's state is given twice, as the text "1" or "0" and as the flag, and the two must
        // agree, as setToggle keeps them.
        auto row = [](const char* title, const char* value, OptionsRowKind kind, bool on = false, float position = 0.f,
                      bool fixed = false) {
            OptionsDialogRow made;
            made.title = title;
            made.value = value;
            made.kind = kind;
            made.on = on;
            made.position = position;
            made.fixed = fixed;
            return made;
        };
        // There must be at least one page, since selected starts at 0 and is used as an index
        // without a check. The last row of the first page is fixed, so changeable refuses it and
        // it shows how a locked row looks.
        pages = {
            {"Auto Save",
             {row("Save automatically", "1", OptionsRowKind::kToggle, true),
              row("Save every", "5 minutes", OptionsRowKind::kChoice),
              row("Versions kept of every session saved automatically", "8", OptionsRowKind::kRange, false, 0.4f),
              row("Content location", "/home/musician/Music/Tessaly Remote/Sessions and Backups",
                  OptionsRowKind::kText),
              row("Choose the content location", "", OptionsRowKind::kChooseFolder),
              row("Scale with the display", "0", OptionsRowKind::kToggle, false, 0.f, true)}},
            {"Content Location", {row("Location", "/home/musician/Music", OptionsRowKind::kText)}},
            {"User Interface", {row("Slider mode", "Touch", OptionsRowKind::kChoice)}},
            {"Display Scaling", {row("Scale with the display", "1", OptionsRowKind::kToggle, true)}},
            {"Graphics", {row("Hardware acceleration", "0", OptionsRowKind::kToggle)}},
            {"Language", {row("Language", "English", OptionsRowKind::kChoice)}},
            {"Command Scheme", {row("Scheme", "Standard", OptionsRowKind::kChoice)}},
            {"Keyboard Shortcuts", {row("Transport/Start", "Space", OptionsRowKind::kText)}},
            {"Colors",
             {row("Hue", "0", OptionsRowKind::kRange, false, 0.5f), row("Luminance", "20", OptionsRowKind::kRange, false, 0.2f),
              row("Light Mode", "0", OptionsRowKind::kToggle)}},
        };
    }
    int32 countPages() const override { return int32(pages.size()); }
    std::string getTabTitle(int32 index) const override {
        // An index outside the pages gives an empty title, not an error.
        return index >= 0 && index < countPages() ? pages[size_t(index)].tab : std::string();
    }
    int32 getSelected() const override { return selected; }
    void select(int32 index) override {
        // An index out of range is ignored and the old selection stays. getRows and changeable
        // rely on this, as they index the pages with selected directly.
        if (index >= 0 && index < countPages())
            selected = index;
    }
    // Returns a copy, so after a setter the caller has to ask again to see the change.
    std::vector<OptionsDialogRow> getRows() const override { return pages[size_t(selected)].rows; }
    void setToggle(int32 index, bool on) override {
        if (OptionsDialogRow* row = changeable(index, OptionsRowKind::kToggle)) {
            row->on = on;
            // The text follows the flag, so that a row reads the same whichever of the two is
            // looked at.
            row->value = on ? "1" : "0";
        }
    }
    void stepChoice(int32, int32) override {}
    void stepRange(int32 index, int32 step) override {
        // One step is a tenth of the range, and the result is held between 0 and 1. From 0.4 two
        // steps up give 0.6, while seven steps up would give 1.1 and stop at 1.
        if (OptionsDialogRow* row = changeable(index, OptionsRowKind::kRange))
            row->position = std::clamp(row->position + 0.1f * float(step), 0.f, 1.f);
    }
    void chooseFolder(int32) override {}
    OptionsTextError setText(int32 index, const std::string& text) override {
        OptionsDialogRow* row = changeable(index, OptionsRowKind::kText);
        // This one answer covers an index out of range, a fixed row and a row of another kind,
        // because changeable returns null for all three. On the first page index 2 is a range, so
        // setting its text ends here.
        if (!row)
            return {OptionsTextError::kNoRow, "no such row"};
        // Empty text and relative paths are refused before the row is touched, so it keeps its old
        // value.
        if (text.empty() || text[0] != '/')
            return {OptionsTextError::kBadValue, "a location is a folder's full path, starting with \"/\""};
        row->value = text;
        return {};
    }
    // There is nothing to apply, because the setters have already changed the rows; apply and
    // close are empty for the same reason.
    bool canApply() const override { return false; }
    void apply() override {}
    void close() override {}

private:
    std::vector<GalleryOptionsPage> pages;
    int32 selected = 0;

    // The gate for the setters: returns the row of the selected page, or null when it may not be
    // changed in this way. The index is tested first because the later conditions subscript with
    // it. The pointer stays good because the rows are not added to or removed after the
    // constructor.
    OptionsDialogRow* changeable(int32 index, OptionsRowKind kind) {
        std::vector<OptionsDialogRow>& rows = pages[size_t(selected)].rows;
        if (index < 0 || index >= int32(rows.size()) || rows[size_t(index)].fixed || rows[size_t(index)].kind != kind)
            return nullptr;
        return &rows[size_t(index)];
    }
};

// The page's root as the alert host while the gallery draws an alert over it, in the window's look.
class GalleryAlertHost : public Unknown, public IAlertHost, public IAlertLook {
public:
    // The root is kept by reference and must outlive this host; the theme is copied, so a later
    // change of the page's theme does not reach it.
    GalleryAlertHost(IView& root, const PageTheme& theme) : root(root), theme(theme) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    IView* getAlertParent() override { return &root; }
    // Refuses to run a modal loop, which would hold up the staging; the stages start their alerts
    // with runAsync instead.
    bool runModal(IAsyncOperation&) override { return false; }
    void getAlertLook(AlertLook& look) override { look = HostDialogAlert::lookOf(theme); }

private:
    IView& root;
    PageTheme theme;
};

// Answers for the alert host and its look, and leaves every other interface to Unknown.
tresult GalleryAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

// Each call makes a new run, so changes made in one dialog do not show up in the next.
// OptionsWindowPage hands this function to the sheet as its model factory.
std::unique_ptr<OptionsDialogModel> makeGalleryOptions() {
    return std::make_unique<GalleryOptionsRun>();
}

// The title and text are long on purpose of layout, to show how they wrap or shorten. The order of
// the buttons counts: AlertWindowPage passes indexes 0, 1 and 2 on as the alert's three buttons.
HostDialog makeGalleryDialog() {
    HostDialog dialog;
    dialog.active = true;
    dialog.title = "Save changes to \"Evening Session at the Studio on the Hill\"?";
    dialog.text = "The session has changes that were not saved. They are lost when it closes without saving them first.";
    dialog.buttons[0] = "Save";
    dialog.buttons[1] = "Don't Save";
    dialog.buttons[2] = "Cancel";
    return dialog;
}

// The show page: the second of three songs, 75 s into the song, its sections and chords, the
// song's arranger and markers, the lyrics, three players and the patches of the first.
ShowPageData makeGalleryShowPage() {
    using namespace Tessaly;
    // The times below are seconds from the start of the whole set, not of a song, except for the
    // item and remaining times. The values are typed in by hand and depend on each other, so a
    // changed song length has to be carried through items, sections, arranger, chords and markers.
    ShowPageData data;
    ShowPageModel& page = data.page;
    page.present = true;
    page.items = {{1, "Opener", 0, 60, false, 0, Color(0xD0, 0x60, 0x40)},
                  {2, "Second Song", 60, 180, true, 0, Color(0x40, 0x90, 0xD0)},
                  {3, "Closer", 180, 300, false, 0, Color(0x60, 0xB0, 0x60)}};
    page.sections = {{1, "Intro", 60, 80, false, false, false, 0, 0, Color(0x3A, 0x5B, 0xA0)},
                     {2, "Verse", 80, 110, true, false, false, 0, 0, Color(0xE0, 0xB0, 0x40)},
                     {3, "Chorus", 110, 140, false, true, true, 3, 2, Color(0xC0, 0x40, 0x60)},
                     {4, "Solo", 140, 160, false, false, false, 4, 0, Color(0x50, 0x50, 0x58)},
                     {5, "Outro", 160, 180, false, false, false, 1, 0, Color(0x40, 0xA0, 0x80)}};
    page.players = {{1, "Keys", "Rhodes", {"Grand", "Rhodes", "Organ", "Strings", "Pad"}},
                    {2, "Bass", "Finger", {"Finger", "Pick"}},
                    {3, "Pads", "Warm", {"Warm"}}};
    // The macro controls the tab "Macros" shows.
    page.macros = {{1, "float-1", "Drive", "42 %", 0.42f},
                   {2, "float-2", "Reverb send", "-12.0 dB", 0.6f},
                   {3, "float-3", "Filter cutoff of the pad layer", "2.4 kHz", 0.75f},
                   {4, "float-4", "", "Off", 0.f}};
    // Each holds a time, the item's length and their quotient: 15 of 120 s is 0.125, and the 105 s
    // left are 0.875. The two fractions add up to 1 and must be changed together.
    page.itemTime = {15., 120., 0.125f};
    page.remainingTime = {105., 120., 0.875f};
    // Taken from the item itself, so the items have to be filled in before this line.
    data.title = formatSetListRow(page.items[1]);
    data.chord = "Cm7";
    data.time = "item " + formatShowTime(15.) + " of " + formatShowTime(120.);
    data.currentPatch = 1;
    data.position = 85.0;
    data.songEnd = 300.0;
    // The loop covers the Chorus section, from 110 to 140 s.
    data.loopStart = 110.0;
    data.loopEnd = 140.0;
    data.loopActive = true;
    // The name is read as UTF-8 because some chord names below hold characters outside ASCII.
    const auto block = [](double start, double end, Color color, const char* name) {
        return OverviewBlock{start, end, color, String::fromUTF8(name), 0};
    };
    // The blocks join end to end from 0 to the song end at 300 s. Their colors repeat those of the
    // items and sections of the same name, so a color has to be changed in both places.
    data.arranger = {block(0, 60, Color(0xD0, 0x60, 0x40), "Opener"), block(60, 80, Color(0x3A, 0x5B, 0xA0), "Intro"),
                     block(80, 110, Color(0xE0, 0xB0, 0x40), "Verse"), block(110, 140, Color(0xC0, 0x40, 0x60), "Chorus"),
                     block(140, 180, Color(0x40, 0xA0, 0x80), "Outro"), block(180, 300, Color(0x60, 0xB0, 0x60), "Closer")};
    data.chords = {block(60, 80, Color(0x55, 0x55, 0x66), "Cm7"), block(80, 95, Color(0x66, 0x66, 0x77), "F"),
                   block(95, 110, Color(0x55, 0x55, 0x66), "B\xE2\x99\xAD"), block(110, 140, Color(0x66, 0x66, 0x77), "E\xE2\x99\xADmaj7")};
    // The two named markers stand where the second and third songs begin, at 60 and 180 s; the
    // unnamed ones stand at 0 and at the song end.
    data.markers = {{0.0, fourCC("MSta"), String()},
                    {60.0, fourCC("Mark"), String::fromASCII("Song 2")},
                    {180.0, fourCC("Mark"), String::fromASCII("Song 3")},
                    {300.0, fourCC("MEnd"), String()}};
    // The demo song's lyrics, its sixth line at the position.
    data.lyrics = adopt(new GalleryLyricsSource(21.0));
    return data;
}

// Shows a page on a real client component, for the stages that need its music input or commands.
// The stage keeps the client, since the page goes on using it and finish has to terminate it.
void GalleryStage::showClientHost() {
    client = adopt(new Tessaly::DAWClientComponent);
    client->initialize(nullptr);
    // Delivers the signals posted during initialize, so that readHostPage sees the client in its
    // settled state.
    GetSignalHandler()->flush();
    HostPageModel host = readHostPage(*client, nullptr);
    host.title = "Evening Session";
    content.showHostPage(host, client.get());
}

// Reads the demo's page, fills its gaps, lets change adjust the model and only then shows it. A
// stage therefore sets its special state through change, and the page is built once, with that
// state in it.
void GalleryStage::showDemoHost(const std::function<void(HostPageModel&)>& change) {
    demo = adopt(new DAWDemoComponent);
    // Its tree is the page's panel: the faders travel along its volumes' curves.
    HostPageModel model = readHostPage(*demo, nullptr);
    fillGalleryHostPage(model);
    // An empty function is allowed and means the plain page, as HostWindowPage uses it.
    if (change)
        change(model);
    content.showHostPage(model, demo.get());
    // What building the tree posted goes before the tree.
    GetSignalHandler()->flush();
}

// Takes down what a stage put up. Each block tests for its own piece, so one function serves all
// pages. It has to run while the content and the alert host still exist, which is why stagePage
// calls it before its locals go.
void GalleryStage::finish() {
    if (client) {
        // The order matters: the command sheet was opened on the client, and the keyboard page
        // leaves a key pressed, so the sheet is closed and the keys are released while the client
        // still works. Terminate comes after both.
        sheet.close();
        if (Tessaly::MusicInputComponent* input = client->getMusicInput())
            input->releaseAllKeys();
        client->terminate();
        // Delivers what terminate posted while the stage still holds the client.
        GetSignalHandler()->flush();
    }
    if (alertShown) {
        alertShown->cancel();
        // The alert host is a local object of stagePage, so it is deregistered here before it is
        // destroyed; the blocks below do the same for their dialogs.
        SetAlertHost(nullptr);
    }
    if (hostProgress.getDialog()) {
        hostProgress.takeAway();
        SetAlertHost(nullptr);
    }
    if (storeDialog && storeDialog->sheet->isShown()) {
        storeDialog->sheet->takeAway();
        SetAlertHost(nullptr);
    }
}

void StartWindowPage::stage(GalleryStage& stage) {
    stage.content.showStartPage(makeGalleryStartPage());
}

void HostWindowPage::stage(GalleryStage& stage) {
    stage.showDemoHost();
}

void MixerViewsWindowPage::stage(GalleryStage& stage) {
    // The sends view, each channel sending to a reverb and a delay.
    stage.showDemoHost([](HostPageModel& page) {
        page.viewMode = kSendsMode;
        // The two sends are added after the slots a strip already has. Each path is built from the
        // strip's own, ending in "/sends/Reverb Plate" or "/sends/Delay", so the slots of
        // different channels stay distinct.
        for (ChannelStrip& strip : page.channels)
            for (const char* send : {"Reverb Plate", "Delay"})
                strip.slots.push_back({strip.path() + "/sends/" + send, send, "-6.0 dB", true, false, 0.5f});
    });
}

// The host page comes first, because the sheet lies over it.
void MarkersWindowPage::stage(GalleryStage& stage) {
    stage.showDemoHost();
    stage.content.showMarkersSheet(true);
}

// Uses the client and not the demo host, because the keyboard belongs to the client's music input.
// The key pressed here stays down while the page is looked at, until finish releases it.
void KeyboardWindowPage::stage(GalleryStage& stage) {
    stage.showClientHost();
    stage.content.showKeyboardPage(readKeyboardPage(*stage.client));
    // Middle C held: a pressed key.
    if (Tessaly::MusicInputComponent* input = stage.client->getMusicInput())
        input->getKeyboard().pressKey(60);
}

void CommandBarWindowPage::stage(GalleryStage& stage) {
    stage.showClientHost();
    const Rect page = stage.content.getPageRect();
    stage.sheet.open(stage.client.get(), stage.content.getRoot(), PageLayout::commandSheet(page), stage.content.getTheme());
    // Delivers what opening the sheet posted, so that the page is complete when it is inspected or
    // drawn.
    GetSignalHandler()->flush();
}

void LyricsWindowPage::stage(GalleryStage& stage) {
    // The sixth line of the demo song being sung.
    stage.showDemoHost();
    // The lines are 4 quarters apart, so the sixth begins at quarter 20, and 21 lies one quarter
    // into it.
    auto source = adopt(new GalleryLyricsSource(21.0));
    // The title comes from the host model, so showDemoHost has to run before this.
    stage.content.showLyricsSource(source.get(), stage.content.getHostModel().title, false, 36);
    GetSignalHandler()->flush();
    // Comes after the flush, once the signals posted by showing the source have been delivered.
    stage.content.followLyrics();
}

void ShowWindowPage::stage(GalleryStage& stage) {
    // The show page over the demo host's page.
    stage.showDemoHost();
    stage.content.showShowPage(makeGalleryShowPage());
    GetSignalHandler()->flush();  // the lyrics' line comes into view
}

void OptionsWindowPage::stage(GalleryStage& stage) {
    stage.content.showStartPage(makeGalleryStartPage());
    // The factory is set before open, so that the sheet shows the gallery's rows when it opens.
    stage.optionsSheet.setModelFactory(&makeGalleryOptions);
    stage.optionsSheet.open(stage.content.getRoot(), stage.content.getPageRect(), stage.content.getTheme());
}

void AlertWindowPage::stage(GalleryStage& stage) {
    stage.showDemoHost();
    // Registered before the alert is made and run, so that it appears over the page's root and in
    // the window's look.
    SetAlertHost(stage.alertHost);
    void* made = nullptr;
    // Both the result and the pointer are checked; if either fails, the page stays without an
    // alert.
    if (GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &made) == kResultOk && made) {
        auto alert = adopt(static_cast<IAlert*>(made));
        const HostDialog dialog = makeGalleryDialog();
        alert->setMessage(HostDialogAlert::alertText(dialog), IAlert::kInformation);
        alert->setButtons(textOf(dialog.buttons[0]), textOf(dialog.buttons[1]), textOf(dialog.buttons[2]));
        // The stage keeps the running operation, not the alert, because finish needs it to cancel.
        stage.alertShown = adopt(alert->runAsync());
    }
}

void ProgressWindowPage::stage(GalleryStage& stage) {
    // The host's long operation: its progress dialog over the page.
    stage.showDemoHost([](HostPageModel& page) { page.progress = true; });
    SetAlertHost(stage.alertHost);
    // Follows the model the content holds, in which the change above has already set progress, so
    // the host page has to be shown first.
    stage.hostProgress.follow(stage.content.getHostModel());
}

void StorePresetWindowPage::stage(GalleryStage& stage) {
    stage.content.showStartPage(makeGalleryStartPage());
    SetAlertHost(stage.alertHost);
    stage.storeDialog = std::make_unique<GalleryStoreDialog>();
    stage.storeDialog->sheet->show();
}

void PresetMenuWindowPage::stage(GalleryStage& stage) {
    stage.content.showStartPage(makeGalleryStartPage());
    const Rect page = stage.content.getPageRect();
    const AlertLook look = HostDialogAlert::lookOf(stage.content.getTheme());
    // Runs after this function has returned, when drawGalleryPage has painted the content, so the
    // page rectangle and the look are captured by value. The menu is made anew at each drawing,
    // and a null menu draws nothing.
    stage.drawOver = [page, look](IGraphicsPort& port) {
        if (AutoPtr<IMenu> menu = makeGalleryPresetMenu())
            drawPresetMenu(port, *menu, {0, PageLayout::kBarHeight, page.right, page.bottom}, look);
    };
}

// Built like the alert page, but with a warning and without setting buttons of its own.
void ImportSummaryWindowPage::stage(GalleryStage& stage) {
    stage.content.showStartPage(makeGalleryStartPage());
    SetAlertHost(stage.alertHost);
    if (auto alert = createPlugInInstance<IAlert>(kAlertClass)) {
        alert->setMessage(makeGalleryImportSummary(), IAlert::kWarning);
        stage.alertShown = adopt(alert->runAsync());
    }
}

namespace {

// Returns true when the name is not registered, so callers leave on true. The message lists the
// known names: with only "files" and "host" registered it would end in "(pages: files, host)".
bool unknownGalleryPage(const PageRegistry& pages, const std::string& name, Error* error) {
    if (pages.contains(name))
        return false;
    std::string names;
    // The separator goes before each name but the first, which finds names still empty.
    for (const std::string& known : pages.getNames())
        names += (names.empty() ? "" : ", ") + known;
    fail(error, Error::kCannotOpen, "no page \"" + name + "\" (pages: " + names + ")");
    return true;
}

}  // namespace

namespace {

// The page staged, looked at through inspect (with what the stage draws over the content) and
// taken down.
bool stagePage(const GalleryOptions& options, const std::function<void(PageContent&, GalleryStage&)>& inspect,
               Error* error) {
    // Shared, because the content gets the same registry that the page is made from.
    auto pages = std::make_shared<const PageRegistry>(makeWindowPages());
    if (unknownGalleryPage(*pages, options.page, error))
        return false;
    // Declared before the content and the stage, so it is destroyed after them. A page may own
    // what it staged, such as the folder of the Files page, and has to keep it until the
    // inspection is over.
    std::unique_ptr<WindowPage> page = pages->make(options.page);
    PageMeterBitmaps meterBitmaps;
    PageContent content({0, 0, options.width, options.height}, PageActions(), pages);
    // Set before staging, because the alert host copies the theme when it is made and several
    // stages read it to style their sheets.
    content.setTheme(PageTheme::make(options.dark));
    setPageContentScale(content.getRoot(), options.scale);
    auto alertHost = adopt(new GalleryAlertHost(content.getRoot(), content.getTheme()));
    GalleryStage stage(options, content);
    // The stage gets a plain pointer; the local alertHost keeps the object alive until the
    // function ends.
    stage.alertHost = alertHost.get();
    page->stage(stage);
    if (inspect)
        inspect(content, stage);
    stage.finish();
    return true;
}

}  // namespace

// Gives the inspector the content alone. What a stage would draw over it, such as the preset menu,
// is not part of this view; drawGalleryPage handles that.
bool stageGalleryPage(const GalleryOptions& options, const std::function<void(PageContent& content)>& inspect,
                      Error* error) {
    return stagePage(
        options,
        [&inspect](PageContent& content, GalleryStage&) {
            if (inspect)
                inspect(content);
        },
        error);
}

AutoPtr<IImagePort> drawGalleryPage(const GalleryOptions& options, Error* error) {
    // Checked here as well as in stagePage, so that a wrong name returns null instead of an image
    // with nothing drawn on it.
    if (unknownGalleryPage(makeWindowPages(), options.page, error))
        return {};
    auto port = adopt(CreateCairoImagePort(options.width, options.height, options.scale));
    if (!port) {
        fail(error, Error::kTooLarge,
             "a page of " + std::to_string(options.width) + " x " + std::to_string(options.height) +
                 " at the scale " + std::to_string(options.scale) + " cannot be drawn (1 to 16384 pixels a side)");
        return {};
    }
    // The result can be ignored: stagePage returns false only for an unknown name, which was ruled
    // out above.
    stagePage(
        options,
        [&port](PageContent& content, GalleryStage& stage) {
            // The content is painted first, so that the stage's drawing ends up on top.
            content.draw(*port, true);
            if (stage.drawOver)
                stage.drawOver(*port);
        },
        error);
    return port;
}

bool renderGalleryPage(const GalleryOptions& options, const std::string& path, Error* error) {
    AutoPtr<IImagePort> port = drawGalleryPage(options, error);
    // drawGalleryPage has already filled in the error, so it is passed on unchanged.
    if (!port)
        return false;
    MutableCString reason;
    if (!port->writePNG(path.c_str(), reason)) {
        fail(error, Error::kCannotWrite, "cannot write " + path + ": " + reason.text());
        // Set after fail, which does not touch the file, and guarded because error may be null.
        if (error)
            error->file = String::fromUTF8(path.c_str());
        return false;
    }
    return true;
}

}  // namespace Quorix
