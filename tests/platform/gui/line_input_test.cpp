// Typed lines from a descriptor: split however the reads cut them, one limit for every line
// with one report per dropped line, valid UTF-8 handed on, the end told once, and input that
// the loop cannot watch read in posted passes.
#include "quorix/autoptr.h"
#include "quorix/gui/eventloop.h"
#include "quorix/gui/lineinput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Quorix;

namespace {

// All callbacks go into one log, so a comparison checks the order of lines, drops and end as well
// as their content. Declared before the input that refers to it, it is destroyed after it.
struct Lines : ILineReceiver {
    std::vector<std::string> log;
    void onLine(const std::string& line) override { log.push_back("line " + line); }
    void onLineDropped(size_t limit) override { log.push_back("dropped " + std::to_string(limit)); }
    void onInputEnd() override { log.push_back("end"); }
};

using Log = std::vector<std::string>;

TEST(LineInputTest, LinesAreSplitWhereverTheReadsCutThem) {
    // Exactly the longest line that is still handed on: 4096 bytes, as the drop reports show.
    const std::string big(LineInput::kMaxLine, 'a');
    // The line ending does not count towards the limit: 4096 bytes and then CR LF still pass, even
    // with CR and LF in separate reads. A CR followed by "x" is content, which makes that line too
    // long. A last line without an ending is handed on before the end is told, but a dropped one
    // is not reported again there.
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        Log expected;
    } cases[] = {
        {"pieces", {"he", "lp\nqu", "it\r\n", "last"}, {"line help", "line quit", "line last", "end"}},
        {"empty lines", {"\n\r\n"}, {"line ", "line ", "end"}},
        {"at the limit", {big + "\n"}, {"line " + big, "end"}},
        {"at the limit with CR LF", {big, "\r", "\n"}, {"line " + big, "end"}},
        {"one past the limit", {big + "b\nnext\n"}, {"dropped 4096", "line next", "end"}},
        {"6 KiB in two reads", {big, std::string(2048, 'c') + "\nnext"}, {"dropped 4096", "line next", "end"}},
        {"CR past the limit", {big + "\rx\n"}, {"dropped 4096", "end"}},
        {"dropped up to the end", {std::string(10000, 'd')}, {"dropped 4096", "end"}},
    };
    for (const Case& c : cases) {
        Lines lines;
        // With -1 there is no descriptor to read; the test passes the bytes in through take() and
        // tells the end itself.
        auto input = adopt(new LineInput(-1, lines));
        for (const std::string& read : c.reads)
            input->take(read.data(), read.size());
        input->takeEnd();
        input->takeEnd();  // told once
        EXPECT_EQ(lines.log, c.expected) << c.what;
        EXPECT_TRUE(input->hasEnded());
    }
}

// 256 pieces of 4096 bytes make 1,048,576 bytes without a line ending. They give one report, not
// one per piece.
TEST(LineInputTest, AMegabyteLineIsOneDroppedLine) {
    Lines lines;
    auto input = adopt(new LineInput(-1, lines));
    const std::string piece(4096, 'z');
    for (int i = 0; i < 256; i++)
        input->take(piece.data(), piece.size());
    // The first newline ends the dropped line, after which lines are handed on again.
    input->take("\nhelp\n", 6);
    EXPECT_EQ(lines.log, (Log{"dropped 4096", "line help"}));
}

TEST(LineInputTest, InvalidUTF8BecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    // Each byte that cannot be part of a valid sequence becomes one U+FFFD, so the three bytes of
    // an encoded surrogate give three. A valid start that is cut short gives one for all its
    // bytes.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"},  // é € 🎵
        {"a\xFF" "b", "a" + r + "b"},
        {"\x80\xBF", r + r},                    // stray continuations
        {"\xC0\xAF", r + r},                    // overlong "/"
        {"\xE0\x80\xAF", r + r + r},            // overlong in three bytes
        {"\xED\xA0\x80", r + r + r},            // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},    // beyond U+10FFFF
        {"\xE2\x82" "x", r + "x"},              // cut: one U+FFFD for the valid start
        {"\xF0\x9F\x8E", r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineInput::toValidUTF8(c.in), c.out) << c.in;

    Lines lines;
    auto input = adopt(new LineInput(-1, lines));
    input->take("x\xFFy\n", 4);
    EXPECT_EQ(lines.log, (Log{"line x" + r + "y"}));
}

class LineInputLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends a loop that an earlier test may have left running, so each test starts with a fresh
        // one.
        GetEventLoop()->terminate();
        ASSERT_TRUE(GetEventLoop()->startup(nullptr, nullptr));
    }
    void TearDown() override { GetEventLoop()->terminate(); }
};

TEST_F(LineInputLoopTest, APipeIsWatchedAndAFileReadInPostedPasses) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Lines fromPipe;
    auto piped = adopt(new LineInput(ends[0], fromPipe));
    piped->attach();
    EXPECT_TRUE(piped->isWatched());
    ASSERT_EQ(::write(ends[1], "one\ntwo", 7), 7);
    ::close(ends[1]);
    // The closed write end is what lets this loop finish: the input sees the end after seven
    // bytes, hands on "two", which has no newline, and then tells the end.
    while (!piped->hasEnded())
        GetEventLoop()->runPass(-1);
    EXPECT_EQ(fromPipe.log, (Log{"line one", "line two", "end"}));
    // Detached before the descriptor is closed, so the loop does not go on watching a number that
    // the system may give to another file.
    piped->detach();
    ::close(ends[0]);

    FILE* file = std::tmpfile();
    const std::string text = std::string(5000, 'f') + "\nhelp\nquit\n";
    std::fwrite(text.data(), 1, text.size(), file);
    // The input reads the descriptor and knows nothing of the stdio buffer, so the text has to be
    // written out and the file position set back to the start first.
    std::fflush(file);
    std::rewind(file);
    Lines fromFile;
    auto read = adopt(new LineInput(::fileno(file), fromFile));
    read->attach();
    EXPECT_FALSE(read->isWatched());
    // Nothing watches the file, so the reading goes forward only through the passes run here.
    while (!read->hasEnded())
        GetEventLoop()->runPass(0);
    EXPECT_EQ(fromFile.log, (Log{"dropped 4096", "line help", "line quit", "end"}));
    read->detach();
    std::fclose(file);
}

}  // namespace
