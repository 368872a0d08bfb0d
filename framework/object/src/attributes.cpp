// Attribute lists: the table of names, Attribute, Attributes, the typed accessor and
// AttributeFilter.
#include "quorix/object/attributes.h"
#include "objectheap.h"
#include "quorix/object/attributequeue.h"
#include "quorix/quorixtext.h"
#include "quorix/object/storage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace Quorix {

//------------------------------------------------------------------------------------------
// The table of names
//------------------------------------------------------------------------------------------

namespace {

// The first and the last eight bytes of a text (all of a text of up to 16 bytes).
struct TextKey {
    // For texts of 8 to 16 bytes the two halves overlap; for shorter ones head holds the whole
    // text and tail stays 0. Length has to be compared beside the key, since zero padding makes a
    // short text look like a longer one ending in zero bytes.
    uint64 head;
    uint64 tail;

    bool operator==(const TextKey& other) const { return head == other.head && tail == other.tail; }

    // One of 256 slots: the top byte of a product, which every bit of the key and the length
    // reaches.
    uint32 slot(size_t length) const {
        // The shift by 56 leaves a value from 0 to 255. Callers mask it with 254, which gives an
        // even index, the first slot of a pair.
        return uint32(((head ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ length) * 0x9E3779B97F4A7C15u) >> 56);
    }
};

// Reads exactly length bytes, so text needs no terminating zero. "abc" gives head 0x636261 and
// tail 0.
TextKey keyOf(const char* text, size_t length) {
    TextKey key{0, 0};
    if (length >= 8) {
        std::memcpy(&key.head, text, 8);
        // With 11 bytes head covers bytes 0 to 7 and tail bytes 3 to 10, so both reads stay inside
        // the text.
        std::memcpy(&key.tail, text + length - 8, 8);
    } else {
        for (size_t i = 0; i < length; i++)
            key.head |= uint64(uint8(text[i])) << (8 * i);
    }
    return key;
}

// Names the program uses as literal texts, each held once by a string object of the table.
// Entries are never removed; the table lives as long as the process.
class NameTable {
public:
    // The table's text of name; entered when it is new. Null when memory is short.
    const CString* intern(const char* text) {
        // One lock spans the search and the insertion, so two threads entering the same new name
        // cannot both add it. The returned pointer stays good for the life of the process, because
        // growing the table moves slots and not the CString objects they point to.
        size_t length = std::strlen(text);
        uint32 hash = hashText(text, length);
        std::lock_guard<std::mutex> guard(lock);
        if (const CString* found = findLocked(text, length, hash))
            return found;
        // Growing comes before the string is made: insertLocked needs a free slot, and a failure
        // here leaves nothing to undo.
        if (!growLocked())
            return nullptr;
        auto object = adopt(CreateMutableCString(text));
        if (!object)
            return nullptr;
        auto* name = new (std::nothrow) CString(CString::adopt(object.detach()));
        if (!name)
            return nullptr;
        insertLocked(name, hash);
        return name;
    }

    // The table's text equal to the length bytes at text, or null; never enters anything.
    // A small cache per thread remembers the names found lately (entries never go away),
    // two in each pair of slots.
    const CString* find(const char* text, size_t length) {
        // The key decides texts of up to 16 bytes on its own. For longer ones the middle is
        // compared too: at a length of 20 these are bytes 8 to 11, the four that neither head nor
        // tail covers.
        TextKey key = keyOf(text, length);
        struct Recent {
            const CString* name;
            size_t length;
            TextKey key;
        };
        static thread_local Recent recent[256];
        Recent* pair = &recent[key.slot(length) & 254];
        for (int i = 0; i < 2; i++) {
            const Recent& slot = pair[i];
            if (slot.name && slot.length == length && slot.key == key &&
                (length <= 16 || std::memcmp(slot.name->text() + 8, text + 8, length - 16) == 0))
                return slot.name;
        }
        // A miss is answered under the lock and not remembered when the name is unknown, as
        // another thread may enter that name later.
        std::lock_guard<std::mutex> guard(lock);
        const CString* found = findLocked(text, length, hashText(text, length));
        if (found) {
            // The latest name takes the first slot of the pair and pushes the earlier one to the
            // second; what stood in the second is forgotten.
            pair[1] = pair[0];
            pair[0] = Recent{found, length, key};
        }
        return found;
    }

    // Takes the lock because growLocked sets used back to 0 and counts up again while it refills
    // the slots.
    int32 count() {
        std::lock_guard<std::mutex> guard(lock);
        return used;
    }

private:
    // The hash is kept with the name so that growing can place entries again without reading their
    // texts, and so that most unequal names are told apart without a text compare.
    struct Slot {
        uint32 hash = 0;
        const CString* name = nullptr;
    };

    // Guards slots and used. The methods whose names end in Locked expect the caller to hold it;
    // it is not recursive, so they must not take it themselves.
    std::mutex lock;
    // Empty, or a power of two in size (256, then doubled), which is what lets hash & (size - 1)
    // pick a slot.
    std::vector<Slot> slots;
    int32 used = 0;

    // The 32-bit FNV-1a hash: exclusive or with the byte first, then the multiplication. Each byte
    // passes through uint8 so that characters above 127 hash alike whether char is signed or not.
    static uint32 hashText(const char* text, size_t length) {
        uint32 hash = 2166136261u;
        for (size_t i = 0; i < length; i++)
            hash = (hash ^ uint8(text[i])) * 16777619u;
        return hash;
    }

    // The second test rejects a longer candidate: for the text "val", "value" passes strncmp but
    // has 'u' at index 3. It runs after the first has matched, so candidate is known to reach that
    // far.
    static bool equalText(const char* candidate, const char* text, size_t length) {
        return std::strncmp(candidate, text, length) == 0 && candidate[length] == 0;
    }

