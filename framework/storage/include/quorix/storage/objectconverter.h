// ObjectConverter: the process-wide registry of strategies that turn one object into
// another kind of object. Three ordered lists, each answered through an interface of its own:
//  - converters (IObjectConverter): an object into an interface it does not answer itself;
//  - context converters (IContextConverter): a source into an object for a target and context;
//  - item providers (IItemProvider): a source into items added to a target list.
// GUI thread only.
#pragma once

#include "quorix/object/objectlist.h"

#include <vector>

namespace Quorix {

// Turns an object into an interface.
struct IObjectConverter : IUnknown {
    QUORIX_DECLARE_IID(0x3BC276D7, 0xFBCA, 0x444A, 0x9E, 0x5D, 0x5A, 0x5E, 0x57, 0x69, 0xE9, 0xBF)

    virtual bool canConvert(IUnknown* object, const UID& iid) = 0;
    // The interface iid made from object, with one reference; null when there is none.
    virtual IUnknown* convert(IUnknown* object, const UID& iid) = 0;

protected:
    ~IObjectConverter() = default;
};

// The registry's face for converters and the registration of every kind of strategy.
// Adding appends the entry with a reference of its own (null is ignored); removing takes out
// the first entry that is the same object; an entry that is not registered is ignored.
struct IConverterRegistry : IObjectConverter {
    QUORIX_DECLARE_IID(0x1F81758B, 0xE424, 0x47A1, 0xA6, 0xF3, 0xB0, 0x19, 0x0A, 0x12, 0x69, 0x04)

    virtual void addConverter(IObjectConverter* converter) = 0;
    virtual void removeConverter(IObjectConverter* converter) = 0;
    virtual void addContextConverter(struct IContextConverter* converter) = 0;
    virtual void removeContextConverter(IContextConverter* converter) = 0;
    virtual void addItemProvider(struct IItemProvider* provider) = 0;
    virtual void removeItemProvider(IItemProvider* provider) = 0;

protected:
    ~IConverterRegistry() = default;
};

// Makes an object from a source for a target in a context.
struct IContextConverter : IUnknown {
    QUORIX_DECLARE_IID(0x5E11C35F, 0x1702, 0x48D8, 0xB6, 0xC3, 0x8E, 0xFC, 0xD5, 0x6C, 0x5B, 0x01)

    virtual bool canConvert(IUnknown* source, IUnknown* target, IUnknown* context) = 0;
    // One reference, or null.
    virtual IUnknown* convert(IUnknown* source, IUnknown* target, IUnknown* context) = 0;

protected:
    ~IContextConverter() = default;
};

// Adds the items it makes of source to target; true when it added any.
struct IItemProvider : IUnknown {
    QUORIX_DECLARE_IID(0x2669F345, 0x393A, 0x4653, 0xA9, 0x9B, 0xE4, 0x51, 0x2F, 0xC8, 0xE9, 0x8E)

    virtual bool extract(IUnknownList& target, IUnknown* source, IUnknown* context) = 0;

protected:
    ~IItemProvider() = default;
};

// An object that is an item of its own: item extraction adds it to the target unchanged.
struct IExtractedItem : IUnknown {
    QUORIX_DECLARE_IID(0xD291BA4D, 0x254F, 0x4BB9, 0xA9, 0x9B, 0x75, 0x5B, 0xA3, 0x99, 0xD4, 0xA3)

protected:
    ~IExtractedItem() = default;
};

class ObjectConverter : public Object, public IConverterRegistry, public IContextConverter, public IItemProvider {
public:
    // The one registry, made on first use and released by the class registry at framework
    // shut-down; a later call makes a new one. No reference for the caller.
    static ObjectConverter& instance();

    ObjectConverter() = default;
    ObjectConverter(const ObjectConverter&) = delete;
    ObjectConverter& operator=(const ObjectConverter&) = delete;
    ~ObjectConverter() override;

    // Null object or null iid: false / null. An object that answers iid, or whose class id is
    // iid, converts to itself without asking a converter. Otherwise the converters are asked
    // in order: the first that can and answers non-null wins.
    bool canConvert(IUnknown* object, const UID& iid) override;
    IUnknown* convert(IUnknown* object, const UID& iid) override;

    void addConverter(IObjectConverter* converter) override;
    void removeConverter(IObjectConverter* converter) override;
    void addContextConverter(IContextConverter* converter) override;
    void removeContextConverter(IContextConverter* converter) override;
    void addItemProvider(IItemProvider* provider) override;
    void removeItemProvider(IItemProvider* provider) override;

    // IContextConverter: asks the context converters in order.
    bool canConvert(IUnknown* source, IUnknown* target, IUnknown* context) override;
    IUnknown* convert(IUnknown* source, IUnknown* target, IUnknown* context) override;

    // IItemProvider: a source that is an IExtractedItem is added to target (shared);
    // otherwise every provider is asked, also after one succeeded.
    bool extract(IUnknownList& target, IUnknown* source, IUnknown* context) override;

    IConverterRegistry* asRegistry() { return this; }
    IContextConverter* asContextConverter() { return this; }
    IItemProvider* asItemProvider() { return this; }

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    // Strategies are called on copies of the lists: a strategy may add or remove entries.
    std::vector<AutoPtr<IObjectConverter>> converters;
    std::vector<AutoPtr<IContextConverter>> contextConverters;
    std::vector<AutoPtr<IItemProvider>> itemProviders;

    // The object itself (one more reference) when it answers iid or its class id is iid.
    static IUnknown* convertItself(IUnknown* object, const UID& iid);
};

}  // namespace Quorix
