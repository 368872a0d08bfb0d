/*
 * Checks how processing instructions switch parts of an XML document off and on, first on the
 * condition alone and then through the archive reader. The condition is fed pairs of key and value
 * and carries one skipping state from each instruction to the next, so the order of the steps
 * matters. The definitions it tests against come from the process-wide registry, which has to be
 * filled before the condition is used and reset afterwards. The string list is tested here too:
 * its order and exact comparison, and its way through attributes and an XML archive.
 */
#include "quorix/memorystream.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/stringlist.h"
#include "quorix/storage/xmlcondition.h"
#include "quorix/storage/xmlarchive.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::text;
using Quorix::Test::toUTF8;

namespace {

// The registry is shared by the whole process, so it is reset before and after each test;
// otherwise definitions set here would reach other tests.
class XmlConditionTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::resetInstance(); }
    void TearDown() override { Registry::resetInstance(); }

    struct Step {
        std::string key;
        std::string value;
        bool skip;  // after the instruction
    };
    struct Case {
        const char* name;
        const char* definitions;  // null: not set
        std::vector<Step> steps;
    };

    // Runs the steps of a case through a single condition, so each expected state builds on the
    // steps before it.
    static void run(const Case& c) {
        SCOPED_TRACE(c.name);
        // Several cases run within one test, where SetUp does not step in between. Without this
        // reset the "nothing defined" case would still see "mobileapp" from the case before it.
        Registry::resetInstance();
        if (c.definitions)
            Registry::instance().setValue("XML.Parsers", "definitions", Variant(text(c.definitions)).share());
        XmlCondition condition;
        EXPECT_FALSE(condition.isSkipping()) << "content is read at first";
        for (const Step& step : c.steps) {
            condition.evaluate(text(step.key.c_str()), text(step.value.c_str()));
            EXPECT_EQ(condition.isSkipping(), step.skip) << "<?" << step.key << " " << step.value << "?>";
        }
    }
};

// The expected values are those of a 64-bit Windows desktop with the configuration "release". A
// value may list several words separated by spaces, and one match is enough, as in "win mac".
// Platform names are compared with case, configuration names without, and "releases" does not
// match "release". For "defined" a part of the definitions is enough: "app" is found in
// "mobileapp", but "Mobile" is not, because of its case.
TEST_F(XmlConditionTest, InstructionsSwitchTheContent) {
    // An unknown key leaves the state alone, but "not:" in front of it still inverts the state:
    // skipping, "not:other" turns it off, and the next one turns it on again. "nested:" can start
    // skipping but not end it, which takes a plain instruction such as an empty "platform". In
    // "not:nested:platform" with "win", the first step finds content being read and inverts that
    // to skipping; the second finds skipping, which nested keeps, and inverts that to reading.
    const Case cases[] = {
        {"platform", nullptr,
         {{"not:platform", "win", true},
          {"platform", "", false},
          {"platform", "ios", true},
          {"platform", "win mac", false},
          {"platform", "WIN", true}}},
        {"architecture", nullptr,
         {{"platform_arch", "win_x86", true}, {"platform_arch", "mac win_x64", false}}},
        {"64-bit and desktop", nullptr,
         {{"platform64", "0", true},
          {"platform64", "1", false},
          {"desktop_platform", "0", true},
          {"desktop_platform", "yes", false},
          {"not:platform64", "1", true},
          {"platform64", "", false}}},
        {"configuration", nullptr,
         {{"config", "debug", true},
          {"config", "Release", false},
          {"config", "releases", true},
          {"config", "RELEASE", false}}},
        {"defined", "mobileapp",
         {{"defined", "app", false},
          {"defined", "desktopapp", true},
          {"defined", "", false},
          {"defined", "Mobile", true},
          {"not:defined", "mobileapp", true},
          {"defined", "mobileapp", false}}},
        {"nothing defined", nullptr, {{"defined", "mobileapp", true}, {"defined", "", false}}},
        {"keys without test", nullptr,
         {{"other", "x", false},
          {"platform", "ios", true},
          {"other", "", true},
          {"xml-stylesheet", "href=\"a\"", true},
          {"not:other", "x", false},
          {"not:other", "", true}}},
        {"nested", nullptr,
         {{"platform", "ios", true},
          {"nested:platform", "win", true},
          {"nested:platform", "", true},
          {"nested:not:platform", "ios", true},
          {"platform", "", false},
          {"nested:platform", "win", false},
          {"nested:not:platform", "win", true},
          {"nested:platform", "", true}}},
        {"prefix order", nullptr,
         {{"not:nested:platform", "win", true}, {"not:nested:platform", "win", false}}},
    };
    for (const Case& c : cases)
        run(c);
}

// The code is asked from the condition itself, so the test does not depend on the language of the
// machine. "qq" stands for a language that does not match.
TEST_F(XmlConditionTest, LanguageTestsTheProcessLanguage) {
    const std::string code = XmlCondition::getLanguage().text();
    ASSERT_FALSE(code.empty());
    run({"language", nullptr,
         {{"language", "qq", true}, {"language", "qq " + code, false}, {"not:language", code, true}}});
}

