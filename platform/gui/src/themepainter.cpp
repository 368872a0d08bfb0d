// The plain theme painter and the text helpers of the item views.
#include "quorix/gui/themepainter.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"

#include <algorithm>

namespace Quorix::Gui {
namespace {

// Draws check boxes and images for themes that bring no painter of their own, and measures and
// shortens text for the views. GetThemePainter chooses between the theme's painter and one shared
// plain painter, which holds no state. TruncateText takes its widths from MeasureText, so with the
// same port and font a shortened text is judged by the same measure as any other.
constexpr int32 kPlainCheckBoxSize = 12;
constexpr Color kCheckBoxFill{0xFF, 0xFF, 0xFF};
constexpr Color kCheckBoxFrame{0x40, 0x40, 0x40};
constexpr Color kCheckBoxMark{0x20, 0x20, 0x20};
constexpr uint8 kDisabledAlpha = 0x66;

// The colour with its alpha scaled for a disabled part.
Color dimmed(Color color) {
    // Multiplies before dividing, in int, so nothing is lost or overflows: alpha 0xFF becomes 0x66
    // and 0x80 becomes 128 * 102 / 255 = 51.
    return Color(color.getRed(), color.getGreen(), color.getBlue(), uint8(color.getAlpha() * kDisabledAlpha / 0xFF));
}

class PlainThemePainter : public System::StaticService<IThemePainter> {
public:
    int32 getThemeMetric(int32 metric) override { return metric == kCheckBoxSize ? kPlainCheckBoxSize : 0; }

    void drawImage(IGraphicsPort& port, IImage* image, const Rect& rect, float opacity, int32 /*imageStyle*/) override {
        if (!image)
            return;
        int32 width = image->getWidth();
        int32 height = image->getHeight();
        Rect source(0, 0, width, height);
        // Written as a negation so that a NaN opacity also takes the direct path and draws the
        // image unfaded.
        if (!(opacity < 1.0f)) {
            port.drawImage(image, source, rect);
            return;
        }
        // A faded copy: every pixel's alpha scaled by the opacity.
        const Color* pixels = image->getPixels();
        auto faded = adopt(CreateImage(width, height));
        if (!faded || !pixels)
            return;
        // The clamp keeps the scaled alpha within a uint8; a negative opacity gives a fully
        // transparent copy. Fractions are dropped: 255 at 0.5 becomes 127.
        float scale = std::clamp(opacity, 0.0f, 1.0f);
        for (int32 y = 0; y < height; y++)
            for (int32 x = 0; x < width; x++) {
                Color c = pixels[size_t(y) * size_t(width) + size_t(x)];
                faded->setPixel(x, y, Color(c.getRed(), c.getGreen(), c.getBlue(), uint8(c.getAlpha() * scale)));
            }
        port.drawImage(faded.get(), source, rect);
    }

    void drawPart(IGraphicsPort& port, int32 part, int32 state, const Rect& rect) override {
        if (part != kCheckBoxChecked && part != kCheckBoxUnchecked)
            return;
        bool disabled = state == kStateDisabled;
        port.fillRect(rect, disabled ? dimmed(kCheckBoxFill) : kCheckBoxFill);
        port.drawRect(rect, Pen{disabled ? dimmed(kCheckBoxFrame) : kCheckBoxFrame, 1.0f});
        if (part == kCheckBoxChecked) {
            // A mark inset by a quarter of the side.
            int32 inset = rect.getWidth() / 4;
            // The inset comes from the width alone, for both directions: a box of 12 by 12 has an
            // inset of 3 and a mark of 6 by 6.
            Rect mark(rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset);
            port.fillRect(mark, disabled ? dimmed(kCheckBoxMark) : kCheckBoxMark);
        }
    }
};

PlainThemePainter& plainPainter() {
    static auto* painter = new PlainThemePainter;  // lives as long as the process
    return *painter;
}

int32 measureWidth(const String& text, const Font& font, IGraphicsPort* port) {
    Rect extent;
    MeasureText(extent, text, font, port);
    return extent.getWidth();
}

}  // namespace
}  // namespace Quorix::Gui

using namespace Quorix;

// A theme's own painter goes first; otherwise the shared plain one is returned, so callers need no
// null check.
IThemePainter* GetThemePainter(IUnknown* theme) {
    if (auto painter = queryBorrowed<IThemePainter>(theme))
        return painter.get();
    return &Gui::plainPainter();
}

void MeasureText(Rect& extent, const String& text, const Font& font, IGraphicsPort* port) {
    Point size;
    // Without a port the size is worked out from the character count and the font size alone, as
    // if all characters had the same width.
    if (port)
        size = port->measureString(text, font);
    else
        size = {text.length() * recordingCharacterWidth(font.size), recordingLineHeight(font.size)};
    extent = Rect(0, 0, size.x, size.y);
}

// Shortens the text in place. Text that fits is left as it is, and if even the dots are too wide
// it becomes empty. Modes other than none, start and middle cut the end.
void TruncateText(String& text, int32 width, const Font& font, int32 mode, IGraphicsPort* port) {
    if (mode == kTruncateNone)
        return;
    int32 fullWidth = Gui::measureWidth(text, font, port);
    if (fullWidth <= width)
        return;
    String dots = String::fromASCII("...");
    int32 dotsWidth = Gui::measureWidth(dots, font, port);
    if (dotsWidth > width) {
        text.empty();
        return;
    }
    int32 length = text.length();
    auto cut = [&](int32 keep) {
        String result;
        if (mode == kTruncateStart) {
            result = dots;
            result.append(text.subString(length - keep, keep));
        } else if (mode == kTruncateMiddle) {
            // The head gets the odd character: keeping 5 of "abcdefghij" gives a head of 3 and a
            // tail of 2, "abc...ij".
            int32 head = (keep + 1) / 2;
            result = text.subString(0, head);
            result.append(dots);
            result.append(text.subString(length - (keep - head), keep - head));
        } else {
            result = text.subString(0, keep);
            result.append(dots);
        }
        return result;
    };
    auto fits = [&](int32 keep) { return Gui::measureWidth(cut(keep), font, port) <= width; };
    // The longest cut that fits: first guessed from the average width of a character, then
    // stepped from the guess (a few steps for the texts of one font).
    int32 keep = int32(int64(length) * (width - dotsWidth) / fullWidth);
    // At least one character must go, as the whole text is known not to fit. With 20 characters, a
    // full width of 200, a width of 100 and dots of 30, the guess is 20 * 70 / 200 = 7.
    keep = std::clamp(keep, 0, length - 1);
    if (fits(keep)) {
        while (keep + 1 < length && fits(keep + 1))
            keep++;
    } else {
        // Stops when one character fewer would fit, and the line after the loop takes that one
        // away: if 7 and 6 fail and 5 fits, the loop ends at 6 and the result is 5. Zero is always
        // possible, because the dots alone were found to fit.
        while (keep > 0 && !fits(keep - 1))
            keep--;
        keep = keep > 0 ? keep - 1 : 0;
    }
    text = cut(keep);
}
