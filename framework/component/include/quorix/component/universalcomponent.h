// UniversalComponent: the common base of the component trees on both ends of the remote
// protocol. It adds to Component what the component model and the protocol need: the model
// element's group and storage tag, a class id of its own, the display names of its
// parameters, the creation of parameters from descriptions, the periodic tick that the root
// passes down the tree, the paths that name components and parameters on the wire, and
// loading and saving of its storable parameters (through an optional storage filter that the
// archive's context carries as "filter").
//
// The tick: the root's onIdle passes it down to each child that is a UniversalComponent, in
// order, each passing it on the same way. A class whose onIdle does work of its own calls
// setTicking(true) in its constructor (or whenever the work starts). Each component knows
// whether anything below it ticks, kept right as children are attached and detached, so the
// tick passes by subtrees where nothing ticks: the components that tick are called in the
// same order, with the same time, as if every component were called.
//
// Paths: components are named from below the root down, joined by "/", up to the first
// component with an empty name (the roots of both ends have one), so the root's own path is
// empty; a parameter's path is its component's path, "/" and its name ("mixer/ch1/volume").
#pragma once

#include "quorix/autoptr.h"
#include "quorix/component/component.h"
#include "quorix/object/attributes.h"

#include <vector>

namespace Quorix {

// What a storage filter installed in an archive's context ("filter") lets through.
struct IStorageFilter : IUnknown {
    QUORIX_DECLARE_IID(0x89794C6C, 0x86B4, 0x4566, 0x8F, 0x63, 0x38, 0xC1, 0xD4, 0xDE, 0x5A, 0xA6)

    // kind: "Component" or "Parameter".
    virtual bool canLoad(const CString& kind, const CString& name, IUnknown* object) = 0;
    virtual bool canSave(const CString& kind, const CString& name, IUnknown* object) = 0;

protected:
    ~IStorageFilter() = default;
};

// Parameter types and flags as the component model writes them.
namespace ModelParamType {
constexpr int32 kToggle = 0;
constexpr int32 kInteger = 1;
constexpr int32 kList = 2;
constexpr int32 kFloat = 3;
constexpr int32 kString = 4;
constexpr int32 kAlias = 5;
constexpr int32 kColor = 6;
}  // namespace ModelParamType

namespace ModelParamFlags {
constexpr int32 kBipolar = 0x1;
constexpr int32 kStorable = 0x2;
constexpr int32 kPrivate = 0x4;
constexpr int32 kLinkable = 0x8;
constexpr int32 kMutable = 0x10;
constexpr int32 kReadOnly = 0x20;
}  // namespace ModelParamFlags

// One parameter of the component model.
struct ParamDescription {
    MutableCString name;         // the parameter's name ("id")
    MutableCString displayName;  // "name"; empty when absent
    int32 type = ModelParamType::kToggle;
    int32 flags = 0;  // ModelParamFlags
    int32 tag = -1;
};

// An event a platform library reports for a parameter to its controller.
struct ParamEvent {
    enum Type : int32 {
        kSendValue = 2,   // send the event's value without changing the parameter
        kUpdateMenu = 4,  // fetch the parameter's menu
        kMenuText = 6,    // a menu text for the parameter
    };
    int32 type = 0;
    Variant value;
};

struct IParamEventHandler : IUnknown {
    QUORIX_DECLARE_IID(0xB17E3F80, 0x0E16, 0x4FC8, 0x85, 0x2D, 0x30, 0xF2, 0xF8, 0x2A, 0xC8, 0xF9)

    virtual void onParamEvent(IParameter* parameter, const ParamEvent& event) = 0;

protected:
    ~IParamEventHandler() = default;
};

// The component flag of a component whose class may differ on the two ends.
constexpr int32 kComponentMutable = 0x2;

class UniversalComponent : public Component {
public:
    DECLARE_CLASS(UniversalComponent, Component)

    explicit UniversalComponent(const String& name = String());
    // The Component copy, the group, class id, storage tag and display names.
    UniversalComponent(const UniversalComponent& other);
    ~UniversalComponent() override;

