// The keyboard mapping pages and the key-command listing.
#include "tessaly/options/commandoption.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/views/control/viewaccessor.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/object/url.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/system/filestream.h"
#include "quorix/textwriter.h"

namespace Tessaly {

// Provides the two keyboard pages and the file work behind them. CommandOption fills the shared
// list of mapping schemes; one page loads the chosen scheme straight into the key mapping table
// when applied, the other hands it to a command editor and saves the table to a user file after
// committing. Editor signals and menu commands reach the second page through notify and
// interpretCommand. The listing export collects its content as rendered text fragments, frames
// them as HTML or RTF, and puts the finished file in place by way of a temporary one.
DEFINE_CLASS_RECORD(CommandOption, UserOption, nullptr, (+[]() -> Object* { return new CommandOption; }), false)
DEFINE_CLASS_RECORD(CommandSchemeOption, CommandOption, nullptr,
                    (+[]() -> Object* { return new CommandSchemeOption; }), false)
DEFINE_CLASS_RECORD(CommandEditorOption, CommandOption, nullptr,
                    (+[]() -> Object* { return new CommandEditorOption; }), false)

namespace {

constexpr char kCommandsSection[] = "Commands";
// Stores the title of the applied scheme, not its index, so a saved choice still fits when the
// order of the list changes.
constexpr char kSchemeAttribute[] = "scheme";
constexpr char kCommandCategory[] = "Commands";

String commandOptionText(const char* text) {
    return LocalizedString("UserOption", text).getText();
}

String commandAscii(const char* text) {
    return String::fromASCII(text);
}

IKeyMappingTable* keyMappings() {
    return GetKeyMappingTable();
}

// Can yield null, so callers test the section before they read or write it.
Attributes* commandSettings() {
    return Settings::getUserSettings().getAttributes(commandAscii(kCommandsSection));
}

// The page titles: "General" and, for the editor, its second part.
String editorTitle() {
    String title = commandOptionText("General");
    title.appendASCII("\n");
    title.append(commandOptionText("Keyboard Shortcuts"));
    return title;
}

// A fresh string object, so that changing it in place leaves shared texts alone.
String capitalized(const String& text) {
    MutableCString utf8(text, Encoding::kUTF8);
    // A null text pointer is turned into an empty string before fromUTF8 sees it.
    String copy = String::fromUTF8(utf8.text() ? utf8.text() : "");
    if (IString* object = copy.getObject())
        object->capitalizeWords();
    return copy;
}

// Category and name are what interpretCommand later compares; the title is for display and gets
// the dots added here.
void addCommandMenuItem(IMenu& menu, const char* category, const char* name, const String& title) {
    MenuItem item;
    item.title = title;
    item.title.appendASCII("...");
    item.category = category;
    item.name = name;
    menu.addItem(item);
}

}  // namespace

AutoPtr<ICommandEditor> createCommandEditor() {
    return adopt(CreateCommandEditor());
}

//------------------------------------------------------------------------------------------
// CommandOption
//------------------------------------------------------------------------------------------

CommandOption::CommandOption(const String& name) : UserOption(name, String()) {
    localeSink.enable(true);
    language = parameters.addString("language", kLanguageTag);
    updateLanguage();
    schemes = nativeCast<ListParam>(parameters.addMenu("scheme", kSchemeTag));
    // The application's own commands.xml is added before the others and so holds index 0, the
    // entry syncSchemeParameter falls back to.
    schemes->addObject(new UrlWithTitle(Url(commandAscii("resource:///commands.xml"), IUrl::kFile), getKeyCommandApplicationTitle()), -1);
    addSchemes();
    // Set after the entries are in, because the highest valid value is the last index: the
    // built-in entry plus two scheme files give 3 entries and a maximum of 2.
    schemes->setMax(Variant(int64(schemes->countEntries() - 1)));
}

CommandOption::~CommandOption() {
    // Switched off first, so that no locale signal reaches a page that is being destroyed.
    localeSink.enable(false);
}

void CommandOption::updateLanguage() {
    String code;
    GetLocaleManager()->getLanguage(code);
    language->setValue(Variant(code), false);
}

// Reads a dictionary whose keys are titles and whose values are file names in the resource folder.
// If the list cannot be loaded, the built-in entry stays the only one.
void CommandOption::addSchemes() {
    Url location(commandAscii("resource:///commandschemes.xml"), IUrl::kFile);
    StringDictionary list;
    if (!XmlArchive::loadObjectFromFile(location, "StringDictionary", list, AllowedClasses({"Association"}), nullptr,
                                        nullptr))
        return;
    for (int32 i = 0; i < list.count(); i++) {
        Url scheme(commandAscii("resource"), String(), String(), IUrl::kFolder);
        // Turns the bare resource folder into the file's location. A name whose file does not
        // exist is passed over, so the list offers no scheme that is not there.
        scheme.descend(list.valueAt(i), IUrl::kFile);
        if (GetFileSystem()->fileExists(scheme))
            schemes->addObject(new UrlWithTitle(scheme, list.keyAt(i)), -1);
    }
}

// Hook for derived pages, called by notify when the scheme list builds its menu; the base adds
// nothing.
void CommandOption::extendSchemeMenu(IMenu*) {}

void CommandOption::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kInputLanguageChanged)) {
        updateLanguage();
        return;
    }
    if (isMessageID(message, ParamSignals::kExtendMenu) && subject) {
        // An object can expose several interface pointers, so both sides are asked for IUnknown,
        // which is the same pointer for the same object, before they are compared.
        auto unknown = queryInterfacePtr<IUnknown>(subject);
        auto scheme = queryInterfacePtr<IUnknown>(static_cast<IParameter*>(schemes));
        if (unknown && unknown == scheme) {
            // A message without an argument, or with one that is no menu, ends as a null menu,
            // which extendSchemeMenu has to accept.
            const Variant menu = message.getArgCount() > 0 ? message.getArg(0) : Variant();
            auto menuInterface = menu.isObject() ? queryInterfacePtr<IMenu>(menu.objectValue()) : AutoPtr<IMenu>();
            extendSchemeMenu(menuInterface.get());
            return;
        }
    }
    // Menu requests from other parameters end up here too, since they are not the scheme list.
    UserOption::notify(subject, message);
}

