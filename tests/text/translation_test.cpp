// Translation tables through CreateTranslationTable: lookups with contexts and variables,
// MO catalogues (well-formed and hostile) and PO output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "uncounted.h"
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_text.h"

using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::TestStream;

namespace {

using Bytes = std::string;

String u(const char* utf8Text) {
    return String::fromUTF8(utf8Text);
}

// Holds one reference of a table.
class Table : public AutoPtr<ITranslationTable> {
public:
    // adopt takes over the reference the factory returns without adding one, so the count stays at
    // 1 and the table goes away with this object.
    Table() : AutoPtr(adopt(CreateTranslationTable())) {}

    // The text for key in context, with the operation's result.
    std::pair<std::string, tresult> lookup(const char* context, const char* key) const {
        // The earlier content makes it visible if getString returns without writing its result,
        // which it has to do on a miss and for an empty key as well.
        String result = String::fromASCII("stale");
        tresult r = get()->getString(result, context, key);
        return {toUTF8(result), r};
    }
    // Kept apart from the overload above because the two answer a miss differently: an 8-bit key
    // gives kResultFalse, a String key kResultOk.
    std::pair<std::string, tresult> lookup(const char* context, const String& key) const {
        String result = String::fromASCII("stale");
        tresult r = get()->getString(result, context, key);
        return {toUTF8(result), r};
    }
};

// Returns whatever reached the stream, so the result can serve as a snapshot of the table when two
// states are compared.
Bytes savePO(const Table& table, bool omitHeader, tresult expected = kResultOk) {
    TestStream stream;
    EXPECT_EQ(table->savePO(&stream, omitHeader), expected);
    return stream.content();
}

const Bytes kBOM = "\xEF\xBB\xBF";
// Inside the quotes, the doubled backslash stands for the two characters of a PO escape, while the
// plain \n ends a line of the file. The empty line closes the header entry.
const Bytes kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"MIME-Version: 1.0\\n\"\n"
    "\"Content-Type: text/plain; charset=utf-8\\n\"\n"
    "\"Content-Transfer-Encoding: 8bit\\n\"\n"
    "\n";

// Records what loadMO reports.
class Listener : public Quorix::Test::Uncounted<ITranslationListener, true> {
public:
    // Joins each report into one string, so a whole load compares as a list:
    // "menu|Close|Schließen", or "|Open|Öffnen" when the context is empty.
    void translationAdded(const CString& context, const CString& key, const String& text) override {
        calls.push_back(std::string(context.text()) + "|" + key.text() + "|" + toUTF8(text));
    }

    std::vector<std::string> calls;
};

// ---------------------------------------------------------------------------------------
// MO catalogues written by hand: header, source descriptors, translation descriptors, then
// the strings, each with its NUL.

struct Message {
    Bytes source;
    Bytes translation;
};

// Keeps the bytes together with the two facts needed to find and patch fields in them. The count
// member is separate from the count stored in the header: a test may overwrite the stored one, and
// the descriptor offsets still come out right.
struct Catalogue {
    Bytes data;
    bool bigEndian = false;
    uint32 count = 0;

