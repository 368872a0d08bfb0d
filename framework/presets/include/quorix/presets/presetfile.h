// Preset files: a package (extension "preset") holding the meta information as "metainfo.xml" and
// the target's state as one data member, "data." and the extension of the target's format. The
// default preset handler places them in the user's presets folder below vendor and class folders;
// the package handler lists extra locations.
#pragma once

#include "quorix/object/signals.h"
#include "quorix/presets/preset.h"
#include "quorix/storage/packageinfo.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Quorix {

class ArchiveHandler;

// The meta information a preset handler gives a new preset: the caller's own package
// information, shared, or a copy of the attributes it passed (empty without any).
AutoPtr<PackageInfo> presetPackageInfo(const IAttributeList* metaInfo);

class PresetFile : public Preset {
public:
    DECLARE_CLASS(PresetFile, Preset)

    PresetFile() = default;
    // With info the name is its "Document:Title", else the file name without its extension.
    PresetFile(const IUrl& url, PackageInfo* info);
    PresetFile(const PresetFile& other);

    static const FileType& getPresetFileType();  // "preset", "application/x.quorix-preset"
    // Set at start-up with the translated "Preset".
    static void setPresetFileTypeDescription(const String& description);

    bool isReadOnly() override;
    // Read from the file while the preset holds none (an empty list when it cannot be read).
    IAttributeList* getMetaInfo() override;
    // The meta information read from the package of the preset's file, opened by the caller
    // (an empty list when it cannot be read).
    void readMetaInfo(IPackage& package);
    bool getUrl(IUrl& out) override;
    // Writes the package (meta information stamped, the target's data member, "metainfo.xml");
    // the package is written aside and put in place, so a failed store keeps the old file.
    bool store(IUnknown* target) override;
    // Reads the meta information again, keeps name and title in step and loads the target.
    bool restore(IUnknown* target) override;
    // The meta information as a binary attribute archive (root "PresetFile") in the record's data.
    bool describe(IPresetInfo& info) override;
    // The meta information from the record's data and the name from its title; false, nothing
    // changed, when the data holds no such archive.
    bool loadDescription(IPresetInfo& info) override;

    virtual bool writeData(ArchiveHandler& handler, IUnknown* target);
    virtual bool readData(ArchiveHandler& handler, IUnknown* target);
    virtual const String& getMimeType() const;

    const Url& getLocation() const { return url; }

protected:
    Url url;
    AutoPtr<PackageInfo> info;

    PackageInfo& ensureInfo();
};

// Class folders below a preset location: the vendor folder ("(Unknown Vendor)" without a vendor)
// and the class name folder, each made a legal file name without a trailing ".".
namespace PresetClassFolders {
void append(Url& url, const IAttributeList* metaInfo);
// "vendor/class name", or the vendor folder alone without a class name.
String getText(IAttributeList& metaInfo);
}  // namespace PresetClassFolders

class DefaultPresetHandler : public PresetHandler {
public:
    // Reads presets also from "Presets" in the deployment folder. Follows "ContentLocationChanged"
    // on "Quorix.SystemInformation": the user location becomes "Presets" in the new content
    // folder (made when missing).
    DefaultPresetHandler();
    ~DefaultPresetHandler() override;

    void notify(ISubject* subject, const IMessage& message) override;

    // The process's handler, made on first use and kept by the class registry.
    static DefaultPresetHandler& instance();

    uint32 getFlags() override { return kPresetHandlerCanImport | kPresetHandlerCanExport; }
    bool canHandle(IUnknown* target) override;  // the target is storable
    // The user location with the class folders.
    bool getWriteLocation(IUrl& out, const IAttributeList* metaInfo) override;
    // 0 the write location, then the further locations with the class folders.
    bool getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) override;
    bool getClassFolder(String& out, IAttributeList* metaInfo) override;
    const FileType& getFileType() override { return PresetFile::getPresetFileType(); }
    // Null for a package folder.
    IPreset* openPreset(const IUrl& url, IPresetInfo* presetInfo) override;
    IPreset* createPreset(const IUrl& url, const IAttributeList* metaInfo) override;

    // The user's presets: "Presets" in the user content folder until set otherwise.
    Url getUserLocation();
    void setUserLocation(const IUrl& url);
    // A further folder in which presets are read.
    void addLocation(const IUrl& url);

private:
    std::mutex lock;
    std::vector<Url> locations;
    Url userLocation;
    std::unique_ptr<SignalSink> systemInformation;
};

class PresetPackageHandler : public PresetHandler {
public:
    static PresetPackageHandler& instance();

    bool getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) override;
    // The title of the titled location equal to the url; empty when there is none.
    String getLocationFolderName(const IUrl& url);

    std::vector<Url> locations;
    std::vector<std::pair<Url, String>> titledLocations;
};

}  // namespace Quorix
