// A single line of text that the keyboard edits: the text in UTF-8 with a caret between its
// characters and a selection from an anchor to the caret. Keys come as the window gets them
// (the key's GDK key value and its character): a printable character goes in at the caret, in
// place of the selection; BackSpace and Delete take the selection, or else the character
// before or after the caret; Left, Right, Home and End move the caret, and with Shift extend
// the selection; Ctrl+A selects everything; Return commits and Escape cancels. A tap places the
// caret, a second tap on the same place soon after selects the word there. Line breaks and
// other control characters never go in.
//
//     TextEntry entry("Drums");             // the caret at the end
//     switch (entry.handleKey(event)) { case TextEntry::kCommit: rename(entry.getText()); ... }
//     entry.tap(entry.offsetAt(port, rect, font, x), nowMs);
//     entry.draw(port, rect, font, textColor, caretColor);   // the selection in caretColor, lighter
//
// A text longer than its place moves left as the caret goes right, and is cut at the place's
// inner edges.
#pragma once

#include <algorithm>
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
    // ms between two taps that make a double tap, and how far apart (in pixels) they may be.
    static constexpr int64 kDoubleTapTime = 400;
    static constexpr int32 kDoubleTapDistance = 12;
    // Pixels between the bounds' left and right edges and the text.
    static constexpr int32 kInset = 8;
    // The caret bar's width.
    static constexpr int32 kCaretWidth = 2;
    // The opacity of the selection's colour.
    static constexpr uint8 kSelectionAlpha = 0x60;

    enum Result { kIgnored, kEdited, kCommit, kCancel };

    explicit TextEntry(std::string text = std::string());

    const std::string& getText() const { return text; }
    // The caret as a byte offset into the text, always at a character's start or the end.
    size_t getCaret() const { return caret; }
    // The selection's start and end as byte offsets (equal when nothing is selected).
    size_t getSelectionStart() const { return std::min(anchor, caret); }
    size_t getSelectionEnd() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
    void selectAll();
    // The word (letters and digits, or else the run of other characters) around offset.
    void selectWordAt(size_t offset);

    Result handleKey(const KeyEvent& event);
    // Inserts one character (a Unicode code point) at the caret; false for control characters,
    // surrogates and beyond the length limit.
    bool insert(uint32 codePoint);

    // The offset between characters nearest to x, for the text as draw places it in bounds.
    size_t offsetAt(IGraphicsPort& port, const Rect& bounds, const Font& font, int32 x) const;
    // A tap at offset (x in pixels, now in ms): places the caret; a second tap near the first
    // within kDoubleTapTime selects the word there.
    void tap(size_t offset, int32 x, int64 now);

    // The text in bounds, left aligned, with the caret as a bar; a text longer than the bounds
    // is moved left as far as keeps the caret inside and is cut at the bounds' inner edges.
    void draw(IGraphicsPort& port, const Rect& bounds, const Font& font, const Color& textColor,
              const Color& caretColor) const;

private:
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;  // the selection's other end
    int64 lastTapTime = 0;
    int32 lastTapX = 0;
    bool tapped = false;

    // How far the text is moved left so that the caret stays inside bounds.
    int32 scrollOf(IGraphicsPort& port, const Rect& bounds, const Font& font) const;
    size_t previous(size_t offset) const;
    size_t next(size_t offset) const;
    size_t countCharacters() const;
    // Removes the selection; false when there was none.
    bool deleteSelection();
    void moveCaret(size_t offset, bool extend);
};

}  // namespace Quorix
