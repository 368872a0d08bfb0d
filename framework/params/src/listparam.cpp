// ListParam, MenuParam, PaletteParam and ParamObjectList.
#include "quorix/params/listparam.h"
#include "quorix/object/boxed.h"
#include "quorix/object/formatter.h"
#include "quorix/object/message.h"

#include "numbers.h"
#include "paramscript.h"

#include <cmath>
#include <new>
#include <utility>

namespace Quorix {

namespace {

// The text of an entry: a text entry's text, any other entry's toString.
void entryText(String& out, Object* entry) {
    // Cleared first, so that a null entry leaves an empty text and not the one of the entry
    // before, as fromString reuses its string.
    out.empty();
    if (auto* text = dynamic_cast<Boxed::String*>(entry))
        out = text->getText();
    else if (entry)
        entry->toString(out);
}

}  // namespace

//------------------------------------------------------------------------------------------
// ListParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ListParam, IntParam)

ListParam::ListParam(const CString& name) : IntParam(0, -1, name) {
    // A maximum of -1, below the minimum of 0, stands for a list without entries; setMax
    // recognises it by the sign.
    entries.setOwnsObjects(true);
}

ListParam::ListParam(const ListParam& other) : IntParam(other), IListParameter() {
    entries.setOwnsObjects(true);
    // The copy gets clones, so changing an entry in one list does not touch the other. A clone
    // that the array does not accept has no owner yet and is released here.
    for (Object* entry : other.entries)
        if (entry)
            if (Object* copy = entry->clone())
                if (!entries.add(copy))
                    copy->release();
}

tresult ListParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IListParameter)
    return IntParam::queryInterface(iid, object);
}

void ListParam::entryValue(Variant& out, Object* entry) {
    // A boxed variant stands for the value inside it; any other entry is handed out as an object,
    // and null as a null object.
    if (auto* box = dynamic_cast<Boxed::Variant*>(entry)) {
        out = box->getValue();
        out.share();
    } else
        out.setObject(entry ? entry->asUnknown() : nullptr);
}

void ListParam::insertEntry(Object* entry, int32 index) {
    if (!entry)
        return;
    // An index from 0 to the count inserts; anything else, such as -1, appends. The entry's
    // reference passes to this method, which is why a failed placement releases it instead of
    // leaving that to the caller.
    bool placed =
        index >= 0 && index <= entries.count() ? entries.insertAt(index, entry) : entries.add(entry);
    if (!placed) {
        entry->release();
        return;
    }
    updateMax();
}

void ListParam::addObject(Object* entry, int32 index) {
    insertEntry(entry, index);
}

Object* ListParam::getSelectedObject() const {
    return entries.at(value);
}

bool ListParam::selectObject(Object* entry, bool update) {
    // Without an entry, or with one that is not in the list, the selection stays as it is.
    int32 position = entry ? entries.index(entry) : -1;
    if (position < 0)
        return false;
    setValue(Variant(position), update);
    return true;
}

void ListParam::setMax(const Variant& newMax) {
    int32 max = 0;
    if (!ParamNumbers::readInteger(newMax, max) || max == maxValue)
        return;
    bool emptyBeforeOrAfter = maxValue < 0 || max < 0;
    // Stored before setValue is called, so that the value is set against the new limit.
    maxValue = max;
    // A value that had to come down skips deferChanged, unless the list was empty before or is
    // now. From maximum 4 to 2 with value 3, the value is set to 2 and the method returns; from 0
    // to -1 with value 0, both calls are made.
    if (max < value) {
        setValue(Variant(max), false);
        if (!emptyBeforeOrAfter)
            return;
    }
    deferChanged();
}

bool ListParam::isSeparator(int32 index) const {
    String text;
    // Goes by the printed text, so a formatter has a say in what counts as a separator. An index
    // without an entry leaves the text empty and is none.
    printValue(text, Variant(index));
    return text.length() == 1 && text.at(0) == u'-';
}

void ListParam::increment() {
    // No wrap-around: if only separators follow, or nothing at all, the value stays. With the
    // entries "A", "-", "B" and value 0, index 1 is skipped and 2 is set.
    for (int32 index = value + 1; index <= maxValue; index++)
        if (!isSeparator(index)) {
            setValue(Variant(index), true);
            return;
        }
}

