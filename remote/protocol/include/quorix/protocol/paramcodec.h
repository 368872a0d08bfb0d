// Parameters on the wire, for both ends: the values, ranges, list entries and palettes that
// descriptions and parameter packets carry, the packets built from a parameter, and the
// checks every received number passes before it reaches a parameter.
//
// A value travels as the parameter's curved position (ParamAccessor), a text as UTF-8, a
// colour as 0xAARRGGBB. Received numbers are refused when they are not finite; conversions
// to narrower types saturate.
//
//     ParamValuePacket packet;
//     PacketHeader* header = buildParamValuePacket(packet, "mixer/volume", volume, true);
//     header->sender = serverId;
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "quorix/autoptr.h"
#include "quorix/object/attributequeue.h"
#include "quorix/params/parameter.h"
#include "quorix/protocol/packets.h"

namespace Quorix {

// Keys of a range list ("ranges" of a description).
namespace RangeKey {
inline constexpr char kMin[] = "min";
inline constexpr char kMax[] = "max";
inline constexpr char kDefault[] = "def";
inline constexpr char kUnits[] = "units";
inline constexpr char kCurve[] = "curve";
inline constexpr char kMid[] = "mid";
}  // namespace RangeKey

// Keys of a component description.
namespace DescriptionKey {
inline constexpr char kClassId[] = "classId";
inline constexpr char kValues[] = "values";
inline constexpr char kStates[] = "states";
inline constexpr char kRanges[] = "ranges";
inline constexpr char kStrings[] = "strings";
inline constexpr char kChildren[] = "children";
inline constexpr char kShared[] = "shared";
}  // namespace DescriptionKey

// Opaque black: the colour of a parameter without a colour.
constexpr uint32 kNoColor = 0xFF000000u;

//------------------------------------------------------------------------------------------
// Exporting a parameter
//------------------------------------------------------------------------------------------

// The curved position of the current value, 0 to 1.
float exportValue(IParameter* parameter);
// The default as a double (an integer converted, anything else 0); for a reversed parameter
// the curved-reversed position curvedToNormalized(1 - normalizedToCurved(default)).
double exportDefault(IParameter* parameter);
// The colour of a colour parameter, else kNoColor.
uint32 exportColor(IParameter* parameter);
// The current text as UTF-8.
std::string exportText(IParameter* parameter);
// The range list: "min", "max", "def"; "units" with a formatter; "curve" with a curve and,
// for a curve over a value curve, "mid".
AutoPtr<Attributes> exportRange(IParameter* parameter);
// The same entries in the same order, each handed to put; false as soon as put refuses one.
bool exportRangeEntries(IParameter* parameter,
                        const std::function<bool(const char* key, const Variant& value)>& put);
// printValue(i) for i = 0 .. getMax() as strings; empty for a maximum below 0.
AutoPtr<AttributeQueue> exportStrings(IParameter* parameter);
// The colours of the parameter's colour palette as integers, or null without one.
AutoPtr<AttributeQueue> exportPalette(IParameter* parameter);
// The mid value of the parameter's curve when it is a curve over a value curve, else 0.
float exportCurveMid(IParameter* parameter);

// The parameter's entry of a description's "values": the colour as an integer, the text, or
// the curved position.
void writeDescribedValue(Attributes& values, IParameter* parameter);

// Puts "children" into out when at least one child wrote something: describe(list, index,
// name) fills a new list for the child at index and names it, answering false when it wrote
// nothing. Answers whether "children" was put in.
template <class Describe>
bool writeChildDescriptions(Attributes& out, int32 count, Describe describe) {
    auto children = adopt(new Attributes);
    bool wrote = false;
    for (int32 i = 0; children && i < count; i++) {
        auto description = adopt(new Attributes);
        MutableCString name;
        if (description && describe(*description, i, name)) {
            children->setObject(name, description.get(), IAttributeList::kShare);
            wrote = true;
        }
    }
    if (wrote)
        out.setObject(DescriptionKey::kChildren, children.get(), IAttributeList::kShare);
    return wrote;
}

// The flags of a packet that carries the parameter's state: disabled, and for 'VP', 'RP'
// and 'LP' the transmit mark.
uint16 exportPacketFlags(IParameter* parameter, bool withTransmitMark);

//------------------------------------------------------------------------------------------
// Packets built from a parameter
//------------------------------------------------------------------------------------------

// Room for the value packet of any kind of parameter.
union ParamValuePacket {
    ValuePacket value;
    ColorPacket color;
    StringPacket string;
};

// 'SP' for a string parameter (its text), 'CP' for a colour parameter (its colour), 'VP'
// (its curved position) for every other kind. withState: the flags carry the disabled bit
// and, for 'VP', the transmit mark; otherwise they are 0 (what a client sends). Answers
// the header of the built record; the caller fills in sender and receiver.
PacketHeader* buildParamValuePacket(ParamValuePacket& packet, std::string_view path, IParameter* parameter,
                                    bool withState);
// 'RP': value and flags as 'VP', then minimum, maximum (floats, saturated), mid of the
// curve, exportDefault, curve name and unit format name (cut to 31 characters).
void buildParamRangePacket(RangePacket& packet, std::string_view path, IParameter* parameter);
// 'LP': value and flags as 'VP', then printValue(i) for i = 0 .. getMax() joined by line
// feeds, cut to 1023 bytes.
void buildParamListPacket(ListPacket& packet, std::string_view path, IParameter* parameter);

//------------------------------------------------------------------------------------------
// Received numbers
//------------------------------------------------------------------------------------------

// The number an integer or floating-point value holds; false for other values and for
// NaN and infinities.
bool readFiniteNumber(const Variant& value, double& out);
// A double narrowed to a float, saturated at the float range.
float saturateToFloat(double value);
// A received curved position: saturated to 0 .. 1 (NaN gives 0).
float receivedPosition(double position);
// A received colour: an integer's low 32 bits when it lies in the 32-bit range (signed or
// unsigned), otherwise saturated; a double cut toward zero and saturated likewise.
uint32 receivedColor(const Variant& value);
// The value of a received list's entry (a copy holding its own reference); false when the
// list has no entry of that name.
bool readAttribute(const Attributes& list, const CString& name, Variant& out);
// A received code or id: the integer saturated to 0 .. 0xFFFFFFFF (a double cut toward
// zero), 0 for other values.
uint32 receivedUint32(const Variant& value);

}  // namespace Quorix
