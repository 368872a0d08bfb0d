// Device folders and slots of the mixer: DAWDeviceFolder (a channel's "inserts", "posts",
// "sends", "cuemix", "mixfx" and a hardware input's "remotefx"), DAWDeviceSlot (one device of a
// folder), DAWSlotInspector (the channel's view of its focused slot or its macro controls) and
// DAWHardwareChannel (a hardware input with its remote-FX folder). sendHostCommand sends the
// host command "InvokeCommand" for a component.
//
// Focus: one slot of the whole mixer is its focused slot ("selected" on). Focusing an insert
// slot that the host does not have in focus asks the host to open the device's editor ("edit")
// and waits for the host to report the slot as its focus (DAWSurfaceFocusComponent).
#pragma once

#include "tessaly/daw/mixer/dawmixer.h"

namespace Tessaly {

// Sends "InvokeCommand" with the component's path as "url" and the command to the host of the
// component's client root; nothing without a client root.
void sendHostCommand(RemoteComponent& component, const CString& category, const CString& name);

// The host command that selects the client's device.
namespace HostCommand {
constexpr char kSelectClientCategory[] = "Select Client";
constexpr char kSelectClientName[] = "{5F3B27A2-91F4-415E-B623-C580347ADEC6}";
constexpr char kDeviceCategory[] = "Device";
}  // namespace HostCommand

//------------------------------------------------------------------------------------------
// DAWDeviceFolder
//------------------------------------------------------------------------------------------

class DAWDeviceFolder : public RemoteComponent, public CountedListModel {
public:
    DECLARE_CLASS(DAWDeviceFolder, RemoteComponent)

    static constexpr int32 kNumDevicesTag = int32(fourCC("numd"));

    explicit DAWDeviceFolder(const String& name = String());
    DAWDeviceFolder(const DAWDeviceFolder& other);

    int32 countUsed() const { return counted.count(); }
    const CString& getFormName() const { return formName; }
    void setFormName(const CString& form) { formName = form; }

    QUORIX_UNKNOWN_FORWARD(Object)

    tresult initialize(IUnknown* context) override;
    // IObserver: "changed" of "count" updates "numDevices"; a shrinking sends folder defocuses
    // its channel's slot.
    void notify(ISubject* subject, const IMessage& message) override;
    // IViewFactory: a name with "Item" is the folder's form for the object of data.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

protected:
    CountedChildren counted;
    MutableCString formName;
    IParameter* numDevicesParam = nullptr;  // the own "numDevices"

    void onCountChanged();
};

//------------------------------------------------------------------------------------------
// DAWDeviceSlot
//------------------------------------------------------------------------------------------

class DAWDeviceSlot : public RemoteComponent {
public:
    DECLARE_CLASS(DAWDeviceSlot, RemoteComponent)

    static constexpr int32 kEditTag = 1;
    static constexpr int32 kFocusTag = int32(fourCC("Focu"));
    static constexpr int32 kRemoveTag = int32(fourCC("Remv"));
    static constexpr int32 kShowTag = int32(fourCC("Show"));
    static constexpr int32 kSelectedTag = int32(fourCC("Sele"));

    explicit DAWDeviceSlot(const String& name = String());
    DAWDeviceSlot(const DAWDeviceSlot& other);
    // Signals "destroyed": weak references to the slot empty themselves.
    ~DAWDeviceSlot() override;

    bool hasDeviceName() const;
    bool isRemoteFX() const;
    bool isSelected() const;
    // The nearest ancestor that is a DAWChannel, or null.
    DAWChannel* getChannel() const;
    // Makes the slot the mixer's focused slot (see the top of this file).
    void focus();
    // "selected" off; an insert slot's "edit" off, else the channel's inspector shows no slot.
    void deselect();

    // IObject: "isRemoteFX", then those of RemoteComponent; method "focus".
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // IParamObserver: "focus" focuses; "remove" and "show" send their commands when switched
    // on (a button's release sends nothing).
    bool paramChanged(IParameter* parameter) override;
    // ICommandHandler: category "Device" goes to the host.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    // IContextMenuHandler: "Remove" (category "Device") carried out by the slot itself, except
    // on a remote-FX slot; answers kNotImplemented as the default contribution does.
    tresult appendContextMenu(IContextMenu& menu) override;

protected:
    void addLocalParameters();
};

//------------------------------------------------------------------------------------------
// DAWSlotInspector
//------------------------------------------------------------------------------------------

class DAWSlotInspector : public Component {
public:
    DECLARE_CLASS(DAWSlotInspector, Component)

    explicit DAWSlotInspector(const String& name = String::fromASCII("SlotInspector"));
    DAWSlotInspector(const DAWSlotInspector& other);

    DAWDeviceSlot* getSlot() const { return slot.get(); }
    // A different slot (null: none) is kept and "propertyChanged" posted.
    void setSlot(DAWDeviceSlot* newSlot);
    bool isMacroControls() const { return showMacroControls; }
    // A different state is kept and "propertyChanged" signalled at once.
    void setMacroControls(bool state);

    // IObjectNode: "focusSlot" is the slot.
    IObjectNode* findChild(const String& name) const override;
    // IObject: "hasSlot" and "isMacroControls", then those of Component.
    bool getProperty(Variant& value, const CString& path) override;

protected:
    WeakRef<DAWDeviceSlot> slot;
    bool showMacroControls = false;
};

//------------------------------------------------------------------------------------------
// DAWHardwareChannel
//------------------------------------------------------------------------------------------

class DAWHardwareChannel : public RemoteComponent {
public:
    DECLARE_CLASS(DAWHardwareChannel, RemoteComponent)

    explicit DAWHardwareChannel(const String& name = String());
    DAWHardwareChannel(const DAWHardwareChannel& other);

    // The child "remotefx" when it is a device folder.
    DAWDeviceFolder* getRemoteFX() const;

    tresult initialize(IUnknown* context) override;
    // IObject: method "defocusSlot" (the inspected channel's), then those of RemoteComponent.
    bool invokeMethod(Variant& result, const IMessage& message) override;
};

// The node at a path from the component's root, or null (an empty path names nothing).
IObjectNode* findNodeFromRoot(const ObjectNode& component, const String& path);

}  // namespace Tessaly
