// The operations as scalar loops (one template per operation, for float and double), and
// their binding by name.
#include "vexmath/vexmath.h"

#include <algorithm>
#include <cstring>

namespace DSP::Vexmath {
namespace {

// Runs simple arithmetic over buffers element by element and hands the routines out by text name.
// The loops are templates; the table of bindings instantiates them for concrete element types and
// stores each address with its type erased. A caller fills in an entry's name, has it bound, which
// copies the matching address into the entry's bytes, then reads the address back and casts it to
// the real signature before calling. The table is constant and the loops keep no state between
// calls, so whatever must carry over, such as a gain position, is the caller's to pass in.
template <class T>
T absolute(T v) {
    // Negative zero and NaN are not less than zero, so both come back unchanged.
    return v < 0 ? -v : v;
}

// Zero of either sign gives 0, and so does NaN, because both comparisons fail for it.
template <class T>
T sign(T v) {
    return v > 0 ? T(1) : v < 0 ? T(-1) : T(0);
}

// As in the other loops here, a count of zero or less leaves the buffer untouched.
template <class T>
void set_d1_c1(T* d, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = c;
}

template <class T>
void copy_d1_s1(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i];
}

template <class T>
void addInplace_d1_s1(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s[i];
}

template <class T>
void subInplace_d1_s1(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] -= s[i];
}

template <class T>
void mulInplace_d1_s1(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= s[i];
}

template <class T>
void addCopy_d1_s1_s2(T* d, const T* s1, const T* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] + s2[i];
}

template <class T>
void subCopy_d1_s1_s2(T* d, const T* s1, const T* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] - s2[i];
}

template <class T>
void mulCopy_d1_s1_s2(T* d, const T* s1, const T* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] * s2[i];
}

template <class T>
void mulConstConst_d1_s1_c1(T* d, const T* s, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i] * c;
}

template <class T>
void mulConst_d1_s0_c1(T* d, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= c;
}

template <class T>
void addConst_d1_s0_c1(T* d, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += c;
}

// Scales first, then offsets: with c1 = 2 and c2 = -1, a value of 0.75 becomes 0.5.
template <class T>
void blend_d1_s0_c2(T* d, T c1, T c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = d[i] * c1 + c2;
}

template <class T>
void blendCopy_d1_s1_c2(T* d, const T* s, T c1, T c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i] * c1 + c2;
}

// Multiplies by a gain that starts at c1 and grows by c2 per element. With c1 = 0, c2 = 0.25 and
// four elements the gains are 0, 0.25, 0.5 and 0.75; the end value 1 is not applied, so a
// following block continues the ramp by starting at c1 + n * c2.
template <class T>
void ramp_d1_s0_c2(T* d, T c1, T c2, int32_t n) {
    // The gain is worked out afresh from the index, so rounding errors do not pile up as they
    // would in a running sum.
    for (int32_t i = 0; i < n; i++)
        d[i] *= c1 + T(i) * c2;
}

// Both sides are weighted, so c1 = 0.25 and c2 = 0.75 mix a quarter of the old destination with
// three quarters of the source.
template <class T>
void addBlended_d1_s1_c2(T* d, const T* s, T c1, T c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = d[i] * c1 + s[i] * c2;
}

template <class T>
void addScaled_d1_s1_c1(T* d, const T* s, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s[i] * c;
}

// Accumulates: a destination of 1 with sources 2 and 3 and c = 0.5 becomes 3.5.
template <class T>
void addScaled_d1_s2_c1(T* d, const T* s1, const T* s2, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += (s1[i] + s2[i]) * c;
}

template <class T>
void addScaled_d1_s2_c2(T* d, const T* s1, const T* s2, T c1, T c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s1[i] * c1 + s2[i] * c2;
}

// Overwrites where the similarly named addScaled adds: sources 2 and 3 with c = 0.5 give 2.5,
// whatever the destination held.
template <class T>
void addScale_d1_s2_c1(T* d, const T* s1, const T* s2, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = (s1[i] + s2[i]) * c;
}

template <class T>
void subScale_d1_s2_c1(T* d, const T* s1, const T* s2, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = (s1[i] - s2[i]) * c;
}

template <class T>
void complement_d1_s0_c1(T* d, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = c - d[i];
}

// The offset is added before the limits apply: 0.75 + 0.5 limited to 0..1 gives 1. low must not
// exceed high, since std::clamp is undefined otherwise.
template <class T>
void offRanged_d1_s0_c3(T* d, T offset, T low, T high, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::clamp(d[i] + offset, low, high);
}

template <class T>
void offRanged_d1_s1_c3(T* d, const T* s, T offset, T low, T high, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::clamp(s[i] + offset, low, high);
}

// c is the upper limit, hence the minimum; clampMin mirrors this with a lower limit.
template <class T>
void clampMax_d1_s0_c1(T* d, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::min(d[i], c);
}

template <class T>
void clampMin_d1_s0_c1(T* d, T c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], c);
}

