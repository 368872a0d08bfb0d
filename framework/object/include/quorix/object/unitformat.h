// Unit formats: light 8-bit text formatters named by a unit ("int", "float", "percent",
// "percent.1", "percent.2", and those the parameter code registers).
//
// The registry keeps them in registration order; lookups take the first exact match.
// Formats added by static initialisers (the parameter code's) come before the built-in
// ones, which the registry adds after them, on the first lookup at the latest.
//
// A composite name, "<unit>/<low label>[/<high label>]", asks for a format that prints the
// fixed labels at the two ends of a range and the unit's format in between ("int/Off",
// "pan/~/R": "~" stands for no label). The registry makes such a format on the first
// lookup of the name and keeps it until the process ends, up to kMaxCompositeFormats of
// them: names come from component models that hosts send, so the table must not grow
// without limit. Beyond that, makeComposite makes a format that its caller owns.
#pragma once

#include "quorix/containers.h"

#include <memory>
#include <string>

namespace Quorix {

// The record a unit format prints into and scans from.
struct UnitFormatRequest {
    int64 reserved = 0;
    // print: buffer for a zero-terminated text; scan: the input text (null reads as "").
    char* text = nullptr;
    // print: capacity of text in bytes; -1 when text is an input.
    int32 textSize = -1;
    // print: the value to show; scan: receives the value read.
    float value = 0.f;
    // Null, or {min, max}: the range the value belongs to.
    const float* range = nullptr;
};

class UnitFormat {
public:
    // name: static text, not copied.
    explicit UnitFormat(const char* name) : name(name) {}
    UnitFormat(const UnitFormat&) = delete;
    UnitFormat& operator=(const UnitFormat&) = delete;
    virtual ~UnitFormat() = default;

    // Writes at most textSize - 1 characters and a terminator; nothing when text is null
    // or textSize is below 1.
    virtual void print(UnitFormatRequest& request) const = 0;
    // False when the text does not read; the base reads nothing.
    virtual bool scan(UnitFormatRequest& request) const;

    const char* getName() const { return name; }

    // The shared float reader: the first 127 characters, ',' read as '.', then a C "%f"
    // (in the "C" locale). False for a text without a number and for a number that is not
    // finite ("inf", "nan", "1e39"), which notFinite (when given) then tells; out is 0 unless
    // a finite number was read.
    static bool scanFloat(float& out, const char* text, bool* notFinite = nullptr);
    // The shared integer reader: a decimal 64-bit integer at the start of the text (leading
    // blanks and one sign taken, limited to the 64-bit range, the rest ignored), as a float.
    // False and out unchanged when there is none.
    static bool scanInteger(float& out, const char* text);

protected:
    const char* name;

    // Copies text into the request's buffer within its size.
    static void writeText(UnitFormatRequest& request, const char* text, int32 length);
};

// A short 8-bit text while it is built, in a buffer of a fixed capacity: numbers in the "C"
// locale; what does not fit is left out.
class TextBuilder {
public:
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    TextBuilder& append(const char* text);
    TextBuilder& append(char c);
    // printf's "%.<decimals>f" ("nan" and "inf" as to_chars writes them).
    TextBuilder& appendFixed(double value, int32 decimals);
    // printf's "%0<width>d": zeros after the sign up to width characters in all.
    TextBuilder& appendInt(int64 value, int32 width = 0);
    // Upper-case hexadecimal of the value's 64 bits, zeros before it up to minDigits.
    TextBuilder& appendHex(int64 value, int32 minDigits = 0);
    // Takes at most maxCount characters c off the end.
    TextBuilder& trimEnd(char c, int32 maxCount);

    const char* text() const { return buffer; }
    int32 length() const { return count; }
    // Copies the text into the request's buffer within its size.
    void writeTo(UnitFormatRequest& request) const;
    // Replaces text with this one, taken as ASCII (or as UTF-8).
    void assignTo(String& text) const;
    void assignUTF8To(String& text) const;

protected:
    TextBuilder(char* buffer, int32 capacity) : buffer(buffer), capacity(capacity) { buffer[0] = 0; }
    ~TextBuilder() = default;

private:
    char* buffer;
    int32 capacity;
    int32 count = 0;
};

namespace Internal {
template <int32 Capacity>
struct TextBuilderStorage {
    char storage[Capacity + 1];
};
}  // namespace Internal

// A TextBuilder with its buffer inside, for building on the stack.
template <int32 Capacity>
class FixedTextBuilder : private Internal::TextBuilderStorage<Capacity>, public TextBuilder {
public:
    static constexpr int32 kCapacity = Capacity;

