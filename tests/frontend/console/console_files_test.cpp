// The console's file commands on a temporary content folder (and /dev/shm, a second volume
// whose files the trash refuses): typed lines and the lines answered, as tables; the questions
// answered by the next line; never an overwrite; deletes into the test's own trash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorix/object/signals.h"
#include "scoped_variable.h"
#include "temporary_folder.h"
#include "tessaly/console/consolefrontend.h"

using namespace Quorix;

namespace console_files_test {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& content) {
    // Binary mode keeps the file as long as the string, which the sizes in the expected answers
    // rely on: "kick" is listed with 4 bytes. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as "", just like an empty one, so the tests compare with
// contents that are not empty or ask fs::exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A typed line and the lines the console answers; "<content>" stands for the content folder,
// "<shm>" for the folder on /dev/shm.
struct Step {
    std::string typed;
    std::vector<std::string> answer;
};

// Runs one console on a small content folder and compares what it prints after each typed line.
// Members are initialised in the order declared: the folder has to come first, because both
// variables and the content path are built from it, and the variables have to be set before SetUp
// makes the console.
class ConsoleFilesTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder folder{"console-files"};
    Quorix::Test::ScopedVariable contentDir{"TESSALY_CONTENT_DIR", folder.path + "/content"};
    // Points the trash at a place inside the temporary folder: deleted files are later looked up
    // under data/Trash/files there.
    Quorix::Test::ScopedVariable dataHome{"XDG_DATA_HOME", folder.path + "/data"};
    fs::path content = folder.path + "/content";
    fs::path shm;
    FILE* output = std::tmpfile();
    // The offset in the output file up to which earlier calls of type() have read.
    long readUpTo = 0;
    AutoPtr<ConsoleFrontEnd> console;

    void SetUp() override {
        ASSERT_NE(output, nullptr);
        fs::create_directories(content / "Drums");
        writeFile(content / "kick.wav", "kick");
        writeFile(content / "snare 1.wav", "snare");
        writeFile(content / "notes.txt", "notes");
        writeFile(content / "Drums" / "hat.wav", "hat");
        std::string pattern = "/dev/shm/console-files-XXXXXX";
        // mkdtemp writes the final name over the X characters of the string itself, so the pattern
        // has to be a writable buffer and holds the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        shm = pattern;
        // With false the console writes plain lines that end in \n, which is what type() splits
        // at; the terminal test passes true.
        console = adopt(new ConsoleFrontEnd(output, false));
    }
    void TearDown() override {
        // Queued signals are delivered while the console still exists, and the console is released
        // before the file it writes to is closed.
        GetSignalHandler()->flush();
        console = nullptr;
        std::fclose(output);
        std::error_code ignored;
        fs::remove_all(shm, ignored);
    }

    // Interprets one line and returns only what was printed because of it. Queued signals are
    // flushed before reading, so answers that arrive through them are included.
    std::vector<std::string> type(const std::string& line) {
        console->interpretLine(line);
        GetSignalHandler()->flush();
        std::fflush(output);
        // The same FILE is written by the console and read here, and C requires a flush or a seek
        // between the two directions. Reading on to the end of the file leaves it ready for the
        // next write.
        std::fseek(output, readUpTo, SEEK_SET);
        std::vector<std::string> lines;
        // A line of more than 4095 characters would come back as two entries.
        char buffer[4096];
        while (std::fgets(buffer, sizeof(buffer), output)) {
            std::string text = buffer;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        readUpTo = std::ftell(output);
        return lines;
    }

    // Replaces each placeholder until none is left: "cd <shm>" becomes "cd " and the folder made
    // by SetUp. The loop ends because the paths put in do not contain the placeholders themselves.
    std::string placed(std::string text) const {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"<content>", content.string()},
                                         std::pair<std::string, std::string>{"<shm>", shm.string()}})
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        return text;
    }

    // Steps share one console, so the current folder and an open question carry over from one to
    // the next, and their order matters. A mismatch is reported with the line as written in the
    // table, and the following steps still run.
    void play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            std::vector<std::string> expected;
            for (const std::string& line : step.answer)
                expected.push_back(placed(line));
            EXPECT_EQ(type(placed(step.typed)), expected) << step.typed;
        }
    }
};

