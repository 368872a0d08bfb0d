// RuntimeEnvironment: the one process-wide root of the component tree ("root"). The
// application object adds itself as a child and writes the application's identity into it;
// the start-up hook "Runtime" (priority 900) initialises the whole tree and its terminator
// terminates it, tells the root's observers "destroyed" and drops the children.
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/url.h"

namespace Quorix {

// What a host application tells about itself.
struct HostAppInfo {
    String applicationId;
    String title;
    String version;
    String company;
};

struct IHostApplication : IUnknown {
    QUORIX_DECLARE_IID(0x483F5B4B, 0xEB8E, 0x4E50, 0xB5, 0xE1, 0x29, 0x4B, 0xC2, 0x22, 0x78, 0x2C)
    virtual void getInfo(HostAppInfo& info) = 0;

protected:
    ~IHostApplication() = default;
};

class RuntimeEnvironment : public Component, public IHostApplication {
public:
    DECLARE_CLASS_ABSTRACT(RuntimeEnvironment, Component)  // static record, no create function

    // The root, built on first use (a static initialiser asks for it before the program's
    // own start-up code runs) and destroyed at process exit.
    static RuntimeEnvironment& instance();

    const CString& getApplicationId() const { return applicationId; }
    void setApplicationId(const CString& id) { applicationId = id; }
    const CString& getApplicationName() const { return applicationName; }
    void setApplicationName(const CString& name) { applicationName = name; }
    const String& getCompany() const { return company; }
    void setCompany(const String& text) { company = text; }
    const String& getVersion() const { return version; }
    void setVersion(const String& text) { version = text; }
    bool isQuitting() const { return quitting; }
    void setQuitting(bool state) { quitting = state; }
    bool isRestartRequested() const { return restartRequested; }
    void setRestartRequested(bool state) { restartRequested = state; }

    // The description of the host application: the object "hostapp" of the system's object
    // table when it answers IHostApplication; false, info untouched, otherwise.
    static bool getHostAppInfo(HostAppInfo& info);
    // "title/version" (the name when the title is empty) for the "Document:Generator" of
    // stored documents; made on the first call and kept (safe when threads ask at once).
    const String& getGenerator();
    // object://<application id>/<objectPath>, keeping the Url's path type.
    Url& makeObjectUrl(Url& url, const String& objectPath) const;
    // Finds the application's theme (location when it exists; else a folder or a file beside
    // the executable named like it with the theme extension; else the built-in resource
    // "default") and loads it through the GUI library's theme manager; the theme becomes
    // Component::getTheme. True when the theme manager answered 0.
    bool loadTheme(const IUrl& location);

    // Start-up hook "Runtime" and its terminator.
    static bool startRuntime();
    static void stopRuntime();

    // IHostApplication: the application id, the title (the name when it is empty), the
    // version and the company.
    void getInfo(HostAppInfo& info) override;

    // IUnknown: IHostApplication, then what Component answers.
    QUORIX_UNKNOWN_FORWARD(Object)

    IHostApplication* asHostApplication() { return this; }

private:
    RuntimeEnvironment();
    ~RuntimeEnvironment() override;

    MutableCString applicationId;
    MutableCString applicationName;
    String company;
    String version;
    bool quitting = false;
    bool restartRequested = false;
};

}  // namespace Quorix
