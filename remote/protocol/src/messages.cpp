// MessageAttributes, the message coding and the per-thread zlib codec.
#include "quorix/protocol/messages.h"

#include "quorix/quorixtext.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/system/threads.h"
#include "quorix/transform.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Quorix {

namespace {

// A zlib compressor (level 5) and a decompressor (output capped at kMaxMessageSize), each
// behind a writing transform stream, made once per thread and reset after every message.
class MessageCodec {
public:
    // The calling thread's codec, made on first use; null when it cannot be made. It is
    // destroyed when the thread ends.
    static MessageCodec* forThread();

    MessageCodec();
    MessageCodec(const MessageCodec&) = delete;
    MessageCodec& operator=(const MessageCodec&) = delete;

    bool compress(const void* data, int32 size, IStream& out) {
        return run(encoder.get(), encoderStream.get(), data, size, out, nullptr, nullptr);
    }
    // The compressor as a stream into out, for a text written piece by piece (the same bytes
    // as compress of the whole text); null while another text of the thread is compressed
    // so. endCompress flushes it and makes it ready for the next message.
    IStream* beginCompress(IStream& out) {
        if (compressing)
            return nullptr;
        compressing = true;
        encoderStream->setStream(&out);
        return encoderStream.get();
    }
    bool endCompress() {
        const bool result = encoderStream->flush() == kResultOk;
        encoder->reset();
        encoderStream->setStream(nullptr);
        compressing = false;
        return result;
    }
    // False for corrupt or truncated bytes, bytes behind the end of the zlib stream, and an
    // output beyond limit bytes (overLimit set).
    bool inflate(const void* data, int32 size, IStream& out, uint32 limit, bool& overLimit) {
        decoderSettings->setOutputLimit(limit);
        return run(decoder.get(), decoderStream.get(), data, size, out, decoderSettings.get(), &overLimit);
    }

    // The stream for the text of a message being encoded, empty; null while another encoding
    // of the thread has it. Its memory is kept from one message to the next, up to
    // kKeptTextCapacity, so that a large message does not grow (and fault in) a new block
    // every time.
    MemoryStream* takeText() {
        if (textTaken)
            return nullptr;
        textTaken = true;
        text.setSize(0);
        return &text;
    }
    void returnText() {
        if (text.getCapacity() > kKeptTextCapacity)
            text.allocate(0);
        textTaken = false;
    }

private:
    static constexpr uint32 kKeptTextCapacity = 1024 * 1024;

    MemoryStream text;
    bool textTaken = false;
    bool compressing = false;
    AutoPtr<IDataTransformer> encoder;
    AutoPtr<IDataTransformer> decoder;
    AutoPtr<IZlibSettings> decoderSettings;
    AutoPtr<ITransformStream> encoderStream;  // the streams go before the transformers
    AutoPtr<ITransformStream> decoderStream;

