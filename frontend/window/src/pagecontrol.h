// One control of a window page: the delegate of its view, painting it and taking its mouse
// events through the functions the page gives it; and the text and font helpers the pages draw
// with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quorix/gui/view.h"
#include "tessaly/pages/pagemodels.h"

namespace Quorix {

inline String textOf(const std::string& utf8) {
    return String::fromUTF8(utf8.c_str());
}

inline Font fontOf(float size, uint32 style = Font::kNormal) {
    Font font;
    font.size = size;
    font.style = style;
    return font;
}

// The text cut to fit width in the font, ending in "…" when it was cut.
inline String fittedText(IGraphicsPort& port, const std::string& utf8, const Font& font, int32 width) {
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

class PageControl : public Unknown, public IViewDelegate {
public:
    using Painter = std::function<void(IGraphicsPort& port, const Rect& bounds)>;
    using MouseHandler = std::function<void(const MouseEvent& event, const Rect& bounds)>;
    // Whether what the control shows differs between an earlier host page and the shown one.
    using ChangeTest = std::function<bool(const HostPageModel& before)>;

    PageControl(std::string name, Borrowed<IView> view) : name(std::move(name)), view(view) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const std::string& getName() const { return name; }
    IView* getView() const { return view.get(); }

    Painter painter;
    MouseHandler mouse;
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
};

inline tresult PageControl::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

}  // namespace Quorix
