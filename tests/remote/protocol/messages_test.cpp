// Protocol messages: the message object and its IMessage face, the coding in the four codes,
// the caps on what a received message may inflate to and nest, the allowed classes, the names
// a received message makes, the per-thread codec and messages travelling through the network.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "attribute_trees.h"
#include "memory_network.h"
#include "message_bytes.h"
#include "synchronize_message.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_text.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/protocol/messages.h"
#include "quorix/quorixtext.h"
#include "quorix/transform.h"

using namespace Quorix;
using Quorix::Test::bytesOf;
using Quorix::Test::packetOver;
using Quorix::Test::sameTree;
using Quorix::Test::textValue;

namespace {

//------------------------------------------------------------------------------------------
// Fixtures
//------------------------------------------------------------------------------------------

// A class that messages may carry (when the receiver allows it): a label and a level.
class MessageItem : public Object {
public:
    DECLARE_CLASS(MessageItem, Object)
    using Object::save;
    // Writes the same two keys that load() reads, so both must change together. The attributes
    // belong to the storage; the item only borrows them for the call.
    bool save(const Storage& storage) const override {
        storage.getAttributes()->setString("label", label);
        storage.getAttributes()->setInt("level", level);
        return true;
    }
    bool load(const Storage& storage) override {
        label = storage.getAttributes()->getString("label");
        level = storage.getAttributes()->getInt("level");
        return true;
    }
    // The dynamic_cast accepts subclasses too, so a SecretItem with the same label and level
    // equals a MessageItem. Tests that care about the exact class compare getClass() as well.
    bool equals(const Object& other) const override {
        const auto* item = dynamic_cast<const MessageItem*>(&other);
        return item && item->label == label && item->level == level;
    }
    // The two fields are all that is saved and compared; the level starts at 0, so a new item has
    // a defined state before load() runs.
    String label;
    int64 level = 0;
};

// Registered, never allowed: stands for any class a peer has no business creating.
class SecretItem : public MessageItem {
public:
    DECLARE_CLASS(SecretItem, MessageItem)
    SecretItem() { created++; }
    // Counts constructions and never goes down, so a test takes the value before decoding and
    // compares it afterwards instead of expecting 0.
    static std::atomic<int> created;
};

DEFINE_CLASS_PERSISTENT(MessageItem, Object, "MessageItem")
DEFINE_CLASS(SecretItem, MessageItem)
std::atomic<int> SecretItem::created{0};

// An item that encodes a message of its own, on the same thread, while it is saved.
class EncodingItem : public MessageItem {
public:
    DECLARE_CLASS(EncodingItem, MessageItem)
    using Object::save;
    // Runs in the middle of encoding the outer message. The nested message is encoded before this
    // item's own attributes are set, so the outer document is still open when the same thread
    // starts the second one.
    bool save(const Storage& storage) const override {
        // With code 0 the item saves exactly like a MessageItem. That lets one item give first the
        // undisturbed bytes and then the disturbed ones.
        if (nestedCode) {
            MessageAttributes nested(MessageName::kSubscribe);
            EncodedMessage encoded;
            // A failed nested encoding leaves an empty string, which cannot match the expected
            // bytes, so the failure shows in the caller's comparison.
            nestedBytes = encodeMessagePacket(encoded, nested, nestedCode).isEncoded() ? bytesOf(encoded) : "";
        }
        return MessageItem::save(storage);
    }
    uint32 nestedCode = 0;  // none: no nested message
    // Mutable because save() is const and still has to hand the nested bytes back to the test.
    mutable std::string nestedBytes;
};

DEFINE_CLASS_PERSISTENT(EncodingItem, MessageItem, "EncodingItem")

const AllowedClasses& itemClasses() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every decoder. SecretItem is left out on purpose: the tests need a class that is
    // registered but not allowed.
    static const AllowedClasses allowed({"MessageItem"});
    return allowed;
}

// The order matters: each plain code is followed two places later by its compressed form, 'MJ' at
// 0 and 'MZ' at 2, 'BU' at 1 and 'BZ' at 3. The size comparison of the Synchronize test indexes by
// it.
constexpr uint32 kCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};

std::string codeName(uint32 code) {
    // The first letter is the low byte: 0x4A4D gives 0x4D 'M', then 0x4A 'J'. The shift binds
    // tighter than the mask, so the second letter is (code >> 8) & 0xFF.
    return {char(code & 0xFF), char(code >> 8 & 0xFF)};
}

// A message with every kind of value: integers at the edges, a double exact in 32 bits, texts
// beyond ASCII, an empty value, nested lists, queues of values and of lists, and an object.
MessageAttributes* makeRichMessage() {
    // The caller owns the returned message and has to release it; the tests do so by wrapping it
    // in adopt().
    auto* message = new MessageAttributes("InvokeMethod");
    message->setAttribute("url", textValue("Mixer/Channel1"));
    message->setInt("argc", 3);
    // The two ends of the 64-bit range are lost if a coder passes integers through a double, which
    // would round INT64_MAX to 2^63.
    message->setInt("big", INT64_MAX);
    message->setInt("small", INT64_MIN);
    // This is -51/64, exact in a 32-bit float, so it compares equal after the UBJSON codes as
    // well, which keep doubles in 32 bits only.
    message->setFloat("gain", -0.796875);
    // Holds characters of two, three and four UTF-8 bytes, the last one outside the basic plane,
    // and a quote and a line break, which JSON has to escape.
    message->setAttribute("arg0", textValue("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9 \"quoted\"\n"));
    // An empty value and, below, an empty text: two different things that both have to be present
    // after decoding.
    message->setAttribute("arg1", Variant());
    message->setAttribute("arg2", textValue(""));
    auto* nested = new Attributes;
    nested->setInt("deep", 1);
    auto* inner = new Attributes;
    inner->setAttribute("name", textValue("inner"));
    // kTakeOver passes the creating reference on to the list, so nothing here releases inner, and
    // the same holds for the other objects added below.
    nested->setObject("inner", inner, IAttributeList::kTakeOver);
    message->setObject("nested", nested, IAttributeList::kTakeOver);
    auto* colors = new AttributeQueue;
    // 0xFF000000 is 4278190080, above the range of a signed 32-bit integer. A coder that narrowed
    // the value would bring it back negative.
    for (int64 c : {int64(0xFF000000), int64(0xFF10E0A0), int64(0)})
        colors->addValue(Variant(c), 0);
    // A text after three integers makes the queue mixed, so it cannot be coded as an array of one
    // type.
    colors->addValue(textValue("text in a queue"), 0);
    message->setObject("colors", colors, IAttributeList::kTakeOver);
    auto* lists = new AttributeQueue;
    for (int i = 0; i < 3; i++) {
        auto* entry = new Attributes;
        entry->setInt("index", i);
        // The entry goes into the queue as an object value, and kTakeOver again hands over its
        // only reference.
        lists->addValue(Variant(static_cast<IUnknown*>(entry->asObject())), IAttributeList::kTakeOver);
    }
    message->setObject("lists", lists, IAttributeList::kTakeOver);
    // A list without members must come back as an empty list, not vanish.
    message->setObject("empty", new Attributes, IAttributeList::kTakeOver);
    auto* item = new MessageItem;
    item->label = String::fromUTF8("fader");
    item->level = 7;
    message->setObject("item", item, IAttributeList::kTakeOver);
    return message;
}

