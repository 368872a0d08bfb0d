// File operations: copy, move and delete tasks, the confirmation, the trash question and new
// folders.
#include "quorix/browser/fileoperation.h"

#include "quorix/object/localized.h"
#include "quorix/storage/file.h"
#include "quorix/system/errorhandler.h"
#include "tessaly/views/control/viewaccessor.h"

namespace Quorix {

// Copies, moves and deletes files as batches of tasks, with helpers for legal names, single
// removals and new folders. FileOperation::addTask picks the task type from the mode and sets the
// destination; the tasks then do the work and signal the changes they made. Copy and move share
// one transfer routine, which reports progress and retries under another name if the chosen one
// gets taken. Delete tasks share permanentDeleteAnswer, so the trash question is put once and its
// answer serves the rest. After a failure, onFinished shows one alert for the batch.
BEGIN_TRANSLATION_SCOPE("FileOperations")
LOCALIZED_TEXT(kCopyingText, "Copying %(1)")
LOCALIZED_TEXT(kMovingText, "Moving %(1)")
LOCALIZED_TEXT(kDeletingText, "Deleting %(1)")
LOCALIZED_TEXT(kCopyFolderQuestion, "Do you want to copy this folder to \"%(1)\"?")
LOCALIZED_TEXT(kCopyFileQuestion, "Do you want to copy this file to \"%(1)\"?")
LOCALIZED_TEXT(kCopyFilesQuestion, "Do you want to copy these files to \"%(1)\"?")
LOCALIZED_TEXT(kMoveFolderQuestion, "Do you want to move this folder to \"%(1)\"?")
LOCALIZED_TEXT(kMoveFileQuestion, "Do you want to move this file to \"%(1)\"?")
LOCALIZED_TEXT(kMoveFilesQuestion, "Do you want to move these files to \"%(1)\"?")
LOCALIZED_TEXT(kDeleteFolderQuestion, "Do you want to delete this folder permanently?")
LOCALIZED_TEXT(kDeleteFileQuestion, "Do you want to delete this file permanently?")
LOCALIZED_TEXT(kDeleteFilesQuestion, "Do you want to delete these files permanently?")
LOCALIZED_TEXT(kCopyFailed, "Some files could not be copied.")
LOCALIZED_TEXT(kMoveFailed, "Some files could not be moved.")
LOCALIZED_TEXT(kDeleteFailed, "Some files could not be deleted.")
LOCALIZED_TEXT(kTrashQuestion, "The file \"%(1)\" could not be moved to trash.\n\nDo you want to permanently delete it?")
LOCALIZED_TEXT(kNewFolderName, "New folder")
END_TRANSLATION_SCOPE

int32 FileOperation::permanentDeleteAnswer = 0;

namespace {

// ReleaseFile goes out before a source is moved or deleted; the other two go out only after the
// change has succeeded.
const CString kReleaseFile("ReleaseFile");
const CString kFileCreated("FileCreated");
const CString kFileRemoved("FileRemoved");

String nameWithExtension(const IUrl& url) {
    String name;
    url.getName(name, true);
    return name;
}

String displayPath(const IUrl& url) {
    String text;
    GetFileManager()->getDisplayString(text, url, 0);
    return text;
}

// Puts the argument in place of %(1): "Copying %(1)" with "a.txt" gives "Copying a.txt".
String filled(const String& format, const String& argument) {
    String text;
    text.appendFormat(format, Variant(argument));
    return text;
}

// The copy's progress: the task's bar follows the bytes; Cancel (the dialog's, or the task's
// abort) stops the copy at the next piece.
class TransferProgressAdapter : public IFileTransferProgress {
public:
    // aborted is kept by reference, so a flag raised during the transfer is seen at the next
    // callback; a copied value would stay as it was at the start.
    TransferProgressAdapter(IProgressNotify* progress, const bool& aborted) : progress(progress), aborted(aborted) {}
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IFileTransferProgress::iid || iid == IUnknown::iid) {
            *object = static_cast<IFileTransferProgress*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Lives on the task's stack for one call.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    bool onTransferProgress(int64 done, int64 total) override {
        // A total of zero is reported as complete, which avoids a division by zero. 512 of 2048
        // bytes gives 0.25.
        if (progress)
            progress->updateProgress({total > 0 ? double(done) / double(total) : 1., 0});
        return !aborted && !(progress && progress->isCanceled());
    }

private:
    IProgressNotify* progress;
    const bool& aborted;
};

}  // namespace

FileOperation::FileOperation(int32 mode, const Url& destinationFolder) : mode(mode), destinationFolder(destinationFolder) {}