    // Linear probing. An empty slot ends the search, which is right because entries are not
    // removed, and the loop is sure to meet one because growLocked keeps at least half of the
    // slots free.
    const CString* findLocked(const char* text, size_t length, uint32 hash) const {
        if (slots.empty())
            return nullptr;
        size_t mask = slots.size() - 1;
        // The mask wraps the walk: with 256 slots, a hash of 0x1FF starts at slot 255 and goes on
        // at slot 0.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (!slot.name)
                return nullptr;
            if (slot.hash == hash && equalText(slot.name->text(), text, length))
                return slot.name;
        }
    }

    // Room for one more entry at a load of at most one half.
    bool growLocked() {
        // The first entry finds no slots (2 > 0) and makes 256. These serve 128 entries; the 129th
        // needs 258 and doubles the table to 512.
        if (size_t(used + 1) * 2 <= slots.size())
            return true;
        // The filled slots are set aside in old, so when resize throws they can be swapped back
        // and the table is as it was before the call.
        std::vector<Slot> old;
        old.swap(slots);
        try {
            slots.resize(old.empty() ? 256 : old.size() * 2);
        } catch (...) {
            slots.swap(old);
            return false;
        }
        // insertLocked counts each entry again, so the count must restart from zero here.
        used = 0;
        for (const Slot& slot : old)
            if (slot.name)
                insertLocked(slot.name, slot.hash);
        return true;
    }

    // Expects that the name is not in the table yet and that a slot is free; it checks neither,
    // and without a free slot the probe would not end. Growing uses it as well as intern.
    void insertLocked(const CString* name, uint32 hash) {
        size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i].name)
            i = (i + 1) & mask;
        slots[i] = Slot{hash, name};
        used++;
    }
};

NameTable& nameTable() {
    // The object is made on the first call, which the language guards against several threads, and
    // is not destroyed at exit, so names stay readable while other static objects go.
    static NameTable* table = new NameTable;  // kept to the end of the process
    return *table;
}

// The table's text of a literal name. A small cache per thread keyed by the literal's address
// spares the table's lock for the names a thread uses over and over; a hit is checked against
// the text, so a reused address of other text is never mistaken for a known literal.
const CString* internLiteral(const char* text) {
    // An unused slot has a null literal, so text must not be null: it would match such a slot,
    // whose name is null too.
    struct CacheSlot {
        const char* literal;
        const CString* name;
    };
    static thread_local CacheSlot cache[256];
    auto address = reinterpret_cast<std::uintptr_t>(text);
    // Folds higher address bits into the index and clears its lowest bit to get the start of a
    // pair. Address 0x1000 gives 0x200 ^ 0x2 = 0x202, masked to 2, so slots 2 and 3 are tried.
    CacheSlot* pair = &cache[((address >> 3) ^ (address >> 11)) & 254];
    for (int i = 0; i < 2; i++) {
        const CacheSlot& slot = pair[i];
        // The table's own text (the name of an entry read from outside data) needs no compare.
        if (slot.literal == text && (slot.name->text() == text || std::strcmp(slot.name->text(), text) == 0))
            return slot.name;
    }
    const CString* name = nameTable().intern(text);
    // A failed intern is not remembered, so the next use of the literal tries again.
    if (name) {
        pair[1] = pair[0];
        pair[0] = CacheSlot{text, name};
    }
    return name;
}

