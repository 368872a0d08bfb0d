// The console's input: typed commands line by line, the end of the input, termination
// signals, and the application's answer to the request to quit.
#include "tessaly/console/consolefrontend.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

using namespace Quorix;

namespace console_input_test {

const char kHelp[] =
    "commands: open N, demo, rescan, get PATH, set PATH VALUE, play, stop, answer N, "
    "mixer [inputs|channels|outputs], focus N, note PITCH [VELOCITY], pad N, close, luminance dark|light|sync, commands, "
    "command CATEGORY NAME, marker [N], lyrics, show, setlist, item N, section N [now], player N, macro N VALUE, arranger, patch PLAYER N, "
    "files [PATH], cd [PATH], find TERMS, info NAME, mkdir NAME, rename OLD NEW, copy A... DEST, move A... DEST, "
    "delete A..., help, quit\n";

// Takes the requests to quit as the application does: answers them, then ends the event loop.
class ApplicationStandIn : public Object {
public:
    int requests = 0;
    ApplicationStandIn() { sink.enable(true); }
    ~ApplicationStandIn() override { sink.enable(false); }
    void notify(ISubject*, const IMessage& message) override {
        if (!isMessageID(message, "RequestQuit"))
            return;
        requests++;
        // An argument that holds no object leaves this null, and the assertion below then returns
        // before the loop is told to quit.
        AutoPtr<IObject> receiver;
        if (IUnknown* object = message.getArg(0).objectValue())
            object->queryInterface(IObject::iid, reinterpret_cast<void**>(receiver.receive()));
        ASSERT_TRUE(receiver);
        receiver->setProperty("result", Variant(int64(1)));
        GetEventLoop()->quitEventLoop(0);
    }

private:
    SignalSink sink{"Quorix.Application", static_cast<IObserver*>(this)};
};

class ConsoleTest : public ::testing::Test {
protected:
    int ends[2] = {-1, -1};
    // Opened with the fixture and not in SetUp, so a test that calls TearDown and SetUp again must
    // assign a new file between them.
    FILE* replies = std::tmpfile();
    AutoPtr<ConsoleFrontEnd> frontEnd;
    AutoPtr<ConsoleInput> console;

    void SetUp() override {
        // A started loop of its own: its termination handler blocks SIGINT and SIGTERM.
        GetEventLoop()->terminate();
        GetEventLoop()->startup(nullptr, nullptr);
        ASSERT_EQ(::pipe(ends), 0);
        frontEnd = adopt(new ConsoleFrontEnd(replies, false));
        console = adopt(new ConsoleInput(ends[0], *frontEnd));
    }
    void TearDown() override {
        console = nullptr;
        frontEnd = nullptr;
        // endInput may have closed the writing end already; its -1 keeps a descriptor number
        // reused since then from being closed here.
        for (int& end : ends)
            if (end >= 0) {
                ::close(end);
                end = -1;
            }
        if (replies)
            std::fclose(replies);
        replies = nullptr;
        GetEventLoop()->terminate();
        GetEventLoop()->startup(nullptr, nullptr);  // a fresh quit state
    }

