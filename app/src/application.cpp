// The application base class.
#include "tessaly/app/application.h"
#include "tessaly/app/specifics.h"
#include "tessaly/options/commandoption.h"
#include "tessaly/options/useroption.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/eventloop.h"
#include "quorix/object/datetime.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/module.h"
#include "quorix/object/url.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/file.h"
#include "quorix/storage/filefilter.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/textfile.h"
#include "quorix/system/languages.h"
#include "tessaly/options/languagepacks.h"

#include <cstdlib>
#include <string>

namespace Tessaly {

// Runs the life cycle of the application object, from identity and settings through plug-in
// scanning and commands to quitting and restarting. Identity lives in the runtime environment,
// which the main constructor fills before construct() registers the application with the services.
// prepare() loads settings, translations and command descriptions; initialize() runs startup()
// before the base class, and terminate() flushes the settings after it. Commands go through one
// table to handlers, which also answer check-only queries without acting. Restart requests may
// wait for an asynchronous answer, after which they join the same quit path as quit requests.
DEFINE_CLASS(Application, Component)

namespace {

// A plain pointer that owns nothing. The application constructed last takes it over, and the
// destructor clears it only if it still points to the object going away.
Application* theApplication = nullptr;

const char* const kScope = "Application";
// File filters can refer to this variable; construct() sets it to the application name.
const char* const kIdentityVariable = "Application.identity";

// Window state kept with the user settings.
class WindowStateSaver : public Unknown, public ISettingsSaver {
public:
    void restore(Settings&) override { GetWindowManager()->restoreWindowState(); }
    void store(Settings&) override { GetWindowManager()->storeWindowState(); }

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISettingsSaver)
        return Unknown::queryInterface(iid, object);
    }
};

String translated(const char* text) {
    return LocalizedString(kScope, text).getText();
}

}  // namespace

// Each row maps a category and name to a handler, and the row of nulls ends the table. Contents
// and Context Help share a handler, which tells them apart by the message's name.
const CommandTableRecord<Application> Application::commands[] = {
    {"File", "Quit", &Application::onQuitCommand, 0, nullptr},
    {"Help", "About", &Application::onAboutCommand, 0, nullptr},
    {"Help", "Contents", &Application::onHelpCommand, 1, nullptr},
    {"Help", "Context Help", &Application::onHelpCommand, 1, nullptr},
    {"Help", "Keyboard Shortcuts", &Application::onKeyboardShortcutsHelpCommand, 0, nullptr},
    {"Help", "Website", &Application::onWebsiteCommand, 0, nullptr},
    {"Help", "Open Settings Folder", &Application::onOpenSettingsFolderCommand, 0, nullptr},
    {"Application", "Options", &Application::onOptionsCommand, 0, nullptr},
    {"Application", "Keyboard Shortcuts", &Application::onKeyboardShortcutsCommand, 0, nullptr},
    {"Navigation", "Back", &Application::onNavigationBackCommand, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr}};

static CommandTableRegistration<Application> applicationCommands(Application::commands);

Application::Application(const CString& applicationName, const String& company, const String& title,
                         const CString& applicationId, const String& version)
    : Component(String::fromASCII("Application"), title) {
    // These values must be in place before construct(), which reads name, title and company back
    // from the root to register the application.
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationName(applicationName);
    root.setApplicationId(applicationId);
    root.setTitle(title);
    root.setCompany(company);
    root.setVersion(version);
    construct();
}

// Identity is not set again, as it lives in the shared root. Translations and plug-ins are not
// taken over, but construct() registers the copy and makes it the current application.
Application::Application(const Application& other)
    : Component(other), singleInstance(other.singleInstance), website(other.website) {
    construct();
}

void Application::construct() {
    theApplication = this;
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.addChild(share(this));  // the root's reference; the creator keeps its own
    GetAlertService()->setTitle(getApplicationTitle());
    GetCommandDescriptions()->addHandler(root.asCommandHandler());
    GetObjectTable()->registerObject(root.asComponent(), root.getApplicationName().text());
    GetSystem()->setApplicationNames(root.getCompany(), root.getTitle(), 0);
    FileFilter::getVariables().set(String::fromASCII(kIdentityVariable),
                                   String::fromASCII(root.getApplicationName().text()));
    addChild(adopt(new LinuxApplicationSpecifics));
    addChild(adopt(new DebugMenuComponent));
    applicationSignal.enable(true);
}

