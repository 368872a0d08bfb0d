// The console's file commands: "files", "cd", "find", "info", "mkdir", "rename", "copy", "move"
// and "delete" in a current folder (at first the user content folder). Copies, moves and
// deletes are the browser's file operations: asked on the console first, their progress on one
// line; renames go through the file renamer, searches through the folder walker.
#include "tessaly/console/consolefrontend.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "quorix/actions/actionjournal.h"
#include "quorix/browser/fileoperation.h"
#include "quorix/browser/renamer.h"
#include "quorix/browser/searchprovider.h"
#include "quorix/object/message.h"
#include "quorix/storage/file.h"
#include "quorix/system/errorhandler.h"
#include "quorix/system/location.h"

namespace Quorix {

namespace {

namespace fs = std::filesystem;

constexpr size_t kFoundShown = 100;     // lines of a "find"
// The limit is tested before a match is stored, so exactly 10,000 matches are reported as such and
// only a further one turns the heading into "more than 10,000". kFoundShown cuts the printed list
// alone; the heading still gives the count of what was collected.
constexpr size_t kFoundLimit = 10000;   // matches a "find" collects before it stops

std::string consoleFileText(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// The words of a typed line: blanks separate them, double quotes keep blanks (and an empty
// word) in one, a backslash takes the next character as it is. False for a quote not closed.
bool splitQuotedWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    // inWord is kept apart from word, because a pair of quotes with nothing between them begins a
    // word that stays empty. With a test of word.empty() instead, the empty argument would vanish
    // and the words after it would move up one place.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == '"') {
            // A quote only switches the state and does not end the word, so my" "take.wav is the
            // single word "my take.wav".
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(word));
            // Needed also after the move above: a moved-from string holds an unspecified value,
            // and the next word must start from nothing.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    // On false, words still holds what was split so far. The callers test this result before they
    // look at words.
    return !quoted;
}

// A typed path against the current folder, without "." and ".." and the last "/".
std::string typedPathIn(const std::string& folder, const std::string& typed) {
    // An absolute path stands for itself, another one is joined to folder. With folder "/music",
    // "../takes/" becomes "/music/../takes/", then "/takes/" and at last "/takes". An empty typed
    // word gives the folder itself. The work is on the text alone: the disk is not read and links
    // are not followed.
    fs::path path(typed);
    std::string full = (path.is_absolute() ? path : fs::path(folder) / path).lexically_normal().string();
    // The size test keeps the root: "/" stays "/" and does not become an empty path.
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}

// Whether path is folder or lies below it (both resolved).
bool isInFolderTree(const std::string& path, const std::string& folder) {
    // The comparison goes by whole path elements, not by characters. From "/a/b", the path
    // "/a/b/c" is "c" and "/a/b" itself is ".", both inside; "/a/bc" is "../bc" and so outside. An
    // empty result means that the two have no relative path, and it must be ruled out before
    // begin() is read.
    const fs::path relative = fs::path(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The caller gives the type, since a path without its last "/" reads the same for a file and a
// folder.
Url itemUrlOf(const std::string& path, int32 type) {
    Url url;
    url.fromPosixPath(path.c_str(), type);
    return url;
}

// An existing file or folder: its location with the right type.
struct FoundItem {
    Url url;
    FileInfo info;
    bool isFolder() const { return (info.flags & FileInfo::kFolder) != 0; }
};

// The kind is not known before the lookup, so the path is first probed as a file; the flags found
// then decide the type of the Url that is kept. On false item.url is left as it was, so a caller
// may use it only after true.
bool lookUpItem(const std::string& path, FoundItem& item) {
    Url probe = itemUrlOf(path, IUrl::kFile);
    if (path.empty() || !GetFileSystem()->getFileInfo(item.info, probe))
        return false;
    item.url = itemUrlOf(path, item.isFolder() ? IUrl::kFolder : IUrl::kFile);
    return true;
}

std::string itemNameOf(const IUrl& url) {
    String name;
    url.getName(name, true);
    return consoleFileText(name);
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The folder at path, or why it is none (an error line for the console).
std::string lookUpFolder(const std::string& path, FoundItem& folder) {
    // An empty result means success, and only then is folder filled for use. Callers keep the text
    // in the condition of their "if" and pass it to error() when it is not empty.
    if (!lookUpItem(path, folder))
        return "no folder " + inQuotes(path);
    if (!folder.isFolder())
        return inQuotes(path) + " is not a folder";
    return std::string();
}

// "1,234,567"
std::string groupedCount(int64 value) {
    // The magnitude is taken in unsigned arithmetic, because negating the smallest int64 as a
    // signed value would overflow.
    const std::string digits = std::to_string(value < 0 ? 0 - uint64(value) : uint64(value));
    std::string grouped = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three. For "1234567" that is at i = 1 (six left) and i = 4 (three left). The test for i
        // > 0 keeps "123456" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Below 1024 the exact count is given, above it one decimal in steps of 1024: 1536 is "1.5 KB".
std::string fileSizeText(int64 bytes) {
    char text[32];
    if (bytes < 1024)
        return groupedCount(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.;
    size_t unit = 0;
    // The second condition stops at the last unit, so a value of 2048 TB is printed as "2048.0 TB"
    // and units is not read past its end.
    while (value >= 1024. && unit + 1 < std::size(units)) {
        value /= 1024.;
        unit++;
    }
    std::snprintf(text, sizeof(text), "%.1f %s", value, units[unit]);
    return text;
}

std::string fileDateText(const DateTime& time) {
    char text[40];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d UTC", int(time.year), int(time.month),
                  int(time.day), int(time.hour), int(time.minute), int(time.second));
    return text;
}

// The file operation as the console runs it: the question was asked on the console before the
// run, and the console tells the outcome itself. trashAnswer: what a delete does with an item
// the trash refuses (1 delete for good, 2 keep it).
class ConsoleFileOperation : public FileOperation {
public:
    // The default of 2 serves the first pass of a delete, which leaves refused items where they
    // are. deleteRefused() passes 1 after the user has agreed to lose them. Copies and moves take
    // the default too.
    ConsoleFileOperation(int32 mode, const Url& destination, int32 trashAnswer = 2)
        : FileOperation(mode, destination), trashAnswer(trashAnswer) {}

protected:
    // Replaces the base step without calling it: the answer for the trash is filled in here and
    // true lets the run go on. The question itself was put through ask() before run() was called.
    bool prepare() override {
        permanentDeleteAnswer = trashAnswer;
        return true;
    }
    // Left empty because the command's answer handler goes through getTasks() after run() and
    // prints a result from each task's state.
    void onFinished(bool) override {}

private:
    int32 trashAnswer;
};

// The progress of a file operation on the console's progress line: "File 2 of 3: Copying
// b.wav", with the share done on a terminal. A run of several items shows its step text
// ("File 2 of 3") only with the item's.
class ConsoleProgressLine : public Object, public IProgressNotify, public IProgressBars {
public:
    ConsoleProgressLine(ConsoleFrontEnd& console, size_t items) : console(share(&console)), steps(items > 1) {}

    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    // The empty text wipes the reply line of a terminal and prints nothing elsewhere. It also
    // replaces the last text that the console remembers, so the next operation may begin with the
    // same words and still be shown.
    void endProgress() override { console->progress(std::string()); }
    IProgressNotify* createSubProgress() override;
    void setProgressText(const String& text) override {
        mainText = consoleFileText(text);
        // A new main text belongs to the next item, so the step text of the item before must go.
        // In a run of several items show() then stays silent until the step text arrives; "File 2
        // of 3" is not shown with the name of the first file.
        stepText.clear();
        show();
    }
    // An indeterminate update keeps the last share instead of setting it back to 0. Away from a
    // terminal the share is not part of the line, and progress() drops a line equal to the last,
    // so updates of the value alone print nothing there.
    void updateProgress(const State& state) override {
        if (!(state.flags & kIndeterminate))
            done = std::clamp(state.value, 0., 1.);
        show();
    }
    // No command reaches a run once it has begun; the yes/no question before it is the place to
    // stop.
    bool isCanceled() override { return false; }
    void setBarCount(int32, int32) override {}

    void setStepText(const std::string& text) {
        stepText = text;
        show();
    }

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    AutoPtr<ConsoleFrontEnd> console;
    std::string mainText, stepText;
    double done = 0.;
    bool steps;

    void show() {
        if (steps && stepText.empty())
            return;
        std::string line = mainText;
        if (!stepText.empty())
            line += (line.empty() ? "" : ": ") + stepText;
        // The share is cut, not rounded: 0.999 shows 99%, and 100% appears only when the value has
        // reached 1.
        if (console->isTerminal())
            line += " " + std::to_string(int(done * 100.)) + "%";
        console->progress(line);
    }
};

// The second bar of a run of several items: its text joins the line.
class ConsoleProgressStep : public Unknown, public IProgressNotify {
public:
    // The step holds a reference to its line, so the line outlives it. The line in turn keeps no
    // pointer to the step, which would make a cycle of references.
    explicit ConsoleProgressStep(ConsoleProgressLine& line) : line(share(&line)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String& text) override { line->setStepText(consoleFileText(text)); }
    // The share on the line comes from the first bar alone. This bar adds only text, through
    // setStepText().
    void updateProgress(const State&) override {}
    bool isCanceled() override { return false; }

private:
    AutoPtr<ConsoleProgressLine> line;
};

tresult ConsoleProgressLine::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
    QUORIX_QUERY_INTERFACE(iid, object, IProgressBars)
    return Object::queryInterface(iid, object);
}

// Defined down here because it needs the complete ConsoleProgressStep, which in turn needs the
// complete line class. A new object is made at each call and not remembered.
IProgressNotify* ConsoleProgressLine::createSubProgress() {
    return new ConsoleProgressStep(*this);
}

// The rename of one item to a name typed on the console: one try, no dialog; a name that is
// refused is told by the console, not by an alert.
class ConsoleRenamer : public FileRenamer {
public:
    ConsoleRenamer(const Url& url, const String& name) : FileRenamer(url), typedName(name) {
        showExtension = true;
        // The name is read with the same getName() call as in itemNameOf(), so the renamer starts
        // from the name that renameFile() has compared with the typed one.
        initialName = oldName = nameOfItem(url);
    }

    bool refused = false;

    // Only "warnExists" is held back; other messages go on to the base class. The release stands
    // for the handling that the base would have done, so the count of references stays even.
    void notify(ISubject* subject, const IMessage& message) override {
        if (message.getID() == CString("warnExists")) {
            release();  // the posted warning's reference; the console told the reason
            return;
        }
        FileRenamer::notify(subject, message);
    }

protected:
    // Stands in for the dialog. The first call hands over the typed name and returns 1, as if the
    // user had confirmed it. A second call means that the name was not accepted: it sets refused
    // for renameFile() and returns 0, which ends the attempt instead of offering the same name for
    // ever.
    int32 runDialog(const String&) override {
        if (std::exchange(asked, true)) {
            refused = true;
            return 0;
        }
        setNameText(typedName);
        return 1;
    }

private:
    String typedName;
    bool asked = false;

    static String nameOfItem(const IUrl& url) {
        String name;
        url.getName(name, true);
        return name;
    }
};

}  // namespace

// An empty filesFolder means "not chosen yet", and it is filled at the first use. "cd" without a
// path clears it to come back here. If the content folder cannot be found the root is taken, so
// the result is never empty and typedPathIn() has a base to join to.
std::string ConsoleFrontEnd::getFilesFolder() {
    if (filesFolder.empty()) {
        Url content;
        if (GetSystem()->getLocation(content, ISystem::kContentLocation))
            filesFolder = toPosixPathText(content);
        if (filesFolder.empty())
            filesFolder = "/";
    }
    return filesFolder;
}

// The words split at blanks are ignored, since they would tear a quoted name apart; the raw line
// is split again with quotes respected. words[0] is the command itself, so two words mean that a
// path was given.
void ConsoleFrontEnd::listFiles(const std::vector<std::string>&, const std::string& line) {
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() > 2) {
        error("usage: files [PATH]");
        return;
    }
    const std::string path = words.size() == 2 ? typedPathIn(getFilesFolder(), words[1]) : getFilesFolder();
    FoundItem folder;
    if (const std::string refused = lookUpFolder(path, folder); !refused.empty()) {
        error(refused);
        return;
    }
    AutoPtr<IFileIterator> entries = adopt(GetFileSystem()->newIterator(folder.url, IFileSystem::kFilesAndFolders));
    if (!entries) {
        String reason;
        GetFileSystem()->getErrorText(reason, GetFileSystem()->getLastError());
        error("cannot read " + inQuotes(path) + ": " + consoleFileText(reason));
        return;
    }
    struct Entry {
        std::string name;
        bool folder;
        int64 size;
    };
    std::vector<Entry> listed;
    Url entry;
    while (entries->next(entry)) {
        FileInfo info;
        GetFileSystem()->getFileInfo(info, entry);
        listed.push_back({itemNameOf(entry), entry.getType() == IUrl::kFolder, info.fileSize});
    }
    // Folders come first, then names in byte order, in which capital ASCII letters stand before
    // small ones: "Zoo" before "alpha".
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    reply(path + ":");
    if (listed.empty())
        reply("  (empty)");
    for (const Entry& item : listed)
        reply("  " + (item.folder ? item.name + "/" : item.name + "  " + fileSizeText(item.size)));
}

void ConsoleFrontEnd::changeFolder(const std::vector<std::string>&, const std::string& line) {
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() > 2) {
        error("usage: cd [PATH]");
        return;
    }
    if (words.size() == 1) {
        filesFolder.clear();
        reply("folder " + getFilesFolder());
        return;
    }
    const std::string path = typedPathIn(getFilesFolder(), words[1]);
    FoundItem folder;
    if (const std::string refused = lookUpFolder(path, folder); !refused.empty()) {
        error(refused);
        return;
    }
    // Set only after the lookup has succeeded, so a mistyped "cd" leaves the current folder as it
    // was.
    filesFolder = path;
    reply("folder " + path);
}

void ConsoleFrontEnd::findFiles(const std::vector<std::string>& typed, const std::string& line) {
    if (typed.size() < 2) {
        error("usage: find TERMS");
        return;
    }
    // The terms are the rest of the line, blanks inside kept.
    std::string terms = line.substr(line.find(typed[0]) + typed[0].size());
    // The usage check guarantees a second word, so there is text to keep between the two trims.
    // Quotes and backslashes are not interpreted here; they reach the pattern as typed.
    terms.erase(0, terms.find_first_not_of(" \t"));
    terms.erase(terms.find_last_not_of(" \t") + 1);
    const std::string root = getFilesFolder();
    const WildcardPattern pattern(String::fromUTF8(terms.c_str()), 0);
    std::vector<std::string> found;
    bool more = false;
    FolderWalkHooks hooks;
    // The walker's hook: true goes on, false ends the walk. An entry that does not match also
    // returns true, otherwise the first miss would end the search.
    hooks.visit = [&](const WalkEntry& entry) {
        if (!pattern.matches(entry.name, entry.nameLength))
            return true;
        if (found.size() >= kFoundLimit) {
            more = true;
            return false;
        }
        // The root already ends in "/", so adding another would give "//name".
        std::string full = entry.folderPath == "/" ? "/" : entry.folderPath + "/";
        full.append(entry.name, entry.nameLength);
        // Matches are shown from the current folder on: below "/music", the file "/music/a/b.wav"
        // appears as "a/b.wav", which can be typed into the other file commands as it stands.
        std::string shown = fs::path(full).lexically_relative(root).string();
        found.push_back(entry.isFolder ? shown + "/" : shown);
        return true;
    };
    // A walk stopped by the hook also returns false. more tells that stop, which has results to
    // show, from a walk that failed.
    if (!walkFolderTree(root, hooks) && !more) {
        error("cannot search " + inQuotes(root));
        return;
    }
    if (found.empty()) {
        reply("nothing found for " + inQuotes(terms));
        return;
    }
    std::sort(found.begin(), found.end());
    reply((more ? "more than " : "") + groupedCount(int64(found.size())) + (found.size() == 1 ? " match" : " matches") +
          " for " + inQuotes(terms) + ":");
    for (size_t i = 0; i < std::min(found.size(), kFoundShown); i++)
        reply("  " + found[i]);
    // Of 250 matches, 100 are listed and "(150 more)" follows. When the limit was hit the rest is
    // itself only a lower bound, hence "(9,900+ more)".
    if (found.size() > kFoundShown)
        reply("  (" + groupedCount(int64(found.size() - kFoundShown)) + (more ? "+" : "") + " more)");
}

void ConsoleFrontEnd::showFileInfo(const std::vector<std::string>&, const std::string& line) {
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() != 2) {
        error("usage: info NAME");
        return;
    }
    const std::string path = typedPathIn(getFilesFolder(), words[1]);
    FoundItem item;
    if (!lookUpItem(path, item)) {
        error("no file or folder " + inQuotes(words[1]));
        return;
    }
    reply("name: " + itemNameOf(item.url));
    reply("location: " + path);
    if (item.isFolder()) {
        int32 count = 0;
        AutoPtr<IFileIterator> entries = adopt(GetFileSystem()->newIterator(item.url, IFileSystem::kFilesAndFolders));
        Url entry;
        // The iterator may be null, in which case the loop does not run and the count stays 0.
        while (entries && entries->next(entry))
            count++;
        reply("kind: folder, " + groupedCount(count) + (count == 1 ? " item" : " items"));
    } else {
        String extension;
        item.url.getExtension(extension);
        reply("kind: " + (extension.isEmpty() ? std::string("file") : consoleFileText(extension) + " file"));
        // The exact count is added only from 1024 on, as in "1.5 KB (1,536 bytes)"; below that the
        // size text is exact already.
        reply("size: " + fileSizeText(item.info.fileSize) +
              (item.info.fileSize >= 1024 ? " (" + groupedCount(item.info.fileSize) + " bytes)" : std::string()));
    }
    reply("modified: " + fileDateText(item.info.modified));
    reply("created: " + fileDateText(item.info.created));
    VolumeInfo volume;
    if (GetFileSystem()->getVolumeInfo(volume, item.url)) {
        // Its label and file system ("Data (ext4)"), then the room left.
        std::string title = consoleFileText(volume.label);
        const std::string type = consoleFileText(volume.typeName);
        // Both parts may be empty. A label and a type give "Data (ext4)", a type alone "ext4", and
        // with neither the line starts at the free size without a stray comma.
        if (!type.empty())
            title = title.empty() ? type : title + " (" + type + ")";
        reply("volume: " + (title.empty() ? std::string() : title + ", ") + fileSizeText(volume.freeSize) + " free of " +
              fileSizeText(volume.totalSize));
    }
}

