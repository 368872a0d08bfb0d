// The application object of Tessaly Remote.
#include "tessaly/app/morvaneapp.h"
#include "tessaly/app/services.h"
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/useroption.h"
#include "tessaly/webservice/webservice.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/devicetabs/tabselectorview.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/configuration.h"
#include "quorix/gui/eventloop.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/startup.h"
#include "quorix/storage/settings.h"
#include "quorix/protocol/network.h"

#include <sys/utsname.h>

namespace Tessaly {

DEFINE_CLASS(MorvaneApp, Application)

const UID MorvaneApp::kDAWClientClassId = DAWClientComponent::kClassID;

// The order of the start-up.
const MorvaneApp::Step MorvaneApp::startupSteps[] = {
    {"application", &MorvaneApp::startApplication},
    {"theme", &MorvaneApp::loadApplicationTheme},
    {"web service v1", &MorvaneApp::createWebAPIV1Client},
    {"web service v2", &MorvaneApp::createWebAPIV2Client},
    {"network", &MorvaneApp::startNetwork},
    {"host list", &MorvaneApp::startHostList},
    {"demo host", &MorvaneApp::startDemoHost},
    {"host aliases", &MorvaneApp::addHostAliases},
    {"colour scheme option", &MorvaneApp::addColorSchemeOption},
    {"luminance option", &MorvaneApp::addLuminanceOption},
    {"languages", &MorvaneApp::scanLanguagePacks},
    {"locale option", &MorvaneApp::addLocaleOption},
    {"framework options", &MorvaneApp::addFrameworkOptions},
    {"workspace", &MorvaneApp::openWorkspace},
    {"plug-ins", &MorvaneApp::scanProgramPlugIns},
    {"services", &MorvaneApp::startServices},
    {"run mode", &MorvaneApp::enterRunMode},
    {nullptr, nullptr}};

const MorvaneApp::Step MorvaneApp::shutdownSteps[] = {
    {"demo host", &MorvaneApp::stopDemoHost},
    {"host aliases", &MorvaneApp::removeHostAliases},
    {"host list", &MorvaneApp::stopHostList},
    {"services", &MorvaneApp::stopServices},
    {"run mode", &MorvaneApp::leaveRunMode},
    {"application", &MorvaneApp::shutdownApplication},
    {nullptr, nullptr}};

namespace {
const char* const kVersion = "1.7.0.92811";
const char* const kTutorial = "Tutorial";

// "x64" for x86_64, else the machine's own name ("aarch64").
String machineName() {
    utsname system{};
    if (::uname(&system) != 0)
        return String::fromASCII("unknown");
    if (std::string(system.machine) == "x86_64")
        return String::fromASCII("x64");
    return String::fromASCII(system.machine);
}

void logError(const String& text) {
    GetLogger()->report(LogRecord(text, LogRecord::kError));
}
}  // namespace

MorvaneApp::MorvaneApp()
    : Application("morvane", String::fromASCII("Veltrona"), String::fromASCII("Tessaly Remote"),
                  "com.veltrona.tessalyremote", String::fromASCII(kVersion)) {
    setVersionInfo(makeVersionLine(String::fromASCII(kVersion), __DATE__), String());
    loadLicenseText(Url());
}

String MorvaneApp::makeVersionLine(const String& version, const char* buildDate) {
    String line = String::fromASCII("Tessaly Remote ");
    line.append(version).appendASCII(" Linux ").append(machineName());
    line.appendASCII(" (Built on ").appendASCII(buildDate).appendASCII(")");
    return line;
}

// The application's class factory with "DAW Client", handed to the plug-in manager by the
// global set-up and withdrawn by the terminator below.
AutoPtr<ClassFactory> MorvaneApp::classFactory;

namespace {
void withdrawClassFactory() {
    if (AutoPtr<ClassFactory> factory = std::move(MorvaneApp::classFactory)) {
        GetPlugInManager()->unregisterFactory(static_cast<IClassFactory*>(factory.get()));
        if (ClassFactory::getApplicationFactory() == factory.get())
            ClassFactory::setApplicationFactory(nullptr);
    }
}
Terminator classFactoryTerminator(withdrawClassFactory, 800);
}  // namespace

void MorvaneApp::globalSetup() {
    auto application = adopt(new MorvaneApp);  // the runtime environment keeps its own reference
    AutoPtr<ClassFactory> factory = share(ClassFactory::getApplicationFactory());
    if (!factory) {
        factory = adopt(new ClassFactory);
        ClassFactory::setApplicationFactory(factory.get());
    }
    const bool registered = DAWClientComponent::registerClass(*factory);
    if (classFactory.get() != factory.get()) {
        withdrawClassFactory();
        classFactory = std::move(factory);
        if (registered)
            GetPlugInManager()->registerFactory(static_cast<IClassFactory*>(classFactory.get()));
    }
    setDefaultSliderMode();  // the mode the options show: "Jump"
}

MorvaneApp::~MorvaneApp() = default;

bool MorvaneApp::runSteps(const Step* steps) {
    for (const Step* step = steps; step->name; step++) {
        if (stepListener)
            stepListener(step->name);
        if (!(this->*step->run)())
            return false;
    }
    return true;
}

bool MorvaneApp::startup() {
    return runSteps(startupSteps);
}

bool MorvaneApp::shutdown() {
    return runSteps(shutdownSteps);
}

//------------------------------------------------------------------------------------------
// Start-up steps
//------------------------------------------------------------------------------------------

bool MorvaneApp::startApplication() {
    return Application::startup();
}

bool MorvaneApp::loadApplicationTheme() {
    if (RuntimeEnvironment::instance().loadTheme(Url()))
        return true;
    GetAlertService()->showAlert(LocalizedString("Application", "Failed to load Application Theme!").getText(),
                                 IAlertService::kError);
    return false;
}

// A client without an address has logged why; the program runs without its service.
bool MorvaneApp::createWebAPIV1Client() {
    WebAPIV1Server::instance().configure();
    return true;
}

bool MorvaneApp::createWebAPIV2Client() {
    Server::instance().configure();
    return true;
}

bool MorvaneApp::startNetwork() {
    const Nembra::tresult result = getNetworkServices().network->start(0, 0, 1);
    if (result != Nembra::kResultOk)
        logError(String::fromASCII("The device network does not start (").appendIntValue(result).appendASCII(")"));
    return true;  // without the network no host is found; the program still runs
}

bool MorvaneApp::startHostList() {
    hostList = share(DAWNetworkManager::getInstance());
    if (!hostList) {
        hostList = adopt(new DAWNetworkManager);
        RuntimeEnvironment::instance().addChild(share(hostList.get()));  // the root's reference
        ownHostList = true;
    }
    hostList->setDAWClassId(kDAWClientClassId);
    registerTabSelectorView();
    if (hostList->startDiscovery())
        GetLogger()->report(LogRecord(String::fromASCII("Looking for hosts"), LogRecord::kInformation));
    else
        logError(String::fromASCII("The host list cannot look for hosts"));
    hostList->addObserver(asObserver());
    return true;
}

// The built-in demo host, published to this program only; its tree is built when it is opened
// (the start page does not wait for it). A failed publication leaves it silent; the program
// runs on.
bool MorvaneApp::startDemoHost() {
    demoHost = adopt(new DAWDemoComponent(DAWDemoComponent::TreeBuild::kOnFirstClient));
    demoHost->initialize(nullptr);
    if (hostList)
        hostList->setDemoExpected(true);  // "openDemo" before it is listed opens it once listed
    return true;
}

bool MorvaneApp::addHostAliases() {
    luminanceModes = adopt(new LuminanceModes(getParameters()));
    return true;
}

bool MorvaneApp::addColorSchemeOption() {
    // The options need the GUI library's colour schemes: without them the start-up ends.
    String error;
    colors = share(addColorSchemePage(createColorSchemes().get(), error));
    if (!colors) {
        logError(error);
        return false;
    }
    return true;
}

bool MorvaneApp::addLuminanceOption() {
    return luminanceModes->attach(*colors);
}

bool MorvaneApp::scanLanguagePacks() {
    scanLanguages(Url());  // no packs: English only
    return true;
}

bool MorvaneApp::addLocaleOption() {
    addLocalePage();
    addCommandPages();  // the keyboard mapping pages follow the language page
    return true;
}

// The framework's pages, for the options that the console lists.
bool MorvaneApp::addFrameworkOptions() {
    addFrameworkPages();
    return true;
}

bool MorvaneApp::openWorkspace() {
    GetWindowManager()->openWorkspace(true);
    return true;
}

bool MorvaneApp::scanProgramPlugIns() {
    scanPlugIns(Url());  // no plug-ins: the program as it is
    return true;
}

bool MorvaneApp::startServices() {
    ServiceManager::instance().startServices();
    return true;
}

bool MorvaneApp::enterRunMode() {
    GetGUI()->setMode(1);
    return true;
}

//------------------------------------------------------------------------------------------
// Shut-down steps
//------------------------------------------------------------------------------------------

bool MorvaneApp::stopDemoHost() {
    if (hostList)
        hostList->setDemoExpected(false);
    if (demoHost) {
        demoHost->terminate();
        demoHost = nullptr;
    }
    return true;
}

bool MorvaneApp::removeHostAliases() {
    luminanceModes = nullptr;  // stops observing the aliases and takes its parameters out
    return true;
}

bool MorvaneApp::stopHostList() {
    if (hostList) {
        hostList->removeObserver(asObserver());
        hostList->stopDiscovery();
        // A list this application made goes with it; the next start makes a new one.
        if (ownHostList && RuntimeEnvironment::instance().removeChild(hostList.get()))
            AutoPtr<DAWNetworkManager> rootReference = adopt(hostList.get());  // handed back by the root
        ownHostList = false;
        hostList = nullptr;
    }
    return true;
}

bool MorvaneApp::stopServices() {
    ServiceManager::instance().stopServices();
    return true;
}

bool MorvaneApp::leaveRunMode() {
    GetGUI()->setMode(0);
    return true;
}

bool MorvaneApp::shutdownApplication() {
    GetWindowManager()->closeAll();
    colors = nullptr;
    UserOptionManager::shutdown();
    return Application::shutdown();
}

//------------------------------------------------------------------------------------------
// Running
//------------------------------------------------------------------------------------------

void MorvaneApp::onUIInitialized() {
    Application::onUIInitialized();
    Attributes* tutorial = Settings::getUserSettings().getAttributes(String::fromASCII(kTutorial));
    if (!tutorial)
        return;
    Variant shown;
    if (tutorial->getAttribute(shown, "shown") && shown.asLargeInt() != 0)
        return;
    // A window record only: the program has no tutorial to show, and says nothing of one.
    GetWindowManager()->openWindow(kTutorial, true);
    tutorial->setAttribute("shown", Variant(int64(1)));
}

bool MorvaneApp::onNavigationBackCommand(const CommandMsg& message) {
    IWindowManager* windows = GetWindowManager();
    if (!windows->isWindowOpen(kTutorial))
        return false;
    if (!message.isCheckOnly())
        windows->closeWindow(kTutorial);
    return true;
}

bool MorvaneApp::paramChanged(IParameter* param) {
    if (luminanceModes)
        luminanceModes->paramChanged(param);
    return false;
}

void MorvaneApp::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "activeDAWItemChanged")) {
        const Variant& item = message.getArg(0);
        followHost(item.isObject() ? item.objectValue() : nullptr);
        return;
    }
    Application::notify(subject, message);
}

// The client of the active host: its "options" give the host's colours to follow (version
// level 2 and above), its "mixer" takes the macro-control tag of level 3.
void MorvaneApp::followHost(IUnknown* activeItem) {
    auto* item = nativeCast<DAWNetworkItem>(activeItem);
    Component* client = item ? nativeCast<Component>(item->getPanel()) : nullptr;
    Component* options = client ? client->findChildComponent(String::fromASCII("options")) : nullptr;
    const int32 level = item ? item->getHostVersionLevel() : 0;
    IParameter* host[3] = {};
    if (options && level > 1)
        for (int32 i = 0; i < 3; i++)
            host[i] = options->getParameters().getParameterByTag(2 + i);
    if (luminanceModes)
        luminanceModes->setHostParameters(host[0], host[1], host[2]);  // applies the mode
    if (client && level > 2)
        if (Component* mixer = client->findChildComponent(String::fromASCII("mixer")))
            mixer->setProperty("macroControlTag", Variant(int64(kHostMacroControlTag)));
}

}  // namespace Tessaly
