/*
 * Presents a host's show as one component tree for a performance view: set list, players, master
 * channel, lyrics and page state, with host parts looked up by path. ShowUIComponent observes the
 * client root; when told the show was replaced, it saves the former song's state, follows the new
 * set list and players, and posts itself a message that loads the new song's state. ShowStateStore
 * keeps those states in the settings under a key of host and song. Player changes pass from
 * ShowUIComponent to ShowPlayerPatchSelector, which re-points its aliases at the selected player.
 */
#include "tessaly/show/showperformance.h"
#include "commandtable.h"
#include "tessaly/show/showplayers.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "quorix/client/pagescomponent.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/iterator.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/storage.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/mediaformatters.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"
#include "tessaly/views/lyrics/lyricssetup.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(PlayerListParam, ListParam, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(ShowPlayerPatchSelector, Component, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(ShowUIComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(ShowUILyrics, Component, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(ShowUIMasterChannel, Component, nullptr, nullptr, false)

namespace {

constexpr char kPerformanceModeName[] = "performanceMode";

// Floats are truncated toward zero, so 2.9 gives 2. A value that is neither int nor float, such as
// text, gives 0, which callers then treat as "off", "first" or "none".
int32 intOf(const Variant& value) {
    if (value.isInt())
        return int32(value.intValue());
    if (value.isFloat())
        return int32(value.floatValue());
    return 0;
}

// The number after prefix in text (digits only, optionally signed); false without one.
bool numberAfter(const char* text, const char* prefix, int64& out) {
    const std::size_t length = std::strlen(prefix);
    if (!text || std::strncmp(text, prefix, length) != 0)
        return false;
    const char* digits = text + length;
    const char* end = digits + std::strlen(digits);
    // from_chars takes a leading minus but no plus or blanks. With the prefix "Item", "Item12"
    // gives 12, while "Item" and "Item12a" fail. The latter has already written 12 to out, so
    // callers must look at the result before using the number.
    const auto [stop, error] = std::from_chars(digits, end, out);
    return error == std::errc() && stop == end && stop != digits;
}

bool numberAfter(const String& text, const char* prefix, int64& out) {
    const MutableCString ascii(text, Encoding::kUTF8);
    return numberAfter(ascii.text(), prefix, out);
}

bool argumentIs(const Variant& argument, const char* text) {
    String value;
    return argument.toString(value) && value.isIdentical(String::fromASCII(text));
}

// A child of a remote tree by its number, as a Component.
Component* showChildAt(const Component* parent, int32 index) {
    // A child number out of range gives null, as does a child that is not a Component, so callers
    // can pass numbers taken straight from a name.
    if (!parent || index < 0 || index >= parent->countChildren())
        return nullptr;
    return dynamic_cast<Component*>(nativeObjectCast(parent->getChildAt(index)));
}

// FNV-1a of the text's code units, as 16 hex digits.
String hashText(const String& text) {
    uint64 hash = 14695981039346656037ull;
    for (int32 i = 0; i < text.length(); i++) {
        hash ^= uint64(text.at(i));
        hash *= 1099511628211ull;
    }
    String out;
    out.appendHexValue(int64(hash), 16);
    return out;
}

//------------------------------------------------------------------------------------------
// The set list and the players by number
//------------------------------------------------------------------------------------------

class ShowUISetList : public Component {
public:
    // One class serves both lists; players picks which pair of owner methods is asked. The three
    // names are kept as plain pointers, so they must outlive the object, as the literals passed by
    // ShowUIComponent do.
    ShowUISetList(ShowUIComponent& owner, const char* name, const char* countName, const char* hasName,
                  const char* prefix, int32 firstNumber, bool players)
        : Component(String::fromASCII(name)),
          owner(owner),
          countName(countName),
          hasName(hasName),
          prefix(prefix),
          firstNumber(firstNumber),
          players(players) {}
    Object* clone() const override { return nullptr; }

    bool getProperty(Variant& value, const CString& name) override {
        if (name == CString(hasName)) {
            // This answers 1 whatever the count is, also for an empty list; the number itself
            // comes from countName.
            value = Variant(int32(1));
            return true;
        }
        if (name == CString(countName)) {
            value = Variant(players ? owner.countPlayers() : owner.countSetListItems());
            return true;
        }
        return Component::getProperty(value, name);
    }

