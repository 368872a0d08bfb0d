// The host's "Synchronize" written straight from the component tree against the message
// built as lists and then coded: the same bytes in every code, on the demo host, the built-in
// model (as it starts, and with its values changed and some parameters disabled), the session
// tree, small trees made for the edge cases and a tree changed after it was written once; the
// same refusal where the tree nests too deep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "memory_network.h"
#include "session_tree.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/params/aliasparam.h"
#include "quorix/object/formatter.h"
#include "quorix/params/listparam.h"
#include "quorix/params/paramcurve.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;

namespace {

// The codes that every comparison loops over. kMJ has to stay first: the change test compares a
// later kMJ write with before[0], the entry taken for the first code.
constexpr uint32 kHostCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};

// The low byte becomes the first letter and the next byte the second, so 0x4241 would read "AB".
// Higher bits are dropped. The result only labels failures.
std::string codeName(uint32 code) {
    return std::string{char(code), char(code >> 8)};
}

// The packet's bytes, or "<none>" when it carries none.
std::string packetBytes(const EncodedMessage& encoded) {
    // A refused message gets a marker text instead of an empty string, so the depth test can
    // compare for it and expectSameBytes can rule it out.
    if (!encoded.isEncoded())
        return "<none>";
    // The length is passed because a packet may hold zero bytes. The string is a copy, so it stays
    // valid after the caller's local EncodedMessage is gone.
    return std::string(reinterpret_cast<const char*>(uintptr_t(encoded.packet.data)), encoded.packet.length);
}

// The reference route: makeSynchronize first builds the whole message as attribute lists, and
// encodeMessagePacket then codes it. Nothing is kept between calls, so after a change this gives
// the bytes that the direct route is measured against.
std::string treeRouteBytes(ServerRootComponent& root, uint32 code) {
    MessageAttributes message(MessageName::kSynchronize);
    root.makeSynchronize(message);
    EncodedMessage encoded;
    return packetBytes(encodeMessagePacket(encoded, message, code));
}

// The route under test: the root writes the packet itself, with no MessageAttributes made here.
// The header's code is checked even when the tree is refused, so a refusal must still set it. The
// check is an EXPECT because gtest's ASSERT macros need a function that returns void.
std::string directRouteBytes(ServerRootComponent& root, uint32 code) {
    EncodedMessage encoded;
    root.encodeSynchronize(encoded, code);
    EXPECT_EQ(encoded.packet.header.code, code);
    return packetBytes(encoded);
}

// Both routes in every code; the plain text is shown on a difference.
void expectSameBytes(ServerRootComponent& root) {
    for (uint32 code : kHostCodes) {
        SCOPED_TRACE(codeName(code));
        const std::string tree = treeRouteBytes(root, code);
        const std::string direct = directRouteBytes(root, code);
        ASSERT_NE(tree, "<none>");
        // Only kMJ strings go to ASSERT_EQ, which prints both sides. For the other codes the
        // comparison is reduced to a bool and just the sizes are printed. A failure leaves this
        // function alone, so the caller's loop goes on to its next tree.
        if (code == PacketCode::kMJ)
            ASSERT_EQ(direct, tree);
        else
            ASSERT_TRUE(direct == tree) << "sizes " << direct.size() << " and " << tree.size();
    }
}

//------------------------------------------------------------------------------------------
// The built-in model
//------------------------------------------------------------------------------------------

AutoPtr<ServerRootComponent> builtInModelHost() {
    // The model is loaded before the builder gets it, and the class factory is set before the
    // template is built. Failures are reported by EXPECT and do not stop the function, as it has
    // to return a root.
    auto model = adopt(new ComponentModelDocument);
    Url location;
    location.fromPosixPath(TESSALY_RESOURCE_DIR "/morvane.xml", IUrl::kFile);
    EXPECT_TRUE(model->load(location));
    auto root = adopt(new ServerRootComponent);
    UniversalComponentBuilder builder(model.get());
    auto factory = adopt(new ComponentClassFactory);
    builder.setClassFactory(factory.get());
    EXPECT_TRUE(builder.buildFromTemplate(*root, "Morvane", &ServerComponent::metaClass));
    root->initialize(nullptr);
    // Signals queued while building and initializing are delivered here, so that none arrives
    // between the two routes' writes.
    GetSignalHandler()->flush();
    return root;
}

