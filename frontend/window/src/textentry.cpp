// The single-line text entry (see textentry.h).
#include "textentry.h"

#include <algorithm>

namespace Quorix {

namespace {

// Keeps one line of UTF-8 text with two byte offsets into it, caret and anchor; the selection lies
// between them and is empty when they are equal. Key presses go through handleKey, which moves the
// caret or changes the text, while a tap's x becomes an offset in offsetAt and then a caret place
// or a word selection in tap. Steps go through previous and next, which skip continuation bytes,
// so that no edit splits a character. Drawing and hit testing share scrollOf, so a tap is matched
// against the text where it is drawn.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Does no range check of its own: insert refuses surrogates and values above 0x10FFFF before
// calling it. For example 0x20AC takes the three-byte branch and gives E2 82 AC.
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

// Letters, digits and every character beyond ASCII make words; spaces and punctuation do not.
bool isWordByte(unsigned char byte) {
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '_';
}

}  // namespace

// Members are initialised in the order the class declares them: text, then caret, then anchor.
// Caret can therefore read the size of the text just moved in, and anchor can copy caret; another
// order of declaration would break this.
TextEntry::TextEntry(std::string initial) : text(std::move(initial)), caret(text.size()), anchor(caret) {}

void TextEntry::selectAll() {
    anchor = 0;
    caret = text.size();
}

void TextEntry::selectWordAt(size_t offset) {
    if (text.empty()) {
        anchor = caret = 0;
        return;
    }
    offset = std::min(offset, text.size());
    // The character at the offset, or the one before it at the end of the text.
    size_t at = offset < text.size() ? offset : previous(offset);
    // An offset inside a character goes back to its first byte, since a continuation byte would
    // count as a word byte whatever the run is.
    while (at > 0 && isContinuation(static_cast<unsigned char>(text[at])))
        at--;
    // The character found decides which kind of run is selected. In "ab, cd" offset 3 is the
    // space, so the run is the comma and the space: anchor 2, caret 4.
    const bool word = isWordByte(static_cast<unsigned char>(text[at]));
    size_t start = at;
    while (start > 0) {
        const size_t before = previous(start);
        if (isWordByte(static_cast<unsigned char>(text[before])) != word)
            break;
        start = before;
    }
    size_t end = next(at);
    while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end])) == word)
        end = next(end);
    anchor = start;
    caret = end;
}

bool TextEntry::deleteSelection() {
    if (!hasSelection())
        return false;
    // The start is kept before the offsets change, because both ends are worked out from anchor
    // and caret. The false result for an empty selection lets handleKey go on to delete a single
    // character instead.
    const size_t start = getSelectionStart();
    text.erase(start, getSelectionEnd() - start);
    anchor = caret = start;
    return true;
}

void TextEntry::moveCaret(size_t offset, bool extend) {
    caret = offset;
    if (!extend)
        anchor = caret;
}

// Gives the smallest shift that brings the caret bar's right edge to the inner right edge, and 0
// while it fits. With bounds 100 wide the room is 84; 120 pixels of text before the caret give 120
// + 2 - 84 = 38.
int32 TextEntry::scrollOf(IGraphicsPort& port, const Rect& bounds, const Font& font) const {
    const int32 room = bounds.getWidth() - 2 * kInset;
    const int32 before = port.measureString(String::fromUTF8(text.substr(0, caret).c_str()), font).x;
    return std::max(0, before + kCaretWidth - room);
}

size_t TextEntry::offsetAt(IGraphicsPort& port, const Rect& bounds, const Font& font, int32 x) const {
    // Turns x into a distance from the start of the text, undoing the inset and the shift that
    // draw applies.
    const int32 wanted = x - (bounds.left + kInset) + scrollOf(port, bounds, font);
    size_t best = 0;
    // Offset 0 is the first candidate, at width 0. For an empty text next(0) is 0, so the loop is
    // not entered and 0 is returned.
    int32 bestDistance = wanted < 0 ? -wanted : wanted;
    for (size_t offset = next(0); offset <= text.size() && offset > 0; offset = next(offset)) {
        const int32 width = port.measureString(String::fromUTF8(text.substr(0, offset).c_str()), font).x;
        const int32 distance = width > wanted ? width - wanted : wanted - width;
        // A tie keeps the earlier offset: with widths 10 and 20 and wanted 15, the offset at width
        // 10 stays.
        if (distance < bestDistance) {
            best = offset;
            bestDistance = distance;
        }
        // Past wanted, longer prefixes only lie further away. The test for the end is needed as
        // well, because next stays at text.size() and the loop would not finish.
        if (width > wanted || offset == text.size())
            break;
    }
    return best;
}

void TextEntry::tap(size_t offset, int32 x, int64 now) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && isContinuation(static_cast<unsigned char>(text[offset])))
        offset--;
    const int32 moved = x > lastTapX ? x - lastTapX : lastTapX - x;
    // A time before the last tap does not count as a second tap. After a tap at 1000 ms and x 50,
    // one at 1400 ms and x 62 still selects the word; 1401 ms or x 63 starts over as a first tap.
    const bool second = tapped && now - lastTapTime >= 0 && now - lastTapTime <= kDoubleTapTime && moved <= kDoubleTapDistance;
    if (second) {
        selectWordAt(offset);
        tapped = false;  // a third tap starts again
        return;
    }
    anchor = caret = offset;
    tapped = true;
    lastTapTime = now;
    lastTapX = x;
}

size_t TextEntry::previous(size_t offset) const {
    if (offset == 0)
        return 0;
    offset--;
    while (offset > 0 && isContinuation(static_cast<unsigned char>(text[offset])))
        offset--;
    return offset;
}