    const String& getGroup() const { return group; }
    void setGroup(const String& text) { group = text; }
    int32 getStorageTag() const { return storageTag; }
    void setStorageTag(int32 tag) { storageTag = tag; }
    // The class id of the component's own (null: its class record's id stands for it).
    const UID& getOwnClassID() const { return classUID; }
    void setClassID(const UID& id) { classUID = id; }
    bool isMutable() const { return (flags & kComponentMutable) != 0; }
    void setMutable(bool state) { flags = state ? (flags | kComponentMutable) : (flags & ~kComponentMutable); }
    // The display name given with a parameter's description, empty when none.
    String getParamTitle(const CString& name) const;

    // The component's path and a parameter's path (see the top of this file).
    void getComponentPath(String& out) const;
    void getParamPath(String& out, IParameter* parameter) const;
    // The parameter at a path below this component: before the last "/" a child path, after
    // it a parameter name; without "/" a parameter of this component. Null when any step
    // finds nothing.
    IParameter* findParameterByPath(const String& path) const;
    // The same look-up for a path given as bytes, up to length or a 0 before it (a packet's
    // path field): a path of printable ASCII is walked straight from its bytes, any other
    // goes through findParameterByPath(String::fromASCII(path)).
    IParameter* findParameterByPath(const char* path, int32 length) const;
    // The parameter container's look-up; a subclass may answer some names with parameters of
    // its own. Look-ups by path (the peers' packets and descriptions) go to the container.
    IParameter* findParameter(const CString& name) override { return parameters.findParameter(name); }
    // The node at a path of child names below this component ("a/b"; empty parts skipped,
    // the empty path is this component). Paths come from peers: ".." and the like are plain
    // names here, a path never leaves the subtree.
    IObjectNode* findNodeByPath(const String& path) const;

    // The data of the component's model element (nothing here).
    virtual void applyData(const Attributes& data);
    // The periodic tick: each child that is a UniversalComponent and has the tick (below), in
    // order; the count of children is read again after each child's tick, and a child is held
    // while it ticks (it may drop itself). Overrides do their work, call this for the
    // children, and declare it with setTicking.
    virtual void onIdle(int64 now);
    // Whether the component ticks itself (setTicking).
    bool isTicking() const { return ticking; }
    // Whether the tick reaches the component: it ticks, a component below it in the tick's
    // reach ticks, or its child list was handed out (getChildArray) and is no longer followed.
    bool hasTick() const { return ticking || untracked || tickingChildren > 0; }
    // Takes over the caller's reference of a parameter made from the description (null: none),
    // connects it with the description's tag, appends it and keeps its display name. Answers
    // the parameter, or null.
    virtual IParameter* addParameter(const ParamDescription& description, IParameter* parameter);
    // Room for count parameters in all (and their display names), so that adding that many
    // grows no list.
    void reserveParameters(int32 count);

    // The storable parameters and the children, through the archive's storage filter; save
    // writes "__classid" for a mutable component with a class id.
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IObjectNode: the own class id when set.
    const UID& getClassID() const override;
    // IObject: "classUID" is the class id's text; other names as Component.
    bool getProperty(Variant& value, const CString& name) override;

    // The component's path as ASCII text.
    MutableCString getPathText() const;

protected:
    // A display name by parameter name; both texts shared with the description they came from.
    struct ParamTitle {
        CString name;
        CString title;
    };

    String group;
    UID classUID;
    int32 storageTag = 0;
    std::vector<ParamTitle> paramTitles;  // in the order given; a later title of a name replaces an earlier

    // Declares that the component's onIdle has work of its own (or no longer has), so that
    // the tick reaches it. Copies keep the state.
    void setTicking(bool state);
    // ObjectNode: keeps the count of children that have the tick.
    void childrenChanged(ChildChange change, ObjectNode* child) override;

    // The storage filter of the archive behind storage, or null.
    static AutoPtr<IStorageFilter> getStorageFilter(const Storage& storage);

private:
    bool ticking = false;
    bool untracked = false;      // the child list was handed out: every child is looked at
    int32 tickingChildren = 0;  // children that are UniversalComponents and have the tick

    // The change of hasTick from had to its present value, passed on to the parents it
    // changes.
    void tickChanged(bool had);
};

}  // namespace Quorix
