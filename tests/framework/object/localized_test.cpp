/*
 * Checks how a LocalizedString turns its scope and English text into the text shown. The string
 * asks the application's translation table on the first getText, keeps a non-empty answer and
 * hands out the same String from then on. The application's table is global state, so the fixture
 * saves it, clears it for each test and puts it back. A counting table stands in front of a real
 * one, which lets the tests tell a cached text from a new lookup.
 */
#include "quorix/object/localized.h"
#include "quorix/object/module.h"
#include "quorix/strings.h"
#include "quorix/translation.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;

namespace localized_test {

// The scope holds for the records defined between the two macros. A record outside them, like the
// last one here, has a null scope.
BEGIN_TRANSLATION_SCOPE("Edit")
LOCALIZED_TEXT(kCutText, "Cut")
LOCALIZED_TEXT(kAboutText, "About $APPNAME")
END_TRANSLATION_SCOPE
LOCALIZED_TEXT(kUnscopedText, "Unscoped")

// A translation table that counts the lookups of the table it forwards to.
class CountingTable : public Unknown, public ITranslationTable {
public:
    // Owns the one reference that CreateTranslationTable hands out and gives it back in the
    // destructor.
    CountingTable() : table(CreateTranslationTable()) {}
    ~CountingTable() override { table->release(); }
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult addVariable(const CString& name, const String& value) override {
        return table->addVariable(name, value);
    }
    tresult addString(const CString& context, const CString& key, const String& text) override {
        return table->addString(context, key, text);
    }
    tresult loadMO(IStream* stream, ITranslationListener* listener) override {
        return table->loadMO(stream, listener);
    }
    tresult getString(String& result, const CString& context, const CString& key) override {
        // Both getString overloads count, so the number is right whichever key type the caller
        // uses.
        lookups++;
        return table->getString(result, context, key);
    }
    tresult addString(const CString& context, const String& key, const String& text) override {
        return table->addString(context, key, text);
    }
    tresult getString(String& result, const CString& context, const String& key) override {
        lookups++;
        return table->getString(result, context, key);
    }
    tresult savePO(IStream* stream, bool omitHeader) override { return table->savePO(stream, omitHeader); }

    int lookups = 0;

private:
    ITranslationTable* table;
};

// Answers the table interface here and leaves every other interface to Unknown.
tresult CountingTable::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITranslationTable)
    return Unknown::queryInterface(iid, object);
}

class LocalizedStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTable = getApplicationTranslationTable();
        // Each test starts without a table and sets one itself when it needs it.
        setApplicationTranslationTable(nullptr);
        table = new CountingTable;
        // The name is given without the "$" that marks the variable inside a text.
        table->addVariable("APPNAME", String::fromASCII("Tessaly Remote"));
        table->addString("Edit", "Cut", String::fromASCII("Ausschneiden"));
        // The same key in another scope, with another translation, shows that the scope takes part
        // in the lookup.
        table->addString("Other", "Cut", String::fromASCII("Schneiden"));
        table->addString("Edit", "Blank", String());
    }
    void TearDown() override {
        // The application's pointer is put back before the release, so it never points at a table
        // that is gone.
        setApplicationTranslationTable(savedTable);
        table->release();
    }

    ITranslationTable* savedTable = nullptr;
    CountingTable* table = nullptr;
};

TEST_F(LocalizedStringTest, RecordsTakeTheCurrentScope) {
    EXPECT_STREQ(kCutText.getScope(), "Edit");
    EXPECT_STREQ(kAboutText.getScope(), "Edit");
    EXPECT_EQ(kUnscopedText.getScope(), nullptr);
    EXPECT_EQ(LocalizedString::getCurrentScope(), nullptr);
    EXPECT_STREQ(kAboutText.getEnglishText(), "About $APPNAME");
}

TEST_F(LocalizedStringTest, WithoutATableTheEnglishTextIsCachedUnchanged) {
    // The tests make their own strings because the cached text stays with the object; a static
    // record would carry it from one test into the next.
    LocalizedString about("Edit", "About $APPNAME");
    EXPECT_EQ(Quorix::Test::toUTF8(about.getText()), "About $APPNAME");

    // Cached: a table set afterwards is not asked.
    setApplicationTranslationTable(table);
    EXPECT_EQ(Quorix::Test::toUTF8(about.getText()), "About $APPNAME");
    EXPECT_EQ(table->lookups, 0);

    LocalizedString nothing("Edit", nullptr);
    setApplicationTranslationTable(nullptr);
    // A null English text gives an empty text, not a failure.
    EXPECT_TRUE(nothing.getText().isEmpty());
}

