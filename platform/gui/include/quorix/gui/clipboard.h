// The clipboard. The headless library holds its text in memory; a window system backs it
// through a clipboard backend (setBackend), which then receives what is copied and answers
// what is pasted. Object converters turn objects that the program copies into data of an
// interface (a text stream for text): copyObject asks them in the order they were added.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

// Turns copied objects into data of an interface.
struct IObjectConverter : IUnknown {
    QUORIX_DECLARE_IID(0x9B27E5C0, 0x4D81, 0x4C6A, 0xB0, 0x3E, 0x71, 0x5F, 0xA2, 0x98, 0x0C, 0x6D)

    virtual bool canConvert(IUnknown* data, const UID& iid) = 0;
    // One reference for the caller, or null.
    virtual IUnknown* convert(IUnknown* data, const UID& iid) = 0;

protected:
    ~IObjectConverter() = default;
};

// The window system's side of the clipboard.
struct IClipboardBackend : IUnknown {
    QUORIX_DECLARE_IID(0x4E6A8B13, 0xF7C2, 0x4D05, 0x9A, 0x48, 0x2B, 0xD1, 0x6C, 0x03, 0xE9, 0x57)

    virtual bool setText(const String& text) = 0;
    virtual bool getText(String& out) = 0;

protected:
    ~IClipboardBackend() = default;
};

struct IClipboard : IUnknown {
    QUORIX_DECLARE_IID(0x2A93F0E6, 0x1B7D, 0x4E28, 0x85, 0xC9, 0x40, 0x6E, 0x3D, 0xB2, 0x71, 0x8A)

    virtual bool setText(const String& text) = 0;
    // False (out emptied) when the clipboard holds no text.
    virtual bool getText(String& out) = 0;
    virtual void empty() = 0;

    // The clipboard shares the converter; false for null or one that is listed already.
    virtual bool addConverter(IObjectConverter* converter) = 0;
    virtual bool removeConverter(IObjectConverter* converter) = 0;
    virtual int32 countConverters() = 0;
    // The data of the first converter that can convert the object to iid (one reference), or
    // null.
    virtual IUnknown* convertObject(IUnknown* object, const UID& iid) = 0;
    // Copies the object as text: the first converter to a text stream (IStream, UTF-16 LE
    // without a byte-order mark) decides. False (clipboard unchanged) when none can.
    virtual bool copyObject(IUnknown* object) = 0;

    // The backend shares it (null: the text in memory again).
    virtual void setBackend(IClipboardBackend* backend) = 0;

protected:
    ~IClipboard() = default;
};

// The id by which the clipboard asks converters for a text stream (the data they make answers
// IStream).
constexpr UID kClipboardTextStream{0x8C89995D, 0x5CD0, 0x47F9, 0xAA, 0x63, 0x74, 0x71, 0xF3, 0xD7, 0xE3, 0xC3};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API Quorix::IClipboard* GetClipboard();

}  // extern "C"
