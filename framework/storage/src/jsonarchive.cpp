// JSON and UBJSON archives with the attribute writer and reader.
#include "quorix/storage/jsonarchive.h"

#include "archivenames.h"

#include "quorix/autoptr.h"
#include "quorix/object/attributequeue.h"
#include "quorix/quorixtext.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace Quorix {

const CString& getTypeIdName() {
    static const CString& name = GetConstantCString("__typeid");
    return name;
}

const CString& getJsonMimeType() {
    static const CString& type = GetConstantCString("application/json");
    return type;
}

namespace {

IUnknown* jsonObjectPointer(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

// Writes the list through a new writer of the archive (whose reference it takes over).
bool saveThrough(Archive& archive, IJsonHandler* newWriter, const Attributes& list) {
    auto writer = adopt(newWriter);
    return writer && JsonAttributeWriter(&archive, writer.get()).writeDocument(list);
}

// Reads the archive's document with the parser into the list; the type ids are resolved when
// the reader goes.
bool loadThrough(Archive& archive, Attributes& list, tresult (*parse)(IStream*, IJsonEvents*)) {
    auto reader = adopt(new JsonAttributeReader(&list, false, &archive));
    if (!reader)
        return false;
    bool result = parse(archive.getStream(), reader->asJsonEvents()) == kResultOk && !reader->hasFailed();
    if (!result && reader->getError().failed()) {
        const Error& error = reader->getError();
        archive.fail(error.code, error.message, 0, error.offset);
    }
    return result;
}

}  // namespace

//------------------------------------------------------------------------------------------
// JsonAttributeWriter
//------------------------------------------------------------------------------------------

JsonAttributeWriter::JsonAttributeWriter(Archive* archive, IJsonHandler* writer)
    : archive(archive), writer(writer), utf8(adopt(writer ? queryInterfaceOf<IJsonUtf8Writer>(writer) : nullptr)) {}

String JsonAttributeWriter::nameOf(const CString& name) {
    // A document with very many different names keeps the first ones only.
    constexpr size_t kMaxNames = 4096;
    if (name.isEmpty())
        return String();  // the elements of a queue
    auto found = names.find(name.text());
    if (found != names.end())
        return found->second;
    if (names.size() >= kMaxNames)
        return stringOfName(name);
    return names.emplace(name.text(), stringOfName(name)).first->second;
}

bool JsonAttributeWriter::isPlainName(const CString& name, size_t& length) {
    if (!utf8)
        return false;
    const char* text = name.text();
    // Only a name without a counted object is the table's text (or a literal): a counted copy
    // may go while the document is written and its address come back with other text.
    KnownName* known = name.getObject() ? nullptr : &knownNames[(reinterpret_cast<uintptr_t>(text) >> 3) & 63];
    if (known && known->text == text) {
        length = known->length;
        return length != kNotPlain;
    }
    uint8 high = 0;
    size_t n = 0;
    for (; text[n]; n++)
        high |= uint8(text[n]);
    length = n;
    if (known) {
        known->text = text;
        known->length = high < 0x80 ? n : kNotPlain;
    }
    return high < 0x80;
}

bool JsonAttributeWriter::writeObject(const String& name, const Attributes& list) {
    return writeObject(name, list, 1);
}

bool JsonAttributeWriter::writeDocument(const Attributes& list) {
    if (!writeObject(CString(), list, 1))
        return false;
    auto flushable = adopt(queryInterfaceOf<IJsonWriter>(writer));
    return !flushable || flushable->flush() == kResultOk;
}

bool JsonAttributeWriter::writeEntries(const Attributes& list, int32 depth) {
    for (int32 i = 0, count = const_cast<Attributes&>(list).countAttributes(); i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        if (!writeValue(entry->getName(), entry->getValue(), depth))
            return false;
    }
    return true;
}

bool JsonAttributeWriter::writeObject(const String& name, const Attributes& list, int32 depth) {
    if (!writer || depth > maxDepth() || !writer->beginObject(name))
        return false;
    return writeEntries(list, depth) && writer->endObject(name);
}

bool JsonAttributeWriter::writeObject(const CString& name, const Attributes& list, int32 depth) {
    size_t length = 0;
    if (!isPlainName(name, length))
        return writeObject(nameOf(name), list, depth);
    if (depth > maxDepth() || !utf8->beginObject(name.text(), length))
        return false;
    return writeEntries(list, depth) && utf8->endObject();
}

bool JsonAttributeWriter::writeElements(const AttributeQueue& queue, int32 depth) {
    for (int32 i = 0, count = queue.count(); i < count; i++)
        if (!writeValue(CString(), queue.valueAt(i), depth))
            return false;
    return true;
}

bool JsonAttributeWriter::writeQueue(const String& name, const AttributeQueue& queue, int32 depth) {
    if (depth > maxDepth() || !writer->beginArray(name))
        return false;
    return writeElements(queue, depth) && writer->endArray(name);
}

bool JsonAttributeWriter::writeQueue(const CString& name, const AttributeQueue& queue, int32 depth) {
    size_t length = 0;
    if (!isPlainName(name, length))
        return writeQueue(nameOf(name), queue, depth);
    if (depth > maxDepth() || !utf8->beginArray(name.text(), length))
        return false;
    return writeElements(queue, depth) && utf8->endArray();
}

bool JsonAttributeWriter::writeValue(const CString& name, const Variant& value, int32 depth) {
    if (!value.isObject()) {
        size_t length = 0;
        return isPlainName(name, length) ? utf8->setValue(name.text(), length, value) : writer->setValue(name.text(), value);
    }
    if (Attributes* list = Archive::asAttributes(value))
        return writeObject(name, *list, depth + 1);
    if (AttributeQueue* queue = Archive::asQueue(value))
        return writeQueue(name, *queue, depth + 1);
    Object* object = nativeObjectCast(value.objectValue());
    if (!object || !archive || (archive->flags & Archive::kTypeIds) == 0)
        return writer->setValue(name.text(), Variant());
    // A new list, never the object itself: lists were written above.
    AutoPtr<Attributes> state = archive->saveStoredObject(*object);
    if (!state)
        return false;
    state->setCString(getTypeIdName(), CString(Archive::getStoredName(*object)), Encoding::kASCII);
    return writeObject(name, *state, depth + 1);
}

//------------------------------------------------------------------------------------------
// JsonAttributeReader
//------------------------------------------------------------------------------------------

DEFINE_CLASS_STATIC(JsonAttributeReader, Object, nullptr, nullptr)

JsonAttributeReader::JsonAttributeReader(Attributes* root, bool rootOpen, Archive* archive)
    : root(root), archive(archive) {
    if (rootOpen && root)
        push(root, true);
}

JsonAttributeReader::~JsonAttributeReader() {
    if (root && archive && (archive->flags & Archive::kTypeIds))
        resolveTypeIds(*root);
}

tresult JsonAttributeReader::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IJsonHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IJsonErrorHandler)
    return Object::queryInterface(iid, object);
}