TEST_F(ConsoleFilesTest, BrowsesFindsAndNamesWithClearErrors) {
    play({
        {"files",
         {"<content>:", "  Drums/", "  kick.wav  4 bytes", "  notes.txt  5 bytes", "  snare 1.wav  5 bytes"}},
        {"cd Drums", {"folder <content>/Drums"}},
        {"files", {"<content>/Drums:", "  hat.wav  3 bytes"}},
        {"files ..", {"<content>:", "  Drums/", "  kick.wav  4 bytes", "  notes.txt  5 bytes", "  snare 1.wav  5 bytes"}},
        {"cd ..", {"folder <content>"}},
        {"cd nowhere", {"error: no folder \"<content>/nowhere\""}},
        {"cd kick.wav", {"error: \"<content>/kick.wav\" is not a folder"}},
        {"cd", {"folder <content>"}},
        {"files \"unclosed", {"error: usage: files [PATH]"}},
        {"find *.wav", {"3 matches for \"*.wav\":", "  Drums/hat.wav", "  kick.wav", "  snare 1.wav"}},
        {"find DRUM", {"1 match for \"DRUM\":", "  Drums/"}},
        {"find snare 1", {"1 match for \"snare 1\":", "  snare 1.wav"}},
        {"find zzz", {"nothing found for \"zzz\""}},
        {"find", {"error: usage: find TERMS"}},
        // New folders: one legal name, never one that exists.
        {"mkdir Loops", {"made folder Loops"}},
        {"mkdir Loops", {"error: a folder \"Loops\" exists already"}},
        {"mkdir kick.wav", {"error: a file \"kick.wav\" exists already"}},
        {"mkdir ../out", {"error: \"../out\" is not a folder name: a name cannot be empty, \".\" or \"..\" or contain \"/\""}},
        {"mkdir ..", {"error: \"..\" is not a folder name: a name cannot be empty, \".\" or \"..\" or contain \"/\""}},
        {"mkdir \"\"", {"error: \"\" is not a folder name: a name cannot be empty, \".\" or \"..\" or contain \"/\""}},
        {"mkdir a b", {"error: usage: mkdir NAME"}},
        // Renames: within the folder, never onto a taken name.
        {"rename kick.wav \"snare 1.wav\"", {"error: a file named \"snare 1.wav\" exists already"}},
        {"rename kick.wav ../kick.wav", {"error: \"../kick.wav\" is not a name: a name cannot be empty, \".\" or \"..\" or contain \"/\""}},
        {"rename nothing.wav x.wav", {"error: no file or folder \"nothing.wav\""}},
        {"rename kick.wav kick.wav", {"\"kick.wav\" has that name already"}},
        {"rename kick.wav", {"error: usage: rename OLD NEW"}},
        {"rename kick.wav Kick.wav", {"renamed kick.wav to Kick.wav"}},
        {"rename Drums/hat.wav \"open hat.wav\"", {"renamed hat.wav to open hat.wav"}},
        {"info nothing", {"error: no file or folder \"nothing\""}},
    });
    // The answers alone do not prove what happened on disk, so the outcome of the table is checked
    // there as well.
    EXPECT_TRUE(fs::is_directory(content / "Loops"));
    // This is where "mkdir ../out" would have landed, seen from the content folder.
    EXPECT_FALSE(fs::exists(folder.path + "/out"));
    EXPECT_EQ(readFile(content / "Kick.wav"), "kick");
    // The refused rename onto this name must not have touched its content.
    EXPECT_EQ(readFile(content / "snare 1.wav"), "snare");
    EXPECT_EQ(readFile(content / "Drums" / "open hat.wav"), "hat");
}

TEST_F(ConsoleFilesTest, InfoTellsKindSizeAndDates) {
    const std::vector<std::string> file = type("info kick.wav");
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(file[0], "name: kick.wav");
    EXPECT_EQ(file[1], "location: " + content.string() + "/kick.wav");
    EXPECT_EQ(file[2], "kind: wav file");
    EXPECT_EQ(file[3], "size: 4 bytes");
    // rfind with position 0 only looks at the start, so this is a prefix test. The date itself
    // varies from run to run; only the century and the closing " UTC" are fixed.
    EXPECT_EQ(file[4].rfind("modified: 20", 0), 0u) << file[4];
    EXPECT_EQ(file[4].substr(file[4].size() - 4), " UTC");
    EXPECT_EQ(file[5].rfind("created: 20", 0), 0u) << file[5];
    // 1536 bytes are exactly 1.5 times 1024, so the rounded size and the full count can both be
    // stated.
    writeFile(content / "long.wav", std::string(1536, 'x'));
    const std::vector<std::string> large = type("info long.wav");
    ASSERT_GE(large.size(), 4u);
    EXPECT_EQ(large[3], "size: 1.5 KB (1,536 bytes)");
    EXPECT_EQ(large.back().find(content.string()), std::string::npos) << "the volume, not the file: " << large.back();
    const std::vector<std::string> drums = type("info Drums");
    ASSERT_GE(drums.size(), 3u);
    // The one item is hat.wav, put there by SetUp.
    EXPECT_EQ(drums[2], "kind: folder, 1 item");
    EXPECT_EQ(drums.back().rfind("volume: ", 0), 0u) << drums.back();
    EXPECT_NE(drums.back().find(" free of "), std::string::npos) << drums.back();
}

