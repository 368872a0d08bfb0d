// Parameter curves, the curve registry and the start-up hook "FaderCurve".
#include "quorix/params/paramcurve.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/object/startup.h"

#include "curvekinds.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Quorix {

namespace {

// A normalized value times kGainScale is the linear gain, so multiplying a gain by this factor
// turns it back into a normalized value.
constexpr double kReciprocalGainScale = 1.0 / double(FaderCurve::kGainScale);
// 10^(-144/20), the floor of gainDecibels: a gain below it reads as -144 dB.
constexpr double kGainOfMinus144 = 6.309573444802e-8;
// 10^(-48/20), the gain at which the meter position changes from linear in gain to linear in dB.
// Both branches meet there at position 0.1.
constexpr double kGainOfMinus48 = 0.003981071705534969;

// Holds x within 0 to 1. A NaN fails both comparisons and comes out unchanged.
double clampUnit(double x) {
    return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
}

// The dB value of a fader position on the fadercurve table.
double faderDecibels(double position) {
    return CurveKinds::staticFaderCurve().normalizedToValue(float(position));
}

// Zero and negative gains lie below the floor, so they give -144 and do not reach log10.
double gainDecibels(double gain) {
    return gain < kGainOfMinus144 ? -144.0 : 20.0 * std::log10(gain);
}

// Scale marks in dB: a sparse table, and a dense scale of 1 dB steps from its lowest value.
struct MarkScale {
    const double* sparse;
    int32 sparseCount;
    int32 denseCount;
    double denseStart;

    int32 count(int32 density) const { return density == 1 ? denseCount : sparseCount; }
    // The index has to lie within count(density), which get checks before it calls this. On the
    // dense meter scale index 144 gives -144 + 144 = 0 dB.
    double decibels(int32 density, int32 index) const {
        return density == 1 ? denseStart + index : sparse[index];
    }
    // An index outside the scale returns false and leaves out and label untouched. The position
    // function is passed in because the two scales convert dB through different tables. The label
    // may be null; otherwise the rounded dB number is appended to the text it already holds.
    bool get(double (*position)(double), double& out, String* label, int32 density, int32 index) const {
        if (index < 0 || index >= count(density))
            return false;
        double dB = decibels(density, index);
        out = position(dB);
        if (label)
            label->appendIntValue(int64(roundToNearest(dB)));
        return true;
    }
};

constexpr double kMeterMarks[] = {-72, -48, -36, -24, -12, -6, 0, 6};
constexpr double kFaderMarks[] = {-84, -60, -50, -40, -30, -20, -10, -5, 0, 5, 10};
// The sparse counts have to match the tables above, 8 marks here and 11 for the fader. The 154
// dense marks run from -144 to -144 + 153 = 9 dB.
constexpr MarkScale kMeterScale{kMeterMarks, 8, 154, -144};
constexpr MarkScale kFaderScale{kFaderMarks, 11, 94, -84};

double meterMarkPosition(double dB) {
    return FaderCurve::toNormalized(dB, true);
}

double faderMarkPosition(double dB) {
    return CurveKinds::staticFader().valueToNormalized(float(dB));
}

// Built at the first call, so curves can be registered while static objects are still being
// initialised, in whatever order that happens.
Vector<ParamCurve::Entry>& registry() {
    static Vector<ParamCurve::Entry> entries(5);
    return entries;
}

}  // namespace

//------------------------------------------------------------------------------------------
// ParamCurve, ConcaveCurve, ConvexCurve
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(ParamCurve, Object)

const Vector<ParamCurve::Entry>& ParamCurve::getRegistry() {
    return registry();
}

// Appends without looking for the name. Since createCurve takes the first match, it does not reach
// a second entry of the same name.
void ParamCurve::registerCurve(const CString& name, CreateFunction create) {
    Entry entry;
    entry.name = name;
    entry.create = create;
    registry().add(entry);
}

