// Formatters: the common object, the factory list, the unit format adapter and the
// built-in "System." formatters.
#include "quorix/object/formatter.h"
#include "quorix/object/datetime.h"
#include "quorix/object/unitformat.h"
#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

#include "numbers.h"

#include <charconv>
#include <cstring>

namespace Quorix {

namespace {

// The list that records append themselves to; getFactories adds the built-in records
// behind those on first use.
Vector<FormatterFactory*>& factoryList() {
    // Created on the first call, so factories that are static objects in other source files can
    // register themselves no matter which file is initialized first.
    static Vector<FormatterFactory*> list(5);
    return list;
}

ITextFormat* textFormat() {
    return GetLocaleManager()->getTextFormat();
}

// Replaces text with a decimal integer and an optional suffix.
void setDecimalText(String& text, int64 number, const char* suffix = nullptr) {
    // The longest int64 has 20 characters including its sign, which leaves room for a suffix of up
    // to 12. No terminating zero is written, as the length is passed on instead.
    char buffer[32];
    char* p = std::to_chars(buffer, buffer + 24, number).ptr;
    while (suffix && *suffix)
        *p++ = *suffix++;
    text.assignASCII(buffer, int32(p - buffer));
}

// The number of a value times 100, rounded and checked ("13" for 0.125).
int32 percentOf(const Variant& value) {
    // A value that is not a number counts as 0 and so prints as "0%".
    return roundToInt32(value.isInt() || value.isFloat() ? value.asDouble() * 100.0 : 0.0);
}

//------------------------------------------------------------------------------------------
// Built-in formatters
//------------------------------------------------------------------------------------------

class DurationFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override {
        textFormat()->printDuration(text, value.asDouble(), withFraction);
        return true;
    }
    bool scanString(Variant& value, const String& text) override {
        double seconds = 0;
        // Any answer other than 0 means the text could not be read. value then keeps its old
        // content.
        if (textFormat()->scanDuration(seconds, text, readerOption, 1) != 0)
            return false;
        value = seconds;
        return true;
    }

private:
    int32 readerOption = 3;
    bool withFraction = false;
};

class ByteSizeFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override {
        text = printByteSize(value);
        return true;
    }
    bool scanString(Variant& value, const String& text) override { return scanByteSize(value, text); }
};

// Works in one direction only: scanString is inherited from FormatterBase and refuses, so a rate
// can be printed but not read back.
class BytesPerSecondFormatter : public FormatterBase {
public:
    explicit BytesPerSecondFormatter(int32 siUnits = 0) : siUnits(siUnits) {}
    bool printString(String& text, const Variant& value) override {
        textFormat()->printTransferRate(text, value.asDouble(), siUnits);
        return true;
    }

private:
    int32 siUnits;
};

// Fixes the option at 1 in a default constructor, so that a factory can name this variant by its
// type alone.
class SIBytesPerSecondFormatter : public BytesPerSecondFormatter {
public:
    SIBytesPerSecondFormatter() : BytesPerSecondFormatter(1) {}
};

class PercentFloatFormatter : public PercentFormatter {
public:
    int32 getFlags() override { return 0; }
};

// Reads a decimal integer ("42%" reads 42).
bool scanInteger(Variant& value, const String& text) {
    int64 number = 0;
    if (!text.getIntValue(number))
        return false;
    value = number;
    return true;
}

// Here the value already is a percentage: 42 prints as "42%", while PercentFormatter would print
// "4200%" for it. Reading follows the same rule and stores 42, not 0.42.
class PercentIntFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override {
        // Only the low 32 bits are printed, so a large value wraps: 4294967338, which is 2^32 +
        // 42, also shows as "42%".
        setDecimalText(text, static_cast<int32>(static_cast<uint32>(value.asLargeInt())), "%");
        return true;
    }
    bool scanString(Variant& value, const String& text) override { return scanInteger(value, text); }
};

class IntFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override {
        // Goes through double and rounds, so 2.7 prints as "3" rather than being cut to "2".
        setDecimalText(text, roundToInt32(value.asDouble()));
        return true;
    }
    bool scanString(Variant& value, const String& text) override { return scanInteger(value, text); }
};

