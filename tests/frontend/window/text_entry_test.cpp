// The single-line text entry: key sequences and the text and caret they leave, what never goes
// in, and the keys that end the editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textentry.h"

namespace text_entry_test {

using namespace Quorix;

// A key as the window hands it over: a GDK key value and its character.
struct Key {
    uint32 value;
    uint16 character;
    uint32 modifiers = 0;
};

Key typed(uint16 character) {
    return {character, character};
}

const Key kLeft{TextEntry::kKeyLeft, 0};
const Key kRight{TextEntry::kKeyRight, 0};
const Key kHome{TextEntry::kKeyHome, 0};
const Key kEnd{TextEntry::kKeyEnd, 0};
const Key kBack{TextEntry::kKeyBackSpace, 8};
const Key kDelete{TextEntry::kKeyDelete, 127};

TEST(TextEntryTest, KeysEditTheTextAtTheCaret) {
    struct Case {
        const char* name;
        std::string start;
        std::vector<Key> keys;
        std::string text;
        size_t caret;
    };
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
        EXPECT_EQ(entry.getText(), test.text) << test.name;
        EXPECT_EQ(entry.getCaret(), test.caret) << test.name;
    }
}

TEST(TextEntryTest, ReturnCommitsEscapeCancelsAndOtherKeysAreLeft) {
    struct Case {
        Key key;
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
        if (test.result != TextEntry::kEdited)
            EXPECT_EQ(entry.getText(), "Bass") << test.key.value;
    }
}

// The text cannot grow past its limit, however long the typing.
TEST(TextEntryTest, TheTextStopsAtItsLimit) {
    TextEntry entry(std::string(TextEntry::kMaxCharacters - 1, 'a'));
    EXPECT_TRUE(entry.insert(0xE9));
    EXPECT_FALSE(entry.insert('b'));
    EXPECT_EQ(entry.getText().size(), TextEntry::kMaxCharacters + 1);  // the last one is two bytes
    EXPECT_EQ(entry.getCaret(), entry.getText().size());
}

}  // namespace text_entry_test
