// The system shell opens native files and folders with xdg-open through the process launcher,
// the path as one argument (no shell between).
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/gui/appservices.h"
#include "quorix/system/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;
namespace fs = std::filesystem;
using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;

namespace {

// Records what would be started.
class ShellRecordingLauncher : public IProcessLauncher {
public:
    // The output is cleared before the refusal, so a caller that ignores the result finds null and
    // no stray pointer.
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The launcher lives on the test's stack, so counting is switched off: release must not delete
    // it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    // Joins a call into one line: the file, a mark if the search path is used, then each argument
    // up to the null pointer that ends the list. The program name appears twice because it is also
    // the first argument.
    tresult launch(const char* file, const char* const* arguments, bool searchPath) override {
        std::string line = std::string(file) + (searchPath ? " (path):" : ":");
        for (int i = 0; arguments[i]; i++)
            line += std::string(" ") + arguments[i];
        started.push_back(line);
        return kResultOk;
    }
    std::vector<std::string> started;
};

TEST(FileShellTest, OpensFilesAndFoldersThroughXdgOpenWithoutAShell) {
    TemporaryFolder folder{"quorix-shell"};
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    ShellRecordingLauncher launcher;
    SetProcessLauncher(&launcher);
    // A shell would split this name at the spaces and the semicolon. The temporary stream closes
    // at the end of the statement, so the file exists before it is opened.
    std::ofstream(root / "a b;rm -rf x.wav") << "x";
    EXPECT_EQ(GetSystemShell()->openFile(nativeUrl(root / "a b;rm -rf x.wav"), 0), IFileSystem::kNoError);
    EXPECT_TRUE(GetSystemShell()->showInFileManager(nativeUrl(root / "a b;rm -rf x.wav")));
    EXPECT_TRUE(GetSystemShell()->showInFileManager(nativeUrl(root, IUrl::kFolder)));
    // A missing file is reported as not found and nothing is launched.
    EXPECT_EQ(GetSystemShell()->openFile(nativeUrl(root / "missing.wav"), 0), IFileSystem::kNotFound);
    // A URL that isn't a native file is refused, also without a launch.
    Url remote;
    remote.setUrl(String::fromUTF8("http://example.invalid/a.wav"), IUrl::kFile);
    EXPECT_FALSE(GetSystemShell()->showInFileManager(remote));
    // Unregisters the local launcher before it goes away; its record can still be read.
    SetProcessLauncher(nullptr);
    const std::string path = (root / "a b;rm -rf x.wav").string();
    // Five requests leave three launches. Showing a file opens the folder that holds it, so the
    // second and third lines are equal.
    EXPECT_EQ(launcher.started, (std::vector<std::string>{"xdg-open (path): xdg-open " + path,
                                                          "xdg-open (path): xdg-open " + root.string(),
                                                          "xdg-open (path): xdg-open " + root.string()}));
}

}  // namespace
