// Query decoding: the first byte chooses the encoder's mode and encoding, the rest is the
// query as UTF-8. Any query decodes without harm into keys and values without U+0000; the
// pairs encode to a query that decodes to the same pairs (from the second round on in the
// encodings that cannot hold every character).
#include "fuzz_support.h"

#include "quorix/dictionary.h"
#include "quorix/object/urlencoder.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

constexpr uint32 kEncodings[] = {Encoding::kUTF8,     Encoding::kLatin1, Encoding::kASCII,
                                 Encoding::kANSI,     Encoding::kCP437,  Encoding::kMacRoman,
                                 Encoding::kShiftJIS, Encoding::kSystem};

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

class Dictionary {
public:
    Dictionary() : d(CreateStringDictionary()) { FUZZ_CHECK(d != nullptr, "no dictionary"); }
    ~Dictionary() { d->release(); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    Pairs pairs() const {
        Pairs out;
        for (int32 i = 0; i < d->count(); i++)
            out.emplace_back(unitsOf(d->keyAt(i)), unitsOf(d->valueAt(i)));
        return out;
    }
    IStringDictionary* d;
};

Pairs decode(const UrlEncoder& encoder, const String& query) {
    Dictionary out;
    out.d->append(String::fromASCII("stale"), String::fromASCII("entry"));
    encoder.decodeQuery(*out.d, query);
    return out.pairs();
}

String encode(const UrlEncoder& encoder, const Pairs& pairs) {
    Dictionary in;
    for (const auto& [key, value] : pairs)
        in.d->append(String::fromUnits(key.c_str(), int32(key.size())),
                     String::fromUnits(value.c_str(), int32(value.size())));
    return encoder.encodeQuery(*in.d);
}

std::string show(const Pairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs)
        out += "[" + escaped(toUTF8(key.c_str(), int32(key.size()))) + "=" +
               escaped(toUTF8(value.c_str(), int32(value.size()))) + "]";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const UrlEncoder encoder(data[0] & 1 ? UrlEncoder::kForm : UrlEncoder::kStandard,
                             kEncodings[(data[0] >> 1) % std::size(kEncodings)]);
    const String query = String::fromUTF8(reinterpret_cast<const char*>(data) + 1, int32(size - 1));
    const Pairs first = decode(encoder, query);
    FUZZ_CHECK(first.size() <= size_t(query.length()), "more pairs than characters");
    for (const auto& [key, value] : first) {
        FUZZ_CHECK(key.find(u'\0') == std::u16string::npos && value.find(u'\0') == std::u16string::npos,
                   "U+0000 in a pair");
        // A token that decodes to nothing is dropped: a key always has a text.
        FUZZ_CHECK(!key.empty(), "empty key from " + escaped(toUTF8(query)));
    }

    const String encoded = encode(encoder, first);
    const Pairs second = decode(encoder, encoded);
    const bool lossless = encoder.encoding == Encoding::kUTF8 || encoder.encoding == Encoding::kLatin1;
    if (lossless) {
        FUZZ_CHECK(second == first, "decoded " + show(first) + "\nencoded " + escaped(toUTF8(encoded)) +
                                        "\ndecodes to " + show(second));
        return 0;
    }
    const Pairs third = decode(encoder, encode(encoder, second));
    FUZZ_CHECK(third == second, "second round: " + show(second) + "\ndecodes to " + show(third));
    return 0;
}