    // The header is seven 4-byte words, so the first table starts at 28.
    static constexpr uint32 kSourceTable = 28;
    uint32 translationTable() const { return kSourceTable + 8 * count; }
    // Byte offset of a descriptor field: table 0 = sources, 1 = translations; field 0 =
    // length, 1 = offset.
    uint32 descriptor(int table, uint32 index, int field) const {
        return (table == 0 ? kSourceTable : translationTable()) + 8 * index + 4 * field;
    }
    uint32 get(uint32 at) const {
        uint32 v = 0;
        for (int i = 0; i < 4; i++) {
            // char may be signed, and without the cast a byte such as 0xDE would widen to
            // 0xFFFFFFDE and spoil the upper bits.
            uint32 byte = uint8(data[at + i]);
            v |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        return v;
    }
    // Overwrites four bytes that must already exist; it does not make data longer.
    void set(uint32 at, uint32 value) {
        for (int i = 0; i < 4; i++)
            data[at + i] = char(bigEndian ? value >> (8 * (3 - i)) : value >> (8 * i));
    }
};

// The strings follow the tables, sources before translations, in message order. The messages are
// written as given, without sorting, and the header says there is no hash table.
Catalogue buildMO(const std::vector<Message>& messages, bool bigEndian = false) {
    Catalogue mo;
    mo.bigEndian = bigEndian;
    // Has to be set before translationTable is asked, as that offset depends on it.
    mo.count = uint32(messages.size());
    const uint32 stringsStart = mo.translationTable() + 8 * mo.count;
    // Header and tables are filled with zeros first, so that set has bytes to write to and the
    // strings can simply be appended behind them.
    mo.data.assign(stringsStart, '\0');
    // Written in the catalogue's own byte order, like the other numbers. From the order of these
    // four bytes a reader can tell how to read the rest.
    mo.set(0, 0x950412DEu);
    mo.set(4, 0);  // revision
    mo.set(8, mo.count);
    mo.set(12, Catalogue::kSourceTable);
    mo.set(16, mo.translationTable());
    mo.set(20, 0);  // no hash table
    mo.set(24, stringsStart);
    for (int table = 0; table < 2; table++)
        for (uint32 i = 0; i < mo.count; i++) {
            const Bytes& text = table == 0 ? messages[i].source : messages[i].translation;
            mo.set(mo.descriptor(table, i, 0), uint32(text.size()));
            // The current end of the data is where the text goes, so the offset has to be taken
            // before appending. The length above leaves out the closing NUL.
            mo.set(mo.descriptor(table, i, 1), uint32(mo.data.size()));
            mo.data += text;
            mo.data += '\0';
        }
    return mo;
}

// A context comes before the key, either closed by \x04 or in square brackets. When both occur,
// \x04 decides: the context is "[a]b" and the key "c". Literals are split after some hex escapes
// because the escape would otherwise swallow a following f, e or C. The lengths 17 and 21 count
// the NUL between the plural forms: 8 + 1 + 8 and 10 + 1 + 10.
const std::vector<Message> kMessages = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},  // the catalogue header
    {"Open",
     "\xC3\x96"
     "ffnen"},
    {"menu\x04"
     "Close",
     "Schlie\xC3\x9F"
     "en"},
    {"[button]Close", "Zumachen"},
    {"[a]b\x04"
     "c",
     "first separator wins"},
    {"[unclosed", "kept as key"},
    {"Untranslated", ""},
    {"file", "Datei"},
    {"Bold", "&lt;b&gt; &#65;"},
    {Bytes("one file\0%d files", 17), Bytes("eine Datei\0%d Dateien", 21)},
    {"Welcome", "Welcome to $APP"},
};

// ---------------------------------------------------------------------------------------

