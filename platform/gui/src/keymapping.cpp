// Keyboard mappings: the mapping model, its XML file format, the command table's current
// mapping, the command editor, key texts and the built-in mapping resources.
#include "quorix/gui/keymapping.h"
#include "quorix/autoptr.h"
#include "quorix/system/filestream.h"
#include "quorix/system/service.h"
#include "quorix/xml.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

// Limits of a mapping document: more is refused as malformed.
constexpr size_t kMaxMappingCategories = 256;
// Counted over the whole document, not per category: the 4096th command is still taken, the 4097th
// refused.
constexpr size_t kMaxMappingCommands = 4096;
// Per command, and checked while reading; assignKey leaves a single key, so edits cannot pass it.
constexpr size_t kMaxMappingKeys = 16;

String mappingAscii(const char* text) {
    return String::fromASCII(text);
}

// The result is a copy because the converted buffer belongs to the local object and ends with it.
std::string mappingUtf8(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    return converted.text();
}

//------------------------------------------------------------------------------------------
// Model
//------------------------------------------------------------------------------------------

class KeyBinding : public Unknown, public IKeyBinding {
public:
    explicit KeyBinding(const KeyEvent& key) : key(key) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void getKeyEvent(KeyEvent& event) override { event = key; }
    KeyEvent key;
};

tresult KeyBinding::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IKeyBinding)
    return Unknown::queryInterface(iid, object);
}

// A command carries its category's name as well as its own, so that findCommand and getDescription
// need no way back to the group. The name must therefore agree with that of the KeyCategory
// holding the command.
class KeyCommand : public Unknown, public IKeyCommand {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void getDescription(CommandDescriptor& descriptor) override {
        // The reset clears whatever the caller's descriptor held, so fields not set here come back
        // with their defaults.
        descriptor = CommandDescriptor();
        descriptor.category = category;
        descriptor.name = name;
        descriptor.displayName = title;
    }
    int32 countKeys() override { return int32(keys.size()); }
    // The pointer is borrowed: no reference is added, and the binding may go as soon as the
    // command's keys are cleared or assigned anew. An index outside 0 to countKeys() - 1 gives
    // null.
    IKeyBinding* getKey(int32 index) override {
        return index >= 0 && index < countKeys() ? keys[size_t(index)].get() : nullptr;
    }

    MutableCString category;
    MutableCString name;
    String title;
    std::vector<AutoPtr<KeyBinding>> keys;
};

tresult KeyCommand::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IKeyCommand)
    return Unknown::queryInterface(iid, object);
}

// Commands keep the order in which they were read or added, which is also their order in the
// written file. Two categories may have the same name, since the reader does not merge them.
class KeyCategory : public Unknown, public IKeyCommandCategory {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void getTitle(String& out) override { out = title; }
    int32 countCommands() override { return int32(commands.size()); }
    IKeyCommand* getCommand(int32 index) override {
        return index >= 0 && index < countCommands() ? commands[size_t(index)].get() : nullptr;
    }

    MutableCString name;
    String title;
    std::vector<AutoPtr<KeyCommand>> commands;
};

tresult KeyCategory::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IKeyCommandCategory)
    return Unknown::queryInterface(iid, object);
}

// The root of the tree of categories, commands and key bindings, each level holding the next
// through shared references. Reader, table and editor pass this type around; sharing the pointer
// means sharing the edits, and copy is the way to separate them.
class KeyMapping : public Unknown, public IKeyCommandCategories {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 countCategories() override { return int32(categories.size()); }
    IKeyCommandCategory* getCategory(int32 index) override {
        return index >= 0 && index < countCategories() ? categories[size_t(index)].get() : nullptr;
    }

    // A deep copy, so that edits of one leave the other alone.
    AutoPtr<KeyMapping> copy() const {
        auto result = adopt(new KeyMapping);
        for (const AutoPtr<KeyCategory>& category : categories) {
            auto categoryCopy = adopt(new KeyCategory);
            categoryCopy->name = category->name;
            categoryCopy->title = category->title;
            for (const AutoPtr<KeyCommand>& command : category->commands) {
                auto commandCopy = adopt(new KeyCommand);
                commandCopy->category = command->category;
                commandCopy->name = command->name;
                commandCopy->title = command->title;
                for (const AutoPtr<KeyBinding>& key : command->keys)
                    commandCopy->keys.push_back(adopt(new KeyBinding(key->key)));
                categoryCopy->commands.push_back(commandCopy);
            }
            result->categories.push_back(categoryCopy);
        }
        result->scheme = scheme;
        return result;
    }

