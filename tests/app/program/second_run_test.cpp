// tessaly-remote run twice with a home of its own: the first run shows the tutorial and writes
// the settings; the second does not show it again and starts with the luminance mode and the
// language that the settings hold.
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace second_run_test {

namespace fs = std::filesystem;
using Quorix::Test::ProgramProcess;

const std::string kLanguages = std::string(TESSALY_DATA_DIR) + "/app/languages";
const char* const kTutorial = "The tutorial is shown";

class Home {
public:
    Home() {
        for (const char* folder : {"home", "config", "data", "run"})
            fs::create_directories(root.path + "/" + folder);
    }
    ProgramProcess::Variables variables() const {
        return {{"HOME", root.path + "/home"},
                {"XDG_CONFIG_HOME", root.path + "/config"},
                {"XDG_DATA_HOME", root.path + "/data"},
                {"XDG_RUNTIME_DIR", root.path + "/run"},
                {"TESSALY_LANGUAGES_DIR", kLanguages},
                {"LANG", "C"},
                {"LC_ALL", ""},
                {"LC_MESSAGES", ""},
                {"NEMBRA_NAMESPACE", "second-run-" + std::to_string(::getpid())}};
    }
    // The program's settings file, wherever below the home it lies (other settings files, such
    // as the preset manager's, lie beside it).
    std::string settingsFile() const {
        for (const auto& entry : fs::recursive_directory_iterator(root.path))
            if (entry.path().filename() == "Tessaly Remote.settings")
                return entry.path().string();
        return std::string();
    }

private:
    Quorix::Test::TemporaryFolder root{"tessaly-second-run"};
};

// One run to the end of its input; its whole log.
std::string run(const Home& home, int& status) {
    ProgramProcess program(TESSALY_PROGRAM, {}, home.variables(), false);
    EXPECT_TRUE(program.started());
    status = program.wait();
    program.waitFor("\x01", std::chrono::seconds(5));  // reads to the end of the output
    return program.log;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SecondRunTest, TheTutorialOnceAndTheStoredLuminanceAndLanguageOnTheNextStart) {
    Home home;
    int status = -1;
    const std::string first = run(home, status);
    EXPECT_EQ(status, 0) << first;
    EXPECT_EQ(first.find(kTutorial), std::string::npos) << "the program has no tutorial to show\n" << first;
    EXPECT_NE(first.find("Welcome to Tessaly Remote!"), std::string::npos) << first;
    const std::string settings = home.settingsFile();
    ASSERT_FALSE(settings.empty()) << "no settings written";
    std::string stored = readFile(settings);
    ASSERT_NE(stored.find("path=\"Tutorial\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("shown=\"1\""), std::string::npos) << "the first run is noted\n" << stored;

    // What the options would store: the light mode and the German pack.
    const size_t end = stored.rfind("</Settings>");
    ASSERT_NE(end, std::string::npos) << stored;
    stored.insert(end, "<Section path=\"LuminanceSettings\"><Attributes luminanceMode=\"1\"/></Section>"
                       "<Section path=\"Language\"><Attributes code=\"de\" pack=\"" +
                           kLanguages + "/German.langpack\"/></Section>");
    std::ofstream(settings, std::ios::trunc) << stored;

    const std::string second = run(home, status);
    EXPECT_EQ(status, 0) << second;
    EXPECT_EQ(second.find(kTutorial), std::string::npos) << second;
    EXPECT_NE(second.find("Willkommen bei Tessaly Remote!"), std::string::npos) << "the German catalogue\n" << second;
    const std::string kept = readFile(settings);
    EXPECT_NE(kept.find("luminanceMode=\"1\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("code=\"de\""), std::string::npos) << kept;
}

}  // namespace second_run_test
