// Alerts, the headless window manager, the system shell, the desktop, help and the command
// descriptions.
#include "quorix/gui/appservices.h"
#include "quorix/autoptr.h"
#include "quorix/istring.h"
#include "quorix/system/process.h"
#include "quorix/system/service.h"

#include "alertlist.h"
#include "operationbase.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

namespace Quorix::Gui {
namespace {

// The bytes are copied into the returned std::string because the converted buffer ends with this
// function.
std::string toUTF8(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    return converted.text();
}

//------------------------------------------------------------------------------------------
// Alerts
//------------------------------------------------------------------------------------------

// The answer of a question asked on the terminal: "no" without one (a service, CI, a pipe).
int32 askOnTerminal(const String& question) {
    // Both ends must be a terminal: the prompt goes to stderr and the reply comes from stdin.
    // Without this check a piped stdin would be read as if it were the user's reply.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
        return IAlertService::kNo;
    std::fprintf(stderr, "%s [y/N] ", toUTF8(question).c_str());
    std::fflush(stderr);
    char line[64];
    // End of input or a read error counts as "no", so the caller still gets an answer.
    if (!std::fgets(line, sizeof line, stdin))
        return IAlertService::kNo;
    // Only the first character decides: "yes" and "Y" give kYes, while an empty line, whose first
    // character is the newline, gives kNo.
    return line[0] == 'y' || line[0] == 'Y' ? IAlertService::kYes : IAlertService::kNo;
}

// A question answered later: the answer is delivered from the event loop as a message posted
// to the operation itself, which the message keeps alive until then.
class QuestionOperation : public OperationBase, public IObserver {
public:
    // answer: the answer to give, or kAskLater to ask for it on the terminal when delivered.
    static constexpr int32 kAskLater = -1;
    // The operation keeps its own copy of the question, as the terminal may be asked long after
    // askAsync has returned.
    QuestionOperation(const String& question, int32 answer) : question(question), answer(answer) {}

    QUORIX_UNKNOWN_FORWARD(OperationBase)

    // Posts the answer's delivery; false when memory runs out.
    bool post();

    // IObserver: the posted delivery.
    void notify(ISubject*, const IMessage&) override {
        // An operation that has left kStarted before the delivery arrives is neither asked on the
        // terminal nor finished a second time.
        if (getState() != kStarted)
            return;
        const int32 given = answer == kAskLater ? askOnTerminal(question) : answer;
        // The result is set before the state changes, so whoever sees kCompleted finds the answer
        // in place.
        setResult(Variant(int64(given)));
        finish(kCompleted);
    }

private:
    String question;
    int32 answer;
};

tresult QuestionOperation::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObserver)
    return OperationBase::queryInterface(iid, object);
}

// The posted delivery of an answer; it holds the operation until it is delivered or dropped.
class AnswerMessage : public Unknown, public IMessage {
public:
    // share takes a counted reference, which keeps the operation alive even if the caller of
    // askAsync releases its own first. The operation holds no pointer back to the message, so the
    // two form no cycle.
    explicit AnswerMessage(QuestionOperation* operation) : operation(share(operation)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override { return empty; }

private:
    AutoPtr<QuestionOperation> operation;
    CString id{"answer"};
    Variant empty;
};

tresult AnswerMessage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMessage)
    return Unknown::queryInterface(iid, object);
}

bool QuestionOperation::post() {
    // The operation is both the receiver of the message and, through the message's member, what
    // the message keeps alive.
    auto* message = new (std::nothrow) AnswerMessage(this);
    if (!message)
        return false;
    GetSignalHandler()->postMessage(this, message, 0);  // takes the message's reference
    return true;
}

// Every alert and question is recorded in shown before anything else happens, and the record grows
// until reset. Questions take their answer from the queue first, and from the terminal only when
// the queue is empty. So queued answers let a program run without a user, and getShown lets it
// look up afterwards what would have been displayed.
class AlertService : public System::StaticService<IAlertService> {
public:
    void setTitle(const String& text) override { title = text; }
    void getTitle(String& text) override { text = title; }

    void showAlert(const String& text, int32 type) override {
        record(text, type);
        // One line: through the logger's reporters, or straight to the console without them.
        const LogRecord line(text, type == kError     ? LogRecord::kError
                                   : type == kWarning ? LogRecord::kWarning
                                                      : LogRecord::kInformation);
        ILogger* logger = GetLogger();
        (logger->countReporters() > 0 ? logger : GetConsole())->report(line);
    }

    int32 ask(const String& question) override {
        record(question, kQuestion);
        // This start value is not used as an answer here: it is either overwritten from the queue
        // or left behind for the terminal.
        int32 answer = QuestionOperation::kAskLater;
        if (takeQueuedAnswer(answer))
            return answer;
        return askOnTerminal(question);
    }