// The object value of a program object: its IObject pointer (null stays null).
IUnknown* objectPointer(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

// Two names from the table share one text and are settled by the pointer test. Unless both
// pointers are the same, neither may be null.
bool namesEqual(const char* a, const char* b) {
    if (a == b)
        return true;
    // The loop ends at the first difference. Reaching the zero of both texts together means they
    // are equal, while "id" against "idx" stops at zero against 'x'.
    for (; *a == *b; a++, b++)
        if (*a == 0)
            return true;
    return false;
}

// A name that refers to the table's text without counting: the table keeps its texts to the
// end of the process.
CString tableName(const CString& known) {
    return CString(known.text());
}

// The Attributes (or derived) object behind an interface, or null.
Attributes* attributesCast(IUnknown* unknown) {
    // The class record decides whether the object counts as a list; the dynamic_cast then finds
    // the Attributes part of it. No reference is taken for the caller.
    Object* object = nativeObjectCast(unknown);
    if (!object || !object->canCast(&Attributes::metaClass))
        return nullptr;
    return dynamic_cast<Attributes*>(object);
}

// A String made from 8-bit text in the encoding.
String stringFromCString(const CString& text, uint32 encoding) {
    // Empty text, or a string object that cannot be made, gives the default String, so callers
    // cannot tell the two apart.
    String result;
    if (!text.isEmpty() && result.makeUnique())
        result.getObject()->appendCString(encoding, text.text(), -1);
    return result;
}

// The 8-bit ASCII name held by a script argument (another value gives the empty name).
MutableCString argumentName(const IMessage& message, int32 index) {
    const Variant& argument = message.getArg(index);
    if (!argument.isString())
        return MutableCString();
    return MutableCString(argument.asString(), Encoding::kASCII);
}

// The names here must match those that Attributes::invokeMethod compares, letter for letter: a
// method is dispatched there by its text, not by its row. The row of nulls ends the table.
constexpr MethodDefinition kAttributesMethods[] = {
    {"countAttributes", "", "int"},
    {"getAttributeName", "index: int", "string"},
    {"getAttributeValue", "index: int", "variant"},
    {"getAttribute", "name: string", "variant"},
    {"setAttribute", "name: string, value: variant", "bool"},
    {"queueAttribute", "id: string, value: variant", "bool"},
    {"newQueueIterator", "id: string", "Iterator"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Tries the table, then this thread's recent names, then makes a copy. A name the program does not
// know is not entered in the table, so names read from documents cannot make it grow. A negative
// length means that text ends with a zero; a null or empty text gives an empty name.
CString makeAttributeName(const char* text, int32 length) {
    if (!text)
        return CString();
    size_t size = length < 0 ? std::strlen(text) : size_t(length);
    if (size == 0)
        return CString();
    if (const CString* known = nameTable().find(text, size))
        return tableName(*known);
    // Names the program does not know, met lately by this thread, two in each pair of slots: a
    // name that a document repeats shares one counted copy.
    struct Recent {
        CString name;
        size_t length = 0;
        TextKey key{0, 0};
    };
    // Longer names are copied afresh at each call, which bounds what the 256 slots of a thread can
    // hold on to.
    constexpr size_t kMaxRecentLength = 64;
    static thread_local Recent recent[256];
    TextKey key = keyOf(text, size);
    Recent* pair = size <= kMaxRecentLength ? &recent[key.slot(size) & 254] : nullptr;
    // An unused slot has length 0 while size is at least 1 here, so the text of an unused slot is
    // not read.
    if (pair)
        for (int i = 0; i < 2; i++)
            if (pair[i].length == size && pair[i].key == key && std::memcmp(pair[i].name.text(), text, size) == 0)
                return pair[i].name;
    MutableCString name;
    name.append(text, int32(size));
    // A copy that did not get its full length is returned but not remembered; otherwise later
    // calls would be given the cut name.
    if (pair && name.length() == int32(size)) {
        pair[1] = std::move(pair[0]);
        pair[0].name = name;
        pair[0].length = size;
        pair[0].key = key;
    }
    return name;
}

namespace {

// The name of a text converted from UTF-16.
CString convertName(const String& text) {
    // Both ways end in makeAttributeName, so a name that came as UTF-16 finds the same table text
    // as its 8-bit form.
    const uchar* units = text.text();
    int32 length = text.length();
    if (!units || length <= 0)
        return CString();
    constexpr int32 kShort = 128;
    if (length <= kShort) {
        // ASCII names of ordinary length need no conversion object.
        char buffer[kShort];
        // The first unit of 0x80 or more stops the copy, and the whole text then takes the UTF-8
        // way below. The buffer gets no ending zero, so its length goes along.
        int32 i = 0;
        for (; i < length && units[i] < 0x80; i++)
            buffer[i] = char(units[i]);
        if (i == length)
            return makeAttributeName(buffer, length);
    }
    MutableCString utf8(text, Encoding::kUTF8);
    return makeAttributeName(utf8.text(), utf8.length());
}

}  // namespace

CString makeAttributeName(const String& text) {
    // The names a thread met lately, by their string objects, two in each pair of slots. A
    // slot holds a reference of its object, so the object stays and keeps its text (whoever
    // changes a shared string changes a copy of it).
    struct Slot {
        String text;
        CString name;
    };
    static thread_local Slot slots[256];
    IString* object = text.getObject();
    auto address = reinterpret_cast<std::uintptr_t>(object);
    // An object at 0x12340 gives 0x1234 ^ 0x12 = 0x1226, masked to 38, so slots 38 and 39 are
    // tried. The match is by object and not by content: equal text in another string object goes
    // through convertName again.
    Slot* pair = &slots[((address >> 4) ^ (address >> 12)) & 254];
    if (pair[0].text.getObject() == object)
        return pair[0].name;
    if (pair[1].text.getObject() == object)
        return pair[1].name;
    CString name = convertName(text);
    // The older slot is overwritten here, which gives up its string and its name; the newer one
    // moves behind the name just converted.
    pair[1] = pair[0];
    pair[0].text = text;
    pair[0].name = name;
    return name;
}

// Counts the names entered in the table, not those held by the caches of the threads or by entries
// with texts of their own.
int32 countAttributeNames() {
    return nameTable().count();
}

//------------------------------------------------------------------------------------------
// Attribute
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Attribute, Object)

namespace {

// The name an entry keeps: text of the caller's own is shared and never entered in the table;
// a literal text is the table's.
CString entryName(const CString& name) {
    // A string object behind the name marks counted text, which can be shared as it is. A name
    // without one may point at a literal or at table text, and internLiteral turns both into the
    // table's pointer, so that namesEqual can match by address.
    if (name.getObject())
        return name;
    if (name.isEmpty())
        return CString();
    if (const CString* known = internLiteral(name.text()))
        return tableName(*known);
    return MutableCString(name);  // memory is short: a copy of its own
}

}  // namespace

AttributeEntry::AttributeEntry(const CString& name) : name(entryName(name)) {}

// The copy gets its own clone of an object that the value is marked as sharing; an object without
// the mark stays the same object in both entries. When clone gives null, the new value is a null
// object without the mark.
AttributeEntry::AttributeEntry(const AttributeEntry& other) : name(other.name), value(other.value) {
    if (value.isString())
        value.share();
    else if (value.isObject() && value.isShared())
        if (Object* object = nativeObjectCast(value.objectValue())) {
            Object* copy = object->clone();
            value = objectPointer(copy);
            if (copy)
                value.setType(Variant::kObject | Variant::kShared);  // the clone's reference
        }
}

Attribute::Attribute(const CString& name) : AttributeEntry(name) {}

Attribute::Attribute(const Attribute& other) : Object(other), IAttribute(), AttributeEntry(other) {}

// Makes a separate Attribute object from an entry of a list, under the copying rules of
// AttributeEntry: shared objects are cloned.
Attribute::Attribute(const AttributeEntry& entry) : AttributeEntry(entry) {}

Attribute::~Attribute() = default;

// For an entry just made, whose value is still empty. There is nothing to let go, so the test for
// the same object that setValue makes is not needed.
void AttributeEntry::setFirstValue(const Variant& newValue, int32 flags) {
    value = newValue;
    applyFlags(value, flags);
}

// Strings and objects are compared as interface pointers. Numbers leave both pointers null and
// take the plain way at the end.
void AttributeEntry::setValue(const Variant& newValue, int32 flags) {
    IUnknown* incoming = newValue.isString()   ? static_cast<IUnknown*>(newValue.stringValue())
                         : newValue.isObject() ? newValue.objectValue()
                                               : nullptr;
    IUnknown* current = value.isString()   ? static_cast<IUnknown*>(value.stringValue())
                        : value.isObject() ? value.objectValue()
                                           : nullptr;
    if (incoming && incoming == current) {
        // Replacing a value by itself: made up beside the old one, so that it is never let go
        // in between.
        Variant next(newValue);
        // The flags are applied to next before it replaces value, so the new hold on the object
        // exists before the old one is given up.
        applyFlags(next, flags);
        value = next;
        return;
    }
    value = newValue;
    applyFlags(value, flags);
}

// Turns the flags into ownership, on a value already assigned. Strings are shared whatever the
// flags say. For objects kTakeOver comes first, then kClone, then kShare; with none of them the
// object stays as the assignment left it.
void AttributeEntry::applyFlags(Variant& next, int32 flags) {
    if (next.isString()) {
        next.share();
    } else if (next.isObject()) {
        // The caller's reference becomes the value's: the mark is set without counting up, so the
        // caller must not release it afterwards. A null object has no reference to hand over and
        // gets no mark.
        if (flags & IAttributeList::kTakeOver) {
            if (next.objectValue())
                next.setType(Variant::kObject | Variant::kShared);
        } else if ((flags & IAttributeList::kClone) && nativeObjectCast(next.objectValue())) {
            // The reference that clone returns is the one the mark stands for. A clone that fails
            // leaves a null object value.
            Object* copy = nativeObjectCast(next.objectValue())->clone();
            next = objectPointer(copy);
            if (copy)
                next.setType(Variant::kObject | Variant::kShared);
        } else if (flags & (IAttributeList::kClone | IAttributeList::kShare)) {
            // Also reached with kClone when there is no native object to clone, which is then
            // shared instead.
            next.share();
        }
    }
}

// Clears the mark without releasing anything: the value keeps its pointer, and the reference it
// stood for now belongs to the caller. Strings are left alone.
void AttributeEntry::releaseOwnership() {
    if (value.isObject() && value.isShared())
        value.setType(Variant::kObject);
}

tresult Attribute::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAttribute)
    return Object::queryInterface(iid, object);
}