// The bytes as a zlib stream, through the text library's compressor (its default level).
std::string zlibOf(const std::string& bytes) {
    // The result is read from this memory stream only after the transform stream has been
    // released; taken earlier, the end of the zlib data could still be missing.
    MemoryStream out;
    IDataTransformer* compressor = CreateDataTransformer(ClassID::ZlibCompression, 1);
    IStream* stream = CreateTransformStream(&out, compressor, true);
    stream->write(bytes.data(), int32(bytes.size()));
    stream->release();  // flushes
    compressor->release();
    return bytesOf(out);
}

// A document written by events: JSON (compact) or UBJSON.
template <class Events>
std::string documentOf(bool binary, Events events) {
    // The events know nothing of the format, so one lambda describes the same document for JSON
    // and for UBJSON. The writer is released before the bytes are taken.
    MemoryStream out;
    IJsonHandler* writer = binary ? UBJsonWrite(&out, 0) : JsonStringify(&out, JsonFlags::kCompact);
    events(*writer);
    writer->release();
    return bytesOf(out);
}

// The text of a message as the code carries it (compressed for 'MZ' and 'BZ').
template <class Events>
std::string messageBytes(uint32 code, Events events) {
    // Builds the plain document first and compresses it as a whole, so what inflates from 'MZ' is
    // exactly the 'MJ' document, and likewise 'BZ' and 'BU'.
    std::string document = documentOf(isBinaryMessageCode(code), events);
    return isCompressedMessageCode(code) ? zlibOf(document) : document;
}

// "Deep": a message nested depth levels deep, the message being the first; each level below
// it is an object "c" except the deepest, which is an array.
std::string deepMessage(uint32 code, int32 depth) {
    return messageBytes(code, [depth](IJsonHandler& writer) {
        const String none, c = String::fromASCII("c");
        writer.beginObject(none);
        writer.setValue("id", Variant("Deep"));
        // Opens the levels 2 to depth - 1. For depth 4 that is two objects, and the array below
        // them is level 4; for depth 2 the loop does not run and the array sits directly in the
        // message.
        for (int32 level = 2; level < depth; level++)
            writer.beginObject(c);
        // At depth 1 there is only the message itself, so no array is written.
        if (depth > 1) {
            writer.beginArray(c);
            writer.setValue(none, Variant(int64(1)));
            writer.endArray(c);
        }
        // Has to run as often as the opening loop, or the document would be unbalanced and fail
        // for a reason other than its depth.
        for (int32 level = 2; level < depth; level++)
            writer.endObject(c);
        writer.endObject(none);
    });
}

//------------------------------------------------------------------------------------------
// The message object
//------------------------------------------------------------------------------------------

TEST(MessageAttributes, NameIdsAndTheMessageFace) {
    MessageAttributes message("Subscribe");
    EXPECT_STREQ(message.getMessageID().text(), "Subscribe");
    // A new message has the integer 0 for both ids, not an empty value.
    EXPECT_EQ(message.getSender(), Variant(int64(0)));
    EXPECT_TRUE(message.getReceiver().isInt());
    // The name given to the constructor is itself an attribute, "id", hence one attribute and not
    // none.
    EXPECT_EQ(message.countAttributes(), 1);

    message.setSender(Variant(int64(12)));
    message.setReceiver(Variant(int64(34)));
    // Brings the message to six attributes, so that an argument count taken from the attributes
    // would show below as something other than 2.
    for (int32 i = 0; i < 5; i++)
        message.setInt(makeAttributeName(("extra" + std::to_string(i)).c_str()), i);
    const IMessage& face = *message.asMessage();
    EXPECT_STREQ(face.getID().text(), "Subscribe");
    EXPECT_EQ(face.getArgCount(), 2) << "however many attributes it has";
    EXPECT_EQ(face.getArg(0).asLargeInt(), 12);
    EXPECT_EQ(face.getArg(1).asLargeInt(), 34);
    EXPECT_EQ(face.getArg(5).asLargeInt(), 34) << "any index but 0 is the receiver";
    // The cast has to lead from the interface back to the very same object, not to a copy or a
    // wrapper.
    EXPECT_EQ(castToMessageAttributes(face), &message);
    EXPECT_TRUE(isMessageID(face, "Subscribe"));

    // A plain message and a plain list are no MessageAttributes.
    Message plain(CString("Subscribe"));
    // The name is the same as that of the real message above, so only the type of the object can
    // decide the cast.
    EXPECT_EQ(castToMessageAttributes(*plain.asMessage()), nullptr);
    auto list = adopt(new Attributes);
    EXPECT_EQ(castToMessageAttributes(list->asAttributeList()), nullptr);
    EXPECT_EQ(castToMessageAttributes(nullptr), nullptr);

    // The record is registered and makes a message without a name.
    MetaClass* record = ClassRegistry::instance().findClass("MessageAttributes");
    // Compares addresses: the registry has to hold the class's own record. The assertion stops the
    // test here because record is used next.
    ASSERT_EQ(record, &MessageAttributes::metaClass);
    auto made = adopt(record->createObject());
    auto* madeMessage = dynamic_cast<MessageAttributes*>(made.operator->());
    ASSERT_NE(madeMessage, nullptr);
    // An object made through the record has no "id" attribute, unlike one built with a name, so
    // its name is the empty text.
    EXPECT_TRUE(madeMessage->isEmpty());
    EXPECT_STREQ(madeMessage->getMessageID().text(), "");
}

TEST(MessageAttributes, CloneCopiesAttributesIdsAndName) {
    auto message = adopt(makeRichMessage());
    message->setSender(Variant(int64(5)));
    // A double id is kept as it is in the message and in its clone; only a packet header, which
    // holds integers, cuts it.
    message->setReceiver(Variant(6.9));
    EXPECT_STREQ(message->getMessageID().text(), "InvokeMethod");
    auto copy = adopt(message->clone());
    auto* clone = castToMessageAttributes(copy->asObject());
    ASSERT_NE(clone, nullptr);
    // Compares the attributes; the two ids are no attributes and are therefore checked on their
    // own below.
    EXPECT_TRUE(sameTree(*message, *clone));
    EXPECT_EQ(clone->getSender().asLargeInt(), 5);
    EXPECT_EQ(clone->getReceiver(), Variant(6.9));
    EXPECT_STREQ(clone->getMessageID().text(), "InvokeMethod");
    // Equal contents at different addresses: changing the nested list of one message must not
    // change the other.
    EXPECT_NE(message->getAttributes("nested"), clone->getAttributes("nested")) << "a deep copy";
}

