// The preset file registry: the process-wide list of preset handlers, which answers the handler
// for a target, a file type, a url or a mime type and lists the file types of import and export;
// and the location operations that place presets.
#pragma once

#include "quorix/component/component.h"
#include "quorix/presets/preset.h"

#include <functional>
#include <shared_mutex>
#include <vector>

namespace Quorix {

struct IPresetFileRegistry : IUnknown {
    QUORIX_DECLARE_IID(0x6C19F466, 0xC0C3, 0x4C91, 0x8B, 0x1E, 0x5E, 0x00, 0x29, 0xC6, 0x74, 0xA8)
    // Takes over the caller's reference; a default handler goes to the front.
    virtual void addHandler(IPresetHandler* handler, bool isDefault) = 0;
    virtual int32 countHandlers() = 0;
    // The lookups add no reference and answer null when nothing matches.
    virtual IPresetHandler* getHandler(int32 index) = 0;
    virtual IPresetHandler* findHandlerForTarget(IUnknown* target) = 0;
    virtual IPresetHandler* findHandlerForUrl(const IUrl& url) = 0;
    // By extension, ignoring case; null for a type without extension and mime type.
    virtual IPresetHandler* findHandlerForFileType(const FileType& type) = 0;
    // By the exact mime type; null for an empty one.
    virtual IPresetHandler* findHandlerForMimeType(const CString& mimeType) = 0;
    virtual IPresetHandler* getDefaultHandler() = 0;  // the first handler
    // Appends the file types of the handlers whose flags for the target include all of flags
    // (the default handler's last, and only for import or export); with neither target nor
    // flags every handler's, in list order.
    virtual void collectFileTypes(std::vector<FileType>& list, IUnknown* target, uint32 flags) = 0;

protected:
    ~IPresetFileRegistry() = default;
};

class PresetFileRegistry : public Component, public IPresetFileRegistry {
public:
    DECLARE_CLASS_ABSTRACT(PresetFileRegistry, Component)

    PresetFileRegistry();
    PresetFileRegistry(const PresetFileRegistry&) = delete;
    ~PresetFileRegistry() override;

    // The registry of the program, made on first use as a child of the runtime environment's root.
    static IPresetFileRegistry* instance();

    QUORIX_RETAIN_RELEASE_FORWARD(Component)
    tresult queryInterface(const UID& iid, void** object) override;

    // IPresetFileRegistry
    void addHandler(IPresetHandler* handler, bool isDefault) override;
    int32 countHandlers() override;
    IPresetHandler* getHandler(int32 index) override;
    IPresetHandler* findHandlerForTarget(IUnknown* target) override;
    IPresetHandler* findHandlerForUrl(const IUrl& url) override;
    IPresetHandler* findHandlerForFileType(const FileType& type) override;
    IPresetHandler* findHandlerForMimeType(const CString& mimeType) override;
    IPresetHandler* getDefaultHandler() override;
    void collectFileTypes(std::vector<FileType>& list, IUnknown* target, uint32 flags) override;

    // Taken exclusively while handlers are added or dropped; users of the index hold it shared.
    std::shared_mutex& getLock() { return lock; }

    // Once: appends a handler made of each class that the plug-in manager lists in the category
    // "PresetFileHandler" (classes of the program's own factories: no code is loaded for it).
    tresult initialize(IUnknown* context) override;
    // Drops every handler (a handler of a plug-in goes back to the plug-in manager).
    tresult terminate() override;

    // A handler's "LocationsChanged" runs the reaction (the preset manager sets its refresh).
    void setLocationsChangedReaction(std::function<void()> reaction) { locationsChanged = std::move(reaction); }
    void notify(ISubject* subject, const IMessage& message) override;

private:
    std::vector<AutoPtr<IPresetHandler>> handlers;
    IPresetHandler* defaultHandler = nullptr;
    std::shared_mutex lock;
    std::function<void()> locationsChanged;
    bool plugInHandlersAdded = false;

    void dropHandlers();
};

// The write location of the handler of the file type, else of the default handler; false when
// neither gives one.
bool getPresetWriteLocation(IUrl& out, const FileType& type, const IAttributeList* metaInfo);
// Descends the url into the meta information's "Preset:SubFolder" when it has one; false, and the
// url unchanged, when one of its names is not a plain name ("..", ".", a "\").
bool appendPresetSubFolder(Url& url, const IAttributeList& metaInfo);
// Whether the url lies in a read location of a handler (of the program's registry when none is
// given); when it does, the url is made relative to that location (callers pass a copy).
bool isInPresetLocation(Url& url, const IAttributeList* metaInfo, IPresetFileRegistry* registry = nullptr);

}  // namespace Quorix