    bool isReady() const { return encoderStream && decoderStream; }
    static AutoPtr<ITransformStream> makeStream(IDataTransformer* transformer);
    static bool run(IDataTransformer* transformer, ITransformStream* stream, const void* data, int32 size,
                    IStream& out, IZlibSettings* settings, bool* overLimit);
};

void destroyCodec(void* codec) {
    delete static_cast<MessageCodec*>(codec);
}

ThreadLocalSlot codecSlot() {
    static const ThreadLocalSlot slot = CreateThreadLocalSlot(destroyCodec);
    return slot;
}

// The slot exists before the first message of any thread.
[[maybe_unused]] const ThreadLocalSlot codecSlotAtStartUp = codecSlot();

MessageCodec* MessageCodec::forThread() {
    const ThreadLocalSlot slot = codecSlot();
    if (auto* codec = static_cast<MessageCodec*>(GetThreadLocalData(slot)))
        return codec;
    auto* codec = new (std::nothrow) MessageCodec;
    if (!codec || !codec->isReady() || !SetThreadLocalData(slot, codec)) {
        delete codec;
        return nullptr;
    }
    return codec;
}

MessageCodec::MessageCodec() {
    encoder = adopt(CreateDataTransformer(ClassID::ZlibCompression, 1));
    decoder = adopt(CreateDataTransformer(ClassID::ZlibCompression, 0));
    if (auto level = queryInterfacePtr<ICompressionLevel>(encoder.get()))
        level->setCompressionLevel(0.5f);  // zlib level 5
    decoderSettings = queryInterfacePtr<IZlibSettings>(decoder.get());
    if (!decoderSettings)
        decoder.reset();  // no inflating without the cap
    encoderStream = makeStream(encoder.get());
    decoderStream = makeStream(decoder.get());
}

AutoPtr<ITransformStream> MessageCodec::makeStream(IDataTransformer* transformer) {
    if (!transformer)
        return nullptr;
    return queryInterfacePtr<ITransformStream>(adopt(CreateTransformStream(nullptr, transformer, true)).get());
}

bool MessageCodec::run(IDataTransformer* transformer, ITransformStream* stream, const void* data, int32 size,
                       IStream& out, IZlibSettings* settings, bool* overLimit) {
    stream->setStream(&out);
    bool result = (size == 0 || stream->write(data, size) == size) && stream->flush() == kResultOk;
    if (overLimit)
        *overLimit = settings && settings->isOverLimit();
    transformer->reset();
    stream->setStream(nullptr);
    return result;
}

// The message as the whole text; false when it nests deeper than kMaxMessageDepth.
bool writeMessage(IStream& out, const MessageAttributes& msg, bool binary) {
    if (binary) {
        UBJsonArchive archive(&out);
        archive.flags = Archive::kTypeIds;  // doubles as 32-bit values
        archive.maxDepth = kMaxMessageDepth;
        return archive.save(CString(), msg);
    }
    JsonArchive archive(&out);
    archive.flags = Archive::kCompact | Archive::kTypeIds;
    archive.maxDepth = kMaxMessageDepth;
    return archive.save(CString(), msg);
}

// Reads a message text into a list with the allowed classes, and tells a refused part (a
// nesting beyond the cap, or memory running out) from a parse error.
class MessageReader : public Archive {
public:
    MessageReader(IStream* stream, bool binary, int32 maxEntries)
        : Archive(stream), binary(binary), maxEntries(maxEntries) {
        flags = kTypeIds;
        maxDepth = kMaxMessageDepth;
    }

    int32 getFormat() const override { return binary ? kUBJsonFormat : kJsonFormat; }
    bool save(const CString&, const Attributes&) override { return false; }  // reads only

    bool wasRefused() const { return refused; }

protected:
    bool loadDocument(const CString&, Attributes& list) override {
        // Makes the objects of the allowed classes when it goes.
        auto reader = adopt(new JsonAttributeReader(&list, false, this));
        if (!reader)
            return refused = true, false;
        reader->setEntryLimit(maxEntries);
        IJsonEvents* events = reader->asJsonEvents();
        bool parsed =
            (binary ? UBJsonParseEvents(getStream(), events) : JsonParseEvents(getStream(), events)) == kResultOk;
        refused = reader->hasFailed();
        return parsed && !refused;
    }

private:
    bool binary;
    int32 maxEntries;
    bool refused = false;
};

uint32 packetId(const Variant& id) {
    return uint32(id.asLargeInt());
}

const void* packetData(const MessagePacket& packet) {
    return reinterpret_cast<const void*>(uintptr_t(packet.data));
}

}  // namespace

//------------------------------------------------------------------------------------------
// MessageAttributes
//------------------------------------------------------------------------------------------

DEFINE_CLASS(MessageAttributes, Attributes)

MessageAttributes::MessageAttributes(const char* name) : sender(int64(0)), receiver(int64(0)) {
    if (name)
        setCString(MessageKey::kId, name, Encoding::kASCII);
}

