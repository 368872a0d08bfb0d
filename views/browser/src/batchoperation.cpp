// Batch operations: the run, the step progress and the task list.
#include "quorix/browser/batchoperation.h"

#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/system/errorhandler.h"
#include "tessaly/views/control/viewaccessor.h"

namespace Quorix {

// Runs a list of tasks one after another behind one progress dialog and sums up the outcome in a
// status. run() goes through prepare() and beginProgress(), then prepareTask(), perform() and
// finishTask() for the tasks that are not skipped, and closes with finishRun(). A RunState lives
// for just that span and carries the dialog, the step counter and the current task between these
// methods. MultiProgress hands out the progress of a step, and StepProgress passes an update on to
// the step's own bar and to the overall one. TaskListDialog edits the task states that the run
// reads.
BEGIN_TRANSLATION_SCOPE("FileOperations")
LOCALIZED_TEXT(kFileStepFormat, "File %(1) of %(2)")
END_TRANSLATION_SCOPE
BEGIN_TRANSLATION_SCOPE("MultiProgress")
LOCALIZED_TEXT(kStepFormat, "Step %(1) of %(2)")
END_TRANSLATION_SCOPE

::Quorix::MetaClass BatchTask::metaClass(&Object::metaClass, "BatchOperation::Task", nullptr, nullptr, false);
DEFINE_CLASS_GETTERS(BatchTask)
DEFINE_CLASS_CLONE(BatchTask)

BatchTask::~BatchTask() = default;

namespace {

// The progress of one step: its own bar (the nested progress), and the parent bar moved along.
class StepProgress : public Unknown, public IProgressNotify {
public:
    // Shares the MultiProgress; nextStep() stores no reference back, so the two form no cycle.
    StepProgress(AutoPtr<IProgressNotify> nested, MultiProgress& steps) : nested(std::move(nested)), steps(share(&steps)) {}

    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IProgressNotify::iid) {
            retain();
            *object = static_cast<IProgressNotify*>(this);
            return kResultOk;
        }
        // The bars belong to the nested progress, so a query for them goes past this wrapper.
        if (iid == IProgressBars::iid)
            return nested->queryInterface(iid, object);
        return Unknown::queryInterface(iid, object);
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    // Title and Cancel button belong to the whole run, so a task can't change them through its
    // step.
    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    // Reaches the step's bar only; the dialog itself is begun by beginProgress() and ended by
    // finishRun().
    void beginProgress() override { nested->beginProgress(); }
    void endProgress() override { nested->endProgress(); }
    // A step is not divided further: a task that asks for a sub-progress must cope with null.
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String& text) override { nested->setProgressText(text); }
    void updateProgress(const State& state) override {
        nested->updateProgress(state);
        steps->updateFromStep(state);
    }
    bool isCanceled() override { return nested->isCanceled(); }

private:
    AutoPtr<IProgressNotify> nested;
    AutoPtr<MultiProgress> steps;
};

String formatted(const String& format, int32 a, int32 b) {
    String text;
    text.appendFormat(format, Variant(int64(a)), Variant(int64(b)));
    return text;
}

}  // namespace

MultiProgress::MultiProgress(IProgressNotify* parent) : stepFormat(kStepFormat.getText()), parent(share(parent)) {}

// Closes the step before by adding its weight to done, then opens the next one with weight 1. With
// a total of 4 and two finished steps of weight 1, done is 2 and the overall bar moves to 0.5. A
// null result means that the step has no progress to report to.
AutoPtr<IProgressNotify> MultiProgress::nextStep() {
    if (!parent)
        return nullptr;
    if (total <= 0.)
        total = stepCount;
    currentStep += 1;
    // The number shown is one above currentStep. A step beyond the announced count raises the
    // count, so the text can't read "5 of 4".
    const int32 number = currentStep + 1;
    if (stepCount < number)
        stepCount = number;
    done += weight;
    weight = 1.;
    // A lone step needs no second bar: it gets the parent itself, which prepareTask() recognises
    // by comparing it with the dialog.
    if (stepCount < 2)
        return parent;
    parent->setProgressText(formatted(stepFormat, number, stepCount));
    parent->updateProgress({done / total, 0});
    AutoPtr<IProgressNotify> nested = adopt(parent->createSubProgress());
    if (!nested)
        return nullptr;
    return AutoPtr<IProgressNotify>::adopt(new StepProgress(std::move(nested), *this));
}

