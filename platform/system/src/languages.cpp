// The language manager: the language of the environment, switches and the language packs.
#include "quorix/system/languages.h"
#include "service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace Quorix::System {
namespace {

// Keeps the application's language and its list of language packs. The language is the code last
// chosen through setLanguage or setActivePack, and while none is chosen it is worked out from the
// environment. Packs enter the list one at a time or by a folder scan, and only a listed pack can
// become active. Both setters store the new state first and then send a message through the
// "Quorix.Locales" atom, so a listener that asks back gets the new language.
struct KnownLanguage {
    const char* code;
    const char* title;
};

// The titles also serve as pack file names: scanLanguagePacks links "German.langpack" to "de"
// through this table. Comparisons are exact, case included.
const KnownLanguage kLanguages[] = {{"en", "English"}, {"de", "German"},   {"fr", "French"},
                                    {"es", "Spanish"}, {"it", "Italian"},  {"pt", "Portuguese"},
                                    {"ja", "Japanese"}, {"zh", "Chinese"}, {"ko", "Korean"}};

const char* const kPackExtension = ".langpack";

// The language of a locale name ("de_DE.UTF-8" gives "de"); empty for "C", "POSIX" and names
// that do not begin with two or three letters.
std::string languageOfLocale(const char* locale) {
    std::string code;
    if (!locale)
        return code;
    // Territory, encoding and modifier are cut off at the first separator, so "pt-BR" and
    // "pt_BR.UTF-8" both leave "pt".
    for (const char* p = locale; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; p++) {
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
            return std::string();
        // Setting bit 0x20 lowers an ASCII letter ('D' 0x44 becomes 'd' 0x64); this works because
        // the check above lets only letters through.
        code += char(*p | 0x20);
    }
    if (code.size() < 2 || code.size() > 3)
        return std::string();
    return code;
}

std::string languageOfEnvironment() {
    // The first variable that is set and not empty decides alone. With LC_ALL=C and LANG=de_DE the
    // result is "en", since LANG is never reached.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return languageOfLocale(value).empty() ? std::string("en") : languageOfLocale(value);
    }
    return "en";
}

class Message : public Unknown, public IMessage {
public:
    Message(const char* id, const Variant& first, const Variant& second) : id(id) {
        arguments[0] = first;
        arguments[0].share();
        arguments[1] = second;
        arguments[1].share();
        // Only the second argument decides the count, so an empty first argument still counts as
        // one.
        count = second.getKind() == Variant::kEmpty ? 1 : 2;
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return count; }
    const Variant& getArg(int32 index) const override {
        // getArg returns a reference, so an index out of range needs an object that outlives the
        // call.
        static const Variant* empty = new Variant;  // kept until exit
        return index >= 0 && index < count ? arguments[index] : *empty;
    }

private:
    CString id;
    Variant arguments[2];
    int32 count;
};

tresult Message::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMessage)
    return Unknown::queryInterface(iid, object);
}

// Describes one pack by code, title and path. Nothing here opens the file at that path.
class LanguagePack : public Unknown, public ILanguagePack {
public:
    LanguagePack(const CString& code, const String& title, const CString& path)
        : code(code), title(title), path(path) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    CString getLanguage() override { return code; }
    void getTitle(String& out) override { out = title; }
    CString getPath() override { return path; }

private:
    MutableCString code;
    String title;
    MutableCString path;
};

tresult LanguagePack::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILanguagePack)
    return Unknown::queryInterface(iid, object);
}

class LanguageManager : public StaticService<ILanguageManager> {
public:
    // The environment is read again on each call while nothing is chosen; the result is not stored
    // in chosen.
    void getLanguage(MutableCString& code) override {
        if (chosen.empty())
            code = CString(languageOfEnvironment().c_str());
        else
            code = CString(chosen.c_str());
    }

    ILanguagePack* getActivePack() override { return active.get(); }

    // Needs the exact lower-case code: "de" finds "German", "DE" finds nothing. On false the title
    // is left untouched.
    bool getLanguageTitle(String& title, const CString& code) override {
        for (const KnownLanguage& language : kLanguages)
            if (code.text() && std::strcmp(code.text(), language.code) == 0) {
                title = String::fromASCII(language.title);
                return true;
            }
        return false;
    }

    bool getLanguageCode(MutableCString& code, const String& title) override {
        // The table holds plain char titles, so the title is converted once before the
        // comparisons.
        const MutableCString name(title, Encoding::kUTF8);
        for (const KnownLanguage& language : kLanguages)
            if (name.text() && std::strcmp(name.text(), language.title) == 0) {
                code = CString(language.code);
                return true;
            }
        return false;
    }