// Looks through the registered names first, then asks for an interpolator kind of that name and
// wraps it. A matching entry without a create function ends the search with null instead of
// falling through to the kinds.
IParamCurve* ParamCurve::createCurve(const CString& name) {
    for (const Entry& entry : registry())
        if (std::strcmp(entry.name.text(), name.text()) == 0)
            return entry.create ? entry.create() : nullptr;
    if (name.isEmpty())
        return nullptr;
    Interpolator* kind = ::Quorix::createCurve(name.text());
    if (!kind)
        return nullptr;
    // The curve owns kind from its constructor on, so kind is deleted here just for the case that
    // no curve was made.
    auto* curve = new InterpolatorCurve(kind);
    if (!curve) {
        delete kind;
        return nullptr;
    }
    return curve->asCurve();
}

tresult ParamCurve::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParamCurve)
    return Object::queryInterface(iid, object);
}

// Shifts by the distance in positions: a move from 0.2 to 0.5 takes 0.6 to 0.9, and takes 0.9 to
// the end at 1.
double ParamCurve::moveRelative(double from, double to, double position) {
    return clampUnit(position + (to - from));
}

DEFINE_CLASS(ConcaveCurve, ParamCurve)

double ConcaveCurve::linearToCurve(double normalized) {
    // Lifts the low values: 0.25 comes to position 0.5 and 0.81 to 0.9.
    return std::sqrt(normalized);
}

DEFINE_CLASS(ConvexCurve, ParamCurve)

double ConvexCurve::curveToLinear(double position) {
    // Position 0.5 gives 1 - 0.25 = 0.75, and linearToCurve takes 0.75 back to 1 - sqrt(0.25) =
    // 0.5.
    return 1 - (1 - position) * (1 - position);
}

double ConvexCurve::linearToCurve(double normalized) {
    // The input must not exceed 1, or the root of a negative number makes the result NaN.
    return 1 - std::sqrt(1 - normalized);
}

//------------------------------------------------------------------------------------------
// InterpolatorCurve
//------------------------------------------------------------------------------------------

// The value curve and the linear curve over its range, deleted by their last holder.
struct InterpolatorCurve::Shared : Unknown {
    Shared(Interpolator* curve, Interpolator* range) : curve(curve), range(range) {}
    ~Shared() override {
        delete curve;
        delete range;
    }
    Interpolator* curve;
    Interpolator* range;
};

DEFINE_CLASS(InterpolatorCurve, ParamCurve)

InterpolatorCurve::InterpolatorCurve(Interpolator* curve) {
    // Without a curve, shared stays empty: the conversions then return 0, moveRelative falls back
    // to the plain shift and getName gives null.
    if (!curve)
        return;
    auto* range = new (std::nothrow) LinearInterpolator;
    if (range)
        range->setRange(curve->getMin(), curve->getMax(), 1.f);
    shared = adopt(range ? new (std::nothrow) Shared(curve, range) : nullptr);
    // If either allocation failed, nothing else holds the two curves, so they are deleted here and
    // the object is left as if built from null. Deleting a null range does nothing.
    if (!shared) {
        delete range;
        delete curve;
    }
}

// The copy holds the same Shared, so setRange on one object changes the conversions of the other
// as well.
InterpolatorCurve::InterpolatorCurve(const InterpolatorCurve& other)
    : ParamCurve(other), shared(other.shared) {}

InterpolatorCurve::~InterpolatorCurve() = default;  // where Shared is known

Interpolator* InterpolatorCurve::getInterpolator() const {
    return shared ? shared->curve : nullptr;
}

void InterpolatorCurve::setRange(float min, float max, float mid) {
    if (!shared)
        return;
    shared->curve->setRange(min, max, mid);
    // Keeps both curves over the same span; otherwise linear positions would still refer to the
    // old range. The bounds are read back from the value curve, so the linear one follows what
    // that curve holds after the call.
    shared->range->setRange(shared->curve->getMin(), shared->curve->getMax(), 1.f);
}

double InterpolatorCurve::curveToLinear(double position) {
    if (!shared)
        return 0;
    // The value curve turns the position into a value, and the linear curve turns that value into
    // its share of the range. linearToCurve takes the same path backwards.
    return shared->range->valueToNormalized(shared->curve->normalizedToValue(float(position)));
}

double InterpolatorCurve::linearToCurve(double normalized) {
    if (!shared)
        return 0;
    return shared->curve->valueToNormalized(shared->range->normalizedToValue(float(normalized)));
}

