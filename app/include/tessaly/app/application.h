// Application: the base of the program's application object. A component named
// "Application", child of the runtime environment "root", that publishes the application's
// identity, prepares the user settings and translations, registers the static commands,
// answers its own commands (quit, about, help, options, keyboard shortcuts, settings folder,
// web site) and handles requests to quit and to restart ("RequestQuit", "RequestRestart" on
// the named signal "Quorix.Application").
#pragma once

#include "tessaly/app/commandregistry.h"
#include "quorix/component/component.h"
#include "quorix/gui/menubar.h"
#include "quorix/object/signals.h"
#include "quorix/object/url.h"
#include "quorix/system/system.h"

#include <vector>

namespace Quorix {
class FileFilter;
struct IAsyncOperation;
}

namespace Tessaly {

class ApplicationSpecifics;
class DebugMenuComponent;

// What the program entry and the GUI library ask of the application.
struct IApplication : IUnknown {
    QUORIX_DECLARE_IID(0x108DB946, 0xA7DC, 0x4ED4, 0x8A, 0xA3, 0xEB, 0x09, 0xBF, 0xB5, 0xA4, 0x97)

    virtual const char* getApplicationName() = 0;
    virtual const String& getApplicationTitle() = 0;  // the component name when the title is empty
    virtual const char* getApplicationID() = 0;
    virtual IUnknown* getApplicationTheme() = 0;
    virtual IUnknown* createMenuBar() = 0;  // null: no menu bar builder here
    // The program reads no options.
    virtual void processCommandLine(int32 count, const String* arguments) = 0;
    virtual void onUIInitialized() = 0;
    virtual bool requestQuit() = 0;
    virtual bool isQuitting() = 0;

protected:
    ~IApplication() = default;
};

class Application : public Component, public IApplication, public IMenuExtension {
public:
    DECLARE_CLASS(Application, Component)

    Application(const CString& applicationName = CString(), const String& company = String(),
                const String& title = String(), const CString& applicationId = CString(),
                const String& version = String());
    Application(const Application& other);
    ~Application() override;

    // The process-wide application, or null.
    static Application* getApplication();

    bool isSingleInstance() const { return singleInstance; }
    void setSingleInstance(bool state) { singleInstance = state; }
    const String& getWebsite() const { return website; }
    void setWebsite(const String& address) { website = address; }

    // Settings, window state, the language stored at the last run, translations (with the
    // active language pack's catalogue) and command definitions; run by the module start.
    virtual void prepare();
    // Logs the welcome, registers the static commands, scans the framework plug-ins.
    virtual bool startup();
    virtual void onQuit() {}
    // Stores the user settings.
    virtual bool shutdown();

    // Text variables of the translations: APPNAME, APPCOMPANY (when not empty), APPVERSION
    // (major.minor), COPYYEAR.
    virtual void getTextVariables(ITranslationTable& table) const;
    void setVersionInfo(const String& versionLine, const String& additionalVersion);

    // Folders of the program (native): the plug-ins ($TESSALY_PLUGINS_DIR, else "plugins"
    // beside the program file) and the deployed files ($TESSALY_DEPLOY_DIR, else the program
    // file's folder). Empty when the program file cannot be found.
    static Url getPlugInFolder();
    static Url getDeploymentFolder();

    // "licenseText" (flag 0x400) from the first "*.txt" of the folder (empty: "license" in the
    // deployment folder); false when there is none.
    bool loadLicenseText(const IUrl& folder);
    // Lists the language packs of the folder (empty or missing: the language manager's) with
    // the language manager; false when the folder does not exist or holds none.
    bool scanLanguages(const IUrl& location);
    // Collects the plug-in modules ("*.so") of the folder (empty or missing: the plug-in
    // folder) that the resource "pluginfilter.xml" accepts (all without it); false when the
    // folder does not exist or holds none. Nothing is loaded or run.
    bool scanPlugIns(const IUrl& location);
    // The same in the plug-in folder with the filter "quorixplugins.xml"; false without it.
    bool scanFrameworkPlugIns();
    int32 countPlugIns() const { return int32(plugIns.size()); }
    const Url* getPlugIn(int32 index) const;

    // Requests from "Quorix.Application". A restart request without its second argument
    // (or with 0) asks whether to restart now, without blocking: the answer 0 (yes) restarts
    // when it comes, any other answer, a failed or a cancelled question do not.
    virtual void onRequestRestart(const IMessage& message);
    virtual void onRequestQuit(const IMessage& message);
    // The restart question's answer.
    void onRestartAnswered(IAsyncOperation& operation);

    // Command handlers (static table of the class).
    virtual bool onQuitCommand(const CommandMsg& message);
    virtual bool onAboutCommand(const CommandMsg& message);
    virtual bool onHelpCommand(const CommandMsg& message);
    virtual bool onKeyboardShortcutsHelpCommand(const CommandMsg& message);
    virtual bool onWebsiteCommand(const CommandMsg& message);
    virtual bool onOpenSettingsFolderCommand(const CommandMsg& message);
    virtual bool onOptionsCommand(const CommandMsg& message);
    virtual bool onKeyboardShortcutsCommand(const CommandMsg& message);
    virtual bool onNavigationBackCommand(const CommandMsg& message);

    // The GUI library's command editor (one reference), or null.
    virtual IUnknown* createCommandEditor();
    // Whether the option manager has a page of that name.
    virtual bool hasOptionPage(const char* name) const;
    // Opens the options dialog on the main list, at the page when given; false when a page
    // is named that no list has.
    virtual bool runOptionsDialog(const char* page);

    static const CommandTableRecord<Application> commands[];

    // IApplication
    const char* getApplicationName() override;
    const String& getApplicationTitle() override;
    const char* getApplicationID() override;
    IUnknown* getApplicationTheme() override { return getTheme(); }
    // The GUI library's menu bar builder (one reference) with the menus of "menubar.xml", or
    // null when the library has no builder.
    IUnknown* createMenuBar() override;
    void processCommandLine(int32, const String*) override {}
    void onUIInitialized() override;
    bool requestQuit() override;
    bool isQuitting() override;

    // IMenuExtension: the menus are the resource's as they stand.
    void extendMenu(IMenuBarMenu&, const CString&) override {}

    // IComponent: initialize runs startup first; terminate runs shutdown last.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    // ICommandHandler: the own table, then the children.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    // "Configuration": the configuration registry; other names as a component answers them.
    bool getProperty(Variant& value, const CString& path) override;
    // IObjectNode: "UserOption." and a page's name finds that page; other names (and pages
    // that do not exist) as a node finds its children.
    IObjectNode* findChild(const String& name) const override;
    // IObserver: the requests of "Quorix.Application".
    void notify(ISubject* subject, const IMessage& message) override;

    QUORIX_UNKNOWN_FORWARD(Object)

    IApplication* asApplication() { return this; }

protected:
    // Shows the question without blocking (the alert service's askAsync); null when no
    // question can be asked.
    virtual AutoPtr<IAsyncOperation> askQuestion(const String& question);

private:
    bool singleInstance = true;
    String website;
    std::vector<AutoPtr<Url>> plugIns;
    SignalSink applicationSignal{"Quorix.Application", static_cast<IObserver*>(this)};
    AutoPtr<ITranslationTable> translations;

    void construct();
    int32 collectPlugIns(const IUrl& folder, const FileFilter* filter);
    // Sets the restart flag and quits, when the desktop agrees.
    void restartNow();
};

}  // namespace Tessaly
