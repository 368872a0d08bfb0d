// Language packs on disk and the language kept across restarts.
//
// A language pack is a package, a folder or a zip file, named "<English name>.langpack"
// ("German.langpack"), that holds gettext MO catalogues ("<application name>.mo", or any
// "*.mo"). The language chosen in the options is stored in the user settings (section
// "Language": "code", and "pack", the pack's native path) and applied at the next start,
// before the application's translations load.
#pragma once

#include "quorix/object/url.h"
#include "quorix/system/languages.h"
#include "quorix/translation.h"

namespace Tessaly {

using namespace Quorix;

namespace LanguagePacks {

// The catalogue member of the package at location: "<applicationName>.mo" when it holds one,
// else its first "*.mo"; false when it cannot be opened or holds none.
bool findCatalogue(const IUrl& location, const char* applicationName, String* member = nullptr);

// Lists the packs of a native folder with the language manager (in the order of their
// names); entries whose name is no known language or that hold no catalogue are left out.
// Answers how many were listed.
int32 scan(const IUrl& folder, const char* applicationName);

// Adds the catalogue of the pack to the table; false when there is none or it cannot be read.
bool loadCatalogue(ILanguagePack& pack, const char* applicationName, ITranslationTable& table);

// Stores the language manager's current language (and pack) in the user settings.
void storeChoice();
// Applies the stored choice with the language manager: the stored pack when it still holds a
// catalogue, else the stored language; nothing when none is stored. True when a choice was
// applied.
bool restoreChoice(const char* applicationName);

}  // namespace LanguagePacks
}  // namespace Tessaly
