// Skin and menu bar documents: any bytes are either read into an element tree no deeper than
// the limit, or refused with a reason that has a code, a message and a line.
#include "fuzz_support.h"
#include "quorix/gui/skin.h"
#include "quorix/autoptr.h"

#include <string>

using namespace Quorix;

namespace {

int32 depthOf(ISkinElement& element) {
    int32 deepest = 0;
    for (int32 i = 0; i < element.countChildren(); i++) {
        ISkinElement* child = element.getChild(i);
        FUZZ_CHECK(child != nullptr, "a counted child is missing");
        const int32 depth = depthOf(*child);
        deepest = depth > deepest ? depth : deepest;
    }
    FUZZ_CHECK(element.getLine() > 0, "an element without a line");
    for (int32 i = 0; i < element.countAttributes(); i++)
        FUZZ_CHECK(element.hasAttribute(element.getAttributeName(i)), "an attribute name that is not found");
    return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Fuzz::TestStream stream(bytes);
    ISkinElement* raw = nullptr;
    Error error;
    const tresult result = ReadSkinDocument(raw, &stream, String::fromASCII("fuzz.xml"), &error);
    auto root = adopt(raw);
    if (result == kResultOk) {
        FUZZ_CHECK(root, "read without a root");
        FUZZ_CHECK(!error.failed(), "read with an error");
        const std::string tag = root->getClassName().text();
        FUZZ_CHECK(tag == "Skin" || tag == "MenuBar", "another root: " + tag);
        FUZZ_CHECK(depthOf(*root) <= kMaxSkinDepth, "deeper than the limit");
    } else {
        FUZZ_CHECK(!root, "refused with a root");
        FUZZ_CHECK(error.failed(), "refused without a reason");
        FUZZ_CHECK(!error.message.isEmpty(), "refused without a message");
        FUZZ_CHECK(error.line >= 0, "a negative line");
        FUZZ_CHECK(Fuzz::toUTF8(error.file) == "fuzz.xml", "the document is not named");
    }
    return 0;
}
