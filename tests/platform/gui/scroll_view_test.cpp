// The scroll view: a client larger than the view, a position clamped to what the client's size
// allows (also after either changes size), the scroll clients told of each move, a drag that
// moves the client with the pointer and signals its begin, updates and end, and the client
// drawn where it lies.
#include "quorix/gui/scrollview.h"

#include "quorix/gui/graphics.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace scroll_view_test {

// What a scroll view tells: its messages (with the position of an update) and the moves its
// scroll clients hear of.
class ScrollLog : public Unknown, public IObserver, public IScrollClient {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void notify(ISubject*, const IMessage& message) override {
        std::string entry = message.getID().text();
        for (int32 i = 0; i < message.getArgCount(); i++)
            entry += " " + std::to_string(message.getArg(i).asLargeInt());
        messages.push_back(entry);
    }
    void onScrolled(IScrollView* scrollView, bool byUser) override {
        const Point at = scrollView->getScrollPosition();
        moves.push_back(std::to_string(at.x) + "," + std::to_string(at.y) + (byUser ? " user" : ""));
        handles.push_back(scrollView);
    }

    std::vector<std::string> messages;
    std::vector<std::string> moves;
    std::vector<IScrollView*> handles;
};

tresult ScrollLog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObserver)
    QUORIX_QUERY_INTERFACE(iid, object, IScrollClient)
    return Unknown::queryInterface(iid, object);
}

// A 200 × 50 scroll view over a 1000 × 80 client, observed and with the log as its client.
struct ScrollFixture {
    AutoPtr<IView> view = adopt(CreateScrollView(Rect(10, 20, 210, 70)));
    Borrowed<IScrollView> scroll = getScrollView(view.get());
    AutoPtr<IView> client = adopt(CreateView(Rect(5, 5, 1005, 85)));
    AutoPtr<ScrollLog> log = adopt(new ScrollLog);

    ScrollFixture() {
        EXPECT_TRUE(scroll);
        EXPECT_TRUE(scroll->setClient(client.get()));
        queryBorrowed<ISubject>(scroll.get())->addObserver(log.get());
        scroll->addScrollClient(log.get());
    }
    ~ScrollFixture() {
        scroll->removeScrollClient(log.get());
        queryBorrowed<ISubject>(scroll.get())->removeObserver(log.get());
    }
    void mouse(uint32 type, Point where) {
        MouseEvent event(type, where, type == MouseEvent::kMouseUp ? 0 : kLeftButton);
        view->sendEvent(event);
    }
};