// The name is no separate field but follows the attribute, so each change has to show at the next
// call. The second name begins with the first one, and an integer id reads as its decimal text.
TEST(MessageAttributes, NameFollowsTheIdAttribute) {
    MessageAttributes message;
    EXPECT_STREQ(message.getMessageID().text(), "") << "no id: matches no handler";
    message.setAttribute("id", textValue("Synchronize"));
    EXPECT_STREQ(message.getMessageID().text(), "Synchronize");
    message.setAttribute("id", textValue("SynchronizePart"));
    EXPECT_STREQ(message.getMessageID().text(), "SynchronizePart");
    message.setInt("id", 42);
    EXPECT_STREQ(message.getMessageID().text(), "42");
    message.removeAttribute("id");
    EXPECT_STREQ(message.getMessageID().text(), "");
}

TEST(MessageAttributes, UrlAbsentEmptyAndSet) {
    // One String serves all three calls. An absent url and an empty one give the same result, so a
    // caller cannot tell them apart and need not.
    String url;
    MessageAttributes message("InvokeCommand");
    EXPECT_TRUE(message.getUrl(url).isEmpty()) << "absent: the root";
    message.setAttribute("url", textValue(""));
    EXPECT_TRUE(message.getUrl(url).isEmpty()) << "empty: the root";
    message.setAttribute("url", textValue("Mixer/Channel 3"));
    EXPECT_EQ(Quorix::Test::toUTF8(message.getUrl(url)), "Mixer/Channel 3");
}

//------------------------------------------------------------------------------------------
// Coding
//------------------------------------------------------------------------------------------

TEST(MessageCoding, SubscribeAloneIsOneMemberOfJson) {
    // The ids travel in the packet header, not in the text: with a sender and a receiver set, the
    // JSON still has the one member "id".
    MessageAttributes message(MessageName::kSubscribe);
    message.setSender(Variant(int64(3)));
    message.setReceiver(Variant(2.75));  // a double: cut toward zero
    EncodedMessage encoded;
    ASSERT_TRUE(encodeMessagePacket(encoded, message, PacketCode::kMJ).isEncoded());
    EXPECT_EQ(bytesOf(encoded), "{\"id\": \"Subscribe\"}") << "the JSON writer's compact form";
    // 0x4A4D holds 'M' (0x4D) in the low byte and 'J' (0x4A) in the high one.
    EXPECT_EQ(encoded.packet.header.code, 0x4A4Du);
    // The 19 bytes of text are counted in packet.length and reached through packet.data; this size
    // is the header's own field.
    EXPECT_EQ(encoded.packet.header.size, 32u);
    EXPECT_EQ(encoded.packet.header.sender, 3u);
    EXPECT_EQ(encoded.packet.header.receiver, 2u);
    EXPECT_EQ(encoded.packet.reserved, 0u);
    EXPECT_EQ(checkPacket(encoded.getHeader()), PacketCheck::kOk);

    // The text "9" is not parsed as a number, although it looks like one.
    message.setReceiver(textValue("9"));  // neither integer nor double: 0
    // Encodes into the object used above without freeing it first: a new encoding replaces the old
    // one, header included.
    encodeMessagePacket(encoded, message, PacketCode::kMJ);
    EXPECT_EQ(encoded.packet.header.receiver, 0u);
    // After free() the object is as good as not encoded: isEncoded() turns false and the length
    // returns to 0, so the old bytes are no longer announced.
    encoded.free();
    EXPECT_FALSE(encoded.isEncoded());
    EXPECT_EQ(encoded.packet.length, 0u);
}

TEST(MessageCoding, EveryCodeRoundTripsEveryKindOfValue) {
    auto message = adopt(makeRichMessage());
    // 70000 does not fit in 16 bits, so an id narrowed on its way through the header would come
    // back changed.
    message->setSender(Variant(int64(70000)));
    message->setReceiver(Variant(int64(4)));
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, *message, code).isEncoded());
        EXPECT_EQ(encoded.packet.header.code, code);
        // The allowed classes are needed for the "item" attribute; without them it would come back
        // as an empty object value and the trees would differ.
        MessageAttributes decoded(encoded.packet, itemClasses());
        EXPECT_TRUE(sameTree(*message, decoded));
        EXPECT_EQ(decoded.getSender().asLargeInt(), 70000);
        EXPECT_EQ(decoded.getReceiver().asLargeInt(), 4);
        EXPECT_STREQ(decoded.getMessageID().text(), "InvokeMethod");

        // Decoding again replaces what the message held.
        MessageAttributes other("Old");
        // An attribute that the packet does not contain: it survives if decoding merges into the
        // old contents instead of replacing them.
        other.setInt("stale", 1);
        EXPECT_TRUE(other.decodePacket(encoded.packet, itemClasses()));
        EXPECT_TRUE(sameTree(*message, other));
        EXPECT_STREQ(other.getMessageID().text(), "InvokeMethod");
    }
}

TEST(MessageCoding, SynchronizeRoundTripsAndCompresses) {
    auto message = adopt(Quorix::Test::makeSynchronizeMessage(64, 40));
    // Filled in the order of kCodes, so that each compressed size can be set against the plain
    // size two places before it.
    uint32 sizes[4] = {};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(codeName(kCodes[i]));
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, *message, kCodes[i]).isEncoded());
        sizes[i] = encoded.packet.length;
        MessageAttributes decoded(encoded.packet);
        EXPECT_TRUE(sameTree(*message, decoded));
    }
    // Compressed to less than a quarter. The factor stands on the left so that no integer division
    // rounds the comparison.
    EXPECT_LT(sizes[2] * 4, sizes[0]) << "'MZ' is the compressed 'MJ'";
    EXPECT_LT(sizes[3] * 4, sizes[1]) << "'BZ' is the compressed 'BU'";
}

TEST(MessageCoding, DoublesInUbjsonCodesComeBackWith32BitPrecision) {
    MessageAttributes message("Values");
    // Neither 0.1 nor 1/3 is exact in binary, so the 32-bit and the 64-bit value differ and a lost
    // precision becomes visible.
    message.setFloat("tenth", 0.1);
    message.setFloat("third", 1.0 / 3);
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        EncodedMessage encoded;
        encodeMessagePacket(encoded, message, code);
        MessageAttributes decoded(encoded.packet);
        // double(0.1f) is about 0.1000000015. The comparison is exact, so JSON has to write enough
        // digits to give the same double back, and UBJSON exactly the nearest float.
        double expected = isBinaryMessageCode(code) ? double(0.1f) : 0.1;
        EXPECT_EQ(decoded.getFloat("tenth"), expected);
        expected = isBinaryMessageCode(code) ? double(float(1.0 / 3)) : 1.0 / 3;
        EXPECT_EQ(decoded.getFloat("third"), expected);
    }
}