    // The registered commands that the mapping lacks, in their order, without keys.
    void addRegisteredCommands(ICommandDescriptions& descriptions) {
        for (int32 i = 0; i < descriptions.countCommands(); i++) {
            CommandDescriptor descriptor;
            // findCommand also sees the commands added in earlier rounds, so a descriptor
            // registered twice enters once. A command that the mapping already has keeps its keys
            // and its title.
            if (!descriptions.getCommand(descriptor, i) || findCommand(descriptor.category, descriptor.name))
                continue;
            KeyCategory* group = nullptr;
            // The search runs to the end, so with two categories of one name the last takes the
            // command.
            for (const AutoPtr<KeyCategory>& category : categories)
                if (category->name == descriptor.category)
                    group = category.get();
            if (!group) {
                // At the limit only commands that need a new category are left out; the loop goes
                // on because later ones may belong to an existing category.
                if (categories.size() >= kMaxMappingCategories)
                    continue;
                auto added = adopt(new KeyCategory);
                added->name = descriptor.category;
                // Without a display text the internal name serves as the title, as it does in the
                // reader for an empty title.
                added->title = descriptor.displayCategory.isEmpty() ? String::fromASCII(descriptor.category.text())
                                                                    : descriptor.displayCategory;
                // The raw pointer stays good when the vector grows, since that moves the AutoPtrs
                // and not the categories.
                group = added.get();
                categories.push_back(added);
            }
            auto command = adopt(new KeyCommand);
            command->category = descriptor.category;
            command->name = descriptor.name;
            command->title =
                descriptor.displayName.isEmpty() ? String::fromASCII(descriptor.name.text()) : descriptor.displayName;
            group->commands.push_back(command);
        }
    }

    // The names are compared as a pair because a command name alone is not unique: the built-in
    // mapping has Keyboard Shortcuts under both Application and Help. The first match wins, and
    // the pointer is borrowed from the mapping.
    KeyCommand* findCommand(const CString& category, const CString& name) const {
        for (const AutoPtr<KeyCategory>& group : categories)
            for (const AutoPtr<KeyCommand>& command : group->commands)
                if (command->category == category && command->name == name)
                    return command.get();
        return nullptr;
    }

    std::vector<AutoPtr<KeyCategory>> categories;
    String scheme;
};

tresult KeyMapping::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IKeyCommandCategories)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------

bool parseMappingNumber(uint32& out, const String& text, uint32 limit) {
    // Accepts a plain decimal number and nothing else: from_chars skips no blanks and takes no
    // sign for an unsigned value, and next must reach the end. With the limit 0xFFFF, "65" gives
    // 65, while "65x", " 65", "70000" and a number too large for uint32 fail and leave out as it
    // was.
    const std::string digits = mappingUtf8(text);
    uint32 value = 0;
    const char* end = digits.data() + digits.size();
    auto [next, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || next != end || value > limit)
        return false;
    out = value;
    return true;
}