// Scales a step's value to its share of the overall bar: with done 2, weight 1 and total 4, a step
// at 0.5 gives (0.5 + 2) / 4 = 0.625. An indeterminate step among several counts as half done, so
// the overall bar still shows a position.
void MultiProgress::updateFromStep(const IProgressNotify::State& state) {
    if (!parent || total <= 0.)
        return;
    if ((state.flags & IProgressNotify::kIndeterminate) == 0)
        parent->updateProgress({(weight * state.value + done) / total, 0});
    else if (stepCount != 1)
        parent->updateProgress({(weight * 0.5 + done) / total, 0});
    else
        parent->updateProgress(state);
}

// The state of one run: the dialog (observed for Cancel), its steps and the current task.
class BatchOperation::RunState : public Unknown, public IObserver {
public:
    // A dialog that is no subject still works; its Cancel is then noticed only through
    // isCanceled().
    explicit RunState(IProgressNotify* dialog) : dialog(share(dialog)), steps(adopt(new MultiProgress(dialog))) {
        observed = queryInterfacePtr<ISubject>(dialog);
        if (observed)
            observed->addObserver(this);
    }
    ~RunState() override {
        // The dialog can outlive the run, so the observer has to be taken off before this object
        // goes.
        if (observed)
            observed->removeObserver(this);
    }
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IObserver::iid) {
            retain();
            *object = static_cast<IObserver*>(this);
            return kResultOk;
        }
        return Unknown::queryInterface(iid, object);
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    void notify(ISubject*, const IMessage& message) override {
        // Aborts only the task at work; the loop in run() asks isCanceled() itself before it
        // starts another.
        if (message.getID() == CString("cancelButtonHit") && currentTask)
            currentTask->abort();
    }

    AutoPtr<IProgressNotify> dialog;
    AutoPtr<ISubject> observed;
    AutoPtr<MultiProgress> steps;
    AutoPtr<IProgressNotify> stepProgress;  // begun; ended when the task finishes
    bool mainBegun = false;
    // Set once the task is prepared and cleared by finishTask(), so between tasks a Cancel finds
    // nothing to abort.
    AutoPtr<BatchTask> currentTask;
    int32 errorsBefore = 0;  // the error handler's count when the current task began
};

BatchOperation::BatchOperation() = default;

BatchOperation::~BatchOperation() = default;

// One failed task doesn't stop the others: of three tasks with a failing second one, the third
// still runs, and the result is false.
bool BatchOperation::run(const String& title) {
    AutoPtr<IProgressNotify> dialog = progressDialog ? progressDialog : ActionJournal::createProgressNotification();
    if (dialog)
        dialog->setTitle(title);
    runState = dialog ? adopt(new RunState(dialog.get())) : nullptr;
    // beginProgress() counts the tasks, so prepare() has to come first. It refuses without a
    // dialog or with an empty list, and this early way out calls none of the end callbacks.
    if (!prepare() || !beginProgress()) {
        runState = nullptr;
        return false;
    }
    for (size_t index = 0; index < tasks.size() && !runState->dialog->isCanceled(); index++) {
        // A reference of its own keeps the task alive while it runs, whatever happens to the list.
        AutoPtr<BatchTask> task = tasks[index];
        if (task->state == BatchTask::kSkipped)
            continue;
        bool ok = false;
        AutoPtr<IProgressNotify> progress = prepareTask(*task, ok);
        if (ok)
            ok = task->perform(progress.get());
        finishTask(*task, ok);
    }
    return finishRun();
}

bool BatchOperation::beginProgress() {
    if (!runState || tasks.empty())
        return false;
    IProgressNotify* dialog = runState->dialog.get();
    const size_t n = tasks.size();
    bool stepProgress = false;
    for (const auto& task : tasks)
        stepProgress = stepProgress || task->usesStepProgress;
    // Two bars need both several tasks and one that reports steps: five tasks without step
    // progress share a single bar.
    const int32 bars = n > 1 && stepProgress ? 2 : 1;
    if (auto barCount = queryInterfacePtr<IProgressBars>(dialog))
        barCount->setBarCount(bars, bars);
    if (!progressFlag)
        dialog->setCancelEnabled(false);
    // The status is read after the run as its result, so what an earlier run left has to go.
    status = 0;
    runState->steps->setStepCount(int32(n));
    runState->steps->setStepFormat(stepFormat.isEmpty() ? kFileStepFormat.getText() : stepFormat);
    dialog->beginProgress();
    runState->mainBegun = true;
    return true;
}

