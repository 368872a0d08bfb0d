// The vector library: its information, binding by name and a few operations.
#include "vexmath/vexmath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace DSP::Vexmath;

namespace vexmath_test {

// Binds one operation by its name and casts the untyped pointer to the signature the caller gives.
// The cast checks nothing, so Function must match the argument types of the named operation
// exactly.
template <class Function>
Function bound(const char* name) {
    VectorOpTableEntryRaw entry;
    entry.name = name;
    EXPECT_TRUE(vexmathraryBindFunction(&entry, -1)) << name;
    return reinterpret_cast<Function>(getBoundOperation(entry));
}

TEST(VexmathTest, TellsItsKindAndVariant) {
    LibraryInfo info;
    vexmathraryInfo(&info, -1);
    EXPECT_EQ(info.kind, 1);
    EXPECT_STREQ(info.variant, "vectorcall");
    EXPECT_EQ(info.operationCount, 82);
}

TEST(VexmathTest, UnknownNamesAreNotBound) {
    VectorOpTableEntryRaw entry;
    for (const char* name : {"opSet_float_d1_c1", "", "opset_float_d1_c1_num"}) {
        entry.name = name;
        EXPECT_FALSE(vexmathraryBindFunction(&entry, -1)) << name;
    }
    entry.name = nullptr;
    EXPECT_FALSE(vexmathraryBindFunction(&entry, -1));
    // The four refused binds above all used this one entry, so a null operation here shows that
    // none of them wrote to it.
    EXPECT_EQ(getBoundOperation(entry), nullptr) << "data untouched";
}

TEST(VexmathTest, BoundOperationsComputeTheirLoops) {
    std::vector<float> d = {1, -2, 3, -4};
    const std::vector<float> s = {1, 1, 1, 1};
    // Each element gets its partner in s times 0.5 added in place: 1 becomes 1.5 and -2 becomes
    // -1.5. The later calls build on these results, so their order matters.
    bound<void (*)(float*, const float*, float, int32_t)>("opAddScaled_float_d1_s1_c1")(d.data(), s.data(), 0.5f, 4);
    EXPECT_EQ(d, (std::vector<float>{1.5f, -1.5f, 3.5f, -3.5f}));
    EXPECT_EQ(bound<float (*)(const float*, int32_t)>("opVu_float_d1_s0_c0_o1")(d.data(), 4), 3.5f);

    std::vector<double> wide(4);
    bound<void (*)(double*, const float*, int32_t)>("opFloatToDouble_d1_s1_num")(wide.data(), d.data(), 4);
    EXPECT_EQ(wide, (std::vector<double>{1.5, -1.5, 3.5, -3.5}));
    // Adds 1.0, then clamps to the range -1.0 to 2.0: 3.5 becomes 4.5 and is cut to 2.0, -3.5
    // becomes -2.5 and is raised to -1.0, while -1.5 ends inside the range at -0.5.
    bound<void (*)(double*, double, double, double, int32_t)>("opOffRanged_double_d1_s0_c3")(wide.data(), 1.0, -1.0,
                                                                                              2.0, 4);
    EXPECT_EQ(wide, (std::vector<double>{2.0, -0.5, 2.0, -1.0}));
    bound<void (*)(double*, int32_t)>("opClear_double_d1_s0_c0")(wide.data(), 3);
    EXPECT_EQ(wide, (std::vector<double>{0, 0, 0, -1.0})) << "only the count given";
}

}  // namespace vexmath_test
