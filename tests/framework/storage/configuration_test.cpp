// The configuration registry and the framework configuration behind the same interface,
// configuration values, configuration files and the saver of configuration values.
#include "storage_test_support.h"
#include "test_text.h"

#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/storage/configuration.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// Every message of one subject, as "id(arg,arg)".
class Recorder : public Object {
public:
    // The subject is kept as a raw pointer and used again in the destructor, so it must outlive
    // the recorder. The cases declare the recorder after whatever it observes for that reason.
    explicit Recorder(ISubject* subject) : subject(subject) { subject->addObserver(asObserver()); }
    ~Recorder() override { subject->removeObserver(asObserver()); }

    // Commas go only between arguments, so a message without arguments gives "changed()" and an
    // empty first argument still shows its place, as in "changed(,leading)".
    void notify(ISubject*, const IMessage& message) override {
        std::string line = message.getID().text();
        line += "(";
        for (int32 i = 0; i < message.getArgCount(); i++)
            line += (i ? "," : "") + toUTF8(message.getArg(i).asString());
        messages.push_back(line + ")");
    }

    ISubject* subject;
    // Kept in order of arrival. Cases compare the whole vector, so an extra, repeated or reordered
    // message fails them as surely as a lost one.
    std::vector<std::string> messages;
};

std::string textOf(const Variant& value) {
    String text;
    value.toString(text);
    return toUTF8(text);
}

// Reads one entry and gives its kind and text in one string, such as "int 20", so that a single
// comparison catches a right text stored under a wrong kind.
std::string valueOf(IConfiguration& configuration, const char* section, const char* key) {
    // Starts from a value that is not empty, so a failed lookup that leaves its output untouched
    // shows up as "missing but not emptied".
    Variant value(int64(99));
    if (!configuration.getValue(value, section, key))
        return value.isEmpty() ? "missing" : "missing but not emptied";
    // Indexed by the variant's kind, so the order of these names has to follow the order of the
    // kind constants.
    const char* kinds[] = {"empty", "int", "float", "string", "object"};
    return std::string(kinds[value.getKind()]) + " " + textOf(value);
}

// Lets the class registry drop the process-wide registry, as the framework's shut-down does.
void destroyRegistry() {
    // Only the address is needed, to recognise the registry among the kept objects. References to
    // the registry taken earlier must not be used after this function.
    Object* current = &Registry::instance();
    auto& kept = ClassRegistry::instance().keptObjects;
    for (auto* node = kept.getHead(); node; node = node->next)
        if (node->item.get() == current) {
            // The reference leaves the node before the node is removed, so the registry is
            // destroyed at the return, when the list no longer contains it.
            AutoPtr<Object> last = std::move(node->item);
            kept.removeNode(node);
            return;  // the registry goes with last
        }
    // A fatal failure returns only from this helper, so the calling case would still run on with
    // the old registry.
    FAIL() << "the class registry does not keep the registry";
}

// Each case starts without configuration values and leaves none behind.
class ConfigurationTest : public Test::TempFolder {
protected:
    // Both configurations are shared by the whole process, so values set by an earlier case would
    // otherwise change lookups that expect "missing".
    void SetUp() override {
        Quorix::Test::TempFolder::SetUp();
        Registry::resetInstance();
        ResetFrameworkConfiguration();
    }
    // The base class comes last here and first in SetUp, so the temporary folder is there for as
    // long as the case's own state.
    void TearDown() override {
        Registry::resetInstance();
        ResetFrameworkConfiguration();
        Quorix::Test::TempFolder::TearDown();
    }

    static std::filesystem::path dataFile(const char* name) {
        return std::filesystem::path(TESSALY_DATA_DIR) / "configuration" / name;
    }
};

