// Action: one undoable edit. It does itself (doExecute), undoes and redoes itself, and may hold
// sub-actions that run with it as one step: after its own work in list order, undone in
// reverse. MultiAction groups actions into one step; RestorePointAction succeeds without
// changing anything.
//
//     class SwapValue : public Action {       // do and undo are the same swap
//         bool doExecute() override { std::swap(value, other); return value != other; }
//     };
//
// An action is made with one reference and handed to a journal or an executer, which then
// owns it. The lists of sub-actions own their members.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/objectlist.h"
#include "quorix/strings.h"
#include "quorix/system/datetime.h"

namespace Quorix {

class Action : public Object {
public:
    DECLARE_CLASS_ABSTRACT(Action, Object)

    enum Flags : uint32 {
        kExecuted = 1 << 0,  // execute has done something; it does nothing again
        kHandled = 1 << 1,   // the journal's action handlers have seen the action
        kNoMerge = 1 << 2,   // canMerge answers false
        kMulti = 1 << 3      // the action is a group
    };

    explicit Action(const String& description = String());
    // Shares the description and the detail, copies time and flags and clones the sub-actions.
    Action(const Action& other);
    Action& operator=(const Action&) = delete;

    // The drivers. execute runs doExecute, then every sub-action (one appended meanwhile
    // included); a sub-action that did nothing is dropped. True when anything changed; the
    // action is then executed, and a second execute answers true at once.
    bool execute();
    // Every sub-action from the last to the first, then doUndo. True.
    bool undo();
    // doRedo, then every sub-action in list order. True.
    bool redo();

    // The newer action joins this one (the journal asks the older of two quick edits). The
    // base rule merges groups of the same class, description and number of sub-actions pair by
    // pair; a pair after the first that does not merge hands the newer sub-action over.
    virtual bool merge(Action* newer);
    virtual bool canMerge() const;
    // Whether the journal's action handlers are offered the action (none here).
    virtual bool acceptsHandlers() const { return false; }

    // The action's own work; true when it changed something.
    virtual bool doExecute() = 0;
    // Both call doExecute: an action whose do and undo are the same swap overrides only that.
    virtual bool doUndo() { return doExecute(); }
    virtual bool doRedo() { return doExecute(); }
    // The details of the sub-actions, the repeated ones once, at most four and ", ..." after
    // them; false when no sub-action has one.
    virtual bool makeDetail(String& out) const;

    const String& getDescription() const { return description; }
    void setDescription(const String& text) { description = text; }
    // Made by makeDetail while empty.
    const String& getDetail();
    void setDetail(const String& text) { detail = text; }
    // When the journal recorded the action (1900-01-01 00:00:00.000 until then).
    const DateTime& getTime() const { return time; }
    void setTime(const DateTime& value) { time = value; }

    uint32 getFlags() const { return flags; }
    bool hasFlag(uint32 flag) const { return (flags & flag) != 0; }
    void setFlag(uint32 flag, bool state) { flags = state ? flags | flag : flags & ~flag; }
    bool isExecuted() const { return hasFlag(kExecuted); }

    // Sub-actions: add takes over the caller's reference.
    void addSubAction(Action* action);
    int32 countSubActions() const { return subActions.count(); }
    Action* getSubAction(int32 index) const;
    // Takes the sub-action out of the list; the caller receives the list's reference.
    AutoPtr<Action> takeSubAction(int32 index);

    // The description of the first sub-action that has one (a group's sub-action without one
    // first takes it from its own sub-actions).
    void takeDescriptionFromSubActions();

private:
    String description;
    DateTime time;
    String detail;
    ObjectList subActions;  // owning
    uint32 flags = 0;
};

// A group of actions executed, undone and redone as one step. It does nothing itself.
class MultiAction : public Action {
public:
    DECLARE_CLASS(MultiAction, Action)

    explicit MultiAction(const String& description = String());
    MultiAction(const MultiAction& other) = default;

    bool doExecute() override { return false; }
    bool doUndo() override { return true; }
    bool doRedo() override { return true; }
};

// A marker that succeeds without changing anything.
class RestorePointAction : public Action {
public:
    DECLARE_CLASS(RestorePointAction, Action)

    explicit RestorePointAction(const String& description = String());
    RestorePointAction(const RestorePointAction& other);

    bool doExecute() override { return true; }

    int64 getValue() const { return value; }
    void setValue(int64 number) { value = number; }
    ObjectStack& getObjects() { return objects; }

private:
    int64 value = 0;
    ObjectStack objects;  // owning
};

}  // namespace Quorix
