// One control of a window page: the delegate of its view, painting it and taking its mouse
// events through the functions the page gives it; and the text and font helpers the pages draw
// with.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "quorix/gui/controls.h"
#include "quorix/gui/view.h"
#include "tessaly/pages/pagemodels.h"
#include "pageforms.h"

namespace Quorix {

inline String textOf(const std::string& utf8) {
    return String::fromUTF8(utf8.c_str());
}

// White or black, whichever stands out more from the face: one of them keeps a contrast of
// 4.5:1 or more on any colour.
inline double pageLuminance(const Color& color) {
    auto channel = [](uint32 value) {
        const double c = double(value) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.getRed()) + 0.7152 * channel(color.getGreen()) + 0.0722 * channel(color.getBlue());
}

inline double pageContrast(const Color& a, const Color& b) {
    const double one = pageLuminance(a), other = pageLuminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// The skin's text for light faces or the one for dark faces (the button style's "text.onlight"
// and "text.ondark"), whichever stands out more from the face.
inline Color textOn(const Color& face) {
    IVisualStyle* style = FindControlStyle(pageSkin(), kButtonStyle, true);
    const Color onLight = style ? style->getColor(CString("text.onlight"), Color()) : Color();
    const Color onDark = style ? style->getColor(CString("text.ondark"), Color()) : Color();
    return pageContrast(onDark, face) >= pageContrast(onLight, face) ? onDark : onLight;
}

inline Font fontOf(float size, uint32 style = Font::kNormal) {
    Font font;
    font.size = size;
    font.style = style;
    return font;
}

// The text cut to fit width in the font, ending in "…" when it was cut (measured anew).
inline String measureFittedText(IGraphicsPort& port, const std::string& utf8, const Font& font, int32 width) {
    String text = textOf(utf8);
    if (port.measureString(text, font).x <= width)
        return text;
    std::string cut = utf8;
    while (!cut.empty()) {
        // One whole character off the end: its continuation bytes, then its first byte.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty())
            cut.pop_back();
        text = textOf(cut + "\xE2\x80\xA6");
        if (port.measureString(text, font).x <= width)
            return text;
    }
    return text;
}

// What measureFittedText made, for each kind of port, scale, font, width and text: a page draws
// the same labels frame after frame, and measuring them is most of the cost of their drawing.
class FittedTextCache {
public:
    static constexpr size_t kMaxEntries = 2048;  // forgotten all at once beyond

    static FittedTextCache& instance() {
        static FittedTextCache* cache = new FittedTextCache;  // lives as long as the process
        return *cache;
    }
    void clear() { entries.clear(); }
    String fit(IGraphicsPort& port, const std::string& utf8, const Font& font, int32 width) {
        Key key{std::type_index(typeid(port)), port.getContentScaleFactor(), MutableCString(font.face, Encoding::kUTF8).text(),
                font.size, font.style, width, utf8};
        if (auto found = entries.find(key); found != entries.end())
            return found->second;
        if (entries.size() >= kMaxEntries)
            entries.clear();
        String text = measureFittedText(port, utf8, font, width);
        entries.emplace(std::move(key), text);
        return text;
    }

private:
    struct Key {
        std::type_index port;
        float scale;
        std::string face;
        float size;
        uint32 style;
        int32 width;
        std::string text;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& key) const {
            size_t hash = std::hash<std::string>()(key.text);
            for (size_t part : {key.port.hash_code(), std::hash<float>()(key.scale), std::hash<std::string>()(key.face),
                                std::hash<float>()(key.size), size_t(key.style), size_t(uint32(key.width))})
                hash = hash * 31 + part;
            return hash;
        }
    };
    std::unordered_map<Key, String, Hash> entries;
};

// The text cut to fit width in the font, ending in "…" when it was cut.
inline String fittedText(IGraphicsPort& port, const std::string& utf8, const Font& font, int32 width) {
    return FittedTextCache::instance().fit(port, utf8, font, width);
}

// Draws the text in rect, cut to the rect's width with "…" at its end when it does not fit.
inline void drawFitted(IGraphicsPort& port, const Rect& rect, const std::string& utf8, const Font& font,
                       const Color& color, int32 alignment) {
    port.drawString(rect, fittedText(port, utf8, font, rect.getWidth()), font, color, alignment);
}

// The part of that name among a sheet's parts ({name, rect} in the sheet's coordinates), in
// the coordinates of the sheet's parent; empty when there is none.
template <class Parts>
Rect findSheetPart(const Parts& parts, const std::string& name, const Rect& sheet) {
    for (const auto& part : parts)
        if (part.name == name) {
            Rect rect = part.rect;
            rect.offset(sheet.left, sheet.top);
            return rect;
        }
    return Rect();
}

template <class Parts>
std::vector<std::string> sheetPartNames(const Parts& parts) {
    std::vector<std::string> names;
    for (const auto& part : parts)
        names.push_back(part.name);
    return names;
}

// The one hit test of a tap on a control: the release of a press inside the control's bounds
// (the press went to the control, wherever it moved meanwhile).
inline bool isTap(const MouseEvent& event, const Rect& bounds) {
    return event.eventType == MouseEvent::kMouseUp && bounds.pointInside(event.where);
}

// The parameter of the shown host that a control changes, bound once when the page is made
// (PageContent::bindParameter): the control holds it, so a press looks nothing up by name. An
// empty one is a binding that failed, and the page reported it when it was made.
class BoundParameter {
public:
    BoundParameter() = default;
    explicit BoundParameter(IParameter* parameter) : parameter(share(parameter)) {}

