// Every page of the window's registry, staged as the gallery stages it, at six window sizes from
// a phone held upright to a studio screen, dark and light: its controls inside the window and
// none over another, every text fitting its place (or ending in "…"), and each control that takes
// presses a touch target of 44 x 44 pixels or more. A page registered is covered here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "page_fit_checks.h"
#include "quorix/object/startup.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageregistry.h"
#include "tessaly/window/pageviews.h"
#include "temporary_folder.h"

namespace page_registry_test {

using namespace Quorix;
using namespace Quorix::Test;

struct RegistrySize {
    int32 width, height;
};
constexpr RegistrySize kRegistrySizes[] = {{480, 800},   {800, 600},   {1280, 800},
                                           {1920, 1080}, {2560, 1440}, {800, 480}};

// The controls that hold others whole: the title bar its buttons, a strip its parts, the
// markers' sheet its list.
bool holdsOthers(const std::string& name) {
    return name == "title" || name == "markers sheet" || name.rfind("strip ", 0) == 0;
}

// Touch targets under 44 pixels that the pages have today, as "page size control" (found by
// this test, to be mended by the pages' control layer): none is taken for granted beyond these.
const std::set<std::string> kKnownSmallTargets = {};

class PageRegistryTest : public ::testing::TestWithParam<std::string> {
protected:
    TemporaryFolder folder{"window-page-registry"};

    void SetUp() override {
        // The command bar as built in, never a bar the user keeps.
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        ASSERT_TRUE(runInitializers());
    }
    void TearDown() override {
        terminate();
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }
};

TEST(PageRegistryNamesTest, TheRegistryHasEveryPageOfTheWindowOnceWithItsForm) {
    const PageRegistry pages = makeWindowPages();
    const std::vector<std::string> expected = {"start",   "host",    "keyboard", "commands",    "lyrics",
                                               "show",    "options", "alert",    "progress",    "mixer",
                                               "markers", "storepreset", "presetmenu", "importsummary", "files"};
    EXPECT_EQ(pages.getNames(), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        auto page = pages.make(name);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->getName(), name);
        EXPECT_EQ(std::string(page->getForm({0, 0, 1280, 800})).rfind("Window/", 0), 0u)
            << page->getForm({0, 0, 1280, 800});
    }
    EXPECT_FALSE(pages.make("folders"));
    EXPECT_FALSE(pages.contains("folders"));
    EXPECT_STREQ(pages.make("host")->getForm({0, 0, 480, 800}), "Window/HostPage.Portrait");
    EXPECT_STREQ(pages.make("host")->getForm({0, 0, 1280, 800}), "Window/HostPage");
}

// A page the registry does not know is refused with the pages it knows.
TEST(PageRegistryNamesTest, TheGalleryRefusesAnUnknownPageNamingTheKnownOnes) {
    Error error;
    EXPECT_FALSE(stageGalleryPage({"folders", 800, 600, 1, true}, nullptr, &error));
    EXPECT_EQ(error.code, Error::kCannotOpen);
    const std::string message = MutableCString(error.message, Encoding::kUTF8).text();
    EXPECT_NE(message.find("no page \"folders\""), std::string::npos) << message;
    EXPECT_NE(message.find(
                  "start, host, keyboard, commands, lyrics, show, options, alert, progress, mixer, markers"),
              std::string::npos)
        << message;
}

TEST_P(PageRegistryTest, ThePageFitsEverySizeInBothSchemes) {
    const std::string name = GetParam();
    for (const RegistrySize& size : kRegistrySizes) {
        for (bool dark : {true, false}) {
            const std::string where =
                name + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
            SCOPED_TRACE(where + (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            Error error;
            bool inspected = false;
            ASSERT_TRUE(stageGalleryPage(
                {name, size.width, size.height, 1, dark},
                [&](PageContent& content) {
                    inspected = true;
                    const auto parts = fitControlsOf(content);
                    std::set<std::string> containers;
                    for (const auto& part : parts)
                        if (holdsOthers(part.first))
                            containers.insert(part.first);
                    expectTidyParts(parts, page, containers);
                    for (const auto& [control, rect] : parts) {
                        if (rect.isEmpty() || !content.takesTaps(control) ||
                            kKnownSmallTargets.count(where + " " + control))
                            continue;
                        expectTouchSized(rect, control);
                    }
                    std::vector<Rect> scrolled;
                    if (Rect lyrics = content.findControl("lyrics"); !lyrics.isEmpty())
                        scrolled.push_back(lyrics);
                    expectReadableTexts(content, page, scrolled);
                },
                &error))
                << MutableCString(error.message, Encoding::kUTF8).text();
            EXPECT_TRUE(inspected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, PageRegistryTest, ::testing::ValuesIn(makeWindowPages().getNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace page_registry_test
