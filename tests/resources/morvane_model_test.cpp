// The built-in component model read through the model reader: its definitions, parameter
// lists, tags, effective ranges and templates.
#include "quorix/autoptr.h"
#include "quorix/model/componentmodel.h"
#include "quorix/object/url.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// The model, read once per test from the program's resources.
class MorvaneModelTest : public ::testing::Test {
protected:
    // GoogleTest makes a fixture per test, so each test works on a freshly read document, and
    // pointers taken from its model should not be kept beyond the test. If the load fails, the
    // test body does not run.
    void SetUp() override {
        document = adopt(new ComponentModelDocument);
        ASSERT_TRUE(document->load(ResourceUrl(String::fromASCII("morvane.xml"))));
    }
    ComponentModel& model() { return document->getModel(); }

    // Looks in the Parameters section. The result is nullptr both for an unknown id and for an
    // element of another type, because dynamic_cast passes a null on and turns a wrong type into
    // one.
    ParamListElement* paramList(const char* id) {
        return dynamic_cast<ParamListElement*>(model().getParameters()->findChild(id));
    }
    // Gives nullptr if either the list or the parameter is missing, so the caller needs a single
    // check.
    ParamElement* param(const char* listId, const char* paramId) {
        ParamListElement* list = paramList(listId);
        return list ? dynamic_cast<ParamElement*>(list->findChild(paramId)) : nullptr;
    }

    AutoPtr<ComponentModelDocument> document;
};

// %g writes up to six significant digits and drops trailing zeros: 1.5 gives "1.5" and 100000
// gives "100000", where std::to_string would write "1.500000". From 1000000 on it changes to the
// form "1e+06", which an expected text would then have to use.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Keeps the order of the model, which lets a test check with one comparison that a section holds
// the expected elements, no others, and in the expected sequence.
std::vector<std::string> childIds(const ComponentModelElement& element) {
    std::vector<std::string> ids;
    for (int32 i = 0; i < element.countChildren(); i++)
        ids.push_back(element.getChild(i)->getID());
    return ids;
}

// A Param as the model's tables write it: its id, then its type, flag words, range, units,
// min and max as given ("count (int, readonly, max 1000)"); a toggle without flags is its id.
std::string describe(const ParamElement& param) {
    // Indexed by getType(), so the order must match the numbers the model reader uses. Type 2,
    // "list", is also the number EveryReferenceResolves asks for.
    static const char* const types[] = {"toggle", "int", "list", "float", "string", "alias", "color"};
    // Indexed by bit number: the word at place n stands for 1 << n. Flags of 4 + 32 = 36 thus read
    // "private readonly", as for cpu in Activity.
    static const char* const flagWords[] = {"bipolar", "storable", "private", "linkable",
                                            "mutable", "readonly", "user1", "user2"};
    std::vector<std::string> remarks;
    // A toggle, type 0, gets no word, and a number outside the table is left out and not used as
    // an index.
    if (param.getType() > 0 && param.getType() < 7)
        remarks.push_back(types[param.getType()]);
    std::string flags;
    for (int32 bit = 0; bit < 8; bit++)
        if (param.getFlags() & (1 << bit))
            flags += (flags.empty() ? "" : " ") + std::string(flagWords[bit]);
    if (!flags.empty())
        remarks.push_back(flags);
    // An absent attribute must come as an empty string and not as nullptr, since its first
    // character is read.
    if (*param.getRangeName())
        remarks.push_back(std::string("range ") + param.getRangeName());
    // The parameter's own attributes, before a named range is taken in. The volume of Channel is
    // therefore written "volume (float, range Volume)", without the units "gain.db.value" that
    // getRange() gives for it in EffectiveRanges.
    const RangeDescription& own = param.getDescription();
    if (*own.units.text())
        remarks.push_back(std::string("units ") + own.units.text());
    // The given bits tell a written 0 from an absent one. In HardwareInput, connected shows "min
    // 0, max 2", while count in Group shows just "max 1000", though its min is 0 too.
    if (param.getGiven() & RangeElement::kMin)
        remarks.push_back("min " + number(own.min));
    if (param.getGiven() & RangeElement::kMax)
        remarks.push_back("max " + number(own.max));
    std::string text = param.getID();
    // The first remark opens the bracket and the return closes it, so without remarks there must
    // be none. Type, flags and max of count give "count (int, readonly, max 1000)".
    for (size_t i = 0; i < remarks.size(); i++)
        text += (i == 0 ? " (" : ", ") + remarks[i];
    return remarks.empty() ? text : text + ")";
}