// Writes the two entries "id" and "value" that load reads back. A storage without a list is not an
// error.
bool Attribute::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return true;
    list->setCString("id", name, Encoding::kASCII);
    list->setAttribute("value", value, 0);
    return true;
}

bool Attribute::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    Variant id;
    if (list && list->getAttribute(id, "id")) {
        String text;
        id.toString(text);
        // The name gets a text of its own, so names read from a document are not entered in the
        // table.
        name = MutableCString(text, Encoding::kASCII);
    } else {
        name = CString();
    }
    Variant stored;
    // Shared, because the storage's list may go before this attribute does. An absent entry clears
    // the old value instead of keeping it.
    if (list && list->getAttribute(stored, "value"))
        setValue(stored, IAttributeList::kShare);
    else
        value.clear();
    return true;
}

//------------------------------------------------------------------------------------------
// AttributeAccessor
//------------------------------------------------------------------------------------------

bool AttributeAccessor::readValue(Variant& out, const CString& name) const {
    IAttributeList* attributes = getAttributes();
    return attributes && attributes->getAttribute(out, name);
}

// Flags are 0 because a number has no ownership to settle. The result is false when there is no
// list to write to.
bool AttributeAccessor::setInt(const CString& name, int64 value) {
    IAttributeList* attributes = getAttributes();
    return attributes && attributes->setAttribute(name, Variant(value), 0);
}

// A bool is stored as the integer 1 or 0, so getInt reads it back as well.
bool AttributeAccessor::setBool(const CString& name, bool value) {
    return setInt(name, value ? 1 : 0);
}

bool AttributeAccessor::setFloat(const CString& name, double value) {
    IAttributeList* attributes = getAttributes();
    return attributes && attributes->setAttribute(name, Variant(value), 0);
}

bool AttributeAccessor::setString(const CString& name, const String& value) {
    IAttributeList* attributes = getAttributes();
    return attributes && attributes->setAttribute(name, Variant(value), 0);
}

bool AttributeAccessor::setCString(const CString& name, const CString& text, uint32 encoding) {
    return setString(name, stringFromCString(text, encoding));
}

// The flags decide who owns the object; with kTakeOver the caller's reference passes to the list.
bool AttributeAccessor::setObject(const CString& name, IUnknown* object, int32 flags) {
    IAttributeList* attributes = getAttributes();
    return attributes && attributes->setAttribute(name, Variant(object), flags);
}

// A result of 0 can mean an absent name as well as a stored zero. The forms with an out parameter
// tell these apart and leave out unchanged when the name is absent.
int64 AttributeAccessor::getInt(const CString& name) const {
    Variant value;
    return readValue(value, name) ? value.asLargeInt() : 0;
}

bool AttributeAccessor::getInt(const CString& name, int32& out) const {
    Variant value;
    if (!readValue(value, name))
        return false;
    out = value.asInt();
    return true;
}

bool AttributeAccessor::getBool(const CString& name, bool& out) const {
    Variant value;
    if (!readValue(value, name))
        return false;
    out = value.asBool();
    return true;
}