// Returns null and adds nothing for an unknown mode or an illegal name. The result carries no
// reference for the caller: the task lives on through the batch.
BatchTask* FileOperation::addTask(const Url& item, Object* data) {
    AutoPtr<BatchTask> task;
    if (mode == kCopy)
        task = adopt<BatchTask>(new FileCopyTask);
    else if (mode == kMove)
        task = adopt<BatchTask>(new FileMoveTask);
    else if (mode == kDelete)
        task = adopt<BatchTask>(new FileDeleteTask);
    else
        return nullptr;
    // A copy or move lands in the destination folder under the item's own name: an item
    // without one legal name (a location ending in "..") would lead out of it.
    if (mode != kDelete && !isLegalFileName(nameWithExtension(item)))
        return nullptr;
    // Has to come before setTaskTarget, which reads the name and type from source.
    task->source.assign(item);
    if (mode != kDelete)
        setTaskTarget(*task);
    // The task shares ownership of data, so deleteFileNodes can still read the node from it after
    // the run.
    task->data = share(data);
    BatchOperation::addTask(task.get());
    return task.get();
}

// Source "/a/x.txt" with destination folder "/b" gives "/b/x.txt". The name may already be taken
// at this point; FileCopyTask::prepare deals with that.
void FileOperation::setTaskTarget(BatchTask& task) const {
    task.destination.assign(destinationFolder);
    task.destination.descend(nameWithExtension(task.source), task.source.getType());
}

String FileOperation::buildQuestion() const {
    // A permission to delete for good must not carry over from an earlier operation. Calling this
    // in the middle of a run would make the trash question appear again.
    permanentDeleteAnswer = 0;
    const size_t n = getTasks().size();
    // Only a single task can get the folder wording; every other count, zero included, takes the
    // plural text, even if folders are among the items.
    const bool folder = n == 1 && getTasks()[0]->source.getType() == IUrl::kFolder;
    const String target = nameWithExtension(destinationFolder);
    switch (mode) {
    case kCopy:
        return filled((n != 1 ? kCopyFilesQuestion : folder ? kCopyFolderQuestion : kCopyFileQuestion).getText(), target);
    case kMove:
        return filled((n != 1 ? kMoveFilesQuestion : folder ? kMoveFolderQuestion : kMoveFileQuestion).getText(), target);
    case kDelete:
        return (n != 1 ? kDeleteFilesQuestion : folder ? kDeleteFolderQuestion : kDeleteFileQuestion).getText();
    default:
        return String();
    }
}

String FileOperation::buildTrashQuestion(const IUrl& item) {
    return filled(kTrashQuestion.getText(), displayPath(item));
}

// Building the question also resets the trash answer, so the confirmation comes before any task
// asks about the trash.
bool FileOperation::prepare() {
    TaskListDialog dialog(*this);
    return dialog.run(CString(), buildQuestion());
}

void FileOperation::onFinished(bool success) {
    if (success)
        return;
    const String text = mode == kCopy   ? kCopyFailed.getText()
                        : mode == kMove ? kMoveFailed.getText()
                        : mode == kDelete ? kDeleteFailed.getText()
                                          : String();
    // One alert for the whole operation, with the reason of the first failure (the alert shows
    // a reason only while the error handler holds one).
    String reason;
    // Failed tasks without a text are passed over, so the first one that has a reason supplies it.
    for (const auto& task : getTasks())
        if (task->state == BatchTask::kFailed && reason.isEmpty())
            reason = task->errorText;
    // Drops errors left from elsewhere, so the alert can show only the reason chosen above.
    GetErrorHandler()->clear();
    if (!reason.isEmpty())
        GetErrorHandler()->reportError(reason);
    Tessaly::Alert::showLastError(text);
}

String FileCopyTask::getProgressText() {
    return filled(kCopyingText.getText(), nameWithExtension(source));
}

// Changes destination in place to a free name, so a copy into the source's own folder does not
// collide with the source.
bool FileCopyTask::prepare() {
    GetFileUtilities()->makeUnique(*GetFileSystem(), destination, false);
    return true;
}

bool FileCopyTask::transfer(IProgressNotify* progress, bool move) {
    TransferProgressAdapter adapter(progress, aborted);
    IFileSystem& files = *GetFileSystem();
    // The free name was chosen in prepare; an entry that took it since is never replaced: the
    // file system refuses, and the task takes the next free name.
    for (int attempt = 0; attempt < 3; attempt++) {
        // Both calls take the destination first and the source second.
        const bool ok = move ? files.moveFile(destination, source, 0, &adapter)
                             : files.copyFile(destination, source, 0, &adapter);
        // Only a taken name with the source still present is worth another try; other errors end
        // the transfer at once. After three collisions the task fails.
        if (ok || files.getLastError() != IFileSystem::kExists || !files.fileExists(source))
            return ok;
        GetFileUtilities()->makeUnique(files, destination, false);
    }
    return false;
}

bool FileCopyTask::perform(IProgressNotify* progress) {
    return transfer(progress, false);
}

// Announced when the batch completes and not in perform, because a canceled batch removes its
// finished copies again.
void FileCopyTask::onBatchCompleted() {
    if (state == kDone)
        File::signalFileSystem(kFileCreated, destination);
}

