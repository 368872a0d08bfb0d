/*
 * Joins the channels kept as child nodes of a group to the views that show them. The group hands
 * its children to an item list, and when a view is wanted for one of them, that channel builds it
 * from a theme form. Changes to a channel's select and label parameters arrive in notify, which
 * sends them on to observers as selectionChanged or nameChanged. A channel's number, generated
 * names and neighbours are worked out from its position in its parent at each call, so they change
 * when it moves. Either parameter pointer may be null, and the methods allow for that.
 */
#include "quorix/channels/channelcomponents.h"

#include "quorix/gui/gui.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/params/parameters.h"
#include "tessaly/views/control/viewaccessor.h"

#include <algorithm>
#include <cstring>

namespace Quorix {

namespace {

// Observers match these signals by their text, as ChannelInspector::notify does with the first
// two, so a changed spelling here cuts that link without any error.
const CString kSelectionChanged("selectionChanged");
const CString kNameChanged("nameChanged");
const CString kRequestFocus("requestFocus");

// The view of that form from the application's theme; null without theme or form.
IView* createThemeView(const Component& component, const CString& form, IUnknown* controller) {
    auto theme = queryInterfacePtr<ITheme>(component.getTheme());
    return theme ? theme->createView(form, controller) : nullptr;
}

String viewName(IView* view) {
    String name;
    if (view)
        Tessaly::ViewAccessor(view).getName(name);
    return name;
}

}  // namespace

//------------------------------------------------------------------------------------------
// ChannelGroupComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ChannelGroupComponent, RemoteComponent)

ChannelGroupComponent::ChannelGroupComponent(const String& name) : RemoteComponent(name) {
    parameters.add(adopt<IParameter>(new ScrollParam("channelScroll")), kChannelScrollTag);
}

// The copy has the parameters; views attach to it anew.
ChannelGroupComponent::ChannelGroupComponent(const ChannelGroupComponent& other) : RemoteComponent(other) {}

tresult ChannelGroupComponent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IChannelItemModel)
    return RemoteComponent::queryInterface(iid, object);
}

// An index outside the list gives null. Both tests must come before the cast, because -1 as size_t
// would be a huge index.
IChannelItemView* ChannelGroupComponent::getAttachedView(int32 index) const {
    return index >= 0 && index < countAttachedViews() ? attachedViews[size_t(index)] : nullptr;
}

// A view attached twice is stored twice and needs two viewDetached calls before its pointer is
// gone.
void ChannelGroupComponent::viewAttached(IChannelItemView* view) {
    if (view)
        attachedViews.push_back(view);
}

// An unknown view is ignored. Otherwise the first matching entry goes and the rest keep their
// order, which matters to makeVisible because it takes the first match.
void ChannelGroupComponent::viewDetached(IChannelItemView* view) {
    auto found = std::find(attachedViews.begin(), attachedViews.end(), view);
    if (found != attachedViews.end())
        attachedViews.erase(found);
}

bool ChannelGroupComponent::getItems(IItemCollector& collector) {
    for (int32 i = 0; i < countChildren(); i++)
        if (IObjectNode* child = getChildAt(i))
            collector.add(child, true);
    return true;
}

// The data must carry the channel itself, and anything else gives null. The name only picks the
// form; the channel builds the view and becomes its controller.
IView* ChannelGroupComponent::createView(const CString& name, const Variant& data, const Rect& bounds) {
    auto* channel =
        data.isObject() ? dynamic_cast<ChannelComponent*>(nativeObjectCast(data.objectValue())) : nullptr;
    if (!channel)
        return nullptr;
    // "List.ChannelView" asks for "Channel": the text after the first "." without its last
    // four characters ("View").
    MutableCString form("Channel");
    if (const char* dot = std::strchr(name.text(), '.')) {
        // "List.StripView" has nine characters after the dot, so length is 5 and the form becomes
        // "Strip". The test for a positive length keeps append from getting a negative count when
        // four characters or fewer follow the dot.
        const int32 length = int32(std::strlen(dot + 1)) - 4;
        form = MutableCString(length > 0 ? CString(MutableCString().append(dot + 1, length)) : CString(""));
    }
    return channel->createView(form, data, bounds);
}

