// Settings and sections: the stored form, the checks of a load, savers and the named signal.
#include "archive_test_support.h"

#include "quorix/object/message.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/xmlarchive.h"
#include "test_text.h"

#include <vector>

using Quorix::Test::text;

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// The flag makes the root element declare the x namespace, which StoredForm looks for. A failed
// save is reported as a non-fatal failure, and whatever reached the stream is still returned for
// the caller to inspect.
std::string saveText(const Settings& settings) {
    MemoryStream stream;
    XmlArchive archive(&stream);
    archive.flags = Archive::kDeclareNamespace;
    EXPECT_TRUE(archive.saveObject("Settings", settings));
    return bytesOf(stream);
}

// The result is handed back unchecked because several tests expect a load to fail. The last
// argument is the list of classes that may be created from the document, and
// OnlySectionsAreCreatedFromAFile depends on it being passed here.
bool loadText(Settings& settings, const std::string& text) {
    TestStream stream(text);
    XmlArchive archive(&stream);
    return archive.loadObject("Settings", settings, Settings::getAllowedClasses());
}

// Records the calls it receives and copies a value between the settings and itself.
class RecordingSaver : public Unknown, public ISettingsSaver {
public:
    // The member log is a reference bound to the caller's vector, so that vector must outlive the
    // saver.
    RecordingSaver(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void restore(Settings& settings) override {
        log.push_back(name + ".restore");
        value = settings.getAttributes(text("Saver"))->getInt("value");
    }
    void store(Settings& settings) override {
        log.push_back(name + ".store");
        settings.getAttributes(text("Saver"))->setInt("value", value);
    }
    // Shared by the savers of a test, so that one list shows the order of calls across them.
    std::vector<std::string>& log;
    std::string name;
    int64 value = 0;
};

// The saver interface is tried first, and other ids go on to Unknown. Without this entry a query
// for ISettingsSaver would end in the base class, which knows nothing of it.
tresult RecordingSaver::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISettingsSaver)
    return Unknown::queryInterface(iid, object);
}

TEST(SettingsTest, StoredForm) {
    Settings settings(text("Tessaly Remote"));
    settings.getAttributes(text("Options"))->setString("theme", text("dark"));
    // Asking for the attributes of an unknown path creates the section. Nothing is put into it,
    // which gives the self-closing form expected below.
    settings.getAttributes(text("Empty"));
    settings.getAttributes(text("Mixer"))->setInt("channels", 64);
    std::string document = saveText(settings);
    const char* expected[] = {
        "<Settings xmlns:x=\"",
        "name=\"Tessaly Remote\" version=\"1\">",
        "<Section path=\"Options\">",
        "<Attributes theme=\"dark\"/>",
        "</Section>",
        "<Section path=\"Empty\"/>",
        "<Section path=\"Mixer\">",
        "<Attributes channels=\"64\"/>",
        "</Settings>",
    };
    // The pieces must appear in this order, but text between them is free, such as the namespace
    // address and the indentation. The search goes on from the start of the last match, not its
    // end, which works because the pieces differ from one another.
    size_t position = 0;
    for (const char* piece : expected) {
        size_t found = document.find(piece, position);
        // The test has to stop here on a miss: npos as the next start position would make the
        // remaining searches fail too and hide the first missing piece.
        ASSERT_NE(found, std::string::npos) << piece << " in\n" << document;
        position = found;
    }

    // Without a name no "name" is written.
    Settings unnamed;
    EXPECT_EQ(saveText(unnamed).find("name="), std::string::npos);
}

TEST(SettingsTest, LoadBringsBackTheSections) {
    Settings source(text("App"));
    source.getAttributes(text("Options"))->setString("theme", text("dark"));
    source.getAttributes(text("options"))->setFloat("scale", 1.25);
    // nested is not released in this test, since kTakeOver hands its reference to the attribute
    // list of Window.
    auto* nested = new Attributes;
    nested->setInt("width", 800);
    source.getAttributes(text("Window"))->setObject("frame", nested, IAttributeList::kTakeOver);
    std::string document = saveText(source);

    Settings target(text("App"));
    // This section is absent from the document, so it shows whether a load replaces the sections
    // or merges into them.
    target.getAttributes(text("Stale"))->setInt("x", 1);
    ASSERT_TRUE(loadText(target, document));
    // Options, options and Window; Stale would make it four.
    EXPECT_EQ(target.getSections().count(), 3);
    EXPECT_EQ(target.findSection(text("Stale")), nullptr);
    // Names are matched exactly: Options and options are two sections.
    ASSERT_NE(target.findSection(text("Options")), nullptr);
    ASSERT_NE(target.findSection(text("options")), nullptr);
    EXPECT_NE(target.findSection(text("Options")), target.findSection(text("options")));
    EXPECT_TRUE(sameTree(*source.getAttributes(text("Window")), *target.getAttributes(text("Window"))));
    EXPECT_EQ(toUTF8(target.getAttributes(text("Options"))->getString("theme")), "dark");
    // An exact comparison is sound because 1.25 has an exact binary form and a short decimal one,
    // so the trip through text loses nothing.
    EXPECT_EQ(target.getAttributes(text("options"))->getFloat("scale"), 1.25);
}

