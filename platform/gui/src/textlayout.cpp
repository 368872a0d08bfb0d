// Text layouts: lines broken at line ends and at spaces, per-character colours, hit tests.
#include "quorix/gui/textlayout.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "quorix/autoptr.h"

namespace Quorix::Gui {
namespace {

// Breaks a string into lines once, in the constructor, and answers line ranges, bounds, hit tests
// and drawing from that table. Positions across a line are measured afresh through the measurer,
// from the line's start, so selection boxes, caret positions and drawn runs agree with each other.
// One line height serves the whole layout, so a row's top is its number times that height. After
// construction just the colours change, and they play no part in breaking or measuring.
class TextLayout : public Unknown, public ITextLayout {
public:
    // The measurer must not be null, because it is used at once for the line height;
    // CreateTextLayout checks this before it constructs the layout.
    TextLayout(IGraphicsPort* measurer, const String& text, int32 width, const Font& font, float lineSpacing,
               int32 alignment)
        : measurer(share(measurer)), text(text), width(width), font(font), alignment(alignment),
          colors(size_t(std::max(0, text.length())), Color(0, 0, 0)) {
        static const String probe = String::fromASCII("fj");
        // A spacing that is NaN, infinite, zero or negative counts as 1.0. With a measured height
        // of 15 and a spacing of 1.2 a line is 18 high. The height never drops below 1, because
        // hitTest divides by it.
        const float spacing = std::isfinite(lineSpacing) && lineSpacing > 0 ? lineSpacing : 1.0f;
        lineHeight = std::max(1, int32(std::lround(float(measurer->measureString(probe, font).y) * spacing)));
        breakLines();
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void getText(String& out) override { out = text; }
    int32 getTextLength() override { return text.length(); }

    // The index is that of a character, not of a line: the answer is the range of the line that
    // holds it.
    bool getLineRange(int32& start, int32& length, int32 index) override {
        const Line* line = lineAt(index);
        if (!line)
            return false;
        start = line->start;
        length = line->length;
        return true;
    }

    // Unites one box for each line the range touches. For "ab\ncd", start 1 and length 3 give the
    // box of "b" in the first row and of "c" in the second. A range without characters of a line,
    // such as a lone line end, gives an empty rectangle.
    Rect getBounds(int32 start, int32 length) override {
        Rect bounds;
        const int32 end = start + std::max(0, length);
        for (size_t i = 0; i < lines.size(); i++) {
            const Line& line = lines[i];
            const int32 from = std::max(start, line.start);
            const int32 to = std::min(end, line.start + line.length);
            if (to <= from)
                continue;
            const int32 top = int32(i) * lineHeight;
            const Rect part(line.left + widthOf(line.start, from - line.start), top,
                            line.left + widthOf(line.start, to - line.start), top + lineHeight);
            bounds = bounds.isEmpty() ? part : bounds.united(part);
        }
        return bounds;
    }

    // Returns the character boundary nearest to the point, so the result may be the end of the
    // line. Rows above or below the text count as the first or last one. With boundaries at 0, 10,
    // 20 and 30, x = 14 has the distances 14, 4 and 6: the search stops at the third and answers
    // 1.
    int32 hitTest(const Point& point) override {
        if (lines.empty())
            return 0;
        const int32 row = std::clamp(point.y < 0 ? 0 : point.y / lineHeight, 0, int32(lines.size()) - 1);
        const Line& line = lines[size_t(row)];
        int32 best = 0;
        int32 bestDistance = std::abs(point.x - line.left);
        for (int32 k = 1; k <= line.length; k++) {
            const int32 distance = std::abs(point.x - (line.left + widthOf(line.start, k)));
            if (distance >= bestDistance)
                break;
            best = k;
            bestDistance = distance;
        }
        return line.start + best;
    }

    // The range is cut to the text: start -2 with length 5 colours the characters 0 to 2. A
    // negative length colours nothing.
    void setColor(int32 start, int32 length, const Color& color) override {
        const int32 from = std::max(0, start);
        const int32 to = std::min(text.length(), start + std::max(0, length));
        for (int32 i = from; i < to; i++)
            colors[size_t(i)] = color;
    }

    Color getColorAt(int32 index) override {
        return index >= 0 && index < text.length() ? colors[size_t(index)] : Color(0, 0, 0, 0);
    }

    const Font& getFont() override { return font; }

    void draw(IGraphicsPort& port, const Point& origin) override {
        for (size_t i = 0; i < lines.size(); i++) {
            const Line& line = lines[i];
            const int32 top = origin.y + int32(i) * lineHeight;
            int32 runStart = line.start;
            const int32 end = line.start + line.length;
            // Each pass draws the longest run of one colour. Its edges are measured from the
            // line's start, not added up run by run, so changing a colour does not shift the text
            // after it.
            while (runStart < end) {
                int32 runEnd = runStart + 1;
                while (runEnd < end && colors[size_t(runEnd)] == colors[size_t(runStart)])
                    runEnd++;
                const int32 left = origin.x + line.left + widthOf(line.start, runStart - line.start);
                const int32 right = origin.x + line.left + widthOf(line.start, runEnd - line.start);
                port.drawString(Rect(left, top, right, top + lineHeight), text.subString(runStart, runEnd - runStart),
                                font, colors[size_t(runStart)], kAlignLeft | kAlignVCenter);
                runStart = runEnd;
            }
        }
    }

private:
    // Positions count characters of the text. The space or line end at a break belongs to no line;
    // left is the offset of the line from the layout's origin.
    struct Line {
        int32 start = 0;
        int32 length = 0;
        int32 left = 0;
    };

    AutoPtr<IGraphicsPort> measurer;
    String text;
    int32 width;
    Font font;
    int32 alignment;
    int32 lineHeight = 1;
    std::vector<Color> colors;
    std::vector<Line> lines;

    int32 widthOf(int32 start, int32 length) {
        if (length <= 0)
            return 0;
        return measurer->measureString(text.subString(start, length), font).x;
    }

    // The end of a line still belongs to it. In "ab\ncd" index 2, the line end, finds the first
    // line and index 3 the second; the text's length is allowed and finds the last line.
    const Line* lineAt(int32 index) const {
        if (index < 0 || index > text.length())
            return nullptr;
        for (const Line& line : lines)
            if (index <= line.start + line.length)
                return &line;
        return lines.empty() ? nullptr : &lines.back();
    }

    void addLine(int32 start, int32 length) {
        Line line{start, length, 0};
        // A line wider than the layout gets a negative offset and sticks out equally on both
        // sides: 120 in a width of 100 starts at -10.
        if (alignment == kTextLayoutCentered && width > 0)
            line.left = (width - widthOf(start, length)) / 2;
        lines.push_back(line);
    }

    // Greedy: a line takes words while they fit; the space at a break ends the line.
    void breakLines() {
        const int32 n = text.length();
        int32 paragraph = 0;
        // The test includes n so that empty text, and text after a final line end, still gets a
        // line of length 0: "a\n" makes the lines (0, 1) and (2, 0).
        while (paragraph <= n) {
            int32 end = paragraph;
            while (end < n && text.at(end) != '\n')
                end++;
            int32 lineStart = paragraph;
            int32 lastSpace = -1;
            for (int32 i = paragraph; i < end; i++) {
                if (text.at(i) == ' ' && width > 0) {
                    // At each space the words so far are measured, and if they are too wide the
                    // line ends at the space before. With characters 10 wide and a width of 50,
                    // "aaa bbb ccc" measures 70 at index 7, so "aaa" becomes a line. Without an
                    // earlier space in the line, a long word stays whole.
                    if (widthOf(lineStart, i - lineStart) > width && lastSpace > lineStart) {
                        addLine(lineStart, lastSpace - lineStart);
                        lineStart = lastSpace + 1;
                    }
                    lastSpace = i;
                }
            }
            // No space follows the last word, so the loop has not tested it. In the same example
            // "bbb ccc" measures 70 here and is split into two lines.
            if (width > 0 && lastSpace > lineStart && widthOf(lineStart, end - lineStart) > width) {
                addLine(lineStart, lastSpace - lineStart);
                lineStart = lastSpace + 1;
            }
            addLine(lineStart, end - lineStart);
            paragraph = end + 1;
        }
    }
};

tresult TextLayout::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITextLayout)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::Gui

// Returns null without a measurer or when the object cannot be allocated. The height is ignored:
// lines below it are still laid out.
Quorix::ITextLayout* CreateTextLayout(Quorix::IGraphicsPort* measurer, const Quorix::String& text, Quorix::int32 width,
                                      Quorix::int32 /*height*/, const Quorix::Font& font, float lineSpacing,
                                      Quorix::int32 alignment) {
    if (!measurer)
        return nullptr;
    return new (std::nothrow) Quorix::Gui::TextLayout(measurer, text, width, font, lineSpacing, alignment);
}