void ConsoleFrontEnd::makeFolder(const std::vector<std::string>&, const std::string& line) {
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() != 2) {
        error("usage: mkdir NAME");
        return;
    }
    const String name = String::fromUTF8(words[1].c_str());
    // A name, not a path: "a/b" is refused, so the new folder lies directly in the current one.
    if (!isLegalFileName(name)) {
        error(inQuotes(words[1]) + " is not a folder name: a name cannot be empty, \".\" or \"..\" or contain \"/\"");
        return;
    }
    const std::string path = typedPathIn(getFilesFolder(), words[1]);
    FoundItem existing;
    if (lookUpItem(path, existing)) {
        error((existing.isFolder() ? "a folder " : "a file ") + inQuotes(words[1]) + " exists already");
        return;
    }
    const Url folder = itemUrlOf(path, IUrl::kFolder);
    // The handler keeps what was reported earlier. Cleared here, the message read after a failure
    // can only come from this attempt.
    GetErrorHandler()->clear();
    if (!GetFileSystem()->createFolder(folder)) {
        String reason;
        GetErrorHandler()->getErrorMessage(reason);
        error("cannot make folder " + inQuotes(words[1]) + ": " + consoleFileText(reason));
        return;
    }
    // Sent only after the folder exists, so that a listener which looks it up finds it.
    File::signalFileSystem(CString("FileCreated"), folder);
    reply("made folder " + words[1]);
}

