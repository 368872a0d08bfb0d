// The component model reader: numbers, flag words, types, effective ranges, tags, chains,
// includes and the texts cut to their fields.
#include "model_fixtures.h"

#include "quorix/model/componentmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Quorix;
using Quorix::Test::modelFromText;
using Quorix::Test::modelLocation;
using Quorix::Test::modelText;

namespace {

// Takes any container of element pointers and keeps its order, so chains and parameter lists can
// be compared as plain strings. The pointers must not be null.
std::vector<std::string> idsOf(const auto& elements) {
    std::vector<std::string> ids;
    for (const auto* element : elements)
        ids.push_back(element->getID());
    return ids;
}

TEST(ModelNumberTest, ReadsDecimalAndHexadecimalText) {
    // A text counts as present when a number can be read at its start; what follows the number is
    // ignored.
    struct Case {
        const char* text;
        bool present;
        double value;  // when present
    };
    // "-1.5e1x" is read as -1.5e1, that is -15, and stops at the x. "#1F" is 16 + 15 = 31. The "#"
    // alone already counts as a number, so "#zz" is a present 0. Sixteen F digits set all 64 bits,
    // which read as signed give -1.
    const Case cases[] = {
        {"384", true, 384},         {"  2.5", true, 2.5},   {"-1.5e1x", true, -15},
        {"#1F", true, 31},          {"#", true, 0},         {"#zz", true, 0},
        {"#FFFFFFFFFFFFFFFF", true, -1},
        {"", false, 0},             {"abc", false, 0},      {"--1", false, 0},
    };
    for (const Case& c : cases) {
        // No case has the value 7, so finding 7 afterwards proves that a failed parse left the
        // caller's variable alone. Callers can put their default there beforehand.
        double value = 7;
        EXPECT_EQ(parseModelNumber(c.text, value), c.present) << c.text;
        EXPECT_EQ(value, c.present ? c.value : 7.0) << c.text;
    }
}

TEST(ModelNumberTest, ForeachBoundsAreTruncatedTowardZero) {
    // The bounds stay text, as they stand in the attributes. The expected values are what the loop
    // element holds after reading.
    struct Case {
        const char* min;
        const char* max;
        int32 expectedMin;
        int32 expectedMax;
    };
    // "-2.9" gives -2, where rounding down would give -3, and "x" is no number and gives 0. Values
    // out of range stop at the 32-bit limits. The lowest is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"1", "384", 1, 384}, {"2.9", "#1F", 2, 31}, {"-2.9", "x", -2, 0}, {"1e12", "-1e12", 2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        auto document = modelFromText(modelText(std::string("<nembra:Templates><nembra:Template id=\"t\"><nembra:foreach id=\"$i\" min=\"") +
                                                c.min + "\" max=\"" + c.max + "\"/></nembra:Template></nembra:Templates>"));
        // The loop is the one child of the template, hence index 0.
        auto* loop = dynamic_cast<ForeachElement*>(document->getModel().findTemplate("t")->getChild(0));
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->getMin(), c.expectedMin) << c.min;
        EXPECT_EQ(loop->getMax(), c.expectedMax) << c.max;
        // The model keeps the placeholder as written; numbers replace it when components are
        // built.
        EXPECT_STREQ(loop->getID(), "$i");
    }
}

TEST(ModelFlagsTest, WordsCountOnlyBetweenBlanks) {
    // The same text goes through both parsers, which know different words and give a shared word
    // different bits.
    struct Case {
        const char* text;
        int32 paramFlags;
        int32 componentFlags;
    };
    // "private readonly" is 0x4 + 0x20 = 0x24. A comma or a tab does not separate words, and
    // "private-x" is not "private". The eight parameter words together give 0xFF, of which the
    // component parser knows just "mutable", as 0x2. In "public mutable private-params" it is the
    // other way round: the component parser knows all three and the parameter parser finds
    // "mutable", 0x10.
    const Case cases[] = {
        {"private readonly", 0x24, 0},
        {"private,readonly", 0, 0},
        {"readonly private-x", 0x20, 0},
        {"bipolar storable private linkable mutable readonly user1 user2", 0xFF, 0x2},
        {"public mutable private-params", 0x10, 0x7},
        {"storable\treadonly", 0, 0},
        {"Readonly", 0, 0},
        {"", 0, 0},
        // Only the first occurrence of a word is looked at.
        {"mutablex mutable", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseParamFlags(c.text), c.paramFlags) << c.text;
        EXPECT_EQ(parseComponentFlags(c.text), c.componentFlags) << c.text;
    }
}