// The date-time formatters print a boxed date-time (anything else prints nothing) and
// read into the boxed date-time that value holds already.
class DateTimeFormatterBase : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override {
        auto box = boxOf(value);
        if (!box) {
            text.empty();
            return true;
        }
        DateTime dateTime;
        box->getDateTime(dateTime);
        text = print(dateTime);
        return true;
    }
    bool scanString(Variant& value, const String& text) override {
        auto box = boxOf(value);
        // Without a box there is nowhere to put the result, since value itself is never replaced.
        if (!box)
            return false;
        DateTime dateTime;
        // Reads into a local copy first. A text that fails halfway leaves the boxed date-time
        // unchanged.
        bool read = scan(dateTime, text);
        if (read)
            box->setDateTime(dateTime);
        return read;
    }

protected:
    virtual String print(const DateTime& dateTime) = 0;
    // The default refuses to read. A formatter that only prints does not have to override it.
    virtual bool scan(DateTime&, const String&) { return false; }

private:
    static AutoPtr<IBoxedDateTime> boxOf(const Variant& value) {
        return queryInterfacePtr<IBoxedDateTime>(value.isObject() ? value.objectValue() : nullptr);
    }
};

// Prints in the form of the current locale and inherits the refusing scan, so this text cannot be
// read back.
class DateTimeFormatter : public DateTimeFormatterBase {
protected:
    String print(const DateTime& dateTime) override {
        return formatDateTime(dateTime, DateTimeFlags::kDate | DateTimeFlags::kTime);
    }
};

// Year, month and day are enough for reading: "2024/03/05" gives midnight of that day, because
// fields that are not read stay 0.
class PortableDateTimeFormatter : public DateTimeFormatterBase {
protected:
    String print(const DateTime& dateTime) override { return printPortableDateTime(dateTime); }
    bool scan(DateTime& dateTime, const String& text) override {
        return scanPortableDateTime(dateTime, text);
    }
};

// The text ends with the seconds. Milliseconds are therefore lost when a date-time is printed and
// read back.
class ISODateTimeFormatter : public DateTimeFormatterBase {
protected:
    String print(const DateTime& dateTime) override { return printISODateTime(dateTime); }
    bool scan(DateTime& dateTime, const String& text) override { return scanISODateTime(dateTime, text); }
};

// Shows a zero-based number counted from one.
class PlusOneFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override {
        // The stored value 0 prints as "1".
        setDecimalText(text, wrapToInt32(value.asLargeInt(), offset));
        return true;
    }
    bool scanString(Variant& value, const String& text) override {
        Variant number;
        ParseVariantString(number, text);
        // Text that does not parse as a number is refused before value is touched.
        if (!number.isInt() && !number.isFloat())
            return false;
        // Undoes the shift made for printing, so "1" is stored as 0.
        value = wrapToInt32(number.asLargeInt(), -offset);
        return true;
    }

private:
    int32 offset = 1;

    // The sum as a 32-bit signed integer (wrapping).
    static int32 wrapToInt32(int64 number, int32 add) {
        // Added as unsigned numbers, where overflow wraps by definition; signed overflow would be
        // undefined. 2147483647 plus 1 gives -2147483648.
        return static_cast<int32>(static_cast<uint32>(number) + static_cast<uint32>(add));
    }
};

