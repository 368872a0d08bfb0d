// How edits reach a journal.
//
//  - IActionJournalProvider: an object that knows the journal of a document or component.
//  - ActionExecuter: executes actions through its provider's journal (asked at every call), or
//    runs them once when there is none; opens and closes groups. Script face: property
//    "executeImmediately", methods "beginMultiple", "endMultiple", "setJournalEnabled" and
//    "isJournalEnabled".
//  - ActionCatcher: an executer that gathers every action executed during its life into one
//    undo step.
//  - OpenEndActionHandler: a provider with a journal of its own.
//
//     ActionExecuter executer(document);     // document: an IActionJournalProvider
//     executer.execute(new MoveEvent(...));  // recorded in the document's journal
#pragma once

#include "quorix/actions/actionjournal.h"

namespace Quorix {

struct IActionJournalProvider : IUnknown {
    QUORIX_DECLARE_IID(0x63FFD68E, 0xF46D, 0x43E6, 0xBE, 0x26, 0x14, 0x57, 0x33, 0x4A, 0x23, 0x77)

    // No reference added; null when there is none.
    virtual ActionJournal* getActionJournal() = 0;

protected:
    ~IActionJournalProvider() = default;
};

// The executer as scripts and the GUI see it.
struct IActionExecuter : IUnknown {
    QUORIX_DECLARE_IID(0x11A9FB1D, 0x5338, 0x4F70, 0xAA, 0xC9, 0x97, 0x39, 0x3E, 0xB6, 0x4A, 0xFD)

    // True when a group was opened.
    virtual bool beginMultiple(const String& description, const String& detail) = 0;
    virtual bool endMultiple(bool cancel) = 0;

protected:
    ~IActionExecuter() = default;
};

class ActionExecuter : public Object, public IActionExecuter {
public:
    DECLARE_CLASS(ActionExecuter, Object)

    explicit ActionExecuter(IActionJournalProvider* provider = nullptr);
    // Copies executeImmediately and shares the provider.
    ActionExecuter(const ActionExecuter& other);
    ActionExecuter& operator=(const ActionExecuter&) = delete;

    virtual void setJournalProvider(IActionJournalProvider* provider);
    IActionJournalProvider* getJournalProvider() const { return provider.get(); }
    // The provider's journal now, or null.
    ActionJournal* getJournal() const;

    // Takes over the caller's reference to action. Through the journal when there is one,
    // else the action runs once. True when it changed something.
    virtual bool execute(Action* action);
    // The journal's new group, or null without a journal.
    virtual MultiAction* openMultiple(const String& description, const String& detail);

    // Actions run at once even while a group is open (and cancelling the group undoes them).
    bool isExecuteImmediately() const { return executeImmediately; }
    void setExecuteImmediately(bool state) { executeImmediately = state; }

    // IUnknown: IActionExecuter, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IActionExecuter
    bool beginMultiple(const String& description, const String& detail) override;
    bool endMultiple(bool cancel) override;  // false without a journal or an open group

    // IObject
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IActionExecuter* asActionExecuter() { return this; }

protected:
    bool executeImmediately = false;
    AutoPtr<IActionJournalProvider> provider;
};

// Opens a group in its provider's journal when it gets a provider and closes it when it is
// destroyed (or given another provider): everything executed meanwhile is one undo step.
class ActionCatcher : public ActionExecuter {
public:
    DECLARE_CLASS(ActionCatcher, ActionExecuter)

    explicit ActionCatcher(IActionJournalProvider* provider = nullptr);
    // A copy shares the provider but opens no group of its own.
    ActionCatcher(const ActionCatcher& other);
    ActionCatcher& operator=(const ActionCatcher&) = delete;
    ~ActionCatcher() override;

    void setJournalProvider(IActionJournalProvider* provider) override;
    MultiAction* getGroup() const { return group.get(); }

private:
    AutoPtr<MultiAction> group;

    void openGroup();
    void closeGroup();
};

// A journal provider that owns its journal.
class OpenEndActionHandler : public Object, public IActionJournalProvider {
public:
    DECLARE_CLASS(OpenEndActionHandler, Object)

    OpenEndActionHandler();
    // Shares the journal.
    OpenEndActionHandler(const OpenEndActionHandler& other);
    OpenEndActionHandler& operator=(const OpenEndActionHandler&) = delete;

    QUORIX_UNKNOWN_FORWARD(Object)

    ActionJournal* getActionJournal() override { return journal.get(); }

    IActionJournalProvider* asJournalProvider() { return this; }

private:
    AutoPtr<ActionJournal> journal;
};

}  // namespace Quorix
