// The folder and file dialogs on GTK 4's native file chooser (see gtkchoosers.h).
#include "gtkchoosers.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quorix/gui/fileselector.h"
#include "quorix/object/url.h"
#include "quorix/storage/asyncoperation.h"

// The native chooser is what GTK 4.8 offers; later versions, which have GtkFileDialog in its
// place, still make it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace Quorix {

namespace {

// GMainLoop is no GObject and has its own unref. Overload resolution picks the exact type for it,
// while GFile and GtkFileChooserNative pointers convert to gpointer and take the first operator.
struct GtkUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct GFree {
    void operator()(char* text) const { g_free(text); }
};

// The returned string is a copy, made before the temporary MutableCString and its buffer go.
std::string utf8Of(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// What a chooser is shown with.
struct ChooserRequest {
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title;
    std::string startFolder;  // empty: GTK's choice
    std::string fileName;     // proposed by a save chooser
    std::vector<FileType> filters;
};

// One showing of the chooser: answered once with the chosen path (empty: none), then the
// nested loop of a modal run ends, or the run of an asynchronous one goes.
struct ChooserRun {
    // GTK does not keep a native dialog alive while it shows, so this reference has to last until
    // the answer.
    std::unique_ptr<GtkFileChooserNative, GtkUnref> native;
    std::function<void(const std::string& path)> answered;
    std::unique_ptr<GMainLoop, GtkUnref> loop;  // modal only
    // Lets runChooserModal skip its loop when the answer came before the loop began to run.
    bool done = false;
};

// The path stays empty when the user cancels or closes the dialog, and also when the chosen file
// has no local path, for which g_file_get_path returns null.
void chooserResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* run = static_cast<ChooserRun*>(data);
    std::string path;
    if (response == GTK_RESPONSE_ACCEPT)
        if (std::unique_ptr<GFile, GtkUnref> file{gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))})
            if (std::unique_ptr<char, GFree> text{g_file_get_path(file.get())})
                path = text.get();
    run->done = true;
    if (run->answered)
        run->answered(path);
    // A loop marks a modal run, which runChooserModal still owns; deleting it here would free it
    // twice. Without a loop the run was released by runAsync and nobody else deletes it.
    if (run->loop) {
        g_main_loop_quit(run->loop.get());
        return;
    }
    std::unique_ptr<ChooserRun> finished(run);  // the asynchronous run ends with its answer
}

// Builds the chooser without showing it, so that callers can set the loop or the callback first.
// The signal holds the bare run pointer, which stays the same when the unique_ptr is moved.
std::unique_ptr<ChooserRun> makeRun(GtkWindow* parent, const ChooserRequest& request) {
    auto run = std::make_unique<ChooserRun>();
    // The underscore marks the mnemonic letter of the button.
    const char* accept = request.action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open";
    run->native.reset(gtk_file_chooser_native_new(request.title.c_str(), parent, request.action, accept, "_Cancel"));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(run->native.get());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->native.get()), TRUE);
    if (!request.startFolder.empty()) {
        std::unique_ptr<GFile, GtkUnref> folder{g_file_new_for_path(request.startFolder.c_str())};
        // A failure goes unreported through the null error pointer, and the chooser is shown all
        // the same.
        gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
    }
    // GTK accepts a proposed name only for the save action.
    if (request.action == GTK_FILE_CHOOSER_ACTION_SAVE && !request.fileName.empty())
        gtk_file_chooser_set_current_name(chooser, request.fileName.c_str());
    for (const FileType& type : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();  // the chooser takes it over
        const std::string extension = utf8Of(type.extension);
        // A type without a description is listed by its extension.
        gtk_file_filter_set_name(filter, utf8Of(type.description.isEmpty() ? type.extension : type.description).c_str());
        // The suffix is matched regardless of case, so "wav" also shows "TAKE.WAV". With a MIME
        // type added too, a file that fits either rule is shown.
        if (!extension.empty())
            gtk_file_filter_add_suffix(filter, extension.c_str());
        if (!type.mimeType.isEmpty())
            gtk_file_filter_add_mime_type(filter, utf8Of(type.mimeType).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        // Drops the reference from gtk_file_filter_new; the chooser has its own by now.
        g_object_unref(filter);
    }
    g_signal_connect(run->native.get(), "response", G_CALLBACK(chooserResponse), run.get());
    return run;
}

// Shows the chooser and waits for its answer in a nested main loop; the chosen path or empty.
std::string runChooserModal(GtkWindow* parent, const ChooserRequest& request) {
    // Declared before the run, whose callback writes to it by reference, so it also outlives the
    // run.
    std::string chosen;
    std::unique_ptr<ChooserRun> run = makeRun(parent, request);
    run->loop.reset(g_main_loop_new(nullptr, FALSE));
    run->answered = [&chosen](const std::string& path) { chosen = path; };
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->native.get()));
    // The loop runs on the default main context, so timers, idle callbacks and input of the whole
    // program go on meanwhile. Callers must expect their state to have changed when this returns.
    if (!run->done)
        g_main_loop_run(run->loop.get());
    return chosen;
}

// Empty for a URL without a POSIX path, which makeRun takes as no start folder.
std::string posixPathOf(const Url& url) {
    std::string path;
    return getPosixPath(url, path) ? path : std::string();
}

class FolderChooser : public Unknown, public IFolderSelector {
public:
    explicit FolderChooser(GtkWindow* parent) : parent(parent) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void setFolder(const IUrl& folder) override { start->assign(folder); }
    // Never null: before the first choice it is an empty Url. The chooser keeps ownership, and the
    // next choice rewrites the same object.
    IUrl* getFolder() override { return chosen.get(); }

