// tessaly-remote starts its preset system: "DataStore.db" is made in the application folder; a
// store file that is no database is kept aside with the reason logged, and the program still
// starts and ends cleanly.
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace preset_store_program_test {

namespace fs = std::filesystem;
using Quorix::Test::ProgramProcess;

const char* const kStarted = "Welcome to Tessaly Remote!";

class PresetHome {
public:
    PresetHome() {
        for (const char* folder : {"home", "config", "data", "run", "apps", "shipped"})
            fs::create_directories(root.path + "/" + folder);
    }
    std::string apps() const { return root.path + "/apps"; }
    std::string store() const { return apps() + "/DataStore.db"; }
    ProgramProcess::Variables variables() const {
        return {{"HOME", root.path + "/home"},
                {"XDG_CONFIG_HOME", root.path + "/config"},
                {"XDG_DATA_HOME", root.path + "/data"},
                {"XDG_RUNTIME_DIR", root.path + "/run"},
                {"TESSALY_APPS_DIR", apps()},
                {"TESSALY_DEPLOYMENT_DIR", root.path + "/shipped"},
                {"NEMBRA_NAMESPACE", "preset-store-" + std::to_string(::getpid())}};
    }

private:
    Quorix::Test::TemporaryFolder root{"tessaly-preset-store"};
};

// The first bytes of a database file of SQLite.
bool isDatabase(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[16] = {};
    file.read(header, sizeof header);
    return file && std::string(header, 15) == "SQLite format 3";
}

TEST(PresetStoreProgram, TheDataStoreIsMadeInTheApplicationFolderAtStartUp) {
    PresetHome home;
    ProgramProcess program(TESSALY_PROGRAM, {}, home.variables(), true);
    ASSERT_TRUE(program.waitFor(kStarted)) << program.log;
    EXPECT_TRUE(isDatabase(home.store())) << program.log;
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(isDatabase(home.store()));
    EXPECT_FALSE(fs::exists(home.apps() + "/../home/Documents")) << "the content folder is not made";
}

TEST(PresetStoreProgram, AStoreFileThatIsNoDatabaseIsKeptAsideAndTheProgramStarts) {
    PresetHome home;
    {
        std::ofstream file(home.store(), std::ios::binary);
        file << "these are the user's bytes, not a database";
    }
    ProgramProcess program(TESSALY_PROGRAM, {}, home.variables(), true);
    ASSERT_TRUE(program.waitFor(kStarted)) << program.log;
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0);
    EXPECT_NE(program.log.find("DataStore.db"), std::string::npos) << "the reason is logged: " << program.log;
    EXPECT_TRUE(isDatabase(home.store()));
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(home.apps()))
        if (entry.path().filename().string().rfind("DataStore.db.", 0) == 0) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            kept = kept || text == "these are the user's bytes, not a database";
        }
    EXPECT_TRUE(kept) << "the old file is kept aside";
}

}  // namespace preset_store_program_test
