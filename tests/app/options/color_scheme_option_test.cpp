// The colour scheme option: the combined luminance against the scheme's levels, revert,
// following the scheme, the host aliases, the Appearance commands and the missing service.
#include "options_test_support.h"
#include "tessaly/options/colorschemeoption.h"
#include "quorix/object/message.h"

#include <functional>

namespace Tessaly::Test {
namespace {

// Checks that a colour scheme option and the scheme it edits stay in step in both directions. The
// fixture makes an option for the scheme "Main" and records its messages. Tests write through the
// option's parameters or straight into the scheme, then compare the two sides and look for
// "levelChanged" and "changed" in the recorder. The "changed" message arrives with a flush of the
// signal handler, so the test for it flushes and clears in a fixed order. The tests on the plain
// base fixture cover creation, lookup by name and the percent text.
class ColorSchemeOptionTest : public OptionsTest {
protected:
    ColorSchemeOptionTest() : option(adopt(MainColorSchemeOption::create("Main", GetColorSchemes()))) {
        option->addObserver(recorder.asObserver());
    }
    // The option holds the recorder's observer, so it is taken off while both still exist. Another
    // holder of the counted option could otherwise keep it alive longer than the recorder.
    ~ColorSchemeOptionTest() override { option->removeObserver(recorder.asObserver()); }

    IParameter* param(const char* name) { return option->getParameters().findParameter(name); }
    // Reads the scheme itself and not the option's parameter, so comparing it with the parameter's
    // normalized value proves that an edit got through.
    float level(const char* name) { return option->getScheme().getLevel(name); }
    void setCombined(float value) { param("combinedLuminance")->setValue(Variant(double(value)), true); }

    Recorder recorder;
    AutoPtr<MainColorSchemeOption> option;
};

struct LuminanceCase {
    float combined;
    bool inverted;
    float luminance;  // normalized
};

TEST_F(ColorSchemeOptionTest, CombinedLuminanceSetsInversionAndLuminanceOfTheScheme) {
    // Up to 0.5 the scheme is dark and the luminance is twice the value: 0.25 gives 0.5. Above 0.5
    // it is inverted and the luminance is twice the distance from 0.5: 0.6 gives 0.2. The middle
    // value 0.5 belongs to the dark half, with full luminance.
    const LuminanceCase cases[] = {{0.25f, false, 0.5f}, {1.0f, true, 1.0f}, {0.75f, true, 0.5f},
                                   {0.5f, false, 1.0f},  {0.0f, false, 0.0f}, {0.6f, true, 0.2f}};
    // The same option runs through the cases in turn, so their order switches the inversion on and
    // off several times instead of testing each value from a fresh state.
    for (const LuminanceCase& c : cases) {
        SCOPED_TRACE(c.combined);
        setCombined(c.combined);
        EXPECT_FLOAT_EQ(level("colorInversion"), c.inverted ? 1.f : 0.f);
        EXPECT_FLOAT_EQ(level("luminanceLevel"), c.luminance);
        EXPECT_FLOAT_EQ(param("colorInversion")->getNormalized(), c.inverted ? 1.f : 0.f);
        EXPECT_FLOAT_EQ(param("luminanceLevel")->getNormalized(), c.luminance);
        // And back: the parts give the combined value again.
        EXPECT_FLOAT_EQ(ColorSchemeOption::combineLuminance(c.luminance, c.inverted), c.combined);
    }
}

TEST_F(ColorSchemeOptionTest, LuminanceWithinTheDarkHalfSignalsOnlyTheLuminance) {
    // Starts from 0.3 and clears the recorder, so only the step to 0.4 is judged. The inversion is
    // 0 before and after that step, which leaves the luminance as the one level to report.
    param("combinedLuminance")->setValue(Variant(0.3), true);
    recorder.messages.clear();
    param("combinedLuminance")->setValue(Variant(0.4), true);
    const auto changes = recorder.withId("levelChanged");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].arguments[0].asString(), String::fromASCII("luminanceLevel"));
    EXPECT_TRUE(changes[0].arguments[1].isFloat());
    // An exact comparison is intended: 0.4 doubled in double is exactly 0.8, while a detour
    // through float would give about 0.80000001 and fail.
    EXPECT_EQ(changes[0].arguments[1].asDouble(), 0.8) << "computed in double";
}

