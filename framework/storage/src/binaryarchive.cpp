// The binary attribute archive.
#include "quorix/storage/binaryarchive.h"

#include "quorix/autoptr.h"
#include "quorix/object/attributequeue.h"

#include <cstring>
#include <string>

namespace Quorix {

namespace {

// Writes a tree of attributes to a stream as a binary document and reads it back. A document is
// the magic, a version, the root name and one chunk; a chunk is a tag, a count and that many
// entries of name, kind and value. BinaryWriter and BinaryReader walk this form in step, recursing
// from chunk to object to chunk, so a change on one side needs the same change on the other. The
// archive they share turns objects into attribute lists and back and records the reader's errors.
// Both stop at the first failure, and bytes already written stay in the stream.
constexpr char kMagic[4] = {'.', 'q', 'r', 'x'};
constexpr char kChunkTag[4] = {'a', 't', 't', 'r'};
constexpr uint32 kVersion = 1;
// Lengths must stay below this: four groups hold at most 268435455, and readLength takes no fifth
// byte.
constexpr uint32 kMaxLength = uint32(1) << 28;  // four 7-bit groups
// Long texts are read in pieces of this many bytes or 16-bit units, which fixes the size of the
// stack buffers.
constexpr int32 kPieceSize = 512;

// These numbers are part of the stored form and must keep their values. The writer stores strings
// as kStringKind; kUnitsKind is only read here.
enum Kind : uint16 {
    kIntKind = 1,
    kFloatKind = 2,
    kUnitsKind = 3,
    kObjectKind = 4,
    kQueueKind = 16,
    kStringKind = 17,
};

IUnknown* objectPointer(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

//------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------

class BinaryWriter {
public:
    BinaryWriter(BinaryArchive& archive, IStream* stream) : archive(archive), stream(stream) {}

    bool writeDocument(const CString& rootName, const Attributes& list) {
        uint8 version[4];
        put32(version, kVersion);
        // The chain fixes the order of the parts and stops at the first failed write. Version 1
        // goes out as 01 00 00 00, and the root list counts as depth 1.
        return writeBytes(kMagic, 4) && writeBytes(version, 4) &&
               writeText(rootName.text(), rootName.length()) && writeChunk(list, 1);
    }

private:
    BinaryArchive& archive;
    IStream* stream;

    // The put functions store the lowest byte first by shifting, so the result does not depend on
    // the machine's own byte order. For example, 0x0102 becomes 02 01. The get functions of the
    // reader undo this.
    static void put16(uint8* out, uint16 value) {
        out[0] = uint8(value);
        out[1] = uint8(value >> 8);
    }
    static void put32(uint8* out, uint32 value) {
        for (int32 i = 0; i < 4; i++)
            out[i] = uint8(value >> (8 * i));
    }
    static void put64(uint8* out, uint64 value) {
        for (int32 i = 0; i < 8; i++)
            out[i] = uint8(value >> (8 * i));
    }

    bool writeBytes(const void* data, int32 size) {
        // A size of zero succeeds without touching the stream. Otherwise a missing stream or a
        // short write is a failure; unlike readBytes, this makes no second try for the rest.
        return size == 0 || (stream && stream->write(data, size) == size);
    }
    bool writeKind(uint16 kind) {
        uint8 bytes[2];
        put16(bytes, kind);
        return writeBytes(bytes, 2);
    }
    bool writeCount(uint32 count) {
        uint8 bytes[4];
        put32(bytes, count);
        return writeBytes(bytes, 4);
    }
    // Stores a length in groups of 7 bits, highest first, with 0x80 set on every byte but the
    // last. 300 becomes 82 2C, since 300 >> 7 is 2 and the rest is 44; zero takes a single byte.
    bool writeLength(uint32 length) {
        if (length >= kMaxLength)
            return false;
        uint8 bytes[4];
        int32 count = 0;
        // Leading zero groups are skipped, but once one group is out the later ones must follow
        // even when they are zero: 16384 becomes 81 80 00.
        for (int32 shift = 21; shift > 0; shift -= 7)
            if (count > 0 || (length >> shift) != 0)
                bytes[count++] = uint8(0x80 | ((length >> shift) & 0x7F));
        bytes[count++] = uint8(length & 0x7F);
        return writeBytes(bytes, count);
    }
    bool writeText(const char* text, int32 length) {
        // A negative length turns into a huge unsigned one, which writeLength refuses before the
        // text is touched.
        return writeLength(uint32(length)) && writeBytes(text, length);
    }

    bool writeChunk(const Attributes& list, int32 depth);
    bool writeValue(const Variant& value, int32 depth);
    bool writeObject(const Object& object, int32 depth);
    bool writeNestedQueue(const AttributeQueue& queue, int32 depth);
};

bool BinaryWriter::writeChunk(const Attributes& list, int32 depth) {
    // Ends the recursion for a list that nests too deeply or holds itself. readChunk applies the
    // same limit to the same depths.
    if (depth > Archive::kMaxDepth)
        return false;
    int32 count = const_cast<Attributes&>(list).countAttributes();
    if (!writeBytes(kChunkTag, 4) || !writeCount(uint32(count)))
        return false;
    for (int32 i = 0; i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        const CString& name = entry->getName();
        if (!writeText(name.text(), name.length()))
            return false;
        const Variant& value = entry->getValue();
        if (AttributeQueue* queue = Archive::asQueue(value)) {
            if (!writeKind(kQueueKind) || !writeCount(uint32(queue->count())))
                return false;
            // The reader accepts only object records as queue entries, so an inner queue is
            // written as such a record too, and a number or string found here ends the save.
            for (int32 j = 0, queuedCount = queue->count(); j < queuedCount; j++) {
                const Variant& queued = queue->valueAt(j);
                if (AttributeQueue* inner = Archive::asQueue(queued)) {
                    if (!writeNestedQueue(*inner, depth + 1))
                        return false;
                    continue;
                }
                Object* object = queued.isObject() ? nativeObjectCast(queued.objectValue()) : nullptr;
                if (!object || !writeObject(*object, depth + 1))
                    return false;
            }
        } else if (!writeValue(value, depth)) {
            return false;
        }
    }
    return true;
}

// Any value but a queue: a number, a string or an object record.
bool BinaryWriter::writeValue(const Variant& value, int32 depth) {
    switch (value.getKind()) {
        case Variant::kInt:
        case Variant::kFloat: {
            uint8 bytes[8];
            uint64 bits;
            if (value.isInt()) {
                bits = uint64(value.intValue());
            } else {
                double number = value.floatValue();
                // Takes over the bit pattern of the double, so the reader restores exactly the
                // same value without rounding.
                std::memcpy(&bits, &number, 8);
            }
            put64(bytes, bits);
            // The Variant's own kind number is stored here, so Variant::kInt and Variant::kFloat
            // must stay equal to kIntKind and kFloatKind for the reader to recognise them.
            return writeKind(uint16(value.getKind())) && writeBytes(bytes, 8);
        }
        case Variant::kString: {
            // The stored length counts the UTF-8 bytes after the conversion, not the characters of
            // the string.
            MutableCString text(value.asString(), Encoding::kUTF8);
            return writeKind(kStringKind) && writeText(text.text(), text.length());
        }
        case Variant::kObject: {
            Object* object = nativeObjectCast(value.objectValue());
            return object && writeObject(*object, depth + 1);
        }
        default:
            // Other kinds have no stored form: the save fails, though the kind itself has been
            // passed to the stream.
            writeKind(uint16(value.getKind()));
            return false;
    }
}

// A queue inside a queue, as the object record in which the queue saves itself
// (AttributeQueue::load rebuilds it): "count" and, for its entries, the queue "items" of
// Attribute records with the id "" and the value, another queue again in this form.
bool BinaryWriter::writeNestedQueue(const AttributeQueue& queue, int32 depth) {
    static const char* const queueName = AttributeQueue::metaClass.getKey();
    static const char* const entryName = Attribute::metaClass.getKey();
    if (depth > Archive::kMaxDepth)
        return false;
    int32 count = queue.count();
    // This builds by hand what writeChunk would write for the saved state. An empty queue has one
    // attribute, any other has two, and the number given to writeCount must match the attributes
    // that follow, or the reader loses its place.
    if (!writeKind(kObjectKind) || !writeText(queueName, int32(std::strlen(queueName))) ||
        !writeBytes(kChunkTag, 4) || !writeCount(count > 0 ? 2 : 1) || !writeText("count", 5) ||
        !writeValue(Variant(int64(count)), depth))
        return false;
    if (count == 0)
        return true;
    // The entry records lie one level below the queue's own chunk, so their depth is checked once
    // for all of them. With the queue at depth 5 its entries are at 6, and a queue held as an
    // entry's value is at 7, just as readChunk counts them.
    if (!writeText("items", 5) || !writeKind(kQueueKind) || !writeCount(uint32(count)) ||
        depth + 1 > Archive::kMaxDepth)
        return false;
    for (int32 i = 0; i < count; i++) {
        const Variant& value = queue.valueAt(i);
        if (!writeKind(kObjectKind) || !writeText(entryName, int32(std::strlen(entryName))) ||
            !writeBytes(kChunkTag, 4) || !writeCount(2) || !writeText("id", 2) ||
            !writeValue(Variant(String()), depth + 1) || !writeText("value", 5))
            return false;
        AttributeQueue* inner = Archive::asQueue(value);
        if (!(inner ? writeNestedQueue(*inner, depth + 2) : writeValue(value, depth + 1)))
            return false;
    }
    return true;
}

bool BinaryWriter::writeObject(const Object& object, int32 depth) {
    const char* className = Archive::getStoredName(object);
    if (!writeKind(kObjectKind) || !writeText(className, int32(std::strlen(className))))
        return false;
    // The archive turns the object into a temporary list that is released after its chunk is
    // written. A null list fails the save.
    AutoPtr<Attributes> state = archive.saveStoredObject(object);
    return state && writeChunk(*state, depth);
}

//------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------

class BinaryReader {
public:
    BinaryReader(BinaryArchive& archive, IStream* stream) : archive(archive), stream(stream) {}

    bool readDocument(const CString& rootName, Attributes& list) {
        uint8 header[8];
        // Magic and version are read together, so a document shorter than 8 bytes counts as
        // truncated, not as malformed.
        if (!readBytes(header, 8))
            return false;
        if (std::memcmp(header, kMagic, 4) != 0)
            return fail(Error::kMalformed, "The document is no binary attribute archive", 0);
        if (get32(header + 4) != kVersion)
            return fail(Error::kMalformed, "The archive has a version other than 1", 4);
        MutableCString name;
        if (!readText(name))
            return false;
        // strcmp stops at a zero byte, so the lengths are compared too; otherwise a stored name
        // with more bytes behind a zero would pass. Offset 8 is where the root name begins, after
        // magic and version.
        if (std::strcmp(name.text(), rootName.text()) != 0 || name.length() != rootName.length())
            return fail(Error::kWrongRoot,
                        "The archive's root type is \"" + std::string(name.text()) + "\", not \"" +
                            rootName.text() + "\"",
                        8);
        return readChunk(list, 1);
    }

private:
    BinaryArchive& archive;
    IStream* stream;
    int64 position = 0;  // bytes read

    // Records the reason with the offset at which the failing part begins; false.
    bool fail(Error::Code code, const std::string& message, int64 offset) {
        archive.fail(code, String::fromUTF8(message.c_str()), 0, offset);
        return false;
    }

    static uint16 get16(const uint8* in) { return uint16(in[0] | (in[1] << 8)); }
    static uint32 get32(const uint8* in) {
        return uint32(in[0]) | (uint32(in[1]) << 8) | (uint32(in[2]) << 16) | (uint32(in[3]) << 24);
    }
    static uint64 get64(const uint8* in) {
        uint64 value = 0;
        for (int32 i = 7; i >= 0; i--)
            value = (value << 8) | in[i];
        return value;
    }

    bool readBytes(void* buffer, int32 size) {
        auto* out = static_cast<uint8*>(buffer);
        // A stream may give fewer bytes than asked for, so the loop goes on until all have come; a
        // result of zero or less ends it. Since position moves with each part, the error names the
        // offset at which the data ran out.
        while (size > 0) {
            int32 n = stream ? stream->read(out, size) : 0;
            if (n <= 0)
                return fail(Error::kTruncated, "The archive ends early", position);
            out += n;
            size -= n;
            position += n;
        }
        return true;
    }
    bool readKind(uint16& kind) {
        uint8 bytes[2];
        if (!readBytes(bytes, 2))
            return false;
        kind = get16(bytes);
        return true;
    }
    bool readCount(uint32& count) {
        uint8 bytes[4];
        if (!readBytes(bytes, 4))
            return false;
        count = get32(bytes);
        return true;
    }
    // At most four bytes, whatever the fourth says.
    bool readLength(uint32& length) {
        length = 0;
        // Undoes writeLength: 82 2C gives 2, then (2 << 7) | 44 = 300. The limit of four bytes
        // also keeps the result below kMaxLength.
        for (int32 i = 0; i < 4; i++) {
            uint8 byte;
            if (!readBytes(&byte, 1))
                return false;
            length = (length << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                break;
        }
        return true;
    }
    // A length-prefixed text, read in pieces.
    bool readText(MutableCString& out) {
        uint32 length;
        if (!readLength(length))
            return false;
        // The text grows only by bytes that have arrived, so a large stored length in a short
        // document ends as truncated instead of reserving all that memory first.
        char piece[kPieceSize];
        while (length > 0) {
            int32 n = length < uint32(kPieceSize) ? int32(length) : kPieceSize;
            if (!readBytes(piece, n))
                return false;
            out.append(piece, n);
            length -= uint32(n);
        }
        return true;
    }
    bool readName(CString& name) {
        MutableCString text;
        if (!readText(text))
            return false;
        name = makeAttributeName(text.text(), text.length());
        return true;
    }
    bool readUnits(String& out) {
        // This length counts 16-bit units, two bytes each: 600 units are read as 1024 bytes and
        // then 176.
        uint32 length;
        if (!readLength(length))
            return false;
        uint8 bytes[2 * kPieceSize];
        uchar units[kPieceSize];
        while (length > 0) {
            int32 n = length < uint32(kPieceSize) ? int32(length) : kPieceSize;
            if (!readBytes(bytes, 2 * n))
                return false;
            for (int32 i = 0; i < n; i++)
                units[i] = get16(bytes + 2 * i);
            out.append(units, n);
            length -= uint32(n);
        }
        return true;
    }

    bool readChunk(Attributes& list, int32 depth);
    AutoPtr<Object> readObject(int32 depth);
};

// Entries go into the list as they are read, so after a failure it holds those that came before
// the failing one.
bool BinaryReader::readChunk(Attributes& list, int32 depth) {
    if (depth > Archive::kMaxDepth)
        return fail(Error::kTooDeep,
                    "Lists nest deeper than " + std::to_string(Archive::kMaxDepth) + " levels", position);
    uint8 tag[4];
    uint32 count;
    if (!readBytes(tag, 4))
        return false;
    // position already counts the four tag bytes, so 4 is taken off to point at the tag. The
    // errors about kinds below take off 2 for the same reason.
    if (std::memcmp(tag, kChunkTag, 4) != 0)
        return fail(Error::kMalformed, "An attribute chunk (\"attr\") is expected", position - 4);
    if (!readCount(count))
        return false;
    for (uint32 i = 0; i < count; i++) {
        CString name;
        uint16 kind;
        if (!readName(name) || !readKind(kind))
            return false;
        switch (kind) {
            case kIntKind:
            case kFloatKind: {
                uint8 bytes[8];
                if (!readBytes(bytes, 8))
                    return false;
                uint64 bits = get64(bytes);
                Variant value;
                if (kind == kIntKind) {
                    value = int64(bits);
                } else {
                    double number;
                    std::memcpy(&number, &bits, 8);
                    value = number;
                }
                list.setAttribute(name, value, 0);
                break;
            }
            case kUnitsKind: {
                String text;
                if (!readUnits(text))
                    return false;
                list.setAttribute(name, Variant(text), 0);
                break;
            }
            case kStringKind: {
                MutableCString bytes;
                if (!readText(bytes))
                    return false;
                list.setAttribute(name, Variant(String::fromUTF8(bytes.text(), bytes.length())), 0);
                break;
            }
            case kObjectKind: {
                AutoPtr<Object> object = readObject(depth + 1);
                if (!object)
                    return false;
                list.setAttribute(name, Variant(objectPointer(object.get())), IAttributeList::kShare);
                break;
            }
            case kQueueKind: {
                uint32 entries;
                if (!readCount(entries))
                    return false;
                auto queue = adopt(new AttributeQueue);
                if (!queue)
                    return false;
                // The queue goes into the list before its entries are read, so the loop below
                // relies on the list keeping this very object and not a copy.
                list.setAttribute(name, Variant(objectPointer(queue.get())), IAttributeList::kShare);
                for (uint32 j = 0; j < entries; j++) {
                    uint16 entryKind;
                    if (!readKind(entryKind))
                        return false;
                    // A queue inside a queue also arrives as an object record, in the form written
                    // by writeNestedQueue, so no other kind is valid here.
                    if (entryKind != kObjectKind)
                        return fail(Error::kMalformed,
                                    "A queue entry of kind " + std::to_string(entryKind) + " is no object",
                                    position - 2);
                    AutoPtr<Object> object = readObject(depth + 1);
                    if (!object)
                        return false;
                    queue->addValue(Variant(objectPointer(object.get())), IAttributeList::kShare);
                }
                break;
            }
            default:
                // A value carries no overall size, so one of an unknown kind cannot be skipped and
                // ends the load.
                return fail(Error::kMalformed, "Unknown value kind " + std::to_string(kind), position - 2);
        }
    }
    return true;
}

// Reads the part of an object record that follows its kind: the class name and the chunk with its
// state. The object takes its state only after the whole chunk has been read, so objects nested in
// that state are already built and loaded by then.
AutoPtr<Object> BinaryReader::readObject(int32 depth) {
    MutableCString className;
    // Errors about the class or the refused state point to the class name, not to the place
    // reached in the chunk.
    int64 start = position;
    if (!readText(className))
        return nullptr;
    if (className.isEmpty()) {
        fail(Error::kMalformed, "An object without a class name", start);
        return nullptr;
    }
    // A plain list is its own state: the chunk is read straight into it, without
    // createStoredObject or loadStoredObject.
    if (std::strcmp(className.text(), Attributes::metaClass.getKey()) == 0) {
        auto list = adopt(new Attributes);
        if (!list || !readChunk(*list, depth))
            return nullptr;
        return list;
    }
    // The class is settled before its chunk is read, so a refused one ends the load before
    // anything nested in it is made.
    AutoPtr<Object> object = archive.createStoredObject(className.text());
    if (!object) {
        fail(Error::kRefusedClass,
             "The class \"" + std::string(className.text()) + "\" is unknown or not allowed here", start);
        return nullptr;
    }
    auto state = adopt(new Attributes);
    if (!state || !readChunk(*state, depth))
        return nullptr;
    if (!archive.loadStoredObject(*object, *state)) {
        fail(Error::kRefusedObject, std::string(className.text()) + " refused its stored state", start);
        return nullptr;
    }
    return object;
}

}  // namespace

bool BinaryArchive::save(const CString& rootName, const Attributes& attributes) {
    return BinaryWriter(*this, getStream()).writeDocument(rootName, attributes);
}

// Each load makes a new reader, so offsets in errors count from where this document starts in the
// stream.
bool BinaryArchive::loadDocument(const CString& rootName, Attributes& attributes) {
    return BinaryReader(*this, getStream()).readDocument(rootName, attributes);
}

}  // namespace Quorix
