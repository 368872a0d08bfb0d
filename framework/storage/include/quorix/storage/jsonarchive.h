// JSON and UBJSON archives, and the two translators between attribute lists and the JSON
// events of the text library's readers and writers (also used without an archive file, for
// protocol messages and for objects that write themselves through an OutputStorage).
//
// Values map to events as follows: empty -> null, integer -> integer, double -> number,
// string -> string, a nested Attributes list -> object, an AttributeQueue -> array of its
// values, any other object -> an object with its saved state and a last member "__typeid"
// (its class) when the archive has kTypeIds, else null.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/json.h"
#include "quorix/object/attributes.h"
#include "quorix/object/objectblocks.h"
#include "quorix/storage/archive.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorix {

class AttributeQueue;

// "__typeid": the member that names the class of a nested object.
const CString& getTypeIdName();
// "application/json": the MIME type of JSON documents.
const CString& getJsonMimeType();

// Walks an attribute list and sends its events to a JSON or UBJSON writer.
class JsonAttributeWriter {
public:
    // archive gives the flags (kTypeIds decides how objects are written) and the nesting
    // limit, and is handed to the objects saved; it may be null (objects are then written as
    // null, the limit is Archive::kMaxDepth).
    JsonAttributeWriter(Archive* archive, IJsonHandler* writer);

    // The list as one object under the name (empty for the document's root). False when a
    // writer call or an object's save fails, or the list nests deeper than the archive's
    // maxDepth; the document is then unfinished.
    bool writeObject(const String& name, const Attributes& list);
    // The list as the whole document (one anonymous object), then the writer flushed when it
    // answers IJsonWriter. False when writing or flushing fails.
    bool writeDocument(const Attributes& list);

private:
    Archive* archive;
    IJsonHandler* writer;
    // The writer's events with names as 8-bit text, when it has them: names of ASCII go
    // through it without becoming strings.
    AutoPtr<IJsonUtf8Writer> utf8;
    // The names beyond ASCII of nested lists and queues met so far: each text becomes one
    // string, which the writer then knows again and converts once.
    std::unordered_map<std::string, String> names;

    String nameOf(const CString& name);
    // The lengths of the table's names met lately (its texts stay to the end of the process),
    // by their text; length kNotPlain for a name beyond ASCII.
    struct KnownName {
        const char* text = nullptr;
        size_t length = 0;
    };
    static constexpr size_t kNotPlain = ~size_t(0);
    KnownName knownNames[64];

    // Whether the name goes through utf8 (length: its length then).
    bool isPlainName(const CString& name, size_t& length);
    int32 maxDepth() const { return archive ? archive->maxDepth : Archive::kMaxDepth; }
    bool writeObject(const String& name, const Attributes& list, int32 depth);
    bool writeObject(const CString& name, const Attributes& list, int32 depth);
    bool writeEntries(const Attributes& list, int32 depth);
    bool writeValue(const CString& name, const Variant& value, int32 depth);
    bool writeQueue(const String& name, const AttributeQueue& queue, int32 depth);
    bool writeQueue(const CString& name, const AttributeQueue& queue, int32 depth);
    bool writeElements(const AttributeQueue& queue, int32 depth);
};

// Builds an attribute list from JSON events: objects become nested Attributes lists, arrays
// AttributeQueues, member names attribute names. It takes the events as string objects
// (IJsonHandler) or as 8-bit text (IJsonEvents, the faster route: names are looked up by their
// bytes, and a text that came lately shares the string made for it then). When the reader goes and its archive has
// kTypeIds, every nested list with a "__typeid" of an allowed class is replaced by a new
// object of that class loaded from the list (an empty object value when the class is
// unknown, not allowed or its load fails).
class JsonAttributeReader : public Object, public IJsonHandler, public IJsonErrorHandler, public IJsonEvents {
public:
    DECLARE_CLASS_ABSTRACT(JsonAttributeReader, Object)

    // root is filled (not retained: it must outlive the reader). With rootOpen the root is
    // open from the start, so the first object event makes a nested list in it.
    JsonAttributeReader(Attributes* root, bool rootOpen, Archive* archive = nullptr);
    JsonAttributeReader(const JsonAttributeReader&) = delete;
    JsonAttributeReader& operator=(const JsonAttributeReader&) = delete;
    ~JsonAttributeReader() override;

    // IUnknown: IJsonHandler, IJsonErrorHandler, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IJsonHandler: every event answers true, except an object or array that would nest
    // deeper than the archive's maxDepth (Archive::kMaxDepth without an archive): it answers
    // false and the reader skips it with all it holds, and has failed.
    bool beginObject(const String& name) override;
    bool endObject(const String& name) override;
    bool beginArray(const String& name) override;
    bool endArray(const String& name) override;
    bool setValue(const char* name, const Variant& value) override;
    bool setValue(const String& name, const Variant& value) override;

    // IJsonEvents: the same as the IJsonHandler events (a refused object or array is skipped
    // with all it holds, and the reader has failed).
    void beginObject(const char* name, size_t nameLength) override;
    void endObject() override;
    void beginArray(const char* name, size_t nameLength) override;
    void endArray() override;
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) override;
    void intValue(const char* name, size_t nameLength, int64 value) override;
    void floatValue(const char* name, size_t nameLength, double value) override;
    void nullValue(const char* name, size_t nameLength) override;
    void boolValue(const char* name, size_t nameLength, bool value) override;

    // IJsonErrorHandler and IJsonEvents: the first error the parser reports is kept.
    void reportError(int64 offset, const char* message) override;

    // At most limit values, lists and queues are stored (the root list not counted); the
    // first beyond it is refused (kTooLarge) with all that follows. 0: no limit.
    void setEntryLimit(int64 limit) { entryLimit = limit; }

    IJsonHandler* asJsonHandler() { return this; }
    IJsonEvents* asJsonEvents() { return this; }
    // Whether something was refused (the list lacks it).
    bool hasFailed() const { return failed; }
    // The first refusal, or else the first error the parser reported (code kNone: none).
    const Error& getError() const { return error; }

