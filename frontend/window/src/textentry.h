// A single line of text that the keyboard edits: the text in UTF-8 with a caret between its
// characters. Keys come as the window gets them (the key's GDK key value and its character):
// a printable character goes in at the caret; BackSpace and Delete take the character before or
// after it; Left, Right, Home and End move it; Return commits and Escape cancels. Line breaks
// and other control characters never go in.
//
//     TextEntry entry("Drums");             // the caret at the end
//     switch (entry.handleKey(event)) { case TextEntry::kCommit: rename(entry.getText()); ... }
//     entry.draw(port, rect, font, textColor, caretColor);
#pragma once

#include <string>

#include "quorix/gui/events.h"
#include "quorix/gui/graphics.h"

namespace Quorix {

class TextEntry {
public:
    // GDK key values of the editing keys.
    static constexpr uint32 kKeyBackSpace = 0xFF08;
    static constexpr uint32 kKeyReturn = 0xFF0D;
    static constexpr uint32 kKeyEscape = 0xFF1B;
    static constexpr uint32 kKeyHome = 0xFF50;
    static constexpr uint32 kKeyLeft = 0xFF51;
    static constexpr uint32 kKeyRight = 0xFF53;
    static constexpr uint32 kKeyEnd = 0xFF57;
    static constexpr uint32 kKeyPadEnter = 0xFF8D;
    static constexpr uint32 kKeyDelete = 0xFFFF;
    // Characters at most (a longer text is not extended).
    static constexpr size_t kMaxCharacters = 1024;

    enum Result { kIgnored, kEdited, kCommit, kCancel };

    explicit TextEntry(std::string text = std::string());

    const std::string& getText() const { return text; }
    // The caret as a byte offset into the text, always at a character's start or the end.
    size_t getCaret() const { return caret; }

    Result handleKey(const KeyEvent& event);
    // Inserts one character (a Unicode code point) at the caret; false for control characters,
    // surrogates and beyond the length limit.
    bool insert(uint32 codePoint);

    // The text in bounds, left aligned, with the caret as a bar.
    void draw(IGraphicsPort& port, const Rect& bounds, const Font& font, const Color& textColor,
              const Color& caretColor) const;

private:
    std::string text;
    size_t caret = 0;

    size_t previous(size_t offset) const;
    size_t next(size_t offset) const;
    size_t countCharacters() const;
};

}  // namespace Quorix
