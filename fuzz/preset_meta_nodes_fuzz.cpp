// Preset meta information (a preset's description as the index hands it back, arbitrary bytes)
// into preset nodes and the preset pane: the preset lands only in folders whose names are usable
// single segments, never outside its container or the favourites; the pane shows the meta
// information's texts, each toggle on exactly when its text is there.
#include "fuzz_support.h"

#include "quorix/browser/presetnode.h"
#include "quorix/browser/presetpane.h"
#include "quorix/memorystream.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"

using namespace Quorix;

namespace {

class IndexRecord : public Unknown, public IPresetInfo {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetInfo)
        return Unknown::queryInterface(iid, object);
    }
    const String& getTitle() override { return title; }
    IStream* getData() override { return data.get(); }

    String title = String::fromASCII("Indexed");
    AutoPtr<MemoryStream> data;
};

// Every folder from node up to top is a usable segment; false when the chain leaves top.
bool placedInside(BrowserNode* node, FolderNode* top) {
    for (FolderNode* folder = node->getParent(); folder; folder = folder->getParent()) {
        if (folder == top)
            return true;
        if (!SortFolderNode::isValidSegment(folder->title))
            return false;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    auto record = adopt(new IndexRecord);
    record->data = adopt(new MemoryStream(bytes, int32(size)));
    auto preset = adopt(new PresetFile(Url(String::fromASCII("file:///nowhere/Old.preset")), nullptr));
    preset->loadDescription(*record);
    IAttributeList* meta = preset->getMetaInfo();
    FUZZ_CHECK(meta != nullptr, "no meta information");

    // Into a container by its sub folder.
    auto container = adopt(new PresetContainerNode(meta, String::fromASCII("Presets")));
    auto* node = new PresetNode(preset->asPreset());
    node->retain();
    AutoPtr<PresetNode> placed = adopt(node);
    container->placeNode(node);
    FUZZ_CHECK(placedInside(node, container.get()), "a folder of the sub folder is no usable segment");
    String sortPath;
    FUZZ_CHECK(PresetNodeSorter().getSortPath(sortPath, node), "a preset node is sorted");
    FUZZ_CHECK(makeSortPath(sortPath).isIdentical(sortPath), "the sort path is not checked");

    // The same text as a favourite folder.
    auto favorites = adopt(new PresetFavoritesNode(meta));
    FolderNode* folder = favorites->findOrCreateFolders(PresetMetaInfo::getSubFolder(*meta));
    auto* inFavorites = new PresetNode(preset->asPreset());
    folder->addChild(inFavorites);
    FUZZ_CHECK(folder == favorites.get() || placedInside(inFavorites, favorites.get()), "a favourite folder left");

    // The pane.
    auto pane = adopt(new PresetFileInfo);
    pane->setPreset(preset->asPreset());
    const struct {
        int32 text;
        int32 toggle;
        const CString& key;
    } rows[] = {
        {PresetFileInfo::kDescription, PresetFileInfo::kHasDescription, PresetMetaInfo::kDocumentDescription},
        {PresetFileInfo::kTypeDescription, PresetFileInfo::kHasTypeDescription, PresetMetaInfo::kPresetTypeDescription},
        {PresetFileInfo::kClassName, PresetFileInfo::kHasClassName, PresetMetaInfo::kClassName},
        {PresetFileInfo::kCreator, PresetFileInfo::kHasCreator, PresetMetaInfo::kDocumentCreator},
    };
    for (const auto& row : rows) {
        const String expected = PresetMetaInfo::getText(*meta, row.key);
        FUZZ_CHECK(pane->getText(row.text).isIdentical(expected), "a text of the pane");
        Variant on;
        pane->getParameters().getParameterByTag(row.toggle)->getValue(on);
        FUZZ_CHECK((on.asInt() != 0) == !expected.isEmpty(), "a toggle of the pane");
    }
    return 0;
}
