// Batch operations: a list of tasks run one after the other behind a progress dialog with an
// overall bar ("File 2 of 5") and, for tasks that report progress themselves, a second bar.
// The batch lets a subclass confirm the whole operation first, tells the running task when
// Cancel is pressed and stops before the next one, records for every task whether it
// succeeded, failed or was skipped (with the error text collected from the error handler), and
// at the end tells every task whether the batch completed or was canceled.
//
//     AutoPtr<FileOperation> copy = adopt(new FileOperation(FileOperation::kCopy, folder));
//     copy->addTask(item, node);
//     copy->run(title);
#pragma once

#include "quorix/actions/actionjournal.h"
#include "quorix/object/url.h"

#include <vector>

namespace Quorix {

class BatchOperation;
class MultiProgress;

class BatchTask : public Object {
public:
    DECLARE_CLASS(BatchTask, Object)

    enum State : int32 { kPending = 0, kDone = 1, kFailed = 2, kSkipped = 3 };

    BatchTask() = default;
    ~BatchTask() override;

    // The text shown while the task runs.
    virtual String getProgressText() { return String(); }
    // Last preparation before perform; false fails the task without perform.
    virtual bool prepare() { return true; }
    // Does the work; progress may be null.
    virtual bool perform(IProgressNotify* /*progress*/) { return false; }
    // Cancel was pressed while the task runs.
    virtual void abort() {}
    // Called on every task, whatever its state, after a run that was (not) canceled.
    virtual void onBatchCompleted() {}
    virtual void onBatchCanceled() {}

    Url source;
    Url destination;
    int32 state = kPending;
    String title;       // empty: the source's display path
    String errorText;   // why the task failed
    AutoPtr<Object> data;  // what the creator attaches (a browser node)
    bool usesStepProgress = true;
};

// Splits one progress into numbered steps ("Step %(1) of %(2)" until a run sets its format).
class MultiProgress : public Unknown {
public:
    explicit MultiProgress(IProgressNotify* parent);

    // The progress of the next step: the parent itself for a single step, else a nested
    // progress under the parent's step text, or null when the parent offers none.
    AutoPtr<IProgressNotify> nextStep();

    void setStepFormat(const String& format) { stepFormat = format; }
    void setStepCount(int32 count) { stepCount = count; }
    int32 getStepCount() const { return stepCount; }
    IProgressNotify* getParent() const { return parent.get(); }

    // How a step's own progress moves the parent bar.
    void updateFromStep(const IProgressNotify::State& state);

private:
    String stepFormat;
    AutoPtr<IProgressNotify> parent;
    int32 stepCount = 1;
    int32 currentStep = -1;
    double total = 0.;
    double weight = 0.;
    double done = 0.;
};

class BatchOperation : public Unknown {
public:
    BatchOperation();
    ~BatchOperation() override;
    BatchOperation(const BatchOperation&) = delete;
    BatchOperation& operator=(const BatchOperation&) = delete;

    // Runs every task (see the file's top); true when the run was neither canceled nor had a
    // failed task. Without a progress dialog, or without tasks, it returns false after prepare.
    bool run(const String& title);

    // The progress dialog of the next run; none set: the program's (createProgressNotification).
    void setProgressDialog(IProgressNotify* dialog) { progressDialog = share(dialog); }

    void addTask(BatchTask* task) { tasks.push_back(share(task)); }
    const std::vector<AutoPtr<BatchTask>>& getTasks() const { return tasks; }

    enum : int32 { kFailed = int32(0x80004005), kAborted = int32(0x80004004) };
    int32 getStatus() const { return status; }

    bool progressFlag = true;
    String stepFormat;  // empty: "File %(1) of %(2)"

protected:
    // Before anything is shown; false ends the run at once.
    virtual bool prepare() { return true; }
    virtual void onCanceled() {}
    virtual void onFinished(bool /*success*/) {}
    virtual void onEnd(IProgressNotify* /*progress*/, bool /*canceled*/) {}

private:
    class RunState;
    std::vector<AutoPtr<BatchTask>> tasks;
    int32 status = 0;
    AutoPtr<IProgressNotify> progressDialog;
    AutoPtr<RunState> runState;

    bool beginProgress();
    AutoPtr<IProgressNotify> prepareTask(BatchTask& task, bool& ok);
    void finishTask(BatchTask& task, bool ok);
    bool finishRun();
};

// The question before a batch and the tasks the user may untick: ticked tasks are pending,
// unticked ones skipped. Without a form host the question is asked with Alert::ask.
class TaskListDialog {
public:
    explicit TaskListDialog(BatchOperation& batch) : batch(batch) {}

    // True when the user confirmed.
    bool run(const CString& formName, const String& question);

    // The list as the form shows it: one entry per task, ticked unless skipped.
    int32 countItems() const { return int32(batch.getTasks().size()); }
    String getItemTitle(int32 index) const;
    bool isItemChecked(int32 index) const;
    void setItemChecked(int32 index, bool checked);
    // The Copy command: every title followed by a line feed, to the clipboard.
    String copyText() const;

    String headerText;

private:
    BatchOperation& batch;
};

}  // namespace Quorix
