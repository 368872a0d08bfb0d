// Presets: stored states of a target object (usually a component the user set up), with a name, a
// location and meta information, that store a target's state and restore it; and preset handlers,
// which make and open the presets of one storage kind, name their file types and say where the
// presets of a class are written and read.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/object/url.h"

#include <functional>
#include <mutex>

namespace Quorix {

struct IStream;

// A preset's record in the preset index: its title and a byte stream that the record owns.
struct IPresetInfo : IUnknown {
    QUORIX_DECLARE_IID(0x8EF87E9E, 0x80A4, 0x4CB3, 0xAA, 0xBE, 0x36, 0x31, 0x9B, 0x0E, 0x23, 0xD4)
    virtual const String& getTitle() = 0;
    virtual IStream* getData() = 0;  // no reference added

protected:
    ~IPresetInfo() = default;
};

struct IPreset : IUnknown {
    QUORIX_DECLARE_IID(0x340B7644, 0x8EEE, 0x4F23, 0xB9, 0xD3, 0xFE, 0xF0, 0x8F, 0x20, 0xDA, 0xDF)
    virtual bool isReadOnly() = 0;
    virtual bool hasSecondFlag() = 0;
    virtual const String& getName() = 0;
    virtual IAttributeList* getMetaInfo() = 0;  // no reference added; null when none
    virtual bool getUrl(IUrl& out) = 0;
    virtual Object* getData() = 0;  // no reference added
    // Writes the target's state into the preset's storage / reads it back into the target;
    // false when the target lacks the interface the preset needs or the storage fails.
    virtual bool store(IUnknown* target) = 0;
    virtual bool restore(IUnknown* target) = 0;
    virtual bool describe(IPresetInfo& info) = 0;
    virtual bool loadDescription(IPresetInfo& info) = 0;
    virtual bool setData(Object* data) = 0;

protected:
    ~IPreset() = default;
};

// Handler flags.
constexpr uint32 kPresetHandlerCanImport = 1;
constexpr uint32 kPresetHandlerCanExport = 2;

struct IPresetHandler : IUnknown {
    QUORIX_DECLARE_IID(0x4351B0E8, 0xA282, 0x45AE, 0xBF, 0x9C, 0x1A, 0x9D, 0x44, 0xA4, 0x5B, 0x58)
    virtual uint32 getFlags() = 0;
    virtual bool canHandle(IUnknown* target) = 0;
    virtual bool getWriteLocation(IUrl& out, const IAttributeList* metaInfo) = 0;
    // The index-th folder in which such presets are found; false from the first index without one.
    virtual bool getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) = 0;
    virtual bool getClassFolder(String& out, IAttributeList* metaInfo) = 0;
    // The handler's file types, listed up to the first whose extension and mime type are empty.
    virtual const FileType& getFileTypeAt(int32 index) = 0;
    virtual const FileType& getFileType() = 0;
    // A new preset (one reference) for an existing one, or null; with info the name and the
    // description come from the index instead of the file.
    virtual IPreset* openPreset(const IUrl& url, IPresetInfo* info) = 0;
    // A new preset (one reference), not stored yet, or null.
    virtual IPreset* createPreset(const IUrl& url, const IAttributeList* metaInfo) = 0;
    virtual uint32 getFlagsFor(IUnknown* target) = 0;

protected:
    ~IPresetHandler() = default;
};

class Preset : public Object, public IPreset {
public:
    DECLARE_CLASS(Preset, Object)

    enum Flags : uint32 { kReadOnly = 1, kSecondFlag = 2 };

    Preset() = default;
    Preset(const String& name, uint32 flags) : flags(flags), name(name) {}
    Preset(const Preset& other) = default;  // flags, name and a reference of its own to the data

    QUORIX_UNKNOWN_FORWARD(Object)

