// Object presets: presets without a file. One stands for a class (its restore changes nothing) or
// keeps the object it stored and hands that object's current state to a target on restore.
#pragma once

#include "quorix/presets/preset.h"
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

}  // namespace Quorix
