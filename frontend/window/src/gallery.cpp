// The gallery's pages.
#include "tessaly/window/gallery.h"
#include "tessaly/window/contentscale.h"

#include "quorix/demo/dawdemo.h"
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

namespace Quorix {

namespace {

void fail(Error* error, Error::Code code, const std::string& message) {
    if (!error)
        return;
    error->code = code;
    error->message = String::fromUTF8(message.c_str());
}

}  // namespace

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

void fillGalleryHostPage(HostPageModel& page) {
    if (page.signatureNumerator.empty())
        page.signatureNumerator = "4";
    if (page.signatureDenominator.empty())
        page.signatureDenominator = "4";
    if (page.connection.empty())
        page.connection = "connected";
    if (page.primaryPosition.empty()) {
        page.primaryPosition = "3.1.1.000";
        page.secondaryPosition = "00:00:04.000";
    }
    // The demo song's markers at 120 bpm in 4/4.
    if (page.markers.empty())
        page.markers = {{"1.1.1", "Start"}, {"61.1.1", "#2"}, {"121.1.1", "#3"}, {"151.1.1", "End"}};
    page.hasMixerViews = page.hasViewModes = page.hasInspector = true;
    if (page.inspectedPath.empty() && page.channels.size() >= 2) {
        page.inspectedPath = page.channels[1].path();
        page.inspectedLabel = page.channels[1].label;
    }
}

// The demo song's lyrics (one event a line, four quarter notes apart) at a fixed position.
class GalleryLyricsSource : public Tessaly::LyricsSource {
public:
    explicit GalleryLyricsSource(double quarters) : position(context.get(), TimeFormats::kMusical, quarters) {
        auto lyrics = adopt(loadLyricsTextFile(ResourceUrl(String::fromASCII(DAWDemoComponent::kLyricsResource))));
        auto list = adopt(new LyricsEventList);
        for (LyricsEvent* e = lyrics ? lyrics->getFirstEvent() : nullptr; e; e = LyricsEventCollection::nextEvent(e))
            list->addEvent(static_cast<LyricsEvent*>(e->clone()));
        regions = adopt(new Tessaly::DAWLyricsregionList(context.get(), list.get()));
        regions->getRegion()->setTimeFormat(TimeFormats::kMusical);
    }
    IEventRegionSource* getRegions() override { return regions.get(); }
    MediaTimeContext* getTimeContext() override { return context.get(); }
    const MediaTime& getPosition() override { return position; }
    void locate(const MediaTime&) override {}
    const MediaTime& getLoopStart() override { return position; }
    const MediaTime& getLoopEnd() override { return position; }

private:
    AutoPtr<MediaTimeContext> context = adopt(new MediaTimeContext);
    MediaTime position;
    AutoPtr<Tessaly::DAWLyricsregionList> regions;
};

AutoPtr<IImagePort> drawGalleryPage(const GalleryOptions& options, Error* error) {
    const bool clientPage = options.page == "keyboard" || options.page == "commands";
    if (options.page != "start" && options.page != "host" && options.page != "lyrics" && !clientPage) {
        fail(error, Error::kCannotOpen, "no page \"" + options.page + "\" (pages: start, host, keyboard, commands, lyrics)");
        return {};
    }
    auto port = adopt(CreateCairoImagePort(options.width, options.height, options.scale));
    if (!port) {
        fail(error, Error::kTooLarge,
             "a page of " + std::to_string(options.width) + " x " + std::to_string(options.height) +
                 " at the scale " + std::to_string(options.scale) + " cannot be drawn (1 to 16384 pixels a side)");
        return {};
    }
    PageMeterBitmaps meterBitmaps;
    PageContent content({0, 0, options.width, options.height}, PageActions());
    content.setTheme(PageTheme::make(options.dark));
    setPageContentScale(content.getRoot(), options.scale);
    // The keyboard page and the command bar sheet of a DAW client that no host has answered
    // yet: its music input, its built-in command bar.
    AutoPtr<Tessaly::DAWClientComponent> client;
    CommandBarSheet sheet;
    if (clientPage) {
        client = adopt(new Tessaly::DAWClientComponent);
        client->initialize(nullptr);
        GetSignalHandler()->flush();
        HostPageModel host = readHostPage(*client, nullptr);
        host.title = "Evening Session";
        content.showHostPage(host, client.get());
    }
    if (options.page == "start") {
        content.showStartPage(makeGalleryStartPage());
    } else if (options.page == "keyboard") {
        content.showKeyboardPage(readKeyboardPage(*client));
        // Middle C held: a pressed key.
        if (Tessaly::MusicInputComponent* input = client->getMusicInput())
            input->getKeyboard().pressKey(60);
    } else if (options.page == "commands") {
        sheet.open(client.get(), content.getRoot(), {0, PageLayout::kBarHeight, options.width, options.height},
                   content.getTheme());
        GetSignalHandler()->flush();
    } else if (options.page == "lyrics") {
        // The sixth line of the demo song being sung.
        auto demo = adopt(new DAWDemoComponent);
        HostPageModel page = readHostPage(*demo, nullptr);
        fillGalleryHostPage(page);
        content.showHostPage(page, demo.get());
        GetSignalHandler()->flush();
        auto source = adopt(new GalleryLyricsSource(21.0));
        content.showLyricsSource(source.get(), content.getHostModel().title, false, 36);
        GetSignalHandler()->flush();
        content.followLyrics();
    } else {
        auto demo = adopt(new DAWDemoComponent);
        // Its tree is the page's panel: the faders travel along its volumes' curves.
        HostPageModel page = readHostPage(*demo, nullptr);
        fillGalleryHostPage(page);
        content.showHostPage(page, demo.get());
        // What building the tree posted goes before the tree.
        GetSignalHandler()->flush();
    }
    content.draw(*port, true);
    if (client) {
        sheet.close();
        if (Tessaly::MusicInputComponent* input = client->getMusicInput())
            input->releaseAllKeys();
        client->terminate();
        GetSignalHandler()->flush();
    }
    return port;
}

bool renderGalleryPage(const GalleryOptions& options, const std::string& path, Error* error) {
    AutoPtr<IImagePort> port = drawGalleryPage(options, error);
    if (!port)
        return false;
    MutableCString reason;
    if (!port->writePNG(path.c_str(), reason)) {
        fail(error, Error::kCannotWrite, "cannot write " + path + ": " + reason.text());
        if (error)
            error->file = String::fromUTF8(path.c_str());
        return false;
    }
    return true;
}

}  // namespace Quorix
