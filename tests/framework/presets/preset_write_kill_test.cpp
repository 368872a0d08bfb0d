// A preset write that is killed half-way (SIGKILL of the writing child process) leaves the old
// preset file as it was: the package is written aside and put in place only when complete.
#include "temporary_folder.h"

#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/storableobject.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Writes its text; with a pipe, tells the parent after a first part and then never ends.
class StalledWriter : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Makes the object storable for the preset, in the stalling and in the ordinary role
        // alike.
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override {
        const std::string part(65536, 'n');
        // Without a pipe this is an ordinary target that saves its whole text. The first store and
        // the final reader use it that way.
        if (stallPipe < 0)
            return stream.write(text.data(), int32(text.size())) == int32(text.size());
        // A block of 65536 bytes goes out before the parent is told, so the kill falls into a
        // write that has begun. The result is not needed, because this branch does not return.
        stream.write(part.data(), int32(part.size()));
        const char written = 'w';
        [[maybe_unused]] ssize_t told = ::write(stallPipe, &written, 1);
        for (;;)
            ::pause();  // until the parent kills the process
    }
    bool load(IStream& stream) override {
        text.clear();
        char buffer[256];
        int32 got;
        while ((got = stream.read(buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(got));
        return true;
    }
    std::string text;
    int stallPipe = -1;
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PresetWriteKill, AWriterKilledHalfWayLeavesTheOldPresetIntact) {
    TemporaryFolder folder{"preset-kill"};
    const std::string path = folder.path + "/Lead.preset";
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    auto meta = adopt(new PackageInfo);
    meta->setString(PresetMetaInfo::kDocumentTitle, text("Lead"));
    auto preset = adopt(new PresetFile(url, meta.get()));
    auto first = adopt(new StalledWriter);
    first->text = "the old state";
    ASSERT_TRUE(preset->store(static_cast<IStorable*>(first.get())));
    // Taken after a complete store, as the bytes that must still be there after the kill.
    const std::string before = fileBytes(path);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child works on its own copy of the preset. It must not run on into the parent's checks
    // or clean up the shared temporary folder, hence the direct exit after the store.
    if (child == 0) {
        ::close(fds[0]);
        auto stalled = adopt(new StalledWriter);
        stalled->stallPipe = fds[1];
        preset->store(static_cast<IStorable*>(stalled.get()));
        ::_exit(3);  // not reached
    }
    ::close(fds[1]);
    pollfd told{fds[0], POLLIN, 0};
    const int ready = ::poll(&told, 1, 120000);  // far above a normal write
    char byte = 0;
    // The parent has closed its write end, so a child that ends early makes poll return and read
    // give 0. That counts as not writing, just as a timeout does.
    const bool writing = ready == 1 && ::read(fds[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is killed and collected before writing is checked, so a failed check leaves no
    // process behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(fds[0]);
    ASSERT_TRUE(writing) << "the child began its write";
    // An exit with code 3 would mean that the store had returned, and the test would have shown
    // nothing about an interrupted write.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(fileBytes(path), before);
    // A new preset without meta information, so that the state is read from the file and not from
    // the object that stored it.
    auto reopened = adopt(new PresetFile(url, nullptr));
    auto reader = adopt(new StalledWriter);
    EXPECT_TRUE(reopened->restore(static_cast<IStorable*>(reader.get())));
    EXPECT_EQ(reader->text, "the old state");
}

}  // namespace
