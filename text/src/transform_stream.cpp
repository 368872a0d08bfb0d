// The transform stream: runs the bytes that pass through it through a data transformer,
// pulling from a source (reading mode) or pushing to a target (writing mode).
#include "quorix/transform.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Quorix {
namespace {

// Passes bytes through a data transformer in one direction, fixed at construction. Reading pulls
// source bytes into the buffer and transforms them straight into the caller's memory; writing
// transforms the caller's bytes into the buffer and delivers that to the target. attach must
// succeed before other use, since it sets up the transformer and the buffer. Each round may
// consume and produce any amount, so the loops go on until the work is done or a round makes no
// progress. Flushing, or the end of the source, sets the final flag so that the transformer
// releases what it holds back.
class TransformStream : public Unknown, public ITransformStream {
public:
    explicit TransformStream(bool writing) : writeMode(writing) {}
    ~TransformStream() override;
    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool attach(IStream* stream, IDataTransformer* transformer);

    // IStream
    int32 read(void* buffer, int32 size) override;
    int32 write(const void* data, int32 size) override;
    int64 getPosition() override { return total; }
    bool isSeekable() override { return false; }
    int64 seek(int64, int32) override { return -1; }

    // ITransformStream
    tresult setStream(IStream* target) override;
    tresult flush() override;

private:
    // Writes produced bytes of the buffer to the target; a refusal makes the stream fail.
    bool deliver(int32 count);
    // Clamps what a transform round reports to what it was given.
    static void clampRound(int32& consumed, int32& produced, int32 inputSize, int32 outputSize);

