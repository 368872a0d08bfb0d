// Protocol messages: MessageAttributes, a named attribute list that travels in the message
// packets 'MJ', 'BU', 'MZ' and 'BZ' as JSON or UBJSON text of its attributes, the last two
// compressed with zlib at level 5; encodeMessagePacket and the decoding of received packets.
//
// The packet code chooses the coding: 'MJ' compact JSON, 'BU' UBJSON (doubles as 32-bit
// values), 'MZ' and 'BZ' the same compressed. Objects other than attribute lists and queues
// travel with their class in "__typeid".
//
// Decoding is bounded and never trusts the peer:
// - a compressed message inflates to at most kMaxMessageSize bytes (or the smaller size of
//   the MessageLimits the decoder is given, which may also cap its values), and no message
//   text may be longer; a message nests at most kMaxMessageDepth levels (the message itself is the first);
//   a message beyond either, or whose compressed bytes are corrupt, decodes to an empty
//   message, which has no "id" and so matches no handler;
// - text that the reader cannot parse leaves the attributes that were read before the fault;
// - "__typeid" makes objects of the allowed classes only; any other class gives an empty
//   object value (attribute lists are data and always read);
// - names read from a message never enter the process-wide table of attribute names.
//
//     MessageAttributes message(MessageName::kInvokeCommand);
//     message.setCString(MessageKey::kCommandCategory, "Transport", Encoding::kASCII);
//     EncodedMessage encoded;
//     if (encodeMessagePacket(encoded, message, PacketCode::kMJ).isEncoded()) {
//         encoded.packet.header.sender = clientId;
//         encoded.packet.header.receiver = serverId;
//         network->sendPacket(&encoded.packet.header, 0);
//     }
//     ...
//     MessageAttributes received(*reinterpret_cast<const MessagePacket*>(packet), allowed);
#pragma once

#include "quorix/json.h"
#include "quorix/memorystream.h"
#include "quorix/object/attributes.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/packets.h"
#include "quorix/storage/archive.h"

namespace Quorix {

// Longest message text, compressed messages after inflating: 16 MiB.
constexpr uint32 kMaxMessageSize = 16u << 20;

// What a decoder reads of one message at most: the length of its text (compressed messages
// after inflating; at most kMaxMessageSize) and the number of values, lists and queues it
// holds (0: no limit). A message beyond either decodes to an empty message.
struct MessageLimits {
    uint32 maxSize = kMaxMessageSize;
    int32 maxEntries = 0;
};
// Deepest nesting of a message, the message itself counting as the first level: far deeper
// than any component description, and below the limits of the text readers and the archives,
// so that this cap is the one that decides.
constexpr int32 kMaxMessageDepth = 128;
static_assert(kMaxMessageDepth < Archive::kMaxDepth);

// A protocol message (class "MessageAttributes"): "id" holds its name, "url" the path of the
// target component below the receiving root (absent or empty: the root). Its IMessage face
// lets it be handed to observers: getID is the name, the two arguments are the sender id and
// the receiver id of the packet that carried it.
class MessageAttributes : public Attributes, public IMessage {
public:
    DECLARE_CLASS(MessageAttributes, Attributes)

    // An empty message named name (an ASCII string "id"); null leaves "id" unset. Sender and
    // receiver are the integer 0.
    explicit MessageAttributes(const char* name = nullptr);
    // The message a received packet carries (decodePacket).
    explicit MessageAttributes(const MessagePacket& packet, const AllowedClasses& allowed = noClasses());
    // The attributes, both ids and the name.
    MessageAttributes(const MessageAttributes& other);
    MessageAttributes& operator=(const MessageAttributes&) = delete;
    ~MessageAttributes() override;

    // No class beyond attribute lists and queues.
    static const AllowedClasses& noClasses();

    // Replaces the attributes by those of a received packet; sender and receiver become the
    // header's ids. True when the whole text was read; false when the message is empty
    // (unknown code, a cap or corrupt compressed bytes: see the top of this file) or holds
    // what was read before a parse error. limits may be smaller than the caps above.
    // beyondLimits, when given, tells whether the message was dropped for a text longer, or
    // more entries or levels, than the limits allow (not for a fault of its bytes).
    bool decodePacket(const MessagePacket& packet, const AllowedClasses& allowed = noClasses(),
                      const MessageLimits& limits = MessageLimits(), bool* beyondLimits = nullptr);

