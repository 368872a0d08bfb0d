// Dragging files and folders onto a folder.
#include "quorix/browser/filedraghandler.h"

#include "quorix/gui/helpinfo.h"
#include "quorix/object/localized.h"

namespace Quorix {

namespace {

// Copies or moves dragged files and folders into the folder under the pointer. prepareItem accepts
// each element and notes whether moving is possible, and finishItems then builds the lists of
// dragged and excluded locations. setTargetFolder checks a folder against those lists, so it needs
// them filled first. While the pointer moves, dragOver asks updateEffect for the effect and keeps
// it in droppedEffect, which afterDrop hands to runDrop.
LocalizedString kCopyText("FileOperations", "Copy");
LocalizedString kMoveText("FileOperations", "Move");
LocalizedString kCopyToText("FileOperations", "Copy to \"%(1)\"");
LocalizedString kMoveToText("FileOperations", "Move to \"%(1)\"");
LocalizedString kCopyingFiles("FileOperations", "Copying files");
LocalizedString kMovingFiles("FileOperations", "Moving files");

String lastName(const IUrl& url) {
    String name;
    url.getName(name, true);
    return name;
}

// A failed volume query counts as "not the same volume", which makes copying the default in
// updateEffect.
bool sameVolume(const IUrl& a, const IUrl& b) {
    VolumeInfo first, second;
    return GetFileSystem()->getVolumeInfo(first, a) && GetFileSystem()->getVolumeInfo(second, b) &&
           first.isSameVolume(second);
}

}  // namespace

FileDragHandler::FileDragHandler(IView* view) : DragHandler(view) {}

AutoPtr<IUnknown> FileDragHandler::prepareItem(IUnknown* element, IUnknown*) {
    auto url = queryInterfacePtr<IUrl>(element);
    // Only native locations with one legal name: a location ending in ".." would lead the
    // copy out of the target folder.
    if (!url || !url->isNativePath() || !url->getHostName().isEmpty() || !isLegalFileName(lastName(*url)))
        return nullptr;
    // One write-protected item turns moving off for the whole drag, and nothing here turns it on
    // again.
    if (canMove && GetFileSystem()->isWriteProtected(*url))
        canMove = false;
    return url;
}

void FileDragHandler::finishItems() {
    spriteLines.assign(1, String());
    spriteBuilder.addText(String(), 0);
    for (auto* node = items->getList().getHead(); node; node = node->next) {
        auto url = queryInterfacePtr<IUrl>(node->item.get());
        if (!url)
            continue;
        Url item(*url);
        Url folder(item);
        // The parent folder is excluded because the item already lies there.
        if (folder.ascend())
            excluded.push_back(folder);
        excluded.push_back(item);
        dragged.push_back(item);
        const String name = lastName(item);
        // The first name past the limit becomes "..." and later ones add nothing, while
        // spriteBuilder receives every name.
        if (spriteLines.size() < size_t(Tessaly::SpriteBuilder::kMaxLines))
            spriteLines.push_back(name);
        else if (spriteLines.size() == size_t(Tessaly::SpriteBuilder::kMaxLines))
            spriteLines.push_back(String::fromASCII("..."));
        spriteBuilder.addText(name, 0);
    }
}

bool FileDragHandler::setTargetFolder(const Url& folder) {
    // The old target is cleared first, so a refused folder leaves no target behind.
    targetFolder = Url();
    IFileSystem& files = *GetFileSystem();
    if (folder.getType() != IUrl::kFolder || !files.isLocalFile(folder) || files.isWriteProtected(folder))
        return false;
    for (const Url& other : excluded)
        if (other.isEqualUrl(folder, true))
            return false;
    // A folder must not land inside itself: while /a is dragged, /a/b is refused.
    for (const Url& item : dragged)
        if (item.contains(folder))
            return false;
    targetFolder = folder;
    return true;
}

// Within one volume the default is to move and a copy key makes it a copy; across volumes it is
// the other way round. If canMove is false the result is a copy whatever the keys. The first
// dragged item decides the volume question for all.
int32 FileDragHandler::updateEffect(uint32 keyBits, String& text) {
    text = String();
    if (!hasTarget() || dragged.empty())
        return kNone;
    bool copy = true;
    if (canMove) {
        copy = (keyBits & kCopyKeys) != 0;
        crossVolume = !sameVolume(targetFolder, dragged.front());
        if (crossVolume)
            copy = (keyBits & kCopyKeys) == 0;
    }
    text.appendFormat((copy ? kCopyToText : kMoveToText).getText(), Variant(lastName(targetFolder)));
    return copy ? kCopy : kMove;
}

// The entry with 0 is the effect without a key, the others the opposite one. The answer depends on
// crossVolume as updateEffect last left it.
std::vector<std::pair<uint32, String>> FileDragHandler::getHelpLines() const {
    const String copy = kCopyText.getText(), move = kMoveText.getText();
    if (!canMove)
        return {{0, copy}};
    if (!crossVolume)
        return {{0, move}, {0x20, copy}, {0x10, copy}};
    return {{0, copy}, {0x20, move}, {0x10, move}};
}

bool FileDragHandler::getHelp(IHelpInfoBuilder& info) {
    for (const auto& [keys, text] : getHelpLines())
        info.addLine(int32(keys), nullptr, text);
    return true;
}

bool FileDragHandler::runDrop(int32 effect, std::vector<Url>& created, IProgressNotify* dialog) {
    if (effect == kNone || !hasTarget())
        return false;
    const bool move = effect == kMove;
    auto operation = adopt(new FileOperation(move ? FileOperation::kMove : FileOperation::kCopy, targetFolder));
    if (dialog)
        operation->setProgressDialog(dialog);
    for (const Url& item : dragged)
        operation->addTask(item, nullptr);
    // When the run fails, created stays as the caller passed it.
    if (!operation->run((move ? kMovingFiles : kCopyingFiles).getText()))
        return false;
    // A successful run can still hold tasks that did not finish, so just the finished ones are
    // reported.
    for (const auto& task : operation->getTasks())
        if (task->state == BatchTask::kDone)
            created.push_back(task->destination);
    return true;
}

bool FileDragHandler::dragOver(DragEvent& event) {
    DragHandler::dragOver(event);
    String text;
    const bool wasCrossVolume = crossVolume;
    droppedEffect = updateEffect(event.keys, text);
    // The help lines swap their default when the pointer reaches another volume, so they are shown
    // again.
    if (crossVolume != wasCrossVolume)
        showHelp();
    if (Borrowed<IDragSession> session = getDragSession(event))
        session->setResult(droppedEffect);
    if (sprite && !text.isEmpty())
        spriteBuilder.replaceText(sprite.get(), 0, text);
    return true;
}

bool FileDragHandler::drop(DragEvent& event) {
    DragHandler::drop(event);
    return true;
}

// Uses the effect of the last dragOver; with kNone, runDrop returns without touching a file.
bool FileDragHandler::afterDrop() {
    std::vector<Url> created;
    runDrop(droppedEffect, created);
    return true;
}

}  // namespace Quorix
