// The colours of the window's pages, light or dark.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct PageTheme {
    bool dark = true;
    Color background, bar, row, rowPressed, text, dimText, accent, button, buttonActive, error;
    Color track, knob, meterBack, muteOn, soloOn;
    Color recordOn;  // Record while the host records

    static PageTheme make(bool dark);
    bool operator==(const PageTheme& other) const { return dark == other.dark; }
};

}  // namespace Quorix
