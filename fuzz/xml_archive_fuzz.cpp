// Loads an XML archive from arbitrary bytes with the allowed classes in force: no class outside
// them is created, nothing nests beyond the limit, and a loaded tree saves and loads again to a
// fixed point. The same bytes as a recipe build a tree (queues inside queues among lists,
// values and objects) that comes back the same from its document.
//
// Input: byte 0 the archive flags (keep text, UTF-8 text, tolerate errors, quiet parser), then
// the document (root element "Root").
#include "archive_fuzz.h"

#include "quorix/storage/xmlarchive.h"

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    int32 flags = data[0] & (Archive::kKeepText | Archive::kUtf8Text | Archive::kTolerateErrors |
                             Archive::kQuietParser | Archive::kDeclareNamespace);
    Fuzz::ArchiveMaker make = [](IStream* stream) -> Archive* { return new XmlArchive(stream); };
    // Element text is not kept for the built tree: the indentation would come back as text.
    Fuzz::TreeRules rules;
    rules.emptyListQueues = false;
    Fuzz::checkBuiltTree(make, flags & ~(Archive::kKeepText | Archive::kUtf8Text), rules, data + 1, size - 1);
    if (flags & Archive::kKeepText) {
        // Element text grows by the indentation of every save: only the load is checked.
        bool loaded = false;
        Fuzz::load(make, flags, data + 1, size - 1, loaded)->release();
        return 0;
    }
    Fuzz::loadAndRoundTrip(make, flags, data + 1, size - 1);
    return 0;
}
