// The binary attribute archive: the framework's compact binary form of an attribute list
// (preset files keep their attributes in it). Numbers are little-endian; names and strings
// carry a length prefix of 7-bit groups, most significant first, bit 7 set on every byte but
// the last, at most 4 bytes (lengths below 2^28).
//
//   document  ".qrx", uint32 version 1, root type name, the root chunk
//   chunk     "attr", uint32 count, entries: name, uint16 kind, payload
//   kinds     1 int64, 2 double, 17 UTF-8 string, 3 UTF-16LE string (read only),
//             4 object (class name, chunk), 16 queue (uint32 count, object records: kind 4,
//             class name, chunk)
//
// Objects are written under their persistent name (else class name); an attribute list with
// its own entries, any other object with the entries of its save to a Storage. No flags.
#pragma once

#include "quorix/storage/archive.h"

namespace Quorix {

class BinaryArchive : public Archive {
public:
    explicit BinaryArchive(IStream* stream, IAttributeList* context = nullptr) : Archive(stream, context) {}

    int32 getFormat() const override { return kBinaryFormat; }
    // Fails on an empty value, on a queue entry that is no object and on an object whose save
    // fails; what was written stays in the stream.
    bool save(const CString& rootName, const Attributes& attributes) override;

protected:
    // The stored root type name must equal rootName. Unknown kinds and objects of unknown
    // (or not allowed) classes fail the whole load; entries read before stay in the list.
    bool loadDocument(const CString& rootName, Attributes& attributes) override;
};

}  // namespace Quorix