TEST(MessageCoding, CompressedCodesAreZlibStreamsAtLevelFive) {
    auto message = adopt(Quorix::Test::makeSynchronizeMessage(8, 40));
    EncodedMessage plain, packed;
    // The 'MJ' text is the input for the reference compression below: 'MZ' is meant to be the zlib
    // stream of just these bytes.
    encodeMessagePacket(plain, *message, PacketCode::kMJ);
    encodeMessagePacket(packed, *message, PacketCode::kMZ);
    std::string bytes = bytesOf(packed);
    ASSERT_GE(bytes.size(), 2u);
    // The low four bits, 8, name deflate; the high four, 7, give a window of 2^(7 + 8) = 32768
    // bytes.
    EXPECT_EQ(uint8(bytes[0]), 0x78) << "zlib header, 32 KiB window";
    // The zlib header read as a big-endian number has to be a multiple of 31. For example 0x785E
    // is 30814 = 31 * 994, and the top two bits of 0x5E are 01, the class tested next.
    EXPECT_EQ((uint8(bytes[0]) << 8 | uint8(bytes[1])) % 31, 0);
    EXPECT_EQ(uint8(bytes[1]) >> 6, 1) << "the header's class of levels 2 to 5";

    // The same bytes as the text library's compressor gives at level 5.
    MemoryStream out;
    IDataTransformer* compressor = CreateDataTransformer(ClassID::ZlibCompression, 1);
    auto* level = queryInterfaceOf<ICompressionLevel>(compressor);
    ASSERT_NE(level, nullptr);
    // The interface takes the level as a fraction of zlib's highest, 9, so 5 / 9 is level 5. It is
    // set before any byte is written, so the whole stream is compressed with it.
    level->setCompressionLevel(5.f / 9);
    // queryInterfaceOf gave a reference of its own, released here; the compressor itself is still
    // needed and goes last.
    level->release();
    IStream* stream = CreateTransformStream(&out, compressor, true);
    // The packet keeps the address of its bytes as an integer, so it has to be turned back into a
    // pointer through uintptr_t.
    stream->write(reinterpret_cast<const void*>(uintptr_t(plain.packet.data)), int32(plain.packet.length));
    stream->release();
    compressor->release();
    EXPECT_EQ(bytesOf(out), bytes);
}

TEST(MessageCoding, AnEncodingThatCannotBeWrittenCarriesNoBytes) {
    // Nested deeper than a receiver reads.
    auto deep = adopt(Quorix::Test::makeDeepList(kMaxMessageDepth));
    MessageAttributes message("Deep");
    // The list already has the greatest allowed depth and the message adds one level above it,
    // which makes one too many. kShare leaves the reference held by deep untouched.
    message.setObject("c", deep.operator->(), IAttributeList::kShare);
    EncodedMessage encoded;
    for (uint32 code : kCodes) {
        encodeMessagePacket(encoded, message, code);
        EXPECT_FALSE(encoded.isEncoded()) << codeName(code);
        // The header is filled in even when encoding fails, so the code alone does not tell that
        // there is something to send; isEncoded() does.
        EXPECT_EQ(encoded.packet.header.code, code);
    }
    // One level less is written.
    MessageAttributes shallower("Deep");
    // One level less in the list and one for the message give exactly kMaxMessageDepth, which is
    // both written and read.
    auto less = adopt(Quorix::Test::makeDeepList(kMaxMessageDepth - 1));
    shallower.setObject("c", less.operator->(), IAttributeList::kShare);
    EXPECT_TRUE(encodeMessagePacket(encoded, shallower, PacketCode::kBZ).isEncoded());
    MessageAttributes decoded(encoded.packet);
    EXPECT_TRUE(sameTree(shallower, decoded));
}

// The thread's text stream is kept from message to message: every message comes out with its
// own bytes only, whatever was encoded before, also after a failed or an oversized one.
TEST(MessageCoding, EachMessageHasItsOwnBytesWhateverCameBefore) {
    MessageAttributes small(MessageName::kSubscribe);
    auto large = adopt(Quorix::Test::makeSynchronizeMessage(64, 40));
    MessageAttributes huge("Huge");
    // 3 << 20 is 3145728 letters in one value: large for the kept stream, but below the 16 MiB
    // cap, so the message still decodes.
    huge.setAttribute("blob", textValue(std::string(3 << 20, 'x').c_str()));
    auto deep = adopt(Quorix::Test::makeDeepList(kMaxMessageDepth));
    // Fails only after part of the text has been written, as the depth is exceeded inside the
    // list. What is left behind must not reach the next message.
    MessageAttributes failing("Deep");
    failing.setObject("c", deep.operator->(), IAttributeList::kShare);

    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        EncodedMessage first;
        ASSERT_TRUE(encodeMessagePacket(first, small, code).isEncoded());
        // The reference bytes are taken once, before the sequence, and each later encoding of the
        // same message has to repeat them exactly.
        const std::string smallBytes = bytesOf(first);
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, *large, code).isEncoded());
        const std::string largeBytes = bytesOf(encoded);

        // The small message follows the large, the huge and the failing one in turn, where
        // left-over bytes would show at its end. The large one comes again last, after a small
        // one.
        const MessageAttributes* sequence[] = {large.get(), &small, &huge, &small, &failing, &small, large.get()};
        for (const MessageAttributes* message : sequence) {
            SCOPED_TRACE(message->getID().text());
            // The result is not asserted here, since the failing message is expected to give none;
            // the branch below decides.
            encodeMessagePacket(encoded, *message, code);
            if (message == &failing) {
                EXPECT_FALSE(encoded.isEncoded());
                continue;
            }
            ASSERT_TRUE(encoded.isEncoded());
            if (message == &small) {
                EXPECT_EQ(bytesOf(encoded), smallBytes);
            } else if (message == large.get()) {
                EXPECT_EQ(bytesOf(encoded), largeBytes);
            }
            // Decoding covers the huge message too, which has no reference bytes to compare with.
            MessageAttributes decoded(encoded.packet);
            EXPECT_TRUE(sameTree(*message, decoded));
        }
    }
}

// An object saved into a message may encode another message meanwhile: both keep their bytes.
TEST(MessageCoding, AMessageEncodedWhileAnotherIsWrittenKeepsBothApart) {
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        MessageAttributes alone(MessageName::kSubscribe);
        EncodedMessage expectedNested;
        // The nested message encoded alone, with nothing else in progress: what the item has to
        // obtain in the middle of the outer one.
        encodeMessagePacket(expectedNested, alone, code);

        auto item = adopt(new EncodingItem);
        item->label = String::fromUTF8("fader");
        item->level = 3;
        MessageAttributes outer("Outer");
        outer.setInt("before", 1);
        // Shared and not copied: the message refers to the same item, so setting nestedCode
        // further down changes what the next encoding of the outer message does.
        outer.setObject("item", item.get(), IAttributeList::kShare);
        outer.setAttribute("after", textValue("end"));
        // Encoded while nestedCode is still 0, so these are the outer bytes without any
        // interruption.
        EncodedMessage expected;
        ASSERT_TRUE(encodeMessagePacket(expected, outer, code).isEncoded());

        item->nestedCode = code;
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, outer, code).isEncoded());
        EXPECT_EQ(item->nestedBytes, bytesOf(expectedNested));
        // The nested encoding leaves no trace in the outer bytes. They can be compared directly
        // because the item saves only its label and level, not nestedCode or nestedBytes.
        EXPECT_EQ(bytesOf(encoded), bytesOf(expected));
    }
}

