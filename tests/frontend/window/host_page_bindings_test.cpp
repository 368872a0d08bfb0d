// The host page's controls on the demo host's tree: each is bound to its parameter as the page is
// made, in every mixer view and view mode, and bound anew when the host describes its tree again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "tessaly/pages/pagemodels.h"
#include "tessaly/window/pageviews.h"

namespace host_page_bindings_test {

using namespace Tessaly;

class HostPageBindingsTest : public Tessaly::Test::DemoClientFixture {
protected:
    std::vector<std::string> unbound;
    PageContent content{{0, 0, 1280, 800}, [this] {
                            PageActions actions;
                            actions.bindingFailed = [this](const std::string& message) { unbound.push_back(message); };
                            return actions;
                        }()};

    void show() {
        settle();
        content.showHostPage(readHostPage(*client, nullptr), client.get());
    }
    Point centreOf(const std::string& control) const {
        const Rect rect = content.findControl(control);
        return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
    }
    int32 valueOf(const char* path) {
        Variant value;
        IParameter* parameter = findPageParameter(*client, path);
        EXPECT_NE(parameter, nullptr) << path;
        if (parameter)
            parameter->getValue(value);
        return int32(value.asInt());
    }
};

TEST_F(HostPageBindingsTest, EveryControlOfEveryViewAndModeFindsItsParameter) {
    const struct {
        int32 view;
        int32 mode;
    } cases[] = {{0, kFaderMode}, {1, kFaderMode}, {2, kFaderMode}, {0, kSendsMode}, {0, kInsertsMode}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.mode));
        ASSERT_FALSE(chooseMixerView(*client, c.view).failed());
        ASSERT_FALSE(chooseViewMode(*client, c.mode).failed());
        show();
        ASSERT_EQ(content.getShownPage(), c.mode == kFaderMode ? "host" : "mixer");
        EXPECT_TRUE(content.getBindingErrors().empty()) << content.getBindingErrors().front().control;
        EXPECT_TRUE(unbound.empty());
    }
}

// A description of the whole tree may replace the parameters the controls hold: the next read
// makes the page anew, and the controls change the parameters the tree has now.
TEST_F(HostPageBindingsTest, ADescriptionOfTheTreeBindsThePageAnew) {
    show();
    const int32 made = content.getLayoutCount();
    show();
    EXPECT_EQ(content.getLayoutCount(), made) << "the same make-up";

    demo->synchronizeAll();
    show();
    EXPECT_EQ(content.getLayoutCount(), made + 1);
    EXPECT_TRUE(content.getBindingErrors().empty());
    const int32 before = valueOf("mixer/channel/ch1/mute");
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centreOf("mute channel/ch1"), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, centreOf("mute channel/ch1")));
    EXPECT_EQ(valueOf("mixer/channel/ch1/mute"), before == 0 ? 1 : 0);
}

// A marker row's tap calls the client's typed recall: what the marker menu's item does.
TEST_F(HostPageBindingsTest, AMarkerIsRecalledByItsIndexInTheList) {
    ASSERT_EQ(readHostPage(*client, nullptr).markers.size(), 4u);
    const struct {
        int32 index;
        bool recalled;
    } cases[] = {{0, true}, {3, true}, {4, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(client->recallMarker(c.index), c.recalled);
        Variant answered;
        ASSERT_TRUE(client->invokeMethod(answered, Message(CString("recallMarker"), Variant(c.index))));
        EXPECT_EQ(answered.asBool(), c.recalled);
        settle();
    }
}

}  // namespace host_page_bindings_test