// Adds the built-in records behind those registered so far, in this order.
void registerBuiltinFactories() {
    // Each record enters itself in the list from its constructor. They are static because the list
    // keeps bare pointers to them.
    static FormatterFactoryOf<DurationFormatter> duration("System.Duration");
    static FormatterFactoryOf<ByteSizeFormatter> byteSize("System.ByteSize");
    static FormatterFactoryOf<ByteSizeFormatter> siByteSize("System.SIByteSize");
    static FormatterFactoryOf<BytesPerSecondFormatter> bytesPerSecond("System.BytesPerSecond");
    static FormatterFactoryOf<SIBytesPerSecondFormatter> siBytesPerSecond("System.SIBytesPerSecond");
    static FormatterFactoryOf<PercentFormatter> percent("System.Percent");
    static FormatterFactoryOf<PercentFloatFormatter> percentFloat("System.PercentFloat");
    static FormatterFactoryOf<PercentIntFormatter> percentInt("System.PercentInt");
    static FormatterFactoryOf<IntFormatter> intFormatter("System.Int");
    static FormatterFactoryOf<DateTimeFormatter> dateTime("System.DateTime");
    static FormatterFactoryOf<PortableDateTimeFormatter> portableDateTime("System.PortableDateTime");
    static FormatterFactoryOf<ISODateTimeFormatter> isoDateTime("System.ISODateTime");
    static FormatterFactoryOf<FormatterBase> timeAgo("System.TimeAgo");
    static FormatterFactoryOf<FormatterBase> timeAhead("System.TimeAhead");
    static FormatterFactoryOf<PlusOneFormatter> plusOne("System.PlusOne");
}

}  // namespace

//------------------------------------------------------------------------------------------
// FormatterBase
//------------------------------------------------------------------------------------------

tresult FormatterBase::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFormatter)
    return Unknown::queryInterface(iid, object);
}

// The two defaults refuse and leave their arguments untouched, so a derived formatter overrides
// just the directions it supports.
bool FormatterBase::printString(String&, const Variant&) {
    return false;
}

bool FormatterBase::scanString(Variant&, const String&) {
    return false;
}

//------------------------------------------------------------------------------------------
// FormatterFactory
//------------------------------------------------------------------------------------------

FormatterFactory::FormatterFactory(const char* name) : name(name) {
    // Must use factoryList, not getFactories. The built-in records are constructed inside the
    // call_once there, and entering it again with the same flag would deadlock.
    factoryList().add(this);
}

const Vector<FormatterFactory*>& FormatterFactory::getFactories() {
    static std::once_flag builtinsOnce;
    // Runs at the first request instead of at static initialization, which puts the built-in
    // records behind those registered by then. Later records follow them in the list.
    std::call_once(builtinsOnce, registerBuiltinFactories);
    return factoryList();
}

// Looks first at the registered factories, then at the unit formats, and last tries to build a
// composite format. The first factory with the exact name wins, so one registered before the first
// request can take the place of a built-in "System." formatter. The result is null if none of
// these knows the name.
IFormatter* FormatterFactory::createFormatter(const CString& name) {
    const char* wanted = name.text();
    for (FormatterFactory* factory : getFactories()) {
        const char* factoryName = factory->getName();
        // strcmp must not be given a null pointer, so a factory without a name is compared as an
        // empty string.
        if (std::strcmp(factoryName ? factoryName : "", wanted) == 0)
            return factory->create();
    }
    UnitFormatRegistry& registry = UnitFormatRegistry::instance();
    UnitFormatAdapter* adapter = nullptr;
    // A format found in the registry stays there and is only borrowed by the adapter. A composite
    // that is not in the registry is moved into the adapter, which then deletes it.
    if (UnitFormat* format = registry.find(wanted))
        adapter = new (std::nothrow) UnitFormatAdapter(format);
    else if (std::unique_ptr<UnitFormat> composite = registry.makeComposite(wanted))
        adapter = new (std::nothrow) UnitFormatAdapter(std::move(composite));  // the table is full
    return adapter ? adapter->asFormatter() : nullptr;
}

//------------------------------------------------------------------------------------------
// UnitFormatAdapter
//------------------------------------------------------------------------------------------

UnitFormatAdapter::UnitFormatAdapter(UnitFormat* format) : format(format) {
    name = format ? format->getName() : nullptr;
}

// format is read from ownedFormat after the move, not from the emptied parameter. This relies on
// ownedFormat being declared before format, as members are initialized in the order of their
// declaration.
UnitFormatAdapter::UnitFormatAdapter(std::unique_ptr<UnitFormat> owned)
    : ownedFormat(std::move(owned)), format(ownedFormat.get()) {
    name = format ? format->getName() : nullptr;
}

