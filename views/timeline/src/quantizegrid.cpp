/*
 * Moves musical times onto a rhythmic grid, either regular steps or a repeating list of pattern
 * points, and stores that grid as attributes or XML. The settings and points feed buildTable,
 * which lays out one cycle; findCycle places the cycle in the song, and quantizeOnto picks an
 * entry and writes the time. quantize, snapTime and quantizeEvent build on quantizeOnto, while
 * nextTime walks the table itself. findCycle keeps its last result in a member that const calls
 * share, so changing a field behind the table must go with dropCycle. Loading fills a copy and
 * assigns it only once the checks pass.
 */
#include "tessaly/views/timeline/quantizegrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "quorix/memorystream.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/scripttimes.h"
#include "quorix/object/attributes.h"
#include "quorix/object/boxed.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/storage/xmlarchive.h"

namespace Tessaly {

DEFINE_CLASS(QuantizePoint, Object)
DEFINE_CLASS(QuantizeGrid, StorableObject)

namespace {

BEGIN_TRANSLATION_SCOPE("FileType")
LOCALIZED_TEXT(kQuantizeSettingsText, "Quantize Settings")
END_TRANSLATION_SCOPE

constexpr float kStepFactors[] = {1.0f, 0.6666667f, 0.8f, 1.1428572f};
// Stands for "no grid point found" in snapTime, so that a bar line at an ordinary distance wins.
// findCycle uses its negative as a far target for nextafter.
constexpr double kNoDistance = 1.7976931348623156e200;
// Two positions this close (quarters) are one: a time written back from a grid point and read
// again differs from the point only by rounding.
constexpr double kSamePosition = 1e-9;

// NaN on either side compares false, so an unusable time never counts as lying on a point.
bool samePosition(double a, double b) {
    return std::fabs(a - b) <= kSamePosition;
}

// v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 leaves 4. Zero and negative values
// are refused before the bit test.
bool isPowerOfTwo(int32 v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Callers write "return !fail(...)" to report and return false in one step, so the code passed
// must not be zero. A null error only drops the report; the result stays the same.
Error::Code fail(Error* error, Error::Code code, const char* message) {
    if (error) {
        error->code = code;
        error->message = String::fromASCII(message);
    }
    return code;
}

// The bar that holds the position, counted from 0 at the song's start, and its start.
struct BarInfo {
    int64 index;
    double start;
    double length;
};

// The small addition before floor puts a time that is a rounding short of a bar line into the bar
// that starts there: with bars of 4 from 0, 7.9999999999 gives bar 1 + 1 = 2 counted from 0, not
// 1. A segment without a positive bar length counts as bars of 4 quarters, which avoids dividing
// by zero.
BarInfo barAt(const MediaTimeContext& context, double quarters) {
    const TimeSignatureMapSegment& segment = context.getTimeSignatureMap().getSegmentAt(quarters);
    const double length = segment.barLength > 0 ? segment.barLength : 4.0;
    double bars = std::floor((quarters - segment.start) / length + 1e-9);
    // Far beyond any song the count is only kept a number.
    bars = std::isnan(bars) ? 0.0 : std::clamp(bars, -1e15, 1e15);
    return {int64(segment.startBar) + int64(bars), segment.start + bars * length, length};
}

// Only the look-up is limited to 32 bits; the start is worked out from the segment with the full
// bar number. In a segment that starts at bar 8, quarter 32, with bars of 3 quarters, bar 10
// starts at 38.
double barStartOf(const MediaTimeContext& context, int64 bar) {
    const TimeSignatureMap& map = context.getTimeSignatureMap();
    const TimeSignatureMapSegment& segment =
        map.getSegmentByBar(int32(std::clamp<int64>(bar, -2147483647 - 1, 2147483647)));
    return segment.start + double(bar - segment.startBar) * segment.barLength;
}

// Bar length in quarters from the signature alone: 6/8 gives 4 / 8 * 6 = 3. The 4.0 makes the
// division a floating-point one.
double signatureBarLength(const MediaTimeContext& context, double quarters) {
    const TimeSignature s = context.getTimeSignature(quarters);
    return 4.0 / s.denominator * s.numerator;
}

// A number attribute: a missing one leaves the field; false for one that is present but no
// finite number (a text such as "nan" included).
template <typename T>
bool readNumber(Attributes& a, const char* name, T& field) {
    Variant value;
    if (!a.getAttribute(value, CString(name)))
        return true;
    if (!(value.isInt() || value.isFloat()))
        return false;
    const double v = value.asDouble();
    if (!std::isfinite(v))
        return false;
    if constexpr (std::is_same_v<T, float>) {
        // A finite double such as 1e300 turns infinite as a float, so the narrowed value is tested
        // too.
        if (!std::isfinite(float(v)))
            return false;
        field = float(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        field = v != 0.0;
    } else {
        // Casting a double outside the integer range is undefined, hence the bound before the
        // cast. A fraction is cut off towards zero, so 2.7 is read as 2.
        if (std::fabs(v) > 2147483647.0)
            return false;
        field = T(v);
    }
    return true;
}

}  // namespace

//------------------------------------------------------------------------------------------
// QuantizePoint
//------------------------------------------------------------------------------------------

bool QuantizePoint::load(const Storage& storage) {
    // An unreadable weight also spoils the time, because the time is what isValidPoint tests by
    // range: NaN fails both of its comparisons.
    Attributes& a = *storage.getAttributes();
    // A number that does not read leaves NaN, which the grid refuses (an archive drops an
    // object whose load fails, and the grid would never know).
    if (!readNumber(a, "time", time) || !readNumber(a, "weight", weight))
        time = std::numeric_limits<float>::quiet_NaN();
    return true;
}

bool QuantizePoint::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setFloat("time", time);
    a.setFloat("weight", weight);
    return true;
}

//------------------------------------------------------------------------------------------
// QuantizeGrid: settings
//------------------------------------------------------------------------------------------

QuantizeGrid::QuantizeGrid(int32 type, double base, float swing) : type(type), base(float(base)), swing(swing) {}

// The points are cloned by assign, so the two grids can be changed and destroyed independently of
// each other.
QuantizeGrid::QuantizeGrid(const QuantizeGrid& other) : StorableObject(other), type(other.type), base(other.base), swing(other.swing) {
    assign(other);
}

void QuantizeGrid::assign(const QuantizeGrid& other) {
    // Without this test, clearing the pattern below would empty the very list that is about to be
    // copied.
    if (&other == this)
        return;
    dropCycle();
    patternName = other.patternName;
    type = other.type;
    patternMode = other.patternMode;
    numerator = other.numerator;
    denominator = other.denominator;
    base = other.base;
    swing = other.swing;
    range = other.range;
    strength = other.strength;
    end = other.end;
    velocity = other.velocity;
    patternLength = other.patternLength;
    pattern.clear();
    for (const AutoPtr<QuantizePoint>& point : other.pattern)
        pattern.push_back(adopt(new QuantizePoint(*point)));
    // The flat arrays are rebuilt from the cloned points rather than copied, so they match the
    // list whatever state the other grid's arrays are in.
    syncPoints();
}

// Rebuilds the flat copies of the pattern that buildTable points into. A kept table holds pointers
// to these arrays, so dropCycle has to accompany a call that refills them, as it does in assign.
void QuantizeGrid::syncPoints() {
    pointTimes.clear();
    pointWeights.clear();
    pointsAscending = true;
    for (const AutoPtr<QuantizePoint>& point : pattern) {
        // Equal neighbours still count as ascending. The negated form makes a NaN time count as
        // out of order, which turns off the halving searches that need sorted times.
        if (!pointTimes.empty() && !(pointTimes.back() <= point->time))
            pointsAscending = false;
        pointTimes.push_back(point->time);
        pointWeights.push_back(point->weight);
    }
}

bool QuantizeGrid::setType(int32 value) {
    // The range matters beyond the setting itself: type is the index into kStepFactors.
    if (value < kStraight || value > kSeptuplet)
        return false;
    type = value;
    dropCycle();
    return true;
}

bool QuantizeGrid::setBase(double value) {
    // Tested after narrowing as well, since a positive double such as 1e-60 becomes 0 as a float
    // and would give a grid without steps. The negated comparison refuses NaN.
    if (!(value > 0.0) || !std::isfinite(float(value)) || float(value) <= 0.f)
        return false;
    base = float(value);
    dropCycle();
    return true;
}

#define QUANTIZE_FLOAT_SETTER(Name, field)            \
    bool QuantizeGrid::Name(double value) {           \
        if (!std::isfinite(float(value)))             \
            return false;                             \
        field = float(value);                         \
        return true;                                  \
    }
// These four act when a time or velocity is changed and do not enter the table or the cycle
// length, so their setters need no dropCycle.
QUANTIZE_FLOAT_SETTER(setRange, range)
QUANTIZE_FLOAT_SETTER(setStrength, strength)
QUANTIZE_FLOAT_SETTER(setEnd, end)
QUANTIZE_FLOAT_SETTER(setVelocity, velocity)
#undef QUANTIZE_FLOAT_SETTER

bool QuantizeGrid::isValidSwing(double value) {
    // buildTable shifts by swing * base / 3, so a swing of 1 at base 0.5 delays by about 0.167
    // quarters. There is no lower limit: a negative swing is accepted and moves points earlier.
    return std::isfinite(float(value)) && float(value) < kMaxSwing;
}

bool QuantizeGrid::setSwing(double value) {
    if (!isValidSwing(value))
        return false;
    swing = float(value);
    dropCycle();
    return true;
}

bool QuantizeGrid::setSignature(int32 n, int32 d) {
    // The same limits are repeated in check for values that come from storage.
    if (n < 1 || !isPowerOfTwo(d) || d > kMaxDenominator)
        return false;
    numerator = n;
    denominator = d;
    dropCycle();
    return true;
}

// Only ever lengthens the pattern. In 4/4 a length of 0 and a point at 5 give ceil(5 / 4) * 4 = 8;
// a point at exactly 4 gives 4 and so lies on the cycle's end.
void QuantizeGrid::raisePatternLength(float pointTime) {
    // Whole bars of the grid's metre up to the point (at once, not bar by bar).
    const double bar = 4.0 / denominator * numerator;
    dropCycle();
    if (patternLength < pointTime)
        patternLength += std::ceil((pointTime - patternLength) / bar) * bar;
}

// Both comparisons are false for NaN, so an unreadable time is refused. The weight only has to be
// finite; 0 and negative weights pass.
bool QuantizeGrid::isValidPoint(float time, float weight) {
    return time >= 0.f && time <= kMaxPointTime && std::isfinite(weight);
}

// Appends without sorting and extends the flat arrays in step with the list. patternLength is left
// alone: raising it is a separate call to raisePatternLength, which load makes for each point it
// reads.
bool QuantizeGrid::addPoint(float time, float weight) {
    if (int32(pattern.size()) >= kMaxPatternPoints || !isValidPoint(time, weight))
        return false;
    pattern.push_back(adopt(new QuantizePoint(time, weight)));
    dropCycle();
    // Once cleared, the flag stays cleared for later points until removePoints or syncPoints
    // starts over, since one step backwards already rules out a search by halving.
    if (!pointTimes.empty() && !(pointTimes.back() <= time))
        pointsAscending = false;
    pointTimes.push_back(time);
    pointWeights.push_back(weight);
    return true;
}

// The length goes back to 0 too, so that the next raisePatternLength counts from an empty pattern
// and not from the old one.
void QuantizeGrid::removePoints() {
    dropCycle();
    pattern.clear();
    pointTimes.clear();
    pointWeights.clear();
    pointsAscending = true;
    patternLength = 0.0;
}

// The grid keeps ownership; the pointer is good only until the pattern is cleared or replaced. An
// index outside the list gives null.
const QuantizePoint* QuantizeGrid::getPoint(int32 index) const {
    return index >= 0 && index < int32(pattern.size()) ? pattern[size_t(index)].get() : nullptr;
}

// Repeats the setters' limits, because readSettings writes the fields directly. The first rule
// broken decides the message, and a null error still gives false.
bool QuantizeGrid::check(Error* error) const {
    if (type < kStraight || type > kSeptuplet)
        return !fail(error, Error::kRefusedObject, "The quantize type is none of straight, triplet, quintuplet and septuplet.");
    if (numerator < 1)
        return !fail(error, Error::kRefusedObject, "The quantize numerator is below 1.");
    if (!isPowerOfTwo(denominator) || denominator > kMaxDenominator)
        return !fail(error, Error::kRefusedObject, "The quantize denominator is not a power of two from 1 to 64.");
    if (!(base > 0.f) || !std::isfinite(base))
        return !fail(error, Error::kRefusedObject, "The quantize base is not a finite number above 0.");
    for (float v : {swing, range, strength, end, velocity})
        if (!std::isfinite(v))
            return !fail(error, Error::kRefusedObject, "A quantize setting is not a finite number.");
    if (!isValidSwing(swing))
        return !fail(error, Error::kRefusedObject, "The quantize swing is 300 % or more: it would move a grid point past the next one.");
    if (int32(pattern.size()) > kMaxPatternPoints)
        return !fail(error, Error::kTooLarge, "The quantize pattern has more than 512 points.");
    for (const AutoPtr<QuantizePoint>& point : pattern)
        if (!isValidPoint(point->time, point->weight))
            return !fail(error, Error::kRefusedObject, "A quantize pattern point lies outside 0 to 16384 quarter notes or is no number.");
    if (!std::isfinite(patternLength))
        return !fail(error, Error::kRefusedObject, "The quantize pattern is too long.");
    return true;
}

//------------------------------------------------------------------------------------------
// Storage
//------------------------------------------------------------------------------------------

bool QuantizeGrid::readSettings(Attributes& a, Error* error) {
    // Reading stops at the first bad number, with the fields before it already overwritten. It
    // therefore has to run on a copy, as load and readFile do. A missing attribute keeps the
    // copy's present value.
    dropCycle();
    const bool read = readNumber(a, "type", type) && readNumber(a, "mode", patternMode) && readNumber(a, "base", base) &&
                      readNumber(a, "swing", swing) && readNumber(a, "range", range) &&
                      readNumber(a, "strength", strength) && readNumber(a, "end", end) &&
                      readNumber(a, "velocity", velocity) && readNumber(a, "numerator", numerator) &&
                      readNumber(a, "denominator", denominator);
    if (!read)
        return !fail(error, Error::kRefusedObject, "A quantize setting is not a finite number.");
    a.getString("patternName", patternName);
    return check(error);
}

bool QuantizeGrid::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    // Into a copy first: a refused list changes nothing.
    QuantizeGrid loaded(*this);
    if (!loaded.readSettings(a, nullptr))
        return false;
    // The cast relies on unqueueObject returning only objects of the class passed to it. A null
    // result ends the list.
    while (auto point = adopt(static_cast<QuantizePoint*>(a.unqueueObject(CString("pattern"), &QuantizePoint::metaClass)))) {
        // The count is tested before the point is added, so one point too many refuses the whole
        // load instead of cutting the list short.
        if (int32(loaded.pattern.size()) >= kMaxPatternPoints || !isValidPoint(point->time, point->weight))
            return false;
        loaded.raisePatternLength(point->time);
        // Only the list grows here; the flat arrays of the copy stay behind until assign calls
        // syncPoints on this grid.
        loaded.pattern.push_back(std::move(point));
    }
    if (!loaded.check())
        return false;
    assign(loaded);
    return true;
}

// patternLength is not written: load works it out again from the point times and the stored metre.
// The key names must stay equal to those in readSettings.
bool QuantizeGrid::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setInt("type", type);
    a.setInt("mode", patternMode ? 1 : 0);
    a.setFloat("base", base);
    a.setFloat("swing", swing);
    a.setFloat("range", range);
    a.setFloat("strength", strength);
    a.setFloat("end", end);
    a.setFloat("velocity", velocity);
    a.setString("patternName", patternName);
    a.setInt("numerator", numerator);
    a.setInt("denominator", denominator);
    // Clones are queued because the list takes over what it is given, while the grid goes on
    // owning its own points.
    for (const AutoPtr<QuantizePoint>& point : pattern)
        a.queueObject(CString("pattern"), new QuantizePoint(*point), IAttributeList::kTakeOver);
    return true;
}

