// The configuration registry, configuration values, the configuration file loader and the
// saver of configuration values.
#include "quorix/storage/configuration.h"

#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/system/system.h"

#include <cstring>
#include <mutex>

namespace Quorix {

namespace {

// Keeps configuration values by section and key in one shared registry, made on first use, and
// moves them in from files and to and from settings. Registry::setValue stores a value and then
// signals "changed"; defaults and resets send no signal. ConfigurationValue observes the registry
// and caches one number until such a signal names its section and key. Loader splits attribute
// names of the form "section.key" and passes the values to setValue, while ConfigurationSaver
// copies a single value between a configuration and a Settings object under a name of the same
// form.
std::mutex instanceLock;
// A plain pointer that holds no reference, read and written only under instanceLock. The lock
// covers this pointer, not the values in the registry.
Registry* theInstance = nullptr;

// Names travel as UTF-8 (ASCII in the program's own names), so that no two names of a file
// become one.
String textOf(const CString& name) {
    return String::fromUTF8(name.text());
}

bool isMessage(const IMessage& message, const char* id) {
    return std::strcmp(message.getID().text(), id) == 0;
}

// The name in a message argument (empty for anything but a string).
MutableCString nameArgument(const IMessage& message, int32 index) {
    // The type is checked first because observers may receive messages with other arguments; an
    // empty name then simply matches no ordinary section or key.
    const Variant& argument = message.getArg(index);
    return argument.isString() ? MutableCString(argument.asString(), Encoding::kUTF8) : MutableCString();
}

}  // namespace

//------------------------------------------------------------------------------------------
// Registry
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Registry, Object)

Registry::Registry() : store(adopt(new Settings)) {}

Registry::Registry(const Registry& other)
    : Object(other),
      IConfiguration(),
      store(adopt(other.store ? static_cast<Settings*>(other.store->clone()) : nullptr)) {}

Registry::~Registry() {
    // The settings go first, so an observer that still asks this registry during the signal finds
    // no value. The signal comes before the lock because std::mutex is not recursive: an observer
    // calling instance() under it would block.
    store = nullptr;
    signal(Message("destroyed"));
    std::lock_guard<std::mutex> guard(instanceLock);
    // A copy of the registry is destroyed here as well and must leave the shared pointer alone.
    if (theInstance == this)
        theInstance = nullptr;
}

Registry& Registry::instance() {
    // The lock is held while the registry is constructed, so its constructor must not call
    // instance().
    std::lock_guard<std::mutex> guard(instanceLock);
    if (!theInstance) {
        auto* made = new Registry;
        ClassRegistry::instance().keepObject(made);
        theInstance = made;
    }
    return *theInstance;
}

void Registry::setDefaultValue(const CString& section, const CString& key, const Variant& value) {
    Registry& registry = instance();
    if (!registry.store)
        return;
    Attributes* values = registry.store->getAttributes(textOf(section));
    // A default fills a gap only. If a file has already set the key to 5, a default of 3 changes
    // nothing.
    if (values && !values->containsAttribute(key))
        values->setAttribute(key, value, Attributes::kShare);
}

void Registry::resetInstance() {
    // Empties the registry in place, so pointers and observers attached to it stay valid.
    Registry& registry = instance();
    if (registry.store)
        registry.store->removeAllSections();
}

void Registry::setValue(const CString& section, const CString& key, const Variant& value) {
    Attributes* values = store ? store->getAttributes(textOf(section)) : nullptr;
    if (!values)
        return;
    // The value is stored before the signal, so an observer that reads it in its handler gets the
    // new one. The signal is sent even when the value is the same as before.
    // ConfigurationValue::notify expects the section as argument 0 and the key as argument 1.
    values->setAttribute(key, value, Attributes::kShare);
    signal(Message("changed", Variant(textOf(section)), Variant(textOf(key))));
}

void Registry::appendValue(const CString& section, const CString& key, const Variant& value) {
    Variant current;
    // The result is ignored on purpose of the flow: without a store or section, current is empty
    // and the text is appended to that.
    getValue(current, section, key);
    setValue(section, key, Variant(appendConfigurationText(current, value)));
}

bool Registry::getValue(Variant& out, const CString& section, const CString& key) {
    // Clearing first means that a missing store or section leaves out empty, not with the caller's
    // earlier value.
    out.clear();
    // Looking a value up makes no section: scripts may ask for any name.
    Settings::Section* found = store ? store->findSection(textOf(section)) : nullptr;
    Attributes* values = found ? found->findAttributes() : nullptr;
    return values && values->getAttribute(out, key);
}

tresult Registry::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IConfiguration)
    return Object::queryInterface(iid, object);
}

bool Registry::invokeMethod(Variant& result, const IMessage& message) {
    if (!isMessage(message, "getValue"))
        return Object::invokeMethod(result, message);
    MutableCString section(message.getArg(0).asString(), Encoding::kUTF8);
    MutableCString key(message.getArg(1).asString(), Encoding::kUTF8);
    // A missing value still counts as a handled call, so the result of the lookup is not passed
    // on.
    getValue(result, section, key);
    result.share();
    return true;
}

//------------------------------------------------------------------------------------------
// ConfigurationValue
//------------------------------------------------------------------------------------------

