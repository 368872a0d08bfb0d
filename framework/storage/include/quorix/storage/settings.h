// Settings: a named set of sections, each a named attribute list, loaded from and saved to an
// XML archive with root "Settings":
//
//   <Settings name="Tessaly Remote" version="1">
//       <Section path="Options"><Attributes theme="dark"/></Section>
//   </Settings>
//
// Objects that keep state in the settings register as savers: they copy their state out of the
// settings after a load (restore) and into them before a save (store). XmlSettings keeps the
// file of a set and where it lives; Settings::getUserSettings is the program's own set.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/attributes.h"
#include "quorix/object/autoptrvector.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/signals.h"
#include "quorix/object/url.h"
#include "quorix/storage/archive.h"

#include <memory>

namespace Quorix {

class Settings;
class XmlSettings;

// Copies an object's state between itself and the settings.
struct ISettingsSaver : IUnknown {
    QUORIX_DECLARE_IID(0x0E7B9C1D, 0x5A63, 0x4F08, 0xB2, 0x9C, 0x41, 0xD6, 0x7E, 0x30, 0x8F, 0x52)

    virtual void restore(Settings& settings) = 0;  // copy your state out of the settings
    virtual void store(Settings& settings) = 0;    // copy your state into the settings

protected:
    ~ISettingsSaver() = default;
};

class Settings : public Object {
public:
    DECLARE_CLASS(Settings, Object)

    enum Flags : uint32 {
        kCheckName = 1,       // a load requires the stored "name" to be the name (else adopts it)
        kCheckVersion = 2,    // a load requires the stored "version" to be the version (else adopts it)
        kCheckLanguage = 4,   // saves "language"; a load requires it to be the current language
        kSharedLocation = 8,  // an XmlSettings' default folder is 'xAps' instead of 'Apps'
        kAutoSave = 16,       // "AutoSaveSettings" flushes
        kBackup = 32          // "BackupSettings" hands out the file location (XmlSettings)
    };

    // One named attribute list ("Settings::Section", stored as "Section"). Sections are equal
    // when their names are (exactly).
    class Section : public Object {
    public:
        DECLARE_CLASS(Section, Object)

        explicit Section(const String& name = String());
        // Copies the name and the attribute list.
        Section(const Section& other);
        Section& operator=(const Section&) = delete;

        const String& getName() const { return name; }
        void setName(const String& value) { name = value; }
        // The section's list, made on first use; null only when memory runs out.
        Attributes* getAttributes();
        // The list or null, without making one.
        Attributes* findAttributes() const { return attributes; }

        // Object: a Section equals (compares 0 to) a Section of the same name; any other object
        // compares by address.
        bool equals(const Object& other) const override;
        int32 compare(const Object& other) const override;
        // Stored as "path" and, when the list has values, the list in the unnamed queue.
        using Object::save;
        bool save(const Storage& storage) const override;
        bool load(const Storage& storage) override;

    private:
        String name;
        AutoPtr<Attributes> attributes;
    };

    // Empty sections and savers, version 1, flags kCheckName | kCheckVersion.
    explicit Settings(const String& name = String());
    // Copies the name, folders, version, flags and sections; no savers, no signal connection.
    Settings(const Settings& other);
    Settings& operator=(const Settings&) = delete;
    // Disconnects, then releases the savers and the sections.
    ~Settings() override;

    const String& getName() const { return name; }
    void setName(const String& value) { name = value; }
    // Optional folder names below the system settings folder ('Sett'); empty by default.
    const String& getOuterFolder() const { return outerFolder; }
    const String& getInnerFolder() const { return innerFolder; }
    void setFolders(const String& outer, const String& inner);
    int32 getVersion() const { return version; }
    void setVersion(int32 value) { version = value; }
    uint32 getFlags() const { return flags; }
    void setFlags(uint32 value) { flags = value; }
    void setFlag(uint32 flag, bool state);

    // The first section of exactly that name, or null (no reference added).
    Section* findSection(const String& sectionName) const;
    // As findSection; a missing section is appended when create is set.
    Section* getSection(const String& sectionName, bool create);
    // The list of the section, made (with the section) when missing; how every part of the
    // program reaches its section. Null only when memory runs out.
    Attributes* getAttributes(const String& sectionName);
    const ObjectList& getSections() const { return sections; }
    void removeAllSections() { sections.removeAll(); }

