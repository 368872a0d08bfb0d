// Device tabs: devices whose classes share a family id ("Device:FamilyTabID") share one window
// place, shown one at a time like the tabs of one window.
//
// DeviceTabsManager ("DeviceTabs", one per process, a child of the runtime root) keeps one
// Family per family id, named by the id; each family's children are its DeviceTabs, one per
// listed device, titled by the device's host name (or its name). The manager follows a control
// panel manager's list messages once it observes that manager (the control panel manager
// subscribes it while discovery runs). A family's TabSelectorComponent lists the tabs in its
// parameter "tabs"; choosing a tab brings that device's window into the family's place.
//
// The family's view "TabSelector" is a tab selector view that owns a new selector component
// and answers it as its controller. The view is made above this library, by the maker that the
// program hands in (setTabSelectorViewMaker); without one the family makes no view.
#pragma once

#include <vector>

#include "quorix/discovery/controlpanelmanager.h"

namespace Quorix {

class DeviceTab : public Component {
public:
    DECLARE_CLASS(DeviceTab, Component)

    static constexpr int32 kTitleTag = 101;

    DeviceTab();
    DeviceTab(const DeviceTab& other);  // refers to the same item

    ControlPanelItem* getItem() const { return item.get(); }
    void setItem(ControlPanelItem* newItem) { item = share(newItem); }
    String getTitle() const;
    void setTitle(const String& title);  // without notification

    // "title"; "canEditTitle" (the panel's answer, 0 without a panel).
    bool getProperty(Variant& value, const CString& name) override;
    // An edited title goes to the device through its panel.
    bool paramChanged(IParameter* parameter) override;

private:
    AutoPtr<ControlPanelItem> item;
    IParameter* title = nullptr;
};

class TabSelectorComponent;

// Makes the view of a tab selector sized to bounds, which keeps the component (retained) and
// answers it as its controller; one reference for the caller, or null.
using TabSelectorViewMaker = IView* (*)(TabSelectorComponent* component, const Rect& bounds);
void setTabSelectorViewMaker(TabSelectorViewMaker maker);
TabSelectorViewMaker getTabSelectorViewMaker();

class DeviceTabsManager : public Component {
public:
    class Family : public Component {
    public:
        DECLARE_CLASS(Family, Component)

        explicit Family(const String& name = String::fromASCII("DeviceTabs"));
        Family(const Family& other);
        ~Family() override;

        DeviceTab* getTab(int32 index) const;
        DeviceTab* findTab(ControlPanelItem* item) const;
        int32 indexOfTab(DeviceTab* tab) const { return tab ? getChildIndex(tab) : -1; }
        // The component of the tab selector view that the family made last, while it lives.
        TabSelectorComponent* getSelector() const { return selector; }

        // "numTabs", "hasTabs".
        bool getProperty(Variant& value, const CString& name) override;
        // "tab[N]" is the tab at N; "TabSelector" the controller of the family's last tab
        // selector view while it lives.
        IObjectNode* findChild(const String& name) const override;
        // IViewFactory: "TabSelector" is a new tab selector view of the family (through the
        // maker); no other view.
        IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    private:
        TabSelectorComponent* selector = nullptr;  // not counted; it clears this when it goes
        friend class TabSelectorComponent;
    };

    // The process-wide manager, made on first use and added to the runtime root.
    static DeviceTabsManager& getInstance();
    // The manager while one exists, else null.
    static DeviceTabsManager* findInstance();
    // Takes the manager off the runtime root and lets it go (at shut-down).
    static void destroyInstance();

    DeviceTabsManager();
    ~DeviceTabsManager() override;

    // The child of that name; an unknown name makes a new, empty family.
    IObjectNode* findChild(const String& name) const override;
    Family* getFamily(const String& familyId) const;
    // The items of the family's tabs in order; empty for an empty id.
    std::vector<ControlPanelItem*> getFamilyItems(const String& familyId) const;
    const std::vector<ControlPanelItem*>& getListedItems() const { return listedItems; }

    // A tab for the item in its family unless it has one (nothing for a removed item or one
    // without family).
    void addTab(ControlPanelItem* item);
    // Rebuilds the tabs of every family that has a listed item.
    void updateTabs();

    // IObserver: "itemAdded", "itemRemoved", "itemChanged", "filterChanged" of a control panel
    // manager; the posted "updateTabs".
    void notify(ISubject* subject, const IMessage& message) override;

private:
    std::vector<ControlPanelItem*> listedItems;  // not counted

    void postUpdate();
};

// Lists a family's tabs in "tabs" and brings the chosen device's window in.
class TabSelectorComponent : public Component {
public:
    static constexpr int32 kTabsTag = 100;

    explicit TabSelectorComponent(DeviceTabsManager::Family* family);
    ~TabSelectorComponent() override;

    DeviceTabsManager::Family* getFamily() const { return family; }
    DeviceTab* getCurrentTab() const { return currentTab.get(); }
    // The tab of the item whose window the selector shows (its index selected, unannounced).
    void setCurrentItem(ControlPanelItem* item);
    void rebuild();
    int32 getSelectedIndex() const;

    // "tabs" changed: "activateTab" from the event loop.
    bool paramChanged(IParameter* parameter) override;
    // "propertyChanged" of the family; the posted "activateTab".
    void notify(ISubject* subject, const IMessage& message) override;

private:
    friend class DeviceTabsManager::Family;
    DeviceTabsManager::Family* family;  // not counted; observed
    IParameter* tabs = nullptr;
    AutoPtr<DeviceTab> currentTab;

    void activateTab();
};

}  // namespace Quorix
