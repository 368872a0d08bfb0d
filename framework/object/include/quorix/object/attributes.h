// Attribute lists: Attributes, the ordered list of named values that every object saves its
// state into, every protocol message and every settings section is made of; its entries
// (AttributeEntry, name and value; Attribute, the same as an object of its own), the list
// interface (IAttributeList), the typed readers and writers
// (AttributeAccessor) and AttributeFilter. Queued values and PersistentAttributes are in
// attributequeue.h.
//
// Ownership of object values follows the flags of setAttribute, queueAttribute and
// Attribute::setValue:
//   kTakeOver  the list takes over the caller's reference (and releases it later)
//   kClone     the list stores a clone of the object (its clone()) and owns it
//   kShare     the list adds a reference of its own
//   0          the list keeps the pointer without a reference (borrowed)
// kTakeOver wins over kClone, kClone over kShare. Strings are always held with a reference.
// A Variant that already holds a reference of its own gives the entry one too.
//
// Names: a name given as a literal CString (no string object behind it) is program text;
// every entry of that name shares one text from a process-wide table of names. A name held
// by a string object (text built at run time: read from a file, a message, a script) is kept
// as a counted copy and never enters that table. Readers of outside data make names with
// makeAttributeName, which answers the table's text when the program knows the name and a
// counted copy otherwise.
//
//     Attributes a;
//     a.setInt("count", 3);
//     a.setObject("child", child, Attributes::kShare);
//     int64 count = a.getInt("count");
#pragma once

#include "quorix/object/objectarray.h"
#include "quorix/system/system.h"

#include <cstddef>
#include <new>

namespace Quorix {

class Storage;
class Archive;
class Iterator;
class Attribute;
class Attributes;

// One named value of a list.
struct IAttribute : IUnknown {
    QUORIX_DECLARE_IID(0xE525580F, 0x477C, 0x44A6, 0x96, 0x53, 0x30, 0x37, 0xEC, 0xDA, 0x3B, 0x70)

    virtual const CString& getName() const = 0;
    virtual const Variant& getValue() const = 0;

protected:
    ~IAttribute() = default;
};

// Decides which names addFrom copies.
struct IAttributeFilter : IUnknown {
    QUORIX_DECLARE_IID(0xF8080968, 0x7C0B, 0x4761, 0xB2, 0xEA, 0x69, 0xEA, 0xE1, 0xE1, 0xD1, 0x47)

    virtual bool matches(const CString& name) = 0;

protected:
    ~IAttributeFilter() = default;
};

// The list interface. Its leading operation, createInstance, is that of IObjectFactory:
// it makes a new empty Attributes, AttributeQueue or PersistentAttributes by class id.
// Names are compared byte by byte, case-sensitive; a null text counts as the empty text.
struct IAttributeList : IObjectFactory {
    QUORIX_DECLARE_IID(0x6BB2C332, 0x0137, 0x4820, 0xB1, 0x37, 0x47, 0x01, 0xB3, 0x90, 0xE5, 0x12)

    // Value flags (see the top of this file).
    enum ValueFlags : int32 { kTakeOver = 1, kClone = 2, kShare = 4 };