// A Template's or Component's children: "id(template T, List, class C, flags F) { ... }" and
// "foreach $i a..b { ... }".
std::string describeChildren(const ComponentModelElement& element) {
    std::string text;
    // Loops are written as they stand, not run: "foreach $i 1..8" has one child for eight slots.
    // Inherited templates are not followed either, so the text shows what the element itself
    // holds.
    for (int32 i = 0; i < element.countChildren(); i++) {
        const ComponentModelElement* child = element.getChild(i);
        if (!text.empty())
            text += " ";
        if (auto* loop = dynamic_cast<const ForeachElement*>(child)) {
            // The loop's id is its variable with the dollar sign, and both bounds belong to the
            // loop: 0..27 stands for 28 controls.
            text += "foreach " + std::string(loop->getID()) + " " + std::to_string(loop->getMin()) + ".." +
                    std::to_string(loop->getMax());
        } else if (auto* component = dynamic_cast<const ComponentElement*>(child)) {
            // The parts come in a fixed order, and a parameter list has no word before it. So
            // "slot$i(InsertSlot, class DAWDeviceSlot)" has a list and a class but no template,
            // and "controls(template DAWInput)" has a template alone.
            std::vector<std::string> parts;
            if (*component->getTemplate())
                parts.push_back(std::string("template ") + component->getTemplate());
            if (*component->getParamList())
                parts.push_back(component->getParamList());
            if (*component->getClassName())
                parts.push_back(std::string("class ") + component->getClassName());
            if (component->getFlags())
                parts.push_back("flags " + std::to_string(component->getFlags()));
            text += component->getID();
            for (size_t p = 0; p < parts.size(); p++)
                text += (p == 0 ? "(" : ", ") + parts[p];
            text += parts.empty() ? "" : ")";
        } else {
            // An element of another kind is written by its tag, so it shows up as a difference
            // from the expected text and is not passed over.
            text += std::string("<") + child->getTag() + ">";
        }
        // The recursion goes through loops and components alike, so the braces nest as deep as the
        // model: ch$i in the hardware mixer holds remotefx, which holds a loop of its own.
        if (child->countChildren() > 0)
            text += " { " + describeChildren(*child) + " }";
    }
    return text;
}

TEST_F(MorvaneModelTest, RootAndSections) {
    EXPECT_STREQ(model().getNamespace(), "Veltrona:Morvane");
    EXPECT_STREQ(model().getLocalization(), "Morvane");
    const std::vector<std::string> sections = {"nembra:Definitions", "nembra:Parameters", "nembra:Templates"};
    // An ASSERT, since the loop uses the same index for sections: with more children than names it
    // would read past the end of the vector.
    ASSERT_EQ(model().countChildren(), int32(sections.size()));
    for (int32 i = 0; i < model().countChildren(); i++)
        EXPECT_EQ(model().getChild(i)->getTag(), sections[size_t(i)]);
}

TEST_F(MorvaneModelTest, Ranges) {
    struct Case {
        const char* id;
        double min, max, def;
        const char* units;
        const char* curve;
    };
    // The values each Range holds, in the order of the Definitions section. PanR differs from Pan
    // in its default alone, 1 against 0.5, and is the range of panX2 in the panner.
    const Case cases[] = {
        {"Volume", 0, 3.1622, 1, "gain.db.value", "fadercurve"},
        {"Pan", 0, 1, 0.5, "pan.100", ""},
        {"PanR", 0, 1, 1, "pan.100", ""},
        {"GainReduction", -144, 0, 0, "", ""},
        {"PreampGain", 0, 60, 0, "gain.0", "linear"},  // no def: its min
        {"InputGain", -24, 24, 0, "gain.0", "linear"},
        {"Tempo", 10, 400, 120, "bpm.value", ""},
        {"TimeSignatureNum", 1, 32, 4, "", ""},
    };
    ComponentModelElement* definitions = model().getDefinitions();
    std::vector<std::string> expectedIds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Collected in table order and compared after the loop, so a Range added to the model or
        // moved in it fails the test even if each case here passes.
        expectedIds.push_back(c.id);
        auto* range = dynamic_cast<RangeElement*>(definitions->findChild(c.id));
        ASSERT_NE(range, nullptr);
        EXPECT_STREQ(range->getTag(), ModelTag::kRange);
        const RangeDescription& d = range->getDescription();
        EXPECT_DOUBLE_EQ(d.min, c.min);
        EXPECT_DOUBLE_EQ(d.max, c.max);
        EXPECT_DOUBLE_EQ(d.def, c.def);
        // The table has no columns for the middle value and the steps, because both must be 0 in
        // each range.
        EXPECT_DOUBLE_EQ(d.mid, 0);
        EXPECT_EQ(d.steps, 0);
        EXPECT_STREQ(d.units.text(), c.units);
        EXPECT_STREQ(d.curve.text(), c.curve);
    }
    // Definitions holds string lists as well, so the ranges are picked out by tag before the ids
    // are compared.
    std::vector<std::string> rangeIds;
    for (int32 i = 0; i < definitions->countChildren(); i++)
        if (definitions->getChild(i)->hasTag(ModelTag::kRange))
            rangeIds.push_back(definitions->getChild(i)->getID());
    EXPECT_EQ(rangeIds, expectedIds);
}

