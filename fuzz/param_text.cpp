// Texts that hosts and scripts hand to parameters: the input's first byte picks the kind, the
// rest is the text (Latin-1 bytes as UTF-16 units), set through fromString and through
// Parameter::setValueFromVariant. Beyond "no crash": the value stays inside the range of the
// numeric kinds, and a colour prints to a text that reads back as the same colour.
#include "quorix/params/objectparams.h"
#include "quorix/system/system.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Quorix;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<uchar> units(data + 1, data + size);
    String text = String::fromUnits(units.data(), int32(units.size()));
    switch (data[0] % 5) {
        case 0: {
            IntParam parameter(-50, 50, "i");
            parameter.fromString(text, true);
            Parameter::setValueFromVariant(parameter.asParameter(), Variant(text), true);
            check(parameter.getIntValue() >= -50 && parameter.getIntValue() <= 50);
            break;
        }
        case 1: {
            FloatParam parameter(-1.0, 1.0, "f");
            parameter.fromString(text, true);
            Parameter::setValueFromVariant(parameter.asParameter(), Variant(text), true);
            double value = parameter.getFloatValue();
            check(!std::isnan(value) && value >= -1.0 && value <= 1.0);
            break;
        }
        case 2: {
            Parameter toggle("t");
            toggle.fromString(text, true);
            Variant value;
            toggle.getValue(value);
            check(value.intValue() == 0 || value.intValue() == 1);
            break;
        }
        case 3: {
            ColorParam parameter("c");
            parameter.fromString(text, true);
            Color color;
            parameter.getColor(color);
            String printed;
            parameter.asParameter()->toString(printed);
            ColorParam again("again");
            again.fromString(printed, true);
            Color reread;
            again.getColor(reread);
            check(reread == color);
            break;
        }
        default: {
            StringParam parameter("s");
            Parameter::setValueFromVariant(parameter.asParameter(), Variant(text), true);
            check(parameter.getText() == text);
            break;
        }
    }
    GetSignalHandler()->flush();
    return 0;
}
