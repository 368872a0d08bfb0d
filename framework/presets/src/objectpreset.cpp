/*
 * Keeps presets in memory, with no file of their own. ObjectPreset remembers a reference to the
 * object it was stored from and moves state only when restore runs, by saving that source and
 * loading the result into the target. ObjectPresetCollection gathers such presets together with
 * named memory streams, and on restore hands itself to the target.
 */
#include "quorix/presets/objectpreset.h"

#include "quorix/memorystream.h"
#include "quorix/object/storage.h"
#include "quorix/storage/storableobject.h"

namespace Quorix {

DEFINE_CLASS_RECORD(ObjectPreset, Preset, nullptr, CLASS_CREATE_FUNCTION(ObjectPreset), false)
DEFINE_CLASS_CLONE(ObjectPreset)

ObjectPreset::ObjectPreset(const IPlugInClassDescription* description)
    : Preset(String(), kReadOnly), metaInfo(adopt(new Attributes)) {
    // Without a description the attribute list stays empty; addPart relies on this, filling the
    // list itself and then taking the title from it.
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

// IStorable is tried first, so a target offering both interfaces goes through the stream path in
// restore. Nothing is serialized here: changes made to the source after this call still show up in
// a later restore.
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
        // Saving leaves the position behind the written data, but loading has to start at the
        // first byte.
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

DEFINE_CLASS_RECORD(ObjectPresetCollection, Preset, nullptr, CLASS_CREATE_FUNCTION(ObjectPresetCollection), false)
DEFINE_CLASS_CLONE(ObjectPresetCollection)

ObjectPresetCollection::ObjectPresetCollection(const ObjectPresetCollection& other)
    : Preset(other), parts(other.parts), streams(other.streams) {}

tresult ObjectPresetCollection::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetCollection)
    return Preset::queryInterface(iid, object);
}

bool ObjectPresetCollection::restore(IUnknown* target) {
    auto collectionTarget = queryInterfacePtr<IPresetCollectionTarget>(target);
    return collectionTarget && collectionTarget->restoreFromCollection(*this);
}

IPreset* ObjectPresetCollection::getPart(int32 index) {
    if (index < 0 || index >= countParts())
        return nullptr;
    return share<IPreset>(parts[size_t(index)].get()).detach();
}

IPreset* ObjectPresetCollection::addPart(const IAttributeList& metaInfo) {
    auto part = adopt(new ObjectPreset);
    part->getMetaInfo()->copyFrom(const_cast<IAttributeList*>(&metaInfo));
    part->takeTitleFromMetaInfo();
    parts.push_back(part);
    return part.detach();
}

// An unknown name creates a stream only if mode has a bit of 0x11 set; otherwise the result is
// null. Requests for the same name get the same stream, because the list keeps its own reference,
// so the position is rewound each time.
IStream* ObjectPresetCollection::openPartStream(const String& memberName, int32 mode) {
    AutoPtr<MemoryStream> found;
    for (const auto& [streamName, stream] : streams)
        if (streamName.isIdentical(memberName)) {
            found = stream;
            break;
        }
    if (!found) {
        if ((mode & 0x11) == 0)
            return nullptr;
        found = adopt(new MemoryStream);
        streams.emplace_back(memberName, found);
    }
    found->seek(0, 0);
    return found.detach();
}

}  // namespace Quorix
