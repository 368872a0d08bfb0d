// Building the template "Morvane" of the built-in model with the host's and with the remote
// component class: the tree's names and order, its channel, slot and control counts, and the
// parameters with their tags, kinds, ranges and flags.
#include "quorix/autoptr.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/url.h"
#include "quorix/params/parameters.h"
#include "quorix/server/servercomponent.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using Quorix::Test::toUTF8;

using namespace Quorix;

namespace {

// "prefix1" .. "prefixN" (from first).
std::vector<std::string> numbered(const char* prefix, int32 first, int32 last) {
    // Both ends count: numbered("slot", 1, 8) gives slot1 to slot8, and numbered("c", 0, 27) gives
    // 28 names. A last below first gives an empty list.
    std::vector<std::string> names;
    for (int32 i = first; i <= last; i++)
        names.push_back(prefix + std::to_string(i));
    return names;
}

std::vector<std::string> childNames(const Component& component) {
    std::vector<std::string> names;
    for (int32 i = 0; i < component.countChildren(); i++)
        names.push_back(toUTF8(component.getChildAt(i)->getName()));
    return names;
}

// The parameters as "name:tag", joined by ", ".
std::string paramTags(Component& component) {
    std::string out;
    ParamContainer& params = component.getParameters();
    for (int32 i = 0; i < params.countParameters(); i++) {
        IParameter* parameter = params.getParameterAt(i);
        // The name is wrapped in a std::string so that + joins text and does not move a pointer. A
        // component without parameters gives the empty string, which the cases use to demand that
        // there are none.
        out += (i == 0 ? "" : ", ") + std::string(parameter->getName().text()) + ":" +
               std::to_string(parameter->getTag());
    }
    return out;
}

// Counts descendants at all depths without the component itself: the 1 is for the child, the
// recursion for what lies under it. A leaf gives 0, cuemixrouter with its eight outputs 8.
int32 countBelow(const Component& component) {
    int32 count = 0;
    for (int32 i = 0; i < component.countChildren(); i++)
        count += 1 + countBelow(*dynamic_cast<const Component*>(component.getChildAt(i)));
    return count;
}

// GoogleTest makes a new fixture for each test and each class, so every case loads the model and
// builds its own tree, and no test sees another's changes to it. GetParam() is the class of the
// root and of the components below it.
class MorvaneBuildTest : public ::testing::TestWithParam<MetaClass*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(document->load(ResourceUrl(String::fromASCII("morvane.xml"))));
        builder = adopt(new UniversalComponentBuilder(document.get()));
        // No classes by name: every component is of the class under test.
        builder->setClassFactory(factory.get());
        root = adopt(static_cast<Component*>(GetParam()->createObject()));
        ASSERT_TRUE(root);
        ::testing::internal::CaptureStderr();
        // The result is kept in a variable so that the stderr capture is closed before an
        // assertion can leave SetUp(). Any text the build writes there counts as a failure, even
        // when the build itself succeeds.
        const bool built = builder->buildFromTemplate(*root, "Morvane", GetParam());
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(built);
        EXPECT_EQ(warnings, "");
        // The change notices of the build, delivered as the event loop would.
        GetSignalHandler()->flush();
    }

    Component& at(const char* path) {
        // The path is relative to the root, with a slash between child names, as in
        // "mixer/channel/ch7/sends/slot3". A child that is no Component counts as not found.
        auto* found = dynamic_cast<Component*>(root->lookupChild(String::fromASCII(path)));
        EXPECT_NE(found, nullptr) << path;
        static Component* none = nullptr;
        return found ? *found : *none;
    }

    // Members are destroyed in reverse order: the tree, then the builder, and only then the
    // factory and the document whose plain pointers the builder was given. Keep this order when
    // adding members.
    AutoPtr<ComponentModelDocument> document = adopt(new ComponentModelDocument);
    AutoPtr<ComponentClassFactory> factory = adopt(new ComponentClassFactory);
    AutoPtr<UniversalComponentBuilder> builder;
    AutoPtr<Component> root;
};