//------------------------------------------------------------------------------------------
// CommandSchemeOption
//------------------------------------------------------------------------------------------

CommandSchemeOption::CommandSchemeOption() : CommandOption(commandAscii("CommandSchemeOption")) {
    setTitle(commandOptionText("General"));
    formName = "Quorix/CommandSchemeOption";
    Attributes* section = commandSettings();
    // A missing section counts as an empty title; then no scheme is loaded here and the table
    // keeps what it has.
    const String stored = section ? section->getString(kSchemeAttribute) : String();
    if (stored.isEmpty())
        return;
    // Schemes are matched by title and the first match wins. A stored title that is no longer in
    // the list selects nothing.
    for (int32 i = 0; i < schemes->countEntries(); i++)
        if (auto* entry = dynamic_cast<UrlWithTitle*>(schemes->getEntry(i)); entry && entry->getTitle() == stored) {
            selectScheme(i);
            return;
        }
}

// Loads a scheme into the table, remembers its title in the settings and moves the list to it. The
// constructor calls it to restore the stored choice, apply to carry out a new one.
void CommandSchemeOption::selectScheme(int32 index) {
    // The scheme in effect is not loaded again, so applying an unchanged choice leaves the table
    // alone.
    if (index == appliedScheme)
        return;
    auto* entry = dynamic_cast<UrlWithTitle*>(schemes->getEntry(index));
    if (!entry)
        return;
    keyMappings()->load(*entry, 1, nullptr);
    if (Attributes* section = commandSettings())
        section->setString(kSchemeAttribute, entry->getTitle());
    schemes->setValue(Variant(int64(index)), false);
    // From here on this index is what paramChanged compares with and what opened returns the list
    // to.
    appliedScheme = index;
    modified = false;
}

