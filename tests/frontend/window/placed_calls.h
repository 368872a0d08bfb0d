// A page drawn on the recording port, each call placed in root coordinates.
#pragma once

#include <string>
#include <vector>

#include "quorix/gui/graphics.h"
#include "tessaly/window/pageviews.h"

namespace Quorix::Test {

// One recorded call, copied out so that it can outlive the port that drawPlaced records on; text
// is UTF-8.
struct PlacedCall {
    GraphicsCall::Kind kind;
    Rect rect;
    Color color;
    std::string text;
};

// Adds to each rectangle the origin recorded with its call, so left 5 under origin x 100 becomes
// 105; calls keep the port's order.
inline std::vector<PlacedCall> drawPlaced(PageContent& content) {
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    std::vector<PlacedCall> calls;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        Rect rect = call->rect;
        rect.offset(call->origin.x, call->origin.y);
        calls.push_back({call->kind, rect, call->color, MutableCString(call->text, Encoding::kUTF8).text()});
    }
    return calls;
}

}  // namespace Quorix::Test