MessageAttributes::MessageAttributes(const MessagePacket& packet, const AllowedClasses& allowed) {
    decodePacket(packet, allowed);
}

MessageAttributes::MessageAttributes(const MessageAttributes& other)
    : Attributes(other),
      IMessage(),
      sender(other.sender),
      receiver(other.receiver),
      idValue(other.idValue),
      idText(other.idText),
      idKnown(other.idKnown) {
    idValue.share();
}

MessageAttributes::~MessageAttributes() = default;

const AllowedClasses& MessageAttributes::noClasses() {
    static const AllowedClasses none;
    return none;
}

tresult MessageAttributes::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMessage)
    return Attributes::queryInterface(iid, object);
}

const CString& MessageAttributes::getID() const {
    static const Variant absent;
    AttributeEntry* entry = lookup(MessageKey::kId);
    const Variant& value = entry ? entry->getValue() : absent;
    if (!idKnown || value.getKind() != idValue.getKind() || value != idValue) {
        idText = entry ? getCString(MessageKey::kId, Encoding::kASCII) : MutableCString();
        idValue = value;
        idValue.share();
        idKnown = true;
    }
    return idText;
}

String& MessageAttributes::getUrl(String& out) const {
    out = String();
    getString(MessageKey::kUrl, out);
    return out;
}

bool MessageAttributes::decodePacket(const MessagePacket& packet, const AllowedClasses& allowed,
                                     const MessageLimits& limits, bool* beyondLimits) {
    if (beyondLimits)
        *beyondLimits = false;
    sender = int64(packet.header.sender);
    receiver = int64(packet.header.receiver);
    removeAll();

    MessageText text;
    if (!text.read(packet, limits, beyondLimits))
        return false;
    MemoryStream stream(text.getData(), int32(text.getSize()));
    MessageReader reader(&stream, text.isBinary(), limits.maxEntries);
    bool result = reader.load(CString(), *this, allowed);
    if (reader.wasRefused()) {
        removeAll();
        if (beyondLimits)
            *beyondLimits = true;
        return false;
    }
    return result;
}

//------------------------------------------------------------------------------------------
// MessageText
//------------------------------------------------------------------------------------------

bool MessageText::read(const MessagePacket& packet, const MessageLimits& limits, bool* beyondLimits) {
    if (beyondLimits)
        *beyondLimits = false;
    data = nullptr;
    size = 0;
    const uint32 code = packet.header.code;
    const void* bytes = packetData(packet);
    const uint32 maxSize = std::min(limits.maxSize, kMaxMessageSize);
    if (!isMessageCode(code) || (packet.length > 0 && !bytes))
        return false;
    if (packet.length > maxSize) {
        if (beyondLimits)
            *beyondLimits = true;
        return false;
    }
    binary = isBinaryMessageCode(code);
    if (!isCompressedMessageCode(code)) {
        data = bytes;
        size = packet.length;
        return true;
    }
    MessageCodec* codec = MessageCodec::forThread();
    inflated.setSize(0);
    inflated.seek(0, IStream::kSeekSet);
    if (!codec || (inflated.getCapacity() < MemoryStream::kBlockSize && !inflated.allocate(MemoryStream::kBlockSize)))
        return false;
    bool overLimit = false;
    if (!codec->inflate(bytes, int32(packet.length), inflated, maxSize, overLimit)) {
        // The text is longer than the limits allow (the run that went beyond left nothing).
        if (beyondLimits && (overLimit || inflated.getSize() >= int64(maxSize)))
            *beyondLimits = true;
        return false;
    }
    data = inflated.getMemoryAddress();
    size = uint32(inflated.getSize());
    return true;
}

tresult MessageText::parse(IJsonEvents& events) const {
    MemoryStream stream(data, int32(size));
    return binary ? UBJsonParseEvents(&stream, &events) : JsonParseEvents(&stream, &events);
}