// The registry and the framework configuration answer the interface alike.
TEST_F(ConfigurationTest, BothConfigurationsStoreAppendAndAnswer) {
    // Both are driven through the interface alone, so each expectation in the loop has to hold for
    // either implementation.
    IConfiguration* configurations[] = {Registry::instance().asConfiguration(), GetFrameworkConfiguration()};
    for (IConfiguration* configuration : configurations) {
        SCOPED_TRACE(configuration == GetFrameworkConfiguration() ? "framework" : "registry");
        IConfiguration& c = *configuration;
        EXPECT_EQ(valueOf(c, "GUI.Theme", "StatusBarHeight"), "missing");

        c.setValue("GUI.Theme", "StatusBarHeight", Variant(int64(20)));
        c.setValue("GUI.Theme", "Scale", Variant(1.5));
        {
            // The block ends before the value is read back, so the check for "string touch" passes
            // only if the configuration does not depend on this string staying alive.
            String transient = String::fromASCII("touch");
            c.setValue("GUI.Controls.Slider", "mode", Variant(transient));  // a string the caller lets go
        }
        EXPECT_EQ(valueOf(c, "GUI.Theme", "StatusBarHeight"), "int 20");
        EXPECT_EQ(valueOf(c, "GUI.Theme", "Scale"), "float 1.5");
        EXPECT_EQ(valueOf(c, "GUI.Controls.Slider", "mode"), "string touch");
        c.setValue("GUI.Theme", "StatusBarHeight", Variant(int64(24)));
        EXPECT_EQ(valueOf(c, "GUI.Theme", "StatusBarHeight"), "int 24") << "replaced";
        EXPECT_EQ(valueOf(c, "gui.theme", "StatusBarHeight"), "missing") << "sections are matched exactly";
        EXPECT_EQ(valueOf(c, "GUI.Theme", "statusbarheight"), "missing") << "keys are matched exactly";
        // Section and key would join to the same dotted name as the stored entry,
        // "GUI.Theme.StatusBarHeight". The lookup still fails, because the split between the two
        // is part of the identity.
        EXPECT_EQ(valueOf(c, "GUI", "Theme.StatusBarHeight"), "missing");

        // One append to a fresh key, with the expected outcome in the form valueOf gives.
        struct AppendCase {
            const char* key;
            Variant start;  // empty: not set
            Variant added;
            const char* expected;
        };
        // Texts are joined with ";", but an empty or numeric start is dropped without a separator.
        // A number that is added counts as empty text: "a" plus 3 gives "a;", and 3 on a missing
        // key gives an empty string, which valueOf shows as "string " with its trailing blank.
        const AppendCase appends[] = {
            {"missing", Variant(), Variant("a"), "string a"},
            {"text", Variant("a"), Variant("b"), "string a;b"},
            {"emptyText", Variant(""), Variant("b"), "string b"},
            {"number", Variant(int64(5)), Variant("b"), "string b"},
            {"numberAdded", Variant("a"), Variant(int64(3)), "string a;"},
            {"nothingAdded", Variant(), Variant(int64(3)), "string "},
        };
        for (const AppendCase& a : appends) {
            SCOPED_TRACE(a.key);
            if (!a.start.isEmpty())
                c.setValue("Lists", a.key, a.start);
            c.appendValue("Lists", a.key, a.added);
            EXPECT_EQ(valueOf(c, "Lists", a.key), a.expected);
        }
        // Builds on the "text" row of the table, which left "a;b" under this key.
        c.appendValue("Lists", "text", Variant("c"));
        EXPECT_EQ(valueOf(c, "Lists", "text"), "string a;b;c");

        // An object value is held by the configuration.
        auto object = adopt(new Object);
        c.setValue("Objects", "held", Variant(object->asUnknown()));
        // One reference belongs to the local pointer and one to the stored value. The temporary
        // variant is already gone when the count is read.
        EXPECT_EQ(object->getRetainCount(), 2u);
        c.setValue("Objects", "held", Variant(int64(0)));
        // Overwriting the entry with a number has to release the object, which leaves just the
        // local reference.
        EXPECT_EQ(object->getRetainCount(), 1u);
    }
}