TEST_F(LocalizedStringTest, TheTableIsAskedOnceWithScopeAndText) {
    setApplicationTranslationTable(table);
    LocalizedString cut("Edit", "Cut");
    LocalizedString otherCut("Other", "Cut");
    const String& first = cut.getText();
    const String& second = cut.getText();
    // Equal addresses show that the second call returns the stored String and builds no new one.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Quorix::Test::toUTF8(first), "Ausschneiden");
    EXPECT_EQ(table->lookups, 1);
    EXPECT_EQ(Quorix::Test::toUTF8(otherCut.getText()), "Schneiden");

    // The static records of the scope macros reach the same table.
    EXPECT_EQ(Quorix::Test::toUTF8(kCutText.getText()), "Ausschneiden");
}

TEST_F(LocalizedStringTest, UntranslatedTextsComeBackWithVariablesReplaced) {
    setApplicationTranslationTable(table);
    LocalizedString about("Edit", "About $APPNAME");
    // The table has no such key, yet its answer is the key with the variable filled in. Without a
    // table, as tested above, "$APPNAME" stays as written.
    EXPECT_EQ(Quorix::Test::toUTF8(about.getText()), "About Tessaly Remote");
    EXPECT_EQ(table->lookups, 1);
    about.getText();
    // The handed-back key is cached like a translation, so a missing text costs one lookup and not
    // one per call.
    EXPECT_EQ(table->lookups, 1);
}

TEST_F(LocalizedStringTest, TextsBeyondAsciiAreUtf8AndFoundByTheirCharacterReferences) {
    // Without a table the text shows as it is written, not as bytes taken one by one.
    LocalizedString plain("MusicSymbols", "Bart\u00F3k Pizzicato");
    EXPECT_EQ(Quorix::Test::toUTF8(plain.getText()), "Bart\u00F3k Pizzicato");

    // A catalogue knows the text by its ASCII form with character references.
    table->addString("MusicSymbols", "Bart&#243;k Pizzicato", String::fromUTF8("Pizzicato \u00E0 la Bart\u00F3k"));
    setApplicationTranslationTable(table);
    LocalizedString translated("MusicSymbols", "Bart\u00F3k Pizzicato");
    EXPECT_EQ(Quorix::Test::toUTF8(translated.getText()), "Pizzicato \u00E0 la Bart\u00F3k");
    LocalizedString untranslated("MusicSymbols", "Se\u00F1al");
    // A text missing from the catalogue must come back with its own characters, not in the form
    // with references under which it was asked.
    EXPECT_EQ(Quorix::Test::toUTF8(untranslated.getText()), "Se\u00F1al");
}

TEST_F(LocalizedStringTest, AFallbackTableReplacesAMissingTranslation) {
    ITranslationTable* fallback = CreateTranslationTable();
    ASSERT_NE(fallback, nullptr);
    fallback->addString("Edit", "Paste", String::fromASCII("Einfuegen"));
    // A second translation for a key the application's table already has; if it shows up below,
    // the order of the two tables is wrong.
    fallback->addString("Edit", "Cut", String::fromASCII("never asked"));
    setApplicationTranslationTable(table);

    LocalizedString paste("Edit", "Paste");
    EXPECT_EQ(Quorix::Test::toUTF8(paste.getText(fallback)), "Einfuegen");

    // A translation of the application's table wins; the fallback is not asked.
    LocalizedString cut("Edit", "Cut");
    EXPECT_EQ(Quorix::Test::toUTF8(cut.getText(fallback)), "Ausschneiden");

    // Missing in both: the fallback's handed-back key.
    LocalizedString other("Edit", "Undo");
    EXPECT_EQ(Quorix::Test::toUTF8(other.getText(fallback)), "Undo");
    fallback->release();
}

TEST_F(LocalizedStringTest, AnEmptyTranslationIsLookedUpAgain) {
    setApplicationTranslationTable(table);
    LocalizedString blank("Edit", "Blank");
    EXPECT_TRUE(blank.getText().isEmpty());
    EXPECT_TRUE(blank.getText().isEmpty());
    // An empty result cannot be told from a text not fetched yet, so each call asks the table
    // again: two calls, two lookups.
    EXPECT_EQ(table->lookups, 2);
}

}  // namespace localized_test