template <class T>
void max_d1_s1_c0(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], s[i]);
}

template <class T>
void min_d1_s1_c0(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::min(d[i], s[i]);
}

// Takes magnitudes before comparing, so -3 and 2 give 3. absMax compares the signed values first
// and gives 2 for the same pair.
template <class T>
void maxAbs_d1_s2_c0(T* d, const T* s1, const T* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(absolute(s1[i]), absolute(s2[i]));
}

// Only the source is made absolute; the destination takes part with its sign. A buffer that starts
// at zero therefore gathers the largest magnitude per position over repeated calls.
template <class T>
void maxAbs_d1_s1_c0(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], absolute(s[i]));
}

template <class T>
void absMax_d1_s2_c0(T* d, const T* s1, const T* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(std::max(s1[i], s2[i]));
}

// The signed comparison comes first: a destination of -3 and a source of -1 leave 1, not 3.
template <class T>
void absMax_d1_s1_c0(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(std::max(d[i], s[i]));
}

template <class T>
void absCopy_d1_s1_c0(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(s[i]);
}

template <class T>
void absInplace_d1_s0_c0(T* d, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(d[i]);
}

template <class T>
void sign_d1_s1_c0(T* d, const T* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = sign(s[i]);
}

template <class T>
void clear_d1_s0_c0(T* d, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = T(0);
}

// Between element types: destination D, source S, constant C.
template <class D, class S>
void convert(D* d, const S* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = D(s[i]);
}

// The product is formed in the wider of S and C and converted to D afterwards, so double to float
// with a float gain still multiplies in double and rounds to float at the end.
template <class D, class S, class C>
void convertGain(D* d, const S* s, C c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = D(s[i] * c);
}

// The scaled product is converted to the destination's type before it is added, so a float
// destination accumulates in float even when its source is double.
template <class D, class S, class C>
void addScaledMixed(D* d, const S* s, C c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += D(s[i] * c);
}

// The peak of the absolute values after a gain ramp from start by step per element.
template <class T>
T gainVu(T* d, T start, T step, int32_t n) {
    // Magnitudes are not below zero, so zero is a neutral start and also the answer for an empty
    // buffer.
    T peak = 0;
    for (int32_t i = 0; i < n; i++) {
        // The gain is written back, so the buffer is changed as well as measured; the peak below
        // is that of the scaled values.
        d[i] *= start + T(i) * step;
        peak = std::max(peak, absolute(d[i]));
    }
    return peak;
}

// A step of zero keeps the gain constant. It exists as a function of its own because a bound
// operation needs an address whose signature has exactly one constant.
template <class T>
T constantGainVu(T* d, T gain, int32_t n) {
    return gainVu(d, gain, T(0), n);
}

template <class T>
T vu(const T* d, int32_t n) {
    T peak = 0;
    for (int32_t i = 0; i < n; i++)
        peak = std::max(peak, absolute(d[i]));
    return peak;
}

// The name is the lookup key and must match the signature behind the erased pointer, as nothing
// checks the caller's cast against it.
struct Binding {
    const char* name;
    Operation operation;
};

// Erases the signature so that differently typed functions fit one table. The pointer may only be
// called after a cast back to its exact type, including float or double constants.
template <class Function>
Operation operation(Function* function) {
    return reinterpret_cast<Operation>(function);
}