TEST_P(MorvaneBuildTest, TreeNamesAndOrder) {
    EXPECT_EQ(childNames(*root),
              (std::vector<std::string>{"transport", "metronome", "recordpanel", "channelgui", "mixer", "cuemixrouter",
                                        "hardwaremixer", "controls", "surface", "document", "activity", "options",
                                        "recorddiskspace", "show"}));
    EXPECT_EQ(childNames(at("mixer")),
              (std::vector<std::string>{"focus", "input", "channel", "sub", "main", "listen"}));
    EXPECT_EQ(childNames(at("cuemixrouter")), numbered("output", 1, 8));
    EXPECT_EQ(childNames(at("hardwaremixer")), (std::vector<std::string>{"global", "input"}));
    EXPECT_EQ(childNames(at("hardwaremixer/input")), numbered("ch", 1, 64));
    EXPECT_EQ(childNames(at("hardwaremixer/input/ch64")), (std::vector<std::string>{"remotefx"}));
    EXPECT_EQ(childNames(at("hardwaremixer/input/ch64/remotefx")), numbered("slot", 1, 2));
    std::vector<std::string> controls = numbered("c", 0, 27);
    for (const std::string& name : numbered("p", 0, 24))
        controls.push_back(name);
    EXPECT_EQ(childNames(at("controls")), controls);
    // Of these leaves only focus is not directly under the root, so its name is turned into a
    // path. The std::string makes == compare text and not pointers.
    for (const char* leaf : {"transport", "focus", "surface", "document", "show"})
        EXPECT_EQ(at(leaf == std::string("focus") ? "mixer/focus" : leaf).countChildren(), 0) << leaf;

    auto* show = dynamic_cast<UniversalComponent*>(&at("show"));
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isMutable());
    EXPECT_FALSE(dynamic_cast<UniversalComponent*>(&at("mixer"))->isMutable());
    // The model names the class DAWDeviceSlot for this slot. The fixture's factory holds no
    // classes, so the slot gets the class passed to buildFromTemplate() instead.
    EXPECT_EQ(at("mixer/channel/ch7/sends/slot3").getClass(), GetParam());
}

TEST_P(MorvaneBuildTest, ChannelsAndTheirSlots) {
    struct Group {
        const char* path;
        int32 channels;
        std::vector<std::string> parts;  // the children of each channel
    };
    const std::vector<std::string> output = {"inserts", "posts", "click", "mixfx"};
    const Group groups[] = {
        {"mixer/input", 64, {"inserts", "inputfx", "hardware"}},
        {"mixer/channel", 384, {"inserts", "panner", "sends", "cuemix", "inputfx", "hardware", "mixfx"}},
        {"mixer/sub", 62, output},
        {"mixer/main", 1, output},
        {"mixer/listen", 1, output},
    };
    const std::vector<std::string> eightSlots = numbered("slot", 1, 8);
    for (const Group& group : groups) {
        SCOPED_TRACE(group.path);
        Component& channels = at(group.path);
        EXPECT_EQ(childNames(channels), numbered("ch", 1, group.channels));
        for (int32 i = 0; i < channels.countChildren(); i++) {
            auto* channel = dynamic_cast<Component*>(channels.getChildAt(i));
            ASSERT_NE(channel, nullptr);
            // An ASSERT, so the first channel that differs ends the test; a mistake in the
            // template would otherwise be reported for each of up to 384 channels.
            ASSERT_EQ(childNames(*channel), group.parts) << toUTF8(channel->getName());
            for (int32 p = 0; p < channel->countChildren(); p++) {
                auto* part = dynamic_cast<Component*>(channel->getChildAt(p));
                const std::string name = toUTF8(part->getName());
                // Stays empty for panner, inputfx, hardware and click, which must have no
                // children.
                std::vector<std::string> expected;
                if (name == "inserts" || name == "posts" || name == "sends" || name == "cuemix")
                    expected = eightSlots;
                else if (name == "mixfx")
                    expected = {"slot1"};
                EXPECT_EQ(childNames(*part), expected) << toUTF8(channel->getName()) << "/" << name;
            }
        }
    }
    // Every component below the root: the tree as the model lays it out.
    const int32 inputChannel = 1 + (1 + 8) + 1 + 1;
    // Each term is a part with its slots: the channel 1, inserts 1 + 8, panner 1, sends 1 + 8,
    // cuemix 1 + 8, inputfx 1, hardware 1, mixfx 1 + 1, in all 33. An input channel lacks panner,
    // sends, cuemix and mixfx and has 12.
    const int32 normalChannel = 1 + (1 + 8) + 1 + (1 + 8) + (1 + 8) + 1 + 1 + (1 + 1);
    const int32 outputChannel = 1 + (1 + 8) + (1 + 8) + 1 + (1 + 1);
    // The mixer, focus and five groups make 7. The channels add 64 * 12 = 768, 384 * 33 = 12672
    // and, with 22 for an output channel, 64 * 22 = 1408: together 14855.
    const int32 mixer = 1 + 1 + 5 + 64 * inputChannel + 384 * normalChannel + (62 + 1 + 1) * outputChannel;
    const int32 hardware = 1 + 1 + 1 + 64 * (1 + 1 + 2);
    // The 4 are transport to channelgui, before the mixer; the 6 are surface to show, after
    // controls. Between them come the router with 8 outputs, the hardware mixer with 259 and
    // controls with 28 + 25 children: 4 + 14855 + 9 + 259 + 54 + 6 = 15187, the number the builder
    // tests below compare with.
    EXPECT_EQ(countBelow(*root), 4 + mixer + (1 + 8) + hardware + (1 + 28 + 25) + 6);
}

