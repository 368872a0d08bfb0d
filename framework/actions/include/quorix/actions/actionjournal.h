// ActionJournal: executes actions and keeps the executed ones for undo and redo.
//
//  - Actions executed between beginMultiple and endMultiple become one group; an action executed
//    while another one executes becomes that one's sub-action.
//  - An action executed at most 500 ms after the last change merges into the top of the undo
//    stack when the top agrees (a dragged fader leaves one undo step).
//  - The undo stack keeps at most the configured number of actions (getUndoStackLimit).
//  - Observers of the journal hear "executed", "merged", "undoReduced", "undone", "willRedo" and
//    "redone", each with the action concerned as the one argument; the message holds a reference
//    to it while the observers run.
//
// Time comes from an IActionClock (the system's by default), so that tests drive merge windows
// and time stamps by hand. Used on the GUI thread only.
#pragma once

#include "quorix/actions/action.h"
#include "quorix/object/logging.h"

namespace Quorix {

// Where a journal reads the time.
struct IActionClock {
    // Milliseconds of a monotonic clock: merge windows and the last change.
    virtual int64 getTicks() = 0;
    // The local date and time that stamps a recorded action.
    virtual void getLocalTime(DateTime& time) = 0;

protected:
    ~IActionClock() = default;
};

// The system's tick count and local time.
IActionClock& getSystemActionClock();

// The most actions an undo stack keeps, the configuration value "undoStackLimit" of section
// "Quorix.Actions": -1 (the default) for no limit, else at least 1. A value of 0 keeps one
// action, other negative values mean no limit: the action just recorded always stays.
int32 getUndoStackLimit();
void setUndoStackLimit(int32 limit);

// The journal as the GUI sees it.
struct IActionJournal : IUnknown {
    QUORIX_DECLARE_IID(0xD70F5DC5, 0xD9BD, 0x4230, 0xB9, 0x08, 0xF5, 0x57, 0xCC, 0x41, 0x79, 0x3F)

    virtual int64 getLastChangeTime() = 0;
    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    // An action is executing, or an undo or redo runs.
    virtual bool isBusy() = 0;

protected:
    ~IActionJournal() = default;
};

// Offered every new action that accepts handlers; may answer a follow-up action (one reference,
// or null) that then runs as the offered action's sub-action.
struct IActionHandler : IUnknown {
    QUORIX_DECLARE_IID(0x3B0E6D41, 0x7A52, 0x4C19, 0x9E, 0x2D, 0x58, 0xF1, 0x0C, 0x64, 0xA3, 0x97)

    virtual bool isHandlerEnabled() = 0;
    virtual Action* createFollowUp(Action& action) = 0;

protected:
    ~IActionHandler() = default;
};

// The process-wide list of action handlers (one reference held per handler).
void addActionHandler(IActionHandler* handler);
void removeActionHandler(IActionHandler* handler);

// The progress display of the GUI library, made through the plug-in manager.
struct IProgressNotify : IUnknown {
    QUORIX_DECLARE_IID(0x9FB64AD1, 0x6465, 0x4A59, 0xAD, 0x63, 0x69, 0x49, 0x46, 0xD9, 0xA7, 0x04)

    struct State {
        double value = 0.;  // 0 to 1
        int32 flags = 0;    // kIndeterminate
    };
    static constexpr int32 kIndeterminate = 1;

    virtual void setTitle(const String& title) = 0;
    virtual void setCancelEnabled(bool state) = 0;
    virtual void beginProgress() = 0;
    virtual void endProgress() = 0;
    virtual IProgressNotify* createSubProgress() = 0;  // one reference, or null
    virtual void setProgressText(const String& text) = 0;
    virtual void updateProgress(const State& state) = 0;
    virtual bool isCanceled() = 0;

protected:
    ~IProgressNotify() = default;
};

// The bars a progress display shows (a second interface of it): minimum from the start, up to
// maximum while nested progresses run (createSubProgress gives none beyond that).
struct IProgressBars : IUnknown {
    QUORIX_DECLARE_IID(0x4E1A7C93, 0x2B6D, 0x4F08, 0x8C, 0x51, 0x9A, 0x3E, 0x07, 0xD2, 0x6B, 0xF4)