    bool run(const String& title, IUnknown*, int32) override {
        return take(runChooserModal(parent, request(title)));
    }

    // Returns while the dialog is still open. A cancelled dialog also ends in kCompleted, with the
    // result 0; a taken folder gives 1.
    IAsyncOperation* runAsync(const String& title, IUnknown*) override {
        auto operation = adopt(new AsyncOperation);
        operation->setState(IAsyncOperation::kStarted);
        std::unique_ptr<ChooserRun> run = makeRun(parent, request(title));
        // The callback holds the chooser and the operation, so both live until the answer even if
        // the caller drops them. Deleting the run frees the callback and these references.
        AutoPtr<FolderChooser> self = share(this);
        run->answered = [self, operation](const std::string& path) {
            // The folder and the result are stored before the state changes, so whoever reacts to
            // kCompleted can already read both.
            const bool taken = self->take(path);
            operation->setResult(Variant(int64(taken ? 1 : 0)));
            operation->setState(IAsyncOperation::kCompleted);
        };
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->native.get()));
        run.release();  // until the chooser answers (chooserResponse)
        // Detached from its AutoPtr, so the caller owns this reference and has to release it.
        return share(operation->asAsyncOperation()).detach();
    }

private:
    // Not held by a reference; it may be null, and the dialog then has no window to be transient
    // for.
    GtkWindow* parent;
    AutoPtr<Url> start = adopt(new Url);
    AutoPtr<Url> chosen = adopt(new Url);

    ChooserRequest request(const String& title) const {
        ChooserRequest made;
        made.action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        made.title = title.isEmpty() ? std::string("Choose a Folder") : utf8Of(title);
        made.startFolder = posixPathOf(*start);
        return made;
    }
    // An empty path, as from a cancelled dialog, leaves the folder chosen before untouched.
    bool take(const std::string& path) {
        if (path.empty())
            return false;
        return chosen->fromPosixPath(path.c_str(), IUrl::kFolder);
    }
};

tresult FolderChooser::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFolderSelector)
    return Unknown::queryInterface(iid, object);
}

class FileChooser : public Unknown, public IFileSelector {
public:
    explicit FileChooser(GtkWindow* parent) : parent(parent) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void addFilter(const FileType& type) override { filters.push_back(type); }
    void setFileName(const String& name) override { fileName = utf8Of(name); }
    // The path is taken at once, so the caller's URL is not needed later. A URL without a POSIX
    // path clears an earlier start folder.
    void setFolder(const IUrl& folder) override {
        std::string path;
        startFolder = getPosixPath(folder, path) ? path : std::string();
    }

    // The stored filters, name and folder are copied into a fresh request, so they serve a further
    // run as well. Modes other than open and save are refused before any dialog appears.
    bool run(int32 mode, const String& title, IUnknown*, int32) override {
        if (mode != kOpenFile && mode != kSaveFile)
            return false;
        ChooserRequest made;
        made.action = mode == kSaveFile ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
        made.title = !title.isEmpty() ? utf8Of(title) : mode == kSaveFile ? "Save File" : "Open File";
        made.fileName = fileName;
        made.startFolder = startFolder;
        made.filters = filters;
        const std::string path = runChooserModal(parent, made);
        if (path.empty())
            return false;
        // A new Url is filled first and replaces the old one only on success, so a cancelled or
        // failed run keeps the earlier choice.
        auto file = adopt(new Url);
        if (!file->fromPosixPath(path.c_str(), IUrl::kFile))
            return false;
        chosen = file;
        return true;
    }
    // One file at most is chosen, so other indices give null, as does index 0 before the first
    // choice.
    IUrl* getPath(int32 index) override { return index == 0 ? chosen.get() : nullptr; }

private:
    GtkWindow* parent;
    std::vector<FileType> filters;
    std::string fileName;
    std::string startFolder;
    AutoPtr<Url> chosen;
};

tresult FileChooser::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileSelector)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

class GtkChoosers::Factory : public Unknown, public IObjectFactory {
public:
    explicit Factory(std::function<GtkWindow*()> parent) : parent(std::move(parent)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // Asked at each creation instead of once, so a dialog belongs to the window that is
        // current then.
        GtkWindow* window = parent ? parent() : nullptr;
        // The adopted reference ends with this statement. What keeps the chooser alive is the one
        // queryInterface gives the caller; if the interface is refused, the chooser is deleted
        // here.
        if (classID == kFolderSelectorClass)
            return adopt(new FolderChooser(window))->queryInterface(iid, object);
        if (classID == kFileSelectorClass)
            return adopt(new FileChooser(window))->queryInterface(iid, object);
        return kClassNotRegistered;
    }

private:
    std::function<GtkWindow*()> parent;
};

tresult GtkChoosers::Factory::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    return Unknown::queryInterface(iid, object);
}

GtkChoosers::GtkChoosers(std::function<GtkWindow*()> parent) : factory(adopt(new Factory(std::move(parent)))) {
    GetPlugInManager()->registerFactory(factory->unknown());
}

// Unregistered while the member still holds the factory. Choosers made earlier do not refer to it
// and can live on.
GtkChoosers::~GtkChoosers() {
    GetPlugInManager()->unregisterFactory(factory->unknown());
}

}  // namespace Quorix

G_GNUC_END_IGNORE_DEPRECATIONS
