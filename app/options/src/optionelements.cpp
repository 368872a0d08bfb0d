// Option elements and the configuration component.
#include "tessaly/options/optionelements.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/configuration.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/storage/configuration.h"

#include <cstring>

namespace Tessaly {

// Connects option parameters with configuration stores in two ways. An element holds one parameter
// for a section and key, reads the stored value or the default, and writes back when store() is
// called. The component binds many parameters and carries each change across at once, from
// parameter to registry and from registry to parameter. The link between the two sides is the
// parameter's name, built from section and key, so the name must stay as bound.
DEFINE_CLASS_ABSTRACT(UserOptionElement, Object)
DEFINE_CLASS_ABSTRACT(ConfigurationElement, UserOptionElement)
DEFINE_CLASS_ABSTRACT(FrameworkOptionElement, ConfigurationElement)
DEFINE_CLASS_ABSTRACT(ConfigurationComponent, Component)

namespace {

// section + "." + key, or empty when either is.
MutableCString joinedName(const CString& section, const CString& key) {
    // "Editor" and "zoom" give "Editor.zoom". paramChanged() splits the name again at its last
    // dot, so a section may contain dots but a key must not.
    MutableCString name;
    if (!section.isEmpty() && !key.isEmpty())
        name.append(section.text()).append(".").append(key.text());
    return name;
}

}  // namespace

//------------------------------------------------------------------------------------------
// ConfigurationElement
//------------------------------------------------------------------------------------------

ConfigurationElement::ConfigurationElement(const CString& section, const CString& key, IParameter* param)
    : UserOptionElement(param), section(section), key(key) {
    // A parameter that already has a name keeps it.
    if (this->param && this->param->getName().isEmpty())
        this->param->setName(joinedName(section, key));
}

IConfiguration* ConfigurationElement::getConfiguration() {
    return Registry::instance().asConfiguration();
}

// Needs a param: restore() and isModified() check it first. A missing configuration and a missing
// entry are treated alike, and both give the parameter's default.
void ConfigurationElement::getStoredValue(Variant& value) {
    IConfiguration* configuration = getConfiguration();
    if (!configuration || !configuration->getValue(value, section, key))
        param->getDefault(value);
}

void ConfigurationElement::restore() {
    if (!param)
        return;
    Variant value;
    getStoredValue(value);
    param->setValue(value, false);
}

// A value that was never stored is compared with the default, so a parameter still at its default
// does not count as modified.
bool ConfigurationElement::isModified() {
    if (!param)
        return false;
    Variant stored;
    getStoredValue(stored);
    Variant current;
    param->getValue(current);
    return !sameValue(stored, current);
}

// Writes whatever the parameter holds, even when it equals the stored value or the default; a
// caller that wants to skip such writes asks isModified() first.
void ConfigurationElement::store() {
    IConfiguration* configuration = getConfiguration();
    if (!param || !configuration)
        return;
    Variant value;
    param->getValue(value);
    configuration->setValue(section, key, value);
}

// A store may hand back another number kind than the parameter uses, so int and float are compared
// by value: int 2 and float 2.0 are the same. Other mixed kinds differ, so int 1 and string "1" do
// not match.
bool ConfigurationElement::sameValue(const Variant& a, const Variant& b) {
    const Variant::Kind kindA = a.getKind();
    const Variant::Kind kindB = b.getKind();
    const bool numberA = kindA == Variant::kInt || kindA == Variant::kFloat;
    const bool numberB = kindB == Variant::kInt || kindB == Variant::kFloat;
    if (kindA != kindB) {
        if (numberA && numberB)
            return a.asFloat() == b.asFloat();
        return false;
    }
    switch (kindA) {
        case Variant::kInt:
            return a.asLargeInt() == b.asLargeInt();
        case Variant::kFloat:
            return a.asDouble() == b.asDouble();
        case Variant::kString:
            return a.asString().compare(b.asString()) == 0;
        case Variant::kObject:
            // Objects are compared by identity, not by content.
            return a.objectValue() == b.objectValue();
        default:
            // For the remaining kinds, having the same kind is enough to count as equal.
            return true;
    }
}

IConfiguration* FrameworkOptionElement::getConfiguration() {
    return GetFrameworkConfiguration();
}

//------------------------------------------------------------------------------------------
// ConfigurationComponent
//------------------------------------------------------------------------------------------

namespace {
// Set by the constructor and cleared by the destructor. It holds no reference of its own; the one
// that keeps the component alive belongs to the root.
ConfigurationComponent* theComponent = nullptr;
}

// The constructor fills in theComponent, which is why the new object is not assigned here and the
// return below finds it.
ConfigurationComponent& ConfigurationComponent::instance() {
    if (!theComponent) {
        // The root's reference; a new node without a parent is never refused.
        RuntimeEnvironment::instance().addChild(adopt(new ConfigurationComponent));
    }
    return *theComponent;
}

// The reference is released only if the root really had the child, so a second call cannot release
// it twice. The destructor resets theComponent once the last reference is gone.
void ConfigurationComponent::releaseInstance() {
    if (theComponent && RuntimeEnvironment::instance().removeChild(theComponent))
        theComponent->release();  // the root's reference
}

ConfigurationComponent::ConfigurationComponent() : Component(String::fromASCII("Configuration")) {
    theComponent = this;
    observeRegistry(true);
}

ConfigurationComponent::~ConfigurationComponent() {
    // Must happen before the object goes, or the registry would keep an observer that no longer
    // exists.
    observeRegistry(false);
    if (theComponent == this)
        theComponent = nullptr;
}

// The flag keeps adding and removing in pairs: asking for the current state does nothing, so the
// observer is not registered twice.
void ConfigurationComponent::observeRegistry(bool state) {
    if (observing == state)
        return;
    observing = state;
    if (state)
        Registry::instance().addObserver(asObserver());
    else
        Registry::instance().removeObserver(asObserver());
}

// Takes over the caller's reference on success; a null param returns false. With an empty section
// or key the parameter is still added, but without a name, so its changes are not written to the
// registry.
bool ConfigurationComponent::bindParameter(const CString& section, const CString& key, IParameter* param) {
    if (!param)
        return false;
    param->setName(joinedName(section, key));
    param->connect(asParamObserver(), 0);
    Variant value;
    if (!section.isEmpty() && !key.isEmpty() && Registry::instance().getValue(value, section, key))
        param->setValue(value, false);
    parameters.add(adopt(param), 0);  // takes over the caller's reference
    return true;
}

bool ConfigurationComponent::paramChanged(IParameter* param) {
    if (!param)
        return false;
    const MutableCString name = param->getName();
    const char* text = name.text();
    // Splits at the last dot: "A.B.zoom" gives the length 3 for section "A.B", and key "zoom"
    // starts one character after the dot.
    const char* dot = std::strrchr(text, '.');
    if (!dot)
        return false;
    const MutableCString section = name.subString(0, int32(dot - text));
    const MutableCString key(dot + 1);
    Variant value;
    param->getValue(value);
    // Observing pauses during the write, so that the registry's message about it does not come
    // back through notify() and set the same parameter again.
    observeRegistry(false);
    Registry::instance().setValue(section, key, value);
    observeRegistry(true);
    return true;
}

// Serves two senders. A message from the registry updates the bound parameter; one from a bound
// parameter goes the other way, through paramChanged().
void ConfigurationComponent::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, "changed"))
        return;
    if (!isSameObject(subject, Registry::instance().asUnknown())) {
        // A bound alias tells of its original's changes as "changed" (a new original, marked
        // 'Orig', is no change of the value).
        if (message.getArgCount() > 0 && message.getArg(0).asLargeInt() == AliasParam::kOriginalChanged)
            return;
        for (int32 i = 0; i < parameters.countParameters(); i++)
            if (IParameter* param = parameters.getParameterAt(i); param && isSameObject(param, subject)) {
                paramChanged(param);
                return;
            }
        return;
    }
    // The registry's message names section and key in its first two arguments. The value is not
    // taken from the message but read from the registry below.
    const MutableCString section(message.getArg(0).asString(), Encoding::kASCII);
    const MutableCString key(message.getArg(1).asString(), Encoding::kASCII);
    if (section.isEmpty() || key.isEmpty())
        return;
    MutableCString name = joinedName(section, key);
    IParameter* param = parameters.findParameter(name);
    Variant value;
    if (param && Registry::instance().getValue(value, section, key))
        param->setValue(value, false);
}

}  // namespace Tessaly
