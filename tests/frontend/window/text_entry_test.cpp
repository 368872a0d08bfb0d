// The single-line text entry: key sequences and the text and caret they leave, what never goes
// in, and the keys that end the editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_image.h"
#include "pagecontrol.h"
#include "quorix/gui/cairoport.h"
#include "textentry.h"

namespace text_entry_test {

using namespace Quorix;

// A key as the window hands it over: a GDK key value and its character.
struct Key {
    uint32 value;
    // One UTF-16 unit wide, so a character beyond U+FFFF cannot be held whole; a single half of
    // one is what the lone surrogate case feeds in.
    uint16 character;
    uint32 modifiers = 0;
};

// The one number serves as key value and character, as it does for GDK's Latin-1 keys. For the
// control characters in the tables the key value is then no real key's, so the entry has to refuse
// them by their character.
Key typed(uint16 character) {
    return {character, character};
}

const Key kLeft{TextEntry::kKeyLeft, 0};
const Key kRight{TextEntry::kKeyRight, 0};
const Key kHome{TextEntry::kKeyHome, 0};
const Key kEnd{TextEntry::kKeyEnd, 0};
// Backspace and Delete carry control characters, 8 and 127, although characters of that sort are
// refused as text. The entry therefore has to know these two by their key value.
const Key kBack{TextEntry::kKeyBackSpace, 8};
const Key kDelete{TextEntry::kKeyDelete, 127};

TEST(TextEntryTest, KeysEditTheTextAtTheCaret) {
    struct Case {
        const char* name;
        std::string start;
        std::vector<Key> keys;
        std::string text;
        // A byte offset into the UTF-8 text, not a count of characters: "Caf" and a two-byte
        // character end at 3 + 2 = 5.
        size_t caret;
    };
    // The caret of a new entry stands at the end, so keys count from there. In "Snre" two steps
    // left go from 4 to 2, and the inserted letter leaves the caret at 3. In the five bytes of the
    // text with two accented letters, two steps left go from 5 over two bytes to 3, then over the
    // t to 2; a caret at 4 or 1 would split a character.
    const Case cases[] = {
        {"typing appends", "", {typed('D'), typed('r'), typed('u'), typed('m')}, "Drum", 4},
        {"the caret starts at the end", "Kick", {typed('s')}, "Kicks", 5},
        {"home inserts in front", "ick", {kHome, typed('K')}, "Kick", 1},
        {"left inserts inside", "Snre", {kLeft, kLeft, typed('a')}, "Snare", 3},
        {"backspace takes the character before", "Toms", {kBack}, "Tom", 3},
        {"delete takes the character after", "Toms", {kHome, kDelete}, "oms", 0},
        {"backspace at the start does nothing", "Hat", {kHome, kBack}, "Hat", 0},
        {"delete at the end does nothing", "Hat", {kDelete}, "Hat", 3},
        {"left stops at the start", "ab", {kLeft, kLeft, kLeft}, "ab", 0},
        {"right stops at the end", "ab", {kHome, kRight, kRight, kRight}, "ab", 2},
        {"end after home", "ab", {kHome, kEnd, typed('c')}, "abc", 3},
        // Multi-byte characters move and go as one.
        {"a two-byte character goes in whole", "Caf", {typed(0xE9)}, "Caf\xC3\xA9", 5},
        {"backspace takes a three-byte character", "Tempo \xE2\x99\xA9", {kBack}, "Tempo ", 6},
        {"left steps over a character", "\xC3\xA9t\xC3\xA9", {kLeft, kLeft}, "\xC3\xA9t\xC3\xA9", 2},
        {"delete takes a two-byte character", "\xC3\xA9t\xC3\xA9", {kHome, kDelete}, "t\xC3\xA9", 0},
        {"right steps over a character", "\xC3\xA9t", {kHome, kRight, typed('x')}, "\xC3\xA9xt", 3},
        // What is no text never goes in.
        {"control characters", "a", {typed(9), typed(0x7F), typed(0x85)}, "a", 1},
        {"a line feed", "a", {{0xFF0A, 10}}, "a", 1},
        {"a lone surrogate", "a", {typed(0xD83D)}, "a", 1},
        {"a shortcut with Control", "a", {{'c', 'c', kControl}}, "a", 1},
        {"a key without character", "a", {{0xFFE1, 0}}, "a", 1},
    };
    for (const Case& test : cases) {
        TextEntry entry(test.start);
        for (const Key& key : test.keys)
            entry.handleKey(KeyEvent(KeyEvent::kKeyDown, key.value, key.character, key.modifiers));
        // The name tells which row failed, and EXPECT lets the rows after it run all the same.
        EXPECT_EQ(entry.getText(), test.text) << test.name;
        EXPECT_EQ(entry.getCaret(), test.caret) << test.name;
    }
}

TEST(TextEntryTest, ReturnCommitsEscapeCancelsAndOtherKeysAreLeft) {
    struct Case {
        Key key;
        // Kept per case for the key-up row: a press is followed by its release, and if both were
        // taken each letter would go in twice.
        uint32 type;
        TextEntry::Result result;
    };
    const Case cases[] = {
        {{TextEntry::kKeyReturn, 13}, KeyEvent::kKeyDown, TextEntry::kCommit},
        {{TextEntry::kKeyPadEnter, 13}, KeyEvent::kKeyDown, TextEntry::kCommit},
        {{TextEntry::kKeyEscape, 27}, KeyEvent::kKeyDown, TextEntry::kCancel},
        {typed('x'), KeyEvent::kKeyDown, TextEntry::kEdited},
        {kLeft, KeyEvent::kKeyDown, TextEntry::kEdited},
        {typed('x'), KeyEvent::kKeyUp, TextEntry::kIgnored},
        {{0xFFBE, 0}, KeyEvent::kKeyDown, TextEntry::kIgnored},  // F1
    };
    for (const Case& test : cases) {
        TextEntry entry("Bass");
        EXPECT_EQ(entry.handleKey(KeyEvent(test.type, test.key.value, test.key.character)), test.result) << test.key.value;
        // Keys that commit, cancel or are ignored must leave the text alone. The edited rows are
        // left out because typing x does change it, while Left moves just the caret.
        if (test.result != TextEntry::kEdited)
            EXPECT_EQ(entry.getText(), "Bass") << test.key.value;
    }
}

// The same key values as the plain movements; the Shift modifier alone decides whether the
// selection is extended or dropped.
const Key kShiftLeft{TextEntry::kKeyLeft, 0, kShift};
const Key kShiftRight{TextEntry::kKeyRight, 0, kShift};
const Key kShiftHome{TextEntry::kKeyHome, 0, kShift};
const Key kShiftEnd{TextEntry::kKeyEnd, 0, kShift};
const Key kSelectAll{'a', 'a', kCommand};  // Ctrl+A as the window hands it over

// Selections made by keys, and what typing and deleting then do with them.
TEST(TextEntryTest, KeysSelectAndEditTheSelection) {
    struct Case {
        const char* name;
        std::string start;
        std::vector<Key> keys;
        std::string text;
        // The two ends are in text order whichever way the selection was made, and the caret sits
        // at the end that moves. Equal ends mean that nothing is selected, so the rows that type
        // or delete expect all three to be the same offset.
        size_t caret, selectionStart, selectionEnd;
    };
    // The anchor stays while the caret crosses it: in "abcd" the caret goes to 2, Shift+Right
    // selects 2 to 3, the first Shift+Left empties the selection and the second selects 1 to 2. A
    // plain Left with everything selected goes to the selection's start, 0, and not one step back
    // from the caret at 5. A refused character must be turned away before the selection is
    // deleted, or a stray control character would wipe the text.
    const Case cases[] = {
        {"ctrl+a selects everything", "Kick", {kSelectAll}, "Kick", 4, 0, 4},
        {"ctrl+a with Control", "Kick", {{'a', 'a', kControl}}, "Kick", 4, 0, 4},
        {"ctrl+a with a capital", "Kick", {{'A', 'A', kCommand | kShift}}, "Kick", 4, 0, 4},
        {"typing replaces everything", "Kick", {kSelectAll, typed('S'), typed('n')}, "Sn", 2, 2, 2},
        {"backspace deletes the selection", "Kick", {kSelectAll, kBack}, "", 0, 0, 0},
        {"delete deletes the selection", "Kick", {kSelectAll, kDelete}, "", 0, 0, 0},
        {"shift+left selects backwards", "Snare", {kShiftLeft, kShiftLeft}, "Snare", 3, 3, 5},
        {"shift+left then typing", "Snare", {kShiftLeft, kShiftLeft, typed('x')}, "Snax", 4, 4, 4},
        {"shift+right selects forwards", "Snare", {kHome, kShiftRight, kShiftRight}, "Snare", 2, 0, 2},
        {"shift+home selects to the start", "Snare", {kLeft, kShiftHome}, "Snare", 0, 0, 4},
        {"shift+end selects to the end", "Snare", {kHome, kRight, kShiftEnd}, "Snare", 5, 1, 5},
        {"shift back over the anchor", "abcd", {kLeft, kLeft, kShiftRight, kShiftLeft, kShiftLeft}, "abcd", 1, 1, 2},
        {"left collapses to the start", "Snare", {kSelectAll, kLeft, typed('x')}, "xSnare", 1, 1, 1},
        {"right collapses to the end", "Snare", {kHome, kShiftRight, kShiftRight, kRight}, "Snare", 2, 2, 2},
        {"home drops the selection", "Snare", {kShiftLeft, kHome}, "Snare", 0, 0, 0},
        {"backspace in the middle", "Snare", {kLeft, kShiftLeft, kShiftLeft, kBack}, "Sne", 2, 2, 2},
        {"a multi-byte selection goes whole", "Caf\xC3\xA9s", {kLeft, kShiftLeft, kDelete}, "Cafs", 3, 3, 3},
        {"a control character keeps the selection", "ab", {kSelectAll, typed(9)}, "ab", 2, 0, 2},
        {"other shortcuts leave the selection", "ab", {kSelectAll, {'c', 'c', kCommand}}, "ab", 2, 0, 2},
    };
    for (const Case& test : cases) {
        TextEntry entry(test.start);
        for (const Key& key : test.keys)
            entry.handleKey(KeyEvent(KeyEvent::kKeyDown, key.value, key.character, key.modifiers));
        EXPECT_EQ(entry.getText(), test.text) << test.name;
        EXPECT_EQ(entry.getCaret(), test.caret) << test.name;
        EXPECT_EQ(entry.getSelectionStart(), test.selectionStart) << test.name;
        EXPECT_EQ(entry.getSelectionEnd(), test.selectionEnd) << test.name;
    }
}

// A tap places the caret; a second tap close by and soon after selects the word there.
TEST(TextEntryTest, ADoubleTapSelectsAWord) {
    auto port = adopt(CreateRecordingPort(1));
    // The left edge is not 0, so an offset worked out without taking the entry's position into
    // account comes out wrong.
    const Rect bounds(100, 0, 400, 40);
    const Font font;  // the recording port's characters are (3 s + 2) / 5 wide
    const int32 width = recordingCharacterWidth(font.size);
    // Gives the x at which the character with this index begins, counted in characters and not
    // bytes: xAt(6) lies six character widths right of the inset, between the v and the o of
    // "vox".
    auto xAt = [&](size_t characters) { return bounds.left + TextEntry::kInset + int32(characters) * width; };
    struct Case {
        const char* name;
        std::string start;
        std::vector<std::pair<int32, int64>> taps;  // x, time
        size_t caret, selectionStart, selectionEnd;
    };
    const std::string text = "Lead vox, take 2";
    // In this text "vox" takes bytes 5 to 8, and the caret goes to the selected run's end. The
    // comma and the space after it form a run of their own, 8 to 10. Past the end there is no
    // character at offset 16, so the word before it is taken, 15 to 16. The second tap of the
    // first double tap is 2 units off and still counts, while one millisecond-like step beyond
    // kDoubleTapTime does not. The accented word has four characters but ends at byte 5.
    const Case cases[] = {
        {"one tap places the caret", text, {{xAt(6), 0}}, 6, 6, 6},
        {"a tap left of the text", text, {{bounds.left, 0}}, 0, 0, 0},
        {"a tap past the end", text, {{bounds.right, 0}}, 16, 16, 16},
        {"a double tap selects the word", text, {{xAt(6), 1000}, {xAt(6) + 2, 1200}}, 8, 5, 8},
        {"a double tap on the first word", text, {{xAt(1), 0}, {xAt(1), 100}}, 4, 0, 4},
        {"a double tap at the end selects the last word", text, {{bounds.right, 0}, {bounds.right, 100}}, 16, 15, 16},
        {"a double tap on punctuation", text, {{xAt(8) + 1, 0}, {xAt(8) + 1, 100}}, 10, 8, 10},
        {"two taps too slow", text, {{xAt(6), 0}, {xAt(6), TextEntry::kDoubleTapTime + 1}}, 6, 6, 6},
        {"two taps too far apart", text, {{xAt(2), 0}, {xAt(6), 100}}, 6, 6, 6},
        {"a word beyond ASCII", "Caf\xC3\xA9 noir", {{xAt(2), 0}, {xAt(2), 50}}, 5, 0, 5},
    };
    for (const Case& test : cases) {
        TextEntry entry(test.start);
        // The taps of a case go to the same entry in order, since the second is judged by its
        // distance and time from the first. That is why tap() gets x beside the offset.
        for (const auto& [x, time] : test.taps)
            entry.tap(entry.offsetAt(*port, bounds, font, x), x, time);
        EXPECT_EQ(entry.getCaret(), test.caret) << test.name;
        EXPECT_EQ(entry.getSelectionStart(), test.selectionStart) << test.name;
        EXPECT_EQ(entry.getSelectionEnd(), test.selectionEnd) << test.name;
    }
    // A key between two taps makes the second a first tap.
    {
        TextEntry entry(text);
        entry.tap(entry.offsetAt(*port, bounds, font, xAt(6)), xAt(6), 0);
        // The taps are 10 apart in time and at one place, which would otherwise make a double tap.
        // End also moves the caret to 16, so finding it at 6 afterwards shows that the second tap
        // placed it again.
        entry.handleKey(KeyEvent(KeyEvent::kKeyDown, TextEntry::kKeyEnd, 0));
        entry.tap(entry.offsetAt(*port, bounds, font, xAt(6)), xAt(6), 10);
        EXPECT_FALSE(entry.hasSelection());
        EXPECT_EQ(entry.getCaret(), 6u);
    }
    // Typing after a double tap replaces the word.
    TextEntry entry(text);
    entry.tap(entry.offsetAt(*port, bounds, font, xAt(6)), xAt(6), 0);
    entry.tap(entry.offsetAt(*port, bounds, font, xAt(6)), xAt(6), 10);
    // The double tap has selected 5 to 8, so the letter takes the place of "vox" and the comma
    // stays.
    entry.handleKey(KeyEvent(KeyEvent::kKeyDown, 'g', 'g'));
    EXPECT_EQ(entry.getText(), "Lead g, take 2");
}

// The selection is drawn beneath the text in the caret's colour, lighter, over its characters.
TEST(TextEntryTest, TheSelectionIsDrawnBeneathTheText) {
    const Rect bounds(100, 0, 400, 40);
    const Font font;
    const int32 width = recordingCharacterWidth(font.size);
    const Color caret(0x40, 0xA0, 0x60);
    TextEntry entry("Lead vox");
    // The plain Left moves the caret from 8 to 7 and the two with Shift take it to 5. That selects
    // "vo" and leaves the x out, so the band's right edge differs from the end of the text.
    entry.handleKey(KeyEvent(KeyEvent::kKeyDown, TextEntry::kKeyLeft, 0));
    entry.handleKey(KeyEvent(KeyEvent::kKeyDown, TextEntry::kKeyLeft, 0, kShift));
    entry.handleKey(KeyEvent(KeyEvent::kKeyDown, TextEntry::kKeyLeft, 0, kShift));
    auto port = adopt(CreateRecordingPort(1));
    entry.draw(*port, bounds, font, Color(0xFF, 0xFF, 0xFF), caret);
    // The order of the calls is the order of painting: band, text, caret. The count is asserted
    // because the lines below read the calls by index.
    ASSERT_EQ(port->countCalls(), 3);
    const GraphicsCall* selection = port->getCall(0);
    EXPECT_EQ(selection->kind, GraphicsCall::kFillRect);
    const int32 left = bounds.left + TextEntry::kInset;
    EXPECT_EQ(selection->rect.left, left + 5 * width);
    EXPECT_EQ(selection->rect.right, left + 7 * width);
    EXPECT_EQ(selection->color, Color(0x40, 0xA0, 0x60, TextEntry::kSelectionAlpha));
    EXPECT_EQ(port->getCall(1)->kind, GraphicsCall::kDrawString);
    EXPECT_EQ(port->getCall(2)->color, caret) << "the caret at the selection's moving end";
    EXPECT_EQ(port->getCall(2)->rect.left, left + 5 * width);

    // As a person sees it: "vo" behind a light green band, the caret at its start.
    auto image = adopt(CreateCairoImagePort(bounds.right + 20, bounds.bottom, 2));
    ASSERT_TRUE(image);
    // The entry paints no ground of its own, as the three calls above show, so the image needs one
    // before the translucent band is drawn over it.
    image->fillRect({0, 0, bounds.right + 20, bounds.bottom}, Color(0x20, 0x22, 0x26));
    entry.draw(*image, bounds, fontOf(14), Color(0xFF, 0xFF, 0xFF), caret);
    // Compared with a stored picture, so a deliberate change to the entry's look needs that
    // picture renewed.
    EXPECT_TRUE(Quorix::Test::matchesGolden(*image, std::string(TESSALY_DATA_DIR) + "/window/text_entry_selection.png"));

    // Nothing selected: the text and the caret only.
    TextEntry plain("Lead");
    // The port still holds the three calls of the first drawing; without this they would be
    // counted too.
    port->clearCalls();
    plain.draw(*port, bounds, font, Color(0xFF, 0xFF, 0xFF), caret);
    EXPECT_EQ(port->countCalls(), 2);
}

// A text longer than the entry: it moves left as far as keeps the caret inside, is cut at the
// entry's inner edges, and a tap finds the character drawn under it.
TEST(TextEntryTest, ALongTextMovesToKeepTheCaretInside) {
    const Rect bounds(100, 0, 300, 40);
    const Rect inner(bounds.left + TextEntry::kInset, bounds.top, bounds.right - TextEntry::kInset, bounds.bottom);
    const Font font;
    const int32 width = recordingCharacterWidth(font.size);
    const std::string text(60, 'a');
    // The text has to be wider than the inner area; if it fitted, it would not need to move and
    // the cases would prove nothing.
    ASSERT_GT(int32(text.size()) * width, inner.getWidth());
    const Color caretColor(0x40, 0xA0, 0x60);
    struct Case {
        const char* name;
        std::vector<Key> keys;
        size_t caret;
    };
    const Case cases[] = {
        {"caret at the end", {}, text.size()},
        {"caret at the start", {kHome}, 0},
        {"caret in the middle", {kHome, kRight, kRight, kRight}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEntry entry(text);
        for (const Key& key : c.keys)
            entry.handleKey(KeyEvent(KeyEvent::kKeyDown, key.value, key.character, key.modifiers));
        ASSERT_EQ(entry.getCaret(), c.caret);
        auto port = adopt(CreateRecordingPort(1));
        entry.draw(*port, bounds, font, Color(0xFF, 0xFF, 0xFF), caretColor);
        bool clipped = false;
        const GraphicsCall* line = nullptr;
        const GraphicsCall* caret = nullptr;
        // The calls are found by kind and colour because clipping adds calls and shifts their
        // indexes. With nothing selected, a fill in the full caret colour is the caret.
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            clipped = clipped || (call->kind == GraphicsCall::kAddClip && call->rect == inner);
            if (call->kind == GraphicsCall::kDrawString)
                line = call;
            if (call->kind == GraphicsCall::kFillRect && call->color == caretColor)
                caret = call;
        }
        EXPECT_TRUE(clipped) << "the text is cut at the entry's inner edges";
        ASSERT_NE(line, nullptr);
        ASSERT_NE(caret, nullptr);
        EXPECT_GE(caret->rect.left, inner.left);
        EXPECT_LE(caret->rect.right, inner.right) << "the caret inside the entry";
        // The caret stands after its characters as the text is drawn.
        EXPECT_EQ(caret->rect.left, line->rect.left + int32(c.caret) * width);
        // A tap on the caret's place finds the caret's offset.
        EXPECT_EQ(entry.offsetAt(*port, bounds, font, caret->rect.left), c.caret);
    }
}

// The text cannot grow past its limit, however long the typing.
TEST(TextEntryTest, TheTextStopsAtItsLimit) {
    TextEntry entry(std::string(TextEntry::kMaxCharacters - 1, 'a'));
    // The limit counts characters, not bytes: this letter fills the last place, and the size
    // becomes kMaxCharacters - 1 + 2 bytes.
    EXPECT_TRUE(entry.insert(0xE9));
    EXPECT_FALSE(entry.insert('b'));
    EXPECT_EQ(entry.getText().size(), TextEntry::kMaxCharacters + 1);  // the last one is two bytes
    EXPECT_EQ(entry.getCaret(), entry.getText().size());
    // A selection makes room for what replaces it.
    entry.selectAll();
    // The text is full here, so the insertion succeeds because the selected characters are
    // discounted before the limit is checked.
    EXPECT_TRUE(entry.insert('c'));
    EXPECT_EQ(entry.getText(), "c");
}

}  // namespace text_entry_test