// Nested lists and queues of many names, some met again in other lists, keep their names.
TEST(MessageCoding, ManyNamesOfNestedListsComeBackAsTheyWere) {
    // Entry 10, for example, is the list "n10" with v = 10, a list "n3" holding w = 10, and a
    // queue "q10" with the one value 10.
    MessageAttributes message("Names");
    for (int i = 0; i < 5000; i++) {
        auto* list = new Attributes;
        list->setInt("v", i);
        auto* again = new Attributes;
        again->setInt("w", i);
        // i % 7 uses only the names "n0" to "n6", which are also names of lists in the message
        // itself, so the same name recurs at two levels and in many lists.
        list->setObject(("n" + std::to_string(i % 7)).c_str(), again, IAttributeList::kTakeOver);
        auto* queue = new AttributeQueue;
        queue->addValue(Variant(int64(i)), 0);
        list->setObject(("q" + std::to_string(i)).c_str(), queue, IAttributeList::kTakeOver);
        message.setObject(("n" + std::to_string(i)).c_str(), list, IAttributeList::kTakeOver);
    }
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, message, code).isEncoded());
        MessageAttributes decoded(encoded.packet);
        EXPECT_TRUE(sameTree(message, decoded));
    }
}

//------------------------------------------------------------------------------------------
// Received messages
//------------------------------------------------------------------------------------------

TEST(MessageDecoding, UnknownCodesAndMissingBytesGiveAnEmptyMessage) {
    const std::string json = "{\"id\":\"Subscribe\"}";
    // Three cases have good bytes under a code that is no message code; the last has the right
    // code but no data.
    struct Case {
        uint32 code;
        bool withData;
    } cases[] = {{PacketCode::kVP, true}, {packetCode('M', 'X'), true}, {0, true}, {PacketCode::kMJ, false}};
    for (const Case& c : cases) {
        // The json string outlives the packet, which refers to its bytes. The ids 5 and 6 are set
        // in the header to show that they are taken over even if nothing can be decoded.
        MessagePacket packet = packetOver(c.code, json, 5, 6);
        if (!c.withData)
            packet.data = 0;
        MessageAttributes message(packet);
        EXPECT_TRUE(message.isEmpty()) << c.code;
        EXPECT_STREQ(message.getMessageID().text(), "");
        EXPECT_EQ(message.getSender().asLargeInt(), 5) << "the ids are the header's";
        EXPECT_EQ(message.getReceiver().asLargeInt(), 6);
    }
    // A known code with no text at all gives an empty message as well.
    MessageAttributes empty(packetOver(PacketCode::kMJ, ""));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(MessageDecoding, UncompressedMessagesAreReadInPlace) {
    std::string json =
        "{\"id\":\"InvokeCommand\",\"commandName\":\"Stop\",\"commandCategory\":\"Transport\"}";
    // A copy of the bytes from before decoding. The packet lies directly over json, so a parser
    // that wrote into its input would change it.
    const std::string before = json;
    MessageAttributes message(packetOver(PacketCode::kMJ, json));
    EXPECT_EQ(json, before) << "the received bytes are only read";
    EXPECT_STREQ(message.getMessageID().text(), "InvokeCommand");
    EXPECT_EQ(Quorix::Test::toUTF8(message.getString("commandName")), "Stop");
}

TEST(MessageDecoding, ParseErrorsKeepWhatWasReadCorruptCompressionDropsAll) {
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        std::string whole = documentOf(isBinaryMessageCode(code), [](IJsonHandler& writer) {
            const String none;
            writer.beginObject(none);
            writer.setValue("id", Variant("Cut"));
            writer.setValue("a", Variant(int64(1)));
            writer.setValue("text", Variant("a text that the cut ends in the middle"));
            writer.endObject(none);
        });
        // In JSON the last 12 characters are 'the middle"}', so the document ends inside the last
        // text, after two complete members.
        std::string cut = whole.substr(0, whole.size() - 12);
        std::string bytes = isCompressedMessageCode(code) ? zlibOf(cut) : cut;
        MessageAttributes message;
        // The result is false although the message is not empty: a caller has to look at the
        // result and not at the contents to know whether the message is whole.
        EXPECT_FALSE(message.decodePacket(packetOver(code, bytes)));
        EXPECT_STREQ(message.getMessageID().text(), "Cut");
        EXPECT_EQ(message.getInt("a"), 1);
        // The text that was cut is left out altogether instead of being stored in part.
        EXPECT_FALSE(message.containsAttribute("text"));

        if (!isCompressedMessageCode(code))
            continue;
        // Corrupt, truncated, or followed by other bytes: nothing of it is used.
        std::string packed = zlibOf(whole);
        std::string corrupt = packed;
        // Damages the compressed data in the middle; the second change hits the checksum in the
        // last four bytes of the stream.
        corrupt[corrupt.size() / 2] ^= 0x5A;
        corrupt[corrupt.size() - 2] ^= 0x33;
        // Cutting three bytes takes only part of the checksum, so all the text could be inflated
        // and the message is still dropped. The last case is a plain document under a compressed
        // code.
        for (const std::string& bad :
             {corrupt, packed.substr(0, packed.size() - 3), packed + "trailing", whole}) {
            MessageAttributes dropped;
            EXPECT_FALSE(dropped.decodePacket(packetOver(code, bad)));
            EXPECT_TRUE(dropped.isEmpty());
        }
        MessageAttributes good;
        EXPECT_TRUE(good.decodePacket(packetOver(code, packed)));
        // The same stream undamaged gives "id", "a" and "text", which shows that the drops above
        // came from the changes.
        EXPECT_EQ(good.countAttributes(), 3);
    }
}