// Choosing in the list only marks the page; the table changes in apply. With scheme 0 applied,
// picking 2 sets modified, and picking 0 again clears it.
bool CommandSchemeOption::paramChanged(IParameter* param) {
    if (!param || param->getTag() != kSchemeTag)
        return false;
    Variant value;
    param->getValue(value);
    modified = value.asInt() != appliedScheme;
    // Sent in both cases, so listeners also learn when the choice is back at the applied scheme.
    signal(Message("changed"));
    return true;
}

bool CommandSchemeOption::apply() {
    Variant value;
    schemes->getValue(value);
    selectScheme(value.asInt());
    UserOption::apply();
    modified = false;
    return true;
}

void CommandSchemeOption::opened() {
    UserOption::opened();
    // Drops a choice that was made but not applied, so the list shows the scheme in effect.
    schemes->setValue(Variant(int64(appliedScheme)), false);
}

//------------------------------------------------------------------------------------------
// CommandEditorOption
//------------------------------------------------------------------------------------------

CommandEditorOption::CommandEditorOption() : CommandOption(commandAscii("CommandEditorOption")) {
    setTitle(editorTitle());
    formName = "Quorix/CommandEditorOption";
    // Picking the entry already shown has to count as well, since on this page a choice asks to
    // revert to that scheme.
    schemes->setFlag(ParamFlags::kSignalAlways, true);
    Url user;
    getUserKeyMappingLocation(user);
    // This is the file saveUserKeyMapping writes. It is read once, when the page is constructed;
    // without it the table stays as it is.
    if (GetFileSystem()->fileExists(user))
        keyMappings()->load(user, 1, nullptr);
}

CommandEditorOption::~CommandEditorOption() {
    releaseEditor();
}

// Stops observing before the reference is dropped, so that an editor kept alive elsewhere cannot
// signal this page. With no editor it does nothing, which lets opened, closed and the destructor
// call it without a check.
void CommandEditorOption::releaseEditor() {
    if (!commandEditor)
        return;
    if (auto subject = queryInterfacePtr<ISubject>(commandEditor.get()))
        subject->removeObserver(asObserver());
    commandEditor = nullptr;
}

void CommandEditorOption::opened() {
    // If the page is opened twice without closed in between, the earlier editor must be let go
    // before its pointer is replaced.
    releaseEditor();
    commandEditor = createCommandEditor();
    if (commandEditor) {
        commandEditor->initialize();
        // Observing starts after initialize, so signals sent while the editor sets itself up do
        // not mark the page as modified.
        if (auto subject = queryInterfacePtr<ISubject>(commandEditor.get()))
            subject->addObserver(asObserver());
    }
    syncSchemeParameter();
    UserOption::opened();
}

void CommandEditorOption::closed() {
    releaseEditor();
}

// Makes the list show the scheme the table names. Entry 0 is set first and stays when the table
// reports no name. paramChanged also uses this to take back a choice that was not carried out.
void CommandEditorOption::syncSchemeParameter() {
    schemes->setValue(Variant(int64(0)), false);
    String current;
    keyMappings()->getCurrentSchemeName(current, 0);
    if (!current.isEmpty())
        schemes->fromString(current, false);
}

void CommandEditorOption::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "changed") && subject && commandEditor) {
        auto unknown = queryInterfacePtr<IUnknown>(subject);
        auto editor = queryInterfacePtr<IUnknown>(commandEditor.get());
        // Only the page's own editor marks it as modified; the same signal from another subject
        // goes on to CommandOption.
        if (unknown && unknown == editor) {
            modified = true;
            signal(Message("changed"));
            return;
        }
    }
    CommandOption::notify(subject, message);
}

