// The console front-end: the program's open windows as text in a terminal and typed commands
// that act through the controllers the windows bind. With the window front-end it stays the
// control panels' window manager and the reader of the commands; the window shows what it shows.
//
// ConsoleFrontEnd is the control panel manager's window manager (IPanelWindowManager). While no
// host window is open it shows the start page: one row per visible host of the DAW host list
// (name, version, host text, sync state) and the list's error line while there is one. A shown
// control panel window shows the opened host: document title, tempo and time signature,
// transport state and position, the visible channels (the first "count" of each group) of the
// mixer view chosen (the tracks of mixer/channel and mixer/main unless "mixer" chose another),
// the row "inspector" (the label of the channel that the mixer's inspector inspects, "none")
// and the panel's markers (its property "markers": one "<start>\t<text>" line per marker). While the host shows a dialog, the rows "dialog"
// ("<title>: <text>", or the text alone) and "buttons" ("1 <first>  2 <second>  3 <third>", the
// buttons that have titles) come before the markers, and while it runs a long operation the row
// "progress" ("busy"); "answer N" pushes button N of the dialog, which answers the host.
//
// Each window has a visibility parameter (getWindowParameter), 1 while the window is open; a
// change of it from outside (update) shows or closes the window.
//
// A host window that goes away without the user's "close" brings back the start page with the
// reason on its error line ("network error"), until the next typed line.
//
// Output: on a terminal the screen is redrawn in place, only the lines that changed, within
// the terminal's size (read at every pass, so a resize shows at the next one): the heading on
// the first line, the window's rows below it (channels, then markers, then the last rows cut
// with a line that counts them when they do not fit), the last reply and the input line at the
// bottom, and one empty line below it for the line end the terminal echoes; every line is cut
// to the width. To a pipe or a file the output is line-oriented: a heading whenever another
// window comes on top, then each row that changed, once, and "<key>: -" for a row that went
// away. Redraws run from the idle loop at most every kRedrawPeriod ms of the signal handler's
// clock. Replies to commands ("get", errors) are printed at once, one line each; an error line
// starts with "error: ".
//
// "mixer" answers the mixer view shown; "mixer inputs|channels|outputs" chooses another (the
// mixer's "options/channelTypes"), and the channel rows follow. "focus N" makes the mixer's
// inspector inspect the channel of the N-th channel row (the channel's "focus").
//
// "marker" lists the shown host's marker menu (the song's markers and arranger sections,
// merged by time), one "  N TITLE" line per item; "marker N" chooses item N as the menu does: a
// marker is recalled on the host ("recalled TITLE"), a section located ("located TITLE"), the
// answer given when the host reports the song at the item's time (an error after ten seconds
// without).
//
// "note PITCH [VELOCITY]" plays a note into the host through the panel's music input, on and
// at once off (PITCH 0 to 127 or a name like C3, which is 60; VELOCITY 1 to 127, else the
// keyboard's); "pad N" plays drum pad N (1 to 16). Once the host tells the last note it
// received, the row "last note" shows it.
//
// "set PATH VALUE" changes a parameter as a control does: between the begin and the end of an
// edit, so that the host's echoes of earlier values are held back; private and read-only
// parameters are refused, and so is a text that does not read, with its reason.
//
// The file commands work in a current folder, at first the user content folder: "files [PATH]"
// lists a folder (folders first, each with "/"), "cd [PATH]" changes the current folder (none:
// back to the content folder), "find TERMS" lists what lies below it by name (wildcards, "*"),
// "info NAME" tells what a file or folder is, "mkdir NAME" makes a folder, "rename OLD NEW"
// gives an item a new name in its folder, "copy A... DEST" and "move A... DEST" copy or move
// items into a folder and "delete A..." moves them to the trash. Paths are relative to the
// current folder; a name with blanks is typed in double quotes. A new name (mkdir, rename)
// is exactly one legal path segment, and nothing is ever overwritten: a copy or move onto a
// taken name gets a free name beside it. Copies, moves and deletes ask first; so does a delete
// that the trash refuses before it deletes for good; each question is answered by the next
// typed line ("yes"/"y" or "no"/"n"). Their progress shows on one line (rewritten on a
// terminal).
//
// ConsoleInput reads the typed lines from a descriptor through a LineInput and hands them to the
// front-end: a line longer than LineInput::kMaxLine is dropped up to its end with one error
// reply, the end of the input asks to quit, and so do SIGINT and SIGTERM (as the event loop's
// termination handler).
//
//     auto frontEnd = adopt(new ConsoleFrontEnd(stdout, isatty(STDOUT_FILENO)));
//     frontEnd->setApplicationController(application);
//     frontEnd->attach();                 // windows, redraws
//     auto input = adopt(new ConsoleInput(STDIN_FILENO, *frontEnd));
//     input->attach();                    // lines, end of input, termination signals
//     ... event loop ...
//     input->detach();
//     frontEnd->detach();                 // a last redraw
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quorix/discovery/controlpanelmanager.h"
#include "tessaly/pages/pagemodels.h"
#include "tessaly/pages/showpage.h"
#include "quorix/gui/eventloop.h"
#include "quorix/gui/idletimer.h"
#include "quorix/gui/lineinput.h"

