// The component builders on small fixture models, with the server and the remote component
// classes.
#include "model_fixtures.h"

#include "quorix/client/clientroot.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/formatter.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"
#include "quorix/protocol/packets.h"
#include "quorix/server/servercomponent.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::modelFromText;
using Quorix::Test::modelLocation;
using Quorix::Test::modelText;

namespace Quorix::Test {

// A component made by class name that keeps the class data it is given.
class TestDataComponent : public UniversalComponent {
public:
    DECLARE_CLASS(TestDataComponent, UniversalComponent)
    TestDataComponent() = default;
    TestDataComponent(const TestDataComponent&) = default;

    // Records the call and the "columns" attribute, so a test can tell whether class data arrived
    // and what it held. The lookup runs on a temporary copy of data, and a missing attribute gives
    // -1.
    void applyData(const Attributes& data) override {
        applied++;
        columns = Attributes(data).getAttribute(value, "columns") ? value.asInt() : -1;
    }

    // Needed beside columns, because -1 there can mean either that no data came or that the data
    // had no "columns". A count, not a flag, so that data applied twice shows up as well.
    int32 applied = 0;
    int64 columns = -1;
    // Receives the attribute inside applyData; the number read from it is kept in columns.
    Variant value;
};

DEFINE_CLASS(TestDataComponent, UniversalComponent)

}  // namespace Quorix::Test

namespace {

using Quorix::Test::TestDataComponent;

// The names come in child index order, so comparing the whole vector checks order and count, not
// just presence. An empty component gives an empty vector.
std::vector<std::string> childNames(Component& component) {
    std::vector<std::string> names;
    for (int32 i = 0; i < component.countChildren(); i++)
        names.push_back(toUTF8(component.getChildAt(i)->getName()));
    return names;
}

// Lists the component's own parameters in index order; those of its children are not included.
std::vector<std::string> paramNames(Component& component) {
    std::vector<std::string> names;
    for (int32 i = 0; i < component.getParameters().countParameters(); i++)
        names.push_back(component.getParameters().getParameterAt(i)->getName().text());
    return names;
}

// The path may go through several levels, with a slash between the names, as in "mixer/ch2". The
// result is null when what is found is no Component, so a test that is not sure of the path checks
// it before use.
Component* child(Component& parent, const char* path) {
    return dynamic_cast<Component*>(parent.lookupChild(String::fromASCII(path)));
}

// Runs each test once per component class. The metaclass given as the parameter makes the root and
// is also passed to the builder as the default class for the components below it.
class ComponentBuilderTest : public ::testing::TestWithParam<MetaClass*> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a model
        // that did not load.
        ASSERT_TRUE(document->load(modelLocation("builder.xml", IUrl::kFile)));
        // No other name is registered here. Components of the model that name another class show
        // what the builder does with a name that the factory cannot make.
        factory->registerClass("TestDataComponent",
                               [](const CString&, Component*, int32) -> Object* { return new TestDataComponent; });
        // The builder gets plain pointers to the document and the factory, which the fixture goes
        // on owning.
        builder = adopt(new UniversalComponentBuilder(document.get()));
        builder->setClassFactory(factory.get());
        // The cast is unchecked and relies on the suite being instantiated with component classes
        // alone.
        root = adopt(static_cast<Component*>(GetParam()->createObject()));
    }

    // Builds the template into root; the warnings it printed.
    std::string build(const char* templateName, bool expected = true) {
        ::testing::internal::CaptureStderr();
        // A non-fatal check, so that the captured output is fetched in either case. GoogleTest
        // allows one stderr capture at a time, and one left open would abort the next.
        EXPECT_EQ(builder->buildFromTemplate(*root, templateName, GetParam()), expected) << templateName;
        return ::testing::internal::GetCapturedStderr();
    }

    // Members are destroyed in reverse order: root and builder go first, then the factory and the
    // document that the builder points to. Keep builder declared after these two.
    AutoPtr<ComponentModelDocument> document = adopt(new ComponentModelDocument);
    AutoPtr<ComponentClassFactory> factory = adopt(new ComponentClassFactory);
    AutoPtr<UniversalComponentBuilder> builder;
    AutoPtr<Component> root;
};

