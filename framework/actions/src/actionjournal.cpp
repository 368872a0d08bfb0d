// ActionJournal: execute with groups, nested actions and merging; undo and redo; the undo
// stack limit; the action handlers; the progress display.
#include "quorix/actions/actionjournal.h"
#include "quorix/object/message.h"
#include "quorix/storage/configuration.h"
#include "quorix/system/system.h"
#include "quorix/system/threads.h"


namespace Quorix {

// Keeps the undo history. An action given to execute ends in one of four places: the innermost
// open group, the action being executed at that moment, the top undo action it merges with, or the
// undo stack as a new entry. Undo and redo move the top entry between the two stacks, and
// endMultiple sends a finished group through execute again. The members current, busy and
// handlerTarget tell nested calls what is under way, and observers hear of changes through
// signals.
DEFINE_CLASS(ActionJournal, Object)

const UID kProgressNotificationClass{0x70346F66, 0x3984, 0x45B3, 0xA5, 0x7C, 0xA6, 0x10, 0x00, 0xF2, 0x39, 0xC0};

namespace {

class SystemActionClock : public IActionClock {
public:
    int64 getTicks() override { return GetSystemTicks(); }
    void getLocalTime(DateTime& time) override { GetSystem()->getLocalTime(time); }
};

// "undoStackLimit" of "Quorix.Actions", -1 (no limit) unless the configuration says otherwise.
ConfigurationValue& undoStackLimit() {
    // Allocated once and not deleted, so it stays usable for calls made while the process shuts
    // down.
    static ConfigurationValue* value = new ConfigurationValue("Quorix.Actions", "undoStackLimit", Variant(-1));
    return *value;
}

// The handlers, made on first use; their references go with the process.
SharedObjectList& handlerList() {
    static SharedObjectList* list = new SharedObjectList;
    return *list;
}

}  // namespace

IActionClock& getSystemActionClock() {
    static SystemActionClock clock;
    return clock;
}

// Read anew for each recorded action, so a changed limit takes effect with the next one.
int32 getUndoStackLimit() {
    return undoStackLimit().getInt();
}

void setUndoStackLimit(int32 limit) {
    undoStackLimit();  // the default first, so that it never replaces this value
    Registry::instance().setValue("Quorix.Actions", "undoStackLimit", Variant(limit));
}

//------------------------------------------------------------------------------------------
// Action handlers
//------------------------------------------------------------------------------------------

namespace {

// The handlers are kept as the Objects that implement them.
Object* handlerObject(IActionHandler* handler) {
    return handler ? nativeObjectCast(handler) : nullptr;
}

}  // namespace

// The list takes its own reference. A handler added twice is asked twice and has to be removed
// twice, since removeActionHandler stops at the first match.
void addActionHandler(IActionHandler* handler) {
    if (Object* object = handlerObject(handler))
        handlerList().append(share(object));
}

void removeActionHandler(IActionHandler* handler) {
    Object* object = handlerObject(handler);
    for (auto* node = handlerList().getHead(); node; node = node->next)
        if (node->item.get() == object) {
            handlerList().removeNode(node);
            return;
        }
}

// Lets each enabled handler add a follow-up as a sub-action. kHandled makes this happen once per
// action, which matters when an action comes through execute a second time, as the single member
// of a closed group does.
void ActionJournal::offerToHandlers(Action& action) {
    if (!action.acceptsHandlers() || action.hasFlag(Action::kHandled))
        return;
    // A copy of the list: a handler may add or remove handlers.
    SharedObjectList handlers;
    for (auto* node = handlerList().getHead(); node; node = node->next)
        handlers.append(node->item);
    for (auto* node = handlers.getHead(); node; node = node->next) {
        AutoPtr<IActionHandler> handler;
        node->item->queryInterface(IActionHandler::iid, reinterpret_cast<void**>(handler.receive()));
        if (!handler || !handler->isHandlerEnabled())
            continue;
        auto followUp = adopt(handler->createFollowUp(action));
        if (!followUp)
            continue;
        // An executed action returns from execute at once and would not reach the new sub-action,
        // so the follow-up has to run here. If it fails, it is dropped.
        if (action.isExecuted()) {
            if (!followUp->execute())
                continue;
        }
        action.addSubAction(followUp.detach());
    }
    action.setFlag(Action::kHandled, true);
}

//------------------------------------------------------------------------------------------
// ActionJournal
//------------------------------------------------------------------------------------------

ActionJournal::ActionJournal() : clock(&getSystemActionClock()) {
    undoStack.setOwnsObjects(true);
    redoStack.setOwnsObjects(true);
    groupStack.setOwnsObjects(true);
    initLog();
}

// The log is made afresh, and the marks of work in progress (current, busy, handlerTarget) are not
// taken from the other journal.
ActionJournal::ActionJournal(const ActionJournal& other)
    : Object(other),
      enabled(other.enabled),
      undoStack(other.undoStack),
      redoStack(other.redoStack),
      groupStack(other.groupStack),
      lastChange(other.lastChange),
      clock(other.clock) {
    initLog();
}

ActionJournal::~ActionJournal() = default;

void ActionJournal::initLog() {
    log = adopt(new LogBuffer);
    if (log) {
        log->setTitle("Actions:");
        log->setMaxLines(30);
    }
}

// The journal keeps the bare pointer, so the clock must outlive it and its copies. Null brings
// back the system clock.
void ActionJournal::setClock(IActionClock* newClock) {
    clock = newClock ? newClock : &getSystemActionClock();
}

tresult ActionJournal::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActionJournal)
    return Object::queryInterface(iid, object);
}

