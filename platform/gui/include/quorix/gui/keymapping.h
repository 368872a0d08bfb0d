// Keyboard mappings of the command table: which keys trigger which commands, grouped by
// command category. A mapping lives in an XML file of the library's own format ("KeyMapping"
// root, one "Category" per group, one "Command" per command, one "Key" per binding):
//
//     <KeyMapping scheme="Classic">
//       <Category name="File" title="File">
//         <Command name="Open" title="Open File">
//           <Key code="79" modifiers="16"/>
//         </Command>
//       </Category>
//     </KeyMapping>
//
// "code" is the key event's virtual key, "character" (optional) its character and
// "modifiers" its KeyState bits. The command editor edits a copy of the table's current
// mapping and writes it back on commit. The built-in mapping "resource:///commands.xml" and
// the scheme list "resource:///commandschemes.xml" (a StringDictionary archive: title ->
// mapping path below "resource:///") are carried by the library.
#pragma once

#include "quorix/error.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/events.h"
#include "quorix/gui/gui.h"
#include "quorix/system/location.h"

namespace Quorix {

// One key assigned to a command.
struct IKeyBinding : IUnknown {
    QUORIX_DECLARE_IID(0x392041B2, 0x3F81, 0x43C7, 0xB8, 0xF7, 0x79, 0x9A, 0xCB, 0x36, 0xD1, 0xBA)

    virtual void getKeyEvent(KeyEvent& event) = 0;

protected:
    ~IKeyBinding() = default;
};

// One command of a mapping with its keys in order.
struct IKeyCommand : IUnknown {
    QUORIX_DECLARE_IID(0x2286C052, 0x8EDF, 0x44A2, 0x9D, 0x16, 0xB6, 0x19, 0x40, 0xA5, 0x15, 0x24)

    // Category, name and display name (the other fields stay empty).
    virtual void getDescription(CommandDescriptor& descriptor) = 0;
    virtual int32 countKeys() = 0;
    // No reference added; null outside 0 .. countKeys() - 1.
    virtual IKeyBinding* getKey(int32 index) = 0;

protected:
    ~IKeyCommand() = default;
};

// A group of commands with a display title.
struct IKeyCommandCategory : IUnknown {
    QUORIX_DECLARE_IID(0xA03104B4, 0x0A4A, 0x4E91, 0x8B, 0x17, 0x72, 0x5F, 0xDA, 0x24, 0xD6, 0xA8)

    virtual void getTitle(String& title) = 0;
    virtual int32 countCommands() = 0;
    // No reference added; null outside 0 .. countCommands() - 1.
    virtual IKeyCommand* getCommand(int32 index) = 0;

protected:
    ~IKeyCommandCategory() = default;
};

// The categories of a mapping, in order.
struct IKeyCommandCategories : IUnknown {
    QUORIX_DECLARE_IID(0x5C0E4A31, 0x8B27, 0x4D6F, 0xA1, 0x93, 0x2E, 0x7D, 0x40, 0xC6, 0x18, 0x5B)

    virtual int32 countCategories() = 0;
    // No reference added; null outside 0 .. countCategories() - 1.
    virtual IKeyCommandCategory* getCategory(int32 index) = 0;

protected:
    ~IKeyCommandCategories() = default;
};

// The command table's keyboard mapping (kept beside the command table).
struct IKeyMappingTable : IUnknown {
    QUORIX_DECLARE_IID(0x6A1F0D93, 0x2E4C, 0x4B85, 0x9D, 0x30, 0x71, 0xC2, 0x58, 0xE4, 0x0B, 0x36)

    // Reads the mapping file; with flags 1 it becomes the current mapping, its scheme name
    // the current scheme name. False (nothing changes) with the reason in error (may be
    // null) when the file cannot be read or is no mapping.
    virtual bool load(const IUrl& url, int32 flags, Error* error) = 0;
    // Writes the current mapping to the file (through a temporary file beside it, so a
    // failure leaves the old file); false when it cannot be written.
    virtual bool save(const IUrl& url) = 0;
    // The scheme name of the current mapping (flags 0); empty when none.
    virtual void getCurrentSchemeName(String& name, int32 flags) = 0;
    // The file type of mapping files.
    virtual const FileType& getKeyMappingFileType() = 0;
    // The current mapping (shared, read only; never null).
    virtual IKeyCommandCategories* getCurrentMapping() = 0;

protected:
    ~IKeyMappingTable() = default;
};

// The view side of the command editor that an editor form binds.
struct ICommandEditorView : IUnknown {
    QUORIX_DECLARE_IID(0xDD45C0C2, 0x0903, 0x4648, 0x9A, 0xA0, 0xCB, 0x89, 0xE5, 0xA6, 0xCD, 0x02)

    // Replaces the keys of the command (category and name) by one key; false when the
    // mapping has no such command. The editor signals "changed".
    virtual bool assignKey(const CString& category, const CString& name, const KeyEvent& key) = 0;
    // Removes every key of the command; false when there is no such command. Signals
    // "changed" when a key was removed.
    virtual bool clearKeys(const CString& category, const CString& name) = 0;

protected:
    ~ICommandEditorView() = default;
};

// Edits a copy of the command table's mapping. The object also answers ISubject ("changed"
// after every edit), IKeyCommandCategories (the edited mapping) and ICommandEditorView.
struct ICommandEditor : IUnknown {
    QUORIX_DECLARE_IID(0x3E9B57C4, 0x64D1, 0x4A28, 0xB0, 0x5F, 0x8C, 0x21, 0x9A, 0x7E, 0x43, 0xD0)

    // Takes over the command table's current mapping, with every registered command
    // (GetCommandDescriptions) that the mapping lacks, without keys, under its category (a new
    // category at the end, titled with its display text).
    virtual void initialize() = 0;
    // Makes the edited mapping the command table's current mapping.
    virtual void commit() = 0;
    // Replaces the edited mapping by the file's; false (nothing changes) when it cannot be read.
    virtual bool load(const IUrl& url) = 0;
    // Writes the edited mapping to the file; false when it cannot be written.
    virtual bool save(const IUrl& url) = 0;
    // The edited mapping's categories (one reference for the caller).
    virtual IKeyCommandCategories* getCategories() = 0;

protected:
    ~ICommandEditor() = default;
};

}  // namespace Quorix

extern "C" {

// The command table's keyboard mapping (the same object as GetCommandTable).
QUORIX_GUI_API Quorix::IKeyMappingTable* GetKeyMappingTable();
// A new command editor (one reference for the caller); null when memory is short.
QUORIX_GUI_API Quorix::ICommandEditor* CreateCommandEditor();
// The displayed text of a key: the modifiers ("Ctrl+" for kCommand, "Alt+" for kOption,
// "Shift+", "Meta+" for kControl, in that order) and the key's name; flags 1 as the command
// editor shows it (the only form).
QUORIX_GUI_API void KeyToString(const Quorix::KeyEvent& key, Quorix::String& out, Quorix::int32 flags);
// Reads a mapping document from a stream into a new mapping (one reference); null with the
// reason in error (may be null) when it is no mapping. The scheme name goes to scheme.
QUORIX_GUI_API Quorix::IKeyCommandCategories* ReadKeyMapping(Quorix::IStream* stream, Quorix::String& scheme,
                                                            Quorix::Error* error);

}  // extern "C"

namespace Quorix {

inline void keyToString(const KeyEvent& key, String& out, int32 flags) {
    KeyToString(key, out, flags);
}

}  // namespace Quorix
