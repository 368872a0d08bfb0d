// The headless sprite: while shown, a view of its own is the last child of the root of the
// view it was opened over, and that view's delegate paints the drawable.
#include "quorix/gui/sprite.h"
#include "quorix/autoptr.h"
#include "guiclassfactory.h"

namespace Quorix::Gui {
namespace {

// The delegate of the sprite's view: paints the drawable into the view's whole area.
class SpritePainter : public Unknown, public IViewDelegate {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool onEvent(GUIEvent& event) override {
        if (event.eventClass != kViewEventClass || event.eventType != ViewEvent::kDraw)
            return false;
        auto& update = static_cast<UpdateEvent&>(event);
        if (update.port && drawable)
            drawable->draw({*update.port, {0, 0, width, height}});
        return true;
    }

    AutoPtr<IDrawable> drawable;
    int32 width = 0;
    int32 height = 0;
};

tresult SpritePainter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

class SpriteObject : public Unknown, public ISprite {
public:
    ~SpriteObject() override { close(); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void setDrawable(IDrawable* newDrawable) override {
        painter->drawable = share(newDrawable);
        redraw();
    }
    IDrawable* getDrawable() override { return painter->drawable.get(); }

    bool open(IView* newView, const Rect& rect, int32 newFlags) override {
        if (!newView || rect.isEmpty() || view)
            return false;
        spriteView = adopt(CreateView(Rect()));
        auto host = queryInterfacePtr<IViewDelegateHost>(spriteView.get());
        if (!host) {
            spriteView = nullptr;
            return false;
        }
        host->setDelegate(painter.get());
        view = share(newView);
        flags = newFlags;
        size = rect;
        place();
        return true;
    }

    void close() override {
        hide();
        spriteView = nullptr;
        view = nullptr;
    }
    bool isOpen() override { return view != nullptr; }
    int32 getFlags() override { return flags; }

    Rect getSize() override { return size; }
    void setSize(const Rect& rect) override {
        size = rect;
        place();
    }
    void move(const Point& position) override {
        size.offset(position.x - size.left, position.y - size.top);
        place();
    }

    void show() override {
        if (!view || isVisible())
            return;
        if (painter->drawable)
            painter->drawable->tick();
        place();
        IView* root = view.get();
        while (IView* parent = root->getParent())
            root = parent;
        root->addChild(spriteView.get());
    }
    void hide() override {
        if (!spriteView)
            return;
        if (IView* parent = spriteView->getParent())
            parent->removeChild(spriteView.get());
    }
    bool isVisible() override { return spriteView && spriteView->getParent(); }

    void redraw() override {
        if (isVisible())
            spriteView->invalidate({0, 0, size.getWidth(), size.getHeight()});
    }

private:
    AutoPtr<SpritePainter> painter = adopt(new SpritePainter);
    AutoPtr<IView> view;        // the view opened over
    AutoPtr<IView> spriteView;  // painted by painter; a child of the root while shown
    Rect size;                  // in view's coordinates
    int32 flags = 0;

    // The sprite's view at size, in the root's coordinates (invalidating while shown).
    void place() {
        if (!view || !spriteView)
            return;
        painter->width = size.getWidth();
        painter->height = size.getHeight();
        Point origin = view->toRoot(size.getLeftTop());
        spriteView->setSize({origin.x, origin.y, origin.x + size.getWidth(), origin.y + size.getHeight()},
                            isVisible());
    }
};

tresult SpriteObject::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISprite)
    return Unknown::queryInterface(iid, object);
}

[[maybe_unused]] const bool spriteFactoryRegistered = registerNewInstanceClass<SpriteObject>(kSpriteClass);

}  // namespace
}  // namespace Quorix::Gui