bool ChannelGroupComponent::getProperty(Variant& value, const CString& path) {
    if (path == "numChannels") {
        value = Variant(countChildren());
        return true;
    }
    return RemoteComponent::getProperty(value, path);
}

//------------------------------------------------------------------------------------------
// ChannelComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(ChannelComponent, RemoteComponent)

ChannelComponent::ChannelComponent(const String& name) : RemoteComponent(name) {}

// The copy binds its parameters when it is initialised.
ChannelComponent::ChannelComponent(const ChannelComponent& other)
    : RemoteComponent(other), formName(other.formName), numberPrefix(other.numberPrefix) {}

ChannelComponent::~ChannelComponent() = default;

tresult ChannelComponent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IEditNavigation)
    return RemoteComponent::queryInterface(iid, object);
}

// Goes through the parameter and not a flag of its own, so that the change comes back to notify
// and observers hear of it.
void ChannelComponent::select() {
    if (selectParam)
        selectParam->setValue(Variant(int32(1)), true);
}

bool ChannelComponent::isSelected() const {
    if (!selectParam)
        return false;
    Variant value;
    selectParam->getValue(value);
    return value.asInt() != 0;
}

ChannelGroupComponent* ChannelComponent::getGroup() const {
    return dynamic_cast<ChannelGroupComponent*>(getParentNode());
}

int32 ChannelComponent::getIndex() const {
    ObjectNode* parent = getParentNode();
    return parent ? parent->getChildIndex(this) : -1;
}

// Scrolls one view only: the first attached one whose name equals the group's name. Views under
// other names stay where they are.
void ChannelComponent::makeVisible() {
    ChannelGroupComponent* group = getGroup();
    if (!group)
        return;
    for (int32 i = 0; i < group->countAttachedViews(); i++) {
        IChannelItemView* view = group->getAttachedView(i);
        auto frame = queryInterfacePtr<IView>(view);
        if (frame && viewName(frame.get()) == group->getName()) {
            view->makeItemVisible(getIndex());
            return;
        }
    }
}

// Counts from 1, so the child at index 0 has number 1. A channel whose parent is missing or is no
// Component has number 0.
int32 ChannelComponent::getNumber() const {
    if (!dynamic_cast<Component*>(getParentNode()))
        return 0;
    return getIndex() + 1;
}

void ChannelComponent::getShortName(String& out) const {
    out = numberPrefix;
    out.append(String::fromASCII(" "));
    out.appendIntValue(getNumber());
}

// The third child of a parent named "Inputs", with the prefix "In", gives "Inputs.In 3". Without a
// parent the result is the short name with number 0. ChannelInspector::addChannel builds toggle
// names from this, so the channel should be in its group by then.
void ChannelComponent::getUniqueName(String& out) const {
    String shortName;
    getShortName(shortName);
    ObjectNode* parent = getParentNode();
    if (!parent) {
        out = shortName;
        return;
    }
    out = parent->getName();
    out.append(String::fromASCII("."));
    out.append(shortName);
}

void ChannelComponent::applyData(const Attributes& data) {
    String form;
    data.getString("form", form);
    formName = MutableCString(form, Encoding::kASCII);
    RemoteComponent::applyData(data);
}

tresult ChannelComponent::initialize(IUnknown* context) {
    // Comes first because the lines below set flags on the parameters it binds. The flags are then
    // in place before the base class initialises.
    bindParameters(context);
    if (selectParam) {
        selectParam->setFlag(ParamFlags::kObservedByController, true);
        selectParam->setFlag(ParamFlags::kSignalAlways, true);
    }
    if (labelParam)
        labelParam->setFlag(ParamFlags::kObservedByController, true);
    return RemoteComponent::initialize(context);
}