TEST_F(ConfigurationTest, RegistryTellsEachChangeOnce) {
    Registry& registry = Registry::instance();
    // Attached before the first change, since a recorder hears nothing of what happened earlier.
    Recorder recorder(registry.asSubject());
    registry.setValue("GUI.Theme", "StatusBarHeight", Variant(int64(20)));
    registry.appendValue("Application", "plugins", Variant("a"));
    Registry::setDefaultValue("Application", "undoStackLimit", Variant(int64(100)));
    // An append is announced with the same message as a set, one for each call, and carries
    // section and key but not the new value.
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"changed(GUI.Theme,StatusBarHeight)",
                                                           "changed(Application,plugins)"}))
        << "defaults are set silently";
}

TEST_F(ConfigurationTest, DefaultsFillOnlyMissingKeys) {
    Registry& registry = Registry::instance();
    registry.setValue("Application", "undoStackLimit", Variant(int64(20)));
    Registry::setDefaultValue("Application", "undoStackLimit", Variant(int64(100)));
    Registry::setDefaultValue("Application", "autoSave", Variant(true));
    EXPECT_EQ(valueOf(registry, "Application", "undoStackLimit"), "int 20");
    // A boolean is stored as an integer, so true reads back as "int 1".
    EXPECT_EQ(valueOf(registry, "Application", "autoSave"), "int 1");
}

TEST_F(ConfigurationTest, ScriptMethodGetValue) {
    Registry& registry = Registry::instance();
    registry.setValue("GUI.Theme", "name", Variant("dark"));
    Variant result;
    // The script call takes section and key only and hands the value back through the result.
    ASSERT_TRUE(registry.invokeMethod(result, Message("getValue", Variant("GUI.Theme"), Variant("name"))));
    EXPECT_EQ(textOf(result), "dark");
    // Filled beforehand so that the check for emptiness means something: a missing key still
    // counts as a handled call, but it must clear the result.
    result = int64(5);
    ASSERT_TRUE(registry.invokeMethod(result, Message("getValue", Variant("GUI.Theme"), Variant("other"))));
    EXPECT_TRUE(result.isEmpty());
    // False means that the call itself was not handled, unlike the lookup of a missing key above,
    // which returns true with an empty result.
    EXPECT_FALSE(registry.invokeMethod(result, Message("setValue")));
}

TEST_F(ConfigurationTest, ConfigurationValueReadsNumbersOnly) {
    struct Case {
        const char* name;
        Variant stored;
        int32 expectedInt;
        bool expectedBool;
    };
    // Floats are cut towards zero, so 0.7 reads as 0 and -2.9 as -2. Values outside the range stop
    // at its ends: 1 << 40 gives the largest int32 and -1e12 the smallest. Not-a-number and text
    // read as 0, even the text "1". The boolean follows the converted integer, which is why 0.7 is
    // false.
    const Case cases[] = {
        {"integer", Variant(int64(5)), 5, true},
        {"negative", Variant(int64(-3)), -3, true},
        {"zero", Variant(int64(0)), 0, false},
        {"boolean", Variant(true), 1, true},
        {"fraction", Variant(0.7), 0, false},
        {"negativeFloat", Variant(-2.9), -2, true},
        {"large", Variant(int64(1) << 40), std::numeric_limits<int32>::max(), true},
        {"largeFloat", Variant(-1e12), std::numeric_limits<int32>::min(), true},
        {"notANumber", Variant(std::nan("")), 0, false},
        {"text", Variant("1"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registry::instance().setValue("Options", c.name, c.stored);
        ConfigurationValue value("Options", c.name);
        EXPECT_EQ(value.getInt(), c.expectedInt);
        // A second object, so that the boolean is read from the registry and not from what getInt
        // has already cached.
        ConfigurationValue flag("Options", c.name);
        EXPECT_EQ(flag.getBool(), c.expectedBool);
    }
}

TEST_F(ConfigurationTest, ConfigurationValueKeepsItsValueUntilItsEntryChanges) {
    ConfigurationValue limit("Application", "undoStackLimit");
    Recorder recorder(limit.asSubject());
    // This first read matters for the steps below: it makes 0 the cached value that must then
    // survive changes not meant for this entry.
    EXPECT_EQ(limit.getInt(), 0) << "missing at first";

    // Stored without a notice: the value read stays.
    Registry::setDefaultValue("Application", "undoStackLimit", Variant(int64(9)));
    EXPECT_EQ(limit.getInt(), 0);
    // Three near misses: the right section with another key, the right key in another section, and
    // the joined name as section with an empty key. Each sends a notice that the value has to tell
    // apart from its own.
    Registry::instance().setValue("Application", "otherKey", Variant(int64(1)));
    Registry::instance().setValue("Other", "undoStackLimit", Variant(int64(1)));
    Registry::instance().setValue("Application.undoStackLimit", "", Variant(int64(1)));
    EXPECT_EQ(limit.getInt(), 0) << "changes of other entries leave the cached value";
    EXPECT_TRUE(recorder.messages.empty());

    Registry::instance().setValue("Application", "undoStackLimit", Variant(int64(30)));
    // The value passes on its own notice without section or key, and just once, although several
    // registry changes came before.
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"changed()"});
    EXPECT_EQ(limit.getInt(), 30);
    // The stored 30 is a number, so the append replaces it with the text "x", and text converts to
    // 0.
    Registry::instance().appendValue("Application", "undoStackLimit", Variant("x"));
    EXPECT_EQ(limit.getInt(), 0) << "a text reads as 0";

    // A value whose entry goes missing keeps what it read last.
    Registry::instance().setValue("Application", "undoStackLimit", Variant(int64(12)));
    EXPECT_EQ(limit.getInt(), 12);
    Registry::resetInstance();
    // Written after the reset, so the check covers both a registry that lacks the entry and a
    // notice about some other key. The 12 read before must survive both.
    Registry::instance().setValue("Application", "unrelated", Variant(int64(1)));
    EXPECT_EQ(limit.getInt(), 12);
}