bool CommandEditorOption::paramChanged(IParameter* param) {
    if (!param || param->getTag() != kSchemeTag)
        return false;
    Variant value;
    param->getValue(value);
    auto* entry = dynamic_cast<UrlWithTitle*>(schemes->getEntry(value.asInt()));
    AutoPtr<UrlWithTitle> chosen = share(entry);  // the import may change the list
    // An index without an entry, a missing editor, a refused question and a failed load all end
    // here, and the list is moved back from the choice the user made.
    if (!chosen || !importScheme(*chosen, chosen->getTitle()))
        syncSchemeParameter();
    // True even after a refusal, because the parameter belongs to this page and has been dealt
    // with.
    return true;
}

// Shared by the scheme list and the Import command. The scheme goes to the editor, so apply is
// still needed to commit and save it. False covers a missing editor, a refusal and a failed load
// alike.
bool CommandEditorOption::importScheme(const IUrl& url, const String& name) {
    if (!commandEditor)
        return false;
    String question;
    question.appendFormat(commandOptionText("Do you want to revert the keyboard mapping scheme to \"%(1)\"?"),
                          Variant(name));
    if (Alert::ask(question) != IAlert::kYes)
        return false;
    return commandEditor->load(url);
}

bool CommandEditorOption::apply() {
    if (commandEditor) {
        // commit has to come first: saveUserKeyMapping writes what the key mapping table holds and
        // does not ask the editor.
        commandEditor->commit();
        saveUserKeyMapping();
    }
    UserOption::apply();
    modified = false;
    return true;
}

void CommandEditorOption::extendSchemeMenu(IMenu* menu) {
    if (!menu)
        return;
    MenuItem separator;
    separator.flags = MenuItem::kSeparator;
    menu->addItem(separator);
    // The names are fixed identifiers that interpretCommand compares, so they must match there
    // letter for letter and stay untranslated; the titles alone go through translation.
    addCommandMenuItem(*menu, kCommandCategory, "Import", commandOptionText("Import"));
    addCommandMenuItem(*menu, kCommandCategory, "Export", commandOptionText("Export"));
    addCommandMenuItem(*menu, kCommandCategory, "Export Text", commandOptionText("Export as Text"));
}

bool CommandEditorOption::interpretCommand(const CommandMsg& message) {
    if (message.category != CString(kCommandCategory))
        return CommandOption::interpretCommand(message);
    const bool import = message.name == CString("Import");
    if (import || message.name == CString("Export")) {
        // A check-only message asks whether the command is available. It gets true as its answer,
        // and no dialog opens.
        if (!message.isCheckOnly())
            importOrExport(import);
        return true;
    }
    if (message.name == CString("Export Text")) {
        if (!message.isCheckOnly())
            exportText();
        return true;
    }
    return CommandOption::interpretCommand(message);
}

void CommandEditorOption::importOrExport(bool import) {
    AutoPtr<IFileSelector> selector = createFileSelector();
    if (!selector)
        return;
    selector->addFilter(keyMappings()->getKeyMappingFileType());
    // Export proposes a file name; import leaves it out because the user picks an existing file.
    if (!import)
        selector->setFileName(getKeyCommandApplicationTitle());
    if (!selector->run(import ? IFileSelector::kOpenFile : IFileSelector::kSaveFile, String(), nullptr, 0))
        return;
    IUrl* path = selector->getPath(0);
    if (!path)
        return;
    if (import) {
        String name;
        path->getName(name, false);
        // The file name serves as the scheme title in the question, with its words capitalized:
        // "my keys" is asked about as "My Keys".
        importScheme(*path, capitalized(name));
    } else if (commandEditor) {
        commandEditor->save(*path);
    }
}

