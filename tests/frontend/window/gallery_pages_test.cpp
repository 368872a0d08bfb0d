// The gallery's keyboard page, command bar sheet and Files page against their golden images, upright on a
// phone and on a laptop's screen, dark and light.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "golden_image.h"
#include "quorix/object/startup.h"
#include "tessaly/window/gallery.h"
#include "temporary_folder.h"

namespace gallery_pages_test {

using namespace Quorix;

class GalleryPagesTest : public ::testing::Test {
protected:
    // A member, so it is made before SetUp and lasts until after TearDown: the settings path holds
    // for the whole test.
    Quorix::Test::TemporaryFolder folder{"window-gallery-pages"};

    void SetUp() override {
        // The command bar as built in, never a bar the user keeps.
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        // Runs after the variable is set, so that initializers which read the settings find the
        // empty folder.
        ASSERT_TRUE(runInitializers());
    }
    void TearDown() override {
        // Comes before the variable is cleared, so whatever is still read or written while
        // shutting down goes to the temporary folder and not to the user's settings.
        terminate();
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }
};

TEST_F(GalleryPagesTest, PagesMatchTheirGoldenImages) {
    struct Case {
        GalleryOptions options;
        const char* golden;
    };
    // Three pages, each at two sizes and in two schemes. The fields are the page, its width and
    // height, the scale and whether it is dark.
    const Case cases[] = {
        {{"keyboard", 480, 800, 1, true}, "keyboard_page_480x800_dark.png"},
        {{"keyboard", 480, 800, 1, false}, "keyboard_page_480x800_light.png"},
        {{"keyboard", 1280, 800, 1, true}, "keyboard_page_1280x800_dark.png"},
        {{"keyboard", 1280, 800, 1, false}, "keyboard_page_1280x800_light.png"},
        {{"commands", 480, 800, 1, true}, "command_bar_480x800_dark.png"},
        {{"commands", 480, 800, 1, false}, "command_bar_480x800_light.png"},
        {{"commands", 1280, 800, 1, true}, "command_bar_1280x800_dark.png"},
        {{"commands", 1280, 800, 1, false}, "command_bar_1280x800_light.png"},
        {{"files", 480, 800, 1, true}, "files_page_480x800_dark.png"},
        {{"files", 480, 800, 1, false}, "files_page_480x800_light.png"},
        {{"files", 1280, 800, 1, true}, "files_page_1280x800_dark.png"},
        {{"files", 1280, 800, 1, false}, "files_page_1280x800_light.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Error error;
        // On failure the port is null and the error holds the reason, which the assertion prints.
        AutoPtr<IImagePort> port = drawGalleryPage(c.options, &error);
        ASSERT_TRUE(port) << MutableCString(error.message, Encoding::kUTF8).text();
        // The width can be compared as it stands because the cases all have scale 1; at scale 2, a
        // page 480 wide would be 960 pixels.
        EXPECT_EQ(port->getPixelWidth(), c.options.width);
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/" + c.golden));
    }
}

}  // namespace gallery_pages_test
