// The console's commands for the program's options: "options", the pages of the options dialog
// as text, and "language CODE", the language of the next start.
//
//   options                    every page with its parameters and their stored values
//   options PAGE               one page (by its number or its name)
//   options PAGE PARAM VALUE   sets a parameter (PARAM "child/name" for a child component's)
//
// A change is made as the options dialog makes it: the page reloads its stored values, takes
// the new value, is applied when it has unapplied changes and is closed; then the user
// settings are asked to save. A folder of a path selector is given as an absolute path and
// handed to the selector as a dropped folder.
#include "tessaly/app/optioncommands.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/options/localeoption.h"
#include "tessaly/options/pathselector.h"
#include "tessaly/options/useroption.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Tessaly {

using namespace Quorix;

namespace {


std::string utf8Text(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// The pages of the main list in their order; null for a gap.
std::vector<UserOption*> listPages() {
    std::vector<UserOption*> pages;
    if (!UserOptionManager::exists())
        return pages;
    Tessaly::UserOptionList& list = UserOptionManager::instance().getMainList();
    for (int32 i = 0; i < list.countOptions(); i++)
        pages.push_back(nativeCast<UserOption>(list.getOption(i)));
    return pages;
}

// "page N: NAME (TITLE)", the title's lines joined by " / ".
std::string pageHeading(int32 number, UserOption& page) {
    std::string title = utf8Text(page.getTitle());
    for (size_t at = title.find('\n'); at != std::string::npos; at = title.find('\n', at))
        title.replace(at, 1, " / ");
    const std::string name = utf8Text(page.getName());
    return "page " + std::to_string(number) + ": " + (name.empty() ? std::string() : name + " ") + "(" + title + ")";
}

std::string shownValue(IParameter& parameter) {
    String text;
    parameter.toString(text);
    std::string shown = utf8Text(text);
    if (auto* list = nativeCast<ListParam>(&parameter)) {
        std::string choices;
        for (int32 i = 0; i < list->countEntries(); i++) {
            Variant entry;
            list->getValueAt(entry, i);
            String entryText;
            entry.toString(entryText);
            choices += (choices.empty() ? "" : ", ") + utf8Text(entryText);
        }
        shown += " [" + choices + "]";
    }
    if (!parameter.isEnabled())
        shown += " (fixed)";
    return shown;
}

// The parameters of the page and of its child components ("child/name"), in order.
void collectParameters(Component& component, const std::string& prefix,
                       std::vector<std::pair<std::string, IParameter*>>& out) {
    for (int32 i = 0; i < component.countParameters(); i++)
        if (IParameter* parameter = component.getParameterAt(i))
            out.emplace_back(prefix + MutableCString(parameter->getName()).text(), parameter);
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = nativeCast<Component>(component.getChildAt(i)))
            collectParameters(*child, prefix + utf8Text(child->getName()) + "/", out);
}

// The component that owns the named parameter ("child/name"), or null.
Component* ownerOf(Component& page, const std::string& path, std::string& name) {
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos)
        return &page;
    Component* owner = &page;
    size_t start = 0;
    while (owner && start < slash) {
        const size_t end = path.find('/', start);
        owner = owner->findChildComponent(String::fromUTF8(path.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return owner;
}

bool hasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

void typedOptions(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string& line) {
    const std::vector<UserOption*> pages = listPages();
    if (std::none_of(pages.begin(), pages.end(), [](UserOption* page) { return page != nullptr; })) {
        console.error("no option pages");
        return;
    }
    // A page shows its stored values, as the dialog shows it.
    auto show = [&](int32 number, UserOption& page) {
        AutoPtr<UserOption> keep = share(&page);
        page.opened();
        console.reply(pageHeading(number, page));
        std::vector<std::pair<std::string, IParameter*>> parameters;
        collectParameters(page, std::string(), parameters);
        for (const auto& [name, parameter] : parameters)
            console.reply("  " + name + " = " + shownValue(*parameter));
        page.closed();
    };
    if (words.size() == 1) {
        for (size_t i = 0; i < pages.size(); i++)
            if (pages[i])
                show(int32(i + 1), *pages[i]);
        return;
    }
    if (words.size() == 3) {
        console.error("usage: options [PAGE [PARAM VALUE]]");
        return;
    }

    // The page by its number or its name.
    UserOption* page = nullptr;
    int32 number = 0;
    const std::string& wanted = words[1];
    if (!wanted.empty() && wanted.size() <= 6 && wanted.find_first_not_of("0123456789") == std::string::npos) {
        number = std::stoi(wanted);
        if (number >= 1 && number <= int32(pages.size()))
            page = pages[size_t(number - 1)];
    } else {
        for (size_t i = 0; i < pages.size() && !page; i++)
            if (pages[i] && utf8Text(pages[i]->getName()) == wanted) {
                page = pages[i];
                number = int32(i + 1);
            }
    }
    if (!page) {
        console.error("no option page " + wanted + " (try \"options\")");
        return;
    }
    if (words.size() == 2) {
        show(number, *page);
        return;
    }

    // The value is the rest of the line after the parameter, blanks inside kept.
    size_t at = line.find(words[1], line.find(words[0]) + words[0].size()) + words[1].size();
    at = line.find(words[2], at) + words[2].size();
    at = line.find_first_not_of(" \t", at);
    std::string value = line.substr(at);
    value.erase(value.find_last_not_of(" \t\r") + 1);

    std::string name;
    Component* owner = ownerOf(*page, words[2], name);
    IParameter* parameter = owner ? owner->findParameter(name.c_str()) : nullptr;
    if (!parameter) {
        console.error("no parameter " + words[2] + " on page " + wanted);
        return;
    }
    if (parameter->isFlag(ParamFlags::kReadOnly) || !parameter->isEnabled()) {
        console.error(words[2] + " cannot be changed");
        return;
    }

    AutoPtr<UserOption> keep = share(page);
    page->opened();
    bool taken = true;
    if (auto* selector = dynamic_cast<PathSelector*>(owner); selector && parameter->getTag() == PathSelector::kPathStringTag) {
        std::error_code failure;
        if (value.empty() || value[0] != '/' || !std::filesystem::is_directory(value, failure)) {
            console.error(value + " is no folder (an absolute path of a folder that exists)");
            taken = false;
        } else {
            auto dropped = adopt(new UnknownList);
            auto folder = adopt(new Url);
            folder->fromPosixPath(value.c_str(), IUrl::kFolder);
            dropped->add(folder->asUnknown(), true);
            taken = selector->insertData(dropped->asUnknownList());
            if (!taken)
                console.error(words[2] + " takes no folder now");
        }
    } else if (auto* list = nativeCast<ListParam>(parameter)) {
        int32 index = -1;
        if (!value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos)
            index = std::stoi(value);
        for (int32 i = 0; i < list->countEntries() && index < 0; i++) {
            Variant entry;
            list->getValueAt(entry, i);
            String entryText;
            entry.toString(entryText);
            if (utf8Text(entryText) == value)
                index = i;
        }
        if (index < 0 || index >= list->countEntries()) {
            console.error("no choice " + value + " for " + words[2] + " (" + shownValue(*parameter) + ")");
            taken = false;
        } else {
            list->setValue(Variant(int64(index)), true);
        }
    } else if (parameter->getType() == ParamType::kToggle) {
        const bool on = value == "on" || value == "1" || value == "true";
        const bool off = value == "off" || value == "0" || value == "false";
        if (!on && !off) {
            console.error(words[2] + " is on or off");
            taken = false;
        } else {
            parameter->setValue(Variant(int64(on ? 1 : 0)), true);
        }
    } else if (parameter->getType() != ParamType::kString && !hasDigit(value)) {
        console.error(words[2] + " takes a number");
        taken = false;
    } else if (ParamTextResult read = parameter->fromString(String::fromUTF8(value.c_str()), true); !read) {
        console.error(utf8Text(read.getMessage()));
        taken = false;
    }
    if (page->needsApply())
        page->apply();
    page->closed();
    if (taken) {
        Settings::signalAutoSave();
        console.reply(words[2] + " = " + shownValue(*parameter));
    }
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
}

}  // namespace Tessaly