// addOnce compares exactly, so of the first three calls only the third adds nothing. add takes
// duplicates, which makes four entries: Alpha, alpha, beta, Alpha.
TEST(StringListTest, KeepsEntriesInOrderAndExactly) {
    auto list = adopt(new StringList);
    list->addOnce(text("Alpha"));
    list->addOnce(text("alpha"));
    list->addOnce(text("Alpha"));
    list->add(text("beta"));
    list->add(text("Alpha"));
    ASSERT_EQ(list->count(), 4) << "a text differing in case is another entry";
    EXPECT_TRUE(list->contains(text("alpha")));
    EXPECT_FALSE(list->contains(text("ALPHA")));

    // Removing the first "Alpha" moves the rest up by one, leaving alpha, beta, Alpha at 0 to 2.
    // Index 3 is then just past the end and, like -1, answers an empty string.
    EXPECT_TRUE(list->remove(text("Alpha")));
    EXPECT_EQ(toUTF8(list->at(0)), "alpha");
    EXPECT_EQ(toUTF8(list->at(2)), "Alpha") << "only the first equal entry goes";
    EXPECT_FALSE(list->remove(text("gamma")));
    EXPECT_EQ(toUTF8(list->at(3)), "");
    EXPECT_EQ(toUTF8(list->at(-1)), "");
}

TEST(StringListTest, StoresEntriesInTheUnnamedQueue) {
    auto list = adopt(new StringList);
    list->add(text("one"));
    list->add(text("z\xC3\xA4hl"));
    auto attributes = adopt(new Attributes);
    ASSERT_TRUE(list->save(Storage(attributes.get())));
    // Assigning null gives up this test's reference before the attributes are read.
    list = nullptr;  // the stored entries outlive the list

    auto loaded = adopt(new StringList);
    loaded->add(text("kept"));
    ASSERT_TRUE(loaded->load(Storage(attributes.get())));
    ASSERT_EQ(loaded->count(), 3) << "entries already there stay";
    EXPECT_EQ(toUTF8(loaded->at(0)), "kept");
    EXPECT_EQ(toUTF8(loaded->at(1)), "one");
    EXPECT_EQ(toUTF8(loaded->at(2)), "z\xC3\xA4hl");
}

TEST(StringListTest, ComesBackFromAnArchive) {
    auto list = adopt(new StringList);
    list->add(text("first"));
    list->add(text("second"));
    MemoryStream stream;
    ASSERT_TRUE(XmlArchive(&stream).saveObject("Names", *list));
    // Both archives work on the same stream, so the reader has to start from its first byte.
    stream.seek(0, IStream::kSeekSet);
    auto loaded = adopt(new StringList);
    // The reader creates objects of allowed classes only, and the entries need "String" to be
    // among them.
    AllowedClasses allowed({"String"});
    ASSERT_TRUE(XmlArchive(&stream).loadObject("Names", *loaded, allowed));
    ASSERT_EQ(loaded->count(), 2);
    EXPECT_EQ(toUTF8(loaded->at(0)), "first");
    EXPECT_EQ(toUTF8(loaded->at(1)), "second");
}

}  // namespace

namespace {

// The same conditions, now met by the archive while it reads. Elements passed over leave no entry
// in the loaded list, and the load still succeeds.
TEST(XmlArchiveConditionTest, InstructionsSwitchElementsOffAndOn) {
    struct Case {
        const char* document;
        // Names that must be found in the root's own list, and below them names that must be
        // missing from it.
        std::vector<const char*> read;
        std::vector<const char*> passed;
    };
    // In the second document "mac" is skipped, and the instruction inside it switches content on
    // again. Its child "inner" must still not turn up in the root's list, while "after", which
    // follows the end of "mac", must.
    const Case cases[] = {
        {"<Root><?platform ios?><Attributes x:id=\"ios\" v=\"1\"/><?platform?><Attributes x:id=\"all\" v=\"1\"/></Root>",
         {"all"},
         {"ios"}},
        {"<Root><?not:platform ios?><Attributes x:id=\"here\" v=\"1\"/><?platform mac?><Attributes x:id=\"mac\" v=\"1\">"
         "<?platform?><Attributes x:id=\"inner\" v=\"1\"/></Attributes><?config?><Attributes x:id=\"after\" v=\"1\"/></Root>",
         {"here", "after"},
         {"mac", "inner"}},
        // Switched off inside an element: that element still ends where it ends.
        {"<Root><Attributes x:id=\"outer\" v=\"1\"><?platform ios?></Attributes><Attributes x:id=\"gone\" v=\"1\"/><?platform?>"
         "<Attributes x:id=\"back\" v=\"1\"/></Root>",
         {"outer", "back"},
         {"gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        MemoryStream stream(c.document, int32(std::strlen(c.document)));
        XmlArchive archive(&stream);
        auto list = adopt(new Attributes);
        // No classes are allowed, which is enough here because the documents hold plain attribute
        // lists only.
        ASSERT_TRUE(archive.load("Root", *list, AllowedClasses()));
        Variant value;
        for (const char* name : c.read)
            EXPECT_TRUE(list->getAttribute(value, name)) << name;
        for (const char* name : c.passed)
            EXPECT_FALSE(list->getAttribute(value, name)) << name;
    }
}

}  // namespace
