// Component model reader: any bytes are read without harm, and includes never open a file
// outside the folder the model is read from. Every lookup on what was read ends (cycles of
// inherits included).
#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "quorix/model/componentmodel.h"

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Opens files only after checking that they lie inside the fixture folder.
class FolderDocument : public ComponentModelDocument {
public:
    explicit FolderDocument(const Url& folder) : folder(folder) {}

protected:
    IStream* openStream(const Url& url) override {
        FUZZ_CHECK(folder.contains(url) && url.getProtocol() == folder.getProtocol(), "opened outside the folder");
        return ComponentModelDocument::openStream(url);
    }

private:
    Url folder;
};

void walk(ComponentModel& model, ComponentModelElement& element) {
    for (int32 i = 0; i < element.countChildren(); i++) {
        ComponentModelElement& child = *element.getChild(i);
        FUZZ_CHECK(child.getParent() == &element, "parent");
        if (auto* param = dynamic_cast<ParamElement*>(&child)) {
            RangeDescription range;
            param->getRange(range);
            static_cast<void>(param->getTag());
        }
        if (auto* tmpl = dynamic_cast<TemplateElement*>(&child)) {
            std::vector<TemplateElement*> chain;
            model.collectTemplateChain(chain, tmpl->getID());
            std::vector<ParamElement*> params;
            model.collectComponentParams(params, *tmpl);
        }
        if (auto* list = dynamic_cast<ParamListElement*>(&child)) {
            std::vector<ParamElement*> params;
            model.collectParamListParams(params, list->getID());
        }
        walk(model, child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Url folder = [] {
        Url location;
        location.fromPosixPath(TESSALY_DATA_DIR "/model", IUrl::kFolder);
        return location;
    }();
    auto document = adopt(new FolderDocument(folder));
    MemoryStream stream(data, int32(size));
    document->load(stream, folder);
    walk(document->getModel(), document->getModel());
    return 0;
}
