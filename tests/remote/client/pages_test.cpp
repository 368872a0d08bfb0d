// The pages component over a scroll container of pages 400 px wide, one page visible at a
// time: the page list follows the container, "pages" scrolls to its page, the page in view
// becomes "pages", a programmatic scroll is not overridden on its way, and a stored page
// comes back once the container exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/client/pagescomponent.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/params/listparam.h"
#include "quorix/system/system.h"

using namespace Quorix;

namespace {

// Drives a PagesComponent by hand, with a fake strip of pages standing in for the scrolled view. A
// test sets the page count and attaches the strip, then either picks a page and looks at the
// scroll the strip was asked for, or moves the strip with scrollView and looks at the page that
// results. The strip records scroll requests without moving, so each animation step is played by
// the test. Each attached component is detached again before its test or scope ends.
class PageStrip : public Unknown, public IPageContainer {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    static constexpr int32 kWidth = 400;
    int32 count = 0;
    int32 position = 0;  // left edge of the visible part
    std::vector<std::pair<int32, bool>> scrolls;

    int32 countPages() override { return count; }
    void getPageTitle(String& out, int32 index) override {
        out = String::fromASCII(("Page " + std::to_string(index + 1)).c_str());
    }
    PageRect getPageRect(int32 index) override { return {index * kWidth, 0, (index + 1) * kWidth, 300}; }
    PageRect getVisibleRect() override { return {position, 0, position + kWidth, 300}; }
    // The sign is tested first because -1 / 400 truncates to 0 and would pass for the first page.
    // With 4 pages, x = 799 gives 1 and x = 1600 gives -1.
    int32 findPageAt(int32 x, int32) override { return x >= 0 && x < count * kWidth ? x / kWidth : -1; }
    // position stays as it is, so the component sees no movement until scrollView reports one.
    void scrollTo(int32 to, bool animated) override { scrolls.push_back({to, animated}); }
};

tresult PageStrip::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPageContainer)
    return Unknown::queryInterface(iid, object);
}

class PagesTest : public ::testing::Test {
protected:
    ISignalHandler* events = GetSignalHandler();
    // gtest builds a new fixture for each test, so every test starts with no pages and no recorded
    // scrolls.
    AutoPtr<PageStrip> strip = adopt(new PageStrip);

    void SetUp() override { events->setTime(0); }
    void TearDown() override {
        // What is still queued is delivered under the test clock before the handler returns to the
        // system clock.
        events->flush();
        events->useSystemClock();
    }
    // What the view does as it scrolls: the scroll position in "scroll", then "changed".
    void scrollView(PagesComponent& pages, int32 position) {
        strip->position = position;
        // The maximum is the left edge of the last page, 4 * 400 = 1600 for 5 pages. It is set
        // before the value so that the new position lies inside the range.
        pages.getScroll()->setMax(Variant(int32((strip->count - 1) * PageStrip::kWidth)));
        pages.getScroll()->setValue(Variant(position), false);
        pages.containerChanged();
        events->advanceTime(1);
        events->flush();
    }
    static int64 valueOf(IParameter* parameter) {
        Variant value;
        parameter->getValue(value);
        return value.asLargeInt();
    }
    static std::string property(PagesComponent& pages, const char* name) {
        Variant value;
        pages.getProperty(value, name);
        return std::string(MutableCString(value.asString(), Encoding::kASCII).text());
    }
};

TEST_F(PagesTest, ThePageListFollowsTheContainer) {
    auto pages = adopt(new PagesComponent);
    Variant value;
    pages->getProperty(value, "numPages");
    EXPECT_EQ(value.asLargeInt(), 0);
    pages->getProperty(value, "hasPages");
    EXPECT_EQ(value.asLargeInt(), 0);

    strip->count = 4;
    pages->attachContainer(strip.get());
    events->flush();
    pages->getProperty(value, "numPages");
    EXPECT_EQ(value.asLargeInt(), 4);
    EXPECT_EQ(property(*pages, "title[2]"), "Page 3");
    // An index below zero reads as empty text, while empty brackets count as index 0.
    EXPECT_EQ(property(*pages, "title[-1]"), "");
    EXPECT_EQ(property(*pages, "title[]"), "Page 1");
    pages->attachContainer(nullptr);
}

