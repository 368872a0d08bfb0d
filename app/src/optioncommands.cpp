// The console's commands for the program's options: "options", the pages of the options dialog
// as text, "option", one change, and "language CODE", the language of the next start.
//
//   options                    every page with its parameters and their stored values
//   options PAGE               one page (by its number or its name)
//   options PAGE PARAM VALUE   sets a parameter (PARAM "child/name" for a child component's)
//   option PAGE NAME VALUE     the same change
//
// A change is made as the options dialog makes it (OptionEditing): the page reloads its stored
// values, takes the new value, is applied when it has unapplied changes and is closed; then the
// user settings are asked to save. A folder of a path selector is given as an absolute path and
// handed to the selector as a dropped folder.
#include "tessaly/app/optioncommands.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/options/localeoption.h"
#include "tessaly/options/optionediting.h"
#include "tessaly/options/useroption.h"
#include "quorix/params/listparam.h"

#include <string>

namespace Tessaly {

using namespace Quorix;

namespace {

// A page shows its stored values, as the dialog shows it.
void showPage(ConsoleFrontEnd& console, int32 number, UserOption& page) {
    AutoPtr<UserOption> keep = share(&page);
    page.opened();
    console.reply(OptionEditing::pageHeading(number, page));
    for (const OptionParameter& parameter : OptionEditing::collectParameters(page))
        console.reply("  " + parameter.path + " = " + OptionEditing::shownValue(*parameter.parameter));
    page.closed();
}

// The value is the rest of the line after the word at index last, blanks inside kept.
std::string restOfLine(const std::vector<std::string>& words, size_t last, const std::string& line) {
    size_t at = 0;
    for (size_t i = 0; i <= last; i++)
        at = line.find(words[i], at) + words[i].size();
    at = line.find_first_not_of(" \t", at);
    std::string value = at == std::string::npos ? std::string() : line.substr(at);
    value.erase(value.find_last_not_of(" \t\r") + 1);
    return value;
}

// Sets NAME of PAGE from the text and replies with the value taken.
void changeOption(ConsoleFrontEnd& console, const std::string& wanted, const std::string& name,
                  const std::string& value, const char* hint) {
    OptionEditError error;
    int32 number = 0;
    UserOption* page = OptionEditing::findPage(wanted, number, &error);
    if (!page) {
        console.error(error.code == OptionEditError::kNoPage ? error.message + " (try " + hint + ")" : error.message);
        return;
    }
    error = OptionEditing::change(*page, name, value);
    if (error.code == OptionEditError::kNoParameter) {
        console.error("no parameter " + name + " on page " + wanted);
        return;
    }
    if (error.failed()) {
        console.error(error.message);
        return;
    }
    const OptionParameter changed = OptionEditing::findParameter(*page, name);
    console.reply(name + " = " + OptionEditing::shownValue(*changed.parameter));
}

void typedOptions(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string& line) {
    if (words.size() == 1) {
        const std::vector<UserOption*> pages = OptionEditing::listPages();
        bool any = false;
        for (size_t i = 0; i < pages.size(); i++)
            if (pages[i]) {
                any = true;
                showPage(console, int32(i + 1), *pages[i]);
            }
        if (!any)
            console.error("no option pages");
        return;
    }
    if (words.size() == 3) {
        console.error("usage: options [PAGE [PARAM VALUE]]");
        return;
    }
    if (words.size() == 2) {
        OptionEditError error;
        int32 number = 0;
        if (UserOption* page = OptionEditing::findPage(words[1], number, &error))
            showPage(console, number, *page);
        else
            console.error(error.code == OptionEditError::kNoPage ? error.message + " (try \"options\")" : error.message);
        return;
    }
    changeOption(console, words[1], words[2], restOfLine(words, 2, line), "\"options\"");
}

void typedOption(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string& line) {
    if (words.size() < 4) {
        console.error("usage: option PAGE NAME VALUE");
        return;
    }
    changeOption(console, words[1], words[2], restOfLine(words, 2, line), "\"options\"");
}

void typedLanguage(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 2) {
        console.error("usage: language CODE");
        return;
    }
    IUserOption* found = UserOptionManager::exists()
                             ? UserOptionManager::instance().findOption(String::fromASCII("LocaleOption"))
                             : nullptr;
    auto* option = nativeCast<LocaleOption>(found);
    if (!option) {
        console.error("the application has no language option");
        return;
    }
    ListParam& languages = option->getLanguageList();
    std::string available;
    for (int32 i = 0; i < languages.countEntries(); i++) {
        auto* item = dynamic_cast<LocaleOption::LanguageItem*>(languages.getEntry(i));
        if (!item)
            continue;
        if (words[1] == item->getCode().text()) {
            languages.setValue(Variant(int64(i)), true);
            console.reply("language: " + words[1]);
            return;
        }
        available += (available.empty() ? "" : ", ") + std::string(item->getCode().text());
    }
    console.error("no language \"" + words[1] + "\" (available: " + available + ")");
}

}  // namespace

void addOptionCommands(ConsoleFrontEnd& console) {
    console.addCommand("language", "language CODE", &typedLanguage);
    console.addCommand("options", "options [PAGE [PARAM VALUE]]", &typedOptions);
    console.addCommand("option", "option PAGE NAME VALUE", &typedOption);
}

}  // namespace Tessaly