void ListParam::decrement() {
    for (int32 index = value - 1; index >= minValue; index--)
        if (!isSeparator(index)) {
            setValue(Variant(index), true);
            return;
        }
}

void ListParam::printValue(String& out, const Variant& v) const {
    // Without entries there is nothing to look up, so the formatter gets the bare number through
    // IntParam.
    if (entries.isEmpty() && formatter) {
        IntParam::printValue(out, v);
        return;
    }
    int32 index = 0;
    Object* entry = ParamNumbers::readInteger(v, index) ? entries.at(index) : nullptr;
    // Leaves out untouched, so callers that need a defined text pass in an empty one.
    if (!entry)
        return;
    if (formatter) {
        Variant entryVariant;
        entryValue(entryVariant, entry);
        // Printed into a string of its own, so a formatter that fails halfway leaves nothing in
        // out before the entry's own text is used.
        String printed;
        if (formatter->printString(printed, entryVariant)) {
            out = printed;
            return;
        }
    }
    entryText(out, entry);
}

ParamTextResult ListParam::fromString(const String& text, bool update) {
    if (formatter) {
        // A formatter for normalized values does not yield entry values that indexOf could find,
        // so it is left to IntParam, like a list without entries.
        if (entries.isEmpty() || (formatter->getFlags() & IFormatter::kNormalized))
            return IntParam::fromString(text, update);
        Variant scanned;
        if (scanWithFormatter(text, scanned)) {
            // The scanned value is first looked for among the entries. If none equals it, it is
            // passed on as the value itself, that is, as an index.
            int32 index = indexOf(scanned);
            setValue(index < 0 ? scanned : Variant(index), update);
            return ParamTextResult::done();
        }
    }
    // Reached without a formatter or when it could not read the text. The first entry with the
    // same text wins, so later duplicates cannot be chosen by text.
    String candidate;
    for (int32 index = 0; index < entries.count(); index++) {
        entryText(candidate, entries.at(index));
        if (candidate.compare(text) == 0) {
            setValue(Variant(index), update);
            return ParamTextResult::done();
        }
    }
    return ParamTextResult::refused(ParamTextResult::kUnreadable, text, describeTextInput(nullptr, getType()));
}

void ListParam::appendString(const String& text, int32 index) {
    // The new object's reference goes to insertEntry, which also deals with a failed insertion.
    insertEntry(new Boxed::String(text), index);
}

void ListParam::appendTitledValue(const Variant& v, const String& title, int32 index) {
    Variant held(v);
    held.share();
    insertEntry(new Boxed::VariantWithTitle(held, title), index);
}

void ListParam::appendValue(const Variant& v, int32 index) {
    Variant held(v);
    held.share();
    insertEntry(new Boxed::Variant(held), index);
}

int32 ListParam::indexOf(const Variant& v) {
    // Boxed so that each entry can compare itself through its own equals; the first match wins,
    // and -1 means none.
    Boxed::Variant probe(v);
    for (int32 index = 0; index < entries.count(); index++) {
        Object* entry = entries.at(index);
        if (entry && entry->equals(probe))
            return index;
    }
    return -1;
}

void ListParam::getValueAt(Variant& out, int32 index) {
    Object* entry = entries.at(index);
    if (!entry) {
        out.clear();
        return;
    }
    // A text entry yields its string here, whereas entryValue would hand it out as an object.
    if (auto* text = dynamic_cast<Boxed::String*>(entry)) {
        out = text->getText();
        out.share();
        return;
    }
    entryValue(out, entry);
}

// Replaces the content in place, so the index, the maximum and the selection stay. A text entry
// given something other than a string becomes empty; a missing entry or one of another kind is
// refused without a notice.
bool ListParam::setValueAt(int32 index, const Variant& v) {
    Object* entry = entries.at(index);
    if (auto* box = dynamic_cast<Boxed::Variant*>(entry)) {
        Variant held(v);
        held.share();
        box->setVariant(held);
    } else if (auto* text = dynamic_cast<Boxed::String*>(entry))
        text->setText(v.isString() ? v.asString() : String());
    else
        return false;
    deferChanged();
    return true;
}

void ListParam::getSelectedValue(Variant& out) {
    if (entries.isEmpty())
        out.clear();
    else
        getValueAt(out, value);
}