TEST_P(MorvaneBuildTest, ParametersAndTheirTags) {
    // The tags of a channel count from 0 in list order.
    std::string channelTags;
    {
        // Gives "type:0, input:1" and so on up to "groupColor:30". The tag is counted and not
        // typed in, so a name put in the middle moves all later tags, as it does in the model.
        int32 tag = 0;
        for (const char* name :
             {"type", "input", "output", "label", "number", "color", "iconid", "selected", "edit", "macroEdit",
              "volume", "pan", "stereo", "level1", "level2", "clip", "mute", "solo", "monitor", "recordArmed",
              "automationMode", "levelhold1", "levelhold2", "reduction", "identity", "hardwarePath", "isMixFxInput",
              "mixFxColor", "editGroup", "isGrouped", "groupColor"})
        {
            channelTags += (tag == 0 ? "" : ", ") + std::string(name) + ":" + std::to_string(tag);
            tag++;
        }
    }
    struct Case {
        const char* path;
        std::string tags;
    };
    // Inherited parameters come first and keep their tags; the inheriting list counts from its own
    // start tag. A mixfx folder thus has count:0 from Group, bypassAll:100 from DeviceFolder and
    // passThrough:150 from MixFxFolder, with gaps between them.
    const Case cases[] = {
        {"mixer/input/ch1", channelTags},
        {"mixer/channel/ch384", channelTags},
        {"mixer/sub/ch62", channelTags + ", mono:100"},
        {"mixer/main/ch1", channelTags + ", mono:100"},
        {"mixer/listen/ch1", channelTags + ", mono:100, listen:200, prefaderListen:201"},
        {"mixer", "anySolo:0, anyMute:1"},
        {"mixer/focus", "path:0"},
        {"mixer/channel", "count:0"},
        {"mixer/channel/ch2/inserts", "count:0, bypassAll:100"},
        {"mixer/channel/ch2/sends", "count:0, bypassAll:100"},
        {"mixer/channel/ch2/mixfx", "count:0, bypassAll:100, passThrough:150"},
        {"mixer/sub/ch3/posts", "count:0, bypassAll:100"},
        {"mixer/channel/ch2/sends/slot8", "port:0, level:1, pan:2, prefader:3, bypass:4, lockPan:5, showPan:6"},
        {"mixer/channel/ch2/cuemix/slot1", "destination:0, level:1, pan:2, mute:3, zeroLatency:4, lock:5"},
        {"mixer/channel/ch2/mixfx/slot1", "deviceName:0, edit:1, bypass:2, dsplink:3"},
        {"mixer/channel/ch2/panner", "panX1:0, panX2:1, panWidth:2, pan:3, stereoMode:4, pannerType:5"},
        {"mixer/input/ch9/hardware",
         "connected:0, preampgain1:1, polarity1:2, 48v1:3, sensitivity1:4, preampgain2:5, polarity2:6, 48v2:7, "
         "sensitivity2:8, dawpostdsp:9"},
        {"mixer/main/ch1/click", "on:0, gain:1"},
        {"transport",
         "start:0, stop:1, record:2, returnToZero:3, fastForward:4, rewind:5, loop:6, punch:7, preroll:8, "
         "precount:9, primaryTime:10, secondaryTime:11, tempo:12, timeSignatureNum:13, timeSignatureDenom:14"},
        {"metronome", "clickOn:0, precountDisplay:1"},
        {"cuemixrouter", ""},
        {"cuemixrouter/output8", "label:0"},
        {"hardwaremixer/global", "mono:0, dim:1, mute:2, talk:3"},
        {"hardwaremixer/input", "count:0"},
        {"hardwaremixer/input/ch64", ""},
        {"hardwaremixer/input/ch64/remotefx", "count:0"},
        {"hardwaremixer/input/ch64/remotefx/slot2", "deviceName:0, edit:1"},
        {"controls", ""},
        {"controls/p24", "value:0, text:1, title:2"},
        {"document", "active:0, title:1, type:2"},
        {"show", ""},
    };
    EXPECT_EQ(paramTags(*root), "");
    for (const Case& c : cases)
        EXPECT_EQ(paramTags(at(c.path)), c.tags) << c.path;
}