double AttributeAccessor::getFloat(const CString& name) const {
    Variant value;
    return readValue(value, name) ? value.asDouble() : 0.0;
}

bool AttributeAccessor::getFloat(const CString& name, double& out) const {
    Variant value;
    if (!readValue(value, name))
        return false;
    out = value.asDouble();
    return true;
}

bool AttributeAccessor::getFloat(const CString& name, float& out) const {
    Variant value;
    if (!readValue(value, name))
        return false;
    out = static_cast<float>(value.asDouble());
    return true;
}

String AttributeAccessor::getString(const CString& name) const {
    String text;
    getString(name, text);
    return text;
}

bool AttributeAccessor::getString(const CString& name, String& out) const {
    Variant value;
    if (!readValue(value, name))
        return false;
    value.toString(out);
    return true;
}

MutableCString AttributeAccessor::getCString(const CString& name, uint32 encoding) const {
    String text = getString(name);
    return text.isEmpty() ? MutableCString() : MutableCString(text, encoding);
}

// The pointer comes without a reference for the caller. The local value goes at the return, so the
// object lives on only as long as the list or someone else holds it; retain it before changing the
// entry.
IUnknown* AttributeAccessor::getObject(const CString& name) const {
    Variant value;
    return readValue(value, name) && value.isObject() ? value.objectValue() : nullptr;
}

//------------------------------------------------------------------------------------------
// Attributes
//------------------------------------------------------------------------------------------

namespace {

constexpr size_t kSmallBlock = 512;  // the largest block of the object heap's free lists

static_assert(sizeof(Attributes) <= kSmallBlock, "a list with its own places is one small block");

// Exchanges two names or two values by their bits: each keeps what it holds, nothing is
// counted or let go.
template <class T>
void swapBits(T& a, T& b) {
    alignas(T) unsigned char held[sizeof(T)];
    std::memcpy(held, static_cast<void*>(&a), sizeof held);
    std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof held);
    std::memcpy(static_cast<void*>(&b), held, sizeof held);
}

}  // namespace

AttributeEntries::EntryIterator AttributeEntries::begin() const {
    EntryIterator walk;
    walk.chunk = first;
    walk.left = used;
    return walk;
}

// Steps over whole chunks: with chunks of 4 and 12 places, index 6 is slot 2 of the second. The
// index must lie within the places of the chain, as the end of the chain is not tested.
AttributeEntry* AttributeEntries::find(int32 index) const {
    Chunk* chunk = first;
    while (index >= chunk->capacity) {
        index -= chunk->capacity;
        chunk = chunk->next;
    }
    return chunk->slot(index);
}

// Gives raw memory for the entry at index used and leaves used alone; the caller builds the entry
// and then counts it. tailStart is the list index of the tail's first place, so used - tailStart
// is the next place within the tail.
void* AttributeEntries::nextPlace() {
    if (tail && used - tailStart < tail->capacity)
        return tail->slot(used - tailStart);
    // Chunks behind the tail remain after removals have moved the tail back; they are filled again
    // before a new block is allocated.
    if (tail && tail->next) {
        tailStart += tail->capacity;
        tail = tail->next;
        return tail->slot(0);
    }
    // reserved is set while destroyChunks empties the list's own block. An entry added during that
    // time goes to a heap block, so it cannot land among places still being cleared.
    if (!tail && inlineChunk.head.reserved == 0) {
        first = &inlineChunk.head;
        tail = first;
        tailStart = 0;
        return tail->slot(0);
    }
    // A block of the heap: the first holds what fits a small block (a list a little longer
    // than its own places stays in small blocks), each further one as many places as all
    // blocks before it.
    int32 capacity = std::max(int32((kSmallBlock - sizeof(Chunk)) / sizeof(AttributeEntry)), int32(1));
    if (tail) {
        // The number of places so far. With 4 places of its own and 12 in a small block, a list
        // would get heap blocks of 12, 16 and 32 places, so long lists need few blocks.
        int32 room = tailStart + tail->capacity;
        // Refusing here keeps the sums of capacities within int32; the caller sees the same null
        // as when memory is short.
        if (room > INT32_MAX / 4)
            return nullptr;
        capacity = std::max(capacity, room);
    }
    size_t bytes = sizeof(Chunk) + size_t(capacity) * sizeof(AttributeEntry);
    auto* chunk = static_cast<Chunk*>(ObjectHeap::allocate(bytes));
    if (!chunk)
        return nullptr;
    chunk->next = nullptr;
    chunk->capacity = capacity;
    chunk->reserved = 0;
    if (!tail) {
        first = chunk;
    } else {
        // The old tail's capacity is added before tail moves on, which keeps tailStart at the
        // index of the new chunk's first place.
        tail->next = chunk;
        tailStart += tail->capacity;
    }
    tail = chunk;
    return chunk->slot(0);
}

// Entries stay where they are when the list grows, so pointers to them survive an append. They do
// not survive a removal, which shifts contents between places.
AttributeEntry* AttributeEntries::append(const CString& name) {
    void* place = nextPlace();
    if (!place)
        return nullptr;
    auto* entry = ::new (place) AttributeEntry(name);
    used++;
    return entry;
}

// Copies by the rules of the AttributeEntry copy constructor, so shared objects are cloned and not
// held by both lists.
AttributeEntry* AttributeEntries::appendCopy(const AttributeEntry& other) {
    void* place = nextPlace();
    if (!place)
        return nullptr;
    auto* entry = ::new (place) AttributeEntry(other);
    used++;
    return entry;
}

// Stops at the first chunk that can hold used entries. With chunks of 4 and 12 places and used at
// 4, the full first chunk is the tail, and nextPlace then moves on to the second.
void AttributeEntries::locateTail() {
    tail = first;
    tailStart = 0;
    while (tail && used > tailStart + tail->capacity) {
        tailStart += tail->capacity;
        tail = tail->next;
    }
}

