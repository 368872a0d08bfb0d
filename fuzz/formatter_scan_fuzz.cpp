// Reads the input through a formatter or a unit format chosen by its first byte. A value
// that reads prints to a text, and that text reads back to a value that prints the same.
#include "fuzz_support.h"

#include "quorix/object/boxed.h"
#include "quorix/object/formatter.h"
#include "quorix/object/unitformat.h"
#include "quorix/params/unitformats.h"
#include "quorix/protocol/unitformats.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Quorix;

namespace {

const char* const kFormatters[] = {
    "System.Percent",
    "System.PercentFloat",
    "System.PercentInt",
    "System.Int",
    "System.PlusOne",
    "System.ByteSize",
    "System.Duration",
    "System.PortableDateTime",
    "System.ISODateTime",
    "percent",
    "percent.1",
    "percent.2",
    "int",
    "float",
    "int/Off/Max",
    "float/~/Full",
    // The parameters library's unit formats.
    "freq",
    "freq.0",
    "eqq",
    "gain",
    "gain.0",
    "gain.1",
    "gain.0.value",
    "gain.1.value",
    "gain.value",
    "gain.db",
    "gain.db.value",
    "time",
    "ms",
    "ms.fine",
    "ratio",
    "pan",
    "pan.100",
    "bpm",
    "bpm.value",
    "count",
    // The protocol's.
    "onoff",
    "yesno",
    "lowhigh",
    "fahrenheit",
    "celsius",
    "ch_name",
};
constexpr size_t kCount = sizeof kFormatters / sizeof kFormatters[0];

// The byte-size text may use "TB", which the byte-size reader does not know.
bool printsStably(const char* name) {
    return std::strcmp(name, "System.ByteSize") != 0;
}

// Unit formats compute in float: beyond 100 (10000 %) the printed decimals are no longer exact.
bool keepsPrecision(const char* name, const Variant& value) {
    if (std::strncmp(name, "System.", 7) == 0 || !value.isFloat())
        return true;
    return !(std::fabs(value.floatValue()) > 100.0);
}

// Equal values; NaN equals NaN, and -0 equals 0 ("-0 %" and "0 %" read the same).
bool sameValue(const Variant& a, const Variant& b) {
    if (a.isFloat() && b.isFloat()) {
        double x = a.floatValue(), y = b.floatValue();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.isObject() && b.isObject()) {
        Object* first = nativeObjectCast(a.objectValue());
        Object* second = nativeObjectCast(b.objectValue());
        return first && second &&
               static_cast<Boxed::DateTime*>(first)->getValue() ==
                   static_cast<Boxed::DateTime*>(second)->getValue();
    }
    return a == b;
}

// Reads text into a fresh value (a boxed date-time for the date-time formatters).
bool scanFresh(IFormatter* formatter, Variant& value, const String& text) {
    auto* box = new Boxed::DateTime;
    value = box->asUnknown();
    value.share();
    box->release();
    return formatter->scanString(value, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerParamUnitFormats(), registerExtraUnitFormats(), true);
    (void)registered;
    if (size == 0)
        return 0;
    const char* name = kFormatters[data[0] % kCount];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    String text = String::fromUTF8(bytes.c_str(), static_cast<int32>(bytes.size()));

    IFormatter* formatter = FormatterFactory::createFormatter(name);
    FUZZ_CHECK(formatter != nullptr, name);
    if (IFormatterRange* range = queryInterfaceOf<IFormatterRange>(formatter)) {
        range->setRange(Variant(0.0), Variant(100.0));
        range->release();
    }
    // What reads prints; a printed text that reads gives a value whose text reads the same.
    Variant value;
    if (scanFresh(formatter, value, text)) {
        String printed;
        FUZZ_CHECK(formatter->printString(printed, value), name);
        Variant first;
        if (printsStably(name) && scanFresh(formatter, first, printed) && keepsPrecision(name, first)) {
            String reprinted;
            FUZZ_CHECK(formatter->printString(reprinted, first), name);
            // (An end label of a composite format prints where a number printed before.)
            Variant second;
            if (scanFresh(formatter, second, reprinted))
                FUZZ_CHECK(sameValue(first, second), name);
        }
    }
    formatter->release();

    // The unit formats read the raw bytes as well (a zero ends the text).
    UnitFormat* format = UnitFormatRegistry::instance().find(name);
    if (format) {
        UnitFormatRequest request;
        request.text = bytes.data();
        if (format->scan(request)) {
            char buffer[64];
            const float range[2] = {0.f, 100.f};
            UnitFormatRequest output;
            output.text = buffer;
            output.textSize = sizeof buffer;
            output.value = request.value;
            output.range = range;
            format->print(output);
            FUZZ_CHECK(std::strlen(buffer) < sizeof buffer, name);
        }
    }
    return 0;
}
