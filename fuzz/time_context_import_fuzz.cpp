// A host's time context ("UpdateTimeContext") from arbitrary bytes, as the DAW client reads
// it: the message is decoded as the protocol decodes it (JSON or UBJSON, byte 0 chooses) and
// imported into a context. Whatever numbers the host sends, the context keeps a positive finite
// sample rate, a frame type of 0 to 13, tempos of 10 to 400 per minute in order, only
// signatures it accepts, and lookups, conversions, positions and texts that end and are
// numbers. Importing the context's own export gives the same tempos and signatures.
#include "message_bytes.h"
#include "time_fuzz.h"

#include "quorix/protocol/messages.h"

using namespace Quorix;
using namespace Quorix::Fuzz;
using Quorix::Test::packetOver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint32 code = (data[0] & 1) ? PacketCode::kBU : PacketCode::kMJ;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    MessageAttributes message;
    message.decodePacket(packetOver(code, bytes.data(), bytes.size()));
    auto context = adopt(new MediaTimeContext);
    FUZZ_CHECK(context->importTimeContext(message), "the import answers true");
    checkTimeContext(*context);

    // The context's own compact form reads back into the same maps.
    Attributes exported;
    FUZZ_CHECK(context->exportTimeContext(exported, nullptr), "the export answers true");
    auto copy = adopt(new MediaTimeContext);
    copy->importTimeContext(exported);
    FUZZ_CHECK(copy->getTempoMap().countNodes() == context->getTempoMap().countNodes(), "tempo nodes read back");
    for (int32 i = 0; i < context->getTempoMap().countNodes(); i++)
        FUZZ_CHECK(copy->getTempoMap().getNode(i).start == context->getTempoMap().getNode(i).start &&
                       copy->getTempoMap().getNode(i).startTempo == context->getTempoMap().getNode(i).startTempo,
                   "tempo node read back");
    // (A change inside a bar leaves the segment that it snaps onto with no length: positions
    // compare, not segment counts.)
    const TimeSignatureMap& signatures = context->getTimeSignatureMap();
    for (int32 i = 0; i < signatures.countSegments(); i++) {
        const double start = signatures.getSegment(i).start;
        for (double at : {start, start + 0.5}) {
            const TimeSignature expected = context->getTimeSignature(at);
            const TimeSignature read = copy->getTimeSignature(at);
            FUZZ_CHECK(read.numerator == expected.numerator && read.denominator == expected.denominator,
                       "signature at " + std::to_string(at) + " read back");
            FUZZ_CHECK(copy->getBarStart(at) == context->getBarStart(at), "bar start read back");
        }
    }
    FUZZ_CHECK(copy->getSampleRate() == context->getSampleRate() && copy->getFrameType() == context->getFrameType(),
               "numbers read back");
    return 0;
}
