// ParamContainer: the parameter list that an owner holds (every Component embeds one). It
// owns one reference per parameter, connects the parameters it receives to its controller,
// finds them by name or tag, and saves and loads the values of the storable ones.
//
// Besides its own parameters it keeps named parameter lists, whose elements are reached as
// "@list[index]" by findParameter and by tag through getParameterByTag.
#pragma once

#include "quorix/object/object.h"
#include "quorix/params/parameter.h"
#include "quorix/containers.h"

namespace Quorix {

class Attributes;
struct IAttributeList;

// The list part of a parameter container: how it makes parameters.
class ParameterList {
public:
    ParameterList() = default;
    ParameterList(const ParameterList&) = default;
    ParameterList& operator=(const ParameterList&) = delete;
    virtual ~ParameterList() = default;

    // A new parameter of the class with one reference, or null: asks the plug-in manager.
    virtual IParameter* createParameter(const UID& classID);
};

class ParamContainer : public Object, public ParameterList, public IController {
public:
    DECLARE_CLASS(ParamContainer, Object)

    ParamContainer();
    // Lists the same parameters (and named lists naming the same parameters) with references
    // of its own; the same controller.
    ParamContainer(const ParamContainer& other);
    ParamContainer& operator=(const ParamContainer&) = delete;
    // Releases each parameter once: the own ones in order, then those of each named list.
    ~ParamContainer() override;

    IParamObserver* getController() const { return controller; }
    // The controller of the parameters added from now on.
    void setController(IParamObserver* observer) { controller = observer; }

    // Takes over the caller's reference, connects the parameter to the controller with the
    // tag and appends it; answers it (the container's reference), null for null or when the
    // list cannot grow (the reference is then released).
    IParameter* add(IParameter* parameter, int32 tag);
    // The same into the named list of that name (made on first use).
    IParameter* addToList(const CString& listName, IParameter* parameter, int32 tag);
    // Releases every parameter and deletes the named lists.
    void removeAll();

    // Saves (loads) the value of every storable parameter under its name; a plain Attributes
    // list receives names made valid by its makeValidName. Strings are stored with flag 2.
    void storeParameters(IAttributeList& attributes) const;
    void restoreParameters(IAttributeList& attributes, bool update = true);
    static void storeParameter(IAttributeList& attributes, IParameter* parameter);
    static bool restoreParameter(IAttributeList& attributes, IParameter* parameter, bool update);

    // Object
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IController, then the interfaces of Object.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    // IController
    int32 countParameters() override { return parameters.count(); }
    IParameter* getParameterAt(int32 index) override;
    IParameter* findParameter(const CString& name) override;
    IUnknown* getObject(const CString&, const UID&) override { return nullptr; }
    IParameter* getParameterByTag(int32 tag) override;

private:
    struct NamedList {
        MutableCString name;
        Vector<IParameter*> parameters{5};  // one reference each
    };

    Vector<IParameter*> parameters{5};  // one reference each
    Vector<NamedList*> namedLists{5};
    IParamObserver* controller = nullptr;  // not counted
};

}  // namespace Quorix
