// Browser states: the stored form of a tab and of its tree's expansion.
#include "quorix/browser/browserstate.h"

#include "quorix/object/storage.h"

namespace Quorix {

// Holds what one tab shows and moves it to and from an attribute list. The tree's expansion has
// two forms: a live ExpansionState taken from the view, and a stored attribute list that load
// fills and save writes. Setting the live form drops the stored one; takeViewState builds the live
// form from the stored one when it is first needed, and save converts the other way. Copying a
// state runs through the same save and load.
DEFINE_CLASS(BrowserState, Object)

namespace {

// At most this many expanded paths are read back.
constexpr int32 kMaxStoredExpansionPaths = 100000;

}  // namespace

BrowserState::BrowserState(const BrowserState& other)
    : Object(other),
      name(other.name),
      listView(other.listView),
      focusInList(other.focusInList),
      scrollPosition1(other.scrollPosition1),
      scrollPosition2(other.scrollPosition2) {
    // The round trip through a temporary list carries root, focus and expansion. The scroll
    // offsets are not part of the stored record, so they depend on the initializers above.
    auto list = adopt(new Attributes);
    Storage storage(list.get());
    if (other.save(storage))
        load(storage);
    name = other.name;
}

void BrowserState::setLiveViewState(const ExpansionState& state) {
    liveViewState = std::make_unique<ExpansionState>(state);
    // save prefers the stored form when there is one, so an old one left here would be written
    // instead of the new state.
    storedViewState = nullptr;
}

const ExpansionState* BrowserState::takeViewState() {
    // The conversion runs once and its result is kept. The returned pointer stays owned by this
    // state and is null when neither form exists.
    if (!liveViewState && storedViewState)
        liveViewState = std::make_unique<ExpansionState>(readExpansion(*storedViewState));
    return liveViewState.get();
}

void BrowserState::writeExpansion(Attributes& list, const ExpansionState& state) {
    // The paths are appended to a queue, so those of an earlier write have to go first.
    list.removeAttribute("expanded");
    for (const std::string& path : state.paths)
        list.queueAttribute("expanded", Variant(String::fromUTF8(path.c_str(), int32(path.size()))).share());
}

ExpansionState BrowserState::readExpansion(Attributes& list) {
    std::string text;
    auto copy = adopt(new Attributes(list));  // reading a queue empties it
    Variant value;
    int32 count = 0;
    // Only strings raise count, so objects and other values are drained without using up the
    // limit.
    while (count < kMaxStoredExpansionPaths && copy->unqueueAttribute("expanded", value)) {
        if (value.isObject()) {
            if (IUnknown* object = value.objectValue())
                object->release();  // the queue's reference came out with it
            value.clear();
            continue;
        }
        String path;
        if (value.isString() && value.toString(path)) {
            text += MutableCString(path, Encoding::kUTF8).text();
            text += '\n';
            count++;
        }
        value.clear();
    }
    return ExpansionState::fromText(text);
}

bool BrowserState::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    list->setString("name", name);
    list->setString("root", String::fromUTF8(root.text()));
    list->setString("focus", String::fromUTF8(focus.text()));
    list->setInt("listView", listView ? 1 : 0);
    list->setInt("focusInList", focusInList ? 1 : 0);
    if (!storedViewState && liveViewState) {
        storedViewState = adopt(new Attributes);
        writeExpansion(*storedViewState, *liveViewState);
    }
    if (storedViewState)
        list->setObject("state", storedViewState.get(), Attributes::kClone);
    return true;
}

bool BrowserState::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    String text;
    if (list->getString("name", text))
        name = text;
    if (list->containsAttribute("root"))
        root = MutableCString(list->getString(CString("root")), Encoding::kUTF8);
    if (list->containsAttribute("focus"))
        focus = MutableCString(list->getString(CString("focus")), Encoding::kUTF8);
    bool flag = false;
    if (list->getBool("listView", flag))
        listView = flag;
    if (list->getBool("focusInList", flag))
        focusInList = flag;
    if (Attributes* state = list->getAttributes("state"))
        storedViewState = adopt(new Attributes(*state));
    // Otherwise takeViewState would go on returning the expansion from before the load.
    liveViewState.reset();
    return true;
}

bool BrowserState::toString(String& text, int32) const {
    text = name;
    return true;
}

}  // namespace Quorix