// The index counts down from the newest entry: with three entries, 0 gives at(2) and 2 gives
// at(0).
Action* ActionJournal::top(const ObjectStack& stack, int32 index) {
    return static_cast<Action*>(stack.at(stack.count() - 1 - index));
}

Action* ActionJournal::peekUndo(int32 index) const {
    // A negative index would ask for a place above the top: -1 with three entries would be at(3).
    return index < 0 ? nullptr : top(undoStack, index);
}

Action* ActionJournal::peekRedo(int32 index) const {
    return index < 0 ? nullptr : top(redoStack, index);
}

void ActionJournal::addLog(const char* prefix, const Action& action) {
    if (!log)
        return;
    MutableCString line(prefix);
    line.append(action.getDescription());
    line.append(": ");
    line.append(action.getClass()->getKey());
    if (action.hasFlag(Action::kMulti)) {
        // The first action on the way down through the first sub-actions that is no group.
        const Action* inner = &action;
        // The walk ends with null when it reaches an empty group; the line then gets no inner
        // name.
        while (inner && inner->hasFlag(Action::kMulti))
            inner = inner->getSubAction(0);
        if (inner) {
            line.append(", ");
            line.append(inner->getClass()->getName());
        }
    }
    log->addLine(line);
}

void ActionJournal::signalAction(const char* id, Action& action) {
    // The message holds a reference: an observer may drop the action from its stack meanwhile.
    Variant argument;
    argument.setObject(action.asUnknown());
    Message message(id, argument);
    signal(message);
}

// Takes over the caller's reference and returns true once the action is placed, merged or
// executed. The order of the checks matters: an open group wins over a running action, and merging
// is tried before the action runs, so that the older action can absorb an edit not yet carried
// out. With executeFirst the action runs before all this, even inside a group; otherwise a grouped
// action waits until its group is executed.
bool ActionJournal::execute(Action* newAction, bool executeFirst) {
    auto action = adopt(newAction);
    if (!action)
        return false;
    // Observers and actions may let the journal go while it works.
    auto self = share(this);
    Action* previous = current;
    current = action.get();
    // Puts the outer action back on every return path, so that later actions are not attached to
    // one that has finished.
    struct RestoreCurrent {
        ActionJournal& journal;
        Action* previous;
        ~RestoreCurrent() { journal.current = previous; }
    } restore{*this, previous};

    // handlerTarget blocks nested offers: an action that a handler executes while being asked is
    // not offered to the handlers itself.
    if (enabled && !handlerTarget) {
        handlerTarget = action.get();
        offerToHandlers(*action);
        handlerTarget = nullptr;
    }

    if (executeFirst && !action->execute())
        return false;

    if (enabled && !groupStack.isEmpty()) {
        static_cast<Action*>(groupStack.at(groupStack.count() - 1))->addSubAction(action.detach());
        return true;
    }
    // An action executed from inside another one becomes its sub-action. The loop in
    // Action::execute reads the count each turn and so still reaches it, and both are undone in
    // one step.
    if (enabled && previous) {
        previous->addSubAction(action.detach());
        return true;
    }

    int64 now = clock->getTicks();
    // Time counts from the last change, not from the first action merged, so a steady run of edits
    // can keep growing one undo entry beyond the length of the window.
    if (enabled && !undoStack.isEmpty() && now - lastChange <= kMergeWindow) {
        auto older = share(top(undoStack, 0));
        if (older->canMerge() && older->merge(action.get())) {
            addLog("mrge ", *action);
            lastChange = now;
            action.reset();
            // Edits made by observers are edits of their own, not parts of this action.
            current = previous;
            signalAction("merged", *older);
            return true;
        }
    }

    // Returns true at once if executeFirst has already run the action, so the work is not done
    // twice.
    if (!action->execute()) {
        addLog("ignr ", *action);
        return false;
    }
    addLog("exec ", *action);
    // While the journal is off, or an undo or redo is running, the action takes effect but leaves
    // no undo entry.
    if (!enabled || busy)
        return true;
    lastChange = now;
    current = previous;
    return record(std::move(action));
}

