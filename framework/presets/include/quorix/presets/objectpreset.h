// Object presets: presets without a file. One stands for a class (its restore changes nothing) or
// keeps the object it stored and hands that object's current state to a target on restore.
#pragma once

#include "quorix/memorystream.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetmetainfo.h"

namespace Quorix {

struct IStorable;

class ObjectPreset : public Preset {
public:
    DECLARE_CLASS(ObjectPreset, Preset)

    // Read-only; with a class description its meta information describes the class and the
    // name is the class name.
    explicit ObjectPreset(const IPlugInClassDescription* description = nullptr);
    ObjectPreset(const ObjectPreset& other);

    IAttributeList* getMetaInfo() override { return metaInfo.get(); }
    bool getUrl(IUrl& out) override;
    // Keeps the target itself (a storable one, else an object of this program); false for any
    // other, which leaves the preset as it was.
    bool store(IUnknown* target) override;
    // The kept object's current state into the target (through a stream for a storable one,
    // through attributes for another object); with nothing kept, true without touching it.
    bool restore(IUnknown* target) override;

    Url url;

private:
    AutoPtr<Attributes> metaInfo;
    AutoPtr<IStorable> storableSource;
    AutoPtr<Object> objectSource;
    bool restoreResult = true;
};

// An in-memory collection of object presets with named memory streams, filled through its
// collection interface and restored into a target that reads parts.
class ObjectPresetCollection : public Preset, public IPresetCollection {
public:
    DECLARE_CLASS(ObjectPresetCollection, Preset)

    ObjectPresetCollection() : Preset(String(), kReadOnly) {}
    ObjectPresetCollection(const ObjectPresetCollection& other);

    uint32 retain() override { return Preset::retain(); }
    uint32 release() override { return Preset::release(); }
    tresult queryInterface(const UID& iid, void** object) override;

    // The target reads the parts; false for a target that does not.
    bool restore(IUnknown* target) override;

    // IPresetCollection
    int32 countParts() override { return int32(parts.size()); }
    IUnknown* getReserved() override { return nullptr; }
    IPreset* getPart(int32 index) override;
    // A new object preset with a copy of the meta information, named from it.
    IPreset* addPart(const IAttributeList& metaInfo) override;
    // The stream of that name from its start; a write mode makes a missing one, a read mode
    // answers null for it.
    IStream* openPartStream(const String& memberName, int32 mode) override;

private:
    std::vector<AutoPtr<ObjectPreset>> parts;
    std::vector<std::pair<String, AutoPtr<MemoryStream>>> streams;
};

}  // namespace Quorix
