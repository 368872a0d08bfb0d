// The mutable 8-bit text object made by CreateMutableCString.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Quorix;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Exercises the reference-counted text object through creation, resizing, cloning and interface
// queries. Objects start with one reference, and a test gives back what it holds, by explicit
// release() calls or, for one clone, through a unique_ptr with Releaser. Block sizes are checked
// by asking the allocator, which may report more than was requested; the comparison is therefore
// exact only under the address sanitizer and a lower bound elsewhere.
constexpr bool kExactBlockSizes = true;  // the sanitizer's allocator reports the requested size
#else
constexpr bool kExactBlockSizes = false;
#endif

// Checks that the text block has the expected size, exactly where the allocator can tell.
void expectBlockSize(IMutableCString* s, size_t expected) {
    // A fatal assertion leaves only this helper, not the calling test.
    ASSERT_NE(s->text(), nullptr);
    size_t size = malloc_usable_size(s->text());
    if (kExactBlockSizes)
        EXPECT_EQ(size, expected);
    else
        EXPECT_GE(size, expected);
    // This destroys the text and its terminator, so callers compare contents first.
    std::memset(s->text(), 'x', expected);  // the holder may write up to the capacity
}

struct Releaser {
    void operator()(IMutableCString* s) const {
        if (s)
            s->release();
    }
};

TEST(MutableCString, CreateCopiesNonEmptyTexts) {
    IMutableCString* s = CreateMutableCString("abc");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->text(), nullptr);
    EXPECT_STREQ(s->text(), "abc");
    expectBlockSize(s, 16);
    EXPECT_EQ(s->release(), 0u);

    const char bytes[] = "\xC3\xA9\xFF\x01 end";
    s = CreateMutableCString(bytes);
    // sizeof counts the terminator, so 9 bytes are compared; 0xFF, which is not valid UTF-8, must
    // come through unchanged.
    EXPECT_EQ(std::memcmp(s->text(), bytes, sizeof bytes), 0);
    s->release();

    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        s = CreateMutableCString(empty);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->text(), nullptr);
        EXPECT_EQ(s->release(), 0u);
    }
}

TEST(MutableCString, ResizeRoundsToWholeSixteenByteBlocks) {
    struct Step {
        int32 length;
        size_t block;  // 0: no block
        // Relative to the step before. False makes no claim, because an allocator may hand out the
        // same address again.
        bool sameBlock;
    };
    // The expected blocks equal length + 2 rounded up to 16: 14 gives 16, 15 needs 17 and gets 32,
    // 31 needs 33 and gets 48. Going from 30 to 16 still needs 32, so the block stays; zero and
    // negative lengths succeed and drop it.
    const Step steps[] = {
        {14, 16, false}, {15, 32, false}, {30, 32, true}, {16, 32, true},
        {31, 48, false}, {0, 0, false},   {-5, 0, false}, {1, 16, false},
    };
    IMutableCString* s = CreateMutableCString(nullptr);
    char* previous = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.length);
        EXPECT_TRUE(s->resize(step.length));
        if (step.block == 0) {
            EXPECT_EQ(s->text(), nullptr);
        } else {
            expectBlockSize(s, step.block);
            if (step.sameBlock) {
                EXPECT_EQ(s->text(), previous);
            }
        }
        previous = s->text();
    }
    s->release();
}

TEST(MutableCString, ResizeKeepsTheBytesThatFit) {
    IMutableCString* s = CreateMutableCString("0123456789abcdefghij");  // 32-byte block
    ASSERT_TRUE(s->resize(100));
    EXPECT_STREQ(s->text(), "0123456789abcdefghij");
    ASSERT_TRUE(s->resize(5));
    // All 16 bytes of the smaller block are kept, not just the 5 asked for. They hold no
    // terminator, so a string comparison would run past the end.
    EXPECT_EQ(std::memcmp(s->text(), "0123456789abcdef", 16), 0);
    expectBlockSize(s, 16);
    s->release();
}

TEST(MutableCString, CloneIsAnIndependentCopy) {
    IMutableCString* s = CreateMutableCString("name");
    IMutableCString* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->text(), nullptr);
    EXPECT_NE(copy->text(), s->text());
    EXPECT_STREQ(copy->text(), "name");
    copy->text()[0] = 'N';
    EXPECT_STREQ(s->text(), "name");
    EXPECT_EQ(copy->retain(), 2u);  // one reference for the caller
    copy->release();
    EXPECT_EQ(copy->release(), 0u);

    // A block holding an empty text, or none, clones into an object without a block.
    s->text()[0] = 0;
    // The first pass clones a block that starts with 0; the resize(0) at its end leaves the second
    // pass a source without a block.
    for (int i = 0; i < 2; i++) {
        copy = s->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->text(), nullptr);
        copy->release();
        s->resize(0);
    }
    s->release();
}

TEST(MutableCString, CloneNeverReadsPastAnUnterminatedBlock) {
    IMutableCString* s = CreateMutableCString("abc");
    std::memset(s->text(), 'z', 16);  // the holder filled the whole block without a terminator
    std::unique_ptr<IMutableCString, Releaser> copy(s->clone());
    ASSERT_NE(copy->text(), nullptr);
    // The clone has to supply a terminator of its own after the 16 copied characters, or strlen
    // would run on.
    EXPECT_EQ(std::strlen(copy->text()), 16u);
    EXPECT_EQ(std::string(copy->text()), std::string(16, 'z'));
    s->release();
}

TEST(MutableCString, AnswersItsInterfaceAndIUnknown) {
    IMutableCString* s = CreateMutableCString("abc");
    void* out = nullptr;
    ASSERT_EQ(s->queryInterface(IMutableCString::iid, &out), kResultOk);
    EXPECT_EQ(out, s);
    ASSERT_EQ(s->queryInterface(IUnknown::iid, &out), kResultOk);
    // The void pointer holds the IUnknown address, which differs from s, so it must be cast back
    // to exactly that type.
    auto* unknown = static_cast<IUnknown*>(out);
    EXPECT_NE(static_cast<void*>(unknown), static_cast<void*>(s));  // the object, not the interface
    ASSERT_EQ(unknown->queryInterface(IMutableCString::iid, &out), kResultOk);
    EXPECT_EQ(out, s);
    // One reference from creation, three from the queries and this one make five.
    EXPECT_EQ(s->retain(), 5u);  // each successful query added one

    for (const UID& other : {IString::iid, IUnicodeUtilities::iid}) {
        // A non-null start value shows that a failed query clears the pointer.
        out = &out;
        EXPECT_EQ(s->queryInterface(other, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    // Both interfaces share one count, so releasing through either lowers it; failed queries added
    // nothing.
    EXPECT_EQ(unknown->release(), 4u);
    EXPECT_EQ(s->release(), 3u);
    EXPECT_EQ(s->release(), 2u);
    EXPECT_EQ(s->release(), 1u);
    EXPECT_EQ(s->release(), 0u);
}

}  // namespace
