// File operations: copying, moving and deleting files and folders as one batch with a task per
// item. The user confirms first (single items can be unticked); copies and moves never
// overwrite (each target gets a free name, and the file system never replaces an entry that
// appears meanwhile); deletes go to the trash where the system allows it and ask once per
// operation whether to delete for good when the trash refuses. "ReleaseFile", "FileRemoved" and
// "FileCreated" on "Quorix.FileSystem" tell the program what changed; a canceled copy is
// removed again, folders included.
#pragma once

#include "quorix/browser/batchoperation.h"

#include <functional>

namespace Quorix {

class FileOperation : public BatchOperation {
public:
    enum Mode : int32 { kCopy = 0, kMove = 1, kDelete = 2 };

    // destinationFolder: where copies and moves go (ignored for delete).
    FileOperation(int32 mode, const Url& destinationFolder = Url());

    // The task for the item (a copy of it as its source), with data attached; null for an
    // unknown mode.
    BatchTask* addTask(const Url& item, Object* data);
    // destination = the destination folder descended by the source's name and type.
    void setTaskTarget(BatchTask& task) const;
    // "Do you want to copy these files to "dst"?" and its relatives; resets the trash answer.
    String buildQuestion() const;

    // The question when the trash refuses the item: delete it for good?
    static String buildTrashQuestion(const IUrl& item);

    int32 getMode() const { return mode; }
    const Url& getDestinationFolder() const { return destinationFolder; }

    // The process-wide answer to the trash question: 0 not asked yet, 1 delete permanently,
    // 2 do not.
    static int32 permanentDeleteAnswer;

protected:
    bool prepare() override;
    void onFinished(bool success) override;

private:
    int32 mode;
    Url destinationFolder;
};

class FileCopyTask : public BatchTask {
public:
    String getProgressText() override;
    bool prepare() override;
    bool perform(IProgressNotify* progress) override;
    void abort() override { aborted = true; }
    void onBatchCompleted() override;
    void onBatchCanceled() override;

protected:
    bool aborted = false;
    // Copies (move: moves) to destination; a name taken meanwhile gets another free name.
    bool transfer(IProgressNotify* progress, bool move);
};

class FileMoveTask : public FileCopyTask {
public:
    String getProgressText() override;
    bool perform(IProgressNotify* progress) override;
    void onBatchCompleted() override {}
    void onBatchCanceled() override {}
};

class FileDeleteTask : public BatchTask {
public:
    FileDeleteTask() { usesStepProgress = false; }
    String getProgressText() override;
    bool perform(IProgressNotify* progress) override;
};

// removeFolder for a folder (with everything in it), else removeFile; mode 2 to the trash.
bool removeFileOrFolder(const Url& item, int32 mode);

// A name that a user typed is exactly one legal path segment: not empty, no "/" or NUL, not
// "." or "..".
bool isLegalFileName(const String& name);

// Asks for a name (proposed: a free "New folder") and makes that folder in parent; ask gets the
// proposal and answers false when declined. The answer is made a valid, free name.
bool createNewFolder(const Url& parent, const std::function<bool(String& name)>& ask);

}  // namespace Quorix