TEST(TranslationTable, CreatesAndAnswersItsInterfaces) {
    Table table;
    ASSERT_NE(table.get(), nullptr);
    void* out = nullptr;
    EXPECT_EQ(table->queryInterface(ITranslationTable::iid, &out), kResultOk);
    EXPECT_EQ(out, table.get());
    static_cast<IUnknown*>(out)->release();
    EXPECT_EQ(table->queryInterface(IUnknown::iid, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    static_cast<IUnknown*>(out)->release();
    // Any non-null value will do; it shows that a refused query clears the pointer.
    out = &out;
    EXPECT_EQ(table->queryInterface(IStream::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // The references from the queries have been given back, so the count is 1 again and goes to 2
    // and back.
    EXPECT_EQ(table->retain(), 2u);
    EXPECT_EQ(table->release(), 1u);
}

TEST(TranslationTable, LooksUpKeysAndContexts) {
    Table table;
    ASSERT_EQ(table->addString("", "Open", u("Öffnen")), kResultOk);
    table->addString("menu", "Close", u("Schließen"));
    table->addString("button", "Close", u("Zumachen"));
    table->addString("only", "Save", u("Speichern"));
    table->addString("menu", "Quit", u("Beenden"));
    table->addString("menu", "Quit", u("Verlassen"));  // same context: replaced

    // An exact context wins. Otherwise the translation added first for the key answers, still with
    // kResultOk, so "dialog" and the empty context both get the menu text for "Close". Only a
    // missing key gives kResultFalse, and then the key itself comes back with its character
    // references decoded. Keys compare exactly, blanks and case included. The empty key is no
    // miss: it gives an empty text with kResultOk.
    const struct {
        const char* context;
        const char* key;
        const char* text;
        tresult result;
    } cases[] = {
        {"", "Open", "Öffnen", kResultOk},
        {"menu", "Open", "Öffnen", kResultOk},  // a single translation answers every context
        {"", "Close", "Schließen", kResultOk},
        {"menu", "Close", "Schließen", kResultOk},
        {"button", "Close", "Zumachen", kResultOk},
        {"dialog", "Close", "Schließen", kResultOk},  // no such context: the first one
        {"Button", "Close", "Schließen", kResultOk},  // contexts compare exactly
        {"dialog", "Save", "Speichern", kResultOk},
        {"menu", "Quit", "Verlassen", kResultOk},
        {"", "Close ", "Close ", kResultFalse},
        {"", "close", "close", kResultFalse},
        {"", "Missing &lt;key&gt; &#233;", "Missing <key> é", kResultFalse},
        {"", "", "", kResultOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.context) + "/" + c.key);
        EXPECT_EQ(table.lookup(c.context, c.key), std::make_pair(std::string(c.text), c.result));
    }
}

TEST(TranslationTable, KeepsTheContextTextItWasGiven) {
    Table table;
    {
        std::string context = "menu";
        std::string empty;
        table->addString(context.c_str(), "Close", u("Schließen"));
        // The empty context is an entry of its own beside "menu", and savePO writes it without a
        // msgctxt line.
        table->addString(empty.c_str(), "Close", u("Zu"));
        context = "XXXX";  // the caller's buffers change and go away
    }
    {
        MutableCString shared("button");
        // The string goes out of scope with the block, so the table has to keep the text alive by
        // itself.
        table->addString(shared, "Close", u("Zumachen"));
    }
    EXPECT_EQ(table.lookup("menu", "Close").first, "Schließen");
    EXPECT_EQ(table.lookup("button", "Close").first, "Zumachen");
    // The entries of one key come out in the order they were added, each with the context text it
    // had at that time.
    EXPECT_EQ(savePO(table, true), kBOM +
                                       "msgctxt \"menu\"\nmsgid \"Close\"\nmsgstr \"Schließen\"\n\n"
                                       "msgid \"Close\"\nmsgstr \"Zu\"\n\n"
                                       "msgctxt \"button\"\nmsgid \"Close\"\nmsgstr \"Zumachen\"\n\n");
}

TEST(TranslationTable, StringKeysAreEscapedToAscii) {
    Table table;
    // The String key is turned into ASCII before it is stored: ö becomes &#246;, ß becomes &#223;
    // and the angle brackets become &lt; and &gt;. That is why the escaped 8-bit key below finds
    // the same entry.
    table->addString("", u("Größe <cm>"), u("Size"));
    const std::string escapedKey = "Gr&#246;&#223;e &lt;cm&gt;";
    EXPECT_EQ(table.lookup("", escapedKey.c_str()), std::make_pair(std::string("Size"), kResultOk));
    EXPECT_EQ(table.lookup("", u("Größe <cm>")), std::make_pair(std::string("Size"), kResultOk));
    // Without an entry the String key itself comes back (decoded), always with 0.
    EXPECT_EQ(table.lookup("", u("Breite &amp; Höhe")),
              std::make_pair(std::string("Breite & Höhe"), kResultOk));
    EXPECT_EQ(table.lookup("", String()), std::make_pair(std::string(), kResultOk));

    // The result may be the key's own value.
    String value = u("Größe <cm>");
    // Here one object is both key and result, so getString must be done with the key before it
    // writes the result.
    EXPECT_EQ(table->getString(value, "", value), kResultOk);
    EXPECT_EQ(toUTF8(value), "Size");
    value = u("Höhe &lt;");
    // The same overlap on a miss, where the result is made from the key itself.
    table->getString(value, "", value);
    EXPECT_EQ(toUTF8(value), "Höhe <");
}

TEST(TranslationTable, NonAsciiEightBitKeysReadAsUtf8) {
    Table table;
    table->addString("",
                     "Gr\xC3\xB6\xC3\x9F"
                     "e",
                     u("Size"));
    // Not found: the key comes back as the characters it encodes.
    EXPECT_EQ(table.lookup("",
                           "Br\xC3\xBC"
                           "cke"),
              std::make_pair(std::string("Brücke"), kResultFalse));
    // Bytes that are not UTF-8 give one character per byte.
    EXPECT_EQ(table.lookup("", "caf\xE9"), std::make_pair(std::string("café"), kResultFalse));
    // The msgid shows the characters the key's bytes encode, not numeric references.
    EXPECT_EQ(savePO(table, true), kBOM + "msgid \"Größe\"\nmsgstr \"Size\"\n\n");
}

TEST(TranslationTable, ExpandsVariablesWhenTextsAreAdded) {
    // A name is the longest run of ASCII letters after the $. "$APPS" therefore looks for APPS and
    // stays as it is, while in "$APP2" the digit ends the name. "$$" shrinks to "$" only once the
    // table has a variable. Inserted values are not scanned again, so "$A" ends as "$B". If a name
    // is added twice, the first value stays in use although the second call also succeeds.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> variables;
        const char* text;
        const char* stored;
    } cases[] = {
        {"a variable", {{"APP", "Viewer"}}, "Start $APP", "Start Viewer"},
        {"several", {{"APP", "Viewer"}, {"V", "2"}}, "$APP $V.$V$APP", "Viewer 2.2Viewer"},
        {"$$ with variables", {{"APP", "Viewer"}}, "Cost: 5$$", "Cost: 5$"},
        {"$$ without variables", {}, "Cost: 5$$ $APP", "Cost: 5$$ $APP"},
        {"unknown name", {{"APP", "Viewer"}}, "$NAME and $APP", "$NAME and Viewer"},
        {"longest run of letters", {{"APP", "Viewer"}}, "$APPS", "$APPS"},
        {"ended by a digit", {{"APP", "Viewer"}}, "$APP2", "Viewer2"},
        {"ended by a non-ASCII letter", {{"APP", "Viewer"}}, "$APPé", "Vieweré"},
        {"no letter after $", {{"APP", "Viewer"}}, "$1 $ $", "$1 $ $"},
        {"case matters", {{"APP", "Viewer"}}, "$app", "$app"},
        {"oldest of a name", {{"APP", "Old"}, {"APP", "New"}}, "$APP", "Old"},
        {"value not expanded again", {{"A", "$B"}, {"B", "x"}}, "$A", "$B"},
        {"empty value", {{"APP", ""}}, "[$APP]", "[]"},
        {"only a variable", {{"APP", "Viewer"}}, "$APP", "Viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table table;
        // The variables have to be there before the text, since expansion happens when the text is
        // added.
        for (const auto& [name, value] : c.variables)
            ASSERT_EQ(table->addVariable(name, u(value)), kResultOk);
        table->addString("", "key", u(c.text));
        EXPECT_EQ(table.lookup("", "key").first, c.stored);
    }
}

TEST(TranslationTable, VariablesAddedLaterDoNotChangeStoredTexts) {
    Table table;
    // No variable exists yet, so the text is stored with "$APP" in it and the later addVariable
    // does not reach it.
    table->addString("", "start", u("Start $APP"));
    table->addVariable("APP", u("Viewer"));
    EXPECT_EQ(table.lookup("", "start").first, "Start $APP");
    // Keys without an entry are expanded at lookup, after their references are decoded.
    EXPECT_EQ(table.lookup("", "Run $APP &amp; $$"),
              std::make_pair(std::string("Run Viewer & $"), kResultFalse));
    // &#36; is the dollar sign. Decoding comes first and makes "$APP", which is then expanded.
    EXPECT_EQ(table.lookup("", u("&#36;APP")).first, "Viewer");
}

// ---------------------------------------------------------------------------------------

class TranslationMO : public testing::TestWithParam<bool> {};  // parameter: big-endian

// Eleven messages lead to nine reports: the header with its empty source and the message without a
// translation are passed over. Of the plural forms only the first on each side is used.
TEST_P(TranslationMO, LoadsMessagesContextsAndPlurals) {
    const Catalogue mo = buildMO(kMessages, GetParam());
    Table table;
    // Added before loading so that the stored text is expanded. The listener nevertheless gets
    // "Welcome to $APP", the text before expansion, while the lookup gives "Welcome to Viewer".
    table->addVariable("APP", u("Viewer"));
    TestStream stream(mo.data);
    Listener listener;
    ASSERT_EQ(table->loadMO(&stream, &listener), kResultOk);

    // Reports come in catalogue order with context and key already separated. Character references
    // in the text are decoded too, so "&lt;b&gt; &#65;" arrives as "<b> A".
    EXPECT_EQ(listener.calls, (std::vector<std::string>{
                                  "|Open|Öffnen",
                                  "menu|Close|Schließen",
                                  "button|Close|Zumachen",
                                  "[a]b|c|first separator wins",
                                  "|[unclosed|kept as key",
                                  "|file|Datei",
                                  "|Bold|<b> A",
                                  "|one file|eine Datei",
                                  "|Welcome|Welcome to $APP",
                              }));
    // A source string with its \x04 is no key once loaded; only context and key apart find the
    // entry. The second plural source "%d files" is not a key either.
    const struct {
        const char* context;
        const char* key;
        const char* text;
        tresult result;
    } cases[] = {
        {"", "Open", "Öffnen", kResultOk},
        {"menu", "Close", "Schließen", kResultOk},
        {"button", "Close", "Zumachen", kResultOk},
        {"",
         "menu\x04"
         "Close",
         "menu\x04"
         "Close",
         kResultFalse},
        {"[a]b", "c", "first separator wins", kResultOk},
        {"", "[unclosed", "kept as key", kResultOk},
        {"", "Untranslated", "Untranslated", kResultFalse},
        {"", "Bold", "<b> A", kResultOk},
        {"", "one file", "eine Datei", kResultOk},
        {"", "%d files", "%d files", kResultFalse},
        {"", "Welcome", "Welcome to Viewer", kResultOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(table.lookup(c.context, c.key), std::make_pair(std::string(c.text), c.result));
    }
}

TEST_P(TranslationMO, LoadsFromStreamsThatDeliverLittleAtATime) {
    const Catalogue mo = buildMO({{"Open", "Öffnen"}, {"Save", "Speichern"}}, GetParam());
    Table table;
    TestStream stream(mo.data);
    // Makes the stream hand out a few bytes per read, so one short read must not be taken for the
    // end of the catalogue.
    stream.readChunk = 3;
    stream.seek(10, IStream::kSeekSet);  // the catalogue starts at the stream's beginning
    ASSERT_EQ(table->loadMO(&stream, nullptr), kResultOk);
    EXPECT_EQ(table.lookup("", "Save").first, "Speichern");
}

// A catalogue with no messages and one with only the header both count as success. They go into
// the same table, which must still be empty afterwards.
TEST_P(TranslationMO, EmptyCatalogueAddsNothing) {
    Table table;
    for (const auto& messages : {std::vector<Message>{}, std::vector<Message>{{"", "header"}}}) {
        TestStream stream(buildMO(messages, GetParam()).data);
        EXPECT_EQ(table->loadMO(&stream, nullptr), kResultOk);
    }
    EXPECT_EQ(savePO(table, true), "");
}

// Bool yields false and true, so each TEST_P above runs once per byte order. The function below
// gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(ByteOrders, TranslationMO, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

TEST(TranslationMOErrors, RefusesStreamsThatCannotSeek) {
    Table table;
    TestStream stream(buildMO({{"Open", "Öffnen"}}).data);
    stream.seekable = false;
    // An unsuitable stream or a null one is an invalid argument, in contrast to a readable stream
    // with bad content, which answers kResultFailed.
    EXPECT_EQ(table->loadMO(&stream, nullptr), kInvalidArgument);
    EXPECT_EQ(table->loadMO(nullptr, nullptr), kInvalidArgument);
    EXPECT_EQ(table.lookup("", "Open").second, kResultFalse);
}

// Each case damages a catalogue whose first entry is good: the load must fail as a whole.
struct HostileCase {
    const char* name;
    std::function<void(Catalogue&)> damage;
};

// Three messages give a layout of 117 bytes: header up to 28, sources table at 28, translations
// table at 52, strings from 76. "Open", "Save" and "Quit" start at 76, 81 and 86; the translations
// start at 91, 99 and 109.
const std::vector<Message> kHostileBase = {
    {"Open", "Öffnen"},
    {"Save", "Speichern"},
    {"Quit", "Beenden"},
};

// Some values aim at 32-bit arithmetic: 0x20000000 entries of 8 bytes make exactly 2^32, which
// wraps to 0 and would seem to fit. Others miss by one: a header of 27 bytes, or a fourth
// descriptor that would run from 52 to 60, into the translations. A last translation one byte
// longer needs its NUL at offset 117, just behind the data.
const HostileCase kHostileCases[] = {
    {"empty stream", [](Catalogue& mo) { mo.data.clear(); }},
    {"truncated header", [](Catalogue& mo) { mo.data.resize(27); }},
    {"wrong magic", [](Catalogue& mo) { mo.data[0] ^= 1; }},
    {"magic of neither byte order", [](Catalogue& mo) { mo.data.replace(0, 4, "\x95\x04\x12\x95", 4); }},
    {"count beyond the data", [](Catalogue& mo) { mo.set(8, 0x20000000u); }},
    {"count that wraps the table size", [](Catalogue& mo) { mo.set(8, 0xFFFFFFFFu); }},
    {"count one too many", [](Catalogue& mo) { mo.set(8, mo.count + 1); }},
    {"source table beyond the end", [](Catalogue& mo) { mo.set(12, uint32(mo.data.size())); }},
    {"translation table beyond the end", [](Catalogue& mo) { mo.set(16, 0xFFFFFFF0u); }},
    {"table inside the header", [](Catalogue& mo) { mo.set(12, 4); }},
    {"tables overlapping", [](Catalogue& mo) { mo.set(16, Catalogue::kSourceTable + 8); }},
    {"string offset beyond the end",
     [](Catalogue& mo) { mo.set(mo.descriptor(1, 2, 1), uint32(mo.data.size()) + 100); }},
    {"string offset 0xFFFFFFFF", [](Catalogue& mo) { mo.set(mo.descriptor(0, 1, 1), 0xFFFFFFFFu); }},
    {"source length 0xFFFFFFFF", [](Catalogue& mo) { mo.set(mo.descriptor(0, 2, 0), 0xFFFFFFFFu); }},
    {"translation length 0xFFFFFFFF", [](Catalogue& mo) { mo.set(mo.descriptor(1, 1, 0), 0xFFFFFFFFu); }},
    {"huge length", [](Catalogue& mo) { mo.set(mo.descriptor(1, 2, 0), 0x7FFFFFF0u); }},
    {"no room for the last NUL",
     [](Catalogue& mo) { mo.set(mo.descriptor(1, 2, 0), mo.get(mo.descriptor(1, 2, 0)) + 1); }},
    {"last string cut off", [](Catalogue& mo) { mo.data.resize(mo.data.size() - 3); }},
    {"unterminated string", [](Catalogue& mo) { mo.data[mo.get(mo.descriptor(0, 1, 1)) + 4] = 'X'; }},
    {"length shorter than the string",
     [](Catalogue& mo) { mo.set(mo.descriptor(1, 0, 0), mo.get(mo.descriptor(1, 0, 0)) - 1); }},
    {"strings sharing bytes",
     [](Catalogue& mo) {
         // The second translation now names the bytes of the first. Taken alone, each descriptor
         // is in bounds and ends on a NUL; the load has to fail because two strings that are not
         // empty share bytes.
         mo.set(mo.descriptor(1, 1, 0), mo.get(mo.descriptor(1, 0, 0)));
         mo.set(mo.descriptor(1, 1, 1), mo.get(mo.descriptor(1, 0, 1)));
     }},
    {"string running into the next one",
     [](Catalogue& mo) {
         // "Open" 0 "Save" 0: a length of 9 ends on the NUL behind "Save".
         mo.set(mo.descriptor(0, 0, 0), 9);
     }},
    {"string inside the header", [](Catalogue& mo) { mo.set(mo.descriptor(0, 1, 1), 20); }},
    {"string inside a descriptor table",
     [](Catalogue& mo) {
         // The descriptor points at offset 52, the length field of the first translation, whose
         // value is 7. Byte 53 is 0 in either byte order, so the string even looks terminated.
         // Only a check against the table's own range can refuse it.
         mo.set(mo.descriptor(0, 1, 0), 1);
         mo.set(mo.descriptor(0, 1, 1), mo.descriptor(1, 0, 0));
     }},
};

// A load either takes the whole catalogue or nothing. As the first entry is good in most cases,
// the loader has to check everything before it adds or reports the first message.
TEST(TranslationMOErrors, HostileCataloguesFailAndChangeNothing) {
    for (bool bigEndian : {false, true})
        for (const HostileCase& c : kHostileCases) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ""));
            Catalogue mo = buildMO(kHostileBase, bigEndian);
            {
                // Loading the undamaged catalogue first makes sure that a later failure comes from
                // the damage and not from the builder.
                Table sound;
                TestStream stream(mo.data);
                ASSERT_EQ(sound->loadMO(&stream, nullptr), kResultOk) << "the undamaged catalogue loads";
            }
            c.damage(mo);

            Table table;
            table->addVariable("APP", u("Viewer"));
            // Uses a key the catalogue also has. A load that stopped halfway would have replaced
            // "Auf" with "Öffnen", and the snapshot taken next would no longer match.
            table->addString("", "Open", u("Auf"));
            const Bytes before = savePO(table, false);
            TestStream stream(mo.data);
            Listener listener;
            EXPECT_EQ(table->loadMO(&stream, &listener), kResultFailed);
            EXPECT_TRUE(listener.calls.empty());
            EXPECT_EQ(savePO(table, false), before);
            EXPECT_EQ(table.lookup("", "Save"), std::make_pair(std::string("Save"), kResultFalse));
        }
}

TEST(TranslationMOErrors, EmptyStringsMayShareTheirTerminator) {
    // Untranslated entries of some writers point at one NUL; that costs nothing and loads.
    Catalogue mo = buildMO({{"Open", "Öffnen"}, {"Save", ""}, {"Quit", ""}});
    // Moves the third translation from its own NUL at offset 100 to the second one's at 99. Both
    // have length 0, so no text is shared, unlike in the case above where two descriptors name the
    // same letters.
    mo.set(mo.descriptor(1, 2, 1), mo.get(mo.descriptor(1, 1, 1)));
    Table table;
    TestStream stream(mo.data);
    EXPECT_EQ(table->loadMO(&stream, nullptr), kResultOk);
    EXPECT_EQ(table.lookup("", "Open").first, "Öffnen");
    // An empty translation adds no entry, so the lookup counts as a miss.
    EXPECT_EQ(table.lookup("", "Quit").second, kResultFalse);
}

// ---------------------------------------------------------------------------------------

TEST(TranslationPO, WritesTheHeaderAndOneEntry) {
    Table table;
    table->addString("", "a", u("b"));
    EXPECT_EQ(savePO(table, false), kBOM + kHeader + "msgid \"a\"\nmsgstr \"b\"\n\n");
    EXPECT_EQ(savePO(table, true), kBOM + "msgid \"a\"\nmsgstr \"b\"\n\n");
}

TEST(TranslationPO, EmptyTable) {
    Table table;
    // The header is written even when no entry follows.
    EXPECT_EQ(savePO(table, false), kBOM + kHeader);
    EXPECT_EQ(savePO(table, true), "");  // no line, so no byte-order mark either
}

TEST(TranslationPO, WritesBucketsInOrderAndTextsUnchanged) {
    Table table;
    // Buckets: "b" 94, "a" 91, "abc" 42; a record's translations in the order they came.
    table->addString("", "b", u("Bé"));
    // The text itself contains the backslashes. savePO adds no escaping of its own, so a text has
    // to be given in the form it should have between the quotes.
    table->addString("", "a", u("say \\\"hi\\\""));
    table->addString("menu", "abc", u("€"));
    table->addString("", "abc", u("x"));
    // Lower buckets come first, so "abc", "a" and "b" appear in the reverse of the order in which
    // they were added.
    EXPECT_EQ(savePO(table, true), kBOM +
                                       "msgctxt \"menu\"\nmsgid \"abc\"\nmsgstr \"€\"\n\n"
                                       "msgid \"abc\"\nmsgstr \"x\"\n\n"
                                       "msgid \"a\"\nmsgstr \"say \\\"hi\\\"\"\n\n"
                                       "msgid \"b\"\nmsgstr \"Bé\"\n\n");
}

TEST(TranslationPO, MoCataloguesComeOutAsPo) {
    Table table;
    TestStream stream(buildMO({{"", "header"},
                               {"ctx\x04"
                                "Open",
                                "Öffnen"},
                               {"Bold", "&lt;b&gt;"}})
                          .data);
    // The message with the empty source is dropped on loading. The PO header is therefore not made
    // from it and stays subject to omitHeader alone.
    ASSERT_EQ(table->loadMO(&stream, nullptr), kResultOk);
    // "Open" lands in bucket 54, "Bold" in 77.
    EXPECT_EQ(savePO(table, true), kBOM +
                                       "msgctxt \"ctx\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
                                       "msgid \"Bold\"\nmsgstr \"<b>\"\n\n");
}

TEST(TranslationPO, ReportsRefusedOutput) {
    Table table;
    table->addString("", "a", u("b"));
    // Nothing accepted, the mark accepted but nothing more, and a cut in the middle: the
    // lines wait in the streamer, so some refusals only show when it is flushed.
    for (int32 room : {0, 3, 20, 60}) {
        SCOPED_TRACE(room);
        TestStream stream;
        stream.room = room;
        EXPECT_EQ(table->savePO(&stream, false), kResultFailed);
    }
    // Without a stream savePO answers kResultFailed, whereas loadMO calls the same thing an
    // invalid argument.
    EXPECT_EQ(table->savePO(nullptr, true), kResultFailed);

    TestStream exact;
    // Room for exactly the 147 bytes has to be enough: a stream that is full after the last byte
    // is not a failure.
    exact.room = int32((kBOM + kHeader + "msgid \"a\"\nmsgstr \"b\"\n\n").size());
    EXPECT_EQ(table->savePO(&exact, false), kResultOk);
}

}  // namespace
