// "Synchronize" read straight from the packet's text against the route through a decoded
// message: the host's description of the session tree in every code, and hand-written texts
// (kinds, shared strings, repeated names, type ids, targets, caps, damaged bytes) on the small
// tree. Both routes must leave the same values, states, ranges and list entries, and drop or
// refuse the same messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deflated.h"
#include "memory_network.h"
#include "parameter_values.h"
#include "message_bytes.h"
#include "remote_tree.h"
#include "session_tree.h"
#include "tree_snapshot.h"
#include "quorix/client/clientroot.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;
using Quorix::Test::sameSnapshot;
using Quorix::Test::snapshotOf;

namespace {

// What became of one message on either route.
enum class Outcome { kHandled, kDropped, kRefused };

// Lets a failed comparison print a word instead of a bare enum value.
const char* outcomeName(Outcome outcome) {
    return outcome == Outcome::kHandled ? "handled" : outcome == Outcome::kDropped ? "dropped" : "refused";
}

// The route through the decoded message, as the client took it before.
Outcome treeRoute(ClientRootComponent& root, const MessagePacket& packet, const MessageLimits& limits) {
    MessageAttributes message;
    // Tells the two kinds of failure apart: a message beyond the limits is refused, one that
    // cannot be read is dropped. Both make decodePacket return false.
    bool beyondLimits = false;
    if (!message.decodePacket(packet, MessageAttributes::noClasses(), limits, &beyondLimits))
        return beyondLimits ? Outcome::kRefused : Outcome::kDropped;
    // Any decodable message counts as handled, even one that is no "Synchronize" or that changes
    // nothing in the tree.
    root.handleMessage(message);
    return Outcome::kHandled;
}

// The text route; another message goes the tree route.
Outcome textRoute(ClientRootComponent& root, const MessagePacket& packet, const MessageLimits& limits,
                  std::string& reason) {
    // Tries the packet's text first. The result code maps one to one to an Outcome, apart from
    // kOtherMessage, which says that the text route is not meant for this message.
    const SynchronizeResult result = root.applySynchronizePacket(packet, limits);
    // Copied before the switch, so the caller gets it whichever way the message goes.
    reason = result.reason;
    switch (result.code) {
        case SynchronizeResult::kApplied:
            return Outcome::kHandled;
        case SynchronizeResult::kDropped:
            return Outcome::kDropped;
        case SynchronizeResult::kRefused:
            return Outcome::kRefused;
        // Leaves the switch for the tree route below. That gives another message the same
        // treatment on both routes, so their trees can still be compared.
        case SynchronizeResult::kOtherMessage:
            break;
    }
    return treeRoute(root, packet, limits);
}

// A class whose only purpose is to be recognised by name in a snapshot after a component was made
// anew.
class ChannelOfItsOwn : public RemoteComponent {
public:
    DECLARE_CLASS(ChannelOfItsOwn, RemoteComponent)
    using RemoteComponent::RemoteComponent;
};

DEFINE_CLASS(ChannelOfItsOwn, RemoteComponent)

constexpr UID kChannelOfItsOwnID{0x6A6B6C6D, 0x0102, 0x0304, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
// Gives the class its ID before main runs. It has to stay below DEFINE_CLASS, since the statics of
// a file are initialised in order of definition.
const bool channelOfItsOwnID = [] {
    ChannelOfItsOwn::metaClass.classID = kChannelOfItsOwnID;
    return true;
}();

// Two client trees of one shape, one for each route.
template <class Build>
struct RoutePair {
    // The tree that takes messages through treeRoute; its twin below takes them through textRoute.
    // Mixing them up would make the comparison meaningless.
    AutoPtr<ClientRootComponent> tree = adopt(new ClientRootComponent);
    AutoPtr<ClientRootComponent> text = adopt(new ClientRootComponent);
    // The same function builds both trees, so any later difference comes from the routes. Building
    // comes before initialising, as with the client in the other tests.
    explicit RoutePair(Build build) {
        build(*tree);
        build(*text);
        tree->initialize(nullptr);
        text->initialize(nullptr);
        // Delivers the signals still queued from building and initialising, so that both trees
        // start from a settled state.
        GetSignalHandler()->flush();
    }
    ~RoutePair() {
        tree->terminate();
        text->terminate();
    }
};

class SynchronizeRoutesTest : public ::testing::Test {
protected:
    // Only the last test delivers packets through it; the others hand their packets straight to
    // the two routes.
    Quorix::Test::MemoryNetwork net;
};

//------------------------------------------------------------------------------------------
// The host's description of the session tree
//------------------------------------------------------------------------------------------

TEST_F(SynchronizeRoutesTest, TheHostsDescriptionLeavesTheSameTreeOnBothRoutesInEveryCode) {
    auto host = adopt(new ServerRootComponent);
    // The sizes 8 and 40 have to be the same here, in the client trees and in setSessionValues
    // below, or the description would name components and parameters that one side does not have.
    Quorix::Test::buildSessionTree<ServerComponent>(*host, 8, 40);
    ASSERT_EQ(host->initialize(nullptr), kResultOk);
    const auto build = [](ClientRootComponent& root) { Quorix::Test::buildSessionTree<RemoteComponent>(root, 8, 40); };
    for (uint32 code : {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ}) {
        // The first letter of a code sits in its lowest byte and the second in the next, so this
        // puts the two letters in reading order into a failure report.
        SCOPED_TRACE((std::string{char(code), char(code >> 8)}));
        // A new pair for each code, so no code profits from what an earlier one left in the trees.
        RoutePair pair(build);
        // Kept for the check after the loop: two routes that both did nothing would also compare
        // equal.
        const auto fresh = snapshotOf(*pair.text);
        // A second description with other values, states and entries over the first, as a
        // client synchronised again takes it.
        for (int seed : {1, 2}) {
            // The host moves on to the next set of values while the pair stays. The second round
            // therefore shows whether both routes overwrite and replace old state alike.
            Quorix::Test::setSessionValues(*host, seed, 8, 40);
            MessageAttributes message(MessageName::kSynchronize);
            host->makeSynchronize(message);
            // One encoded packet serves both routes, so they work on identical bytes.
            EncodedMessage encoded;
            ASSERT_TRUE(encodeMessagePacket(encoded, message, code).isEncoded());
            std::string reason;
            EXPECT_EQ(treeRoute(*pair.tree, encoded.packet, ComponentClient::kServerLimits), Outcome::kHandled);
            EXPECT_EQ(textRoute(*pair.text, encoded.packet, ComponentClient::kServerLimits, reason), Outcome::kHandled);
            // Both trees may have signals queued by the description. The snapshots are taken only
            // once these have run.
            GetSignalHandler()->flush();
            EXPECT_TRUE(sameSnapshot(snapshotOf(*pair.tree), snapshotOf(*pair.text)));
        }
        EXPECT_FALSE(sameSnapshot(fresh, snapshotOf(*pair.text)));  // the description did change the tree
    }
    host->terminate();
}

//------------------------------------------------------------------------------------------
// Hand-written texts on the small tree
//------------------------------------------------------------------------------------------

struct TextCase {
    // Shown in the trace of a failure together with the code.
    const char* name;
    std::string json;
    // Expected of both routes, for the plain and the compressed form of the text.
    Outcome outcome;
    // Most cases run with the limits a client applies to its server; only those about the caps on
    // size and entries bring their own.
    MessageLimits limits = ComponentClient::kServerLimits;
};

// {"id":"Synchronize", <members>}
std::string synchronize(const std::string& members) {
    // The comma is added only when members follow, so empty members still give valid JSON:
    // {"id":"Synchronize"}.
    return R"({"id":"Synchronize")" + (members.empty() ? "" : "," + members) + "}";
}

// The description of mixer/ch1.
std::string channel(const std::string& description) {
    // Three lists are opened on the way to ch1, and the three braces added here close them. The
    // description has to bring its own braces.
    return synchronize(R"("children":{"mixer":{"children":{"ch1":)" + description + "}}}");
}

// Objects nested levels deep below the message, one value at the bottom.
std::string nested(int levels) {
    // nested(1) gives "deep":{"n":1}. The message around it counts as a level as well, which is
    // why kMaxMessageDepth - 1 is the deepest nesting that is still handled.
    std::string open, close;
    for (int i = 0; i < levels; i++) {
        open += R"({"n":)";
        close += "}";
    }
    return synchronize(R"("deep":)" + open + "1" + close);
}

// A description of ch1 with count values in all (the message's entries: "id", the lists on
// the way and the values).
std::string withEntries(int values) {
    // The names v0, v1 and so on fit no parameter of the tree, so they count as entries without
    // changing a value. With the 6 entries around them 98 values make 104, which is just the cap
    // of the case that uses it, and 99 make 105, one too many.
    std::string list;
    for (int i = 0; i < values; i++)
        list += (i ? "," : "") + std::string(R"("v)") + std::to_string(i) + R"(":0.5)";
    return channel(R"({"values":{)" + list + "}}");
}

// A description of ch1 with more values than a short list holds, "volume" among them twice.
std::string withRepeatedVolume() {
    // The first "volume" is followed by 40 other values before the name comes again, this time as
    // null. That puts the two far apart, so a reader that only compares neighbouring names would
    // miss the repetition. "gain" comes after it to show that reading goes on.
    std::string list = R"("volume":10)";
    for (int i = 0; i < 40; i++)
        list += ",\"v" + std::to_string(i) + "\":0.5";
    return channel(R"({"values":{)" + list + R"(,"volume":null,"gain":0.25}})");
}

// Covers each kind of list at once and mixes in awkward members: a colour above the signed 32-bit
// range, a state with a fraction, a text with an escaped character, and list entries that are a
// number, null or a list. It also serves the size cases, which set their caps from its length.
const std::string kFull = channel(R"({"values":{"volume":30,"label":"Bass \u00e9","color":4278190335,"mode":2,)"
                                  R"("gain":0.75,"muted":true,"locked":9},"states":{"volume":1,"gain":3.7},)"
                                  R"("strings":{"mode":["A","B",5,null,{"x":1},"F"]},"ranges":{"gain":{"min":-10,)"
                                  R"("max":10,"def":2,"mid":1,"curve":"log","units":"dB"}}})");

// The outcome says only whether a message was taken, dropped or refused. What a handled text does
// to the tree is not written down: the test compares the two trees with each other. A case can
// therefore be "handled" although every value in it is ignored, as with unknown names or a text
// without an id.
std::vector<TextCase> textCases() {
    std::vector<TextCase> cases = {
        {"values states entries and a range", kFull, Outcome::kHandled},
        {"the root's own values", synchronize(R"("values":{"tempo":0.5,"secret":0.9})"), Outcome::kHandled},
        {"shared entries by index",
         synchronize(R"("shared":{"strings":[["X","Y"],"no queue",["P","Q","R","S"]]},"children":{"mixer":)"
                     R"({"children":{"ch1":{"values":{"mode":3},"strings":{"mode":2}}}}})"),
         Outcome::kHandled},
        {"a shared index of a text, beyond the end, negative and cut toward zero",
         synchronize(R"("shared":{"strings":[["X","Y"],"no queue",["P","Q","R","S"]]},"children":{"mixer":)"
                     R"({"children":{"ch1":{"values":{"mode":1,"gain":0.5},"strings":{"mode":1}},)"
                     R"("ch2":{"values":{"volume":3}}}}})"),
         Outcome::kHandled},
        {"shared index 2.9", channel(R"({"values":{"mode":1},"strings":{"mode":2.9}})"), Outcome::kHandled},
        {"shared index 2.9 with shared strings",
         synchronize(R"("shared":{"strings":[["X"],["Y"],["P","Q","R"]]},"children":{"mixer":)"
                     R"({"children":{"ch1":{"values":{"mode":1},"strings":{"mode":2.9}}}}})"),
         Outcome::kHandled},
        {"shared strings that are no list",
         synchronize(R"("shared":[["X"]],"children":{"mixer":{"children":{"ch1":{"values":{"mode":0},)"
                     R"("strings":{"mode":0}}}}})"),
         Outcome::kHandled},
        {"entries that are a list of names", channel(R"({"values":{"mode":0},"strings":{"mode":{"a":"X"}}})"),
         Outcome::kHandled},
        {"values of every kind for every parameter",
         channel(R"({"values":{"volume":"77","label":12.5,"color":-5,"mode":null,"gain":[1],"muted":{"a":1},)"
                 R"("locked":1e300}})"),
         Outcome::kHandled},
        {"huge numbers saturate", channel(R"({"values":{"color":1e300,"gain":-1e300,"volume":1e300}})"),
         Outcome::kHandled},
        {"a range of odd members",
         channel(R"({"values":{"gain":0.5},"ranges":{"gain":{"min":"low","max":true,"def":null,"curve":5,)"
                 R"("units":{"a":1}}}})"),
         Outcome::kHandled},
        {"a range that is no list", channel(R"({"values":{"gain":0.5},"ranges":{"gain":[0,4]}})"), Outcome::kHandled},
        {"a palette", channel(R"({"values":{"color":16711935},"ranges":{"color":[1,2,"x",null,{"a":1}]}})"),
         Outcome::kHandled},
        {"states of every kind",
         channel(R"({"values":{"volume":1,"label":"a","gain":0.5,"muted":1,"locked":2,"color":3},)"
                 R"("states":{"volume":"1","label":2.9,"gain":-1,"muted":null,"locked":{"a":1},"color":[1]}})"),
         Outcome::kHandled},
        {"a list given again replaces the first",
         channel(R"({"values":{"volume":10,"gain":0.1},"states":{"volume":1},"values":{"volume":20},)"
                 R"("states":{"gain":1}})"),
         Outcome::kHandled},
        {"a value given again", channel(R"({"values":{"volume":10,"volume":20,"gain":0.3,"gain":0.6}})"),
         Outcome::kHandled},
        {"a value given again as another kind",
         channel(R"({"values":{"volume":10,"label":"x","volume":null,"label":{"a":1},"gain":"0.5","gain":0.6}})"),
         Outcome::kHandled},
        {"a child given again",
         synchronize(R"("children":{"mixer":{"children":{"ch1":{"values":{"volume":10,"gain":0.2}},)"
                     R"("ch2":{"values":{"volume":3}},"ch1":{"values":{"volume":30}},"ch2":[1]}}})"),
         Outcome::kHandled},
        {"a long list with a value given again", withRepeatedVolume(), Outcome::kHandled},
        {"a type id makes a description no list",
         synchronize(R"("children":{"mixer":{"children":{"ch1":{"__typeid":"Attributes","values":{"volume":5}},)"
                     R"("ch2":{"values":{"volume":6}}}}})"),
         Outcome::kHandled},
        {"a type id of a class of lists keeps the list",
         synchronize(R"("children":{"mixer":{"children":{"ch1":{"__typeid":"MessageAttributes","values":)"
                     R"({"volume":5,"__typeid":"Attributes"}},"ch2":{"values":{"volume":6}}}}})"),
         Outcome::kHandled},
        {"a type id of a queue or an entry",
         synchronize(R"("children":{"mixer":{"children":{"ch1":{"values":{"volume":5},"strings":{"mode":)"
                     R"({"__typeid":"AttributeQueue"}}},"ch2":{"__typeid":"Attribute","values":{"volume":6}}}}})"),
         Outcome::kHandled},
        {"a type id of a class that is not allowed",
         synchronize(R"("children":{"mixer":{"children":{"ch1":{"__typeid":"RemoteComponent","values":)"
                     R"({"volume":5}},"ch2":{"values":{"volume":6}}}}})"),
         Outcome::kHandled},
        {"type ids of every kind",
         synchronize(R"("children":{"mixer":{"children":{"ch1":{"values":{"volume":5,"__typeid":""},)"
                     R"("states":{"__typeid":null,"volume":1},"ranges":{"__typeid":7,"gain":{"min":0,"max":2}},)"
                     R"("strings":{"__typeid":{"a":1},"mode":["Z"]}},"ch2":{"values":{"volume":6},)"
                     R"("__typeid":"x","__typeid":""}}}})"),
         Outcome::kHandled},
        {"names beyond ASCII and names that are no UTF-8",
         synchronize("\"children\":{\"mixer\":{\"children\":{\"ch1\":{\"valu\xFF\xFF" "es\":{\"volume\":5},"
                     "\"values\":{\"vol\xC3\xA9\":1,\"volu\x80me\":8,\"gain\xFF\":0.5}},"
                     "\"ch2\xEA\":{\"values\":{\"volume\":6}},\"ch\xC3\xA9" "2\":{\"values\":{\"volume\":7}}}}}"),
         Outcome::kHandled},
        {"a text that is no UTF-8", channel("{\"values\":{\"label\":\"\xB4\x9E\x8C\x8C\",\"volume\":3}}"),
         Outcome::kHandled},
        {"names cut at a NUL", channel(R"({"values":{"volume\u0000x":44,"gain":0.2}})"), Outcome::kHandled},
        {"a child named with a NUL",
         synchronize(R"("children":{"mixer":{"children":{"ch2\u0000y":{"values":{"volume":9}}}}})"),
         Outcome::kHandled},
        {"unknown names and children that are no lists",
         synchronize(R"("values":{"nothing":1},"children":{"nowhere":{"values":{"tempo":0.1}},)"
                     R"("mixer":{"children":{"ch1":[1,2],"ch2":"text"}}})"),
         Outcome::kHandled},
        {"a private parameter keeps its value", synchronize(R"("values":{"secret":0.75})"), Outcome::kHandled},
        {"the empty url is the root", synchronize(R"("url":"","values":{"tempo":0.25})"), Outcome::kHandled},
        {"a url of a slash is the root too", synchronize(R"("url":"/","values":{"tempo":0.25})"), Outcome::kHandled},
        {"a url below the root",
         synchronize(R"("url":"mixer","values":{"tempo":0.25},"children":{"ch2":{"values":{"volume":7}}})"),
         Outcome::kHandled},
        {"another message", R"({"id":"SynchronizeX","values":{"tempo":0.25}})", Outcome::kHandled},
        {"an id given again", R"({"id":"Other","values":{"tempo":0.25},"id":"Synchronize"})", Outcome::kHandled},
        {"an id of a number", R"({"id":5,"values":{"tempo":0.25}})", Outcome::kHandled},
        {"no id", R"({"values":{"tempo":0.25}})", Outcome::kHandled},
        {"a root list", R"([{"id":"Synchronize"}])", Outcome::kHandled},
        {"a cut text", channel(R"({"values":{"volume":30}})").substr(0, 60), Outcome::kDropped},
        {"a text that is no JSON", R"({"id":"Synchronize","values":{"volume":30,}})", Outcome::kDropped},
        {"nested as deep as allowed", nested(kMaxMessageDepth - 1), Outcome::kHandled},
        {"nested one level deeper", nested(kMaxMessageDepth), Outcome::kRefused},
        // "id", "children", "mixer", "children", "ch1" and "values": 6 entries besides the values.
        {"as many entries as allowed", withEntries(98), Outcome::kHandled, MessageLimits{1u << 20, 104}},
        {"one entry more", withEntries(99), Outcome::kRefused, MessageLimits{1u << 20, 104}},
        {"a text longer than allowed", kFull, Outcome::kRefused, MessageLimits{uint32(kFull.size() - 1), 0}},
        {"a text as long as allowed", kFull, Outcome::kHandled, MessageLimits{uint32(kFull.size()), 0}},
    };
    // The cases about caps come in pairs, one exactly at the cap and one just past it, so a
    // comparison that is off by one shows up. The cap of 0 entries in the size cases does not
    // refuse a text full of entries, so 0 sets no limit on their number.
    return cases;
}

// Gives the builder the shape RoutePair needs, a plain function of the root. The handles that
// buildRemoteTree returns are not needed, as the snapshots walk the tree from the root.
void buildSmallTree(ClientRootComponent& root) {
    Quorix::Test::buildRemoteTree<RemoteComponent>(root);
}

TEST_F(SynchronizeRoutesTest, HandWrittenTextsLeaveTheSameTreeOnBothRoutes) {
    for (const TextCase& c : textCases()) {
        // Each text goes through as it is and deflated, so the reader has to cope with both
        // sources. The limits apply to the length of the text itself in either form.
        for (uint32 code : {PacketCode::kMJ, PacketCode::kMZ}) {
            SCOPED_TRACE(std::string(c.name) + " " + char(code) + char(code >> 8));
            // kMZ carries the deflated text, kMJ the plain one; the bytes and the code have to
            // match or the packet would be dropped.
            const std::string bytes = code == PacketCode::kMZ ? Quorix::Test::deflated(c.json) : c.json;
            const MessagePacket packet = Quorix::Test::packetOver(code, bytes);
            // Built anew for each case and code, so a value left by an earlier text cannot hide a
            // difference.
            RoutePair pair(buildSmallTree);
            std::string reason;
            // Both routes are measured against the expected outcome, not just against each other;
            // otherwise an error they share would go unnoticed.
            EXPECT_STREQ(outcomeName(treeRoute(*pair.tree, packet, c.limits)), outcomeName(c.outcome));
            EXPECT_STREQ(outcomeName(textRoute(*pair.text, packet, c.limits, reason)), outcomeName(c.outcome));
            // The reason belongs to the text route alone. It stays empty for another message too,
            // since that one ends as handled through the tree route.
            if (c.outcome == Outcome::kHandled)
                EXPECT_EQ(reason, "");
            else
                EXPECT_NE(reason, "");  // a refusal says why
            GetSignalHandler()->flush();
            // Checked for dropped and refused texts as well: neither route may leave more behind
            // than the other.
            EXPECT_TRUE(sameSnapshot(snapshotOf(*pair.tree), snapshotOf(*pair.text)));
        }
    }
}

// Damaged compressed bytes and a compressed text that inflates beyond the limit.
TEST_F(SynchronizeRoutesTest, DamagedOrOverlongCompressedTextsAreDroppedOrRefusedAlike) {
    const std::string packed = Quorix::Test::deflated(kFull);
    std::string damaged = packed;
    // Flips four bits of one byte in the middle, well away from the start and the end of the
    // packed data, while the length stays the same.
    damaged[damaged.size() / 2] ^= 0x5A;
    // The damaged and the extended bytes are dropped, since they are no proper compressed text.
    // The limit cases use intact bytes and turn on the inflated length alone: with a limit of
    // kFull.size() - 1 the text is one byte too long, with kFull.size() it just fits.
    const struct {
        const char* name;
        std::string bytes;
        MessageLimits limits;
        Outcome outcome;
    } cases[] = {
        {"damaged", damaged, ComponentClient::kServerLimits, Outcome::kDropped},
        {"trailing bytes", packed + "xy", ComponentClient::kServerLimits, Outcome::kDropped},
        {"inflates beyond the limit", packed, MessageLimits{uint32(kFull.size() - 1), 0}, Outcome::kRefused},
        {"inflates to the limit", packed, MessageLimits{uint32(kFull.size()), 0}, Outcome::kHandled},
        {"an unknown code", kFull, ComponentClient::kServerLimits, Outcome::kDropped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The code hangs on the name of the row, so the two strings must stay the same. Under
        // another name the row would be sent as kMZ, and being plain text it would still be
        // dropped, but for a different reason.
        const uint32 code = std::string(c.name) == "an unknown code" ? PacketCode::kVP : PacketCode::kMZ;
        const MessagePacket packet = Quorix::Test::packetOver(code, c.bytes);
        RoutePair pair(buildSmallTree);
        // Taken from the text tree alone, before either route runs, as the reference for the check
        // at the end.
        const auto before = snapshotOf(*pair.text);
        std::string reason;
        EXPECT_STREQ(outcomeName(treeRoute(*pair.tree, packet, c.limits)), outcomeName(c.outcome));
        EXPECT_STREQ(outcomeName(textRoute(*pair.text, packet, c.limits, reason)), outcomeName(c.outcome));
        GetSignalHandler()->flush();
        EXPECT_TRUE(sameSnapshot(snapshotOf(*pair.tree), snapshotOf(*pair.text)));
        // Being equal to the other tree is not enough for a message that was not taken, since both
        // might have applied its first half. The inflated text in particular may be partly read
        // before its end or its excess is found.
        if (c.outcome != Outcome::kHandled)
            EXPECT_TRUE(sameSnapshot(before, snapshotOf(*pair.text)));
    }
}

// A mutable component described with another class is made anew on both routes.
TEST_F(SynchronizeRoutesTest, AComponentOfAnotherClassIsMadeAnewOnBothRoutes) {
    // Used for both trees of the pair, so ch2 is mutable in each. That permission is what allows a
    // description to replace the component.
    const auto build = [](ClientRootComponent& root) {
        Quorix::Test::buildRemoteTree<RemoteComponent>(root);
        // Found by its path from the root, as the handles returned by buildRemoteTree are not
        // kept.
        if (auto* ch2 = dynamic_cast<RemoteComponent*>(root.findNodeByPath(String::fromASCII("mixer/ch2"))))
            ch2->setMutable(true);
    };
    UID id = kChannelOfItsOwnID;
    // The description carries the class as text, so the ID is written out and set into the JSON
    // below.
    String idText;
    id.toString(idText);
    // The description also has a "volume" for ch2, although the new class brings no parameters of
    // its own. Both routes have to deal alike with a value that may have no parameter after the
    // exchange.
    const std::string json = synchronize(R"("children":{"mixer":{"children":{"ch2":{"classId":")" +
                                         std::string(MutableCString(idText, Encoding::kASCII).text()) +
                                         R"(","values":{"volume":9}}}}})");
    RoutePair pair(build);
    const MessagePacket packet = Quorix::Test::packetOver(PacketCode::kMJ, json);
    std::string reason;
    EXPECT_EQ(treeRoute(*pair.tree, packet, ComponentClient::kServerLimits), Outcome::kHandled);
    EXPECT_EQ(textRoute(*pair.text, packet, ComponentClient::kServerLimits, reason), Outcome::kHandled);
    GetSignalHandler()->flush();
    const auto lines = snapshotOf(*pair.text);
    EXPECT_TRUE(sameSnapshot(snapshotOf(*pair.tree), lines));
    // The two snapshots would also agree if neither route had replaced anything. One line naming
    // the new class proves that the exchange took place.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("ChannelOfItsOwn") != std::string::npos; }),
              lines.end());
}