TEST_P(ComponentBuilderTest, BuildsInheritedTemplatesNestedComponentsAndLoops) {
    // A missing template named inside the model, spelt here with a capital "Template", is a
    // warning and the build still returns true. A missing top template has a small "template" in
    // its message and makes the build fail; see MissingTemplateBuildsNothing.
    const std::string warnings = build("Studio");
    EXPECT_NE(warnings.find("Nembra Component Template not found: Nowhere"), std::string::npos) << warnings;

    EXPECT_EQ(paramNames(*root), (std::vector<std::string>{"power"}));
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"transport", "mixer", "a.b", "custom", "unknownClass",
                                                           "otherMime", "lost", "throughOther", "edit_level",
                                                           "edit_port"}));
    EXPECT_EQ(childNames(*child(*root, "mixer")), (std::vector<std::string>{"ch1", "ch2", "ch3"}));
    // The slash is in the title alone. Names are steps of a lookup path, where a slash separates
    // levels, so this child is found under "a.b".
    EXPECT_EQ(toUTF8(child(*root, "a.b")->getTitle()), "in/out");
    // The loop value is put into the title as well as into the name: the pass that makes "ch2"
    // also gives "Channel 2".
    EXPECT_EQ(toUTF8(child(*root, "mixer/ch2")->getTitle()), "Channel 2");
    EXPECT_EQ(toUTF8(child(*root, "edit_port")->getTitle()), "Edit Port");

    // Each channel: its template's children, then its own.
    Component* channel = child(*root, "mixer/ch3");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(childNames(*channel), (std::vector<std::string>{"slots"}));
    EXPECT_EQ(childNames(*child(*channel, "slots")), (std::vector<std::string>{"slot1", "slot2"}));
    EXPECT_EQ(toUTF8(child(*channel, "slots/slot2")->getTitle()), "Slot 2");
    EXPECT_EQ(paramNames(*channel),
              (std::vector<std::string>{"power", "volume", "mode", "notAList", "offset", "label", "colour"}));
    // "level" occurs in slots and again in its child slot1. Each component has its own parameter
    // list, so the two do not collide.
    EXPECT_EQ(paramNames(*child(*channel, "slots")), (std::vector<std::string>{"level", "gain"}));
    EXPECT_EQ(paramNames(*child(*channel, "slots/slot1")), (std::vector<std::string>{"level", "bypass", "port"}));

    // A component of an unknown template keeps its own parameters and children.
    EXPECT_EQ(paramNames(*child(*root, "lost")), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(childNames(*child(*root, "lost")), (std::vector<std::string>{"keptChild"}));

    // Storage tag, group and the mutable flag are read through UniversalComponent, so both tested
    // classes have to derive from it.
    auto* universal = dynamic_cast<UniversalComponent*>(channel);
    ASSERT_NE(universal, nullptr);
    EXPECT_TRUE(universal->isMutable());
    EXPECT_EQ(universal->getStorageTag(), 7);
    EXPECT_EQ(toUTF8(dynamic_cast<UniversalComponent*>(child(*root, "transport"))->getGroup()), "main");
    EXPECT_FALSE(dynamic_cast<UniversalComponent*>(child(*root, "transport"))->isMutable());
}