    // IPreset: the base answers false, null or nothing, except as noted.
    bool isReadOnly() override { return (flags & kReadOnly) != 0; }
    bool hasSecondFlag() override { return (flags & kSecondFlag) != 0; }
    const String& getName() override { return name; }
    IAttributeList* getMetaInfo() override { return nullptr; }
    bool getUrl(IUrl&) override { return false; }
    Object* getData() override { return data.get(); }
    bool store(IUnknown*) override { return false; }
    bool restore(IUnknown*) override { return false; }
    bool describe(IPresetInfo&) override { return false; }
    bool loadDescription(IPresetInfo&) override { return false; }
    bool setData(Object* newData) override;  // true

    void setName(const String& newName) { name = newName; }
    uint32 getFlags() const { return flags; }

    // name := "Document:Title" of the meta information, else its "Class:Name"; nothing without
    // meta information.
    void takeTitleFromMetaInfo();
    // Keeps the name and the meta information's title in step when the meta information was read:
    // a title whose file-name form is the name becomes the name; any other difference makes the
    // name the title (the file was renamed outside the program).
    void syncTitle(IAttributeList& metaInfo);

    // Script property "presetName" (read only).
    bool getProperty(Variant& value, const CString& propertyName) override;

    IPreset* asPreset() { return this; }

protected:
    uint32 flags = 0;
    String name;
    AutoPtr<Object> data;
};

class PresetHandler : public Object, public IPresetHandler {
public:
    DECLARE_CLASS(PresetHandler, Object)

    PresetHandler() = default;
    PresetHandler(const PresetHandler&) : Object() {}

    QUORIX_UNKNOWN_FORWARD(Object)

    // The empty file type: the registry's built-in type 0.
    static const FileType& emptyFileType();

    uint32 getFlags() override { return 0; }
    bool canHandle(IUnknown*) override { return false; }
    bool getWriteLocation(IUrl&, const IAttributeList*) override { return false; }
    bool getReadLocation(IUrl&, const IAttributeList*, int32) override { return false; }
    bool getClassFolder(String&, IAttributeList*) override { return false; }
    const FileType& getFileTypeAt(int32 index) override { return index == 0 ? getFileType() : emptyFileType(); }
    const FileType& getFileType() override { return emptyFileType(); }
    IPreset* openPreset(const IUrl&, IPresetInfo*) override { return nullptr; }
    IPreset* createPreset(const IUrl&, const IAttributeList*) override { return nullptr; }
    uint32 getFlagsFor(IUnknown* target) override { return canHandle(target) ? getFlags() : 0; }

    IPresetHandler* asPresetHandler() { return this; }
};

// A preset that is one plain file, written and read by the target as a whole (IStorable).
class SimplePreset : public Preset {
public:
    DECLARE_CLASS(SimplePreset, Preset)

    SimplePreset() = default;
    // The name is the file name without its extension.
    explicit SimplePreset(const IUrl& url);
    SimplePreset(const SimplePreset& other);

    // The url interface answers a new copy of the url.
    tresult queryInterface(const UID& iid, void** object) override;

    bool isReadOnly() override;  // whether the file is write-protected
    // Made on the first call: "Class:Category", "Class:Name" and "Document:Title" (the name).
    IAttributeList* getMetaInfo() override;
    bool getUrl(IUrl& out) override;
    // The target saves itself into a file beside the preset's, which then takes the preset's
    // place: a failed store leaves the old file as it was.
    bool store(IUnknown* target) override;
    bool restore(IUnknown* target) override;
    bool loadDescription(IPresetInfo& info) override;  // the name from the title; true

    Url url;
    String category;
    String className;

private:
    AutoPtr<Attributes> metaInfo;
};

// The process's one object of a kind (a built-in handler): made on first use and kept by the class
// registry until the framework shuts down, which empties the slot, so that a later start makes a
// new one. The object answers without a reference for the caller.
void keepPresetInstance(Object* object, std::function<void()> emptySlot);

template <class T, class Make>
T& presetInstance(T*& slot, std::mutex& lock, Make make) {
    std::lock_guard<std::mutex> guard(lock);
    if (!slot) {
        slot = make();
        keepPresetInstance(slot, [&slot, &lock] {
            std::lock_guard<std::mutex> emptied(lock);
            slot = nullptr;
        });
    }
    return *slot;
}

}  // namespace Quorix