bool ActionJournal::record(AutoPtr<Action> action) {
    // Held to the end: an observer of "undoReduced" may move it off the stack meanwhile.
    AutoPtr<Action> recorded = action;
    if (!undoStack.add(action.get()))
        return false;
    (void)action.detach();  // the stack's reference now

    int32 limit = getUndoStackLimit();
    // Zero is raised to one so that the action just recorded can stay; a negative limit skips the
    // trimming. With a limit of 3 and a fourth entry added, the one at the bottom goes.
    if (limit == 0)
        limit = 1;
    if (limit > 0)
        while (undoStack.count() > limit) {
            auto* bottom = static_cast<Action*>(undoStack.at(0));
            // The stack is read again on each turn because observers may have changed it. The new
            // action itself is not trimmed, and a failed removal ends the loop instead of
            // repeating it forever.
            if (!bottom || bottom == recorded || !undoStack.remove(bottom))
                break;
            auto oldest = adopt(bottom);  // the stack's reference, released after the signal
            signalAction("undoReduced", *oldest);
        }

    // The undone actions built on a state that this new action has replaced, so they can no longer
    // be redone.
    redoStack.removeAll();
    DateTime now;
    clock->getLocalTime(now);
    recorded->setTime(now);
    // Done before the signal, so that observers showing the undo text find it filled in.
    if (recorded->getDescription().isEmpty())
        recorded->takeDescriptionFromSubActions();
    signalAction("executed", *recorded);
    return true;
}

bool ActionJournal::undo() {
    return step(undoStack, redoStack, false);
}

bool ActionJournal::redo() {
    return step(redoStack, undoStack, true);
}

bool ActionJournal::step(ObjectStack& from, ObjectStack& to, bool forward) {
    if (from.isEmpty() || busy)
        return false;
    auto self = share(this);
    // Refuses nested undo and redo, and keeps actions executed meanwhile out of the history. It
    // stays set through the final signal, so observers of "undone" and "redone" are covered too.
    busy = true;
    auto action = share(top(from, 0));
    addLog(forward ? "redo " : "undo ", *action);
    if (forward) {
        signalAction("willRedo", *action);
        action->redo();
    } else {
        action->undo();
    }
    // The action changes stacks unless an observer or the action itself took it away.
    if (from.remove(action.get()))
        to.add(action.get());  // takes over the reference of the stack it left
    lastChange = clock->getTicks();
    signalAction(forward ? "redone" : "undone", *action);
    busy = false;
    return true;
}

// Groups may be nested. The result is borrowed from the group stack, and null means that no group
// was opened.
MultiAction* ActionJournal::beginMultiple(const String& description, const String& detail) {
    auto group = adopt(new MultiAction(description));
    if (!group)
        return nullptr;
    group->setDetail(detail);
    if (!groupStack.add(group.get()))
        return nullptr;
    return group.detach();  // the stack's reference now
}

bool ActionJournal::endMultiple(bool cancel, bool executeFirst) {
    if (groupStack.isEmpty())
        return false;
    auto self = share(this);
    auto group = adopt(static_cast<Action*>(groupStack.at(groupStack.count() - 1)));
    // The group has to leave the stack before it is executed below; otherwise execute would find
    // it as the innermost group and add it to itself.
    groupStack.remove(group.get());  // group now holds the stack's reference
    // An empty group counts as success and leaves no undo entry.
    if (group->countSubActions() == 0)
        return true;

    if (cancel) {
        // Newest first, and just those already executed; the others had no effect yet. The group
        // is then released without being recorded.
        for (int32 index = group->countSubActions() - 1; index >= 0; index--) {
            Action* sub = group->getSubAction(index);
            if (sub->isExecuted())
                sub->undo();
        }
        return true;
    }

    // A group around one action is unwrapped, so the history holds the action itself. Texts set on
    // the group replace those of the action.
    if (group->countSubActions() == 1 && group->canCast(&MultiAction::metaClass)) {
        // Must be asked before the sub-action is taken out, because a group left empty could
        // answer true whatever its member would have said.
        bool mergeable = group->canMerge();
        auto single = group->takeSubAction(0);
        if (!mergeable)
            single->setFlag(Action::kNoMerge, true);
        if (!group->getDescription().isEmpty())
            single->setDescription(group->getDescription());
        if (!group->getDetail().isEmpty())
            single->setDetail(group->getDetail());
        if (!single->isExecuted())
            single->setFlag(Action::kExecuted, group->isExecuted());
        group.reset();
        // With an outer group still open, execute puts the action there: closing the inner group
        // of {a, {b}} leaves {a, b}.
        return execute(single.detach(), executeFirst);
    }
    return execute(group.detach(), executeFirst);
}

AutoPtr<IProgressNotify> ActionJournal::createProgressNotification() {
    IPlugInManager* manager = GetPlugInManager();
    if (!manager)
        return nullptr;
    void* object = nullptr;
    // The new object arrives with a reference for the caller, which adopt takes over without
    // adding another.
    if (manager->createInstance(kProgressNotificationClass, IProgressNotify::iid, &object) != kResultOk)
        return nullptr;
    return adopt(static_cast<IProgressNotify*>(object));
}

}  // namespace Quorix
