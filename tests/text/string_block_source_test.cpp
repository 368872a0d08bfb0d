// Strings made while a thread has a block source take their memory from it and give it back
// through it when they die, on any thread and after the source is gone.
#include "quorix/quorixtext.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Quorix;

namespace {

// Hands out heap blocks marked with a pattern behind the string's bytes and remembers the live
// ones; refuses blocks larger than limit.
struct CountingSource {
    static std::mutex lock;
    static std::set<void*> live;
    static std::atomic<int> freed;

    size_t limit;
    int handed = 0;
    StringBlockSource source{&CountingSource::allocate, this, &CountingSource::free};

    explicit CountingSource(size_t limit) : limit(limit) {}

    static void* allocate(void* context, size_t bytes) {
        auto* self = static_cast<CountingSource*>(context);
        if (bytes > self->limit)
            return nullptr;
        void* block = std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
        std::memset(block, 0xA5, bytes);
        self->handed++;
        std::lock_guard<std::mutex> guard(lock);
        live.insert(block);
        return block;
    }
    static void free(void* block) {
        {
            std::lock_guard<std::mutex> guard(lock);
            EXPECT_EQ(live.erase(block), 1u) << "a block the source did not hand out";
        }
        freed++;
        std::free(block);
    }
};

std::mutex CountingSource::lock;
std::set<void*> CountingSource::live;
std::atomic<int> CountingSource::freed{0};

// Sets the source for the scope and checks that the one before comes back.
struct SourceScope {
    const StringBlockSource* previous;
    const StringBlockSource* mine;
    explicit SourceScope(const StringBlockSource* source) : previous(SetStringBlockSource(source)), mine(source) {}
    ~SourceScope() { EXPECT_EQ(SetStringBlockSource(previous), mine); }
};

std::string repeated(const std::string& unit, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; i++)
        text += unit;
    return text;
}

}  // namespace

// Texts short and long, ASCII and not, from the source or (beyond what it takes) the heap; they
// stay right when copied, changed and released on another thread after the source is gone.
TEST(StringBlockSourceTest, StringsOfTheSourceLiveOnAndGiveTheirBlocksBack) {
    const std::string texts[] = {"a", "12.5 dB", repeated("\xC3\xA9t\xC3\xA9 ", 40), repeated("x", 300),
                                 repeated("\xE2\x82\xAC", 600)};
    const int freedBefore = CountingSource::freed;
    std::vector<String> strings;
    int handed = 0;
    {
        CountingSource counting(256);
        SourceScope scope(&counting.source);
        for (const std::string& text : texts)
            strings.push_back(String(CreateStringFromUTF8(text.data(), text.size())));
        {
            // A nested source and back.
            CountingSource nested(4096);
            SourceScope inner(&nested.source);
            strings.push_back(String(CreateStringFromUTF8("nested", 6)));
            EXPECT_EQ(nested.handed, 1);
        }
        strings.push_back(String(CreateStringFromUTF8("again", 5)));
        handed = counting.handed + 1;
        EXPECT_GE(counting.handed, 3);  // the short texts; the longest take the heap
        EXPECT_LT(counting.handed, int(std::size(texts)) + 1);
    }
    // Without a source strings are the heap's again.
    String plain(CreateStringFromUTF8("plain", 5));
    {
        std::lock_guard<std::mutex> guard(CountingSource::lock);
        EXPECT_EQ(int(CountingSource::live.size()), handed);
    }
    for (size_t i = 0; i < std::size(texts); i++)
        EXPECT_EQ(strings[i], String::fromUTF8(texts[i].c_str())) << i;
    EXPECT_EQ(strings[std::size(texts)], String::fromASCII("nested"));
    EXPECT_EQ(strings[std::size(texts) + 1], String::fromASCII("again"));
    // A copy shares the object; a change moves its text to a block of its own.
    String copy = strings[1];
    String changed = strings[0];
    changed.append(String::fromASCII(repeated("y", 500).c_str()));
    EXPECT_EQ(changed, String::fromUTF8(("a" + repeated("y", 500)).c_str()));
    EXPECT_EQ(strings[0], String::fromASCII("a"));
    std::thread([moved = std::move(strings)]() mutable { moved.clear(); }).join();
    EXPECT_EQ(copy, String::fromASCII("12.5 dB"));
    changed = String();
    copy = String();
    EXPECT_EQ(CountingSource::freed - freedBefore, handed);
    std::lock_guard<std::mutex> guard(CountingSource::lock);
    EXPECT_TRUE(CountingSource::live.empty());
}