TEST_F(MorvaneModelTest, StringLists) {
    struct Case {
        const char* id;
        std::vector<std::string> entries;
    };
    // The order of the entries matters, since a list parameter's value is an index into them: in
    // TimeSignatureDenom 0 is "2" and 4 is "32". EmptyParamList is not without entries; it holds
    // one whose text is empty.
    const Case cases[] = {
        {"AutomationMode", {"Auto: Off", "Read", "Touch", "Latch", "Write"}},
        {"TimeSignatureDenom", {"2", "4", "8", "16", "32"}},
        {"RecordMode", {"Overdub", "Replace"}},
        {"LoopRecordMode", {"Takes", "Mix"}},
        {"SetListItemPlaybackMode", {"Continue", "Stop at End", "Loop"}},
        {"SectionPlaybackMode", {"Continue", "Loop", "Loop And Continue"}},
        {"MacroControlsPresentation", {"8 Buttons + 8 Knobs + 8 Faders", "16 Knobs", "16 Faders", "16 Buttons"}},
        {"EmptyParamList", {""}},
        {"PanStereoMode", {"Balance", "Dual", "Binaural"}},
    };
    ComponentModelElement* definitions = model().getDefinitions();
    std::vector<std::string> expectedIds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        expectedIds.push_back(c.id);
        ComponentModelElement* list = definitions->findChild(c.id);
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->getTag(), ModelTag::kStringList);
        std::vector<std::string> entries;
        for (int32 i = 0; i < list->countChildren(); i++) {
            auto* entry = dynamic_cast<StringElement*>(list->getChild(i));
            ASSERT_NE(entry, nullptr);
            entries.push_back(entry->getText());
        }
        EXPECT_EQ(entries, c.entries);
    }
    // The count at the end adds the 8 ranges of the Ranges test to the 9 lists here, 17 in all. A
    // new range has to change that 8 too.
    std::vector<std::string> listIds;
    for (int32 i = 0; i < definitions->countChildren(); i++)
        if (definitions->getChild(i)->hasTag(ModelTag::kStringList))
            listIds.push_back(definitions->getChild(i)->getID());
    EXPECT_EQ(listIds, expectedIds);
    // Ranges and string lists are all the definitions hold.
    EXPECT_EQ(definitions->countChildren(), int32(8 + expectedIds.size()));
}

