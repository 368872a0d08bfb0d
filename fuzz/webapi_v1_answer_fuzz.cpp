// Reads arbitrary bytes as an answer of the first-generation web service, in the clear and
// deciphered with a fixed key: the XML reader takes only a "ServiceResponse" document, never
// crashes, and what it reads can be asked for its code (always printable ASCII), text, value
// and payload (also as a dictionary).
#include "tessaly/webservice/webservice.h"
#include "quorix/memorystream.h"
#include "quorix/object/stringdictionary.h"

#include <cstdlib>

using namespace Tessaly;

namespace {

void readAnswer(IStream* stream, const Cipher* cipher) {
    auto response = adopt(new ServiceResponse);
    auto result = adopt(new AsyncServiceRequest);
    if (ParseServiceResponse(stream, cipher, *response))
        result->response = response;
    String text;
    result->getResultCode(text);
    // A code is printable ASCII, whatever bytes the answer held.
    if (!WebApi::isResultCodeText(text))
        std::abort();
    result->getResultText(text);
    result->getResultValue(text);
    auto dictionary = adopt(new StringDictionary);
    result->getResultDictionary(*dictionary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    static Cipher* cipher = [] {
        auto* made = new Cipher;  // kept until exit
        made->secretKey.assign("0123456789abcdef", 16);
        made->initialVector.assign("fedcba9876543210", 16);
        return made;
    }();
    auto stream = adopt(new MemoryStream(data, int32(size)));
    readAnswer(stream.get(), nullptr);
    readAnswer(stream.get(), cipher);
    return 0;
}
