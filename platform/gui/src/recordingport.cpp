// The recording port: keeps every drawing call with its geometry, for tests of layouts.
#include "quorix/gui/graphics.h"

#include <cmath>
#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// The cast cuts towards zero, so half a pixel is added away from zero first: 2.5 becomes 3 and
// -2.5 becomes -3.
int32 roundToPixel(float value) {
    return int32(value >= 0 ? value + 0.5f : value - 0.5f);
}

class RecordingPort : public Unknown, public IRecordingPort {
public:
    // A scale of zero, below zero or NaN becomes 1.
    explicit RecordingPort(float scale) : scale(scale > 0 ? scale : 1.0f) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void saveState() override {
        // Only the transform is saved, because clips are recorded but not tracked.
        states.push_back(transform);
        add(GraphicsCall::kSaveState);
    }
    bool restoreState() override {
        // A restore without a matching save changes nothing and leaves no record.
        if (states.empty())
            return false;
        transform = states.back();
        states.pop_back();
        // Recorded after the transform is back, so this call carries the restored origin.
        add(GraphicsCall::kRestoreState);
        return true;
    }
    void addTransform(const Transform& t) override {
        // Combined before recording, so the call's origin already includes t, while its transform
        // field holds t alone.
        transform = transform * t;
        add(GraphicsCall::kAddTransform).transform = t;
    }
    void addClip(const Rect& rect) override { add(GraphicsCall::kAddClip).rect = rect; }
    void fillRect(const Rect& rect, const Color& color) override {
        // The rectangle is stored as passed in, not transformed; add() puts the current
        // translation in origin. A test adds the two to find the place on the port when the
        // transform only translates.
        GraphicsCall& call = add(GraphicsCall::kFillRect);
        call.rect = rect;
        call.color = color;
    }
    void drawRect(const Rect& rect, const Pen& pen) override {
        GraphicsCall& call = add(GraphicsCall::kDrawRect);
        call.rect = rect;
        call.pen = pen;
    }
    void drawLine(const Point& from, const Point& to, const Pen& pen) override {
        GraphicsCall& call = add(GraphicsCall::kDrawLine);
        call.from = from;
        call.to = to;
        call.pen = pen;
    }
    void fillRoundRect(const Rect& rect, int32 rx, int32 ry, const Color& color) override {
        GraphicsCall& call = add(GraphicsCall::kFillRoundRect);
        call.rect = rect;
        call.rx = rx;
        call.ry = ry;
        call.color = color;
    }
    void drawRoundRect(const Rect& rect, int32 rx, int32 ry, const Pen& pen) override {
        GraphicsCall& call = add(GraphicsCall::kDrawRoundRect);
        call.rect = rect;
        call.rx = rx;
        call.ry = ry;
        call.pen = pen;
    }
    void fillGradient(const Rect& rect, const LinearGradient& gradient) override {
        GraphicsCall& call = add(GraphicsCall::kFillGradient);
        call.rect = rect;
        call.gradient = gradient;
    }
    void drawString(const Rect& rect, const String& text, const Font& font, const Color& color,
                    int32 alignment) override {
        GraphicsCall& call = add(GraphicsCall::kDrawString);
        call.rect = rect;
        call.text = text;
        call.font = font;
        call.color = color;
        call.alignment = alignment;
    }
    Point measureString(const String& text, const Font& font) override {
        // The size follows from the text length and the font size alone, so layouts measure the
        // same on every machine, whatever fonts are installed.
        return {text.length() * recordingCharacterWidth(font.size), recordingLineHeight(font.size)};
    }
    void drawImage(IImage* image, const Rect& source, const Rect& destination) override {
        // A null image leaves no record, so it doesn't add to countCalls().
        if (!image)
            return;
        GraphicsCall& call = add(GraphicsCall::kDrawImage);
        call.rect = destination;
        call.source = source;
        // Only the size is kept, so the record holds no reference to the image.
        call.imageSize = {image->getWidth(), image->getHeight()};
    }
    float getContentScaleFactor() override { return scale; }

    int32 countCalls() override { return int32(calls.size()); }
    const GraphicsCall* getCall(int32 index) override {
        if (index < 0 || index >= countCalls())
            return nullptr;
        // Points into the vector, so it is good only until the next recorded call or clearCalls().
        return &calls[size_t(index)];
    }
    // The current transform and the saved states stay, so calls recorded afterwards still get the
    // right origin.
    void clearCalls() override { calls.clear(); }

private:
    float scale;
    Transform transform;
    std::vector<Transform> states;
    std::vector<GraphicsCall> calls;

    // The reference is good only until the next add(), which may move the vector's storage, so
    // callers fill in their fields at once. The origin holds just the translation, not scale or
    // rotation.
    GraphicsCall& add(GraphicsCall::Kind kind) {
        GraphicsCall& call = calls.emplace_back();
        call.kind = kind;
        call.origin = {roundToPixel(transform.tx), roundToPixel(transform.ty)};
        return call;
    }
};

tresult RecordingPort::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IRecordingPort)
    QUORIX_QUERY_INTERFACE(iid, object, IGraphicsPort)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::IRecordingPort* CreateRecordingPort(float contentScaleFactor) {
    // Returns null when there is no memory, instead of throwing.
    return new (std::nothrow) Quorix::Gui::RecordingPort(contentScaleFactor);
}