    IObjectNode* findChild(const String& name) const override {
        int64 number = 0;
        // Names that don't fit the prefix and a whole number go to the ordinary child look-up.
        // Once a name fits, the answer is final: a number without an item gives null and the real
        // children are not tried.
        if (!numberAfter(name, prefix, number))
            return Component::findChild(name);
        // The range is checked in 64 bits before the cast, or a number such as 4294967296 would
        // wrap round to index 0. With firstNumber 1, "Player1" is index 0 and "Player0" falls
        // below the range.
        if (number - firstNumber < 0 || number - firstNumber > 0x7fffffff)
            return nullptr;
        const int32 index = int32(number - firstNumber);
        Component* found = players ? owner.getPlayer(index) : owner.getSetListItem(index);
        return found ? static_cast<IObjectNode*>(found) : nullptr;
    }

private:
    // The owner holds this list as a child, so a plain reference is enough and no counting cycle
    // arises.
    ShowUIComponent& owner;
    const char* countName;
    const char* hasName;
    const char* prefix;
    int32 firstNumber;
    bool players;
};

}  // namespace

//------------------------------------------------------------------------------------------
// ShowStateStore
//------------------------------------------------------------------------------------------

String ShowStateStore::makeKey(const String& host, const String& song) {
    // An empty key means "no place to store": read and write both refuse it, so a show without a
    // host id or a title is neither saved nor restored.
    if (host.isEmpty() || song.isEmpty())
        return String();
    String key = host;
    key.appendASCII("/");
    key.append(song);
    if (key.length() <= kMaxKeyLength)
        return key;
    // The start that fits beside "#" and the hash of the whole, so that long keys stay apart.
    const String hash = hashText(key);
    // The result is exactly kMaxKeyLength long: with a 16-digit hash, the start takes
    // kMaxKeyLength - 17 units, "#" one and the hash 16. Two long keys with the same start still
    // differ in the hash, which covers the whole key.
    String bounded = key.subString(0, kMaxKeyLength - 1 - hash.length());
    bounded.appendASCII("#");
    bounded.append(hash);
    return bounded;
}

namespace {

// The entries of the section, oldest first.
std::vector<AutoPtr<Attributes>> stateEntries(Attributes& section) {
    // The returned pointers share the entries, which lets write take the queue out of the section
    // and put the same objects back. Queue members that are not Attributes are skipped.
    std::vector<AutoPtr<Attributes>> entries;
    if (auto iterator =
            adopt(section.newQueueIterator(CString(ShowStateStore::kEntry), &Attributes::metaClass)))
        while (!iterator->done())
            if (auto* attributes = dynamic_cast<Attributes*>(iterator->next()))
                entries.push_back(share(attributes));
    return entries;
}

String entryKey(const Attributes& entry) {
    String key;
    entry.getString(CString(ShowStateStore::kKey), key);
    return key;
}

}  // namespace

// On false, out is left as it was. On true, it is replaced: an entry found without a state empties
// it, so the caller gets an empty state and not its own former contents.
bool ShowStateStore::read(const String& key, Attributes& out) const {
    if (key.isEmpty())
        return false;
    Settings::Section* section = settings.findSection(String::fromASCII(kSection));
    Attributes* list = section ? section->findAttributes() : nullptr;
    if (!list)
        return false;
    for (const AutoPtr<Attributes>& entry : stateEntries(*list))
        if (entryKey(*entry).isIdentical(key)) {
            if (Attributes* state = entry->getAttributes(CString(kState)))
                out.copyFrom(*state);
            else
                out.removeAll();
            return true;
        }
    return false;
}

void ShowStateStore::write(const String& key, const Attributes& state) {
    if (key.isEmpty())
        return;
    Attributes* list = settings.getAttributes(String::fromASCII(kSection));
    if (!list)
        return;
    std::vector<AutoPtr<Attributes>> entries = stateEntries(*list);
    // Removing the old entry and appending the new one keeps a single entry per key and moves the
    // key to the newest end, so the order is by last write and not by first.
    std::erase_if(entries,
                  [&](const AutoPtr<Attributes>& entry) { return entryKey(*entry).isIdentical(key); });
    auto entry = adopt(new Attributes);
    entry->setString(CString(kKey), key);
    entry->setObject(CString(kState), new Attributes(state), Attributes::kTakeOver);
    entries.push_back(entry);
    const std::size_t keep = std::size_t(kMaxStates);
    // The surplus is dropped from the front, where the oldest entries are. With kMaxStates entries
    // stored, writing a new key gives one more than that, so drop is 1; rewriting a known key
    // leaves the size alone and drops nothing.
    const std::size_t drop = entries.size() > keep ? entries.size() - keep : 0;
    // The old queue has to go before the loop, as queueObject appends and the kept entries would
    // otherwise be there twice. They survive the removal because entries shares them.
    list->removeAttribute(CString(kEntry));
    for (std::size_t i = drop; i < entries.size(); i++)
        list->queueObject(CString(kEntry), entries[i].get(), Attributes::kShare);
}

int32 ShowStateStore::countStates() const {
    Settings::Section* section = settings.findSection(String::fromASCII(kSection));
    Attributes* list = section ? section->findAttributes() : nullptr;
    return list ? int32(stateEntries(*list).size()) : 0;
}