// Every public parameter of the subtree moved off its value (texts and colours too); every
// 13th one disabled.
void changeEveryValue(UniversalComponent& component, int& counter) {
    ParamContainer& parameters = component.getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        // The number runs through the whole tree, a component's own parameters first and then its
        // children's. It is taken for public parameters only, so private ones do not shift the
        // values or the choice of disabled ones.
        const int k = counter++;
        switch (parameter->getType()) {
            case ParamType::kString:
                // The text holds a two-byte UTF-8 character, so byte count and character count
                // differ in each string written.
                parameter->fromString(String::fromUTF8(("W\xC3\xA4rt " + std::to_string(k)).c_str()), false);
                break;
            case ParamType::kColor:
                // The product wraps at 32 bits, the shift leaves 24 of them, and the top byte is
                // then set to FF. For k = 1, 0x9E3779B1 becomes 0x9E3779 and the colour
                // 0xFF9E3779. A parameter that does not offer IColorParam keeps its value.
                if (auto color = adopt(queryInterfaceOf<IColorParam>(parameter)))
                    color->setColor(Color(0xFF000000u | uint32(k * 2654435761u >> 8)), false);
                break;
            default:
                // The result lies strictly between 0 and 1: k = 0 gives 1/1001 and k = 27 gives
                // 1000/1001. As 37 and 1000 share no factor, any 1000 numbers in a row give 1000
                // different values.
                parameter->setNormalized(double((k * 37) % 1000 + 1) / 1001.0, false);
                break;
        }
        // Disabling comes after the value is set, so these parameters differ in both value and
        // state. k = 0 counts, so the first public parameter is disabled.
        if (k % 13 == 0)
            parameter->enable(false);
    }
    // A child that is no UniversalComponent is passed over together with everything below it.
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i))))
            changeEveryValue(*child, counter);
}

//------------------------------------------------------------------------------------------
// Small trees
//------------------------------------------------------------------------------------------

ServerComponent* addComponent(UniversalComponent& parent, const char* utf8Name) {
    // The parent's child list holds the reference. The returned pointer is borrowed and is good
    // for as long as the component stays in the tree.
    auto* child = new ServerComponent(String::fromUTF8(utf8Name));
    parent.addChild(adopt(child));
    return child;
}

// Adds a public float whose range is described as changeable only if mutableRange is set. The
// value 0.3125 is 5/16, exact in binary; spread evenly over -10 to 10 it is -3.75. The parameter
// is returned so that a case can disable or rename it in the same statement.
IParameter* addFloat(UniversalComponent& owner, const char* name, bool mutableRange = false) {
    IParameter* parameter = owner.getParameters().addFloat(-10.0, 10.0, name, 0);
    parameter->setFlag(ParamFlags::kPublic, true);
    parameter->setFlag(ParamFlags::kMutable, mutableRange);
    parameter->setNormalized(0.3125, false);
    return parameter;
}

// The text may be empty and is read as UTF-8, so cases can pass escaped bytes.
IParameter* addText(UniversalComponent& owner, const char* name, const char* utf8Text) {
    IParameter* parameter = owner.getParameters().addString(name, 0);
    parameter->setFlag(ParamFlags::kPublic, true);
    parameter->fromString(String::fromUTF8(utf8Text), false);
    return parameter;
}

// The list is always marked mutable, unlike addFloat's default. With no entries given it stays an
// empty list, which one of the cases relies on.
IParameter* addList(UniversalComponent& owner, const char* name, std::initializer_list<const char*> entries) {
    IParameter* parameter = owner.getParameters().addList(name, 0);
    parameter->setFlag(ParamFlags::kPublic, true);
    parameter->setFlag(ParamFlags::kMutable, true);
    if (auto* list = dynamic_cast<ListParam*>(parameter))
        for (const char* entry : entries)
            list->appendString(String::fromUTF8(entry), -1);
    return parameter;
}