//------------------------------------------------------------------------------------------
// The client's own route
//------------------------------------------------------------------------------------------

// Notes what the hook is given and what the text describes while it runs.
class NotingRoot : public ClientRootComponent {
public:
    // Holds the kind of call first and then one line per path asked, in the order of the list in
    // the hook.
    std::vector<std::string> seen;
    void applySynchronize(const MessageAttributes* message) override {
        // A null message means that the description is being read from the packet's text. A
        // decoded message would arrive as a pointer and be noted as "message".
        seen.push_back(message ? "message" : "text");
        // The questions are asked before the base class is called, and inside the hook, because
        // describesComponent has an answer only while it runs.
        if (!message)
            for (auto path : {std::initializer_list<std::string_view>{"mixer", "ch1"}, {"mixer", "ch2"}, {"mixer"},
                              {"mixer", "ch9"}, {"ch1"}})
                seen.push_back(std::string(path.size() > 1 ? path.begin()[1] : path.begin()[0]) +
                               (describesComponent(path) ? " described" : " not described"));
        // The values are applied here; without this call the checks on the client's tree would
        // fail.
        ClientRootComponent::applySynchronize(message);
    }
};

TEST_F(SynchronizeRoutesTest, ASubscribedClientTakesTheHostsDescriptionFromThePacketsText) {
    auto host = adopt(new ServerRootComponent);
    Quorix::Test::RemoteTree hostTree = Quorix::Test::buildRemoteTree<ServerComponent>(*host);
    ASSERT_EQ(host->initialize(nullptr), kResultOk);
    ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
    // Set before the client subscribes, so the description is what carries the 42 and the disabled
    // state over.
    hostTree.volume->setValue(Variant(int32(42)), false);
    hostTree.gain->enable(false);
    auto client = adopt(new NotingRoot);
    Quorix::Test::RemoteTree clientTree = Quorix::Test::buildRemoteTree<RemoteComponent>(*client);
    client->initialize(nullptr);
    // No message code is set here, so the client subscribes with its default one.
    client->subscribe(host->getServerId(), 0);
    net.deliverAll();
    // Runs the signals queued while the description was applied, before the tree is read.
    GetSignalHandler()->flush();
    // ch2's only public value is described, so ch2 is too; "ch1" is no child of the root.
    EXPECT_EQ(client->seen, (std::vector<std::string>{"text", "ch1 described", "ch2 described", "mixer described",
                                                      "ch9 not described", "ch1 not described"}));
    EXPECT_EQ(Quorix::Test::intValue(clientTree.volume), 42);
    EXPECT_FALSE(clientTree.gain->isEnabled());
    EXPECT_TRUE(client->describesComponent({"mixer"}) == false) << "only while the hook runs";
    // The client leaves while the host is still there, and only then are the two ended, the client
    // first.
    client->unsubscribe(false);
    client->terminate();
    host->terminate();
}

}  // namespace