    // The queued answer is taken now, not at delivery, so answers go to questions in the order
    // these were asked, even if a later ask() returns before this operation is delivered. The
    // caller receives the operation with a reference of its own, or null when memory runs out.
    IAsyncOperation* askAsync(const String& question) override {
        record(question, kQuestion);
        int32 answer = QuestionOperation::kAskLater;
        // The return value isn't needed: with an empty queue the answer stays kAskLater, which
        // makes the delivery ask on the terminal.
        takeQueuedAnswer(answer);
        auto operation = adopt(new (std::nothrow) QuestionOperation(question, answer));
        // On failure the smart pointer releases the operation when the function returns.
        if (!operation || !operation->post())
            return nullptr;
        return operation.detach();
    }

    IAlert* getCurrentAlert() override { return currentShownAlert(); }

    // Answers are used up in the order they were queued. After kYes and then kNo, the first
    // question gets kYes, the second kNo, and a third goes to the terminal.
    void queueAnswer(int32 answer) override { answers.push_back(answer); }
    int32 countShown() override { return int32(shown.size()); }

    bool getShown(String& text, int32& type, int32 index) override {
        // Out of range leaves text and type untouched.
        if (index < 0 || index >= countShown())
            return false;
        text = shown[size_t(index)].text;
        type = shown[size_t(index)].type;
        return true;
    }

    // Operations already posted are not affected, since each carries its own answer.
    void reset() override {
        title = String();
        answers.clear();
        shown.clear();
    }

private:
    // Marks questions in the same list as the alerts, where getShown returns it as the type.
    static constexpr int32 kQuestion = 3;
    struct Shown {
        String text;
        int32 type;
    };
    String title;
    std::deque<int32> answers;
    std::vector<Shown> shown;

    void record(const String& text, int32 type) { shown.push_back(Shown{text, type}); }

    // Leaves the answer untouched when the queue is empty; askAsync relies on that.
    bool takeQueuedAnswer(int32& answer) {
        if (answers.empty())
            return false;
        answer = answers.front();
        answers.pop_front();
        return true;
    }
};

//------------------------------------------------------------------------------------------
// Window manager
//------------------------------------------------------------------------------------------

class WindowManager : public System::StaticService<IWindowManager> {
public:
    bool openWindow(const CString& name, bool visible) override {
        if (name.isEmpty())
            return false;
        // Opening a window that is already listed only changes its visibility and still succeeds;
        // the count stays the same.
        if (Window* window = find(name)) {
            window->visible = visible;
            return true;
        }
        windows.push_back(Window{name, visible});
        return true;
    }

    bool closeWindow(const CString& name) override {
        for (auto entry = windows.begin(); entry != windows.end(); ++entry)
            if (entry->name == name) {
                // The erase invalidates the iterator, so the loop has to be left at once.
                windows.erase(entry);
                return true;
            }
        return false;
    }

    bool isWindowOpen(const CString& name) override { return find(name) != nullptr; }

    bool isWindowVisible(const CString& name) override {
        Window* window = find(name);
        return window && window->visible;
    }

    int32 countOpenWindows() override { return int32(windows.size()); }

    bool openWorkspace(bool visible) override {
        // Unlike openWindow, a second call fails and leaves the visibility of the open workspace
        // as it is.
        if (isWindowOpen(kWorkspace))
            return false;
        return openWindow(kWorkspace, visible);
    }

    bool isWorkspaceOpen() override { return isWindowOpen(kWorkspace); }
    void storeWindowState() override {}
    void restoreWindowState() override {}
    void closeAll() override { windows.clear(); }

private:
    static constexpr const char* kWorkspace = "Workspace";
    struct Window {
        MutableCString name;
        bool visible;
    };
    std::vector<Window> windows;

    // The pointer goes into the vector and holds only until the next window is added or removed,
    // so callers use it at once and don't store it.
    Window* find(const CString& name) {
        for (Window& window : windows)
            if (window.name == name)
                return &window;
        return nullptr;
    }
};

//------------------------------------------------------------------------------------------
// System shell, desktop, help
//------------------------------------------------------------------------------------------

class SystemShell : public System::StaticService<ISystemShell> {
public:
    tresult openLocation(const IUrl& location) override {
        if (location.isEmpty())
            return kInvalidArgument;
        String text;
        // A local file is passed as a display path. Any other location, including a file URL that
        // names a host, is passed as a URL.
        if (location.getProtocol() == String::fromASCII("file") && location.getHostName().isEmpty())
            GetFileManager()->getDisplayString(text, location, 0);
        else
            location.getUrl(text, true);
        if (text.isEmpty())
            return kInvalidArgument;
        // This string must outlive the launch call, as the argument array only points into it. The
        // null entry ends the array.
        const std::string argument = toUTF8(text);
        const char* arguments[] = {"xdg-open", argument.c_str(), nullptr};
        return GetProcessLauncher()->launch("xdg-open", arguments, true);
    }

    int32 openFile(const IUrl& url, int32) override {
        std::string path;
        if (!getPosixPath(url, path))
            return IFileSystem::kNotFound;
        struct stat info;
        // A refused permission is told apart from all other failures, which count as not found.
        if (::stat(path.c_str(), &info) != 0)
            return errno == EACCES || errno == EPERM ? IFileSystem::kAccessDenied : IFileSystem::kNotFound;
        return openPath(path) ? IFileSystem::kNoError : IFileSystem::kFailed;
    }