// A chain of levels components below parent, the last one with a value.
void addChain(UniversalComponent& parent, int levels) {
    // Each step goes one component deeper, so addChain(root, 63) puts the value in the 63rd
    // component below the root. With 0 levels it would land on parent itself.
    UniversalComponent* at = &parent;
    for (int i = 0; i < levels; i++)
        at = addComponent(*at, "n");
    addFloat(*at, "v");
}

// One tree for the comparison: name labels a failure, and build fills a fresh root before it is
// initialized.
struct TreeCase {
    const char* name;
    std::function<void(ServerRootComponent&)> build;
};

// The lambdas capture nothing and each gets its own root, so cases can be added or reordered
// freely. Their helpers return borrowed pointers that must not outlive the root.
std::vector<TreeCase> smallTrees() {
    return {
        {"an empty root", [](ServerRootComponent&) {}},
        {"empty components, hidden and private ones left out",
         [](ServerRootComponent& root) {
             addComponent(root, "empty");
             ServerComponent* group = addComponent(root, "group");
             addComponent(*addComponent(*group, "deeper"), "deepest");
             // The component has a public value, so its hidden flag alone is what sets it apart
             // from a described one.
             ServerComponent* hidden = addComponent(root, "hidden");
             addFloat(*hidden, "v");
             hidden->setHidden(true);
             ServerComponent* quiet = addComponent(root, "private");
             addFloat(*quiet, "v")->setFlag(ParamFlags::kPublic, false);
             // "outer" has nothing of its own, but it is needed as the way to the value in
             // "inner".
             addFloat(*addComponent(*addComponent(root, "outer"), "inner"), "v");
             // An empty component comes last, after one with content, so the end of the child list
             // is also tested with nothing to describe.
             addComponent(root, "last");
         }},
        {"a mutable component without parameters writes its class",
         [](ServerRootComponent& root) {
             // Both components lack parameters and differ only in the mutable flag, which is
             // enough to make the second one write its class.
             addComponent(root, "plain");
             addComponent(root, "changing")->setMutable(true);
         }},
        {"every section, asked for in another order in each component",
         [](ServerRootComponent& root) {
             addFloat(root, "tempo");
             ServerComponent* a = addComponent(root, "a");
             // The special parameters come in a different order each time: "a" has a disabled one,
             // a list, then a range; "b" starts with the list and has a range that is disabled
             // too; "c" starts with the range. The names "gain" and "mode" recur with other
             // contents, so nothing noted for one component may be reused for the next.
             addFloat(*a, "plain");
             addFloat(*a, "off")->enable(false);
             addList(*a, "mode", {"One", "Two", "Three"});
             addFloat(*a, "gain", true);
             addText(*a, "label", "Bass");
             ServerComponent* b = addComponent(root, "b");
             addList(*b, "mode", {"X"});
             addFloat(*b, "gain", true)->enable(false);
             addList(*b, "empty", {});
             ServerComponent* c = addComponent(root, "c");
             addFloat(*c, "gain", true);
             addText(*c, "label", "")->enable(false);
             IParameter* colour = c->getParameters().addColor("colour", 0);
             colour->setFlag(ParamFlags::kPublic, true);
             colour->setFlag(ParamFlags::kMutable, true);
         }},
        {"non-ASCII names and texts",
         [](ServerRootComponent& root) {
             ServerComponent* channel = addComponent(root, "Kan\xC3\xA4l \xE2\x99\xAB");
             // The literal is split before the "e" because a hex escape takes in every hex digit
             // that follows, and "\x9Fe" would be one escape. The text mixes characters of two,
             // three and four bytes with quotes, a backslash and a tab, which a text code has to
             // escape.
             addText(*channel, "label", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xF0\x9D\x84\x9E \"quoted\" \\ \t");
             addFloat(*channel, "Lautst\xC3\xA4rke", true);
             addList(*channel, "Modus\xE2\x80\xA6", {"\xC3\xA9t\xC3\xA9", "hiver", ""});
             addText(*channel, "a name that is longer than sixteen bytes", "and a text that is too");
             addFloat(*addComponent(root, "\xE2\x82\xAC"), "v");
         }},
        {"two public parameters of one name",
         [](ServerRootComponent& root) {
             // A name used twice makes a component go through its lists. "sub" lies below it and
             // "after" beside it, so the writer has to come back to the direct way correctly.
             ServerComponent* channel = addComponent(root, "ch");
             addFloat(*channel, "gain", true);
             addFloat(*channel, "pan");
             addList(*channel, "gain", {"A", "B"})->enable(false);
             addFloat(*addComponent(*channel, "sub"), "v");
             addFloat(*addComponent(root, "after"), "v");
         }},
        {"two described children of one name, and an empty one of the same name",
         [](ServerRootComponent& root) {
             // Three children are called "twin": an empty one, then two with content and another
             // child between them. In "single" just one of the two twins has content, so there the
             // described names do not clash.
             ServerComponent* group = addComponent(root, "group");
             addComponent(*group, "twin");
             addFloat(*addComponent(*group, "twin"), "first");
             addFloat(*addComponent(*group, "other"), "v");
             addText(*addComponent(*group, "twin"), "second", "x");
             ServerComponent* single = addComponent(root, "single");
             addComponent(*single, "twin");
             addFloat(*addComponent(*single, "twin"), "only");
         }},
        {"aliases, renamed parameters and children of derived classes",
         [](ServerRootComponent& root) {
             ServerComponent* source = addComponent(root, "source");
             IParameter* original = addFloat(*source, "level", true);
             // The rename comes after the parameter was added, so the description has to use the
             // current name and not the one it was registered with.
             addFloat(*source, "before")->setName("after");
             auto* alias = new AliasParam("alias");
             alias->setOriginal(original);
             alias->asParameter()->setFlag(ParamFlags::kPublic, true);
             source->getParameters().add(adopt(alias->asParameter()), 0);
             // This alias is public but has no original, so both routes must cope with an alias
             // that points at nothing.
             auto* unbound = new AliasParam("unbound");
             unbound->asParameter()->setFlag(ParamFlags::kPublic, true);
             source->getParameters().add(adopt(unbound->asParameter()), 0);
             addList(*source, "mode", {"A", "B"})->setName("style");
             auto* derived = new ServerAliasComponent(String::fromASCII("derived"));
             root.addChild(adopt(derived));
             addFloat(*derived, "v")->setName("w");
             addFloat(*addComponent(*derived, "plain"), "v");
             // The original is renamed last, when the alias is already bound to it and both are in
             // the container.
             original->setName("gain");
         }},
        {"ranges with units, curves and a curve's mid",
         [](ServerRootComponent& root) {
             ServerComponent* channel = addComponent(root, "ch");
             IParameter* gain = addFloat(*channel, "gain", true);
             gain->setFormatter(adopt(FormatterFactory::createFormatter("System.Percent")).get());
             auto curve = adopt(ParamCurve::createCurve("log"));
             // The two outer numbers are the range and 0.5f the mid. "fader" below gets a curve
             // with no such call, and "plain" has none, so the three ranges each differ in what
             // there is to write.
             nativeCast<InterpolatorCurve>(curve.get())->setRange(1.f, 4.f, 0.5f);
             gain->setCurve(curve.get());
             addFloat(*channel, "fader", true)->setCurve(adopt(ParamCurve::createCurve("fadercurve")).get());
             addFloat(*channel, "plain", true);
         }},
        {"duplicates at the root",
         [](ServerRootComponent& root) {
             // Here the clash is among the root's own children, so it is the top level of the
             // message that has two entries of one name.
             addFloat(*addComponent(root, "x"), "v");
             addFloat(*addComponent(root, "x"), "w");
         }},
        {"nested lists down to the deepest level a message holds",
         [](ServerRootComponent& root) {
             // 63 components below the root is the most a message takes; the refusal test goes to
             // 64. "beside" is written after the way back up through all of them.
             addChain(root, 63);
             addFloat(*addComponent(root, "beside"), "v");
         }},
        {"the same depth below a component described through its lists",
         [](ServerRootComponent& root) {
             // "top" counts as a level, so 1 + 62 reaches the same 63. The two parameters named
             // "twice" send "top" through its lists, which must not cost an extra level.
             ServerComponent* top = addComponent(root, "top");
             addChain(*top, 62);
             addFloat(*top, "twice");
             addFloat(*top, "twice");
         }},
    };
}