// Defined in this file because the unique_ptr member needs the complete UnitFormat type when it
// deletes the format.
UnitFormatAdapter::~UnitFormatAdapter() = default;

tresult UnitFormatAdapter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFormatterRange)
    return FormatterBase::queryInterface(iid, object);
}

// Only stores the limits. They reach the format with the next request, for printing as well as for
// reading.
void UnitFormatAdapter::setRange(const Variant& newMin, const Variant& newMax) {
    min = newMin.asFloat();
    max = newMax.asFloat();
}

bool UnitFormatAdapter::printString(String& text, const Variant& value) {
    constexpr int32 kTextSize = 4096;
    char buffer[kTextSize];
    // Starts as an empty string, so text becomes empty if there is no format or the format writes
    // nothing.
    buffer[0] = 0;
    buffer[kTextSize - 1] = 0;
    const float range[2] = {min, max};
    UnitFormatRequest request;
    request.text = buffer;
    request.textSize = kTextSize;
    request.value = static_cast<float>(value.asDouble());
    request.range = range;
    if (format)
        format->print(request);
    text.assignASCII(buffer);
    return true;
}

bool UnitFormatAdapter::scanString(Variant& value, const String& text) {
    AsciiText input(text);
    const float range[2] = {min, max};
    UnitFormatRequest request;
    request.text = input.get();
    request.textSize = -1;
    request.range = range;
    if (!format || !format->scan(request))
        return false;
    // The number has passed through a float, so it carries about seven significant digits: 0.1
    // arrives as roughly 0.1000000015.
    value = static_cast<double>(request.value);
    return true;
}

//------------------------------------------------------------------------------------------
// Percent and bipolar formatters, shared functions
//------------------------------------------------------------------------------------------

String printPercent(const Variant& value) {
    String text;
    setDecimalText(text, percentOf(value), "%");
    return text;
}

bool scanPercent(Variant& value, const String& text) {
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // The reverse of percentOf: a number read as 50 is stored as 0.5. Printing rounds to whole
    // percent, so 0.125 comes back as 0.13.
    value = number * 0.01;
    return true;
}

String printByteSize(const Variant& value) {
    String text;
    textFormat()->printByteSize(text, value.asDouble(), 0);
    return text;
}

bool scanByteSize(Variant& value, const String& text) {
    double number = 0;
    if (!readDouble(text, number))
        return false;
    static const struct {
        const String& unit;
        double factor;
    } units[] = {{GetConstantString("KB"), 1024.0},
                 {GetConstantString("MB"), 1048576.0},
                 {GetConstantString("GB"), 1073741824.0}};
    for (const auto& unit : units) {
        // The unit may stand anywhere in the text, and the search ends at the first one found, so
        // just one factor is applied. With "MB" a number of 1.5 becomes 1572864; without a unit
        // the number is taken as bytes.
        if (text.indexOf(unit.unit) >= 0) {
            number *= unit.factor;
            break;
        }
    }
    value = number;
    return true;
}

bool PercentFormatter::printString(String& text, const Variant& value) {
    setDecimalText(text, percentOf(value), "%");
    return true;
}

bool PercentFormatter::scanString(Variant& value, const String& text) {
    return scanPercent(value, text);
}

bool BipolarFormatter::printString(String& text, const Variant& value) {
    if (!inner)
        return false;
    return inner->printString(text, Variant(2.0 * value.asDouble() - 1.0));
}

bool BipolarFormatter::scanString(Variant& value, const String& text) {
    if (!inner)
        return false;
    Variant read;
    if (!inner->scanString(read, text))
        return false;
    // Reverses the mapping used for printing, so 0.5 from the inner formatter becomes 0.75. The
    // next line limits the result to 0 to 1: a reading of 3 would give 2 and is stored as 1.
    double y = (read.asDouble() + 1.0) * 0.5;
    value = y >= 0.0 && y <= 1.0 ? y : y > 1.0 ? 1.0 : 0.0;  // NaN as 0
    return true;
}

}  // namespace Quorix
