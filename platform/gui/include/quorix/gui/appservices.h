// Services of the GUI library that the application shell calls: alerts, the headless window
// manager, the system shell, the desktop, help, and the command descriptions that the
// application registers. All of them are used on the GUI thread.
#pragma once

#include "quorix/gui/asyncoperation.h"
#include "quorix/gui/gui.h"

namespace Quorix {

struct IAlert;

// Alerts go to the logger's reporters, or as one line to the console (the standard error
// output) while the logger has none. ask takes a scripted answer when one is queued (tests),
// else asks on a terminal, else answers "no"; askAsync answers the same way, later.
struct IAlertService : IUnknown {
    QUORIX_DECLARE_IID(0x4D2E7B18, 0x95C6, 0x4A03, 0x8B, 0x7F, 0x61, 0x0E, 0xD4, 0x3A, 0x29, 0xC5)

    enum Type : int32 { kInformation = 0, kWarning = 1, kError = 2 };
    enum Answer : int32 { kYes = 0, kNo = 1 };

    virtual void setTitle(const String& title) = 0;
    virtual void getTitle(String& title) = 0;
    // Shows the text and returns once it is gone.
    virtual void showAlert(const String& text, int32 type) = 0;
    // kYes or kNo.
    virtual int32 ask(const String& question) = 0;
    // Asks without blocking: the operation (one reference for the caller) completes later,
    // when the event loop delivers the signal handler's posted messages, with the answer as
    // its integer result. A queued answer is taken at once; without one the answer is asked
    // for on a terminal when it is delivered (else "no"). A cancelled operation is answered
    // no more. Null only when memory runs out.
    virtual IAsyncOperation* askAsync(const String& question) = 0;
    // The alert shown last of those that still wait for their answer (quorix/gui/alert.h), or
    // null. No reference for the caller.
    virtual IAlert* getCurrentAlert() = 0;

    // Tests: the next ask (or askAsync) takes this answer instead of asking (first queued, first taken).
    virtual void queueAnswer(int32 answer) = 0;
    // Tests: what was shown or asked, in order ("[type] text"; questions with type 3).
    virtual int32 countShown() = 0;
    virtual bool getShown(String& text, int32& type, int32 index) = 0;
    virtual void reset() = 0;  // title, queued answers and the record

protected:
    ~IAlertService() = default;
};

// Windows by name, each open or closed, visible or hidden. Nothing is drawn.
struct IWindowManager : IUnknown {
    QUORIX_DECLARE_IID(0x7A61C0D3, 0x1E48, 0x4B95, 0xA6, 0x3C, 0xF2, 0x08, 0x9B, 0x57, 0x14, 0xEE)

    // Opens (or shows again) the window of that name; false for an empty name.
    virtual bool openWindow(const CString& name, bool visible) = 0;
    virtual bool closeWindow(const CString& name) = 0;  // false when it was not open
    virtual bool isWindowOpen(const CString& name) = 0;
    virtual bool isWindowVisible(const CString& name) = 0;
    virtual int32 countOpenWindows() = 0;
    // The workspace with its first window ("Workspace"); false when it is open already.
    virtual bool openWorkspace(bool visible) = 0;
    virtual bool isWorkspaceOpen() = 0;
    // Window state kept with the user settings: nothing to keep headless.
    virtual void storeWindowState() = 0;
    virtual void restoreWindowState() = 0;
    virtual void closeAll() = 0;

protected:
    ~IWindowManager() = default;
};

// Opens locations with the desktop's programs (xdg-open through the process launcher, with
// the location as one argument; never through a shell).
struct ISystemShell : IUnknown {
    QUORIX_DECLARE_IID(0x0C5F9E24, 0x6B17, 0x4D38, 0x92, 0xA1, 0x3D, 0x8E, 0x50, 0xF7, 0x6B, 0x02)

