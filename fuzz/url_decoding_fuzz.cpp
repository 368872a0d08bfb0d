// URL decoding: the first byte chooses the encoder's mode, the rest is the escaped text.
// Decoding reads nothing past the text, never writes a zero byte, never grows the text, and
// what it gives back encodes to a text that decodes to the same bytes.
#include "fuzz_support.h"

#include "quorix/object/urlencoder.h"

#include <cstring>
#include <memory>

using namespace Quorix;
using namespace Quorix::Fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const UrlEncoder encoder(data[0] & 1 ? UrlEncoder::kForm : UrlEncoder::kStandard);
    // The text ends its heap block: a read past the terminator is an overflow.
    const size_t length = size - 1;
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data + 1, length);
    text[length] = 0;
    const size_t textLength = std::strlen(text.get());

    MutableCString decoded;
    encoder.decodeCString(decoded, text.get());
    const std::string bytes = decoded.text();
    FUZZ_CHECK(bytes.size() <= textLength, "decoding grew " + escaped(text.get()));

    MutableCString encoded;
    encoder.encodeCString(encoded, bytes.c_str());
    MutableCString again;
    encoder.decodeCString(again, encoded.text());
    FUZZ_CHECK(bytes == again.text(), "decoded " + escaped(bytes) + "\nencoded " + escaped(encoded.text()) +
                                          "\ndecodes to " + escaped(again.text()));

    // The String face: the same bytes, read as UTF-8.
    String decodedText;
    encoder.decode(decodedText, String::fromUTF8(text.get()));
    FUZZ_CHECK(unitsOf(decodedText).find(u'\0') == std::u16string::npos, "U+0000 from " + escaped(text.get()));
    return 0;
}
