#include "quorix/presets/objectpreset.h"

#include "quorix/memorystream.h"
#include "quorix/object/storage.h"
#include "quorix/storage/storableobject.h"

namespace Quorix {

DEFINE_CLASS_RECORD(ObjectPreset, Preset, nullptr, CLASS_CREATE_FUNCTION(ObjectPreset), false)
DEFINE_CLASS_CLONE(ObjectPreset)

ObjectPreset::ObjectPreset(const IPlugInClassDescription* description)
    : Preset(String(), kReadOnly), metaInfo(adopt(new Attributes)) {
    if (description) {
        PresetMetaInfo::assignClass(*metaInfo, *description);
        takeTitleFromMetaInfo();
    }
}

ObjectPreset::ObjectPreset(const ObjectPreset& other)
    : Preset(other),
      url(other.url),
      metaInfo(other.metaInfo),
      storableSource(other.storableSource),
      objectSource(other.objectSource),
      restoreResult(other.restoreResult) {}

bool ObjectPreset::getUrl(IUrl& out) {
    out.assign(url);
    return !out.isEmpty();
}

bool ObjectPreset::store(IUnknown* target) {
    if (auto storable = queryInterfacePtr<IStorable>(target)) {
        storableSource = storable;
    } else if (Object* object = nativeObjectCast(target)) {
        objectSource = share(object);
    } else {
        return false;
    }
    restoreResult = false;
    return true;
}

bool ObjectPreset::restore(IUnknown* target) {
    if (storableSource) {
        auto storable = queryInterfacePtr<IStorable>(target);
        if (!storable)
            return false;
        MemoryStream stream;
        if (!storableSource->save(stream))
            return false;
        stream.seek(0, 0);
        return storable->load(stream);
    }
    if (objectSource) {
        Object* object = nativeObjectCast(target);
        if (!object)
            return false;
        auto attributes = adopt(new Attributes);
        if (!objectSource->save(Storage(attributes.get())))
            return false;
        return object->load(Storage(attributes.get()));
    }
    return restoreResult;
}

}  // namespace Quorix
