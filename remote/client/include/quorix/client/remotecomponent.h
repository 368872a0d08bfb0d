// RemoteComponent: the base of every client-side component. It holds no state of its own: what
// its parameters report (changes, edits, events) goes to the client root of its tree, which
// alone talks to the server; what they ask of their controller (named extensions, the resolver)
// is the client root's answer. A component whose parent chain reaches no client root sends
// nothing and answers nothing.
#pragma once

#include "quorix/component/universalcomponent.h"

namespace Quorix {

class ClientRootComponent;

class RemoteComponent : public UniversalComponent, public IParamEventHandler, public IParamResolver {
public:
    DECLARE_CLASS(RemoteComponent, UniversalComponent)

    // ObjectNode: the child from the index by the name's bytes, as findChild would answer. A
    // subclass whose findChild answers other names overrides this too (back to findChild).
    IObjectNode* findChildByText(const char* name, int32 length) const override {
        ObjectNode* child = findChildNode(name, length);
        return child ? child->asObjectNode() : nullptr;
    }

    explicit RemoteComponent(const String& name = String());
    RemoteComponent(const RemoteComponent& other);

    // The client root of the tree: the parent's when the parent is a RemoteComponent, else
    // null; the client root answers itself.
    virtual ClientRootComponent* getClientRoot();

    // Replaces old by a component of the class (RemoteClassRegistry's, else a plain
    // RemoteComponent carrying the id): old leaves its parent, the new component is appended
    // as the last child with old's name, mutable, and initialised with old's context; the
    // parent signals the changed child; old is terminated and released. Answers the new
    // component (no reference added), null when old has no parent.
    static RemoteComponent* replaceComponent(RemoteComponent* old, const UID& classId);

    // IUnknown: IParamEventHandler and IParamResolver, then those of UniversalComponent.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParamObserver: forwarded to the client root.
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter* parameter, bool begin) override;
    // IParamEventHandler: forwarded to the client root.
    void onParamEvent(IParameter* parameter, const ParamEvent& event) override;
    // IExtensionProvider, IParamResolver: the client root's answer; null without a client root
    // and on the root itself (a derived root gives its own).
    IUnknown* getExtension(const CString& name) override;
    IUnknown* resolveParameter(IParameter* parameter) override;
};

}  // namespace Quorix
