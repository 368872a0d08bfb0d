// The client side of a host's channel lists: ChannelGroupComponent, a remote component whose
// children are channels and which serves them to list views as an item model, and
// ChannelComponent, the abstract base of a client channel.
//
// A channel numbers and names itself from its place in its group ("Ch 3", "input.Ch 3"),
// answers the properties the skins bind to, makes its views from the form its class data
// names, signals "selectionChanged" and "nameChanged", keeps its "selected" parameter set, and
// moves the editing focus between the label editors of neighbouring channels. A subclass binds
// the select and label parameters (bindParameters) when the channel is initialised.
#pragma once

#include "quorix/client/remotecomponent.h"

namespace Quorix {

class ChannelComponent;

// A list view that shows the channels or icons of a channel item model (the GUI library's item
// views are another interface: IItemView of quorix/gui/itemview.h).
struct IChannelItemView : IUnknown {
    QUORIX_DECLARE_IID(0x5A0C6E31, 0x77B2, 0x4D1E, 0x9C, 0x41, 0x2B, 0x8E, 0x60, 0x3F, 0xA1, 0x57)

    // Scrolls the item at index (0-based) into view.
    virtual void makeItemVisible(int32 index) = 0;
    // Selects the item at index; -1 clears the selection.
    virtual void selectItem(int32 index) = 0;

protected:
    ~IChannelItemView() = default;
};

// Receives the items of an item model; share: the collector keeps a reference of its own.
struct IItemCollector {
    virtual void add(IUnknown* item, bool share) = 0;

protected:
    ~IItemCollector() = default;
};

// The list model of channel item views.
struct IChannelItemModel : IUnknown {
    QUORIX_DECLARE_IID(0x3E9B7F02, 0xC4A8, 0x4B6D, 0x8F, 0x13, 0x6D, 0x25, 0xE0, 0x9A, 0x44, 0xC8)

    virtual void viewAttached(IChannelItemView* view) = 0;
    virtual void viewDetached(IChannelItemView* view) = 0;
    // Hands every item to the collector in order; true when the model has a list.
    virtual bool getItems(IItemCollector& collector) = 0;

protected:
    ~IChannelItemModel() = default;
};

// A key that moves the editing focus out of an edit field.
struct EditKeyEvent {
    enum Kind : int32 { kNavigate = 1 };
    enum Modifiers : uint32 { kBackwards = 0x8 };

    int32 kind = 0;
    uint32 modifiers = 0;
};

// A controller that moves the editing focus between the edit fields it controls.
struct IEditNavigation : IUnknown {
    QUORIX_DECLARE_IID(0xB1D46C29, 0x0E57, 0x4F3A, 0xA2, 0x9D, 0x71, 0xC0, 0x3B, 0x58, 0xE6, 0x0D)

    // True when the focus moved.
    virtual bool onEditKey(const EditKeyEvent& event, IView* view) = 0;

protected:
    ~IEditNavigation() = default;
};

//------------------------------------------------------------------------------------------
// ChannelGroupComponent
//------------------------------------------------------------------------------------------

class ChannelGroupComponent : public RemoteComponent, public IChannelItemModel {
public:
    DECLARE_CLASS(ChannelGroupComponent, RemoteComponent)

    static constexpr int32 kChannelScrollTag = int32(fourCC("Scrl"));

    explicit ChannelGroupComponent(const String& name = String());
    ChannelGroupComponent(const ChannelGroupComponent& other);

    // The attached item views, in the order they attached (not counted: a view detaches
    // itself before it goes).
    int32 countAttachedViews() const { return int32(attachedViews.size()); }
    IChannelItemView* getAttachedView(int32 index) const;

    // IUnknown: IChannelItemModel, then those of RemoteComponent.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IChannelItemModel: the children in order.
    void viewAttached(IChannelItemView* view) override;
    void viewDetached(IChannelItemView* view) override;
    bool getItems(IItemCollector& collector) override;

    // IViewFactory: a channel (data) makes its view of the form part of name.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // IObject: "numChannels", then those of RemoteComponent.
    bool getProperty(Variant& value, const CString& path) override;

protected:
    std::vector<IChannelItemView*> attachedViews;
};

//------------------------------------------------------------------------------------------
// ChannelComponent
//------------------------------------------------------------------------------------------

class ChannelComponent : public RemoteComponent, public IEditNavigation {
public:
    DECLARE_CLASS_ABSTRACT(ChannelComponent, RemoteComponent)

    explicit ChannelComponent(const String& name = String());
    ChannelComponent(const ChannelComponent& other);
    ~ChannelComponent() override;

    const CString& getFormName() const { return formName; }
    const String& getNumberPrefix() const { return numberPrefix; }
    IParameter* getSelectParam() const { return selectParam; }
    IParameter* getLabelParam() const { return labelParam; }

    // Sets the select parameter to 1, notifying; nothing before it is bound.
    void select();
    bool isSelected() const;
    // Asks the group's item view of the group's name to show this channel.
    void makeVisible();
    // 1-based position among the parent's children; 0 without a parent.
    int32 getNumber() const;
    // The number prefix, a blank and the number ("Ch 3").
    void getShortName(String& out) const;
    // The parent's name, "." and the short name ("input.Ch 3"); the short name without parent.
    virtual void getUniqueName(String& out) const;
    // Binds selectParam and labelParam; run by initialize before anything else.
    virtual void bindParameters(IUnknown* context) = 0;

    // IUnknown: IEditNavigation, then those of RemoteComponent.
    QUORIX_UNKNOWN_FORWARD(Object)

    // UniversalComponent: the class data's "form" becomes the form name.
    void applyData(const Attributes& data) override;

    // IComponent
    tresult initialize(IUnknown* context) override;

    // IObject: "number", "shortName", "uniqueName", "userName", "showUserName", then those of
    // RemoteComponent; methods "select" and "makeVisible".
    bool getProperty(Variant& value, const CString& path) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // IObserver: "changed" of the select and label parameters.
    void notify(ISubject* subject, const IMessage& message) override;
    // IParamObserver: keeps the select parameter on, then forwards to the client root.
    bool paramChanged(IParameter* parameter) override;
    // IViewFactory: "Channel" is the view of the form name, anything else the form's sub-view.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // IEditNavigation: to the label editor of the next (or, backwards, the previous) channel.
    bool onEditKey(const EditKeyEvent& event, IView* view) override;
    // The label, or the number when the label is empty.
    bool toString(String& text, int32 flags = 0) const override;

protected:
    MutableCString formName;
    String numberPrefix;
    IParameter* selectParam = nullptr;  // parameters of the component's own list
    IParameter* labelParam = nullptr;

    ChannelGroupComponent* getGroup() const;
    int32 getIndex() const;  // 0-based among the parent's children; -1 without parent
};

}  // namespace Quorix