MessageAttributes* castToMessageAttributes(IUnknown* object) {
    return nativeCast<MessageAttributes>(object);
}

const MessageAttributes* castToMessageAttributes(const IMessage& message) {
    return nativeCast<MessageAttributes>(const_cast<IMessage*>(&message));
}

//------------------------------------------------------------------------------------------
// Encoding
//------------------------------------------------------------------------------------------

void EncodedMessage::free() {
    buffer.resize(0);
    packet.data = 0;
    packet.length = 0;
}

namespace {

EncodedMessage& encodeWholeText(EncodedMessage& out, MessageTextSource& source, uint32 code);

// The text of a message list.
class ListTextSource final : public MessageTextSource {
public:
    explicit ListTextSource(const MessageAttributes& msg) : msg(msg) {}
    bool writeText(IStream& out, bool binary) override { return writeMessage(out, msg, binary); }

private:
    const MessageAttributes& msg;
};

}  // namespace

EncodedMessage& encodeMessagePacket(EncodedMessage& out, const MessageAttributes& msg, uint32 code) {
    ListTextSource source(msg);
    encodeWholeText(out, source, code);
    out.packet.header.sender = packetId(msg.getSender());
    out.packet.header.receiver = packetId(msg.getReceiver());
    return out;
}

EncodedMessage& encodeMessageText(EncodedMessage& out, MessageTextSource& source, uint32 code) {
    out.free();
    out.packet = MessagePacket{};
    out.packet.header = PacketHeader{code, uint32(sizeof(MessagePacket)), 0, 0};

    // A compressed message goes through the compressor as it is written: no text as large
    // as the message is made.
    MessageCodec* codec = isCompressedMessageCode(code) ? MessageCodec::forThread() : nullptr;
    MemoryStream compressed;
    if (IStream* compressor = codec ? codec->beginCompress(compressed) : nullptr) {
        const bool written = source.writeText(*compressor, isBinaryMessageCode(code));
        if (!codec->endCompress() || !written)
            return out;
        compressed.detachBuffer(out.buffer);
        out.packet.data = uint64(uintptr_t(out.buffer.data));
        out.packet.length = out.buffer.size;
        return out;
    }
    return encodeWholeText(out, source, code);
}

namespace {

// The message's text written whole, then compressed for 'MZ' and 'BZ'.
EncodedMessage& encodeWholeText(EncodedMessage& out, MessageTextSource& source, uint32 code) {
    out.free();
    out.packet = MessagePacket{};
    out.packet.header = PacketHeader{code, uint32(sizeof(MessagePacket)), 0, 0};

    MessageCodec* codec = MessageCodec::forThread();
    MemoryStream ownText;
    MemoryStream* kept = codec ? codec->takeText() : nullptr;
    MemoryStream& text = kept ? *kept : ownText;
    struct Return {
        MessageCodec* codec;
        ~Return() {
            if (codec)
                codec->returnText();
        }
    } returnKept{kept ? codec : nullptr};

    if (!source.writeText(text, isBinaryMessageCode(code)))
        return out;

    if (isCompressedMessageCode(code)) {
        MemoryStream compressed;
        if (!codec || !codec->compress(text.getMemoryAddress(), text.getSize(), compressed))
            return out;
        compressed.detachBuffer(out.buffer);
    } else if (kept) {
        // The bytes leave with the packet: copied out of the kept stream, at their size.
        const uint32 size = uint32(text.getSize());
        if (!out.buffer.resize(size > 0 ? size : 1))
            return out;
        out.buffer.size = size;
        std::memcpy(out.buffer.data, text.getMemoryAddress(), size);
    } else {
        text.detachBuffer(out.buffer);
    }
    out.packet.data = uint64(uintptr_t(out.buffer.data));
    out.packet.length = out.buffer.size;
    return out;
}

}  // namespace

}  // namespace Quorix