// Reads the document's elements into a mapping; the first fault aborts the parse.
class MappingReader : public Unknown, public IXmlContentHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 startElement(const String& element, IStringDictionary* attributes) override {
        const std::string name = mappingUtf8(element);
        // Taken before the push, so the root has depth 0, a Category 1, a Command 2 and a Key 3.
        const int32 depth = int32(path.size());
        path.push_back(name);
        auto attribute = [attributes](const char* key) -> String {
            return attributes ? attributes->lookup(mappingAscii(key)) : String();
        };
        if (depth == 0) {
            if (name != "KeyMapping")
                return fail(Error::kWrongRoot, "The document is no keyboard mapping");
            mapping->scheme = attribute("scheme");
            return 0;
        }
        if (depth == 1 && name == "Category") {
            // Checked before adding, so 256 categories pass and the next one fails.
            if (mapping->categories.size() >= kMaxMappingCategories)
                return fail(Error::kTooLarge, "The mapping has too many categories");
            auto category = adopt(new KeyCategory);
            category->name = MutableCString(attribute("name"), Encoding::kUTF8);
            category->title = attribute("title");
            // Refused before the push, so no nameless category enters the mapping; an empty title
            // is merely filled in from the name.
            if (category->name.isEmpty())
                return fail(Error::kMalformed, "A category has no name");
            if (category->title.isEmpty())
                category->title = attribute("name");
            mapping->categories.push_back(category);
            return 0;
        }
        if (depth == 2 && name == "Command") {
            if (++commandCount > kMaxMappingCommands)
                return fail(Error::kTooLarge, "The mapping has too many commands");
            // back() is certain to exist: an element at depth 2 has an accepted Category as its
            // parent, as anything else at depth 1 has already failed.
            KeyCategory& category = *mapping->categories.back();
            auto command = adopt(new KeyCommand);
            command->category = category.name;
            command->name = MutableCString(attribute("name"), Encoding::kUTF8);
            command->title = attribute("title");
            if (command->name.isEmpty())
                return fail(Error::kMalformed, "A command has no name");
            if (command->title.isEmpty())
                command->title = attribute("name");
            category.commands.push_back(command);
            return 0;
        }
        if (depth == 3 && name == "Key") {
            // By the same rule the parent is the command pushed last in the category pushed last.
            KeyCommand& command = *mapping->categories.back()->commands.back();
            if (command.keys.size() >= kMaxMappingKeys)
                return fail(Error::kTooLarge, "A command has too many keys");
            uint32 code = 0;
            uint32 character = 0;
            uint32 modifiers = 0;
            // The code is required, while character and modifiers may be left out and then stay 0.
            // The limit of 0xFFFF on the character makes the cast to uint16 below lossless.
            if (!parseMappingNumber(code, attribute("code"), 0xFFFF))
                return fail(Error::kMalformed, "A key has no valid code");
            const String characterText = attribute("character");
            if (!characterText.isEmpty() && !parseMappingNumber(character, characterText, 0xFFFF))
                return fail(Error::kMalformed, "A key has an invalid character");
            const String modifierText = attribute("modifiers");
            // The limit alone would pass a value with bits in a gap of the mask: with a mask of
            // binary 101, the number 2 is small enough yet uses a bit outside it. The second test
            // refuses such values.
            if (!modifierText.isEmpty() &&
                (!parseMappingNumber(modifiers, modifierText, kModifierMask) || (modifiers & ~uint32(kModifierMask))))
                return fail(Error::kMalformed, "A key has invalid modifiers");
            command.keys.push_back(adopt(new KeyBinding(
                KeyEvent(KeyEvent::kKeyDown, code, uint16(character), modifiers))));
            return 0;
        }
        // A known name at the wrong level ends here too, such as a Key directly inside a Category.
        // The document is then refused as a whole, not read in part.
        return fail(Error::kMalformed, "The mapping holds an unknown element");
    }

    int32 endElement(const String&) override {
        // Brings the depth back for the next sibling; without it a second Category would no longer
        // be seen at depth 1.
        if (!path.empty())
            path.pop_back();
        return 0;
    }
    // Text between the elements, indentation included, is ignored, and so are processing
    // instructions and namespaces; 0 lets the parse go on.
    int32 characterData(const uchar*, int32) override { return 0; }
    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }

    // Filled while the parse runs, so it may be partial after a fault; readMapping hands it out
    // only after a parse without one.
    AutoPtr<KeyMapping> mapping = adopt(new KeyMapping);
    Error fault;

private:
    std::vector<std::string> path;
    size_t commandCount = 0;

    int32 fail(Error::Code code, const char* message) {
        // Only the first fault is recorded, so a later one cannot hide the cause.
        if (!fault.failed()) {
            fault.code = code;
            fault.message = mappingAscii(message);
        }
        return 1;
    }
};

tresult MappingReader::queryInterface(const UID& iid, void** object) {
    return Unknown::queryInterface(iid, object);
}

