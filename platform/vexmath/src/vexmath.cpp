// The operations as scalar loops, and their binding by name.
#include "vexmath/vexmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP::Vexmath {
namespace {

template <class T>
T absolute(T v) { return v < 0 ? -v : v; }
template <class T>
T sign(T v) { return v > 0 ? T(1) : v < 0 ? T(-1) : T(0); }
void opSet_float_d1_c1_num(float* d, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = c;
}
void opSet_double_d1_c1_num(double* d, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = c;
}
void opCopy_float_d1_s1_num(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i];
}
void opCopy_double_d1_s1_num(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i];
}
void opAddInplace_float_d1_s1_num(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s[i];
}
void opAddInplace_double_d1_s1_num(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s[i];
}
void opSubInplace_float_d1_s1_num(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] -= s[i];
}
void opSubInplace_double_d1_s1_num(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] -= s[i];
}
void opMulInplace_float_d1_s1_num(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= s[i];
}
void opMulInplace_double_d1_s1_num(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= s[i];
}
void opAddCopy_float_d1_s1_s2_num(float* d, const float* s1, const float* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] + s2[i];
}
void opAddCopy_double_d1_s1_s2_num(double* d, const double* s1, const double* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] + s2[i];
}
void opSubCopy_float_d1_s1_s2_num(float* d, const float* s1, const float* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] - s2[i];
}
void opSubCopy_double_d1_s1_s2_num(double* d, const double* s1, const double* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] - s2[i];
}
void opMulCopy_float_d1_s1_s2_num(float* d, const float* s1, const float* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] * s2[i];
}
void opMulCopy_double_d1_s1_s2_num(double* d, const double* s1, const double* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s1[i] * s2[i];
}
void opMulConstConst_float_d1_s1_c1(float* d, const float* s, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i] * c;
}
void opMulConstConst_double_d1_s1_c1(double* d, const double* s, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i] * c;
}
void opMulConst_float_d1_s0_c1(float* d, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= c;
}
void opMulConst_double_d1_s0_c1(double* d, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= c;
}
void opAddConst_float_d1_s0_c1(float* d, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += c;
}
void opAddConst_double_d1_s0_c1(double* d, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += c;
}
void opBlend_float_d1_s0_c2(float* d, float c1, float c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = d[i] * c1 + c2;
}
void opBlend_double_d1_s0_c2(double* d, double c1, double c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = d[i] * c1 + c2;
}
void opBlendCopy_float_d1_s1_c2(float* d, const float* s, float c1, float c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i] * c1 + c2;
}
void opBlendCopy_double_d1_s1_c2(double* d, const double* s, double c1, double c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = s[i] * c1 + c2;
}
void opRamp_float_d1_s0_c2(float* d, float c1, float c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= c1 + float(i) * c2;
}
void opRamp_double_d1_s0_c2(double* d, double c1, double c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] *= c1 + double(i) * c2;
}
void opAddBlended_float_d1_s1_c2(float* d, const float* s, float c1, float c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = d[i] * c1 + s[i] * c2;
}
void opAddBlended_double_d1_s1_c2(double* d, const double* s, double c1, double c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = d[i] * c1 + s[i] * c2;
}
void opAddScaled_float_d1_s1_c1(float* d, const float* s, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s[i] * c;
}
void opAddScaled_double_d1_s1_c1(double* d, const double* s, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s[i] * c;
}
void opAddScaled_float_d1_s2_c1(float* d, const float* s1, const float* s2, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += (s1[i] + s2[i]) * c;
}
void opAddScaled_double_d1_s2_c1(double* d, const double* s1, const double* s2, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += (s1[i] + s2[i]) * c;
}
void opAddScaled_float_d1_s2_c2(float* d, const float* s1, const float* s2, float c1, float c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s1[i] * c1 + s2[i] * c2;
}
void opAddScaled_double_d1_s2_c2(double* d, const double* s1, const double* s2, double c1, double c2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += s1[i] * c1 + s2[i] * c2;
}
void opAddScale_float_d1_s2_c1(float* d, const float* s1, const float* s2, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = (s1[i] + s2[i]) * c;
}
void opAddScale_double_d1_s2_c1(double* d, const double* s1, const double* s2, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = (s1[i] + s2[i]) * c;
}
void opSubScale_float_d1_s2_c1(float* d, const float* s1, const float* s2, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = (s1[i] - s2[i]) * c;
}
void opSubScale_double_d1_s2_c1(double* d, const double* s1, const double* s2, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = (s1[i] - s2[i]) * c;
}
void opComplement_float_d1_s0_c1(float* d, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = c - d[i];
}
void opComplement_double_d1_s0_c1(double* d, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = c - d[i];
}
void opOffRanged_float_d1_s0_c3(float* d, float offset, float low, float high, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::clamp(d[i] + offset, low, high);
}
void opOffRanged_double_d1_s0_c3(double* d, double offset, double low, double high, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::clamp(d[i] + offset, low, high);
}
void opOffRanged_float_d1_s1_c3(float* d, const float* s, float offset, float low, float high, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::clamp(s[i] + offset, low, high);
}
void opOffRanged_double_d1_s1_c3(double* d, const double* s, double offset, double low, double high, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::clamp(s[i] + offset, low, high);
}
void opClampMax_float_d1_s0_c1(float* d, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::min(d[i], c);
}
void opClampMax_double_d1_s0_c1(double* d, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::min(d[i], c);
}
void opClampMin_float_d1_s0_c1(float* d, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], c);
}
void opClampMin_double_d1_s0_c1(double* d, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], c);
}
void opMax_float_d1_s1_c0(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], s[i]);
}
void opMax_double_d1_s1_c0(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], s[i]);
}
void opMin_float_d1_s1_c0(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::min(d[i], s[i]);
}
void opMin_double_d1_s1_c0(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::min(d[i], s[i]);
}
void opMaxAbs_float_d1_s2_c0(float* d, const float* s1, const float* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(absolute(s1[i]), absolute(s2[i]));
}
void opMaxAbs_double_d1_s2_c0(double* d, const double* s1, const double* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(absolute(s1[i]), absolute(s2[i]));
}
void opMaxAbs_float_d1_s1_c0(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], absolute(s[i]));
}
void opMaxAbs_double_d1_s1_c0(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = std::max(d[i], absolute(s[i]));
}
void opAbsMax_float_d1_s2_c0(float* d, const float* s1, const float* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(std::max(s1[i], s2[i]));
}
void opAbsMax_double_d1_s2_c0(double* d, const double* s1, const double* s2, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(std::max(s1[i], s2[i]));
}
void opAbsMax_float_d1_s1_c0(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(std::max(d[i], s[i]));
}
void opAbsMax_double_d1_s1_c0(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(std::max(d[i], s[i]));
}
void opAbsCopy_float_d1_s1_c0(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(s[i]);
}
void opAbsCopy_double_d1_s1_c0(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(s[i]);
}
void opAbsInplace_float_d1_s0_c0(float* d, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(d[i]);
}
void opAbsInplace_double_d1_s0_c0(double* d, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = absolute(d[i]);
}
void opSign_float_d1_s1_c0(float* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = sign(s[i]);
}
void opSign_double_d1_s1_c0(double* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = sign(s[i]);
}
void opClear_float_d1_s0_c0(float* d, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = float(0);
}
void opClear_double_d1_s0_c0(double* d, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = double(0);
}
void opFloatToDouble_d1_s1_num(double* d, const float* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = double(s[i]);
}
void opDoubleToFloat_d1_s1_num(float* d, const double* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = float(s[i]);
}
void opFloatToDoubleGain_d1_s1_c1_num(double* d, const float* s, double c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = double(s[i]) * c;
}
void opDoubleToFloatGain_d1_s1_c1_num(float* d, const double* s, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = float(s[i] * c);
}
void opAddScaled_df1_sd1_cf1(float* d, const double* s, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += float(s[i] * c);
}
void opAddScaled_dd1_sf1_cf1(double* d, const float* s, float c, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] += double(s[i]) * c;
}
float opVu_float_d1_s0_c0_o1(const float* d, int32_t n) {
    float peak = 0;
    for (int32_t i = 0; i < n; i++)
        peak = std::max(peak, absolute(d[i]));
    return peak;
}
float opGainVu_float_d1_s0_c2_o1(float* d, float start, float step, int32_t n) {
    float peak = 0;
    for (int32_t i = 0; i < n; i++) {
        d[i] *= start + float(i) * step;
        peak = std::max(peak, absolute(d[i]));
    }
    return peak;
}
float opGainVu_float_d1_s0_c1_o1(float* d, float gain, int32_t n) {
    float peak = 0;
    for (int32_t i = 0; i < n; i++) {
        d[i] *= gain;
        peak = std::max(peak, absolute(d[i]));
    }
    return peak;
}
double opVu_double_d1_s0_c0_o1(const double* d, int32_t n) {
    double peak = 0;
    for (int32_t i = 0; i < n; i++)
        peak = std::max(peak, absolute(d[i]));
    return peak;
}
double opGainVu_double_d1_s0_c2_o1(double* d, double start, double step, int32_t n) {
    double peak = 0;
    for (int32_t i = 0; i < n; i++) {
        d[i] *= start + double(i) * step;
        peak = std::max(peak, absolute(d[i]));
    }
    return peak;
}
double opGainVu_double_d1_s0_c1_o1(double* d, double gain, int32_t n) {
    double peak = 0;
    for (int32_t i = 0; i < n; i++) {
        d[i] *= gain;
        peak = std::max(peak, absolute(d[i]));
    }
    return peak;
}
struct Binding {
    const char* name;
    Operation operation;
};

