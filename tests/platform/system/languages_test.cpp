// The language manager: the language of the environment, the language packs of a folder,
// and the announcement of a switch.
#include "quorix/system/languages.h"
#include "system_test_support.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Quorix;

namespace languages_test {

// Puts the three locale variables back as they were.
class LocaleVariables {
public:
    // A variable that is set but empty counts as had, because getenv then returns a pointer to an
    // empty text; it comes back as empty and is not removed.
    LocaleVariables() {
        for (int i = 0; i < 3; i++)
            if (const char* value = std::getenv(kNames[i])) {
                had[i] = true;
                // The text is copied since a later setenv may invalidate the pointer that getenv
                // returned.
                saved[i] = value;
            }
    }
    ~LocaleVariables() {
        for (int i = 0; i < 3; i++)
            had[i] ? (void)::setenv(kNames[i], saved[i].c_str(), 1) : (void)::unsetenv(kNames[i]);
        // Follows the restore, so the manager does not meet the test's values when it reads the
        // environment again.
        ResetLanguageManager();
    }
    void set(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; i++)
            ::setenv(kNames[i], values[i], 1);
    }

    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::string saved[3];
    bool had[3] = {};
};

TEST(LanguageManager, TheLanguageComesFromTheEnvironmentUntilItIsSwitched) {
    LocaleVariables variables;
    ResetLanguageManager();
    // The first variable that is not empty decides, LC_ALL before LC_MESSAGES before LANG: with
    // fr_FR and de_DE in the last two the code is fr. The code is the part before _ or @, in lower
    // case, so PT_br gives pt; C, x, 123 and three empty values fall back to en.
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    } cases[] = {{"", "", "de_DE.UTF-8", "de"}, {"", "fr_FR", "de_DE", "fr"}, {"ja_JP", "fr_FR", "de", "ja"},
                 {"", "", "C", "en"},          {"", "", "", "en"},          {"", "", "x", "en"},
                 {"", "", "PT_br", "pt"},      {"", "", "de@euro", "de"},   {"", "", "123", "en"}};
    for (const auto& c : cases) {
        variables.set(c.lcAll, c.lcMessages, c.lang);
        MutableCString code;
        GetLanguageManager()->getLanguage(code);
        EXPECT_STREQ(code.text(), c.code) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
    // Once a language is set by hand the environment no longer counts: de_DE arrives afterwards
    // and the code stays "it".
    GetLanguageManager()->setLanguage("it");
    variables.set("", "", "de_DE");
    MutableCString code;
    GetLanguageManager()->getLanguage(code);
    EXPECT_STREQ(code.text(), "it");
}

TEST(LanguageManager, PacksOfAFolderAreListedByTheirLanguageNames) {
    ResetLanguageManager();
    Quorix::Test::TemporaryFolder folder("quorix-languages");
    ASSERT_FALSE(folder.path.empty());
    for (const char* name : {"German.langpack", "French.langpack", "Klingon.langpack", "German.txt"})
        std::ofstream(folder.path + "/" + name) << "pack";
    std::filesystem::create_directory(folder.path + "/Korean.langpack");
    ILanguageManager* manager = GetLanguageManager();
    // French and German count as files and Korean as a folder; Klingon gets no language code and
    // German.txt has another ending, which leaves three of the five entries.
    EXPECT_EQ(manager->scanLanguagePacks(folder.path.c_str()), 3);
    ASSERT_EQ(manager->countLanguagePacks(), 3);
    const char* codes[] = {"fr", "de", "ko"};  // in the order of the names
    for (int32 i = 0; i < 3; i++)
        EXPECT_STREQ(manager->getLanguagePack(i)->getLanguage().text(), codes[i]);
    String title;
    manager->getLanguagePack(1)->getTitle(title);
    EXPECT_EQ(title, String::fromASCII("German"));
    EXPECT_EQ(std::string(manager->getLanguagePack(1)->getPath().text()), folder.path + "/German.langpack");
    EXPECT_EQ(manager->scanLanguagePacks(folder.path.c_str()), 0);  // listed already
    EXPECT_EQ(manager->scanLanguagePacks("/nonexistent/folder"), 0);
    EXPECT_EQ(manager->getLanguagePack(3), nullptr);
    ResetLanguageManager();
}

TEST(LanguageManager, ASwitchIsAnnouncedWithTheCodeAndThePack) {
    ResetLanguageManager();
    ILanguageManager* manager = GetLanguageManager();
    ASSERT_TRUE(manager->addLanguagePack("de", String::fromASCII("German"), "/packs/German.langpack"));
    // The code is the key: a second pack for de is refused even with another title and path, and
    // so is an empty code.
    EXPECT_FALSE(manager->addLanguagePack("de", String::fromASCII("Deutsch"), "/other"));
    EXPECT_FALSE(manager->addLanguagePack("", String::fromASCII("None"), "/none"));
    std::vector<std::string> log;
    std::vector<std::string> arguments;
    Quorix::Test::RecordingObserver observer("locales", log);
    observer.onNotify = [&](ISubject*, const IMessage& message) {
        std::string text = MutableCString(message.getArg(0).asString(), Encoding::kASCII).text();
        // The count is checked first, so a message with the code alone is never asked for a second
        // argument.
        text += message.getArgCount() > 1 && message.getArg(1).objectValue() == manager->getLanguagePack(0) ? "+pack" : "";
        arguments.push_back(text);
    };
    auto atom = adopt(GetAtomTable()->lookup("Quorix.Locales"));
    auto subject = queryInterfacePtr<ISubject>(atom.get());
    ASSERT_TRUE(subject);
    subject->addObserver(&observer);
    EXPECT_TRUE(manager->setActivePack(manager->getLanguagePack(0)));
    EXPECT_EQ(manager->getActivePack(), manager->getLanguagePack(0));
    // No pack is listed for fr, so the switch clears the active pack and the message carries the
    // code without it.
    manager->setLanguage("fr");
    EXPECT_EQ(manager->getActivePack(), nullptr);
    // A refused null pack announces nothing: the log below ends at two entries.
    EXPECT_FALSE(manager->setActivePack(nullptr));
    // The observer lives on the stack and has to leave the subject before it is destroyed.
    subject->removeObserver(&observer);
    EXPECT_EQ(log, (std::vector<std::string>{"locales:ApplicationLanguageChanged", "locales:ApplicationLanguageChanged"}));
    EXPECT_EQ(arguments, (std::vector<std::string>{"de+pack", "fr"}));
    ResetLanguageManager();
}

}  // namespace languages_test