    void getLanguagePackFolder(MutableCString& path) override {
        if (const char* folder = std::getenv("TESSALY_LANGUAGES_DIR"); folder && *folder) {
            path = CString(folder);
            return;
        }
        // readlink writes no terminator and returns the length, or -1 on failure. The string is
        // cut to that length; after a failure it is empty, has no slash and the folder becomes
        // "./languages". A program at "/opt/app/bin/run" gives "/opt/app/bin/languages".
        std::string program(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
        program.resize(length > 0 ? size_t(length) : 0);
        const size_t slash = program.rfind('/');
        program = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
        path = CString((program + "/languages").c_str());
    }

    int32 countLanguagePacks() override { return int32(packs.size()); }

    ILanguagePack* getLanguagePack(int32 index) override {
        return index >= 0 && index < countLanguagePacks() ? packs[size_t(index)].get() : nullptr;
    }

    // Keeps two rules of the list: a code is never empty, and there is one pack per code, where
    // the first one added wins.
    bool addLanguagePack(const CString& code, const String& title, const CString& path) override {
        if (!code.text() || !*code.text())
            return false;
        for (const auto& pack : packs)
            if (pack->getLanguage() == code)
                return false;
        auto pack = adopt<ILanguagePack>(new (std::nothrow) LanguagePack(code, title, path));
        if (!pack)
            return false;
        packs.push_back(std::move(pack));
        return true;
    }

    int32 scanLanguagePacks(const char* folder) override {
        DIR* directory = folder ? ::opendir(folder) : nullptr;
        if (!directory)
            return 0;
        // readdir gives names in no fixed order. They are collected and sorted first, so that the
        // pack indexes come out the same for the same files.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(directory)) {
            std::string name = entry->d_name;
            const size_t extension = std::strlen(kPackExtension);
            // The name must be longer than the extension, so a file called just ".langpack" is
            // passed over.
            if (name.size() > extension && name.compare(name.size() - extension, extension, kPackExtension) == 0)
                names.push_back(name);
        }
        ::closedir(directory);
        std::sort(names.begin(), names.end());
        int32 listed = 0;
        for (const std::string& name : names) {
            const std::string title = name.substr(0, name.size() - std::strlen(kPackExtension));
            // Only a file named after a known title becomes a pack: "French.langpack" is added as
            // "fr", while "Other.langpack" is ignored.
            for (const KnownLanguage& language : kLanguages)
                if (title == language.title) {
                    const std::string path = std::string(folder) + "/" + name;
                    // Refused packs are not counted, so scanning the same folder a second time
                    // returns 0.
                    if (addLanguagePack(language.code, String::fromASCII(language.title), path.c_str()))
                        listed++;
                }
        }
        return listed;
    }

    // Takes a code without looking it up in the table or the pack list. An empty or null text
    // drops the choice and returns to the environment's language.
    void setLanguage(const CString& code) override {
        chosen = code.text() ? code.text() : "";
        // The pack is dropped before the announcement, so a listener does not find the former pack
        // beside the new language.
        active = nullptr;
        announce(Variant());
    }

    bool setActivePack(ILanguagePack* pack) override {
        // The search goes by pointer, so a pack object that is not in the list is refused even if
        // its code matches a listed one.
        if (!pack || std::find(packs.begin(), packs.end(), pack) == packs.end())
            return false;
        // The code has text here, because addLanguagePack refuses packs without one.
        chosen = pack->getLanguage().text();
        active = share(pack);
        announce(Variant(static_cast<IUnknown*>(pack)));
        return true;
    }

    // Empties the list, the active pack and the choice without announcing it. The packs move to a
    // local vector that is destroyed at the end, so the list's hold on them ends only after the
    // members are already cleared.
    void reset() {
        std::vector<AutoPtr<ILanguagePack>> gone;
        gone.swap(packs);
        active = nullptr;
        chosen.clear();
    }

private:
    std::vector<AutoPtr<ILanguagePack>> packs;
    AutoPtr<ILanguagePack> active;
    // Empty means that no language is chosen and the environment decides.
    std::string chosen;

    // Sends the current code as the first argument and the pack as the second. setLanguage passes
    // an empty variant, so its message reports one argument, while setActivePack's reports two.
    // Without a subject nothing is sent.
    void announce(const Variant& pack) {
        AutoPtr<IAtom> atom = adopt(GetAtomTable()->lookup("Quorix.Locales"));
        auto subject = queryInterfacePtr<ISubject>(atom.get());
        if (!subject)
            return;
        MutableCString code;
        // Asks getLanguage instead of reading chosen, which may be empty; listeners then get the
        // environment's code.
        getLanguage(code);
        auto message = adopt<IMessage>(new (std::nothrow) Message("ApplicationLanguageChanged",
                                                                   Variant(String::fromASCII(code.text())), pack));
        if (message)
            subject->signal(*message);
    }
};

LanguageManager& manager() {
    static auto* instance = new LanguageManager;  // lives as long as the process
    return *instance;
}

}  // namespace
}  // namespace Quorix::System

Quorix::ILanguageManager* GetLanguageManager() {
    return &Quorix::System::manager();
}

// The manager object itself stays, so pointers from GetLanguageManager remain usable afterwards.
void ResetLanguageManager() {
    Quorix::System::manager().reset();
}
