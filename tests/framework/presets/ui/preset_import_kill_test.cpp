// An import killed while it copies a preset file (SIGKILL of the importing child process in the
// middle of the copy: the child's file size limit stops it there) leaves no part of the file
// under its real name, and the source intact; the next import copies it whole.
#include "preset_ui_fixture.h"

#include <csignal>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

constexpr size_t kLargeState = 768 * 1024;      // bytes that do not compress
constexpr rlim_t kCopyLimit = 256 * 1024;         // the child's largest file: the copy stops inside

// A state of kLargeState random bytes.
class LargeState : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override {
        std::mt19937 random(77);
        std::vector<uint32> words(kLargeState / 4);
        for (uint32& word : words)
            word = random();
        return stream.write(words.data(), int32(kLargeState)) == int32(kLargeState);
    }
    bool load(IStream&) override { return true; }
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writing past the file size limit stops the child there: it is killed at once.
void killedBySizeLimit(int) {
    ::raise(SIGKILL);
}

TEST_F(PresetUiTest, AnImportKilledWhileItCopiesLeavesNoPartUnderTheRealName) {
    fs::create_directories(path("incoming"));
    {
        auto info = adopt(new PackageInfo);
        SynthTarget unused;
        SynthMediator(unused, "Synth").getPresetMetaInfo(*info);
        info->setString(PresetMetaInfo::kDocumentTitle, text("Big"));
        auto preset = adopt(new PresetFile(fileUrl("incoming/Big.preset"), info.get()));
        auto state = adopt(new LargeState);
        ASSERT_TRUE(preset->store(static_cast<IStorable*>(state.get())));
    }
    const std::string source = bytesOf(path("incoming/Big.preset"));
    ASSERT_GT(source.size(), size_t(2 * kCopyLimit));
    std::vector<Url> urls(1);
    urls[0].fromPosixPath(path("incoming/Big.preset").c_str(), IUrl::kFile);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{kCopyLimit, kCopyLimit};
        ::signal(SIGXFSZ, killedBySizeLimit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        component->getTrader().importPresets(urls, nullptr);
        ::_exit(3);  // the copy went through the limit: not expected
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    const std::string classFolder = path("user/Acme/Synth");
    EXPECT_FALSE(fs::exists(classFolder + "/Big.preset"));
    // The copy was an unnamed file (gone with the process), or, where the file system has none,
    // a hidden part file.
    for (const auto& entry : fs::directory_iterator(classFolder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind(".~copy-", 0), 0u) << "only a hidden part file: " << name;
    }
    EXPECT_EQ(bytesOf(path("incoming/Big.preset")), source);

    // The next import copies the whole file under its name.
    alerts->reset();
    EXPECT_TRUE(component->getTrader().importPresets(urls, nullptr));
    EXPECT_EQ(bytesOf(classFolder + "/Big.preset"), source);
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{"[0] One preset file was imported."}));
}

}  // namespace