TEST_F(ColorSchemeOptionTest, ChangedIsAnnouncedLater) {
    // Announcements still pending from the construction are delivered and dropped first, or they
    // would be counted for the first case.
    GetSignalHandler()->flush();
    recorder.messages.clear();
    struct Case {
        const char* what;
        std::function<void()> change;
    } const cases[] = {
        {"combined luminance", [this] { setCombined(1.0f); }},
        {"luminance", [this] { param("luminanceLevel")->setNormalized(0.2f, true); }},
        {"inversion", [this] { param("colorInversion")->setValue(Variant(int64(0)), true); }},
        {"hue", [this] { param("hueLevel")->setValue(Variant(int64(90)), true); }},
        {"the scheme, elsewhere", [this] { option->getScheme().setLevel("contrastLevel", 0.9f, -1); }},
    };
    // The order matters. Setting the inversion to 0 is a real change only because the first case,
    // with a combined value of 1, left the scheme inverted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(recorder.withId("changed").empty()) << "not at once";
        GetSignalHandler()->flush();
        EXPECT_FALSE(recorder.withId("changed").empty());
        recorder.messages.clear();
    }
}

// The scheme starts dark with a luminance of 0.5, a combined value of 0.25. Inverting adds 0.5 and
// gives 0.75; back in the dark half, a luminance of 0.2 gives 0.1.
TEST_F(ColorSchemeOptionTest, InversionAndLuminanceEditsRecomputeTheCombinedValue) {
    param("colorInversion")->setValue(Variant(int64(1)), true);
    EXPECT_FLOAT_EQ(param("combinedLuminance")->getNormalized(), 0.75f);
    EXPECT_FLOAT_EQ(level("colorInversion"), 1.f);
    param("colorInversion")->setValue(Variant(int64(0)), true);
    EXPECT_FLOAT_EQ(param("combinedLuminance")->getNormalized(), 0.25f);
    param("luminanceLevel")->setNormalized(0.2f, true);
    EXPECT_FLOAT_EQ(level("luminanceLevel"), 0.2f);
    EXPECT_FLOAT_EQ(param("combinedLuminance")->getNormalized(), 0.1f);
}

TEST_F(ColorSchemeOptionTest, AChangeMadeInTheSchemeElsewhereUpdatesTheDifferingParameters) {
    recorder.messages.clear();
    option->getScheme().setLevel("contrastLevel", 0.8f, -1);
    const auto changes = recorder.withId("levelChanged");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].arguments[0].asString(), String::fromASCII("contrastLevel"));
    EXPECT_FLOAT_EQ(param("contrastLevel")->getNormalized(), 0.8f);
    option->getScheme().setLevel("colorInversion", 1.f, -1);
    // The combined value has to follow although the scheme was told only about the inversion:
    // luminance 0.5 with inversion on is 0.5 + 0.25.
    EXPECT_FLOAT_EQ(param("combinedLuminance")->getNormalized(), 0.75f);
}

TEST_F(ColorSchemeOptionTest, ClosedRevertsUnappliedChangesAndKeepsAppliedOnes) {
    EXPECT_FALSE(option->needsApply());
    // Closing goes back to the levels from before the edit, so each half of this test needs its
    // own pair of opened and closed around its change.
    option->opened();
    param("hueLevel")->setValue(Variant(int64(180)), true);
    EXPECT_FLOAT_EQ(level("hueLevel"), 0.5f);
    EXPECT_TRUE(option->needsApply());
    option->closed();
    EXPECT_FLOAT_EQ(level("hueLevel"), 0.f);
    EXPECT_FLOAT_EQ(param("hueLevel")->getNormalized(), 0.f);

    option->opened();
    setCombined(1.0f);
    // With apply between the edit and closed, the new levels become the ones that closing keeps.
    EXPECT_TRUE(option->apply());
    EXPECT_FALSE(option->needsApply());
    option->closed();
    EXPECT_FLOAT_EQ(level("colorInversion"), 1.f);
    EXPECT_FLOAT_EQ(level("luminanceLevel"), 1.f);
}

TEST_F(ColorSchemeOptionTest, HostAliasesLiveInTheConfigurationUnderTheSchemeSection) {
    ConfigurationComponent& configuration = ConfigurationComponent::instance();
    // The parameter name is the registry section "GUI.ColorSchemes.Main" and the key
    // "hostAppLuminance" joined by a dot; the registry lookup below takes the two apart.
    IParameter* alias = configuration.getParameters().findParameter("GUI.ColorSchemes.Main.hostAppLuminance");
    ASSERT_NE(alias, nullptr);
    setCombined(1.0f);
    Variant value;
    alias->getValue(value);
    EXPECT_DOUBLE_EQ(value.asDouble(), 1.0);
    // A change through the alias reaches the registry.
    alias->setValue(Variant(0.25), true);
    // Flushing before the lookup allows the write to the registry to be deferred.
    GetSignalHandler()->flush();
    ASSERT_TRUE(Registry::instance().getValue(value, "GUI.ColorSchemes.Main", "hostAppLuminance"));
    EXPECT_DOUBLE_EQ(value.asDouble(), 0.25);
    Variant name;
    ASSERT_TRUE(option->getProperty(name, "schemeName"));
    EXPECT_EQ(name.asString(), String::fromASCII("Main"));
}