//------------------------------------------------------------------------------------------
// Changes between two synchronisations
//------------------------------------------------------------------------------------------

// The tree that each change starts from.
void buildChangingTree(ServerRootComponent& root) {
    // The changes look their targets up by these names, so a rename here needs one there. "hidden"
    // and "quiet" start out of the description and "group" starts empty, so that a change can
    // bring each of them in.
    addFloat(root, "tempo");
    ServerComponent* first = addComponent(root, "ch1");
    addFloat(*first, "gain", true);
    addFloat(*first, "pan");
    addText(*first, "label", "Bass");
    addList(*first, "mode", {"A", "B"});
    ServerComponent* second = addComponent(root, "ch2");
    addFloat(*second, "gain", true);
    addFloat(*addComponent(*second, "fx"), "mix");
    addComponent(*addComponent(root, "group"), "inner");
    ServerComponent* hidden = addComponent(root, "hidden");
    addFloat(*hidden, "v");
    hidden->setHidden(true);
    addFloat(*addComponent(root, "quiet"), "v")->setFlag(ParamFlags::kPublic, false);
}

// Gives null if the child is missing or of another class. The changes use the result unchecked, so
// they may only name what buildChangingTree adds.
ServerComponent* childOf(UniversalComponent& parent, const char* name) {
    return dynamic_cast<ServerComponent*>(parent.findChildNode(String::fromASCII(name)));
}

