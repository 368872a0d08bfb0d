// Keys and taps into the window's text entry: typed characters (any 16-bit value), the editing
// keys with and without Shift and Control, taps anywhere and words chosen at any offset keep
// the text valid UTF-8 within its length limit, and the caret and the selection's ends on
// character boundaries inside the text.
#include "fuzz_support.h"
#include "quorix/gui/lineinput.h"
#include "textentry.h"

#include <algorithm>
#include <iterator>
#include <string>

using namespace Quorix;

namespace {

bool onBoundary(const std::string& text, size_t offset) {
    return offset <= text.size() && (offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

size_t countCharacters(const std::string& text) {
    size_t count = 0;
    for (char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

const uint32 kKeys[] = {TextEntry::kKeyBackSpace, TextEntry::kKeyDelete, TextEntry::kKeyLeft, TextEntry::kKeyRight,
                        TextEntry::kKeyHome,      TextEntry::kKeyEnd,    TextEntry::kKeyReturn, TextEntry::kKeyEscape,
                        'a',                      'A',                   'c',                   0xFFBE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 20000)
        return 0;
    // The first byte: how many of the following bytes are the starting text.
    const size_t start = std::min<size_t>(data[0], size - 1);
    TextEntry entry(LineInput::toValidUTF8(std::string(reinterpret_cast<const char*>(data + 1), start)));
    const size_t limit = std::max(TextEntry::kMaxCharacters, countCharacters(entry.getText()));
    auto port = adopt(CreateRecordingPort(1));
    const Rect bounds(10, 0, 300, 40);
    int64 now = 0;
    for (size_t at = 1 + start; at + 3 <= size; at += 3) {
        const uint8 op = data[at];
        const uint8 a = data[at + 1];
        const uint8 b = data[at + 2];
        switch (op % 4) {
            case 0: {
                const uint16 character = uint16(a << 8 | b);
                entry.handleKey(KeyEvent(KeyEvent::kKeyDown, character, character, (op & 0x10) ? kShift : 0));
                break;
            }
            case 1: {
                const uint32 modifiers = ((op & 0x10) ? kShift : 0) | ((op & 0x20) ? kCommand : 0) | ((op & 0x40) ? kControl : 0);
                entry.handleKey(KeyEvent((op & 0x80) ? KeyEvent::kKeyUp : KeyEvent::kKeyDown, kKeys[a % std::size(kKeys)],
                                         uint16(b), modifiers));
                break;
            }
            case 2: {
                now += b;
                const int32 x = int32(a) * 2 - 40;
                entry.tap(entry.offsetAt(*port, bounds, Font(), x), x, now);
                break;
            }
            default:
                entry.selectWordAt(size_t(a) << 8 | b);
                break;
        }
        const std::string& text = entry.getText();
        FUZZ_CHECK(LineInput::toValidUTF8(text) == text, "the text stays valid UTF-8: " + Fuzz::escaped(text));
        FUZZ_CHECK(countCharacters(text) <= limit, "the text within its limit");
        FUZZ_CHECK(onBoundary(text, entry.getCaret()), "the caret on a character boundary");
        FUZZ_CHECK(onBoundary(text, entry.getSelectionStart()) && onBoundary(text, entry.getSelectionEnd()),
                   "the selection on character boundaries");
        FUZZ_CHECK(entry.getSelectionStart() <= entry.getSelectionEnd(), "the selection in order");
    }
    entry.draw(*port, bounds, Font(), Color(0xFF, 0xFF, 0xFF), Color(0x40, 0xA0, 0x60));
    return 0;
}