const AllowedClasses& QuantizeGrid::getAllowedClasses() const {
    static const AllowedClasses* classes = new AllowedClasses(&QuantizePoint::metaClass);  // kept until exit
    return *classes;
}

const FileType& QuantizeGrid::getFileType() {
    static FileType* type = new FileType(nullptr, "quantize", "application/x.veltrona-quantize+xml");  // kept until exit
    // The text is fetched on a call, not during static initialisation, and again on later calls as
    // long as it is empty. Once filled it stays as it is.
    if (type->description.isEmpty())
        type->description = kQuantizeSettingsText.getText();
    return *type;
}

bool QuantizeGrid::getFormat(FileType& format) const {
    format = getFileType();
    return true;
}

// Clears the error first, so that an old failure does not outlive a successful read. This grid is
// changed only by the assign at the end; each failure returns before it.
bool QuantizeGrid::readFile(const void* data, int64 size, Error* error) {
    if (error)
        *error = Error();
    if (size > kMaxFileSize)
        return !fail(error, Error::kTooLarge, "The quantize file is larger than 1 MB.");
    if (!data || size <= 0)
        return !fail(error, Error::kTruncated, "The quantize file is empty.");
    // The size limit checked above keeps this cast to 32 bits in range.
    auto stream = adopt(new MemoryStream(data, int32(size)));
    Attributes attributes;
    XmlArchive archive(stream.get());
    archive.flags = Archive::kQuietParser;
    if (!archive.load(CString("QuantizeGrid"), attributes, getAllowedClasses())) {
        // The archive's own reason is preferred; the general one is filled in only when the
        // archive failed without giving any.
        if (error) {
            *error = archive.getError();
            if (!error->failed())
                fail(error, Error::kMalformed, "The quantize file does not read.");
        }
        return false;
    }
    // load by Storage passes no error on, so the settings are read here once more just for their
    // message. readSettings does not touch the queued points, which are still there for the real
    // load.
    QuantizeGrid probe(*this);  // tells which check failed
    if (!probe.readSettings(attributes, error))
        return false;
    QuantizeGrid loaded(*this);
    // The settings have already passed in the probe, so a refusal here comes from the pattern, and
    // the message can say so.
    if (!loaded.load(Storage(&attributes)))
        return !fail(error, Error::kRefusedObject, "The quantize pattern has more than 512 points, or a point outside 0 to 16384 quarter notes or no number.");
    assign(loaded);
    return true;
}