// Gives a completely read mapping or null. If the caller passes an error object, a failure fills
// it in and a success resets it, so nothing from an earlier call survives.
AutoPtr<KeyMapping> readMapping(IStream* stream, Error* error) {
    auto fail = [error](Error::Code code, const String& message) {
        if (error) {
            error->code = code;
            error->message = message;
        }
        return AutoPtr<KeyMapping>();
    };
    if (!stream)
        return fail(Error::kCannotOpen, mappingAscii("The mapping cannot be opened"));
    auto parser = adopt(CreateXmlParser(false));
    if (!parser)
        return fail(Error::kCannotOpen, mappingAscii("No XML parser"));
    auto reader = adopt(new MappingReader);
    parser->setHandler(reader.get());
    const int32 result = parser->parse(stream);
    // The reader's fault is looked at before the parser's result, so that its precise reason wins
    // over the parser's own message.
    if (reader->fault.failed()) {
        if (error) {
            *error = reader->fault;
            // The reader records no position, so the line comes from the parser.
            error->line = parser->getLineNumber();
        }
        return {};
    }
    if (result != 0) {
        if (error) {
            error->code = Error::kMalformed;
            error->message = parser->getErrorMessage();
            error->line = parser->getLineNumber();
        }
        return {};
    }
    if (error)
        *error = Error();
    // This second reference keeps the mapping alive when the reader goes at the end of the
    // function.
    return reader->mapping;
}

AutoPtr<KeyMapping> readMappingFile(const IUrl& url, Error* error) {
    // A file that cannot be opened takes the same path: the null stream makes readMapping report
    // kCannotOpen, and the URL is then added to the error.
    auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
    AutoPtr<KeyMapping> mapping = readMapping(stream.get(), error);
    if (error && error->failed())
        url.getUrl(error->file, false);
    return mapping;
}

//------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------

void appendEscaped(std::string& out, const std::string& text) {
    // Going byte by byte suits UTF-8, since the bytes of a longer sequence are 0x80 or above and
    // cannot equal one of these characters.
    for (char c : text)
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Line breaks and tabs become character references because an XML parser turns the raw
            // characters in an attribute value into spaces.
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += "&#9;"; break;
            default: out += c;
        }
}

// Produces the format that MappingReader takes, so a change to an element, an attribute or the
// nesting has to be made in both.
std::string writeMappingText(const KeyMapping& mapping) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyMapping";
    if (!mapping.scheme.isEmpty()) {
        out += " scheme=\"";
        appendEscaped(out, mappingUtf8(mapping.scheme));
        out += '"';
    }
    out += ">\n";
    for (const AutoPtr<KeyCategory>& category : mapping.categories) {
        out += "  <Category name=\"";
        appendEscaped(out, category->name.text());
        out += "\" title=\"";
        appendEscaped(out, mappingUtf8(category->title));
        out += "\">\n";
        for (const AutoPtr<KeyCommand>& command : category->commands) {
            out += "    <Command name=\"";
            appendEscaped(out, command->name.text());
            out += "\" title=\"";
            appendEscaped(out, mappingUtf8(command->title));
            out += "\">\n";
            for (const AutoPtr<KeyBinding>& key : command->keys) {
                out += "      <Key code=\"" + std::to_string(key->key.virtualKey) + '"';
                // Zero is what the reader assumes for a missing character or modifiers, so it is
                // not written: a key with code 81 and modifiers 16 gets just these two attributes.
                if (key->key.character)
                    out += " character=\"" + std::to_string(key->key.character) + '"';
                if (key->key.modifiers)
                    out += " modifiers=\"" + std::to_string(key->key.modifiers) + '"';
                out += "/>\n";
            }
            out += "    </Command>\n";
        }
        out += "  </Category>\n";
    }
    out += "</KeyMapping>\n";
    return out;
}

