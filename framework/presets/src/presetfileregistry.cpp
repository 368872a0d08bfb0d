/*
 * Holds the program's preset handlers in order, default first, and picks one by target, file type
 * or mime type. Handlers come in through addHandler, from start-up code or from initialize, which
 * creates those offered by plug-ins; dropHandlers lets them go. The registry observes its handlers
 * and passes their location changes to a callback. The functions at the end use it to find where a
 * preset is written and to turn a preset's url into a path relative to its location.
 */
#include "quorix/presets/presetfileregistry.h"

#include "quorix/component/runtimeenvironment.h"
#include "quorix/object/message.h"
#include "quorix/presets/presetmetainfo.h"

#include <mutex>

namespace Quorix {

namespace {

// The handler's file types, up to the first with neither extension nor mime type.
template <class Visit>
void forEachFileType(IPresetHandler& handler, Visit visit) {
    // There is no count to ask for, so a handler must answer an index past its last type with an
    // empty FileType. Otherwise the loop ends only when visit returns true.
    for (int32 index = 0;; ++index) {
        const FileType& type = handler.getFileTypeAt(index);
        if (type.extension.isEmpty() && type.mimeType.isEmpty())
            return;
        if (visit(type))
            return;
    }
}

void addFileTypes(std::vector<FileType>& list, IPresetHandler& handler) {
    forEachFileType(handler, [&](const FileType& type) {
        list.push_back(type);
        return false;
    });
}

// Doesn't own the registry: the runtime environment's root holds the reference, and the destructor
// clears this pointer.
IPresetFileRegistry* theRegistry = nullptr;
std::mutex registryLock;

}  // namespace

DEFINE_CLASS_ABSTRACT(PresetFileRegistry, Component)

PresetFileRegistry::PresetFileRegistry() : Component(String::fromASCII("PresetFileRegistry")) {}

PresetFileRegistry::~PresetFileRegistry() {
    dropHandlers();
    std::lock_guard<std::mutex> guard(registryLock);
    if (theRegistry == static_cast<IPresetFileRegistry*>(this))
        theRegistry = nullptr;
}

IPresetFileRegistry* PresetFileRegistry::instance() {
    std::lock_guard<std::mutex> guard(registryLock);
    if (!theRegistry) {
        auto registry = adopt(new PresetFileRegistry);
        // Taken before the move below, after which the local pointer can no longer be relied on.
        theRegistry = registry.get();
        RuntimeEnvironment::instance().addChild(std::move(registry));  // the root keeps it
    }
    return theRegistry;
}

tresult PresetFileRegistry::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetFileRegistry)
    return Component::queryInterface(iid, object);
}

void PresetFileRegistry::addHandler(IPresetHandler* handler, bool isDefault) {
    if (!handler)
        return;
    // Takes over the caller's reference without adding one, so a caller that wants to keep the
    // handler must pass an extra reference.
    auto held = AutoPtr<IPresetHandler>::adopt(handler);
    {
        std::unique_lock<std::shared_mutex> guard(lock);
        if (isDefault) {
            // The default goes to the front, where getDefaultHandler looks. The plain pointer
            // beside it lets collectFileTypes recognise it.
            handlers.insert(handlers.begin(), held);
            defaultHandler = handler;
        } else {
            handlers.push_back(held);
        }
    }
    // Done after the lock is released, so the handler's own code doesn't run while the registry is
    // locked.
    if (auto subject = queryInterfacePtr<ISubject>(handler))
        subject->addObserver(asObserver());
    // The system learns the handler's file types.
    forEachFileType(*handler, [](const FileType& type) {
        // The first type registered for an extension stays; a later handler with the same
        // extension doesn't replace it. Types without an extension are not registered.
        if (!type.extension.isEmpty() && !GetFileTypeRegistry()->findFileTypeByExtension(type.extension))
            GetFileTypeRegistry()->registerFileType(type);
        return false;
    });
}

int32 PresetFileRegistry::countHandlers() {
    return int32(handlers.size());
}

IPresetHandler* PresetFileRegistry::getHandler(int32 index) {
    // An index outside the list gives null. The pointer is borrowed: the registry keeps the
    // reference.
    return index >= 0 && index < countHandlers() ? handlers[size_t(index)].get() : nullptr;
}