TEST_P(ComponentBuilderTest, ParametersFollowTheirDefinitions) {
    build("Studio");
    Component* channel = child(*root, "mixer/ch1");
    ASSERT_NE(channel, nullptr);
    // The two masks go to isFlag whole. A row with flagsClear 0 still calls isFlag(0) and expects
    // false, which a test for any common bit gives and a test for all bits of the mask would not.
    struct Case {
        const char* name;
        const char* className;
        double min, max, def;
        uint32 flagsSet;
        uint32 flagsClear;
        int32 tag;
        bool formatter;
        bool curve;
    };
    using namespace ParamFlags;
    // The rows follow the order of the channel's parameters. In "notAList" the max of -1 lies
    // below the min of 0, so the range holds no value at all, while "mode" runs from 0 to 2 with 1
    // as its default.
    const Case cases[] = {
        {"power", "Parameter", 0, 1, 0, kPublic, kStorable | kLinkable | kMutable | kReadOnly, 0, false, false},
        {"volume", "FloatParam", 0, 3.1622, 1, kPublic | kStorable, kReadOnly, 10, true, true},
        {"mode", "ListParam", 0, 2, 1, kPublic, kReadOnly, 11, false, false},
        {"notAList", "ListParam", 0, -1, 0, kPublic, 0, 12, false, false},
        {"offset", "IntParam", -2, 8, -2, kPublic, 0, 13, false, false},
        {"label", "StringParam", 0, 0, 0, kReadOnly, kPublic, 14, false, false},
        {"colour", "ColorParam", 0, 0, 0, kPublic | kLinkable | kMutable, kStorable, 15, false, false},
    };
    for (const Case& c : cases) {
        IParameter* parameter = channel->getParameters().findParameter(c.name);
        ASSERT_NE(parameter, nullptr) << c.name;
        // The class name belongs to the object behind the interface, so the pointer is taken back
        // to Object first.
        auto* object = nativeCast<Object>(parameter);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_STREQ(object->getClass()->getName(), c.className) << c.name;
        // Strings and colours are not compared as numbers; the zeros in their min, max and def
        // columns are fillers that no check reads.
        if (std::string(c.className) != "StringParam" && std::string(c.className) != "ColorParam") {
            Variant min, max, def;
            parameter->getMin(min);
            parameter->getMax(max);
            parameter->getDefault(def);
            EXPECT_DOUBLE_EQ(min.asDouble(), c.min) << c.name;
            EXPECT_DOUBLE_EQ(max.asDouble(), c.max) << c.name;
            EXPECT_DOUBLE_EQ(def.asDouble(), c.def) << c.name;
        }
        EXPECT_TRUE(parameter->isFlag(c.flagsSet)) << c.name;
        EXPECT_FALSE(parameter->isFlag(c.flagsClear)) << c.name;
        EXPECT_EQ(parameter->getTag(), c.tag) << c.name;
        EXPECT_EQ(parameter->getFormatter() != nullptr, c.formatter) << c.name;
        EXPECT_EQ(parameter->getCurve() != nullptr, c.curve) << c.name;
    }
    EXPECT_EQ(toUTF8(dynamic_cast<UniversalComponent*>(channel)->getParamTitle("volume")), "Volume");
}