// Finds the entry by its address, not by its name. An entry that is not in this list gives false
// and changes nothing.
bool AttributeEntries::remove(AttributeEntry* entry) {
    int32 index = 0;
    for (AttributeEntry* candidate : *this) {
        if (candidate == entry)
            break;
        index++;
    }
    if (index == used)
        return false;
    // The name and value leave first; the entries behind move one place forward by their
    // contents, so that the last place is left empty and can go without letting anything go.
    CString name;
    Variant value;
    swapBits(name, entry->name);
    swapBits(value, entry->value);
    AttributeEntry* place = entry;
    // Removing B from A B C D moves the emptied place along: A C _ D, then A C D _. Names and
    // values move without any counting.
    for (int32 i = index + 1; i < used; i++) {
        AttributeEntry* next = at(i);
        swapBits(place->name, next->name);
        swapBits(place->value, next->value);
        place = next;
    }
    place->~AttributeEntry();
    used--;
    // A tail that has just become empty may stay (used equals tailStart); the next append takes
    // its first slot. One more removal puts used below tailStart, and the tail moves back. No
    // chunk is freed here.
    if (used < tailStart)
        locateTail();
    return true;  // name and value go here, the list whole again
}

// Destroys the first count entries along the chain; places beyond them were not built or are
// destroyed already. Heap chunks are freed, the list's own block is part of the object and stays.
void AttributeEntries::destroyChunks(Chunk* chunk, int32 count) {
    // While its entries go, the list's own block takes no new ones.
    Chunk* own = &inlineChunk.head;
    bool holdsOwn = chunk == own;
    if (holdsOwn)
        own->reserved = 1;
    while (chunk) {
        for (int32 i = 0; i < chunk->capacity && count > 0; i++, count--)
            chunk->slot(i)->~AttributeEntry();
        // Read before the chunk is freed, as the link lies inside the block. The size given to
        // free repeats the sum used in nextPlace.
        Chunk* next = chunk->next;
        if (chunk != own)
            ObjectHeap::free(chunk, sizeof(Chunk) + size_t(chunk->capacity) * sizeof(AttributeEntry));
        chunk = next;
    }
    if (holdsOwn) {
        // The old link points to a chunk freed above. Once it is cleared and reserved is 0, the
        // block can begin a new chain.
        own->next = nullptr;
        own->reserved = 0;
    }
}

void AttributeEntries::removeAll() {
    if (!first)
        return;
    // The entries leave the list before they go: a value that goes with them may reach back.
    Chunk* old = first;
    int32 count = used;
    first = nullptr;
    tail = nullptr;
    tailStart = 0;
    used = 0;
    destroyChunks(old, count);
}

DEFINE_CLASS(Attributes, Object)

const UID Attributes::kClassID{0x138ED4E7, 0x1786, 0x4A9D, 0xA0, 0xEF, 0xD7, 0x6F, 0xBA, 0x49, 0xB4, 0xDA};

namespace {

// Runs while static objects are initialised, to fill in the parts of the class record set here. It
// stands after DEFINE_CLASS because initialisation within a source file follows the order of
// definition.
const bool attributesRecordSet = [] {
    Attributes::metaClass.methods = kAttributesMethods;
    Attributes::metaClass.namespaceName = "System";
    Attributes::metaClass.classID = Attributes::kClassID;
    return true;
}();

}  // namespace

Attributes::Attributes() = default;

Attributes::Attributes(const Attributes& other) : Object(other), IAttributeList(), AttributeAccessor() {
    copyFrom(other);
}

Attributes::~Attributes() = default;

// A linear search in list order, so of two entries with the same name the first is found. Entries
// with table names match by pointer when name comes from the table too.
AttributeEntry* Attributes::lookup(const CString& name) const {
    const char* text = name.text();
    for (AttributeEntry* entry : entries)
        if (namesEqual(entry->getName().text(), text))
            return entry;
    return nullptr;
}

AttributeEntry* Attributes::getAttributeAt(int32 index) const {
    return entries.at(index);
}

AttributeEntry* Attributes::addEntry(const CString& name) {
    return entries.append(name);
}

void Attributes::copyFrom(const Attributes& other) {
    // Needed because removeAll would empty the source before it is read.
    if (&other == this)
        return;
    removeAll();
    for (AttributeEntry* entry : other.entries)
        entries.appendCopy(*entry);
}

// Order counts: the same names and values in another order are not equal.
bool Attributes::equals(const Object& other) const {
    if (!other.canCast(&Attributes::metaClass))
        return false;
    const auto* list = dynamic_cast<const Attributes*>(&other);
    if (!list || list->entries.count() != entries.count())
        return false;
    for (int32 i = 0; i < entries.count(); i++) {
        AttributeEntry* a = getAttributeAt(i);
        AttributeEntry* b = list->getAttributeAt(i);
        if (!namesEqual(a->getName().text(), b->getName().text()) || !(a->getValue() == b->getValue()))
            return false;
    }
    return true;
}

// Replaces the whole content by a copy of the storage's list. Without a list the content stays,
// and the result is still true.
bool Attributes::load(const Storage& storage) {
    if (Attributes* source = storage.getAttributes())
        copyFrom(*source);
    return true;
}

bool Attributes::save(const Storage& storage) const {
    if (Attributes* target = storage.getAttributes())
        target->copyFrom(*this);
    return true;
}

