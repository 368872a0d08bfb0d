// Percent-encoding of URL texts, query parameters and paths.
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

    // out becomes the escaped form of the bytes of text (up to its terminating zero).
    void encodeCString(MutableCString& out, const char* text) const;
    // out becomes the escaped form of text's bytes in the encoding, read as ASCII.
    void encode(String& out, const String& text) const;

    // Unescaping, the same in every mode: "%" and two characters give a byte (a character
    // that is no hexadecimal digit counts as 0), "+" a space, any other character itself.
    // A "%" with fewer than two characters after it ends the decoding; what came before
    // it is kept. Zero bytes are left out: neither a C string nor a String can hold them.
    void decodeCString(MutableCString& out, const char* text) const;
    // text's characters are taken as ASCII bytes (others become "?"), unescaped and read
    // in the encoding.
    void decode(String& out, const String& text) const;

    // The entries in their order, joined by "&": key alone when the value is empty, else
    // key "=" value. An empty dictionary gives the empty String.
    String encodeQuery(const IStringDictionary& parameters) const;
    String encodeParameters(const IStringDictionary& parameters) const { return encodeQuery(parameters); }

    // The segments between the separators ":/?#[]@" escaped, empty ones dropped; two
    // segments are joined by the separator that ended the first. A leading "/" stays, and
    // so does a trailing one unless the path is just "/".
    void encodePath(String& out, const String& path) const;

    // Empties out, then appends the pairs of the query in their order (duplicate keys
    // stay side by side). Tokens end at "&", ";" and "=" (empty ones are dropped); each is
    // unescaped as above. A token that ends at "&", ";" or the end is the value of the
    // token before it when that one ended at "=", else a key with an empty value. A key
    // ended by "=" and followed directly by "&", ";" or the end gets an empty value.
    // A token that holds nothing but zero bytes counts as an empty one. Characters of the
    // query beyond ASCII stand for their bytes in the encoding.
    void decodeQuery(IStringDictionary& out, const String& query) const;

    int32 mode;
    uint32 encoding;
};

}  // namespace Quorix