namespace Quorix {

class DAWNetworkManager;
class Component;
class UniversalComponent;

class ConsoleFrontEnd : public Object, public IPanelWindowManager, public IParamObserver {
public:
    static constexpr int64 kRedrawPeriod = 50;  // ms: at most 20 redraws a second
    static constexpr int32 kMeterWidth = 10;    // characters of a meter bar

    // One line of a window: the key names it among the rows of its window.
    struct Row {
        std::string key, text;
        bool operator==(const Row&) const = default;
    };

    // replies and rows go to output; terminal: redraw in place (else line-oriented).
    explicit ConsoleFrontEnd(FILE* output = stdout, bool terminal = false);
    ~ConsoleFrontEnd() override;

    // A command the program adds to the console's own: run with the typed line's words
    // (words[0] is the name) and the whole line; usage is its entry in "help".
    using CommandHandler =
        std::function<void(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string& line)>;
    void addCommand(const std::string& name, const std::string& usage, CommandHandler run);
    // One reply line, at once; an error reply reads "error: <text>".
    void reply(const std::string& text);
    void error(const std::string& text);
    // A question answered by the next typed line: "yes"/"y" or "no"/"n" (any case); another
    // line is refused and the question asked again. A new question replaces one not answered.
    void ask(const std::string& question, std::function<void(bool yes)> answered);
    bool isAsking() const { return question.has_value(); }
    // One line of progress: on a terminal the reply line, rewritten; else printed when its
    // text differs from the last progress line.
    void progress(const std::string& text);
    // The folder that the file commands work in (a native path; the content folder at first).
    std::string getFilesFolder();
    bool isTerminal() const { return terminal; }

    // The application's controller: its parameter "luminanceOption" takes "luminance".
    void setApplicationController(IUnknown* controller);
    // The host list shown; without one, the process's DAWNetworkManager at each look.
    void setHostList(DAWNetworkManager* manager);
    DAWNetworkManager* getHostList() const;

    // Becomes the panel window manager and redraws from the idle loop / stops both and draws
    // what changed last.
    void attach();
    void detach();
    // Whether the rows are drawn at all (they are unless set otherwise): a program whose output
    // goes nowhere draws none and reads no page for them. Replies are printed either way; rows
    // shown again start with the heading.
    void setRowsShown(bool shown);

    // One typed line (surrounding blanks ignored).
    void interpretLine(const std::string& line);
    // A typed line that was too long to read: one error reply.
    void lineDropped(size_t limit);
    // Asks the application to quit ("RequestQuit" on "Quorix.Application"); without an
    // application that answers, ends the event loop.
    void requestQuit();

    // The rows of the window on top now.
    std::vector<Row> collectRows();
    // Prints what changed since the last redraw; answers the number of rows printed.
    int32 redraw();
    int32 countRedraws() const { return redraws; }
    // The idle pass: redraws when kRedrawPeriod has passed since the last redraw.
    void onIdle() { timer.onIdle(); }