bool ListParam::selectValue(const Variant& v, bool update) {
    int32 index = indexOf(v);
    if (index < 0)
        return false;
    setValue(Variant(index), update);
    return true;
}

void ListParam::removeAt(int32 index) {
    Object* entry = entries.at(index);
    // Removing hands the list's reference back, so the entry is released by hand. The maximum
    // follows before the change is announced, so that listeners find a range that fits the
    // entries.
    if (!entry || !entries.remove(entry))
        return;
    entry->release();
    updateMax();
    deferChanged();
}

void ListParam::removeAll() {
    entries.removeAll();
    updateMax();
}

int32 ListParam::findNearest(const Variant& v) {
    int32 best = -1;
    double bestDistance = 0;
    double target = v.asDouble();
    Variant entryVariant;
    for (int32 index = 0; index < entries.count(); index++) {
        getValueAt(entryVariant, index);
        double distance = std::fabs(entryVariant.asDouble() - target);
        // The strict comparison gives ties to the lower index: with entries 10 and 20 and the
        // target 15, index 0 stays. An exact hit ends the search, and an empty list gives -1.
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
            if (bestDistance == 0)
                break;
        }
    }
    return best;
}

bool ListParam::selectNearest(const Variant& v, bool update) {
    int32 index = findNearest(v);
    if (index < 0)
        return false;
    setValue(Variant(index), update);
    return true;
}

//------------------------------------------------------------------------------------------
// MenuParam, PaletteParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(MenuParam, ListParam)

tresult MenuParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuParameter)
    return ListParam::queryInterface(iid, object);
}

void MenuParam::extendMenu(IUnknown* menu) {
    // Tells only the controller, and only if it is an IObserver; otherwise the menu stays as it
    // is.
    if (auto observer = queryInterfacePtr<IObserver>(controller))
        observer->notify(asSubject(), Message(ParamSignals::kExtendMenu, Variant(menu)));
}

DEFINE_CLASS(PaletteParam, ListParam)

PaletteParam::PaletteParam(const PaletteParam& other)
    : ListParam(other), IPaletteProvider(), palette(other.palette) {}

tresult PaletteParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPaletteProvider)
    return ListParam::queryInterface(iid, object);
}

void PaletteParam::setPalette(IUnknown* newPalette) {
    palette = share(newPalette);
    // Only a parameter flagged as mutable announces the new palette as a change of range.
    if (isFlag(ParamFlags::kMutable))
        rangeChanged();
}

const bool listParamClassIDs = [] {
    // Set during static initialisation, since the class macros above take only the class and its
    // base.
    ListParam::metaClass.classID = ParamClassID::kListParam;
    ListParam::metaClass.methods = ParamScript::kListParamMethods;
    MenuParam::metaClass.classID = ParamClassID::kMenuParam;
    PaletteParam::metaClass.classID = ParamClassID::kPaletteParam;
    return true;
}();

//------------------------------------------------------------------------------------------
// ParamObjectList
//------------------------------------------------------------------------------------------

void ParamObjectList::add(IUnknown* object) {
    // Taken over before the null test and the allocation, so the caller's reference is given up on
    // every way out, also when no list could be made.
    auto taken = adopt(object);  // the caller's reference; the list adds one of its own
    if (!object)
        return;
    // Made with the first object, so an empty list costs only the null pointer that count and
    // getAt test for.
    if (!objects)
        objects = new (std::nothrow) AutoPtrVector<IUnknown>;
    if (objects)
        objects->add(object);
}

void ParamObjectList::removeAll() {
    // Detached first: a release may reach back into the list. Released in order.
    AutoPtrVector<IUnknown>* detached = std::exchange(objects, nullptr);
    if (!detached)
        return;
    // Reset one by one to fix the order of release; the delete then finds only empty pointers.
    for (AutoPtr<IUnknown>& object : *detached)
        object.reset();
    delete detached;
}

tresult ParamObjectList::queryInterface(const UID& iid, void** object) {
    if (iid == IParamObjectList::iid || iid == IUnknown::iid) {
        *object = static_cast<IParamObjectList*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

int32 ParamObjectList::count() {
    return objects ? objects->count() : 0;
}

IUnknown* ParamObjectList::getAt(int32 index) {
    return objects && index >= 0 && index < objects->count() ? objects->at(index) : nullptr;
}

}  // namespace Quorix