// Takes back what construct() registered with shared services, so that they do not keep handlers
// and objects of an application that has gone.
Application::~Application() {
    applicationSignal.enable(false);
    if (theApplication == this)
        theApplication = nullptr;
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    GetCommandDescriptions()->removeHandler(root.asCommandHandler());
    // Another owner may have installed the table in use; only the one made by prepare() is
    // withdrawn here, since it goes with this object.
    if (getApplicationTranslationTable() == translations.get())
        setApplicationTranslationTable(nullptr);
    GetObjectTable()->unregisterObject(root.getApplicationName().text());
}

Application* Application::getApplication() {
    return theApplication;
}

//------------------------------------------------------------------------------------------
// Identity
//------------------------------------------------------------------------------------------

const char* Application::getApplicationName() {
    return RuntimeEnvironment::instance().getApplicationName().text();
}

const String& Application::getApplicationTitle() {
    return getTitle().isEmpty() ? getName() : getTitle();
}

const char* Application::getApplicationID() {
    return RuntimeEnvironment::instance().getApplicationId().text();
}

// Supplies the values for placeholders such as $APPNAME in translated texts. The company is left
// out when empty, so its variable is then not defined at all.
void Application::getTextVariables(ITranslationTable& table) const {
    const RuntimeEnvironment& root = RuntimeEnvironment::instance();
    table.addVariable("APPNAME", root.getTitle().isEmpty() ? root.getName() : root.getTitle());
    if (!root.getCompany().isEmpty())
        table.addVariable("APPCOMPANY", root.getCompany());
    table.addVariable("APPVERSION", VersionNumber().scan(root.getVersion()).print(VersionNumber::kMajorAndMinor));
    table.addVariable("COPYYEAR", String::fromASCII("2023"));
}

void Application::setVersionInfo(const String& versionLine, const String& additionalVersion) {
    // Each parameter is created on the first call and reused later, so repeated calls replace the
    // texts instead of adding parameters. The pairs hold pointers to the arguments, which stay
    // valid throughout the loop.
    for (auto [name, value] : {std::pair{"appNameAndVersion", &versionLine}, {"appAdditionalVersion", &additionalVersion}}) {
        IParameter* parameter = getParameters().findParameter(name);
        if (!parameter)
            parameter = getParameters().addString(name, 0);
        if (parameter)
            parameter->fromString(*value, false);
    }
}

//------------------------------------------------------------------------------------------
// Life cycle
//------------------------------------------------------------------------------------------

void Application::prepare() {
    XmlSettings& settings = Settings::getUserSettings();
    settings.setFolders(String(), String());
    // Folders, name and version describe which settings are meant, so they are set before
    // restore() reads them.
    settings.setName(getApplicationTitle());
    settings.setVersion(1);
    settings.restore();
    settings.addSaver(new WindowStateSaver);
    // The saved language choice has to be back before the active pack is asked for below, or the
    // catalogue would be loaded for the wrong language.
    LanguagePacks::restoreChoice(getApplicationName());

    // A table that is already installed is kept as it is. Otherwise the member keeps the new one
    // alive, and the destructor takes it out of use again.
    if (!getApplicationTranslationTable()) {
        translations = adopt(CreateTranslationTable());
        if (translations) {
            // The variables are added even when no language pack is active, so texts without a
            // translation can still have their placeholders filled in.
            getTextVariables(*translations);
            if (ILanguagePack* pack = GetLanguageManager()->getActivePack())
                LanguagePacks::loadCatalogue(*pack, getApplicationName(), *translations);
            setApplicationTranslationTable(translations.get());
        }
    }
    ResourceUrl definitions(String::fromASCII("commands.xml"));
    GetCommandDescriptions()->loadCommands(definitions, 1);
}

bool Application::startup() {
    String welcome;
    welcome.appendFormat(translated("Welcome to %(1)!"), Variant(getApplicationTitle()));
    GetLogger()->report(LogRecord(welcome, LogRecord::kInformation));
    CommandRegistry::registerAll();
    scanFrameworkPlugIns();  // without framework plug-ins the program runs as it is
    return true;
}

//------------------------------------------------------------------------------------------
// Folders, licence, language packs and plug-ins
//------------------------------------------------------------------------------------------

