// The program's console: any input, in chunks as a pipe delivers them, is read to its end and
// interpreted as commands without harm, and its end asks the program to quit. The file commands
// read a content folder of the run; the ones that change files or leave that folder are not
// run here (their own tests cover them), so that no input touches the machine's files.
#include "fuzz_support.h"
#include "tessaly/console/consolefrontend.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

// A line that would change files or leave the run's content folder.
bool changesFiles(const uint8_t* data, size_t size) {
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        for (const char* command : {"cd", "mkdir", "rename", "copy", "move", "delete"})
            if (first == command)
                return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = [] {
        char pattern[] = "/tmp/tessaly-fuzz-console-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    ::setenv("TESSALY_CONTENT_DIR", (folder + "/content").c_str(), 1);
    ::setenv("TESSALY_SETTINGS_DIR", (folder + "/settings").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 60000 || changesFiles(data, size))  // within one pipe's buffer, so that the writer never blocks
        return 0;
    static FILE* replies = std::fopen("/dev/null", "w");
    int ends[2];
    if (::pipe(ends) != 0)
        return 0;
    IEventLoop* loop = GetEventLoop();
    loop->startup(nullptr, nullptr);  // a fresh quit state
    {
        auto frontEnd = adopt(new ConsoleFrontEnd(replies, (size & 1) != 0));
        auto console = adopt(new ConsoleInput(ends[0], *frontEnd));
        // The first byte splits the input into two writes, as a terminal's lines arrive.
        const size_t split = size > 0 ? std::min<size_t>(data[0], size) : 0;
        for (auto [from, to] : {std::pair{size_t(0), split}, std::pair{split, size}}) {
            if (to > from && ::write(ends[1], data + from, to - from) != ssize_t(to - from))
                break;
            int waiting = 0;
            while (::ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting > 0)
                console->onReadable();
        }
        ::close(ends[1]);
        console->onReadable();
        FUZZ_CHECK(console->hasEnded(), "the end of the input was seen");
        FUZZ_CHECK(loop->isQuitRequested(), "the end of the input quits");
        frontEnd->redraw();
    }
    ::close(ends[0]);
    loop->terminate();
    GetSignalHandler()->flush();
    return 0;
}
