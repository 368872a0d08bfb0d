// The scroll view: a plain view whose delegate keeps the client, the scroll position, the drag
// and the scroll clients.
#include "quorix/gui/scrollview.h"

#include "quorix/system/service.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// A message of the scroll view with up to two integer arguments.
class ScrollMessage : public Unknown, public IMessage {
public:
    // Leaves count at 0, so getArg answers the empty Variant for every index.
    explicit ScrollMessage(const char* id) : id(id) {}
    ScrollMessage(const char* id, const Point& position) : id(id), args{Variant(position.x), Variant(position.y)}, count(2) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return count; }
    // The answer is a reference, so an index outside the arguments needs a member to refer to:
    // "sizeChanged" has count 0, and getArg(0) gives empty. It holds while the message lives, and
    // the messages here are temporaries that end with the signal statement.
    const Variant& getArg(int32 index) const override { return index >= 0 && index < count ? args[index] : empty; }

private:
    CString id;
    Variant args[2];
    int32 count = 0;
    Variant empty;
};

tresult ScrollMessage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMessage)
    return Unknown::queryInterface(iid, object);
}

// The scroll position is not stored: it is the left top of the client's own rectangle, zero or
// negative. Drags, scrollTo and size changes all meet in clamped and moveClient.
class ScrollView : public Unknown, public IViewDelegate, public IScrollView, public System::HandledSubject {
public:
    explicit ScrollView(Borrowed<IView> view) : view(view) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // IScrollView
    IView* getView() override { return view.get(); }
    IView* getClient() override { return current(); }

    bool setClient(IView* newClient) override {
        // The present client counts as success and nothing changes; a view with another parent is
        // refused before the old client is touched.
        if (newClient && (newClient == current() || newClient->getParent()))
            return newClient == current();
        // The drag's start position belongs to the old client, so the drag ends while that client
        // is still in place.
        endDrag();
        // Moving the client out first makes current() null during the removal, so an event raised
        // by removeChild finds no client to move.
        if (AutoPtr<IView> old = std::move(client); old && old->getParent() == view.get())
            view->removeChild(old.get());
        if (!newClient)
            return true;
        // Placed before it is attached: what it reads of the scroll view on attach holds.
        const Rect size = newClient->getSize();
        newClient->setSize(Rect(0, 0, size.getWidth(), size.getHeight()), false);
        client = share(newClient);
        // A refused child leaves the scroll view without a client, as the old one is already gone.
        if (!view->addChild(newClient)) {
            client = nullptr;
            return false;
        }
        moveClient(clamped(position()), false);
        return true;
    }

    Rect getVisibleRect() override {
        // With the client at (-30, -40) in a view of 200 by 100, the visible part in client
        // coordinates is (30, 40, 230, 140).
        const Point at = position();
        const Rect own = view->getSize();
        return Rect(-at.x, -at.y, -at.x + own.getWidth(), -at.y + own.getHeight());
    }

    Point getScrollPosition() override { return position(); }

    void scrollTo(const Point& target) override { moveClient(clamped(target), false); }

    bool isUserScrolling() override { return dragging; }

    void addScrollClient(IScrollClient* scrollClient) override {
        // Clients are not retained, so each has to be removed before it is destroyed. Adding one
        // twice keeps a single entry and a single onScrolled per move.
        if (scrollClient && std::find(clients.begin(), clients.end(), scrollClient) == clients.end())
            clients.push_back(Borrowed<IScrollClient>(scrollClient));
    }
    void removeScrollClient(IScrollClient* scrollClient) override {
        clients.erase(std::remove(clients.begin(), clients.end(), scrollClient), clients.end());
    }

    // IViewDelegate
    bool onEvent(GUIEvent& event) override {
        if (event.eventClass == kViewEventClass) {
            switch (event.eventType) {
            case ViewEvent::kSized:
                // Growing the view can leave the client beyond its end: one 250 high at -150 in a
                // view grown from 100 to 200 is pulled to -50. The signal follows the move, so
                // receivers read the new position.
                moveClient(clamped(position()), false);
                signal(ScrollMessage("sizeChanged"));
                return true;
            case ViewEvent::kChildSized:
                // Brings a client that changed its own size or place back into range. If setSize
                // in moveClient leads here again, the position is already clamped and the nested
                // call does nothing.
                if (current() && static_cast<ViewEvent&>(event).child == current())
                    moveClient(clamped(position()), false);
                return true;
            case ViewEvent::kRemoved:
                endDrag();
                break;
            default:
                break;
            }
        }
        if (event.eventClass == kMouseEventClass)
            return onMouse(static_cast<MouseEvent&>(event));
        return view->handleEventDefault(event);
    }

private:
    Borrowed<IView> view;  // the view holds its delegate
    AutoPtr<IView> client;  // shared with the view while it is its child
    std::vector<Borrowed<IScrollClient>> clients;
    // Set by a left press over a client; dragging follows at the first move away from pressedAt,
    // and endDrag clears both.
    bool pressed = false;
    bool dragging = false;
    Point pressedAt;
    Point startPosition;