void Attributes::makeValidName(MutableCString& name) const {
    constexpr int32 kChunk = 512;
    char chunk[kChunk];
    int32 used = 0;
    MutableCString result;
    // Works byte by byte and keeps the length: "a.b c" becomes "a_b_c", and a letter of two UTF-8
    // bytes becomes two underscores. Different names can therefore end up the same.
    for (const char* p = name.text(); *p; p++) {
        char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        chunk[used++] = keep ? c : '_';
        // Collects the text so that result grows in blocks: 600 bytes are appended as 512 and then
        // 88.
        if (used == kChunk) {
            result.append(chunk, used);
            used = 0;
        }
    }
    if (used)
        result.append(chunk, used);
    name = result;
}

tresult Attributes::queryInterface(const UID& iid, void** object) {
    if (iid == IAttributeList::iid || iid == IObjectFactory::iid) {
        *object = static_cast<IAttributeList*>(this);
        // The reference counted here belongs to the caller, who has to release it.
        retain();
        return kResultOk;
    }
    return Object::queryInterface(iid, object);
}

tresult Attributes::createInstance(const UID& classID, const UID& iid, void** object) {
    if (!object)
        return kInvalidArgument;
    // Holds the first reference of the new object. The query below adds one for the caller, and
    // this one goes at the return, so an object that lacks the interface asked for is destroyed
    // again.
    AutoPtr<Object> made;
    if (classID == Attributes::kClassID)
        made = adopt(new Attributes);
    else if (classID == AttributeQueue::kClassID)
        made = adopt(new AttributeQueue);
    else if (classID == PersistentAttributes::kClassID)
        made = adopt(new PersistentAttributes);
    else {
        *object = nullptr;
        return kNoInterface;
    }
    if (!made) {
        *object = nullptr;
        return kOutOfMemory;
    }
    return made->queryInterface(iid, object);
}

bool Attributes::getAttributeName(MutableCString& out, int32 index) {
    AttributeEntry* entry = getAttributeAt(index);
    if (!entry) {
        // A bad index clears out here, while getAttributeValue leaves its out as it was.
        out = MutableCString();
        return false;
    }
    static_cast<CString&>(out) = entry->getName();  // shares the text, table names included
    return true;
}

bool Attributes::getAttributeValue(Variant& out, int32 index) {
    AttributeEntry* entry = getAttributeAt(index);
    if (!entry)
        return false;
    out = entry->getValue();
    return true;
}

// Replaces the value in place, keeping the entry's position, or adds a new entry at the end. False
// can only come from the append, when no place is to be had.
bool Attributes::setAttribute(const CString& name, const Variant& value, int32 flags) {
    if (AttributeEntry* entry = lookup(name)) {
        entry->setValue(value, flags);
        return true;
    }
    return appendAttribute(name, value, flags);
}

// Does not look for the name first. A second entry under an existing name would be hidden behind
// the first in lookup, so use it for names known to be new.
bool Attributes::appendAttribute(const CString& name, const Variant& value, int32 flags) {
    AttributeEntry* entry = addEntry(name);
    if (!entry)
        return false;
    entry->setFirstValue(value, flags);
    return true;
}

bool Attributes::getAttribute(Variant& out, const CString& name) {
    AttributeEntry* entry = lookup(name);
    if (!entry)
        return false;
    out = entry->getValue();
    return true;
}

// Takes out the first entry of that name; a later one with the same name would then be found
// instead.
bool Attributes::removeAttribute(const CString& name) {
    AttributeEntry* entry = lookup(name);
    return entry && entries.remove(entry);
}

void Attributes::removeAll() {
    entries.removeAll();
}

// A native list is copied entry by entry with its shared objects cloned. Another implementation is
// read through its interface, where nested lists are copied and other objects are shared. A null
// source leaves this list empty.
void Attributes::copyFrom(IAttributeList* other) {
    if (other)
        if (Attributes* list = attributesCast(other)) {
            copyFrom(*list);
            return;
        }
    removeAll();
    if (!other)
        return;
    int32 count = other->countAttributes();
    for (int32 i = 0; i < count; i++) {
        MutableCString name;
        Variant value;
        other->getAttributeName(name, i);
        other->getAttributeValue(value, i);
        if (value.isObject())
            if (auto nested = queryInterfacePtr<IAttributeList>(value.objectValue())) {
                auto* copy = new Attributes;
                if (copy) {
                    // Copies lists within lists to their full depth, so the result does not depend
                    // on the nested lists of the source. The new list's first reference goes to
                    // the entry through kTakeOver.
                    copy->copyFrom(nested.get());
                    setAttribute(name, objectPointer(copy), kTakeOver);
                }
                continue;
            }
        setAttribute(name, value, kShare);
    }
}

// Merges: existing names get the new value, others are added at the end. Unlike copyFrom, nested
// lists are shared and not copied, and a null source changes nothing. Without a filter each name
// is taken.
void Attributes::addFrom(IAttributeList* other, IAttributeFilter* filter) {
    if (!other)
        return;
    int32 count = other->countAttributes();
    for (int32 i = 0; i < count; i++) {
        MutableCString name;
        Variant value;
        other->getAttributeName(name, i);
        other->getAttributeValue(value, i);
        if (!filter || filter->matches(name))
            setAttribute(name, value, kShare);
    }
}

// The list is its own target for the typed accessor. The cast is needed because the accessor's
// const getters and its setters both obtain the list through this const method.
IAttributeList* Attributes::getAttributes() const {
    return const_cast<Attributes*>(this);
}

bool Attributes::setObject(const CString& name, Object* object, int32 flags) {
    return setAttribute(name, Variant(objectPointer(object)), flags);
}

// Null when the name is absent and also when its value is no native list. No reference is taken
// for the caller.
Attributes* Attributes::getAttributes(const CString& name) const {
    return attributesCast(getObject(name));
}

bool Attributes::setHexValue(const CString& name, uint32 value) {
    String text;
    text.appendHexValue(value, 8);
    return setString(name, text);
}

