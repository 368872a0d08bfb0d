// Loads a JSON or UBJSON archive from arbitrary bytes with type ids on and the allowed classes
// in force: no class outside them is created ("__typeid" names any class), nothing nests beyond
// the limit, and a loaded tree saves and loads again to a fixed point. The same bytes as a
// recipe build a tree (queues inside queues among lists, values and objects) that comes back the
// same from its document.
//
// Input: byte 0 selects the format (bit 0: UBJSON) and the flags (bit 1: compact JSON or 64-bit
// UBJSON doubles), then the document.
#include "archive_fuzz.h"

#include "quorix/storage/jsonarchive.h"

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    bool binary = data[0] & 1;
    int32 flags = Archive::kTypeIds;
    if (data[0] & 2)
        flags |= binary ? Archive::kDoublePrecision : Archive::kCompact;
    Fuzz::ArchiveMaker make = binary ? [](IStream* stream) -> Archive* { return new UBJsonArchive(stream); }
                                     : [](IStream* stream) -> Archive* { return new JsonArchive(stream); };
    Fuzz::loadAndRoundTrip(make, flags, data + 1, size - 1);
    Fuzz::checkBuiltTree(make, flags, Fuzz::TreeRules(), data + 1, size - 1);
    return 0;
}
