// The cairo graphics port: draws into an image surface of its own, with text laid out by pango
// in the pinned face DejaVu Sans (fonts-dejavu-core), and writes the image as PNG.
//
// A library of its own (quorixguicairo) so that quorixgui and the programs that do not draw
// stay free of cairo, pango and GLib.
#pragma once

#include "quorix/gui/graphics.h"

struct _cairo_surface;

namespace Quorix {

struct IImagePort : IGraphicsPort {
    QUORIX_DECLARE_IID(0x91D0E3B5, 0x47C8, 0x4A6E, 0xB2, 0x0F, 0x3C, 0x58, 0xE1, 0x96, 0x0D, 0x27)

    // The surface's size in device pixels (the logical size times the content scale factor).
    virtual int32 getPixelWidth() = 0;
    virtual int32 getPixelHeight() = 0;
    // The device pixel, not premultiplied; opaque black outside the surface.
    virtual Color getPixel(int32 x, int32 y) = 0;
    // Writes the surface to a PNG file. False with the reason (cairo's text) when it fails.
    virtual bool writePNG(const char* path, MutableCString& reason) = 0;

protected:
    ~IImagePort() = default;
};

// An image that holds its pixels as a cairo surface already (premultiplied, with the port's
// device scale): the cairo port paints it without converting a pixel, so images drawn again and
// again (cached bitmaps) cost only the copy. Its IImage pixels are made on first request.
struct ICairoSurfaceImage : IUnknown {
    QUORIX_DECLARE_IID(0x6B1F2C84, 0x93A7, 0x4E15, 0xA8, 0x2D, 0x71, 0xC0, 0x5E, 0x39, 0xB4, 0x0A)

    virtual _cairo_surface* getCairoSurface() = 0;

protected:
    ~ICairoSurfaceImage() = default;
};

}  // namespace Quorix

// A copy of what a port of CreateCairoImagePort holds now, as an image of its logical size
// (one reference, also ICairoSurfaceImage); null for any other port or when no copy can be made.
// A copy of a fully opaque port is opaque: its setPixel refuses colours that are not.
Quorix::IImage* CreateCairoSnapshot(Quorix::IImagePort* port);

// The cairo image surface a port of CreateCairoImagePort draws into, flushed, for a window to
// paint from (the port keeps it); null for any other port.
_cairo_surface* GetCairoPortSurface(Quorix::IImagePort* port);

// The text layouts a port of CreateCairoImagePort has made or laid out again so far (0 for any
// other port): a text drawn again under a transform of the same scale and rotation, and a text
// of digits and the marks of times in a font seen before, add none.
Quorix::int32 CountCairoPortLayouts(Quorix::IImagePort* port);

// A new port (one reference) over a transparent image of width × height logical pixels at the
// content scale factor (0 or less: 1). Null when a side is not in 1 .. 16384 pixels after
// scaling or the surface cannot be made.
Quorix::IImagePort* CreateCairoImagePort(Quorix::int32 width, Quorix::int32 height, float contentScaleFactor);
