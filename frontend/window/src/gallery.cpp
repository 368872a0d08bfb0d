// The gallery's pages.
#include "tessaly/window/gallery.h"
#include "tessaly/window/contentscale.h"

#include "quorix/demo/dawdemo.h"
#include "quorix/discovery/controlpanel.h"
#include "quorix/system/system.h"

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

// The show page: the second of three songs, 75 s into the song, its sections and chords, the
// song's arranger and markers, three players and the patches of the first.
ShowPageData makeGalleryShowPage() {
    using namespace Tessaly;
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
    page.itemTime = {15., 120., 0.125f};
    page.remainingTime = {105., 120., 0.875f};
    data.title = formatSetListRow(page.items[1]);
    data.chord = "Cm7";
    data.time = "item " + formatShowTime(15.) + " of " + formatShowTime(120.);
    data.currentPatch = 1;
    data.position = 85.0;
    data.songEnd = 300.0;
    data.loopStart = 110.0;
    data.loopEnd = 140.0;
    data.loopActive = true;
    const auto block = [](double start, double end, Color color, const char* name) {
        return OverviewBlock{start, end, color, String::fromUTF8(name), 0};
    };
    data.arranger = {block(0, 60, Color(0xD0, 0x60, 0x40), "Opener"), block(60, 80, Color(0x3A, 0x5B, 0xA0), "Intro"),
                     block(80, 110, Color(0xE0, 0xB0, 0x40), "Verse"), block(110, 140, Color(0xC0, 0x40, 0x60), "Chorus"),
                     block(140, 180, Color(0x40, 0xA0, 0x80), "Outro"), block(180, 300, Color(0x60, 0xB0, 0x60), "Closer")};
    data.chords = {block(60, 80, Color(0x55, 0x55, 0x66), "Cm7"), block(80, 95, Color(0x66, 0x66, 0x77), "F"),
                   block(95, 110, Color(0x55, 0x55, 0x66), "B\xE2\x99\xAD"), block(110, 140, Color(0x66, 0x66, 0x77), "E\xE2\x99\xADmaj7")};
    data.markers = {{0.0, fourCC("MSta"), String()},
                    {60.0, fourCC("Mark"), String::fromASCII("Song 2")},
                    {180.0, fourCC("Mark"), String::fromASCII("Song 3")},
                    {300.0, fourCC("MEnd"), String()}};
    return data;
}

AutoPtr<IImagePort> drawGalleryPage(const GalleryOptions& options, Error* error) {
    if (options.page != "start" && options.page != "host" && options.page != "show") {
        fail(error, Error::kCannotOpen, "no page \"" + options.page + "\" (pages: start, host, show)");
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
    if (options.page == "start") {
        content.showStartPage(makeGalleryStartPage());
    } else if (options.page == "show") {
        // The show page over the demo host's page.
        auto demo = adopt(new DAWDemoComponent);
        content.showHostPage(readHostPage(*demo, nullptr), nullptr);
        GetSignalHandler()->flush();
        content.showShowPage(makeGalleryShowPage());
    } else {
        auto demo = adopt(new DAWDemoComponent);
        content.showHostPage(readHostPage(*demo, nullptr), nullptr);
        // What building the tree posted goes before the tree.
        GetSignalHandler()->flush();
    }
    content.draw(*port, true);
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