    virtual bool isEmpty() = 0;
    virtual int32 countAttributes() = 0;
    // Out of range: out emptied, false.
    virtual bool getAttributeName(MutableCString& out, int32 index) = 0;
    // Out of range: false, out untouched.
    virtual bool getAttributeValue(Variant& out, int32 index) = 0;
    // Replaces the value of the entry of that name in place, or appends a new entry. True.
    virtual bool setAttribute(const CString& name, const Variant& value, int32 flags = 0) = 0;
    // False and out untouched when there is no entry of that name.
    virtual bool getAttribute(Variant& out, const CString& name) = 0;
    // Appends the value to the queue of that name (made when the name holds no queue). True.
    virtual bool queueAttribute(const CString& name, const Variant& value, int32 flags = 0) = 0;
    // Takes the oldest value of the queue of that name; false when there is none. An object
    // comes out with one reference that the caller releases (out does not hold it); a string
    // comes out holding a reference of its own.
    virtual bool unqueueAttribute(const CString& name, Variant& out) = 0;
    virtual bool containsAttribute(const CString& name) = 0;
    virtual bool removeAttribute(const CString& name) = 0;
    virtual void removeAll() = 0;
    // Becomes a deep copy of other: nested lists that other owns are copied, foreign nested
    // lists become Attributes, other values are shared.
    virtual void copyFrom(IAttributeList* other) = 0;
    // Sets every entry of other that the filter lets through (all when it is null), shared.
    virtual void addFrom(IAttributeList* other, IAttributeFilter* filter) = 0;

protected:
    ~IAttributeList() = default;
};

// Typed readers and writers over a list. Made on the stack around any list (it holds no
// reference: the list must outlive it); Attributes carries the same operations itself.
//
// Number readers: an integer is used as it is; a double is cut toward zero (NaN gives 0,
// values out of range the nearest limit); any other value counts as 0. A missing attribute
// gives the neutral value or false, and leaves an out argument untouched.
class AttributeAccessor {
public:
    explicit AttributeAccessor(IAttributeList* list = nullptr) : list(list) {}
    AttributeAccessor(const AttributeAccessor&) = default;
    AttributeAccessor& operator=(const AttributeAccessor&) = default;
    virtual ~AttributeAccessor() = default;

    // The list the operations work on (null: writers answer false, readers find nothing).
    virtual IAttributeList* getAttributes() const { return list; }

    // Writers: setAttribute with flags 0 (setObject: the caller's flags).
    bool setInt(const CString& name, int64 value);
    bool setBool(const CString& name, bool value);  // the integer 1 or 0
    bool setFloat(const CString& name, double value);
    bool setString(const CString& name, const String& value);
    // A new String read from the 8-bit text in the text encoding.
    bool setCString(const CString& name, const CString& text, uint32 encoding);
    bool setObject(const CString& name, IUnknown* object, int32 flags);

    // Readers.
    int64 getInt(const CString& name) const;
    bool getInt(const CString& name, int32& out) const;  // limited to the 32-bit range
    bool getBool(const CString& name, bool& out) const;  // number != 0
    double getFloat(const CString& name) const;
    bool getFloat(const CString& name, double& out) const;
    bool getFloat(const CString& name, float& out) const;
    // The text form: decimal integer, general double, the string itself; empty when missing.
    String getString(const CString& name) const;
    bool getString(const CString& name, String& out) const;
    MutableCString getCString(const CString& name, uint32 encoding) const;
    // The object of an object value (no reference added); null for other values.
    IUnknown* getObject(const CString& name) const;

protected:
    IAttributeList* list;

    bool readValue(Variant& out, const CString& name) const;
};

// The name of an attribute read from outside data: the program's own text of that name when
// the table of names has it, else a new counted copy. Never grows the table. length -1 reads
// up to the terminating NUL.
CString makeAttributeName(const char* text, int32 length = -1);
// The same for a name read as a string (its UTF-8 form). The JSON and UBJSON parsers hand out
// one string object for a name that repeats: a thread finds the names of the objects it met
// lately without converting them again.
CString makeAttributeName(const String& text);
// The number of names in the process-wide table (names the program used as literal texts).
int32 countAttributeNames();

// An 8-bit name and a value: the entry of a list, kept in the list's own blocks (no object:
// it lives exactly as long as its place in the list, see AttributeEntries), and the part of
// an Attribute object that holds its name and value.
class AttributeEntry {
public:
    AttributeEntry& operator=(const AttributeEntry&) = delete;

    const CString& getName() const { return name; }
    const Variant& getValue() const { return value; }

    // Stores the value by the ownership flags.
    void setValue(const Variant& value, int32 flags);
    // Gives up the entry's reference of its object value without releasing it (the held
    // bit is cleared): the caller has taken it over.
    void releaseOwnership();

protected:
    friend class Attributes;
    friend class AttributeQueue;
    friend class AttributeEntries;

