// Skin and menu bar documents: any bytes are either read into an element tree no deeper than
// the limit, or refused with a reason that has a code, a message and a line. The forms of a
// skin read lay out at a few sizes with every shown child inside its parent and no two shown
// children of a row or column on each other.
#include "fuzz_support.h"
#include "quorix/gui/layout.h"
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

void checkPlaced(const LayoutNode& node) {
    if (!node.shown)
        return;
    for (size_t i = 0; i < node.children.size(); i++) {
        const LayoutNode& child = node.children[i];
        if (!child.shown || child.frame.isEmpty())
            continue;
        FUZZ_CHECK(child.frame.intersected(node.frame) == child.frame, "a shown child leaves its parent");
        if (node.flow != LayoutFlow::kAttach)
            for (size_t k = i + 1; k < node.children.size(); k++)
                FUZZ_CHECK(!node.children[k].shown || child.frame.intersected(node.children[k].frame).isEmpty(),
                           "two children of a line on each other");
        checkPlaced(child);
    }
}

void layOutForms(ISkinElement& root) {
    for (int32 i = 0; i < root.countChildren(); i++) {
        ISkinElement* form = root.getChild(i);
        const std::string tag = form->getClassName().text();
        if (tag == "Forms")
            layOutForms(*form);
        if (tag != "Form")
            continue;
        SkinLayout layout;
        Error error;
        FUZZ_CHECK(layout.load(*form, nullptr, &error), "a form read refuses its layout words");
        for (const Rect& size : {Rect(0, 0, 480, 800), Rect(0, 0, 1920, 1080), Rect(0, 0, 0, 0)}) {
            layout.setSize(size.getWidth(), size.getHeight());
            checkPlaced(layout.getRoot());
        }
    }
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
        if (tag == "Skin")
            layOutForms(*root);
    } else {
        FUZZ_CHECK(!root, "refused with a root");
        FUZZ_CHECK(error.failed(), "refused without a reason");
        FUZZ_CHECK(!error.message.isEmpty(), "refused without a message");
        FUZZ_CHECK(error.line >= 0, "a negative line");
        FUZZ_CHECK(Fuzz::toUTF8(error.file) == "fuzz.xml", "the document is not named");
    }
    return 0;
}
