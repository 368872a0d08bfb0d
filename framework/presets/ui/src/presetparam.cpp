/*
 * Turns the presets a manager finds for a piece of meta information into the entries of a menu
 * parameter, and lays those entries out as a flat or nested menu. Rebuilding wraps each preset in
 * a reference, sorts the references by name and, if the options ask for it, puts a "No Preset"
 * text in front. Menus are filled through a builder interface, and the tree classes here are one
 * such target, keeping the items as plain data. The entry index ties the parts together: menu
 * items carry it, selection sets it as the value, and a rebuild may give it to another preset.
 */
#include "quorix/presets/ui/presetparam.h"

#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("Presets")
LOCALIZED_TEXT(kNoPresetText, "No Preset")
END_TRANSLATION_SCOPE

namespace {

// Drops one slash at most: "/Bass/Deep" becomes "Bass/Deep". Sub-folder texts then compare equal
// whether or not the meta information wrote the slash.
String withoutLeadingSlash(const String& path) {
    if (path.length() > 0 && path.at(0) == uchar('/'))
        return path.subString(1);
    return path;
}

// The icon of a preset's file, and of a folder, from the themes; null without one.
IImage* presetFileIcon(IPreset* preset) {
    Url url;
    String extension;
    // The order matters: the URL has to be filled in by the preset before its extension can be
    // asked for.
    if (!preset || !preset->getUrl(url) || !url.getExtension(extension))
        return nullptr;
    String name = String::fromASCII("FileIcon:");
    name.append(extension);
    return PlugInIcons::find(MutableCString(name, Encoding::kASCII));
}

IImage* folderIcon() {
    return PlugInIcons::find(CString("FileIcon:folder"));
}

}  // namespace

//------------------------------------------------------------------------------------------
// PresetReference
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetReference, Object)

String PresetReference::getSubFolder() const {
    // Read from the meta information on first use and then kept, so a later change there is not
    // seen by this reference. A missing list is remembered as an empty text, which means the top
    // folder.
    if (!subFolderKnown) {
        IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
        subFolder = meta ? withoutLeadingSlash(PresetMetaInfo::getText(*meta, PresetMetaInfo::kPresetSubFolder)) : String();
        subFolderKnown = true;
    }
    return subFolder;
}

// Joins folder and name, as in "Keys/Old" and "Grand" giving "Keys/Old/Grand"; a preset in the top
// folder gives its bare name. selectRelativePath() takes this form apart again.
String PresetReference::getRelativePath() const {
    if (!preset)
        return String();
    String path = getSubFolder();
    if (!path.isEmpty())
        path.appendASCII("/");
    path.append(preset->getName());
    return path;
}

// Requests for the two preset interfaces go to the wrapped preset, so code holding a menu entry
// can use it as the preset itself. The pointer then belongs to another object than this reference.
tresult PresetReference::queryInterface(const UID& iid, void** object) {
    if (preset && (iid == IPreset::iid || iid == IPresetCollection::iid))
        return preset->queryInterface(iid, object);
    return Object::queryInterface(iid, object);
}

// The flag is separate from the pointer because null is a valid result; testing the pointer would
// repeat the lookup for each preset without an icon.
IImage* PresetReference::getIcon() const {
    if (!iconKnown) {
        icon = share(presetFileIcon(preset.get()));
        iconKnown = true;
    }
    return icon.get();
}

bool PresetReference::toString(String& text, int32) const {
    text = preset ? preset->getName() : String();
    return true;
}

// Compares the shown texts alone, so presets of the same name in different folders count as equal.
int32 PresetReference::compare(const Object& other) const {
    String mine, theirs;
    toString(mine);
    other.toString(theirs);
    return mine.compare(theirs);
}

// The preset answers first, so a "relativePath" property of its own would win over the one made
// here.
bool PresetReference::getProperty(Variant& value, const CString& name) {
    if (preset)
        if (auto object = queryInterfacePtr<IObject>(preset.get()))
            if (object->getProperty(value, name))
                return true;
    if (name == CString("relativePath")) {
        const String path = getRelativePath();
        value = Variant(path);
        // The path is a local that ends with this block, so the value is shared before it is
        // handed out.
        value.share();
        return true;
    }
    return false;
}

