// What the drag sprite and drag handler tests share: a theme holding visual styles, a drag
// session, and the recording port's calls written out one line each.
#pragma once

#include "quorix/gui/dragdrop.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/view.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Tessaly::DragTest {

using namespace Quorix;

// A theme that only answers styles set on it.
class StyleTheme : public Unknown, public ITheme {
public:
    // Declares queryInterface, which is defined after the class and names the interfaces this
    // object answers.
    QUORIX_UNKNOWN_FORWARD(Unknown)

    IVisualStyle* addStyle(const char* name) {
        // The map keeps the created reference, so the returned pointer is borrowed and lasts only
        // while the theme holds the style; adding the same name again replaces the earlier one.
        auto style = adopt(CreateVisualStyle(name));
        styles[name] = style;
        return style.get();
    }

    void getLocation(String& url) override { url = String(); }
    const char* getApplicationId() override { return "test"; }
    IView* createView(const CString& /*formName*/, IUnknown* /*controller*/) override { return nullptr; }
    IImage* getImage(const CString& /*name*/) override { return nullptr; }
    IVisualStyle* getStyle(const CString& name) override {
        // The key is the plain text, so case counts, and an unknown name gives null instead of a
        // default style.
        auto found = styles.find(name.text());
        return found != styles.end() ? found->second.get() : nullptr;
    }

private:
    std::map<std::string, AutoPtr<IVisualStyle>> styles;
};

// Inline because the definition stands in a header that several tests share. ITheme is tried first
// and the remaining ids go to Unknown.
inline tresult StyleTheme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    return Unknown::queryInterface(iid, object);
}

class Session : public Unknown, public IDragSession {
public:
    // In the initializers the parameters hide the members of the same name, so share(context)
    // reads the argument, not the still unset member.
    explicit Session(int32 inputKind = kMouseInput, IUnknown* context = nullptr)
        : inputKind(inputKind), context(share(context)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getInputKind() override { return inputKind; }
    int32 getResult() override { return result; }
    void setResult(int32 value) override { result = value; }
    IUnknown* getContext() override { return context.get(); }

    int32 inputKind;
    // Stays -1 until a result is set, so a test can tell an untouched session from one that was
    // answered.
    int32 result = -1;
    AutoPtr<IUnknown> context;
};

inline tresult Session::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDragSession)
    return Unknown::queryInterface(iid, object);
}

inline std::string rectText(const Rect& r) {
    char buffer[64];
    // Writes the edges, not a width and height. Four 32-bit numbers need at most 11 characters
    // each, so with commas and the end zero 48 bytes are enough.
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    return buffer;
}

inline std::string colorText(const Color& c) {
    char buffer[16];
    // Pads to eight digits: 0x00FF0000 becomes "#00FF0000", so a zero leading byte still shows.
    std::snprintf(buffer, sizeof buffer, "#%08X", c.argb);
    return buffer;
}

// One line per drawing call: "fill", "frame", "image" and "text" with their geometry, a
// translation in force as "@x,y " in front; the state and clip calls are left out.
inline std::vector<std::string> drawingCalls(IRecordingPort& port) {
    std::vector<std::string> lines;
    for (int32 i = 0; i < port.countCalls(); i++) {
        const GraphicsCall& call = *port.getCall(i);
        std::string line;
        if (call.origin != Point()) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "@%d,%d ", call.origin.x, call.origin.y);
            line = buffer;
        }
        switch (call.kind) {
            case GraphicsCall::kFillRect:
                line += "fill " + rectText(call.rect) + " " + colorText(call.color);
                break;
            case GraphicsCall::kDrawRect: {
                char width[16];
                // %g drops trailing zeros, so a width of 1 reads " w1" and 1.5 reads " w1.5".
                std::snprintf(width, sizeof width, " w%g", double(call.pen.width));
                line += "frame " + rectText(call.rect) + " " + colorText(call.pen.color) + width;
                break;
            }
            case GraphicsCall::kDrawImage:
                line += "image " + rectText(call.rect) + " from " + rectText(call.source);
                break;
            case GraphicsCall::kDrawString: {
                MutableCString text(call.text, Encoding::kUTF8);
                char rest[64];
                // Gives for example " bold 12 #FF000000 a1". The temporary string from colorText
                // lives until the call ends, so its c_str() stays valid.
                std::snprintf(rest, sizeof rest, " %s%g %s a%d", (call.font.style & Font::kBold) ? "bold " : "",
                              double(call.font.size), colorText(call.color).c_str(), call.alignment);
                line += "text " + rectText(call.rect) + " '" + text.text() + "'" + rest;
                break;
            }
            default:
                // Continues the for loop, not the switch, and so skips the push_back; a break here
                // would add an empty line or a bare origin prefix.
                continue;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace Tessaly::DragTest
