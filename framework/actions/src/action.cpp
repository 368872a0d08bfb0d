// Action, MultiAction and RestorePointAction: the drivers that walk the sub-actions, merging
// and the texts taken from sub-actions.
#include "quorix/actions/action.h"

namespace Quorix {

// Runs, undoes, redoes and merges a tree of actions. An Action does its own work in doExecute,
// doUndo and doRedo and keeps further steps as owned sub-actions: execute and redo go from the
// action down to its sub-actions, undo comes back the opposite way. The flag kExecuted stops a
// second execute, while kMulti marks a group, which merges pair by pair through its sub-actions.
// Detail and description texts left empty can be filled from the sub-actions later.
DEFINE_CLASS_ABSTRACT(Action, Object)
DEFINE_CLASS(MultiAction, Action)
DEFINE_CLASS(RestorePointAction, Action)

//------------------------------------------------------------------------------------------
// Action
//------------------------------------------------------------------------------------------

Action::Action(const String& description) : description(description) {
    subActions.setOwnsObjects(true);
}

Action::Action(const Action& other)
    : Object(other),
      description(other.description),
      time(other.time),
      detail(other.detail),
      subActions(other.subActions),
      flags(other.flags) {
    subActions.setOwnsObjects(true);
}

Action* Action::getSubAction(int32 index) const {
    return static_cast<Action*>(subActions.at(index));
}

// Takes over the caller's reference: the list keeps it, or it is released here when the list
// refuses the action.
void Action::addSubAction(Action* action) {
    if (action && !subActions.add(action))
        action->release();
}

AutoPtr<Action> Action::takeSubAction(int32 index) {
    Action* action = getSubAction(index);
    if (!action || !subActions.remove(action))
        return nullptr;
    // The reference the list held passes to the caller, so dropping the result releases the
    // action.
    return adopt(action);
}

bool Action::execute() {
    if (isExecuted())
        return true;
    bool done = doExecute();
    // The count is read on every turn: a sub-action appended meanwhile is reached too.
    for (int32 index = 0; index < subActions.count();) {
        Action* sub = getSubAction(index);
        if (sub->execute()) {
            done = true;
            index++;
        } else {
            // A failed sub-action is dropped and released. The index stays, because the next one
            // has moved into its place.
            takeSubAction(index);
        }
    }
    if (done)
        setFlag(kExecuted, true);
    return done;
}

// Last sub-action first and the own work at the end, the exact reverse of execute, so that each
// step finds the state it left behind.
bool Action::undo() {
    for (int32 index = subActions.count() - 1; index >= 0; index--)
        if (Action* sub = getSubAction(index))
            sub->undo();
    doUndo();
    return true;
}

bool Action::redo() {
    doRedo();
    for (int32 index = 0; index < subActions.count(); index++)
        if (Action* sub = getSubAction(index))
            sub->redo();
    return true;
}

bool Action::canMerge() const {
    if (hasFlag(kNoMerge))
        return false;
    // An action without sub-actions leaves the decision to its merge; one with sub-actions must be
    // a group whose members all agree.
    if (subActions.isEmpty())
        return true;
    if (!hasFlag(kMulti))
        return false;
    for (int32 index = 0; index < subActions.count(); index++)
        if (!getSubAction(index)->canMerge())
            return false;
    return true;
}

bool Action::merge(Action* newer) {
    if (!newer || newer == this || subActions.isEmpty() || !hasFlag(kMulti))
        return false;
    int32 count = subActions.count();
    if (!newer->isClass(getClass()) || newer->description != description || newer->countSubActions() != count)
        return false;
    for (int32 index = 0; index < count; index++) {
        Action* newerSub = newer->getSubAction(index);
        if (getSubAction(index)->merge(newerSub))
            continue;
        // Nothing has changed yet at the first pair, so refusing is still possible. Later pairs
        // that do not merge are appended instead: {A, B} with {A2, C} becomes {A, B, C} if A takes
        // A2 but B refuses C.
        if (index == 0)
            return false;
        if (isExecuted())
            newerSub->execute();
        // The newer group still owns its sub-action, so the list here needs a reference of its
        // own.
        addSubAction(share(newerSub).detach());
    }
    return true;
}

const String& Action::getDetail() {
    if (detail.isEmpty())
        makeDetail(detail);
    return detail;
}

bool Action::makeDetail(String& out) const {
    constexpr int32 kMaxTexts = 4;
    String text;
    String previous;
    int32 taken = 0;
    for (int32 index = 0; index < subActions.count(); index++) {
        const String& sub = getSubAction(index)->getDetail();
        // Repeats are checked against the last text taken: A, A, B, A gives "A, B, A". The check
        // precedes the limit, so the dots appear just when a fifth text would really follow.
        if (sub.isEmpty() || (taken > 0 && sub == previous))
            continue;
        if (taken == kMaxTexts) {
            text.appendASCII(", ...");
            break;
        }
        if (taken > 0)
            text.appendASCII(", ");
        text.append(sub);
        previous = sub;
        taken++;
    }
    if (taken == 0)
        return false;
    out = text;
    return true;
}

void Action::takeDescriptionFromSubActions() {
    bool group = canCast(&MultiAction::metaClass);
    for (int32 index = 0; index < subActions.count(); index++) {
        Action* sub = getSubAction(index);
        // A nested group gets its own description first, which can then serve this one too.
        if (group && sub->description.isEmpty())
            sub->takeDescriptionFromSubActions();
        if (!sub->description.isEmpty()) {
            description = sub->description;
            return;
        }
    }
}

//------------------------------------------------------------------------------------------
// MultiAction and RestorePointAction
//------------------------------------------------------------------------------------------

MultiAction::MultiAction(const String& description) : Action(description) {
    setFlag(kMulti, true);
}

RestorePointAction::RestorePointAction(const String& description) : Action(description) {
    objects.setOwnsObjects(true);
}

RestorePointAction::RestorePointAction(const RestorePointAction& other)
    : Action(other), value(other.value), objects(other.objects) {}

}  // namespace Quorix