    IParameter* get() const { return parameter.get(); }
    explicit operator bool() const { return parameter != nullptr; }

private:
    AutoPtr<IParameter> parameter;
};

// The fonts and corner radii of what the pages draw beside the controls (readouts, labels,
// scales, the faces under strips and sheets), from the skin's style "Window.Text". Read when the
// content is made; a skin without the style leaves the defaults of Font and 0.
struct PageText {
    Font readout, readoutDetail;  // the position, the tempo, the lyric lines: a line over its detail
    Font label;                   // a strip's name
    Font value;                   // the volume under a fader
    Font inspector, inspectorNone;
    Font slot, slotOn, slotLevel;  // a slot row's name (off, on) and its level
    Font send, sendOn, sendLevel;
    Font sheet, sheetDetail;  // the heading and the lines of a sheet
    Font iconTitle;
    Font scale, scaleUnity;
    Font error;  // the start page's error line
    int32 stripRadius = 0, boxRadius = 0;

    static PageText read(ITheme* skin) {
        PageText t;
        IVisualStyle* style = skin ? skin->getStyle(CString("Window.Text")) : nullptr;
        if (!style)
            return t;
        const std::pair<const char*, Font PageText::*> fonts[] = {
            {"readout", &PageText::readout},     {"readout.detail", &PageText::readoutDetail},
            {"label", &PageText::label},         {"value", &PageText::value},
            {"inspector", &PageText::inspector}, {"inspector.none", &PageText::inspectorNone},
            {"slot", &PageText::slot},           {"slot.on", &PageText::slotOn},
            {"slot.level", &PageText::slotLevel}, {"send", &PageText::send},
            {"send.on", &PageText::sendOn},      {"send.level", &PageText::sendLevel},
            {"sheet", &PageText::sheet},         {"sheet.detail", &PageText::sheetDetail},
            {"icon.title", &PageText::iconTitle}, {"scale", &PageText::scale},
            {"scale.unity", &PageText::scaleUnity}, {"error", &PageText::error},
        };
        for (const auto& [name, member] : fonts)
            t.*member = style->getFont(CString(name), Font());
        t.stripRadius = int32(style->getMetric(CString("radius.strip"), 0));
        t.boxRadius = int32(style->getMetric(CString("radius.box"), 0));
        return t;
    }
};

class PageControl : public Unknown, public IViewDelegate {
public:
    using Painter = std::function<void(IGraphicsPort& port, const Rect& bounds)>;
    using MouseHandler = std::function<void(const MouseEvent& event, const Rect& bounds)>;
    // Takes the wheel over the control (the event in the page's coordinates); true when taken.
    using WheelHandler = std::function<bool(const MouseWheelEvent& event)>;
    // Whether what the control shows differs between an earlier host page and the shown one.
    using ChangeTest = std::function<bool(const HostPageModel& before)>;

    PageControl(std::string name, Borrowed<IView> view) : name(std::move(name)), view(view) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const std::string& getName() const { return name; }
    IView* getView() const { return view.get(); }

    // The control of the control layer that draws this one, in that style (the painter draws
    // it with its state); it lives as long as this control.
    template <class C>
    C& drawWith(IVisualStyle* style) {
        look = std::make_unique<C>(style);
        return static_cast<C&>(*look);
    }
    Control* getLook() const { return look.get(); }

    Painter painter;
    MouseHandler mouse;
    WheelHandler wheel;  // none: the page's own handling of the wheel
    ChangeTest changed;  // none: drawn again on any change of the page

    bool onEvent(GUIEvent& event) override {
        const Rect bounds = view ? Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()) : Rect();
        if (event.eventClass == kViewEventClass && event.eventType == ViewEvent::kDraw) {
            auto& update = static_cast<UpdateEvent&>(event);
            if (painter && update.port)
                painter(*update.port, bounds);
            return true;
        }
        if (event.eventClass == kMouseEventClass && mouse) {
            mouse(static_cast<MouseEvent&>(event), bounds);
            return true;
        }
        return false;
    }

private:
    std::string name;
    Borrowed<IView> view;  // its parent holds it, and the view holds the control
    std::unique_ptr<Control> look;
};

inline tresult PageControl::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

}  // namespace Quorix