    explicit AttributeEntry(const CString& name = CString());
    // An entry of a name that is an entry's name already (the table's text or a counted copy,
    // as makeAttributeName gives it) and a value that is no object; a string is held with a
    // reference of its own.
    struct ReadValue {};
    AttributeEntry(const CString& name, const Variant& value, ReadValue) : name(name), value(value) {
        if (this->value.isString() && !this->value.isShared()) {
            if (IString* string = this->value.stringValue())
                string->retain();
            this->value.setType(this->value.getType() | Variant::kShared);
        }
    }
    // Shares the name; a string is held with a reference; an object that other owned is
    // cloned (shared when it is no object of this program), a borrowed one stays borrowed.
    AttributeEntry(const AttributeEntry& other);
    ~AttributeEntry() = default;

    static void applyFlags(Variant& value, int32 flags);
    // setValue for an entry that holds nothing yet.
    void setFirstValue(const Variant& value, int32 flags);

    CString name;  // the table's text (kept to the end of the process) or a counted copy
    Variant value;
};

// A name and a value as an object of its own: an entry a caller keeps, or the record of a queued
// value in a queue's saved form.
class Attribute : public Object, public IAttribute, public AttributeEntry {
public:
    DECLARE_CLASS(Attribute, Object)

    explicit Attribute(const CString& name = CString());
    // Copies name and value as AttributeEntry's copy constructor does.
    Attribute(const Attribute& other);
    explicit Attribute(const AttributeEntry& entry);
    Attribute& operator=(const Attribute&) = delete;
    ~Attribute() override;

    // Object: save writes "id" (the name as text) and "value"; load reads them back.
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IAttribute, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IAttribute
    const CString& getName() const final { return name; }
    const Variant& getValue() const final { return value; }
};

// The entries of a list, in their order, built in place in blocks that the list owns: the
// first block is part of the list itself (kInlineEntries places, so that a list of a dozen
// entries takes no memory of its own), the second holds as many entries as fit a small block
// of the object heap, each further one as many as all blocks before it (the room doubles).
// Blocks never move, so an entry stays where it is while the list grows; an entry taken out moves the entries behind it one place forward, each keeping
// its name and value (an AttributeEntry* of a later entry then shows the next one). An entry
// is no object: it lives exactly as long as its place in the list (make an Attribute of it to
// keep it).
class AttributeEntries {
    // A block of entries: this header, then capacity places.
    struct Chunk {
        Chunk* next;
        int32 capacity;
        int32 reserved;
        AttributeEntry* slot(int32 index) { return reinterpret_cast<AttributeEntry*>(this + 1) + index; }
    };

public:
    // The places of the first block, kept in the list: with the list's own members they fill
    // one small block of the object heap.
    static constexpr int32 kInlineEntries = 12;

private:
    // The first block: the header, then its places right behind it.
    struct InlineChunk {
        Chunk head{nullptr, kInlineEntries, 0};
        alignas(AttributeEntry) unsigned char places[kInlineEntries * sizeof(AttributeEntry)];  // not cleared
    };
    static_assert(offsetof(InlineChunk, places) == sizeof(Chunk), "the places follow the header");

public:
    AttributeEntries() = default;
    AttributeEntries(const AttributeEntries&) = delete;
    AttributeEntries& operator=(const AttributeEntries&) = delete;
    ~AttributeEntries() {
        do
            removeAll();  // again for entries that an entry's value added while it went
        while (used != 0);
    }

    int32 count() const { return used; }
    bool isEmpty() const { return used == 0; }
    // The entry at index, or null.
    AttributeEntry* at(int32 index) const {
        if (index < 0 || index >= used)
            return nullptr;
        return index < first->capacity ? first->slot(index) : find(index);
    }

