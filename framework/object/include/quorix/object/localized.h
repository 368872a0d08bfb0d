// User-visible texts: one static LocalizedString per text, looked up in the application's
// translation table (quorix/object/module.h) on first use and cached from then on.
//
// A unit declares its texts inside a translation scope (the context of its texts):
//
//   BEGIN_TRANSLATION_SCOPE("Edit")
//   LOCALIZED_TEXT(kCutText, "Cut")
//   LOCALIZED_TEXT(kAboutText, "About $APPNAME")
//   END_TRANSLATION_SCOPE
//
// The macros define namespace-level statics whose initializers run in order within the
// file: the scope is set, the records take it, the scope is cleared.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

struct ITranslationTable;

class LocalizedString {
public:
    // Takes the current scope (null when none is set).
    explicit LocalizedString(const char* text);
    LocalizedString(const char* scope, const char* text) : scope(scope), text(text) {}
    LocalizedString(const LocalizedString&) = delete;
    LocalizedString& operator=(const LocalizedString&) = delete;

    // The translation: the cached one when not empty; else asked from the application's
    // table (and from fallback when the table has none); without an application table
    // the English text, variables untouched.
    const String& getText(ITranslationTable* fallback = nullptr);

    const char* getScope() const { return scope; }
    const char* getEnglishText() const { return text; }

    // The process-wide scope that new records take.
    static void setCurrentScope(const char* scope);
    static const char* getCurrentScope();

    const char* scope;
    const char* text;
    String translation;
};

}  // namespace Quorix

#define QUORIX_LOCALIZED_CONCAT2(a, b) a##b
#define QUORIX_LOCALIZED_CONCAT(a, b) QUORIX_LOCALIZED_CONCAT2(a, b)

#define BEGIN_TRANSLATION_SCOPE(scopeName)                                                        \
    [[maybe_unused]] static const bool QUORIX_LOCALIZED_CONCAT(translationScopeBegin, __LINE__) = \
        (::Quorix::LocalizedString::setCurrentScope(scopeName), true);

#define END_TRANSLATION_SCOPE                                                                   \
    [[maybe_unused]] static const bool QUORIX_LOCALIZED_CONCAT(translationScopeEnd, __LINE__) = \
        (::Quorix::LocalizedString::setCurrentScope(nullptr), true);

#define LOCALIZED_TEXT(variable, englishText) static ::Quorix::LocalizedString variable(englishText);
