// Keyboard mappings: the mapping file format, the command table's current mapping, the
// command editor, the key texts and the built-in mapping resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorix/autoptr.h"
#include "quorix/gui/keymapping.h"
#include "quorix/memorystream.h"
#include "quorix/object/url.h"
#include "native_url.h"
#include "temporary_folder.h"
#include "test_text.h"
#include "uncounted.h"

namespace KeyMappingTests {

using namespace Quorix;
using Quorix::Test::toUTF8;

// kFixtureLines holds the content of this file as describe() prints it, so a change to the one
// needs the same change in the other.
const std::string kMappingFixture = std::string(TESSALY_DATA_DIR) + "/commandoptions/listing.keymapping";

// Gives an empty string when the file cannot be opened or holds nothing, so a caller that needs
// content has to check for that. Binary mode hands the bytes on as they are stored.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is on disk before the caller's next line opens the file.
void writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The mapping as lines "category|command|title|key text, key text".
std::vector<std::string> describe(IKeyCommandCategories& mapping) {
    // Category and command lines go into one flat list in mapping order, so a comparison checks
    // the order and the grouping along with the texts.
    std::vector<std::string> lines;
    for (int32 c = 0; c < mapping.countCategories(); c++) {
        IKeyCommandCategory* category = mapping.getCategory(c);
        String title;
        category->getTitle(title);
        // The title gets a line of its own even when the category has no commands, which is how
        // "[Nothing Here]" gets into the fixture lines.
        lines.push_back("[" + toUTF8(title) + "]");
        for (int32 i = 0; i < category->countCommands(); i++) {
            IKeyCommand* command = category->getCommand(i);
            CommandDescriptor descriptor;
            command->getDescription(descriptor);
            // The first field is the category name from the command's own descriptor, not the
            // title printed above it. The two can differ: commands under "[File <Main>]" start
            // with "File|".
            std::string line = std::string(descriptor.category.text()) + "|" + descriptor.name.text() + "|" +
                               toUTF8(descriptor.displayName) + "|";
            for (int32 k = 0; k < command->countKeys(); k++) {
                KeyEvent key;
                command->getKey(k)->getKeyEvent(key);
                String keyText;
                keyToString(key, keyText, 1);
                // The separator goes before the second and later keys only, so a command without
                // keys ends in a bare "|", as in "File|Save|Save|".
                line += (k ? ", " : "") + toUTF8(keyText);
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// Positions matter here: EditorEditsACopyUntilCommit overwrites entry 2 (Save) and entry 5
// (Contents), and the editor test before it appends to the end, which works because Help is the
// last category.
const std::vector<std::string> kFixtureLines = {
    "[File <Main>]",       "File|Open|Open & Load|Ctrl+O, Shift+F1", "File|Save|Save|", "[Nothing Here]",
    "[Help]",              "Help|Contents|Contents|Ctrl+Alt+Shift+Meta+/",
};

// Keeps the message ids in order of arrival, so a test can check how many signals came as well as
// which. It lives on the test's stack and is handed out by address, so it has to be taken off the
// subject before the test returns.
class Recorder : public Quorix::Test::Uncounted<IObserver> {
public:
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
    std::vector<std::string> ids;
};

// Each id is turned into text and compared with a literal, so an accidental edit to an id fails
// here under the name in its row.
TEST(KeyMapping, InterfaceIdsAreThoseOfTheMappingObjects) {
    const struct {
        const char* name;
        UID id;
        const char* text;
    } cases[] = {
        {"category", IKeyCommandCategory::iid, "{A03104B4-0A4A-4E91-8B17-725FDA24D6A8}"},
        {"command", IKeyCommand::iid, "{2286C052-8EDF-44A2-9D16-B61940A51524}"},
        {"key", IKeyBinding::iid, "{392041B2-3F81-43C7-B8F7-799ACB36D1BA}"},
        {"editor view", ICommandEditorView::iid, "{DD45C0C2-0903-4648-9AA0-CB89E5A6CD02}"},
    };
    for (const auto& c : cases) {
        String text;
        c.id.toString(text);
        EXPECT_EQ(toUTF8(text), c.text) << c.name;
    }
}

TEST(KeyMapping, ReadsTheFileFormat) {
    const std::string document = readWholeFile(kMappingFixture);
    // A missing fixture reads as an empty string. Stopping here shows the path, where going on
    // would only give a parse error.
    ASSERT_FALSE(document.empty()) << kMappingFixture;
    MemoryStream stream(document.data(), int32(document.size()));
    String scheme;
    Error error;
    // The reader returns a mapping that the caller has to release; adopt() takes that over, also
    // when an assertion below leaves the test early.
    auto mapping = adopt(ReadKeyMapping(&stream, scheme, &error));
    ASSERT_NE(mapping.get(), nullptr) << toUTF8(error.message);
    EXPECT_FALSE(error.failed());
    // A bare "&" or "<" is not well formed in XML text, so this name and the title "File <Main>"
    // also check that escaped characters are decoded.
    EXPECT_EQ(toUTF8(scheme), "Studio & Stage");
    EXPECT_EQ(describe(*mapping), kFixtureLines);
}

TEST(KeyMapping, RefusesDocumentsThatAreNoMapping) {
    // Seventeen keys for one command. The document is well formed and each key is valid on its
    // own, so only their number can be the reason for the refusal.
    const std::string manyKeys = [] {
        std::string keys;
        for (int i = 0; i < 17; i++)
            keys += "<Key code=\"65\"/>";
        return "<KeyMapping><Category name=\"A\"><Command name=\"B\">" + keys + "</Command></Category></KeyMapping>";
    }();
    // Three codes are told apart: kWrongRoot for a readable document with another root element,
    // kTooLarge for too many keys, and kMalformed for everything else. The number rows sit at the
    // edges: 65536 is one more than 16 bits can hold, -1 is just below zero, and "6x" starts like
    // a number but does not end like one.
    const struct {
        const char* name;
        std::string document;
        Error::Code code;
    } cases[] = {
        {"empty", "", Error::kMalformed},
        {"not XML", "KeyMapping", Error::kMalformed},
        {"other root", "<Settings/>", Error::kWrongRoot},
        {"unclosed", "<KeyMapping><Category name=\"A\">", Error::kMalformed},
        {"unknown element", "<KeyMapping><Shortcut/></KeyMapping>", Error::kMalformed},
        {"command outside a category", "<KeyMapping><Command name=\"A\"/></KeyMapping>", Error::kMalformed},
        {"category without name", "<KeyMapping><Category title=\"A\"/></KeyMapping>", Error::kMalformed},
        {"command without name", "<KeyMapping><Category name=\"A\"><Command/></Category></KeyMapping>",
         Error::kMalformed},
        {"key without code",
         "<KeyMapping><Category name=\"A\"><Command name=\"B\"><Key/></Command></Category></KeyMapping>",
         Error::kMalformed},
        {"key code not a number",
         "<KeyMapping><Category name=\"A\"><Command name=\"B\"><Key code=\"6x\"/></Command></Category></KeyMapping>",
         Error::kMalformed},
        {"key code too large",
         "<KeyMapping><Category name=\"A\"><Command name=\"B\"><Key code=\"65536\"/></Command></Category></KeyMapping>",
         Error::kMalformed},
        {"negative key code",
         "<KeyMapping><Category name=\"A\"><Command name=\"B\"><Key code=\"-1\"/></Command></Category></KeyMapping>",
         Error::kMalformed},
        {"unknown modifier bits",
         "<KeyMapping><Category name=\"A\"><Command name=\"B\"><Key code=\"65\" modifiers=\"1\"/></Command>"
         "</Category></KeyMapping>",
         Error::kMalformed},
        {"too many keys", manyKeys, Error::kTooLarge},
    };
    for (const auto& c : cases) {
        MemoryStream stream(c.document.data(), int32(c.document.size()));
        // Preset so that a reader which writes the scheme name before it has accepted the whole
        // document is caught by the last check in the loop.
        String scheme = Quorix::Test::text("unchanged");
        Error error;
        IKeyCommandCategories* mapping = ReadKeyMapping(&stream, scheme, &error);
        EXPECT_EQ(mapping, nullptr) << c.name;
        // Only reached when the check above has failed; the unexpected mapping is released so that
        // the failure does not also leak.
        if (mapping)
            mapping->release();
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_FALSE(error.message.isEmpty()) << c.name;
        EXPECT_EQ(toUTF8(scheme), "unchanged") << c.name;
    }
    Error error;
    String scheme;
    // A null stream is reported as a source that cannot be opened, which keeps it apart from the
    // empty document in the table, which is malformed.
    EXPECT_EQ(ReadKeyMapping(nullptr, scheme, &error), nullptr);
    EXPECT_EQ(error.code, Error::kCannotOpen);
}

TEST(KeyMapping, TableLoadsAndSavesMappingsThatReadBackTheSame) {
    Quorix::Test::TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // The table is used without being adopted or released, and its current mapping outlasts a
    // test. Tests that depend on that mapping therefore load the fixture with flag 1 first.
    IKeyMappingTable* table = GetKeyMappingTable();
    EXPECT_EQ(toUTF8(table->getKeyMappingFileType().extension), "keymapping");

    Error error;
    // Flag 1 makes the file that was read the current mapping; the scheme name below shows that it
    // took effect.
    ASSERT_TRUE(table->load(Quorix::Test::nativeUrl(kMappingFixture), 1, &error)) << toUTF8(error.message);
    String scheme;
    table->getCurrentSchemeName(scheme, 0);
    EXPECT_EQ(toUTF8(scheme), "Studio & Stage");

    const std::string saved = folder.path + "/saved.keymapping";
    // The target already exists, so saving has to replace a file and not just create one.
    // Leftovers of the old content would make the later load fail or differ.
    writeWholeFile(saved, "old content");
    ASSERT_TRUE(table->save(Quorix::Test::nativeUrl(saved)));
    // No partial file may stay beside the target once the save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(saved + ".part"));

    // Loading without flag 1 reads the file but leaves the current mapping.
    ASSERT_TRUE(table->load(Quorix::Test::nativeUrl(std::string(TESSALY_DATA_DIR) + "/commandoptions/listing.keymapping"),
                            0, nullptr));
    // Puts a different mapping, one with an empty scheme name, in place before the saved file is
    // read. Without this step the checks below would pass on the mapping still loaded from the
    // fixture.
    ASSERT_TRUE(table->load(ResourceUrl(Quorix::Test::text("commands.xml")), 1, nullptr));
    table->getCurrentSchemeName(scheme, 0);
    EXPECT_TRUE(scheme.isEmpty());
    ASSERT_TRUE(table->load(Quorix::Test::nativeUrl(saved), 1, &error)) << toUTF8(error.message);
    table->getCurrentSchemeName(scheme, 0);
    EXPECT_EQ(toUTF8(scheme), "Studio & Stage");
    EXPECT_EQ(describe(*table->getCurrentMapping()), kFixtureLines);

    // A file that is no mapping changes nothing.
    const std::string broken = folder.path + "/broken.keymapping";
    // The root element is never closed, so the document fails as malformed although its root has
    // the right name.
    writeWholeFile(broken, "<KeyMapping>");
    EXPECT_FALSE(table->load(Quorix::Test::nativeUrl(broken), 1, &error));
    EXPECT_EQ(error.code, Error::kMalformed);
    EXPECT_EQ(describe(*table->getCurrentMapping()), kFixtureLines);
    // The same error object is used again: its code has to change from kMalformed to kCannotOpen,
    // so a failed load must set it afresh.
    EXPECT_FALSE(table->load(Quorix::Test::nativeUrl(folder.path + "/missing.keymapping"), 1, &error));
    EXPECT_EQ(error.code, Error::kCannotOpen);

    // A folder that does not exist: false, nothing made.
    EXPECT_FALSE(table->save(Quorix::Test::nativeUrl(folder.path + "/no/such.keymapping")));
}

// Flag 0 reads each resource in full but leaves the current mapping alone, so this test does not
// disturb the others.
TEST(KeyMapping, BuiltInSchemesAreMappings) {
    IKeyMappingTable* table = GetKeyMappingTable();
    for (const char* path : {"commands.xml", "keymappings/alternative.keymapping"}) {
        Error error;
        EXPECT_TRUE(table->load(ResourceUrl(Quorix::Test::text(path)), 0, &error)) << path << toUTF8(error.message);
    }
    // This resource is only checked for being there; it is not loaded as a mapping.
    EXPECT_TRUE(GetFileSystem()->fileExists(ResourceUrl(Quorix::Test::text("commandschemes.xml"))));
}

// The editor shows every registered command: one the mapping has keeps its place and keys, the
// others follow without keys, in their category (a new one at the end, by its display title).
TEST(KeyMapping, TheEditorAddsTheRegisteredCommandsTheMappingLacks) {
    IKeyMappingTable* table = GetKeyMappingTable();
    // Gives the editor a known mapping to start from, whatever an earlier test left in the table.
    ASSERT_TRUE(table->load(Quorix::Test::nativeUrl(kMappingFixture), 1, nullptr));
    ICommandDescriptions* descriptions = GetCommandDescriptions();
    // The rows cover a command the mapping already has, a new command in an existing category, and
    // a new category whose commands arrive before and after one of another category. Channel must
    // still come out as one group, in the order of registration: Previous, then Next.
    const struct {
        const char* category;
        const char* displayCategory;
        const char* name;
        const char* displayName;
    } registered[] = {{"Help", "Help", "Contents", "Contents"},
                      {"Channel", "Channel", "Previous", "Previous"},
                      {"Help", "Help", "About", "About Us"},
                      {"Channel", "Channel", "Next", ""},
                      {"Channel", "Channel", "Next", "Next"}};  // registered twice: shown once
    for (const auto& r : registered) {
        CommandDescriptor descriptor;
        descriptor.category = r.category;
        descriptor.name = r.name;
        descriptor.displayCategory = Quorix::Test::text(r.displayCategory);
        descriptor.displayName = Quorix::Test::text(r.displayName);
        descriptions->registerCommand(descriptor);
    }
    auto editor = adopt(CreateCommandEditor());
    // The editor brings the table's mapping and the registered commands together here, so the
    // registrations above have to come first.
    editor->initialize();
    // The editor already has the commands by now. Emptying the registry keeps them out of other
    // tests, such as EditorEditsACopyUntilCommit, which expects the fixture lines alone.
    descriptions->removeAll();
    std::vector<std::string> expected = kFixtureLines;
    // Help is the last category of the fixture, so adding to the end of the list puts About
    // directly after Contents.
    expected.push_back("Help|About|About Us|");
    expected.insert(expected.end(), {"[Channel]", "Channel|Previous|Previous|", "Channel|Next|Next|"});
    // The adopted categories are a temporary that lives until the whole statement is done, so
    // describe() can work on the reference.
    EXPECT_EQ(describe(*adopt(editor->getCategories())), expected);
    EXPECT_EQ(describe(*table->getCurrentMapping()), kFixtureLines) << "the table keeps its mapping";
}

TEST(KeyMapping, EditorEditsACopyUntilCommit) {
    IKeyMappingTable* table = GetKeyMappingTable();
    ASSERT_TRUE(table->load(Quorix::Test::nativeUrl(kMappingFixture), 1, nullptr));
    auto editor = adopt(CreateCommandEditor());
    ASSERT_NE(editor.get(), nullptr);
    // The observer and key editing sides are reached by asking the editor for other interfaces.
    // Each answer is a reference of its own, which adopt() releases.
    auto subject = adopt(queryInterfaceOf<ISubject>(editor.get()));
    auto view = adopt(queryInterfaceOf<ICommandEditorView>(editor.get()));
    ASSERT_NE(subject.get(), nullptr);
    ASSERT_NE(view.get(), nullptr);
    Recorder recorder;
    subject->addObserver(&recorder);

    // Before initialize() the editor has no categories at all; creating it does not yet copy the
    // table's mapping.
    auto before = adopt(editor->getCategories());
    EXPECT_EQ(before->countCategories(), 0);  // not initialized yet
    editor->initialize();
    EXPECT_EQ(describe(*adopt(editor->getCategories())), kFixtureLines);

    // kCommand is printed as "Ctrl", so this key shows up as "Ctrl+S" after the commit.
    EXPECT_TRUE(view->assignKey("File", "Save", KeyEvent(KeyEvent::kKeyDown, 'S', 0, kCommand)));
    // The mapping has no Print command. Assigning a key does not create one: the call returns
    // false and sends no signal.
    EXPECT_FALSE(view->assignKey("File", "Print", KeyEvent(KeyEvent::kKeyDown, 'P', 0, kCommand)));
    EXPECT_TRUE(view->clearKeys("Help", "Contents"));
    EXPECT_TRUE(view->clearKeys("Help", "Contents"));  // nothing left: no signal
    // Four calls but two signals: the key given to Save and the first clearing of Contents. The
    // refused call and the clearing that found nothing send none.
    EXPECT_EQ(recorder.ids, (std::vector<std::string>{"changed", "changed"}));
    EXPECT_EQ(describe(*table->getCurrentMapping()), kFixtureLines);  // the table keeps its mapping

    // Only now does the table see the edits; the check just above still found the fixture there.
    editor->commit();
    std::vector<std::string> committed = kFixtureLines;
    committed[2] = "File|Save|Save|Ctrl+S";
    committed[5] = "Help|Contents|Contents|";
    EXPECT_EQ(describe(*table->getCurrentMapping()), committed);

    // Loading a file replaces the edited mapping; a file that cannot be read changes nothing.
    EXPECT_FALSE(editor->load(Quorix::Test::nativeUrl(std::string(TESSALY_DATA_DIR) + "/commandoptions/none.keymapping")));
    EXPECT_TRUE(editor->load(Quorix::Test::nativeUrl(kMappingFixture)));
    EXPECT_EQ(describe(*adopt(editor->getCategories())), kFixtureLines);
    // Two signals came from the edits, so commit, the failed load and the good load together have
    // added just one.
    EXPECT_EQ(recorder.ids.size(), 3u);
    // The recorder is declared after the subject and is destroyed before it, so it has to be taken
    // off here or the subject would keep a dangling pointer.
    subject->removeObserver(&recorder);
}

// Modifiers come out in one fixed order, Ctrl, Alt, Shift, Meta, whatever the key. Codes from 112
// count up the function keys, so 135 is 112 + 23 and gives F24. Some keys have names, such as
// Space; others show their character, such as U+00E4 for code 222. Code 250 falls back to its
// number both without a character and with 0x7F, which is a control character and cannot be shown.
TEST(KeyMapping, KeyTexts) {
    const struct {
        KeyEvent key;
        const char* text;
    } cases[] = {
        {KeyEvent(KeyEvent::kKeyDown, 'A', 'a', 0), "A"},
        {KeyEvent(KeyEvent::kKeyDown, '7', 0, kCommand), "Ctrl+7"},
        {KeyEvent(KeyEvent::kKeyDown, 112, 0, kShift), "Shift+F1"},
        {KeyEvent(KeyEvent::kKeyDown, 135, 0, 0), "F24"},
        {KeyEvent(KeyEvent::kKeyDown, 13, 0, kOption), "Alt+Return"},
        {KeyEvent(KeyEvent::kKeyDown, 32, ' ', 0), "Space"},
        {KeyEvent(KeyEvent::kKeyDown, 46, 0, kControl), "Meta+Delete"},
        {KeyEvent(KeyEvent::kKeyDown, 191, '/', kModifierMask), "Ctrl+Alt+Shift+Meta+/"},
        {KeyEvent(KeyEvent::kKeyDown, 222, 0x00E4, 0), "\xC3\xA4"},
        {KeyEvent(KeyEvent::kKeyDown, 250, 0, 0), "Key 250"},
        {KeyEvent(KeyEvent::kKeyDown, 250, 0x7F, 0), "Key 250"},
    };
    for (const auto& c : cases) {
        // Preset so that a version which appends to the string, or leaves it alone for an unknown
        // key, fails.
        String text = Quorix::Test::text("old");
        keyToString(c.key, text, 1);
        EXPECT_EQ(toUTF8(text), c.text) << c.text;
    }
}

}  // namespace KeyMappingTests
