// Texts that hosts and scripts hand to parameters: the input's first byte picks the kind, the
// rest is the text (Latin-1 bytes as UTF-16 units), set through fromString and through
// Parameter::setValueFromVariant. Beyond "no crash": the value stays inside the range of the
// numeric kinds, a refused text leaves the value as it was and says so, and a colour prints to
// a text that reads back as the same colour.
#include "fuzz_support.h"

#include "quorix/params/objectparams.h"
#include "quorix/system/system.h"

#include <cmath>
#include <vector>

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<uchar> units(data + 1, data + size);
    String text = String::fromUnits(units.data(), int32(units.size()));
    switch (data[0] % 5) {
        case 0: {
            IntParam parameter(-50, 50, "i");
            parameter.setValue(Variant(int32(7)), false);
            const ParamTextResult result = parameter.fromString(text, true);
            FUZZ_CHECK(result.ok() || (parameter.getIntValue() == 7 && !result.getMessage().isEmpty()),
                       Test::toUTF8(text));
            Parameter::setValueFromVariant(parameter.asParameter(), Variant(text), true);
            FUZZ_CHECK(parameter.getIntValue() >= -50 && parameter.getIntValue() <= 50, Test::toUTF8(text));
            break;
        }
        case 1: {
            FloatParam parameter(-1.0, 1.0, "f");
            parameter.setValue(Variant(0.25), false);
            const ParamTextResult result = parameter.fromString(text, true);
            FUZZ_CHECK(result.ok() || parameter.getFloatValue() == 0.25, Test::toUTF8(text));
            Parameter::setValueFromVariant(parameter.asParameter(), Variant(text), true);
            double value = parameter.getFloatValue();
            FUZZ_CHECK(!std::isnan(value) && value >= -1.0 && value <= 1.0, Test::toUTF8(text));
            break;
        }
        case 2: {
            Parameter toggle("t");
            toggle.fromString(text, true);
            Variant value;
            toggle.getValue(value);
            FUZZ_CHECK(value.intValue() == 0 || value.intValue() == 1, Test::toUTF8(text));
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
            FUZZ_CHECK(reread == color, Test::toUTF8(printed));
            break;
        }
        default: {
            StringParam parameter("s");
            Parameter::setValueFromVariant(parameter.asParameter(), Variant(text), true);
            FUZZ_CHECK(parameter.getText() == text, Test::toUTF8(text));
            break;
        }
    }
    GetSignalHandler()->flush();
    return 0;
}