TEST_F(ConfigurationTest, ConfigurationValueFollowsTheNextRegistry) {
    Registry::instance().setValue("Application", "limit", Variant(int64(5)));
    ConfigurationValue limit("Application", "limit");
    EXPECT_EQ(limit.getInt(), 5);
    // Unlike resetInstance, this destroys the registry object itself while the value that watches
    // it is still alive. From here on the registry has to be fetched again through instance().
    destroyRegistry();
    EXPECT_EQ(limit.getInt(), 5) << "a new registry without the entry leaves the value read";
    Registry::instance().setValue("Application", "limit", Variant(int64(8)));
    EXPECT_EQ(limit.getInt(), 8) << "changes of the new registry are heard";
}

TEST_F(ConfigurationTest, ConfigurationValueSetsItsDefault) {
    Registry::instance().setValue("Application", "fromFile", Variant(int64(3)));
    // The third argument acts like setDefaultValue and fills the entry only if it is missing. The
    // 3 is stored first, so it stays, while the other key receives 100.
    ConfigurationValue fromFile("Application", "fromFile", Variant(int64(100)));
    ConfigurationValue fallback("Application", "fallback", Variant(int64(100)));
    EXPECT_EQ(fromFile.getInt(), 3) << "the file's value wins over the default";
    EXPECT_EQ(fallback.getInt(), 100);
}