// Shifts by a distance in values, not in positions: going from a point of value -10 to one of
// value -4 adds 6 to the value at position, however far apart the two points lie on the curve.
double InterpolatorCurve::moveRelative(double from, double to, double position) {
    if (!shared)
        return ParamCurve::moveRelative(from, to, position);
    const Interpolator* curve = shared->curve;
    float moved = curve->normalizedToValue(float(to)) - curve->normalizedToValue(float(from));
    return curve->valueToNormalized(curve->normalizedToValue(float(position)) + moved);
}

const char* InterpolatorCurve::getName() {
    return shared ? shared->curve->getName() : nullptr;
}

//------------------------------------------------------------------------------------------
// FaderCurve
//------------------------------------------------------------------------------------------

double FaderCurve::toNormalized(double dB, bool meterScale) {
    const PointCurve& table = meterScale ? CurveKinds::staticMeterCurve() : CurveKinds::staticFaderCurve();
    return table.valueToNormalized(float(dB));
}

double FaderCurve::fromNormalized(double position, bool meterScale) {
    const PointCurve& table = meterScale ? CurveKinds::staticMeterCurve() : CurveKinds::staticFaderCurve();
    return table.normalizedToValue(float(position));
}

Object* FaderCurve::clone() const {
    return new FaderCurve;
}

tresult FaderCurve::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IGainScale)
    QUORIX_QUERY_INTERFACE(iid, object, IScaleMarks)
    return ParamCurve::queryInterface(iid, object);
}

double FaderCurve::curveToLinear(double position) {
    double dB = faderDecibels(position);
    // Below -144 dB the result is exactly 0. At 0 dB the gain is 1 and the result 1 / kGainScale.
    if (dB < -144.0)
        return 0;
    return std::pow(10.0, dB * 0.05) * kReciprocalGainScale;
}

double FaderCurve::linearToCurve(double normalized) {
    // A value of 0 arrives at the table as -144 dB, not as minus infinity, thanks to the floor in
    // gainDecibels.
    return toNormalized(gainDecibels(double(kGainScale) * normalized), false);
}

// Keeps distances in dB: a move from -10 to -4 dB takes a fader at -20 dB to -14 dB, as far as the
// table reaches.
double FaderCurve::moveRelative(double from, double to, double position) {
    return toNormalized(faderDecibels(position) + (faderDecibels(to) - faderDecibels(from)), false);
}

double FaderCurve::toMeterPosition(double normalized) {
    double gain = double(kGainScale) * normalized;
    // From -48 dB up the position is linear in dB: 0 dB gives 48 * 0.0155 + 0.1, about 0.845, and
    // 10 dB gives 1. Below that it is linear in gain, so silence lands on 0 exactly.
    double position = gain >= kGainOfMinus48 ? (gainDecibels(gain) + 48) * 0.015517241379310345 + 0.1
                                             : 0.1 * gain / kGainOfMinus48;
    return clampUnit(position);
}

double FaderCurve::fromMeterPosition(double position) {
    // The inverse of toMeterPosition. Position 0.05 gives half of kGainOfMinus48; position 1 gives
    // 10^(2.9 - 2.4), about 3.16, which is 10 dB.
    double gain = position < 0.1 ? kGainOfMinus48 - (1 - 10 * position) * kGainOfMinus48
                                 : std::pow(10.0, (position - 0.1) * 3.2222222222222223 - 2.4000000000000004);
    return clampUnit(gain * kReciprocalGainScale);
}

double FaderCurve::toDecibels(double normalized) {
    return gainDecibels(double(kGainScale) * normalized);
}

double FaderCurve::fromDecibels(double dB) {
    if (dB < -144.0)
        return 0;
    return clampUnit(std::pow(10.0, 0.05 * dB) * kReciprocalGainScale);
}