void ConsoleFrontEnd::renameFile(const std::vector<std::string>&, const std::string& line) {
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() != 3) {
        error("usage: rename OLD NEW");
        return;
    }
    FoundItem item;
    if (!lookUpItem(typedPathIn(getFilesFolder(), words[1]), item)) {
        error("no file or folder " + inQuotes(words[1]));
        return;
    }
    const String name = String::fromUTF8(words[2].c_str());
    if (!isLegalFileName(name)) {
        error(inQuotes(words[2]) + " is not a name: a name cannot be empty, \".\" or \"..\" or contain \"/\"");
        return;
    }
    // The comparison is exact, so a change of case alone is a real rename and goes on.
    if (words[2] == itemNameOf(item.url)) {
        reply(inQuotes(words[1]) + " has that name already");
        return;
    }
    auto renamer = adopt(new ConsoleRenamer(item.url, name));
    GetErrorHandler()->clear();
    if (renamer->run(String::fromASCII("Rename"))) {
        reply("renamed " + itemNameOf(item.url) + " to " + words[2]);
        return;
    }
    // Tested before the error handler is asked: for a name already in use the warning was held
    // back in ConsoleRenamer, and this flag is what tells the reason.
    if (renamer->refused) {
        error(std::string(item.isFolder() ? "a folder" : "a file") + " named " + inQuotes(words[2]) + " exists already");
        return;
    }
    String reason;
    GetErrorHandler()->getErrorMessage(reason);
    error("cannot rename " + inQuotes(words[1]) + ": " + consoleFileText(reason));
}

