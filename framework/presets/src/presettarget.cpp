/*
 * Chooses the handler for a preset target and works out the sub folder in which a preset lies. The
 * sub folder is what remains of the url's relative path once the file name and the class folder,
 * or the "User Presets" folder, are taken off.
 */
#include "quorix/presets/presettarget.h"

#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"

namespace Quorix {

namespace {

bool beginsWithText(const String& text, const String& prefix) {
    return text.length() >= prefix.length() && text.subString(0, prefix.length()).isIdentical(prefix);
}

}  // namespace

// Asks by mime type first, then checks for a collection target, and otherwise takes the default
// handler, so the result is not null even without a mediator.
IPresetHandler* getPresetHandlerFor(IPresetMediator* mediator) {
    if (mediator) {
        const String mimeType = mediator->getPresetMimeType();
        if (!mimeType.isEmpty())
            if (IPresetHandler* handler = PresetFileRegistry::instance()->findHandlerForMimeType(
                    MutableCString(mimeType, Encoding::kASCII)))
                return handler;
        if (queryInterfacePtr<IPresetCollectionTarget>(mediator))
            return &PresetCollectionHandler::instance();
    }
    return &DefaultPresetHandler::instance();
}

String getPresetSubFolder(IPresetHandler& handler, const IAttributeList* metaInfo, const IUrl& url,
                          IPresetFileRegistry* registry) {
    String relative;
    Url copy(url);
    // Works on the copy, which becomes a relative path on success. A url outside the preset
    // locations leaves relative empty, and the result is then empty too.
    if (isInPresetLocation(copy, metaInfo, registry)) {
        // The relative path is "./folders/name": the folders between.
        String path = copy.getPath();
        if (beginsWithText(path, String::fromASCII("./")))
            path = path.subString(2);
        const int32 last = path.indexOf(String::fromASCII("/"), 2);
        relative = last < 0 ? String() : path.subString(0, last);
    }
    String classFolder;
    // A handler without class folders of its own gets those of the default handler.
    if (!handler.getClassFolder(classFolder, const_cast<IAttributeList*>(metaInfo)))
        DefaultPresetHandler::instance().getClassFolder(classFolder, const_cast<IAttributeList*>(metaInfo));
    if (relative.isIdentical(classFolder))
        return String();
    // With relative "V/C/Pads/Soft" and class folder "V/C", rest is "/Pads/Soft", the slash is at
    // 0 and the result is "Pads/Soft".
    if (beginsWithText(relative, classFolder)) {
        const String rest = relative.subString(classFolder.length());
        const int32 slash = rest.indexOf(String::fromASCII("/"));
        return slash < 0 ? String() : rest.subString(slash + 1);
    }
    const String userPresets = String::fromASCII("User Presets/");
    if (beginsWithText(relative, userPresets))
        return relative.subString(userPresets.length());
    return relative;
}

}  // namespace Quorix