bool FaderCurve::printDecibels(String& out, double dB) {
    out.empty();
    // Minus infinity ends here too. A NaN fails this test and the next one, so it reaches its own
    // branch.
    if (dB < -144.0 || std::pow(10.0, dB / 20) == 0) {
        out.appendASCII("-oo dB");
        return true;
    }
    if (std::isinf(dB)) {
        out.appendASCII("+oo dB");
        return true;
    }
    if (std::isnan(dB)) {
        out.appendASCII("nan dB");
        return true;
    }
    // The sign, up to 309 integer digits, the point and one decimal, " dB" and the terminator.
    constexpr size_t kDigits = std::numeric_limits<double>::max_exponent10 + 1;
    // 1 + 309 + 2 + 4 = 316 bytes, enough for the largest double in fixed notation.
    char text[1 + kDigits + 2 + sizeof " dB"];
    char* end = text;
    // to_chars writes a minus sign but no plus: 3.5 prints as "+3.5 dB", while 0 prints as "0.0
    // dB".
    if (dB > 0)
        *end++ = '+';
    auto printed = std::to_chars(end, text + sizeof text - sizeof " dB", dB, std::chars_format::fixed, 1);
    if (printed.ec != std::errc())
        return false;
    // to_chars adds no terminator. It comes with this copy, whose four bytes were held back from
    // the range given to to_chars.
    std::memcpy(printed.ptr, " dB", sizeof " dB");
    out.appendASCII(text);
    return true;
}

int32 FaderCurve::countMarks(int32 density) {
    return kMeterScale.count(density);
}

bool FaderCurve::getMark(double& position, String* label, int32 density, int32 index) {
    // The marks are placed by the meter table, while this curve's own conversions go through the
    // fader table.
    return kMeterScale.get(meterMarkPosition, position, label, density, index);
}

bool FaderCurve::isZeroMark(int32 density, int32 index) {
    // Comparing exactly works because the marks are whole dB numbers. The zero is index 6 on the
    // sparse scale and index 144 on the dense one.
    return kMeterScale.decibels(density, index) == 0;
}

//------------------------------------------------------------------------------------------
// FaderInterpolatorCurve
//------------------------------------------------------------------------------------------

Object* FaderInterpolatorCurve::clone() const {
    // The clone shares its value curve with this object, as the copy constructor of
    // InterpolatorCurve does.
    return new FaderInterpolatorCurve(*this);
}

tresult FaderInterpolatorCurve::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IScaleMarks)
    return InterpolatorCurve::queryInterface(iid, object);
}

int32 FaderInterpolatorCurve::countMarks(int32 density) {
    return kFaderScale.count(density);
}

bool FaderInterpolatorCurve::getMark(double& position, String* label, int32 density, int32 index) {
    // The marks are placed by the static fader, whatever interpolator this curve holds.
    return kFaderScale.get(faderMarkPosition, position, label, density, index);
}

bool FaderInterpolatorCurve::isZeroMark(int32 density, int32 index) {
    // The zero is index 8 on the sparse fader scale and index 84 on the dense one.
    return kFaderScale.decibels(density, index) == 0;
}

//------------------------------------------------------------------------------------------
// Start-up hook "FaderCurve"
//------------------------------------------------------------------------------------------

namespace {

IParamCurve* createFaderCurve() {
    auto* curve = new FaderCurve;
    return curve ? curve->asCurve() : nullptr;
}

// A FaderInterpolatorCurve over a new value curve of the kind of that name.
IParamCurve* createFaderKind(const char* kind) {
    Interpolator* interpolator = ::Quorix::createCurve(kind);
    if (!interpolator)
        return nullptr;
    auto* curve = new FaderInterpolatorCurve(interpolator);
    if (!curve) {
        delete interpolator;
        return nullptr;
    }
    return curve->asCurve();
}

IParamCurve* createFader() {
    return createFaderKind("fader");
}

IParamCurve* createFaderGain() {
    return createFaderKind("fadergain");
}

// Finding createFaderCurve is enough to skip all three, because they are registered together.
// Registering again would append duplicates.
bool registerFaderCurves() {
    // A later start of the framework in the same process finds them registered.
    for (const ParamCurve::Entry& entry : ParamCurve::getRegistry())
        if (entry.create == createFaderCurve)
            return true;
    ParamCurve::registerCurve("fadercurve", createFaderCurve);
    // Registered names win in ParamCurve::createCurve, so "fader" and "fadergain" yield curves
    // that carry scale marks instead of a plain InterpolatorCurve over the same kind.
    ParamCurve::registerCurve("fader", createFader);
    ParamCurve::registerCurve("fadergain", createFaderGain);
    return true;
}

Initializer faderCurveInit(registerFaderCurves, "FaderCurve", 100);

}  // namespace

}  // namespace Quorix