    // Another front-end that reads the shown page after each change (the window) tells of each
    // read with pageRead (a null panel and page: the start page). While it does
    // (setPageReadElsewhere), the idle passes redraw the rows only after such a read, within
    // kRedrawPeriod, and take the host page from it: the rows read no host page of their own.
    void setPageReadElsewhere(bool state);
    void pageRead(Component* panel, const HostPageModel* page);
    // Host pages read for the rows so far.
    int32 countPageReads() const { return pageReads; }
    // Rows made of markers so far: a redraw makes them only of the markers that changed (one
    // after another) or that fit (on a terminal), none while the markers stay the same.
    int64 countMarkerRowsMade() const { return markerRowsMade; }

    // The control panel (a component) whose window is on top, or null.
    Component* getShownPanel() const;
    // Why the last host window went away without "close"; empty when none or after the next
    // typed line.
    const std::string& getLostReason() const { return lostReason; }
    // A typed parameter path ("transport/tempo") in the shown panel, or null.
    IParameter* findPanelParameter(const std::string& path) const;

    // IPanelWindowManager
    bool createWindow(const String& windowName, const CString& formName, const String& controllerUrl,
                      const CString& windowGroup, const String& applicationId, const String& themeOwnerId,
                      const String& familyId) override;
    bool isWindowOpen(const String& windowName) override;
    void showWindow(const String& windowName) override;
    void replaceWindow(const String& oldWindow, const String& newWindow) override;
    void closeWindow(const String& windowName) override;
    void destroyWindow(const String& windowName) override;
    void openWindowClass(const CString& windowClass) override;
    IParameter* getWindowParameter(const String& windowName) override;
    void setWindowReadiness(const String& windowName, IPanelReadiness* readiness) override;

    // IParamObserver: a window's visibility parameter shows or closes the window.
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter*, bool) override {}

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    class RedrawTimer : public IdleTimer {
    public:
        explicit RedrawTimer(ConsoleFrontEnd& owner) : owner(owner) {}
        // At most one redraw that shows something per period; one that showed nothing lets the
        // next change show at once.
        void onTimer() override {
            if (owner.pageReadElsewhere && !owner.pageReadPending)
                return;  // nothing read since the last redraw: nothing to show
            const int64 now = GetSignalHandler()->getTime();
            setDueTime(owner.redraw() > 0 ? now + kRedrawPeriod : now);
        }
        tresult queryInterface(const UID& iid, void** object) override;
        uint32 retain() override { return owner.retain(); }
        uint32 release() override { return owner.release(); }

    private:
        ConsoleFrontEnd& owner;
    };

    struct Window {
        String name;
        bool open = false;
        int64 shownOrder = 0;
        std::string label;  // the host as the heading names it, kept while the window lives
        AutoPtr<IParameter> visible;  // 1 while open
        AutoPtr<IPanelReadiness> readiness;  // the item's, kept while the window lives
    };
    struct ScreenSize {
        int32 rows = 24;
        int32 columns = 80;
        bool operator==(const ScreenSize&) const = default;
    };
    // A typed command: its name and what it does with the line's words.
    struct Command {
        const char* name;
        void (ConsoleFrontEnd::*run)(const std::vector<std::string>& words, const std::string& line);
    };
    static const Command kCommands[];
    struct AddedCommand {
        std::string name, usage;
        CommandHandler run;
    };
    std::vector<AddedCommand> addedCommands;

