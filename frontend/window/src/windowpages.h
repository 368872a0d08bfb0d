// The window's page classes (registered by makeWindowPages) and the gallery's stage they show
// themselves on.
#pragma once

#include <functional>
#include <memory>

#include "quorix/gui/alert.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/pageregistry.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/progressdialog.h"
#include "tessaly/window/storepresetsheet.h"

namespace Quorix {

class DAWDemoComponent;

// What the gallery draws a page with: the window's content at the gallery's size and theme, and
// the client parts a page asks for (made on demand, taken down by the gallery after drawing).
struct GalleryStage {
    GalleryStage(const GalleryOptions& options, PageContent& content) : options(options), content(content) {}

    const GalleryOptions& options;
    PageContent& content;
    AutoPtr<Tessaly::DAWClientComponent> client;  // a DAW client that no host answered yet
    AutoPtr<DAWDemoComponent> demo;               // the demo host shown
    CommandBarSheet sheet;
    OptionsSheet optionsSheet;
    AutoPtr<IAsyncOperation> alertShown;
    HostProgress hostProgress;
    IAlertHost* alertHost = nullptr;  // the page's root as the alert host, in the window's look
    std::unique_ptr<GalleryStoreDialog> storeDialog;   // the presets' store dialog shown
    std::function<void(IGraphicsPort&)> drawOver;      // drawn over the page (a menu)

    // The host page of a DAW client that no host answered yet (its music input, its built-in
    // command bar), titled "Evening Session".
    void showClientHost();
    // The demo host's first channel page, as fillGalleryHostPage completes it; change adjusts
    // the page's values before it is shown.
    void showDemoHost(const std::function<void(HostPageModel&)>& change = nullptr);
    // Takes down what the page opened (after drawing).
    void finish();
};

// The start page: the program's name, the listed hosts, the error line, "Options", "Demo" and
// "Rescan" ("Window/StartPage").
class StartWindowPage : public WindowPage {
public:
    const char* getName() const override { return "start"; }
    const char* getForm(const Rect&) const override { return "Window/StartPage"; }
    void build(PageContent& content) override;
    void stage(GalleryStage& stage) override;
};

// An opened host: the title bar, the transport, the mixer's strips and the markers
// ("Window/HostPage", upright "Window/HostPage.Portrait").
class HostWindowPage : public WindowPage {
public:
    const char* getName() const override { return "host"; }
    const char* getForm(const Rect& page) const override;
    void build(PageContent& content) override;
    void stage(GalleryStage& stage) override;
};

// The host page in a view mode with slots: each strip's section of slot rows above a shorter
// fader, the sends as small faders (the strips' form "Window/Strip").
class MixerViewsWindowPage : public HostWindowPage {
public:
    const char* getName() const override { return "mixer"; }
    void stage(GalleryStage& stage) override;
};

// The upright host page's markers as a sheet over its strips ("Window/MarkersSheet").
class MarkersWindowPage : public HostWindowPage {
public:
    const char* getName() const override { return "markers"; }
    void stage(GalleryStage& stage) override;
};

// The keyboard page in place of the mixer ("Window/KeyboardPage").
class KeyboardWindowPage : public WindowPage {
public:
    const char* getName() const override { return "keyboard"; }
    const char* getForm(const Rect&) const override { return "Window/KeyboardPage"; }
    void build(PageContent& content) override;
    void stage(GalleryStage& stage) override;

private:
    AutoPtr<IVisualStyle> style;  // of the keys, while the page shows
};

// The lyrics page in place of the mixer ("Window/LyricsPage").
class LyricsWindowPage : public WindowPage {
public:
    const char* getName() const override { return "lyrics"; }
    const char* getForm(const Rect&) const override { return "Window/LyricsPage"; }
    void build(PageContent& content) override;
    void stage(GalleryStage& stage) override;
};

// The show page in place of the mixer ("Window/ShowPage").
class ShowWindowPage : public WindowPage {
public:
    const char* getName() const override { return "show"; }
    const char* getForm(const Rect&) const override { return "Window/ShowPage"; }
    void build(PageContent& content) override;
    void stage(GalleryStage& stage) override;
};

// A sheet or dialog over the page under it: the content lays out that page, the sheet itself
// opens over it.
class OverWindowPage : public WindowPage {
public:
    bool isContentPage() const override { return false; }
    void build(PageContent&) override {}
};

// The host's command bar as a sheet under the title bar ("Window/CommandBar").
class CommandBarWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "commands"; }
    const char* getForm(const Rect&) const override { return "Window/CommandBar"; }
    void stage(GalleryStage& stage) override;
};

// The options dialog over the start page ("Window/Options").
class OptionsWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "options"; }
    const char* getForm(const Rect&) const override { return "Window/Options"; }
    void stage(GalleryStage& stage) override;
};

// The host's dialog as an alert over the host page ("Window/Alert").
class AlertWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "alert"; }
    const char* getForm(const Rect&) const override { return "Window/Alert"; }
    void stage(GalleryStage& stage) override;
};

// The progress dialog of the host's long operation over the host page ("Window/Progress").
class ProgressWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "progress"; }
    const char* getForm(const Rect&) const override { return "Window/Progress"; }
    void stage(GalleryStage& stage) override;
};

// The presets' store dialog over the start page ("Window/StorePresetDialog").
class StorePresetWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "storepreset"; }
    const char* getForm(const Rect&) const override { return "Window/StorePresetDialog"; }
    void stage(GalleryStage& stage) override;
};

// The preset menu over the start page ("Window/PresetMenu").
class PresetMenuWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "presetmenu"; }
    const char* getForm(const Rect&) const override { return "Window/PresetMenu"; }
    void stage(GalleryStage& stage) override;
};

// The summary of a preset import as an alert over the start page ("Window/Alert").
class ImportSummaryWindowPage : public OverWindowPage {
public:
    const char* getName() const override { return "importsummary"; }
    const char* getForm(const Rect&) const override { return "Window/Alert"; }
    void stage(GalleryStage& stage) override;
};

}  // namespace Quorix
