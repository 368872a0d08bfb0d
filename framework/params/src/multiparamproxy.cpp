/*
 * Lets one proxy parameter stand for a group of member parameters, in both directions. A member's
 * change reaches notify, which posts a message to the handler itself; when that message arrives,
 * syncProxy works out the proxy's value from the members according to the mode. A change of the
 * proxy reaches paramChanged once setProxy has made the handler the proxy's controller; it goes
 * first to the controller that was there before and then to the enabled members.
 */
#include "quorix/params/multiparamproxy.h"

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/system/system.h"

#include <algorithm>
#include <cstring>

namespace Quorix {

namespace {
constexpr const char* kSyncProxy = "syncProxyParameter";
}

DEFINE_CLASS(MultiParamProxyHandler, Object)

MultiParamProxyHandler::MultiParamProxyHandler(const MultiParamProxyHandler& other)
    : Object(other), proxy(other.proxy), mode(other.mode), controller(other.controller) {
    // Going through addMember registers the copy as an observer of its own. The proxy's controller
    // is not changed, so proxy edits still go to whoever held that place.
    for (const Member& member : other.members)
        addMember(member.parameter);
}

MultiParamProxyHandler::~MultiParamProxyHandler() {
    for (const Member& member : members)
        if (member.subject)
            member.subject->removeObserver(asObserver());
    members.clear();
    // The earlier controller is put back only while the handler still holds the place; a
    // controller connected since then is left alone.
    if (proxy && proxy->getController() == asParamObserver())
        proxy->connect(controller, proxy->getTag());
    // Object's destructor drops what is still posted to the handler.
}

void MultiParamProxyHandler::setProxy(IParameter* newProxy, bool becomeController) {
    if (proxy && proxy->getController() == asParamObserver())
        proxy->connect(controller, proxy->getTag());
    proxy = share(newProxy);
    // The last test keeps the handler from saving itself as the earlier controller, which would
    // make paramChanged call itself without end.
    if (proxy && becomeController && proxy->getController() != asParamObserver()) {
        controller = proxy->getController();
        proxy->connect(asParamObserver(), proxy->getTag());
    }
}

IParameter* MultiParamProxyHandler::getMember(int32 index) const {
    return index >= 0 && index < countMembers() ? members[static_cast<size_t>(index)].parameter : nullptr;
}

std::vector<MultiParamProxyHandler::Member>::iterator MultiParamProxyHandler::findMember(IParameter* parameter) {
    return std::find_if(members.begin(), members.end(),
                        [parameter](const Member& member) { return member.parameter == parameter; });
}

void MultiParamProxyHandler::addMember(IParameter* parameter) {
    // Null and duplicates are ignored, so a parameter is listed and observed once. The proxy is
    // not updated here; that takes a syncProxy call or a member's change.
    if (!parameter || findMember(parameter) != members.end())
        return;
    // The subject is kept so that a member's "destroyed" is recognised without asking the
    // dying object for an interface.
    Borrowed<ISubject> subject = queryBorrowed<ISubject>(parameter);
    members.push_back({parameter, subject});
    if (subject)
        subject->addObserver(asObserver());
}

void MultiParamProxyHandler::removeMember(IParameter* parameter) {
    auto found = findMember(parameter);
    if (found == members.end())
        return;
    // Taken out first, because erasing the entry makes found invalid.
    Borrowed<ISubject> subject = found->subject;
    members.erase(found);
    if (subject)
        subject->removeObserver(asObserver());
}

void MultiParamProxyHandler::syncProxy() {
    if (!proxy)
        return;
    // One enabled member is enough; with no members the result is false and the proxy is disabled.
    bool enabled = std::any_of(members.begin(), members.end(), [](const Member& m) { return m.parameter->isEnabled(); });
    proxy->enable(enabled);
    if (members.empty()) {
        Variant minimum;
        proxy->getMin(minimum);
        proxy->setValue(minimum, false);
        return;
    }
    Variant aggregate;
    // In kAny mode the result is 1 as soon as one member is above its own minimum. Otherwise the
    // first member's value is the start: for 5, 3, 7 kMinimum gives 3, kMaximum 7 and the
    // remaining case 5.
    if (mode == kAny) {
        for (const Member& entry : members) {
            IParameter* member = entry.parameter;
            Variant value, minimum;
            member->getValue(value);
            member->getMin(minimum);
            if (value > minimum) {
                aggregate = Variant(1);
                break;
            }
        }
    } else {
        members.front().parameter->getValue(aggregate);
        if (mode == kMinimum || mode == kMaximum)
            for (size_t i = 1; i < members.size(); i++) {
                Variant value;
                members[i].parameter->getValue(value);
                if (mode == kMinimum ? value < aggregate : value > aggregate)
                    aggregate = value;
            }
    }
    proxy->setValue(aggregate, false);
    // Replaces the state set above, so in kAny mode the aggregate decides and not whether members
    // are enabled.
    if (mode == kAny)
        proxy->enable(aggregate.asInt() != 0);
}

void MultiParamProxyHandler::applyProxyValue() {
    Variant value;
    proxy->getValue(value);
    // A member's controller may add or remove members: walk a copy.
    std::vector<Member> targets = members;
    for (const Member& target : targets) {
        IParameter* member = target.parameter;
        // The lookup compares pointers only, so it must come before isEnabled: a member dropped
        // during the loop is then never touched.
        if (findMember(member) == members.end() || !member->isEnabled())
            continue;
        // The proxy's own value is not used in kAny mode; each enabled member goes back to its own
        // minimum.
        if (mode == kAny)
            member->getMin(value);
        Variant current;
        member->getValue(current);
        if (current != value)
            member->setValue(value, true);
        else if (member->isFlag(ParamFlags::kSignalAlways))
            member->notifyController();
    }
}

void MultiParamProxyHandler::notify(ISubject* subject, const IMessage& message) {
    // Tested before the subject, so the posted message is handled even when it comes without one.
    if (std::strcmp(message.getID().text(), kSyncProxy) == 0) {
        syncProxy();
        return;
    }
    if (!subject)
        return;
    if (message.getID() == Signals::kDestroyed) {
        // A member going away is forgotten; the proxy then shows the remaining ones.
        auto found = std::find_if(members.begin(), members.end(),
                                  [subject](const Member& member) { return member.subject == subject; });
        if (found == members.end())
            return;
        members.erase(found);
        subject->removeObserver(asObserver());
        postSync();
    } else if (message.getID() == Signals::kChanged && queryInterfacePtr<IParameter>(subject)) {
        postSync();
    }
}

void MultiParamProxyHandler::postSync() {
    // Posting puts the update off until later, so the proxy is not rewritten while applyProxyValue
    // is still going through the members.
    postMessage(asObserver(), adopt(new Message(CString(kSyncProxy))), 0);
}

bool MultiParamProxyHandler::paramChanged(IParameter* parameter) {
    if (!proxy || !isSameObject(parameter, proxy.get()))
        return false;
    AutoPtr<MultiParamProxyHandler> self = share(this);  // the controller may let go of the handler
    if (controller)
        controller->paramChanged(parameter);
    // The value is read after the earlier controller has run, so a correction it makes to the
    // proxy reaches the members.
    applyProxyValue();
    return true;
}

void MultiParamProxyHandler::paramEdit(IParameter* parameter, bool begin) {
    if (controller)
        controller->paramEdit(parameter, begin);
}

tresult MultiParamProxyHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
