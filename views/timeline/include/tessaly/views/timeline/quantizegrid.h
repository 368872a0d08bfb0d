// QuantizeGrid: the rhythmic grid and the quantize settings. A regular grid of note values
// (straight, triplet, quintuplet or septuplet, with swing) or a groove pattern of weighted
// points that repeats every cycle. It quantizes a musical time (strength and reach), snaps it,
// finds the next or previous grid point and quantizes a note (start, length, velocity). All
// arithmetic is in quarter notes; times in other formats convert through their context (a time
// without a context is left alone). The grid table of a call lives on the stack: no call
// allocates.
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
    void setPatternMode(bool state) { patternMode = state; }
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

    struct Table;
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