// ch1 and ch2 come from the same loop body and so from one parameter definition. Whatever is
// changed on the one must not reach the other through data they share.
TEST_P(ComponentBuilderTest, ParametersOfOneDefinitionStayApart) {
    build("Studio");
    auto* first = dynamic_cast<UniversalComponent*>(child(*root, "mixer/ch1"));
    auto* second = dynamic_cast<UniversalComponent*>(child(*root, "mixer/ch2"));
    ASSERT_TRUE(first && second);
    IParameter* changed = first->findParameter("volume");
    IParameter* kept = second->findParameter("volume");
    ASSERT_TRUE(changed && kept);
    // The text of this value is taken before the other parameter changes. A range or formatter
    // shared between the two could alter it, and the comparison further down would show that.
    kept->setValue(Variant(2.0), false);
    String keptText;
    kept->toString(keptText);

    // A host gives one of them a new range (units and curve as before), and it is renamed.
    RangePacket packet;
    // The packet repeats the curve and formatter names of the untouched parameter, so that the
    // numbers of the range are what changes.
    buildRangePacket(packet, "", 0, 0.f, 0.f, 1.f, 0.f, 0.5f, kept->getCurve()->getName(),
                     kept->getFormatter()->getFactoryName());
    ClientRootComponent::applyRangePacket(changed, packet);
    changed->setName("loudness");
    // Appends to a copy of the name. If the copy shared its buffer with the parameter, the name
    // checked below would read "volumeChanged" and not "volume".
    MutableCString appended = kept->getName();
    appended.append("Changed");

    String afterText;
    kept->toString(afterText);
    EXPECT_EQ(toUTF8(afterText), toUTF8(keptText));
    Variant max;
    kept->getMax(max);
    EXPECT_DOUBLE_EQ(max.asDouble(), 3.1622);
    EXPECT_STREQ(kept->getName().text(), "volume");
    EXPECT_STREQ(changed->getName().text(), "loudness");
    EXPECT_EQ(second->findParameter("volume"), kept);
    EXPECT_EQ(toUTF8(second->getParamTitle("volume")), "Volume");
    // The next build names its parameters as the model does.
    auto again = adopt(static_cast<Component*>(GetParam()->createObject()));
    ::testing::internal::CaptureStderr();
    // The same builder fills a second root. Had the rename reached anything the builder keeps
    // between builds, "loudness" would appear here in place of "volume".
    ASSERT_TRUE(builder->buildFromTemplate(*again, "Studio", GetParam()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(paramNames(*child(*again, "mixer/ch1")),
              (std::vector<std::string>{"power", "volume", "mode", "notAList", "offset", "label", "colour"}));
}

TEST_P(ComponentBuilderTest, ClassesByNameAndTheirClassData) {
    build("Studio");
    auto* custom = dynamic_cast<TestDataComponent*>(child(*root, "custom"));
    ASSERT_NE(custom, nullptr);
    // Exactly one call, carrying the value 4 from the model. For otherMime below, the factory
    // makes the class too, but applyData is not called, so its count stays 0.
    EXPECT_EQ(custom->applied, 1);
    EXPECT_EQ(custom->columns, 4);
    auto* otherMime = dynamic_cast<TestDataComponent*>(child(*root, "otherMime"));
    ASSERT_NE(otherMime, nullptr);
    EXPECT_EQ(otherMime->applied, 0);
    // Unknown class names and plain components are of the default class.
    for (const char* path : {"unknownClass", "transport", "mixer/ch1/slots/slot1"}) {
        Component* made = child(*root, path);
        ASSERT_NE(made, nullptr) << path;
        // Compares metaclass pointers, so a class derived from the default one would fail here
        // too.
        EXPECT_EQ(made->getClass(), GetParam()) << path;
    }

    // Without the factory every component is of the default class and gets no class data.
    builder->setUseClassFactory(false);
    // A new root, since the first already holds the children of the first build. The pointers
    // custom and otherMime belong to the old tree and are not to be used from here on.
    root = adopt(static_cast<Component*>(GetParam()->createObject()));
    build("Studio");
    EXPECT_EQ(child(*root, "custom")->getClass(), GetParam());
}

TEST_P(ComponentBuilderTest, ClassDataThatIsNoJsonIsReported) {
    const std::string warnings = build("Broken");
    // The empty quotes in the message are the text that was parsed. The failure costs the
    // component its data, not its existence: the build returns true and "bad" is there.
    EXPECT_NE(warnings.find("Failed to parse JSON data \"\" from Nembra XML!"), std::string::npos) << warnings;
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"bad"}));
}

TEST_P(ComponentBuilderTest, MissingTemplateBuildsNothing) {
    // Passes false because a missing top template fails the build itself. The checks below make
    // sure that the root was left untouched.
    const std::string warnings = build("Nowhere", false);
    EXPECT_NE(warnings.find("Nembra Component template not found: Nowhere"), std::string::npos) << warnings;
    EXPECT_EQ(root->countChildren(), 0);
    EXPECT_EQ(root->getParameters().countParameters(), 0);
}

