// A switch's state as a person types it: "on"/"off", "yes"/"no", "true"/"false" or "1"/"0", in
// any case. Every other text is no state (a number such as "0.5" or "2" too), and the reader
// that refuses it names what it takes:
//
//     const SwitchText typed = readSwitchText(text);
//     if (!typed.read)
//         return switchTextRefusal(text);  // cannot read "0.5" as on or off (on/off, ...)
//     mute->setValue(Variant(int32(typed.on ? 1 : 0)), true);
#pragma once

#include <string>
#include <string_view>
#include <strings.h>

namespace Quorix {

struct SwitchText {
    bool read = false;  // the text is a state
    bool on = false;
};

inline constexpr char kSwitchTextInput[] = "on or off (on/off, yes/no, true/false or 1/0)";

inline SwitchText readSwitchText(std::string_view text) {
    static constexpr const char* kWords[][2] = {{"on", "off"}, {"yes", "no"}, {"true", "false"}, {"1", "0"}};
    for (const auto& pair : kWords)
        for (int state = 0; state < 2; state++) {
            const std::string_view word = pair[state];
            if (text.size() == word.size() && ::strncasecmp(text.data(), word.data(), word.size()) == 0)
                return {true, state == 0};
        }
    return {};
}

// Why the text is no state, for a person.
inline std::string switchTextRefusal(std::string_view text) {
    return "cannot read \"" + std::string(text) + "\" as " + kSwitchTextInput;
}

}  // namespace Quorix