TEST_F(MorvaneModelTest, ParameterLists) {
    struct Case {
        const char* id;
        const char* inherit;
        // The tag of the first parameter the list adds itself. Channel fills 0 to 30, so
        // OutputChannel with 100 and ListenBusChannel with 200 stay clear of what they inherit.
        int32 startTag;
        const char* params;  // as describe() writes them, joined by ", "
    };
    // Only what a list holds itself is written here: ChannelGroup has an empty text because it
    // adds nothing to Group. Tags follow from the place in the list, so putting a parameter in the
    // middle of Channel or moving one changes the tags of others, and the expected tags in the
    // tests with them.
    const Case cases[] = {
        {"Transport", "", 0,
         "start, stop, record, returnToZero, fastForward, rewind, loop, punch, preroll, precount, "
         "primaryTime (string, private), secondaryTime (string, private), tempo (float, "
         "range Tempo), timeSignatureNum (int, range TimeSignatureNum), timeSignatureDenom (list, "
         "units TimeSignatureDenom)"},
        {"Metronome", "", 0,
         "clickOn, precountDisplay (string, readonly)"},
        {"RecordPanel", "", 0,
         "recordMode (list, units RecordMode), loopRecordMode (list, units LoopRecordMode), "
         "inputQuantize, recordLayersEnabled"},
        {"ChannelGui", "", 0,
         "showChannelIcons"},
        {"Mixer", "", 0,
         "anySolo, anyMute"},
        {"FocusChannel", "", 0,
         "path (string, readonly)"},
        {"Group", "", 0,
         "count (int, readonly, max 1000)"},
        {"ChannelGroup", "Group", 0,
         ""},
        {"DeviceFolder", "Group", 100,
         "bypassAll"},
        {"RemoteFXFolder", "Group", 0,
         ""},
        {"MixFxFolder", "DeviceFolder", 150,
         "passThrough"},
        {"Channel", "", 0,
         "type (string, readonly), input (string, readonly), output (string, readonly), "
         "label (string), number (int, max 10000), color (color), iconid (string), selected, edit, "
         "macroEdit, volume (float, range Volume), pan (float, range Pan), stereo, level1 (float, "
         "private), level2 (float, private), clip (int, max 99999), mute, solo, monitor, "
         "recordArmed, automationMode (list, units AutomationMode), levelhold1 (float, private), "
         "levelhold2 (float, private), reduction (float, private, range GainReduction), "
         "identity (string, readonly), hardwarePath (string, readonly), isMixFxInput (readonly), "
         "mixFxColor (color, readonly), editGroup (string, readonly), isGrouped (readonly), "
         "groupColor (color)"},
        {"SimpleChannel", "", 0,
         "label (string), numberString (string), stereo, selected, mute, solo, recordArmed"},
        {"ChannelPanner", "", 0,
         "panX1 (float, mutable, range Pan), panX2 (float, range PanR), panWidth (float, mutable, "
         "units percent), pan (float, range Pan), stereoMode (list, units PanStereoMode), "
         "pannerType (string, readonly)"},
        {"OutputChannel", "Channel", 100,
         "mono"},
        {"ListenBusChannel", "OutputChannel", 200,
         "listen, prefaderListen"},
        {"ChannelClick", "", 0,
         "on, gain (float, min 0, max 1.5)"},
        {"InputFXParams", "", 0,
         "gain (float, range InputGain), invertPhaseL, invertPhaseR"},
        {"HardwareInput", "", 0,
         "connected (int, readonly, min 0, max 2), preampgain1 (int, mutable, range PreampGain), "
         "polarity1, 48v1, sensitivity1, preampgain2 (int, mutable, range PreampGain), polarity2, "
         "48v2, sensitivity2, dawpostdsp"},
        {"HardwareGlobal", "", 0,
         "mono, dim, mute, talk"},
        {"SendSlot", "", 0,
         "port (string, readonly), level (float, range Volume), pan (float, range Pan), prefader, "
         "bypass, lockPan, showPan (readonly)"},
        {"InsertSlot", "", 0,
         "deviceName (string, readonly), edit, bypass, dsplink"},
        {"RemoteFXSlot", "", 0,
         "deviceName (string, readonly), edit"},
        {"CueMixSlot", "", 0,
         "destination (string, readonly), level (float, range Volume), pan (float, range Pan), "
         "mute, zeroLatency, lock"},
        {"CueMixOutput", "", 0,
         "label (string)"},
        {"Control", "", 0,
         "value (float), text (string, readonly), title (string, readonly)"},
        {"ControlSurface", "", 0,
         "focusDeviceName (string, readonly), focusDeviceFolder (string, readonly), focusBypass, "
         "focusAutomationMode (list, units AutomationMode), focusPresetName (string), "
         "focusPresetList (string), focusComponentPath (string), focusComponentClass (string), "
         "focusComponentEditor (string)"},
        {"MacroControlSet", "", 0,
         "presentation (list, readonly, units MacroControlsPresentation)"},
        {"MacroControl", "", 0,
         "pilot (float), text (string, readonly), title (string, readonly), color (color)"},
        {"Document", "", 0,
         "active (readonly), title (string, readonly), type (string, readonly)"},
        {"Activity", "", 0,
         "cpu (float, private readonly), cpuover (private readonly), disc (float, "
         "private readonly), discover (private readonly), midiIn (private readonly), "
         "midiOut (private readonly)"},
        {"RecordDiskSpace", "", 0,
         "remainingTime (string, readonly), remainingPercent (float, readonly), "
         "alertState (readonly)"},
        {"Session", "", 0,
         "title (string, readonly), artist (string, readonly), performance (string, readonly), "
         "location (string, readonly), totalRecordedTime (string, readonly), "
         "currentRecordTime (string, readonly), soundcheckMode, soundcheckModeEnabled (readonly), "
         "soundcheckInfo (string, readonly), recordLock, armAll"},
        {"Options", "", 0,
         "colorizeChannels (readonly), channelColors (color, mutable), hostAppLuminance (float, "
         "readonly), hostAppSaturation (float, readonly), hostAppHue (float, readonly)"},
        {"StreamingConnection", "", 0,
         "connected (readonly)"},
        {"StreamingTransport", "", 0,
         "studioMode, streaming, recording, triggerTransition"},
        {"StreamingStats", "", 0,
         "cpuUsage (string), memoryUsage (string), freeDisk (string), recordingTime (string), "
         "streamingTime (string), totalFrames (int), fps (string), droppedFrames (int), "
         "congestion (string)"},
        {"StreamingSources", "", 0,
         "sceneList (list, mutable, units EmptyParamList), currentScene (string), "
         "previewScene (string), sourceList (list, mutable, units EmptyParamList), "
         "sourceLocks (color), sourceVisibles (color), transitionsList (list, mutable, "
         "units EmptyParamList), currentTransition (string), transitionDuration (int, units ms, "
         "min 0, max 10000)"},
        {"ShowPlayer", "", 0,
         "id (string, readonly), type (int, readonly, max 4), color (color), patchList (list, "
         "mutable, units EmptyParamList)"},
        {"ShowPlayerList", "", 0,
         "count (int, readonly, max 32)"},
        {"ShowTransport", "", 0,
         "sectionRepeats (int, readonly, min 0, max 100000), currentItemIndex (int, readonly, "
         "min -1, max 100000), currentSectionIndex (int, readonly, min -1, max 100000), "
         "targetSectionIndex (int, readonly, min -1, max 100000), start, stop"},
    };
    ComponentModelElement* parameters = model().getParameters();
    std::vector<std::string> expectedIds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        expectedIds.push_back(c.id);
        ParamListElement* list = paramList(c.id);
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->getInherit(), c.inherit);
        // No list uses a mixin; the link between lists is inherit, which ParameterChainsAndTags
        // follows.
        EXPECT_STREQ(list->getMixin(), "");
        EXPECT_EQ(list->getStartTag(), c.startTag);
        std::string params;
        // Joins the list's own children in order, so one comparison covers ids, types, flags and
        // limits, and a missing or extra parameter shows in the same text.
        for (int32 i = 0; i < list->countChildren(); i++) {
            auto* param = dynamic_cast<ParamElement*>(list->getChild(i));
            ASSERT_NE(param, nullptr);
            params += (i == 0 ? "" : ", ") + describe(*param);
        }
        EXPECT_EQ(params, c.params);
    }
    EXPECT_EQ(childIds(*parameters), expectedIds);
}

