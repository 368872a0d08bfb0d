// The demo host's show on the in-memory network: a client sees its set list, sections, players
// and macro controls, and a selection made on the client moves the host, which reports it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_client_fixture.h"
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
