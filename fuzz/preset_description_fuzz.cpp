// A preset's description as the preset index hands it back (arbitrary bytes as the record's data):
// it loads or leaves the preset as it was, and the meta information it brings places the preset
// only inside its location: the sub-folder is taken only when all its names are plain, and the
// class folders are one folder each, below the location.
#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"

using namespace Quorix;

namespace {

class Record : public Unknown, public IPresetInfo {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    auto record = adopt(new Record);
    record->data = adopt(new MemoryStream(bytes, int32(size)));
    auto preset = adopt(new PresetFile(Url(String::fromASCII("file:///nowhere/Old.preset")), nullptr));
    const bool loaded = preset->loadDescription(*record);
    FUZZ_CHECK(Fuzz::unitsOf(preset->getName()) == (loaded ? u"Indexed" : u"Old"), "name");
    IAttributeList* meta = preset->getMetaInfo();
    FUZZ_CHECK(meta != nullptr, "no meta information");

    const Url base(String::fromASCII("file:///base/"), IUrl::kFolder);
    Url placed(base);
    if (appendPresetSubFolder(placed, *meta) && !placed.isEqualUrl(base, true))
        FUZZ_CHECK(base.contains(placed), std::string(MutableCString(placed.getPath(), Encoding::kUTF8).text()));
    FUZZ_CHECK(appendPresetSubFolder(placed, *meta) || placed.isEqualUrl(base, true) || base.contains(placed),
               "a refused sub-folder changed the url");
    Url classFolder(base);
    PresetClassFolders::append(classFolder, meta);
    FUZZ_CHECK(base.contains(classFolder), std::string(MutableCString(classFolder.getPath(), Encoding::kUTF8).text()));
    PresetMetaInfo::getClassKey(*meta);
    return 0;
}
