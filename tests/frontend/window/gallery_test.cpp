// The gallery's pages against their golden images: the start page with its fixed host list,
// and the demo host's first channel page as its tree stands when it is made, also as a DAW
// client's mixer shows it (its views' tabs and its inspector on channel 2), the demo song's
// lyrics page; a page the gallery
// does not know and a size the port does not take fail with the reason.
#include <gtest/gtest.h>

#include "golden_image.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/gui/cairoport.h"
#include "quorix/object/startup.h"
#include "quorix/system/system.h"
#include "tessaly/views/meter/levelmeterdisplay.h"
#include "tessaly/views/meter/levelmeterscale.h"
#include "tessaly/window/contentscale.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

// Fontconfig keeps its caches until the process ends (giving them back with FcFini asserts
// while cairo still holds fonts): not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace gallery_test {

using namespace Quorix;

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runInitializers()); }  // the model's fader curves
    void TearDown() override { terminate(); }

    static std::string golden(const char* name) { return std::string(TESSALY_DATA_DIR) + "/window/" + name; }
};

TEST_F(GalleryTest, PagesMatchTheirGoldenImages) {
    struct Case {
        GalleryOptions options;
        const char* golden;
    };
    const Case cases[] = {
        {{"start", 1024, 640, 1, true}, "start_page.png"},
        {{"start", 512, 320, 2, false}, "start_page_light_x2.png"},
        {{"host", 1024, 640, 1, true}, "demo_host_page.png"},
        // The meters' bitmaps at the page's scale: as sharp as the rest.
        {{"host", 800, 500, 2, true}, "demo_host_page_x2.png"},
        // A phone held upright and a laptop's screen, in both schemes.
        {{"start", 480, 800, 1, true}, "start_page_480x800_dark.png"},
        {{"start", 480, 800, 1, false}, "start_page_480x800_light.png"},
        {{"start", 1280, 800, 1, true}, "start_page_1280x800_dark.png"},
        {{"start", 1280, 800, 1, false}, "start_page_1280x800_light.png"},
        {{"host", 480, 800, 1, true}, "host_page_480x800_dark.png"},
        {{"host", 480, 800, 1, false}, "host_page_480x800_light.png"},
        {{"host", 1280, 800, 1, true}, "host_page_1280x800_dark.png"},
        {{"host", 1280, 800, 1, false}, "host_page_1280x800_light.png"},
        {{"host", 1920, 1080, 1, true}, "host_page_1920x1080_dark.png"},
        // The demo song's lyrics with its sixth line being sung, a third of the way down.
        {{"lyrics", 1024, 640, 1, true}, "lyrics_page.png"},
        // Upright, a sung line that wraps ends with words of its own, not one word alone.
        {{"lyrics", 480, 800, 1, true}, "lyrics_page_480x800_dark.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Error error;
        AutoPtr<IImagePort> port = drawGalleryPage(c.options, &error);
        ASSERT_TRUE(port) << MutableCString(error.message, Encoding::kUTF8).text();
        EXPECT_EQ(port->getPixelWidth(), int32(float(c.options.width) * c.options.scale));
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden(c.golden)));
    }
}

// The demo host's tree has no mixer views nor inspector of its own: a DAW client's mixer adds
// them, and the page then shows the tabs and the inspector line with the inspected label lit.
TEST_F(GalleryTest, TheMixerPageWithItsTabsAndInspectorMatchesItsGoldenImage) {
    PageMeterBitmaps meterBitmaps;
    auto demo = adopt(new DAWDemoComponent);
    HostPageModel model = readHostPage(*demo, nullptr);
    GetSignalHandler()->flush();
    ASSERT_GE(model.channels.size(), 2u);
    model.hasMixerViews = true;
    model.hasInspector = true;
    model.inspectedPath = model.channels[1].path();
    model.inspectedLabel = model.channels[1].label;

    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showHostPage(model, demo.get());  // its volumes' fader curves
    auto port = adopt(CreateCairoImagePort(1024, 640, 1));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden("demo_mixer_page.png")));
}

