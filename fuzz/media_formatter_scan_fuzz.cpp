// Reads the input through a "Media." formatter chosen by its first byte. A value that reads
// prints; a printed text that reads gives a value whose own text reads back to that value.
#include "fuzz_support.h"

#include "quorix/object/formatter.h"
#include "quorix/params/mediaformatters.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// The "Media." records in their order.
const std::vector<const char*>& mediaFormatters() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> result;
        const Vector<FormatterFactory*>& factories = FormatterFactory::getFactories();
        for (int32 i = 0; i < factories.count(); i++)
            if (std::strncmp(factories[i]->getName(), "Media.", 6) == 0)
                result.push_back(factories[i]->getName());
        return result;
    }();
    return names;
}

// The same value: integers equal, numbers equal to the digits a text holds (a value read
// from a text and computed back may differ in its last bits).
bool sameValue(const Variant& a, const Variant& b) {
    if (a.getKind() != b.getKind())
        return false;
    if (a.isInt())
        return a.intValue() == b.intValue();
    if (!a.isFloat())
        return true;
    const double x = a.floatValue();
    const double y = b.floatValue();
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x - y) <= 1e-9 * std::fmax(1.0, std::fabs(x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::vector<const char*>& names = mediaFormatters();
    FUZZ_CHECK(names.size() == 40, "the forty records");
    const char* name = names[data[0] % names.size()];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    String text = String::fromUTF8(bytes.c_str(), static_cast<int32>(bytes.size()));

    AutoPtr<IFormatter> formatter = AutoPtr<IFormatter>::adopt(FormatterFactory::createFormatter(name));
    FUZZ_CHECK(formatter && std::string(formatter->getFactoryName()) == name, name);

    Variant value;
    if (!formatter->scanString(value, text))
        return 0;
    FUZZ_CHECK(value.isInt() || (value.isFloat() && std::isfinite(value.floatValue())), name);
    String printed;
    FUZZ_CHECK(formatter->printString(printed, value), name);

    Variant first;
    if (!formatter->scanString(first, printed))
        return 0;
    String reprinted;
    FUZZ_CHECK(formatter->printString(reprinted, first), name);
    Variant second;
    FUZZ_CHECK(formatter->scanString(second, reprinted), name);
    FUZZ_CHECK(sameValue(first, second), name);
    return 0;
}