IPresetHandler* PresetFileRegistry::findHandlerForTarget(IUnknown* target) {
    // Asks in list order, so the default handler comes first and the first one that accepts the
    // target is taken.
    for (const auto& handler : handlers)
        if (handler->canHandle(target))
            return handler.get();
    return nullptr;
}

IPresetHandler* PresetFileRegistry::findHandlerForUrl(const IUrl& url) {
    return findHandlerForFileType(url.getFileType());
}

IPresetHandler* PresetFileRegistry::findHandlerForFileType(const FileType& type) {
    if (type.extension.isEmpty() && type.mimeType.isEmpty())
        return nullptr;
    for (const auto& handler : handlers) {
        bool found = false;
        forEachFileType(*handler, [&](const FileType& own) {
            // The extension alone decides, with case ignored: "PRESET" finds the handler of
            // "preset". Returning found ends the visit at the first match.
            found = own.extension.compare(type.extension, StringFlags::kIgnoreCase) == 0;
            return found;
        });
        if (found)
            return handler.get();
    }
    return nullptr;
}

IPresetHandler* PresetFileRegistry::findHandlerForMimeType(const CString& mimeType) {
    // Refused early, because an empty text would match a file type that has an extension but no
    // mime type.
    if (mimeType.isEmpty())
        return nullptr;
    const String wanted = String::fromASCII(mimeType.text());
    for (const auto& handler : handlers) {
        bool found = false;
        forEachFileType(*handler, [&](const FileType& own) {
            found = own.mimeType.isIdentical(wanted);
            return found;
        });
        if (found)
            return handler.get();
    }
    return nullptr;
}

IPresetHandler* PresetFileRegistry::getDefaultHandler() {
    // Without a default this is the handler added first; with no handlers at all it is null.
    return handlers.empty() ? nullptr : handlers.front().get();
}

void PresetFileRegistry::collectFileTypes(std::vector<FileType>& list, IUnknown* target, uint32 flags) {
    // No target and no flags means no filter: the types of all handlers, in list order.
    if (!target && flags == 0) {
        for (const auto& handler : handlers)
            addFileTypes(list, *handler);
        return;
    }
    IPresetHandler* lastOne = nullptr;
    for (const auto& handler : handlers) {
        // A handler needs all the flags asked for, not just one: with flags 3, a handler that
        // answers 1 is passed over, as 1 & 3 is 1.
        if ((handler->getFlagsFor(target) & flags) != flags)
            continue;
        if (handler.get() == defaultHandler)
            lastOne = handler.get();
        else
            addFileTypes(list, *handler);
    }
    // The default's types go to the end of the list, and only when import or export was asked for.
    // With other flags they are left out.
    if (lastOne && (flags & (kPresetHandlerCanImport | kPresetHandlerCanExport)) != 0)
        addFileTypes(list, *lastOne);
}

// Called by both terminate and the destructor; the second call finds an empty list and does
// nothing.
void PresetFileRegistry::dropHandlers() {
    std::vector<AutoPtr<IPresetHandler>> taken;
    {
        std::unique_lock<std::shared_mutex> guard(lock);
        // The list is emptied under the lock, while the calls into the handlers follow without it.
        taken.swap(handlers);
        defaultHandler = nullptr;
    }
    for (auto& handler : taken) {
        if (auto subject = queryInterfacePtr<ISubject>(handler.get()))
            subject->removeObserver(asObserver());
        // A handler that is no native object is handed back to the plug-in manager. detach gives
        // up the reference, so AutoPtr doesn't release it a second time; native handlers are
        // released by AutoPtr.
        if (!nativeObjectCast(handler.get()))
            GetPlugInManager()->releaseInstance(handler.detach());
    }
}

void PresetFileRegistry::notify(ISubject* subject, const IMessage& message) {
    // Only a message from a preset handler counts, and only if a callback is set; anything else
    // goes on to Component.
    if (isMessageID(message, "LocationsChanged") && queryInterfacePtr<IPresetHandler>(subject) && locationsChanged) {
        locationsChanged();
        return;
    }
    Component::notify(subject, message);
}

