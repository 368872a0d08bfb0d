/*
 * Samples a grid of swatches out of a style's image into a palette: the style supplies the image
 * and the grid's layout, and the pixel at the middle of each cell becomes one colour, row by row.
 */
#include "quorix/gui/colorpalette.h"

using namespace Quorix;

int32 FillColorPaletteFromStyle(IColorPalette* palette, IVisualStyle* style, const char* imageName) {
    if (!palette)
        return 0;
    // Emptied before the style and image are looked at, so a failure leaves an empty palette and
    // returns 0 instead of keeping the old colours.
    palette->removeAll();
    IImage* image = style && imageName ? style->getImage(imageName) : nullptr;
    const Color* pixels = image ? image->getPixels() : nullptr;
    if (!pixels)
        return 0;
    const int32 width = image->getWidth();
    const int32 height = image->getHeight();
    const int32 columns = int32(style->getMetric("columns", 0.f));
    const int32 rows = int32(style->getMetric("rows", 0.f));
    const int32 cellWidth = int32(style->getMetric("cellwidth", 0.f));
    const int32 cellHeight = int32(style->getMetric("cellheight", 0.f));
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0 || columns > width || rows > height)
        return 0;
    int32 added = 0;
    for (int32 row = 0; row < rows; row++)
        for (int32 column = 0; column < columns; column++) {
            // With cells 16 wide, column 2 is sampled at 2 * 16 + 8 = 40. The 64-bit product keeps
            // a huge cell size from overflowing; cells whose middle lies outside the image are
            // skipped and not counted.
            const int64 x = int64(column) * cellWidth + cellWidth / 2;
            const int64 y = int64(row) * cellHeight + cellHeight / 2;
            if (x >= width || y >= height)
                continue;
            palette->addColor(pixels[y * width + x]);
            added++;
        }
    return added;
}
