// The runtime environment: the root of the component tree, its start-up hook, the host
// application's description, object Urls and the application's theme.
#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/gui.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/module.h"
#include "quorix/object/startup.h"

#include <mutex>

namespace Quorix {

// Owns the single root of the component tree and ties its life to program start and stop. The root
// is created on first use, initialised by the start hook with itself as context, and taken down by
// the stop hook. It also describes the host application, and title, version and application id
// feed the info, the generator text and object Urls. Loading a theme makes it the one that every
// Component returns from getTheme.
DEFINE_CLASS_STATIC(RuntimeEnvironment, Component, nullptr, nullptr)

namespace {

// The root exists before the program's own start-up code.
const bool rootBuilt = (RuntimeEnvironment::instance(), true);

Initializer runtimeStart(RuntimeEnvironment::startRuntime, "Runtime", 900);
Terminator runtimeStop(RuntimeEnvironment::stopRuntime, 900);

// A location that is set and exists.
bool exists(const IUrl& location) {
    // An empty location is rejected before the file system is asked.
    return !location.isEmpty() && GetFileSystem()->fileExists(location);
}

}  // namespace

// A function-local static is built on the first call, so other static initialisers may use the
// root whatever order they run in.
RuntimeEnvironment& RuntimeEnvironment::instance() {
    static RuntimeEnvironment root;
    return root;
}

RuntimeEnvironment::RuntimeEnvironment() : Component(String::fromASCII("root")) {}

// Members of the base class are destroyed after this body, so the children leave while the root is
// still whole.
RuntimeEnvironment::~RuntimeEnvironment() {
    removeAllChildren();
}

tresult RuntimeEnvironment::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IHostApplication)
    return Component::queryInterface(iid, object);
}

void RuntimeEnvironment::getInfo(HostAppInfo& info) {
    info.applicationId = String::fromASCII(applicationId.text());
    info.title = title.isEmpty() ? getName() : title;
    info.version = version;
    info.company = company;
}

// Looks the host up by name in the object table rather than using the root directly. When none is
// found, info is left untouched.
bool RuntimeEnvironment::getHostAppInfo(HostAppInfo& info) {
    auto host = queryInterfacePtr<IHostApplication>(GetObjectTable()->getObjectByName("hostapp"));
    if (!host)
        return false;
    host->getInfo(info);
    return true;
}

const String& RuntimeEnvironment::getGenerator() {
    static std::mutex lock;
    static String generator;
    std::lock_guard<std::mutex> guard(lock);
    // Built once: title "Studio" with version "2.1" gives "Studio/2.1", and later changes to
    // either do not show. The text always holds a "/", so it is never rebuilt, and the returned
    // reference can be read after the lock is gone.
    if (generator.isEmpty()) {
        String text = title.isEmpty() ? getName() : title;
        text.appendASCII("/");
        text.append(version);
        generator = text;
    }
    return generator;
}

Url& RuntimeEnvironment::makeObjectUrl(Url& url, const String& objectPath) const {
    url.setProtocol(String::fromASCII("object"));
    url.setHostName(String::fromASCII(applicationId.text()));
    url.setPath(objectPath, IUrl::kKeep);
    return url;
}

// Tries the given location, a folder beside the executable, a file there, and last the built-in
// default. For an executable "Studio.exe" and extension "theme", both middle steps look for
// "Studio.theme". If the executable's path is unknown they are skipped.
bool RuntimeEnvironment::loadTheme(const IUrl& location) {
    IThemeManager* themes = GetThemeManager();
    const FileType& themeType = themes->getThemeFileType();
    Url themeLocation;
    bool found = exists(location);
    if (found)
        themeLocation.assign(location);

    Url executable;
    IExecutableImage* image = GetExecutableLoader()->getImage(getModuleReference());
    const bool known = image && image->getPath(executable);
    if (!found && known) {
        // A folder beside the executable: its name without extension, the theme extension.
        String name;
        executable.getName(name, false);
        name.appendASCII(".");
        name.append(themeType.extension);
        themeLocation.assign(executable);
        themeLocation.ascend();
        themeLocation.descend(name, IUrl::kFolder);
        found = exists(themeLocation);
    }
    if (!found && known) {
        // A file: the executable's path with the theme extension.
        themeLocation.assign(executable);
        themeLocation.setFileType(themeType, true);
        found = exists(themeLocation);
    }
    if (!found) {
        ResourceUrl builtIn(String::fromASCII("default"));
        builtIn.setFileType(themeType, true);
        themeLocation.assign(builtIn);
    }

    ITheme* theme = nullptr;
    const tresult result = themes->loadTheme(theme, themeLocation, applicationId.text(),
                                             getApplicationTranslationTable(), getModuleReference());
    // The process-wide theme, kept to the end (the holder itself is never destroyed).
    static AutoPtr<ITheme>& current = *new AutoPtr<ITheme>;
    // Adopting the new theme lets go of the previous one, to which the bare pointer in Component
    // still refers until the next line. Nothing that calls getTheme may come between the two.
    current = adopt(theme);
    Component::setApplicationTheme(theme);
    return result == kResultOk;
}

// The root has no parent to supply a context, so it passes itself, and its children receive it as
// theirs.
bool RuntimeEnvironment::startRuntime() {
    RuntimeEnvironment& root = instance();
    return root.initialize(root.asComponent()) == kResultOk;
}

// Children are terminated first, then observers hear that the root is going while the tree is
// still in place, and only then are the children removed.
void RuntimeEnvironment::stopRuntime() {
    RuntimeEnvironment& root = instance();
    root.terminate();
    Message destroyed(Signals::kDestroyed);
    GetSignalHandler()->signal(root.asSubject(), destroyed);
    if (root.countChildren() > 0)
        root.removeAllChildren();
}

}  // namespace Quorix