ConfigurationValue::ConfigurationValue(const CString& section, const CString& key)
    : section(section), key(key), registry(&Registry::instance()) {
    registry->addObserver(asObserver());
}

ConfigurationValue::ConfigurationValue(const CString& section, const CString& key,
                                       const Variant& defaultValue)
    : ConfigurationValue(section, key) {
    // The delegated constructor has already attached this object to the registry; nothing is
    // cached yet, so the first getInt sees the default or the value that was there before it.
    Registry::setDefaultValue(section, key, defaultValue);
}

ConfigurationValue::~ConfigurationValue() {
    // After a "destroyed" message registry is null and there is nothing left to detach from.
    if (registry)
        registry->removeObserver(asObserver());
}

int32 ConfigurationValue::getInt() {
    if (cached)
        return value;
    if (!registry) {
        // The registry went; its successor is observed from now on.
        registry = &Registry::instance();
        registry->addObserver(asObserver());
    }
    Variant stored;
    // A stored value that is no number gives 0, even a string such as "12". If nothing is stored,
    // value keeps what it held.
    if (registry->getValue(stored, section, key))
        value = stored.isInt() || stored.isFloat() ? stored.asInt() : 0;
    // Set even when nothing was found, so the registry is not asked again until notify clears it.
    cached = true;
    return value;
}

void ConfigurationValue::notify(ISubject* subject, const IMessage& message) {
    if (!registry || subject != registry->asSubject())
        return;
    if (isMessage(message, "changed")) {
        if (nameArgument(message, 0) == section && nameArgument(message, 1) == key) {
            // Cleared before the signal goes on, so an observer calling getInt in its handler
            // reads the new value.
            cached = false;
            signal(Message("changed"));
        }
    } else if (isMessage(message, "destroyed")) {
        registry->removeObserver(asObserver());
        registry = nullptr;
        // A registry made later holds other values.
        cached = false;
    }
}

//------------------------------------------------------------------------------------------
// Loader
//------------------------------------------------------------------------------------------

DEFINE_CLASS_PERSISTENT(Loader, PersistentAttributes, "Configuration")

bool Loader::load(const Storage& storage) {
    if (!PersistentAttributes::load(storage))
        return false;
    Registry& registry = Registry::instance();
    // Each entry goes through setValue, so it replaces the present value and signals "changed" on
    // its own.
    for (int32 index = 0; index < countAttributes(); index++) {
        AttributeEntry* entry = getAttributeAt(index);
        const CString& name = entry->getName();
        const char* text = name.text();
        // The last dot divides the name, so a section may contain dots itself: "a.b.c" gives
        // section "a.b" and key "c". A name without a dot is skipped.
        const char* dot = std::strrchr(text, '.');
        if (!dot)
            continue;
        MutableCString section;
        section.append(text, int32(dot - text));
        MutableCString key(dot + 1);
        registry.setValue(section, key, entry->getValue());
    }
    return true;
}

bool Loader::loadFile(const IUrl& url, Error* error) {
    auto loader = adopt(new Loader);
    return loader && XmlArchive::loadObjectFromFile(url, "Configuration", *loader, getAllowedClasses(), error,
                                                    "The configuration file cannot be opened");
}

const AllowedClasses& Loader::getAllowedClasses() {
    // Never deleted, so the reference stays valid for code that runs during program exit.
    static const AllowedClasses* allowed = new AllowedClasses;  // entries are data
    return *allowed;
}

//------------------------------------------------------------------------------------------
// ConfigurationSaver
//------------------------------------------------------------------------------------------

ConfigurationSaver::ConfigurationSaver(const CString& section, const CString& key,
                                       IConfiguration* configuration)
    : section(section), key(key), configuration(share(configuration)) {
    entryName = section;
    entryName.append(".").append(key.text());
}

tresult ConfigurationSaver::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISettingsSaver)
    return Object::queryInterface(iid, object);
}

IConfiguration& ConfigurationSaver::target() {
    // The shared registry is looked up at each call and not kept, so a saver without its own
    // configuration follows a registry made later.
    return configuration ? *configuration : *Registry::instance().asConfiguration();
}

PersistentAttributes* ConfigurationSaver::getValues(Settings& settings) {
    Attributes* section = settings.getAttributes(String::fromASCII("Configuration"));
    if (!section)
        return nullptr;
    static const CString valuesName("values");
    // If "values" is missing or is a list of another type, the cast gives null and a new list is
    // put in its place.
    if (auto* values = dynamic_cast<PersistentAttributes*>(section->getAttributes(valuesName)))
        return values;
    auto made = adopt(new PersistentAttributes);
    if (!made)
        return nullptr;
    section->setObject(valuesName, made.get(), Attributes::kShare);
    return made.get();  // the section holds it
}

void ConfigurationSaver::restore(Settings& settings) {
    PersistentAttributes* values = getValues(settings);
    Variant stored;
    // Without a stored entry the configuration keeps its present value and no signal is sent.
    if (values && values->getAttribute(stored, entryName))
        target().setValue(section, key, stored);
}

void ConfigurationSaver::store(Settings& settings) {
    PersistentAttributes* values = getValues(settings);
    Variant current;
    // If the configuration has no such value, an entry stored earlier stays as it is.
    if (values && target().getValue(current, section, key))
        values->setAttribute(entryName, current, Attributes::kShare);
}

}  // namespace Quorix