    // The client while it is still the view's child.
    IView* current() const { return client && client->getParent() == view.get() ? client.get() : nullptr; }

    Point position() const { return current() ? client->getSize().getLeftTop() : Point(); }

    // The position within [visible - client size, 0] on each axis; 0 where the client is smaller.
    Point clamped(const Point& target) const {
        if (!current())
            return Point();
        const Rect own = view->getSize();
        const Rect size = client->getSize();
        // With 100 visible and a client of 250, least is -150: -200 becomes -150 and 20 becomes 0.
        // With a client of 80, least is min(0, 20) = 0, so 0 is the one position left.
        const auto axis = [](int32 value, int32 visible, int32 extent) {
            const int64 least = std::min<int64>(0, int64(visible) - extent);
            return int32(std::clamp<int64>(value, least, 0));
        };
        return Point(axis(target.x, own.getWidth(), size.getWidth()), axis(target.y, own.getHeight(), size.getHeight()));
    }

    // True when the client moved.
    bool moveClient(const Point& to, bool byUser) {
        if (!current() || to == position())
            return false;
        const Rect size = client->getSize();
        client->setSize(Rect(to.x, to.y, int32(int64(to.x) + size.getWidth()), int32(int64(to.y) + size.getHeight())),
                        true);
        // A callback may release the scroll view or change the list: keep holds the object, the
        // copy keeps the iteration valid, and the search skips a client that an earlier callback
        // removed.
        AutoPtr<IScrollView> keep = share(static_cast<IScrollView*>(this));
        for (Borrowed<IScrollClient> scrollClient : std::vector<Borrowed<IScrollClient>>(clients))
            if (std::find(clients.begin(), clients.end(), scrollClient.get()) != clients.end())
                scrollClient->onScrolled(this, byUser);
        return true;
    }

    bool onMouse(const MouseEvent& event) {
        switch (event.eventType) {
        case MouseEvent::kMouseDown:
            if (!(event.keys & kLeftButton) || !current())
                return false;
            // A second press without a release closes the earlier drag first, so its onScrollBegin
            // still gets an onScrollEnd.
            endDrag();
            pressed = true;
            pressedAt = event.where;
            startPosition = position();
            return true;
        case MouseEvent::kMouseMove: {
            if (!pressed)
                return false;
            // A move reported at the press point starts no drag, so a plain click sends no scroll
            // messages.
            if (!dragging && event.where == pressedAt)
                return true;
            AutoPtr<IScrollView> keep = share(static_cast<IScrollView*>(this));
            if (!dragging) {
                dragging = true;
                signal(ScrollMessage("onScrollBegin"));
            }
            // Measured from the press, not from the last move, so distance dragged beyond an end
            // is not lost. Pressed at y 50 with the client at -20, a move to y 30 targets -40.
            const Point target(int32(std::clamp<int64>(int64(startPosition.x) + event.where.x - pressedAt.x,
                                                       -2147483647 - 1, 2147483647)),
                               int32(std::clamp<int64>(int64(startPosition.y) + event.where.y - pressedAt.y,
                                                       -2147483647 - 1, 2147483647)));
            if (moveClient(clamped(target), true))
                signal(ScrollMessage("onScrollUpdate", position()));
            return true;
        }
        case MouseEvent::kMouseUp: {
            const bool wasPressed = pressed;
            endDrag();
            return wasPressed;
        }
        default:
            return false;
        }
    }

    void endDrag() {
        pressed = false;
        if (dragging) {
            // Cleared before the signal, so a receiver sees isUserScrolling false and a nested
            // endDrag does not signal again.
            dragging = false;
            AutoPtr<IScrollView> keep = share(static_cast<IScrollView*>(this));
            signal(ScrollMessage("onScrollEnd"));
        }
    }
};

tresult ScrollView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    QUORIX_QUERY_INTERFACE(iid, object, IScrollView)
    QUORIX_QUERY_INTERFACE(iid, object, ISubject)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::IView* CreateScrollView(const Quorix::Rect& size) {
    using namespace Quorix;
    AutoPtr<IView> view = adopt(CreateView(size));
    auto host = view ? queryInterfacePtr<IViewDelegateHost>(view.get()) : AutoPtr<IViewDelegateHost>();
    if (!host)
        return nullptr;
    auto* made = new (std::nothrow) Gui::ScrollView(Borrowed<IView>(view.get()));
    if (!made)
        return nullptr;
    // This first reference is dropped at return; the one held by the view then keeps the scroll
    // view alive. The scroll view only borrows the view, as a reference back would form a cycle.
    auto delegate = adopt(static_cast<IViewDelegate*>(made));
    host->setDelegate(delegate.get());
    return view.detach();
}
