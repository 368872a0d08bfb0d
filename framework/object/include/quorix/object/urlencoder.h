// Percent-encoding of URL query parameters.
#pragma once

#include "quorix/dictionary.h"

namespace Quorix {

// Text is converted to bytes in the encoder's 8-bit text encoding before it is escaped
// and read back in that encoding after it is unescaped. Url uses mode 0 with 'UTF8'.
class UrlEncoder {
public:
    // Mode 0 keeps A-Z, a-z, 0-9, "-", ".", "_" and "~". Any other mode keeps only ASCII
    // letters and digits and writes a space as "+". Every other byte becomes "%" and two
    // upper-case hexadecimal digits.
    enum Mode : int32 { kStandard = 0, kForm = 1 };

    explicit UrlEncoder(int32 mode = kStandard, uint32 encoding = Encoding::kUTF8)
        : mode(mode), encoding(encoding) {}

    // The entries in their order, joined by "&": key alone when the value is empty, else
    // key "=" value. An empty dictionary gives the empty String.
    String encodeQuery(const IStringDictionary& parameters) const;

    // Empties out, then appends the pairs of the query in their order (duplicate keys
    // stay side by side). Tokens end at "&", ";" and "=" (empty ones are dropped); each is
    // unescaped: "%" and two hexadecimal digits give a byte (a character that is no
    // hexadecimal digit counts as 0), "+" a space, and a "%" without two characters after
    // it ends the token. A token that ends at "&", ";" or the end is the value of the
    // token before it when that one ended at "=", else a key with an empty value. A key
    // ended by "=" and followed directly by "&", ";" or the end gets an empty value.
    // Zero bytes are left out: a String holds no U+0000, and a token that holds nothing
    // else counts as an empty one. Characters of the query beyond ASCII stand for their
    // bytes in the encoding.
    void decodeQuery(IStringDictionary& out, const String& query) const;

    int32 mode;
    uint32 encoding;
};

}  // namespace Quorix