bool QuantizeGrid::load(IStream& stream) {
    // Whole-file load through the same limits as readFile, keeping its reason.
    MemoryStream copy;
    char buffer[8192];
    int64 total = 0;
    // A count of 0 or less ends the loop. A stream that gives nothing reaches readFile with size 0
    // and is reported as empty.
    for (int32 n; (n = stream.read(buffer, int32(sizeof(buffer)))) > 0;) {
        total += n;
        // Tested before the write, so the copy never grows past the limit, however long the stream
        // is.
        if (total > kMaxFileSize)
            return !fail(&loadError, Error::kTooLarge, "The quantize file is larger than 1 MB.");
        copy.write(buffer, n);
    }
    return readFile(copy.getMemoryAddress(), total, &loadError);
}

bool QuantizeGrid::save(IStream& stream) const {
    return writeFile(stream);
}

bool QuantizeGrid::writeFile(IStream& stream) const {
    XmlArchive archive(&stream);
    // The name must match the one readFile passes to the archive, or written files could not be
    // read back.
    return archive.saveObject(CString("QuantizeGrid"), *this);
}

//------------------------------------------------------------------------------------------
// Text form and scripting
//------------------------------------------------------------------------------------------

bool QuantizeGrid::toString(String& text, int32) const {
    // A named pattern shows its name; otherwise the text is built from the base: 0.5 gives 4 / 0.5
    // = 8, so "1/8", or "1/8 T" for a triplet grid.
    char buffer[64];
    if (patternMode && !patternName.isEmpty()) {
        description = patternName;
    } else {
        const double division = base > 0.f ? 4.0 / double(base) : 0.0;
        // Limited before the cast, since a very small base gives a quotient beyond the integer
        // range. The limit also bounds the digits, so the text fits the buffer.
        const long long whole = division >= 1e15 || !std::isfinite(division) ? (long long)1e15 : (long long)division;
        int n = snprintf(buffer, sizeof(buffer), "1/%lld", whole);
        switch (type) {
        case kTriplet: snprintf(buffer + n, sizeof(buffer) - size_t(n), " T"); break;
        case kQuintuplet: snprintf(buffer + n, sizeof(buffer) - size_t(n), " 5:4"); break;
        case kSeptuplet: snprintf(buffer + n, sizeof(buffer) - size_t(n), " 7:8"); break;
        case kStraight:
            // Swing is shown for straight grids only, as buildTable ignores it for the other
            // types. The percentage is rounded half away from zero: 0.5 shows as "50% sw".
            if (swing != 0.f && std::isfinite(swing)) {
                const double percent = std::clamp(double(swing) * 100.0, -1e15, 1e15);
                snprintf(buffer + n, sizeof(buffer) - size_t(n), " %lld%% sw",
                         (long long)(percent >= 0 ? percent + 0.5 : percent - 0.5));
            }
            break;
        default:
            break;
        }
        description = String::fromASCII(buffer);
    }
    text = description;
    return true;
}

