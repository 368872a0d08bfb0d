// The option pages of the keyboard mapping: CommandOption offers the mapping schemes
// ("scheme", tag 100) and the keyboard input language ("language", tag 101);
// CommandSchemeOption applies one of the predefined schemes; CommandEditorOption edits single
// keys in the GUI library's command editor, imports and exports mapping files and writes the
// list of all key commands as an HTML or RTF document. Beside them the functions that the
// application's "Keyboard Shortcuts" commands use.
#pragma once

#include "tessaly/options/useroption.h"
#include "quorix/error.h"
#include "quorix/gui/keymapping.h"
#include "quorix/markup.h"
#include "quorix/object/signals.h"

namespace Quorix {
class ListParam;
class Url;
struct IMenu;
}  // namespace Quorix

namespace Tessaly {

class CommandOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(CommandOption, UserOption)

    static constexpr int32 kSchemeTag = 100;
    static constexpr int32 kLanguageTag = 101;

    explicit CommandOption(const String& name = String());
    CommandOption(const CommandOption&) = delete;
    ~CommandOption() override;

    ListParam& getSchemeList() const { return *schemes; }

    // "InputLanguageChanged" and the scheme list's "extendMenu"; the rest as UserOption.
    void notify(ISubject* subject, const IMessage& message) override;
    // Adds the page's own entries to the drop-down menu of the scheme list; none here.
    virtual void extendSchemeMenu(IMenu* menu);

protected:
    ListParam* schemes = nullptr;  // in the parameters
    IParameter* language = nullptr;

private:
    SignalSink localeSink{"Quorix.Locales", static_cast<IObserver*>(this)};

    void updateLanguage();
    void addSchemes();
};

class CommandSchemeOption : public CommandOption {
public:
    DECLARE_CLASS_ABSTRACT(CommandSchemeOption, CommandOption)

    CommandSchemeOption();

    int32 getAppliedScheme() const { return appliedScheme; }
    // Loads the scheme of the entry into the command table and remembers its title; nothing
    // for the applied entry or an index without a titled location.
    void selectScheme(int32 index);

    bool apply() override;
    void opened() override;
    bool paramChanged(IParameter* param) override;

private:
    int32 appliedScheme = 0;
};

class CommandEditorOption : public CommandOption {
public:
    DECLARE_CLASS_ABSTRACT(CommandEditorOption, CommandOption)

    CommandEditorOption();
    ~CommandEditorOption() override;

    ICommandEditor* getCommandEditor() const { return commandEditor.get(); }

    // The scheme list shows the command table's current scheme (the first entry without one).
    void syncSchemeParameter();
    // Asks whether to revert to the scheme name, then loads url into the editor.
    bool importScheme(const IUrl& url, const String& name);

    bool apply() override;
    void opened() override;
    void closed() override;
    void notify(ISubject* subject, const IMessage& message) override;
    bool paramChanged(IParameter* param) override;
    bool interpretCommand(const CommandMsg& message) override;
    IUnknown* getObject(const CString& name, const UID& iid) override;
    void extendSchemeMenu(IMenu* menu) override;

private:
    AutoPtr<ICommandEditor> commandEditor;

    void releaseEditor();
    void importOrExport(bool import);
    void exportText();
};

//------------------------------------------------------------------------------------------
// Key-command listing
//------------------------------------------------------------------------------------------

// The markup collected for one document: fragments rendered by the writer's renderer.
struct MarkupOutput {
    String text;
    AutoPtr<IMarkupRenderer> builder;
};

// Renders the element and appends the fragment to out's text.
void appendElement(MarkupOutput& out, const MarkupNode& element);

// What a markup document holds besides its frame.
class MarkupDocumentContent {
public:
    virtual void write(MarkupOutput& out, const String& title, const Variant& data) = 0;

protected:
    ~MarkupDocumentContent() = default;
};

// The title as heading, then per category of data (an object answering
// IKeyCommandCategories) its title and a table of command names and keys.
class KeyCommandListing : public MarkupDocumentContent {
public:
    void write(MarkupOutput& out, const String& title, const Variant& data) override;
};

// The style sheet of the HTML listing.
const String& getKeyCommandListingStyle();
// The file type of RTF documents.
const FileType& getRtfFileType();

// Writes an HTML or RTF document (chosen by url's extension) holding content. The type is
// checked before anything is written: another type writes nothing. The document goes to a
// temporary file beside url that replaces it once complete, so a failure leaves an existing
// file as it was. False with the reason in error (may be null) when nothing was written.
bool writeMarkupDocument(const IUrl& url, const String& title, const Variant& data, MarkupDocumentContent& content,
                         Error* error = nullptr);

// The application's title, else its name.
String getKeyCommandApplicationTitle();
// The application title, a blank and "Keyboard Shortcuts".
String getKeyCommandListingTitle();
// The listing of the categories (an IKeyCommandCategories) into url.
bool exportKeyCommandListing(const IUrl& url, IUnknown* categories, Error* error = nullptr);

// A new command editor of the GUI library, or null.
AutoPtr<ICommandEditor> createCommandEditor();

// "user" and the mapping extension in the application-support folder.
void getUserKeyMappingLocation(Url& url);
bool saveUserKeyMapping();

}  // namespace Tessaly
