/*
 * Moves presets into and out of a preset component by drag and drop. For an incoming drag,
 * preparePresetDrop builds a class filter from the component and a drag handler that collects
 * matching presets, from preset objects, files or folders, along with the text and icon lines for
 * the drag image; dropping hands the collected items to the component. For an outgoing one, a file
 * promise wraps a preset mediator and writes its preset into a folder only when writeTo is called.
 * Such promises are made by a converter that is registered with ObjectConverter at startup and
 * removed at shutdown, so makePresetFilePromise yields one only in between.
 */
#include "quorix/presets/ui/presetdragdrop.h"

#include "quorix/object/localized.h"
#include "quorix/object/startup.h"
#include "quorix/presets/pluginfo/pluginclass.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/store/presetwriting.h"
#include "quorix/storage/objectconverter.h"
#include "quorix/storage/packageinfo.h"

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("Presets")
LOCALIZED_TEXT(kLoadPresetDragText, "Load Preset")
LOCALIZED_TEXT(kPresetDragText, "Preset:")
LOCALIZED_TEXT(kClickDragText, "Click+Drag Preset")
END_TRANSLATION_SCOPE

namespace {

bool sameExtension(const String& a, const String& b) {
    return a.compare(b, StringFlags::kIgnoreCase) == 0;
}

// The handler that writes the mediator's presets: its mime type's, else the default one.
IPresetHandler* handlerForMediator(IPresetMediator& mediator, IPresetFileRegistry& registry) {
    const String type = mediator.getPresetMimeType();
    if (!type.isEmpty())
        if (IPresetHandler* handler = registry.findHandlerForMimeType(MutableCString(type, Encoding::kASCII)))
            return handler;
    // Also reached when the mime type is set but no handler is found for it. The built-in instance
    // is the last resort, so the result is never null and callers use it unchecked.
    if (IPresetHandler* handler = registry.getDefaultHandler())
        return handler;
    return &DefaultPresetHandler::instance();
}

}  // namespace

//------------------------------------------------------------------------------------------
// PresetClassFilter
//------------------------------------------------------------------------------------------

PresetClassFilter::PresetClassFilter(PresetComponent& component) {
    auto meta = adopt(component.newMetaInfo());
    // An invalid class ID is the marker matches() reads as "compare by category only".
    if (!PresetMetaInfo::getClassID(*meta, classId))
        classId = UID();
    category = PresetMetaInfo::getCategory(*meta);
    subCategory = PresetMetaInfo::getSubCategory(*meta);
}

// Compares with decreasing strictness: class ID against class ID if both sides have one, category
// plus subcategory if only the filter has one, category alone if the filter has none. An object
// that is no preset, or has no meta info, never matches.
bool PresetClassFilter::matches(IUnknown* object) const {
    auto preset = queryInterfacePtr<IPreset>(object);
    IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
    if (!meta)
        return false;
    if (!classId.isValid())
        return PresetMetaInfo::getCategory(*meta).isIdentical(category);
    UID presetClass;
    // A preset that carries a class ID is decided here; equal categories can't rescue a different
    // ID.
    if (PresetMetaInfo::getClassID(*meta, presetClass))
        return presetClass == classId;
    return PresetMetaInfo::getCategory(*meta).isIdentical(category) &&
           PresetMetaInfo::getSubCategory(*meta).isIdentical(subCategory);
}

//------------------------------------------------------------------------------------------
// PresetDragHandler
//------------------------------------------------------------------------------------------

PresetDragHandler::PresetDragHandler(PresetComponent* component, const PresetSystem& given)
    : component(component), system(component ? component->getPresetSystem() : given) {}

tresult PresetDragHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDragHandler)
    return Object::queryInterface(iid, object);
}

// Both lists grow together, so an index names the same line in each; a line without an icon stores
// a null entry to keep them aligned.
void PresetDragHandler::addSpriteLine(IImage* icon, const String& label) {
    spriteLines.push_back(label);
    spriteIcons.push_back(share(icon));
}

// Returns false if no object gave an acceptable preset, even though the title line has been added
// by then. The title bypasses lineCount, so it doesn't use up one of the kMaxSpriteLines labels.
bool PresetDragHandler::prepare(const std::vector<AutoPtr<IUnknown>>& data, PresetClassFilter* classFilter,
                                const String& title) {
    if (!title.isEmpty())
        addSpriteLine(nullptr, title);
    filter = classFilter;
    preparing = true;
    for (const auto& object : data)
        prepareObject(object.get());
    // The filter is borrowed for this call only; clearing it keeps the handler from pointing at an
    // object the caller may release afterwards.
    filter = nullptr;
    preparing = false;
    return !items.empty();
}