void CommandEditorOption::exportText() {
    AutoPtr<IFileSelector> selector = createFileSelector();
    if (!selector)
        return;
    selector->addFilter(*GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kHtmlType));
    selector->setFileName(getKeyCommandListingTitle());
    if (!selector->run(IFileSelector::kSaveFile, String(), nullptr, 0))
        return;
    IUrl* path = selector->getPath(0);
    if (!path)
        return;
    // Without an editor the categories are null, and the listing then holds its title heading
    // alone.
    AutoPtr<IKeyCommandCategories> categories =
        commandEditor ? adopt(commandEditor->getCategories()) : AutoPtr<IKeyCommandCategories>();
    // The shell opens the file only after it has been written completely and put in place.
    if (exportKeyCommandListing(*path, categories.get()))
        GetSystemShell()->openLocation(*path);
}

IUnknown* CommandEditorOption::getObject(const CString& name, const UID& iid) {
    if (name == CString("CommandEditor")) {
        auto view = queryInterfacePtr<ICommandEditorView>(commandEditor.get());
        return view.get();  // kept by the editor
    }
    return CommandOption::getObject(name, iid);
}

//------------------------------------------------------------------------------------------
// Free functions
//------------------------------------------------------------------------------------------

String getKeyCommandApplicationTitle() {
    RuntimeEnvironment& runtime = RuntimeEnvironment::instance();
    // An empty title falls back to the runtime's name.
    return runtime.getTitle().isEmpty() ? runtime.getName() : runtime.getTitle();
}

// Serves as the suggested file name and as the document heading. An application titled "Demo"
// gives "Demo Keyboard Shortcuts" where the text is not translated.
String getKeyCommandListingTitle() {
    String title = getKeyCommandApplicationTitle();
    title.appendASCII(" ");
    title.append(commandOptionText("Keyboard Shortcuts"));
    return title;
}

// Both the constructor of CommandEditorOption and saveUserKeyMapping take the path from here, so
// loading and saving meet in the same file. An extension "abc" would give "user.abc".
void getUserKeyMappingLocation(Url& url) {
    GetSystem()->getLocation(url, ISystem::kAppsLocation);
    String name = commandAscii("user.");
    name.append(keyMappings()->getKeyMappingFileType().extension);
    url.descend(name, IUrl::kFile);
}

bool saveUserKeyMapping() {
    Url user;
    getUserKeyMappingLocation(user);
    Url folder(user);
    // The folder may not exist yet on a first save, so the file's parent is created before the
    // table is written.
    if (folder.ascend())
        GetFileSystem()->createFolder(folder);
    return keyMappings()->save(user);
}

const String& getKeyCommandListingStyle() {
    // Built on first use and kept for the rest of the run, which is what makes returning a
    // reference valid; getRtfFileType relies on the same rule.
    static const String style = String::fromASCII(
        "body { color: #313131; font: 8pt \"Lucida Grande\", Lucida, Verdana, sans-serif; }"
        "td { font: 8pt \"Lucida Grande\", Lucida, Verdana, sans-serif; width: 200px; vertical-align: top; "
        "border-bottom: 1px solid #e9ebeb; }"
        "h2 { font: bold 10pt \"Lucida Grande\", Lucida, Verdana, sans-serif; margin-bottom: 4; }");
    return style;
}

const FileType& getRtfFileType() {
    static const FileType type("Rich Text Document", "rtf", "application/rtf");
    return type;
}

// Without a builder, or when rendering fails, the collected text stays as it was: the one element
// is left out and the rest of the document goes on.
void appendElement(MarkupOutput& out, const MarkupNode& element) {
    if (!out.builder)
        return;
    String fragment;
    if (out.builder->render(fragment, element) == kResultOk)
        out.text.append(fragment);
}

bool exportKeyCommandListing(const IUrl& url, IUnknown* categories, Error* error) {
    KeyCommandListing listing;
    return writeMarkupDocument(url, getKeyCommandListingTitle(), Variant(categories), listing, error);
}

