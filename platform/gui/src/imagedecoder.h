// Decoding image files into images of the library.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix::Gui {

// The largest image decoded, in pixels (both sides together).
constexpr int64 kMaxDecodedPixels = int64(1) << 24;
// The most bytes read from a stream for one image.
constexpr int32 kMaxImageFileSize = 64 << 20;

// The PNG image read from the stream's current position (one reference), or null with the
// reason in error (may be null).
IImage* decodePngImage(IStream* stream, Error* error);
// Writes the image as PNG to the stream; false with the reason in error (may be null).
bool encodePngImage(IImage* image, IStream* stream, Error* error);

}  // namespace Quorix::Gui
