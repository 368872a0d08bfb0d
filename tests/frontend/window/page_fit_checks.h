// What a page must show at every window size, checked on the recording port: controls inside
// the window and none over another, touch targets of 44 x 44 pixels or more, every text fitting
// its place or ending in "…", and every text under 18 pixels standing out from what it is drawn
// on by a contrast of 4.5:1 or more.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quorix/gui/graphics.h"
#include "tessaly/window/pageviews.h"

namespace Quorix::Test {

struct FitSize {
    int32 width, height;
};
inline constexpr FitSize kFitSizes[] = {{480, 800}, {800, 600}, {1024, 640}, {1280, 800}, {1920, 1080}, {2560, 1440}};

inline std::string fitDescribe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.getWidth()) + "x" +
           std::to_string(r.getHeight());
}

inline double fitLuminance(const Color& color) {
    auto channel = [](uint32 value) {
        const double c = double(value & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.argb >> 16) + 0.7152 * channel(color.argb >> 8) + 0.0722 * channel(color.argb);
}

inline double fitContrast(const Color& a, const Color& b) {
    const double la = fitLuminance(a), lb = fitLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An opaque fill of a drawn page, where the page put it.
struct FitFill {
    Rect rect;
    Color color;
};

// The texts of the drawn page (with what lies over it): each fits or ends in "…", lies inside
// the page, and one under 18 pixels stands out from the last opaque fill under its middle.
// Texts drawn turned (the names along the keys) are measured along their own line and seen on
// their key; a text that a view's clip hides wholly is not seen. Answers the opaque fills in
// the order drawn. Texts drawn over one of scrolled (a view that scrolls its own text, laid
// out by the window's text measure, past its edges) are left to that view.
inline std::vector<FitFill> expectReadableTexts(PageContent& content, const Rect& page,
                                                const std::vector<Rect>& scrolled = {}) {
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    using Fill = FitFill;
    std::vector<Fill> fills;
    // The port's transform as the calls build it: a rectangle drawn turned is placed where its
    // corners land.
    struct State {
        Transform transform;
        Rect clip;
    };
    Transform transform;
    Rect clip = page;  // what the views' clips leave of the page: a text beyond it is not seen
    std::vector<State> saved;
    auto place = [&transform](const GraphicsCall& call, Rect rect) {
        if (transform.isTranslation()) {
            rect.offset(call.origin.x, call.origin.y);
            return rect;
        }
        const float xs[] = {float(rect.left), float(rect.right)};
        const float ys[] = {float(rect.top), float(rect.bottom)};
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (float x : xs)
            for (float y : ys) {
                const float px = transform.a * x + transform.c * y + transform.tx;
                const float py = transform.b * x + transform.d * y + transform.ty;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
        return Rect(int32(std::lround(left)), int32(std::lround(top)), int32(std::lround(right)), int32(std::lround(bottom)));
    };
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        if (call.kind == GraphicsCall::kSaveState)
            saved.push_back({transform, clip});
        if (call.kind == GraphicsCall::kRestoreState && !saved.empty()) {
            transform = saved.back().transform;
            clip = saved.back().clip;
            saved.pop_back();
        }
        if (call.kind == GraphicsCall::kAddTransform)
            transform = transform * call.transform;
        Rect rect = place(call, call.rect);
        if (call.kind == GraphicsCall::kAddClip)
            clip = Rect(clip).intersected(rect);
        if ((call.kind == GraphicsCall::kFillRect || call.kind == GraphicsCall::kFillRoundRect) &&
            (call.color.argb >> 24) == 0xFF)
            fills.push_back({rect, call.color});
        if (call.kind != GraphicsCall::kDrawString || call.text.isEmpty())
            continue;
        if (Rect(rect).intersected(clip).isEmpty())
            continue;  // clipped away
        if (std::any_of(scrolled.begin(), scrolled.end(), [&](const Rect& r) { return !Rect(r).intersected(rect).isEmpty(); }))
            continue;
        const std::string text = MutableCString(call.text, Encoding::kUTF8).text();
        SCOPED_TRACE("\"" + text + "\" at " + fitDescribe(rect));
        const int32 width = port->measureString(call.text, call.font).x;
        // The glyphs' own extent along the line, as the alignment puts them.
        Rect glyphs = call.rect;
        if ((call.alignment & kAlignHCenter) != 0)
            glyphs.left += (call.rect.getWidth() - width) / 2;
        else if ((call.alignment & kAlignRight) != 0)
            glyphs.left = call.rect.right - width;
        glyphs.right = glyphs.left + width;
        if (width <= call.rect.getWidth())
            rect = place(call, glyphs);
        const bool cut = text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE2\x80\xA6") == 0;
        EXPECT_TRUE(width <= call.rect.getWidth() || cut) << "the text is " << width << " pixels wide";
        EXPECT_EQ(rect.intersected(page), rect) << "outside the window";
        EXPECT_EQ(rect.intersected(clip), rect) << "cut by its view's edge " << fitDescribe(clip);
        if (call.font.size >= 18.f)
            continue;
        const Point middle{rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
        const Fill* under = nullptr;
        for (const Fill& fill : fills)
            if (fill.rect.pointInside(middle))
                under = &fill;
        if (!under) {
            ADD_FAILURE() << "drawn on nothing";
            continue;
        }
        EXPECT_GE(fitContrast(call.color, under->color), 4.5)
            << std::hex << call.color.argb << " on " << under->color.argb << std::dec;
    }
    return fills;
}

// The page's controls by name with their places (empty: not shown).
inline std::vector<std::pair<std::string, Rect>> fitControlsOf(const PageContent& content) {
    std::vector<std::pair<std::string, Rect>> parts;
    for (const std::string& name : content.getControlNames())
        parts.emplace_back(name, content.findControl(name));
    return parts;
}

// Named parts (empty: not shown) inside the page, none covering another in part; a container
// (a bar under its buttons) holds its parts whole.
inline void expectTidyParts(const std::vector<std::pair<std::string, Rect>>& parts, const Rect& page,
                            const std::set<std::string>& containers) {
    for (size_t i = 0; i < parts.size(); i++) {
        const auto& [name, a] = parts[i];
        SCOPED_TRACE(name + " " + fitDescribe(a));
        if (a.isEmpty())
            continue;
        EXPECT_EQ(a.intersected(page), a) << "outside the window";
        for (size_t k = i + 1; k < parts.size(); k++) {
            const auto& [other, b] = parts[k];
            if (b.isEmpty())
                continue;
            const bool contained = (containers.count(name) && a.intersected(b) == b) ||
                                   (containers.count(other) && b.intersected(a) == a);
            if (!contained)
                EXPECT_TRUE(a.intersected(b).isEmpty()) << "covers " << other << " " << fitDescribe(b);
        }
    }
}

inline void expectTouchSized(const Rect& target, const std::string& what) {
    EXPECT_GE(target.getWidth(), 44) << what << " " << fitDescribe(target);
    EXPECT_GE(target.getHeight(), 44) << what << " " << fitDescribe(target);
}

}  // namespace Quorix::Test