    // Walks the entries in their order (the list must not change while it walks).
    class EntryIterator {
    public:
        AttributeEntry* operator*() const { return chunk->slot(index); }
        EntryIterator& operator++() {
            left--;
            if (++index == chunk->capacity) {
                chunk = chunk->next;
                index = 0;
            }
            return *this;
        }
        bool operator!=(const EntryIterator& other) const { return left != other.left; }

    private:
        friend class AttributeEntries;
        Chunk* chunk = nullptr;
        int32 index = 0;
        int32 left = 0;
    };
    EntryIterator begin() const;
    EntryIterator end() const { return EntryIterator(); }

    // A new entry of that name with an empty value at the end; null, with nothing added,
    // when memory runs out.
    AttributeEntry* append(const CString& name);
    // A copy of other (AttributeEntry's copy constructor) at the end; null when memory runs out.
    AttributeEntry* appendCopy(const AttributeEntry& other);
    // An entry of a name that is an entry's name already and a value that is no object at the
    // end (see AttributeEntry::ReadValue); null, with nothing added, when memory runs out.
    AttributeEntry* appendReadValue(const CString& name, const Variant& value) {
        void* place = tail && used - tailStart < tail->capacity ? tail->slot(used - tailStart) : nextPlace();
        if (!place)
            return nullptr;
        auto* entry = ::new (place) AttributeEntry(name, value, AttributeEntry::ReadValue());
        used++;
        return entry;
    }
    // Takes the entry out and destroys it; its name and value are let go once the list is
    // whole again. False when it is no entry here.
    bool remove(AttributeEntry* entry);
    // Empties the list first, then destroys the entries that were in it.
    void removeAll();

private:
    Chunk* first = nullptr;
    Chunk* tail = nullptr;  // the block of the next place (tailStart <= used <= its end)
    // The first block while no entries of it are being destroyed (head.reserved is 1 then: an
    // entry added meanwhile goes into a block of the heap).
    InlineChunk inlineChunk;
    int32 tailStart = 0;    // the index of tail's first place
    int32 used = 0;

    AttributeEntry* find(int32 index) const;
    // The place for one more entry (not yet built); null when memory runs out.
    void* nextPlace();
    void locateTail();
    void destroyChunks(Chunk* chunk, int32 count);
};

// The ordered list of named values ("Attributes", class id
// {138ED4E7-1786-4A9D-A0EF-D76FBA49B4DA}). Owns its entries; every search by name is a
// linear scan in entry order.
class Attributes : public Object, public IAttributeList, public AttributeAccessor {
public:
    DECLARE_CLASS(Attributes, Object)
    static const UID kClassID;

    Attributes();
    // An empty list, then copyFrom(other).
    Attributes(const Attributes& other);
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() override;

    // The entry of that name, or null.
    AttributeEntry* lookup(const CString& name) const;
    // The entry at index, or null.
    AttributeEntry* getAttributeAt(int32 index) const;
    // Becomes a deep copy of other: each entry copied (AttributeEntry's copy constructor).
    void copyFrom(const Attributes& other);
    using IAttributeList::copyFrom;

    // Object
    // Same class (or derived), same names and equal values in the same order.
    bool equals(const Object& other) const override;
    using Object::save;
    bool load(const Storage& storage) override;        // copyFrom the storage's list
    bool save(const Storage& storage) const override;  // the storage's list copies this one
    // Replaces every byte that is not an ASCII letter or digit by '_' (the parameter code
    // stores its values under such names); PersistentAttributes keeps names as they are.
    virtual void makeValidName(MutableCString& name) const;

