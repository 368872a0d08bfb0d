// Presets as a parameter: PresetParam, a menu parameter whose entries are "No Preset" and the
// presets of one class sorted by name, shown flat or as a tree of sub-folders; PresetReference,
// the entry of one preset, which stands in for the preset and tells its path below the class
// ("Pads/Warm/Glass"). TreeMenu is the menu such a parameter builds itself.
//
//     auto param = adopt(new PresetParam(CString("preset")));
//     param->setMetaInfo(&classMeta);             // the script method "setMetaInfo"
//     param->selectRelativePath(text("Pads/Warm/Glass"));
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/params/listparam.h"
#include "quorix/presets/preset.h"

#include <vector>

namespace Quorix {

class PresetManager;

class PresetReference : public Object {
public:
    DECLARE_CLASS(PresetReference, Object)

    PresetReference() = default;
    explicit PresetReference(IPreset* preset) : preset(share(preset)) {}
    PresetReference(const PresetReference& other) : Object(), preset(other.preset) {}

    IPreset* getPreset() const { return preset.get(); }
    // The preset's sub-folder without a leading "/", "/" and its name; the name alone without one.
    String getRelativePath() const;
    // The sub-folder without a leading "/", read from the preset's meta information once.
    String getSubFolder() const;

    // IPreset and IPresetCollection are the referenced preset's.
    tresult queryInterface(const UID& iid, void** object) override;
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool toString(String& text, int32 flags = 0) const override;  // the preset's name
    int32 compare(const Object& other) const override;
    // The preset's own properties first, then "relativePath".
    bool getProperty(Variant& value, const CString& name) override;

    // The icon of the preset's file type from the themes, looked up once; null without one.
    IImage* getIcon() const;

private:
    AutoPtr<IPreset> preset;
    mutable AutoPtr<IImage> icon;
    mutable bool iconKnown = false;
    mutable String subFolder;
    mutable bool subFolderKnown = false;
};

// What a parameter that builds its menu itself fills it through.
struct IPresetMenuBuilder : IUnknown {
    QUORIX_DECLARE_IID(0x5E0A2C71, 0x3B94, 0x4D1A, 0x8F, 0x62, 0x0C, 0x9D, 0x47, 0xE1, 0x25, 0xB8)

    // An item for the parameter's entry; answers the item's index in the menu.
    virtual int32 addEntryItem(IUnknown* menu, int32 entryIndex) = 0;
    // A sub-menu with that title: the new item's index in item and the sub-menu (no reference).
    virtual IUnknown* addSubMenu(IUnknown* menu, const String& title, int32& item) = 0;
    virtual void setItemIcon(IUnknown* menu, int32 item, IImage* icon) = 0;

protected:
    ~IPresetMenuBuilder() = default;
};

// A menu of items and sub-menus, as a tree.
class TreeMenu : public Object {
public:
    DECLARE_CLASS(TreeMenu, Object)
    TreeMenu() = default;
    TreeMenu(const TreeMenu& other);

    struct Item {
        String title;
        int32 entryIndex = -1;  // the parameter's entry; -1 for a sub-menu
        AutoPtr<IImage> icon;
        AutoPtr<TreeMenu> subMenu;
    };
    String title;
    std::vector<Item> items;

    // The menu as indented lines, "title" for an item and "title/" for a sub-menu, two spaces
    // deeper for each level.
    void describe(std::vector<std::string>& lines, int32 depth = 0) const;
};

// Fills TreeMenus with the entries' titles of a parameter.
class TreeMenuBuilder : public Object, public IPresetMenuBuilder {
public:
    explicit TreeMenuBuilder(IParameter& parameter) : parameter(parameter) {}
    QUORIX_UNKNOWN_FORWARD(Object)

    int32 addEntryItem(IUnknown* menu, int32 entryIndex) override;
    IUnknown* addSubMenu(IUnknown* menu, const String& title, int32& item) override;
    void setItemIcon(IUnknown* menu, int32 item, IImage* icon) override;

private:
    IParameter& parameter;
};

class PresetParam : public MenuParam, public IMenuPresentation {
public:
    DECLARE_CLASS(PresetParam, MenuParam)

    enum Options : uint32 { kNoPresetEntry = 1, kShowFolders = 4 };

    explicit PresetParam(const CString& name = CString());
    PresetParam(const PresetParam& other);
    ~PresetParam() override;

    // The manager whose presets are listed (not counted; null: the program's).
    void setPresetManager(PresetManager* manager) { presetManager = manager; }

    void setMetaInfo(IAttributeList* metaInfo);  // then rebuild
    IAttributeList* getMetaInfo() const { return metaInfo.get(); }
    void shouldShowFolders(bool state);           // rebuild when it changed
    bool showsFolders() const { return (options & kShowFolders) != 0; }
    // Selects (with notification) the first preset of that path; nothing when none has it.
    void selectRelativePath(const String& path);
    void rebuild();

    // The preset of an entry, or null ("No Preset", another entry).
    IPreset* getPresetAt(int32 index) const;

    // IObject: the script methods "setMetaInfo", "shouldShowFolders" and "selectRelativePath".
    bool invokeMethod(Variant& result, const IMessage& message) override;

    tresult queryInterface(const UID& iid, void** object) override;
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    // IMenuPresentation: a "TreeMenu" built through an IPresetMenuBuilder.
    CString getMenuType() override { return CString("TreeMenu"); }
    bool buildMenu(IUnknown* menu, IUnknown* builder) override;
    bool onMenuItemChosen(IUnknown*, int32) override { return false; }

private:
    AutoPtr<IAttributeList> metaInfo;
    uint32 options = kNoPresetEntry;
    PresetManager* presetManager = nullptr;
};

}  // namespace Quorix
