// ServerComponent: the component of a host's tree. Its parameters report every change and
// range change to it (it sets kObservedByController on them when initialised) and it passes
// them to the server root, which sends them to the clients; it carries out "InvokeCommand"
// messages addressed to it; it describes itself and its subtree for the clients and takes
// values back from a client's description. Hidden components are left out of descriptions
// with their whole subtree.
//
// Script methods that peers may call through "InvokeMethod" are declared per component with
// allowRemoteMethod; no method is callable otherwise.
//
// ServerAliasComponent: its parameters are aliases that setAliasTarget binds to the
// like-named parameters of another component.
#pragma once

#include <typeinfo>
#include <vector>

#include "quorix/component/universalcomponent.h"

namespace Quorix {

class ServerRootComponent;

class ServerComponent : public UniversalComponent {
public:
    DECLARE_CLASS(ServerComponent, UniversalComponent)

    // ObjectNode: the child from the index by the name's bytes, as findChild would answer. A
    // subclass whose findChild answers other names overrides this too (back to findChild).
    IObjectNode* findChildByText(const char* name, int32 length) const override {
        ObjectNode* child = findChildNode(name, length);
        return child ? child->asObjectNode() : nullptr;
    }

    explicit ServerComponent(const String& name = String());
    // Copies carry the hidden flag and the callable methods.
    ServerComponent(const ServerComponent& other);

    bool isHidden() const { return hidden; }
    void setHidden(bool state);
    // The child at index when it is a visible ServerComponent (a child that descriptions
    // hold), else null.
    ServerComponent* getDescribedChild(int32 index) const {
        ObjectNode* node = childAt(index);
        if (!node)
            return nullptr;
        // Most children are plain ServerComponents: the exact type spares the search of the cast.
        auto* child = typeid(*node) == typeid(ServerComponent) ? static_cast<ServerComponent*>(node)
                                                               : dynamic_cast<ServerComponent*>(node);
        return child && !child->isHidden() ? child : nullptr;
    }

    // Asks the memory for what getDescribedChild and a description read first of each child
    // (the object, its parameter and child lists), step by step for all children before they
    // are looked at one by one: scattered children then arrive together instead of one after
    // the other.
    void prefetchChildren() const {
        const int32 count = countChildren();
        for (int32 i = 0; i < count; i++)
            __builtin_prefetch(childAt(i));
        for (int32 i = 0; i < count; i++)
            if (const ServerComponent* child = plainChildAt(i))
                for (size_t offset = 0; offset < sizeof(ServerComponent); offset += 64)
                    __builtin_prefetch(reinterpret_cast<const char*>(child) + offset);
        for (int32 i = 0; i < count; i++)
            if (const ServerComponent* child = plainChildAt(i)) {
                child->parameters.prefetchList();
                __builtin_prefetch(child->children.get());
            }
        for (int32 i = 0; i < count; i++)
            if (const ServerComponent* child = plainChildAt(i))
                child->parameters.prefetchParameters();
    }

    // The root of the tree: the parent's when the parent is a ServerComponent; the root
    // answers itself.
    virtual ServerRootComponent* getServerRoot();

    // Lets peers call the script method of that name on this component.
    void allowRemoteMethod(const CString& method);
    virtual bool isRemoteMethodAllowed(const CString& method) const;

    // Writes the component's description (values, states, ranges, strings, classId and its
    // visible children) into out; true when anything was written.
    static bool writeDescription(Attributes& out, ServerComponent* component);
    // Applies a client's description: values of public, enabled, writable parameters with
    // update on (non-finite numbers are refused), then the children.
    static void readDescription(const Attributes& in, ServerComponent* component);

    // IComponent: kObservedByController on every own parameter, then Component's.
    tresult initialize(IUnknown* context) override;
    // IObserver: "changed" and "rangeChanged" of its parameters go to the root;
    // "InvokeCommand" runs interpretCommand.
    void notify(ISubject* subject, const IMessage& message) override;
    // IParamObserver
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter*, bool) override {}

    // ObjectNode: children added or removed change the tree (ServerRootComponent::noteTreeChanged).
    bool addChild(AutoPtr<ObjectNode>&& child) override;
    bool insertChildAt(int32 index, AutoPtr<ObjectNode>&& child) override;
    bool addChildSorted(AutoPtr<ObjectNode>&& child) override;
    bool removeChild(ObjectNode* child) override;
    void removeAllChildren() override;

protected:
    bool hidden = false;
    // The child at index when it is exactly a ServerComponent, else null.
    const ServerComponent* plainChildAt(int32 index) const {
        ObjectNode* node = childAt(index);
        return node && typeid(*node) == typeid(ServerComponent) ? static_cast<const ServerComponent*>(node)
                                                                : nullptr;
    }
    // Tells the root, if any, that the tree changed.
    void treeChanged();
    std::vector<MutableCString> remoteMethods;
};

class ServerAliasComponent : public ServerComponent {
public:
    DECLARE_CLASS(ServerAliasComponent, ServerComponent)

    explicit ServerAliasComponent(const String& name = String()) : ServerComponent(name) {}
    ServerAliasComponent(const ServerAliasComponent& other) = default;

    // Makes an alias named after the description (the given parameter, if any, is released):
    // a string or colour alias for those model types, public unless the description is
    // private; connected with the description's tag.
    IParameter* addParameter(const ParamDescription& description, IParameter* parameter) override;
    // Binds each own alias to the like-named parameter of target (null: unbinds); with
    // children, each direct ServerAliasComponent child to target's child of its name.
    void setAliasTarget(IUnknown* target, bool children);
};

}  // namespace Quorix