TEST(MessageDecoding, InflatingStopsAtTheCap) {
    // A message whose text is exactly the cap decodes; one byte more is dropped, however
    // small its compressed form. The cap of 16 MiB, and the smaller one a decoder may be
    // given (for peers that have not subscribed), which holds for that message alone; a text
    // beyond the cap is told from damaged bytes, however little it goes beyond.
    for (uint32 cap : {100u, uint32(16u << 10), kMaxMessageSize}) {
        for (uint32 code : {PacketCode::kMZ, PacketCode::kBZ}) {
            SCOPED_TRACE(codeName(code) + " cap " + std::to_string(cap));
            // The plain code of the same document format: the caps count the inflated text, so its
            // size is measured without compression.
            const uint32 plainCode = code == PacketCode::kMZ ? PacketCode::kMJ : PacketCode::kBU;
            // Gives the size of the whole text for a pad of that many letters, by encoding such a
            // message.
            auto textSize = [&](uint32 padding) {
                MessageAttributes message("Big");
                message.setAttribute("pad",
                                     Variant(String::fromASCII(std::string(padding, 'x').c_str())).share());
                EncodedMessage encoded;
                encodeMessagePacket(encoded, message, plainCode);
                return encoded.packet.length;
            };
            // UBJSON writes a length in as many bytes as it needs. A pad of a sixteenth of the cap
            // needs as many as the full one, so the overhead measured with it holds for both.
            const uint32 reference = cap / 16;  // of the same length class in UBJSON
            // Everything in the text except the pad. With the pad chosen below the text has cap -
            // overhead + extra + overhead = cap + extra bytes.
            const uint32 overhead = textSize(reference) - reference;
            for (uint32 extra : {0u, 1u}) {
                const uint32 padding = cap - overhead + extra;
                MessageAttributes message("Big");
                message.setAttribute("pad",
                                     Variant(String::fromASCII(std::string(padding, 'x').c_str())).share());
                EncodedMessage encoded;
                // Encoding succeeds even for one byte beyond 16 MiB: the size cap is held by the
                // reader, while the depth cap is held by the writer too.
                ASSERT_TRUE(encodeMessagePacket(encoded, message, code).isEncoded());
                // The run of one letter keeps even 16 MiB below 64 KiB, so the size of the packet
                // says nothing about the size of the message.
                EXPECT_LT(encoded.packet.length, 64u * 1024);
                MessageAttributes decoded;
                // Starts as the opposite of the expected answer, so the check below passes only if
                // decodePacket really sets it, on success as well as on failure.
                bool beyond = extra == 0;
                // The second limit, 0, does not mean that no entry is allowed: the message has two
                // values and still decodes.
                const bool whole = decoded.decodePacket(encoded.packet, MessageAttributes::noClasses(),
                                                        {cap, 0}, &beyond);
                EXPECT_EQ(whole, extra == 0);
                EXPECT_EQ(beyond, extra == 1) << "told from a fault of the bytes";
                if (extra == 0) {
                    EXPECT_STREQ(decoded.getMessageID().text(), "Big");
                    EXPECT_EQ(decoded.getString("pad").length(), int32(padding));
                } else {
                    EXPECT_TRUE(decoded.isEmpty()) << "beyond the cap: dropped";
                }
                // Uncompressed, the same text is held to the same cap.
                EncodedMessage plain;
                ASSERT_TRUE(encodeMessagePacket(plain, message, plainCode).isEncoded());
                MessageAttributes decodedPlain;
                EXPECT_EQ(decodedPlain.decodePacket(plain.packet, MessageAttributes::noClasses(), {cap, 0}), extra == 0);
            }
        }
    }
    // Uncompressed text beyond the cap is not read either, nor beyond 16 MiB whatever the
    // decoder is given.
    std::string huge(kMaxMessageSize + 1, ' ');
    // The buffer becomes a valid small JSON object followed by spaces, one byte longer than the
    // cap, so only its length can be the reason to drop it.
    huge[0] = '{';
    // 12 is the length of the text without its terminating zero, which would otherwise land in the
    // document.
    std::memcpy(&huge[1], "\"id\":\"Huge\"}", 12);
    MessageAttributes decoded;
    EXPECT_FALSE(decoded.decodePacket(packetOver(PacketCode::kMJ, huge)));
    EXPECT_TRUE(decoded.isEmpty());
    // A limit of twice the maximum does not raise it; the decoder holds to kMaxMessageSize all the
    // same.
    EXPECT_FALSE(decoded.decodePacket(packetOver(PacketCode::kMJ, huge), MessageAttributes::noClasses(),
                                      {kMaxMessageSize * 2, 0}));
    EXPECT_TRUE(decoded.isEmpty());
}

// A decoder given a number of entries reads a message of that many values, lists and queues
// (the message itself not counted), nested anywhere; one more drops the whole message, in
// every code.
TEST(MessageDecoding, EntriesBeyondTheLimitDropTheMessage) {
    // The counts include the queues and lists themselves. In the second case they are id, a, 1, 2,
    // the inner queue and its 3, which makes 6; in the third id, l, x, y and the list inside y,
    // which makes 5.
    struct Case {
        const char* json;
        int32 entries;
    } const cases[] = {
        {R"({"id":"M","a":1,"b":"x"})", 3},
        {R"({"id":"M","a":[1,2,[3]]})", 6},
        {R"({"id":"M","l":{"x":{},"y":[{}]}})", 5},
        {R"({"id":"M","a":1,"a":2})", 3},  // a repeated member counts again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = adopt(new MessageAttributes);
        // Read with the default limits, to have a message that can be encoded in each of the four
        // codes.
        ASSERT_TRUE(parsed->decodePacket(packetOver(PacketCode::kMJ, c.json)));
        for (uint32 code : {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ}) {
            SCOPED_TRACE(codeName(code));
            EncodedMessage encoded;
            ASSERT_TRUE(encodeMessagePacket(encoded, *parsed, code).isEncoded());
            // The repeated member was read once: the encoded message holds one entry less.
            const int32 entries = std::string(c.json).find("\"a\":1,\"a\"") != std::string::npos ? c.entries - 1
                                                                                                  : c.entries;
            // The exact count passes and one less fails, which fixes the limit as the greatest
            // number still allowed.
            for (int32 limit : {entries, entries - 1}) {
                MessageAttributes decoded;
                EXPECT_EQ(decoded.decodePacket(encoded.packet, MessageAttributes::noClasses(), {kMaxMessageSize, limit}),
                          limit == entries);
                // Nothing is kept of a message beyond the limit, unlike a text cut short, which
                // leaves what was read before the cut.
                EXPECT_EQ(decoded.isEmpty(), limit != entries) << limit;
            }
        }
        // As the text comes, before anything is replaced.
        for (int32 limit : {c.entries, c.entries - 1}) {
            // Reads the original text, where the repeated "a" counts twice: the last case needs a
            // limit of 3 here, but only 2 after it has been encoded again.
            MessageAttributes decoded;
            // Set to the wrong answer first, so that a flag left untouched by the decoder fails
            // the test.
            bool beyond = limit == c.entries;
            EXPECT_EQ(decoded.decodePacket(packetOver(PacketCode::kMJ, c.json), MessageAttributes::noClasses(),
                                           {kMaxMessageSize, limit}, &beyond),
                      limit == c.entries);
            EXPECT_EQ(beyond, limit != c.entries) << "told from a fault of the bytes";
        }
    }
}

// A text cut short is a fault of its bytes, not a message beyond the limits.
TEST(MessageDecoding, ACutTextIsNotBeyondTheLimits) {
    MessageAttributes message;
    bool beyond = true;
    // The entries read are id, a, 1 and 2, exactly the limit of 4. The limit is therefore reached
    // but not exceeded, and the failure has to be put down to the missing end.
    EXPECT_FALSE(message.decodePacket(packetOver(PacketCode::kMJ, R"({"id":"Cut","a":[1,2)"),
                                      MessageAttributes::noClasses(), {kMaxMessageSize, 4}, &beyond));
    EXPECT_FALSE(beyond);
}