    // kInvalidArgument for an empty location; else what the launcher answers. A native
    // location goes as its path, any other as its text form.
    virtual tresult openLocation(const IUrl& location) = 0;
    // Opens an existing native file with its program: IFileSystem::kNoError when the program
    // was started, else a FileError (kNotFound for a missing file or another protocol).
    virtual int32 openFile(const IUrl& url, int32 flags) = 0;
    // Opens the folder that holds the native item (a folder is opened itself); false when the
    // item is missing, not native, or the program cannot be started.
    virtual bool showInFileManager(const IUrl& url) = 0;

protected:
    ~ISystemShell() = default;
};

// What the window front-end does with a command that comes from one of its popups (see
// IDesktop::handleCommand).
struct IDesktopCommandHost : IUnknown {
    QUORIX_DECLARE_IID(0x86D3D56B, 0xB76E, 0x4172, 0xA9, 0x35, 0xF3, 0xFE, 0xD9, 0x52, 0xF5, 0x90)

    // True when the host takes the command over (it may hand it to handler later).
    virtual bool takeCommand(IUnknown* handler, const CString& category, const CString& name) = 0;

protected:
    ~IDesktopCommandHost() = default;
};

// The desktop's part in quitting and in commands from popups: nothing to ask headless.
struct IDesktop : IUnknown {
    QUORIX_DECLARE_IID(0xE3B8470A, 0x2D6C, 0x41F9, 0x87, 0x5E, 0xC1, 0x93, 0x0A, 0x6D, 0x48, 0x7B)

    // True when the desktop took over the quit command (it does not here).
    virtual bool handleQuitCommand(IUnknown* handler, const CString& category, const CString& name) = 0;
    virtual bool canQuit() = 0;  // true
    // A command that a popup sent to handler, offered to the desktop before handler carries it
    // out: true when the command host took it over; false without a host.
    virtual bool handleCommand(IUnknown* handler, const CString& category, const CString& name) = 0;
    // The window front-end's command host (retained; null removes it).
    virtual void setCommandHost(IDesktopCommandHost* host) = 0;

protected:
    ~IDesktop() = default;
};

// Help topics: recorded, as there is no help viewer.
struct IHelpManager : IUnknown {
    QUORIX_DECLARE_IID(0x19A4D6F2, 0x83E0, 0x4C57, 0xBD, 0x26, 0x5F, 0x7A, 0x01, 0xE8, 0x93, 0x4C)

    virtual void showHelpTopic(const CString& topic) = 0;
    virtual void showContextHelp(int32 flags) = 0;
    // The last topic shown ("" for context help); empty when none.
    virtual void getLastTopic(MutableCString& topic) = 0;
    virtual int32 countShown() = 0;
    virtual void reset() = 0;

protected:
    ~IHelpManager() = default;
};

// One command as the application registers it.
struct CommandDescriptor {
    MutableCString category;
    MutableCString name;
    MutableCString argument;
    String displayCategory;
    String displayName;
    MutableCString englishName;
    const UID* classID = nullptr;
    int32 flags = 0;
};

// The registered command descriptions (for menus, the command bar and key commands), the
// command handlers and the loaded command definitions.
struct ICommandDescriptions : IUnknown {
    QUORIX_DECLARE_IID(0xB06E2F81, 0x4C9D, 0x4A7E, 0x9C, 0x33, 0x27, 0x5B, 0xE1, 0x8F, 0x06, 0xDA)

    // Appends a copy; a repeated category and name is appended again.
    virtual tresult registerCommand(const CommandDescriptor& descriptor) = 0;
    virtual int32 countCommands() = 0;
    virtual bool getCommand(CommandDescriptor& descriptor, int32 index) = 0;
    // Handlers (not counted) that commands are offered to; false for null or a listed one.
    virtual bool addHandler(IUnknown* handler) = 0;
    virtual bool removeHandler(IUnknown* handler) = 0;
    virtual int32 countHandlers() = 0;
    // Remembers the definitions' location; true when it exists as a file.
    virtual bool loadCommands(const IUrl& location, int32 flags) = 0;
    virtual void removeAll() = 0;

protected:
    ~ICommandDescriptions() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API Quorix::IAlertService* GetAlertService();
QUORIX_GUI_API Quorix::IWindowManager* GetWindowManager();
QUORIX_GUI_API Quorix::ISystemShell* GetSystemShell();
QUORIX_GUI_API Quorix::IDesktop* GetDesktop();
QUORIX_GUI_API Quorix::IHelpManager* GetHelpManager();
QUORIX_GUI_API Quorix::ICommandDescriptions* GetCommandDescriptions();

}  // extern "C"
