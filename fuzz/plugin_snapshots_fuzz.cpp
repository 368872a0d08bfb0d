// A plug-in snapshot's files as another program may have left them: the bytes as the vendor
// folder's "snapshots.json" read through the JSON archive, and as the default picture that
// getSnapshot loads: it answers a picture of a size the reader takes, or none and does not try
// again.
#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "quorix/presets/pluginfo/pluginpresentation.h"
#include "quorix/presets/pluginfo/pluginsnapshots.h"
#include "quorix/storage/jsonarchive.h"

#include <fstream>

using namespace Quorix;

namespace {

std::string snapshotsFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessaly-fuzz-snapshots-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("TESSALY_CONTENT_DIR", snapshotsFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        auto stream = adopt(new MemoryStream(data, int32(size)));
        JsonArchive archive(stream.get());
        Attributes index;
        archive.load(CString(), index, AllowedClasses());
    }

    const UID cid(0xF0220000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    auto snapshots = adopt(new PlugInSnapshots);
    auto picture = adopt(CreateImage(8, 8));
    FUZZ_CHECK(snapshots->setSnapshot(cid, picture.get()), "a picture could not be stored");
    String base;
    cid.toString(base);
    const std::string file = snapshotsFolder() + "/Snapshots/(Unknown Vendor)/" + Fuzz::toUTF8(base) + ".png";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << std::string(reinterpret_cast<const char*>(data), size);
    IImage* loaded = snapshots->getSnapshot(cid);
    if (loaded)
        FUZZ_CHECK(loaded->getWidth() > 0 && loaded->getHeight() > 0 && loaded->getPixels(), "an empty picture");
    else
        FUZZ_CHECK(snapshots->getSnapshot(cid) == nullptr, "a failed picture was tried again");
    return 0;
}