TEST(MessageDecoding, NestingBeyondTheCapDropsTheMessage) {
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        // Both sides of the cap, and depths far beyond it, which have to be refused in the same
        // orderly way as the first level too many.
        for (int32 depth : {1, 2, kMaxMessageDepth - 1, kMaxMessageDepth, kMaxMessageDepth + 1, 300, 5000}) {
            std::string bytes = deepMessage(code, depth);
            MessageAttributes message;
            // Again the opposite of what is expected, so the decoder has to write the flag for
            // readable and for dropped messages.
            bool beyond = depth <= kMaxMessageDepth;
            bool read = message.decodePacket(packetOver(code, bytes), MessageAttributes::noClasses(),
                                             MessageLimits(), &beyond);
            EXPECT_EQ(beyond, depth > kMaxMessageDepth) << depth;
            if (depth <= kMaxMessageDepth) {
                EXPECT_TRUE(read) << depth;
                EXPECT_STREQ(message.getMessageID().text(), "Deep");
                int32 levels = 1;
                // Follows the lists named "c". The array on the deepest level is no list, so the
                // walk ends above it: for depth 4 it counts the message and two objects, 3, and
                // the array makes 4.
                for (Attributes* level = &message; level->getAttributes("c");
                     level = level->getAttributes("c"))
                    levels++;
                EXPECT_EQ(levels + (depth > 1 ? 1 : 0), depth) << "the deepest level is the array";
            } else {
                EXPECT_FALSE(read) << depth;
                EXPECT_TRUE(message.isEmpty()) << depth << " levels: dropped";
            }
        }
    }
}

// A root array is the queue under the message's empty name: the message and the queue are
// two levels, so arrays nest one level less at the root than inside the message.
TEST(MessageDecoding, ARootArrayCountsTheMessageAsItsFirstLevel) {
    // Writes nested arrays with no object around them; the innermost holds the single value 1.
    auto rootArrays = [](uint32 code, int32 arrays) {
        return messageBytes(code, [arrays](IJsonHandler& writer) {
            const String none;
            for (int32 i = 0; i < arrays; i++)
                writer.beginArray(none);
            writer.setValue(none, Variant(int64(1)));
            for (int32 i = 0; i < arrays; i++)
                writer.endArray(none);
        });
    };
    // Walks from the message to its innermost queue and returns it with the number of levels. For
    // [[1]] the message counts 1 and the two queues bring it to 3. The queue is borrowed from the
    // message.
    auto innermost = [](MessageAttributes& message) {
        Variant value;
        message.getAttribute(value, CString());
        AttributeQueue* queue = Archive::asQueue(value);
        int32 levels = 1;
        while (queue) {
            levels++;
            AttributeQueue* inner = nullptr;
            for (int32 i = 0; i < queue->count(); i++)
                if (AttributeQueue* nested = Archive::asQueue(queue->valueAt(i)))
                    inner = nested;
            // Leaves with queue still at the innermost one. It is null only if the message has no
            // queue under the empty name, which the caller asserts against.
            if (!inner)
                break;
            queue = inner;
        }
        return std::make_pair(queue, levels);
    };
    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        MessageAttributes deepest;
        // One array less than the cap, because the message takes the first level.
        std::string bytes = rootArrays(code, kMaxMessageDepth - 1);
        ASSERT_TRUE(deepest.decodePacket(packetOver(code, bytes)));
        auto [queue, levels] = innermost(deepest);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(levels, kMaxMessageDepth);

        MessageAttributes beyond;
        bytes = rootArrays(code, kMaxMessageDepth);
        EXPECT_FALSE(beyond.decodePacket(packetOver(code, bytes)));
        EXPECT_TRUE(beyond.isEmpty());

        // What is read is written again; one queue more is not.
        EncodedMessage encoded;
        // The writer counts the levels in the same way as the reader, so a message at the limit
        // can be passed on.
        EXPECT_TRUE(encodeMessagePacket(encoded, deepest, code).isEncoded());
        // The queue found above belongs to deepest, so adding to it deepens that message by one
        // level. An empty queue is enough, since a level counts without any values in it.
        queue->addValue(Variant(static_cast<IUnknown*>((new AttributeQueue)->asObject())),
                        IAttributeList::kTakeOver);
        EXPECT_FALSE(encodeMessagePacket(encoded, deepest, code).isEncoded());
    }
}

TEST(MessageDecoding, OnlyAllowedClassesAreMade) {
    MessageAttributes message("MethodResponse");
    auto* item = new MessageItem;
    item->label = String::fromASCII("allowed");
    item->level = 3;
    message.setObject("result", item, IAttributeList::kTakeOver);
    auto* secret = new SecretItem;
    secret->label = String::fromASCII("secret");
    message.setObject("secret", secret, IAttributeList::kTakeOver);
    auto* queue = new AttributeQueue;
    // The same class inside a queue, because objects are made there as well as for named
    // attributes.
    queue->addValue(Variant(static_cast<IUnknown*>((new SecretItem)->asObject())), IAttributeList::kTakeOver);
    queue->addValue(Variant(int64(5)), 0);
    message.setObject("queue", queue, IAttributeList::kTakeOver);

    for (uint32 code : kCodes) {
        SCOPED_TRACE(codeName(code));
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, message, code).isEncoded());
        // Taken after the message was built and encoded, so its own two SecretItems are already
        // counted and only those made by decoding would add to it.
        int createdBefore = SecretItem::created;

        MessageAttributes decoded(encoded.packet, itemClasses());
        EXPECT_EQ(SecretItem::created, createdBefore) << "a peer cannot choose any registered class";
        auto* result = nativeCast<MessageItem>(decoded.getObject("result"));
        ASSERT_NE(result, nullptr);
        // The exact class, since a SecretItem would pass the cast above as well.
        EXPECT_EQ(result->getClass(), &MessageItem::metaClass);
        EXPECT_EQ(result->level, 3);
        Variant value;
        ASSERT_TRUE(decoded.getAttribute(value, "secret"));
        EXPECT_TRUE(value.isObject());
        // The attribute stays in place with an object value that holds no object. Code reading
        // such an attribute has to check for null even after isObject() is true.
        EXPECT_EQ(value.objectValue(), nullptr) << "an empty object value";
        Variant first;
        // The refused object keeps its place at the head of the queue; it is not skipped in favour
        // of the 5 behind it.
        ASSERT_TRUE(decoded.unqueueAttribute("queue", first));
        EXPECT_TRUE(first.isObject());
        EXPECT_EQ(first.objectValue(), nullptr);

        // Without allowed classes no object is made at all.
        MessageAttributes plain(encoded.packet);
        ASSERT_TRUE(plain.getAttribute(value, "result"));
        EXPECT_TRUE(value.isObject());
        EXPECT_EQ(value.objectValue(), nullptr);
        EXPECT_EQ(SecretItem::created, createdBefore);
    }
}

