// Drag handlers: what a view gives the GUI library for a drag over it. DragHandler collects
// the dragged objects it accepts (beginDrag), shows a sprite of them that follows the pointer,
// shows help in help mode and hands every event on to a chained child handler.
// NullDragHandler refuses every drop.
//
// Subclasses convert or refuse each dragged element in prepareItem, add sprite lines for the
// collected items in finishItems, fill help texts in getHelp and carry the drop out in
// afterDrop.
#pragma once

#include "tessaly/views/control/dragsprite.h"

#include "quorix/gui/dragdrop.h"
#include "quorix/object/objectlist.h"

namespace Tessaly {

class DragHandler : public Quorix::Object, public Quorix::IDragHandler {
public:
    DECLARE_CLASS(DragHandler, Object)

    // Sprite offsets from the pointer: below it, or above the finger for touch input.
    static constexpr Quorix::Point kSpriteOffset{0, 30};
    static constexpr Quorix::Point kTouchSpriteOffset{0, -60};
    // The files that collectFolderFiles accepts from one folder at most.
    static constexpr Quorix::int32 kMaxFolderFiles = 20;

    explicit DragHandler(IView* view = nullptr);
    ~DragHandler() override;

    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // Collects the accepted elements of source (context: the session's context object), lets
    // finishItems add sprite lines and makes the sprite. True when any element was accepted.
    bool beginDrag(Quorix::IUnknownList* source, Quorix::IDragSession* session);
    // The accepted files of a folder location (IUrl of kind folder), at most kMaxFolderFiles,
    // through prepareItem; entries that are not files are left out. False when nothing was
    // accepted, the object is no folder or the folder cannot be listed.
    bool collectFolderFiles(Quorix::IUnknown* object, Quorix::IUnknown* context);
    // In help mode: the help of getHelp to the help viewer, when there is any.
    void showHelp();

    // Appends prepareItem's answer for each element of source that it accepts.
    virtual void collectItems(Quorix::IUnknownList* source, Quorix::IUnknown* context);
    virtual bool getHelp(Quorix::IHelpInfoBuilder& /*info*/) { return false; }
    // The item to collect for the element, or null to refuse it; here the element itself.
    virtual Quorix::AutoPtr<Quorix::IUnknown> prepareItem(Quorix::IUnknown* element, Quorix::IUnknown* context);
    virtual void finishItems() {}

    // IDragHandler
    bool dragEnter(Quorix::DragEvent& event) override;
    bool dragOver(Quorix::DragEvent& event) override;
    bool dragLeave(Quorix::DragEvent& event) override;
    bool drop(Quorix::DragEvent& event) override;
    bool afterDrop() override;
    bool hasSprite() override { return sprite != nullptr; }
    bool isNullHandler() override { return false; }
    bool wantsAutoScroll() override { return true; }
    void moveSprite(const Quorix::DragEvent& event) override;

    // The child receives every event after this handler, its position moved by childOffset.
    void setChild(Quorix::IDragHandler* handler) { child = Quorix::share(handler); }
    Quorix::IDragHandler* getChild() const { return child.get(); }

    IView* getView() const { return view; }
    Quorix::ISprite* getSprite() const { return sprite.get(); }
    Quorix::IUnknownList& getItems() { return *items; }
    SpriteBuilder& getSpriteBuilder() { return spriteBuilder; }

    Quorix::Point spriteOffset;
    Quorix::Point childOffset;

protected:
    // Shares the view, the child, the offsets, the items and the builder's settings and line
    // count; no sprite and no drawable.
    DragHandler(const DragHandler& other);

    // Makes the sprite from the builder's drawable (none without a view, while suspended, or
    // for a drawable without lines) and resets spriteOffset.
    void createSprite();

    Quorix::AutoPtr<Quorix::ISprite> sprite;
    Quorix::AutoPtr<Quorix::IDragHandler> child;
    IView* view;  // not counted
    SpriteBuilder spriteBuilder;
    Quorix::AutoPtr<Quorix::UnknownList> items;

private:
    // Set while a handler hands dragEnter to its child: help is shown by the outermost only.
    static bool outerHelpShown;

    // The event as the child sees it.
    Quorix::DragEvent toChild(const Quorix::DragEvent& event) const;
};

// Refuses every drop: the session's result is kDropNone on enter and every move.
class NullDragHandler : public DragHandler {
public:
    DECLARE_CLASS(NullDragHandler, DragHandler)

    explicit NullDragHandler(IView* view = nullptr) : DragHandler(view) {}

    bool dragEnter(Quorix::DragEvent& event) override { return dragOver(event); }
    bool dragOver(Quorix::DragEvent& event) override;
    bool dragLeave(Quorix::DragEvent& /*event*/) override { return true; }
    bool drop(Quorix::DragEvent& /*event*/) override { return true; }
    bool isNullHandler() override { return true; }
    bool wantsAutoScroll() override { return true; }

protected:
    NullDragHandler(const NullDragHandler& other) = default;
};

}  // namespace Tessaly
