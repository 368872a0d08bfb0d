// Preset collections: one package file (extension "multipreset") holding several parts, each with
// its own meta information and data member, stored and restored together by a target that
// consists of parts; a single part is addressed by the collection's url with the parameter
// "preset" set to its index.
#pragma once

#include "quorix/object/attributequeue.h"
#include "quorix/presets/presetfile.h"

#include <set>

namespace Quorix {

class PresetPart : public PersistentAttributes {
public:
    DECLARE_CLASS(PresetPart, PersistentAttributes)
    PresetPart() = default;
    PresetPart(const PresetPart& other) : PersistentAttributes(other) {}
};

class PresetPartList : public Object {
public:
    DECLARE_CLASS(PresetPartList, Object)
    PresetPartList() = default;
    PresetPartList(const PresetPartList& other);

    using Object::save;
    bool save(const Storage& storage) const override;  // the parts queued anonymously
    bool load(const Storage& storage) override;

    std::vector<AutoPtr<PresetPart>> parts;
};

struct IPresetCollection : IUnknown {
    QUORIX_DECLARE_IID(0xF860434E, 0xE8DE, 0x4307, 0x8D, 0xBD, 0xC9, 0x1A, 0x3C, 0x5F, 0x5B, 0xC6)
    virtual int32 countParts() = 0;
    virtual IUnknown* getReserved() = 0;  // null
    virtual IPreset* getPart(int32 index) = 0;  // one reference; null outside the parts
    // Only during a store or restore: a new part and its sub-preset (one reference).
    virtual IPreset* addPart(const IAttributeList& metaInfo) = 0;
    // A member of the package: read modes during a store or restore through the package, else a
    // copy from the file; write modes only during a store (written with the package).
    virtual IStream* openPartStream(const String& memberName, int32 mode) = 0;

protected:
    ~IPresetCollection() = default;
};

struct IPresetCollectionTarget : IUnknown {
    QUORIX_DECLARE_IID(0x30802B95, 0x7BCE, 0x481D, 0xA1, 0x38, 0x4B, 0xD0, 0x65, 0x1C, 0x71, 0xBB)
    virtual bool restoreFromCollection(IPresetCollection& collection) = 0;
    virtual bool storeToCollection(IPresetCollection& collection) = 0;

protected:
    ~IPresetCollectionTarget() = default;
};

class PresetCollection : public PresetFile, public IPresetCollection {
public:
    DECLARE_CLASS(PresetCollection, PresetFile)

    PresetCollection() = default;
    PresetCollection(const IUrl& url, PackageInfo* info) : PresetFile(url, info) {}
    PresetCollection(const PresetCollection& other);

    static const FileType& getCollectionFileType();  // "multipreset"
    // Set at start-up with the translated "Preset Collection".
    static void setCollectionFileTypeDescription(const String& description);
    // The url's parameter "preset" as a decimal number; -1 when absent or not a number.
    static int32 getSubPresetIndex(const IUrl& url);

    uint32 retain() override { return PresetFile::retain(); }
    uint32 release() override { return PresetFile::release(); }
    tresult queryInterface(const UID& iid, void** object) override;

    // The meta information and the parts, read from the file while the collection holds none.
    IAttributeList* getMetaInfo() override;
    bool describe(IPresetInfo& info) override;
    bool loadDescription(IPresetInfo& info) override;

    bool writeData(ArchiveHandler& handler, IUnknown* target) override;
    bool readData(ArchiveHandler& handler, IUnknown* target) override;
    const String& getMimeType() const override;

    // IPresetCollection
    int32 countParts() override;
    IUnknown* getReserved() override { return nullptr; }
    IPreset* getPart(int32 index) override;
    IPreset* addPart(const IAttributeList& metaInfo) override;
    IStream* openPartStream(const String& memberName, int32 mode) override;

    ArchiveHandler* getCurrentHandler() const { return currentHandler; }
    // A member name not used yet in the store in progress.
    String makeUniqueMemberName(const String& name);
    int32 indexOf(const PresetPart* part) const;

private:
    AutoPtr<PresetPartList> parts;
    ArchiveHandler* currentHandler = nullptr;
    std::set<std::string> usedMembers;
    bool metaInfoRead = false;

    PresetPartList& ensureParts();
};

class PresetCollectionHandler : public PresetHandler {
public:
    static PresetCollectionHandler& instance();

    uint32 getFlags() override { return kPresetHandlerCanImport | kPresetHandlerCanExport; }
    bool canHandle(IUnknown* target) override;  // the target stores itself as parts
    bool getWriteLocation(IUrl& out, const IAttributeList* metaInfo) override;
    bool getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) override;
    bool getClassFolder(String& out, IAttributeList* metaInfo) override;
    const FileType& getFileType() override { return PresetCollection::getCollectionFileType(); }
    // The part of the url's "preset" parameter, else the whole collection.
    IPreset* openPreset(const IUrl& url, IPresetInfo* presetInfo) override;
    IPreset* createPreset(const IUrl& url, const IAttributeList* metaInfo) override;
};

}  // namespace Quorix
