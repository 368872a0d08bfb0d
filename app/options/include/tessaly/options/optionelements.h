// Option elements bind one parameter of an option page to one configuration value (section
// and key): the program's Registry, or the GUI library's framework configuration. The
// ConfigurationComponent "Configuration" keeps parameters and Registry values in step, live.
#pragma once

#include "tessaly/options/useroption.h"

namespace Quorix {
struct IConfiguration;
}

namespace Tessaly {

class UserOptionElement : public Object {
public:
    DECLARE_CLASS_ABSTRACT(UserOptionElement, Object)

    // Takes over the caller's reference of the parameter.
    explicit UserOptionElement(IParameter* param) : param(adopt(param)) {}

    IParameter* getParameter() const { return param.get(); }

    // Load the stored value into the parameter (its default when nothing is stored).
    virtual void restore() {}
    // Whether the parameter differs from the stored value.
    virtual bool isModified() { return false; }
    // Write the parameter's value to the configuration.
    virtual void store() {}

protected:
    AutoPtr<IParameter> param;
};

class ConfigurationElement : public UserOptionElement {
public:
    DECLARE_CLASS_ABSTRACT(ConfigurationElement, UserOptionElement)

    // An unnamed parameter is named section + "." + key.
    ConfigurationElement(const CString& section, const CString& key, IParameter* param);

    const CString& getSection() const { return section; }
    const CString& getKey() const { return key; }

    void restore() override;
    bool isModified() override;
    void store() override;
    // The program's Registry.
    virtual IConfiguration* getConfiguration();

    // Whether two values count as equal for isModified: same kind (integers and floating
    // values compared as single-precision floats), texts case-sensitive, objects by identity.
    static bool sameValue(const Variant& a, const Variant& b);

protected:
    MutableCString section;
    MutableCString key;

    // The configuration's value, or the parameter's default.
    void getStoredValue(Variant& value);
};

class FrameworkOptionElement : public ConfigurationElement {
public:
    DECLARE_CLASS_ABSTRACT(FrameworkOptionElement, ConfigurationElement)

    using ConfigurationElement::ConfigurationElement;
    // The GUI library's framework configuration.
    IConfiguration* getConfiguration() override;
};

class ConfigurationComponent : public Component {
public:
    DECLARE_CLASS_ABSTRACT(ConfigurationComponent, Component)

    // The process-wide component, made on first use as a child of the runtime environment
    // "root", which owns it.
    static ConfigurationComponent& instance();
    // Takes the component out of "root" and releases it (for tests: no bound parameter
    // outlives one); the next use makes a new one.
    static void releaseInstance();

    ConfigurationComponent();
    ConfigurationComponent(const ConfigurationComponent&) = delete;
    ~ConfigurationComponent() override;

    // Takes over the caller's reference: the parameter is named section + "." + key (empty
    // when either is), takes the Registry's value when there is one and writes each change
    // of its own into the Registry.
    bool bindParameter(const CString& section, const CString& key, IParameter* param);

    bool paramChanged(IParameter* param) override;
    void notify(ISubject* subject, const IMessage& message) override;

private:
    bool observing = false;
    void observeRegistry(bool state);
};

}  // namespace Tessaly