    bool showInFileManager(const IUrl& url) override {
        std::string path;
        struct stat info;
        if (!getPosixPath(url, path) || ::stat(path.c_str(), &info) != 0)
            return false;
        // A directory is opened itself, a file through the directory that contains it. stat
        // follows links, so a link to a directory counts as a directory.
        if (!S_ISDIR(info.st_mode)) {
            size_t slash = path.find_last_of('/');
            // "/a/b.txt" has its last slash at 2 and gives "/a". "/b.txt" has it at 0, where
            // substr would give an empty string, so the root is named directly. A name without a
            // slash gives ".".
            path = slash == 0 ? std::string("/") : slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        }
        return openPath(path);
    }

private:
    static bool openPath(const std::string& path) {
        const char* arguments[] = {"xdg-open", path.c_str(), nullptr};
        return GetProcessLauncher()->launch("xdg-open", arguments, true) == kResultOk;
    }
};

// Commands are passed to the one host set by setCommandHost; while there is none, handleCommand
// returns false and the command counts as not handled.
class Desktop : public System::StaticService<IDesktop> {
public:
    bool handleQuitCommand(IUnknown*, const CString&, const CString&) override { return false; }
    bool canQuit() override { return true; }
    bool handleCommand(IUnknown* handler, const CString& category, const CString& name) override {
        // The host may go while it runs.
        const AutoPtr<IDesktopCommandHost> host = commandHost;
        return host && host->takeCommand(handler, category, name);
    }
    void setCommandHost(IDesktopCommandHost* host) override { commandHost = share(host); }

private:
    AutoPtr<IDesktopCommandHost> commandHost;
};

// Help requests are only noted, not displayed: the last topic and the number of requests can be
// read back until reset.
class HelpManager : public System::StaticService<IHelpManager> {
public:
    void showHelpTopic(const CString& topic) override {
        last = topic;
        shown++;
    }
    void showContextHelp(int32) override {
        // Context help has no topic, so the one from an earlier request must not remain readable.
        last = "";
        shown++;
    }
    void getLastTopic(MutableCString& topic) override { topic = last; }
    int32 countShown() override { return shown; }
    void reset() override {
        last = "";
        shown = 0;
    }

private:
    MutableCString last;
    int32 shown = 0;
};

//------------------------------------------------------------------------------------------
// Command descriptions
//------------------------------------------------------------------------------------------

class CommandDescriptions : public System::StaticService<ICommandDescriptions> {
public:
    tresult registerCommand(const CommandDescriptor& descriptor) override {
        // Duplicates are not looked for: registering a descriptor twice lists it twice.
        commands.push_back(descriptor);
        return kResultOk;
    }
    int32 countCommands() override { return int32(commands.size()); }
    bool getCommand(CommandDescriptor& descriptor, int32 index) override {
        if (index < 0 || index >= countCommands())
            return false;
        descriptor = commands[size_t(index)];
        return true;
    }
    bool addHandler(IUnknown* handler) override {
        if (!handler)
            return false;
        // Handlers are compared by pointer, and each is listed at most once, so one removeHandler
        // is enough to take it out again.
        for (IUnknown* listed : handlers)
            if (listed == handler)
                return false;
        handlers.push_back(handler);
        return true;
    }
    bool removeHandler(IUnknown* handler) override {
        for (auto entry = handlers.begin(); entry != handlers.end(); ++entry)
            if (*entry == handler) {
                handlers.erase(entry);
                return true;
            }
        return false;
    }
    int32 countHandlers() override { return int32(handlers.size()); }
    bool loadCommands(const IUrl& location, int32) override {
        return !location.isEmpty() && GetFileSystem()->fileExists(location);
    }
    void removeAll() override {
        commands.clear();
        handlers.clear();
    }

private:
    std::vector<CommandDescriptor> commands;
    // Whoever adds a handler must remove it before the object goes away, or the list keeps a
    // dangling pointer.
    std::vector<IUnknown*> handlers;  // not counted
};

template <class Service>
Service* service() {
    // Each service type gets its own instance, created on the first call; the language makes that
    // initialization safe across threads. As it is never deleted, it can still be called while
    // other static objects are being destroyed.
    static Service* instance = new Service;  // lives as long as the process
    return instance;
}

}  // namespace
}  // namespace Quorix::Gui

using namespace Quorix;

IAlertService* GetAlertService() { return Gui::service<Gui::AlertService>(); }
IWindowManager* GetWindowManager() { return Gui::service<Gui::WindowManager>(); }
ISystemShell* GetSystemShell() { return Gui::service<Gui::SystemShell>(); }
IDesktop* GetDesktop() { return Gui::service<Gui::Desktop>(); }
IHelpManager* GetHelpManager() { return Gui::service<Gui::HelpManager>(); }
ICommandDescriptions* GetCommandDescriptions() { return Gui::service<Gui::CommandDescriptions>(); }
