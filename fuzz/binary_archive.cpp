// Loads a binary attribute archive from arbitrary bytes with the allowed classes in force: no
// class outside them is created, nothing nests beyond the limit, and a loaded tree saves and
// loads again to a fixed point.
//
// Input: the document (root type name "Root").
#include "archive_fuzz.h"

#include "quorix/storage/binaryarchive.h"

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::loadAndRoundTrip([](IStream* stream) -> Archive* { return new BinaryArchive(stream); }, 0, data,
                           size);
    return 0;
}
