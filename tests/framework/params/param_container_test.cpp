// The parameter container: making parameters by class id, adding, finding by name, list
// reference and tag, removing, copies, command states, saving and loading the storable values,
// and the script methods.
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcontainer.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/storage/settings.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>
#include <limits>

using namespace Quorix;
using namespace Quorix::Test;

namespace param_container_test {

// Makes an IntParam ranged 0 to 100 and returns it in a pointer that owns the creator's reference,
// so a test can move it straight into add or addToList. The value is set with false so that no
// change is reported, and flags 0 switches nothing on.
AutoPtr<IParameter> makeInt(const char* name, int32 value = 0, uint32 flags = 0) {
    auto* parameter = new IntParam(0, 100, name);
    parameter->setValue(Variant(value), false);
    parameter->setFlag(flags, true);
    return adopt(parameter->asParameter());
}

// Walks a table of class ids, makes one parameter for each and compares type, class name and class
// record. The type alone can't tell the list kinds apart: ListParam, MenuParam and PaletteParam
// share kList, so the class name does it. An alias has no type of its own while it has no
// original, hence the 0.
TEST(ParamContainer, MakesTheBuiltInKindsByClassID) {
    ParamContainer container;
    struct Case {
        UID classID;
        int32 type;
        const char* className;
    } cases[] = {
        {ParamClassID::kParameter, ParamType::kToggle, "Parameter"},
        {ParamClassID::kIntParam, ParamType::kInteger, "IntParam"},
        {ParamClassID::kFloatParam, ParamType::kFloat, "FloatParam"},
        {ParamClassID::kStringParam, ParamType::kString, "StringParam"},
        {ParamClassID::kListParam, ParamType::kList, "ListParam"},
        {ParamClassID::kMenuParam, ParamType::kList, "MenuParam"},
        {ParamClassID::kPaletteParam, ParamType::kList, "PaletteParam"},
        {ParamClassID::kCommandParam, ParamType::kCommand, "CommandParam"},
        {ParamClassID::kScrollParam, ParamType::kScroll, "ScrollParam"},
        {ParamClassID::kColorParam, ParamType::kColor, "ColorParam"},
        {ParamClassID::kImageProvider, ParamType::kImage, "ImageProvider"},
        {ParamClassID::kTextModelProvider, ParamType::kTextModel, "TextModelProvider"},
        {ParamClassID::kAliasParam, 0, "AliasParam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // createParameter hands out a reference that belongs to the caller; adopt takes it over
        // without adding another, so the parameter goes away at the end of the round.
        auto parameter = adopt(container.createParameter(c.classID));
        ASSERT_NE(parameter.get(), nullptr);
        EXPECT_EQ(parameter->getType(), c.type);
        EXPECT_STREQ(parameter->getName().text(), "");
        Object* object = nativeObjectCast(parameter.get());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getClass()->getName(), c.className);
        EXPECT_EQ(object->getClass()->classID, c.classID);
        // The class registry must lead from the name to the very record the object reports. An
        // equal name on a second record would not be enough, so the pointers are compared.
        MetaClass* record = ClassRegistry::instance().findClass(c.className);
        EXPECT_EQ(record, object->getClass());
    }
    // An integer parameter made by id gets no range from the caller, so its upper limit shows the
    // default of 100.
    auto integer = adopt(container.createParameter(ParamClassID::kIntParam));
    Variant max;
    integer->getMax(max);
    EXPECT_EQ(max, Variant(int32(100)));

    // Other ids go to the plug-in manager, which knows none of them here.
    const UID unknown{0x12345678, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(container.createParameter(unknown), nullptr);
    EXPECT_EQ(createParameterInstance(UID()), nullptr);
    // createParameter only makes parameters. Nothing made above was added, so the list must still
    // be empty.
    EXPECT_EQ(container.countParameters(), 0);
}

TEST(ParamContainer, AddersNameConnectAndAppend) {
    RecordingController controller;
    ParamContainer container;
    // The controller has to be set before the adders run, because a parameter takes the
    // container's controller at the moment it is added.
    container.setController(controller.asController());
    IParameter* toggle = container.addParam("toggle", 1);
    IParameter* integer = container.addInteger(-5, 5, "int", 2);
    IParameter* number = container.addFloat(0.5, 2.0, "float", 3);
    IParameter* string = container.addString("string", 4);
    IParameter* color = container.addColor("color", 5);
    IParameter* command = container.addCommand("Transport", "Start", "start", 6);
    IImageProvider* image = container.addImage("image", 7);
    IAliasParam* alias = container.addAlias("alias", 8);
    IParameter* list = container.addList("list", 9);
    IParameter* menu = container.addMenu("menu", 10);
    ASSERT_TRUE(toggle && integer && number && string && color && command && image && alias && list && menu);
    EXPECT_EQ(container.countParameters(), 10);

    const char* names[] = {"toggle", "int",   "float", "string", "color",
                           "start",  "image", "alias", "list",   "menu"};
    // The tags were given as 1 to 10 in the order of the calls, so position i must hold tag i + 1.
    // This proves appending at the end as well as the tag itself. The native adders leave
    // kStorable off, while the script methods further down switch it on for most kinds.
    for (int32 i = 0; i < 10; i++) {
        IParameter* parameter = container.getParameterAt(i);
        EXPECT_STREQ(parameter->getName().text(), names[i]);
        EXPECT_EQ(parameter->getTag(), i + 1);
        EXPECT_EQ(parameter->getController(), controller.asController());
        EXPECT_FALSE(parameter->isFlag(ParamFlags::kStorable));
    }
    Variant min, max, value;
    integer->getMin(min);
    integer->getMax(max);
    integer->getValue(value);
    EXPECT_EQ(min, Variant(int32(-5)));
    EXPECT_EQ(max, Variant(int32(5)));
    EXPECT_EQ(value, Variant(int32(0)));  // moved into the new range
    number->getMin(min);
    number->getMax(max);
    EXPECT_EQ(min, Variant(0.5));
    EXPECT_EQ(max, Variant(2.0));
    // The adder returns the general parameter interface, so category and command name are reached
    // by a query. The query result carries a reference, which adopt gives back at the end of the
    // test.
    auto commandInterface = adopt(queryInterfaceOf<ICommandParameter>(command));
    ASSERT_NE(commandInterface.get(), nullptr);
    EXPECT_STREQ(commandInterface->getCategory().text(), "Transport");
    EXPECT_STREQ(commandInterface->getCommandName().text(), "Start");
    // The image and alias adders return other interfaces than IParameter, whose pointers may
    // differ in address for one object. Both sides are therefore led back to the native object
    // before they are compared.
    EXPECT_EQ(nativeObjectCast(image), nativeObjectCast(container.getParameterAt(6)));
    EXPECT_EQ(nativeObjectCast(alias), nativeObjectCast(container.getParameterAt(7)));
    EXPECT_FALSE(alias->hasOriginal());
    EXPECT_STREQ(nativeObjectCast(list)->getClass()->getName(), "ListParam");
    EXPECT_STREQ(nativeObjectCast(menu)->getClass()->getName(), "MenuParam");

    // A parameter added later keeps the controller it got; setController affects later ones.
    RecordingController other;
    container.setController(other.asController());
    IParameter* later = container.add(makeInt("later"), 11);
    EXPECT_EQ(later->getController(), other.asController());
    EXPECT_EQ(toggle->getController(), controller.asController());
    // Adding null returns null and appends nothing: the count below is the ten of the first round
    // plus "later".
    EXPECT_EQ(container.add(nullptr, 12), nullptr);
    EXPECT_EQ(container.countParameters(), 11);
}

// Sets up the ambiguous cases on purpose: two parameters named "gain", tag 3 used both by "pan"
// and by a list entry, and a plain parameter whose name looks like a list reference. The lookups
// then show which one wins.
TEST(ParamContainer, FindsParametersByNameListReferenceAndTag) {
    ParamContainer container;
    IParameter* first = container.add(makeInt("gain"), 1);
    IParameter* second = container.add(makeInt("gain"), 2);
    IParameter* pan = container.add(makeInt("pan"), 3);
    IParameter* step0 = container.addToList("steps", makeInt("s0"), 10);
    container.addToList("steps", makeInt("s1"), 11);
    IParameter* step2 = container.addToList("steps", makeInt("s2"), 3);
    // This one sits in the container's own list under the name "@steps". Without brackets the text
    // is an ordinary name, so it must be found as such and not taken for the list "steps".
    IParameter* plainSteps = container.add(makeInt("@steps"), 12);

    // Parameters in named lists don't count: of the seven added, the two gains, pan and "@steps"
    // are the container's own, and the three steps belong to the list.
    EXPECT_EQ(container.countParameters(), 4);
    EXPECT_EQ(container.getParameterAt(2), pan);
    EXPECT_EQ(container.getParameterAt(4), nullptr);
    EXPECT_EQ(container.getParameterAt(-1), nullptr);
    // Names are case sensitive, and an entry of a named list is reached through its reference, not
    // through its own name. An index without digits reads as 0, so "[x]" gives the first step,
    // while brackets in the wrong order make no reference at all.
    struct {
        const char* name;
        IParameter* expected;
    } cases[] = {
        {"gain", first},       {"pan", pan},           {"Pan", nullptr},       {"s0", nullptr},
        {"@steps[2]", step2},  {"@steps[0]", step0},   {"@steps[9]", nullptr}, {"@steps[-1]", nullptr},
        {"@steps[x]", step0},  {"@other[0]", nullptr}, {"@steps", plainSteps}, {"@steps]0[", nullptr},
        {"@steps[ 2]", step2}, {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(container.findParameter(c.name), c.expected) << c.name;
    EXPECT_EQ(container.getParameterByTag(2), second);
    EXPECT_EQ(container.getParameterByTag(3), pan);  // the own one before the list's
    EXPECT_EQ(container.getParameterByTag(11), container.findParameter("@steps[1]"));
    EXPECT_EQ(container.getParameterByTag(99), nullptr);
    // getObject does not look among the parameters: it answers null even for a name that
    // findParameter resolves.
    EXPECT_EQ(container.getObject("gain", IParameter::iid), nullptr);

    // Removing keeps the order and hands the reference to the caller.
    ASSERT_TRUE(container.remove(first));
    // With the first "gain" gone the second one answers to the name, and pan moves from position 2
    // to 1.
    EXPECT_EQ(container.findParameter("gain"), second);
    EXPECT_EQ(container.getParameterAt(1), pan);
    // The second try must fail because the parameter is no longer listed. The pointer may still be
    // used here, since the removal left its reference with the test, which gives it back on the
    // next line.
    EXPECT_FALSE(container.remove(first));
    first->release();
    // remove also reaches into the named lists. The entries behind close up, so "s1" with tag 11
    // moves from index 1 to index 0.
    ASSERT_TRUE(container.remove(step0));
    EXPECT_EQ(container.findParameter("@steps[0]"), container.getParameterByTag(11));
    step0->release();
    EXPECT_FALSE(container.remove(nullptr));
}

// Larger containers find names through an index: it must answer what a search in order would,
// through adds, removes, duplicates and renames (a rename anywhere, even to a name an earlier
// parameter of another container now shares).
TEST(ParamContainer, TheNameIndexAnswersWhatASearchInOrderWould) {
    // Forty parameters are meant to be enough for the index to be in use. Each step changes the
    // list or a name and then compares findParameter with a plain search.
    ParamContainer container;
    std::vector<IParameter*> made;
    // The number modulo 30 makes the names repeat: made[5] and made[35] are both "p5", made[1] and
    // made[31] both "p1". The position in made equals the position in the container until the
    // first removal.
    for (int i = 0; i < 40; i++)
        made.push_back(container.add(makeInt(("p" + std::to_string(i % 30)).c_str()), i));  // p0..p9 twice
    // The model the index is measured against: it walks the list from the front and returns the
    // first equal name, or null. It uses only the count and the access by position, so it doesn't
    // depend on the name lookup under test.
    auto inOrder = [&](const char* name) -> IParameter* {
        for (int32 i = 0; i < container.countParameters(); i++)
            if (container.getParameterAt(i)->getName() == CString(name))
                return container.getParameterAt(i);
        return nullptr;
    };
    // Runs one set of names after each step. It mixes names held twice, names held once, names
    // that never exist and names that appear only later, so that a stale entry and a missing one
    // both show.
    auto check = [&](const char* step) {
        for (const char* name : {"p0", "p5", "p9", "p10", "p29", "p30", "q", "", "renamed", "late"})
            EXPECT_EQ(container.findParameter(name), inOrder(name)) << step << ": " << name;
    };
    check("built");
    EXPECT_EQ(container.findParameter("p5"), made[5]) << "the first of two equal names";
    ASSERT_TRUE(container.remove(made[5]));
    made[5]->release();
    check("removed");
    // The index must fall back to the later duplicate: 35 modulo 30 is 5, so made[35] is the one
    // "p5" left.
    EXPECT_EQ(container.findParameter("p5"), made[35]);
    container.add(makeInt("late"), 99);
    check("added");
    // The rename goes to the parameter directly and the container is not called. An index that was
    // refreshed by adds and removes alone would still find this one under "p5".
    made[35]->setName("renamed");
    check("renamed away");
    // made[38] began as "p8". The name "p1" now belongs to positions further ahead too, so the
    // lookup must keep answering made[1] until made[0] takes the name on the next line.
    made[38]->setName("p1");  // a later duplicate: the first still wins
    made[0]->setName("p1");   // an earlier one now shares the name
    check("renamed to a shared name");
    EXPECT_EQ(container.findParameter("p1"), made[0]);
    // This gives back the container's references, so the pointers in made must not be followed any
    // more. The check uses names alone, and both searches must now answer null.
    container.removeAll();
    check("emptied");
}

// A name given with its length: the bytes up to the length are the name, so a zero byte inside
// names nothing, in a container searched in order and in one searched through its index; long
// names are found as well as short ones.
TEST(ParamContainer, NamesGivenWithALengthAreExactlyTheirBytes) {
    // The five fixed names are added in both rounds. With 3 the filler loop starts at 5 and adds
    // nothing, leaving a short list; with 40 it adds 35 more, so that the same cases run against a
    // long one.
    for (int count : {3, 40}) {
        SCOPED_TRACE(count);
        ParamContainer container;
        const std::string names[] = {"ab", "cd", "a-parameter-of-16", "a-parameter-of-17x", "abc"};
        std::vector<IParameter*> made;
        for (const std::string& name : names)
            made.push_back(container.add(makeInt(name.c_str()), 0));
        for (int i = int(std::size(names)); i < count; i++)
            container.add(makeInt(("n" + std::to_string(i)).c_str()), i);
        struct Case {
            std::string name;
            IParameter* expected;
        };
        // The cases with a zero byte begin with "ab" or "a", so a comparison that stopped at the
        // zero would wrongly find "ab" for the first three. The length given to std::string is
        // what keeps the zero and the bytes behind it. "a-parameter-of-17" is the beginning of a
        // held name and must not match it.
        const Case cases[] = {
            {"ab", made[0]},
            {"cd", made[1]},
            {"a-parameter-of-16", made[2]},
            {"a-parameter-of-17x", made[3]},
            {"a-parameter-of-17", nullptr},
            {"a-parameter-of-1", nullptr},
            {"abc", made[4]},
            {std::string("ab\0cd", 5), nullptr},
            {std::string("ab\0c", 4), nullptr},
            {std::string("ab\0", 3), nullptr},
            {std::string("a\0", 2), nullptr},
            {"", nullptr},
        };
        // Passing data and size selects the lookup by length. Passing c_str() alone would end the
        // name at the first zero byte and the cases would lose their point.
        for (const Case& c : cases)
            EXPECT_EQ(container.findParameter(c.name.data(), int32(c.name.size())), c.expected)
                << '"' << c.name << '"' << " of " << c.name.size() << " bytes";
    }
}

// The index reads as a signed 64-bit decimal number (leading white space, a sign, digits; the
// rest ignored, no number reads as 0); one beyond 64 bits stays beyond every list.
TEST(ParamContainer, ListIndexesReadAsSigned64BitNumbers) {
    // Three entries are enough to expose a number that wraps round. 18446744073709551617 is 2^64 +
    // 1, so arithmetic that drops the upper bits would arrive at 1 and return "s1"; 4294967297
    // does the same when cut to 32 bits. Both must find nothing.
    ParamContainer container;
    IParameter* step0 = container.addToList("steps", makeInt("s0"), 10);
    IParameter* step1 = container.addToList("steps", makeInt("s1"), 11);
    IParameter* step2 = container.addToList("steps", makeInt("s2"), 12);
    // The later cases cover the form of the number. Leading zeros, a plus sign and white space in
    // front are accepted, and "1x" stops at the x. "--1" and "- 1" have no digit right after the
    // sign, so they hold no number and read as 0.
    struct {
        const char* name;
        IParameter* expected;
    } cases[] = {
        {"@steps[18446744073709551616]", nullptr},
        {"@steps[18446744073709551617]", nullptr},
        {"@steps[18446744073709551618]", nullptr},
        {"@steps[99999999999999999999999999]", nullptr},
        {"@steps[9223372036854775807]", nullptr},
        {"@steps[9223372036854775808]", nullptr},
        {"@steps[4294967296]", nullptr},
        {"@steps[4294967297]", nullptr},
        {"@steps[-18446744073709551615]", nullptr},
        {"@steps[-18446744073709551616]", nullptr},
        {"@steps[-9223372036854775808]", nullptr},
        {"@steps[-1]", nullptr},
        {"@steps[3]", nullptr},
        {"@steps[00000000000000000000000000002]", step2},
        {"@steps[+1]", step1},
        {"@steps[-0]", step0},
        {"@steps[1x]", step1},
        {"@steps[ \t\n2]", step2},
        {"@steps[]", step0},
        {"@steps[--1]", step0},
        {"@steps[- 1]", step0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(container.findParameter(c.name), c.expected) << c.name;
}

TEST(ParamContainer, ReservingKeepsTheListAndItsOrder) {
    ParamContainer container;
    IParameter* first = container.add(makeInt("first"), 1);
    IParameter* second = container.add(makeInt("second"), 2);
    struct Case {
        int32 count;
        int32 leastCapacity;
    };
    // Less than is held, 0 and negative counts change nothing; more makes room.
    const Case cases[] = {{0, 2}, {-3, 2}, {1, 2}, {2, 2}, {37, 37}, {12, 37}};
    for (const Case& c : cases) {
        // The cases run on one container, one after the other, so a later small request such as 12
        // comes after the room was made for 37. It still succeeds and must not cut or reorder the
        // list.
        EXPECT_TRUE(container.reserve(c.count)) << c.count;
        EXPECT_EQ(container.countParameters(), 2) << c.count;
        EXPECT_EQ(container.getParameterAt(0), first) << c.count;
        EXPECT_EQ(container.getParameterAt(1), second) << c.count;
        // The lookup by tag is repeated after each request, since growing may move the list's
        // storage and the entries have to arrive intact.
        EXPECT_EQ(container.getParameterByTag(2), second) << c.count;
    }
    // The room is used: 35 more fit, the list still holds one reference of each.
    for (int32 i = 0; i < 35; i++)
        ASSERT_NE(container.add(makeInt("more"), 10 + i), nullptr);
    EXPECT_EQ(container.countParameters(), 37);
    // The last round has i = 34, which gives tag 10 + 34 = 44, and it stands at position 2 + 34 =
    // 36.
    EXPECT_EQ(container.getParameterAt(36)->getTag(), 44);
    // Moving the list to larger storage must neither take nor give back references, so the
    // container's single one remains.
    EXPECT_EQ(nativeCast<Object>(first)->getRetainCount(), 1u);
}

// The references a parameter was given and gave back, kept beyond its life.
struct ParamReferences {
    // The creator's reference exists from construction and passes through no retain call, so it
    // isn't counted here. A full life therefore ends with one more release than retains: one share
    // and two releases is balanced.
    int retains = 0;
    int releases = 0;
    bool destroyed = false;
    // Every reference taken was given back, the first (the creator's) included.
    bool balanced() const { return destroyed && releases == retains + 1; }
};

// Counts the references by overriding retain and release and passing both on to IntParam, so the
// normal lifetime rules still apply. The destructor records the end of the object, which the
// counters alone can't prove.
class CountedParam : public IntParam {
public:
    CountedParam(const char* name, ParamReferences& counts) : IntParam(0, 10, name), counts(counts) {}
    ~CountedParam() override { counts.destroyed = true; }
    uint32 retain() override {
        counts.retains++;
        return IntParam::retain();
    }
    uint32 release() override {
        // Counting has to come before the call: the release of the last reference destroys this
        // object, and its member counts could not be used afterwards.
        counts.releases++;
        return IntParam::release();
    }

private:
    // Only a reference is held, so the ParamReferences must outlive the parameter. The test
    // declares it outside the block that contains the container.
    ParamReferences& counts;
};

// Both adders take the caller's reference: the container then holds the only one, and gives
// back every reference it was handed, the same parameter handed twice included.
TEST(ParamContainer, AddersTakeTheCallersReference) {
    // The lambdas capture nothing, so they convert to plain function pointers and both adders can
    // run through the same checks. The parameter comes in as an rvalue reference, and std::move
    // passes it on to the container.
    struct Case {
        const char* sink;
        IParameter* (*add)(ParamContainer& container, AutoPtr<IParameter>&& parameter);
    } const cases[] = {
        {"add",
         [](ParamContainer& container, AutoPtr<IParameter>&& parameter) {
             return container.add(std::move(parameter), 1);
         }},
        {"addToList",
         [](ParamContainer& container, AutoPtr<IParameter>&& parameter) {
             return container.addToList("list", std::move(parameter), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sink);
        ParamReferences counts;
        {
            // The inner block makes the container end before the counters are judged. Its
            // destructor has to give back what it holds for the balance to come out.
            ParamContainer container;
            auto parameter = adopt((new CountedParam("counted", counts))->asParameter());
            IParameter* listed = c.add(container, std::move(parameter));
            ASSERT_NE(listed, nullptr);
            EXPECT_EQ(parameter, nullptr) << "the caller keeps no reference";
            EXPECT_EQ(nativeCast<Object>(listed)->getRetainCount(), 1u) << "the container holds the one";
            // The container keeps the creator's reference itself. Extra references taken on the
            // way are allowed, but they must have been given back by now, which leaves both counts
            // equal.
            EXPECT_EQ(counts.retains, counts.releases);
            // share takes a new reference for the second hand-over, so the same parameter is now
            // listed twice with one reference for each entry.
            EXPECT_EQ(c.add(container, share(listed)), listed) << "names are not checked for duplicates";
            EXPECT_EQ(nativeCast<Object>(listed)->getRetainCount(), 2u);
            // Null must be refused without touching the entries that are already there.
            EXPECT_EQ(c.add(container, nullptr), nullptr);
        }
        // By now the container has released both entries: the one from the creator's reference and
        // the one from share. A reference kept too long leaves destroyed false, and the releases
        // would fall short.
        EXPECT_TRUE(counts.balanced());
    }
}

TEST(ParamContainer, CopiesHoldReferencesOfTheirOwn) {
    // The raw pointer keeps the creator's reference for the whole test, so the counts can still be
    // read after the container is gone.
    auto* parameter = new IntParam(0, 10, "p");
    RecordingController controller;
    {
        ParamContainer container;
        container.setController(controller.asController());
        // share hands the container a reference of its own, and so does the call for the named
        // list. Together with the creator's that makes the 3 expected below.
        container.add(share(parameter->asParameter()), 5);
        EXPECT_EQ(parameter->getController(), controller.asController());
        EXPECT_EQ(parameter->getTag(), 5);
        container.addToList("list", share(parameter->asParameter()), 6);
        EXPECT_EQ(parameter->getRetainCount(), 3u);
        {
            // The copy holds the same parameter objects, not duplicates of them. It takes one
            // reference for the entry in the list and one for the entry in the named list, so the
            // count goes from 3 to 5 and back when the copy is released.
            auto* copy = static_cast<ParamContainer*>(container.clone());
            EXPECT_EQ(parameter->getRetainCount(), 5u);
            EXPECT_EQ(copy->findParameter("@list[0]"), parameter->asParameter());
            EXPECT_EQ(copy->getController(), controller.asController());
            copy->release();
        }
        EXPECT_EQ(parameter->getRetainCount(), 3u);
    }
    // The container has left its block and returned both references; the creator's one is left and
    // is released at the end.
    EXPECT_EQ(parameter->getRetainCount(), 1u);
    EXPECT_EQ(parameter->getController(), controller.asController());  // not disconnected
    parameter->release();
}

TEST(ParamContainer, CommandStatesFollowTheCommandTable) {
    ICommandTable* table = GetCommandTable();
    // The command table is shared by the whole process. It is emptied before and after the test,
    // so that neither older records nor those made here change the result of another test.
    table->removeAll();
    table->setCommand("Transport", "Start", true);
    ParamContainer container;
    IParameter* start = container.addCommand("Transport", "Start", "start", 0);
    IParameter* stop = container.addCommand("Transport", "Stop", "stop", 0);
    IParameter* plain = container.addParam("plain", 0);
    // Disabled beforehand, so that a container which also enabled ordinary parameters would be
    // noticed.
    plain->enable(false);
    // This command has no entry in the table. It would be a candidate for disabling if the update
    // went into named lists, so its staying enabled shows that it doesn't.
    container.addToList("list", adopt((new CommandParam("listed"))->asParameter()), 0);
    container.updateCommandStates();
    EXPECT_TRUE(start->isEnabled());
    // "Stop" was never entered in the table, and an unknown command counts as not available.
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(plain->isEnabled());                               // skipped
    EXPECT_TRUE(container.findParameter("@list[0]")->isEnabled());  // named lists are not visited
    // One record was set by hand, for "Start". The second one came about through the container's
    // use of the table, so asking for a state is not free of effects on it.
    EXPECT_EQ(table->countRecords(), 2);
    table->removeAll();
}

TEST(ParamContainer, SavesAndLoadsStorableValues) {
    RecordingController controller;
    ParamContainer container;
    container.setController(controller.asController());
    IParameter* volume = container.addFloat(0.0, 1.0, "focus.volume", 1);
    IParameter* label = container.addString("label", 2);
    IParameter* steps = container.addInteger(0, 10, "steps", 3);
    IParameter* transient = container.addInteger(0, 10, "transient", 4);
    volume->setValue(Variant(0.5), false);
    label->fromString(String::fromASCII("text"), false);
    steps->setValue(Variant(int32(4)), false);
    transient->setValue(Variant(int32(1)), false);
    // The flag decides what is saved. Three parameters get it and "transient" does not, so it must
    // be absent from the written list and untouched by loading.
    for (IParameter* parameter : {volume, label, steps})
        parameter->setFlag(ParamFlags::kStorable, true);

    // Storage is built on the address of the list, so the list has to be declared first and live
    // longer.
    Attributes plain;
    Storage plainStorage(&plain);
    ASSERT_TRUE(container.save(plainStorage));
    EXPECT_EQ(plain.countAttributes(), 3);
    EXPECT_EQ(plain.getFloat("focus_volume"), 0.5);  // a plain list makes names valid
    EXPECT_EQ(text(plain.getString("label")), "text");
    EXPECT_FALSE(plain.containsAttribute("transient"));

    PersistentAttributes persistent;
    container.storeParameters(persistent);
    // The persistent list keeps the dot in the name, where the plain one turned it into an
    // underscore. Loading has to go through the same translation as saving, or "focus.volume"
    // would not be found again.
    EXPECT_TRUE(persistent.containsAttribute("focus.volume"));
    EXPECT_FALSE(persistent.containsAttribute("focus_volume"));

    // The list is edited under the translated name, as a saved file would hold it. The transient
    // value is added by hand to show that the flag is checked on loading too, not just on saving.
    plain.setFloat("focus_volume", 0.75);
    plain.setString("steps", String::fromASCII("7"));  // texts are read by the kind
    plain.setInt("transient", 9);
    plain.setString("label", String::fromASCII("text"));  // unchanged: no call
    // Clears what was recorded so far, so that the comparison below sees the calls caused by
    // loading and nothing else.
    controller.log.clear();
    ASSERT_TRUE(container.load(plainStorage));
    Variant value;
    volume->getValue(value);
    EXPECT_EQ(value.floatValue(), 0.75);
    steps->getValue(value);
    EXPECT_EQ(value.intValue(), 7);
    transient->getValue(value);
    EXPECT_EQ(value.intValue(), 1);  // not storable: untouched
    // The reports come in the order of the container. "label" is missing because its text was
    // equal, and "transient" because it is not storable.
    EXPECT_EQ(controller.log, (Log{"changed focus.volume", "changed steps"}));

    // The persistent list was filled before the edits, so it still holds 0.5 and brings the volume
    // back from 0.75.
    EXPECT_TRUE(ParamContainer::restoreParameter(persistent, volume, false));
    volume->getValue(value);
    EXPECT_EQ(value.floatValue(), 0.5);
    IntParam absent(0, 10, "absent");
    absent.setValue(Variant(int32(3)), false);
    // A list without an attribute of that name gives false and leaves the value alone, so a caller
    // can tell a missing value from a restored one.
    EXPECT_FALSE(ParamContainer::restoreParameter(plain, absent.asParameter(), true));
    absent.getValue(value);
    EXPECT_EQ(value.intValue(), 3);
}

TEST(ParamContainer, AnswersItsInterfaces) {
    ParamContainer container;
    auto controller = adopt(queryInterfaceOf<IController>(container.asUnknown()));
    EXPECT_NE(controller.get(), nullptr);
    // The reference is given back now and not at the end of the test, because the retain count is
    // checked further down.
    controller.reset();
    for (const UID& iid : {ISubject::iid, IObserver::iid, IObject::iid, IUnknown::iid}) {
        void* out = nullptr;
        EXPECT_EQ(container.queryInterface(iid, &out), kResultOk);
        // A successful query adds a reference. It is released at once, so a wrong count at the end
        // points to the query itself.
        static_cast<IUnknown*>(out)->release();
    }
    // Starting from a pointer that isn't null shows that a failed query clears it. A caller who
    // ignores the result then finds null and not a leftover address.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(container.queryInterface(IParameter::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(container.getRetainCount(), 1u);
    String text;
    EXPECT_FALSE(container.toString(text));
}

//------------------------------------------------------------------------------------------
// Script methods
//------------------------------------------------------------------------------------------

TEST(ParamContainerScript, AddMethodsTagAndFlagTheNewParameter) {
    // The table names the method, the type it must produce and whether the value is to be stored.
    // All rows use a container that already holds two parameters, so position and tag of the new
    // one are known in advance.
    struct Case {
        const char* method;
        int32 type;
        bool storable;
    } cases[] = {
        {"addParam", ParamType::kToggle, true}, {"addString", ParamType::kString, true},
        {"addColor", ParamType::kColor, true},  {"addAlias", 0, true},
        {"addImage", ParamType::kImage, false}, {"addList", ParamType::kList, true},
        {"addMenu", ParamType::kList, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ParamContainer container;
        container.addParam("a", 1);
        container.addParam("b", 2);
        Variant result;
        ASSERT_TRUE(container.invokeMethod(result, Message(c.method, Variant("new"))));
        ASSERT_TRUE(result.isObject());
        // The variant carries a bare pointer without a reference. The result is good for as long
        // as the parameter stays in the container.
        EXPECT_FALSE(result.isShared());  // the container owns it
        IParameter* parameter = container.getParameterAt(2);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(result.objectValue(), static_cast<IUnknown*>(parameter));
        EXPECT_STREQ(parameter->getName().text(), "new");
        // The script methods choose the tag themselves: 100 plus the number of parameters after
        // adding, here 100 + 3. In the next test the container is empty and the first parameter
        // gets 101.
        EXPECT_EQ(parameter->getTag(), 103);
        EXPECT_EQ(parameter->getType(), c.type);
        // An image is the one kind in this table that is not marked for storing; the rest are
        // marked without the script asking for it.
        EXPECT_EQ(parameter->isFlag(ParamFlags::kStorable), c.storable);
        EXPECT_TRUE(parameter->isFlag(ParamFlags::kPublic));
    }
}

TEST(ParamContainerScript, NumbersAndCommands) {
    ParamContainer container;
    Variant result;
    // Arguments of mixed kinds are accepted: the minimum comes as a double and the maximum as an
    // integer, and both end up as floating point limits.
    ASSERT_TRUE(container.invokeMethod(
        result, Message("addFloat", Variant(0.1), Variant(int32(2)), Variant("gain"))));
    IParameter* gain = container.findParameter("gain");
    ASSERT_NE(gain, nullptr);
    Variant min, max;
    gain->getMin(min);
    gain->getMax(max);
    EXPECT_EQ(min.floatValue(), 0.10000000149011612);  // narrowed to single precision
    EXPECT_EQ(max.floatValue(), 2.0);
    EXPECT_EQ(gain->getTag(), 101);

    // Shows how limits become integers. Fractions are cut toward zero, so -3.9 gives -3 and 9.9
    // gives 9. A text is not parsed and counts as 0, as does a value that is not a number, and
    // 1e20 stops at the largest 32-bit integer.
    struct Case {
        Variant min;
        Variant max;
        int32 expectedMin;
        int32 expectedMax;
    } cases[] = {
        {Variant(int32(-3)), Variant(int32(9)), -3, 9},
        {Variant(-3.9), Variant(9.9), -3, 9},
        {Variant("5"), Variant(int32(9)), 0, 9},
        {Variant(std::numeric_limits<double>::quiet_NaN()), Variant(1e20), 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        // A new container for each row, because the name "i" is used again and the lookup would
        // otherwise return the first one.
        ParamContainer integers;
        ASSERT_TRUE(integers.invokeMethod(result, Message("addInteger", c.min, c.max, Variant("i"))));
        IParameter* integer = integers.findParameter("i");
        ASSERT_NE(integer, nullptr);
        integer->getMin(min);
        integer->getMax(max);
        EXPECT_EQ(min.intValue(), c.expectedMin);
        EXPECT_EQ(max.intValue(), c.expectedMax);
    }

    ASSERT_TRUE(container.invokeMethod(
        result, Message("addCommand", Variant("Transport"), Variant("Stop"), Variant("stop"))));
    IParameter* stop = container.findParameter("stop");
    ASSERT_NE(stop, nullptr);
    // Commands don't take part in the numbering of the other add methods and keep tag 0, even
    // though "gain" is already in the container.
    EXPECT_EQ(stop->getTag(), 0);
    EXPECT_TRUE(stop->isFlag(ParamFlags::kStorable | ParamFlags::kPublic));
    auto command = adopt(queryInterfaceOf<ICommandParameter>(stop));
    EXPECT_STREQ(command->getCommandName().text(), "Stop");
}

TEST(ParamContainerScript, AddRemoveLookupAndUnknownNames) {
    ParamContainer container;
    auto* outside = new IntParam(0, 10, "outside");
    Variant result;
    ASSERT_TRUE(container.invokeMethod(result, Message("add", Variant(outside->asUnknown()))));
    EXPECT_EQ(result.objectValue(), static_cast<IUnknown*>(outside->asParameter()));
    // Unlike the native add, the script method does not take over the caller's reference. The
    // container adds its own, which makes 2 with the creator's, and the result variant holds none.
    EXPECT_EQ(outside->getRetainCount(), 2u);
    EXPECT_EQ(outside->getTag(), 0);
    EXPECT_TRUE(outside->isFlag(ParamFlags::kPublic));
    outside->release();

    // A plain object without the parameter interface: the method is known, so the call succeeds,
    // but nothing is added and the result is a null object.
    Object notAParameter;
    // The 5 is a marker. It shows below whether a call wrote a result or left the variant as it
    // was.
    result = int32(5);
    ASSERT_TRUE(container.invokeMethod(result, Message("add", Variant(notAParameter.asUnknown()))));
    EXPECT_TRUE(result.isObject());
    EXPECT_EQ(result.objectValue(), nullptr);

    result = int32(5);
    // A name that begins with "add" but matches no kind fails and still overwrites the result with
    // a null object. The wholly unknown name below fails and leaves the marker, so callers can't
    // rely on the result after a false.
    EXPECT_FALSE(container.invokeMethod(result, Message("addSomething", Variant("x"))));
    EXPECT_TRUE(result.isObject());
    EXPECT_EQ(result.objectValue(), nullptr);
    result = int32(5);
    EXPECT_FALSE(container.invokeMethod(result, Message("bogus")));
    EXPECT_EQ(result, Variant(int32(5)));

    ASSERT_TRUE(container.invokeMethod(result, Message("lookup", Variant("outside"))));
    EXPECT_EQ(result.objectValue(), static_cast<IUnknown*>(container.getParameterAt(0)));
    ASSERT_TRUE(container.invokeMethod(result, Message("lookup", Variant("nothing"))));
    EXPECT_TRUE(result.isObject());
    EXPECT_EQ(result.objectValue(), nullptr);

    result = int32(5);
    // Removing a name that isn't there counts as a successful call but writes no result. Only a
    // real removal sets it to 1, so a script has to clear its variable first to tell the two
    // apart.
    ASSERT_TRUE(container.invokeMethod(result, Message("remove", Variant("nothing"))));
    EXPECT_EQ(result, Variant(int32(5)));
    ASSERT_TRUE(container.invokeMethod(result, Message("remove", Variant("outside"))));
    EXPECT_EQ(result, Variant(int32(1)));
    EXPECT_EQ(container.countParameters(), 0);

    MetaClass* record = ClassRegistry::instance().findClass("ParamContainer");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getParent()->getName(), "Object");
    int32 methods = 0;
    // The method table has no count; an entry with a null name ends it. The position of entries
    // matters here, since the arguments of number 2 and the name of number 12 are checked.
    while (record->methods[methods].name)
        methods++;
    EXPECT_EQ(methods, 13);
    EXPECT_STREQ(record->methods[2].arguments, "min: float, max: float, name: string");
    EXPECT_STREQ(record->methods[12].name, "lookup");
}

}  // namespace param_container_test

namespace param_container_test {

// The storable values that an owner keeps in a section of the user settings.
TEST(ParamContainer, RestoresItsValuesFromTheUserSettings) {
    // The user settings are one object for the process, so the sections are cleared at the start
    // and again at the end.
    Settings& settings = Settings::getUserSettings();
    settings.removeAllSections();
    RecordingController controller;
    ParamContainer container;
    container.setController(controller.asController());
    IParameter* zoom = container.addFloat(0.0, 10.0, "zoom", 1);
    IParameter* transient = container.addInteger(0, 10, "transient", 2);
    zoom->setFlag(ParamFlags::kStorable, true);

    const String section = String::fromASCII("Arrangement");
    container.restoreSettings(section);  // no section: nothing
    // Restoring must not create the section it was asked for. The next line creates it on purpose,
    // to test a section that exists but holds nothing.
    EXPECT_EQ(settings.findSection(section), nullptr);
    settings.getSection(section, true);
    container.restoreSettings(section);  // a section without values: nothing

    // The owner stores its list as the object attribute "params".
    auto* stored = new PersistentAttributes;
    zoom->setValue(Variant(2.5), false);
    transient->setValue(Variant(int32(4)), false);
    container.storeParameters(*stored);
    stored->setInt("transient", 9);  // not storable: ignored on the way back
    settings.getAttributes(section)->setObject("params", stored->asUnknown(), IAttributeList::kTakeOver);
    // Moves the value away from the stored 2.5; without this a restore that did nothing would pass
    // unnoticed.
    zoom->setValue(Variant(0.0), false);

    ParamContainer empty;
    // A container without parameters is tried on the filled section first, to show that it has
    // nothing to do and leaves the section usable for the real restore.
    empty.restoreSettings(section);  // no parameters: nothing
    container.restoreSettings(section);
    Variant value;
    zoom->getValue(value);
    EXPECT_EQ(value, Variant(2.5));
    transient->getValue(value);
    EXPECT_EQ(value, Variant(int32(4)));
    EXPECT_EQ(controller.log, Log{"changed zoom"});  // restored with update

    // "params" of another kind is ignored.
    auto* plain = new Attributes;
    plain->setFloat("zoom", 7.0);
    settings.getAttributes(section)->setObject("params", plain->asUnknown(), IAttributeList::kTakeOver);
    container.restoreSettings(section);
    zoom->getValue(value);
    EXPECT_EQ(value, Variant(2.5));
    // Here "params" is a number and no object at all. The call has to get past it without treating
    // it as a list.
    settings.getAttributes(section)->setInt("params", 1);
    container.restoreSettings(section);
    settings.removeAllSections();
}

}  // namespace param_container_test
