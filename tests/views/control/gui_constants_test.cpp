// The shared GUI names: every text, digit by digit, interned once.
#include "tessaly/views/control/guiconstants.h"

#include "quorix/object/message.h"
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tessaly {
namespace {

using namespace Quorix;

TEST(GuiConstantsTest, NamesTable) {
    struct Case {
        // A reference, because the test compares addresses: a CString held by value would be a
        // copy with an address of its own and could not show which object the constant is.
        const CString& constant;
        const char* text;
    };
    const Case cases[] = {
        {Signals::kBeginEdit, "beginEdit"},
        {Signals::kEndEdit, "endEdit"},
        {Signals::kExtendMenu, "extendMenu"},
        {Signals::kUpdateMenu, "updateMenu"},
        {Signals::kRequestFocus, "requestFocus"},
        {Signals::kRangeChanged, "rangeChanged"},
        {Signals::kOriginalDestroyed, "originalDestroyed"},
        {Signals::kSizeChanged, "sizeChanged"},
        {Signals::kOnScrollBegin, "onScrollBegin"},
        {Signals::kOnScrollEnd, "onScrollEnd"},
        {Signals::kOnScrollUpdate, "onScrollUpdate"},
        {Signals::kRequestLayoutUpdate, "requestLayoutUpdate"},
        {Signals::kTabViewGetDataTarget, "GUI.TabView.GetDataTarget"},
        {Signals::kTabViewReorder, "GUI.TabView.Reorder"},
        {Signals::kViewAttached, "viewAttached"},
        {Signals::kViewRemoved, "viewRemoved"},
        {Signals::kViewFocused, "viewFocused"},
        {Signals::kSelectionChanged, "selectionChanged"},
        {Signals::kSortColumnChanged, "sortColumnChanged"},
        {Signals::kColumnRectsChanged, "columnRectsChanged"},
        {Signals::kUpdateColumns, "updateColumns"},
        {Signals::kItemAdded, "itemAdded"},
        {Signals::kItemModified, "itemModified"},
        {Signals::kNewRootItem, "newRootItem"},
        {Signals::kItemDragDone, "itemDragDone"},
        {Signals::kCancelButtonHit, "cancelButtonHit"},
        {Signals::kKeyStateChanged, "keyStateChanged"},
        {Signals::kPitchInfoChanged, "pitchInfoChanged"},
        {Signals::kKeySelectionChanged, "keySelectionChanged"},
        {Signals::kKeyPressed, "KeyPressed"},
        {Signals::kKeyReleased, "KeyReleased"},
        {Signals::kSelectPitch, "SelectPitch"},
        {Signals::kCanSelectPitch, "CanSelectPitch"},
        {StyleKeys::kForeColor, "forecolor"},
        {StyleKeys::kBackColor, "backcolor"},
        {StyleKeys::kTextColor, "textcolor"},
        {StyleKeys::kStrokeWidth, "strokewidth"},
        {StyleKeys::kTextFont, "textfont"},
        {StyleKeys::kTextAlign, "textalign"},
        {StyleKeys::kBackground, "background"},
        {FrameNames::kNormal, "normal"},
        {FrameNames::kPressed, "pressed"},
        {FrameNames::kMouseOver, "mouseover"},
        {FrameNames::kNormalOn, "normalOn"},
        {kTreeMenu, "TreeMenu"},
        {ColorSchemeNames::kPrefix, "GUI.ColorSchemes."},
        {ColorSchemeNames::kHueLevel, "hueLevel"},
        {ColorSchemeNames::kSaturationLevel, "saturationLevel"},
        {ColorSchemeNames::kLuminanceLevel, "luminanceLevel"},
        {ColorSchemeNames::kContrastLevel, "contrastLevel"},
        {ColorSchemeNames::kColorInversion, "colorInversion"},
        {ColorSchemeNames::kMainSchemeDependent, "mainSchemeDependent"},
    };
    for (const Case& c : cases) {
        // Names the failing row by its text, since both checks of the loop sit on the same source
        // lines for each row.
        SCOPED_TRACE(c.text);
        // Compares with case. The names don't follow one pattern, \"keyStateChanged\" beside
        // \"KeyPressed\" for instance, so a constant tidied to match its neighbours fails here.
        EXPECT_STREQ(c.constant.text(), c.text);
        // The interned value: one object per text.
        EXPECT_EQ(&c.constant, &GetConstantCString(c.text));
    }
}

TEST(GuiConstantsTest, TextsTable) {
    struct Case {
        // Held by reference for the same reason as in the names table: the address is part of what
        // is checked.
        const String& constant;
        const char* text;
    };
    const Case cases[] = {
        {Texts::kEmptyValue, "-"},
        {Texts::kDialogSuffix, "..."},
        {Texts::kLineFeed, "\n"},
        {Texts::kTheme, "theme"},
    };
    for (const Case& c : cases) {
        // These constants are String objects, so the literal is converted before the comparison,
        // and compare answers 0 for equal texts. The address check after it asks the String
        // lookup, not the CString one used for the names.
        EXPECT_EQ(c.constant.compare(String::fromASCII(c.text)), 0) << c.text;
        EXPECT_EQ(&c.constant, &GetConstantString(c.text));
    }
    // Guards the escape: the constant is the single line feed character, not a backslash followed
    // by an n, which would have length 2.
    EXPECT_EQ(Texts::kLineFeed.length(), 1);
}

TEST(GuiConstantsTest, TranslatedTextsWithTheirScopes) {
    struct Case {
        // Refers to the record itself, which carries the scope, the English text and the text to
        // show; the three are checked separately.
        LocalizedString& record;
        const char* scope;
        const char* text;
    };
    const Case cases[] = {
        {PitchScaleTexts::kSelectNotesOfPitch, "PitchScale", "Select notes of this Pitch"},
        {LevelMeterTexts::kPeakHold, "LevelMeterDisplay", "Peak Hold: %(1:1) dB"},
        {LevelMeterTexts::kPeakHoldStereo, "LevelMeterDisplay", "Peak Hold L: %(1:1) dB - R: %(2:1) dB"},
        {LevelMeterTexts::kShortTermMomentary, "LevelMeterDisplay", "Short-Term | Momentary"},  // one text
        {LevelMeterTexts::kIntegratedLUFS, "LevelMeterDisplay", "Integrated: %(1:1) LUFS"},
        {LevelMeterTexts::kIntegratedLU, "LevelMeterDisplay", "Integrated: %(1:1) LU"},
        {LevelMeterTexts::kLoudnessRange, "LevelMeterDisplay", "Loudness Range: %(1:1) LU"},
        {ScaleTexts::kMove, "Scale", "Move"},
        {ScaleTexts::kZoom, "Scale", "Zoom"},
        {ScaleTexts::kMoveZoom, "Scale", "Move, Zoom"},  // one text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The scope is kept beside the text and is not a prefix of it, so two records with the
        // same English text can still differ by scope.
        EXPECT_STREQ(c.record.getScope(), c.scope);
        EXPECT_STREQ(c.record.getEnglishText(), c.text);
        // Without a table the shown text falls back to the English one. Placeholders such as
        // %(1:1) come back as they stand, because getText does not fill in values.
        EXPECT_EQ(c.record.getText().compare(String::fromASCII(c.text)), 0);  // no translation table
    }
    // The current scope is shared state. It has to be null again once the records exist, or a
    // record made later without a scope of its own could pick up the last one used here.
    EXPECT_EQ(LocalizedString::getCurrentScope(), nullptr);  // cleared after the records
}

TEST(GuiConstantsTest, MessagesMatchByTextWhateverObjectHoldsIt) {
    // Joins \"extend\" and \"Menu\" at run time, so the id has the constant's text without being
    // the interned object. A comparison by address alone would fail on it.
    MutableCString id("extend");
    id.append("Menu");
    Message built(id);
    EXPECT_TRUE(isMessageID(built, Signals::kExtendMenu));
    // The opposite check: a message that matches one name must not match another.
    EXPECT_FALSE(isMessageID(built, Signals::kUpdateMenu));
    Message empty;  // no id: the empty text
    // A message without an id must match no name, so code that tests several names in a row falls
    // through for it.
    for (const CString* name : {&Signals::kExtendMenu, &Signals::kBeginEdit, &StyleKeys::kForeColor})
        EXPECT_FALSE(isMessageID(empty, *name));
    // Differs from \"extendMenu\" only in one capital, which is enough to make it another message.
    EXPECT_FALSE(isMessageID(Message("extendmenu"), Signals::kExtendMenu));  // case counts
}

}  // namespace
}  // namespace Tessaly