TEST_P(MorvaneBuildTest, ParameterKindsRangesAndFlags) {
    struct Case {
        const char* path;  // component/parameter
        const char* className;
        double min, max, def;  // not for strings and colours
        uint32 flagsSet;
        uint32 flagsClear;
        bool formatter;
        bool curve;
    };
    using namespace ParamFlags;
    // The flags an ordinary public parameter must not have. A case that expects one of them lists
    // its flags singly instead.
    const uint32 edits = kStorable | kLinkable | kMutable | kReadOnly;
    // The volume limits come from the range Volume, while a list parameter runs over the indexes
    // of its string list, so timeSignatureDenom with five entries ends at 4. A formatter goes with
    // units and a curve with a curve name: tempo has the first, volume both. The units of a list
    // parameter name its strings and give no formatter.
    const Case cases[] = {
        {"transport/start", "Parameter", 0, 1, 0, kPublic, edits, false, false},
        {"transport/tempo", "FloatParam", 10, 400, 120, kPublic, edits, true, false},
        {"transport/timeSignatureNum", "IntParam", 1, 32, 4, kPublic, edits, false, false},
        {"transport/timeSignatureDenom", "ListParam", 0, 4, 0, kPublic, edits, false, false},
        {"transport/primaryTime", "StringParam", 0, 0, 0, 0, kPublic | kReadOnly, false, false},
        {"recordpanel/recordMode", "ListParam", 0, 1, 0, kPublic, edits, false, false},
        {"mixer/channel/ch1/volume", "FloatParam", 0, 3.1622, 1, kPublic, edits, true, true},
        {"mixer/channel/ch1/pan", "FloatParam", 0, 1, 0.5, kPublic, edits, true, false},
        {"mixer/channel/ch1/automationMode", "ListParam", 0, 4, 0, kPublic, edits, false, false},
        {"mixer/channel/ch1/number", "IntParam", 0, 10000, 0, kPublic, edits, false, false},
        {"mixer/channel/ch1/type", "StringParam", 0, 0, 0, kPublic | kReadOnly, kMutable, false, false},
        {"mixer/channel/ch1/level1", "FloatParam", 0, 1, 0, 0, kPublic | kReadOnly, false, false},
        {"mixer/channel/ch1/reduction", "FloatParam", -144, 0, 0, 0, kPublic, false, false},
        {"mixer/channel/ch1/mixFxColor", "ColorParam", 0, 0, 0, kPublic | kReadOnly, kMutable, false, false},
        {"mixer/channel/ch1/panner/panX1", "FloatParam", 0, 1, 0.5, kPublic | kMutable, kReadOnly, true, false},
        {"mixer/channel/ch1/panner/panX2", "FloatParam", 0, 1, 1, kPublic, kMutable, true, false},
        {"mixer/channel/ch1/panner/stereoMode", "ListParam", 0, 2, 0, kPublic, edits, false, false},
        {"mixer/channel/ch1/hardware/preampgain1", "IntParam", 0, 60, 0, kPublic | kMutable, kReadOnly, true, true},
        {"mixer/channel/ch1/inputfx/gain", "FloatParam", -24, 24, 0, kPublic, edits, true, true},
        {"mixer/main/ch1/click/gain", "FloatParam", 0, 1.5, 0, kPublic, edits, false, false},
        {"mixer/channel/count", "IntParam", 0, 1000, 0, kPublic | kReadOnly, kMutable, false, false},
        {"activity/cpu", "FloatParam", 0, 1, 0, kReadOnly, kPublic, false, false},
        {"options/channelColors", "ColorParam", 0, 0, 0, kPublic | kMutable, kReadOnly, false, false},
        {"controls/c0/value", "FloatParam", 0, 1, 0, kPublic, edits, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = c.path;
        // Splits at the last slash, since component paths have slashes too:
        // "mixer/channel/ch1/volume" gives the component "mixer/channel/ch1" and the parameter
        // "volume".
        const size_t slash = path.rfind('/');
        Component& component = at(path.substr(0, slash).c_str());
        IParameter* parameter = component.getParameters().findParameter(path.substr(slash + 1).c_str());
        ASSERT_NE(parameter, nullptr);
        auto* object = nativeCast<Object>(parameter);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getClass()->getName(), c.className);
        if (std::string(c.className) != "StringParam" && std::string(c.className) != "ColorParam") {
            Variant min, max, def;
            parameter->getMin(min);
            parameter->getMax(max);
            parameter->getDefault(def);
            // The tolerance leaves room for rounding: 3.1622 kept as a float would be off by about
            // 1.2e-7 at most, well inside 1e-6.
            EXPECT_NEAR(min.asDouble(), c.min, 1e-6);
            EXPECT_NEAR(max.asDouble(), c.max, 1e-6);
            EXPECT_NEAR(def.asDouble(), c.def, 1e-6);
        }
        if (c.flagsSet) {
            EXPECT_TRUE(parameter->isFlag(c.flagsSet));
        }
        // Each bit is tested alone, so a failure names the one wrong flag in hex. Shifting the
        // unsigned value past its top bit gives 0, which ends the loop.
        for (uint32 bit = 1; bit != 0; bit <<= 1) {
            if (c.flagsClear & bit) {
                EXPECT_FALSE(parameter->isFlag(bit)) << std::hex << bit;
            }
        }
        EXPECT_EQ(parameter->getFormatter() != nullptr, c.formatter);
        EXPECT_EQ(parameter->getCurve() != nullptr, c.curve);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, MorvaneBuildTest,
                         ::testing::Values(&ServerComponent::metaClass, &RemoteComponent::metaClass),
                         [](const ::testing::TestParamInfo<MetaClass*>& info) {
                             return std::string(info.param->getName());
                         });

// The process-wide builder reads the built-in model once and keeps it: two trees built from it
// have the same shape.
TEST(ComponentModelBuilderTest, BuildsTheBuiltInModelOnEveryCall) {
    UniversalComponentBuilder& builder = getComponentModelBuilder();
    EXPECT_EQ(&builder, &getComponentModelBuilder());
    // The builder is shared by the whole process, so its setting is saved here and put back after
    // the builds. The checks in between are EXPECTs, which do not leave the test, so the restore
    // is reached.
    const bool useFactory = builder.isUseClassFactory();
    builder.setUseClassFactory(false);
    auto first = adopt(new ServerComponent);
    auto second = adopt(new ServerComponent);
    EXPECT_TRUE(builder.buildFromTemplate(*first, "Morvane", &ServerComponent::metaClass));
    EXPECT_TRUE(builder.buildFromTemplate(*second, "Morvane", &ServerComponent::metaClass));
    builder.setUseClassFactory(useFactory);
    GetSignalHandler()->flush();
    EXPECT_EQ(childNames(*first), childNames(*second));
    // The sum worked out in ChannelsAndTheirSlots. A model with more or fewer components changes
    // it there, here and in the exit test below.
    EXPECT_EQ(countBelow(*first), 15187);
    EXPECT_EQ(countBelow(*second), 15187);
}

}  // namespace