namespace {

bool exists(const IUrl& location) {
    return !location.isEmpty() && GetFileSystem()->fileExists(location);
}

// The folder of $variable when it is set, else the program file's folder with sub-folder.
Url programFolder(const char* variable, const char* subFolder) {
    Url folder;
    // A variable set to empty text counts as not set. A path from the environment is used as it
    // stands, without the sub-folder.
    if (const char* path = std::getenv(variable); path && *path) {
        folder.fromPosixPath(path, IUrl::kFolder);
        return folder;
    }
    IExecutableImage* image = GetExecutableLoader()->getMainImage();
    // The image path names the program file, so one step up gives its folder:
    // /opt/demo/bin/program becomes /opt/demo/bin, and with plugins as sub-folder
    // /opt/demo/bin/plugins. On failure the empty Url returned is one that exists() rejects.
    if (!image || !image->getPath(folder) || !folder.ascend())
        return Url();
    if (subFolder)
        folder.descend(String::fromASCII(subFolder), IUrl::kFolder);
    return folder;
}

// The folder given when it exists, else the fallback.
const IUrl& chooseFolder(const IUrl& location, const IUrl& fallback) {
    // Returns a reference to one of its arguments, not a copy, so both must outlive the use of the
    // result. Callers keep the fallback in a named local for this reason.
    return exists(location) ? location : fallback;
}

AutoPtr<FileFilter> loadFilter(const char* resource) {
    auto filter = adopt(new FileFilter);
    // Null means that the filter could not be loaded. scanPlugIns() then takes every file found,
    // while scanFrameworkPlugIns() gives up.
    if (!filter->loadFromFile(ResourceUrl(String::fromASCII(resource))))
        return nullptr;
    return filter;
}

}  // namespace

Url Application::getPlugInFolder() {
    return programFolder("TESSALY_PLUGINS_DIR", "plugins");
}

Url Application::getDeploymentFolder() {
    return programFolder("TESSALY_DEPLOY_DIR", nullptr);
}

// Puts the text of a licence file into the parameter licenseText, creating the parameter if
// needed. An empty location stands for the license folder beside the program. When no text file is
// found the result is false and the parameter keeps its previous value.
bool Application::loadLicenseText(const IUrl& location) {
    IParameter* licence = getParameters().findParameter("licenseText");
    if (!licence)
        licence = getParameters().addString("licenseText", 0);
    if (!licence)
        return false;
    licence->setFlag(0x400, true);
    Url folder;
    if (location.isEmpty()) {
        folder = getDeploymentFolder();
        folder.descend(String::fromASCII("license"), IUrl::kFolder);
    } else {
        folder.assign(location);
    }
    // Only the first file the iterator delivers is used. Nothing here sorts them, so a folder with
    // several text files gives no promise about which one is shown.
    AutoPtr<UrlIterator> files = File::findFiles(folder, String::fromASCII("*.txt"));
    Url* first = files ? files->nextUrl() : nullptr;
    if (!first)
        return false;
    licence->fromString(TextFile::loadString(*first, String::fromASCII("\r\n"), Encoding::kUTF8), false);
    return true;
}

bool Application::scanLanguages(const IUrl& location) {
    Url fallback;
    MutableCString path;
    GetLanguageManager()->getLanguagePackFolder(path);
    if (path.text() && *path.text())
        fallback.fromPosixPath(path.text(), IUrl::kFolder);
    // The location given wins if it exists, else the language manager's folder is tried. The check
    // below is still needed because the fallback may be empty or missing too.
    const IUrl& folder = chooseFolder(location, fallback);
    if (!exists(folder))
        return false;
    GetLogger()->report(LogRecord(translated("Scanning Languages..."), LogRecord::kInformation));
    return LanguagePacks::scan(folder, getApplicationName()) > 0;
}

int32 Application::collectPlugIns(const IUrl& folder, const FileFilter* filter) {
    // Each collection replaces the one before, so a later scanPlugIns() drops what startup() had
    // gathered for the framework.
    plugIns.clear();
    AutoPtr<UrlIterator> files = File::findFiles(folder, String::fromASCII("*.so"));
    while (Url* file = files ? files->nextUrl() : nullptr)
        if (!filter || filter->matches(*file))
            plugIns.push_back(adopt(new Url(*file)));
    return countPlugIns();
}

bool Application::scanPlugIns(const IUrl& location) {
    GetLogger()->report(LogRecord(translated("Scanning Plug-Ins..."), LogRecord::kInformation));
    const Url plugInFolder = getPlugInFolder();
    const IUrl& folder = chooseFolder(location, plugInFolder);
    // Leaving here keeps the earlier list untouched, since only collectPlugIns() clears it.
    if (!exists(folder))
        return false;
    AutoPtr<FileFilter> filter = loadFilter("pluginfilter.xml");
    return collectPlugIns(folder, filter.get()) > 0;
}

