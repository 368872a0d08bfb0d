// Translation tables: gettext-style message catalogues that map an 8-bit message key,
// optionally qualified by a context, to a translated UTF-16 text.
#pragma once

#include "quorix/istream.h"
#include "quorix/strings.h"

namespace Quorix {

// Told about every entry that loadMO adds.
struct ITranslationListener : IUnknown {
    QUORIX_DECLARE_IID(0x5C0E3A71, 0x2B9D, 0x4E6A, 0x9F, 0x14, 0x83, 0xD2, 0x6B, 0x07, 0xA5, 0x3C)

    // The values handed to addString: the text is the one before variable expansion.
    virtual void translationAdded(const CString& context, const CString& key, const String& text) = 0;

protected:
    ~ITranslationListener() = default;
};

// A table only grows: keys, translations and variables are added or replaced, never removed.
//
// Variables: "$name" (the longest run of ASCII letters after "$") is replaced by the value of
// the variable name when the table has one; "$$" gives "$" once the table has any variable.
// Texts are expanded when they are added, so variables must come before the texts using them.
//
// Keys given as String are turned into 8-bit text with the XML escaper's encodeAscii
// (characters outside printable ASCII and the markup characters become references).
struct ITranslationTable : IUnknown {
    QUORIX_DECLARE_IID(0x3599536D, 0xCBE9, 0x4F6F, 0xA8, 0x20, 0x6E, 0xF2, 0x96, 0x68, 0x50, 0x0C)

    // Appends a variable; a lookup finds the oldest variable of a name.
    virtual tresult addVariable(const CString& name, const String& value) = 0;
    // Sets the text of key in context (the first translation of that context is replaced).
    virtual tresult addString(const CString& context, const CString& key, const String& text) = 0;
    // Adds the translated entries of a gettext MO catalogue (either byte order) that starts
    // at the beginning of stream. kInvalidArgument when the stream cannot seek; kResultFailed
    // when the data cannot be read or is not a well-formed catalogue: nothing is added then.
    // Contexts come from "context" 0x04 "key" or "[context]key" source texts.
    virtual tresult loadMO(IStream* stream, ITranslationListener* listener) = 0;
    // The translation of key: the one of context, else the first one (0); the key itself
    // with its references decoded and its variables expanded when the table has no entry (1).
    // An empty key gives the empty text (0).
    virtual tresult getString(String& result, const CString& context, const CString& key) = 0;
    virtual tresult addString(const CString& context, const String& key, const String& text) = 0;
    // As above; without an entry the result is the given key (decoded and expanded). Always 0.
    virtual tresult getString(String& result, const CString& context, const String& key) = 0;
    // Writes the table as a PO catalogue in UTF-8 with a byte-order mark and LF line ends;
    // texts go between the quotes unchanged (they must already be in PO's escaped form).
    // kResultFailed when the stream refused output.
    virtual tresult savePO(IStream* stream, bool omitHeader) = 0;

protected:
    ~ITranslationTable() = default;
};

}  // namespace Quorix

extern "C" {

// A new, empty table with one reference for the caller; null when memory is short.
QUORIX_TEXT_API Quorix::ITranslationTable* CreateTranslationTable();

}  // extern "C"