// Names not known here go on to the base class. patternMode and velocity can be read this way, but
// setProperty does not accept them.
bool QuantizeGrid::getProperty(Variant& value, const CString& name) {
    if (name == "type") value = type;
    else if (name == "base") value = double(base);
    else if (name == "swing") value = double(swing);
    else if (name == "strength") value = double(strength);
    else if (name == "end") value = double(end);
    else if (name == "range") value = double(range);
    else if (name == "patternMode") value = patternMode ? 1 : 0;
    else if (name == "velocity") value = double(velocity);
    else return StorableObject::getProperty(value, name);
    return true;
}

bool QuantizeGrid::setProperty(const CString& name, const Variant& value) {
    // A value that is no number counts as 0: setBase refuses that, while swing, strength, end and
    // range are set to 0.
    const bool number = value.isInt() || value.isFloat();
    const double v = number ? value.asDouble() : 0.0;
    // A float is cast only within a range that fits the integer; NaN fails the comparison and
    // becomes 0.
    if (name == "type")
        return setType(value.isInt() ? int32(value.asInt()) : value.isFloat() && std::fabs(v) < 1e9 ? int32(v) : 0);
    if (name == "base") return setBase(v);
    if (name == "swing") return setSwing(v);
    if (name == "strength") return setStrength(v);
    if (name == "end") return setEnd(v);
    if (name == "range") return setRange(v);
    return false;
}