TEST_P(ComponentBuilderTest, TemplateInsideItselfEnds) {
    build("Recursive");
    // The component "again" is made once but is not filled from the template a second time, so it
    // has no children. The build counts as successful, build() expecting true by default.
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"again"}));
    EXPECT_EQ(child(*root, "again")->countChildren(), 0);
}

// The last argument names the runs after their class. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothEnds, ComponentBuilderTest,
                         ::testing::Values(&ServerComponent::metaClass, &RemoteComponent::metaClass),
                         [](const auto& info) { return std::string(info.param->getName()); });

TEST(ComponentBuilderLoopTest, NestedLoopsWithOnePatternSubstituteInnermostFirst) {
    // The inner loop runs from #A, hexadecimal for 10, to 11. Its "$i" hides the outer one, so
    // both "slot$i" and the title "ch$i" take the inner value.
    auto document = modelFromText(modelText(R"(
<nembra:Templates><nembra:Template id="T">
  <nembra:foreach id="$i" min="1" max="2">
    <nembra:Component id="ch$i">
      <nembra:foreach id="$i" min="#A" max="11"><nembra:Component id="slot$i" name="ch$i"/></nembra:foreach>
    </nembra:Component>
  </nembra:foreach>
  <nembra:foreach id="$n" min="-1" max="0"><nembra:Component id="n$n"/></nembra:foreach>
</nembra:Template></nembra:Templates>)"));
    UniversalComponentBuilder builder(document.get());
    auto root = adopt(new ServerComponent);
    ASSERT_TRUE(builder.buildFromTemplate(*root, "T", &ServerComponent::metaClass));
    // Both bounds are included and may be negative: -1 to 0 makes two components, and the minus
    // sign goes into the name "n-1".
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"ch1", "ch2", "n-1", "n0"}));
    EXPECT_EQ(childNames(*child(*root, "ch2")), (std::vector<std::string>{"slot10", "slot11"}));
    // The inner value wins in the nested title as well.
    EXPECT_EQ(toUTF8(child(*root, "ch2/slot11")->getTitle()), "ch11");
}

