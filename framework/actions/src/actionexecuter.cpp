// ActionExecuter with its script face, ActionCatcher and OpenEndActionHandler.
#include "quorix/actions/actionexecuter.h"

#include <cstring>

namespace Quorix {

namespace {

// Gives actions an entry point that works with or without a journal. ActionExecuter asks its
// provider for the journal on each call and hands actions and groups to it; without one, an action
// is simply executed and released. Scripts reach the same calls through the tables below and
// invokeMethod. ActionCatcher keeps a group open for its lifetime, so what is executed meanwhile
// ends up in one undo step, and OpenEndActionHandler is a provider that brings its own journal.
constexpr MethodDefinition executerMethods[] = {
    {"beginMultiple", "description", nullptr},
    {"endMultiple", "cancel", nullptr},
    {"setJournalEnabled", "enabled", nullptr},
    {"isJournalEnabled", nullptr, "bool"},
    {nullptr, nullptr, nullptr},
};

constexpr PropertyDefinition executerProperties[] = {
    {"executeImmediately", PropertyDefinition::kValue | PropertyDefinition::kInt, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// A number as a flag: an integer, or a floating-point value cut toward zero; anything else is
// false.
bool numberFlag(const Variant& value) {
    // So 0.7 becomes 0 and counts as false, -1 is true, and the text "1" is false.
    return (value.isInt() || value.isFloat()) && value.asLargeInt() != 0;
}

}  // namespace

DEFINE_CLASS(ActionExecuter, Object)
DEFINE_CLASS(ActionCatcher, ActionExecuter)
DEFINE_CLASS(OpenEndActionHandler, Object)

namespace {

// The variable exists for its initialiser, which attaches the tables at start-up. Initialisation
// within a source file runs from top to bottom, so this has to stay below the class definitions
// that provide metaClass.
const bool executerTables = [] {
    ActionExecuter::metaClass.methods = executerMethods;
    ActionExecuter::metaClass.properties = executerProperties;
    return true;
}();

}  // namespace

//------------------------------------------------------------------------------------------
// ActionExecuter
//------------------------------------------------------------------------------------------

ActionExecuter::ActionExecuter(IActionJournalProvider* provider) : provider(share(provider)) {}

// The copy uses the same provider and thus the same journal as the original.
ActionExecuter::ActionExecuter(const ActionExecuter& other)
    : Object(other), executeImmediately(other.executeImmediately), provider(other.provider) {}

tresult ActionExecuter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActionExecuter)
    return Object::queryInterface(iid, object);
}

void ActionExecuter::setJournalProvider(IActionJournalProvider* newProvider) {
    provider = share(newProvider);
}

ActionJournal* ActionExecuter::getJournal() const {
    return provider ? provider->getActionJournal() : nullptr;
}

// Takes over the caller's reference on both paths, so the action may be gone when this returns,
// whether it succeeded or not.
bool ActionExecuter::execute(Action* newAction) {
    if (!newAction)
        return false;
    if (ActionJournal* journal = getJournal())
        return journal->execute(newAction, executeImmediately);
    auto action = adopt(newAction);
    return action->execute();
}

// The returned group belongs to the journal's group stack; a caller that needs it beyond
// endMultiple must hold its own reference. Null without a journal.
MultiAction* ActionExecuter::openMultiple(const String& description, const String& detail) {
    ActionJournal* journal = getJournal();
    return journal ? journal->beginMultiple(description, detail) : nullptr;
}

bool ActionExecuter::beginMultiple(const String& description, const String& detail) {
    return openMultiple(description, detail) != nullptr;
}

bool ActionExecuter::endMultiple(bool cancel) {
    ActionJournal* journal = getJournal();
    return journal && journal->endMultiple(cancel, executeImmediately);
}

bool ActionExecuter::getProperty(Variant& value, const CString& name) {
    if (std::strcmp(name.text(), "executeImmediately") == 0) {
        value = int32(executeImmediately ? 1 : 0);
        return true;
    }
    return Object::getProperty(value, name);
}

bool ActionExecuter::setProperty(const CString& name, const Variant& value) {
    if (std::strcmp(name.text(), "executeImmediately") == 0) {
        executeImmediately = numberFlag(value);
        return true;
    }
    return Object::setProperty(name, value);
}

// True means that the method name was known, not that the call succeeded: beginMultiple without a
// journal also returns true and leaves result untouched.
bool ActionExecuter::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    if (std::strcmp(method, "beginMultiple") == 0) {
        openMultiple(message.getArg(0).asString(), String());
        return true;
    }
    if (std::strcmp(method, "endMultiple") == 0) {
        // Without an argument the group is kept, not cancelled.
        endMultiple(message.getArgCount() > 0 && numberFlag(message.getArg(0)));
        return true;
    }
    if (std::strcmp(method, "setJournalEnabled") == 0) {
        if (ActionJournal* journal = getJournal())
            journal->setEnabled(message.getArgCount() == 0 || message.getArg(0).asBool());
        return true;
    }
    if (std::strcmp(method, "isJournalEnabled") == 0) {
        ActionJournal* journal = getJournal();
        result.setBool(journal && journal->isEnabled());
        return true;
    }
    return Object::invokeMethod(result, message);
}

//------------------------------------------------------------------------------------------
// ActionCatcher
//------------------------------------------------------------------------------------------

ActionCatcher::ActionCatcher(IActionJournalProvider* provider) : ActionExecuter(provider) {
    openGroup();
}

// The copy starts without a group, so its destructor does not close the one the original opened.
ActionCatcher::ActionCatcher(const ActionCatcher& other) : ActionExecuter(other) {}

ActionCatcher::~ActionCatcher() {
    closeGroup();
}

void ActionCatcher::setJournalProvider(IActionJournalProvider* newProvider) {
    if (newProvider == provider)
        return;
    // The old group must be closed while provider still leads to the old journal, because
    // closeGroup looks the journal up through it.
    closeGroup();
    ActionExecuter::setJournalProvider(newProvider);
    openGroup();
}

void ActionCatcher::openGroup() {
    if (group)
        return;
    if (ActionJournal* journal = getJournal())
        group = share(journal->beginMultiple(String(), String()));
}

void ActionCatcher::closeGroup() {
    if (!group)
        return;
    // Only the catcher's own group: one closed already, or not the innermost any more, is left
    // to whoever closes the groups opened inside it.
    ActionJournal* journal = getJournal();
    if (journal && journal->getInnermostGroup() == group)
        journal->endMultiple(false, executeImmediately);
    group.reset();
}

//------------------------------------------------------------------------------------------
// OpenEndActionHandler
//------------------------------------------------------------------------------------------

OpenEndActionHandler::OpenEndActionHandler() : journal(adopt(new ActionJournal)) {}

// Both handlers share one journal, and with it one undo history.
OpenEndActionHandler::OpenEndActionHandler(const OpenEndActionHandler& other)
    : Object(other), journal(other.journal) {}

tresult OpenEndActionHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActionJournalProvider)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