    // In pieces that the pipe holds, each read as the event loop does while input waits.
    void type(const std::string& text) {
        // One thread both writes and reads, so a write larger than the pipe's free room would
        // block with nobody to empty it. The 1 MiB case below, 1048576 bytes and 6 more, goes out
        // as 32 full pieces and one of 6.
        for (size_t at = 0; at < text.size(); at += 32768) {
            const size_t piece = std::min<size_t>(32768, text.size() - at);
            ASSERT_EQ(::write(ends[1], text.data() + at, piece), ssize_t(piece));
            // Reading stops once FIONREAD counts no bytes, because a read from an empty pipe that
            // is still open could block.
            int waiting = 0;
            do
                console->onReadable();
            while (::ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting > 0);
        }
    }
    // With the writing end closed and the pipe already drained by type, the next read meets the
    // end of the input at once.
    void endInput() {
        ::close(ends[1]);
        ends[1] = -1;
        console->onReadable();
    }
    // Returns all replies since the console was set up, as it reads from the start and removes
    // nothing. Reading to the end leaves the position where the next reply is appended.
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
    // An unfinished word and blank lines do nothing, spaces and a carriage return around a word
    // are ignored, and a semicolon does not separate commands, so the quit after it never runs.
    struct Case {
        const char* input;
        bool quits;
        const char* reply;
    } cases[] = {
        {"quit\n", true, ""},
        {"  exit \r\n", true, ""},
        {"qu", false, ""},
        {"\n\n\t\n", false, ""},
        {"help\n", false, kHelp},
        {"reboot; quit\n", false, "error: unknown command \"reboot;\" (try \"help\")\n"},
    };
    for (const Case& c : cases) {
        TearDown();  // each case on a console of its own
        replies = std::tmpfile();
        SetUp();
        type(c.input);
        EXPECT_EQ(GetEventLoop()->isQuitRequested(), c.quits) << c.input;
        EXPECT_EQ(replied(), c.reply) << c.input;
        EXPECT_FALSE(console->hasEnded());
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
    EXPECT_EQ(replied(), kHelp);
    EXPECT_TRUE(GetEventLoop()->isQuitRequested());
}

// One limit for every line, however the reads cut it; one error reply per dropped line.
TEST_F(ConsoleTest, AnOverlongLineIsDroppedUpToItsEndWithOneErrorReply) {
    const std::string tooLong = "error: input line longer than 4096 bytes: ignored\n";
    // The limit counts the bytes before the line ending: help and 4092 spaces make 4096 and pass,
    // even with CR LF behind them, while 4093 spaces make 4097 and are dropped. In the first case
    // the quit after the 5000 y's is still part of the dropped line and must not run.
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::string reply;
    } cases[] = {
        {"two reads of 5000", {std::string(5000, 'x'), std::string(5000, 'y') + "quit\nhelp\n"}, tooLong + kHelp},
        {"6 KiB in two reads", {std::string(4096, 'x'), std::string(2048, 'x') + "\nhelp\n"}, tooLong + kHelp},
        {"4097 bytes", {"help" + std::string(4093, ' ') + "\nhelp\n"}, tooLong + kHelp},
        {"4096 bytes and CR LF", {"help" + std::string(4092, ' ') + "\r\n"}, kHelp},
        {"1 MiB", {std::string(1 << 20, 'z') + "\nhelp\n"}, tooLong + kHelp},
    };
    for (const Case& c : cases) {
        TearDown();
        replies = std::tmpfile();
        SetUp();
        for (const std::string& text : c.reads)
            type(text);
        EXPECT_FALSE(GetEventLoop()->isQuitRequested()) << c.what << ": the end of a long line is no command";
        EXPECT_EQ(replied(), c.reply) << c.what;
    }
}

TEST_F(ConsoleTest, InvalidUTF8IsShownAsReplacementCharacters) {
    // The two invalid bytes in front give one replacement character each. The reply quotes only
    // the first word, so the sequences after the space do not appear in it.
    type("\xff\xfeoops \xC3\xA9\xE2\x82 x\n");
    EXPECT_EQ(replied(), "error: unknown command \"\xEF\xBF\xBD\xEF\xBF\xBDoops\" (try \"help\")\n");
}

TEST_F(ConsoleTest, InputThatCannotBeWatchedIsReadFromPostedMessages) {
    FILE* file = std::tmpfile();
    std::fputs("help\nquit\n", file);
    // The console reads the descriptor and not the stream, so the text must be flushed to the file
    // and the offset set back to its start.
    std::fflush(file);
    std::rewind(file);
    auto fromFile = adopt(new ConsoleInput(::fileno(file), *frontEnd));
    fromFile->attach();
    while (!GetEventLoop()->isQuitRequested())
        GetEventLoop()->runPass(0);
    EXPECT_EQ(replied(), kHelp);
    fromFile->detach();
    std::fclose(file);
}

TEST_F(ConsoleTest, TerminationSignalsAskTheApplicationToQuit) {
    auto application = adopt(new ApplicationStandIn);
    // The loop started in SetUp keeps SIGTERM blocked, so the raise leaves it pending for a pass
    // to pick up instead of ending the test process.
    console->attach();
    ::raise(SIGTERM);
    while (!GetEventLoop()->isQuitRequested())
        GetEventLoop()->runPass(-1);
    EXPECT_EQ(application->requests, 1);
    console->detach();
}

// A host's data that the client is behind on: the network's idle pass hands out one slice of
// it a pass, however much waits.
struct HostBacklog : Unknown, IIdleTask {
    int32 waiting = 0;  // slices
    int32 handled = 0;
    std::function<void()> onSlice;
    void onIdle() override {
        if (waiting > 0) {
            waiting--;
            handled++;
            if (onSlice)
                onSlice();
        }
    }
    int64 getNextIdleTime() override { return waiting > 0 ? GetSignalHandler()->getTime() : kNoIdleTime; }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }
    tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
};

// While the client is behind on a host's data, a typed line is answered before another slice of
// it, and "quit" ends the run without one.
TEST_F(ConsoleTest, TypedLinesAndQuitComeBeforeTheHostDataQueued) {
    GetSignalHandler()->setTime(1000);
    auto application = adopt(new ApplicationStandIn);
    HostBacklog host;
    host.waiting = 1000;
    ASSERT_TRUE(GetGUI()->addIdleTask(&host));
    console->attach();
    GetEventLoop()->runPass(0);
    ASSERT_EQ(host.handled, 1);

    std::string repliedAtSlice;
    // Takes the replies at the moment the slice runs; looking after the pass would not tell which
    // came first.
    host.onSlice = [&] { repliedAtSlice = replied(); };
    // Written straight to the pipe, because type would read the line itself and bypass the loop's
    // own order.
    ASSERT_EQ(::write(ends[1], "help\n", 5), 5);
    GetEventLoop()->runPass(0);
    EXPECT_EQ(host.handled, 2);
    EXPECT_EQ(repliedAtSlice, kHelp) << "the line came before the pass's slice";

    ASSERT_EQ(::write(ends[1], "quit\n", 5), 5);
    EXPECT_EQ(GetEventLoop()->runEventLoop(), 0);
    EXPECT_EQ(application->requests, 1);
    EXPECT_EQ(host.handled, 2) << "no slice of the host's data after quit";
    EXPECT_EQ(host.waiting, 998);

    console->detach();
    // The task lives on the stack and must leave the idle list before the test returns.
    GetGUI()->removeIdleTask(&host);
    GetSignalHandler()->useSystemClock();
}

TEST_F(ConsoleTest, TheEndOfTheInputAsksTheApplicationWhenThereIsOne) {
    auto application = adopt(new ApplicationStandIn);
    type("quit\n");
    EXPECT_EQ(application->requests, 1);
    endInput();
    EXPECT_EQ(application->requests, 2);
    EXPECT_TRUE(GetEventLoop()->isQuitRequested());
}

}  // namespace console_input_test