//------------------------------------------------------------------------------------------
// PlayerListParam
//------------------------------------------------------------------------------------------

PlayerListParam::PlayerListParam(ShowUIComponent& owner) : ListParam(CString("player")), owner(owner) {}

// Rebuilds the entries from the owner's present players and tries to keep the selected index. It
// keeps the position, not the player: after a reorder the same index may stand for another one,
// which is why playersChanged compares the selected objects around this call.
void PlayerListParam::refill() {
    const bool wasEmpty = entries.isEmpty();
    Variant selectedValue;
    getValue(selectedValue);
    const int32 selectedIndex = intOf(selectedValue);
    entries.removeAll();
    for (int32 i = 0; i < owner.countPlayers(); i++)
        if (Component* player = owner.getPlayer(i)) {
            // getPlayer returns a borrowed pointer, so the entry is given a reference of its own
            // before it goes into the list.
            player->retain();
            insertEntry(player, -1);
        }
    updateMax();
    // The old index is put back only if it still exists. With index 4 selected and three players
    // left, this step is skipped.
    if (!entries.isEmpty() && selectedIndex < entries.count())
        setValue(Variant(selectedIndex), false);
    // Going from empty to filled makes a selected object appear though the index may still be 0, a
    // change that the value alone doesn't show. The controller is told directly so that it can set
    // its aliases.
    if (wasEmpty && !entries.isEmpty())
        if (IParamObserver* controller = getController())
            controller->paramChanged(this);
}

// A player is shown by the text of its "id" parameter. An entry that is no Component or has no
// such parameter falls back to the plain list text.
void PlayerListParam::printValue(String& out, const Variant& value) const {
    auto* player = dynamic_cast<Component*>(entries.at(intOf(value)));
    IParameter* id = player ? player->findParameter("id") : nullptr;
    if (id)
        id->toString(out);
    else
        ListParam::printValue(out, value);
}

//------------------------------------------------------------------------------------------
// ShowPlayerPatchSelector
//------------------------------------------------------------------------------------------

ShowPlayerPatchSelector::ShowPlayerPatchSelector(ShowUIComponent& owner)
    : Component(String::fromASCII(kName)), owner(owner) {}

tresult ShowPlayerPatchSelector::initialize(IUnknown* context) {
    // The player parameter doubles as the mark that the set-up is done, so a second initialize
    // adds no second set of parameters.
    if (!player) {
        auto made = adopt(new PlayerListParam(owner));
        made->setFlag(ParamFlags::kStorable, true);
        made->setFlag(ParamFlags::kObservedByController, true);
        // The pointer is taken before made is moved into the container; after the move made no
        // longer holds the parameter.
        player = made.get();
        parameters.setController(this);
        parameters.add(AutoPtr<IParameter>(std::move(made)), kPlayerTag);
        patchList = parameters.addAlias("patchList", 0);
        if (patchList)
            queryBorrowed<IParameter>(patchList)->setFlag(ParamFlags::kObservedByController, true);
        playerColor = parameters.addAlias("playerColor", 0);
        // refill can call paramChanged, and so updateAliases, through the controller set above.
        // The controller and both aliases must therefore be in place first. The call after it
        // covers a show without players, where refill reports nothing.
        player->refill();
        updateAliases();
    }
    return Component::initialize(context);
}

Component* ShowPlayerPatchSelector::getSelectedPlayer() const {
    return player ? dynamic_cast<Component*>(player->getSelectedObject()) : nullptr;
}

// Points both aliases at the parameters of the selected player, or at nothing when none is
// selected. The signal at the end has listeners ask again for properties such as patchName, which
// depend on the selection.
void ShowPlayerPatchSelector::updateAliases() {
    Component* selected = getSelectedPlayer();
    if (patchList)
        patchList->setOriginal(selected ? selected->findParameter("patchList") : nullptr);
    if (playerColor)
        playerColor->setOriginal(selected ? selected->findParameter("color") : nullptr);
    signal(Message(Signals::kPropertyChanged));
}

void ShowPlayerPatchSelector::playersChanged() {
    if (!player)
        return;
    // This pointer is kept for comparison and must not be used after refill, which drops the
    // entries. If the same player is still selected, the aliases already point at the right
    // parameters and are left alone.
    Object* before = player->getSelectedObject();
    player->refill();
    if (player->getSelectedObject() != before)
        updateAliases();
}

bool ShowPlayerPatchSelector::load(const Storage& storage) {
    // The list is brought up to date before the stored values are loaded, so that a stored player
    // index meets the present players. The aliases follow afterwards, since loading may have
    // changed the selection.
    if (player)
        player->refill();
    Component::load(storage);
    updateAliases();
    return true;
}