// Integer bounds beyond the 32-bit range saturate; a bound that is no number reads as 0.
TEST(ComponentBuilderRangeTest, IntegerBoundsSaturate) {
    // The bounds are kept as text because they are pasted into the XML. The last row lies one step
    // outside the 32-bit range at either end and has to come back as the nearest limit.
    struct Case {
        const char* min;
        const char* max;
        int64 expectedMin;
        int64 expectedMax;
    } const cases[] = {
        {"nan", "5", 0, 5},
        {"-3", "nan", -3, 0},
        {"-1e300", "1e300", INT32_MIN, INT32_MAX},
        {"-inf", "inf", INT32_MIN, INT32_MAX},
        {"-2147483649", "2147483648", INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " .. " + c.max);
        auto document = modelFromText(modelText(std::string(R"(
<nembra:Parameters><nembra:ParamList id="L"><nembra:Param id="n" type="int" min=")") +
                                                c.min + "\" max=\"" + c.max +
                                                R"("/></nembra:ParamList></nembra:Parameters>
<nembra:Templates><nembra:Template id="T" paramlist="L"/></nembra:Templates>)"));
        UniversalComponentBuilder builder(document.get());
        auto root = adopt(new ServerComponent);
        ASSERT_TRUE(builder.buildFromTemplate(*root, "T", &ServerComponent::metaClass));
        // The template itself names the list L, so the parameter lands on the root and not on a
        // child.
        IParameter* parameter = root->getParameters().findParameter("n");
        ASSERT_NE(parameter, nullptr);
        Variant min, max;
        parameter->getMin(min);
        parameter->getMax(max);
        // Read as 64-bit numbers, so that a bound that was not limited, such as 2147483648, would
        // be seen as it is and not cut to 32 bits.
        EXPECT_EQ(min.asLargeInt(), c.expectedMin);
        EXPECT_EQ(max.asLargeInt(), c.expectedMax);
    }
}

TEST(ComponentBuilderDocumentTest, EachBuildSeesTheDocumentAsItIsThen) {
    // A list and a template that a first build misses, added to the document before a second.
    auto document = modelFromText(modelText(R"(
<nembra:Templates><nembra:Template id="T">
  <nembra:foreach id="$i" min="1" max="2">
    <nembra:Component id="ch$i" paramlist="Later" template="LaterTemplate"/>
  </nembra:foreach>
</nembra:Template></nembra:Templates>)"));
    // One builder serves both builds. If it remembered from the first that "Later" and
    // "LaterTemplate" were missing, the second build would still leave them out.
    UniversalComponentBuilder builder(document.get());
    auto first = adopt(new ServerComponent);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(builder.buildFromTemplate(*first, "T", &ServerComponent::metaClass));
    ::testing::internal::GetCapturedStderr();
    // The missing list and template leave the component in place, but empty.
    EXPECT_EQ(paramNames(*child(*first, "ch2")), std::vector<std::string>{});
    EXPECT_EQ(child(*first, "ch2")->countChildren(), 0);

    // An element of the tag with the attributes, appended to parent.
    auto append = [](ComponentModelElement& parent, const char* tag,
                     std::vector<std::pair<std::string, std::string>> attributes) -> ComponentModelElement& {
        ModelAttributes read;
        for (auto& [name, value] : attributes)
            read.add(name, value);
        auto element = createComponentModelElement(tag);
        element->loadAttributes(read);
        // The parent takes over the element, and the returned reference lets one call be nested in
        // another.
        return *parent.addChild(std::move(element));
    };
    ComponentModel& model = document->getModel();
    // The inner call makes the list and the outer one puts the parameter into it. The builder is
    // not told of the change.
    append(append(*model.getParameters(), ModelTag::kParamList, {{"id", "Later"}}), ModelTag::kParam,
           {{"id", "gain"}, {"name", "Gain"}});
    append(append(*model.getTemplates(), ModelTag::kTemplate, {{"id", "LaterTemplate"}}), ModelTag::kComponent,
           {{"id", "inner"}});
    auto second = adopt(new ServerComponent);
    ASSERT_TRUE(builder.buildFromTemplate(*second, "T", &ServerComponent::metaClass));
    for (const char* path : {"ch1", "ch2"}) {
        EXPECT_EQ(paramNames(*child(*second, path)), std::vector<std::string>{"gain"}) << path;
        EXPECT_EQ(childNames(*child(*second, path)), std::vector<std::string>{"inner"}) << path;
        EXPECT_EQ(toUTF8(dynamic_cast<UniversalComponent*>(child(*second, path))->getParamTitle("gain")),
                  "Gain");
    }
}

// A later registration under a taken name does not replace the first, so the object made for "A"
// is a ServerComponent.
TEST(ComponentClassFactoryTest, FirstRegistrationOfANameWins) {
    auto factory = adopt(new ComponentClassFactory);
    factory->registerClass("A", [](const CString&, Component*, int32) -> Object* { return new ServerComponent; });
    factory->registerClass("A", [](const CString&, Component*, int32) -> Object* { return new RemoteComponent; });
    auto made = adopt(factory->createObject("A", nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClass(), &ServerComponent::metaClass);
    EXPECT_EQ(factory->createObject("", nullptr), nullptr);
    // Names are matched with their case: "a" finds nothing although "A" is registered, and the
    // answer is null, as for an empty name.
    EXPECT_EQ(factory->createObject("a", nullptr), nullptr);
}

}  // namespace
