// Localized texts and translation scopes.
#include "quorix/object/localized.h"
#include "quorix/object/module.h"
#include "quorix/translation.h"

namespace Quorix {

namespace {
const char* currentScope = nullptr;
}  // namespace

LocalizedString::LocalizedString(const char* text) : scope(currentScope), text(text) {}

void LocalizedString::setCurrentScope(const char* scope) {
    currentScope = scope;
}

const char* LocalizedString::getCurrentScope() {
    return currentScope;
}

const String& LocalizedString::getText(ITranslationTable* fallback) {
    if (!translation.isEmpty())
        return translation;
    // A text beyond ASCII is UTF-8; the catalogues know it by its ASCII form with character
    // references ("Bart&#243;k"), which the table makes from the String.
    bool ascii = true;
    for (const char* c = text; c && *c && ascii; c++)
        ascii = static_cast<unsigned char>(*c) < 0x80;
    if (ITranslationTable* table = getApplicationTranslationTable()) {
        CString context(scope);
        if (!ascii) {
            table->getString(translation, context, String::fromUTF8(text));
            return translation;
        }
        CString key(text);
        if (table->getString(translation, context, key) == kResultFalse && fallback)
            fallback->getString(translation, context, key);
    } else {
        translation = ascii ? String::fromASCII(text) : String::fromUTF8(text);
    }
    return translation;
}

}  // namespace Quorix
