/*
 * Presents a show as a tree of components: a set list whose children are its items, and a separate
 * list with the sections of the current item. DAWSetListComponent observes the data model and the
 * transport, rebuilds items and sections when the data changes, and moves the current, target and
 * next marks when the transport reports a change. User actions go the other way: select() and
 * gotoSection() send a command to the host through sendShowCommand() and set no marks themselves.
 * Indexes in the code count from 0, while numbers in commands count from 1.
 */
#include "tessaly/show/showdocument.h"

#include <string>

#include "quorix/client/clientroot.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/messagenames.h"
#include "tessaly/show/showtransport.h"

namespace Tessaly {

namespace {

constexpr char kSetListName[] = "setlist";
constexpr char kSectionsName[] = "Sections";
constexpr char kShowTransportName[] = "transport";
constexpr char kTransportHandler[] = "TransportHandler";
constexpr char kLocateMethod[] = "locate";
// Keeps out sections that only touch an item. For an item from 10 to 20, a section from 5 to 10 is
// passed over since 10 is less than 10 + 1e-10, and one starting at 20 is no longer part of it.
constexpr double kTouchTolerance = 1e-10;
constexpr uint32 kItemSectionsCutNote = fourCC("SeIt");  // the data model's key for the note of cut sections

// Reads a parameter as an integer. A float loses its fraction, so 2.9 gives 2; a null parameter or
// another type gives 0.
int32 showParamInt(const IParameter* parameter) {
    if (!parameter)
        return 0;
    Variant value;
    parameter->getValue(value);
    if (value.isInt())
        return int32(value.intValue());
    if (value.isFloat())
        return int32(value.floatValue());
    return 0;
}

// Reads the index that a transport signal carries as its first argument, with the same conversion
// as showParamInt().
int32 showMessageIndex(const IMessage& message) {
    const Variant& value = message.getArg(0);
    if (value.isInt())
        return int32(value.intValue());
    if (value.isFloat())
        return int32(value.floatValue());
    return 0;
}

void setShowInt(IParameter* parameter, int32 value) {
    if (parameter)
        parameter->setValue(Variant(value), false);
}

// The word holds its first colour component in the lowest byte: 0xFF804020 is passed on as 0x20,
// 0x40, 0x80 and 0xFF. A parameter that is no colour parameter is left alone.
void setShowColor(IParameter* parameter, uint32 word) {
    if (auto color = adopt(queryInterfaceOf<IColorParam>(parameter)))
        color->setColor(Color(uint8(word), uint8(word >> 8), uint8(word >> 16), uint8(word >> 24)), false);
}

Error showError(Error::Code code, const std::string& text) {
    Error error;
    error.code = code;
    error.message = String::fromUTF8(text.c_str());
    return error;
}

String showText(std::string_view utf8) {
    // The copy supplies the closing zero that a view need not have. Text therefore ends at the
    // first zero byte inside it.
    return String::fromUTF8(std::string(utf8).c_str());
}

}  // namespace

// Wraps a command and its arguments in a message and sends it through the root above the given
// node, which must therefore hang below a ClientRootComponent. True means that the message was
// taken for sending, not that the host has carried out the command. The error, when asked for, is
// written only on failure.
bool sendShowCommand(ObjectNode& from, const char* category, const char* name, IUnknown* arguments,
                     Error* error) {
    auto* root = dynamic_cast<ClientRootComponent*>(nativeObjectCast(from.getRoot()));
    // Without a subscribed host a packet would name no receiver: nothing goes out.
    if (!root || root->getServerId() == 0) {
        if (error)
            *error = showError(Error::kNoConnection, "no host connection");
        return false;
    }
    MessageAttributes message(MessageName::kInvokeCommand);
    message.setCString(MessageKey::kCommandCategory, CString(category), Encoding::kASCII);
    message.setCString(MessageKey::kCommandName, CString(name), Encoding::kASCII);
    // The message gets a clone of the arguments, so the caller may release its own list right
    // after the call. Without arguments the key is left out.
    if (auto list = queryInterfacePtr<IAttributeList>(arguments))
        message.setObject(MessageKey::kCommandArgs, list.get(), IAttributeList::kClone);
    if (root->sendMessage(message, PacketCode::kMJ) != kResultOk) {
        if (error)
            *error = showError(Error::kNotSent, "the host did not take the command");
        return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------
// DAWSetListItemComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(DAWSetListItemComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(DAWSetListItemComponent)

DAWSetListItemComponent::DAWSetListItemComponent() {
    // The controller is set so that a push on "locate" arrives in paramChanged().
    parameters.setController(this);
    parameters.addString("title", kTitleTag);
    parameters.addParam("enabled", kEnabledTag)->setValue(Variant(int32(1)), false);
    parameters.addInteger(0, 2, "playbackMode", kPlaybackModeTag);
    parameters.addColor("color", kColorTag);
    parameters.addParam("isCurrent", kIsCurrentTag);
    parameters.addParam("locate", kLocateTag);
}

DAWSetListItemComponent::DAWSetListItemComponent(const DAWSetListItemComponent& other)
    : Component(other), start(other.start), end(other.end) {
    parameters.setController(this);
}

DAWSetListItemComponent::~DAWSetListItemComponent() {
    // Cuts the connection of the locate parameter, so that it does not lead to a destroyed item if
    // someone still holds it.
    if (IParameter* locate = parameters.getParameterByTag(kLocateTag))
        locate->connect(nullptr, 0);
}

bool DAWSetListItemComponent::isCurrent() const {
    return showParamInt(const_cast<ParamContainer&>(parameters).getParameterByTag(kIsCurrentTag)) != 0;
}

// The position among the parent's children, which is the set-list order because updateItems() adds
// them in that order. It is -1 for an item without a parent.
int32 DAWSetListItemComponent::getPosition() const {
    ObjectNode* parent = getParentNode();
    return parent ? parent->getChildIndex(this) : -1;
}

// Asks the host to select this item. The first item, at position 0, is sent as number 1. The
// current mark is not touched here; it moves when the transport reports the new item to the set
// list.
bool DAWSetListItemComponent::select(Error* error) {
    const int32 position = getPosition();
    if (position < 0) {
        if (error)
            *error = showError(Error::kNoSuchItem, "the item is in no set list");
        return false;
    }
    auto arguments = adopt(new Attributes);
    arguments->setInt("Number", position + 1);
    return sendShowCommand(*this, ShowCommands::kShowCategory, ShowCommands::kSelectItem, arguments->asUnknown(),
                           error);
}

bool DAWSetListItemComponent::paramChanged(IParameter* parameter) {
    if (!parameter || parameter->getTag() != kLocateTag)
        return false;
    select();
    parameter->setValue(Variant(int32(0)), false);  // a button: the next push selects again
    return true;
}

//------------------------------------------------------------------------------------------
// DAWSection
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(DAWSection, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(DAWSection)

DAWSection::DAWSection(const String& title, int32 index, int32 playbackMode, int32 repeatCount) : index(index) {
    parameters.setController(this);
    parameters.addString("title", kTitleTag)->fromString(title, false);
    parameters.addColor("color", kColorTag);
    parameters.addParam("isCurrent", kIsCurrentTag);
    parameters.addParam("isJumpTarget", kIsJumpTargetTag);
    parameters.addParam("isNext", kIsNextTag);
    // Every playback mode a host sends has its entry, skip among them.
    if (auto menu = adopt(queryInterfaceOf<IListParameter>(parameters.addMenu("playbackMode", kPlaybackModeTag)))) {
        // Runs through the modes by number, so the values from kContinue to kSkip must stay
        // contiguous and a new mode must lie between them to get an entry.
        for (int32 mode = PlaybackMode::kContinue; mode <= PlaybackMode::kSkip; mode++)
            menu->appendValue(Variant(mode), -1);
        menu->selectValue(Variant(playbackMode), false);
    }
    parameters.addInteger(2, 2147483647, "repeatCount", kRepeatCountTag)->setValue(Variant(repeatCount), false);
}

DAWSection::DAWSection(const DAWSection& other) : Component(other), start(other.start), end(other.end), index(other.index) {
    parameters.setController(this);
}

// Reads the value stored with the selected menu entry rather than its place in the menu. Without a
// menu, or with a value that is no integer, it gives 0.
int32 DAWSection::getPlaybackMode() const {
    auto menu = adopt(queryInterfaceOf<IListParameter>(const_cast<ParamContainer&>(parameters).getParameterByTag(kPlaybackModeTag)));
    if (!menu)
        return 0;
    Variant value;
    menu->getSelectedValue(value);
    return value.isInt() ? int32(value.intValue()) : 0;
}

bool DAWSection::isFlagSet(int32 tag) const {
    return showParamInt(const_cast<ParamContainer&>(parameters).getParameterByTag(tag)) != 0;
}

// Asks the host to play this section. The index is the place within the current item's sections,
// so index 2 is sent as number 3. "Immediately" is added only when wanted.
bool DAWSection::gotoSection(bool immediately, Error* error) {
    if (index < 0) {
        if (error)
            *error = showError(Error::kNoSuchItem, "the section is in no list");
        return false;
    }
    auto arguments = adopt(new Attributes);
    arguments->setInt("Number", index + 1);
    arguments->setInt("Play", 1);
    if (immediately)
        arguments->setInt("Immediately", 1);
    // The section list is a member of the set list and is not added as its child, so the command
    // is sent from the list's owner, whose parents lead to the client root. Without an owner the
    // section itself is the sender.
    auto* list = dynamic_cast<DAWSectionList*>(getParentNode());
    ObjectNode* owner = list ? list->getOwner() : nullptr;
    return sendShowCommand(owner ? *owner : *static_cast<ObjectNode*>(this), ShowCommands::kArrangerCategory,
                           ShowCommands::kGotoSection,
                           arguments->asUnknown(), error);
}

// Offers "locate" to callers by name, with an optional number that asks for an immediate jump when
// it is not zero. An argument of another type counts as no. The result 1 tells that the method is
// known, not that the command was sent.
bool DAWSection::invokeMethod(Variant& result, const IMessage& message) {
    if (!isMessageID(message, kLocateMethod))
        return Component::invokeMethod(result, message);
    bool immediately = false;
    if (message.getArgCount() > 0) {
        const Variant& argument = message.getArg(0);
        if (argument.isInt())
            immediately = argument.intValue() != 0;
        else if (argument.isFloat())
            immediately = argument.floatValue() != 0.;
    }
    gotoSection(immediately);
    result = Variant(int32(1));
    return true;
}

// Resolves the name "TransportHandler" to the transport shared by the list, so that a path through
// a section reaches it although it is no child of the section. Other names are looked up among the
// children as usual.
IObjectNode* DAWSection::findChild(const String& name) const {
    if (name == String::fromASCII(kTransportHandler)) {
        auto* list = dynamic_cast<DAWSectionList*>(getParentNode());
        DAWShowTransport* transport = list ? list->getTransport() : nullptr;
        return transport ? transport->asObjectNode() : nullptr;
    }
    return Component::findChild(name);
}

//------------------------------------------------------------------------------------------
// DAWSectionList
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(DAWSectionList, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(DAWSectionList)

DAWSectionList::DAWSectionList() : Component(String::fromASCII(kSectionsName)) {}

// Takes over the transport but not the owner; the copying set list then clears the one and sets
// the other to itself.
DAWSectionList::DAWSectionList(const DAWSectionList& other) : Component(other), transport(other.transport) {}

// Gives null for an index out of range. Callers rely on this when the transport has no current or
// target section and reports -1.
DAWSection* DAWSectionList::getSection(int32 index) const {
    if (index < 0 || index >= countChildren())
        return nullptr;
    return dynamic_cast<DAWSection*>(nativeObjectCast(getChildAt(index)));
}

// Rebuilds the list with the sections that overlap the item. Without a model or an item the list
// ends up empty. The model's sections must be in time order, since the loop stops at the first one
// that starts at the item's end. A section reaching over the item's edge keeps its full start and
// end.
void DAWSectionList::updateSections(const DAWDataModel* model, const DAWSetListItemComponent* item) {
    removeAllChildren();
    if (model && item) {
        int32 k = 0;
        for (const DAWDataItem& entry : model->getSections()) {
            if (entry.end < item->start + kTouchTolerance)
                continue;
            if (entry.start >= item->end - kTouchTolerance)
                break;
            // Checked only when another section would be added, so an item with exactly
            // kMaxSectionsPerItem sections leaves no note.
            if (k == kMaxSectionsPerItem) {
                model->noteCut(kItemSectionsCutNote, "the sections of a set-list item are", k);
                break;
            }
            auto section = adopt(new DAWSection(showText(entry.getName()), k, entry.getPlaybackMode(),
                                                entry.getRepeatCount()));
            // k counts the sections kept and not those passed over, so the first one within the
            // item is "Section0" with index 0, wherever it stands in the model.
            section->rename(String::fromASCII(("Section" + std::to_string(k)).c_str()));
            section->start = entry.start;
            section->end = entry.end;
            setShowColor(section->getParameterByTag(DAWSection::kColorTag), entry.color);
            addChild(std::move(section));
            k++;
        }
    }
    // The new sections carry no marks yet, so the current, target and next marks are set again
    // from the transport.
    if (transport)
        setCurrentSection(transport->getCurrentSectionIndex());
    updateJumpTarget();
    signalPropertyChanged("hasChild[Section0]", false);
}

// Writes the flag of every section, so at most one has it afterwards. An index that matches none,
// such as -1, clears it everywhere.
void DAWSectionList::setFlags(int32 tag, int32 index) {
    for (int32 i = 0; i < countChildren(); i++)
        if (DAWSection* section = getSection(i))
            setShowInt(section->getParameterByTag(tag), i == index ? 1 : 0);
}

// The index passed in sets only the current mark. The next section is worked out from the
// transport's own index, so the transport must have updated that before it signals.
void DAWSectionList::setCurrentSection(int32 index) {
    setFlags(DAWSection::kIsCurrentTag, index);
    updateNextSection();
}

void DAWSectionList::updateJumpTarget() {
    setFlags(DAWSection::kIsJumpTargetTag, transport ? transport->getTargetSectionIndex() : -1);
    updateNextSection();
}

// A jump target takes precedence as the next section. Otherwise it is the one that follows in
// time, unless the current section stops or loops, in which case playback does not run on by
// itself and no section is marked.
void DAWSectionList::updateNextSection() {
    DAWSection* next = transport ? getSection(transport->getTargetSectionIndex()) : nullptr;
    if (!next) {
        next = findNextSection();
        DAWSection* current = transport ? getSection(transport->getCurrentSectionIndex()) : nullptr;
        // Without a current section the mode plays no part, and the first playable section from
        // the song position on is marked.
        const int32 mode = current ? current->getPlaybackMode() : PlaybackMode::kContinue;
        if (next && current &&
            (mode == PlaybackMode::kStop || mode == PlaybackMode::kLoop || mode == PlaybackMode::kLoopContinue))
            next = nullptr;
    }
    for (int32 i = 0; i < countChildren(); i++)
        if (DAWSection* section = getSection(i))
            setShowInt(section->getParameterByTag(DAWSection::kIsNextTag), section == next ? 1 : 0);
}

// With a current section from 0 to 30, a skipped one from 30 to 60 and another from 60 to 90, the
// reference is 30, the second section matches, and the skip loop moves on to the third.
DAWSection* DAWSectionList::findNextSection() const {
    DAWSection* current = transport ? getSection(transport->getCurrentSectionIndex()) : nullptr;
    // The search starts from the end of the current section, else from the song position, else
    // from 0. A section starting exactly there qualifies.
    const double reference = current ? current->end : (transport ? transport->getSongSeconds() : 0.);
    for (int32 i = 0; i < countChildren(); i++) {
        DAWSection* candidate = getSection(i);
        if (!candidate || candidate->start < reference)
            continue;
        // Skipped sections never play next: the first one after them does.
        while (candidate && candidate->getPlaybackMode() == PlaybackMode::kSkip)
            candidate = getSection(++i);
        // Null when the skipped sections run to the end of the list, because getSection() then
        // goes past the last index.
        return candidate;
    }
    return nullptr;
}

//------------------------------------------------------------------------------------------
// DAWSetListComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(DAWSetListComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(DAWSetListComponent)

DAWSetListComponent::DAWSetListComponent()
    : Component(String::fromASCII(kSetListName)), sectionList(adopt(new DAWSectionList)) {
    sectionList->setOwner(this);
}

DAWSetListComponent::DAWSetListComponent(const DAWSetListComponent& other)
    : Component(other), sectionList(adopt(new DAWSectionList(*other.sectionList))) {
    // The copied list still points to the transport of the original. The copy has to be given its
    // own through setTransport(), so that both set list and section list use the same one.
    sectionList->setTransport(nullptr);
    sectionList->setOwner(this);
}

// Letting go of model and transport also removes this object as their observer. The owner is
// cleared because the section list may be held elsewhere and would point to a destroyed set list.
DAWSetListComponent::~DAWSetListComponent() {
    setDataModel(nullptr);
    setTransport(nullptr);
    sectionList->setOwner(nullptr);
}

void DAWSetListComponent::observe(Object* subject, bool state) {
    if (!subject)
        return;
    state ? subject->addObserver(asObserver()) : subject->removeObserver(asObserver());
}

void DAWSetListComponent::setDataModel(DAWDataModel* model) {
    // The same model again only rebuilds the items; going on would remove and add the observer for
    // nothing. Null does go on, also when no model is set.
    if (model == dataModel.get() && model)
        return updateItems();
    observe(dataModel.get(), false);
    dataModel = share(model);
    observe(dataModel.get(), true);
    updateItems();
}

// Lets go of the old transport before taking the new one, and keeps three links in step: the
// observer, the section list's transport and the transport's link back to this set list.
void DAWSetListComponent::setTransport(DAWShowTransport* value) {
    if (transport) {
        observe(transport.get(), false);
        // The old transport may meanwhile belong to another set list, whose link must not be
        // cleared.
        if (transport->getSetList() == this)
            transport->setSetList(nullptr);
    }
    transport = share(value);
    observe(transport.get(), true);
    sectionList->setTransport(transport.get());
    if (transport)
        transport->setSetList(this);
}

// Replaces all items by new ones from the model, so pointers to former items must not be kept
// across this call. The changed signal goes out last, when items and marks are in place.
void DAWSetListComponent::updateItems() {
    removeAllChildren();
    if (dataModel)
        for (const DAWDataItem& entry : dataModel->getSetList()) {
            auto item = adopt(new DAWSetListItemComponent);
            item->getParameterByTag(DAWSetListItemComponent::kTitleTag)->fromString(showText(entry.getName()), false);
            item->start = entry.start;
            item->end = entry.end;
            setShowInt(item->getParameterByTag(DAWSetListItemComponent::kPlaybackModeTag), entry.getPlaybackMode());
            setShowColor(item->getParameterByTag(DAWSetListItemComponent::kColorTag), entry.color);
            addChild(std::move(item));
        }
    if (transport) {
        setCurrentItem(transport->getCurrentItemIndex());
        // Comes after setCurrentItem(), which rebuilds the sections; marks set earlier would be
        // lost with the old ones.
        sectionList->setCurrentSection(transport->getCurrentSectionIndex());
    }
    signal(Message(Signals::kChanged));
}

// Marks one item as current and fills the section list for it. An index without an item clears all
// marks and, with a model present, empties the section list.
void DAWSetListComponent::setCurrentItem(int32 index) {
    for (int32 i = 0; i < countChildren(); i++)
        if (DAWSetListItemComponent* item = getItem(i))
            setShowInt(item->getParameterByTag(DAWSetListItemComponent::kIsCurrentTag), i == index ? 1 : 0);
    if (dataModel)
        sectionList->updateSections(dataModel.get(), getItem(index));
}

DAWSetListItemComponent* DAWSetListComponent::getItem(int32 index) const {
    if (index < 0 || index >= countChildren())
        return nullptr;
    return dynamic_cast<DAWSetListItemComponent*>(nativeObjectCast(getChildAt(index)));
}

// Numbers count from 1, so 1 is the first child, while 0 and numbers past the end give the error.
bool DAWSetListComponent::selectItem(int32 number, Error* error) {
    DAWSetListItemComponent* item = getItem(number - 1);
    if (!item) {
        if (error)
            *error = showError(Error::kNoSuchItem, "the set list has no item " + std::to_string(number));
        return false;
    }
    return item->select(error);
}

// The number counts within the section list, which holds the current item's sections and not those
// of the whole show.
bool DAWSetListComponent::selectSection(int32 number, bool immediately, Error* error) {
    DAWSection* section = sectionList->getSection(number - 1);
    if (!section) {
        if (error)
            *error = showError(Error::kNoSuchItem, "the current item has no section " + std::to_string(number));
        return false;
    }
    return section->gotoSection(immediately, error);
}

void DAWSetListComponent::notify(ISubject* subject, const IMessage& message) {
    if (dataModel && subject == static_cast<ISubject*>(dataModel.get())) {
        // A new set list rebuilds everything. Changed sections alone leave the items in place, and
        // need a transport, as only it knows which item is current.
        if (isMessageID(message, DAWDataSignals::kSetListChanged))
            updateItems();
        else if (isMessageID(message, DAWDataSignals::kSectionsChanged) && transport)
            sectionList->updateSections(dataModel.get(), getItem(transport->getCurrentItemIndex()));
        return;
    }
    if (transport && subject == static_cast<ISubject*>(transport.get())) {
        // Items and sections are marked by the index carried in the message, while
        // updateJumpTarget() asks the transport for its target.
        if (isMessageID(message, ShowSignals::kCurrentItemChanged))
            setCurrentItem(showMessageIndex(message));
        else if (isMessageID(message, ShowSignals::kCurrentSectionChanged))
            sectionList->setCurrentSection(showMessageIndex(message));
        else if (isMessageID(message, ShowSignals::kJumpTargetChanged))
            sectionList->updateJumpTarget();
        return;
    }
    Component::notify(subject, message);
}

tresult DAWSetListComponent::terminate() {
    // The observer is removed while the model is still held; once the pointer is cleared,
    // updateItems() leaves a set list without items.
    observe(dataModel.get(), false);
    dataModel = nullptr;
    updateItems();
    setTransport(nullptr);
    return Component::terminate();
}

//------------------------------------------------------------------------------------------
// DAWShowComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWShowComponent, RemoteComponent)

DAWShowComponent::DAWShowComponent() {
    auto made = adopt(new DAWSetListComponent);
    // The plain pointer is taken before the move, which leaves made empty. The child list owns the
    // set list from then on.
    setList = made.get();
    addChild(std::move(made));
}

DAWShowComponent::DAWShowComponent(const DAWShowComponent& other) : RemoteComponent(other) {
    // The pointer must lead to the copied child and not to the original's set list. It is found by
    // name, so the name given in DAWSetListComponent's constructor has to stay kSetListName.
    setList = dynamic_cast<DAWSetListComponent*>(findChildComponent(String::fromASCII(kSetListName)));
}

tresult DAWShowComponent::initialize(IUnknown* context) {
    // The transport is looked up by its child name, so it has to be added under that name before
    // this runs. If none is found, the set list is left without a transport and shows no current
    // item.
    auto* transport = dynamic_cast<DAWShowTransport*>(nativeObjectCast(findChild(String::fromASCII(kShowTransportName))));
    if (setList)
        setList->setTransport(transport);
    return RemoteComponent::initialize(context);
}

}  // namespace Tessaly
