// Preset packages and collections from outside (arbitrary bytes as a "preset" and as a
// "multipreset" file: the ZIP container, "metainfo.xml" and "presetparts.xml"): the meta
// information reads or is empty, a restore loads or fails with the reason, parts are asked by
// index within their count, and nothing is written or read outside the package.
#include "fuzz_support.h"

#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/storableobject.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Quorix;

namespace {

// Reads at most 1 MiB of its data member.
class Reader : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream&) const override { return true; }
    bool load(IStream& stream) override {
        char buffer[4096];
        int32 got;
        while (total < (1 << 20) && (got = stream.read(buffer, sizeof buffer)) > 0)
            total += got;
        return true;
    }
    int64 total = 0;
};

// Reads every part through the collection.
class PartReader : public Unknown, public IPresetCollectionTarget {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetCollectionTarget)
        return Unknown::queryInterface(iid, object);
    }
    bool restoreFromCollection(IPresetCollection& collection) override {
        const int32 count = collection.countParts();
        FUZZ_CHECK(count >= 0, "negative count");
        for (int32 i = 0; i < count && i < 64; ++i) {
            auto part = AutoPtr<IPreset>::adopt(collection.getPart(i));
            FUZZ_CHECK(part != nullptr, "a part within the count is missing");
            auto reader = adopt(new Reader);
            part->restore(static_cast<IStorable*>(reader.get()));
        }
        FUZZ_CHECK(collection.getPart(count) == nullptr, "a part beyond the count");
        return true;
    }
    bool storeToCollection(IPresetCollection&) override { return false; }
};

std::string& folder() {
    static std::string made = [] {
        char pattern[] = "/tmp/tessaly-fuzz-preset-XXXXXX";
        const char* path = ::mkdtemp(pattern);
        return std::string(path ? path : "/tmp");
    }();
    return made;
}

Url fileWith(const uint8_t* bytes, size_t size, const char* name) {
    const std::string path = folder() + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1 << 20))
        return 0;
    {
        auto preset = adopt(new PresetFile(fileWith(bytes, size, "Fuzz.preset"), nullptr));
        IAttributeList* meta = preset->getMetaInfo();
        FUZZ_CHECK(meta != nullptr, "no meta information");
        PresetMetaInfo::getClassKey(*meta);
        PresetMetaInfo::getDataFile(*meta);
        auto reader = adopt(new Reader);
        preset->restore(static_cast<IStorable*>(reader.get()));
    }
    {
        const Url url = fileWith(bytes, size, "Fuzz.multipreset");
        auto collection = adopt(new PresetCollection(url, nullptr));
        FUZZ_CHECK(collection->getMetaInfo() != nullptr, "no meta information");
        auto target = adopt(new PartReader);
        collection->restore(static_cast<IPresetCollectionTarget*>(target.get()));
        Url part(url);
        part.getParameterList().set(String::fromASCII("preset"), String::fromASCII("0"));
        AutoPtr<IPreset>::adopt(PresetCollectionHandler::instance().openPreset(part, nullptr));
    }
    // Nothing but the two inputs is left in the folder.
    for (const char* stray : {"/Data", "/metainfo.xml", "/presetparts.xml"})
        FUZZ_CHECK(::access((folder() + stray).c_str(), F_OK) != 0, stray);
    return 0;
}