TEST_F(MorvaneModelTest, DisplayNamesAreTheParameterNamesButTwo) {
    struct Named {
        const char* list;
        const char* param;
        const char* name;
    };
    // The list id is part of the key because parameter ids repeat between lists; pan, for one, is
    // in Channel, ChannelPanner, SendSlot and CueMixSlot.
    const Named named[] = {{"Channel", "volume", "Volume"}, {"RecordPanel", "recordMode", "Record Mode"}};
    ComponentModelElement* parameters = model().getParameters();
    for (int32 l = 0; l < parameters->countChildren(); l++) {
        ComponentModelElement* list = parameters->getChild(l);
        for (int32 p = 0; p < list->countChildren(); p++) {
            auto* param = dynamic_cast<ParamElement*>(list->getChild(p));
            ASSERT_NE(param, nullptr);
            // The id is the expected display name unless the table has an entry for this list and
            // parameter: volume in Channel must read "Volume", while level in SendSlot stays
            // "level".
            std::string expected = param->getID();
            for (const Named& n : named)
                if (expected == n.param && std::string(list->getID()) == n.list)
                    expected = n.name;
            EXPECT_EQ(std::string(param->getName()), expected) << list->getID() << "." << param->getID();
            EXPECT_STREQ(param->getShortName(), "");
            EXPECT_STREQ(param->getClassName(), "");
            // No parameter has a tag of its own, so each tag comes from the list's start tag and
            // the place in the list.
            EXPECT_EQ(param->getFlags() & ModelParamFlagBits::kHasTag, 0);
        }
    }
}

