// Loads a binary attribute archive from arbitrary bytes with the allowed classes in force: no
// class outside them is created, nothing nests beyond the limit, and a loaded tree saves and
// loads again to a fixed point. The same bytes as a recipe build a tree (queues inside queues
// among lists, values and objects) that comes back the same from its document.
//
// Input: the document (root type name "Root").
#include "archive_fuzz.h"

#include "quorix/storage/binaryarchive.h"

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ArchiveMaker make = [](IStream* stream) -> Archive* { return new BinaryArchive(stream); };
    Fuzz::loadAndRoundTrip(make, 0, data, size);
    Fuzz::TreeRules rules;
    rules.plainInListQueues = false;  // a queue that a list holds keeps objects only
    Fuzz::checkBuiltTree(make, 0, rules, data, size);
    return 0;
}
