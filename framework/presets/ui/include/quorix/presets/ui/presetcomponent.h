// The preset component ("Presets"): connects a page to a target whose state is kept as presets,
// always through the target's IPresetMediator (the script property "mediator"). It stores the
// target's state as a preset file (new, as the default preset, or over the current one), restores
// presets, shows the current preset's name with "*" while it is modified, and offers the preset
// menu, the commands of category "Presets", drag and drop and, through its child PresetTrader,
// import and export.
//
// The modified marker ignores requests for 1,000 ms after a restore, measured on the system's
// tick count (a monotonic clock; tests give their own).
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/url.h"
#include "quorix/presets/presettarget.h"

#include <functional>
#include <vector>

namespace Quorix {

class PresetManager;
class PresetTrader;
struct IPresetFileRegistry;
struct IMenu;

// Readers of a preset's meta information: the text, empty when missing.
namespace PresetMetaInfo {
String getSubFolder(IAttributeList& metaInfo);    // "Preset:SubFolder"
String getCategory(IAttributeList& metaInfo);     // "Class:Category"
String getSubCategory(IAttributeList& metaInfo);  // "Class:SubCategory"
String getTitle(IAttributeList& metaInfo);        // "Document:Title"
String getDescription(IAttributeList& metaInfo);  // "Document:Description"
// "Class:ID" parsed; false when missing or malformed.
bool getClassID(IAttributeList& metaInfo, UID& id);
}  // namespace PresetMetaInfo

// Where a component finds the preset system: the program's manager and registry unless set.
struct PresetSystem {
    PresetManager* manager = nullptr;
    IPresetFileRegistry* registry = nullptr;

    PresetManager& getManager() const;
    IPresetFileRegistry& getRegistry() const;
};

class PresetManagementComponent : public Component {
public:
    DECLARE_CLASS_ABSTRACT(PresetManagementComponent, Component)

    enum Flags : uint32 { kStoreDefaultItem = 2, kUpdateItem = 4, kNameInDialog = 32 };
    enum Tags : int32 { kPresetName = 100, kPresetMenu = 101, kStorePreset = 102, kTransferring = 103, kTransferProgress = 104 };
    enum StoreMode : int32 { kStoreNew = 0, kStoreDefault = 1, kStoreUpdate = 2 };

    explicit PresetManagementComponent(const String& name = String::fromASCII("Presets"));
    PresetManagementComponent(const PresetManagementComponent& other);
    ~PresetManagementComponent() override;

    virtual bool storePreset(int32 mode, const CString& mimeType);
    virtual void setPresetName(const String& name);
    virtual void buildPresetMenu(IMenu& menu);
    virtual bool renamePreset(bool checkOnly);
    virtual bool deletePreset(bool checkOnly);
    // The shown name; while modified without its last "*".
    virtual void getPresetName(String& name);
    virtual bool setFavorite(const CommandMsg& message);
    virtual bool isFavoritesEnabled();

    uint32 getPresetFlags() const { return presetFlags; }
    const Url& getCurrentUrl() const { return currentUrl; }
    bool isDirty() const { return dirty; }

    // The clock of the modified marker's lock, in milliseconds (the system's tick count unless set).
    void setClock(std::function<int64()> clock);
    int64 now() const;

    // The texts of the command table of category "Presets"; those with flag 4 are reached only
    // through the component.
    struct CommandEntry {
        const char* name;
        int32 flags;
    };
    static const std::vector<CommandEntry>& getCommandTable();

    // "Do you want to delete this preset?" (when asked for) and the names below it, asked as a
    // question; true for yes.
    static bool askDeletePreset(bool askQuestion, const String& names);

    bool checkCommandCategory(const CommandMsg& message) override;

protected:
    uint32 presetFlags = kStoreDefaultItem | kUpdateItem;
    Url currentUrl;
    int64 dirtyLockUntil = 0;
    bool dirty = false;
    std::function<int64()> clock;

    bool lockPassed() const { return now() >= dirtyLockUntil; }
    IParameter* parameter(int32 tag) { return getParameters().getParameterByTag(tag); }
};

class PresetComponent : public PresetManagementComponent {
public:
    DECLARE_CLASS(PresetComponent, PresetManagementComponent)

    PresetComponent();
    PresetComponent(const PresetComponent& other);
    ~PresetComponent() override;

    static const char* kMimeType;  // "application/x.quorix-preset"

    void setPresetSystem(const PresetSystem& system) { presetSystem = system; }
    const PresetSystem& getPresetSystem() const { return presetSystem; }
    PresetManager& getManager() const { return presetSystem.getManager(); }

    IPresetMediator* getMediator() const { return mediator; }
    void setMediator(IPresetMediator* value) { mediator = value; }  // not counted
    IAttributeList* getCurrentMetaInfo() const;
    PresetTrader& getTrader() const { return *trader; }
    const CString& getMimeType() const { return mimeType; }

    bool storePreset(int32 mode, const CString& mimeType) override;
    void setPresetName(const String& name) override;
    void buildPresetMenu(IMenu& menu) override;

    bool restorePreset(IPreset* preset);
    bool restorePresetAt(const IUrl& url);
    void setDirty(bool value);
    // A new empty attribute set filled by the mediator's meta information (one reference).
    IAttributeList* newMetaInfo();
    IPresetHandler* findHandler(const CString& mimeType);

    // Presets dropped on the component: the first item that is a preset is restored; false
    // when it is none.
    bool insertData(const std::vector<AutoPtr<IUnknown>>& items);

    QUORIX_RETAIN_RELEASE_FORWARD(Component)
    tresult queryInterface(const UID& iid, void** object) override;

    // "dataTarget" (the component itself); other names as a Component.
    IUnknown* getObject(const CString& name, const UID& iid) override;
    // "DragControl": the drag control over this component, made through the class registered under
    // that name (null while no view library registered it); other names answer null.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // "mediator": the value's IPresetMediator, kept without a reference.
    bool setProperty(const CString& path, const Variant& value) override;
    bool paramChanged(IParameter* parameter) override;
    void notify(ISubject* subject, const IMessage& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    CString mimeType;
    IPresetMediator* mediator = nullptr;
    AutoPtr<Attributes> currentMetaInfo;
    PresetTrader* trader = nullptr;  // a child
    PresetSystem presetSystem;

    void setCurrentPreset(IPreset* preset);
    void fillFromCurrentPreset(IAttributeList& meta);
    void setShownName(const String& name);
    bool storeCommand(const CommandMsg& message);
    bool storeDefaultCommand(const CommandMsg& message);
};

}  // namespace Quorix
