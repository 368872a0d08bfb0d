// Configuration values addressed by a section and a key ("GUI.Controls.Slider" / "mode").
// The framework keeps its own set in the GUI library (GetFrameworkConfiguration); the
// program's configuration registry (quorix/storage/configuration.h) answers the same
// interface, so code that reads or keeps a value works with either.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IConfiguration : IUnknown {
    QUORIX_DECLARE_IID(0x3F0C8E51, 0x2B7D, 0x4A96, 0x8E, 0x14, 0x6D, 0xC2, 0x90, 0x3B, 0x57, 0xA8)

    // Stores the value under section and key, replacing an existing one; strings and objects
    // are held with a reference of the configuration's own.
    virtual void setValue(const CString& section, const CString& key, const Variant& value) = 0;
    // Appends a text to the stored one as a ";"-separated list (see appendConfigurationText)
    // and stores the result as a string.
    virtual void appendValue(const CString& section, const CString& key, const Variant& value) = 0;
    // out is emptied first; false when the key is not set.
    virtual bool getValue(Variant& out, const CString& section, const CString& key) = 0;

protected:
    ~IConfiguration() = default;
};

// What appendValue stores: the current value when it is a string (any other value and a
// missing one count as empty), then ";" unless that is empty, then the added value when it
// is a string (another kind adds no text).
inline String appendConfigurationText(const Variant& current, const Variant& added) {
    String text;
    if (current.isString())
        text = current.asString();
    if (!text.isEmpty())
        text.appendASCII(";");
    if (added.isString())
        text.append(added.asString());
    return text;
}

}  // namespace Quorix

extern "C" {

// The framework's configuration, kept in memory for the process.
QUORIX_GUI_API Quorix::IConfiguration* GetFrameworkConfiguration();
// Forgets every value of the framework's configuration (for tests: no value outlives one).
QUORIX_GUI_API void ResetFrameworkConfiguration();

}  // extern "C"
