// The cairo graphics port: draws into an image surface of its own, with text laid out by pango
// in the pinned face DejaVu Sans (fonts-dejavu-core), and writes the image as PNG.
//
// A library of its own (quorixguicairo) so that quorixgui and the programs that do not draw
// stay free of cairo, pango and GLib.
#pragma once

#include "quorix/gui/graphics.h"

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

}  // namespace Quorix

// The cairo image surface a port of CreateCairoImagePort draws into, flushed, for a window to
// paint from (the port keeps it); null for any other port.
struct _cairo_surface;
_cairo_surface* GetCairoPortSurface(Quorix::IImagePort* port);

// A new port (one reference) over a transparent image of width × height logical pixels at the
// content scale factor (0 or less: 1). Null when a side is not in 1 .. 16384 pixels after
// scaling or the surface cannot be made.
Quorix::IImagePort* CreateCairoImagePort(Quorix::int32 width, Quorix::int32 height, float contentScaleFactor);