    FixedTextBuilder() : TextBuilder(this->storage, Capacity) {}
};

// A unit format's text: at most 127 characters.
using UnitText = FixedTextBuilder<127>;

// "%d" or "%d <suffix>" of the value cut toward zero (NaN as 0, clamped to 32 bits);
// reads with scanInteger ("42abc" reads 42).
class IntUnitFormat : public UnitFormat {
public:
    explicit IntUnitFormat(const char* name, const char* suffix = nullptr)
        : UnitFormat(name), suffix(suffix) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    const char* suffix;
};

// "%.2f" or "%.2f <suffix>"; reads with scanFloat (the value is 0 when nothing reads).
class FloatUnitFormat : public UnitFormat {
public:
    explicit FloatUnitFormat(const char* name, const char* suffix = nullptr)
        : UnitFormat(name), suffix(suffix) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    const char* suffix;
};

// A normalized value as a percentage, rounded to a tenth of a percent first and printed
// with 0 to 2 decimals and " %" (0.12345: "12 %", "12.3 %", "12.30 %"); reads a number
// and divides it by 100.
class PercentUnitFormat : public UnitFormat {
public:
    PercentUnitFormat(const char* name, int32 decimals);
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    int32 decimals;
};

// A composite format: a label at each end of the range, the base format between.
class EndLabelUnitFormat : public UnitFormat {
public:
    static constexpr int32 kMaxLabelLength = 31;

    // Keeps its own copy of the whole name; labels are cut to kMaxLabelLength characters.
    EndLabelUnitFormat(const char* fullName, const UnitFormat* base, const char* minLabel,
                       const char* maxLabel);

    // With a range: minLabel when it is set and value <= min + 0.01, else maxLabel when it
    // is set and value >= max - 0.01; else (and without a range) the base format prints.
    void print(UnitFormatRequest& request) const override;
    // The base format reads; labels are not read back.
    bool scan(UnitFormatRequest& request) const override;

    const UnitFormat* getBase() const { return base; }
    const char* getMinLabel() const { return minLabel; }
    const char* getMaxLabel() const { return maxLabel; }

private:
    std::string fullName;
    const UnitFormat* base;
    char minLabel[kMaxLabelLength + 1];
    char maxLabel[kMaxLabelLength + 1];
};

class UnitFormatRegistry {
public:
    static UnitFormatRegistry& instance();

    static constexpr int32 kMaxCompositeFormats = 256;

    UnitFormatRegistry() = default;  // the process uses instance(); tests make their own
    UnitFormatRegistry(const UnitFormatRegistry&) = delete;
    UnitFormatRegistry& operator=(const UnitFormatRegistry&) = delete;
    ~UnitFormatRegistry();  // deletes the composite formats it made

    // Appends a format that lives until the process ends (not owned).
    void add(UnitFormat* format);
    // The first format of that name, else a composite format made (or found again) for a
    // composite name whose unit is known, while fewer than kMaxCompositeFormats are kept;
    // null for an empty name, an unknown name, a composite name with an unknown or empty
    // unit and a new composite name once the table is full. Valid until the process ends.
    UnitFormat* find(const char* name);
    // A new composite format for a composite name whose unit is known, owned by the caller
    // and not kept (for a composite name that find no longer makes); else null.
    std::unique_ptr<UnitFormat> makeComposite(const char* name);
    // Adds "int", "float", "percent", "percent.1" and "percent.2" behind the formats added
    // so far; later calls do nothing. find calls it.
    void registerBuiltins();

    // The lookup list in order (with the built-ins).
    int32 countFormats();
    UnitFormat* getFormatAt(int32 index);

private:
    Vector<UnitFormat*> formats{5};
    Vector<UnitFormat*> ownedFormats{5};
    std::once_flag builtinsOnce;

    UnitFormat* findRegistered(const char* name) const;
};

}  // namespace Quorix