// Both element types of one operation, in the table's order: float first.
#define VEXMATH_PAIR(name, suffix, function)                                          \
    {"op" #name "_float_" suffix, operation(&function<float>)},                       \
    {                                                                                 \
        "op" #name "_double_" suffix, operation(&function<double>)                    \
    }

// A pair expands to two entries, so Set yields "opSet_float_d1_c1_num" and
// "opSet_double_d1_c1_num". Variants that share an operation name, such as the three AddScaled
// pairs, are told apart by suffix alone. Names are part of the interface: changing one makes
// binding fail for callers that still ask for the old spelling.
const Binding bindings[] = {
    VEXMATH_PAIR(Set, "d1_c1_num", set_d1_c1),
    VEXMATH_PAIR(Copy, "d1_s1_num", copy_d1_s1),
    VEXMATH_PAIR(AddInplace, "d1_s1_num", addInplace_d1_s1),
    VEXMATH_PAIR(SubInplace, "d1_s1_num", subInplace_d1_s1),
    VEXMATH_PAIR(MulInplace, "d1_s1_num", mulInplace_d1_s1),
    VEXMATH_PAIR(AddCopy, "d1_s1_s2_num", addCopy_d1_s1_s2),
    VEXMATH_PAIR(SubCopy, "d1_s1_s2_num", subCopy_d1_s1_s2),
    VEXMATH_PAIR(MulCopy, "d1_s1_s2_num", mulCopy_d1_s1_s2),
    {"opFloatToDouble_d1_s1_num", operation(&convert<double, float>)},
    {"opDoubleToFloat_d1_s1_num", operation(&convert<float, double>)},
    {"opFloatToDoubleGain_d1_s1_c1_num", operation(&convertGain<double, float, double>)},
    {"opDoubleToFloatGain_d1_s1_c1_num", operation(&convertGain<float, double, float>)},
    VEXMATH_PAIR(MulConstConst, "d1_s1_c1", mulConstConst_d1_s1_c1),
    VEXMATH_PAIR(MulConst, "d1_s0_c1", mulConst_d1_s0_c1),
    VEXMATH_PAIR(AddConst, "d1_s0_c1", addConst_d1_s0_c1),
    VEXMATH_PAIR(Blend, "d1_s0_c2", blend_d1_s0_c2),
    VEXMATH_PAIR(BlendCopy, "d1_s1_c2", blendCopy_d1_s1_c2),
    VEXMATH_PAIR(Ramp, "d1_s0_c2", ramp_d1_s0_c2),
    VEXMATH_PAIR(AddBlended, "d1_s1_c2", addBlended_d1_s1_c2),
    VEXMATH_PAIR(AddScaled, "d1_s1_c1", addScaled_d1_s1_c1),
    VEXMATH_PAIR(AddScaled, "d1_s2_c1", addScaled_d1_s2_c1),
    VEXMATH_PAIR(AddScaled, "d1_s2_c2", addScaled_d1_s2_c2),
    VEXMATH_PAIR(AddScale, "d1_s2_c1", addScale_d1_s2_c1),
    VEXMATH_PAIR(SubScale, "d1_s2_c1", subScale_d1_s2_c1),
    VEXMATH_PAIR(Complement, "d1_s0_c1", complement_d1_s0_c1),
    VEXMATH_PAIR(OffRanged, "d1_s0_c3", offRanged_d1_s0_c3),
    VEXMATH_PAIR(OffRanged, "d1_s1_c3", offRanged_d1_s1_c3),
    VEXMATH_PAIR(ClampMax, "d1_s0_c1", clampMax_d1_s0_c1),
    VEXMATH_PAIR(ClampMin, "d1_s0_c1", clampMin_d1_s0_c1),
    VEXMATH_PAIR(Max, "d1_s1_c0", max_d1_s1_c0),
    VEXMATH_PAIR(Min, "d1_s1_c0", min_d1_s1_c0),
    VEXMATH_PAIR(MaxAbs, "d1_s2_c0", maxAbs_d1_s2_c0),
    VEXMATH_PAIR(MaxAbs, "d1_s1_c0", maxAbs_d1_s1_c0),
    VEXMATH_PAIR(AbsMax, "d1_s2_c0", absMax_d1_s2_c0),
    VEXMATH_PAIR(AbsMax, "d1_s1_c0", absMax_d1_s1_c0),
    VEXMATH_PAIR(AbsCopy, "d1_s1_c0", absCopy_d1_s1_c0),
    VEXMATH_PAIR(AbsInplace, "d1_s0_c0", absInplace_d1_s0_c0),
    VEXMATH_PAIR(Sign, "d1_s1_c0", sign_d1_s1_c0),
    VEXMATH_PAIR(Clear, "d1_s0_c0", clear_d1_s0_c0),
    {"opAddScaled_df1_sd1_cf1", operation(&addScaledMixed<float, double, float>)},
    {"opAddScaled_dd1_sf1_cf1", operation(&addScaledMixed<double, float, float>)},
    VEXMATH_PAIR(Vu, "d1_s0_c0_o1", vu),
    VEXMATH_PAIR(GainVu, "d1_s0_c2_o1", gainVu),
    VEXMATH_PAIR(GainVu, "d1_s0_c1_o1", constantGainVu),
};

#undef VEXMATH_PAIR

}  // namespace

// Copies bytes rather than casting the array, which has no alignment promise for a function
// pointer. This must mirror the write in vexmathraryBindFunction.
Operation getBoundOperation(const VectorOpTableEntryRaw& entry) {
    Operation bound = nullptr;
    std::memcpy(&bound, entry.data, sizeof bound);
    return bound;
}

void vexmathraryInfo(LibraryInfo* info, int) {
    if (!info)
        return;
    info->kind = 1;
    info->version = 1;
    // Counts table entries, not operations by name: 38 pairs and 6 single entries give 82. It
    // follows the table by itself when entries are added.
    info->operationCount = int32_t(sizeof bindings / sizeof bindings[0]);
    info->variant = "vectorcall";
}

// Searches the table from the start with an exact, case-sensitive comparison, so bind once and
// keep the entry rather than binding before each call.
bool vexmathraryBindFunction(VectorOpTableEntryRaw* entry, int) {
    if (!entry || !entry->name)
        return false;
    for (const Binding& binding : bindings)
        if (std::strcmp(binding.name, entry->name) == 0) {
            // Only the first pointer-sized bytes of data are written; the rest keep their
            // contents.
            std::memcpy(entry->data, &binding.operation, sizeof binding.operation);
            return true;
        }
    // An entry bound earlier still holds its previous operation here, so callers must check the
    // result before using it.
    return false;
}

}  // namespace DSP::Vexmath