//------------------------------------------------------------------------------------------
// TreeMenu
//------------------------------------------------------------------------------------------

DEFINE_CLASS(TreeMenu, Object)

TreeMenu::TreeMenu(const TreeMenu& other) : Object(), title(other.title) {
    // Copies in depth: a sub menu is cloned through this same constructor, so adding items to the
    // copy leaves the other tree alone. Icons are not cloned; both trees point to the same ones.
    for (const Item& item : other.items) {
        Item copy;
        copy.title = item.title;
        copy.entryIndex = item.entryIndex;
        copy.icon = item.icon;
        if (item.subMenu)
            copy.subMenu = adopt(new TreeMenu(*item.subMenu));
        items.push_back(std::move(copy));
    }
}

// Appends one line per item, indented by two spaces per level. A folder "Bass" holding "Deep"
// gives "Bass/" and then "  Deep". Lines already in the vector stay.
void TreeMenu::describe(std::vector<std::string>& lines, int32 depth) const {
    for (const Item& item : items) {
        std::string line(size_t(depth) * 2, ' ');
        MutableCString title(item.title, Encoding::kUTF8);
        // Appending a null pointer to a std::string is undefined, hence the empty text in its
        // place.
        line += title.text() ? title.text() : "";
        if (item.subMenu) {
            lines.push_back(line + "/");
            item.subMenu->describe(lines, depth + 1);
        } else {
            lines.push_back(line);
        }
    }
}

tresult TreeMenuBuilder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetMenuBuilder)
    return Object::queryInterface(iid, object);
}

// Returns the item's position within this menu, which differs from the entry index once folders
// are used: entry 5 may be item 0 of its folder. The result is -1 when the menu is not a TreeMenu.
int32 TreeMenuBuilder::addEntryItem(IUnknown* menu, int32 entryIndex) {
    auto* tree = nativeCast<TreeMenu>(menu);
    if (!tree)
        return -1;
    TreeMenu::Item item;
    // A list parameter gets its text from the entry object; other parameters print the index as a
    // value. A list entry that is null still adds an item, with an empty title.
    if (auto* list = nativeCast<ListParam>(&parameter)) {
        if (Object* entry = list->getEntry(entryIndex))
            entry->toString(item.title);
    } else {
        parameter.printValue(item.title, Variant(entryIndex));
    }
    item.entryIndex = entryIndex;
    tree->items.push_back(std::move(item));
    return int32(tree->items.size()) - 1;
}

IUnknown* TreeMenuBuilder::addSubMenu(IUnknown* menu, const String& title, int32& item) {
    auto* tree = nativeCast<TreeMenu>(menu);
    if (!tree)
        return nullptr;
    TreeMenu::Item entry;
    entry.title = title;
    entry.subMenu = adopt(new TreeMenu);
    entry.subMenu->title = title;
    tree->items.push_back(std::move(entry));
    item = int32(tree->items.size()) - 1;
    // The entry was moved into the vector, so the sub menu is read back from there. The tree item
    // owns it; the caller gets a plain pointer.
    return tree->items.back().subMenu->asUnknown();
}

void TreeMenuBuilder::setItemIcon(IUnknown* menu, int32 item, IImage* icon) {
    auto* tree = nativeCast<TreeMenu>(menu);
    // The range check also catches the -1 that addEntryItem() returns on failure.
    if (tree && item >= 0 && item < int32(tree->items.size()))
        tree->items[size_t(item)].icon = share(icon);
}

//------------------------------------------------------------------------------------------
// PresetParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetParam, MenuParam)

PresetParam::PresetParam(const CString& name) : MenuParam(name) {
    // There is no meta information yet, so no presets are looked up; at most the "No Preset" entry
    // is added.
    rebuild();
}

// Does not rebuild: the entries the copy starts with are whatever the base class copies. Both
// parameters point to the same meta information list.
PresetParam::PresetParam(const PresetParam& other)
    : MenuParam(other), IMenuPresentation(), metaInfo(other.metaInfo), options(other.options),
      presetManager(other.presetManager) {}