TEST(ModelFlagsTest, TypeWordsAreExact) {
    struct Case {
        const char* text;
        int32 type;
    };
    // An unknown word gives 0, the same as "toggle". The whole text has to match, so a capital
    // letter or the trailing blank in "float " is enough to miss.
    const Case cases[] = {{"toggle", 0}, {"int", 1}, {"list", 2},  {"float", 3}, {"string", 4},
                          {"alias", 5},  {"color", 6}, {"Int", 0}, {"", 0},      {"float ", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(parseParamType(c.text), c.type) << c.text;
}

// A model with the ranges, lists and parameters of the range and tag cases.
const char* const kRangeModel = R"(
<nembra:Definitions>
  <nembra:Range id="Volume" min="0" max="3.1622" def="1" units="gain.db.value" curve="fadercurve"/>
  <nembra:Range id="PreampGain" min="0" max="60" units="gain.0" curve="linear"/>
  <nembra:Range id="Offset" min="5" max="10" mid="7" steps="4"/>
  <nembra:StringList id="Modes"><nembra:String text="a"/></nembra:StringList>
</nembra:Definitions>
<nembra:Parameters>
  <nembra:ParamList id="Ranges">
    <nembra:Param id="own"/>
    <nembra:Param id="volume" range="Volume" max="2"/>
    <nembra:Param id="volumeLinear" range="Volume" curve="linear"/>
    <nembra:Param id="preamp" range="PreampGain"/>
    <nembra:Param id="fromList" range="Modes" min="3"/>
    <nembra:Param id="unknownRange" range="Nowhere" max="4"/>
    <nembra:Param id="intFloor" type="int" min="0.5" max="10.7" mid="2.5"/>
    <nembra:Param id="intNegative" type="int" min="-1.5"/>
    <nembra:Param id="offsetOwnDef" range="Offset" def="6" steps="2"/>
  </nembra:ParamList>
</nembra:Parameters>)";

// Returns null when the list is missing, the id is not in it or the element found is not a Param.
// Callers assert on the result before they use it.
ParamElement* findParam(ComponentModel& model, const char* listId, const char* paramId) {
    ComponentModelElement* list = model.getParameters()->findChild(listId);
    return list ? dynamic_cast<ParamElement*>(list->findChild(paramId)) : nullptr;
}

TEST(ModelRangeTest, ParamOverridesItsNamedRangeFieldByField) {
    // The expected fields are the effective range: the param's own attribute first, then that of
    // the named range, then the default.
    struct Case {
        const char* param;
        double min, max, mid, def;
        int32 steps;
        const char* units;
        const char* curve;
    };
    // "volume" has its own max of 2 and takes def 1, units and curve from its range. Type int
    // rounds min and max down, so 0.5 becomes 0, 10.7 becomes 10 and -1.5 becomes -2, while mid
    // keeps 2.5. Without a def the min serves, hence -2 for "intNegative". A min above the max, as
    // in "fromList", is not corrected.
    const Case cases[] = {
        {"own", 0, 1, 0, 0, 0, "", ""},
        {"volume", 0, 2, 0, 1, 0, "gain.db.value", "fadercurve"},
        {"volumeLinear", 0, 3.1622, 0, 1, 0, "gain.db.value", "linear"},
        {"preamp", 0, 60, 0, 0, 0, "gain.0", "linear"},  // a Range without def has its min
        {"fromList", 3, 1, 0, 3, 0, "", ""},            // a StringList is no Range
        {"unknownRange", 0, 4, 0, 0, 0, "", ""},
        {"intFloor", 0, 10, 2.5, 0, 0, "", ""},
        {"intNegative", -2, 1, 0, -2, 0, "", ""},
        {"offsetOwnDef", 5, 10, 7, 6, 2, "", ""},
    };
    auto document = modelFromText(modelText(kRangeModel));
    for (const Case& c : cases) {
        ParamElement* param = findParam(document->getModel(), "Ranges", c.param);
        ASSERT_NE(param, nullptr) << c.param;
        RangeDescription range;
        param->getRange(range);
        // Exact comparison is possible because the expected literals and the attribute texts name
        // the same decimal numbers.
        EXPECT_EQ(range.min, c.min) << c.param;
        EXPECT_EQ(range.max, c.max) << c.param;
        EXPECT_EQ(range.mid, c.mid) << c.param;
        EXPECT_EQ(range.def, c.def) << c.param;
        EXPECT_EQ(range.steps, c.steps) << c.param;
        EXPECT_STREQ(range.units.text(), c.units) << c.param;
        EXPECT_STREQ(range.curve.text(), c.curve) << c.param;
    }
}

// A param's tag is the start tag of its list plus its position there, unless it has a tag of its
// own.
TEST(ModelTagTest, TagsCountFromTheListsStartTag) {
    auto document = modelFromText(modelText(R"(
<nembra:Parameters>
  <nembra:ParamList id="Hundred" starttag="100">
    <nembra:Param id="a"/><nembra:Param id="b"/><nembra:Param id="c"/><nembra:Param id="seven" tag="7"/>
  </nembra:ParamList>
  <nembra:ParamList id="Plain"><nembra:Param id="first"/><nembra:Range id="notParam"/><nembra:Param id="third"/></nembra:ParamList>
</nembra:Parameters>
<nembra:Templates><nembra:Template id="t"><nembra:Param id="loose"/></nembra:Template></nembra:Templates>)"));
    struct Case {
        const char* list;
        const char* param;
        int32 tag;
    };
    // "c" is third in its list: 100 + 2 = 102. "third" also gets 2, because the Range before it
    // takes up a position although it is no Param. A list without a start tag counts from 0.
    const Case cases[] = {{"Hundred", "a", 100}, {"Hundred", "c", 102}, {"Hundred", "seven", 7},
                          {"Plain", "first", 0}, {"Plain", "third", 2}};
    for (const Case& c : cases) {
        ParamElement* param = findParam(document->getModel(), c.list, c.param);
        ASSERT_NE(param, nullptr) << c.param;
        EXPECT_EQ(param->getTag(), c.tag) << c.param;
    }
    // This param stands directly in a template. With no list to count from, its tag is -1.
    auto* loose = dynamic_cast<ParamElement*>(document->getModel().findTemplate("t")->getChild(0));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getTag(), -1);
}

TEST(ModelElementTest, UnknownNamesAreGenericAndNeverFoundByTag) {
    auto document = modelFromText(modelText(R"(
<nembra:Templates>
  <nembra:Template id="t">
    <nembra:Unknown id="u"><nembra:Component id="inner"/></nembra:Unknown>
    <other:Param id="p"/>
    <nembra:ComponentModel id="deep"/>
  </nembra:Template>
</nembra:Templates>)"));
    TemplateElement* tmpl = document->getModel().findTemplate("t");
    ASSERT_NE(tmpl, nullptr);
    ASSERT_EQ(tmpl->countChildren(), 3);
    // All three become generic elements with an empty tag: an unknown name, a known name under
    // another prefix, and the document element's name in a place where it does not belong.
    for (int32 i = 0; i < 3; i++)
        EXPECT_STREQ(tmpl->getChild(i)->getTag(), "") << i;
    // An unknown element keeps its children, so what lies under it is still in the tree.
    EXPECT_EQ(tmpl->getChild(0)->countChildren(), 1);
    // Three children have the empty tag, yet a search for it finds none of them. A caller passing
    // an empty tag therefore gets no arbitrary generic element.
    EXPECT_EQ(tmpl->findChildByTag("", false), nullptr);
    EXPECT_EQ(tmpl->findChildByTag(ModelTag::kParam, false), nullptr);
}

TEST(ModelElementTest, DataKeepsTrimmedPiecesAndStringsTheirAttribute) {
    // The content spans two lines, so that both the joining and the trimming of the pieces can be
    // seen.
    auto document = modelFromText(modelText(
        "<nembra:Definitions>\n"
        "  <nembra:Data id=\"d\" type=\"application/json\">\n"
        "    {\"a\": 1,\n"
        "     \"b\":  \"x y\"}\n"
        "  </nembra:Data>\n"
        "  <nembra:StringList id=\"s\"><nembra:String text=\"shown\">dropped</nembra:String></nembra:StringList>\n"
        "</nembra:Definitions>"));
    auto* data = dynamic_cast<DataElement*>(document->getModel().getDefinitions()->findChild("d"));
    ASSERT_NE(data, nullptr);
    // Each line loses its outer blanks and the pieces are joined without a line break. Blanks
    // inside a piece stay, as the two after "b": show.
    EXPECT_EQ(data->getContent(), "{\"a\": 1,\"b\":  \"x y\"}");
    EXPECT_STREQ(data->getType(), "application/json");
    // The text comes from the attribute; the words between the tags, "dropped" here, are not used.
    auto* text = dynamic_cast<StringElement*>(document->getModel().getDefinitions()->findChild("s")->getChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getText(), "shown");
}

TEST(ModelElementTest, LongTextsAreCutAtAWholeCharacter) {
    // 62 ASCII bytes, then "é" (two bytes) does not fit a 63-byte field whole.
    const std::string id = std::string(62, 'a') + "\xC3\xA9";
    // 30 ASCII bytes, then "€" (three bytes) for the 31-byte "short".
    const std::string shortName = std::string(30, 's') + "\xE2\x82\xAC";
    auto document = modelFromText(modelText("<nembra:Parameters><nembra:ParamList id=\"l\"><nembra:Param id=\"" + id +
                                            "\" short=\"" + shortName + "\" name=\"" + std::string(61, 'n') +
                                            "\xC3\xA9\"/></nembra:ParamList></nembra:Parameters>"));
    ComponentModelElement* list = document->getModel().getParameters()->findChild("l");
    auto* param = dynamic_cast<ParamElement*>(list->getChild(0));
    ASSERT_NE(param, nullptr);
    // 62 + 2 bytes make 64, one too many. The "é" is left out as a whole, since keeping its first
    // byte would end the id in broken UTF-8.
    EXPECT_EQ(std::string(param->getID()), std::string(62, 'a'));
    // 30 + 3 bytes are more than 31, so the "€" goes and one byte of the field stays unused.
    EXPECT_EQ(std::string(param->getShortName()), std::string(30, 's'));
    // 61 + 2 bytes are exactly 63, so here the last character fits and is kept.
    EXPECT_EQ(std::string(param->getName()), std::string(61, 'n') + "\xC3\xA9");
}

TEST(ModelLoadTest, WrongDocumentElementOrBrokenTextFails) {
    // A document element without the prefix, one with the wrong name, a section that is not
    // closed, and no text at all.
    const std::string texts[] = {
        "<ComponentModel/>",
        "<nembra:Model/>",
        modelText("<nembra:Definitions>"),
        "",
    };
    // The false says that loading is expected to fail.
    for (const std::string& text : texts)
        modelFromText(text, false);

    // What was read before the error stays.
    auto document = modelFromText(modelText("<nembra:Definitions><nembra:Range id=\"r\"/></nembra:Definitions><broken"), false);
    // A failed load does not clear the tree, so a caller has to look at the result of load and not
    // at whether elements exist.
    EXPECT_NE(document->getModel().getDefinitions()->findChild("r"), nullptr);
}

TEST(ModelLoadTest, NestingDeeperThanTheLimitFails) {
    // Every element opened here is closed again and unknown names are allowed, so the depth is the
    // one reason for this text to fail.
    std::string deep;
    for (int32 i = 0; i < 300; i++)
        deep += "<x>";
    for (int32 i = 0; i < 300; i++)
        deep += "</x>";
    modelFromText(modelText(deep), false);
}

TEST(ModelLoadTest, SectionsInAnyOrderAndOnlyTheFirstIsSearched) {
    // The template stands before the list it names, which is no error, as names are looked up
    // later and not while reading.
    auto document = modelFromText(modelText(R"(
<nembra:Templates><nembra:Template id="t" paramlist="L"/></nembra:Templates>
<nembra:Parameters><nembra:ParamList id="L"/></nembra:Parameters>
<nembra:Parameters><nembra:ParamList id="Second"/></nembra:Parameters>)"));
    ComponentModel& model = document->getModel();
    EXPECT_NE(model.findTemplate("t"), nullptr);
    EXPECT_NE(model.getParameters()->findChild("L"), nullptr);
    // The section getter gives the first section of its kind, so a list in a second one is not
    // found through it.
    EXPECT_EQ(model.getParameters()->findChild("Second"), nullptr);
}

// Chains of lists and templates, cycles included.
const char* const kChainModel = R"(
<nembra:Parameters>
  <nembra:ParamList id="L1" mixin="M1" inherit="Base"><nembra:Param id="l1"/></nembra:ParamList>
  <nembra:ParamList id="Base"><nembra:Param id="base"/></nembra:ParamList>
  <nembra:ParamList id="M1" inherit="Base"><nembra:Param id="m1"/></nembra:ParamList>
  <nembra:ParamList id="M0"><nembra:Param id="m0"/></nembra:ParamList>
  <nembra:ParamList id="L0" mixin="M0" inherit="L1"><nembra:Param id="l0a"/><nembra:Param id="l0b"/></nembra:ParamList>
  <nembra:ParamList id="CycleA" inherit="CycleB"><nembra:Param id="a"/></nembra:ParamList>
  <nembra:ParamList id="CycleB" inherit="CycleA"><nembra:Param id="b"/></nembra:ParamList>
  <nembra:ParamList id="Self" inherit="Self"><nembra:Param id="self"/></nembra:ParamList>
  <nembra:ParamList id="MissingMixin" mixin="Nowhere"><nembra:Param id="mm"/></nembra:ParamList>
</nembra:Parameters>
<nembra:Templates>
  <nembra:Template id="A" inherit="B"/>
  <nembra:Template id="B" inherit="A"/>
  <nembra:Template id="C" inherit="D"/>
  <nembra:Template id="D"/>
  <nembra:Template id="E" inherit="Nowhere"/>
</nembra:Templates>)";

TEST(ModelChainTest, ParamListsBaseFirstWithMixinsBeforeTheirLists) {
    // The chain holds the lists in the order in which they apply; params are the ids collected
    // from them in that same order.
    struct Case {
        const char* list;
        std::vector<std::string> chain;
        std::vector<std::string> params;
    };
    // For L0 the walk goes to its base L1 first, and from there to Base, then to the mixin M1,
    // then L1 itself; M0 and L0 follow. Base appears once although L1 and M1 both inherit it. In a
    // cycle the walk stops at a list it has already met, so from CycleA the result is CycleB,
    // CycleA.
    const Case cases[] = {
        {"L0", {"Base", "M1", "L1", "M0", "L0"}, {"base", "m1", "l1", "m0", "l0a", "l0b"}},
        {"CycleA", {"CycleB", "CycleA"}, {"b", "a"}},
        {"CycleB", {"CycleA", "CycleB"}, {"a", "b"}},
        {"Self", {"Self"}, {"self"}},
        {"MissingMixin", {"MissingMixin"}, {"mm"}},
        {"Nowhere", {}, {}},
    };
    auto document = modelFromText(modelText(kChainModel));
    for (const Case& c : cases) {
        std::vector<ParamListElement*> chain;
        // Here the output vector is the second argument; in collectParamListParams below it is the
        // first.
        document->getModel().collectParamListChain(c.list, chain);
        EXPECT_EQ(idsOf(chain), c.chain) << c.list;
        std::vector<ParamElement*> params;
        document->getModel().collectParamListParams(params, c.list);
        // Within one list the parameters keep their document order, l0a before l0b.
        EXPECT_EQ(idsOf(params), c.params) << c.list;
    }
}

TEST(ModelChainTest, TemplatesBaseFirstAndARepeatEndsTheWalk) {
    struct Case {
        const char* name;
        std::vector<std::string> chain;
    };
    // From A the walk reaches B, whose base is A again, and ends there; the result is turned base
    // first, so B, A. A base that does not exist is skipped, which leaves E on its own, and an
    // unknown start gives an empty chain.
    const Case cases[] = {{"A", {"B", "A"}}, {"B", {"A", "B"}}, {"C", {"D", "C"}}, {"E", {"E"}}, {"Nowhere", {}}};
    auto document = modelFromText(modelText(kChainModel));
    for (const Case& c : cases) {
        std::vector<TemplateElement*> chain;
        document->getModel().collectTemplateChain(chain, c.name);
        EXPECT_EQ(idsOf(chain), c.chain) << c.name;
    }
}

TEST(ModelChainTest, ComponentParamsComeFromItsListOrItsTemplatesThenTheFirstInlineList) {
    auto document = modelFromText(modelText(R"(
<nembra:Parameters>
  <nembra:ParamList id="Own"><nembra:Param id="own"/></nembra:ParamList>
  <nembra:ParamList id="OfTemplate"><nembra:Param id="ofTemplate"/></nembra:ParamList>
</nembra:Parameters>
<nembra:Templates>
  <nembra:Template id="T" paramlist="OfTemplate"/>
  <nembra:Template id="Host">
    <nembra:Component id="withList" paramlist="Own" template="T">
      <nembra:ParamList><nembra:Param id="inline1"/></nembra:ParamList>
      <nembra:ParamList><nembra:Param id="ignored"/></nembra:ParamList>
    </nembra:Component>
    <nembra:Component id="byTemplate" template="T"/>
    <nembra:Component id="missingTemplate" template="Nowhere"><nembra:ParamList><nembra:Param id="only"/></nembra:ParamList></nembra:Component>
  </nembra:Template>
</nembra:Templates>)"));
    struct Case {
        const char* component;
        std::vector<std::string> params;
    };
    // "withList" names both a list and a template, and its own list takes the place of the
    // template's, so "ofTemplate" is missing. Of its two inline lists the first counts. An unknown
    // template adds nothing and leaves the inline list in force.
    const Case cases[] = {
        {"withList", {"own", "inline1"}}, {"byTemplate", {"ofTemplate"}}, {"missingTemplate", {"only"}}};
    TemplateElement* host = document->getModel().findTemplate("Host");
    for (const Case& c : cases) {
        auto* component = dynamic_cast<ComponentElement*>(host->findChild(c.component));
        ASSERT_NE(component, nullptr) << c.component;
        std::vector<ParamElement*> params;
        // Collects definitions from the model alone; no component is built for this.
        document->getModel().collectComponentParams(params, *component);
        EXPECT_EQ(idsOf(params), c.params) << c.component;
    }
}

TEST(ModelIncludeTest, MergesSectionsAndFallsBack) {
    auto document = adopt(new ComponentModelDocument);
    // Loaded from its file, so that the relative hrefs in it have a folder to start from.
    ASSERT_TRUE(document->load(modelLocation("includes.xml", IUrl::kFile)));
    ComponentModel& model = document->getModel();
    EXPECT_STREQ(model.getNamespace(), "Test:Includes");

    // The including file's definition comes first and wins.
    ComponentModelElement* definitions = model.getDefinitions();
    // Merging does not remove duplicates: both "Shared" ranges are in the section, the including
    // file's first.
    EXPECT_EQ(idsOf(std::vector<ComponentModelElement*>{definitions->getChild(0), definitions->getChild(1),
                                                       definitions->getChild(2)}),
              (std::vector<std::string>{"Shared", "Shared", "FirstOnly"}));
    // findChild returns the first match, so the order of the merge decides which definition
    // counts.
    auto* shared = dynamic_cast<RangeElement*>(definitions->findChild("Shared"));
    ASSERT_NE(shared, nullptr);
    // The max of 5 tells the including file's range from the included one of the same id.
    EXPECT_EQ(shared->getDescription().max, 5);
    EXPECT_NE(model.findTemplate("FromFirst"), nullptr);
    EXPECT_NE(model.getParameters()->findChild("FromFallback"), nullptr);
    // An included file's own includes are not read.
    EXPECT_EQ(model.findChildByTag(ModelTag::kInclude, false)->getParent(), &model);
}

TEST(ModelIncludeTest, HrefsLeavingTheModelsFolderAreRefused) {
    // The message repeats the href as written in the model, so reported equals href in these rows;
    // an empty href gives empty quotes.
    struct Case {
        const char* href;
        const char* reported;
    };
    // The model lies in "parts": "../outside.xml" exists but lies outside.
    const Case cases[] = {
        {"../outside.xml", "../outside.xml"},
        {"fallback.xml/../../outside.xml", "fallback.xml/../../outside.xml"},
        {"/etc/hostname", "/etc/hostname"},
        {"file:///etc/hostname", "file:///etc/hostname"},
        {"resource://other/model.xml", "resource://other/model.xml"},
        {"..\\outside.xml", "..\\outside.xml"},
        {"", ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The third argument puts the model into the folder "parts", so that "../outside.xml"
        // would lead to a file that exists. The refusal therefore cannot come from a missing file.
        auto document = modelFromText(modelText(std::string("<xi:include href=\"") + c.href + "\"/>"), false, "parts");
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find(std::string("Failed to include component model '") + c.reported + "'!"), std::string::npos)
            << c.href << ": " << output;
        // Looks into the tree as well as at the message, since a file could be reported and merged
        // all the same.
        EXPECT_EQ(document->getModel().getDefinitions()->findChild("Outside"), nullptr) << c.href;
    }

    // Inside the folder the same files are read.
    for (const char* href : {"fallback.xml", "./fallback.xml", "sub/../fallback.xml"}) {
        // An href with ".." in it is expected to fail even where it would end up in the folder
        // again, as "sub/../fallback.xml" does. The other two have to load.
        auto document = modelFromText(modelText(std::string("<xi:include href=\"") + href + "\"/>"),
                                      std::string(href).find("..") == std::string::npos, "parts");
        // Both sides are booleans: the list has to be there exactly when the href contains no
        // "..".
        EXPECT_EQ(document->getModel().getParameters()->findChild("FromFallback") != nullptr,
                  std::string(href).find("..") == std::string::npos)
            << href;
    }
}

TEST(ModelIncludeTest, TheFirstFailingIncludeIsReportedAndStopsTheRest) {
    ::testing::internal::CaptureStderr();
    auto document = modelFromText(modelText(R"(
<xi:include href="parts/fallback.xml"/>
<xi:include href="gone1.xml"><xi:fallback><xi:include href="gone2.xml"/></xi:fallback></xi:include>
<xi:include href="gone3.xml"/>
<xi:include href="parts/first.xml"/>)"),
                                  false);
    const std::string output = ::testing::internal::GetCapturedStderr();
    // The message names the include that stands in the model itself, not the one in its fallback.
    EXPECT_NE(output.find("gone1.xml'!"), std::string::npos) << output;
    // The fallback of gone1.xml was tried and failed as well, but that failure is not reported
    // separately.
    EXPECT_EQ(output.find("gone2.xml"), std::string::npos) << output;
    EXPECT_EQ(output.find("gone3.xml"), std::string::npos) << output;
    // The earlier include stays merged, the later one is not read.
    EXPECT_NE(document->getModel().getParameters()->findChild("FromFallback"), nullptr);
    EXPECT_EQ(document->getModel().findTemplate("FromFirst"), nullptr);
}

TEST(ModelLoadTest, MissingFileFailsAndLeavesTheTreeEmpty) {
    auto document = adopt(new ComponentModelDocument);
    EXPECT_FALSE(document->load(modelLocation("no-such-model.xml", IUrl::kFile)));
    // After this failure the model can still be asked, and it has no children. This differs from a
    // text that breaks off midway, where the elements already read remain.
    EXPECT_EQ(document->getModel().countChildren(), 0);
}

//------------------------------------------------------------------------------------------
// Writing the attributes back
//------------------------------------------------------------------------------------------

using Saved = std::vector<std::pair<std::string, std::string>>;

// Gives the attributes as pairs in the order in which the element writes them, so a comparison
// also notices a changed order or a repeated name.
Saved saved(const ComponentModelElement& element) {
    ModelAttributes attributes;
    EXPECT_TRUE(element.saveAttributes(attributes));
    Saved out;
    for (int32 i = 0; i < attributes.count(); i++)
        out.push_back(attributes.at(i));
    return out;
}

// Goes through the text once, character by character, so the ampersands it adds are not escaped
// again. An apostrophe needs nothing, because writeXml puts values in double quotes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The element and everything below it as XML, from what the elements write.
void writeXml(std::string& out, const ComponentModelElement& element, const char* name) {
    out += std::string("<") + name;
    for (const auto& [key, value] : saved(element))
        out += " " + key + "=\"" + escaped(value) + "\"";
    // Written as an opening and a closing tag even for an element without content, which reads
    // back the same as the short form.
    out += ">";
    // The content of a Data element is not among its attributes, so it would be lost if it were
    // not written here.
    if (auto* data = dynamic_cast<const DataElement*>(&element))
        out += escaped(data->getContent());
    for (int32 i = 0; i < element.countChildren(); i++) {
        const ComponentModelElement* child = element.getChild(i);
        // A generic element has an empty tag, which cannot be written. It gets a name the reader
        // does not know and so comes back as a generic element with an empty tag again.
        writeXml(out, *child, *child->getTag() ? child->getTag() : "nembra:Other");
    }
    out += std::string("</") + name + ">";
}

// A sample of the element kinds, shared by the two save tests. Names in it need not lead anywhere,
// as with the base template "B", because the tests look at attributes. Its include falls back to a
// file that exists, which lets it load without error.
const char* const kEveryElement = R"(
<nembra:ComponentModel xmlns:nembra="urn:nembra" xmlns:xi="urn:xi" id="root" namespace="ns" localization="loc">
<nembra:Definitions>
  <nembra:Range id="Volume" min="0" max="3.1622" def="1" units="gain.db.value" curve="fadercurve"/>
  <nembra:Range id="Fine" min="0.1234567" max="1e-9" mid="#1F" steps="2.9"/>
  <nembra:StringList id="Modes"><nembra:String id="s" text="a &amp; &quot;b&quot;"/></nembra:StringList>
  <nembra:Data id="d" type="application/json">{"a": 1}</nembra:Data>
</nembra:Definitions>
<nembra:Parameters>
  <nembra:ParamList id="Base" starttag="100">
    <nembra:Param id="volume" range="Volume" max="2" name="Volume" short="Vol" type="float"
                  flags="readonly storable bipolar" classname="VolumeParam"/>
    <nembra:Param id="count" type="int" min="0.5" max="10.7" mid="2.5" tag="-7"/>
    <nembra:Param id="plain"/>
  </nembra:ParamList>
  <nembra:ParamList id="Channel" inherit="Base" mixin="Base"/>
</nembra:Parameters>
<nembra:Templates>
  <nembra:Template id="T" inherit="B" paramlist="Channel" classname="C" classfallback="F" classdata="d"
                   flags="mutable public private-params" storagetag="5">
    <nembra:foreach id="$i" min="1" max="#1F">
      <nembra:Component id="ch$i" template="T" name="Ch $i" group="g" flags="mutable" storagetag="0">
        <nembra:ParamList><nembra:Param id="inline"/></nembra:ParamList>
      </nembra:Component>
    </nembra:foreach>
    <nembra:foreachparam id="$p" component="ch1" name="$n" flags="user1 user2"/>
    <nembra:Unknown id="u"/>
  </nembra:Template>
</nembra:Templates>
<xi:include href="missing.xml"><xi:fallback><xi:include href="parts/fallback.xml"/></xi:fallback></xi:include>
</nembra:ComponentModel>)";

template <class T>
T* element(ComponentModelElement* parent, const char* id) {
    // Accepts a null parent. A missing element is recorded as a failure, and null is still
    // returned, so the caller has to check before using it.
    auto* found = dynamic_cast<T*>(parent ? parent->findChild(id) : nullptr);
    EXPECT_NE(found, nullptr) << id;
    return found;
}

TEST(ModelSaveTest, WritesWhatWasReadUnderTheSameNames) {
    auto document = adopt(new ComponentModelDocument);
    // The length leaves out the terminating zero, which is not part of the XML.
    MemoryStream stream(kEveryElement, int32(std::strlen(kEveryElement)));
    ASSERT_TRUE(document->load(stream, modelLocation()));  // the fallback exists
    ComponentModel& model = document->getModel();
    ComponentModelElement* definitions = model.getDefinitions();
    ComponentModelElement* base = model.getParameters()->findChild("Base");
    TemplateElement* tmpl = model.findTemplate("T");
    ASSERT_TRUE(definitions && base && tmpl);
    // The first child of template T is the foreach; its component and that component's inline list
    // are reached through it below.
    ComponentModelElement* loop = tmpl->getChild(0);

    struct Case {
        const char* name;
        const ComponentModelElement* element;
        Saved expected;
    };
    // Attributes come in the writer's order, and flag words too: "readonly storable bipolar" turns
    // into "bipolar storable readonly". Values appear as they were read, so "#1F" is 31.000000,
    // the steps 2.9 are 2 and the int param's min of 0.5 is 0. An absent min is left out, while
    // type "toggle" and starttag 0 are written even when the source has neither.
    const Case cases[] = {
        {"root", &model, {{"id", "root"}, {"namespace", "ns"}, {"localization", "loc"}}},
        {"range",
         element<RangeElement>(definitions, "Volume"),
         {{"id", "Volume"},
          {"min", "0.000000"},
          {"max", "3.162200"},
          {"def", "1.000000"},
          {"units", "gain.db.value"},
          {"curve", "fadercurve"}}},
        // Six decimals would lose these values: the shortest exact form instead.
        {"range with fine numbers",
         element<RangeElement>(definitions, "Fine"),
         {{"id", "Fine"}, {"min", "0.1234567"}, {"max", "1e-09"}, {"mid", "31.000000"}, {"steps", "2"}}},
        {"string", element<ComponentModelElement>(definitions, "Modes")->getChild(0),
         {{"id", "s"}, {"text", "a & \"b\""}}},
        {"data", element<DataElement>(definitions, "d"), {{"id", "d"}, {"type", "application/json"}}},
        {"param",
         element<ParamElement>(base, "volume"),
         {{"id", "volume"},
          {"max", "2.000000"},
          {"name", "Volume"},
          {"short", "Vol"},
          {"type", "float"},
          {"flags", "bipolar storable readonly"},
          {"range", "Volume"},
          {"classname", "VolumeParam"}}},
        {"int param with a tag",
         element<ParamElement>(base, "count"),
         {{"id", "count"}, {"min", "0.000000"}, {"max", "10.000000"}, {"mid", "2.500000"}, {"type", "int"}, {"tag", "-7"}}},
        {"plain param", element<ParamElement>(base, "plain"), {{"id", "plain"}, {"type", "toggle"}}},
        {"param list", base, {{"id", "Base"}, {"starttag", "100"}}},
        {"param list that extends",
         model.getParameters()->findChild("Channel"),
         {{"id", "Channel"}, {"inherit", "Base"}, {"mixin", "Base"}, {"starttag", "0"}}},
        {"template",
         tmpl,
         {{"id", "T"},
          {"inherit", "B"},
          {"paramlist", "Channel"},
          {"classname", "C"},
          {"classfallback", "F"},
          {"classdata", "d"},
          {"flags", "public mutable private-params"},
          {"storagetag", "5"}}},
        {"foreach", loop, {{"id", "$i"}, {"min", "1"}, {"max", "31"}}},
        {"component (storagetag 0 left out)",
         loop->getChild(0),
         {{"id", "ch$i"}, {"flags", "mutable"}, {"template", "T"}, {"name", "Ch $i"}, {"group", "g"}}},
        {"inline param list", loop->getChild(0)->getChild(0), {{"starttag", "0"}}},
        {"foreachparam", tmpl->getChild(1), {{"id", "$p"}, {"component", "ch1"}, {"name", "$n"}, {"flags", "user1 user2"}}},
        {"generic", tmpl->getChild(2), {{"id", "u"}}},
        {"include", model.findChildByTag(ModelTag::kInclude, false), {{"href", "missing.xml"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is filled by lookups that may give null, so each element is checked before its
        // attributes are read.
        ASSERT_NE(c.element, nullptr);
        EXPECT_EQ(saved(*c.element), c.expected);
    }
}

// Reading what the elements wrote gives the same tree: the same attributes, ranges and tags.
TEST(ModelSaveTest, WhatIsWrittenReadsBackTheSame) {
    auto first = adopt(new ComponentModelDocument);
    MemoryStream stream(kEveryElement, int32(std::strlen(kEveryElement)));
    ASSERT_TRUE(first->load(stream, modelLocation()));
    std::string text;
    // The xmlns attributes of the document element are not among those it saves, so the written
    // text has none.
    writeXml(text, first->getModel(), ModelTag::kModel);
    // Read where the include cannot be found, so that nothing is merged a second time.
    auto second = modelFromText(text, false, "parts");
    // The second load reports failure because of its include, but the elements read up to then
    // stay in the tree. The comparison rests on that.
    ASSERT_EQ(second->getModel().countChildren(), first->getModel().countChildren());

    // Pairs of elements still to be compared. They stand at the same place in both trees, starting
    // with the two models.
    std::vector<std::pair<ComponentModelElement*, ComponentModelElement*>> pending{
        {&first->getModel(), &second->getModel()}};
    int32 compared = 0;
    while (!pending.empty()) {
        // Takes a copy of the pair, so a and b stay valid when the entry is removed on the next
        // line.
        auto [a, b] = pending.back();
        pending.pop_back();
        SCOPED_TRACE(a->getID());
        EXPECT_STREQ(a->getTag(), b->getTag());
        EXPECT_EQ(saved(*a), saved(*b));
        // The range is compared as it takes effect, with the named range looked up. This also
        // shows whether the references still lead to the same definitions, which equal attributes
        // alone would not.
        if (auto* param = dynamic_cast<ParamElement*>(a)) {
            auto* other = dynamic_cast<ParamElement*>(b);
            ASSERT_NE(other, nullptr);
            RangeDescription ra, rb;
            param->getRange(ra);
            other->getRange(rb);
            // The numbers have to be equal to the last bit. That works because a value that six
            // decimals would change, such as 0.1234567, is written in its shortest exact form.
            EXPECT_EQ(ra.min, rb.min);
            EXPECT_EQ(ra.max, rb.max);
            EXPECT_EQ(ra.mid, rb.mid);
            EXPECT_EQ(ra.def, rb.def);
            EXPECT_EQ(ra.steps, rb.steps);
            EXPECT_STREQ(ra.units.text(), rb.units.text());
            EXPECT_STREQ(ra.curve.text(), rb.curve.text());
            // For a param without its own tag this number depends on its position, so it also
            // checks the start tag and the order of the list.
            EXPECT_EQ(param->getTag(), other->getTag());
            EXPECT_EQ(param->getFlags(), other->getFlags());
        }
        if (auto* data = dynamic_cast<DataElement*>(a)) {
            EXPECT_EQ(data->getContent(), dynamic_cast<DataElement*>(b)->getContent());
        }
        // Has to be fatal, since the loop below uses the same index for both elements.
        ASSERT_EQ(a->countChildren(), b->countChildren());
        for (int32 i = 0; i < a->countChildren(); i++)
            pending.emplace_back(a->getChild(i), b->getChild(i));
        compared++;
    }
    // Guards against passing with next to nothing compared, as would happen if both trees came out
    // almost empty.
    EXPECT_GT(compared, 20);
}

}  // namespace