void ConsoleFrontEnd::copyFiles(const std::vector<std::string>&, const std::string& line) {
    transferFiles(FileOperation::kCopy, line);
}

void ConsoleFrontEnd::moveFiles(const std::vector<std::string>&, const std::string& line) {
    transferFiles(FileOperation::kMove, line);
}

// Each word is checked and turned into a task before the question is asked. One bad word ends the
// command with nothing copied or moved, because the tasks exist only in the operation object,
// which is dropped on return.
void ConsoleFrontEnd::transferFiles(int32 mode, const std::string& line) {
    const bool copy = mode == FileOperation::kCopy;
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() < 3) {
        error(copy ? "usage: copy A... DEST" : "usage: move A... DEST");
        return;
    }
    const std::string folder = getFilesFolder();
    const std::string destinationPath = typedPathIn(folder, words.back());
    FoundItem destination;
    if (!lookUpItem(destinationPath, destination) || !destination.isFolder()) {
        error("no folder " + inQuotes(words.back()));
        return;
    }
    auto operation = adopt(new ConsoleFileOperation(mode, destination.url));
    // Runs from the word after the command to the one before DEST: for "copy a b Takes" that is i
    // = 1 and 2.
    for (size_t i = 1; i + 1 < words.size(); i++) {
        const std::string path = typedPathIn(folder, words[i]);
        FoundItem item;
        if (!lookUpItem(path, item)) {
            error("no file or folder " + inQuotes(words[i]));
            return;
        }
        // Only a move is refused here. A copy into the item's own folder is allowed and ends up
        // under another name, which the answer handler reports.
        if (!copy && fs::path(path).parent_path() == fs::path(destinationPath)) {
            error(inQuotes(words[i]) + " is in " + inQuotes(words.back()) + " already");
            return;
        }
        // The destination is tested against the item: "/music/set" cannot go to "/music/set/old",
        // nor to "/music/set" itself. Without this a folder would be copied into a tree that grows
        // while it is read.
        if (item.isFolder() && isInFolderTree(destinationPath, path)) {
            error(std::string("cannot ") + (copy ? "copy" : "move") + " the folder " + inQuotes(words[i]) +
                  " into itself");
            return;
        }
        if (!operation->addTask(item.url, nullptr)) {
            error(inQuotes(words[i]) + " has no name to " + (copy ? "copy" : "move") + " it by");
            return;
        }
    }
    // Copied out of words, which is gone when the answer comes. The handler also captures
    // operation by value, and that reference keeps the tasks alive until the user has answered.
    const std::string target = words.back();
    ask(consoleFileText(operation->buildQuestion()), [this, operation, copy, target](bool yes) {
        if (!yes) {
            reply(copy ? "nothing copied" : "nothing moved");
            return;
        }
        operation->setProgressDialog(adopt(new ConsoleProgressLine(*this, operation->getTasks().size())).get());
        GetErrorHandler()->clear();
        operation->run(String::fromASCII(copy ? "Copying Files" : "Moving Files"));
        int32 done = 0;
        for (const auto& task : operation->getTasks()) {
            const std::string name = itemNameOf(task->source);
            if (task->state == BatchTask::kDone) {
                done++;
                // The destination is read after the run, when it holds the name really used; a
                // difference from the source name means that the operation had to choose another.
                if (itemNameOf(task->destination) != name)
                    reply(name + " is " + inQuotes(itemNameOf(task->destination)) + " in " + target + " (the name was taken)");
            } else if (task->state == BatchTask::kFailed) {
                error(std::string("could not ") + (copy ? "copy " : "move ") + inQuotes(name) + ": " +
                      (task->errorText.isEmpty() ? std::string("failed") : consoleFileText(task->errorText)));
            }
        }
        reply((copy ? "copied " : "moved ") + groupedCount(done) + (done == 1 ? " item" : " items") + " to " + target);
    });
}

