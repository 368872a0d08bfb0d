// Language packs and the stored language.
#include "tessaly/options/languagepacks.h"
#include "quorix/packages/package.h"
#include "quorix/storage/file.h"
#include "quorix/storage/settings.h"

#include <cstring>
#include <string>

namespace Tessaly::LanguagePacks {

namespace {

// Finds, registers and loads translations kept in ".langpack" packages, and keeps the chosen
// language in the user settings. findCatalogue picks the package member that holds the
// translations: scan uses it to admit packs, loadCatalogue to read a table, and restoreChoice to
// test a stored path before using it. storeChoice writes the code and pack path that restoreChoice
// reads back from the same section. Registered packs live in the language manager; nothing is
// remembered here.
const char* const kSection = "Language";
const char* const kExtension = ".langpack";

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Null is the sole sign of failure: the error detail stays in the local variable and is dropped.
AutoPtr<IPackage> openPackage(const IUrl& location) {
    AutoPtr<IPackage> package;
    PackageError error;
    if (!GetPackageHandler()->openPackage(location, FileMode::kRead, package.receive(), &error))
        return nullptr;
    return package;
}

Url nativeUrl(const char* path, int32 type) {
    Url location;
    location.fromPosixPath(path, type);
    return location;
}

}  // namespace

bool findCatalogue(const IUrl& location, const char* applicationName, String* member) {
    AutoPtr<IPackage> package = openPackage(location);
    if (!package)
        return false;
    const std::string preferred = std::string(applicationName ? applicationName : "") + ".mo";
    String first;
    for (int32 i = 0; i < package->countMembers(); i++) {
        String name;
        if (!package->getMemberName(i, name))
            continue;
        const std::string text = MutableCString(name, Encoding::kUTF8).text();
        if (text == preferred) {
            if (member)
                *member = name;
            return true;
        }
        if (first.isEmpty() && endsWith(text, ".mo"))
            first = name;
    }
    if (first.isEmpty())
        return false;
    if (member)
        *member = first;
    return true;
}

int32 scan(const IUrl& folder, const char* applicationName) {
    ILanguageManager* manager = GetLanguageManager();
    AutoPtr<UrlIterator> entries = File::findFiles(folder, String::fromASCII(kExtension));
    int32 listed = 0;
    while (Url* entry = entries ? entries->nextUrl() : nullptr) {
        String name;
        entry->getName(name, true);
        const std::string text = MutableCString(name, Encoding::kUTF8).text();
        // This check also guarantees that the subtraction in the next step cannot wrap below zero.
        if (!endsWith(text, kExtension))
            continue;
        // The file name carries the language title: "German.langpack" has 15 characters, 9 go with
        // the extension, and "German" is left to look up the code.
        const String title = String::fromUTF8(text.substr(0, text.size() - std::strlen(kExtension)).c_str());
        MutableCString code;
        if (!manager->getLanguageCode(code, title) || !findCatalogue(*entry, applicationName))
            continue;
        std::string path;
        if (!getPosixPath(*entry, path))
            continue;
        // Only packs the manager accepts are counted, so the result can be lower than the number
        // of packages found.
        if (manager->addLanguagePack(code, title, CString(path.c_str())))
            listed++;
    }
    return listed;
}

bool loadCatalogue(ILanguagePack& pack, const char* applicationName, ITranslationTable& table) {
    const CString path = pack.getPath();
    if (!path.text() || !*path.text())
        return false;
    Url location = nativeUrl(path.text(), IUrl::kDetect);
    String member;
    if (!findCatalogue(location, applicationName, &member))
        return false;
    // findCatalogue hands back just a member name, its own package being released on return, so
    // the package is opened again here. It is declared before the stream and therefore outlives
    // it.
    AutoPtr<IPackage> package = openPackage(location);
    AutoPtr<IStream> stream = package ? adopt(package->openStream(member, FileMode::kRead, 0)) : nullptr;
    return stream && table.loadMO(stream.get(), nullptr) == kResultOk;
}

void storeChoice() {
    ILanguageManager* manager = GetLanguageManager();
    Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII(kSection));
    if (!section)
        return;
    MutableCString code;
    manager->getLanguage(code);
    section->setString("code", String::fromASCII(code.text()));
    ILanguagePack* pack = manager->getActivePack();
    const CString path = pack ? pack->getPath() : CString();
    // Without an active pack an empty path is written, so that an earlier pack does not come back
    // at the next restore.
    section->setString("pack", String::fromUTF8(path.text() ? path.text() : ""));
}

bool restoreChoice(const char* applicationName) {
    Settings::Section* section = Settings::getUserSettings().getSection(String::fromASCII(kSection), false);
    Attributes* attributes = section ? section->findAttributes() : nullptr;
    if (!attributes)
        return false;
    const MutableCString code(attributes->getString("code"), Encoding::kASCII);
    const MutableCString path(attributes->getString("pack"), Encoding::kUTF8);
    ILanguageManager* manager = GetLanguageManager();
    // The stored pack may have been moved or deleted since, so it must still contain a catalogue.
    // If it does not, the language code alone is tried below.
    if (path.text() && *path.text() && findCatalogue(nativeUrl(path.text(), IUrl::kDetect), applicationName)) {
        String title;
        manager->getLanguageTitle(title, code);
        // Registration has to come first, because the pack to activate is searched for among the
        // manager's registered packs.
        manager->addLanguagePack(code, title, path);
        for (int32 i = 0; i < manager->countLanguagePacks(); i++)
            if (ILanguagePack* pack = manager->getLanguagePack(i); pack && pack->getLanguage() == CString(code))
                return manager->setActivePack(pack);
    }
    String title;
    if (!code.text() || !manager->getLanguageTitle(title, code))
        return false;  // nothing stored, or a code this program does not know
    manager->setLanguage(code);
    return true;
}

}  // namespace Tessaly::LanguagePacks