namespace {

// The process-wide builder is made once per process: the case runs in a fresh one. A model
// that could not be read at the first call is read at the next, and builds then.
TEST(ComponentModelBuilderTest, AModelThatCouldNotBeReadIsReadAgain) {
    // The threadsafe style starts the test program again for the child; the fast style would fork
    // this process, along with a builder that earlier tests may have made and filled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, so results are gathered in variables and turned
    // into 0 or 1 at the end. The first build must fail and leave its root without children; the
    // second must give 15187 components from the same builder. The changed resource folder ends
    // with the child and does not reach other tests.
    EXPECT_EXIT(
        {
            SetResourceFolder("/nonexistent/quorix-no-resources");
            UniversalComponentBuilder& builder = getComponentModelBuilder();
            builder.setUseClassFactory(false);
            auto without = adopt(new ServerComponent);
            const bool builtWithout = builder.buildFromTemplate(*without, "Morvane", &ServerComponent::metaClass);
            SetResourceFolder(nullptr);
            auto tree = adopt(new ServerComponent);
            const bool built =
                getComponentModelBuilder().buildFromTemplate(*tree, "Morvane", &ServerComponent::metaClass);
            const bool same = &builder == &getComponentModelBuilder();
            std::exit(!builtWithout && without->countChildren() == 0 && built && same && countBelow(*tree) == 15187
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