bool ShowPlayerPatchSelector::paramChanged(IParameter* parameter) {
    if (parameter && parameter->getTag() == kPlayerTag)
        updateAliases();
    return true;
}

void ShowPlayerPatchSelector::trimPatchName(Component* selected, String& text) {
    Tessaly::trimPatchName(selected, text);
}

// Answers "patchName[n]" with the text of entry n of the selected player's patch list. Without a
// list, without a selected player or with n out of range the property still exists and is an empty
// text.
bool ShowPlayerPatchSelector::getProperty(Variant& value, const CString& name) {
    static constexpr char kPatchName[] = "patchName[";
    const char* text = name.str();
    if (!text || std::strncmp(text, kPatchName, std::strlen(kPatchName)) != 0)
        return Component::getProperty(value, name);
    int64 n = 0;
    const char* digits = text + std::strlen(kPatchName);
    // Parsing stops at the closing bracket, so "patchName[12]" gives 12. Without digits n keeps
    // its 0.
    std::from_chars(digits, digits + std::strlen(digits), n);
    String result;
    IParameter* patches = patchList ? queryBorrowed<IParameter>(patchList).get() : nullptr;
    auto list = queryInterfacePtr<IListParameter>(patches);
    if (list && patchList->hasOriginal() && n >= 0 && n <= 0x7fffffff) {
        Variant entry;
        list->getValueAt(entry, int32(n));
        if (entry.isObject()) {
            if (Object* object = nativeObjectCast(entry.objectValue())) {
                // Object entries from the third on get a number one below their index: entry 2
                // reads "1 - " and its name, entry 5 "4 - " and its name. Entries 0 and 1 are
                // shown without a number.
                if (n >= 2) {
                    result.appendIntValue(n - 1);
                    result.appendASCII(" - ");
                }
                String objectText;
                object->toString(objectText);
                result.append(objectText);
            }
        } else {
            entry.toString(result);
            trimPatchName(getSelectedPlayer(), result);
        }
    }
    value = Variant(result);
    value.share();
    return true;
}

bool ShowPlayerPatchSelector::checkCommandCategory(const CommandMsg& message) {
    return message.category == CString(kCategory) || Component::checkCommandCategory(message);
}