    // IUnknown: IAttributeList (also for IObjectFactory), then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IAttributeList
    tresult createInstance(const UID& classID, const UID& iid, void** object) override;
    bool isEmpty() final { return entries.isEmpty(); }
    int32 countAttributes() final { return entries.count(); }
    bool getAttributeName(MutableCString& out, int32 index) override;
    bool getAttributeValue(Variant& out, int32 index) override;
    bool setAttribute(const CString& name, const Variant& value, int32 flags = 0) override;
    bool getAttribute(Variant& out, const CString& name) override;
    bool queueAttribute(const CString& name, const Variant& value, int32 flags = 0) override;
    bool unqueueAttribute(const CString& name, Variant& out) override;
    bool containsAttribute(const CString& name) override { return lookup(name) != nullptr; }
    bool removeAttribute(const CString& name) override;
    void removeAll() override;
    void copyFrom(IAttributeList* other) override;
    void addFrom(IAttributeList* other, IAttributeFilter* filter) override;

    // AttributeAccessor: the list itself.
    IAttributeList* getAttributes() const override;
    using AttributeAccessor::getAttributes;
    using AttributeAccessor::getString;
    using AttributeAccessor::setObject;

    // Appends an entry without looking for one of that name, for readers that know each name
    // of the list comes once (of equal names, lookups find the first). False when memory runs
    // out.
    bool appendAttribute(const CString& name, const Variant& value, int32 flags = 0);
    // appendAttribute for readers of outside data, whose name is an entry's name already (made
    // by makeAttributeName; a literal text is no such name) and whose value is no object; a
    // string is held with a reference of its own. False when memory runs out.
    bool appendReadValue(const CString& name, const Variant& value) {
        return entries.appendReadValue(name, value) != nullptr;
    }

    // Typed members of the list.
    bool setObject(const CString& name, Object* object, int32 flags);
    // The nested list of that name (Attributes or derived), or null; no reference added.
    Attributes* getAttributes(const CString& name) const;
    // Eight upper-case hexadecimal digits.
    bool setHexValue(const CString& name, uint32 value);
    // Numbers as numbers, a string parsed as hexadecimal; 0 when missing or of another type.
    uint32 getHexValue(const CString& name) const;
    // An object value: its toString (false for a foreign object); a string: the string;
    // another value: its text form. False when missing.
    bool getString(const CString& name, String& out) const;
    // Stores a clone of object (asClone), else a nested list with object's state. False,
    // with nothing stored, when saving fails.
    bool saveObject(const CString& name, const Object& object, bool asClone);
    // Restores object from a nested list, or copies the state of a stored object of its
    // class. False, with object untouched, when there is neither.
    bool loadObject(const CString& name, Object& object) const;

    // Queue members (attributequeue.h).
    bool queueObject(const CString& name, Object* object, int32 flags);
    bool queueObjects(const CString& name, const Container& objects, int32 flags);
    // Queues a nested list with the state of each object (saved with archive); false, with
    // nothing queued, when one of them fails to save.
    bool queueObjectStates(const CString& name, const Container& objects, Archive* archive);
    // The oldest queued object of the class (those before it are dropped); one reference
    // for the caller, null when a value that is no object or the end of the queue comes first.
    Object* unqueueObject(const CString& name, const MetaClass* type);
    // Over the queued objects of the class (null for other values); one reference; null
    // without queue. The queue must outlive it; an object it yields lives while queued.
    Iterator* newQueueIterator(const CString& name, const MetaClass* type) const;

    // IObject: every attribute is a property; methods "countAttributes",
    // "getAttributeName", "getAttributeValue", "getAttribute", "setAttribute",
    // "queueAttribute" and "newQueueIterator".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IAttributeList* asAttributeList() { return this; }

protected:
    AttributeEntries entries;

    AttributeEntry* addEntry(const CString& name);
};

// Lets through (or, with exclude, holds back) the names of a table that it does not own.
class AttributeFilter : public Object, public IAttributeFilter {
public:
    DECLARE_CLASS(AttributeFilter, Object)

    AttributeFilter() = default;
    AttributeFilter(const char* const* names, int32 count, bool exclude)
        : names(names), count(count), exclude(exclude ? 1 : 0) {}

    // IUnknown: IAttributeFilter, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IAttributeFilter
    bool matches(const CString& name) override;

    const char* const* names = nullptr;
    int32 count = 0;
    int32 exclude = 0;
};

}  // namespace Quorix