    AutoPtr<IDataTransformer> transformer;
    AutoPtr<IStream> stream;  // source or target
    // Counts the bytes on the caller's side: those delivered by read, or those consumed by write.
    int64 total = 0;
    TransformData data;
    uint8* buffer = nullptr;
    int32 capacity = 0;
    int32 filled = 0;        // reading: source bytes waiting in the buffer
    bool exhausted = false;  // reading: the source yielded nothing once
    bool writeMode;
    bool attached = false;
    bool failed = false;  // writing: the target refused bytes or the transformer failed
};

tresult TransformStream::queryInterface(const UID& iid, void** object) {
    if (iid == IStream::iid) {
        *object = static_cast<IStream*>(static_cast<ITransformStream*>(this));
        retain();
        return kResultOk;
    }
    // A reading stream does not answer to ITransformStream, so a query for it finds only streams
    // that can be flushed to a target.
    if (writeMode) {
        QUORIX_QUERY_INTERFACE(iid, object, ITransformStream)
    }
    return Unknown::queryInterface(iid, object);
}

bool TransformStream::attach(IStream* s, IDataTransformer* t) {
    if (!t)
        return false;
    transformer = share(t);
    stream = share(s);
    total = 0;

    int32 inputSize = 16384;
    int32 outputSize = 16384;
    // The transformer may replace the proposed sizes. Only one side needs a buffer, as the
    // caller's memory serves as the other; a size of zero or less leaves no buffer, and attach
    // fails.
    transformer->getBufferSizes(inputSize, outputSize);
    const int32 size = writeMode ? outputSize : inputSize;
    if (size > 0)
        buffer = static_cast<uint8*>(std::malloc(size_t(size)));
    if (buffer) {
        capacity = size;
        if (writeMode)
            data.output = buffer;
        else
            data.input = buffer;
        data.inputSize = inputSize;
        data.outputSize = outputSize;
        data.final = false;
        attached = transformer->begin(inputSize, outputSize) == kResultOk;
    }
    // Without a successful begin there must be no end, and the destructor uses attached to decide
    // that.
    if (!attached) {
        transformer.reset();
        stream.reset();
    }
    return attached;
}

TransformStream::~TransformStream() {
    if (attached) {
        if (writeMode) {
            // The order matters: flush still needs the transformer, so end comes after it, and the
            // next stream is flushed last, when it has received everything from this one.
            if (stream)
                flush();
            transformer->end();
            // Chained transform streams flush in order.
            if (auto next = queryInterfacePtr<ITransformStream>(stream.get()))
                next->flush();
        } else {
            transformer->end();
        }
    }
    std::free(buffer);
}

void TransformStream::clampRound(int32& consumed, int32& produced, int32 inputSize, int32 outputSize) {
    // The counts move pointers and sizes, so they must stay within the round: 300 consumed out of
    // 200 counts as 200, and a negative count as 0.
    if (consumed < 0 || consumed > inputSize)
        consumed = consumed < 0 ? 0 : inputSize;
    if (produced < 0 || produced > outputSize)
        produced = produced < 0 ? 0 : outputSize;
}

int32 TransformStream::read(void* out, int32 size) {
    if (writeMode || !out)
        return -1;
    if (size <= 0)
        return 0;
    data.output = static_cast<uint8*>(out);
    data.outputSize = size;
    for (;;) {
        bool gotBytes = false;
        const int32 room = capacity - filled;
        if (room > 0 && !exhausted) {
            // A result of zero or less ends the input for good; the source is not asked again.
            const int32 n = stream ? stream->read(buffer + filled, room) : 0;
            if (n > 0) {
                filled += n < room ? n : room;
                gotBytes = true;
            } else {
                // No more input: let the transformer emit what it holds back.
                exhausted = true;
                data.final = true;
            }
        }
        data.input = buffer;
        data.inputSize = filled;
        int32 consumed = 0;
        int32 produced = 0;
        if (transformer->transform(data, consumed, produced) != kResultOk)
            return -1;
        clampRound(consumed, produced, filled, data.outputSize);
        data.output += produced;
        data.outputSize -= produced;
        if (consumed > 0) {
            // Unconsumed bytes move to the front, so new source bytes can be added behind them:
            // with 100 filled and 60 consumed, 40 stay.
            std::memmove(buffer, buffer + consumed, size_t(filled - consumed));
            filled -= consumed;
        }
        if (data.outputSize <= 0)
            break;
        // Stop when a round changed nothing and no new source bytes came in (the source is
        // exhausted or the buffer is full).
        if (consumed == 0 && produced == 0 && !gotBytes)
            break;
    }
    const int32 delivered = size - data.outputSize;
    total += delivered;
    return delivered;
}

bool TransformStream::deliver(int32 count) {
    // A short write counts as a refusal. The failure lasts until setStream clears it, and write
    // and flush do no work meanwhile.
    if (!stream || stream->write(buffer, count) != count)
        failed = true;
    return !failed;
}

int32 TransformStream::write(const void* in, int32 size) {
    if (!writeMode || failed)
        return -1;
    if (size <= 0)
        return size;
    if (!in)
        return -1;
    data.input = static_cast<const uint8*>(in);
    data.inputSize = size;
    int32 taken = 0;
    while (data.inputSize > 0) {
        data.output = buffer;
        data.outputSize = capacity;
        int32 consumed = 0;
        int32 produced = 0;
        const tresult result = transformer->transform(data, consumed, produced);
        clampRound(consumed, produced, data.inputSize, capacity);
        total += consumed;
        taken += consumed;
        data.input += consumed;
        data.inputSize -= consumed;
        if (produced > 0 && !deliver(produced))
            break;
        // An error alongside output does not stop the loop: the output is delivered first, and
        // only a failing round without output makes the stream fail.
        if (result != kResultOk && produced == 0) {
            failed = true;
            break;
        }
        // A transformer that makes no progress ends the loop, so the returned count can be smaller
        // than size.
        if (consumed == 0 && produced == 0)
            break;
    }
    // The input belongs to the caller, so no pointer to it is kept after the call.
    data.input = nullptr;
    data.inputSize = 0;
    if (failed)
        return -1;
    return taken;
}

tresult TransformStream::flush() {
    if (!writeMode || !attached)
        return kResultFalse;
    if (failed)
        return kResultFailed;
    data.final = true;
    data.input = nullptr;
    data.inputSize = 0;
    // The output may exceed one buffer, so rounds repeat until one produces nothing: with a
    // capacity of 16384, 40000 held-back bytes can leave as 16384, 16384 and 7232, followed by an
    // empty round.
    for (;;) {
        data.output = buffer;
        data.outputSize = capacity;
        int32 consumed = 0;
        int32 produced = 0;
        const tresult result = transformer->transform(data, consumed, produced);
        clampRound(consumed, produced, 0, capacity);
        if (produced > 0 && !deliver(produced))
            break;
        if (result != kResultOk && produced == 0) {
            failed = true;
            break;
        }
        if (produced == 0)
            break;
    }
    // Clearing the flag lets later writes go on as ordinary input.
    data.final = false;
    return failed ? kResultFailed : kResultOk;
}

tresult TransformStream::setStream(IStream* target) {
    // Nothing is flushed here, so bytes the transformer still holds go to the new target unless
    // flush was called before.
    stream = share(target);
    failed = false;
    return kResultOk;
}

}  // namespace
}  // namespace Quorix

using namespace Quorix;

extern "C" QUORIX_TEXT_API IStream* CreateTransformStream(IStream* stream, IDataTransformer* transformer,
                                                          bool writeMode) {
    // A writing stream may start without a target and get one through setStream; a reading stream
    // needs its source from the start.
    if (!transformer || (!writeMode && !stream))
        return nullptr;
    auto object = adopt(new (std::nothrow) TransformStream(writeMode));
    if (!object || !object->attach(stream, transformer))
        return nullptr;
    return static_cast<ITransformStream*>(object.detach());
}
