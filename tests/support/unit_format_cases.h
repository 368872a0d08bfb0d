// Tables of unit format cases, run through the formatter a parameter gets for the name
// (FormatterFactory::createFormatter: the unit format behind its adapter).
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/formatter.h"
#include "quorix/object/unitformat.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace Quorix::Test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum UnitFormatCaseKind {
    kPrints,  // value prints as text
    kReads,   // text reads as value
    kFails    // text does not read: the value stays as it was
};

struct UnitFormatCase {
    const char* format;
    UnitFormatCaseKind kind;
    const char* text;
    float value = 0.f;
    float rangeMax = 1.f;  // the formatter's range is 0 .. rangeMax
};

inline std::string describe(const UnitFormatCase& c) {
    static const char* const kinds[] = {"prints", "reads", "fails"};
    return std::string(c.format) + " " + kinds[c.kind] + " '" + c.text + "' (" + std::to_string(c.value) +
           ", range max " + std::to_string(c.rangeMax) + ")";
}

inline void checkUnitFormatCase(const UnitFormatCase& c) {
    SCOPED_TRACE(describe(c));
    AutoPtr<IFormatter> formatter = AutoPtr<IFormatter>::adopt(FormatterFactory::createFormatter(c.format));
    ASSERT_NE(formatter.get(), nullptr);
    ASSERT_STREQ(formatter->getFactoryName(), c.format);
    AutoPtr<IFormatterRange> range = AutoPtr<IFormatterRange>::adopt(queryInterfaceOf<IFormatterRange>(formatter.get()));
    ASSERT_NE(range.get(), nullptr);
    range->setRange(Variant(0.0), Variant(double(c.rangeMax)));

    if (c.kind == kPrints) {
        String printed;
        EXPECT_TRUE(formatter->printString(printed, Variant(double(c.value))));
        EXPECT_EQ(toUTF8(printed), c.text);
        return;
    }
    Variant value(-12345.0);
    bool read = formatter->scanString(value, text(c.text));
    if (c.kind == kFails) {
        EXPECT_FALSE(read);
        EXPECT_EQ(value.asDouble(), -12345.0);
    } else {
        EXPECT_TRUE(read);
        EXPECT_FLOAT_EQ(value.asFloat(), c.value);
    }
}

// Runs every case, and checks that each named format has cases both ways.
template <size_t caseCount, size_t nameCount>
void checkUnitFormatCases(const UnitFormatCase (&cases)[caseCount], const char* const (&names)[nameCount]) {
    for (const UnitFormatCase& c : cases)
        checkUnitFormatCase(c);
    for (const char* name : names) {
        bool prints = false, scans = false;
        for (const UnitFormatCase& c : cases) {
            if (std::strcmp(c.format, name) == 0) {
                prints |= c.kind == kPrints;
                scans |= c.kind != kPrints;
            }
        }
        EXPECT_TRUE(prints && scans) << name << " needs cases both ways";
    }
}

// The position of the format in the registry's list, -1 when it is not there.
inline int32 unitFormatIndex(const char* name) {
    UnitFormatRegistry& registry = UnitFormatRegistry::instance();
    for (int32 i = 0; i < registry.countFormats(); i++)
        if (std::strcmp(registry.getFormatAt(i)->getName(), name) == 0)
            return i;
    return -1;
}

// The formats are listed once, one after the other in this order; answers the first one's
// position.
template <size_t nameCount>
int32 expectRegisteredInOrder(const char* const (&names)[nameCount]) {
    int32 first = unitFormatIndex(names[0]);
    EXPECT_GE(first, 0) << names[0];
    for (int32 i = 0; i < int32(nameCount); i++)
        EXPECT_EQ(unitFormatIndex(names[i]), first + i) << names[i];
    return first;
}

}  // namespace Quorix::Test