// The page's meters follow the page's scale: those made before a change and those made after.
TEST_F(GalleryTest, ThePagesMetersFollowItsContentScale) {
    PageMeterBitmaps meterBitmaps;
    auto demo = adopt(new DAWDemoComponent);
    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showHostPage(readHostPage(*demo, nullptr), nullptr);
    GetSignalHandler()->flush();
    auto meterScales = [&] {
        std::vector<float> scales;
        std::vector<IView*> views{&content.getRoot()};
        while (!views.empty()) {
            IView* view = views.back();
            views.pop_back();
            for (int32 i = 0; i < view->countChildren(); i++)
                views.push_back(view->getChild(i));
            auto host = queryBorrowed<IViewDelegateHost>(view);
            if (!host)
                continue;
            if (auto* display = nativeCast<Tessaly::LevelMeterDisplay>(host->getDelegate()))
                scales.push_back(display->getContentScaleFactor());
            if (auto* scale = nativeCast<Tessaly::LevelMeterScale>(host->getDelegate()))
                scales.push_back(scale->getContentScaleFactor());
        }
        return scales;
    };
    ASSERT_FALSE(meterScales().empty());
    for (float scale : meterScales())
        EXPECT_EQ(scale, 1.f);
    EXPECT_TRUE(setPageContentScale(content.getRoot(), 2.f));
    EXPECT_FALSE(setPageContentScale(content.getRoot(), 2.f)) << "no change";
    for (float scale : meterScales())
        EXPECT_EQ(scale, 2.f);
    content.setTheme(PageTheme::make(false));  // the page made anew: new meters
    ASSERT_FALSE(meterScales().empty());
    for (float scale : meterScales())
        EXPECT_EQ(scale, 2.f);
}

// In "Sends" the first strips' sends are small faders under their names and levels.
TEST_F(GalleryTest, TheSendsViewMatchesItsGoldenImage) {
    PageMeterBitmaps meterBitmaps;
    auto demo = adopt(new DAWDemoComponent);
    HostPageModel model = readHostPage(*demo, nullptr);
    GetSignalHandler()->flush();
    ASSERT_GE(model.channels.size(), 2u);
    model.hasViewModes = true;
    model.viewMode = kSendsMode;
    const std::string sends = model.channels[0].path() + "/sends/";
    model.channels[0].slots = {{sends + "slot1", "Bus 1", "0.0 dB", true, false, 0.75f},
                               {sends + "slot2", "Reverb Return", "-12.5 dB", false, true, 0.4f}};
    model.channels[1].slots = {{model.channels[1].path() + "/sends/slot1", "Bus 2", "-oo", true, false, 0.f}};

    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showHostPage(model, demo.get());  // its volumes' fader curves
    auto port = adopt(CreateCairoImagePort(1024, 640, 1));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden("demo_sends_page.png")));
}

// A lost host: the banner over the position and tempo, the transport unlit; the start page
// then tells why at its top.
TEST_F(GalleryTest, ALostHostsPagesMatchTheirGoldenImages) {
    PageMeterBitmaps meterBitmaps;
    auto demo = adopt(new DAWDemoComponent);
    HostPageModel model = readHostPage(*demo, nullptr);
    GetSignalHandler()->flush();
    model.connectionLost = true;
    model.reconnectAttempts = 2;
    model.playing = false;
    for (ChannelStrip& channel : model.channels)
        channel.level = channel.level2 = 0.f;

    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showHostPage(model, demo.get());  // its volumes' fader curves
    auto port = adopt(CreateCairoImagePort(1024, 640, 1));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden("demo_host_connection_lost.png")));

    StartPageModel start;
    start.hasList = true;
    start.hosts = {{"Studio A", "3.2.1", "studio-a.local", 3}, {"Laptop", "3.2.0", "laptop.local", 0}};
    start.lostReason = "lost Studio A: the connection could not be made again";
    content.showStartPage(start);
    port = adopt(CreateCairoImagePort(1024, 640, 1));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden("start_page_host_lost.png")));
}

// The dialogs over their pages on a phone held upright and a laptop's screen, in both schemes.
TEST_F(GalleryTest, TheDialogPagesMatchTheirGoldenImages) {
    for (const char* page : {"options", "alert", "progress"})
        for (const auto& [width, height] : {std::pair{480, 800}, std::pair{1280, 800}})
            for (bool dark : {true, false}) {
                const std::string name = std::string(page) + "_page_" + std::to_string(width) + "x" +
                                         std::to_string(height) + (dark ? "_dark" : "_light") + ".png";
                SCOPED_TRACE(name);
                Error error;
                AutoPtr<IImagePort> port = drawGalleryPage({page, width, height, 1, dark}, &error);
                ASSERT_TRUE(port) << MutableCString(error.message, Encoding::kUTF8).text();
                EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden(name.c_str())));
            }
}

TEST_F(GalleryTest, RefusesWhatItCannotDrawWithTheReason) {
    Error error;
    EXPECT_FALSE(drawGalleryPage({"no such page", 100, 100, 1, true}, &error));
    EXPECT_EQ(error.code, Error::kCannotOpen);
    EXPECT_NE(MutableCString(error.message, Encoding::kUTF8).text(), std::string());
    error = Error();
    EXPECT_FALSE(drawGalleryPage({"start", 20000, 100, 1, true}, &error));
    EXPECT_EQ(error.code, Error::kTooLarge);
    error = Error();
    EXPECT_FALSE(renderGalleryPage({"start", 100, 100, 1, true}, "/nonexistent-folder/start.png", &error));
    EXPECT_EQ(error.code, Error::kCannotWrite);
}

}  // namespace gallery_test