// The parameters a list gives a component, with the tags they travel under.
TEST_F(MorvaneModelTest, ParameterChainsAndTags) {
    struct Case {
        const char* list;
        // From the outermost ancestor to the list itself, the order in which the parameters are
        // joined.
        std::vector<std::string> chain;
        const char* tags;  // "id:tag" joined by ", "
    };
    // ListenBusChannel shows how a chain adds up: the 31 parameters of Channel as 0 to 30, then
    // mono of OutputChannel at 100, then its own two at 200 and 201. ChannelGroup and
    // RemoteFXFolder add nothing, so they give the single count of Group.
    const Case cases[] = {
        {"ChannelGroup", {"Group", "ChannelGroup"}, "count:0"},
        {"DeviceFolder", {"Group", "DeviceFolder"}, "count:0, bypassAll:100"},
        {"RemoteFXFolder", {"Group", "RemoteFXFolder"}, "count:0"},
        {"MixFxFolder", {"Group", "DeviceFolder", "MixFxFolder"}, "count:0, bypassAll:100, passThrough:150"},
        {"ListenBusChannel", {"Channel", "OutputChannel", "ListenBusChannel"},
         "type:0, input:1, output:2, label:3, number:4, color:5, iconid:6, selected:7, edit:8, "
         "macroEdit:9, volume:10, pan:11, stereo:12, level1:13, level2:14, clip:15, mute:16, "
         "solo:17, monitor:18, recordArmed:19, automationMode:20, levelhold1:21, levelhold2:22, "
         "reduction:23, identity:24, hardwarePath:25, isMixFxInput:26, mixFxColor:27, editGroup:28, "
         "isGrouped:29, groupColor:30, mono:100, listen:200, prefaderListen:201"},
        {"Transport", {"Transport"},
         "start:0, stop:1, record:2, returnToZero:3, fastForward:4, rewind:5, loop:6, punch:7, "
         "preroll:8, precount:9, primaryTime:10, secondaryTime:11, tempo:12, timeSignatureNum:13, "
         "timeSignatureDenom:14"},
        {"ShowPlayerList", {"ShowPlayerList"}, "count:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<ParamListElement*> chain;
        // The two collect calls take their arguments in opposite order: this one the list id and
        // then the vector, the next one the vector and then the id.
        model().collectParamListChain(c.list, chain);
        std::vector<std::string> chainIds;
        for (ParamListElement* list : chain)
            chainIds.push_back(list->getID());
        EXPECT_EQ(chainIds, c.chain);
        std::vector<ParamElement*> params;
        model().collectParamListParams(params, c.list);
        std::string tags;
        // The tags are joined in the order collected, so the text also checks that inherited
        // parameters come before the list's own.
        for (ParamElement* param : params)
            tags += (tags.empty() ? "" : ", ") + std::string(param->getID()) + ":" + std::to_string(param->getTag());
        EXPECT_EQ(tags, c.tags);
    }
}

TEST_F(MorvaneModelTest, EffectiveRanges) {
    struct Case {
        const char* list;
        const char* param;
        double min, max, mid, def;
        const char* units;
        const char* curve;
    };
    // The cases get their limits in different ways. volume takes all from the range Volume.
    // panWidth gives just its units and keeps 0 to 1. count gives a max, and its min stays 0.
    // currentItemIndex gives min -1 and no default, so the default is that min and not 0.
    // timeSignatureDenom is 0 to 1 because its strings are not counted at this level; in a built
    // component it runs from 0 to 4.
    const Case cases[] = {
        {"Channel", "volume", 0, 3.1622, 0, 1, "gain.db.value", "fadercurve"},
        {"SendSlot", "level", 0, 3.1622, 0, 1, "gain.db.value", "fadercurve"},
        {"Channel", "pan", 0, 1, 0, 0.5, "pan.100", ""},
        {"ChannelPanner", "panX2", 0, 1, 0, 1, "pan.100", ""},
        {"ChannelPanner", "panWidth", 0, 1, 0, 0, "percent", ""},
        {"Channel", "reduction", -144, 0, 0, 0, "", ""},
        {"HardwareInput", "preampgain1", 0, 60, 0, 0, "gain.0", "linear"},
        {"InputFXParams", "gain", -24, 24, 0, 0, "gain.0", "linear"},
        {"Transport", "tempo", 10, 400, 0, 120, "bpm.value", ""},
        {"Transport", "timeSignatureNum", 1, 32, 0, 4, "", ""},
        {"Transport", "timeSignatureDenom", 0, 1, 0, 0, "TimeSignatureDenom", ""},
        {"Transport", "start", 0, 1, 0, 0, "", ""},
        {"Group", "count", 0, 1000, 0, 0, "", ""},
        {"ChannelClick", "gain", 0, 1.5, 0, 0, "", ""},
        {"ShowTransport", "currentItemIndex", -1, 100000, 0, -1, "", ""},
        {"StreamingSources", "transitionDuration", 0, 10000, 0, 0, "ms", ""},
        {"StreamingSources", "sceneList", 0, 1, 0, 0, "EmptyParamList", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + "." + c.param);
        ParamElement* definition = param(c.list, c.param);
        ASSERT_NE(definition, nullptr);
        RangeDescription range;
        definition->getRange(range);
        EXPECT_DOUBLE_EQ(range.min, c.min);
        EXPECT_DOUBLE_EQ(range.max, c.max);
        EXPECT_DOUBLE_EQ(range.mid, c.mid);
        EXPECT_DOUBLE_EQ(range.def, c.def);
        EXPECT_EQ(range.steps, 0);
        EXPECT_STREQ(range.units.text(), c.units);
        EXPECT_STREQ(range.curve.text(), c.curve);
    }
}

TEST_F(MorvaneModelTest, Templates) {
    struct Case {
        const char* id;
        const char* inherit;
        const char* paramList;
        const char* className;
        int32 flags;
        const char* children;  // as describeChildren() writes them
    };
    // A template is written with what it adds: DAWInputChannel lists inputfx and hardware, and its
    // inserts folder comes from DAWChannel through inherit. In the hardware mixer the inner loop
    // uses $i again; there it counts slots and not channels, so each of the 64 channels gets slot1
    // and slot2. Neighbouring string literals are joined with nothing between them, so the space
    // that ends a piece is part of the expected text.
    const Case cases[] = {
        {"DAWInput", "", "", "", 0,
         "foreach $i 0..27 { c$i(Control) } foreach $i 0..24 { p$i(Control) }"},
        {"DAWDocument", "", "Document", "", 0, ""},
        {"DAWInserts", "", "", "", 0, "foreach $i 1..8 { slot$i(InsertSlot, class DAWDeviceSlot) }"},
        {"DAWSends", "", "", "", 0, "foreach $i 1..8 { slot$i(SendSlot, class DAWDeviceSlot) }"},
        {"DAWCueMix", "", "", "", 0, "foreach $i 1..8 { slot$i(CueMixSlot, class DAWDeviceSlot) }"},
        {"DAWMixFX", "", "", "", 0, "slot1(InsertSlot, class DAWDeviceSlot)"},
        {"DAWChannel", "", "", "", 0, "inserts(template DAWInserts, DeviceFolder, class DAWDeviceFolder)"},
        {"DAWInputChannel", "DAWChannel", "", "", 0, "inputfx(InputFXParams) hardware(HardwareInput)"},
        {"DAWNormalChannel", "DAWChannel", "", "", 0,
         "panner(ChannelPanner, class DAWChannelPanner) "
         "sends(template DAWSends, DeviceFolder, class DAWDeviceFolder) "
         "cuemix(template DAWCueMix, DeviceFolder, class DAWDeviceFolder) "
         "inputfx(InputFXParams) hardware(HardwareInput) "
         "mixfx(template DAWMixFX, MixFxFolder, class DAWDeviceFolder)"},
        {"DAWOutputChannel", "DAWChannel", "", "", 0,
         "posts(template DAWInserts, DeviceFolder, class DAWDeviceFolder) "
         "click(ChannelClick, class DAWChannelClick) "
         "mixfx(template DAWMixFX, MixFxFolder, class DAWDeviceFolder)"},
        {"DAWShowPlayerList", "", "", "", 0, "foreach $i 1..32 { player$i(ShowPlayer, class DAWShowPlayer) }"},
        {"DAWGlobalMacroControls", "", "", "", 0,
         "foreach $i 1..16 { float-$i(MacroControl, class DAWMacroControl) } "
         "foreach $i 1..16 { bool-$i(MacroControl, class DAWMacroControl) }"},
        {"{B90855F4-9F05-46EB-A647-49EC9A8161C7}", "", "", "DAWShowComponent", 0,
         "players(template DAWShowPlayerList, ShowPlayerList, class DAWShowPlayerList) "
         "transport(ShowTransport, class DAWShowTransport) "
         "macrocontrols(template DAWGlobalMacroControls, MacroControlSet, class DAWGlobalMacroControls)"},
        {"Morvane", "", "", "", ModelComponentFlags::kPublic,
         "transport(Transport, class DAWTransport) metronome(Metronome) recordpanel(RecordPanel) "
         "channelgui(ChannelGui) "
         "mixer(Mixer, class DAWMixer) { focus(FocusChannel, class DAWFocusChannel) "
         "input(ChannelGroup, class DAWChannelGroup) { foreach $i 1..64 { "
         "ch$i(template DAWInputChannel, Channel, class DAWChannel) } } "
         "channel(ChannelGroup, class DAWChannelGroup) { foreach $i 1..384 { "
         "ch$i(template DAWNormalChannel, Channel, class DAWChannel) } } "
         "sub(ChannelGroup, class DAWChannelGroup) { foreach $i 1..62 { "
         "ch$i(template DAWOutputChannel, OutputChannel, class DAWChannel) } } "
         "main(ChannelGroup, class DAWChannelGroup) { "
         "ch1(template DAWOutputChannel, OutputChannel, class DAWChannel) } "
         "listen(ChannelGroup, class DAWChannelGroup) { "
         "ch1(template DAWOutputChannel, ListenBusChannel, class DAWChannel) } } "
         "cuemixrouter(class DAWCueMixRouter) { foreach $i 1..8 { output$i(CueMixOutput) } } "
         "hardwaremixer(class DAWHardwareMixer) { global(HardwareGlobal, class DAWHardwareMixerGlobal) "
         "input(ChannelGroup, class DAWHardwareChannelGroup) { foreach $i 1..64 { "
         "ch$i(class DAWHardwareChannel) { remotefx(RemoteFXFolder, class DAWDeviceFolder) { "
         "foreach $i 1..2 { slot$i(RemoteFXSlot, class DAWDeviceSlot) } } } } } } "
         "controls(template DAWInput) surface(ControlSurface, class DAWSurfaceFocusComponent) "
         "document(template DAWDocument) activity(Activity) options(Options) "
         "recorddiskspace(RecordDiskSpace) show(flags 2)"},
        {"SimpleMorvane", "", "", "", ModelComponentFlags::kPublic,
         "transport(Transport) document(template DAWDocument) recorddiskspace(RecordDiskSpace) "
         "session(Session) activity(Activity) mixer(Mixer, class DAWMixer) { "
         "channel(ChannelGroup, class DAWChannelGroup) { foreach $i 1..384 { "
         "ch$i(SimpleChannel, class DAWSimpleChannel) } } }"},
        {"StreamingMorvane", "", "", "", ModelComponentFlags::kPublic,
         "stats(StreamingStats, class StreamingDAWStatisticsComponent) "
         "transport(StreamingTransport, class StreamingDAWTransportComponent) "
         "sources(StreamingSources, class StreamingDAWSourcesComponent)"},
    };
    std::vector<std::string> expectedIds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        expectedIds.push_back(c.id);
        TemplateElement* found = model().findTemplate(c.id);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->getInherit(), c.inherit);
        EXPECT_STREQ(found->getParamList(), c.paramList);
        EXPECT_STREQ(found->getClassName(), c.className);
        EXPECT_EQ(found->getFlags(), c.flags);
        // The whole subtree is compared as one text, so a wrong class or loop bound deep inside
        // shows up in the difference.
        EXPECT_EQ(describeChildren(*found), c.children);
    }
    // The lookups above say nothing about templates the table lacks; this comparison does, and it
    // fixes their order.
    EXPECT_EQ(childIds(*model().getTemplates()), expectedIds);
}