namespace {

MarkupNode markupText(const String& text, bool escape = true) {
    MarkupNode node;
    node.type = MarkupNodeType::kText;
    node.text = text;
    node.escape = escape;
    return node;
}

MarkupNode markupHeading(const String& text, int32 level) {
    MarkupNode node;
    node.type = MarkupNodeType::kHeading;
    node.text = text;
    node.value = Variant(int64(level));
    return node;
}

// The result is false in every case, so that callers can report and leave in one statement. The
// error record is optional.
bool failMarkup(Error* error, Error::Code code, const char* message, const IUrl& url) {
    if (error) {
        error->code = code;
        error->message = commandAscii(message);
        url.getUrl(error->file, false);
    }
    return false;
}

// The document through the writer into stream: the HTML frame or the RTF frame.
bool writeMarkupStream(IStream& stream, bool html, const String& title, const Variant& data,
                       MarkupDocumentContent& content) {
    MarkupOutput out;
    if (html) {
        auto created = adopt(CreateTextWriter(ClassID::HtmlWriter));
        auto writer = queryInterfacePtr<IHtmlWriter>(created.get());
        if (!writer)
            return false;
        writer->setIndentation(false);
        if (writer->beginDocument(&stream, Encoding::kUTF8) != kResultOk)
            return false;
        writer->setStyle(getKeyCommandListingStyle());
        writer->startElement(commandAscii("html"), nullptr);
        writer->writeHead(title);
        writer->startElement(commandAscii("body"), nullptr);
        // The content is rendered to text through this builder and gathered in out.text; the
        // writer puts it into the open body element afterwards.
        out.builder = adopt(writer->getRenderer());
        content.write(out, title, data);
        // The text is already markup, so escaping is off; otherwise the tags would appear as plain
        // text.
        writer->writeText(out.text, false);
        writer->endElement(commandAscii("body"));
        writer->endElement(commandAscii("html"));
        return writer->endDocument() == kResultOk;
    }
    // RTF gets no head, style or body elements here; rendering and writing the content follow the
    // same steps as for HTML.
    auto created = adopt(CreateTextWriter(ClassID::RtfWriter));
    auto writer = queryInterfacePtr<IRtfWriter>(created.get());
    if (!writer || writer->beginDocument(&stream, 0) != kResultOk)
        return false;
    out.builder = adopt(writer->getRenderer());
    content.write(out, title, data);
    writer->writeText(out.text, false);
    return writer->endDocument() == kResultOk;
}

}  // namespace

bool writeMarkupDocument(const IUrl& url, const String& title, const Variant& data, MarkupDocumentContent& content,
                         Error* error) {
    // Clears what an earlier call left, so a record used twice tells about the latest call only.
    if (error)
        *error = Error();
    String extension;
    url.getExtension(extension);
    const FileType* htmlType = GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kHtmlType);
    // Case is ignored, so a file name ending in "HTML" is accepted as well as one ending in
    // "html".
    const bool html = htmlType && extension.compare(htmlType->extension, StringFlags::kIgnoreCase) == 0;
    const bool rtf = extension.compare(getRtfFileType().extension, StringFlags::kIgnoreCase) == 0;
    // The type first: a file of another type is never touched.
    if (!html && !rtf)
        return failMarkup(error, Error::kCannotWrite, "The listing is written as HTML or RTF only", url);
    IFileSystem* files = GetFileSystem();
    // Everything is written beside the target, under its name plus ".part", so a failure before
    // the replacement leaves an existing listing as it was.
    Url temporary(url);
    String name;
    url.getName(name, true);
    name.appendASCII(".part");
    temporary.setName(name, IUrl::kFile);
    auto stream = adopt(files->openStream(temporary, FileMode::kCreate, 0));
    if (!stream)
        return failMarkup(error, Error::kCannotOpen, "The listing file cannot be made", url);
    bool written = writeMarkupStream(*stream, html, title, data, content);
    bool synchronized = false;
    if (written) {
        auto file = queryInterfacePtr<IFileStream>(stream.get());
        // Flushing to disk before the replacement keeps a crash from leaving a half-written file
        // under the final name. A stream without IFileStream counts as not synchronized.
        synchronized = file && file->synchronize();
    }
    // Has to happen before the file is replaced or removed, since some platforms refuse both while
    // it is open.
    stream = nullptr;  // closes the file
    if (synchronized && files->replaceFile(url, temporary, 0))
        return true;
    files->removeFile(temporary, 0);
    // The first stage that failed names the error: after a failed write synchronized is false too,
    // yet the code is kCannotWrite.
    return failMarkup(error,
                      !written        ? Error::kCannotWrite
                      : !synchronized ? Error::kCannotSynchronize
                                      : Error::kCannotReplace,
                      !written ? "The listing cannot be written" : "The listing cannot replace the old file", url);
}

