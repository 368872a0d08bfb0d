// The demo host's show on the in-memory network: a client sees its set list, sections, players
// and macro controls, and a selection made on the client moves the host, which reports it back;
// the current section follows the song, and a marker recall moves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "quorix/music/mediatimeparams.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/show/showtransport.h"
#include "test_text.h"

namespace DemoShowTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

class DemoShowTest : public Tessaly::Test::DemoClientFixture {
protected:
    DAWShowComponent* show() const {
        return dynamic_cast<DAWShowComponent*>(client->findChildComponent(String::fromASCII("show")));
    }
    DAWSetListComponent& setList() const { return *show()->getSetList(); }
    std::string text(Component* component, const char* name) const {
        String out;
        if (IParameter* parameter = component ? component->findParameter(name) : nullptr)
            parameter->toString(out);
        return toUTF8(out);
    }
    std::vector<std::string> sectionTitles() const {
        std::vector<std::string> out;
        for (int32 i = 0; i < setList().getSectionList().countChildren(); i++)
            out.push_back(text(setList().getSectionList().getSection(i), "title"));
        return out;
    }
    int32 hostIndex(const char* name) const {
        Variant value;
        demo->findParameterByPath(String::fromASCII((std::string("show/transport/") + name).c_str()))->getValue(value);
        return int32(value.asLargeInt());
    }
};

TEST_F(DemoShowTest, TheClientFollowsTheDemoShow) {
    ASSERT_NE(show(), nullptr);
    ASSERT_EQ(setList().countItems(), 3);
    EXPECT_EQ(text(setList().getItem(0), "title"), "Opening Song");
    EXPECT_TRUE(setList().getItem(0)->isCurrent());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Intro", "Verse", "Chorus", "Outro"}));
    EXPECT_FALSE(client->getDataModel().hasCutNotes()) << "the demo's song data are kept whole";

    auto* players = dynamic_cast<DAWShowPlayerList*>(show()->findChildComponent(String::fromASCII("players")));
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->countPlayers(), 2);
    auto* keys = dynamic_cast<DAWShowPlayer*>(players->findChildComponent(String::fromASCII("player1")));
    EXPECT_EQ(text(keys, "id"), "Keys");
    EXPECT_EQ(toUTF8(keys->getCurrentPatch()), "Grand Piano");
    EXPECT_EQ(keys->countPatches(), 3);
    Component* cutoff = show()->lookupChild(String::fromASCII("macrocontrols/float-1")) ?
                            dynamic_cast<Component*>(show()->lookupChild(String::fromASCII("macrocontrols/float-1"))) :
                            nullptr;
    EXPECT_EQ(text(cutoff, "title"), "Cutoff");
    EXPECT_EQ(text(cutoff, "pilot"), text(cutoff, "text"));
}

TEST_F(DemoShowTest, ASelectionOnTheClientMovesTheHostWhichReportsItBack) {
    ASSERT_NE(show(), nullptr);
    ASSERT_TRUE(setList().selectItem(2));
    settle();
    EXPECT_EQ(hostIndex("currentItemIndex"), 1);
    EXPECT_TRUE(setList().getItem(1)->isCurrent());
    EXPECT_FALSE(setList().getItem(0)->isCurrent());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Intro", "Verse", "Bridge", "Chorus", "Outro"}));
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 100.);

    // Section 4 at its time: the jump target; section 3 at once: the current section.
    ASSERT_TRUE(setList().selectSection(4, false));
    settle();
    EXPECT_EQ(hostIndex("targetSectionIndex"), 3);
    EXPECT_TRUE(setList().getSectionList().getSection(3)->isFlagSet(DAWSection::kIsJumpTargetTag));
    ASSERT_TRUE(setList().selectSection(3, true));
    settle();
    EXPECT_EQ(hostIndex("currentSectionIndex"), 2);
    EXPECT_EQ(hostIndex("targetSectionIndex"), -1);
    EXPECT_TRUE(setList().getSectionList().getSection(2)->isFlagSet(DAWSection::kIsCurrentTag));
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 140.);
    // The bridge is skipped in the show: from it the chorus plays next.
    EXPECT_TRUE(setList().getSectionList().getSection(3)->isFlagSet(DAWSection::kIsNextTag));

    // Numbers the host has nothing for change nothing there.
    EXPECT_TRUE(demo->interpretCommand(CommandMsg(CString("Show"), CString("Select Setlist Item"))));
    EXPECT_FALSE(demo->selectSetListItem(4));
    EXPECT_FALSE(demo->gotoSection(6, true));
    EXPECT_EQ(hostIndex("currentItemIndex"), 1);
    EXPECT_EQ(hostIndex("currentSectionIndex"), 2);
}

}  // namespace DemoShowTests