tresult PresetFileRegistry::initialize(IUnknown* context) {
    // The flag is set before the search, so calling initialize again doesn't add the plug-ins'
    // handlers twice.
    if (!plugInHandlersAdded) {
        plugInHandlersAdded = true;
        std::vector<PlugInClassDescription> classes;
        GetPlugInManager()->collectClasses(classes, String::fromASCII("PresetFileHandler"));
        for (const PlugInClassDescription& plugIn : classes) {
            // A plug-in without a valid class ID is created by the interface's ID instead.
            const UID classID = plugIn.classID.isValid() ? plugIn.classID : IPresetHandler::iid;
            IPresetHandler* handler = nullptr;
            if (GetPlugInManager()->createInstance(classID, IPresetHandler::iid, reinterpret_cast<void**>(&handler)) ==
                    kResultOk &&
                handler)
                addHandler(handler, false);  // takes the instance's reference
        }
    }
    return Component::initialize(context);
}

tresult PresetFileRegistry::terminate() {
    dropHandlers();
    return Component::terminate();
}

bool getPresetWriteLocation(IUrl& out, const FileType& type, const IAttributeList* metaInfo) {
    IPresetFileRegistry* registry = PresetFileRegistry::instance();
    // The handler for the type goes first. If there is none, or it has no place to write, the
    // default handler is asked.
    if (IPresetHandler* handler = registry->findHandlerForFileType(type))
        if (handler->getWriteLocation(out, metaInfo))
            return true;
    IPresetHandler* fallback = registry->getDefaultHandler();
    return fallback && fallback->getWriteLocation(out, metaInfo);
}

bool appendPresetSubFolder(Url& url, const IAttributeList& metaInfo) {
    const String subFolder =
        PresetMetaInfo::getText(const_cast<IAttributeList&>(metaInfo), PresetMetaInfo::kPresetSubFolder);
    // The text comes with a preset's file: each of its names must be a plain one, so that the
    // url stays inside its folder.
    std::vector<String> names;
    int32 start = 0;
    // Runs one step past the end so that a last name without a closing "/" is taken too. Empty
    // names are skipped: "A//B/" gives "A" and "B".
    for (int32 i = 0; i <= subFolder.length(); ++i) {
        if (i < subFolder.length() && subFolder.at(i) != '/')
            continue;
        if (i > start) {
            names.push_back(subFolder.subString(start, i - start));
            if (!Url::isPlainName(names.back()))
                return false;
        }
        start = i + 1;
    }
    // Reached only when all names have passed, so a refused text leaves the url unchanged. An
    // empty text adds nothing and returns true.
    for (const String& name : names)
        url.descendChecked(name, IUrl::kFolder);
    return true;
}

bool isInPresetLocation(Url& url, const IAttributeList* metaInfo, IPresetFileRegistry* registry) {
    if (!registry)
        registry = PresetFileRegistry::instance();
    for (int32 h = 0; h < registry->countHandlers(); ++h) {
        IPresetHandler* handler = registry->getHandler(h);
        Url location;
        // Counts upwards until the handler returns false. With metaInfo the location can already
        // include the class folders, and the path is then relative to those.
        for (int32 index = 0; handler->getReadLocation(location, metaInfo, index); ++index) {
            // makeRelative changes its url, so it works on a copy; the caller's url is replaced
            // only on a match and keeps its value when the function returns false.
            Url candidate(url);
            if (location.contains(candidate) && candidate.makeRelative(location)) {
                url = candidate;
                return true;
            }
        }
    }
    // The user presets shipped in the deployment folder.
    Url shipped;
    if (!GetSystem()->getLocation(shipped, ISystem::kDeploymentLocation))
        return false;
    shipped.descend(String::fromASCII("Presets"), IUrl::kFolder);
    // Tried last and without class folders, so a match gives the path below "User Presets".
    shipped.descend(String::fromASCII("User Presets"), IUrl::kFolder);
    Url candidate(url);
    if (shipped.contains(candidate) && candidate.makeRelative(shipped)) {
        url = candidate;
        return true;
    }
    return false;
}

}  // namespace Quorix
