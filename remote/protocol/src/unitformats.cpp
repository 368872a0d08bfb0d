// The protocol's switch, temperature and channel-name unit formats.
#include "quorix/protocol/unitformats.h"

#include "quorix/object/unitformat.h"
#include "quorix/saturate.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace Quorix {

namespace {

// Two words for a switch value.
class SwitchUnitFormat : public UnitFormat {
public:
    // Only the pointers are kept, so both texts must outlive the format; string literals do.
    SwitchUnitFormat(const char* name, const char* onText, const char* offText)
        : UnitFormat(name), onText(onText), offText(offText) {}

    void print(UnitFormatRequest& request) const override {
        // NaN compares unequal to 0 and would print as on without the second test. Any other
        // nonzero value, 0.5 included, prints the on text.
        const bool on = request.value != 0 && !std::isnan(request.value);
        UnitText text;
        text.append(on ? onText : offText).writeTo(request);
    }

    // Words match in any letter case, and "1" and "0" work for every pair of words. Null text is
    // read as empty; when nothing matches, the request's value stays as it was.
    bool scan(UnitFormatRequest& request) const override {
        const char* text = request.text ? request.text : "";
        if (strcasecmp(text, onText) == 0 || std::strcmp(text, "1") == 0) {
            request.value = 1.f;
            return true;
        }
        if (strcasecmp(text, offText) == 0 || std::strcmp(text, "0") == 0) {
            request.value = 0.f;
            return true;
        }
        return false;
    }

private:
    const char* onText;
    const char* offText;
};

// "Ch <n>"; display only.
class ChannelNameUnitFormat : public UnitFormat {
public:
    using UnitFormat::UnitFormat;

    void print(UnitFormatRequest& request) const override {
        UnitText text;
        const float value = request.value;
        // NaN is caught together with 0 and shown as "Off", so it never reaches the integer
        // conversion.
        if (value == 0 || std::isnan(value))
            text.append("Off");
        else
            text.append("Ch ").appendInt(truncateToInt32(value));
        text.writeTo(request);
    }
};

struct ExtraUnitFormats {
    SwitchUnitFormat onOff{"onoff", "On", "Off"};
    SwitchUnitFormat yesNo{"yesno", "Yes", "No"};
    // The on text comes first, so 1 prints "High" and 0 prints "Low", the reverse of the order in
    // the name.
    SwitchUnitFormat lowHigh{"lowhigh", "High", "Low"};
    IntUnitFormat fahrenheit{"fahrenheit", "F"};
    IntUnitFormat celsius{"celsius", "C"};
    ChannelNameUnitFormat channelName{"ch_name"};
};

// Before any start-up hook runs and any component model is read.
[[maybe_unused]] const bool extraUnitFormatsRegistered = (registerExtraUnitFormats(), true);

}  // namespace

// Runs during static initialisation through the constant above and may be called again at any
// time: the once flag turns later calls into no-ops, so no format is added twice.
void registerExtraUnitFormats() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The registry is given plain pointers to these members, so the object must not be a local
        // that ends with the lambda.
        static ExtraUnitFormats formats;  // kept until the process ends
        UnitFormat* const inOrder[] = {&formats.onOff,      &formats.yesNo,   &formats.lowHigh,
                                       &formats.fahrenheit, &formats.celsius, &formats.channelName};
        UnitFormatRegistry& registry = UnitFormatRegistry::instance();
        for (UnitFormat* format : inOrder)
            registry.add(format);
    });
}

}  // namespace Quorix