namespace DemoShowTests {

class DemoShowFollowTest : public DemoShowTest {
protected:
    ArrangementComponent* arrangement() const {
        return dynamic_cast<ArrangementComponent*>(
            client->findChildComponent(String::fromASCII(ArrangementComponent::kName)));
    }
    DAWShowTransport* transport() const {
        return dynamic_cast<DAWShowTransport*>(show()->findChildComponent(String::fromASCII("transport")));
    }
    // The clocks move on by steps of a second while the host plays; both sides tick.
    void playFor(int32 seconds) {
        for (int32 i = 0; i < seconds; i++) {
            net.advance(1000);
            demo->onIdle(net.now);
            client->onIdle(net.now);
            settle();
        }
    }
    bool clientSectionIs(int32 index, int32 tag) const {
        DAWSection* section = setList().getSectionList().getSection(index);
        return section && section->isFlagSet(tag);
    }
};

// The show's current section follows the song position, on a locate and while the song plays,
// so that the client's section time stays within its section; a section asked for at its time
// is taken when the song reaches the end of the current one.
TEST_F(DemoShowFollowTest, TheCurrentSectionFollowsTheSongAndAJumpTargetIsTakenAtTheSectionsEnd) {
    ASSERT_NE(show(), nullptr);
    ASSERT_NE(arrangement(), nullptr);
    ASSERT_NE(transport(), nullptr);
    arrangement()->getTimeModel().locate(
        MediaTime(arrangement()->getTimeModel().getContext(), TimeFormats::kSeconds, 25.0));
    settle();
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 25.0) << "a plain locate moves the host";
    EXPECT_EQ(hostIndex("currentSectionIndex"), 1);
    EXPECT_TRUE(clientSectionIs(1, DAWSection::kIsCurrentTag));

    demo->findParameterByPath(String::fromASCII("transport/start"))->setValue(Variant(int64(1)), true);
    settle();
    playFor(27);  // 52 s: in the chorus
    EXPECT_EQ(hostIndex("currentSectionIndex"), 2);
    EXPECT_TRUE(clientSectionIs(2, DAWSection::kIsCurrentTag));
    Variant sectionTime, sectionLength;
    transport()->getSectionTime()->getValue(sectionTime);
    transport()->getSectionTime()->getMax(sectionLength);
    EXPECT_GE(sectionTime.asDouble(), 0.0);
    EXPECT_LE(sectionTime.asDouble(), sectionLength.asDouble()) << "the section time within its section";

    // The intro asked for at its time: the chorus plays to its end (80 s), then the intro.
    ASSERT_TRUE(setList().selectSection(1, false));
    settle();
    EXPECT_EQ(hostIndex("targetSectionIndex"), 0);
    playFor(27);  // 79 s
    EXPECT_EQ(hostIndex("currentSectionIndex"), 2);
    EXPECT_GT(demo->getPosition().getSeconds(), 78.0);
    playFor(2);  // 81 s: past the chorus's end by a second
    EXPECT_EQ(hostIndex("currentSectionIndex"), 0);
    EXPECT_EQ(hostIndex("targetSectionIndex"), -1);
    EXPECT_NEAR(demo->getPosition().getSeconds(), 1.0, 0.06);
    EXPECT_TRUE(clientSectionIs(0, DAWSection::kIsCurrentTag));
    EXPECT_FALSE(clientSectionIs(0, DAWSection::kIsJumpTargetTag));
    EXPECT_NEAR(arrangement()->getTimeModel().getCursor().getSeconds(), 1.0, 0.06) << "reported to the client";

    // Played past the item's end, the next item becomes current with its section.
    demo->gotoSection(4, true);
    playFor(21);  // 101 s
    EXPECT_EQ(hostIndex("currentItemIndex"), 1);
    EXPECT_EQ(hostIndex("currentSectionIndex"), 0);
    EXPECT_TRUE(setList().getItem(1)->isCurrent());
}

// "Recall Marker N" moves the song to the N-th marker of the client's marker menu: the named
// markers that share no time with an arranger section ("Start" goes with the intro).
TEST_F(DemoShowFollowTest, AMarkerRecallMovesTheSongToTheMenusMarker) {
    struct Case {
        const char* command;
        bool known;
        double seconds;  // afterwards
    } cases[] = {{"Recall Marker 1", true, 120.0}, {"Recall Marker 3", true, 300.0}, {"Recall Marker 2", true, 240.0},
                 {"Recall Marker 4", false, 240.0}, {"Recall Marker 0", false, 240.0},
                 {"Recall Marker 1x", false, 240.0}, {"Recall Marker ", false, 240.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(demo->interpretCommand(CommandMsg(CString("Marker"), CString(c.command))), c.known);
        settle();
        EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), c.seconds);
    }
    EXPECT_NEAR(arrangement()->getTimeModel().getCursor().getSeconds(), 240.0, 1e-6) << "reported to the client";
    EXPECT_EQ(hostIndex("currentItemIndex"), 2) << "the show follows: 240 s is in the finale";
    EXPECT_EQ(hostIndex("currentSectionIndex"), 1);
}

}  // namespace DemoShowTests