// Needs its filter to tell framework plug-ins from the others in the same folder, so without it
// nothing is collected and an existing list stays.
bool Application::scanFrameworkPlugIns() {
    AutoPtr<FileFilter> filter = loadFilter("quorixplugins.xml");
    if (!filter)
        return false;
    const Url folder = getPlugInFolder();
    return exists(folder) && collectPlugIns(folder, filter.get()) > 0;
}

// An index below zero or past the end gives null. The pointer belongs to the list and is valid
// only until the next scan clears it.
const Url* Application::getPlugIn(int32 index) const {
    return index >= 0 && index < countPlugIns() ? plugIns[size_t(index)].get() : nullptr;
}

bool Application::shutdown() {
    Settings::getUserSettings().flush();
    return true;
}

tresult Application::initialize(IUnknown* newContext) {
    // When startup() refuses, the base class is not initialized at all.
    if (!startup())
        return kResultFalse;
    return Component::initialize(newContext);
}

tresult Application::terminate() {
    // The base class ends first, so settings changed while it terminates are still written by the
    // flush in shutdown().
    Component::terminate();
    return shutdown() ? kResultOk : kResultFalse;
}

//------------------------------------------------------------------------------------------
// Quit and restart
//------------------------------------------------------------------------------------------

bool Application::isQuitting() {
    return RuntimeEnvironment::instance().isQuitting();
}

// Asks whether the program may end and, if so, stops the event loop. False means that termination
// was refused. While quitting is blocked the call returns true without touching any state.
bool Application::requestQuit() {
    IEventLoop* loop = GetEventLoop();
    if (loop->isQuitBlocked(0))
        return true;
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setQuitting(true);
    if (!root.canTerminate()) {
        // Both flags are taken back after a refusal. A restart request left standing would
        // otherwise turn a later ordinary quit into a restart.
        root.setQuitting(false);
        root.setRestartRequested(false);
        return false;
    }
    onQuit();
    loop->quitEventLoop(0);
    return true;
}

void Application::restartNow() {
    if (!GetDesktop()->canQuit())
        return;
    // Set before requestQuit(), which clears it again if termination is refused.
    RuntimeEnvironment::instance().setRestartRequested(true);
    requestQuit();
}

namespace {

// Hears the answer to the restart question and hands it to the application.
class RestartAnswer : public Object, public IAsyncCompletionHandler {
public:
    explicit RestartAnswer(Application& application) : application(share(&application)) {}

    void onCompleted(IAsyncOperation& operation) override {
        // Moving the reference out leaves the member empty, so a second completion does nothing.
        // It also ends the hold on the application when this method returns, even if the operation
        // keeps the handler.
        AutoPtr<Application> answered = std::move(application);  // once; the operation may keep this step
        if (answered)
            answered->onRestartAnswered(operation);
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

private:
    AutoPtr<Application> application;  // until the answer has come
};

}  // namespace

AutoPtr<IAsyncOperation> Application::askQuestion(const String& question) {
    return adopt(GetAlertService()->askAsync(question));
}

// Takes an optional reason as argument 0 and an optional number as argument 1. A number other than
// zero restarts without asking.
void Application::onRequestRestart(const IMessage& message) {
    if (message.getArgCount() >= 2) {
        const Variant& argument = message.getArg(1);
        // The number may arrive as text: both 1 and the text "1" skip the question, while 0 leads
        // on to it.
        const int64 withoutAsking = argument.isString() ? argument.parseLargeInt() : argument.asLargeInt();
        if (withoutAsking != 0) {
            restartNow();
            return;
        }
    }
    String question;
    if (message.getArgCount() >= 1) {
        String reason;
        message.getArg(0).toString(reason);
        // The reason becomes a paragraph of its own above the question. Without arguments the
        // question stands alone.
        question.append(reason).appendASCII("\n\n");
    }
    question.append(translated("Do you want to restart $APPNAME now?"));
    if (ITranslationTable* table = getApplicationTranslationTable()) {
        String expanded;
        table->getString(expanded, CString(), question);  // no entry: the text with its variables filled in
        question = expanded;
    }
    // The answer comes later; without a question to ask, an operation that has failed already
    // stands in for it.
    AutoPtr<IAsyncOperation> pending;
    makeAsyncResult(*pending.receive(), askQuestion(question).detach());
    if (!pending)
        return;
    // The handler shares ownership of the application, so the application cannot be destroyed
    // while the answer is still due.
    auto answer = adopt(new RestartAnswer(*this));
    pending->setCompletionHandler(answer.get());
}

void Application::onRestartAnswered(IAsyncOperation& operation) {
    // Only an answer counts: a question that failed or was cancelled restarts nothing.
    if (operation.getState() != IAsyncOperation::kCompleted)
        return;
    Variant answer;
    operation.getResult(answer);
    // The type is checked before the number is read, so an empty or textual result does not count
    // as a yes.
    if ((answer.isInt() || answer.isFloat()) && answer.asLargeInt() == IAlertService::kYes)
        restartNow();
}

void Application::onRequestQuit(const IMessage& message) {
    // A receiver of the answer: an object with the property "result".
    AutoPtr<IObject> receiver;
    if (IUnknown* object = message.getArg(0).isObject() ? message.getArg(0).objectValue() : nullptr)
        object->queryInterface(IObject::iid, reinterpret_cast<void**>(receiver.receive()));
    // The answer is preset to 0, so a sender reads a refusal when the desktop does not allow
    // quitting and requestQuit() is never reached.
    if (receiver)
        receiver->setProperty("result", Variant(int64(0)));
    if (GetDesktop()->canQuit()) {
        const bool answer = requestQuit();
        if (receiver)
            receiver->setProperty("result", Variant(int64(answer ? 1 : 0)));
    }
}

void Application::onUIInitialized() {
    Message initialized("UIInitialized");
    SignalSource(CString("Quorix.Application")).signal(initialized);
}

// Handles the two requests itself and leaves other messages to the base class.
void Application::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "RequestRestart"))
        onRequestRestart(message);
    else if (isMessageID(message, "RequestQuit"))
        onRequestQuit(message);
    else
        Component::notify(subject, message);
}