TEST_F(PagesTest, ThePageScrollsIntoViewAndSetsItsToggle) {
    auto pages = adopt(new PagesComponent(String::fromASCII("Pages"), true, false));
    strip->count = 14;
    pages->attachContainer(strip.get());
    scrollView(*pages, 0);
    pages->getPages()->setValue(Variant(int32(3)), true);
    ASSERT_FALSE(strip->scrolls.empty());
    // Page 3 starts at 3 * 400 = 1200.
    EXPECT_EQ(strip->scrolls.back(), std::make_pair(int32(1200), true));
    for (int32 i = 0; i < PagesComponent::kToggleCount; i++)
        EXPECT_EQ(valueOf(pages->getParameters().getParameterByTag(PagesComponent::kFirstToggleTag + i)), i == 3);
    // Index 13 is a valid page of the 14 but has no toggle, so all toggles must go off rather than
    // leave number 3 set.
    pages->getPages()->setValue(Variant(int32(13)), true);
    for (int32 i = 0; i < PagesComponent::kToggleCount; i++)
        EXPECT_EQ(valueOf(pages->getParameters().getParameterByTag(PagesComponent::kFirstToggleTag + i)), 0);
    pages->attachContainer(nullptr);
}

TEST_F(PagesTest, AScrollOnItsWayIsNotOverriddenUnlessRetargeting) {
    for (bool retarget : {false, true}) {
        SCOPED_TRACE(retarget);
        auto pages = adopt(new PagesComponent(String::fromASCII("Pages"), true, retarget));
        strip->count = 5;
        pages->attachContainer(strip.get());
        scrollView(*pages, 0);
        pages->getPages()->setValue(Variant(int32(3)), true);
        scrollView(*pages, 400);   // the animation passes page 2 ...
        scrollView(*pages, 800);   // ... and page 3
        // At 800 the page in view is 800 / 400 = 2. Only a retargeting component takes it over;
        // the other keeps the requested 3 until the strip arrives.
        EXPECT_EQ(valueOf(pages->getPages()), retarget ? 2 : 3);
        scrollView(*pages, 1200);  // arrived
        EXPECT_EQ(valueOf(pages->getPages()), 3);
        // -1 means that no scroll is under way, so in both modes the next movement counts as the
        // user's.
        EXPECT_EQ(pages->getTargetPage(), -1);
        // The user scrolls on: the page in view follows.
        scrollView(*pages, 1600);
        EXPECT_EQ(valueOf(pages->getPages()), 4);
        pages->attachContainer(nullptr);
    }
}

TEST_F(PagesTest, AStoredPageComesBackOnceTheContainerExists) {
    Attributes stored;
    {
        auto pages = adopt(new PagesComponent);
        strip->count = 3;
        pages->attachContainer(strip.get());
        events->flush();
        // The flush above comes first, so the list already has three pages when the last one is
        // picked.
        pages->getPages()->setValue(Variant(int32(2)), false);
        pages->save(Storage(&stored));
        pages->attachContainer(nullptr);
    }
    EXPECT_EQ(stored.getInt("page"), 2);
    auto restored = adopt(new PagesComponent);
    // No container is attached yet, so the component has to remember the page until there are
    // pages to scroll.
    restored->load(Storage(&stored));
    auto fresh = adopt(new PageStrip);
    fresh->count = 3;
    restored->attachContainer(fresh.get());
    restored->containerChanged();
    events->advanceTime(1);
    events->flush();
    EXPECT_EQ(valueOf(restored->getPages()), 2);
    ASSERT_FALSE(fresh->scrolls.empty());
    // The very first request goes to 2 * 400 = 800 without animation; a detour by page 0 would
    // show up at the front.
    EXPECT_EQ(fresh->scrolls.front(), std::make_pair(int32(800), false));
    restored->attachContainer(nullptr);
}

}  // namespace
