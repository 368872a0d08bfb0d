// The demo host's long operation over its page in the window: the progress dialog shows while
// the host works, stays one dialog when the host begins again, and goes when the host's time
// has passed.
#include <gtest/gtest.h>

#include "demo_client_fixture.h"
#include "quorix/gui/alert.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/progressdialog.h"

namespace host_progress_test {

using namespace Quorix;

// The page's root as the alert host.
class DemoPageAlertHost : public Unknown, public IAlertHost {
public:
    explicit DemoPageAlertHost(PageContent& content) : content(content) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return &content.getRoot(); }
    bool runModal(IAsyncOperation&) override { return false; }

private:
    PageContent& content;
};

tresult DemoPageAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

class HostProgressTest : public Tessaly::Test::DemoClientFixture {
protected:
    PageContent content{{0, 0, 1024, 640}, PageActions()};
    AutoPtr<DemoPageAlertHost> alertHost = adopt(new DemoPageAlertHost(content));
    HostProgress hostProgress;

    void SetUp() override {
        DemoClientFixture::SetUp();
        SetAlertHost(alertHost.get());
    }
    void TearDown() override {
        hostProgress.takeAway();
        SetAlertHost(nullptr);
        DemoClientFixture::TearDown();
    }
    // The demo's ticks for that long, with what they send delivered.
    void run(int64 milliseconds) {
        for (int64 passed = 0; passed < milliseconds; passed += DAWDemoComponent::kTickPeriod) {
            net.advance(DAWDemoComponent::kTickPeriod);
            demo->onIdle(net.now);
            settle();
        }
    }
    // What the window's refresh does; the dialog shown over the page, or null.
    const ProgressDialog* refresh() {
        const HostPageModel model = readHostPage(*client, nullptr);
        content.showHostPage(model, client.get());
        hostProgress.follow(model);
        const ProgressDialog* dialog = hostProgress.getDialog();
        return dialog && dialog->isShown() ? dialog : nullptr;
    }
    int32 overlays() { return content.getRoot().countChildren() - 1; }
};

TEST_F(HostProgressTest, TheDialogShowsWhileTheDemoHostWorks) {
    EXPECT_EQ(refresh(), nullptr);
    ASSERT_TRUE(demo->beginProgress(3000));
    settle();
    const ProgressDialog* shown = refresh();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTitle(), readHostPage(*client, nullptr).title);
    EXPECT_TRUE(shown->getBar(0).indeterminate);
    EXPECT_FALSE(shown->isCancelEnabled());
    EXPECT_EQ(overlays(), 1);

    // Begun again while working: the same dialog, and it stays until the later end.
    run(1000);
    ASSERT_TRUE(demo->beginProgress(3000));
    settle();
    EXPECT_EQ(refresh(), shown);
    EXPECT_EQ(overlays(), 1);
    run(2950);
    EXPECT_EQ(refresh(), shown);
    run(100);
    EXPECT_EQ(refresh(), nullptr);
    EXPECT_EQ(hostProgress.getDialog(), nullptr);
    EXPECT_EQ(overlays(), 0);
}

}  // namespace host_progress_test