bool ChannelComponent::getProperty(Variant& value, const CString& path) {
    if (path == "number") {
        value = Variant(getNumber());
        return true;
    }
    if (path == "shortName" || path == "uniqueName") {
        String name;
        if (path == "shortName")
            getShortName(name);
        else
            getUniqueName(name);
        value = Variant(name);
        // share() is called while the local String still exists, since the caller reads the value
        // after this method has returned.
        value.share();
        return true;
    }
    if (path == "userName") {
        if (!labelParam)
            return false;
        String label;
        labelParam->toString(label);
        value = Variant(label);
        value.share();
        return true;
    }
    if (path == "showUserName") {
        value = Variant(true);
        return true;
    }
    return RemoteComponent::getProperty(value, path);
}

bool ChannelComponent::invokeMethod(Variant& result, const IMessage& message) {
    if (isMessageID(message, "select")) {
        select();
        result = Variant(true);
        return true;
    }
    if (isMessageID(message, "makeVisible")) {
        makeVisible();
        result = Variant(true);
        return true;
    }
    return RemoteComponent::invokeMethod(result, message);
}

void ChannelComponent::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged)) {
        auto parameter = queryInterfacePtr<IParameter>(subject);
        if (parameter && parameter.get() == selectParam) {
            Variant state;
            selectParam->getValue(state);
            signal(Message(kSelectionChanged, state));
            return;
        }
        if (parameter && parameter.get() == labelParam) {
            signal(Message(kNameChanged));
            deferSignal(adopt(new Message(Signals::kPropertyChanged)));
            return;
        }
    }
    RemoteComponent::notify(subject, message);
}

bool ChannelComponent::paramChanged(IParameter* parameter) {
    if (parameter && parameter == selectParam) {
        Variant state;
        parameter->getValue(state);
        // An edit that would switch the channel off is turned back to 1, so operating the control
        // of a selected channel leaves it selected.
        if (state.asInt() == 0)
            parameter->setValue(Variant(int32(1)), false);
    }
    return RemoteComponent::paramChanged(parameter);
}

// With the form name "Audio", the name "Channel" asks the theme for "Audio" and the name "Strip"
// asks for "Audio.Strip".
IView* ChannelComponent::createView(const CString& name, const Variant&, const Rect&) {
    if (name == "Channel")
        return createThemeView(*this, formName, static_cast<IObject*>(this));
    if (formName.isEmpty())
        return nullptr;
    MutableCString form(formName);
    form.append(".").append(name.text());
    return createThemeView(*this, form, static_cast<IObject*>(this));
}

// Moves label editing to the channel before or after this one. It acts only on navigation that
// starts in the view named like this channel's label parameter, and returns false wherever no move
// is possible.
bool ChannelComponent::onEditKey(const EditKeyEvent& event, IView* view) {
    if (event.kind != EditKeyEvent::kNavigate || !view || !labelParam)
        return false;
    MutableCString labelName(labelParam->getName());
    if (viewName(view) != String::fromASCII(labelName.text()))
        return false;
    ChannelGroupComponent* group = getGroup();
    if (!group)
        return false;
    const int32 step = (event.modifiers & EditKeyEvent::kBackwards) ? -1 : 1;
    auto* neighbour = dynamic_cast<Component*>(nativeObjectCast(group->getChildAt(getIndex() + step)));
    IParameter* label = neighbour ? neighbour->findParameter(labelName) : nullptr;
    if (!label)
        return false;
    // The neighbour only has to be a Component with a parameter of the same name; selecting and
    // scrolling apply if it is also a channel. Both happen before the focus request, so that the
    // label has been brought into view when it is asked to take focus.
    if (auto* channel = dynamic_cast<ChannelComponent*>(neighbour); channel && !channel->isSelected()) {
        channel->select();
        channel->makeVisible();
    }
    if (auto subject = queryInterfacePtr<ISubject>(label))
        subject->signal(Message(kRequestFocus));
    return true;
}

// A label such as "Kick" is used as it is; an empty or missing label on the third channel gives
// "3".
bool ChannelComponent::toString(String& text, int32) const {
    text = String();
    if (labelParam)
        labelParam->toString(text);
    if (text.isEmpty())
        text.appendIntValue(getNumber());
    return true;
}

}  // namespace Quorix