// The rows share one handler, which tells them apart by the name text. Renaming a row or adding
// one means checking the comparisons in selectPlayerCommand, too. The row of nulls ends the table.
constinit const ShowPlayerPatchSelector::CommandRecord ShowPlayerPatchSelector::commands[] = {
    {kCategory, "Select Player", &ShowPlayerPatchSelector::selectPlayerCommand, kUnregistered, "Number"},
    {kCategory, "Select Player 1", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 2", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 3", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 4", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 5", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 6", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 7", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 8", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 9", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Select Player 10", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Next Player", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {kCategory, "Previous Player", &ShowPlayerPatchSelector::selectPlayerCommand, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

bool ShowPlayerPatchSelector::interpretCommand(const CommandMsg& message) {
    return runCommandTable(*this, commands, message) || Component::interpretCommand(message);
}

// Turns the command into a zero-based target, checks it against the list and selects that player.
// It returns false, leaving the selection alone, when performance mode is off, the list is empty
// or the target doesn't exist.
bool ShowPlayerPatchSelector::selectPlayerCommand(const CommandMsg& message) {
    IParameter* mode = owner.getParameterByTag(ShowUIComponent::kPerformanceModeTag);
    Variant on;
    if (mode)
        mode->getValue(on);
    if (!player || intOf(on) == 0 || player->countEntries() == 0)
        return false;
    const char* name = message.name.str();
    // A target below 0 means "nothing to select"; it stays so when "Select Player" comes without a
    // usable "Number" argument and is turned down by the range check further down.
    int64 target = -2;
    int64 number = 0;
    // The trailing blank in the prefix separates "Select Player 3", which gives target 2, from the
    // plain "Select Player", whose number comes as an argument, either as an integer or as text
    // made up of digits.
    if (numberAfter(name, "Select Player ", number)) {
        target = number - 1;
    } else if (std::strcmp(name, "Select Player") == 0) {
        if (auto arguments = queryInterfacePtr<IAttributeList>(message.invoker)) {
            Variant value;
            if (arguments->getAttribute(value, CString("Number"))) {
                int64 parsed = 0;
                if (value.isInt())
                    target = value.intValue() - 1;
                else if (String text;
                         value.isString() && value.toString(text) && numberAfter(text, "", parsed))
                    target = parsed - 1;
            }
        }
    } else {
        Variant value;
        player->getValue(value);
        const int32 current = player->getSelectedObject() ? intOf(value) : -1;
        // Next and Previous don't wrap. With four players and the last selected, Next gives 4 and
        // is refused; Previous on the first gives -1 and is refused. Without a selected player
        // both are refused.
        target = current < 0 ? -1 : current + (std::strncmp(name, "Next", 4) == 0 ? 1 : -1);
    }
    if (target < 0 || target >= player->countEntries())
        return false;
    auto* chosen = dynamic_cast<Component*>(player->getEntry(int32(target)));
    if (!chosen)
        return false;
    // A check-only message asks whether the command could run now, so it goes through the same
    // tests and gets the same answer, but the selection must not change.
    if (!message.isCheckOnly())
        player->selectObject(chosen, true);
    return true;
}

//------------------------------------------------------------------------------------------
// ShowUILyrics, ShowUIMasterChannel
//------------------------------------------------------------------------------------------

ShowUILyrics::ShowUILyrics() : Component(String::fromASCII(kName)) {
    auto setup = adopt(new LyricsDisplaySetup(String::fromASCII(kSetupName)));
    setup->setDisplayFontSize(kFontSize);
    // The set-up is prepared before it becomes a child, so whoever finds it by kSetupName sees the
    // font size and centring already set.
    if (IParameter* centered = setup->getParam(LyricsDisplaySetup::kDisplayCentered))
        centered->setValue(Variant(int32(1)), true);
    addChild(AutoPtr<Component>(std::move(setup)));
}

// The children, among them the display set-up, are loaded before the component's own values. The
// result is true whatever these calls report, so missing data doesn't make the load fail.
bool ShowUILyrics::load(const Storage& storage) {
    loadChildren(storage, false);
    Component::load(storage);
    return true;
}

bool ShowUILyrics::save(const Storage& storage) const {
    saveChildren(storage);
    Component::save(storage);
    return true;
}

namespace {

// The arrangement transport as a lyrics display's source: its lyrics, position, loop and
// locates, and its signals handed on. Without a transport: no lyrics, position 0.
class ShowLyricsSource : public LyricsSource {
public:
    explicit ShowLyricsSource(ArrangementTransport* transport) : transport(share(transport)) {
        // The observation lasts as long as this object. The shared pointer keeps the transport
        // alive until the destructor has removed the observer.
        if (this->transport)
            this->transport->addObserver(asObserver());
        refresh();
    }
    ~ShowLyricsSource() override {
        if (transport)
            transport->removeObserver(asObserver());
    }

    IEventRegionSource* getRegions() override {
        DAWLyricsregionList* lyrics = transport ? transport->getLyricsSource() : nullptr;
        // An empty region list is reported as null, the same as no transport, so the display has
        // one case for "no lyrics".
        return lyrics && lyrics->hasRegions() ? static_cast<IEventRegionSource*>(lyrics) : nullptr;
    }
    MediaTimeContext* getTimeContext() override { return transport ? transport->getTimeContext() : nullptr; }
    // The interface returns references, so the transport's times are copied to members first.
    // Another call to a time getter refreshes all three members, so a reference obtained earlier
    // then shows the newer value.
    const MediaTime& getPosition() override {
        refresh();
        return position;
    }
    void locate(const MediaTime& time) override {
        if (transport)
            transport->locate(time);
    }
    bool isLoopActive() override { return transport && transport->isLoopEnabled(); }
    const MediaTime& getLoopStart() override {
        refresh();
        return loopStart;
    }
    const MediaTime& getLoopEnd() override {
        refresh();
        return loopEnd;
    }

    void notify(ISubject* subject, const IMessage& message) override {
        // Signals from subjects other than the observed transport are ignored, and of its own
        // signals three kinds are handed on to this source's observers.
        if (!transport || subject != transport->asSubject())
            return;
        if (isMessageID(message, kTransportTimeChanged) || isMessageID(message, kTransportStateChanged) ||
            isMessageID(message, kLyricsChanged))
            signal(message);
    }

private:
    AutoPtr<ArrangementTransport> transport;  // observed
    MediaTime position, loopStart, loopEnd;

    void refresh() {
        if (!transport)
            return;
        position = transport->getCursorTime();
        loopStart = transport->getLoopStart();
        loopEnd = transport->getLoopEnd();
    }
};

}  // namespace

LyricsDisplaySetup* ShowUILyrics::getSetup() const {
    return dynamic_cast<LyricsDisplaySetup*>(findChildComponent(String::fromASCII(kSetupName)));
}

IView* ShowUILyrics::createView(const CString& name, const Variant&, const Rect& bounds) {
    if (name != CString(kLyricsDisplay))
        return nullptr;
    auto* owner = dynamic_cast<ShowUIComponent*>(getParentNode());
    // If the parent is no ShowUIComponent or the host has no arrangement, the source is made with
    // a null transport. The view then still comes up, with no lyrics and position 0.
    auto source = adopt(new ShowLyricsSource(owner ? owner->getArrangementTransport() : nullptr));
    return createDisplayView(source.get(), bounds);
}

IView* ShowUILyrics::createDisplayView(LyricsSource* source, const Rect& bounds) {
    LyricsDisplaySetup* setup = getSetup();
    if (!setup || !source)
        return nullptr;
    auto model = adopt(new ShowLyricsDisplayModel(source, setup));
    model->lookAhead = true;
    model->clickLocates = false;
    LyricsDisplay::Handle display = LyricsDisplay::create(model.get(), bounds);
    // The caller receives a reference of its own: share adds it and detach gives it up to the raw
    // pointer, so it outlasts the local display handle.
    return share(display.getView()).detach();
}

namespace {

// The meters of the host's main channel, as the channel draws them.
class ShowUIMeterLevels : public Component {
public:
    explicit ShowUIMeterLevels(ShowUIMasterChannel& owner) : Component(String::fromASCII("Levels")), owner(owner) {}
    Object* clone() const override { return nullptr; }

    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override {
        // The spelling differs on purpose of the look-up: the view asks for "meterDisplay" here,
        // while the host channel is asked for "MeterDisplay". Without a host channel there is no
        // view.
        Component* channel = name == CString("meterDisplay") ? owner.getHostChannel() : nullptr;
        return channel ? channel->createView(CString("MeterDisplay"), data, bounds) : nullptr;
    }

private:
    ShowUIMasterChannel& owner;  // its parent
};

}  // namespace

ShowUIMasterChannel::ShowUIMasterChannel(Component* clientRoot)
    : Component(String::fromASCII(kName)), clientRoot(clientRoot) {
    addChild(adopt<Component>(new ShowUIMeterLevels(*this)));
}

// The channel is looked up on each call and not stored, so after a show is replaced the next call
// reaches the new channel and no old pointer is left behind.
Component* ShowUIMasterChannel::getHostChannel() const {
    return clientRoot ? dynamic_cast<Component*>(
                            nativeObjectCast(clientRoot->lookupChild(String::fromASCII(kChannelPath))))
                      : nullptr;
}

IParameter* ShowUIMasterChannel::findParameter(const CString& name) {
    Component* channel = getHostChannel();
    // While the host channel is there its answer counts, even when it is null. This component's
    // own parameters are searched only when there is no channel.
    return channel ? channel->findParameter(name) : Component::findParameter(name);
}

//------------------------------------------------------------------------------------------
// ShowUIComponent
//------------------------------------------------------------------------------------------

ShowUIComponent::ShowUIComponent(Component* clientRoot, std::function<String()> hostId, Settings* settings)
    : Component(String::fromASCII(kName)),
      clientRoot(clientRoot),
      hostId(std::move(hostId)),
      settings(settings) {
    // Items are numbered from 0 and players from 1: "Item0" is the first item, "Player1" the first
    // player.
    addChild(adopt<Component>(new ShowUISetList(*this, "SetList", "numItems", "hasItems", "Item", 0, false)));
    addChild(
        adopt<Component>(new ShowUISetList(*this, "Players", "numPlayers", "hasPlayers", "Player", 1, true)));
    auto selector = adopt(new ShowPlayerPatchSelector(*this));
    // This is a plain pointer for direct calls; the child list holds the selector.
    // notifyPlayerListChanged uses it without a null test, so the selector must remain a child as
    // long as the component lives.
    patchSelector = selector.get();
    addChild(std::move(selector));
    addChild(adopt<Component>(new PagesComponent(String::fromASCII("PerformancePages"), true, true)));
    addChild(adopt<Component>(new ShowUILyrics));
    parameters.addAlias(kPerformanceModeName, kPerformanceModeTag);
    parameters.addParam("showTimeTotal", kShowTimeTotalTag)->setFlag(ParamFlags::kStorable, true);
    parameters.addParam("showSetList", kShowSetListTag)->setFlag(ParamFlags::kStorable, true);
}

ShowUIComponent::~ShowUIComponent() {
    follow(hostSetList, nullptr);
    follow(hostPlayers, nullptr);
    // A restore message still waiting would otherwise be delivered to an object that is gone.
    if (restorePending)
        GetSignalHandler()->cancelMessages(asObserver());
}

Settings& ShowUIComponent::getSettings() const {
    return settings ? *settings : Settings::getUserSettings();
}

Component* ShowUIComponent::hostComponent(const char* path) const {
    return clientRoot
               ? dynamic_cast<Component*>(nativeObjectCast(clientRoot->lookupChild(String::fromASCII(path))))
               : nullptr;
}

int32 ShowUIComponent::countSetListItems() const {
    return hostSetList ? hostSetList->countChildren() : 0;
}

Component* ShowUIComponent::getSetListItem(int32 index) const {
    return showChildAt(hostSetList.get(), index);
}

int32 ShowUIComponent::countPlayers() const {
    if (!hostPlayers)
        return 0;
    Variant count;
    hostPlayers->getProperty(count, CString("paramValue[count]"));
    // The smaller of the reported count and the real children is used, so indexes below the result
    // exist as children. A count of 3 with 8 children gives 3, a count of 8 with 3 children also
    // 3, and a negative count 0.
    return std::max(0, std::min(intOf(count), hostPlayers->countChildren()));
}

Component* ShowUIComponent::getPlayer(int32 index) const {
    return showChildAt(hostPlayers.get(), index);
}

Component* ShowUIComponent::getTransport() const {
    return hostComponent("show/transport");
}

Component* ShowUIComponent::getMacroControls() const {
    return hostComponent("show/macrocontrols");
}

Component* ShowUIComponent::getMasterChannel() const {
    // The plain child look-up: findChild answers this name through here.
    return dynamic_cast<Component*>(nativeObjectCast(Component::findChild(String::fromASCII(ShowUIMasterChannel::kName))));
}

ArrangementTransport* ShowUIComponent::getArrangementTransport() const {
    auto* arrangement = dynamic_cast<ArrangementComponent*>(hostComponent(ArrangementComponent::kName));
    // The adapter belongs to the arrangement component, so the returned pointer is borrowed; a
    // caller that keeps it has to share it, as ShowLyricsSource does.
    return arrangement ? &arrangement->getTransportAdapter() : nullptr;
}

LyricsDisplaySetup* ShowUIComponent::getLyricsDisplaySetup() const {
    Component* lyrics = findChildComponent(String::fromASCII(ShowUILyrics::kName));
    return lyrics ? dynamic_cast<LyricsDisplaySetup*>(
                        lyrics->findChildComponent(String::fromASCII(ShowUILyrics::kSetupName)))
                  : nullptr;
}

IView* ShowUIComponent::createView(const CString& name, const Variant&, const Rect& bounds) {
    if (name != CString("PerformanceTrackOverview"))
        return nullptr;
    Component* arrangement = hostComponent(ArrangementComponent::kName);
    return arrangement ? arrangement->createView(CString(ArrangementComponent::kShowTimeLineOverview),
                                                 Variant(int32(0)), bounds)
                       : nullptr;
}

// Puts parts of the host's tree under names of this one, so that paths through this component
// reach them. Such a name gives null while the host part is absent, without trying the children.
IObjectNode* ShowUIComponent::findChild(const String& name) const {
    Component* found = nullptr;
    if (name.isIdentical(String::fromASCII("TransportHandler")))
        found = getTransport();
    else if (name.isIdentical(String::fromASCII("MacroControls")))
        found = getMacroControls();
    else if (name.isIdentical(String::fromASCII(ShowUIMasterChannel::kName)))
        found = getMasterChannel();
    else
        return Component::findChild(name);
    return found ? static_cast<IObjectNode*>(found) : nullptr;
}

// Built from the host id and the title as they are now. A missing id, document or title leaves its
// half empty, and makeKey then returns an empty key.
String ShowUIComponent::getStateKey() const {
    const String host = hostId ? hostId() : String();
    IParameter* title = nullptr;
    if (Component* document =
            clientRoot ? clientRoot->findChildComponent(String::fromASCII("document")) : nullptr)
        title = document->findParameter("title");
    String song;
    if (title)
        title->toString(song);
    return ShowStateStore::makeKey(host, song);
}

// Moves the observation from the followed component to another, or to none with null. The old one
// is unhooked while member still holds it, and the early return keeps the same component from
// being observed twice.
void ShowUIComponent::follow(AutoPtr<Component>& member, Component* now) {
    if (member.get() == now)
        return;
    if (member)
        member->removeObserver(asObserver());
    member = share(now);
    if (member)
        member->addObserver(asObserver());
}

void ShowUIComponent::notifyPlayerListChanged() {
    signal(Message(CString("PlayerListChanged")));
    // The selector refills its list from countPlayers and getPlayer, so hostPlayers must already
    // be the new component when this runs. Before the selector is initialized the call does
    // nothing.
    patchSelector->playersChanged();
    if (Component* players = findChildComponent(String::fromASCII("Players")))
        players->signal(Message(Signals::kPropertyChanged));
}

// Writes under stateKey, the key found at the last restore, and not under a fresh one: by the time
// a replacement is reported, the document may already carry the next song's title, and the old
// state would land under the new song.
void ShowUIComponent::saveState() {
    if (!hostSetList || stateKey.isEmpty())
        return;
    Attributes state;
    save(Storage(&state));
    ShowStateStore(getSettings()).write(stateKey, state);
}

void ShowUIComponent::restoreState() {
    // Cleared first, so that a replacement reported from here on can post a new message.
    restorePending = false;
    stateKey = getStateKey();
    if (stateKey.isEmpty())
        return;
    Attributes state;
    // A song without a stored state keeps the present settings, which are then saved under its own
    // key at the next change of show.
    if (ShowStateStore(getSettings()).read(stateKey, state))
        load(Storage(&state));
}

void ShowUIComponent::showReplaced() {
    // Saving comes first because saveState needs the former hostSetList; once follow has set it to
    // null for a closed show, nothing would be written.
    saveState();
    follow(hostSetList, hostComponent("show/setlist"));
    follow(hostPlayers, hostComponent("show/players"));
    notifyPlayerListChanged();
    // One message is enough for several replacements in a row, as the key is worked out when it
    // arrives. Until then stateKey still names the former song, which is also whose settings are
    // in the tree, so a save in between goes to the right entry.
    if (hostSetList && !restorePending) {
        restorePending = true;
        postMessage(asObserver(), adopt<IMessage>(new Message(CString(kRestoreState))), 0);
    }
}

tresult ShowUIComponent::initialize(IUnknown* context) {
    // The test keeps a repeated initialize from adding a second master channel, as observingRoot
    // does for a second observation of the root.
    if (!getMasterChannel())
        addChild(adopt<Component>(new ShowUIMasterChannel(clientRoot)));
    if (clientRoot && !observingRoot) {
        clientRoot->addObserver(asObserver());
        observingRoot = true;
    }
    return Component::initialize(context);
}

namespace {

// Lets go of the originals of the component's aliases and of its children's: the host's show
// they stand for may go before this tree does.
void dropAliasOriginals(Component& component) {
    ParamContainer& parameters = component.getParameters();
    // Parameters that are no aliases are skipped; they have no original to let go of.
    for (int32 i = 0; i < parameters.countParameters(); i++)
        if (auto alias = queryInterfacePtr<IAliasParam>(parameters.getParameterAt(i)))
            alias->setOriginal(nullptr);
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<Component*>(component.getChildAt(i)))
            dropAliasOriginals(*child);
}

}  // namespace

tresult ShowUIComponent::terminate() {
    // What changed during the last song of the session is kept too.
    saveState();
    // This and the follow calls must come after saveState, which returns early without hostSetList
    // and should still find the aliases connected.
    dropAliasOriginals(*this);
    if (observingRoot) {
        clientRoot->removeObserver(asObserver());
        observingRoot = false;
    }
    follow(hostSetList, nullptr);
    follow(hostPlayers, nullptr);
    if (restorePending) {
        GetSignalHandler()->cancelMessages(asObserver());
        // The flag is reset with the cancelled message; if it stayed set, showReplaced would post
        // no restore after a new initialize.
        restorePending = false;
    }
    return Component::terminate();
}

bool ShowUIComponent::load(const Storage& storage) {
    loadChildren(storage, true);
    Component::load(storage);
    return true;
}

// Writes in the order that load reads: children first, then the component's own values. saveState
// stores this outcome per song, so what is saved here is what a song brings back.
bool ShowUIComponent::save(const Storage& storage) const {
    saveChildren(storage);
    Component::save(storage);
    return true;
}

void ShowUIComponent::notify(ISubject* subject, const IMessage& message) {
    // The two sides are compared as ISubject pointers, since an object with several bases can have
    // a different address for each. Whatever message the set list sends counts as a change and is
    // passed on as "SetListChanged".
    if (hostSetList && subject == queryBorrowed<ISubject>(hostSetList->asUnknown()).get()) {
        signal(Message(CString("SetListChanged")));
        if (Component* setList = findChildComponent(String::fromASCII("SetList")))
            setList->signal(Message(Signals::kPropertyChanged));
        return;
    }
    // Player messages are handled before the general test for property changes below, which would
    // otherwise swallow them.
    if (hostPlayers && subject == queryBorrowed<ISubject>(hostPlayers->asUnknown()).get()) {
        notifyPlayerListChanged();
        return;
    }
    // A property change from the root means a new show only with kShowReplaced as its first
    // argument. Others end here and do not reach the base class.
    if (isMessageID(message, Signals::kPropertyChanged)) {
        if (clientRoot && subject == queryBorrowed<ISubject>(clientRoot->asUnknown()).get() &&
            message.getArgCount() > 0 && argumentIs(message.getArg(0), kShowReplaced))
            showReplaced();
        return;
    }
    // This is the message posted by showReplaced, arriving after the call that reported the
    // replacement has returned.
    if (isMessageID(message, kRestoreState)) {
        restoreState();
        return;
    }
    Component::notify(subject, message);
}

}  // namespace Tessaly
