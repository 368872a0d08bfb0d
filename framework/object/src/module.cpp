// Process-wide values of the program.
#include "quorix/object/module.h"

namespace Quorix {

namespace {
void* moduleReference = nullptr;
ITranslationTable* translationTable = nullptr;
}  // namespace

void* getModuleReference() {
    return moduleReference;
}

void setModuleReference(void* module) {
    moduleReference = module;
}

ITranslationTable* getApplicationTranslationTable() {
    return translationTable;
}

void setApplicationTranslationTable(ITranslationTable* table) {
    translationTable = table;
}

}  // namespace Quorix
