// The keyboard page and the command bar sheet at every window size from a phone held upright
// to a studio screen, dark and light, on the recording port (see page_fit_checks.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "demo_client_fixture.h"
#include "page_fit_checks.h"
#include "quorix/object/startup.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/pages/musicinputpage.h"
#include "tessaly/views/scale/pitchscale.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/window/pageviews.h"
#include "temporary_folder.h"

namespace pages_fit_test {

using namespace Tessaly;
using namespace Quorix::Test;

class PagesFitTest : public Tessaly::Test::DemoClientFixture {
protected:
    TemporaryFolder folder{"window-pages-fit"};

    void registerParts() override {
        // The command bar reads the user's bar from here: a bar of its own for the test.
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        MusicInputComponent::registerMaker();
    }
    void TearDown() override {
        DemoClientFixture::TearDown();
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }
    MusicInputComponent& input() { return *client->getMusicInput(); }

    static std::vector<std::pair<std::string, Rect>> controlsOf(const PageContent& content) {
        std::vector<std::pair<std::string, Rect>> parts;
        for (const std::string& name : content.getControlNames())
            parts.emplace_back(name, content.findControl(name));
        return parts;
    }
};

// The keyboard page with a pad and a key held: the pads, the sliders, the zoom buttons and
// "Mixer" a finger wide, the keys and their labels across the page, nothing over another.
TEST_F(PagesFitTest, TheKeyboardPageFitsEverySizeInBothSchemes) {
    for (const FitSize& size : kFitSizes) {
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            PageContent content(page, PageActions());
            content.setTheme(PageTheme::make(dark));
            HostPageModel host = readHostPage(*client, nullptr);
            host.title = "Evening Session at the Studio on the Hill with a Title Too Long for a Phone";
            content.showHostPage(host, client.get());
            KeyboardPageModel keyboard = readKeyboardPage(*client);
            ASSERT_TRUE(keyboard.available);
            keyboard.pads[5].pressed = true;
            keyboard.lastNote = "Note On C3 velocity 95 on the music input of the host";
            content.showKeyboardPage(keyboard);
            input().getKeyboard().pressKey(60);

            expectTidyParts(controlsOf(content), page, {"title"});
            std::vector<std::string> touched = {"mixer", "zoom out", "zoom in", "velocity", "pitchbend", "modulation"};
            for (int32 pad = 1; pad <= 16; pad++)
                touched.push_back("pad " + std::to_string(pad));
            for (const std::string& name : touched) {
                const Rect target = content.findControl(name);
                EXPECT_FALSE(target.isEmpty()) << name << " left out";
                expectTouchSized(target, name);
            }
            const Rect keys = content.findControl("keys");
            const Rect labels = content.findControl("note labels");
            EXPECT_GE(keys.getWidth(), size.width * 9 / 10) << "the keys across the page";
            EXPECT_GE(keys.getHeight(), 96);
            EXPECT_EQ(labels.bottom, keys.top) << "the labels right over their keys";
            EXPECT_EQ(labels.left, keys.left);
            EXPECT_EQ(labels.right, keys.right);
            expectReadableTexts(content, page);
            input().getKeyboard().releaseKey(60);
        }
    }
}

}  // namespace pages_fit_test