// Steps over a whole character: from 0 in a text that starts with a two-byte character it gives 2,
// and previous(2) gives 0 again.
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
    // Each character has exactly one byte that is not a continuation byte, so counting those
    // counts characters rather than bytes.
    for (char byte : text)
        if (!isContinuation(static_cast<unsigned char>(byte)))
            count++;
    return count;
}

bool TextEntry::insert(uint32 codePoint) {
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (control || surrogate || codePoint > 0x10FFFF)
        return false;
    // The character takes the selection's place.
    size_t selected = 0;
    for (size_t i = getSelectionStart(); i < getSelectionEnd(); i++)
        selected += isContinuation(static_cast<unsigned char>(text[i])) ? 0 : 1;
    // Selected characters are part of the count, so the unsigned subtraction cannot wrap. A full
    // text of 1024 characters with 3 selected still takes one; with none selected it is refused.
    // The test comes before the deletion, so that a refused character leaves the selection alone.
    if (countCharacters() - selected >= kMaxCharacters)
        return false;
    deleteSelection();
    std::string encoded;
    appendUTF8(encoded, codePoint);
    text.insert(caret, encoded);
    caret += encoded.size();
    anchor = caret;
    return true;
}

TextEntry::Result TextEntry::handleKey(const KeyEvent& event) {
    if (event.eventType != KeyEvent::kKeyDown)
        return kIgnored;
    // Happens for each key press, even one that is then ignored.
    tapped = false;  // a tap after a key is a first tap
    const bool extend = (event.modifiers & kShift) != 0;
    switch (event.virtualKey) {
        case kKeyReturn:
        case kKeyPadEnter:
            return kCommit;
        case kKeyEscape:
            return kCancel;
        case kKeyBackSpace:
            if (!deleteSelection() && caret > 0) {
                const size_t start = previous(caret);
                text.erase(start, caret - start);
                anchor = caret = start;
            }
            // Also returned when the caret stood at 0 and nothing was removed.
            return kEdited;
        case kKeyDelete:
            // The caret stays where it is, and anchor already equals it because there was no
            // selection.
            if (!deleteSelection() && caret < text.size())
                text.erase(caret, next(caret) - caret);
            return kEdited;
        case kKeyLeft:
            // Without Shift a selection collapses to its start.
            moveCaret(hasSelection() && !extend ? getSelectionStart() : previous(caret), extend);
            return kEdited;
        case kKeyRight:
            // Without Shift a selection collapses to its end and the caret goes no further; with
            // Shift the anchor stays and the caret steps one character.
            moveCaret(hasSelection() && !extend ? getSelectionEnd() : next(caret), extend);
            return kEdited;
        case kKeyHome:
            moveCaret(0, extend);
            return kEdited;
        case kKeyEnd:
            moveCaret(text.size(), extend);
            return kEdited;
        default:
            break;
    }
    // Shortcuts with Control or Command are not text; Ctrl+A selects everything.
    if (event.modifiers & (kCommand | kControl)) {
        const bool letterA = event.virtualKey == 'a' || event.virtualKey == 'A' || event.character == 'a' ||
                             event.character == 'A' || event.character == 1;  // Ctrl+A as a control character
        if (!letterA)
            return kIgnored;
        selectAll();
        return kEdited;
    }
    return event.character != 0 && insert(event.character) ? kEdited : kIgnored;
}

void TextEntry::draw(IGraphicsPort& port, const Rect& bounds, const Font& font, const Color& textColor,
                     const Color& caretColor) const {
    const Rect inner{bounds.left + kInset, bounds.top, bounds.right - kInset, bounds.bottom};
    const int32 height = int32(font.size * 1.3f);
    // Centres the band shared by caret and selection: a font size of 15 gives height 19, and in
    // bounds 40 high it starts 10 pixels down.
    const int32 top = bounds.top + (bounds.getHeight() - height) / 2;
    const String whole = String::fromUTF8(text.c_str());
    const int32 width = port.measureString(whole, font).x;
    // A text longer than the entry moves left as far as the caret needs, cut at the entry's
    // inner edges: it never runs over what stands beside the entry.
    const bool overflows = width > inner.getWidth();
    const int32 left = inner.left - scrollOf(port, bounds, font);
    auto xOf = [&](size_t offset) {
        const int32 before = port.measureString(String::fromUTF8(text.substr(0, offset).c_str()), font).x;
        // An end of the selection that is scrolled out of sight lands on the edge, so the fill
        // covers just the visible part. std::clamp needs its limits in order, so bounds must be at
        // least 2 * kInset wide.
        return std::clamp(left + before, inner.left, inner.right);
    };
    if (overflows) {
        port.saveState();
        port.addClip(inner);
    }
    // The selection beneath the text, in the caret's colour made lighter.
    if (hasSelection()) {
        const Color selection(caretColor.getRed(), caretColor.getGreen(), caretColor.getBlue(), kSelectionAlpha);
        port.fillRect({xOf(getSelectionStart()), top, xOf(getSelectionEnd()), top + height}, selection);
    }
    const Rect line = overflows ? Rect(left, inner.top, left + width, inner.bottom) : inner;
    port.drawString(line, whole, font, textColor, kAlignLeft | kAlignVCenter);
    // Leaves room for the whole bar when the caret's place is at the inner right edge.
    const int32 x = std::min(xOf(caret), inner.right - kCaretWidth);
    port.fillRect({x, top, x + kCaretWidth, top + height}, caretColor);
    if (overflows)
        port.restoreState();
}

}  // namespace Quorix