void ConsoleFrontEnd::deleteFiles(const std::vector<std::string>&, const std::string& line) {
    std::vector<std::string> words;
    if (!splitQuotedWords(line, words) || words.size() < 2) {
        error("usage: delete A...");
        return;
    }
    const std::string folder = getFilesFolder();
    auto operation = adopt(new ConsoleFileOperation(FileOperation::kDelete, Url()));
    for (size_t i = 1; i < words.size(); i++) {
        const std::string path = typedPathIn(folder, words[i]);
        FoundItem item;
        if (!lookUpItem(path, item)) {
            error("no file or folder " + inQuotes(words[i]));
            return;
        }
        // The arguments are the other way round than in transferFiles(): here the current folder
        // is looked for inside the item. In "/music/set", both "delete ." and "delete .." are
        // refused, and so is "/". The commands that follow would otherwise start from a folder
        // that is gone.
        if (isInFolderTree(folder, path)) {
            error("cannot delete " + inQuotes(words[i]) + ": the current folder is in it");
            return;
        }
        operation->addTask(item.url, nullptr);
    }
    ask(consoleFileText(operation->buildQuestion()), [this, operation](bool yes) {
        if (!yes) {
            reply("nothing deleted");
            return;
        }
        operation->setProgressDialog(adopt(new ConsoleProgressLine(*this, operation->getTasks().size())).get());
        GetErrorHandler()->clear();
        operation->run(String::fromASCII("Deleting Files"));
        IFileSystem& files = *GetFileSystem();
        int32 done = 0;
        // Paths are collected, not tasks, because the second pass builds an operation of its own
        // with another answer for the trash.
        std::vector<std::string> refused;
        for (const auto& task : operation->getTasks()) {
            if (task->state == BatchTask::kDone) {
                done++;
            } else if (task->state == BatchTask::kFailed) {
                // Kept because the trash refused it: asked about below.
                if (files.fileExists(task->source) && files.isLocalFile(task->source) &&
                    !files.isWriteProtected(task->source))
                    refused.push_back(toPosixPathText(task->source));
                else
                    error("could not delete " + inQuotes(itemNameOf(task->source)) + ": " +
                          (task->errorText.isEmpty() ? std::string("failed") : consoleFileText(task->errorText)));
            }
        }
        if (done > 0)
            reply("moved " + groupedCount(done) + (done == 1 ? " item" : " items") + " to the trash");
        // Comes last because it may ask a question, and its text should be the final reply.
        // interpretLine() has already cleared the answered question, so the new one is not lost
        // when this handler returns.
        if (!refused.empty())
            deleteRefused(std::move(refused));
    });
}