    // Takes over the caller's reference, appends the saver and calls its restore at once.
    void addSaver(ISettingsSaver* saver);

    // Read and write the place of the settings: plain Settings have none (false).
    virtual bool restore();
    virtual bool flush();

    // Reads the whole set from the XML file; false when the file cannot be opened or read, or
    // the load refuses it (then the settings stay as they were). error, when given, tells why
    // (code kNone after a load that succeeded).
    bool loadFrom(const IUrl& url, Error* error = nullptr);
    // Writes the whole set as an XML file without ever leaving a half-written one: the file
    // "tempfile" in the same folder (made when missing) takes the settings and reaches the
    // storage device, then replaces the target in one step. On any failure the temporary file
    // goes, an existing file stays as it was, and the answer is false; error, when given, tells
    // why and names the file concerned: kNoFolder (the target has no folder, or it cannot be
    // made), kCannotOpen (the temporary file cannot be made), kCannotWrite, kCannotSynchronize
    // (the temporary file), kCannotReplace (the target); code kNone after a write that succeeded.
    bool saveTo(const IUrl& url, Error* error = nullptr);

    // The user settings: made on first use (empty name, kAutoSave, connected to
    // "Quorix.Settings") and released by the class registry at shut-down; the first use
    // after a shut-down makes them anew.
    static XmlSettings& getUserSettings();
    // For tests: puts the user settings back as first use makes them (no name, folders,
    // sections or savers, version 1, flags kCheckName | kCheckVersion | kAutoSave, the
    // location built anew), connected.
    static void resetUserSettings();
    // "User Settings", extension "settings", "text/xml".
    static const FileType& getFileType();

    // Connects to or disconnects from the named signal "Quorix.Settings".
    void connectSignal();
    void disconnectSignal();
    // Sends "AutoSaveSettings" through "Quorix.Settings" (nothing while no one listens).
    static void signalAutoSave();

    // The classes that a settings file may create.
    static const AllowedClasses& getAllowedClasses();

    // Object: the root list of the file ("name" when not empty, "version", "language" with
    // kCheckLanguage, the sections in the unnamed queue). A load checks name, version and
    // language as the flags ask before it changes anything; a failed load leaves the settings
    // as they were.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;
    bool save(const OutputStorage& storage) const override;  // not supported: false

    // IObserver: "AutoSaveSettings" flushes when kAutoSave is set.
    void notify(ISubject* subject, const IMessage& message) override;
    // IObject: method "getAttributes" (section name) gives the section's list.
    bool invokeMethod(Variant& result, const IMessage& message) override;

protected:
    String name;
    String outerFolder;
    String innerFolder;
    int32 version = 1;
    uint32 flags = kCheckName | kCheckVersion;
    ObjectList sections;  // owning
    AutoPtrVector<ISettingsSaver> savers;
    std::unique_ptr<SignalSink> signalSink;

    void restoreSavers();
    void storeSavers();
};

// Settings kept in an XML file of their own: named after the settings ("UserSettings" without
// a name) with the extension "settings", in the system folder 'Apps' ('xAps' with
// kSharedLocation), or below the settings folder 'Sett' in the outer and inner folders when
// either is set.
class XmlSettings : public Settings {
public:
    DECLARE_CLASS(XmlSettings, Settings)

    explicit XmlSettings(const String& name = String());
    // A copy has the same location once it is built.
    XmlSettings(const XmlSettings& other);
    ~XmlSettings() override;

    // The file, built on first use and kept; empty while the system has no such folder.
    const Url& getLocation();

    // Reads the file and tells the savers (restore). A missing file is no error: true, and
    // no saver is told. A file that cannot be read or is refused (another name or version)
    // is kept beside as "<file name>.bak" before the next flush writes the current state;
    // the answer is false and the savers keep their state.
    bool restore() override { return restore(nullptr); }
    // The same; error, when given, tells why a file was not read (code kNone otherwise).
    bool restore(Error* error);
    // Asks the savers to store their state, then writes the file as saveTo does.
    bool flush() override { return flush(nullptr); }
    // The same; error, when given, tells why the file was not written (kNoFolder when the system
    // has no folder for it), code kNone otherwise.
    bool flush(Error* error);

    // IObserver: besides "AutoSaveSettings", "BackupSettings" with kBackup adds a Url of the
    // file to the mutable container in the message's first argument.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    friend class Settings;  // resetUserSettings

    Url location;
    bool hasLocation = false;
};

}  // namespace Quorix
