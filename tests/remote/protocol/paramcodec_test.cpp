// Parameters on the wire: which value packet a parameter makes and with which flags, range and
// list packets, range lists, and the checks that received numbers pass.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "quorix/gui/gui.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/protocol/paramcodec.h"

using namespace Quorix;

namespace {

TEST(ParamCodecTest, TheValuePacketFollowsTheTypeAndCarriesTheStateOnlyWhenAsked) {
    IntParam volume(0, 100, "volume");
    // 25 in a range of 0 to 100 is the position 0.25, which the value packet is expected to carry
    // further down.
    volume.setValue(Variant(int32(25)), false);
    volume.enable(false);
    // The mark is set on volume and label alike. So the label's row shows that its packet leaves
    // the mark out, not that the mark was missing on the parameter.
    volume.setFlag(ParamFlags::kTransmitMark, true);
    StringParam label("label");
    label.fromString(String::fromASCII("Bass"), false);
    label.enable(false);
    label.setFlag(ParamFlags::kTransmitMark, true);
    ColorParam color("color");
    color.setColor(Color(0x80102030u), false);

    struct Case {
        IParameter* parameter;
        bool withState;
        uint32 code;
        uint16 flags;
    };
    const Case cases[] = {
        {&volume, true, PacketCode::kVP, kParamPacketDisabled | kParamPacketTransmitMark},
        {&volume, false, PacketCode::kVP, 0},
        {&label, true, PacketCode::kSP, kParamPacketDisabled},  // no transmit mark but on 'VP'
        {&color, true, PacketCode::kCP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter->getName().text());
        ParamValuePacket packet;
        PacketHeader* header = buildParamValuePacket(packet, "ch/x", c.parameter, c.withState);
        EXPECT_EQ(header->code, c.code);
        EXPECT_EQ(header->size, getPacketSize(c.code));
        // Flags and path are read through packet.value.param for each of the three codes, so the
        // value, string and colour packets must begin with the same layout.
        EXPECT_EQ(packet.value.param.flags, c.flags);
        EXPECT_STREQ(packet.value.param.path, "ch/x");
    }
    // One buffer is built three times. Each payload is read through the member that fits the type
    // just built, before the next build overwrites it.
    ParamValuePacket packet;
    buildParamValuePacket(packet, "", &volume, false);
    EXPECT_FLOAT_EQ(packet.value.value, 0.25f);
    buildParamValuePacket(packet, "", &label, false);
    EXPECT_STREQ(packet.string.text, "Bass");
    buildParamValuePacket(packet, "", &color, false);
    EXPECT_EQ(packet.color.color, 0x80102030u);
}

TEST(ParamCodecTest, RangePacketsAndListsCarryCurveMidReversedDefaultAndEntries) {
    FloatParam gain(0.0, 4.0, "gain");
    gain.setDefault(Variant(0.0));
    gain.setFlag(ParamFlags::kReverse, true);
    auto curve = adopt(ParamCurve::createCurve("log"));
    // The third argument, 0.5, has to come back as the mid value, both in the range packet and in
    // the exported list.
    nativeCast<InterpolatorCurve>(curve.get())->setRange(1.f, 4.f, 0.5f);
    gain.setCurve(curve.get());
    RangePacket range;
    buildParamRangePacket(range, "gain", &gain);
    EXPECT_FLOAT_EQ(range.maximum, 4.f);
    EXPECT_FLOAT_EQ(range.mid, 0.5f);
    EXPECT_STREQ(range.curveName, "log");
    EXPECT_STREQ(range.unitName, "");
    // Compared with exportDefault rather than a fixed number: packet and list must state the same
    // default, with curve and reversal applied.
    EXPECT_FLOAT_EQ(range.defaultValue, float(exportDefault(&gain)));
    // A reversed default at the minimum is the curved-reversed position, not the minimum.
    FloatParam reversed(0.0, 4.0, "reversed");
    reversed.setFlag(ParamFlags::kReverse, true);
    EXPECT_DOUBLE_EQ(exportDefault(&reversed), 1.0);
    AutoPtr<Attributes> list = exportRange(&gain);
    EXPECT_EQ(list->getCString(RangeKey::kCurve, Encoding::kASCII), CString("log"));
    EXPECT_DOUBLE_EQ(list->getFloat(RangeKey::kMid), 0.5);
    // The packet has a fixed field for the unit and leaves it empty, while the list omits the key.
    // A reader of the list must allow for its absence.
    EXPECT_FALSE(list->lookup(RangeKey::kUnits));

    FloatParam plain(0.0, 1.0, "plain");
    AutoPtr<Attributes> bare = exportRange(&plain);
    EXPECT_EQ(bare->countAttributes(), 3);  // min, max, def

    ListParam mode("mode");
    for (int i = 0; i < 300; i++)
        mode.appendString(String::fromASCII(("Entry " + std::to_string(i)).c_str()), -1);
    // The packet's text cannot take 300 entries, so the list is cut short but still starts at
    // "Entry 0". The exported strings have no such limit and keep all 300.
    ListPacket packet;
    buildParamListPacket(packet, "mode", &mode);
    std::vector<std::string> entries = splitListText(packet);
    ASSERT_FALSE(entries.empty());
    EXPECT_LT(entries.size(), 300u);
    EXPECT_EQ(entries[0], "Entry 0");
    EXPECT_EQ(exportStrings(&mode)->count(), 300);
    ListParam empty("empty");
    EXPECT_EQ(exportStrings(&empty)->count(), 0);
}

TEST(ParamCodecTest, ReceivedNumbersAreCheckedAndSaturated) {
    // Read only after a call that returned true; until then it has no value.
    double number;
    EXPECT_FALSE(readFiniteNumber(Variant(std::nan("")), number));
    EXPECT_FALSE(readFiniteNumber(Variant(-INFINITY), number));
    // Text is not parsed: "1" is refused although it spells a number.
    EXPECT_FALSE(readFiniteNumber(Variant(String::fromASCII("1")), number));
    EXPECT_TRUE(readFiniteNumber(Variant(int64(7)), number));
    EXPECT_EQ(number, 7.0);

    EXPECT_EQ(receivedPosition(-3.0), 0.f);
    EXPECT_EQ(receivedPosition(1e300), 1.f);
    // NaN compares false with both bounds, so a plain clamp would let it through. It needs a
    // defined result, here 0.
    EXPECT_EQ(receivedPosition(std::nan("")), 0.f);
    // 1e300 lies far beyond float's range, and converting such a double to float directly is
    // undefined in C++, so the value stops at the largest finite float of its sign.
    EXPECT_EQ(saturateToFloat(1e300), FLT_MAX);
    EXPECT_EQ(saturateToFloat(-1e300), -FLT_MAX);

    EXPECT_EQ(receivedColor(Variant(int64(-1))), 0xFFFFFFFFu);  // a signed colour
    EXPECT_EQ(receivedColor(Variant(int64(0xFF000000u))), 0xFF000000u);
    EXPECT_EQ(receivedColor(Variant(1e300)), 0xFFFFFFFFu);
    // A colour may arrive signed or unsigned, so the bounds run from the smallest int32 to the
    // largest uint32. -1e300 stops at -2147483648, whose bits are 0x80000000.
    EXPECT_EQ(receivedColor(Variant(-1e300)), 0x80000000u);
    // Unlike a colour, a negative number here becomes 0 instead of keeping its bits.
    EXPECT_EQ(receivedUint32(Variant(-5.0)), 0u);
    EXPECT_EQ(receivedUint32(Variant(int64(1) << 40)), 0xFFFFFFFFu);
    EXPECT_EQ(receivedUint32(Variant(String::fromASCII("23117"))), 0u);
}

}  // namespace
