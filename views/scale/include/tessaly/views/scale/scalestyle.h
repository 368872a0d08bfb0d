// ScaleStyle: how a scale with ticks and labels looks as a visual style gives it (colours,
// label offsets, padding, font, a highlight image for the zero tick), and the drawing of one kind
// of tick lines. The labels are drawn by the record's user; drawTicks draws lines only.
//
//     ScaleStyle st;
//     st.setTickSource(&model->getCurve());
//     st.load(view->getVisualStyle());
//     st.drawTicks(port, rect, ScaleStyle::kVerticalTicks, 2, 1.0f);
#pragma once

#include "quorix/gui/view.h"
#include "tessaly/views/scale/scaleticks.h"

namespace Tessaly {

// The process-wide default font: the fallback of a style's "textfont".
const Font& getDefaultFont();

struct ScaleStyle {
    // Orientation words of drawTicks (bit 1 set: vertical).
    static constexpr uint32 kHorizontalTicks = 1;
    static constexpr uint32 kVerticalTicks = 2;

    struct Padding {
        int32 left = 0, top = 0, right = 0, bottom = 0;
    };

    double positionFactor = 1.0;  // -1 mirrors the scale
    Color tickColor{211, 211, 211, 255};
    Color textColor{211, 211, 211, 255};
    Color hiliteTickColor{211, 211, 211, 255};
    Color hiliteTextColor{211, 211, 211, 255};
    int32 textVOffset = 0;
    int32 textHOffset = 0;
    Padding padding;
    bool reducedText = false;
    Font font = getDefaultFont();
    AutoPtr<IMeterScaleTicks> tickSource;
    AutoPtr<IImage> hiliteTickImage;

    void setTickSource(IMeterScaleTicks* source) { tickSource = share(source); }
    // Reads the settings of a style (null: nothing changes).
    void load(IVisualStyle* style);
    // The tick lines of one kind into rect; false (nothing drawn) when the kind has no ticks or
    // they would lie 5 pixels apart or closer. Of two ticks closer than 6 pixels the one with
    // the higher index is drawn.
    bool drawTicks(IGraphicsPort& port, const Rect& rect, StyleFlags orientation, int32 kind, float lineWidth) const;
    // Kinds 1, 2, 3 with lineWidth 1 until one draws; when kind 1 drew, kind 2 again 2 wide.
    void drawTickLines(IGraphicsPort& port, const Rect& rect, uint32 orientation) const;
};

}  // namespace Tessaly