    // The "id" attribute as 8-bit text, empty when absent; made again only when "id" changed.
    const CString& getMessageID() const { return getID(); }
    // The "url" attribute as text (empty when absent).
    String& getUrl(String& out) const;

    // The ids of the packet that carried the message (integers; 0 for a new message). The
    // encoder writes them into the header: an integer as it is, a double cut toward zero,
    // anything else as 0.
    const Variant& getSender() const { return sender; }
    const Variant& getReceiver() const { return receiver; }
    void setSender(const Variant& id) { sender = id; }
    void setReceiver(const Variant& id) { receiver = id; }

    // IUnknown: IMessage, then the interfaces of Attributes.
    QUORIX_UNKNOWN_FORWARD(Attributes)

    // IMessage: two arguments, 0 the sender and any other index the receiver.
    const CString& getID() const override;
    int32 getArgCount() const override { return 2; }
    const Variant& getArg(int32 index) const override { return index == 0 ? sender : receiver; }

    IMessage* asMessage() { return this; }

private:
    Variant sender;
    Variant receiver;
    mutable Variant idValue;  // the "id" value the cached text was made from
    mutable MutableCString idText;
    mutable bool idKnown = false;
};

// The text of a received message packet: the packet's own bytes, or its bytes inflated for
// 'MZ' and 'BZ' (kept here). For readers that take the text's events without a tree.
class MessageText {
public:
    MessageText() = default;
    MessageText(const MessageText&) = delete;
    MessageText& operator=(const MessageText&) = delete;

    // Takes the text of packet within limits: false for an unknown code, a packet without
    // bytes, a text longer than the limits allow (beyondLimits set, when given) and corrupt
    // compressed bytes, the cases in which decodePacket gives an empty message.
    bool read(const MessagePacket& packet, const MessageLimits& limits = MessageLimits(),
              bool* beyondLimits = nullptr);
    // The text's events (UBJSON for 'BU' and 'BZ', JSON otherwise); kResultOk when the text
    // was read whole.
    tresult parse(IJsonEvents& events) const;

    const void* getData() const { return data; }
    uint32 getSize() const { return size; }
    bool isBinary() const { return binary; }

private:
    MemoryStream inflated;
    const void* data = nullptr;
    uint32 size = 0;
    bool binary = false;
};

// The message behind an interface, or null when it is no MessageAttributes (or derived).
MessageAttributes* castToMessageAttributes(IUnknown* object);
const MessageAttributes* castToMessageAttributes(const IMessage& message);

// An encoded message: the packet record and the block that owns the bytes it points at. The
// bytes are freed with the object (or by free); a move is not possible, the packet points
// into the block.
struct EncodedMessage {
    MessagePacket packet{};
    Buffer buffer;

    EncodedMessage() = default;
    EncodedMessage(const EncodedMessage&) = delete;
    EncodedMessage& operator=(const EncodedMessage&) = delete;

    // Whether the packet carries encoded bytes (false after a failed encoding).
    bool isEncoded() const { return packet.data != 0; }
    PacketHeader* getHeader() { return &packet.header; }
    // Frees the bytes; the packet then carries none.
    void free();
};

// Encodes msg for the code into out: header {code, 32, sender, receiver of msg}, then the
// text (UBJSON for 'BU' and 'BZ', JSON otherwise), compressed for 'MZ' and 'BZ' with the
// calling thread's compressor. Bytes out held before are freed first. When the message cannot
// be written (an object's save fails, it nests deeper than kMaxMessageDepth, memory runs out)
// out carries no bytes. The caller sets the real ids and sends.
EncodedMessage& encodeMessagePacket(EncodedMessage& out, const MessageAttributes& msg, uint32 code);

// Writes the text of a message for encodeMessageText (UBJSON when binary, else compact JSON);
// false when it cannot be written.
class MessageTextSource {
public:
    virtual bool writeText(IStream& out, bool binary) = 0;

protected:
    ~MessageTextSource() = default;
};

// Encodes the message whose text source writes as encodeMessagePacket encodes a message:
// header {code, 32, 0, 0}, the text compressed for 'MZ' and 'BZ'. out carries no bytes when
// the text cannot be written.
EncodedMessage& encodeMessageText(EncodedMessage& out, MessageTextSource& source, uint32 code);

}  // namespace Quorix