// Through a temporary file beside the target that replaces it once it is complete.
bool writeMappingFile(const KeyMapping& mapping, const IUrl& url) {
    if (url.isEmpty())
        return false;
    AutoPtr<IUrl> temporary = adopt(url.clone(nullptr));
    if (!temporary)
        return false;
    String name;
    url.getName(name, true);
    // A target named user.keymapping is written as user.keymapping.part first.
    name.appendASCII(".part");
    temporary->setName(name, IUrl::kFile);
    IFileSystem* files = GetFileSystem();
    const std::string text = writeMappingText(mapping);
    auto stream = adopt(files->openStream(*temporary, FileMode::kCreate, 0));
    if (!stream)
        return false;
    // A short write counts as a failure, so a full disk cannot put a cut-off file in place of the
    // old mapping.
    bool written = stream->write(text.data(), int32(text.size())) == int32(text.size());
    if (written) {
        // The data has to be synchronized before the replacement, as otherwise a crash could leave
        // the target's name on incomplete contents. A stream without IFileStream cannot do this
        // and fails the save.
        auto file = queryInterfacePtr<IFileStream>(stream.get());
        written = file && file->synchronize();
    }
    // The reference in file ended with its block, so this function no longer keeps the file open
    // during the replacement.
    stream = nullptr;  // closes the file
    if (written && files->replaceFile(url, *temporary, 0))
        return true;
    // Reached after a failed write as well as after a failed replacement; in both cases false
    // tells the caller that the mapping was not saved.
    files->removeFile(*temporary, 0);
    return false;
}

//------------------------------------------------------------------------------------------
// Command table's mapping, command editor
//------------------------------------------------------------------------------------------

const FileType& keyMappingFileType() {
    static const FileType type("Keyboard Mapping", "keymapping", "application/x-quorix-keymapping+xml");
    return type;
}

// Holds the mapping in force for the process. current is never null after load, which puts in only
// a mapping that was read completely; setCurrent must be given a non-null one too, because save
// and getCurrent dereference it without a test.
class KeyMappingTable : public System::StaticService<IKeyMappingTable> {
public:
    bool load(const IUrl& url, int32 flags, Error* error) override {
        AutoPtr<KeyMapping> mapping = readMappingFile(url, error);
        if (!mapping)
            return false;
        // Without the lowest bit the file is only read and checked, and the answer tells whether
        // it holds a valid mapping.
        if (flags & 1)
            current = mapping;
        return true;
    }

    bool save(const IUrl& url) override { return writeMappingFile(*current, url); }

    void getCurrentSchemeName(String& name, int32) override { name = current->scheme; }

    const FileType& getKeyMappingFileType() override { return keyMappingFileType(); }

    // Borrowed, without a reference added: a load that sets the current mapping or a commit of the
    // editor replaces the object, so a caller that keeps it must retain it.
    IKeyCommandCategories* getCurrentMapping() override { return current.get(); }

    KeyMapping& getCurrent() { return *current; }
    void setCurrent(AutoPtr<KeyMapping> mapping) { current = std::move(mapping); }

private:
    AutoPtr<KeyMapping> current = adopt(new KeyMapping);
};

KeyMappingTable& keyMappingTable() {
    static KeyMappingTable* table = new KeyMappingTable;  // lives as long as the process
    return *table;
}