TEST(MessageDecoding, NamesOfReceivedMessagesStayOutOfTheNameTable) {
    // Warm up: every name the program itself uses below is in the table already.
    {
        MessageAttributes warm("Warm");
        EncodedMessage encoded;
        encodeMessagePacket(encoded, warm, PacketCode::kMZ);
        MessageAttributes decoded(encoded.packet);
    }
    // Taken after the warm-up, so the names that coding itself needs do not count as growth.
    const int32 before = countAttributeNames();
    for (uint32 code : kCodes) {
        std::string bytes = messageBytes(code, [code](IJsonHandler& writer) {
            const String none;
            writer.beginObject(none);
            writer.setValue("id", Variant("Names"));
            for (int i = 0; i < 200; i++) {
                // The code is part of the name, so each round brings 200 names that no earlier
                // round can have entered.
                std::string name = "peerName" + std::to_string(code) + "_" + std::to_string(i);
                writer.setValue(name.c_str(), Variant(int64(i)));
                String nested = String::fromASCII(("peerList" + std::to_string(i)).c_str());
                writer.beginObject(nested);
                writer.endObject(nested);
            }
            writer.endObject(none);
        });
        MessageAttributes message(packetOver(code, bytes));
        // One id, 200 integers and 200 empty lists.
        EXPECT_EQ(message.countAttributes(), 401);
        std::string expected = "peerName" + std::to_string(code) + "_199";
        // Names from a received message are still found by a name made here. As the table is
        // counted afterwards, making a name to ask with must not enter it either.
        EXPECT_EQ(message.getInt(makeAttributeName(expected.c_str())), 199);
    }
    EXPECT_EQ(countAttributeNames(), before);
}

TEST(MessageDecoding, EachThreadCodesWithItsOwnCodec) {
    // Threads encode and decode compressed messages at the same time; every thread's codec
    // goes with the thread (the leak checker sees one that stays).
    auto message = adopt(Quorix::Test::makeSynchronizeMessage(4, 40));
    // Atomic because the four threads add to it at the same time. The message is shared as well,
    // but it is only read.
    std::atomic<int> equal{0};
    std::vector<std::thread> threads;
    // Each thread gets its own copy of t, as the loop goes on changing the variable. Two threads
    // use 'BZ' and two 'MZ'.
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            uint32 code = t % 2 ? PacketCode::kMZ : PacketCode::kBZ;
            for (int i = 0; i < 25; i++) {
                EncodedMessage encoded;
                encodeMessagePacket(encoded, *message, code);
                MessageAttributes decoded(encoded.packet);
                equal += bool(sameTree(*message, decoded));
            }
        });
    // The threads refer to message and equal by reference, so they have to end before the count is
    // read and before those go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads with 25 messages each.
    EXPECT_EQ(equal, 100);
}

//------------------------------------------------------------------------------------------
// Catalogue and travel
//------------------------------------------------------------------------------------------

TEST(MessageCatalogue, CodesAndTheirChoice) {
    // 'M' is 0x4D and 'Z' is 0x5A, the first letter in the low byte: 0x5A4D = 23117.
    static_assert(kDefaultMessageCode == 23117, "'MZ' as the integer a client announces");
    static_assert(PacketCode::kBZ == 0x5A42);
    // A single receiver gets the code it announced. A broadcast takes the compressed form of the
    // same format, so 'MJ' turns into 'MZ' and 'BU' into 'BZ'. Anything that is no message code
    // falls back to the default in both columns.
    struct Row {
        uint32 announced, forOne, forAll;
    } rows[] = {
        {PacketCode::kMJ, PacketCode::kMJ, PacketCode::kMZ},
        {PacketCode::kBU, PacketCode::kBU, PacketCode::kBZ},
        {PacketCode::kMZ, PacketCode::kMZ, PacketCode::kMZ},
        {PacketCode::kBZ, PacketCode::kBZ, PacketCode::kBZ},
        {0, PacketCode::kMZ, PacketCode::kMZ},
        {PacketCode::kVP, PacketCode::kMZ, PacketCode::kMZ},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(chooseMessageCode(row.announced, kDefaultMessageCode), row.forOne) << row.announced;
        EXPECT_EQ(chooseBroadcastCode(row.announced, kDefaultMessageCode), row.forAll) << row.announced;
    }
    EXPECT_STREQ(kMethodArgumentKeys[0], "arg0");
    EXPECT_STREQ(kMethodArgumentKeys[kMaxMethodArguments - 1], "arg7");
}

class MessageHandler : public Nembra::IPacketHandler {
public:
    // Holds one reference to each message, given back in the destructor, so the messages stay
    // usable until the handler goes.
    std::vector<MessageAttributes*> received;
    ~MessageHandler() {
        for (MessageAttributes* m : received)
            m->release();
    }
    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        // The header may be read as a MessagePacket only after both checks; other packets are
        // passed over. The message is decoded at once, and the packet is not kept.
        if (checkPacket(packet) == PacketCheck::kOk && isMessageCode(packet->code))
            received.push_back(new MessageAttributes(*reinterpret_cast<const MessagePacket*>(packet)));
        return 0;
    }
};

TEST(MessageTravel, EncodedMessagesCrossTheNetworkInEveryCode) {
    // Declared first and so destroyed last, after the handlers that are registered with it.
    Quorix::Test::MemoryNetwork bus;
    NetworkServices services = getNetworkServices();
    MessageHandler server, client;
    uint32 serverId = 0, clientId = 0;
    Nembra::ServiceRecord record{sizeof record, 0, "Host/1", "DAW", nullptr, nullptr, 0, 0};
    // Publishing gives the server its id and registering gives the client its own; both are needed
    // for the headers below.
    services.network->publish(&serverId, &server, &record, 1);
    services.network->registerPacketHandler(&clientId, &client);

    auto message = adopt(Quorix::Test::makeSynchronizeMessage(16, 40));
    for (uint32 code : kCodes) {
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, *message, code).isEncoded());
        // Set after encoding, because encodeMessagePacket fills both fields from the message's own
        // ids, which are not those of this network.
        encoded.packet.header.sender = serverId;
        encoded.packet.header.receiver = clientId;
        ASSERT_EQ(services.network->sendPacket(encoded.getHeader(), 0), Nembra::kResultOk);
        encoded.free();  // the network copied the bytes
    }
    // Delivers the waiting packets to the client's handler, so nothing can be expected in received
    // before this call.
    services.network->poll();
    ASSERT_EQ(client.received.size(), 4u);
    // Relies on the packets arriving in the order in which they were sent, one for each code.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(codeName(kCodes[i]));
        EXPECT_TRUE(sameTree(*message, *client.received[i]));
        EXPECT_EQ(client.received[i]->getSender().asLargeInt(), int64(serverId));
        EXPECT_EQ(client.received[i]->getReceiver().asLargeInt(), int64(clientId));
    }
    // The handlers are local objects, so both are taken out of the network before they are
    // destroyed at the end of the test.
    services.network->unregisterPacketHandler(&client);
    services.network->unpublish(&server);
}

}  // namespace