//------------------------------------------------------------------------------------------
// Commands
//------------------------------------------------------------------------------------------

bool Application::getProperty(Variant& value, const CString& path) {
    if (std::strcmp(path.text(), "Configuration") == 0) {
        value = Registry::instance().asUnknown();
        return true;
    }
    return Component::getProperty(value, path);
}

// Four categories are accepted by name. Others are accepted as soon as there are children, and
// construct() adds two, so commands meant for them are not turned away here.
bool Application::checkCommandCategory(const CommandMsg& message) {
    for (const char* category : {"File", "Help", "Application", "Navigation"})
        if (message.category == CString(category))
            return true;
    return countChildren() > 0;
}

bool Application::interpretCommand(const CommandMsg& message) {
    // The table goes first. A handler that returns false, as the one for Back does, lets the base
    // class have the command.
    if (runCommandRecord(*this, commands, message))
        return true;
    return Component::interpretCommand(message);
}

bool Application::onQuitCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    // The desktop gets the command first, and the application quits by itself only if the desktop
    // did not handle it.
    if (!GetDesktop()->handleQuitCommand(asCommandHandler(), message.category, message.name))
        requestQuit();
    return true;
}

bool Application::onAboutCommand(const CommandMsg& message) {
    // The About dialog is a form of the skin, which the headless front-end does not show.
    if (!message.isCheckOnly())
        GetWindowManager()->openWindow("AboutApplication", true);
    return true;
}

bool Application::onHelpCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    if (message.name == CString("Context Help"))
        GetHelpManager()->showContextHelp(0);
    else if (message.name == CString("Contents"))
        GetHelpManager()->showHelpTopic("Contents");
    return true;
}

bool Application::onKeyboardShortcutsHelpCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    // With the command scheme page present the help topic is shown; otherwise the user gets a
    // generated listing.
    if (hasOptionPage("CommandSchemeOption")) {
        GetHelpManager()->showHelpTopic("Keyboard Shortcuts");
        return true;
    }
    // The listing of the editor's key commands, written into the content folder and opened.
    AutoPtr<ICommandEditor> editor = Tessaly::createCommandEditor();
    const FileType* html = GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kHtmlType);
    Url listing;
    if (!editor || !html || !GetSystem()->getLocation(listing, ISystem::kContentLocation))
        return true;
    // The content folder may not exist yet, and the listing could not be written without it.
    GetFileSystem()->createFolder(listing);
    // The file name is the title, a dot and the extension: a title of Keys with the extension html
    // gives Keys.html.
    String name = getKeyCommandListingTitle();
    name.appendASCII(".");
    name.append(html->extension);
    listing.descend(name, IUrl::kFile);
    // Done before the categories are fetched, so the editor is set up when the listing is made.
    editor->initialize();
    AutoPtr<IKeyCommandCategories> categories = adopt(editor->getCategories());
    Error error;
    // The listing is opened only if it was written. A failure ends up in the log as a warning, and
    // the command still counts as handled.
    if (exportKeyCommandListing(listing, categories.get(), &error))
        GetSystemShell()->openLocation(listing);
    else
        GetLogger()->report(LogRecord(error.message, LogRecord::kWarning));
    return true;
}