TEST_F(ConfigurationTest, FileEntriesAreSplitAtTheLastDot) {
    auto path = dataFile("gui.config");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    // Set before loading, so that the 20 expected below proves that a file overwrites a default
    // that is already there.
    Registry::setDefaultValue("GUI.Theme", "StatusBarHeight", Variant(int64(12)));
    Error error;
    ASSERT_TRUE(Loader::loadFile(nativeUrl(path), &error)) << toUTF8(error.message);
    EXPECT_FALSE(error.failed());

    Registry& registry = Registry::instance();
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Only the last dot separates: "GUI.Theme.StatusBarHeight" becomes section "GUI.Theme" and key
    // "StatusBarHeight". A leading dot leaves the section empty, and an id without a dot is stored
    // neither as a key nor as a section. Values keep their kind, so 20 is an integer and 1.75 a
    // float.
    const Case cases[] = {
        {"GUI", "ApplicationType", "string mobileapp"},
        {"GUI.Theme", "StatusBarHeight", "int 20"},  // over the default set before
        {"GUI.Theme", "Scale", "float 1.75"},
        {"GUI.Controls.Slider", "mode", "string touch"},
        {"Application.AutoSaver", "enabled", "int 1"},
        {"", "leading", "string empty section"},
        {"", "nodot", "missing"},
        {"nodot", "", "missing"},
        {"GUI", "Theme.StatusBarHeight", "missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueOf(registry, c.section, c.key), c.expected) << c.section << " / " << c.key;

    Registry::setDefaultValue("GUI.Theme", "Scale", Variant(1.0));
    EXPECT_EQ(valueOf(registry, "GUI.Theme", "Scale"), "float 1.75")
        << "a later default leaves the file's value";
    ConfigurationValue enabled("Application.AutoSaver", "enabled");
    EXPECT_TRUE(enabled.getBool());
}

TEST_F(ConfigurationTest, LoaderTellsEveryEntryAsItLoads) {
    Recorder recorder(Registry::instance().asSubject());
    ASSERT_TRUE(Loader::loadFile(nativeUrl(dataFile("gui.config"))));
    // One message for each stored entry. Being an exact list, it also fails if an entry is
    // announced twice or an id that is not stored is announced at all.
    EXPECT_EQ(recorder.messages,
              (std::vector<std::string>{"changed(GUI,ApplicationType)", "changed(GUI.Theme,StatusBarHeight)",
                                        "changed(GUI.Theme,Scale)", "changed(GUI.Controls.Slider,mode)",
                                        "changed(Application.AutoSaver,enabled)", "changed(,leading)"}));
}

TEST_F(ConfigurationTest, RecordsOfTheConfigurationClasses) {
    EXPECT_STREQ(Loader::metaClass.getName(), "Loader");
    // The stored name differs from the class name, and the registry lookup below finds the class
    // by the stored one. It is also the root element that the loader expects, as the documents of
    // the refused files show.
    EXPECT_STREQ(Loader::metaClass.getPersistentName(), "Configuration");
    EXPECT_EQ(Loader::metaClass.getParent(), &PersistentAttributes::metaClass);
    EXPECT_EQ(ClassRegistry::instance().findClass("Configuration"), &Loader::metaClass);
    EXPECT_EQ(ClassRegistry::instance().findClass("Registry"), &Registry::metaClass);
    auto made = adopt(Registry::metaClass.createObject());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), &Registry::instance()) << "the class makes new registries";
    EXPECT_TRUE(made->isClass(&Registry::metaClass));
}

