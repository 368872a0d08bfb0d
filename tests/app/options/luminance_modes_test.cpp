// The luminance modes against the colour scheme option: dark, light and following the host,
// the stored choice, and host changes while following.
#include "options_test_support.h"
#include "tessaly/options/luminancemodes.h"
#include "quorix/params/paramcontainer.h"
#include "quorix/params/parameters.h"

namespace Tessaly::Test {
namespace {

// Stands in for the application: the list's changes reach the modes.
class Owner : public Component {
public:
    // Before start() has set the pointer, a change is reported as not handled.
    bool paramChanged(IParameter* param) override { return modes && modes->paramChanged(param); }
    LuminanceModes* modes = nullptr;
};

// Holds one option, one owner and the modes between them. The modes are not made by the
// constructor, so a test can prepare the option or the stored settings before it calls start().
class LuminanceModesTest : public OptionsTest {
protected:
    LuminanceModesTest() : option(adopt(MainColorSchemeOption::create("Main", GetColorSchemes()))) {}
    // Lets go of the modes while the option and the owner, whose parameter list they were given,
    // still exist.
    ~LuminanceModesTest() override { modes = nullptr; }

    // Builds the modes on the owner's parameter list and points the owner back at them. A test may
    // call it again after dropping the modes, which acts as a restart on the same list.
    void start() {
        modes = adopt(new LuminanceModes(owner->getParameters(), *option));
        owner->modes = modes.get();
    }
    // Sets the mode as a user would: the change is announced, goes through Owner::paramChanged and
    // so reaches the modes. The mode parameter is in the list only after start().
    void choose(int32 mode) {
        owner->getParameters().getParameterByTag(LuminanceModes::kModeTag)->setValue(Variant(int64(mode)), true);
    }
    float normalized(const char* name) { return option->getParameters().findParameter(name)->getNormalized(); }

