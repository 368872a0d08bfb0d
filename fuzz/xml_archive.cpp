// Loads an XML archive from arbitrary bytes with the allowed classes in force: no class outside
// them is created, nothing nests beyond the limit, and a loaded tree saves and loads again to a
// fixed point.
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
    if (flags & Archive::kKeepText) {
        // Element text grows by the indentation of every save: only the load is checked.
        bool loaded = false;
        Fuzz::load(make, flags, data + 1, size - 1, loaded)->release();
        return 0;
    }
    Fuzz::loadAndRoundTrip(make, flags, data + 1, size - 1);
    return 0;
}