IParameter* parameterOf(UniversalComponent& owner, const char* name) {
    return owner.getParameters().findParameter(CString(name));
}

// One change to a tree that was already written. It must alter the kMJ bytes, or the test's
// EXPECT_NE fails. As change returns nothing, it may use ASSERT macros, which leave just the
// lambda.
struct ChangeCase {
    const char* name;
    std::function<void(ServerRootComponent&)> change;
};

// Every change works on its own new tree, so they do not build on each other. Some also alter how
// a component has to be written: renaming "pan" to "gain" gives "ch1" two parameters of one name,
// and a second "ch2" does the same to the root's children.
std::vector<ChangeCase> treeChanges() {
    return {
        {"a value changed",
         [](ServerRootComponent& root) { parameterOf(root, "tempo")->setNormalized(0.75f, false); }},
        {"a text and a state changed",
         [](ServerRootComponent& root) {
             ServerComponent* first = childOf(root, "ch1");
             parameterOf(*first, "label")->fromString(String::fromASCII("Lead"), false);
             parameterOf(*first, "pan")->enable(false);
         }},
        {"a list's entries changed",
         [](ServerRootComponent& root) {
             if (auto* list = dynamic_cast<ListParam*>(parameterOf(*childOf(root, "ch1"), "mode")))
                 list->appendString(String::fromASCII("C"), -1);
         }},
        {"a parameter added",
         [](ServerRootComponent& root) { addFloat(*childOf(root, "ch2"), "width", true); }},
        {"a parameter removed",
         [](ServerRootComponent& root) {
             ServerComponent* first = childOf(root, "ch1");
             IParameter* pan = parameterOf(*first, "pan");
             // The assert stands before adopt: if the removal failed, the container would still
             // own the parameter and releasing it here would be one release too many.
             ASSERT_TRUE(first->getParameters().remove(pan));
             adopt(pan);  // the container's reference, handed back
         }},
        {"a component's last public parameter removed",
         [](ServerRootComponent& root) {
             // "mix" is the only parameter in "fx", so the component itself stays but has nothing
             // left to describe.
             ServerComponent* fx = childOf(*childOf(root, "ch2"), "fx");
             IParameter* mix = parameterOf(*fx, "mix");
             ASSERT_TRUE(fx->getParameters().remove(mix));
             adopt(mix);
         }},
        {"a parameter renamed",
         [](ServerRootComponent& root) { parameterOf(*childOf(root, "ch1"), "pan")->setName("balance"); }},
        {"a parameter renamed to the name of another",
         [](ServerRootComponent& root) { parameterOf(*childOf(root, "ch1"), "pan")->setName("gain"); }},
        {"a parameter made private and another public",
         [](ServerRootComponent& root) {
             // One parameter leaves the description and another enters it, the latter in a
             // component that had no public parameter until now.
             parameterOf(*childOf(root, "ch1"), "gain")->setFlag(ParamFlags::kPublic, false);
             parameterOf(*childOf(root, "quiet"), "v")->setFlag(ParamFlags::kPublic, true);
         }},
        {"a range made changeable",
         [](ServerRootComponent& root) {
             parameterOf(*childOf(root, "ch1"), "pan")->setFlag(ParamFlags::kMutable, true);
         }},
        {"a component replaced by another of its name",
         [](ServerRootComponent& root) {
             ServerComponent* old = childOf(root, "ch1");
             ASSERT_TRUE(root.removeChild(old));
             adopt(old);  // the list's reference, handed back
             // The old component has been released by now, so the new one has the same name and
             // may even be given the same address. Neither can serve as a sign that nothing
             // changed.
             ServerComponent* replacement = addComponent(root, "ch1");
             addText(*replacement, "label", "New");
             addFloat(*addComponent(*replacement, "fx"), "mix", true);
         }},
        {"a second child of one name added",
         [](ServerRootComponent& root) { addFloat(*addComponent(root, "ch2"), "v"); }},
        {"a parameter added below an empty group",
         [](ServerRootComponent& root) { addFloat(*childOf(*childOf(root, "group"), "inner"), "v"); }},
        {"a component hidden and another shown",
         [](ServerRootComponent& root) {
             childOf(root, "ch2")->setHidden(true);
             childOf(root, "hidden")->setHidden(false);
         }},
        {"a component made mutable",
         [](ServerRootComponent& root) { childOf(root, "group")->setMutable(true); }},
    };
}