// Edits a private mapping that reaches the table only through commit. The editor is itself the
// IKeyCommandCategories that it hands out and forwards to its mapping, so that pointer stays
// usable when initialize or load replaces the mapping; borrowed category pointers belong to the
// old one. Observers are signalled by load, assignKey and clearKeys, but not by initialize or
// commit.
class CommandEditor : public Unknown,
                      public ICommandEditor,
                      public IKeyCommandCategories,
                      public ICommandEditorView,
                      public System::HandledSubject {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void initialize() override {
        // Starts again from the table's mapping and drops edits not committed. Registered commands
        // are then added, so that assignKey can also find those the mapping did not list.
        mapping = keyMappingTable().getCurrent().copy();
        mapping->addRegisteredCommands(*GetCommandDescriptions());
    }
    // The table gets a copy, so that further edits stay private until the next commit.
    void commit() override { keyMappingTable().setCurrent(mapping->copy()); }

    bool load(const IUrl& url) override {
        AutoPtr<KeyMapping> loaded = readMappingFile(url, nullptr);
        if (!loaded)
            return false;
        // Replaces everything, uncommitted edits included; after a failed read the old mapping
        // stays and nobody is signalled.
        mapping = loaded;
        signal(System::changedMessage());
        return true;
    }

    bool save(const IUrl& url) override { return writeMappingFile(*mapping, url); }

    IKeyCommandCategories* getCategories() override {
        // Unlike getCategory, this hands over a reference that the caller has to release.
        retain();
        return this;
    }

    int32 countCategories() override { return mapping->countCategories(); }
    IKeyCommandCategory* getCategory(int32 index) override { return mapping->getCategory(index); }

    bool assignKey(const CString& category, const CString& name, const KeyEvent& key) override {
        KeyCommand* command = mapping->findCommand(category, name);
        if (!command)
            return false;
        // The new key replaces all earlier ones, so a command that had several keys from a file is
        // left with one.
        command->keys.clear();
        command->keys.push_back(adopt(new KeyBinding(key)));
        signal(System::changedMessage());
        return true;
    }

    bool clearKeys(const CString& category, const CString& name) override {
        KeyCommand* command = mapping->findCommand(category, name);
        if (!command)
            return false;
        // Remembered before clearing, so that observers hear nothing when there was no key to
        // remove. The answer is true all the same, as false means an unknown command.
        const bool had = !command->keys.empty();
        command->keys.clear();
        if (had)
            signal(System::changedMessage());
        return true;
    }

private:
    AutoPtr<KeyMapping> mapping = adopt(new KeyMapping);
};

tresult CommandEditor::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandEditor)
    QUORIX_QUERY_INTERFACE(iid, object, IKeyCommandCategories)
    QUORIX_QUERY_INTERFACE(iid, object, ICommandEditorView)
    QUORIX_QUERY_INTERFACE(iid, object, ISubject)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Key texts
//------------------------------------------------------------------------------------------

struct NamedKey {
    uint32 code;
    const char* name;
};

// Virtual keys without a printable character of their own.
constexpr NamedKey kNamedKeys[] = {
    {8, "Backspace"}, {9, "Tab"},       {13, "Return"},    {27, "Escape"},   {32, "Space"},
    {33, "Page Up"},  {34, "Page Down"}, {35, "End"},      {36, "Home"},     {37, "Left"},
    {38, "Up"},       {39, "Right"},    {40, "Down"},      {45, "Insert"},   {46, "Delete"},
};

// Tries named keys, function keys, letters and digits, then the character, and last the bare
// number. The order lets the code decide before the character: code 65 gives A even if the
// character is a small a.
void appendKeyName(String& out, const KeyEvent& key) {
    for (const NamedKey& named : kNamedKeys)
        if (named.code == key.virtualKey) {
            out.appendASCII(named.name);
            return;
        }
    if (key.virtualKey >= 112 && key.virtualKey <= 135) {  // F1 .. F24
        out.appendASCII("F");
        // Code 112 gives 1 and code 135 gives 24.
        out.appendIntValue(int64(key.virtualKey - 111));
        return;
    }
    if ((key.virtualKey >= 'A' && key.virtualKey <= 'Z') || (key.virtualKey >= '0' && key.virtualKey <= '9')) {
        // In these ranges the code equals the ASCII character, so it is the text itself.
        const char text[2] = {char(key.virtualKey), 0};
        out.appendASCII(text);
        return;
    }
    // Leaves out the space, the control characters below it and 0x7F, which would not be visible.
    // Code 188 with character 44 shows as a comma; without a character it becomes Key 188.
    if (key.character >= 0x21 && key.character != 0x7F) {
        const uchar text[1] = {uchar(key.character)};
        out.append(text, 1);
        return;
    }
    out.appendASCII("Key ");
    out.appendIntValue(int64(key.virtualKey));
}

//------------------------------------------------------------------------------------------
// Built-in resources
//------------------------------------------------------------------------------------------

