// PNG files decoded and encoded by libpng's simplified interfaces.
#include "imagedecoder.h"

#include "quorix/autoptr.h"

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

// Returns null so that a caller can report the error and leave in one statement. The caller may
// pass no error object.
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
    // The stream is read in pieces until a read returns zero or less, so its length need not be
    // known beforehand.
    for (;;) {
        const int32 count = stream->read(chunk, int32(sizeof chunk));
        if (count <= 0)
            break;
        // Checked before the piece is added, so the buffer never grows past the limit.
        if (int64(bytes.size()) + count > kMaxImageFileSize)
            return failDecoding(error, Error::kTooLarge, "The image file is larger than the reader takes");
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    if (bytes.empty())
        return failDecoding(error, Error::kTruncated, "The image file is empty");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads just the header, so the size can be checked before any memory for pixels is taken.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return failDecoding(error, Error::kMalformed, std::string("Not a PNG image: ") + image.message);
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the
    // limit.
    if (image.width == 0 || image.height == 0 || int64(image.width) * int64(image.height) > kMaxDecodedPixels) {
        // Leaving before png_image_finish_read means the decoder's state has to be released here.
        png_image_free(&image);
        return failDecoding(error, Error::kTooLarge, "The PNG image is larger than the reader takes");
    }
    // Makes libpng convert whatever colour type the file has to four bytes per pixel, which the
    // copy loop relies on.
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
    // The rows are packed without gaps, so one pointer runs through them all. In an image 10 wide,
    // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++, pixel += 4)
            result->setPixel(x, y, Color(pixel[0], pixel[1], pixel[2], pixel[3]));
    // Hands the reference over to the caller, who must release it.
    return result.detach();
}

bool encodePngImage(IImage* image, IStream* stream, Error* error) {
    auto fail = [error](Error::Code code, const char* message) {
        if (error) {
            error->code = code;
            error->message = String::fromUTF8(message);
        }
        return false;
    };
    if (error)
        error->code = Error::kNone;
    if (!stream)
        return fail(Error::kCannotOpen, "The image file cannot be opened");
    const int32 width = image ? image->getWidth() : 0;
    const int32 height = image ? image->getHeight() : 0;
    const Color* colors = image ? image->getPixels() : nullptr;
    // A null image ends here as well, since it leaves colors null.
    if (!colors || width <= 0 || height <= 0)
        return fail(Error::kMalformed, "An empty image has no PNG form");
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
        pixels[i * 4] = colors[i].getRed();
        pixels[i * 4 + 1] = colors[i].getGreen();
        pixels[i * 4 + 2] = colors[i].getBlue();
        pixels[i * 4 + 3] = colors[i].getAlpha();
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer, libpng only works out the size; the second call does the writing.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return fail(Error::kMalformed, "The image cannot be encoded as PNG");
    std::vector<unsigned char> bytes(size);
    // Takes size as the room in the buffer and sets it to the bytes written, which is the count
    // the loop below uses.
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        return fail(Error::kMalformed, "The image cannot be encoded as PNG");
    for (size_t written = 0; written < size;) {
        // The stream takes a 32-bit count, so the data goes out in pieces of at most 1 MiB: 2.5
        // MiB takes three writes. A short write counts as a failure.
        const int32 chunk = int32(std::min<size_t>(size - written, 1 << 20));
        if (stream->write(bytes.data() + written, chunk) != chunk)
            return fail(Error::kCannotWrite, "The PNG file cannot be written");
        written += size_t(chunk);
    }
    return true;
}

}  // namespace Quorix::Gui