// Writes the title, then for each category a heading and a two-column table with the command name
// on the left and its keys on the right.
void KeyCommandListing::write(MarkupOutput& out, const String& title, const Variant& data) {
    appendElement(out, markupHeading(title, 1));
    auto categories = data.isObject() ? queryInterfacePtr<IKeyCommandCategories>(data.objectValue())
                                      : AutoPtr<IKeyCommandCategories>();
    if (!categories || !out.builder)
        return;
    const int32 categoryCount = categories->countCategories();
    for (int32 c = 0; c < categoryCount; c++) {
        IKeyCommandCategory* category = categories->getCategory(c);
        if (!category)
            continue;
        String categoryTitle;
        category->getTitle(categoryTitle);
        appendElement(out, markupHeading(categoryTitle, 2));
        auto table = adopt(out.builder->createTable());
        // Without a table the category keeps its heading, and the listing goes on with the next
        // one.
        if (!table)
            continue;
        const int32 commandCount = category->countCommands();
        table->setSize(commandCount, 2);
        // Counts only commands that exist, so a null command makes no gap: with the second of
        // three missing, rows 0 and 1 are filled.
        int32 row = 0;
        for (int32 i = 0; i < commandCount; i++) {
            IKeyCommand* command = category->getCommand(i);
            if (!command)
                continue;
            CommandDescriptor description;
            command->getDescription(description);
            IMarkupTableRow* tableRow = table->getRow(row++);
            tableRow->getCell(0)->setText(markupText(description.displayName));
            // Collects the keys of one cell apart from the document text while sharing its
            // builder; written to out, they would land before the table.
            MarkupOutput keys{String(), share(out.builder.get())};
            const int32 keyCount = command->countKeys();
            bool first = true;
            for (int32 k = 0; k < keyCount; k++) {
                IKeyBinding* binding = command->getKey(k);
                if (!binding)
                    continue;
                // Breaks go between keys, and first decides rather than k: if key 0 is null, key 1
                // still starts without a break.
                if (!first) {
                    MarkupNode lineBreak;
                    lineBreak.type = MarkupNodeType::kLineBreak;
                    appendElement(keys, lineBreak);
                }
                first = false;
                KeyEvent key;
                binding->getKeyEvent(key);
                String keyText;
                keyToString(key, keyText, 1);
                appendElement(keys, markupText(keyText));
            }
            // Escaping is off because the key texts were already escaped when each was rendered,
            // and the line breaks between them must stay markup.
            tableRow->getCell(1)->setText(markupText(keys.text, false));
        }
        // Rendered only after the rows are filled, since appendElement turns the table into text
        // at once.
        MarkupNode tableNode;
        tableNode.type = MarkupNodeType::kTable;
        tableNode.value = Variant(static_cast<IUnknown*>(table.get()));
        appendElement(out, tableNode);
    }
}

}  // namespace Tessaly