// The state test matters: a task that did not finish must not delete an entry at its destination
// that it may not have made.
void FileCopyTask::onBatchCanceled() {
    // The whole copy goes, a folder with everything in it, for good.
    if (state == kDone)
        removeFileOrFolder(destination, 0);
}

String FileMoveTask::getProgressText() {
    return filled(kMovingText.getText(), nameWithExtension(source));
}

bool FileMoveTask::perform(IProgressNotify* progress) {
    // Sent before the transfer, so that holders of the source can let go of it while it is still
    // in place.
    File::signalFileSystem(kReleaseFile, source);
    const bool ok = transfer(progress, true);
    if (ok) {
        // destination is read after the transfer, which may have changed it to another free name.
        File::signalFileSystem(kFileRemoved, source);
        File::signalFileSystem(kFileCreated, destination);
    }
    return ok;
}

String FileDeleteTask::getProgressText() {
    return filled(kDeletingText.getText(), nameWithExtension(source));
}

bool FileDeleteTask::perform(IProgressNotify*) {
    IFileSystem& files = *GetFileSystem();
    // Checked first, so a protected item causes neither a release signal nor a trash question.
    if (files.isWriteProtected(source)) {
        String text;
        files.getErrorText(text, IFileSystem::kAccessDenied);
        // The path is added because the closing alert's own text names no file.
        text.append(String::fromASCII(" (")).append(displayPath(source)).append(String::fromASCII(")"));
        GetErrorHandler()->reportError(text);
        return false;
    }
    const bool local = files.isLocalFile(source);
    File::signalFileSystem(kReleaseFile, source);
    // A local item goes to the trash first; a non-local one is removed directly, and its failure
    // is final.
    bool ok = removeFileOrFolder(source, local ? 2 : 0);
    if (!ok && local) {
        // Zero means not asked yet, 1 allows permanent deletion and 2 refuses it. If three files
        // cannot go to the trash, the first one asks and the other two reuse its answer.
        if (FileOperation::permanentDeleteAnswer == 0) {
            const int32 answer = Tessaly::Alert::ask(FileOperation::buildTrashQuestion(source));
            // The alert's answer 0 is the consent; it is stored as 1 because 0 is already used for
            // the unasked state.
            FileOperation::permanentDeleteAnswer = answer == 0 ? 1 : 2;
        }
        if (FileOperation::permanentDeleteAnswer == 1)
            ok = removeFileOrFolder(source, 0);
    }
    // Removal of a non-local item is not signaled.
    if (ok && local)
        File::signalFileSystem(kFileRemoved, source);
    return ok;
}

// Only mode 2 uses the trash; any other value deletes for good. Folders go with their whole
// contents.
bool removeFileOrFolder(const Url& item, int32 mode) {
    IFileSystem& files = *GetFileSystem();
    const int32 trash = mode == 2 ? IFileSystem::kToTrash : 0;
    if (item.getType() == IUrl::kFolder)
        return files.removeFolder(item, IFileSystem::kRecursive | trash);
    return files.removeFile(item, trash);
}

// Accepts exactly one path segment. A slash would add a level, "." would mean the folder itself
// and ".." its parent, while "..." and ".x" pass.
bool isLegalFileName(const String& name) {
    const int32 length = name.length();
    if (length == 0)
        return false;
    const uchar* units = name.text();
    for (int32 i = 0; i < length; i++)
        if (units[i] == '/' || units[i] == 0)
            return false;
    return !(length == 1 && units[0] == '.') && !(length == 2 && units[0] == '.' && units[1] == '.');
}

// False covers a missing or declined prompt, an unusable name and a failed creation alike.
bool createNewFolder(const Url& parent, const std::function<bool(String& name)>& ask) {
    IFileSystem& files = *GetFileSystem();
    Url proposal(parent);
    proposal.descend(kNewFolderName.getText(), IUrl::kFolder);
    // Makes the suggested name a free one before the user sees it.
    GetFileUtilities()->makeUnique(files, proposal, false);
    String name = nameWithExtension(proposal);
    // ask edits name in place, so from here on it is the user's text.
    if (!ask || !ask(name))
        return false;
    GetFileUtilities()->makeValidFileName(name);
    // Checked after the clean-up, since that step may have changed the name.
    if (!isLegalFileName(name))
        return false;
    Url target(parent);
    target.descend(name, IUrl::kFolder);
    // The user may have typed a name that is taken, so the folder can end up with a different one.
    GetFileUtilities()->makeUnique(files, target, false);
    // The made name stays inside parent: one segment below it.
    String madeName = nameWithExtension(target);
    if (!isLegalFileName(madeName) || !files.createFolder(target))
        return false;
    if (files.isLocalFile(parent))
        File::signalFileSystem(kFileCreated, target);
    return true;
}

}  // namespace Quorix