TEST_F(ConfigurationTest, RefusedFilesChangeNothing) {
    struct Case {
        const char* name;
        const char* document;  // null: no file
        Error::Code code;
    };
    // The truncated and malformed documents hold a well-formed entry A.b before the error, so
    // finding it missing afterwards shows that nothing is applied from a document that fails later
    // on. An empty file exists and can be opened, so it counts as malformed, not as unopenable.
    const Case cases[] = {
        {"missing", nullptr, Error::kCannotOpen},
        {"wrongRoot", "<Settings><Attribute id=\"A.b\" value=\"1\"/></Settings>", Error::kWrongRoot},
        {"truncated", "<Configuration><Attribute id=\"A.b\" value=\"1\"/>", Error::kMalformed},
        {"malformed", "<Configuration><Attribute id=\"A.b\" value=\"1\"/><</Configuration>",
         Error::kMalformed},
        {"empty", "", Error::kMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = file(c.name);
        // Null writes no file at all, while the empty string writes a file without content; the
        // two rows expect different codes.
        if (c.document)
            writeBytes(path, c.document);
        Recorder recorder(Registry::instance().asSubject());
        Error error;
        EXPECT_FALSE(Loader::loadFile(nativeUrl(path), &error));
        EXPECT_EQ(error.code, c.code) << toUTF8(error.message);
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(valueOf(Registry::instance(), "A", "b"), "missing");
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST_F(ConfigurationTest, SaverKeepsAValueAcrossSettingsFiles) {
    Registry& registry = Registry::instance();
    registry.setValue("GUI.Theme", "name", Variant("dark"));
    GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant("touch"));
    auto theme = adopt(new ConfigurationSaver("GUI.Theme", "name"));
    auto unset = adopt(new ConfigurationSaver("GUI.Theme", "unset"));
    // The third argument names the configuration to save from. The two savers without it work on
    // the registry.
    auto slider = adopt(new ConfigurationSaver("GUI.Controls.Slider", "mode", GetFrameworkConfiguration()));
    ISettingsSaver* savers[] = {theme->asSettingsSaver(), unset->asSettingsSaver(),
                                slider->asSettingsSaver()};

    auto settings = adopt(new Settings(String::fromASCII("Tessaly Remote")));
    // Puts a number where the savers keep their list, so the first one to store has to replace it.
    settings->getAttributes(String::fromASCII("Configuration"))->setInt("values", 3);  // not a list
    for (ISettingsSaver* saver : savers)
        saver->store(*settings);
    auto* values = dynamic_cast<PersistentAttributes*>(
        settings->getAttributes(String::fromASCII("Configuration"))->getAttributes("values"));
    ASSERT_NE(values, nullptr) << "a value of another kind is replaced by a list";
    // Two entries from three savers, because the one whose value is not set writes nothing. Each
    // id is section and key joined by a dot, the form that the loader splits again.
    EXPECT_EQ(values->countAttributes(), 2);
    EXPECT_EQ(values->getString("GUI.Theme.name"), String::fromASCII("dark"));
    EXPECT_EQ(values->getString("GUI.Controls.Slider.mode"), String::fromASCII("touch"));
    auto path = file("user.settings");
    ASSERT_TRUE(settings->saveTo(nativeUrl(path)));

    // Both configurations are emptied so that the values checked below can come only from the
    // saved file. The reset clears the registry in place, which is why the reference taken at the
    // top is still used.
    Registry::resetInstance();
    ResetFrameworkConfiguration();
    // Set before the recorder is attached, so it leaves no message. The saver finds nothing stored
    // for this entry and must leave the 1 alone.
    registry.setValue("GUI.Theme", "unset", Variant(int64(1)));
    Recorder recorder(registry.asSubject());
    auto read = adopt(new Settings(String::fromASCII("Tessaly Remote")));
    ASSERT_TRUE(read->loadFrom(nativeUrl(path)));
    for (ISettingsSaver* saver : savers)
        saver->restore(*read);
    EXPECT_EQ(valueOf(registry, "GUI.Theme", "name"), "string dark");
    EXPECT_EQ(valueOf(registry, "GUI.Theme", "unset"), "int 1") << "a value not in the settings stays";
    EXPECT_EQ(valueOf(*GetFrameworkConfiguration(), "GUI.Controls.Slider", "mode"), "string touch");
    // Only the restored name reaches the registry. The slider's mode goes to the framework
    // configuration, and the unset entry causes no write.
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"changed(GUI.Theme,name)"});
}

TEST_F(ConfigurationTest, SaverRestoresWhenItIsAdded) {
    auto settings = adopt(new Settings(String::fromASCII("Tessaly Remote")));
    auto values = adopt(new PersistentAttributes);
    // Differs from the default of 100 below, so the final read tells which of the two won.
    values->setInt("Application.undoStackLimit", 40);
    settings->getAttributes(String::fromASCII("Configuration"))
        ->setObject("values", values.get(), Attributes::kShare);
    ConfigurationValue limit("Application", "undoStackLimit", Variant(int64(100)));
    EXPECT_EQ(limit.getInt(), 100);
    // The settings already hold the list, so adding the saver is enough to restore, without a
    // separate load. The value had cached 100 by then, so reading 40 also shows that the restore
    // sends a notice.
    settings->addSaver(new ConfigurationSaver("Application", "undoStackLimit"));
    EXPECT_EQ(limit.getInt(), 40);
}

}  // namespace