    FILE* output;
    bool terminal;
    RedrawTimer timer{*this};
    bool attached = false;
    bool rowsShown = true;
    AutoPtr<IController> application;
    DAWNetworkManager* hostList = nullptr;  // not counted: the program keeps it while set
    std::vector<Window> windows;
    int64 showCount = 0;
    String shownWindow;  // the window whose heading was printed last (empty: the start page)
    bool headingShown = false;
    std::vector<Row> shownRows;       // without the markers
    MarkerRows shownMarkers;
    int64 markerRowsMade = 0;
    std::vector<std::string> screen;  // the terminal's lines as drawn
    ScreenSize screenSize;            // the size they were drawn for
    std::string lastReply;            // the reply line on a terminal
    bool userClosing = false;         // a "close" of the user is under way
    bool startPageComing = false;     // the start page closes the host windows
    std::string lostReason;
    int32 redraws = 0;
    // The page as read elsewhere: its panel, kept so that it is not taken for a later one.
    bool pageReadElsewhere = false;
    bool pageReadPending = false;  // a read elsewhere that the rows have not shown yet
    AutoPtr<Component> sharedPanel;
    std::optional<HostPageModel> sharedPage;
    int32 pageReads = 0;
    AutoPtr<Object> markerReply;  // the answer of "marker N", waiting for the host's report

    Window* findWindow(const String& name);
    const Window* topWindow() const;
    NetworkItem* findItem(const String& name) const;
    void setWindowOpen(Window& window, bool open);
    // A shown window that goes without the user's "close": the reason for the start page.
    void windowLost(const Window& window);
    std::string heading() const;
    std::string hostLabel(const String& windowName) const;
    UniversalComponent* shownTree() const;

    // The rows of the window on top; a host's markers are left to markers (the rows end with
    // them), so that rows are made only of those that are drawn.
    std::vector<Row> collectRows(MarkerRows& markers);
    void collectStartPage(std::vector<Row>& rows);
    void collectHostView(std::vector<Row>& rows, Component& panel, MarkerRows* markers);
    // The row of the marker at index.
    Row markerRow(size_t index, const MarkerRow& marker);

    void printLine(const std::string& text);
    // Markers already shown are not gone through again while they stay the same rows.
    int32 drawLines(const std::vector<Row>& rows, const MarkerRows& markers, bool newWindow);
    int32 drawScreen(const std::vector<Row>& rows, const MarkerRows& markers);
    ScreenSize readScreenSize() const;
    // The rows that fit in count lines: channels cut first, then markers, then the last rows,
    // each cut with a line that counts what is left out; moreMarkers markers beyond the marker
    // rows given are counted with them.
    static std::vector<Row> fitRows(std::vector<Row> rows, size_t count, size_t moreMarkers = 0);
    // The terminal's input line, emptied, with the cursor on it.
    void placeInput();

