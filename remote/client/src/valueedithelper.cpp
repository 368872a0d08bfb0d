#include "quorix/client/valueedithelper.h"

#include <cstring>

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"

namespace Quorix {

namespace {

constexpr char kEditValueName[] = "editValue";
constexpr char kIsValueEditing[] = "isValueEditing";

int64 now() {
    return GetSignalHandler()->getTime();
}

}  // namespace

DEFINE_CLASS(ValueEditHelper, Component)

ValueEditHelper::ValueEditHelper() : Component(String::fromASCII("ValueEdit")) {
    addEditValue(nullptr);
}

ValueEditHelper::ValueEditHelper(const ValueEditHelper& other) : Component(other), IdleTimer() {
    // The copied list shares the original's alias, whose controller is the original: this
    // copy takes an alias of its own, and its state only afterwards (a new original is
    // announced to the controller).
    if (IParameter* shared = parameters.getParameterByTag(kEditValueTag)) {
        if (parameters.remove(shared))
            shared->release();
    }
    addEditValue(other.editValue ? other.editValue->getOriginalParameter() : nullptr);
    editing = other.editing;
    endPending = other.endPending;
    endTime = other.endTime;
    if (other.isRegistered())
        start(0);
}

ValueEditHelper::~ValueEditHelper() {
    // Whoever still holds the alias must not reach this component through it.
    if (editValue) {
        editValue->setFlag(ParamFlags::kObservedByController, false);
        editValue->connect(nullptr, kEditValueTag);
    }
}

void ValueEditHelper::addEditValue(IParameter* original) {
    IAliasParam* alias = parameters.addAlias(kEditValueName, kEditValueTag);
    editValue = nativeCast<AliasParam>(alias);
    if (!editValue)
        return;
    // Every announcement of the original (its changes among them) reaches notify.
    editValue->setFlag(ParamFlags::kObservedByController, true);
    editValue->setOriginal(original);
}

tresult ValueEditHelper::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return Component::queryInterface(iid, object);
}

void ValueEditHelper::startEditing(IParameter* param, bool begin) {
    if (begin) {
        if (editValue)
            editValue->setOriginal(param);
        start(0);
    }
    editing = true;
    endPending = !begin;
    endTime = now() + kEndGraceTime;
    signal(Message(Signals::kPropertyChanged));  // last: an observer may let this component go
}

void ValueEditHelper::notify(ISubject* subject, const IMessage& message) {
    if (!editing || !isMessageID(message, Signals::kChanged))
        return;
    if (queryInterfacePtr<IParameter>(subject))
        endTime = now() + kChangeGraceTime;
}

bool ValueEditHelper::getProperty(Variant& value, const CString& path) {
    if (std::strcmp(path.text(), kIsValueEditing) == 0) {
        value = Variant(int32(editing ? 1 : 0));
        return true;
    }
    return Component::getProperty(value, path);
}

int64 ValueEditHelper::getNextIdleTime() {
    if (!isRegistered() || !endPending || !editing)
        return kNoIdleTime;
    return endTime < INT64_MAX ? endTime + 1 : endTime;  // the display ends once now > endTime
}

void ValueEditHelper::onTimer() {
    if (!endPending || !editing || now() <= endTime)
        return;
    editing = false;
    endPending = false;
    if (editValue)
        editValue->setOriginal(nullptr);
    stop();  // the next begin starts the timer again
    signal(Message(Signals::kPropertyChanged));  // last: an observer may let this component go
}

}  // namespace Quorix
