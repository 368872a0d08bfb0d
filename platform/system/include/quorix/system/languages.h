// The user interface language and the installed language packs. The language comes from the
// environment (LC_ALL, LC_MESSAGES, LANG, the first that names one; "en" otherwise) until it
// is switched. A switch to a language or to a pack sends "ApplicationLanguageChanged" on the
// named signal "Quorix.Locales" with the language code and, for a pack, the pack; the texts
// already loaded stay until the next start.
#pragma once

#include "quorix/system/system.h"

namespace Quorix {

// One installed language pack: a package (a folder or a file) of translations.
struct ILanguagePack : IUnknown {
    QUORIX_DECLARE_IID(0x4E7A2D19, 0xC3B8, 0x4A61, 0x8F, 0x05, 0x92, 0x1D, 0x6B, 0xE4, 0x30, 0x7C)

    virtual CString getLanguage() = 0;  // "de"
    virtual void getTitle(String& title) = 0;
    // The native path of the package; empty when it has none.
    virtual CString getPath() = 0;

protected:
    ~ILanguagePack() = default;
};

struct ILanguageManager : IUnknown {
    QUORIX_DECLARE_IID(0x91C6F3A8, 0x2E4D, 0x4B7F, 0xA0, 0x63, 0x5D, 0x18, 0xE9, 0x7B, 0x24, 0xC6)

    // The current language code ("en", "de").
    virtual void getLanguage(MutableCString& code) = 0;
    // The pack of the current language when one was activated; no reference for the caller.
    virtual ILanguagePack* getActivePack() = 0;
    // The English name of a known language ("German" for "de"); false for any other code.
    virtual bool getLanguageTitle(String& title, const CString& code) = 0;
    // The code of a known language by its English name ("de" for "German"); false for any
    // other name.
    virtual bool getLanguageCode(MutableCString& code, const String& title) = 0;
    // The native folder of the installed language packs: $TESSALY_LANGUAGES_DIR when set,
    // else "languages" beside the program file.
    virtual void getLanguagePackFolder(MutableCString& path) = 0;

    virtual int32 countLanguagePacks() = 0;
    // Null outside 0 .. countLanguagePacks() - 1; no reference for the caller.
    virtual ILanguagePack* getLanguagePack(int32 index) = 0;
    // Lists a pack; false (nothing listed) for an empty code or a code listed already.
    virtual bool addLanguagePack(const CString& code, const String& title, const CString& path) = 0;
    // Lists the packages "<English name>.langpack" of a folder (native path) whose name is
    // that of a known language, in the order of their names; answers how many were listed.
    virtual int32 scanLanguagePacks(const char* folder) = 0;

    // Switches to a language without a pack (the active pack is forgotten).
    virtual void setLanguage(const CString& code) = 0;
    // Switches to a listed pack and its language; false for a pack that is not listed.
    virtual bool setActivePack(ILanguagePack* pack) = 0;

protected:
    ~ILanguageManager() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_SYSTEM_API Quorix::ILanguageManager* GetLanguageManager();
// For tests: no packs, no switch; the language from the environment again.
QUORIX_SYSTEM_API void ResetLanguageManager();

}  // extern "C"
