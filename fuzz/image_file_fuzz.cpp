// Reads arbitrary bytes as the PNG image of an image file (a package's icon). An image read has
// a positive size and one pixel per place; bytes that are no image leave no image behind, and
// whatever was read can be written again.
#include "quorix/browser/volumeinfo.h"
#include "quorix/memorystream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Quorix::MemoryStream stream(data, Quorix::int32(size));
    auto file = Quorix::adopt(new Quorix::ImageFile);
    const bool read = file->load(stream);
    Quorix::IImage* image = file->getImage();
    if (read != (image != nullptr))
        std::abort();
    if (!image)
        return 0;
    if (image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getPixels())
        std::abort();
    Quorix::MemoryStream written;
    if (!file->save(written))
        std::abort();
    return 0;
}
