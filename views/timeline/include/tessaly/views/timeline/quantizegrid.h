// QuantizeGrid: the rhythmic grid and the quantize settings. A regular grid of note values
// (straight, triplet, quintuplet or septuplet, with swing) or a groove pattern of weighted
// points that repeats every cycle. It quantizes a musical time (strength and reach), snaps it,
// finds the next or previous grid point and quantizes a note (start, length, velocity). All
// arithmetic is in quarter notes; times in other formats convert through their context (a time
// without a context is left alone). No call allocates: quantize keeps the grid table of the
// time's signature segment in the grid for the next call.
//
// The settings are its stored attributes ("type", "mode", "base", "swing", "range",
// "strength", "end", "velocity", "patternName", "numerator", "denominator", then one queued
// "pattern" QuantizePoint per point) and its "quantize" files (an XML archive with the root
// "QuantizeGrid"). Settings from outside (files, stored data, scripts) are checked: a
// numerator of at least 1, a denominator that is a power of two from 1 to 64, a base that is a
// finite number above 0, a type of 0 to 3, finite numbers, a swing below kMaxSwing, at most
// kMaxPatternPoints points at 0 to kMaxPointTime quarters. A file or stored list that fails a
// check is refused whole, with the reason.
#pragma once

#include "quorix/error.h"
#include "quorix/music/mediatime.h"
#include "quorix/storage/storableobject.h"

#include <vector>

namespace Tessaly {

using namespace Quorix;

class QuantizePoint : public Object {
public:
    DECLARE_CLASS(QuantizePoint, Object)

    QuantizePoint(float time = 0.f, float weight = 0.f) : time(time), weight(weight) {}
    QuantizePoint(const QuantizePoint& other) = default;

    float time;    // quarters from the start of the cycle
    float weight;  // 0 .. 1 in practice: the point's velocity

    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
};

class QuantizeGrid : public StorableObject {
public:
    DECLARE_CLASS(QuantizeGrid, StorableObject)

    enum Type : int32 { kStraight = 0, kTriplet = 1, kQuintuplet = 2, kSeptuplet = 3 };

    static constexpr int32 kTableSize = 512;         // grid entries of a call, the cycle end included
    static constexpr int32 kMaxPatternPoints = 512;  // points a stored grid may bring
    static constexpr int64 kMaxFileSize = 1 << 20;   // bytes of a "quantize" file
    static constexpr int32 kMaxDenominator = 64;
    static constexpr float kMaxPointTime = 16384.f;  // quarters from the cycle's start
    // Swing shifts the odd points of a straight grid by swing × base / 3: below 3 (300 %) a
    // point stays before the next one.
    static constexpr float kMaxSwing = 3.f;

    QuantizeGrid() : QuantizeGrid(kStraight, 1.0, 0.f) {}
    QuantizeGrid(int32 type, double base, float swing);
    QuantizeGrid(const QuantizeGrid& other);
    QuantizeGrid& operator=(const QuantizeGrid&) = delete;

    // Takes every setting and the points of other.
    void assign(const QuantizeGrid& other);

    // The settings, checked (false, nothing changed, for a value the grid refuses).
    bool setType(int32 value);
    bool setBase(double value);
    bool setSwing(double value);
    bool setRange(double value);
    bool setStrength(double value);
    bool setEnd(double value);
    bool setVelocity(double value);
    bool setSignature(int32 numerator, int32 denominator);
    void setPatternMode(bool state) {
        patternMode = state;
        dropCycle();
    }
    void setPatternName(const String& name) { patternName = name; }
    // A finite swing below kMaxSwing.
    static bool isValidSwing(double value);
    // A point's time lies in 0 .. kMaxPointTime, its weight is a finite number.
    static bool isValidPoint(float time, float weight);
    // Appends a point; false beyond kMaxPatternPoints or for a point that is not valid.
    bool addPoint(float time, float weight);
    void removePoints();

    int32 getType() const { return type; }
    bool isPatternMode() const { return patternMode; }
    int32 getNumerator() const { return numerator; }
    int32 getDenominator() const { return denominator; }
    float getBase() const { return base; }
    float getSwing() const { return swing; }
    float getRange() const { return range; }
    float getStrength() const { return strength; }
    float getEnd() const { return end; }
    float getVelocity() const { return velocity; }
    const String& getPatternName() const { return patternName; }
    double getPatternLength() const { return patternLength; }
    int32 countPoints() const { return int32(pattern.size()); }
    const QuantizePoint* getPoint(int32 index) const;

