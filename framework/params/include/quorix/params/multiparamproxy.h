// MultiParamProxyHandler: one parameter, the proxy, stands for a group of member parameters.
// The proxy shows an aggregate of the members (their smallest value, their largest value, or
// whether any member is on) and a change of the proxy by the user goes to every enabled
// member. The handler is the proxy's controller and passes the proxy's notifications on to
// the controller the proxy had before.
//
//     auto handler = adopt(new MultiParamProxyHandler);
//     handler->setMode(MultiParamProxyHandler::kMaximum);
//     handler->addMember(volumeA);
//     handler->addMember(volumeB);
//     handler->setProxy(groupVolume);  // now groupVolume's controller
#pragma once

#include "quorix/object/object.h"
#include "quorix/params/parameter.h"

#include <vector>

namespace Quorix {

class MultiParamProxyHandler : public Object, public IParamObserver {
public:
    DECLARE_CLASS(MultiParamProxyHandler, Object)

    enum Mode : int32 {
        kMinimum = 0,  // the smallest member value
        kMaximum = 1,  // the largest member value
        kAny = 2       // 1 while a member is above its minimum (the proxy is enabled only then)
    };

    MultiParamProxyHandler() = default;
    // The same proxy (one more reference), members (observed as well), mode and controller.
    MultiParamProxyHandler(const MultiParamProxyHandler& other);
    MultiParamProxyHandler& operator=(const MultiParamProxyHandler&) = delete;
    // Stops observing the members, gives the proxy back to the controller when the handler
    // is still the proxy's controller, and lets go of the proxy.
    ~MultiParamProxyHandler() override;

    // Retains the proxy. With becomeController the proxy's current controller becomes the
    // handler's controller and the handler the proxy's controller (keeping the proxy's tag).
    void setProxy(IParameter* proxy, bool becomeController = true);
    IParameter* getProxy() const { return proxy.get(); }
    // Where the proxy's notifications are passed on; not counted.
    void setController(IParamObserver* observer) { controller = observer; }
    IParamObserver* getController() const { return controller; }
    void setMode(int32 newMode) { mode = newMode; }
    int32 getMode() const { return mode; }

    // Members are not counted; the handler observes them and forgets a member that is
    // destroyed. Adding null or a member twice does nothing.
    void addMember(IParameter* member);
    void removeMember(IParameter* member);
    int32 countMembers() const { return static_cast<int32>(members.size()); }
    IParameter* getMember(int32 index) const;

    // Sets the proxy to the members' aggregate without telling the proxy's controller, and
    // enables it while a member is enabled (in kAny mode: while the aggregate is on).
    void syncProxy();

    IParamObserver* asParamObserver() { return this; }

    // IObserver: a member's "changed" posts "syncProxyParameter" to the handler (delivered
    // from the event loop); "syncProxyParameter" synchronises the proxy.
    void notify(ISubject* subject, const IMessage& message) override;

    // IParamObserver
    // For the proxy only: the controller first, then the proxy's value goes to the members.
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter* parameter, bool begin) override;

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    AutoPtr<IParameter> proxy;
    struct Member {
        IParameter* parameter;  // not counted
        Borrowed<ISubject> subject;  // what the handler observes; null when the member has none
    };
    std::vector<Member> members;
    int32 mode = kMinimum;
    IParamObserver* controller = nullptr;  // not counted

    void applyProxyValue();
    std::vector<Member>::iterator findMember(IParameter* parameter);
    void postSync();
};

}  // namespace Quorix
