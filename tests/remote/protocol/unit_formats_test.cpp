// The protocol's switch, temperature and channel-name unit formats.
#include "quorix/object/unitformat.h"
#include "quorix/protocol/unitformats.h"
#include "unit_format_cases.h"

#include <gtest/gtest.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// The order matters: expectRegisteredInOrder compares it with the order of registration.
const char* const kNames[] = {"onoff", "yesno", "lowhigh", "fahrenheit", "celsius", "ch_name"};

// A row gives the format, the operation, the text and the number; kFails rows have no number to
// compare. Switches print by whether the number differs from zero, so 0.5 and -1 are both "On",
// while NaN counts as "Off". Temperatures and channels drop the fraction toward zero: 21.9 prints
// as 21, -0.5 as 0 and 3.7 as 3.
const UnitFormatCase kCases[] = {
    // Switches
    {"onoff", kPrints, "On", 0.5f},
    {"onoff", kPrints, "On", -1.f},
    {"onoff", kPrints, "Off", 0.f},
    {"onoff", kPrints, "Off", kNaN},
    {"onoff", kReads, "on", 1.f},
    {"onoff", kReads, "ON", 1.f},
    {"onoff", kReads, "1", 1.f},
    {"onoff", kReads, "off", 0.f},
    {"onoff", kReads, "0", 0.f},
    {"onoff", kFails, "yes"},
    {"onoff", kFails, "2"},
    {"onoff", kFails, " on"},
    {"onoff", kFails, "1.0"},
    {"onoff", kFails, ""},
    {"yesno", kPrints, "Yes", 1.f},
    {"yesno", kPrints, "No", 0.f},
    {"yesno", kReads, "YES", 1.f},
    {"yesno", kReads, "no", 0.f},
    {"yesno", kFails, "on"},
    {"lowhigh", kPrints, "High", 1.f},
    {"lowhigh", kPrints, "Low", 0.f},
    {"lowhigh", kReads, "low", 0.f},
    {"lowhigh", kReads, "High", 1.f},
    {"lowhigh", kFails, "medium"},
    // Temperatures: the unit letter only, no conversion
    {"celsius", kPrints, "21 C", 21.9f},
    {"celsius", kPrints, "0 C", -0.5f},
    {"celsius", kPrints, "0 C", kNaN},
    {"fahrenheit", kPrints, "72 F", 72.f},
    {"fahrenheit", kPrints, "-2147483648 F", -1e10f},  // bounded to 32 bits
    {"celsius", kReads, "21 C", 21.f},
    {"celsius", kReads, "21", 21.f},
    {"fahrenheit", kReads, "-3 F", -3.f},
    {"celsius", kFails, "C"},
    {"fahrenheit", kFails, ""},
    // Channel names: display only
    {"ch_name", kPrints, "Ch 12", 12.f},
    {"ch_name", kPrints, "Ch 3", 3.7f},
    {"ch_name", kPrints, "Off", 0.f},
    {"ch_name", kPrints, "Off", kNaN},
    {"ch_name", kPrints, "Ch 2147483647", 1e10f},
    {"ch_name", kFails, "Ch 3"},
    {"ch_name", kFails, "3"},
    {"ch_name", kFails, "Off"},
};

}  // namespace

// Registers the formats itself, since the registry is shared by the process and either test may
// run alone or first.
TEST(ExtraUnitFormats, PrintAndRead) {
    registerExtraUnitFormats();
    checkUnitFormatCases(kCases, kNames);
}

TEST(ExtraUnitFormats, RegisteredOnceInOrder) {
    registerExtraUnitFormats();
    expectRegisteredInOrder(kNames);
    // Counted after a first registration, so the comparison holds whatever else is in the
    // registry: a repeated call must add nothing.
    int32 count = UnitFormatRegistry::instance().countFormats();
    registerExtraUnitFormats();
    EXPECT_EQ(UnitFormatRegistry::instance().countFormats(), count);
}
