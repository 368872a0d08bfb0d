// Message: the framework's named message (an 8-bit id and up to eight Variant arguments),
// sent as a signal, deferred, posted, and used as the call record of script methods.
// CommandMsg: the record of one command handed to the command handlers.
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

class Message : public Object, public IMessage {
public:
    DECLARE_CLASS(Message, Object)

    static constexpr int32 kMaxArguments = 8;

    // Arguments are copied into the message's slots. A string argument is always held with
    // a reference of the message's own, so that a deferred or posted message never points
    // at a string that its sender has let go. An object argument is held as the Variant
    // holds it: share() the Variant when the message must keep the object alive.
    Message();  // empty id, no arguments
    explicit Message(const CString& id);
    Message(const CString& id, const Variant& a1);
    Message(const CString& id, const Variant& a1, const Variant& a2);
    Message(const CString& id, const Variant& a1, const Variant& a2, const Variant& a3);
    Message(const CString& id, const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4);
    // The id and the first eight of the count arguments at most.
    Message(const CString& id, const Variant* arguments, int32 count);
    // The other's id and its first eight arguments at most.
    explicit Message(const IMessage& other);
    Message(const Message& other);
    Message& operator=(const Message&) = delete;
    // Empties the argument slots (releasing what they hold) and releases the id.
    ~Message() override;

    // IUnknown: answers IMessage, then what Object answers.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IMessage
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return argCount; }
    // Outside 0 .. getArgCount() - 1 the process-wide empty Variant.
    const Variant& getArg(int32 index) const override;

    // IObject: properties "id" and "argCount" (read only), methods "getArg" and
    // "getArgCount".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IMessage* asMessage() { return this; }

private:
    MutableCString id;
    int32 argCount = 0;
    Variant args[kMaxArguments];

    void setArg(int32 index, const Variant& value);
};

// True when the message's id equals the text byte for byte (a null text is the empty text).
bool isMessageID(const IMessage& message, const char* id);
bool isMessageID(const IMessage& message, const CString& id);

// One command: a category and a name ("Transport", "Stop"), the object that issued it and
// flags. Copies share the two string objects.
struct CommandMsg {
    enum Flags : int32 {
        kCheckOnly = 1  // answer whether the command would be handled, without carrying it out
    };

    MutableCString category;
    MutableCString name;
    IUnknown* invoker = nullptr;  // not counted
    int32 flags = 0;

    CommandMsg() = default;
    CommandMsg(const CString& category, const CString& name, IUnknown* invoker = nullptr, int32 flags = 0)
        : category(category), name(name), invoker(invoker), flags(flags) {}

    bool isCheckOnly() const { return (flags & kCheckOnly) != 0; }
};

// Handles commands: the component tree, and anything a command parameter reports to.
struct ICommandHandler : IUnknown {
    QUORIX_DECLARE_IID(0xCB8108A9, 0xDC88, 0x4152, 0xAD, 0xE0, 0xC3, 0xAE, 0x48, 0x9D, 0x75, 0xB5)

    virtual bool checkCommandCategory(const CommandMsg& message) = 0;
    virtual bool interpretCommand(const CommandMsg& message) = 0;

protected:
    ~ICommandHandler() = default;
};

}  // namespace Quorix