void JsonAttributeReader::reportError(int64 offset, const char* message) {
    if (error.failed())
        return;
    error.code = Error::kMalformed;
    error.message = String::fromUTF8(message ? message : "");
    error.offset = offset;
}

namespace {

// One of 64 bits for a name, by its first three bytes: a list whose bits lack a name's bit holds
// no entry of that name.
uint64 nameBit(const char* name) {
    uint32 code = 0;
    for (int i = 0; i < 3 && name[i]; i++)
        code = code * 257 + uint8(name[i]);
    return uint64(1) << ((code * 0x9E3779B1u) >> 26);
}

}  // namespace

bool JsonAttributeReader::push(Object* container, bool isList) {
    Entry entry{container, isList};
    if (isList) {
        // A list that holds entries already (the root) has their bits from the start.
        auto* list = static_cast<Attributes*>(container);
        for (int32 i = 0, count = list->countAttributes(); i < count; i++)
            entry.names |= nameBit(list->getAttributeAt(i)->getName().text());
    }
    return stack.add(entry);
}

void JsonAttributeReader::store(const CString& name, const Variant& value, int32 flags) {
    Entry& top = stack.at(stack.count() - 1);
    if (top.isList)
        storeInList(top, name, value, flags);
    else
        static_cast<AttributeQueue*>(top.container)->addValue(value, flags);
}

