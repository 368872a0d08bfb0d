// Loads an XML node tree from arbitrary bytes. A failed load keeps the tree's root and tells
// why; a loaded tree saves, and its document loads again; without texts the second save is
// the same document as the first.
//
// Input: byte 0 bit 0 reads and writes element texts, then the document.
#include "fuzz_support.h"

#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/storage/xmltree.h"

using namespace Quorix;

namespace {

std::string saveTree(const XmlTree& tree) {
    MemoryStream stream;
    FUZZ_CHECK(tree.save(static_cast<IStream&>(stream)), "a loaded tree saves");
    return Test::bytesOf(stream);
}

bool loadTree(XmlTree& tree, const void* data, size_t size) {
    MemoryStream stream(data, int32(size));
    return tree.load(static_cast<IStream&>(stream));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20))
        return 0;
    const bool withText = (data[0] & 1) != 0;
    auto tree = adopt(new XmlTree);
    tree->setWithText(withText);
    XmlNode* before = tree->getRoot();
    if (!loadTree(*tree, data + 1, size - 1)) {
        FUZZ_CHECK(tree->getRoot() == before, "a failed load keeps the root");
        FUZZ_CHECK(!tree->getErrorMessage().isEmpty(), "a failed load tells why");
        return 0;
    }
    const std::string first = saveTree(*tree);
    auto again = adopt(new XmlTree);
    again->setWithText(withText);
    FUZZ_CHECK(loadTree(*again, first.data(), first.size()), first);
    if (!withText)
        FUZZ_CHECK(saveTree(*again) == first, first);
    return 0;
}