TEST(SettingsTest, ChecksOfTheLoad) {
    // Builds a document whose root carries the given attributes. The section Options is the same
    // in each one, so a different outcome can come only from the root.
    auto document = [](const char* attributes) {
        return std::string("<?xml version=\"1.0\"?><Settings ") + attributes +
               "><Section path=\"Options\"><Attributes a=\"1\"/></Section></Settings>";
    };
    // The language rows below depend on this locale: \"de\" matches it and \"en\" does not. It is
    // set on the shared locale manager, so it has to be reset at the end. The checks in between
    // are EXPECTs, which do not leave the test early and skip the reset.
    GetLocaleManager()->setLocale("de_DE");
    struct Case {
        const char* attributes;
        uint32 flags;
        bool loads;
        // Name and version expected after the load. A refused load must keep App and 1, while an
        // accepted one takes over the stored values, such as Other in the third row or version 2
        // in the fifth.
        const char* nameAfter;
        int32 versionAfter;
    } const cases[] = {
        {"name=\"App\" version=\"1\"", Settings::kCheckName | Settings::kCheckVersion, true, "App", 1},
        {"name=\"Other\" version=\"1\"", Settings::kCheckName | Settings::kCheckVersion, false, "App", 1},
        {"name=\"Other\" version=\"1\"", Settings::kCheckVersion, true, "Other", 1},
        {"name=\"App\" version=\"2\"", Settings::kCheckName | Settings::kCheckVersion, false, "App", 1},
        {"name=\"App\" version=\"2\"", Settings::kCheckName, true, "App", 2},
        {"name=\"App\"", Settings::kCheckVersion, false, "App", 1},  // a missing version reads as 0
        {"version=\"1\"", Settings::kCheckName, false, "App", 1},    // a missing name reads as empty
        {"name=\"App\" version=\"1\" language=\"de\"", Settings::kCheckLanguage, true, "App", 1},
        {"name=\"App\" version=\"1\" language=\"en\"", Settings::kCheckLanguage, false, "App", 1},
        {"name=\"App\" version=\"1\"", Settings::kCheckLanguage, false, "App", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Settings settings(text("App"));
        // The row's flags decide which attributes are compared. With kCheckVersion alone the name
        // Other passes, and with kCheckName alone version 2 does.
        settings.setFlags(c.flags);
        // A marker that a successful load removes and a refused one keeps.
        settings.getAttributes(text("Before"));
        EXPECT_EQ(loadText(settings, document(c.attributes)), c.loads);
        EXPECT_EQ(toUTF8(settings.getName()), c.nameAfter);
        EXPECT_EQ(settings.getVersion(), c.versionAfter);
        // A failed load leaves the sections as they were.
        EXPECT_EQ(settings.findSection(text("Before")) != nullptr, !c.loads);
        // The counterpart of the marker: Options comes from the document, so exactly one of the
        // two sections exists after either outcome.
        EXPECT_EQ(settings.findSection(text("Options")) != nullptr, c.loads);
    }

    // With kCheckLanguage the current language is written.
    Settings settings(text("App"));
    settings.setFlag(Settings::kCheckLanguage, true);
    EXPECT_NE(saveText(settings).find("language=\"de\""), std::string::npos);
    // Undoes the locale set above, so that later tests do not run with it.
    GetLocaleManager()->setLocale(nullptr);
}

// A settings file names the classes of its elements: only sections (and attribute lists) are
// made from it; any other registered class is dropped like an unknown one.
TEST(SettingsTest, OnlySectionsAreCreatedFromAFile) {
    // Unwanted elements stand at two levels: directly under the root, and inside the attribute
    // list of a section that is itself accepted. Both levels must filter.
    std::string document =
        "<?xml version=\"1.0\"?><Settings name=\"App\" version=\"1\">"
        "<ForbiddenItem label=\"x\"/>"
        "<Section path=\"Options\"><Attributes a=\"1\"><TestItem x:id=\"item\" "
        "label=\"t\"/></Attributes></Section>"
        "<TestItem label=\"y\"/>"
        "</Settings>";
    // The counter belongs to the class and may have been moved by other tests, so it is compared
    // with its value before the load and not with zero.
    int created = ForbiddenItem::created;
    Settings settings(text("App"));
    // Dropped elements do not fail the load; the rest of the document still counts.
    ASSERT_TRUE(loadText(settings, document));
    EXPECT_EQ(ForbiddenItem::created, created);
    EXPECT_EQ(settings.getSections().count(), 1);
    Attributes* options = settings.getAttributes(text("Options"));
    EXPECT_EQ(options->getInt("a"), 1);
    // The nested element would have appeared under its id, item. The plain attribute a beside it
    // was kept, so the list was read and just this entry left out.
    EXPECT_FALSE(options->containsAttribute("item"));
}

TEST(SettingsTest, SaversRestoreAndStore) {
    // Declared before settings and therefore destroyed after it, because the savers held by
    // settings refer to this vector.
    std::vector<std::string> log;
    Settings settings(text("App"));
    // The value must be in place before addSaver, which calls restore immediately.
    settings.getAttributes(text("Saver"))->setInt("value", 7);
    // Not released here: addSaver takes over the reference from new. The pointer stays usable
    // below because settings keeps the saver.
    auto* first = new RecordingSaver(log, "first");
    settings.addSaver(first);  // restored at once
    EXPECT_EQ(first->value, 7);
    auto* second = new RecordingSaver(log, "second");
    // An extra reference of the test's own. The count is then 2 and must still be 2 after
    // addSaver, which shows that addSaver adopts a reference and adds none.
    second->retain();
    settings.addSaver(second);
    EXPECT_EQ(log, (std::vector<std::string>{"first.restore", "second.restore"}));
    EXPECT_EQ(second->getRetainCount(), 2u);
    // Plain settings have no place to read or write.
    EXPECT_FALSE(settings.restore());
    EXPECT_FALSE(settings.flush());
    // Gives back the test's reference; the one held by settings remains.
    second->release();
}

TEST(SettingsTest, ScriptMethodAndCopies) {
    Settings settings(text("App"));
    settings.getAttributes(text("Options"))->setInt("a", 1);
    Variant result;
    Message call("getAttributes", Variant(text("Options")));
    ASSERT_TRUE(settings.invokeMethod(result, call));
    // The script call must hand out the section's own list and not a copy, so the pointers are
    // compared.
    EXPECT_EQ(nativeCast<Attributes>(result.objectValue()), settings.getAttributes(text("Options")));
    Message fresh("getAttributes", Variant(text("New")));
    // As with a direct call, a path not seen before creates its section.
    ASSERT_TRUE(settings.invokeMethod(result, fresh));
    EXPECT_NE(settings.findSection(text("New")), nullptr);
    Variant none;
    EXPECT_FALSE(settings.invokeMethod(none, Message("other")));

    // The clone comes with a reference that the test releases below. It must be deep: the list
    // under Options is a different object with the same value, so a change in one would not reach
    // the other.
    Settings* copy = static_cast<Settings*>(settings.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(toUTF8(copy->getName()), "App");
    ASSERT_NE(copy->findSection(text("Options")), nullptr);
    EXPECT_NE(copy->getAttributes(text("Options")), settings.getAttributes(text("Options")));
    EXPECT_EQ(copy->getAttributes(text("Options"))->getInt("a"), 1);
    copy->release();

    // Sections are equal by path, with case counting. An object of another class must compare as
    // different and not be read as a section.
    Settings::Section a(text("Options"));
    Settings::Section b(text("Options"));
    Settings::Section c(text("options"));
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_FALSE(a.equals(c));
    Attributes other;
    EXPECT_FALSE(a.equals(other));
    EXPECT_NE(a.compare(other), 0);
}

// Counts flushes instead of writing a file.
class CountingSettings : public Settings {
public:
    using Settings::Settings;
    // Overrides the virtual that the signal ends in, so a flush can be counted without a file
    // behind the settings.
    bool flush() override {
        flushes++;
        return true;
    }
    int flushes = 0;
};

TEST(SettingsTest, AutoSaveThroughTheNamedSignal) {
    CountingSettings settings(text("App"));
    // With no listener the call must simply return; the flush count is still 0 at the check below.
    Settings::signalAutoSave();  // nobody listens yet
    settings.connectSignal();
    // Now connected, but the flag is missing. A flush needs both the connection and kAutoSave.
    Settings::signalAutoSave();
    EXPECT_EQ(settings.flushes, 0) << "without kAutoSave";
    settings.setFlag(Settings::kAutoSave, true);
    Settings::signalAutoSave();
    EXPECT_EQ(settings.flushes, 1);
    // kAutoSave stays set, so the unchanged count of 1 is due to the disconnection alone.
    settings.disconnectSignal();
    Settings::signalAutoSave();
    EXPECT_EQ(settings.flushes, 1);
}

}  // namespace