// The program's commands with their default keys (Ctrl is kCommand, 16).
constexpr char kBuiltInMapping[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<KeyMapping>
  <Category name="Application" title="Application">
    <Command name="Options" title="Options">
      <Key code="188" character="44" modifiers="16"/>
    </Command>
    <Command name="Keyboard Shortcuts" title="Keyboard Shortcuts"/>
    <Command name="Quit" title="Quit">
      <Key code="81" modifiers="16"/>
    </Command>
  </Category>
  <Category name="Help" title="Help">
    <Command name="Contents" title="Contents">
      <Key code="112"/>
    </Command>
    <Command name="Keyboard Shortcuts" title="Keyboard Shortcuts"/>
  </Category>
</KeyMapping>
)";

// A second scheme: the same commands with the keys of other desktops.
constexpr char kAlternativeMapping[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<KeyMapping scheme="Alternative">
  <Category name="Application" title="Application">
    <Command name="Options" title="Options">
      <Key code="80" modifiers="24"/>
    </Command>
    <Command name="Keyboard Shortcuts" title="Keyboard Shortcuts">
      <Key code="75" modifiers="16"/>
    </Command>
    <Command name="Quit" title="Quit">
      <Key code="115" modifiers="32"/>
    </Command>
  </Category>
  <Category name="Help" title="Help">
    <Command name="Contents" title="Contents">
      <Key code="112"/>
    </Command>
    <Command name="Keyboard Shortcuts" title="Keyboard Shortcuts">
      <Key code="191" character="47" modifiers="16"/>
    </Command>
  </Category>
</KeyMapping>
)";

// The schemes: title -> mapping path below the resources.
constexpr char kBuiltInSchemes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<StringDictionary>
  <List>
    <Association key="Alternative" value="keymappings/alternative.keymapping"/>
  </List>
</StringDictionary>
)";

// Runs during static initialisation, so no other code has to call it. sizeof counts the closing
// zero of the literal, and the - 1 keeps it out of the XML data. The path of the second mapping
// must match the value in kBuiltInSchemes.
const bool builtInMappingsRegistered = [] {
    RegisterResource("commands.xml", kBuiltInMapping, uint32(sizeof kBuiltInMapping - 1));
    RegisterResource("keymappings/alternative.keymapping", kAlternativeMapping, uint32(sizeof kAlternativeMapping - 1));
    RegisterResource("commandschemes.xml", kBuiltInSchemes, uint32(sizeof kBuiltInSchemes - 1));
    return true;
}();

}  // namespace
}  // namespace Quorix::Gui

Quorix::IKeyMappingTable* GetKeyMappingTable() {
    return &Quorix::Gui::keyMappingTable();
}

Quorix::ICommandEditor* CreateCommandEditor() {
    // The caller owns the reference of the new editor, or gets null when the allocation fails. The
    // editor starts with an empty mapping, so assignKey finds no command until initialize or load
    // has run.
    auto* editor = new (std::nothrow) Quorix::Gui::CommandEditor;
    return editor ? static_cast<Quorix::ICommandEditor*>(editor) : nullptr;
}

// Replaces the contents of out and puts the modifiers in a fixed order before the key name: code
// 81 with modifiers 16, the built-in key of Quit, reads Ctrl+Q. The last argument is ignored.
void KeyToString(const Quorix::KeyEvent& key, Quorix::String& out, Quorix::int32) {
    using namespace Quorix;
    out.empty();
    // The flag names differ from the texts: kCommand shows as Ctrl, kOption as Alt and kControl as
    // Meta.
    if (key.modifiers & kCommand)
        out.appendASCII("Ctrl+");
    if (key.modifiers & kOption)
        out.appendASCII("Alt+");
    if (key.modifiers & kShift)
        out.appendASCII("Shift+");
    if (key.modifiers & kControl)
        out.appendASCII("Meta+");
    Gui::appendKeyName(out, key);
}

Quorix::IKeyCommandCategories* ReadKeyMapping(Quorix::IStream* stream, Quorix::String& scheme,
                                             Quorix::Error* error) {
    Quorix::AutoPtr<Quorix::Gui::KeyMapping> mapping = Quorix::Gui::readMapping(stream, error);
    if (!mapping)
        return nullptr;
    // Set only on success, so after a failure scheme keeps its old text.
    scheme = mapping->scheme;
    // detach passes the reference on to the caller, who has to release it; with get the mapping
    // would end with this function.
    return mapping.detach();
}