private:
    // The entries of an open list by name (the first of equal names), once the list is longer
    // than kIndexFrom: a member is then stored in logarithmic time, whatever the names.
    using NameIndex = std::map<std::string_view, AttributeEntry*>;
    static constexpr int32 kIndexFrom = 16;

    struct Entry {
        Object* container = nullptr;  // Attributes (isList) or AttributeQueue; not counted
        bool isList = false;
        NameIndex* index = nullptr;   // the last of indexes, while the list has one
        uint64 names = 0;  // of a list without index: a bit for each name it holds (nameBit)
        int32 members = 0;  // named members met so far
    };

    // The names met at each place of the lists of the first levels: lists of one shape (the
    // elements of a queue) find the names of the list before without looking them up.
    static constexpr int32 kNameLevels = 8;
    static constexpr int32 kNamePlaces = 16;
    struct PlaceName {
        CString name;
        size_t length = 0;
        uint64 head = 0;  // the name's first and last eight bytes
        uint64 tail = 0;
        uint64 bit = 0;   // the name's bit in a list's names (nameBit)
    };
    PlaceName placeNames[kNameLevels][kNamePlaces];

    // The lists, queues and queued values of a large document are made from it, once the
    // document has passed kArenaFrom values: a small document's objects come from the free
    // lists, so that one of them kept after the document is gone does not hold a whole chunk.
    static constexpr int64 kArenaFrom = 256;
    ObjectHeap::Arena arena;
    ObjectHeap::Arena* documentArena() { return entries > kArenaFrom ? &arena : nullptr; }
    Vector<Entry> stack{16};
    std::vector<std::unique_ptr<NameIndex>> indexes;  // of the open lists that have one
    Attributes* root;
    Archive* archive;
    int32 skipped = 0;  // open containers of a refused part
    int64 entryLimit = 0;
    int64 entries = 0;  // values, lists and queues stored or refused so far
    // The texts a document may still make remembered (a string of the heap each): a document
    // of changing texts passes by the table without a heap string per text it repeats.
    static constexpr int32 kTextsRememberedPerDocument = 32;
    int32 textsToRemember = kTextsRememberedPerDocument;
    bool failed = false;
    Error error;

    int32 maxDepth() const { return archive ? archive->maxDepth : Archive::kMaxDepth; }
    bool openList(const CString& name);
    bool openQueue(const CString& name, bool documentRoot);
    void closeContainer();
    void storeValue(const CString& name, const Variant& value);
    // The name of the next member of the open list, from 8-bit text; valid until the next call.
    const CString& memberName(const char* text, size_t length);
    CString otherName;  // memberName's name beyond the places it remembers
    // The text of memberName's last name (alive until its next call) and that name's bit.
    const char* lastNameText = nullptr;
    uint64 lastNameBit = 0;
    bool push(Object* container, bool isList);
    bool refuse(Error::Code code = Error::kMalformed, const char* message = "Out of memory");
    void store(const CString& name, const Variant& value, int32 flags);
    // Counts one more value, list or queue; false once they are more than the limit (the
    // reason is kept, and the reader has failed).
    bool admit();
    // Stores into a list as setAttribute does: a name it holds replaces that entry's value in
    // its place, a new name is appended.
    void storeInList(Entry& top, const CString& name, const Variant& value, int32 flags);
    void pop();
    void resolveTypeIds(Attributes& list);
    void resolveEntry(AttributeEntry& entry);
    // Resolves the lists inside value; true when value is itself a list with a type id, which
    // the object restored from it (null when it could not be) replaces.
    bool resolveValue(const Variant& value, AutoPtr<Object>& object);
};

// The JSON form of an archive. Flags: kCompact, kTypeIds.
class JsonArchive : public Archive {
public:
    explicit JsonArchive(IStream* stream, IAttributeList* context = nullptr) : Archive(stream, context) {}

    int32 getFormat() const override { return kJsonFormat; }
    bool omitsTypeIds() const override { return (flags & kTypeIds) == 0; }
    // The list as one anonymous object; the root name is not written.
    bool save(const CString& rootName, const Attributes& attributes) override;
    // A new JSON writer on the stream (one reference), compact with kCompact; null when
    // none can be made.
    IJsonHandler* createWriter();

protected:
    // The root name is not checked.
    bool loadDocument(const CString& rootName, Attributes& attributes) override;
};

// The UBJSON form of an archive. Flags: kTypeIds, kDoublePrecision (without it doubles are
// written as 32-bit values).
class UBJsonArchive : public Archive {
public:
    explicit UBJsonArchive(IStream* stream, IAttributeList* context = nullptr) : Archive(stream, context) {}

    int32 getFormat() const override { return kUBJsonFormat; }
    bool omitsTypeIds() const override { return (flags & kTypeIds) == 0; }
    bool save(const CString& rootName, const Attributes& attributes) override;
    IJsonHandler* createWriter();

protected:
    bool loadDocument(const CString& rootName, Attributes& attributes) override;
};

}  // namespace Quorix