bool Application::onWebsiteCommand(const CommandMsg& message) {
    // Without an address there is nothing to open: the command is not available.
    if (website.isEmpty())
        return false;
    if (!message.isCheckOnly()) {
        Url location;
        location.setUrl(website, Url::kFile);
        GetSystemShell()->openLocation(location);
    }
    return true;
}

bool Application::onOpenSettingsFolderCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    Url folder;
    if (GetSystem()->getLocation(folder, ISystem::kAppsLocation))
        GetSystemShell()->openLocation(folder);
    return true;
}

bool Application::onOptionsCommand(const CommandMsg& message) {
    if (!message.isCheckOnly())
        runOptionsDialog(nullptr);
    return true;
}

bool Application::hasOptionPage(const char* name) const {
    // Looks through every list of the manager. Asking creates the manager if there is none yet.
    return UserOptionManager::instance().findOption(String::fromASCII(name)) != nullptr;
}

// Without a page the main list is shown. With one, the dialog opens on the list that holds it, and
// an unknown name gives false without showing anything.
bool Application::runOptionsDialog(const char* page) {
    UserOptionManager& manager = UserOptionManager::instance();
    if (!page) {
        manager.runDialog();
        return true;
    }
    UserOptionList* list = nullptr;
    IUserOption* option = manager.findOption(String::fromASCII(page), &list);
    if (!option)
        return false;
    manager.runDialog(list, option);
    return true;
}

// Lets option pages be reached as children of the application: UserOption.CommandEditorOption
// finds the page CommandEditorOption. The prefix alone is not enough, as the name must be longer.
// Names with no matching page go on to the ordinary children.
IObjectNode* Application::findChild(const String& name) const {
    const String prefix = String::fromASCII("UserOption.");
    if (name.length() > prefix.length() && name.subString(0, prefix.length()) == prefix) {
        const String page = name.subString(prefix.length());
        // Pages may come from lists of references and need not be UserOption objects. Only those
        // that are have an object node to return here.
        if (IUserOption* option = UserOptionManager::instance().findOption(page))
            if (auto* component = nativeCast<UserOption>(option))
                return component->asObjectNode();
    }
    return Component::findChild(name);
}

bool Application::onKeyboardShortcutsCommand(const CommandMsg& message) {
    if (hasOptionPage("CommandSchemeOption"))
        return false;  // left to the option page's handler, also when only asked
    if (message.isCheckOnly())
        return true;
    if (hasOptionPage("CommandEditorOption")) {
        runOptionsDialog("CommandEditorOption");
        return true;
    }
    // No editor means the editor is not available: nothing to run, nothing to save.
    AutoPtr<IUnknown> editor = adopt(createCommandEditor());
    (void)editor;
    return true;
}

IUnknown* Application::createCommandEditor() {
    // The reference passes to the caller, who must adopt or release it.
    return Tessaly::createCommandEditor().detach();
}

// Returns false for check-only queries and real commands alike, so Back is not available at this
// level.
bool Application::onNavigationBackCommand(const CommandMsg&) {
    return false;
}

IUnknown* Application::createMenuBar() {
    void* object = nullptr;
    // The instance arrives as a raw pointer carrying a reference, which adopt() takes over below.
    // detach() then passes that same reference to the caller.
    if (GetPlugInManager()->createInstance(kMenuBarBuilderClass, IMenuBarBuilder::iid, &object) != kResultOk ||
        !object)
        return nullptr;
    auto builder = adopt(static_cast<IMenuBarBuilder*>(object));
    // The application goes along as the menu extension, and the table lets the menu texts be
    // translated. The table may be null if none is installed.
    builder->build("menubar.xml", static_cast<IMenuExtension*>(this), getApplicationTranslationTable());
    return builder.detach();
}

tresult Application::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IApplication)
    QUORIX_QUERY_INTERFACE(iid, object, IMenuExtension)
    return Component::queryInterface(iid, object);
}

}  // namespace Tessaly