// Every name a template or component gives resolves in the model.
TEST_F(MorvaneModelTest, EveryReferenceResolves) {
    // Bad references are gathered first and compared at the end, so that one run names them all.
    std::vector<std::string> missing;
    // A lambda can't call itself by name, so it gets itself as the parameter self. The return type
    // is written out because the recursive call needs it before the body is complete.
    auto check = [&](const ComponentModelElement& element, auto& self) -> void {
        if (auto* named = dynamic_cast<const TemplateElement*>(&element)) {
            // An empty name means that the attribute is not used, so there is nothing to resolve.
            if (*named->getInherit() && !model().findTemplate(named->getInherit()))
                missing.push_back(std::string("inherit ") + named->getInherit());
            if (*named->getParamList() && !paramList(named->getParamList()))
                missing.push_back(std::string("paramlist ") + named->getParamList());
        }
        // A test of its own and not an else, so an element that matches both types has the names
        // of both checked.
        if (auto* component = dynamic_cast<const ComponentElement*>(&element))
            if (*component->getTemplate() && !model().findTemplate(component->getTemplate()))
                missing.push_back(std::string("template ") + component->getTemplate());
        // Goes into loops and nested components as well, so references deep inside a template are
        // reached.
        for (int32 i = 0; i < element.countChildren(); i++)
            self(*element.getChild(i), self);
    };
    check(*model().getTemplates(), check);
    ComponentModelElement* parameters = model().getParameters();
    for (int32 l = 0; l < parameters->countChildren(); l++) {
        auto* list = dynamic_cast<ParamListElement*>(parameters->getChild(l));
        ASSERT_NE(list, nullptr);
        if (*list->getInherit() && !paramList(list->getInherit()))
            missing.push_back(std::string("inherit ") + list->getInherit());
        for (int32 p = 0; p < list->countChildren(); p++) {
            auto* definition = dynamic_cast<ParamElement*>(list->getChild(p));
            ASSERT_NE(definition, nullptr);
            // Ranges and string lists share the Definitions section, so finding the id is not
            // enough: a range name that leads to a string list is reported as missing by the tag
            // check that follows.
            ComponentModelElement* range =
                *definition->getRangeName() ? model().getDefinitions()->findChild(definition->getRangeName()) : nullptr;
            if (*definition->getRangeName() && !(range && range->hasTag(ModelTag::kRange)))
                missing.push_back(std::string("range ") + definition->getRangeName());
            // Type 2 is "list" in the table of describe(). For such a parameter the units hold the
            // id of its string list; for others they are units such as "ms" and must not be looked
            // up.
            ComponentModelElement* strings = definition->getType() == 2
                                                 ? model().getDefinitions()->findChild(definition->getDescription().units.text())
                                                 : nullptr;
            // Empty units are not excused as an empty range name is: a list parameter has to name
            // a string list.
            if (definition->getType() == 2 && !(strings && strings->hasTag(ModelTag::kStringList)))
                missing.push_back(std::string("string list ") + definition->getDescription().units.text());
        }
    }
    // Compared with an empty vector, and not tested with empty(), so that a failure prints the
    // missing names.
    EXPECT_EQ(missing, std::vector<std::string>());
}

}  // namespace