    // The whole-file reader and writer of "quantize" files. A file larger than kMaxFileSize,
    // one that does not read, or settings the grid refuses leave the grid as it was; error
    // tells why.
    bool readFile(const void* data, int64 size, Error* error = nullptr);
    bool writeFile(IStream& stream) const;
    // Checks the grid's settings as a loaded file's are checked; error tells which failed.
    bool check(Error* error = nullptr) const;

    static const FileType& getFileType();

    // base × the step factor of the type (0 for an unknown type).
    double getPeriod() const;
    float quantize(const MediaTime& reference, MediaTime& time, float strength, float range, int32 direction) const;
    float snapTime(MediaTime& time, int32 direction) const;
    float nextTime(MediaTime& time, bool backwards) const;
    float quantizeEvent(const MediaTime& reference, MediaTime& start, MediaTime& length, float velocity) const;

    // "1/16", "1/16 T", "1/8 50% sw" or the pattern's name.
    bool toString(String& text, int32 flags = 0) const override;

    // Object: the stored attributes. A list with a value the grid refuses loads nothing and
    // answers false.
    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool getFormat(FileType& format) const override;
    // The whole-file load answers as readFile; getLoadError tells why the last one failed.
    bool load(IStream& stream) override;
    bool save(IStream& stream) const override;
    const Error& getLoadError() const { return loadError; }

    // Script properties: "type", "base", "swing", "strength", "end", "range", "patternMode"
    // and "velocity" read; the first six set (a refused value is not set: false).
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

protected:
    const AllowedClasses& getAllowedClasses() const override;

private:
    mutable String description;
    String patternName;
    int32 type;
    bool patternMode = false;
    int32 numerator = 4;
    int32 denominator = 4;
    float base;
    float swing;
    float range = 1.f;
    float strength = 1.f;
    float end = 0.f;
    float velocity = 0.f;
    std::vector<AutoPtr<QuantizePoint>> pattern;
    // The points' numbers side by side, as the grid arithmetic reads them (kept with pattern).
    std::vector<float> pointTimes;
    std::vector<float> pointWeights;
    bool pointsAscending = true;
    double patternLength = 0.0;
    Error loadError;

    // The grid positions of one cycle: entries 0 .. n - 1 and the cycle end as entry n. A
    // pattern's entries are read from the points' arrays; a regular grid's are computed where
    // they are read.
    struct Table {
        const float* times = nullptr;  // a pattern's points
        const float* weights = nullptr;
        int32 n = 0;  // entries before the cycle end (entry n)
        double length = 0.0;
        bool regular = false;
        bool ascending = false;  // entries 0 .. n never go down
        double step = 0.0;
        double shift = 0.0;

        double pos(int32 i) const {
            if (i == n)
                return length;
            if (!regular)
                return times[i];
            return i * step + (shift > 0 && (i & 1) ? shift : 0.0);
        }
        float weight(int32 i) const {
            if (regular)
                return 1.0f;
            return i == n ? 0.5f : weights[i];
        }
    };
    // What quantize keeps from call to call: the signature segment that held the time, the
    // reference's bar and the segment's grid table. It holds while the signature map keeps its
    // revision, the reference stays and the grid's settings stay (every change of them drops
    // it); a grid is used by one thread at a time, as its view's.
    struct Cycle {
        uint64 revision = 0;  // the signature map's; 0: nothing kept
        double reference = 0.0;
        double from = 0.0;  // the times (quarters) that lie in the segment: from .. to
        double to = 0.0;
        double segmentStart = 0.0;
        double barLength = 4.0;    // a bar's length as the time's bar counts it
        double startLength = 0.0;  // the segment's bar length, as a cycle's start counts it
        int64 startBar = 0;        // the bars whose start the segment gives: startBar .. endBar - 1
        int64 endBar = 0;
        int64 referenceBar = 0;
        int64 cycleBars = 1;
        Table table;
    };
    mutable Cycle cycle;
    void dropCycle() { cycle.revision = 0; }
    // The cycle's start and table for a time of q quarters (>= 0) against a reference of r
    // quarters: from the kept cycle, or computed and kept.
    void findCycle(const MediaTimeContext& context, double q, double r, double& start, Table& table) const;
    int64 cycleBarsOf() const;
    double cycleLength(const MediaTimeContext& context, double quarters) const;
    void buildTable(Table& table, const MediaTimeContext& context, double quarters) const;
    // quantize: true when the time went to a grid point (whose weight may be 0).
    bool quantizeOnto(const MediaTime& reference, MediaTime& time, float amount, float reach, int32 direction,
                      float& weight) const;
    void raisePatternLength(float pointTime);
    void syncPoints();
    // The settings of the list (not the points), checked.
    bool readSettings(Attributes& attributes, Error* error);
};

}  // namespace Tessaly
