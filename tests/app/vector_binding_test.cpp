// Binding the program's vector operation table.
#include "tessaly/app/vectorbinding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Tessaly;
using namespace DSP::Vexmath;

namespace vector_binding_test {

// A stand-in library: its information and a bind function that fails at one entry.
struct FakeLibrary {
    // The fields are static because the library is passed as plain function pointers, which carry
    // no object, so each test shares them and SetUp has to restore them.
    static inline int32_t kind = 1;
    static inline const char* variant = "vectorcall";
    // An index of -1 equals no request index, so every request succeeds.
    static inline int failAt = -1;  // index of the request that fails
    static inline std::vector<std::string> requests;

    static void info(LibraryInfo* out, int) {
        out->kind = kind;
        out->variant = variant;
    }
    // The index is the number of requests seen so far, taken before the name is added, so a
    // failing request is recorded too.
    static bool bind(VectorOpTableEntryRaw* entry, int) {
        const int index = int(requests.size());
        requests.push_back(entry->name);
        if (index == failAt)
            return false;
        // The mark is written only on success, which lets a test tell a bound entry from one that
        // failed.
        entry->data[0] = 1;
        return true;
    }
};

class VectorBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        VectorBinding::reset();
        FakeLibrary::kind = 1;
        FakeLibrary::variant = "vectorcall";
        FakeLibrary::failAt = -1;
        FakeLibrary::requests.clear();
    }
    void TearDown() override {
        // A table that is already bound ignores a further bind, so the fake's entries must be
        // cleared first.
        VectorBinding::reset();
        VectorBinding::bind({&vexmathraryInfo, &vexmathraryBindFunction});  // as the program left it
    }
    const VectorBinding::Library fake{&FakeLibrary::info, &FakeLibrary::bind};
};

// A plain TEST without the fixture, whose SetUp would reset the very binding this checks.
TEST(VectorBindingLoadTest, TheProgramTableIsBoundToTheLibraryAtLoad) {
    EXPECT_TRUE(VectorBinding::isBound());
    VectorOpTableEntryRaw* table = VectorBinding::getTable();
    EXPECT_STREQ(table[0].name, "opSet_float_d1_c1_num");
    EXPECT_STREQ(table[VectorBinding::kOperationCount - 1].name, "opGainVu_double_d1_s0_c1_o1");
    for (int i = 0; i < VectorBinding::kOperationCount; i++)
        EXPECT_NE(getBoundOperation(table[i]), nullptr) << table[i].name;
}

TEST_F(VectorBindingTest, ALibraryOfAnotherKindOrVariantGetsNoBindRequest) {
    struct Case {
        int32_t kind;
        // The near misses, one character short and one trailing space, catch a comparison by
        // prefix or length.
        const char* variant;
    } cases[] = {{2, "vectorcall"}, {0, "vectorcall"}, {1, "vectorcal"}, {1, "vectorcall "}, {1, ""}, {1, nullptr}};
    for (const Case& c : cases) {
        FakeLibrary::kind = c.kind;
        FakeLibrary::variant = c.variant;
        VectorBinding::bind(fake);
        EXPECT_TRUE(FakeLibrary::requests.empty()) << c.kind << " " << (c.variant ? c.variant : "(null)");
        EXPECT_FALSE(VectorBinding::isBound());
    }
}

TEST_F(VectorBindingTest, AFailingEntryStopsTheBindingAndLeavesTheFlagClear) {
    // Requests 0 and 1 succeed and request 2 fails after being recorded: three names, and marks of
    // 1, 1 and 0.
    FakeLibrary::failAt = 2;
    VectorBinding::bind(fake);
    EXPECT_EQ(FakeLibrary::requests,
              (std::vector<std::string>{"opSet_float_d1_c1_num", "opSet_double_d1_c1_num", "opCopy_float_d1_s1_num"}));
    VectorOpTableEntryRaw* table = VectorBinding::getTable();
    EXPECT_EQ(table[0].data[0], 1);
    EXPECT_EQ(table[1].data[0], 1);
    EXPECT_EQ(table[2].data[0], 0);
    EXPECT_FALSE(VectorBinding::isBound());
}

TEST_F(VectorBindingTest, AllEntriesInTableOrderThenNeverAgain) {
    VectorBinding::bind(fake);
    // Stops the test on a short list, since the indexes below would read past its end.
    ASSERT_EQ(int(FakeLibrary::requests.size()), VectorBinding::kOperationCount);
    EXPECT_EQ(FakeLibrary::requests[16], "opFloatToDouble_d1_s1_num");
    EXPECT_EQ(FakeLibrary::requests[74], "opAddScaled_df1_sd1_cf1");
    EXPECT_TRUE(VectorBinding::isBound());
    // The requests are not cleared in between, so a second pass would raise the count.
    VectorBinding::bind(fake);
    EXPECT_EQ(int(FakeLibrary::requests.size()), VectorBinding::kOperationCount) << "bound once";
}

}  // namespace vector_binding_test