uint32 Attributes::getHexValue(const CString& name) const {
    Variant value;
    if (!readValue(value, name))
        return 0;
    // Only the low 32 bits of a number are kept: 0x100000001 reads as 1. Text is parsed as
    // hexadecimal, and text that cannot be read gives 0, the same as an absent name.
    if (value.isInt() || value.isFloat())
        return static_cast<uint32>(value.asLargeInt());
    if (value.isString() && value.stringValue()) {
        int64 number = 0;
        if (auto format = queryInterfacePtr<IStringFormat>(value.stringValue())) {
            if (format->getHex(number) != kResultOk)
                number = 0;
        }
        return static_cast<uint32>(number);
    }
    return 0;
}

bool Attributes::getString(const CString& name, String& out) const {
    Variant value;
    if (!readValue(value, name))
        return false;
    // Differs from the accessor's own version in that an object value is asked for its text; an
    // object that is not native gives false.
    if (value.isObject()) {
        Object* object = nativeObjectCast(value.objectValue());
        return object && object->toString(out, 0);
    }
    value.toString(out);
    return true;
}

// Stores either a clone or a list holding the object's saved state. The state is also used when a
// clone was asked for but could not be made. loadObject accepts both forms.
bool Attributes::saveObject(const CString& name, const Object& object, bool asClone) {
    Object* stored = asClone ? object.clone() : nullptr;
    if (!stored) {
        auto list = adopt(new Attributes);
        if (!list)
            return false;
        Storage storage(list.get());
        // When saving fails, the adopted list goes with its pointer and no entry is written.
        if (!object.save(storage))
            return false;
        stored = list.detach();
    }
    // Both ways leave one reference in stored, which the entry takes over.
    return setAttribute(name, Variant(objectPointer(stored)), kTakeOver);
}

bool Attributes::loadObject(const CString& name, Object& object) const {
    Object* stored = nativeObjectCast(getObject(name));
    if (!stored)
        return false;
    // A stored list is read as saved state. It goes first, because any other stored object must be
    // of the target's class or one derived from it.
    if (Attributes* list = attributesCast(stored->asObject())) {
        Storage storage(list);
        return object.load(storage);
    }
    if (!stored->canCast(object.getClass()))
        return false;
    // A stored clone passes its state through a temporary list: it saves into it and the target
    // loads from it, so the two share the code for saving and loading.
    Attributes state;
    Storage storage(&state);
    if (!stored->save(storage))
        return false;
    return object.load(storage);
}

bool Attributes::getProperty(Variant& value, const CString& name) {
    return getAttribute(value, name);
}

bool Attributes::setProperty(const CString& name, const Variant& value) {
    // An object set as a property is shared, so it stays alive when the script lets go of its own
    // reference.
    return setAttribute(name, value, value.isObject() ? kShare : 0);
}

// Returns false only for a method name it does not know. A call that fails still returns true and
// shows the failure in result, such as 0 from setAttribute or an empty name for a bad index.
bool Attributes::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    if (std::strcmp(method, "countAttributes") == 0) {
        result = countAttributes();
        return true;
    }
    if (std::strcmp(method, "getAttributeName") == 0) {
        String text;
        if (AttributeEntry* entry = getAttributeAt(message.getArg(0).asInt()))
            text.appendASCII(entry->getName().text());
        result = text;
        // The local text goes at the return, so result needs a hold of its own on the string.
        result.share();
        return true;
    }
    if (std::strcmp(method, "getAttributeValue") == 0) {
        if (AttributeEntry* entry = getAttributeAt(message.getArg(0).asInt())) {
            result = entry->getValue();
            result.share();
        }
        // With a bad index result is left as the caller passed it.
        return true;
    }
    if (std::strcmp(method, "getAttribute") == 0) {
        getAttribute(result, argumentName(message, 0));
        return true;
    }
    if (std::strcmp(method, "setAttribute") == 0) {
        result = int32(setAttribute(argumentName(message, 0), message.getArg(1), kShare) ? 1 : 0);
        return true;
    }
    if (std::strcmp(method, "queueAttribute") == 0) {
        Variant value(message.getArg(1));
        result = int32(queueAttribute(argumentName(message, 0), value, kShare) ? 1 : 0);
        return true;
    }
    if (std::strcmp(method, "newQueueIterator") == 0) {
        auto inner = adopt(newQueueIterator(argumentName(message, 0), &Object::metaClass));
        // When no inner iterator is given, the script receives a null object and the call still
        // counts as handled.
        auto iterator = adopt(inner ? new RetainingIterator(std::move(inner), this) : nullptr);
        if (!iterator) {
            result = static_cast<IUnknown*>(nullptr);
            return true;
        }
        result.setObject(iterator->asObject());  // the result holds a reference of its own
        return true;
    }
    return false;
}

//------------------------------------------------------------------------------------------
// AttributeFilter
//------------------------------------------------------------------------------------------

// Not registered: the class cannot be created by name.
DEFINE_CLASS_RECORD(AttributeFilter, Object, nullptr, CLASS_CREATE_FUNCTION(AttributeFilter), true)
DEFINE_CLASS_CLONE(AttributeFilter)

tresult AttributeFilter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAttributeFilter)
    return Object::queryInterface(iid, object);
}

// The list of names either admits or excludes. With the single name "id" and exclude 0, "id"
// passes and "value" does not; any other exclude turns both around. With no names, exclude 0
// passes nothing and any other value passes everything.
bool AttributeFilter::matches(const CString& name) {
    const char* text = name.text();
    // A null name in the list stands for the empty name, which keeps namesEqual from reading
    // through null.
    for (int32 i = 0; i < count; i++)
        if (namesEqual(names[i] ? names[i] : "", text))
            return exclude == 0;
    return exclude != 0;
}

}  // namespace Quorix
