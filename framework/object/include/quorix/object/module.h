// Process-wide values that the program entry and the application's start-up fill.
#pragma once

namespace Quorix {

struct ITranslationTable;

// The program module's handle (stored by the program entry before anything else runs);
// class records answer it from getModuleReference. Null until set.
void* getModuleReference();
void setModuleReference(void* module);

// The application's translation table; null until the application's start-up sets it.
// Not counted.
ITranslationTable* getApplicationTranslationTable();
void setApplicationTranslationTable(ITranslationTable* table);

}  // namespace Quorix