#define VEXMATH_OP(name) {#name, reinterpret_cast<Operation>(&name)}

const Binding bindings[] = {
    VEXMATH_OP(opSet_float_d1_c1_num),
    VEXMATH_OP(opSet_double_d1_c1_num),
    VEXMATH_OP(opCopy_float_d1_s1_num),
    VEXMATH_OP(opCopy_double_d1_s1_num),
    VEXMATH_OP(opAddInplace_float_d1_s1_num),
    VEXMATH_OP(opAddInplace_double_d1_s1_num),
    VEXMATH_OP(opSubInplace_float_d1_s1_num),
    VEXMATH_OP(opSubInplace_double_d1_s1_num),
    VEXMATH_OP(opMulInplace_float_d1_s1_num),
    VEXMATH_OP(opMulInplace_double_d1_s1_num),
    VEXMATH_OP(opAddCopy_float_d1_s1_s2_num),
    VEXMATH_OP(opAddCopy_double_d1_s1_s2_num),
    VEXMATH_OP(opSubCopy_float_d1_s1_s2_num),
    VEXMATH_OP(opSubCopy_double_d1_s1_s2_num),
    VEXMATH_OP(opMulCopy_float_d1_s1_s2_num),
    VEXMATH_OP(opMulCopy_double_d1_s1_s2_num),
    VEXMATH_OP(opMulConstConst_float_d1_s1_c1),
    VEXMATH_OP(opMulConstConst_double_d1_s1_c1),
    VEXMATH_OP(opMulConst_float_d1_s0_c1),
    VEXMATH_OP(opMulConst_double_d1_s0_c1),
    VEXMATH_OP(opAddConst_float_d1_s0_c1),
    VEXMATH_OP(opAddConst_double_d1_s0_c1),
    VEXMATH_OP(opBlend_float_d1_s0_c2),
    VEXMATH_OP(opBlend_double_d1_s0_c2),
    VEXMATH_OP(opBlendCopy_float_d1_s1_c2),
    VEXMATH_OP(opBlendCopy_double_d1_s1_c2),
    VEXMATH_OP(opRamp_float_d1_s0_c2),
    VEXMATH_OP(opRamp_double_d1_s0_c2),
    VEXMATH_OP(opAddBlended_float_d1_s1_c2),
    VEXMATH_OP(opAddBlended_double_d1_s1_c2),
    VEXMATH_OP(opAddScaled_float_d1_s1_c1),
    VEXMATH_OP(opAddScaled_double_d1_s1_c1),
    VEXMATH_OP(opAddScaled_float_d1_s2_c1),
    VEXMATH_OP(opAddScaled_double_d1_s2_c1),
    VEXMATH_OP(opAddScaled_float_d1_s2_c2),
    VEXMATH_OP(opAddScaled_double_d1_s2_c2),
    VEXMATH_OP(opAddScale_float_d1_s2_c1),
    VEXMATH_OP(opAddScale_double_d1_s2_c1),
    VEXMATH_OP(opSubScale_float_d1_s2_c1),
    VEXMATH_OP(opSubScale_double_d1_s2_c1),
    VEXMATH_OP(opComplement_float_d1_s0_c1),
    VEXMATH_OP(opComplement_double_d1_s0_c1),
    VEXMATH_OP(opOffRanged_float_d1_s0_c3),
    VEXMATH_OP(opOffRanged_double_d1_s0_c3),
    VEXMATH_OP(opOffRanged_float_d1_s1_c3),
    VEXMATH_OP(opOffRanged_double_d1_s1_c3),
    VEXMATH_OP(opClampMax_float_d1_s0_c1),
    VEXMATH_OP(opClampMax_double_d1_s0_c1),
    VEXMATH_OP(opClampMin_float_d1_s0_c1),
    VEXMATH_OP(opClampMin_double_d1_s0_c1),
    VEXMATH_OP(opMax_float_d1_s1_c0),
    VEXMATH_OP(opMax_double_d1_s1_c0),
    VEXMATH_OP(opMin_float_d1_s1_c0),
    VEXMATH_OP(opMin_double_d1_s1_c0),
    VEXMATH_OP(opMaxAbs_float_d1_s2_c0),
    VEXMATH_OP(opMaxAbs_double_d1_s2_c0),
    VEXMATH_OP(opMaxAbs_float_d1_s1_c0),
    VEXMATH_OP(opMaxAbs_double_d1_s1_c0),
    VEXMATH_OP(opAbsMax_float_d1_s2_c0),
    VEXMATH_OP(opAbsMax_double_d1_s2_c0),
    VEXMATH_OP(opAbsMax_float_d1_s1_c0),
    VEXMATH_OP(opAbsMax_double_d1_s1_c0),
    VEXMATH_OP(opAbsCopy_float_d1_s1_c0),
    VEXMATH_OP(opAbsCopy_double_d1_s1_c0),
    VEXMATH_OP(opAbsInplace_float_d1_s0_c0),
    VEXMATH_OP(opAbsInplace_double_d1_s0_c0),
    VEXMATH_OP(opSign_float_d1_s1_c0),
    VEXMATH_OP(opSign_double_d1_s1_c0),
    VEXMATH_OP(opClear_float_d1_s0_c0),
    VEXMATH_OP(opClear_double_d1_s0_c0),
    VEXMATH_OP(opFloatToDouble_d1_s1_num),
    VEXMATH_OP(opDoubleToFloat_d1_s1_num),
    VEXMATH_OP(opFloatToDoubleGain_d1_s1_c1_num),
    VEXMATH_OP(opDoubleToFloatGain_d1_s1_c1_num),
    VEXMATH_OP(opAddScaled_df1_sd1_cf1),
    VEXMATH_OP(opAddScaled_dd1_sf1_cf1),
    VEXMATH_OP(opVu_float_d1_s0_c0_o1),
    VEXMATH_OP(opGainVu_float_d1_s0_c2_o1),
    VEXMATH_OP(opGainVu_float_d1_s0_c1_o1),
    VEXMATH_OP(opVu_double_d1_s0_c0_o1),
    VEXMATH_OP(opGainVu_double_d1_s0_c2_o1),
    VEXMATH_OP(opGainVu_double_d1_s0_c1_o1),
};

#undef VEXMATH_OP

}  // namespace

Operation getBoundOperation(const VectorOpTableEntryRaw& entry) {
    Operation operation = nullptr;
    std::memcpy(&operation, entry.data, sizeof operation);
    return operation;
}

void vexmathraryInfo(LibraryInfo* info, int) {
    if (!info)
        return;
    info->kind = 1;
    info->version = 1;
    info->operationCount = int32_t(sizeof bindings / sizeof bindings[0]);
    info->variant = "vectorcall";
}

bool vexmathraryBindFunction(VectorOpTableEntryRaw* entry, int) {
    if (!entry || !entry->name)
        return false;
    for (const Binding& binding : bindings)
        if (std::strcmp(binding.name, entry->name) == 0) {
            std::memcpy(entry->data, &binding.operation, sizeof binding.operation);
            return true;
        }
    return false;
}

}  // namespace DSP::Vexmath