    AutoPtr<MainColorSchemeOption> option;
    AutoPtr<Owner> owner = adopt(new Owner);
    AutoPtr<LuminanceModes> modes;
};

TEST_F(LuminanceModesTest, EachModeSetsLuminanceSaturationAndHue) {
    auto hostLuminance = adopt<IParameter>(new FloatParam(0.0, 1.0));
    auto hostSaturation = adopt<IParameter>(new FloatParam(-1.0, 1.0));
    auto hostHue = adopt<IParameter>(new IntParam(0, 360));
    hostLuminance->setNormalized(0.9f, false);
    hostSaturation->setNormalized(0.7f, false);
    // A quarter of the range 0 to 360 is 90, a whole number, so the integer parameter can hold it
    // without rounding.
    hostHue->setNormalized(0.25f, false);
    // Following the host copies its three values, here 0.9, 0.7 and 0.25. Without a host the same
    // mode gives the dark values 0.25, 0.5 and 0. The last row shows that "Light" ignores a host
    // that is present.
    const struct {
        int32 mode;
        bool host;
        float combined;
        float saturation;
        float hue;
        bool inverted;
    } cases[] = {{LuminanceModes::kLight, false, 1.0f, 0.5f, 0.f, true},
                 {LuminanceModes::kDark, false, 0.25f, 0.5f, 0.f, false},
                 {LuminanceModes::kDawSync, true, 0.9f, 0.7f, 0.25f, true},
                 {LuminanceModes::kDawSync, false, 0.25f, 0.5f, 0.f, false},
                 {LuminanceModes::kLight, true, 1.0f, 0.5f, 0.f, true}};
    start();
    // The rows share one set of modes, so their order counts: the third and fourth rows choose the
    // same mode and differ only in the host being taken away.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.host ? " with host" : " without host"));
        if (c.host)
            modes->setHostParameters(hostLuminance.get(), hostSaturation.get(), hostHue.get());
        else
            modes->setHostParameters(nullptr, nullptr, nullptr);
        choose(c.mode);
        EXPECT_FLOAT_EQ(normalized("combinedLuminance"), c.combined);
        EXPECT_FLOAT_EQ(normalized("saturationLevel"), c.saturation);
        EXPECT_FLOAT_EQ(normalized("hueLevel"), c.hue);
        EXPECT_FLOAT_EQ(option->getScheme().getLevel("colorInversion"), c.inverted ? 1.f : 0.f);
        // The scheme is read as well as the parameter, to show that the value got through to the
        // colours.
        EXPECT_FLOAT_EQ(option->getScheme().getLevel("saturationLevel"), c.saturation);
    }
}

TEST_F(LuminanceModesTest, AFreshProfileStartsDarkAndTheChoiceIsStored) {
    // Starts from the light value, so the 0.25 expected below can only come from start() applying
    // "Dark".
    option->getParameters().findParameter("combinedLuminance")->setNormalized(1.f, true);
    start();
    EXPECT_EQ(modes->getMode(), LuminanceModes::kDark);
    EXPECT_FLOAT_EQ(normalized("combinedLuminance"), 0.25f);
    choose(LuminanceModes::kLight);
    Variant stored;
    ASSERT_TRUE(Settings::getUserSettings().getAttributes(String::fromASCII("LuminanceSettings"))->getAttribute(stored, "luminanceMode"));
    EXPECT_EQ(stored.asInt(), LuminanceModes::kLight);
    // The next start takes the stored choice.
    modes = nullptr;
    // 0.1 belongs to neither dark (0.25) nor light (1), so reading 1 after the restart shows that
    // the stored choice was applied to the option.
    option->getParameters().findParameter("combinedLuminance")->setNormalized(0.1f, true);
    start();
    EXPECT_EQ(modes->getMode(), LuminanceModes::kLight);
    EXPECT_FLOAT_EQ(normalized("combinedLuminance"), 1.f);
    EXPECT_EQ(owner->getParameters().countParameters(), 4);  // not added twice
}

// The option's inversion set on its page (or by the "Appearance" commands) becomes the choice
// and is stored, light when inverted; while the host is followed the choice stays.
TEST_F(LuminanceModesTest, TheInversionSetOnTheOptionBecomesTheStoredChoice) {
    const struct {
        int32 before;
        int64 inversion;
        int32 after;
    } cases[] = {{LuminanceModes::kDark, 1, LuminanceModes::kLight},
                 {LuminanceModes::kLight, 0, LuminanceModes::kDark},
                 {LuminanceModes::kLight, 1, LuminanceModes::kLight},
                 {LuminanceModes::kDawSync, 1, LuminanceModes::kDawSync},
                 {LuminanceModes::kDawSync, 0, LuminanceModes::kDawSync}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " inversion " << c.inversion);
        // Puts back the starting mode, since the row before may have left another one behind.
        choose(c.before);
        option->getParameters().findParameter("colorInversion")->setValue(Variant(c.inversion), true);
        EXPECT_EQ(modes->getMode(), c.after);
        Variant stored;
        ASSERT_TRUE(Settings::getUserSettings().getAttributes(String::fromASCII("LuminanceSettings"))->getAttribute(stored, "luminanceMode"));
        EXPECT_EQ(stored.asInt(), c.after);
        // The scheme takes the inversion even where the mode stays as it was, as in the two
        // kDawSync rows.
        EXPECT_FLOAT_EQ(option->getScheme().getLevel("colorInversion"), float(c.inversion)) << "the scheme as set";
    }
}

TEST_F(LuminanceModesTest, FollowingTheHostTakesItsLaterChanges) {
    auto hostLuminance = adopt<IParameter>(new FloatParam(0.0, 1.0));
    hostLuminance->setNormalized(0.4f, false);
    start();
    // Only the luminance is supplied; the other two host parameters may be null.
    modes->setHostParameters(hostLuminance.get(), nullptr, nullptr);
    choose(LuminanceModes::kDawSync);
    EXPECT_FLOAT_EQ(normalized("combinedLuminance"), 0.4f);
    hostLuminance->setNormalized(0.8f, true);
    // Delivers the signals still queued, so that the host's change has arrived before the values
    // are read.
    GetSignalHandler()->flush();
    EXPECT_FLOAT_EQ(normalized("combinedLuminance"), 0.8f);
    EXPECT_FLOAT_EQ(option->getScheme().getLevel("colorInversion"), 1.f);
    // In "Dark" the host's changes do not count.
    choose(LuminanceModes::kDark);
    // 0.6 differs from both the dark 0.25 and the earlier 0.8, so any remaining link to the host
    // would show.
    hostLuminance->setNormalized(0.6f, true);
    GetSignalHandler()->flush();
    EXPECT_FLOAT_EQ(normalized("combinedLuminance"), 0.25f);
}

}  // namespace
}  // namespace Tessaly::Test
