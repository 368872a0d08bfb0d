// Message: id, arguments, the IMessage interface and the script face; isMessageID.
#include "quorix/object/message.h"

#include <cstring>

namespace Quorix {

namespace {

// Shared by every Message for the arguments it does not have; made on first use (the
// initialisation of a local static is safe when two threads get here at once).
const Variant& emptyArgument() {
    static const Variant empty;
    return empty;
}

const MethodDefinition kMessageMethods[] = {
    {"getArg", "index: int", "variant"},
    {"getArgCount", "", "int"},
    {nullptr, nullptr, nullptr},
};

const PropertyDefinition kMessageProperties[] = {
    {"id", PropertyDefinition::kValue | PropertyDefinition::kString, nullptr, nullptr},
    {"argCount", PropertyDefinition::kValue | PropertyDefinition::kInt | PropertyDefinition::kReadOnly,
     nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

}  // namespace

DEFINE_CLASS(Message, Object)

namespace {

// Runs right after the record of this unit is built.
const bool messageTablesSet = [] {
    Message::metaClass.methods = kMessageMethods;
    Message::metaClass.properties = kMessageProperties;
    return true;
}();

// An argument count clamped to the message's slots.
int32 keptArgCount(int32 count) {
    return count < 0 ? 0 : count > Message::kMaxArguments ? Message::kMaxArguments : count;
}

}  // namespace

Message::Message() = default;

Message::Message(const CString& id) : id(id) {}

Message::Message(const CString& id, const Variant& a1) : id(id) {
    setArg(0, a1);
    argCount = 1;
}

Message::Message(const CString& id, const Variant& a1, const Variant& a2) : id(id) {
    setArg(0, a1);
    setArg(1, a2);
    argCount = 2;
}

Message::Message(const CString& id, const Variant& a1, const Variant& a2, const Variant& a3) : id(id) {
    setArg(0, a1);
    setArg(1, a2);
    setArg(2, a3);
    argCount = 3;
}

Message::Message(const CString& id, const Variant& a1, const Variant& a2, const Variant& a3,
                 const Variant& a4)
    : id(id) {
    setArg(0, a1);
    setArg(1, a2);
    setArg(2, a3);
    setArg(3, a4);
    argCount = 4;
}

Message::Message(const CString& id, const Variant* arguments, int32 count) : id(id) {
    count = keptArgCount(count);
    for (int32 i = 0; i < count; i++)
        setArg(i, arguments[i]);
    argCount = count;
}

Message::Message(const IMessage& other) : id(other.getID()) {
    const int32 count = keptArgCount(other.getArgCount());
    for (int32 i = 0; i < count; i++)
        setArg(i, other.getArg(i));
    argCount = count;
}

Message::Message(const Message& other) : Message(static_cast<const IMessage&>(other)) {}

Message::~Message() {
    for (Variant& arg : args)
        arg.clear();
    argCount = 0;
}

void Message::setArg(int32 index, const Variant& value) {
    Variant& slot = args[index];
    slot = value;
    if (slot.isString())
        slot.share();
}

tresult Message::queryInterface(const UID& iid, void** object) {
    if (iid == IMessage::iid) {
        *object = asMessage();
        retain();
        return kResultOk;
    }
    return Object::queryInterface(iid, object);
}

const Variant& Message::getArg(int32 index) const {
    if (index < 0 || index >= argCount)
        return emptyArgument();
    return args[index];
}

bool Message::getProperty(Variant& value, const CString& name) {
    if (name == CString("id")) {
        String text = String::fromASCII(id.text());
        value = text;
        value.share();  // the value keeps the string when text goes
        return true;
    }
    if (name == CString("argCount")) {
        value = argCount;
        return true;
    }
    return false;
}

bool Message::setProperty(const CString& name, const Variant& value) {
    if (name == CString("id")) {
        // Any value but a string counts as the empty text.
        id.assign(value.asString());
        return true;
    }
    return false;
}

bool Message::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (method == CString("getArg")) {
        // An integer, or a double cut to its integer part; anything else is 0.
        int64 index = message.getArg(0).asLargeInt();
        result = index >= 0 && index < argCount ? args[index] : emptyArgument();
        return true;
    }
    if (method == CString("getArgCount")) {
        result = argCount;
        return true;
    }
    return false;
}

bool isMessageID(const IMessage& message, const char* id) {
    return std::strcmp(message.getID().text(), id ? id : "") == 0;
}

bool isMessageID(const IMessage& message, const CString& id) {
    return message.getID() == id;
}

}  // namespace Quorix
