// Reads arbitrary bytes as a JSON list of storage items and of collaborators (the web form), and
// as the XML document of a storage list (the archive form): no reader crashes, and a list saved
// to its document (texts with control characters are refused by the writer) reads back to the
// same document.
#include "tessaly/webservice/results.h"
#include "quorix/memorystream.h"

#include <cstdlib>
#include <string>

using namespace Tessaly;

namespace {

// The document of the list; false when the writer refuses it (texts with control characters
// cannot be written as XML).
bool savedList(const ResultList& list, std::string& out) {
    MemoryStream stream;
    if (!list.save(static_cast<IStream&>(stream)))
        return false;
    out.assign(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
    return true;
}

template <class List>
void roundTrip(const List& list) {
    std::string first;
    if (!savedList(list, first))
        return;
    std::string second;
    auto again = adopt(new List);
    MemoryStream stream(first.data(), int32(first.size()));
    if (!again->load(static_cast<IStream&>(stream)) || again->count() != list.count() || !savedList(*again, second) ||
        second != first)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    {
        auto list = adopt(new StorageList);
        MemoryStream input(data, int32(size));
        if (list->readFromJson(input))
            roundTrip(*list);
        else if (list->count() != 0)
            std::abort();  // a refused document adds nothing
    }
    {
        auto list = adopt(new CollaboratorList);
        MemoryStream input(data, int32(size));
        if (list->readFromJson(input))
            roundTrip(*list);
    }
    {
        auto list = adopt(new StorageList);
        MemoryStream input(data, int32(size));
        if (list->load(static_cast<IStream&>(input)))
            roundTrip(*list);
    }
    return 0;
}
