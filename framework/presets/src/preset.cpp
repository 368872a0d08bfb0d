/*
 * Provides the common base for presets and their handlers, and a preset whose content fills one
 * file. The base holds name and data, and reconciles the name with the document title in the
 * attributes that getMetaInfo supplies. SimplePreset builds those attributes on demand from its
 * own fields, loads a target straight from its file and saves through a temporary neighbour. The
 * last part ties shared instances to the class registry, so that their slots are emptied when the
 * registry lets them go.
 */
#include "quorix/presets/preset.h"

#include "quorix/object/classregistry.h"

#include "quorix/istream.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

#include <unistd.h>

namespace Quorix {

//------------------------------------------------------------------------------------------
// Preset
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Preset, Object)

tresult Preset::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPreset)
    return Object::queryInterface(iid, object);
}

bool Preset::setData(Object* newData) {
    data = share(newData);
    return true;
}

// A preset without a document title falls back on its class name. If there are no attributes at
// all, the present name stays.
void Preset::takeTitleFromMetaInfo() {
    IAttributeList* metaInfo = getMetaInfo();
    if (!metaInfo)
        return;
    name = PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kDocumentTitle);
    if (name.isEmpty())
        name = PresetMetaInfo::getClassName(*metaInfo);
}

// Brings name and title into line. The name wins except when it is just the title converted to a
// valid file name: if "Bass/Lead" converts to "Bass_Lead" and the preset is called "Bass_Lead",
// the name becomes "Bass/Lead" and the attributes stay untouched. A preset renamed to "Solo"
// writes "Solo" over the title instead.
void Preset::syncTitle(IAttributeList& metaInfo) {
    const String title = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kDocumentTitle);
    if (name.isIdentical(title))
        return;
    if (!title.isEmpty() && name.indexOf(String::fromASCII("_")) >= 0) {
        // The name came from the file name, which had to lose characters that the title keeps.
        String fileName = title;
        GetFileUtilities()->makeValidFileName(fileName);
        if (fileName.isIdentical(name)) {
            name = title;
            return;
        }
    }
    metaInfo.setAttribute(PresetMetaInfo::kDocumentTitle, Variant(name));
}

bool Preset::getProperty(Variant& value, const CString& propertyName) {
    if (propertyName == CString("presetName")) {
        value = name;
        value.share();
        return true;
    }
    return Object::getProperty(value, propertyName);
}

//------------------------------------------------------------------------------------------
// PresetHandler
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetHandler, Object)

tresult PresetHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetHandler)
    return Object::queryInterface(iid, object);
}

// Gives the registry's first built-in type if there is one. The static default lets the method
// return a valid reference when there is none.
const FileType& PresetHandler::emptyFileType() {
    static const FileType none;
    const FileType* builtIn = GetFileTypeRegistry()->getBuiltInFileType(0);
    return builtIn ? *builtIn : none;
}

//------------------------------------------------------------------------------------------
// SimplePreset
//------------------------------------------------------------------------------------------

DEFINE_CLASS(SimplePreset, Preset)

SimplePreset::SimplePreset(const IUrl& location) : url(location) {
    url.getName(name, false);
}

SimplePreset::SimplePreset(const SimplePreset& other)
    : Preset(other), url(other.url), category(other.category), className(other.className) {}

tresult SimplePreset::queryInterface(const UID& iid, void** object) {
    // Hands out a fresh copy of the location, so changing it does not move the preset. The caller
    // owns the reference to the new object.
    if (iid == IUrl::iid) {
        *object = static_cast<IUrl*>(new Url(url));
        return kResultOk;
    }
    return Preset::queryInterface(iid, object);
}

// Only an existing file without write access counts as read-only. A missing file does not, since
// store would create it, and neither does a location that cannot be turned into a path fitting the
// buffer.
bool SimplePreset::isReadOnly() {
    char path[4096];
    if (!url.toPosixPath(path, sizeof path))
        return false;
    return ::access(path, F_OK) == 0 && ::access(path, W_OK) != 0;
}

// Filled once, on the first call. Later changes to name, category or className do not reach the
// list, so they have to be set beforehand.
IAttributeList* SimplePreset::getMetaInfo() {
    if (!metaInfo) {
        metaInfo = adopt(new Attributes);
        metaInfo->setAttribute(PresetMetaInfo::kClassCategory, Variant(category));
        metaInfo->setAttribute(PresetMetaInfo::kClassName, Variant(className));
        metaInfo->setAttribute(PresetMetaInfo::kDocumentTitle, Variant(name));
    }
    return metaInfo.get();
}

bool SimplePreset::getUrl(IUrl& out) {
    out.assign(url);
    return true;
}

bool SimplePreset::store(IUnknown* target) {
    auto storable = queryInterfacePtr<IStorable>(target);
    if (!storable)
        return false;
    // Written beside the preset's file, which it then replaces in one step.
    Url part(url);
    String partName;
    url.getName(partName, true);
    partName.appendASCII(".part");
    part.setName(partName, IUrl::kFile);
    IFileSystem* fileSystem = GetFileSystem();
    bool saved = false;
    {
        // The inner block releases the stream before replaceFile runs, so this method no longer
        // holds the file when it is moved into place.
        auto stream = adopt(fileSystem->openStream(part, FileMode::kCreate, 0));
        if (!stream)
            return false;
        saved = storable->save(*stream);
    }
    // A failed save does not get as far as replaceFile, so the previous preset file is left as it
    // was. After either failure the partial file is removed.
    if (!saved || !fileSystem->replaceFile(url, part, 0)) {
        fileSystem->removeFile(part, 0);
        return false;
    }
    return true;
}

bool SimplePreset::restore(IUnknown* target) {
    auto storable = queryInterfacePtr<IStorable>(target);
    if (!storable)
        return false;
    auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
    return stream && storable->load(*stream);
}

bool SimplePreset::loadDescription(IPresetInfo& info) {
    name = info.getTitle();
    return true;
}

namespace {

// Kept by the class registry in place of the instance: empties the instance's slot, then lets the
// instance go.
class KeptPresetInstance : public Object {
public:
    // Takes over the caller's reference to the object instead of adding one.
    KeptPresetInstance(Object* object, std::function<void()> emptySlot)
        : object(AutoPtr<Object>::adopt(object)), emptySlot(std::move(emptySlot)) {}
    // A destructor's body runs before its members are destroyed, so the slot is emptied while the
    // object is still held here.
    ~KeptPresetInstance() override { emptySlot(); }

private:
    AutoPtr<Object> object;
    std::function<void()> emptySlot;
};

}  // namespace

void keepPresetInstance(Object* object, std::function<void()> emptySlot) {
    ClassRegistry::instance().keepObject(new KeptPresetInstance(object, std::move(emptySlot)), true);
}

}  // namespace Quorix