// The second pass of a delete. Its operation carries the answer 1, so after one "yes" here no
// further question comes up for an item that the trash refuses.
void ConsoleFrontEnd::deleteRefused(std::vector<std::string> paths) {
    auto operation = adopt(new ConsoleFileOperation(FileOperation::kDelete, Url(), 1));
    for (const std::string& path : paths) {
        // Looked up again, since this builds the typed Url anew from the path; an item that has
        // gone in the meantime is left out.
        FoundItem item;
        if (lookUpItem(path, item))
            operation->addTask(item.url, nullptr);
    }
    if (operation->getTasks().empty())
        return;
    // One line: the question's line breaks become one blank.
    std::string text;
    // A blank already standing before the line break is not doubled, and several breaks in a row
    // give one blank. Left in, printable() would turn each break into a "?".
    for (const char c : consoleFileText(FileOperation::buildTrashQuestion(operation->getTasks()[0]->source)))
        if (c != '\n')
            text += c;
        else if (text.empty() || text.back() != ' ')
            text += ' ';
    if (paths.size() > 1)
        text += " (" + groupedCount(int64(paths.size())) + " items)";
    ask(text, [this, operation](bool yes) {
        const int32 count = int32(operation->getTasks().size());
        if (!yes) {
            error("kept " + groupedCount(count) + (count == 1 ? " item" : " items") + " that the trash refused");
            return;
        }
        operation->setProgressDialog(adopt(new ConsoleProgressLine(*this, operation->getTasks().size())).get());
        GetErrorHandler()->clear();
        operation->run(String::fromASCII("Deleting Files"));
        int32 done = 0;
        // Stricter than the first pass: whatever is not done is reported, not only what failed,
        // because the user has agreed to a final delete and must learn what is still there.
        for (const auto& task : operation->getTasks()) {
            if (task->state == BatchTask::kDone)
                done++;
            else
                error("could not delete " + inQuotes(itemNameOf(task->source)) + ": " +
                      (task->errorText.isEmpty() ? std::string("failed") : consoleFileText(task->errorText)));
        }
        reply("deleted " + groupedCount(done) + (done == 1 ? " item" : " items") + " for good");
    });
}

}  // namespace Quorix