    // The commands; words[0] is the command, line the whole typed line.
    void quit(const std::vector<std::string>& words, const std::string& line);
    void help(const std::vector<std::string>& words, const std::string& line);
    void openHost(const std::vector<std::string>& words, const std::string& line);
    void openDemo(const std::vector<std::string>& words, const std::string& line);
    void rescan(const std::vector<std::string>& words, const std::string& line);
    // The parameter that a "get PATH" (or, withValue, a "set PATH VALUE") names, or null after
    // the error is told.
    IParameter* typedParameter(const std::vector<std::string>& words, bool withValue);
    void getValue(const std::vector<std::string>& words, const std::string& line);
    void setValue(const std::vector<std::string>& words, const std::string& line);
    void play(const std::vector<std::string>& words, const std::string& line);
    void stop(const std::vector<std::string>& words, const std::string& line);
    void transport(const char* parameter);
    // "answer N": pushes button N (1 to 3) of the host's dialog.
    void answerDialog(const std::vector<std::string>& words, const std::string& line);
    void closeHost(const std::vector<std::string>& words, const std::string& line);
    // A shown host that the client gave up for describing more than it reads is closed, the
    // reason kept for the start page.
    void leaveRefusedHost();
    // "mixer [inputs|channels|outputs]" and "focus N".
    void chooseMixer(const std::vector<std::string>& words, const std::string& line);
    void focusStrip(const std::vector<std::string>& words, const std::string& line);
    void playNoteCommand(const std::vector<std::string>& words, const std::string& line);
    void playPadCommand(const std::vector<std::string>& words, const std::string& line);
    void setLuminance(const std::vector<std::string>& words, const std::string& line);
    // "commands": the pages and buttons of the shown host's command bar; "command CATEGORY
    // NAME": sends one command to that host.
    void listCommandBar(const std::vector<std::string>& words, const std::string& line);
    void sendHostCommand(const std::vector<std::string>& words, const std::string& line);
    // "marker": the items of the shown host's marker menu; "marker N": chooses item N as the
    // menu does (a marker is recalled, a section located).
    void chooseMarker(const std::vector<std::string>& words, const std::string& line);
    // "lyrics": the lines of the shown host's lyrics with their times.
    void listLyrics(const std::vector<std::string>& words, const std::string& line);
    // The shown host's show: "show" (the current item and section, the times, players and
    // macros), "setlist" (one row per item, the current one marked "*"), "item N" and
    // "section N [now]" (ask the host to go there), "player N" (its patches), "macro N VALUE"
    // (a macro control's value, 0 to 1).
    void showSummary(const std::vector<std::string>& words, const std::string& line);
    void listSetList(const std::vector<std::string>& words, const std::string& line);
    void selectShowItem(const std::vector<std::string>& words, const std::string& line);
    void selectShowSection(const std::vector<std::string>& words, const std::string& line);
    void showPlayer(const std::vector<std::string>& words, const std::string& line);
    void setShowMacro(const std::vector<std::string>& words, const std::string& line);
    // The shown host's show, or null after an error reply saying why.
    Tessaly::DAWShowComponent* shownShow();
    // "arranger": the arranger sections with their times, the one at the song position
    // marked "*"; "patch PLAYER N": selects patch N of a player (sent to the host).
    void listArranger(const std::vector<std::string>& words, const std::string& line);
    void selectPatch(const std::vector<std::string>& words, const std::string& line);
    // The file commands (see the file's top).
    void listFiles(const std::vector<std::string>& words, const std::string& line);
    void changeFolder(const std::vector<std::string>& words, const std::string& line);
    void findFiles(const std::vector<std::string>& words, const std::string& line);
    void showFileInfo(const std::vector<std::string>& words, const std::string& line);
    void makeFolder(const std::vector<std::string>& words, const std::string& line);
    void renameFile(const std::vector<std::string>& words, const std::string& line);
    void copyFiles(const std::vector<std::string>& words, const std::string& line);
    void moveFiles(const std::vector<std::string>& words, const std::string& line);
    void deleteFiles(const std::vector<std::string>& words, const std::string& line);
    void transferFiles(int32 mode, const std::string& line);
    // A delete's second pass: the items the trash refused, deleted for good when answered so.
    void deleteRefused(std::vector<std::string> paths);

    struct Question {
        std::string text;
        std::function<void(bool yes)> answered;
    };
    std::optional<Question> question;
    std::string lastProgress;
    std::string filesFolder;  // empty: the content folder
};

class ConsoleInput : public Object, public ILineReceiver, public ITerminationHandler {
public:
    // input: the descriptor to read (the standard input in the program); lines go to commands.
    ConsoleInput(int input, ConsoleFrontEnd& commands);
    ~ConsoleInput() override;

    // Watches the input and the termination signals; input that cannot be watched (a regular
    // file, /dev/null) is read from posted passes instead.
    void attach();
    void detach();
    // Whether the end of the input asks to quit (it does unless set otherwise: a program with
    // windows runs on without its input).
    void setQuitAtEnd(bool quit) { quitAtEnd = quit; }
    // The input ended (read up to its end, or failed).
    bool hasEnded() const { return lines->hasEnded(); }
    // What the event loop calls when the input can be read.
    void onReadable() { lines->readAvailable(); }

    void onLine(const std::string& line) override;
    void onLineDropped(size_t limit) override;
    void onInputEnd() override;
    void onTerminationRequest(int32 signalNumber) override;

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    AutoPtr<ConsoleFrontEnd> commands;
    AutoPtr<LineInput> lines;
    bool quitAtEnd = true;
};

}  // namespace Quorix
