// The single-line text entry (see textentry.h).
#include "textentry.h"

#include <algorithm>

namespace Quorix {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void appendUTF8(std::string& out, uint32 codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

TextEntry::TextEntry(std::string initial) : text(std::move(initial)), caret(text.size()) {}

size_t TextEntry::previous(size_t offset) const {
    if (offset == 0)
        return 0;
    offset--;
    while (offset > 0 && isContinuation(static_cast<unsigned char>(text[offset])))
        offset--;
    return offset;
}

size_t TextEntry::next(size_t offset) const {
    if (offset >= text.size())
        return text.size();
    offset++;
    while (offset < text.size() && isContinuation(static_cast<unsigned char>(text[offset])))
        offset++;
    return offset;
}

size_t TextEntry::countCharacters() const {
    size_t count = 0;
    for (char byte : text)
        if (!isContinuation(static_cast<unsigned char>(byte)))
            count++;
    return count;
}

bool TextEntry::insert(uint32 codePoint) {
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (control || surrogate || codePoint > 0x10FFFF || countCharacters() >= kMaxCharacters)
        return false;
    std::string encoded;
    appendUTF8(encoded, codePoint);
    text.insert(caret, encoded);
    caret += encoded.size();
    return true;
}

TextEntry::Result TextEntry::handleKey(const KeyEvent& event) {
    if (event.eventType != KeyEvent::kKeyDown)
        return kIgnored;
    switch (event.virtualKey) {
        case kKeyReturn:
        case kKeyPadEnter:
            return kCommit;
        case kKeyEscape:
            return kCancel;
        case kKeyBackSpace:
            if (caret > 0) {
                const size_t start = previous(caret);
                text.erase(start, caret - start);
                caret = start;
            }
            return kEdited;
        case kKeyDelete:
            if (caret < text.size())
                text.erase(caret, next(caret) - caret);
            return kEdited;
        case kKeyLeft:
            caret = previous(caret);
            return kEdited;
        case kKeyRight:
            caret = next(caret);
            return kEdited;
        case kKeyHome:
            caret = 0;
            return kEdited;
        case kKeyEnd:
            caret = text.size();
            return kEdited;
        default:
            break;
    }
    // Shortcuts with Control or Command are not text.
    if (event.modifiers & (kCommand | kControl))
        return kIgnored;
    return event.character != 0 && insert(event.character) ? kEdited : kIgnored;
}

void TextEntry::draw(IGraphicsPort& port, const Rect& bounds, const Font& font, const Color& textColor,
                     const Color& caretColor) const {
    constexpr int32 kInset = 8;
    const Rect inner{bounds.left + kInset, bounds.top, bounds.right - kInset, bounds.bottom};
    port.drawString(inner, String::fromUTF8(text.c_str()), font, textColor, kAlignLeft | kAlignVCenter);
    const int32 before = port.measureString(String::fromUTF8(text.substr(0, caret).c_str()), font).x;
    const int32 x = std::min(inner.left + before, inner.right);
    const int32 height = int32(font.size * 1.3f);
    const int32 top = bounds.top + (bounds.getHeight() - height) / 2;
    port.fillRect({x, top, x + 2, top + height}, caretColor);
}

}  // namespace Quorix