TEST(ScrollView, HoldsAClientLargerThanItselfAtAClampedPosition) {
    ScrollFixture f;
    EXPECT_EQ(f.scroll->getView(), f.view.get());
    EXPECT_EQ(f.scroll->getClient(), f.client.get());
    EXPECT_EQ(f.client->getParent(), f.view.get());
    EXPECT_EQ(f.client->getSize(), Rect(0, 0, 1000, 80)) << "placed at 0, 0";
    EXPECT_EQ(f.scroll->getVisibleRect(), Rect(0, 0, 200, 50));
    struct Case {
        Point target;
        Point position;
    };
    // The client reaches 800 pixels past the view to the right and 30 below.
    const Case cases[] = {
        {{-300, -10}, {-300, -10}}, {{-800, -30}, {-800, -30}}, {{-801, -31}, {-800, -30}},
        {{50, 4}, {0, 0}},          {{-2147483647 - 1, 2147483647}, {-800, 0}},
    };
    for (const Case& c : cases) {
        f.scroll->scrollTo(c.target);
        EXPECT_EQ(f.scroll->getScrollPosition(), c.position) << c.target.x << "," << c.target.y;
        EXPECT_EQ(f.client->getSize().getLeftTop(), c.position);
        EXPECT_EQ(f.client->getSize().getWidth(), 1000);
        EXPECT_EQ(f.scroll->getVisibleRect(),
                  Rect(-c.position.x, -c.position.y, -c.position.x + 200, -c.position.y + 50));
    }
    EXPECT_TRUE(f.log->messages.empty()) << "scrollTo signals no gesture";

    // A client smaller than the view stays at 0.
    auto small = adopt(CreateView(Rect(0, 0, 100, 20)));
    ASSERT_TRUE(f.scroll->setClient(small.get()));
    EXPECT_EQ(f.client->getParent(), nullptr) << "the old client goes";
    f.scroll->scrollTo(Point(-40, -5));
    EXPECT_EQ(f.scroll->getScrollPosition(), Point(0, 0));
    EXPECT_FALSE(f.scroll->setClient(f.view.get())) << "a view with a parent (or itself) is no client";

    auto plain = adopt(CreateView(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(getScrollView(plain.get()));
    EXPECT_FALSE(getScrollView(nullptr));
}

TEST(ScrollView, TellsItsClientsOfEachMove) {
    ScrollFixture f;
    f.scroll->scrollTo(Point(-100, 0));
    f.scroll->scrollTo(Point(-100, 0));  // no move: nothing
    f.scroll->scrollTo(Point(-900, 0));  // clamped to -800
    EXPECT_EQ(f.log->moves, (std::vector<std::string>{"-100,0", "-800,0"}));
    for (IScrollView* handle : f.log->handles)
        EXPECT_EQ(handle, f.scroll.get()) << "the scroll view's own handle";

    // A change of size clamps the position again: the view wider, the client narrower.
    f.log->moves.clear();
    f.view->setSize(Rect(10, 20, 410, 70), true);
    EXPECT_EQ(f.scroll->getScrollPosition(), Point(-600, 0));
    f.client->setSize(Rect(-600, 0, 300, 80), true);  // 900 wide
    EXPECT_EQ(f.scroll->getScrollPosition(), Point(-500, 0));
    EXPECT_EQ(f.log->moves, (std::vector<std::string>{"-600,0", "-500,0"}));
    EXPECT_EQ(f.log->messages, std::vector<std::string>{"sizeChanged"}) << "only its own size is signalled";

    // A removed client hears nothing more.
    f.scroll->removeScrollClient(f.log.get());
    f.scroll->scrollTo(Point(0, 0));
    EXPECT_EQ(f.log->moves.size(), 2u);
}

TEST(ScrollView, ADragMovesTheClientWithThePointer) {
    struct Case {
        const char* what;
        std::vector<Point> path;  // the press, the moves, the release
        std::vector<std::string> messages;
        std::vector<std::string> moves;
        Point position;
    };
    const Case cases[] = {
        {"a drag to the left and up",
         {{100, 30}, {90, 30}, {40, 20}, {40, 20}},
         {"onScrollBegin", "onScrollUpdate -110 -10", "onScrollUpdate -160 -20", "onScrollEnd"},
         {"-110,-10 user", "-160,-20 user"},
         {-160, -20}},
        {"past the client's start: held at its edge",
         {{100, 30}, {150, 30}, {300, 45}, {300, 45}},
         {"onScrollBegin", "onScrollUpdate -50 -10", "onScrollUpdate 0 0", "onScrollEnd"},
         {"-50,-10 user", "0,0 user"},
         {0, 0}},
        {"a press that does not move", {{100, 30}, {100, 30}, {100, 30}}, {}, {}, {-100, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollFixture f;
        f.scroll->scrollTo(Point(-100, -10));
        f.log->moves.clear();
        f.mouse(MouseEvent::kMouseDown, c.path.front());
        for (size_t i = 1; i + 1 < c.path.size(); i++) {
            f.mouse(MouseEvent::kMouseMove, c.path[i]);
            EXPECT_EQ(f.scroll->isUserScrolling(), c.path[i] != c.path.front());
        }
        f.mouse(MouseEvent::kMouseUp, c.path.back());
        EXPECT_FALSE(f.scroll->isUserScrolling());
        EXPECT_EQ(f.log->messages, c.messages);
        EXPECT_EQ(f.log->moves, c.moves);
        EXPECT_EQ(f.scroll->getScrollPosition(), c.position);
    }

    // A move without a press, or a press of another button, drags nothing.
    ScrollFixture f;
    f.mouse(MouseEvent::kMouseMove, Point(10, 10));
    MouseEvent secondary(MouseEvent::kMouseDown, Point(100, 30), kRightButton);
    EXPECT_FALSE(f.view->sendEvent(secondary));
    f.mouse(MouseEvent::kMouseMove, Point(10, 10));
    EXPECT_TRUE(f.log->messages.empty());
    EXPECT_EQ(f.scroll->getScrollPosition(), Point(0, 0));

    // A client taken away during a drag ends it.
    f.mouse(MouseEvent::kMouseDown, Point(100, 30));
    f.mouse(MouseEvent::kMouseMove, Point(80, 30));
    ASSERT_TRUE(f.scroll->setClient(nullptr));
    EXPECT_EQ(f.log->messages, (std::vector<std::string>{"onScrollBegin", "onScrollUpdate -20 0", "onScrollEnd"}));
    EXPECT_EQ(f.scroll->getClient(), nullptr);
    EXPECT_EQ(f.scroll->getScrollPosition(), Point(0, 0));
}

// Fills what it is asked to draw.
class FillPainter : public Unknown, public IViewDelegate {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool onEvent(GUIEvent& event) override {
        if (event.eventClass != kViewEventClass || event.eventType != ViewEvent::kDraw)
            return false;
        auto& update = static_cast<UpdateEvent&>(event);
        update.port->fillRect(*update.updateRect, Color(1, 2, 3));
        return true;
    }
};

tresult FillPainter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

TEST(ScrollView, DrawsTheClientWhereItLies) {
    ScrollFixture f;
    auto root = adopt(CreateView(Rect(0, 0, 300, 100)));
    ASSERT_TRUE(root->addChild(f.view.get()));
    f.scroll->scrollTo(Point(-300, -10));
    auto port = adopt(CreateRecordingPort(1));
    root->redraw(*port);
    // The client's whole extent offered for drawing lies in its coordinates; the port carries
    // the offset of the view and of the position.
    const Rect update(0, 0, 200, 50);
    UpdateEvent event(port.get(), &update);
    port->clearCalls();
    auto painter = adopt(new FillPainter);
    queryBorrowed<IViewDelegateHost>(f.client.get())->setDelegate(painter.get());
    f.view->sendEvent(event);
    std::vector<GraphicsCall> fills;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kFillRect)
            fills.push_back(*port->getCall(i));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, Rect(300, 10, 500, 60)) << "the part that shows";
    EXPECT_EQ(fills[0].origin, Point(-300, -10));
    root->removeChild(f.view.get());
}

}  // namespace scroll_view_test