void PresetDragHandler::prepareObject(IUnknown* object) {
    if (auto preset = prepareItem(object)) {
        // Keeps the preset prepareItem returned, which can be a different object from the one
        // passed in if another handler reopened the file.
        items.push_back(share<IUnknown>(preset.get()));
        return;
    }
    // A dropped file or folder: its presets (at most kMaxFolderFiles of a folder).
    auto url = queryInterfacePtr<IUrl>(object);
    if (!url)
        return;
    PresetManager& manager = system.getManager();
    if (url->getType() != IUrl::kFolder) {
        if (auto preset = adopt(manager.openPreset(*url)))
            if (auto item = prepareItem(preset.get()))
                items.push_back(share<IUnknown>(item.get()));
        return;
    }
    auto entries = adopt(GetFileSystem()->newIterator(*url, IFileSystem::kFiles));
    Url entry;
    // The limit counts entries tried, not presets accepted: files that don't open or match use it
    // up too.
    for (int32 count = 0; entries && count < kMaxFolderFiles && entries->next(entry); ++count)
        if (auto preset = adopt(manager.openPreset(entry)))
            if (auto item = prepareItem(preset.get()))
                items.push_back(share<IUnknown>(item.get()));
}

// Returns the preset to drop, or null if it is rejected, and adds its sprite line on success.
// Without a filter every preset passes.
AutoPtr<IPreset> PresetDragHandler::prepareItem(IUnknown* object) {
    AutoPtr<IPreset> preset = queryInterfacePtr<IPreset>(object);
    if (!preset)
        return {};
    if (filter && !filter->matches(preset.get())) {
        // Another handler may open the same file as a preset of the class; never the first one.
        Url url;
        // The URL must be read before the preset is released. A preset without one can't be
        // reopened, so it is rejected.
        const bool hasUrl = preset->getUrl(url);
        // Null now means "no match yet": it keeps the search loop running and marks failure after
        // it.
        preset = nullptr;
        if (!hasUrl)
            return {};
        String extension;
        url.getExtension(extension);
        IPresetFileRegistry& registry = system.getRegistry();
        for (int32 i = 1; i < registry.countHandlers() && !preset; ++i) {
            IPresetHandler* handler = registry.getHandler(i);
            if (!handler)
                continue;
            for (int32 t = 0;; ++t) {
                const FileType& type = handler->getFileTypeAt(t);
                // An entry with neither extension nor mime type ends a handler's type list.
                if (type.extension.isEmpty() && type.mimeType.isEmpty())
                    break;
                if (!sameExtension(type.extension, extension))
                    continue;
                auto opened = adopt(handler->openPreset(url, nullptr));
                if (opened && filter->matches(opened.get())) {
                    preset = opened;
                    // Leaves the type loop; the outer loop then stops because preset is set, so
                    // the first matching handler wins.
                    break;
                }
            }
        }
        if (!preset)
            return {};
    }

    // Builds the label from class name and preset name: "Reverb" and "Hall" give "Reverb: Hall",
    // two equal names appear once, and without a class name the preset name stands alone with no
    // icon.
    String label;
    IImage* icon = nullptr;
    if (IAttributeList* meta = preset->getMetaInfo()) {
        const String className = PresetMetaInfo::getClassName(*meta);
        if (!className.isEmpty()) {
            label = className;
            icon = PlugInCategory(PresetMetaInfo::getCategory(*meta), PresetMetaInfo::getSubCategory(*meta), String())
                       .getIcon();
        }
    }
    const String& name = preset->getName();
    if (label.isEmpty()) {
        label = name;
    } else if (!name.isEmpty() && !name.isIdentical(label)) {
        label.appendASCII(": ");
        label.append(name);
    }
    // Only the drawn lines are limited, not the items dropped. With a limit of 3, five presets
    // give three labels and one "..."; lineCount keeps rising past the limit so that the dots are
    // added just once.
    if (lineCount < kMaxSpriteLines)
        addSpriteLine(icon, label);
    else if (lineCount == kMaxSpriteLines)
        addSpriteLine(nullptr, String::fromASCII("..."));
    ++lineCount;
    return preset;
}

// Sets the session result afresh on each enter and over event, and returns true even with nothing
// to drop; the refusal is expressed by kDropNone.
bool PresetDragHandler::dragEnter(DragEvent& event) {
    if (auto session = getDragSession(event))
        session->setResult(items.empty() ? int32(IDragSession::kDropNone) : dropResult);
    return true;
}

bool PresetDragHandler::dragOver(DragEvent& event) {
    return dragEnter(event);
}

bool PresetDragHandler::drop(DragEvent& event) {
    auto session = getDragSession(event);
    // A result of kDropNone in the session blocks the insertion; without a session the drop goes
    // ahead.
    if (component && (!session || session->getResult() != IDragSession::kDropNone))
        component->insertData(items);
    return true;
}

