// ParamContainer: the parameter list that an owner holds (every Component embeds one, with
// itself as controller; dialogs and other owners make standalone ones). It makes parameters of
// the built-in kinds by class id, names them, connects them to its controller with a tag, owns
// one reference per parameter, finds them by name or tag, removes them, and saves and loads the
// values of the storable ones; scripts reach the same through its methods.
//
// Besides its own parameters it keeps named parameter lists, whose elements are reached as
// "@list[index]" by findParameter and by tag through getParameterByTag.
//
//     ParamContainer params;
//     params.setController(this);
//     params.addFloat(0., 1., "volume", 100)->setFlag(ParamFlags::kStorable, true);
//     IParameter* volume = params.getParameterByTag(100);
//
// Names and tags are not checked for duplicates: lookups answer the first match. Past a few
// parameters, findParameter goes through a hash index of the names, kept on add and remove and
// rebuilt after any parameter anywhere was renamed (ParamNames::renamed).
#pragma once

#include <cstdint>
#include <vector>

#include "quorix/object/autoptrvector.h"
#include "quorix/object/object.h"
#include "quorix/params/parameter.h"
#include "quorix/containers.h"

namespace Quorix {

class Attributes;
struct IAttributeList;
struct IImageProvider;
struct IAliasParam;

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
    // Releases each parameter once: the own ones in order, then those of each named list. The
    // parameters keep their controller.
    ~ParamContainer() override;

    IParamObserver* getController() const { return controller; }
    // The controller of the parameters added from now on.
    void setController(IParamObserver* observer) { controller = observer; }

    // Makes the built-in kinds directly (with an empty name), any other class through the
    // plug-in manager.
    IParameter* createParameter(const UID& classID) override;

    // The adders answer the new parameter (the container's reference; the caller gets none),
    // or null when it could not be made or listed. Each names the parameter, connects it to
    // the controller with the tag and appends it.
    //
    // Takes the caller's reference in every case (released again when it cannot be listed).
    IParameter* add(AutoPtr<IParameter>&& parameter, int32 tag);
    IParameter* addParam(const CString& name, int32 tag);  // a toggle
    IParameter* addInteger(int32 min, int32 max, const CString& name, int32 tag);
    IParameter* addFloat(double min, double max, const CString& name, int32 tag);
    IParameter* addString(const CString& name, int32 tag);
    IParameter* addList(const CString& name, int32 tag);
    IParameter* addMenu(const CString& name, int32 tag);
    IParameter* addColor(const CString& name, int32 tag);
    IParameter* addCommand(const CString& commandCategory, const CString& commandName, const CString& name,
                           int32 tag);
    IImageProvider* addImage(const CString& name, int32 tag);
    // The caller then gives the alias its original.
    IAliasParam* addAlias(const CString& name, int32 tag);
    // Into the named list of that name (made on first use); takes the caller's reference as
    // add does.
    IParameter* addToList(const CString& listName, AutoPtr<IParameter>&& parameter, int32 tag);

    // Room for count own parameters in all, so that adding up to that many grows no list;
    // false when the storage cannot grow (the list stays as it was).
    bool reserve(int32 count);

    // Takes the parameter out of the own list (or else out of the first named list holding
    // it) without releasing it; false when it is in no list.
    bool remove(IParameter* parameter);
    // Releases every parameter and deletes the named lists.
    void removeAll();

    // Every own parameter that is a command parameter enables or disables itself by whether
    // its command can be carried out now.
    void updateCommandStates();

    // Saves (loads) the value of every storable own parameter under its name; a plain
    // Attributes list receives names made valid by its makeValidName. Strings are stored with
    // flag kClone; values are restored through Parameter::setValueFromVariant.
    void storeParameters(IAttributeList& attributes) const;
    void restoreParameters(IAttributeList& attributes, bool update = true);
    static void storeParameter(IAttributeList& attributes, IParameter* parameter);
    // False, and the parameter unchanged, when the list holds no value for it.
    static bool restoreParameter(IAttributeList& attributes, IParameter* parameter, bool update);

    // The storable values kept in the user settings: the section's object attribute "params",
    // a PersistentAttributes list, is restored (update true). Nothing happens for a missing or
    // empty section, a container without parameters, or "params" of any other kind. The owner
    // writes the list there itself before the settings are saved.
    void restoreSettings(const String& sectionName);

    // Object: load and save are restoreParameters (update true) and storeParameters.
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IController, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObject: the methods "add", "addParam", "addFloat", "addInteger", "addString",
    // "addList", "addMenu", "addCommand", "addColor", "addAlias", "addImage" (tag: number of
    // own parameters + 101; "add" and "addCommand" tag 0; the new parameter is storable, except
    // an image, and public), "remove" and "lookup" by name.
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // IController
    int32 countParameters() override { return parameters.count(); }
    IParameter* getParameterAt(int32 index) override;
    IParameter* findParameter(const CString& name) override;
    IUnknown* getObject(const CString&, const UID&) override { return nullptr; }
    IParameter* getParameterByTag(int32 tag) override;
    // findParameter for a name given as its first length bytes (no terminator needed, no 0
    // among them): the same answer, without a copy of the name.
    IParameter* findParameter(const char* name, int32 length);
    // Ask the memory for what a walk over many containers reads: the list, then the lines
    // around each parameter (the object's start lies before the interface), once the list has
    // arrived.
    void prefetchList() const { __builtin_prefetch(parameters.getItems()); }
    void prefetchParameters() const {
        for (int32 i = 0, count = parameters.count(); i < count; i++) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(parameters[i]);
            __builtin_prefetch(reinterpret_cast<const void*>(at - 64));
            __builtin_prefetch(reinterpret_cast<const void*>(at));
            __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
        }
    }

private:
    struct NamedList {
        MutableCString name;
        AutoPtrVector<IParameter> parameters{5};
    };
    static constexpr int32 kIndexedCount = 8;  // fewer are searched in order

    AutoPtrVector<IParameter> parameters{5};
    // Open addressing: per slot the name's hash and length, the parameter (null: empty) and
    // the name's bytes, in the slot when they fit, else where they lie in nameText, so that a
    // look-up reads one slot and no parameter. Dropped whenever the list changes.
    struct alignas(32) IndexSlot {
        static constexpr uint32 kInline = 16;
        uint32 hash;
        uint32 length;
        IParameter* parameter;
        union {
            char bytes[kInline];  // length <= kInline
            uint32 text;          // else: the offset in nameText
        };
    };
    std::vector<IndexSlot> nameIndex;
    std::vector<char> nameText;
    uint64 nameIndexRenames = 0;  // ParamNames::renameCount() when it was built
    Vector<NamedList*> namedLists{5};      // deleted by removeAll
    IParamObserver* controller = nullptr;  // not counted

    // createParameter, then setName, connect and append; addRanged sets the range first.
    IParameter* addNew(const UID& classID, const CString& name, int32 tag);
    IParameter* addRanged(const UID& classID, const Variant& min, const Variant& max, const CString& name,
                          int32 tag);
    void dropNameIndex() {
        nameIndex.clear();
        nameText.clear();
    }
    bool buildNameIndex();
    const char* slotName(const IndexSlot& slot) const {
        return slot.length <= IndexSlot::kInline ? slot.bytes : nameText.data() + slot.text;
    }
    IParameter* findIndexed(const char* name, int32 length);
};

}  // namespace Quorix