AutoPtr<IProgressNotify> BatchOperation::prepareTask(BatchTask& task, bool& ok) {
    // Noted before the task prepares, so that an error reported while preparing counts as this
    // task's too.
    runState->errorsBefore = GetErrorHandler()->countErrors();
    if (!task.prepare()) {
        runState->currentTask = nullptr;
        ok = false;
        return nullptr;
    }
    runState->currentTask = share(&task);
    AutoPtr<IProgressNotify> progress = runState->steps->nextStep();
    if (progress) {
        // A single step runs on the dialog itself, which the run has begun already.
        if (!(progress == runState->dialog)) {
            progress->beginProgress();
            runState->stepProgress = progress;
        }
        progress->setProgressText(task.getProgressText());
    }
    ok = true;
    return progress;
}

void BatchOperation::finishTask(BatchTask& task, bool ok) {
    if (runState->stepProgress) {
        runState->stepProgress->endProgress();
        runState->stepProgress = nullptr;
    }
    task.state = ok ? BatchTask::kDone : BatchTask::kFailed;
    if (!ok) {
        status = kFailed;
        // A text set by the task itself wins. Otherwise the handler's message is taken only if its
        // count rose during this task, say from 3 to 4; an older error is not blamed on it.
        if (task.errorText.isEmpty() && GetErrorHandler()->countErrors() > runState->errorsBefore)
            GetErrorHandler()->getErrorMessage(task.errorText);
    }
    runState->currentTask = nullptr;
}

// The local reference keeps the dialog usable after the run state is gone. Cancel is read once,
// ahead of the callbacks, so that they and the status follow the same answer.
bool BatchOperation::finishRun() {
    AutoPtr<IProgressNotify> dialog = runState->dialog;
    const bool canceled = dialog->isCanceled();
    onEnd(dialog.get(), canceled);
    if (runState->mainBegun) {
        dialog->endProgress();
        runState->mainBegun = false;
    }
    if (!canceled) {
        // The task's state is not looked at: skipped and failed tasks are told as well.
        for (size_t index = 0; index < tasks.size(); index++)
            AutoPtr<BatchTask>(tasks[index])->onBatchCompleted();
        onFinished(status == 0);
    } else {
        status = kAborted;
        for (size_t index = 0; index < tasks.size(); index++)
            AutoPtr<BatchTask>(tasks[index])->onBatchCanceled();
        onCanceled();
    }
    if (auto barCount = queryInterfacePtr<IProgressBars>(dialog.get()))
        barCount->setBarCount(1, -1);
    runState = nullptr;
    return status == 0;
}

bool TaskListDialog::run(const CString&, const String& question) {
    headerText = question;
    return Tessaly::Alert::ask(question) == 0;
}

// A task without a title is shown by the display string of its source; an index out of range gives
// an empty string.
String TaskListDialog::getItemTitle(int32 index) const {
    if (index < 0 || index >= countItems())
        return String();
    const BatchTask& task = *batch.getTasks()[size_t(index)];
    if (!task.title.isEmpty())
        return task.title;
    String text;
    GetFileManager()->getDisplayString(text, task.source, 1);
    return text;
}

bool TaskListDialog::isItemChecked(int32 index) const {
    return index >= 0 && index < countItems() && batch.getTasks()[size_t(index)]->state != BatchTask::kSkipped;
}

// Checking makes a task pending whatever its state was; unchecking makes run() pass over it.
void TaskListDialog::setItemChecked(int32 index, bool checked) {
    if (index >= 0 && index < countItems())
        batch.getTasks()[size_t(index)]->state = checked ? BatchTask::kPending : BatchTask::kSkipped;
}

String TaskListDialog::copyText() const {
    String text;
    for (int32 index = 0; index < countItems(); index++)
        text.append(getItemTitle(index)).append(String::fromASCII("\n"));
    return text;
}

}  // namespace Quorix