TEST_F(ConsoleFilesTest, CopiesAndMovesAskFirstAndNeverOverwrite) {
    // Takes the name in the target beforehand: the first copy has to become "kick (2).wav", and
    // the second, finding both names taken, "kick (3).wav". An answer that is neither yes nor no
    // repeats the question and keeps it open.
    writeFile(content / "Drums" / "kick.wav", "old kick");
    play({
        {"copy kick.wav Drums", {"Do you want to copy this file to \"Drums\"? (yes/no)"}},
        {"maybe", {"error: please answer yes or no", "Do you want to copy this file to \"Drums\"? (yes/no)"}},
        {"Y",
         {"Copying kick.wav", "kick.wav is \"kick (2).wav\" in Drums (the name was taken)", "copied 1 item to Drums"}},
        {"copy kick.wav \"snare 1.wav\" Drums", {"Do you want to copy these files to \"Drums\"? (yes/no)"}},
        {"n", {"nothing copied"}},
        {"copy kick.wav \"snare 1.wav\" Drums", {"Do you want to copy these files to \"Drums\"? (yes/no)"}},
        {"yes",
         {"File 1 of 2: Copying kick.wav", "File 2 of 2: Copying snare 1.wav",
          "kick.wav is \"kick (3).wav\" in Drums (the name was taken)", "copied 2 items to Drums"}},
        {"move notes.txt Drums", {"Do you want to move this file to \"Drums\"? (yes/no)"}},
        {"no", {"nothing moved"}},
        {"move notes.txt Drums", {"Do you want to move this file to \"Drums\"? (yes/no)"}},
        {"yes", {"Moving notes.txt", "moved 1 item to Drums"}},
        {"cd Drums", {"folder <content>/Drums"}},
        {"move ../Drums ..", {"error: \"../Drums\" is in \"..\" already"}},
        // Refused before anything is asked.
        {"copy .. hat.wav", {"error: no folder \"hat.wav\""}},
        {"copy . sub", {"error: no folder \"sub\""}},
        {"copy .. .", {"error: cannot copy the folder \"..\" into itself"}},
        {"move hat.wav .", {"error: \"hat.wav\" is in \".\" already"}},
        {"copy nothing.wav ..", {"error: no file or folder \"nothing.wav\""}},
        {"copy ..", {"error: usage: copy A... DEST"}},
        {"move x", {"error: usage: move A... DEST"}},
    });
    // The file that was there first keeps its content, and the copies carry that of the source.
    EXPECT_EQ(readFile(content / "Drums" / "kick.wav"), "old kick");
    EXPECT_EQ(readFile(content / "Drums" / "kick (2).wav"), "kick");
    EXPECT_EQ(readFile(content / "Drums" / "kick (3).wav"), "kick");
    EXPECT_EQ(readFile(content / "Drums" / "snare 1.wav"), "snare");
    EXPECT_EQ(readFile(content / "kick.wav"), "kick");
    EXPECT_FALSE(fs::exists(content / "notes.txt"));
    EXPECT_EQ(readFile(content / "Drums" / "notes.txt"), "notes");
    // The refused commands at the end of the table must not leave a question open.
    EXPECT_FALSE(console->isAsking());
}

TEST_F(ConsoleFilesTest, DeletesGoToTheTrashAndAskBeforeDeletingForGood) {
    writeFile(shm / "one.wav", "1");
    writeFile(shm / "two.wav", "2");
    // The question names the first refused file and counts all of them. The placeholder in it is
    // replaced when the step is played, like those in the table.
    const std::string refused = "The file \"<shm>/one.wav\" could not be moved to trash. Do you want to "
                                "permanently delete it? (2 items) (yes/no)";
    // While a question is open, the next line is its answer and not a command: "files" lists
    // nothing and only repeats the question. For files that the trash refuses a second question
    // follows; "no" keeps them, and only a second "yes" removes them.
    play({
        {"delete kick.wav", {"Do you want to delete this file permanently? (yes/no)"}},
        {"no", {"nothing deleted"}},
        {"delete kick.wav", {"Do you want to delete this file permanently? (yes/no)"}},
        {"files", {"error: please answer yes or no", "Do you want to delete this file permanently? (yes/no)"}},
        {"n", {"nothing deleted"}},
        {"delete kick.wav Drums", {"Do you want to delete these files permanently? (yes/no)"}},
        {"y", {"File 1 of 2: Deleting kick.wav", "File 2 of 2: Deleting Drums", "moved 2 items to the trash"}},
        {"delete .", {"error: cannot delete \".\": the current folder is in it"}},
        {"delete ..", {"error: cannot delete \"..\": the current folder is in it"}},
        {"delete nothing", {"error: no file or folder \"nothing\""}},
        {"delete", {"error: usage: delete A..."}},
        // The trash of the test's data home is on another volume than /dev/shm: it refuses.
        {"cd <shm>", {"folder <shm>"}},
        {"delete one.wav two.wav", {"Do you want to delete these files permanently? (yes/no)"}},
        {"yes", {"File 1 of 2: Deleting one.wav", "File 2 of 2: Deleting two.wav", refused}},
        {"no", {"error: kept 2 items that the trash refused"}},
        {"delete one.wav two.wav", {"Do you want to delete these files permanently? (yes/no)"}},
        {"yes", {"File 1 of 2: Deleting one.wav", "File 2 of 2: Deleting two.wav", refused}},
        {"yes", {"File 1 of 2: Deleting one.wav", "File 2 of 2: Deleting two.wav", "deleted 2 items for good"}},
    });
    EXPECT_FALSE(fs::exists(content / "kick.wav"));
    EXPECT_EQ(readFile(folder.path + "/data/Trash/files/kick.wav"), "kick");
    // A folder goes to the trash with what is in it.
    EXPECT_EQ(readFile(folder.path + "/data/Trash/files/Drums/hat.wav"), "hat");
    EXPECT_FALSE(fs::exists(shm / "one.wav"));
    EXPECT_FALSE(fs::exists(shm / "two.wav"));
}

