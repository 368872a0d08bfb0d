// The scroll view: a view that shows a part of one child, its client, which may be larger than
// itself. The client's left and top in the scroll view are the scroll position: 0 or less, so
// that the client always covers the visible area where it is large enough (a client smaller
// than the view stays at 0).
//
// A drag with the primary button moves the client with the pointer. The scroll view signals
// through its ISubject: "onScrollBegin" when a drag starts to move the client, "onScrollUpdate"
// with the new position (x, y: integers) after each move that changed it, "onScrollEnd" when
// the drag ends; and "sizeChanged" when its own size changed. Its scroll clients are told of
// every change of the position: byUser while a drag moves the client, not for scrollTo and for
// a position that a change of size clamped.
#pragma once

#include "quorix/gui/view.h"

namespace Quorix {

struct IScrollView;

// Told by the scroll views it is registered with.
struct IScrollClient : IUnknown {
    QUORIX_DECLARE_IID(0x5E2D41A7, 0x8C3B, 0x4F96, 0xB0, 0x7A, 0x1D, 0x93, 0x6E, 0x24, 0xC5, 0x18)

    // The scroll position of scrollView (the scroll view's own IScrollView) changed.
    virtual void onScrolled(IScrollView* scrollView, bool byUser) = 0;

protected:
    ~IScrollClient() = default;
};

struct IScrollView : IUnknown {
    QUORIX_DECLARE_IID(0xB1641082, 0x7C04, 0x41F2, 0x8D, 0x20, 0x5D, 0xB8, 0x81, 0x7D, 0xF7, 0x37)

    // The scroll view's own view (no reference).
    virtual IView* getView() = 0;
    // The client (no reference); null when none.
    virtual IView* getClient() = 0;
    // Makes the view the only child and the client, at the scroll position 0, 0 (clamped to its
    // size). Null removes the client. False for a view that has a parent.
    virtual bool setClient(IView* client) = 0;

    // The part of the client that shows, in the client's coordinates.
    virtual Rect getVisibleRect() = 0;
    virtual Point getScrollPosition() = 0;
    // Moves the client to position, clamped to what the client's size allows; the clients are
    // told (not byUser) when it moved.
    virtual void scrollTo(const Point& position) = 0;
    // A drag of the user's is moving the client.
    virtual bool isUserScrolling() = 0;

    // The scroll view does not keep its clients: a client removes itself before it goes.
    virtual void addScrollClient(IScrollClient* client) = 0;
    virtual void removeScrollClient(IScrollClient* client) = 0;

protected:
    ~IScrollView() = default;
};

// The scroll view behind a view that CreateScrollView made (null for any other view).
inline Borrowed<IScrollView> getScrollView(IView* view) {
    auto host = queryBorrowed<IViewDelegateHost>(view);
    return host ? queryBorrowed<IScrollView>(host->getDelegate()) : nullptr;
}

}  // namespace Quorix

extern "C" {

// A new scroll view (one reference for its view) with that size and no client.
QUORIX_GUI_API Quorix::IView* CreateScrollView(const Quorix::Rect& size);

}  // extern "C"
