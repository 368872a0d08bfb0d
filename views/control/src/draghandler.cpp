// Drag handlers: item collection, the sprite, help and the chained child handler.
#include "tessaly/views/control/draghandler.h"

#include "quorix/object/url.h"
#include "quorix/system/system.h"

namespace Tessaly {

using namespace Quorix;

// Collects the objects of a drag as items, shows a sprite that follows the pointer and passes the
// events on to an optional child handler. beginDrag gathers the items and makes the sprite;
// dragEnter and dragOver move and show it, dragLeave and drop hide it. The child gets its own copy
// of each event, shifted to its coordinates. The null handler reports that no drop is possible.
DEFINE_CLASS(DragHandler, Object)
DEFINE_CLASS(NullDragHandler, DragHandler)

namespace {

// Records of handler kinds that are only ever made by their own code.
MetaClass userControlDragHandlerRecord(&DragHandler::metaClass, "UserControl::DragHandler");
MetaClass dragHandlerVariantRecord(&DragHandler::metaClass, "DragHandlerVariant");

constexpr int32 kSpriteOpenFlags = 1;

}  // namespace

// Shared by all handlers: true while an outer handler passes dragEnter to its child, which then
// leaves the help to the outer one.
bool DragHandler::outerHelpShown = false;

DragHandler::DragHandler(IView* view)
    : spriteOffset(), childOffset(), view(view), spriteBuilder(view), items(adopt(new UnknownList)) {}

// The copy gets a list of its own with the same items, so adding to one does not change the other.
// The sprite is not copied and stays with the original.
DragHandler::DragHandler(const DragHandler& other)
    : Object(other),
      IDragHandler(),
      spriteOffset(other.spriteOffset),
      childOffset(other.childOffset),
      child(other.child),
      view(other.view),
      spriteBuilder(other.spriteBuilder),
      items(adopt(new UnknownList)) {
    for (auto* node = other.items->getList().getHead(); node; node = node->next)
        items->add(node->item.get(), true);
}

DragHandler::~DragHandler() {
    // Covers a handler that goes away without a dragLeave or drop.
    if (sprite)
        sprite->hide();
}

tresult DragHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDragHandler)
    return Object::queryInterface(iid, object);
}

// The result depends on the items alone: a drag without a sprite still starts, one without items
// does not. finishItems must run after the collecting, as it works on the full list.
bool DragHandler::beginDrag(IUnknownList* source, IDragSession* session) {
    collectItems(source, session ? session->getContext() : nullptr);
    finishItems();
    createSprite();
    return !items->isEmpty();
}

void DragHandler::collectItems(IUnknownList* source, IUnknown* context) {
    if (!source)
        return;
    auto iterator = adopt(source->createIterator());
    if (!iterator)
        return;
    while (IUnknown* element = iterator->nextObject())
        if (AutoPtr<IUnknown> item = prepareItem(element, context))
            items->add(item.get(), true);
}

// Takes every element as it is. A null result would leave the element out of the list.
AutoPtr<IUnknown> DragHandler::prepareItem(IUnknown* element, IUnknown* /*context*/) {
    return share(element);
}

void DragHandler::createSprite() {
    if (sprite) {  // a second beginDrag: the new sprite takes the old one's place
        sprite->hide();
        sprite = nullptr;
    }
    // Set again for each drag, as dragEnter may have put the touch offset here during an earlier
    // one.
    spriteOffset = kSpriteOffset;
    if (!spriteBuilder.getView() || spriteBuilder.suspended != 0)
        return;
    StandardSpriteDrawable* drawable = spriteBuilder.createDrawable();
    if (!drawable || !drawable->prepare())
        return;
    void* made = nullptr;
    if (GetPlugInManager()->createInstance(kSpriteClass, ISprite::iid, &made) != kResultOk || !made)
        return;
    auto newSprite = adopt(static_cast<ISprite*>(made));
    newSprite->setDrawable(drawable);
    // Only a sprite that has opened reaches the member. On failure newSprite is released on return
    // and the builder still has its drawable, which is why takeDrawable comes after this.
    if (!newSprite->open(view, {0, 0, drawable->width, drawable->height}, kSpriteOpenFlags))
        return;
    spriteBuilder.takeDrawable();  // the sprite keeps it
    sprite = std::move(newSprite);
}