PresetParam::~PresetParam() = default;

tresult PresetParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuPresentation)
    return MenuParam::queryInterface(iid, object);
}

// Rebuilds even when given the same list, which lets a caller refresh the entries after changing
// its contents. Null is allowed and leaves no presets.
void PresetParam::setMetaInfo(IAttributeList* meta) {
    metaInfo = share(meta);
    rebuild();
}

void PresetParam::shouldShowFolders(bool state) {
    const uint32 changed = state ? options | kShowFolders : options & ~uint32(kShowFolders);
    // An unchanged state stops here and saves a new preset lookup.
    if (changed == options)
        return;
    options = changed;
    rebuild();
}

// Replaces all entries, so indices taken earlier must not be used afterwards. "Pad" and "Bass" are
// first sorted to 0 and 1; adding "No Preset" at 0 then moves them to 1 and 2.
void PresetParam::rebuild() {
    removeAll();
    if (metaInfo) {
        PresetManager& manager = presetManager ? *presetManager : PresetManager::instance();
        if (auto presets = manager.getPresets(metaInfo.get())) {
            std::vector<AutoPtr<PresetReference>> references;
            references.reserve(presets->size());
            for (const auto& preset : *presets)
                if (preset)
                    references.push_back(adopt(new PresetReference(preset.get())));
            // std::sort gives no promise on the order of equal elements, so presets sharing a name
            // may come in either order.
            std::sort(references.begin(), references.end(),
                      [](const AutoPtr<PresetReference>& a, const AutoPtr<PresetReference>& b) {
                          return a->compare(*b) < 0;
                      });
            for (auto& reference : references)
                addObject(reference.detach(), -1);
        }
    }
    // Added after sorting so that its text is not sorted in among the preset names. buildMenu()
    // relies on it being at index 0.
    if (options & kNoPresetEntry)
        appendString(kNoPresetText.getText(), 0);
}

// Null for the "No Preset" entry, which is a text and not a PresetReference.
IPreset* PresetParam::getPresetAt(int32 index) const {
    auto* reference = dynamic_cast<PresetReference*>(getEntry(index));
    return reference ? reference->getPreset() : nullptr;
}

// Splits at the last slash: "Keys/Old/Grand" looks for "Grand" in "Keys/Old". Without a slash the
// folder is empty, so a preset of that name inside a folder does not match. With no match the
// value stays as it is.
void PresetParam::selectRelativePath(const String& path) {
    String folder, name = path;
    for (int32 i = path.length() - 1; i >= 0; --i)
        if (path.at(i) == uchar('/')) {
            folder = path.subString(0, i);
            name = path.subString(i + 1);
            break;
        }
    for (int32 i = 0; i < countEntries(); ++i) {
        auto* reference = dynamic_cast<PresetReference*>(getEntry(i));
        if (!reference || !reference->getPreset())
            continue;
        // The name is tested first because asking for the sub folder may have to read the preset's
        // meta information.
        if (reference->getPreset()->getName().isIdentical(name) && reference->getSubFolder().isIdentical(folder)) {
            setValue(Variant(i), true);
            return;
        }
    }
}

// A missing argument counts as a null list, false or an empty path. Methods not named here go on
// to the base class.
bool PresetParam::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (method == CString("setMetaInfo")) {
        IAttributeList* list = nullptr;
        if (message.getArgCount() > 0 && message.getArg(0).isObject())
            if (auto attributes = queryInterfacePtr<IAttributeList>(message.getArg(0).objectValue()))
                list = attributes.get();
        setMetaInfo(list);
    } else if (method == CString("shouldShowFolders")) {
        // The conditional yields a temporary, and binding it to a const reference keeps it alive
        // to the end of this block.
        const Variant& argument = message.getArgCount() > 0 ? message.getArg(0) : Variant();
        // A float is cut to a whole number first, so 0.9 counts as false and 1.0 as true.
        shouldShowFolders(argument.isFloat() ? int64(argument.asDouble()) != 0 : argument.asInt() != 0);
    } else if (method == CString("selectRelativePath")) {
        selectRelativePath(message.getArgCount() > 0 ? message.getArg(0).asString() : String());
    } else {
        return MenuParam::invokeMethod(result, message);
    }
    result = Variant(true);
    return true;
}