// Stands in for the user interface element that asks for a command's state, and keeps the check
// mark it is given.
class CommandState : public Unknown, public ICommandState {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void setAttribute(int32 attribute, const Variant& value) override {
        if (attribute == kCheckMark)
            checked = value.asInt();
    }
    // Stays -1 when no check mark is set, so a missing answer differs from both 0 and 1.
    int32 checked = -1;
};

tresult CommandState::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandState)
    return Unknown::queryInterface(iid, object);
}

TEST_F(ColorSchemeOptionTest, AppearanceCommandsSwitchAndCheckTheInversion) {
    struct Case {
        const char* command;
        bool lightAfter;
    } const cases[] = {{"Light Mode", true}, {"Dark Mode", false}, {"Light", true}, {"Other", false}};
    // "Light" alone also switches to light, and the unknown name "Other" is still handled and ends
    // up dark.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(option->interpretCommand(CommandMsg("Appearance", c.command)));
        EXPECT_FLOAT_EQ(level("colorInversion"), c.lightAfter ? 1.f : 0.f);
        for (const char* asked : {"Light Mode", "Dark Mode"}) {
            CommandState state;
            // Asking must not switch. If asking for "Light Mode" in the dark state did so, the
            // "Dark Mode" question after it would be answered with 0 instead of 1.
            EXPECT_TRUE(option->interpretCommand(CommandMsg("Appearance", asked, state.unknown(), CommandMsg::kCheckOnly)));
            const bool askedLight = std::string(asked) == "Light Mode";
            EXPECT_EQ(state.checked, askedLight == c.lightAfter ? 1 : 0) << asked;
        }
    }
    EXPECT_FLOAT_EQ(level("colorInversion"), 0.f);
}

// Uses the base fixture, because ColorSchemeOptionTest would already have made an option. A failed
// creation returns null, fills in the text and leaves the main list empty.
TEST_F(OptionsTest, WithoutColourSchemesNoOptionIsMadeAndTheReasonIsGiven) {
    String error;
    EXPECT_EQ(MainColorSchemeOption::create("Main", nullptr, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    String reason;
    EXPECT_EQ(addApplicationOptions(nullptr, reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(UserOptionManager::instance().getMainList().countOptions(), 0);
}

TEST_F(OptionsTest, ApplicationOptionsAreFoundByName) {
    String reason;
    ASSERT_NE(addApplicationOptions(GetColorSchemes(), reason), nullptr);
    UserOptionManager& manager = UserOptionManager::instance();
    for (const char* name : {"ColorSchemeOptionMain", "LocaleOption"}) {
        UserOptionList* list = nullptr;
        IUserOption* found = manager.findOption(String::fromASCII(name), &list);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(list, &manager.getMainList());
        EXPECT_EQ(found->getName(), String::fromASCII(name));
    }
    // A marker that is not null and is never dereferenced: it shows that a failed search resets
    // the list pointer instead of leaving it untouched.
    UserOptionList* list = reinterpret_cast<UserOptionList*>(1);
    // Differs from "LocaleOption" only in case, so names have to match exactly.
    EXPECT_EQ(manager.findOption(String::fromASCII("localeoption"), &list), nullptr);
    EXPECT_EQ(list, nullptr);
}

TEST_F(OptionsTest, LevelsShowAsBipolarPercent) {
    {
        AutoPtr<ColorSchemeOption> option = adopt(ColorSchemeOption::create("Formatter", GetColorSchemes()));
        IParameter* saturation = option->getParameters().findParameter("saturationLevel");
        // The text is (2 × normalized − 1) × 100, so 0.25 shows -50%. As a float, 0.505 lies
        // slightly below its decimal value and comes to just under 1, which must be rounded;
        // cutting it off would show 0%.
        const struct {
            float normalized;
            const char* text;
        } cases[] = {{0.f, "-100%"}, {0.505f, "1%"}, {0.495f, "-1%"}, {0.25f, "-50%"}, {1.f, "100%"}};
        for (const auto& c : cases) {
            saturation->setNormalized(c.normalized, false);
            String text;
            saturation->toString(text);
            EXPECT_EQ(text, String::fromASCII(c.text)) << c.normalized;
        }
        // The percent sign may be left out. 50 maps back to (50 + 100) / 200 = 0.75, and -150 is
        // held at the lower end, 0.
        saturation->fromString(String::fromASCII("50"), false);
        EXPECT_FLOAT_EQ(saturation->getNormalized(), 0.75f);
        saturation->fromString(String::fromASCII("-150"), false);
        EXPECT_FLOAT_EQ(saturation->getNormalized(), 0.f);
    }
}

}  // namespace
}  // namespace Tessaly::Test
