// PNG files decoded by libpng's simplified reading interface.
#include "imagedecoder.h"

#include "quorix/autoptr.h"

#include <png.h>

#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

IImage* failDecoding(Error* error, Error::Code code, const std::string& message) {
    if (error) {
        error->code = code;
        error->message = String::fromUTF8(message.c_str());
    }
    return nullptr;
}

}  // namespace

IImage* decodePngImage(IStream* stream, Error* error) {
    if (error)
        error->code = Error::kNone;
    if (!stream)
        return failDecoding(error, Error::kCannotOpen, "The image file cannot be opened");

    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    for (;;) {
        const int32 count = stream->read(chunk, int32(sizeof chunk));
        if (count <= 0)
            break;
        if (int64(bytes.size()) + count > kMaxImageFileSize)
            return failDecoding(error, Error::kTooLarge, "The image file is larger than the reader takes");
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    if (bytes.empty())
        return failDecoding(error, Error::kTruncated, "The image file is empty");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return failDecoding(error, Error::kMalformed, std::string("Not a PNG image: ") + image.message);
    if (image.width == 0 || image.height == 0 || int64(image.width) * int64(image.height) > kMaxDecodedPixels) {
        png_image_free(&image);
        return failDecoding(error, Error::kTooLarge, "The PNG image is larger than the reader takes");
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string message = std::string("The PNG image cannot be decoded: ") + image.message;
        png_image_free(&image);
        return failDecoding(error, Error::kMalformed, message);
    }

    const int32 width = int32(image.width);
    const int32 height = int32(image.height);
    auto result = adopt(CreateImage(width, height));
    if (!result || result->getWidth() != width)
        return failDecoding(error, Error::kTooLarge, "No memory for the image");
    const unsigned char* pixel = pixels.data();
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++, pixel += 4)
            result->setPixel(x, y, Color(pixel[0], pixel[1], pixel[2], pixel[3]));
    return result.detach();
}

}  // namespace Quorix::Gui