// Returns null if nothing in the data suits the component.
AutoPtr<PresetDragHandler> preparePresetDrop(PresetComponent& component, const std::vector<AutoPtr<IUnknown>>& data,
                                             IDragSession* session) {
    String title = kLoadPresetDragText.getText();
    int32 result = 2;
    // The session's context is this same component, so the drag began here and gets its own title
    // and result.
    if (session && isSameObject(session->getContext(), component.asUnknown())) {
        title = kPresetDragText.getText();
        result = 0;
    }
    auto filter = adopt(new PresetClassFilter(component));
    auto handler = adopt(new PresetDragHandler(&component));
    handler->setDropResult(result);
    if (!handler->prepare(data, filter.get(), title))
        return {};
    // Set only after prepare() succeeded, so data without a suitable preset leaves the session's
    // result as it was.
    if (session)
        session->setResult(result);
    return handler;
}

//------------------------------------------------------------------------------------------
// PresetFilePromise
//------------------------------------------------------------------------------------------

PresetFilePromise::PresetFilePromise(IPresetMediator* mediator, const PresetSystem& system)
    : mediator(share(mediator)), system(system) {}

tresult PresetFilePromise::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetFilePromise)
    return Object::queryInterface(iid, object);
}

bool PresetFilePromise::getFileName(String& name) {
    if (!mediator)
        return false;
    name = mediator->getDefaultPresetName(true);
    return true;
}

bool PresetFilePromise::getFileType(FileType& type) {
    if (!mediator)
        return false;
    type = handlerForMediator(*mediator, system.getRegistry())->getFileType();
    return true;
}

// Writes the preset into an existing folder and sets written only on success, so after a false
// return the caller must not read a file location from it.
bool PresetFilePromise::writeTo(const IUrl& folder, IUrl& written) {
    if (!mediator || folder.getType() != IUrl::kFolder || !GetFileSystem()->fileExists(folder))
        return false;
    IPresetHandler* handler = handlerForMediator(*mediator, system.getRegistry());
    String name;
    getFileName(name);
    // The name is cleaned before the extension is added, so the emptiness test below sees the bare
    // name: an empty one becomes "Preset" plus the extension.
    GetFileUtilities()->makeValidFileName(name);
    if (name.isEmpty())
        name = String::fromASCII("Preset");
    const FileType& type = handler->getFileType();
    if (!type.extension.isEmpty()) {
        name.appendASCII(".");
        name.append(type.extension);
    }
    Url url(folder);
    if (!url.descendChecked(name, IUrl::kFile))
        return false;
    if (GetFileSystem()->fileExists(url))
        url.makeUnique(true);
    // Checked again because makeUnique may not have found a free name.
    if (GetFileSystem()->fileExists(url))
        return false;  // never over an existing file
    auto meta = adopt(new PackageInfo);
    mediator->getPresetMetaInfo(*meta->asAttributeList());
    if (!writePreset(system.getManager(), url, meta->asAttributeList(), *handler, *mediator, 2))
        return false;
    written.assign(url);
    return true;
}

namespace {

// Turns an object that is (or converts to) a mediator with a target into a file promise.
class PresetFromMediator : public Object, public IObjectConverter {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    static AutoPtr<IPresetMediator> mediatorOf(IUnknown* object) {
        // Used by both canConvert and convert, so they agree on what qualifies: a mediator without
        // a target counts as none.
        AutoPtr<IPresetMediator> mediator = queryInterfacePtr<IPresetMediator>(object);
        return mediator && mediator->getPresetTarget() ? mediator : AutoPtr<IPresetMediator>();
    }
    bool canConvert(IUnknown* object, const UID& iid) override {
        return iid == IPresetFilePromise::iid && mediatorOf(object);
    }
    IUnknown* convert(IUnknown* object, const UID& iid) override {
        auto mediator = iid == IPresetFilePromise::iid ? mediatorOf(object) : AutoPtr<IPresetMediator>();
        if (!mediator)
            return nullptr;
        auto promise = adopt(new PresetFilePromise(mediator.get()));
        // Detaching passes the reference to the caller. The cast matters as well:
        // makePresetFilePromise casts the returned IUnknown straight back to IPresetFilePromise.
        return static_cast<IPresetFilePromise*>(promise.detach());
    }
};

AutoPtr<PresetFromMediator> thePresetConverter;

bool startPresetComponent() {
    thePresetConverter = adopt(new PresetFromMediator);
    ObjectConverter::instance().addConverter(thePresetConverter.get());
    return true;
}

void stopPresetComponent() {
    // Unregisters the converter before dropping the reference held here; the test covers a stop
    // without a completed start.
    if (thePresetConverter)
        ObjectConverter::instance().removeConverter(thePresetConverter.get());
    thePresetConverter = nullptr;
}

Initializer presetComponentInit(startPresetComponent, "PresetComponent", 100);
Terminator presetComponentTerm(stopPresetComponent, 100);

}  // namespace

AutoPtr<IPresetFilePromise> makePresetFilePromise(IUnknown* mediatorObject) {
    IUnknown* made = ObjectConverter::instance().convert(mediatorObject, IPresetFilePromise::iid);
    // Takes over the reference convert() detached; adopting avoids an extra retain that would leak
    // the promise.
    return made ? adopt(static_cast<IPresetFilePromise*>(made)) : AutoPtr<IPresetFilePromise>();
}

}  // namespace Quorix
