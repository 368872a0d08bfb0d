// The configuration registry: the program's table of configuration values, addressed by a
// section and a key ("GUI.Controls.Slider" / "mode"). Code sets defaults at start-up,
// configuration files fill it through Loader, options read it through ConfigurationValue,
// and ConfigurationSaver keeps a chosen value across runs in the user settings. The values
// live in memory only.
//
//     static ConfigurationValue undoLimit("Application", "undoStackLimit", Variant(int32(100)));
//     int32 limit = undoLimit.getInt();  // read once, again after the entry changes
//
// A configuration file is an XML archive with the root "Configuration" whose entries name
// section and key in one dotted name, split at the last ".":
//
//     <Configuration><Attribute id="GUI.Theme.StatusBarHeight" value="20"/></Configuration>
#pragma once

#include "quorix/gui/configuration.h"
#include "quorix/object/attributequeue.h"
#include "quorix/storage/archive.h"
#include "quorix/storage/settings.h"

namespace Quorix {

// Its subject sends "changed" (arguments: the section and the key, as strings) after every
// setValue or appendValue, and "destroyed" when it goes. GUI thread only.
class Registry : public Object, public IConfiguration {
public:
    DECLARE_CLASS(Registry, Object)

    Registry();
    // A copy has the same values, without the copied registry's observers.
    Registry(const Registry& other);
    Registry& operator=(const Registry&) = delete;
    // Releases the values, sends "destroyed", and stops being the process-wide instance.
    ~Registry() override;

    // The process-wide registry, made on first use and released by the class registry at
    // shut-down; the first use after that makes a new one.
    static Registry& instance();
    // Stores the value in the process-wide registry unless the key is set already; nobody
    // is told.
    static void setDefaultValue(const CString& section, const CString& key, const Variant& value);
    // For tests: the process-wide registry without values (nobody is told).
    static void resetInstance();

    // IConfiguration
    void setValue(const CString& section, const CString& key, const Variant& value) override;
    void appendValue(const CString& section, const CString& key, const Variant& value) override;
    bool getValue(Variant& out, const CString& section, const CString& key) override;

    // IUnknown: IConfiguration, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObject: method "getValue" (section, key) gives the stored value, or an empty one.
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IConfiguration* asConfiguration() { return this; }

private:
    AutoPtr<Settings> store;  // a section per configuration section, an entry per key
};

// One option bound to one entry of the process-wide registry. It reads the registry once and
// keeps the value until the registry reports a change of that entry; then its own subject
// sends "changed" (no arguments), so that views of the option update.
class ConfigurationValue : public Object {
public:
    ConfigurationValue(const CString& section, const CString& key);
    // The same, and the default as Registry::setDefaultValue sets it.
    ConfigurationValue(const CString& section, const CString& key, const Variant& defaultValue);
    ConfigurationValue(const ConfigurationValue&) = delete;
    ConfigurationValue& operator=(const ConfigurationValue&) = delete;
    // Stops observing the registry.
    ~ConfigurationValue() override;

    const CString& getSection() const { return section; }
    const CString& getKey() const { return key; }

    // An integer as it is (limited to the 32-bit range), a floating-point value cut toward
    // zero, any other value 0. While the entry is missing, the value read last (0 at first).
    // After the registry has gone, the first read makes and observes a new one.
    int32 getInt();
    // getInt() != 0: 0.7 and a text are false.
    bool getBool() { return getInt() != 0; }

    // IObserver: "changed" of this entry from the registry, and "destroyed".
    void notify(ISubject* subject, const IMessage& message) override;

private:
    MutableCString section;
    MutableCString key;
    Registry* registry = nullptr;  // observed, not owned: it says "destroyed" before it goes
    bool cached = false;
    int32 value = 0;
};

// A configuration file's list ("Loader", stored as "Configuration"): loading it copies its
// entries into the process-wide registry.
class Loader : public PersistentAttributes {
public:
    DECLARE_CLASS(Loader, PersistentAttributes)

    Loader() = default;
    Loader(const Loader& other) : PersistentAttributes(other) {}

    // Takes the entries of the storage's anonymous queue, then sets every entry whose name
    // holds a "." in the registry: section before the last ".", key after it. Entries
    // without a "." stay in the list only.
    bool load(const Storage& storage) override;
    using PersistentAttributes::save;

    // Reads a configuration file into the registry. False when the file cannot be opened or
    // is no configuration document; error, when given, tells why (code kNone otherwise).
    // Entries read before a malformed part of the document do not reach the registry.
    static bool loadFile(const IUrl& url, Error* error = nullptr);
    // The classes that a configuration file may create (none but its entries).
    static const AllowedClasses& getAllowedClasses();
};

// Keeps one configuration value across runs: as the saver of the user settings it writes the
// value into the list "values" (a PersistentAttributes) of the section "Configuration" under
// "<section>.<key>", and sets it back when the settings are read.
class ConfigurationSaver : public Object, public ISettingsSaver {
public:
    // A null configuration stands for the process-wide registry.
    ConfigurationSaver(const CString& section, const CString& key, IConfiguration* configuration = nullptr);

    // ISettingsSaver
    void restore(Settings& settings) override;
    void store(Settings& settings) override;

    // IUnknown: ISettingsSaver, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    ISettingsSaver* asSettingsSaver() { return this; }

private:
    MutableCString section;
    MutableCString key;
    MutableCString entryName;
    AutoPtr<IConfiguration> configuration;

    IConfiguration& target();
    // The list "values" of the settings, made (in place of anything else there) when missing.
    static PersistentAttributes* getValues(Settings& settings);
};

}  // namespace Quorix
