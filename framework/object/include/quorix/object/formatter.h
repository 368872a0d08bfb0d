// Formatters turn values into display text and text back into values. They are made by
// name through the process-wide list of formatter factories; a name that no factory knows
// falls back to the unit format of that name (quorix/object/unitformat.h), wrapped in a
// UnitFormatAdapter.
//
// Factory records are static objects that append themselves to the list as they are
// built; the parameter code's records ("Media.") are built by static initialisers and so
// come before the built-in "System." records, which the list adds behind them on first use:
//
//   static FormatterFactoryOf<GainFormatter> gainFactory("Media.Gain");
//
// Built-in names: "System.Duration", "System.ByteSize", "System.SIByteSize",
// "System.BytesPerSecond", "System.SIBytesPerSecond", "System.Percent",
// "System.PercentFloat", "System.PercentInt", "System.Int", "System.DateTime",
// "System.PortableDateTime", "System.ISODateTime", "System.TimeAgo", "System.TimeAhead",
// "System.PlusOne".
#pragma once

#include "quorix/containers.h"
#include "quorix/variant.h"

#include <memory>

namespace Quorix {

class UnitFormat;

struct IFormatter : IUnknown {
    QUORIX_DECLARE_IID(0x08E5A60D, 0xB0AC, 0x4D1C, 0x8B, 0xF6, 0x6F, 0x9A, 0x27, 0xFE, 0x41, 0x6F)

    enum Flags : int32 {
        kNormalized = 1  // the value is the parameter's normalized value (0 to 1)
    };

    virtual int32 getFlags() = 0;
    // Replaces text with the text of value.
    virtual bool printString(String& text, const Variant& value) = 0;
    // Reads text into value; a failed scan leaves value unchanged.
    virtual bool scanString(Variant& value, const String& text) = 0;
    // The name the formatter was created under; null when it was made directly.
    virtual const char* getFactoryName() = 0;

protected:
    ~IFormatter() = default;
};

// A formatter whose value belongs to a range (the unit format adapter).
struct IFormatterRange : IUnknown {
    QUORIX_DECLARE_IID(0xB273E100, 0xD284, 0x4E07, 0x8D, 0xC7, 0x57, 0x47, 0xBD, 0x46, 0x4D, 0x1A)

    virtual void setRange(const Variant& min, const Variant& max) = 0;

protected:
    ~IFormatterRange() = default;
};

// The common formatter object: flags 0, prints and reads nothing (both answer false).
class FormatterBase : public Unknown, public IFormatter {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getFlags() override { return 0; }
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    const char* getFactoryName() override { return name; }

    // Static text, not copied.
    void setFactoryName(const char* factoryName) { name = factoryName; }
    IFormatter* asFormatter() { return this; }

protected:
    const char* name = nullptr;
};

// A registered formatter kind.
class FormatterFactory {
public:
    // Appends the record to the factory list (name: static text, not copied).
    explicit FormatterFactory(const char* name);
    FormatterFactory(const FormatterFactory&) = delete;
    FormatterFactory& operator=(const FormatterFactory&) = delete;
    virtual ~FormatterFactory() = default;

    // A new formatter with one reference whose factory name is the record's name; null
    // when memory runs out.
    virtual IFormatter* create() const = 0;
    const char* getName() const { return name; }

    // The records in registration order, the built-in ones included.
    static const Vector<FormatterFactory*>& getFactories();
    // A new formatter (one reference) of the first record with that name (a null text is
    // the empty name); else a new adapter on the unit format of that name; else null.
    static IFormatter* createFormatter(const CString& name);

protected:
    const char* name;
};

// The record of a formatter class that has a default constructor.
template <class Formatter>
class FormatterFactoryOf : public FormatterFactory {
public:
    using FormatterFactory::FormatterFactory;
    IFormatter* create() const override {
        auto* formatter = new (std::nothrow) Formatter;
        if (!formatter)
            return nullptr;
        formatter->setFactoryName(name);
        return formatter->asFormatter();
    }
};

// Prints and reads through a unit format, with the range that setRange gives (0 to 1 by
// default). Its name is the unit format's.
class UnitFormatAdapter : public FormatterBase, public IFormatterRange {
public:
    // format: lives until the process ends (not owned).
    explicit UnitFormatAdapter(UnitFormat* format);
    // Owns a format made for it alone (a composite format the registry does not keep).
    explicit UnitFormatAdapter(std::unique_ptr<UnitFormat> format);
    ~UnitFormatAdapter() override;

    QUORIX_UNKNOWN_FORWARD(FormatterBase)

    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    // Each bound becomes a float: a double narrowed, an integer converted, else 0.
    void setRange(const Variant& min, const Variant& max) override;

    float getMin() const { return min; }
    float getMax() const { return max; }

private:
    std::unique_ptr<UnitFormat> ownedFormat;
    UnitFormat* format;
    float min = 0.f;
    float max = 1.f;
};

// The normalized value (flag kNormalized) as a whole percentage: 0.125 prints "13%".
class PercentFormatter : public FormatterBase {
public:
    int32 getFlags() override { return kNormalized; }
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Shows a normalized value x as 2x - 1 through an inner formatter and reads it back into
// [0, 1]: over a PercentFormatter 0 prints "-100%", 0.5 "0%" and 1 "100%".
class BipolarFormatter : public FormatterBase {
public:
    // inner null: prints and reads nothing.
    explicit BipolarFormatter(AutoPtr<IFormatter> inner) : inner(std::move(inner)) {}

    int32 getFlags() override { return kNormalized; }
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;

private:
    AutoPtr<IFormatter> inner;
};

// The number of the value times 100, rounded half away from zero to a whole number (NaN
// as 0, limited to the 32-bit range), with "%"; a value that is no number prints "0%".
String printPercent(const Variant& value);
// A number from the text (a trailing "%" is ignored) divided by 100, as a double.
bool scanPercent(Variant& value, const String& text);
// The locale manager's byte-size text (units of 1024).
String printByteSize(const Variant& value);
// A number from the text, times 1024, 1048576 or 1073741824 when the text holds "KB",
// "MB" or "GB" (looked for in this order, case-sensitive), as a double.
bool scanByteSize(Variant& value, const String& text);

}  // namespace Quorix
