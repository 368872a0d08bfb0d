// Exported entry points of the quorixtext library.
#pragma once

#include "quorix/variant.h"
#include "quorix/dictionary.h"
#include "quorix/textstreamer.h"
#include "quorix/textwriter.h"
#include "quorix/json.h"
#include "quorix/xml.h"
#include "quorix/transform.h"
#include "quorix/translation.h"
#include "quorix/regexp.h"
#include "quorix/markup.h"

extern "C" {

QUORIX_TEXT_API bool QuorixModuleMain(void* moduleHandle, int reason);

QUORIX_TEXT_API void* core_malloc(Quorix::uint32 size);
QUORIX_TEXT_API void* core_malloc_debug(Quorix::uint32 size);
QUORIX_TEXT_API void* core_realloc(void* block, Quorix::uint32 size);
QUORIX_TEXT_API void* core_realloc_debug(void* block, Quorix::uint32 size);
QUORIX_TEXT_API void core_free(void* block);
QUORIX_TEXT_API void core_alloc_use();
QUORIX_TEXT_API void core_alloc_unuse();
QUORIX_TEXT_API int core_check_ptr();
QUORIX_TEXT_API int core_check_heap();

QUORIX_TEXT_API Quorix::IString* GetEmptyString();
// The export table holds C names only; these two hand out references to values that live in
// the library, which cross it as plain pointers.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
QUORIX_TEXT_API const Quorix::String& GetConstantString(const char* asciiText);
QUORIX_TEXT_API const Quorix::CString& GetConstantCString(const char* text);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
QUORIX_TEXT_API Quorix::IMutableCString* CreateMutableCString(const char* text);
// A new string object (one reference) of length bytes of UTF-8 text, its block sized once;
// null when memory is short. Text that is not well-formed is read as String::fromUTF8 reads it.
QUORIX_TEXT_API Quorix::IString* CreateStringFromUTF8(const char* text, size_t length);
// A new string object (one reference) of the units of chars up to the first 0, at most count
// (-1: up to the 0), made as an append to an empty text makes it; null when memory is short.
QUORIX_TEXT_API Quorix::IString* CreateStringFromUnits(const Quorix::uchar* chars, Quorix::int32 count);
// Sets where the string objects that the calling thread makes take their memory (null: the
// heap) and gives the source set before. The source must live while it is set; the strings
// made from it give their blocks back through its free whenever they die.
QUORIX_TEXT_API const Quorix::StringBlockSource* SetStringBlockSource(const Quorix::StringBlockSource* source);
QUORIX_TEXT_API Quorix::IUnicodeUtilities* GetUnicodeUtilities();
QUORIX_TEXT_API Quorix::tresult ParseVariantString(Quorix::Variant& value, const Quorix::String& text);

}  // extern "C"