namespace {

// The names must match those tested in invokeMethod. The null entry closes the list, as no count
// is stored with it.
constexpr MethodDefinition kQuantizeGridMethods[] = {
    {"snapTime", nullptr, nullptr},    {"quantizeTime", nullptr, nullptr}, {"nextTime", nullptr, nullptr},
    {"getPeriod", nullptr, nullptr},   {"quantizeEvent", nullptr, nullptr}, {"clone", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// The comma expression exists for its assignment, which runs during static initialisation; the
// bool only gives it a place to run.
[[maybe_unused]] const bool quantizeGridMethodsAttached = (QuantizeGrid::metaClass.methods = kQuantizeGridMethods, true);

// The media time inside a script argument; null for anything else.
MediaTime* scriptTime(const Variant& argument) {
    // The pointer leads into the box, so what is written through it shows in the script's own
    // object.
    auto* box = argument.isObject() ? nativeCast<BoxedMediaTime>(argument.objectValue()) : nullptr;
    return box ? &box->time : nullptr;
}

}  // namespace

bool QuantizeGrid::invokeMethod(Variant& result, const IMessage& message) {
    // The time methods change the boxed time in place; another first argument does nothing.
    if (isMessageID(message, CString("snapTime"))) {
        if (MediaTime* time = scriptTime(message.getArg(0)))
            snapTime(*time, 0);
        return true;
    }
    if (isMessageID(message, CString("quantizeTime"))) {
        if (MediaTime* time = scriptTime(message.getArg(0))) {
            // Scripts count pattern cycles from the song's start, position 0. Unlike snapTime,
            // this uses the grid's own strength and range, so the time may move part of the way or
            // not at all.
            const MediaTime reference(time->getContext(), time->getFormat(), 0.0);
            quantize(reference, *time, strength, range, 0);
        }
        return true;
    }
    if (isMessageID(message, CString("nextTime"))) {
        if (MediaTime* time = scriptTime(message.getArg(0)))
            nextTime(*time, message.getArgCount() > 1 && message.getArg(1).asBool());
        return true;
    }
    if (isMessageID(message, CString("quantizeEvent"))) {
        MediaTime* reference = scriptTime(message.getArg(0));
        MediaTime* start = scriptTime(message.getArg(1));
        MediaTime* length = scriptTime(message.getArg(2));
        const Variant& velocityArg = message.getArg(3);
        const double velocityValue = velocityArg.isInt() || velocityArg.isFloat() ? velocityArg.asDouble() : 0.0;
        // A missing, non-numeric, zero, negative or NaN velocity ends the call with false. The
        // negated comparison is what catches NaN.
        if (!reference || !start || !length || !(velocityValue > 0.0))
            return false;
        // One box may be passed twice: work on copies, then write back.
        const MediaTime r(*reference);
        MediaTime s(*start);
        MediaTime l(*length);
        // The upper bound keeps a huge double finite when it is narrowed to float.
        result = double(quantizeEvent(r, s, l, float(std::min(velocityValue, 1e30))));
        *start = s;
        *length = l;
        return true;
    }
    if (isMessageID(message, CString("getPeriod"))) {
        result = getPeriod();
        return true;
    }
    if (isMessageID(message, CString("clone"))) {
        auto copy = adopt(new QuantizeGrid(*this));
        result = copy->asUnknown();
        result.share();
        return true;
    }
    return StorableObject::invokeMethod(result, message);
}

//------------------------------------------------------------------------------------------
// Grid arithmetic
//------------------------------------------------------------------------------------------

double QuantizeGrid::getPeriod() const {
    // The type is tested because it indexes the factor table. At base 0.5 the step is 0.5 for
    // straight, about 0.333 for triplet, 0.4 for quintuplet and about 0.571 for septuplet.
    if (type < kStraight || type > kSeptuplet)
        return 0.0;
    return double(base * kStepFactors[type]);
}

double QuantizeGrid::cycleLength(const MediaTimeContext& context, double quarters) const {
    // A pattern whose length is still 0, for example with a single point at 0, repeats with the
    // bar instead.
    if (patternMode && patternLength > 0)
        return patternLength;
    return signatureBarLength(context, quarters);
}

// Whole bars of the grid's metre in one cycle: a pattern of 8 quarters in 4/4 gives 8.001 / 4, so
// 2. The 0.001 saves a bar when the length is a rounding short.
int64 QuantizeGrid::cycleBarsOf() const {
    const double c0 = patternMode && patternLength > 0 ? patternLength : 4.0;
    const double gridBar = 4.0 / denominator * numerator;
    // At least one bar per cycle, so that a grid bar longer than the cycle still counts.
    return std::max<int64>(1, int64((c0 + 0.001) / gridBar));
}

// Finds where the cycle holding q starts, counting cycles from the bar of r, and supplies its
// table. It writes the member cycle although it is const, so two threads must not query one grid
// at the same time.
void QuantizeGrid::findCycle(const MediaTimeContext& context, double q, double r, double& start, Table& table) const {
    const TimeSignatureMap& map = context.getTimeSignatureMap();
    const uint64 revision = map.getRevision();
    // The kept cycle serves only the same map revision, segment and reference. NaN never equals
    // itself, so two NaN references are matched by a test of their own.
    const bool kept = cycle.revision == revision && q >= cycle.from && q <= cycle.to &&
                      (cycle.reference == r || (std::isnan(r) && std::isnan(cycle.reference)));
    int64 timeBar;
    int64 first;
    if (kept) {
        // As barAt counts the bar, within the segment it found for the time.
        double bars = std::floor((q - cycle.segmentStart) / cycle.barLength + 1e-9);
        bars = std::isnan(bars) ? 0.0 : std::clamp(bars, -1e15, 1e15);
        timeBar = cycle.startBar + int64(bars);
        first = cycle.referenceBar;
    } else {
        // Revision 0 marks the cycle as not kept. It is set before the work below, so an early
        // return leaves nothing half filled in use.
        cycle.revision = 0;
        timeBar = barAt(context, q).index;
        first = std::isfinite(r) ? barAt(context, std::max(r, 0.0)).index : 0;
    }
    const int64 referenceBar = first;
    const int64 cycleBars = kept ? cycle.cycleBars : cycleBarsOf();
    // A time before the reference bar starts a cycle at its own bar, and so does a cycle of one
    // bar. Otherwise whole cycles are skipped: reference bar 3, time bar 8 and 2 bars per cycle
    // give 3 + 5 / 2 * 2 = 7 with integer division.
    if (first > timeBar)
        first = timeBar;
    else if (cycleBars == 1)
        first = timeBar;
    else
        first += (timeBar - first) / cycleBars * cycleBars;
    // A cycle may begin in an earlier segment than the time. Only a first bar inside the kept
    // segment can be placed without the map; otherwise the start is looked up, though the kept
    // table still applies.
    if (kept && first >= cycle.startBar && first < cycle.endBar) {
        start = cycle.segmentStart + double(first - cycle.startBar) * cycle.startLength;
        table = cycle.table;
        return;
    }
    start = barStartOf(context, first);
    if (kept) {
        table = cycle.table;
        return;
    }
    buildTable(table, context, q);
    // Kept for the times of the same segment: the map's look-ups answer the segment for both
    // ends of the range (and so for every time between them, the segments lying in order).
    const TimeSignatureMapSegment& segment = map.getSegmentAt(q);
    // The segment's end belongs to the next one, so the range stops at the largest double below
    // it.
    const double to = std::nextafter(segment.end, -kNoDistance);
    // Compares addresses, not contents: both ends must be answered by the very same segment, or
    // nothing is kept.
    if (!(segment.start <= q && q <= to) || &map.getSegmentAt(segment.start) != &segment ||
        &map.getSegmentAt(to) != &segment)
        return;
    cycle.reference = r;
    cycle.from = segment.start;
    cycle.to = to;
    cycle.segmentStart = segment.start;
    cycle.barLength = segment.barLength > 0 ? segment.barLength : 4.0;
    // Kept without the fallback of 4 quarters, because barStartOf multiplies by the raw length and
    // the shortcut must give the same start.
    cycle.startLength = segment.barLength;
    cycle.startBar = segment.startBar;
    // Begins as an empty range of bars, so the shortcut stays off unless the test below widens it.
    cycle.endBar = segment.startBar;
    // The bars whose start barStartOf takes from this segment, when the look-up by bar answers
    // it for the first and the last of them.
    if (segment.endBar > segment.startBar && &map.getSegmentByBar(segment.startBar) == &segment &&
        &map.getSegmentByBar(segment.endBar - 1) == &segment)
        cycle.endBar = segment.endBar;
    cycle.referenceBar = referenceBar;
    cycle.cycleBars = cycleBars;
    cycle.table = table;
    // Written last: this is what makes the filled cycle count as kept.
    cycle.revision = revision;
}

// Lays out one cycle as n entries, with entry n standing for the cycle's end. A pattern table only
// points into the member arrays, so it must not be used after the points change.
void QuantizeGrid::buildTable(Table& table, const MediaTimeContext& context, double quarters) const {
    const double length = cycleLength(context, quarters);
    table.length = length;
    int32 n = 0;
    if (patternMode && !pointTimes.empty()) {
        // The points in order, before the last one, at most kTableSize - 1, up to the first
        // at or after the cycle end.
        table.times = pointTimes.data();
        table.weights = pointWeights.data();
        table.ascending = pointsAscending;
        // The list is not empty here, so the subtraction cannot wrap. With points 0, 1.5, 3 and 4
        // and a length of 4, last is 3 and the entries are the first three.
        const int32 last = int32(std::min(pointTimes.size() - 1, size_t(kTableSize - 1)));
        if (pointsAscending)
            n = int32(std::lower_bound(pointTimes.begin(), pointTimes.begin() + last, length,
                                       [](float time, double end) { return double(time) < end; }) -
                      pointTimes.begin());
        else
            while (n < last && pointTimes[size_t(n)] < length)
                n++;
    } else {
        // A step longer than the cycle is cut to it, which leaves one entry at the cycle's start.
        const double step = std::min(getPeriod(), length);
        table.regular = true;
        table.step = step;
        // Only straight grids swing. A negative shift, or one of a whole step, clears ascending,
        // and quantizeOnto then walks all entries from the first.
        table.shift = type == kStraight ? double(swing) * base / 3.0 : 0.0;
        table.ascending = step > 0 && table.shift >= 0.0 && table.shift < step;
        // Entries while i × step < length, at most kTableSize - 1.
        if (step > 0) {
            // The quotient can be one off through rounding, so the loops below settle n by the
            // exact condition. A length of 4 and a step of 0.5 give 8 entries, 0 to 3.5.
            const double estimate = std::ceil(length / step);
            n = int32(std::clamp(estimate, 0.0, double(kTableSize - 1)));
            while (n > 0 && (n - 1) * step >= length)
                n--;
            while (n < kTableSize - 1 && n * step < length)
                n++;
            // A swung last point that reaches the cycle's end belongs to the next cycle.
            if (n > 1 && ((n - 1) & 1) && table.shift > 0 && (n - 1) * step + table.shift >= length)
                n--;
        } else {
            n = length > 0 ? kTableSize - 1 : 0;
        }
    }
    table.n = n;
}

// A result of 0 means either that no point was found or that the point found has weight 0; callers
// that must tell these apart use quantizeOnto.
float QuantizeGrid::quantize(const MediaTime& reference, MediaTime& time, float amount, float reach, int32 direction) const {
    float weight = 0.f;
    return quantizeOnto(reference, time, amount, reach, direction, weight) ? weight : 0.f;
}

// Returns whether a point was found; if not, time and weight stay as they were. amount is how far
// to move, reach scales the window around each point, and direction is negative for down, positive
// for up and 0 for nearest.
bool QuantizeGrid::quantizeOnto(const MediaTime& reference, MediaTime& time, float amount, float reach, int32 direction,
                                float& weight) const {
    const MediaTimeContext* context = time.getContext();
    if (!context)
        return false;
    double q = time.getMusical();
    if (!std::isfinite(q))
        return false;
    double c = 0.0;
    double a = 0.0;
    Table table;
    if (q < 0) {
        // Relative to its own bar.
        a = context->getBarStart(q);
        q -= a;
        buildTable(table, *context, q);
    } else {
        findCycle(*context, q, reference.getContext() ? reference.getMusical() : 0.0, c, table);
    }
    if (table.n == 0)  // the cycle end alone is no grid point
        return false;
    const double d = q - c;
    const int32 n = table.n;
    // Where the entries ascend and their windows do not overlap (a reach up to 1), no entry
    // before the one below the first at or above d - 0.001 can match: the search starts there
    // and finds what the whole walk would find. A regular grid's entry i lies at i steps or at
    // most one step above, so two steps below d - 0.001 is before that entry; without swing,
    // the entry below the nearest one ends its window before d. A pattern's is found by halving.
    int32 first = 0;
    if (table.regular && table.ascending && (direction != 0 || reach <= 1.f)) {
        // With steps of 0.5, no swing and d = 1.3, the first form gives floor(3.1) - 1 = 2: entry
        // 2 at 1.0 fails, then entry 3 at 1.5 matches.
        const double below = table.shift == 0.0 && direction == 0 ? std::floor(d / table.step + 0.5) - 1.0
                                                                  : std::floor((d - 0.001) / table.step) - 2.0;
        first = below > 0.0 ? int32(std::min(below, double(n))) : 0;
    } else if (table.ascending && (direction != 0 || reach <= 1.f)) {
        // Halves towards the first entry at or above d - 0.001, then steps back one, because d may
        // still lie in the window of the entry before it.
        int32 lo = 0;
        int32 hi = n;
        while (lo < hi) {
            const int32 mid = (lo + hi) / 2;
            if (table.pos(mid) < d - 0.001)
                lo = mid + 1;
            else
                hi = mid;
        }
        first = std::max(0, lo - 1);
    }
    double p = 0.0;
    bool found = false;
    // A time on a grid point, the cycle's end included, stays there in every direction: a
    // snapped time snaps to itself.
    if (direction != 0) {
        for (int32 i = first; i < n && !found; i++) {
            const double lo = table.pos(i);
            const double hi = table.pos(i + 1);
            if (d == lo || std::fabs(d - lo) < 0.001) {
                p = lo;
                found = true;
            } else if (samePosition(d, hi)) {
                // The next entry's (or the cycle end's) own point.
            } else if (lo < d && d < hi) {
                // The strict test above leaves d between the two entries, so the choice is plainly
                // the lower or the upper one.
                p = direction < 0 ? lo : hi;
                found = true;
            }
            if (found)
                weight = table.weight(i);
        }
        // The loop leaves a time on the cycle's end to a next entry, and after the last one there
        // is none; it is caught here.
        if (!found && samePosition(d, table.length)) {
            p = table.length;
            weight = table.weight(n);
            found = true;
        }
    } else {
        for (int32 i = first; i <= n && !found; i++) {
            const double lo = table.pos(i);
            // Each window goes half way to the neighbour, scaled by reach. For 1.5 between 1.0 and
            // 2.0 it is 1.25 to 1.75 at reach 1 and 1.375 to 1.625 at reach 0.5. The upper bound
            // is excluded, so a time midway goes to the later point.
            const double lower = i == 0 ? 0.0 : lo - (lo - table.pos(i - 1)) * 0.5 * reach;
            const double upper = i < n ? lo + (table.pos(i + 1) - lo) * 0.5 * reach : table.length;
            if ((lower <= d && d < upper) || (i == n && samePosition(d, lo))) {
                p = lo;
                weight = table.weight(i);
                found = true;
            }
        }
    }
    if (!found)
        return false;
    // The part of the distance not covered by amount remains: point 1.5, time 1.4 and amount 0.5
    // give 1.45. For a negative time c is 0 and a holds the bar start; otherwise a is 0.
    time.setMusical(c + a + p + (1.0 - amount) * (d - p));
    return true;
}

// Snaps fully, ignoring the grid's strength and range. With a pattern, the bar lines compete with
// the points. direction must be -1, 0 or 1, because the bar line side is compared with -1 exactly.
float QuantizeGrid::snapTime(MediaTime& time, int32 direction) const {
    const MediaTimeContext* context = time.getContext();
    if (!context)
        return 0.f;
    const double q = time.getMusical();
    // Pattern cycles count from the start of the time zone reported for this time, or from
    // position 0 when there is none.
    MediaTime reference(time.getContext(), time.getFormat(), 0.0);
    TimeZoneInfo zone;
    if (context->getTimeZone(time.getSeconds(), zone))
        reference.setTime(context->convert(zone.start, TimeFormats::kSeconds, time.getFormat()));
    // A point of weight 0 is still the point the time went to.
    float w = 0.f;
    const bool onPoint = quantizeOnto(reference, time, 1.f, 1.f, direction, w);
    if (patternMode) {
        double b = context->getBarStart(q);
        double e = b + signatureBarLength(*context, b);
        // A time on a bar line has it as its bar line on both sides.
        if (samePosition(q, b))
            e = b;
        else if (samePosition(q, e))
            b = e;
        const double dLo = std::fabs(b - q);
        const double dHi = std::fabs(e - q);
        const double dQ = onPoint ? std::fabs(time.getMusical() - q) : kNoDistance;
        // Without a direction the nearer bar line is taken, and the later one when both are
        // equally far.
        const int32 side = direction != 0 ? direction : (dHi > dLo ? -1 : 1);
        if (side == -1) {
            // A bar line wins only when strictly nearer than the grid point. From 7.8, with a
            // point at 7.5 and a bar line at 8, the distances are 0.3 and 0.2, so the time goes to
            // 8 with weight 1.
            if (dLo < dQ) {
                time.setMusical(b);
                w = 1.f;
            }
        } else if (dHi < dQ) {
            time.setMusical(e);
            w = 1.f;
        }
    }
    return w;
}

// Steps to the next or previous point, without strength, range or reference. If none is found, the
// time is unchanged and the result is 0.
float QuantizeGrid::nextTime(MediaTime& time, bool backwards) const {
    const MediaTimeContext* context = time.getContext();
    if (!context)
        return 0.f;
    const double q = time.getMusical();
    if (!std::isfinite(q))
        return 0.f;
    // Lifts a time that is a rounding short of a bar line onto it, so the right bar is searched;
    // the maximum keeps it from going down. Large positions skip this, as the scaled value would
    // have no useful fraction left.
    double qr = std::fabs(q) < 1e6 ? std::round(q * 1e12) / 1e12 : q;
    qr = std::max(qr, q);
    Table table;
    buildTable(table, *context, qr);
    const double length = table.length;
    const double c = patternMode ? qr - std::fmod(qr, length) : context->getBarStart(qr);
    const double d = qr - c;
    // Searches the time's own cycle first, then the neighbouring one with the same table. In 4/4
    // with steps of 0.5, 3.8 finds nothing after 3.5, so the second pass gives 0 + 4 = 4.
    for (int32 pass = 0; pass < 2; pass++) {
        const double k = pass == 0 ? 0.0 : length;
        if (!backwards) {
            for (int32 i = 0; i < table.n; i++)
                if (d + 0.0001 < table.pos(i) + k) {
                    time.setMusical(c + k + table.pos(i));
                    return table.weight(i);
                }
        } else {
            for (int32 i = table.n - 1; i >= 0; i--)
                if (d - 0.0001 > table.pos(i) - k) {
                    time.setMusical(c - k + table.pos(i));
                    return table.weight(i);
                }
        }
    }
    return 0.f;
}

// Quantizes the start with strength and the end with the separate end amount, then returns the new
// velocity. If the start finds no point, or one of weight 0, it returns 0 and changes neither
// start nor length.
float QuantizeGrid::quantizeEvent(const MediaTime& reference, MediaTime& start, MediaTime& length, float v) const {
    MediaTime s(start);
    const float w = quantize(reference, s, strength, range, 0);
    if (w == 0.f)
        return 0.f;
    const double given = length.getTime();
    // The end first moves along with the start, keeping the given length, and is quantized from
    // there.
    MediaTime e(start.getContext(), start.getFormat(), s.getTime() + length.getAs(start.getFormat()));
    quantize(reference, e, end, range, 0);
    // A short note can have its end pulled back onto its start. With steps of 0.5 and full
    // amounts, start 1.1 and length 0.2 give 1.0 and 1.2; the end snaps to 1.0, so it is set back
    // to 1.2 and sent up to 1.5.
    if (e.getTime() <= s.getTime() && given > 0) {
        e.setTime(s.getTime() + length.getAs(start.getFormat()));
        quantize(reference, e, end, range, 1);
    }
    const double newLength = std::max(e.getTime() - s.getTime(), 0.0);
    // A note that had a length never gets 0: if the end still does not pass the start, the given
    // length stays.
    if (newLength > 0 || given <= 0) {
        MediaTime l(start.getContext(), start.getFormat(), newLength);
        length.setTime(length.getFormat() == start.getFormat() ? newLength : l.getAs(length.getFormat()));
    }
    start.setTime(s.getTime());
    // With no velocity influence v is returned untouched, not even limited. Otherwise it is
    // blended towards the weight: v 0.8, weight 0.4 and influence 0.5 give 0.6. The lower limit of
    // 0.01 keeps the result apart from the 0 that means no point.
    if (velocity == 0.f)
        return v;
    return std::clamp(v + velocity * (w - v), 0.01f, 1.0f);
}

}  // namespace Tessaly