bool DragHandler::collectFolderFiles(IUnknown* object, IUnknown* context) {
    auto folder = queryBorrowed<IUrl>(object);
    if (!folder || folder->getType() != IUrl::kFolder)
        return false;
    auto iterator = adopt(GetFileSystem()->newIterator(*folder, IFileSystem::kFilesAndFolders));
    if (!iterator)
        return false;
    int32 accepted = 0;
    // The limit counts accepted files only; subfolders, which are not entered, and files that
    // prepareItem turns down do not use it up.
    while (accepted < kMaxFolderFiles) {
        // A new Url for each entry, since prepareItem may return the entry itself and the list
        // then holds it.
        auto entry = adopt(new Url);
        if (!entry || !iterator->next(*entry))
            break;
        if (entry->getType() != IUrl::kFile)
            continue;
        if (AutoPtr<IUnknown> item = prepareItem(entry->asUnknown(), context)) {
            items->add(item.get(), true);
            accepted++;
        }
    }
    return accepted > 0;
}

void DragHandler::showHelp() {
    IHelpInfoViewer* viewer = GetHelpInfoViewer();
    if (!viewer->isHelpModeActive())
        return;
    AutoPtr<IHelpInfoBuilder> builder = createHelpInfoBuilder();
    if (!builder || !getHelp(*builder))
        return;
    if (auto info = queryInterfacePtr<IHelpInfo>(builder.get()))
        viewer->showHelpInfo(info.get());
}

// Works on a copy, so what the child changes in its event does not reach the caller's. With a
// childOffset of (-20, 10), a position of (100, 40) becomes (80, 50).
DragEvent DragHandler::toChild(const DragEvent& event) const {
    DragEvent moved = event;
    moved.where.x += childOffset.x;
    moved.where.y += childOffset.y;
    return moved;
}

bool DragHandler::dragEnter(DragEvent& event) {
    if (!outerHelpShown)
        showHelp();
    if (child) {
        // The old value is put back, not false, because this handler may itself be a child in a
        // longer chain whose outer call is still running.
        const bool previous = outerHelpShown;
        outerHelpShown = true;
        DragEvent moved = toChild(event);
        child->dragEnter(moved);
        outerHelpShown = previous;
    }
    // Comes before moveSprite so that the sprite's first position already has the touch offset.
    if (auto session = getDragSession(event); session && session->getInputKind() == IDragSession::kTouchInput)
        spriteOffset = kTouchSpriteOffset;
    moveSprite(event);
    return true;
}

bool DragHandler::dragOver(DragEvent& event) {
    if (child) {
        DragEvent moved = toChild(event);
        child->dragOver(moved);
    }
    moveSprite(event);
    return true;
}

bool DragHandler::dragLeave(DragEvent& event) {
    GetHelpInfoViewer()->showHelpInfo(nullptr);
    if (child) {
        DragEvent moved = toChild(event);
        child->dragLeave(moved);
    }
    // The sprite is hidden but kept, so a later dragEnter can show it again through moveSprite.
    if (sprite)
        sprite->hide();
    return true;
}

bool DragHandler::drop(DragEvent& event) {
    GetHelpInfoViewer()->showHelpInfo(nullptr);
    if (child) {
        DragEvent moved = toChild(event);
        child->drop(moved);
    }
    if (sprite)
        sprite->hide();
    return true;
}

bool DragHandler::afterDrop() {
    if (child)
        child->afterDrop();
    return true;
}

void DragHandler::moveSprite(const DragEvent& event) {
    // There is no sprite when createSprite gave up early; the drag then goes on without one.
    if (!sprite)
        return;
    sprite->move({event.where.x + spriteOffset.x, event.where.y + spriteOffset.y});
    sprite->show();
}

// Replaces the base method entirely, so neither a child nor the sprite is moved here. The event
// still counts as handled.
bool NullDragHandler::dragOver(DragEvent& event) {
    if (auto session = getDragSession(event))
        session->setResult(IDragSession::kDropNone);
    return true;
}

}  // namespace Tessaly