class HostSynchronizeTest : public ::testing::Test {
protected:
    Quorix::Test::MemoryNetwork net;

    // Runs while net still exists, as gtest destroys the fixture's members after TearDown, so
    // signals still queued are delivered before the network goes.
    void TearDown() override { GetSignalHandler()->flush(); }
};

TEST_F(HostSynchronizeTest, SmallTreesGiveTheSameBytesOnBothRoutesInEveryCode) {
    for (const TreeCase& tree : smallTrees()) {
        SCOPED_TRACE(tree.name);
        auto root = adopt(new ServerRootComponent);
        tree.build(*root);
        // The tree is complete before initialize, and terminate runs before the AutoPtr lets the
        // root go at the end of each round.
        ASSERT_EQ(root->initialize(nullptr), kResultOk);
        expectSameBytes(*root);
        root->terminate();
    }
}

TEST_F(HostSynchronizeTest, AChangeOfTheTreeBetweenTwoSynchronisationsGivesTheBytesOfAFreshWrite) {
    for (const ChangeCase& change : treeChanges()) {
        SCOPED_TRACE(change.name);
        auto root = adopt(new ServerRootComponent);
        buildChangingTree(*root);
        ASSERT_EQ(root->initialize(nullptr), kResultOk);
        // Only the first entry is compared later. The loop still writes every code once, so that
        // whatever the root keeps from a write, for any code, is there when the change comes.
        std::vector<std::string> before;
        for (uint32 code : kHostCodes)
            before.push_back(directRouteBytes(*root, code));
        change.change(*root);
        // A change may be announced by queued signals; they have to reach the root before it is
        // written again.
        GetSignalHandler()->flush();
        expectSameBytes(*root);
        // Equal bytes on both routes would prove little if the change had no effect on the
        // description, so the kMJ text must differ from the first write.
        EXPECT_NE(directRouteBytes(*root, PacketCode::kMJ), before[0])
            << "the change shows in the description";
        root->terminate();
    }
}