    virtual void setBarCount(int32 minimum, int32 maximum) = 0;

protected:
    ~IProgressBars() = default;
};

// The class id of the GUI library's progress display.
extern const UID kProgressNotificationClass;

class ActionJournal : public Object, public IActionJournal {
public:
    DECLARE_CLASS(ActionJournal, Object)

    // Actions executed at most this long after the last change may merge into it.
    static constexpr int64 kMergeWindow = 500;

    ActionJournal();
    // Copies the stacks (cloning the actions) and the counters; the copy has a log of its own.
    ActionJournal(const ActionJournal& other);
    ActionJournal& operator=(const ActionJournal&) = delete;
    ~ActionJournal() override;

    // Not counted; null goes back to the system clock. The clock must outlive the journal.
    void setClock(IActionClock* clock);
    IActionClock& getClock() const { return *clock; }

    // Takes over the caller's reference to action in every case. executeFirst runs the action at
    // once even while a group is open (an executer's "executeImmediately"). True when the action
    // changed something (was recorded, grouped, made a sub-action or merged).
    bool execute(Action* action, bool executeFirst = false);

    // A new group with that description and detail, innermost from now on (no reference for the
    // caller: the journal holds it until endMultiple).
    MultiAction* beginMultiple(const String& description, const String& detail);
    // Closes the innermost group: records it (a group of one action records that action), or with
    // cancel undoes what of it has run and drops it. False when no group is open.
    bool endMultiple(bool cancel, bool executeFirst = false);
    int32 countOpenGroups() const { return groupStack.count(); }
    MultiAction* getInnermostGroup() const { return static_cast<MultiAction*>(top(groupStack, 0)); }

    // While disabled, actions are executed but not recorded, grouped, merged or signalled.
    bool isEnabled() const { return enabled; }
    void setEnabled(bool state) { enabled = state; }

    int32 countUndo() const { return undoStack.count(); }
    int32 countRedo() const { return redoStack.count(); }
    // 0 is the newest; null outside the stack.
    Action* peekUndo(int32 index = 0) const;
    Action* peekRedo(int32 index = 0) const;

    // The journal's text log ("exec ", "ignr ", "mrge ", "undo ", "redo " lines).
    const LogBuffer& getLog() const { return *log; }

    // A new progress display (one reference), or null when nobody provides one.
    static AutoPtr<IProgressNotify> createProgressNotification();

    // IUnknown: IActionJournal, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IActionJournal
    int64 getLastChangeTime() override { return lastChange; }
    bool canUndo() override { return !undoStack.isEmpty(); }
    bool canRedo() override { return !redoStack.isEmpty(); }
    bool undo() override;
    bool redo() override;
    bool isBusy() override { return current != nullptr || busy; }

    IActionJournal* asActionJournal() { return this; }

private:
    bool enabled = true;
    ObjectStack undoStack;   // owning, the newest last
    ObjectStack redoStack;   // owning, the most recently undone last
    ObjectStack groupStack;  // owning, the innermost last
    int64 lastChange = 0;
    AutoPtr<LogBuffer> log;
    Action* current = nullptr;        // the action whose execution runs (not counted)
    Action* handlerTarget = nullptr;  // the action offered to the handlers (not counted)
    bool busy = false;
    IActionClock* clock;  // not counted

    void initLog();
    void addLog(const char* prefix, const Action& action);
    void offerToHandlers(Action& action);
    bool record(AutoPtr<Action> action);
    // Undo (forward false) or redo: the top of from runs and goes to to.
    bool step(ObjectStack& from, ObjectStack& to, bool forward);
    void signalAction(const char* id, Action& action);
    static Action* top(const ObjectStack& stack, int32 index);
};

}  // namespace Quorix
