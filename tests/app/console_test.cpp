// The program's console: typed commands line by line, the end of the input, termination
// signals.
#include "tessaly/app/console.h"
#include "tessaly/app/application.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Tessaly;

namespace console_test {

// Feeds the console through a pipe: the tests write into ends[1], the console reads from ends[0],
// and its answers go to a temporary file that replied() reads back.
class ConsoleTest : public ::testing::Test {
protected:
    Tessaly::Test::ShellEnvironment environment;
    int ends[2] = {-1, -1};
    FILE* replies = std::tmpfile();
    AutoPtr<Console> console;

    void SetUp() override {
        ASSERT_EQ(::pipe(ends), 0);
        console = adopt(new Console(ends[0], replies));
    }
    void TearDown() override {
        // The console goes first, while the descriptor it reads from and the file it writes to are
        // still open.
        console = nullptr;
        for (int end : ends)
            if (end >= 0)
                ::close(end);
        std::fclose(replies);
    }

    // Writes the text and then calls the console until the pipe is empty, because one call need
    // not take all that waits. Writing and reading happen on the same thread, so the text must fit
    // into the pipe's buffer or the write would block.
    void type(const std::string& text) {
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
        int waiting = 0;
        do
            console->onReadable(ends[0]);  // as the event loop does while input waits
        while (::ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting > 0);
    }
    void endInput() {
        ::close(ends[1]);
        // Marks the end as closed, so TearDown does not close the same number a second time.
        ends[1] = -1;
        // With the only writer closed, this read meets the end of the input instead of waiting.
        console->onReadable(ends[0]);
    }
    // Starts from the beginning of the file each time, so it returns everything answered so far
    // and not just the latest reply. Reading up to the end of the file also leaves the stream in a
    // state where C allows the console to write to it again.
    std::string replied() {
        std::fflush(replies);
        std::rewind(replies);
        std::string text;
        char buffer[256];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, replies))
            text.append(buffer, got);
        return text;
    }
};

TEST_F(ConsoleTest, Lines) {
    // Blanks and a carriage return around a command are dropped, blank lines get no answer, and
    // "qu" without a line end is not yet a command. A semicolon separates nothing: "reboot; quit"
    // is one unknown command.
    struct Case {
        const char* input;
        bool quits;
        const char* reply;
    } cases[] = {
        {"quit\n", true, ""},
        {"  exit \r\n", true, ""},
        {"qu", false, ""},
        {"\n\n\t\n", false, ""},
        {"help\n", false, "Commands: quit, help\n"},
        {"reboot; quit\n", false, "Unknown command: reboot; quit (try \"help\")\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        type(c.input);
        EXPECT_EQ(GetEventLoop()->isQuitRequested(), c.quits) << c.input;
        EXPECT_EQ(replied(), c.reply) << c.input;
        EXPECT_FALSE(console->hasEnded());
        TearDown();
        // TearDown closed the previous file, and the next use of the fixture, its own final
        // TearDown included, needs an open one.
        replies = std::tmpfile();
        // Restarts the event loop so that a quit request does not carry over: "exit" comes right
        // before "qu", which expects none.
        GetEventLoop()->terminate();
        GetEventLoop()->startup(nullptr, nullptr);
    }
}

TEST_F(ConsoleTest, ALineSplitAcrossReadsIsOneCommand) {
    type("qu");
    EXPECT_FALSE(GetEventLoop()->isQuitRequested());
    type("it\n");
    EXPECT_TRUE(GetEventLoop()->isQuitRequested());
}

TEST_F(ConsoleTest, TheEndOfTheInputQuitsAfterItsLastLine) {
    type("help");
    EXPECT_EQ(replied(), "");
    endInput();
    EXPECT_TRUE(console->hasEnded());
    EXPECT_EQ(replied(), "Commands: quit, help\n");
    EXPECT_TRUE(GetEventLoop()->isQuitRequested());
}

TEST_F(ConsoleTest, AnOverlongLineIsDroppedUpToItsEnd) {
    // No line end yet, so the second text still belongs to the same line. Everything up to its
    // line break is dropped, "quit" included, with one message for the whole line; "help" after it
    // is read normally.
    type(std::string(5000, 'x'));
    type(std::string(5000, 'y') + "quit\nhelp\n");
    EXPECT_FALSE(GetEventLoop()->isQuitRequested()) << "the end of the long line is no command";
    EXPECT_EQ(replied(), "Input line too long: ignored\nCommands: quit, help\n");
}

// Takes its input from a regular file in place of the pipe. No test code calls onReadable() here,
// so after attach() the passes of the event loop alone must bring in both lines.
TEST_F(ConsoleTest, InputThatCannotBeWatchedIsReadFromPostedMessages) {
    FILE* file = std::tmpfile();
    std::fputs("help\nquit\n", file);
    std::fflush(file);
    std::rewind(file);
    auto fromFile = adopt(new Console(::fileno(file), replies));
    fromFile->attach();
    while (!GetEventLoop()->isQuitRequested())
        GetEventLoop()->runPass(0);
    EXPECT_EQ(replied(), "Commands: quit, help\n");
    fromFile->detach();
    std::fclose(file);
}

TEST_F(ConsoleTest, TerminationSignalsAskTheApplicationToQuit) {
    auto application = adopt(new Application("testapp"));
    // Has to come before the signal is raised: by default SIGTERM would end the test process.
    console->attach();
    ::raise(SIGTERM);
    while (!GetEventLoop()->isQuitRequested())
        GetEventLoop()->runPass(-1);
    EXPECT_TRUE(application->isQuitting());
    console->detach();
    // Removing the application from the root hands back the root's reference, which is then
    // released here; the local pointer drops its own at the end of the test.
    if (RuntimeEnvironment::instance().removeChild(application.get()))
        application->release();
}

}  // namespace console_test