void JsonAttributeReader::storeInList(Entry& top, const CString& name, const Variant& value, int32 flags) {
    auto* list = static_cast<Attributes*>(top.container);
    if (!top.index && list->countAttributes() >= kIndexFrom) {
        // Without memory for the index the list is searched entry by entry.
        auto index = std::unique_ptr<NameIndex>(new (std::nothrow) NameIndex);
        if (index) {
            try {
                for (int32 i = 0, count = list->countAttributes(); i < count; i++) {
                    AttributeEntry* entry = list->getAttributeAt(i);
                    index->emplace(std::string_view(entry->getName().text()), entry);
                }
                indexes.push_back(std::move(index));
                top.index = indexes.back().get();
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (!top.index) {
        // Mostly a new name: appended without looking through the list.
        const uint64 bit = name.text() == lastNameText ? lastNameBit : nameBit(name.text());
        // The reader's names are entry names already (makeAttributeName made them).
        if ((top.names & bit) == 0 &&
            (flags == 0 && !value.isObject() ? list->appendReadValue(name, value) : list->appendAttribute(name, value, flags))) {
            top.names |= bit;
            return;
        }
        top.names |= bit;
        list->setAttribute(name, value, flags);
        return;
    }
    const std::string_view key(name.text());
    auto found = top.index->find(key);
    if (found != top.index->end()) {
        found->second->setValue(value, flags);
        return;
    }
    if (!list->appendAttribute(name, value, flags))
        return;
    AttributeEntry* entry = list->getAttributeAt(list->countAttributes() - 1);
    try {
        top.index->emplace(std::string_view(entry->getName().text()), entry);
    } catch (const std::bad_alloc&) {
        // The list is searched entry by entry from here on.
        top.index = nullptr;
        indexes.pop_back();
    }
}

void JsonAttributeReader::pop() {
    const Entry& top = stack.at(stack.count() - 1);
    if (top.index)
        indexes.pop_back();
    stack.removeAt(stack.count() - 1);
}

bool JsonAttributeReader::admit() {
    if (++entries <= entryLimit || entryLimit <= 0)
        return true;
    if (!failed) {
        error.code = Error::kTooLarge;
        error.message = String::fromASCII("The document holds more values than the reader takes");
        error.line = 0;
        error.offset = -1;
    }
    failed = true;
    return false;
}

bool JsonAttributeReader::refuse(Error::Code code, const char* message) {
    // The first refusal is the reason; the parts inside a refused one follow from it.
    if (!failed) {
        error.code = code;
        error.message = String::fromASCII(message);
        error.line = 0;
        error.offset = -1;
    }
    failed = true;
    skipped++;
    return false;
}

namespace {

// The reason of a refused container that would nest too deep.
constexpr const char* kTooDeepMessage = "Objects and arrays nest deeper than the archive allows";

}  // namespace

bool JsonAttributeReader::openList(const CString& name) {
    if (skipped > 0)
        return refuse();
    if (stack.isEmpty())
        return root ? push(root, true) || refuse() : refuse(Error::kMalformed, "No list to read into");
    if (stack.count() >= maxDepth())
        return refuse(Error::kTooDeep, kTooDeepMessage);
    if (!admit())
        return refuse(Error::kTooLarge);
    ObjectHeap::Arena::Use inArena(documentArena());
    auto* list = new Attributes;
    if (!list)
        return refuse();
    store(name, Variant(jsonObjectPointer(list)), IAttributeList::kTakeOver);
    return push(list, true) || refuse();
}

bool JsonAttributeReader::openQueue(const CString& name, bool documentRoot) {
    if (skipped > 0)
        return refuse();
    // A root array goes into the root list under the empty name: the list is the first level.
    if (documentRoot && !root)
        return refuse(Error::kMalformed, "No list to read into");
    if (documentRoot && !push(root, true))
        return refuse();
    if (stack.count() >= maxDepth())
        return refuse(Error::kTooDeep, kTooDeepMessage);
    if (!admit())
        return refuse(Error::kTooLarge);
    ObjectHeap::Arena::Use inArena(documentArena());
    auto* queue = new AttributeQueue;
    if (!queue)
        return refuse();
    store(documentRoot ? CString() : name, Variant(jsonObjectPointer(queue)), IAttributeList::kTakeOver);
    return push(queue, false) || refuse();
}

void JsonAttributeReader::closeContainer() {
    if (skipped > 0)
        skipped--;
    else if (!stack.isEmpty())
        pop();
}

void JsonAttributeReader::storeValue(const CString& name, const Variant& value) {
    if (skipped != 0 || stack.isEmpty() || !admit())
        return;
    ObjectHeap::Arena::Use inArena(documentArena());
    // Mostly a new name of a short list: appended here without looking through the list.
    Entry& top = stack.at(stack.count() - 1);
    if (top.isList && !top.index && !value.isObject()) {
        auto* list = static_cast<Attributes*>(top.container);
        const uint64 bit = name.text() == lastNameText ? lastNameBit : nameBit(name.text());
        if ((top.names & bit) == 0 && list->countAttributes() < kIndexFrom && list->appendReadValue(name, value)) {
            top.names |= bit;
            return;
        }
    }
    store(name, value, 0);
}

bool JsonAttributeReader::beginObject(const String& name) {
    return openList(stack.isEmpty() ? CString() : makeAttributeName(name));
}

bool JsonAttributeReader::beginArray(const String& name) {
    bool documentRoot = stack.isEmpty();
    return openQueue(documentRoot ? CString() : makeAttributeName(name), documentRoot);
}

bool JsonAttributeReader::endObject(const String&) {
    closeContainer();
    return true;
}

bool JsonAttributeReader::endArray(const String&) {
    closeContainer();
    return true;
}

bool JsonAttributeReader::setValue(const char* name, const Variant& value) {
    if (skipped == 0 && !stack.isEmpty())
        storeValue(makeAttributeName(name), value);
    return true;
}

bool JsonAttributeReader::setValue(const String& name, const Variant& value) {
    if (skipped == 0 && !stack.isEmpty())
        storeValue(makeAttributeName(name), value);
    return true;
}

namespace {

// Strings of the texts that documents repeat (names of things, units, states), remembered by
// their bytes per thread, two in each pair of slots: a text met lately shares the string made
// for it then instead of getting one of its own. Where both places are taken, a text is taken
// in at its second sighting only, so that a stream of texts that never come again passes by
// without pushing out those that do. A slot holds a reference of its string, so copy-on-write
// keeps the text from changing while it is remembered.
// The first and the last eight bytes of a text (all of a text of up to 16 bytes): two texts
// of one length with equal words are equal up to 16 bytes, longer ones compare the rest.
struct TextWords {
    uint64 head = 0;
    uint64 tail = 0;

    TextWords() = default;
    TextWords(uint64 head, uint64 tail) : head(head), tail(tail) {}
    TextWords(const char* text, size_t length) {
        if (length >= 8) {
            std::memcpy(&head, text, 8);
            std::memcpy(&tail, text + length - 8, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        } else if (length >= 4) {
            // Two words of four bytes that overlap in the middle: their common bytes agree.
            uint32 low;
            uint32 high;
            std::memcpy(&low, text, 4);
            std::memcpy(&high, text + length - 4, 4);
            head = uint64(low) | (uint64(high) << (8 * (length - 4)));
        } else if (length > 0) {
            head = uint64(uint8(text[0])) | (uint64(uint8(text[length / 2])) << (8 * (length / 2))) |
                   (uint64(uint8(text[length - 1])) << (8 * (length - 1)));
#endif
        } else {
            for (size_t i = 0; i < length; i++)
                head |= uint64(uint8(text[i])) << (8 * i);
        }
    }
    // Whether length bytes at text (whose words these are) equal length bytes at other, whose
    // words are otherWords.
    bool sameText(const TextWords& otherWords, const char* text, const char* other, size_t length) const {
        return head == otherWords.head && tail == otherWords.tail &&
               (length <= 16 || std::memcmp(text + 8, other + 8, length - 16) == 0);
    }
};

class RecentTexts {
public:
    static constexpr size_t kMaxLength = 47;

    // The string of text (UTF-8; longer texts, and texts when memory is short, get a string of
    // their own). Valid until the next call. A string that is not remembered is made in the
    // document's arena when it has one; a remembered one outlives documents, on the heap. A
    // text is taken in only while toRemember is above 0 (it counts down), and not in place of
    // a remembered one that was asked for since it came or since it was last spared.
    const String& get(const char* text, size_t length, ObjectHeap::Arena* arena, int32& toRemember) {
        if (length == 0) {
            passing = String();
            return passing;
        }
        if (length > kMaxLength || (!slots && !(slots = std::unique_ptr<Slot[]>(new (std::nothrow) Slot[kSlots]))))
            return pass(text, length, arena);
        const TextWords words(text, length);
        uint64 hash = (words.head ^ (words.tail * 0xC2B2AE3D27D4EB4Fu) ^ length) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 31;
        hash |= 1;  // never 0, the hash of an empty slot
        Slot* pair = &slots[(hash >> 54) & (kSlots - 2)];
        for (int i = 0; i < 2; i++)
            if (pair[i].hash == hash && pair[i].length == length && words.sameText(pair[i].words, text, pair[i].bytes, length)) {
                pair[i].asked = true;
                return pair[i].value;
            }
        if (toRemember <= 0)
            return pass(text, length, arena);
        if (pair[1].length != 0) {
            if (pair[1].seen != hash) {
                pair[1].seen = hash;
                return pass(text, length, arena);
            }
            if (pair[1].asked) {
                // Spared once: the text may take its place at a later sighting.
                pair[1].asked = false;
                return pass(text, length, arena);
            }
            pair[1].seen = 0;
        }
        toRemember--;
        passing = String(CreateStringFromUTF8(text, length));
        pair[1] = std::move(pair[0]);
        pair[0].hash = hash;
        pair[0].words = words;
        pair[0].length = uint32(length);
        pair[0].asked = false;
        std::memcpy(pair[0].bytes, text, length);
        pair[0].value = passing;
        return pair[0].value;
    }

private:
    static constexpr size_t kSlots = 1024;
    // What a look-up of a text of up to 16 bytes reads lies in the first cache line.
    struct alignas(64) Slot {
        uint64 hash = 0;
        TextWords words;
        uint32 length = 0;
        bool asked = false;  // looked up since it came or was last spared
        String value;
        uint64 seen = 0;  // in the second slot of a pair: the last text that found both taken
        char bytes[kMaxLength];
    };
    static_assert(offsetof(Slot, value) + sizeof(String) <= 64, "a short text's look-up reads one cache line");
    std::unique_ptr<Slot[]> slots;
    String passing;  // the last text that is not remembered

    const String& pass(const char* text, size_t length, ObjectHeap::Arena* arena) {
        passing = String(arena ? arena->createString(text, length) : CreateStringFromUTF8(text, length));
        return passing;
    }
};

thread_local RecentTexts recentTexts;

CString spanName(const char* name, size_t length) {
    if (length == 0)
        return CString();
    uint8 high = 0;
    for (size_t i = 0; i < length; i++)
        high |= uint8(name[i]);
    if (high < 0x80)
        return makeAttributeName(name, int32(std::min(length, size_t(INT32_MAX))));
    // Beyond ASCII the name is the UTF-8 form of its string, as the string events give it: text
    // that is not well-formed becomes what the string holds.
    return makeAttributeName(String(CreateStringFromUTF8(name, length)));
}

}  // namespace

const CString& JsonAttributeReader::memberName(const char* text, size_t length) {
    static const CString kNoName;
    if (length == 0 || stack.isEmpty())
        return kNoName;
    const int32 level = stack.count() - 1;
    Entry& top = stack.at(level);
    const int32 place = top.members++;
    if (level >= kNameLevels || place >= kNamePlaces) {
        otherName = spanName(text, length);
        lastNameText = otherName.text();
        lastNameBit = nameBit(lastNameText);
        return otherName;
    }
    PlaceName& known = placeNames[level][place];
    const TextWords words(text, length);
    if (known.length != length || !words.sameText(TextWords(known.head, known.tail), text, known.name.text(), length)) {
        known.name = spanName(text, length);
        known.length = size_t(known.name.length()) == length ? length : 0;
        known.head = words.head;
        known.tail = words.tail;
        known.bit = nameBit(known.name.text());
    }
    lastNameText = known.name.text();
    lastNameBit = known.bit;
    return known.name;
}

void JsonAttributeReader::beginObject(const char* name, size_t nameLength) {
    openList(memberName(name, nameLength));
}

void JsonAttributeReader::endObject() {
    closeContainer();
}

void JsonAttributeReader::beginArray(const char* name, size_t nameLength) {
    bool documentRoot = stack.isEmpty();
    openQueue(documentRoot ? CString() : memberName(name, nameLength), documentRoot);
}

void JsonAttributeReader::endArray() {
    closeContainer();
}

void JsonAttributeReader::stringValue(const char* name, size_t nameLength, const char* text, size_t length) {
    if (skipped == 0 && !stack.isEmpty())
        storeValue(memberName(name, nameLength), Variant(recentTexts.get(text, length, documentArena(), textsToRemember)));
}

void JsonAttributeReader::intValue(const char* name, size_t nameLength, int64 value) {
    if (skipped == 0 && !stack.isEmpty())
        storeValue(memberName(name, nameLength), Variant(value));
}

void JsonAttributeReader::floatValue(const char* name, size_t nameLength, double value) {
    if (skipped == 0 && !stack.isEmpty())
        storeValue(memberName(name, nameLength), Variant(value));
}

void JsonAttributeReader::nullValue(const char* name, size_t nameLength) {
    if (skipped == 0 && !stack.isEmpty())
        storeValue(memberName(name, nameLength), Variant());
}

void JsonAttributeReader::boolValue(const char* name, size_t nameLength, bool value) {
    if (skipped == 0 && !stack.isEmpty()) {
        Variant flag;
        flag.setBool(value);
        storeValue(memberName(name, nameLength), flag);
    }
}

void JsonAttributeReader::resolveTypeIds(Attributes& list) {
    for (int32 i = 0, count = list.countAttributes(); i < count; i++)
        resolveEntry(*list.getAttributeAt(i));
}

// A nested list with a type id becomes the object; a queue has its values resolved, the
// values of queues inside it too.
void JsonAttributeReader::resolveEntry(AttributeEntry& entry) {
    AutoPtr<Object> object;
    if (resolveValue(entry.getValue(), object))
        entry.setValue(Variant(jsonObjectPointer(object.get())), object ? IAttributeList::kShare : 0);
}

bool JsonAttributeReader::resolveValue(const Variant& value, AutoPtr<Object>& object) {
    if (AttributeQueue* queue = Archive::asQueue(value)) {
        for (int32 i = 0, count = queue->count(); i < count; i++) {
            AutoPtr<Object> element;
            if (resolveValue(queue->valueAt(i), element))
                queue->setValueAt(i, Variant(jsonObjectPointer(element.get())), element ? IAttributeList::kShare : 0);
        }
        return false;
    }
    Attributes* list = Archive::asAttributes(value);
    if (!list)
        return false;
    resolveTypeIds(*list);
    MutableCString typeId = list->getCString(getTypeIdName(), Encoding::kASCII);
    if (typeId.isEmpty())
        return false;
    object = archive->restoreStoredObject(typeId.text(), *list);
    return true;
}

//------------------------------------------------------------------------------------------
// JsonArchive, UBJsonArchive
//------------------------------------------------------------------------------------------

IJsonHandler* JsonArchive::createWriter() {
    return JsonStringify(getStream(), (flags & kCompact) ? JsonFlags::kCompact : 0);
}

bool JsonArchive::save(const CString&, const Attributes& attributes) {
    return saveThrough(*this, createWriter(), attributes);
}

bool JsonArchive::loadDocument(const CString&, Attributes& attributes) {
    return loadThrough(*this, attributes, JsonParseEvents);
}

IJsonHandler* UBJsonArchive::createWriter() {
    return UBJsonWrite(getStream(), (flags & kDoublePrecision) ? UBJsonFlags::kDoublePrecision : 0);
}

bool UBJsonArchive::save(const CString&, const Attributes& attributes) {
    return saveThrough(*this, createWriter(), attributes);
}

bool UBJsonArchive::loadDocument(const CString&, Attributes& attributes) {
    return loadThrough(*this, attributes, UBJsonParseEvents);
}

}  // namespace Quorix
