// tessaly-remote's console file commands in the running program, on a home of its own: the
// content folder listed, a copy and a delete asked on the console and answered by the next typed
// line, the copy beside a file of the same name, the delete into the test's own trash.
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace files_program_test {

namespace fs = std::filesystem;
using Quorix::Test::ProgramProcess;

const char* const kStarted = "Welcome to Tessaly Remote!";

class FilesHome {
public:
    FilesHome() {
        for (const char* folder : {"home", "config", "data", "run", "apps", "content/Drums"})
            fs::create_directories(root.path + "/" + folder);
    }
    std::string content() const { return root.path + "/content"; }
    std::string trash() const { return root.path + "/data/Trash/files"; }
    ProgramProcess::Variables variables() const {
        return {{"HOME", root.path + "/home"},
                {"XDG_CONFIG_HOME", root.path + "/config"},
                {"XDG_DATA_HOME", root.path + "/data"},
                {"XDG_RUNTIME_DIR", root.path + "/run"},
                {"TESSALY_APPS_DIR", root.path + "/apps"},
                {"TESSALY_CONTENT_DIR", content()},
                {"NEMBRA_NAMESPACE", "files-program-" + std::to_string(::getpid())}};
    }

private:
    Quorix::Test::TemporaryFolder root{"tessaly-files-program"};
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FilesProgram, CopiesAndDeletesAreAskedAndAnsweredOnTheConsole) {
    FilesHome home;
    writeFile(home.content() + "/kick.wav", "kick");
    writeFile(home.content() + "/Drums/kick.wav", "old kick");
    ProgramProcess program(TESSALY_PROGRAM, {}, home.variables(), true, true);
    ASSERT_TRUE(program.waitFor(kStarted)) << program.log;

    ASSERT_TRUE(program.type("files\n"));
    ASSERT_TRUE(program.waitFor("  kick.wav  4 bytes")) << program.log;
    EXPECT_NE(program.log.find(home.content() + ":"), std::string::npos) << program.log;

    // The question, then the answer on the next line.
    ASSERT_TRUE(program.type("copy kick.wav Drums\n"));
    ASSERT_TRUE(program.waitFor("Do you want to copy this file to \"Drums\"? (yes/no)")) << program.log;
    size_t mark = program.log.size();
    ASSERT_TRUE(program.type("yes\n"));
    ASSERT_TRUE(program.waitFor("copied 1 item to Drums", std::chrono::seconds(30), mark)) << program.log;
    EXPECT_NE(program.log.find("\"kick (2).wav\" in Drums", mark), std::string::npos) << program.log;

    ASSERT_TRUE(program.type("delete kick.wav\n"));
    ASSERT_TRUE(program.waitFor("Do you want to delete this file permanently? (yes/no)")) << program.log;
    mark = program.log.size();
    ASSERT_TRUE(program.type("n\n"));
    ASSERT_TRUE(program.waitFor("nothing deleted", std::chrono::seconds(30), mark)) << program.log;
    EXPECT_EQ(readFile(home.content() + "/kick.wav"), "kick");
    ASSERT_TRUE(program.type("delete kick.wav\n"));
    mark = program.log.size();
    ASSERT_TRUE(program.type("y\n"));
    ASSERT_TRUE(program.waitFor("moved 1 item to the trash", std::chrono::seconds(30), mark)) << program.log;

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
    EXPECT_FALSE(fs::exists(home.content() + "/kick.wav"));
    EXPECT_EQ(readFile(home.trash() + "/kick.wav"), "kick");
    EXPECT_EQ(readFile(home.content() + "/Drums/kick.wav"), "old kick");
    EXPECT_EQ(readFile(home.content() + "/Drums/kick (2).wav"), "kick");
}

}  // namespace files_program_test
