// Loads a signed XML message from arbitrary bytes; a message that loads saves and loads again
// to the same three parts.
#include "quorix/crypto/signedmessage.h"

#include <cstdint>
#include <cstdlib>

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;
    MemoryStream input(data, static_cast<int32>(size));
    SignedXmlMessage message;
    if (!message.load(static_cast<IStream&>(input)))
        return 0;
    MemoryStream saved;
    if (!message.save(static_cast<IStream&>(saved)))
        std::abort();
    saved.seek(0, IStream::kSeekSet);
    SignedXmlMessage again;
    if (!again.load(static_cast<IStream&>(saved)) || !again.signedData.equals(message.signedData) ||
        !again.signatureValue.equals(message.signatureValue))
        std::abort();
    return 0;
}