namespace {

// A folder of the tree menu while it is built.
struct PresetMenuFolder {
    String name;
    // Entry indices of the parameter, not positions within a menu.
    std::vector<int32> items;
    // Held by pointer so that a folder keeps its address when the vector grows; buildMenu() stores
    // such addresses.
    std::vector<std::unique_ptr<PresetMenuFolder>> folders;

    // Finds or creates a direct child. New ones go to the end, so folders appear in the order in
    // which the entries first mention them.
    PresetMenuFolder& subFolder(const String& folderName) {
        for (auto& folder : folders)
            if (folder->name.isIdentical(folderName))
                return *folder;
        folders.push_back(std::make_unique<PresetMenuFolder>());
        folders.back()->name = folderName;
        return *folders.back();
    }
};

// Adds the folders ahead of the entries on each level and calls itself for each sub menu.
void fillPresetMenu(const PresetParam& param, const PresetMenuFolder& folder, IUnknown* menu,
                    IPresetMenuBuilder& builder) {
    for (const auto& sub : folder.folders) {
        int32 item = -1;
        IUnknown* subMenu = builder.addSubMenu(menu, sub->name, item);
        // When the builder gives no sub menu, the whole folder is left out, its entries included.
        if (!subMenu)
            continue;
        builder.setItemIcon(menu, item, folderIcon());
        fillPresetMenu(param, *sub, subMenu, builder);
    }
    for (int32 entry : folder.items) {
        const int32 item = builder.addEntryItem(menu, entry);
        if (auto* reference = dynamic_cast<PresetReference*>(param.getEntry(entry)))
            if (IImage* icon = reference->getIcon())
                builder.setItemIcon(menu, item, icon);
    }
}

}  // namespace

// False means that the builder object lacks the needed interface. Otherwise the menu is filled
// either flat, in entry order, or grouped by sub folder first and added afterwards.
bool PresetParam::buildMenu(IUnknown* menu, IUnknown* builderObject) {
    auto builder = queryInterfacePtr<IPresetMenuBuilder>(builderObject);
    if (!builder)
        return false;
    if (!(options & kShowFolders)) {
        for (int32 i = 0; i < countEntries(); ++i) {
            const int32 item = builder->addEntryItem(menu, i);
            if (auto* reference = dynamic_cast<PresetReference*>(getEntry(i)))
                if (IImage* icon = reference->getIcon())
                    builder->setItemIcon(menu, item, icon);
        }
        return true;
    }
    PresetMenuFolder root;
    // Each sub-folder text is split once.
    std::unordered_map<std::u16string, PresetMenuFolder*> known;
    for (int32 i = 0; i < countEntries(); ++i) {
        auto* reference = dynamic_cast<PresetReference*>(getEntry(i));
        // Skips the "No Preset" text, which is added separately below.
        if (!reference)
            continue;
        const String sub = reference->getSubFolder();
        const std::u16string key = sub.text() ? std::u16string(sub.text(), size_t(sub.length())) : std::u16string();
        // A reference to the map's slot, so each assignment below also updates the map. Null marks
        // a text that has not been met before.
        PresetMenuFolder*& folder = known[key];
        if (!folder) {
            folder = &root;
            int32 start = 0;
            // Runs one step past the end to close the last part. "Keys//Old" gives "Keys" from 0
            // to 4, nothing between the two slashes, and "Old" from 6 to 9. An empty text stays at
            // the root.
            for (int32 j = 0; j <= sub.length(); ++j)
                if (j == sub.length() || sub.at(j) == uchar('/')) {
                    if (j > start)
                        folder = &folder->subFolder(sub.subString(start, j - start));
                    start = j + 1;
                }
        }
        folder->items.push_back(i);
    }
    // Goes in before the folders, so it is the first item added on the top level.
    if (options & kNoPresetEntry)
        builder->addEntryItem(menu, 0);
    fillPresetMenu(*this, root, menu, *builder);
    return true;
}

}  // namespace Quorix
