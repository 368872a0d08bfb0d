/*
 * Turns a parameter into what a peer receives, either as a packet or as attribute lists and
 * queues, and brings received numbers and colours back into range. The small export functions each
 * read one aspect of a parameter; the packet builders and the attribute writers share them, so
 * both forms carry the same value, default and colour. Current values pass through
 * saturateToFloat, whereas range attributes keep their doubles. Nothing is stored between calls:
 * the caller supplies the packet or list to fill, or takes over the one returned.
 */
#include "quorix/protocol/paramcodec.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "quorix/object/formatter.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"

namespace Quorix {

namespace {

// A conversion that yields no text becomes an empty string, since building a std::string from null
// is undefined.
std::string utf8Of(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    return std::string(converted.text() ? converted.text() : "");
}

// The parameter's curve as a curve over a value curve, or null.
InterpolatorCurve* interpolatorCurveOf(IParameter* parameter) {
    return nativeCast<InterpolatorCurve>(parameter->getCurve());
}

const char* textOrEmpty(const char* text) {
    return text ? text : "";
}

// A Variant that holds neither an int nor a float counts as 0, so a missing or textual limit still
// gives a usable number.
double numberOf(const Variant& value) {
    return value.isInt() || value.isFloat() ? value.asDouble() : 0.0;
}

}  // namespace

// The normalized position is mapped through the parameter's curve first, then limited to what a
// float can hold.
float exportValue(IParameter* parameter) {
    ParamAccessor accessor(parameter);
    return saturateToFloat(accessor.normalizedToCurved(parameter->getNormalized()));
}

double exportDefault(IParameter* parameter) {
    Variant value;
    parameter->getDefault(value);
    double result = numberOf(value);
    // A reversed parameter has its default mirrored in curved space, not in normalized space, so
    // the curve is applied, the result subtracted from 1 and the curve undone. Where the curve
    // changes nothing, 0.25 becomes 0.75.
    if (parameter->isFlag(ParamFlags::kReverse)) {
        ParamAccessor accessor(parameter);
        result = accessor.curvedToNormalized(1.0 - accessor.normalizedToCurved(result));
    }
    return result;
}

uint32 exportColor(IParameter* parameter) {
    // The query hands over a reference, which is released below once the colour has been copied
    // out.
    auto* colorParam = queryInterfaceOf<IColorParam>(parameter);
    if (!colorParam)
        return kNoColor;
    Color color;
    colorParam->getColor(color);
    colorParam->release();
    return color.argb;
}

std::string exportText(IParameter* parameter) {
    String text;
    parameter->toString(text);
    return utf8Of(text);
}

// The answer 0 covers a missing curve, a missing interpolator and a scale of 0 alike; a caller
// that must tell them apart has to look at the curve itself, as exportRangeEntries does.
float exportCurveMid(IParameter* parameter) {
    InterpolatorCurve* curve = interpolatorCurveOf(parameter);
    if (!curve)
        return 0.f;
    Interpolator* interpolator = curve->getInterpolator();
    return interpolator ? interpolator->getScale() : 0.f;
}

// Entries go to put one by one, and the first refusal ends the run with false; those already put
// stay where they are. Units and curve are left out when the parameter has no formatter or curve.
bool exportRangeEntries(IParameter* parameter,
                        const std::function<bool(const char* key, const Variant& value)>& put) {
    // Texts as an attribute list's setCString makes them from ASCII (a Variant only refers
    // to a String: the String is kept while it is put).
    const auto text = [](const char* ascii) {
        String result;
        if (*ascii && result.makeUnique())
            result.getObject()->appendCString(Encoding::kASCII, ascii, -1);
        return result;
    };
    Variant value;
    parameter->getMin(value);
    if (!put(RangeKey::kMin, Variant(numberOf(value))))
        return false;
    parameter->getMax(value);
    if (!put(RangeKey::kMax, Variant(numberOf(value))) ||
        !put(RangeKey::kDefault, Variant(exportDefault(parameter))))
        return false;
    if (IFormatter* formatter = parameter->getFormatter()) {
        const String units = text(textOrEmpty(formatter->getFactoryName()));
        if (!put(RangeKey::kUnits, Variant(units)))
            return false;
    }
    if (IParamCurve* curve = parameter->getCurve()) {
        const String name = text(textOrEmpty(curve->getName()));
        if (!put(RangeKey::kCurve, Variant(name)))
            return false;
        // The middle is put only for an interpolator curve, so a reader can tell a middle of 0
        // from a curve that has none.
        if (interpolatorCurveOf(parameter) &&
            !put(RangeKey::kMid, Variant(double(exportCurveMid(parameter)))))
            return false;
    }
    return true;
}

// A refused entry stops the filling, yet the list is still returned with what it holds by then.
AutoPtr<Attributes> exportRange(IParameter* parameter) {
    auto range = adopt(new Attributes);
    if (range)
        exportRangeEntries(parameter, [&](const char* key, const Variant& value) {
            return range->setAttribute(key, value, 0);
        });
    return range;
}

AutoPtr<AttributeQueue> exportStrings(IParameter* parameter) {
    auto queue = adopt(new AttributeQueue);
    if (!queue)
        return queue;
    Variant max;
    parameter->getMax(max);
    int64 count = max.asLargeInt();
    // The maximum is the last valid index, so a maximum of 3 gives four strings and a negative one
    // gives an empty queue. The 64-bit counter lets the loop pass INT32_MAX and end, where a
    // 32-bit one would overflow.
    for (int64 i = 0; i <= count && i <= INT32_MAX; i++) {
        String text;
        parameter->printValue(text, Variant(int32(i)));
        queue->addValue(Variant(text), 0);  // the queue takes a reference of its own
    }
    return queue;
}

// Null means that the parameter offers no palette; a palette without colours gives an empty queue
// instead.
AutoPtr<AttributeQueue> exportPalette(IParameter* parameter) {
    auto* provider = queryInterfaceOf<IPaletteProvider>(parameter);
    if (!provider)
        return nullptr;
    auto palette = adopt(queryInterfaceOf<IColorPalette>(provider->getPalette()));
    // The provider can go here because the palette is held by its own reference.
    provider->release();
    if (!palette)
        return nullptr;
    auto queue = adopt(new AttributeQueue);
    if (!queue)
        return queue;
    int32 count = palette->countColors();
    for (int32 i = 0; i < count; i++) {
        Color color;
        palette->getColorAt(color, i);
        queue->addValue(Variant(int64(color.argb)), 0);
    }
    return queue;
}

void writeDescribedValue(Attributes& values, IParameter* parameter) {
    const CString name = parameter->getName();
    switch (parameter->getType()) {
        case ParamType::kColor:
            // Widening from unsigned keeps the number positive: 0xFF000000 is stored as
            // 4278190080.
            values.setInt(name, int64(exportColor(parameter)));
            break;
        case ParamType::kString: {
            String text;
            parameter->toString(text);
            values.setString(name, text);
            break;
        }
        default:
            values.setFloat(name, exportValue(parameter));
            break;
    }
}

// The disabled bit is set for a parameter that is not enabled, so 0 describes an enabled one
// without a transmit mark.
uint16 exportPacketFlags(IParameter* parameter, bool withTransmitMark) {
    uint16 flags = 0;
    if (!parameter->isEnabled())
        flags |= kParamPacketDisabled;
    if (withTransmitMark && parameter->isFlag(ParamFlags::kTransmitMark))
        flags |= kParamPacketTransmitMark;
    return flags;
}

// The returned header lies inside the caller's packet and is valid only as long as that packet.
// Without withState the flags are 0, whatever the parameter's state; string and colour packets
// never carry the transmit mark.
PacketHeader* buildParamValuePacket(ParamValuePacket& packet, std::string_view path, IParameter* parameter,
                                    bool withState) {
    switch (parameter->getType()) {
        case ParamType::kString:
            buildStringPacket(packet.string, path, withState ? exportPacketFlags(parameter, false) : 0,
                              exportText(parameter));
            return &packet.string.param.header;
        case ParamType::kColor:
            buildColorPacket(packet.color, path, withState ? exportPacketFlags(parameter, false) : 0,
                             exportColor(parameter));
            return &packet.color.param.header;
        default:
            buildValuePacket(packet.value, path, withState ? exportPacketFlags(parameter, true) : 0,
                             exportValue(parameter));
            return &packet.value.param.header;
    }
}

void buildParamRangePacket(RangePacket& packet, std::string_view path, IParameter* parameter) {
    Variant min, max;
    parameter->getMin(min);
    parameter->getMax(max);
    IParamCurve* curve = parameter->getCurve();
    IFormatter* formatter = parameter->getFormatter();
    const char* curveName = curve ? curve->getName() : nullptr;
    const char* unitName = formatter ? formatter->getFactoryName() : nullptr;
    // Limits and default are doubles, so each is saturated: a maximum of 1e40 travels as FLT_MAX.
    buildRangePacket(packet, path, exportPacketFlags(parameter, true), exportValue(parameter),
                     saturateToFloat(numberOf(min)), saturateToFloat(numberOf(max)), exportCurveMid(parameter),
                     saturateToFloat(exportDefault(parameter)), textOrEmpty(curveName), textOrEmpty(unitName));
}

void buildParamListPacket(ListPacket& packet, std::string_view path, IParameter* parameter) {
    std::vector<std::string> entries;
    Variant max;
    parameter->getMax(max);
    int64 count = max.asLargeInt();
    std::size_t joined = 0;
    // Entries past the packet's text never travel: stop collecting once it is full.
    for (int64 i = 0; i <= count && i <= INT32_MAX && joined < kListTextSize; i++) {
        String text;
        parameter->printValue(text, Variant(int32(i)));
        entries.push_back(utf8Of(text));
        // The extra 1 counts a separator per entry: "On" and "Off" make 3 + 4 = 7. The test comes
        // before an entry is added, so the last one may reach past kListTextSize.
        joined += entries.back().size() + 1;
    }
    buildListPacket(packet, path, exportPacketFlags(parameter, true), exportValue(parameter), entries);
}

// On false, out keeps its former value; infinities and NaN are refused, not replaced.
bool readFiniteNumber(const Variant& value, double& out) {
    if (value.isInt()) {
        out = double(value.intValue());
        return true;
    }
    if (value.isFloat() && std::isfinite(value.floatValue())) {
        out = value.floatValue();
        return true;
    }
    return false;
}

// Converting a double beyond the float range is undefined, so the limits are tested before the
// cast; infinities end at plus or minus FLT_MAX and NaN becomes 0.
float saturateToFloat(double value) {
    if (std::isnan(value))
        return 0.f;
    if (value >= double(FLT_MAX))
        return FLT_MAX;
    if (value <= -double(FLT_MAX))
        return -FLT_MAX;
    return float(value);
}

float receivedPosition(double position) {
    // The negated comparison is deliberate: written as position <= 0.0 it would let NaN through to
    // the cast.
    if (!(position > 0.0))  // NaN too
        return 0.f;
    return position >= 1.0 ? 1.f : float(position);
}

namespace {

int64 saturate(int64 value, int64 low, int64 high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

uint32 receivedColor(const Variant& value) {
    if (!value.isInt() && !value.isFloat())
        return 0;
    // The low bound admits colours sent as signed 32-bit numbers: -16777216 wraps to 0xFF000000,
    // while 5000000000 is held at 0xFFFFFFFF.
    return uint32(saturate(value.asLargeInt(), INT32_MIN, int64(UINT32_MAX)));
}

// When the name is absent, out is left untouched, so a caller may preset a fallback.
bool readAttribute(const Attributes& list, const CString& name, Variant& out) {
    AttributeEntry* entry = list.lookup(name);
    if (!entry)
        return false;
    out = entry->getValue();
    out.share();
    return true;
}

uint32 receivedUint32(const Variant& value) {
    if (!value.isInt() && !value.isFloat())
        return 0;
    // Unlike in receivedColor, negative numbers do not wrap here: -1 becomes 0.
    return uint32(saturate(value.asLargeInt(), 0, int64(UINT32_MAX)));
}

}  // namespace Quorix
