// The parameter container: adding, finding by name, list reference and tag, copies, and
// saving and loading the storable values.
#include "quorix/params/paramcontainer.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"

#include "test_parameter.h"

#include <gtest/gtest.h>

using namespace Quorix;
using Quorix::Test::TestParameter;

namespace param_container_test {

// Fills parameter containers and checks how entries are looked up, who owns them and which values
// are written to and read from attribute lists. Parameters come from new with one reference, which
// add and addToList take over, so a test that wants to keep a parameter retains it first. Own
// parameters and named lists are separate: a plain name or an index reaches only the former,
// "@list[index]" the latter, and a tag searches both. Saved values are keyed by parameter name,
// adjusted to what the kind of list allows.
IParameter* make(const char* name, Variant value = Variant(int64(0)), uint32 flags = 0) {
    return (new TestParameter(name, value, flags))->asParameter();
}

TEST(ParamContainer, FindsParametersByNameListReferenceAndTag) {
    ParamContainer container;
    IParameter* first = container.add(make("gain"), 1);
    // A repeated name is accepted, but lookup by name gives the first one; this one is still
    // reached by its tag or index.
    IParameter* second = container.add(make("gain"), 2);
    IParameter* pan = container.add(make("pan"), 3);
    IParameter* step0 = container.addToList("steps", make("s0"), 10);
    container.addToList("steps", make("s1"), 11);
    // Shares tag 3 with "pan" on purpose, to fix which of the two a search by tag returns.
    IParameter* step2 = container.addToList("steps", make("s2"), 3);
    // Null is refused and adds no entry, so the count below is 3: the two called "gain" and "pan",
    // without those in the list.
    EXPECT_EQ(container.add(nullptr, 4), nullptr);

    EXPECT_EQ(container.countParameters(), 3);
    EXPECT_EQ(container.getParameterAt(2), pan);
    EXPECT_EQ(container.getParameterAt(3), nullptr);
    EXPECT_EQ(container.getParameterAt(-1), nullptr);
    // An index that is not a number reads as 0, so "@steps[x]" gives the first entry, whereas an
    // index out of range, a missing index or brackets in the wrong order find nothing.
    struct {
        const char* name;
        IParameter* expected;
    } cases[] = {
        {"gain", first},      {"pan", pan},           {"Pan", nullptr},       {"s0", nullptr},
        {"@steps[2]", step2}, {"@steps[0]", step0},   {"@steps[9]", nullptr}, {"@steps[-1]", nullptr},
        {"@steps[x]", step0}, {"@other[0]", nullptr}, {"@steps", nullptr},    {"@steps]0[", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(container.findParameter(c.name), c.expected) << c.name;
    EXPECT_EQ(container.getParameterByTag(2), second);
    EXPECT_EQ(container.getParameterByTag(3), pan);  // the own one before the list's
    EXPECT_EQ(container.getParameterByTag(11), container.findParameter("@steps[1]"));
    EXPECT_EQ(container.getParameterByTag(99), nullptr);
    EXPECT_EQ(container.getObject("gain", IParameter::iid), nullptr);
}

TEST(ParamContainer, CopiesHoldReferencesOfTheirOwn) {
    auto* parameter = new TestParameter("p", Variant(int64(1)));
    // An arbitrary non-null address that the test only compares; it must not be called through.
    IParamObserver* controller = reinterpret_cast<IParamObserver*>(0x10);
    {
        ParamContainer container;
        container.setController(controller);
        // add takes over one reference, so this one is for the container and the test keeps the
        // original.
        parameter->retain();
        container.add(parameter, 5);
        EXPECT_EQ(parameter->controller, controller);
        EXPECT_EQ(parameter->tag, 5);
        parameter->retain();
        container.addToList("list", parameter, 6);
        EXPECT_EQ(parameter->getRetainCount(), 3u);
        {
            ParamContainer copy(container);
            // The copy retains the parameter once for each place it appears, as an own entry and
            // in the list: 3 + 2 = 5.
            EXPECT_EQ(parameter->getRetainCount(), 5u);
            EXPECT_EQ(copy.findParameter("@list[0]"), parameter);
            EXPECT_EQ(copy.getController(), controller);
        }
        EXPECT_EQ(parameter->getRetainCount(), 3u);
    }
    EXPECT_EQ(parameter->getRetainCount(), 1u);
    parameter->release();
}

TEST(ParamContainer, SavesAndLoadsStorableValues) {
    ParamContainer container;
    auto* volume = new TestParameter("focus.volume", Variant(0.5), ParamFlags::kStorable);
    auto* label = new TestParameter("label", Variant("text"), ParamFlags::kStorable);
    auto* transient = new TestParameter("transient", Variant(int64(1)));
    container.add(volume, 0);
    container.add(label, 1);
    container.add(transient, 2);

    Attributes plain;
    Storage plainStorage(&plain);
    ASSERT_TRUE(container.save(plainStorage));
    EXPECT_EQ(plain.countAttributes(), 2);
    EXPECT_EQ(plain.getFloat("focus_volume"), 0.5);  // a plain list makes names valid
    EXPECT_FALSE(plain.containsAttribute("transient"));

    PersistentAttributes persistent;
    // This kind of list keeps the name as it is, dot included. It also holds the 0.5 from before
    // the changes below.
    container.storeParameters(persistent);
    EXPECT_TRUE(persistent.containsAttribute("focus.volume"));

    plain.setFloat("focus_volume", 0.75);
    // Planted under the name of a parameter that is not storable, to show that loading skips it
    // even when an entry exists.
    plain.setInt("transient", 9);
    ASSERT_TRUE(container.load(plainStorage));
    EXPECT_EQ(volume->value.floatValue(), 0.75);
    EXPECT_EQ(transient->value.intValue(), 1);  // not storable: untouched
    // Brings back the 0.5 stored earlier, over the 0.75 just loaded from the plain list.
    EXPECT_TRUE(ParamContainer::restoreParameter(persistent, volume, false));
    EXPECT_EQ(volume->value.floatValue(), 0.5);
    TestParameter absent("absent", Variant(int64(3)));
    // Without an entry for the name the call returns false and the parameter keeps its value.
    EXPECT_FALSE(ParamContainer::restoreParameter(plain, absent.asParameter(), true));
    EXPECT_EQ(absent.value.intValue(), 3);
}

}  // namespace param_container_test