TEST_F(HostSynchronizeTest, ATreeNestedBeyondTheMessageDepthIsRefusedOnBothRoutes) {
    for (const bool duplicateOnTheWay : {false, true}) {
        SCOPED_TRACE(duplicateOnTheWay ? "a component on the way described through its lists" : "direct");
        auto root = adopt(new ServerRootComponent);
        ServerComponent* top = addComponent(*root, "top");
        // "top" and 63 more make 64 levels, one beyond the deepest tree that the small cases
        // expect to be written.
        addChain(*top, 63);
        if (duplicateOnTheWay) {  // "top" is described through its lists
            addFloat(*top, "twice");
            addFloat(*top, "twice");
        }
        ASSERT_EQ(root->initialize(nullptr), kResultOk);
        for (uint32 code : kHostCodes) {
            SCOPED_TRACE(codeName(code));
            EXPECT_EQ(treeRouteBytes(*root, code), "<none>");
            EXPECT_EQ(directRouteBytes(*root, code), "<none>");
        }
        root->terminate();
    }
}

TEST_F(HostSynchronizeTest, TheSessionTreeGivesTheSameBytesWithEachSeed) {
    auto root = adopt(new ServerRootComponent);
    // The same two sizes go to the builder and to setSessionValues. Both seeds use one tree, so
    // the second round also covers values changed after a full write.
    Quorix::Test::buildSessionTree<ServerComponent>(*root, 8, 40);
    ASSERT_EQ(root->initialize(nullptr), kResultOk);
    for (int seed : {1, 2}) {
        SCOPED_TRACE(seed);
        Quorix::Test::setSessionValues(*root, seed, 8, 40);
        expectSameBytes(*root);
    }
    root->terminate();
}

TEST_F(HostSynchronizeTest, TheDemoHostGivesTheSameBytes) {
    ASSERT_TRUE(runInitializers());
    auto demo = adopt(new DAWDemoComponent);
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    // The demo's start-up signals are delivered before the comparison, so that both routes see the
    // same state.
    GetSignalHandler()->flush();
    expectSameBytes(*demo);
    // The order matters: the demo is terminated, its last signals are delivered, its reference is
    // dropped, and only then does the library shut down what runInitializers started.
    demo->terminate();
    GetSignalHandler()->flush();
    demo = nullptr;
    terminate();
}

TEST_F(HostSynchronizeTest, TheBuiltInModelGivesTheSameBytesAsItStartsAndWithEveryValueChanged) {
    ASSERT_TRUE(runInitializers());
    AutoPtr<ServerRootComponent> root = builtInModelHost();
    {
        SCOPED_TRACE("as it starts");
        expectSameBytes(*root);
    }
    int counter = 0;
    changeEveryValue(*root, counter);
    GetSignalHandler()->flush();
    // Guards against a model that loaded only in part, where the comparison would pass on very
    // little. With more than 1000 numbers used, the value formula has also run through its full
    // cycle.
    ASSERT_GT(counter, 1000);
    {
        SCOPED_TRACE("every value changed, 1 in 13 disabled");
        expectSameBytes(*root);
    }
    root->terminate();
    GetSignalHandler()->flush();
    // The root has to be gone before the library's terminate, so the reference is dropped here and
    // not at the end of the scope.
    root = nullptr;
    terminate();
}

}  // namespace
