// Colour palettes made from a visual style: a style names an image that shows the colours as
// a grid of cells ("columns" x "rows" cells of "cellwidth" x "cellheight" pixels), and the
// palette takes the centre pixel of each cell, row by row.
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/gui/view.h"

extern "C" {

// Empties the palette and fills it from the style's image of that name. Cells that lie outside
// the image are left out. Answers the number of colours; 0 for a null palette or style, a
// style without the image, or a grid without cells.
QUORIX_GUI_API Quorix::int32 FillColorPaletteFromStyle(Quorix::IColorPalette* palette, Quorix::IVisualStyle* style,
                                                       const char* imageName);

}  // extern "C"

namespace Quorix {

// The index of the first entry equal to the colour, -1 when the palette lacks it.
inline int32 findColorIndex(IColorPalette& palette, const Color& color) {
    const int32 count = palette.countColors();
    for (int32 i = 0; i < count; i++) {
        Color entry;
        if (palette.getColorAt(entry, i) && entry == color)
            return i;
    }
    return -1;
}

// The colour that lies steps entries after current (before it for a negative count), wrapping
// around; from the first colour when current is not in the palette. False for an empty palette.
inline bool stepColor(IColorPalette& palette, Color& out, const Color& current, int32 steps) {
    const int32 count = palette.countColors();
    if (count <= 0)
        return false;
    int32 index = findColorIndex(palette, current);
    if (index < 0) {
        index = 0;
        steps = steps > 0 ? steps - 1 : steps;
    }
    index = ((index + steps) % count + count) % count;
    return palette.getColorAt(out, index);
}

}  // namespace Quorix
