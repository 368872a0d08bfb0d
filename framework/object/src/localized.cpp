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
    if (ITranslationTable* table = getApplicationTranslationTable()) {
        CString context(scope);
        CString key(text);
        if (table->getString(translation, context, key) == kResultFalse && fallback)
            fallback->getString(translation, context, key);
    } else {
        translation = String::fromASCII(text);
    }
    return translation;
}

}  // namespace Quorix