// "quit" while a question is open answers it "no" (nothing is done) and is then taken as typed.
// The application's side of a quit: counts the requests and takes them (the loop runs on).
class FilesQuitRequests : public Object {
public:
    int requests = 0;
    // The sink is switched on only while this object exists, so no signal can reach it once it is
    // being destroyed.
    FilesQuitRequests() { sink.enable(true); }
    ~FilesQuitRequests() override { sink.enable(false); }
    void notify(ISubject*, const IMessage& message) override {
        // The sink gets what "Quorix.Application" signals; other messages are passed over and not
        // counted.
        if (!isMessageID(message, "RequestQuit"))
            return;
        requests++;
        AutoPtr<IObject> receiver;
        // The first argument is the object that takes the reply. It is asked for IObject, and
        // setting "result" to 1 on it tells the sender that the request was taken.
        if (IUnknown* object = message.getArg(0).objectValue())
            object->queryInterface(IObject::iid, reinterpret_cast<void**>(receiver.receive()));
        if (receiver)
            receiver->setProperty("result", Variant(int64(1)));
    }

private:
    SignalSink sink{"Quorix.Application", static_cast<IObserver*>(this)};
};

TEST_F(ConsoleFilesTest, QuitWhileAskedAnswersNoAndIsTakenAsTyped) {
    auto application = adopt(new FilesQuitRequests);
    int quits = 0;
    for (const char* typed : {"quit", "exit"}) {
        SCOPED_TRACE(typed);
        play({
            {"delete kick.wav", {"Do you want to delete this file permanently? (yes/no)"}},
            {typed, {"nothing deleted"}},
        });
        EXPECT_FALSE(console->isAsking());
        EXPECT_EQ(readFile(content / "kick.wav"), "kick");
        // The count rises by one per round, so the quit is requested exactly once and not also by
        // the answer "no".
        EXPECT_EQ(application->requests, ++quits);
    }
}

// On a terminal the progress rewrites the reply line in place, with the share done.
TEST_F(ConsoleFilesTest, ProgressOnATerminalRewritesOneLine) {
    FILE* screen = std::tmpfile();
    ASSERT_NE(screen, nullptr);
    {
        // The inner scope releases this console before its file is read and closed. Lines are
        // given to it directly, since type() talks to the fixture's console.
        auto terminal = adopt(new ConsoleFrontEnd(screen, true));
        terminal->interpretLine("copy kick.wav notes.txt Drums");
        ASSERT_TRUE(terminal->isAsking());
        terminal->interpretLine("yes");
        GetSignalHandler()->flush();
    }
    std::fflush(screen);
    std::rewind(screen);
    std::stringstream text;
    for (int c; (c = std::fgetc(screen)) != EOF;)
        text << char(c);
    std::fclose(screen);
    const std::string drawn = text.str();
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << "every line is drawn in place";
    // The sequence ESC [2K erases the whole line. Finding it directly before a text shows that
    // each text is drawn on a cleared line, with no rest of a longer one behind it.
    EXPECT_NE(drawn.find("\x1b[2KFile 1 of 2: Copying kick.wav"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("\x1b[2KFile 2 of 2: Copying notes.txt"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("\x1b[2Kcopied 2 items to Drums"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("%"), std::string::npos) << drawn;
    EXPECT_EQ(readFile(content / "Drums" / "notes.txt"), "notes");
}

}  // namespace console_files_test
