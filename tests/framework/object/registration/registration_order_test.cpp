// The parameter code registers unit formats, formatter factories and curve kinds from static
// initialisers: its unit formats and formatters come before the built-in ones, its curve kinds
// after them. This program plays that part with stand-ins, some of them under built-in names,
// and checks which of a name lookups find first.
#include "quorix/object/formatter.h"
#include "quorix/object/interpolator.h"
#include "quorix/object/unitformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

using namespace Quorix;

namespace {

class StandInUnitFormat : public UnitFormat {
public:
    using UnitFormat::UnitFormat;
    void print(UnitFormatRequest& request) const override { writeText(request, "stand-in", 8); }
};

StandInUnitFormat standInPercent("percent");
StandInUnitFormat standInGain("gain.db");
const bool unitFormatsAdded = [] {
    UnitFormatRegistry::instance().add(&standInPercent);
    UnitFormatRegistry::instance().add(&standInGain);
    return true;
}();

class StandInFormatter : public FormatterBase {
public:
    int32 getFlags() override { return 0x40; }
};

FormatterFactoryOf<StandInFormatter> mediaGain("Media.Gain");
FormatterFactoryOf<StandInFormatter> shadowedPercent("System.Percent");

class StandInCurve : public Interpolator {};

const bool curvesAdded = [] {
    addCurveFunction("skew", [] { return static_cast<Interpolator*>(new StandInCurve); });
    addCurveFunction("linear", [] { return static_cast<Interpolator*>(new StandInCurve); });
    return true;
}();

int32 indexOfFormat(const char* name) {
    UnitFormatRegistry& registry = UnitFormatRegistry::instance();
    for (int32 i = 0; i < registry.countFormats(); i++) {
        if (std::strcmp(registry.getFormatAt(i)->getName(), name) == 0)
            return i;
    }
    return -1;
}

}  // namespace

TEST(RegistrationOrder, UnitFormatsOfTheParameterCodeComeFirst) {
    ASSERT_TRUE(unitFormatsAdded);
    UnitFormatRegistry& registry = UnitFormatRegistry::instance();
    EXPECT_EQ(registry.getFormatAt(0), &standInPercent);
    EXPECT_EQ(registry.getFormatAt(1), &standInGain);
    EXPECT_EQ(indexOfFormat("int"), 2);
    EXPECT_EQ(registry.find("percent"), &standInPercent);
    EXPECT_EQ(registry.find("gain.db"), &standInGain);
    EXPECT_NE(registry.find("percent.1"), nullptr);
    // Composite names build on the first format of the unit.
    UnitFormat* composite = registry.find("percent/Off");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(static_cast<EndLabelUnitFormat*>(composite)->getBase(), &standInPercent);

    // A format added after the first lookup comes behind the built-ins.
    static StandInUnitFormat late("int");
    registry.add(&late);
    EXPECT_NE(registry.find("int"), &late);
    EXPECT_EQ(registry.getFormatAt(registry.countFormats() - 1), &late);
}

TEST(RegistrationOrder, MediaFormattersComeBeforeSystemOnes) {
    const Vector<FormatterFactory*>& factories = FormatterFactory::getFactories();
    ASSERT_GE(factories.count(), 17);
    EXPECT_EQ(factories[0], &mediaGain);
    EXPECT_EQ(factories[1], &shadowedPercent);
    EXPECT_STREQ(factories[2]->getName(), "System.Duration");
    EXPECT_STREQ(factories[factories.count() - 1]->getName(), "System.PlusOne");

    IFormatter* percent = FormatterFactory::createFormatter("System.Percent");
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->getFlags(), 0x40);  // the stand-in, found first
    EXPECT_STREQ(percent->getFactoryName(), "System.Percent");
    percent->release();
    IFormatter* gain = FormatterFactory::createFormatter("Media.Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(gain->getFactoryName(), "Media.Gain");
    gain->release();
    // A unit format of the parameter code is reached through the adapter.
    IFormatter* adapter = FormatterFactory::createFormatter("gain.db");
    ASSERT_NE(adapter, nullptr);
    String text;
    EXPECT_TRUE(adapter->printString(text, Variant(0.5)));
    EXPECT_EQ(text.length(), 8);
    adapter->release();
}

TEST(RegistrationOrder, CurveKindsOfTheParameterCodeComeAfterTheBuiltInOnes) {
    ASSERT_TRUE(curvesAdded);
    const Vector<CurveFunction>& table = getCurveFunctions();
    const char* order[] = {"linear", "linrev", "log", "zoom", "skew", "linear"};
    ASSERT_EQ(table.count(), int32(std::size(order)));
    for (int32 i = 0; i < table.count(); i++)
        EXPECT_STREQ(table[i].name, order[i]) << i;
    // The first kind of a name wins: the built-in one.
    std::unique_ptr<Interpolator> linear(createCurve("linear"));
    EXPECT_NE(dynamic_cast<LinearInterpolator*>(linear.get()), nullptr);
    std::unique_ptr<Interpolator> skew(createCurve("skew"));
    EXPECT_NE(dynamic_cast<StandInCurve*>(skew.get()), nullptr);
    std::unique_ptr<Interpolator> log(createCurve("log"));
    EXPECT_NE(dynamic_cast<LogInterpolator*>(log.get()), nullptr);
}
