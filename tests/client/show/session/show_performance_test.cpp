// The show's performance page tree on a host's show over the in-memory network: the state kept
// per host and song (saved when the show is replaced and when the page's tree terminates,
// restored from the event loop), the set list and players by number, and the patch selector's
// player list, pad titles and player commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "tessaly/show/showperformance.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/show/lyricsregionlist.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"
#include "tessaly/views/lyrics/lyricssetup.h"
#include "test_text.h"

namespace ShowPerformanceTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

// The same string is used twice in SetUp: it selects the template the host's show is built from,
// and, scanned into a UID, it becomes that show's class ID.
constexpr char kShowModel[] = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";

// Each test gets a host and a client joined by the in-memory network. Pages are built on the
// client, while changes are made on the host with hostSets. A page follows a new song or show once
// showReplaced has run, so tests call it after changing the title.
class ShowPerformanceTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    // One store serves all pages of a test, which is how a second page finds what an earlier one
    // saved. It is declared before the pages, so it is destroyed after them.
    Settings settings;
    AutoPtr<Component> modeOwner = adopt(new Component(String::fromASCII("mode")));
    // A plain pointer to the parameter added to modeOwner in SetUp. makePage makes it the original
    // of each page's alias, so one setValue here switches every page the test has made.
    IParameter* performanceMode = nullptr;
    // Owns the page trees. A slot may be null when a test has ended its page itself, and TearDown
    // skips such slots.
    std::vector<AutoPtr<ShowUIComponent>> pages;

    // The show is built and given its class ID before connect, so the host is complete when the
    // client joins it. The title and players are set afterwards and travel over the network like
    // later changes.
    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        auto* hostShow = dynamic_cast<ServerComponent*>(host->findChildComponent(String::fromASCII("show")));
        ASSERT_NE(hostShow, nullptr);
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        // The class factory is switched off just for building this template and switched on again
        // right after, because the builder comes from a shared accessor and keeps its setting.
        builder.setUseClassFactory(false);
        ASSERT_TRUE(builder.buildFromTemplate(*hostShow, kShowModel, &ServerComponent::metaClass));
        builder.setUseClassFactory(true);
        UID id;
        id.scan(kShowModel);
        hostShow->setClassID(id);
        ASSERT_STREQ(connect(), nullptr);
        performanceMode = modeOwner->getParameters().addParam("performanceMode", 100);
        hostSets("document/title", Variant(String::fromASCII("Song A")));
        hostSets("show/players/count", Variant(int32(3)));
        const char* ids[] = {"Keys", "Bass", "Pads"};
        // The loop counts from zero but the paths count from one: i = 0 names player1 "Keys" and i
        // = 2 names player3 "Pads".
        for (int32 i = 0; i < 3; i++)
            hostSets(("show/players/player" + std::to_string(i + 1) + "/id").c_str(),
                     Variant(String::fromASCII(ids[i])));
    }
    // Pages end before the connection does, since they were made on the client and save their
    // state while terminating. Closing first would take the client's side away under them.
    void TearDown() override {
        for (AutoPtr<ShowUIComponent>& page : pages)
            if (page)
                page->terminate();
        // Drops the references while the client the pages were built on still exists.
        pages.clear();
        close();
        terminate();
    }

    // A page's tree on the client of a host of that persistent id.
    ShowUIComponent& makePage(const char* hostId) {
        // The callback keeps its own copy of the text, so it does not depend on how long the
        // caller's pointer stays valid.
        const std::string id = hostId;
        pages.push_back(adopt(new ShowUIComponent(
            client.get(), [id] { return String::fromASCII(id.c_str()); }, &settings)));
        // This refers to the component, not to the vector's slot, so it stays valid when a later
        // makePage makes the vector grow.
        ShowUIComponent& page = *pages.back();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has to return a reference.
        EXPECT_EQ(page.initialize(nullptr), kResultOk);
        // Ties the page's performance mode to the test's parameter. Without it, changing
        // performanceMode would not reach the patch selector's commands.
        queryInterfacePtr<IAliasParam>(page.getParameterByTag(ShowUIComponent::kPerformanceModeTag))
            ->setOriginal(performanceMode);
        return page;
    }
    // Changes a host parameter by path and returns once the client has been brought up to date. A
    // path that is not found fails the test, but the fatal assertion leaves just this helper, not
    // the calling test.
    void hostSets(const char* path, Variant value) {
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(value, true);
        // Messages are delivered first and signals flushed second, so whatever the delivery queues
        // is also handled before the helper returns.
        net.deliverAll();
        GetSignalHandler()->flush();
    }
    // The host synchronises its show (a song was opened): the page follows from the event loop.
    void showReplaced() {
        // This call saves the old state at once and posts the restore; the flush then runs it.
        // Both halves are needed before a test may read restored values.
        client->onSynchronizePart(String::fromASCII("show"));
        GetSignalHandler()->flush();
    }
    static int32 valueOf(IParameter* parameter) {
        Variant value;
        parameter->getValue(value);
        return int32(value.asLargeInt());
    }
    static void setValue(ShowUIComponent& page, const char* name, int32 value) {
        IParameter* parameter = page.findParameter(name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValue(Variant(value), true);
    }
    // The result is a zero-based index into the player list, so 1 stands for the player that
    // commands and child names call number 2.
    static int32 selectedPlayer(ShowUIComponent& page) {
        return valueOf(page.getPatchSelector().getPlayerParam());
    }
    // Returns whether the selector handled the command. With the default flags it is carried out;
    // kCheckOnly merely asks. The invoker can carry arguments, such as the "Number" of a plain
    // "Select Player".
    bool command(ShowUIComponent& page, const char* name, int32 flags = 0, IUnknown* invoker = nullptr) {
        return page.getPatchSelector().interpretCommand(
            CommandMsg(CString("Show"), CString(name), invoker, flags));
    }
};

// The key joins the host's id and the song title with a slash. Songs A and B get opposite values,
// so a restore that did nothing, or that read the wrong key, would show up in the checks.
TEST_F(ShowPerformanceTest, TheStateComesBackForTheSameHostAndSong) {
    ShowUIComponent& page = makePage("host-A");
    showReplaced();
    EXPECT_EQ(toUTF8(page.getRestoredKey()), "host-A/Song A");
    setValue(page, "showTimeTotal", 1);
    setValue(page, "showSetList", 1);
    page.getPatchSelector().getPlayerParam()->setValue(Variant(int32(2)), true);

    // Another song: A's state is saved before B is followed.
    hostSets("document/title", Variant(String::fromASCII("Song B")));
    // The title already reads "Song B" when the save runs. A's values must therefore go under the
    // key of the last restore, "host-A/Song A", not under one made from the current title.
    showReplaced();
    EXPECT_EQ(toUTF8(page.getRestoredKey()), "host-A/Song B");
    setValue(page, "showTimeTotal", 0);
    setValue(page, "showSetList", 0);
    page.getPatchSelector().getPlayerParam()->setValue(Variant(int32(0)), true);

    hostSets("document/title", Variant(String::fromASCII("Song A")));
    showReplaced();
    // Song B left 0, 0 and player 0 behind, so 1, 1 and player 2 can come only from A's stored
    // state.
    EXPECT_EQ(valueOf(page.findParameter("showTimeTotal")), 1);
    EXPECT_EQ(valueOf(page.findParameter("showSetList")), 1);
    EXPECT_EQ(selectedPlayer(page), 2);

    hostSets("document/title", Variant(String::fromASCII("Song B")));
    showReplaced();
    EXPECT_EQ(valueOf(page.findParameter("showTimeTotal")), 0);
    EXPECT_EQ(selectedPlayer(page), 0);
    // Both songs were visited twice, yet there are two states: saving again replaces the entry
    // under the same key.
    EXPECT_EQ(ShowStateStore(settings).countStates(), 2);
    EXPECT_EQ(settings.getSections().count(), 1) << "all songs in one section";
}

// What changed during the last song of a session is kept when the page's tree ends.
TEST_F(ShowPerformanceTest, TerminateSavesTheStateOfTheCurrentSong) {
    {
        ShowUIComponent& page = makePage("host-A");
        showReplaced();
        setValue(page, "showTimeTotal", 1);
        page.getPatchSelector().getPlayerParam()->setValue(Variant(int32(1)), true);
        page.terminate();
        // The page is already terminated. Emptying the slot releases it and keeps TearDown from
        // terminating it a second time.
        pages.back() = nullptr;
    }
    // Reading the store before another page exists shows that terminate itself wrote the state.
    Attributes stored;
    ASSERT_TRUE(ShowStateStore(settings).read(String::fromASCII("host-A/Song A"), stored));

    // A new tree with the same host id shares nothing with the first but the settings and the
    // client, so the values checked below come from the store.
    ShowUIComponent& again = makePage("host-A");
    showReplaced();
    EXPECT_EQ(valueOf(again.findParameter("showTimeTotal")), 1);
    EXPECT_EQ(selectedPlayer(again), 1);
}

// The pages share one client, one song and one store, and differ just in their host id. An empty
// id gives an empty key, for which nothing is saved or restored.
TEST_F(ShowPerformanceTest, TwoHostsWithTheSameSongKeepTheirOwnStatesAndNoIdKeepsNone) {
    ShowUIComponent& first = makePage("host-A");
    ShowUIComponent& second = makePage("host-B");
    ShowUIComponent& anonymous = makePage("");
    showReplaced();
    setValue(first, "showTimeTotal", 1);
    setValue(second, "showTimeTotal", 0);
    setValue(anonymous, "showTimeTotal", 1);
    showReplaced();  // each saves under its own key
    // Three pages but two states, as the page without an id wrote none.
    EXPECT_EQ(ShowStateStore(settings).countStates(), 2);
    setValue(first, "showTimeTotal", 0);
    setValue(second, "showTimeTotal", 1);
    setValue(anonymous, "showTimeTotal", 0);
    GetSignalHandler()->flush();
    // Called directly instead of through showReplaced, to get in between saving and restoring. The
    // first page saves 0, is then set to 1, and is back at 0 after the flush; the page without a
    // key stays at the 1 set last.
    client->onSynchronizePart(String::fromASCII("show"));  // saves the changed states...
    setValue(first, "showTimeTotal", 1);                   // ... which the posted restore brings back
    setValue(second, "showTimeTotal", 0);
    setValue(anonymous, "showTimeTotal", 1);
    GetSignalHandler()->flush();
    EXPECT_EQ(valueOf(first.findParameter("showTimeTotal")), 0);
    EXPECT_EQ(valueOf(second.findParameter("showTimeTotal")), 1);
    EXPECT_EQ(valueOf(anonymous.findParameter("showTimeTotal")), 1) << "no key: nothing restored";
    EXPECT_TRUE(anonymous.getRestoredKey().isEmpty());
}

// The client drops the host's show (a new one is built when the host names another class):
// the page leaves the old set list and players it still holds, keeps their state and then
// follows nothing.
TEST_F(ShowPerformanceTest, AShowTakenOutOfTheTreeIsLeftSafely) {
    ShowUIComponent& page = makePage("host-A");
    showReplaced();
    setValue(page, "showTimeTotal", 1);
    ASSERT_EQ(page.countPlayers(), 3);
    Component* show = client->findChildComponent(String::fromASCII("show"));
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(client->removeChild(show));  // the list's reference is ours now
    // The removed show is terminated before its reference is released. The page may still hold
    // parts of it, which it lets go when showReplaced runs next.
    show->terminate();
    show->release();
    // The part is announced although the client no longer has a show. The page finds none, so its
    // counts and the player list drop to zero.
    showReplaced();
    EXPECT_EQ(page.countPlayers(), 0);
    EXPECT_EQ(page.countSetListItems(), 0);
    EXPECT_EQ(page.getPatchSelector().getPlayerParam()->countEntries(), 0);
    Attributes stored;
    // Leaving a show that has gone still saves under the key it was restored with.
    EXPECT_TRUE(ShowStateStore(settings).read(String::fromASCII("host-A/Song A"), stored));
}

// Children are looked up by a name with a number at its end, and players count from one: "Player1"
// is the host's player1. The lookup works on the followed show, so it finds nothing until
// showReplaced has run.
TEST_F(ShowPerformanceTest, SetListAndPlayersByNumber) {
    ShowUIComponent& page = makePage("host-A");
    Component* setList = page.findChildComponent(String::fromASCII("SetList"));
    Component* players = page.findChildComponent(String::fromASCII("Players"));
    ASSERT_NE(setList, nullptr);
    ASSERT_NE(players, nullptr);
    Variant value;
    // Before the show is followed: counts 0, "has" still 1, nothing by number.
    ASSERT_TRUE(players->getProperty(value, "numPlayers"));
    EXPECT_EQ(value.asLargeInt(), 0);
    ASSERT_TRUE(players->getProperty(value, "hasPlayers"));
    EXPECT_EQ(value.asLargeInt(), 1);
    EXPECT_EQ(players->findChild(String::fromASCII("Player1")), nullptr);

    showReplaced();
    ASSERT_TRUE(players->getProperty(value, "numPlayers"));
    EXPECT_EQ(value.asLargeInt(), 3);
    struct Case {
        const char* name;
        const char* found;  // the host player's name, or null
    };
    // Besides the first and last players, the table tries numbers that must find nothing: zero, a
    // negative one, and 99999999999, which is beyond the int32 maximum of 2147483647.
    const Case cases[] = {{"Player1", "player1"},
                          {"Player3", "player3"},
                          {"Player0", nullptr},
                          {"Player-1", nullptr},
                          {"Player99999999999", nullptr}};
    for (const Case& c : cases) {
        // A failed lookup stays null through both casts and is compared as "none", so found and
        // missing players share one check.
        auto* found =
            dynamic_cast<Component*>(nativeObjectCast(players->findChild(String::fromASCII(c.name))));
        EXPECT_EQ(found ? toUTF8(found->getName()) : std::string("none"), c.found ? c.found : "none")
            << c.name;
    }
    // The test's show has no set list items, so even the first name finds nothing.
    ASSERT_TRUE(setList->getProperty(value, "numItems"));
    EXPECT_EQ(value.asLargeInt(), 0);
    EXPECT_EQ(setList->findChild(String::fromASCII("Item0")), nullptr);
    EXPECT_NE(page.findChild(String::fromASCII("TransportHandler")), nullptr);
    EXPECT_NE(page.findChild(String::fromASCII("MacroControls")), nullptr);
}

// Checks three links in turn: the list's entries against the host's player ids, the patch list
// alias against the selected player, and the entry count against the host's player count.
TEST_F(ShowPerformanceTest, ThePlayerListFollowsTheHostAndAliasesTheSelectedPlayer) {
    ShowUIComponent& page = makePage("host-A");
    showReplaced();
    ShowPlayerPatchSelector& selector = page.getPatchSelector();
    PlayerListParam* player = selector.getPlayerParam();
    ASSERT_EQ(player->countEntries(), 3);
    std::vector<std::string> names;
    // printValue formats a given value, so the names can be read without changing the selection.
    for (int32 i = 0; i < 3; i++) {
        String text;
        player->printValue(text, Variant(i));
        names.push_back(toUTF8(text));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Keys", "Bass", "Pads"}));

    // The pads follow the selected player's patch list.
    auto* bass = dynamic_cast<DAWShowPlayer*>(page.getPlayer(1));
    // getPlayer counts from zero, so 1 is the second player, the one listed as "Bass".
    ASSERT_NE(bass, nullptr);
    auto* bassPatches = dynamic_cast<ListParam*>(bass->getParameterByTag(DAWShowPlayer::kPatchListTag));
    ASSERT_NE(bassPatches, nullptr);
    // Emptying the list first makes the indices below certain: 0 is "Finger", 1 is "Pick - Bright"
    // and 2 is "Synth".
    bassPatches->removeAll();
    for (const char* patch : {"Finger", "Pick - Bright", "Synth"})
        bassPatches->appendString(String::fromUTF8(patch), -1);
    player->setValue(Variant(int32(1)), true);
    IParameter* patchList = selector.findParameter("patchList");
    ASSERT_NE(patchList, nullptr);
    // The pads bind to the player's own alias: its text is the patch as the player shows it.
    EXPECT_EQ(nativeCast<AliasParam>(patchList)->getOriginalParameter(), bass->getPatchListAlias());
    bassPatches->setValue(Variant(int32(1)), false);
    // The patch stays at index 1 while the type changes. Type 0 shows the whole name, type 3 just
    // the part before " - ".
    for (const auto& [type, shown] : {std::pair<int32, const char*>{0, "Pick - Bright"}, {3, "Pick"}}) {
        bass->getParameterByTag(DAWShowPlayer::kTypeTag)->setValue(Variant(type), false);
        String text;
        patchList->toString(text);
        EXPECT_EQ(toUTF8(text), shown) << "type " << type;
    }
    Variant maximum;
    patchList->getMax(maximum);
    // The alias passes on the range of the player's list: three patches give a maximum index of 2.
    EXPECT_EQ(maximum.asLargeInt(), 2);
    struct PadCase {
        int32 type;
        const char* pad;
        const char* title;
    };
    // The number in brackets is a zero-based patch index. With type 3, "Synth" stays whole as it
    // has no " - ". Index 7 is past the end and gives an empty title, though the property still
    // answers; "x" is not a number and reads as index 0, "Finger".
    const PadCase pads[] = {{0, "patchName[1]", "Pick - Bright"},
                            {3, "patchName[1]", "Pick"},
                            {3, "patchName[2]", "Synth"},
                            {0, "patchName[7]", ""},
                            {0, "patchName[x]", "Finger"}};
    for (const PadCase& c : pads) {
        bass->getParameterByTag(DAWShowPlayer::kTypeTag)->setValue(Variant(c.type), false);
        Variant title;
        ASSERT_TRUE(selector.getProperty(title, c.pad));
        String text;
        title.toString(text);
        EXPECT_EQ(toUTF8(text), c.title) << c.pad << " type " << c.type;
    }

    // Fewer players: the list follows.
    hostSets("show/players/count", Variant(int32(1)));
    // No showReplaced is needed here: a changed count reaches the list through the signals flushed
    // in hostSets.
    EXPECT_EQ(player->countEntries(), 1);
}

TEST_F(ShowPerformanceTest, PlayerCommandsSelectOnlyInPerformanceMode) {
    ShowUIComponent& page = makePage("host-A");
    showReplaced();
    ASSERT_EQ(selectedPlayer(page), 0);
    EXPECT_FALSE(command(page, "Select Player 2")) << "outside performance mode";
    EXPECT_EQ(selectedPlayer(page), 0);
    performanceMode->setValue(Variant(int32(1)), true);

    // The argument counts from one like the command names, so 3 selects index 2. The 11 is past
    // the three players and must be refused.
    auto number = adopt(new Attributes);
    number->setInt("Number", 3);
    auto tooFar = adopt(new Attributes);
    tooFar->setInt("Number", 11);
    struct Case {
        const char* name;
        int32 flags;
        IUnknown* invoker;
        bool handled;
        int32 selected;
    };
    // The rows run in order on one page, each starting from the selection the row before it left,
    // so moving a row changes the expected results. The check-only row reports true but leaves
    // index 1, from which the next row steps to 2.
    const Case cases[] = {
        {"Previous Player", 0, nullptr, false, 0},  // the first: no wrap-around
        {"Select Player 2", 0, nullptr, true, 1},
        {"Select Player 3", CommandMsg::kCheckOnly, nullptr, true, 1},
        {"Next Player", 0, nullptr, true, 2},
        {"Next Player", 0, nullptr, false, 2},  // the last
        {"Select Player 4", 0, nullptr, false, 2},
        {"Select Player 11", 0, nullptr, false, 2},
        {"Select Player", 0, number->asUnknown(), true, 2},
        {"Select Player", 0, tooFar->asUnknown(), false, 2},
        {"Select Player", 0, nullptr, false, 2},
        {"Previous Player", 0, nullptr, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command(page, c.name, c.flags, c.invoker), c.handled) << c.name;
        EXPECT_EQ(selectedPlayer(page), c.selected) << c.name;
    }
    // The category alone decides here: "x" is no player command, yet "Show" is accepted.
    EXPECT_TRUE(page.getPatchSelector().checkCommandCategory(CommandMsg(CString("Show"), CString("x"))));
}

// The player commands as the command list takes them: the plain "Select Player" with its
// argument stays out of the list; every row is handled by the selector.
TEST_F(ShowPerformanceTest, ThePlayerCommandTable) {
    // Each record is flattened into one string of category, name, flags and argument, with "-" for
    // no argument. A record without a handler gets extra text and so fails the comparison.
    std::vector<std::string> rows;
    // The table has no stored length; a record with a null category ends it.
    for (const auto* record = ShowPlayerPatchSelector::commands; record->category; ++record)
        rows.push_back(std::string(record->category) + "/" + record->name + "/" + std::to_string(record->flags) +
                       "/" + (record->argument ? record->argument : "-") + (record->handler ? "" : " no handler"));
    // The vectors are compared element by element, so the order of the commands is checked too.
    const std::vector<std::string> expected{
        "Show/Select Player/4/Number", "Show/Select Player 1/0/-",  "Show/Select Player 2/0/-",
        "Show/Select Player 3/0/-",    "Show/Select Player 4/0/-",  "Show/Select Player 5/0/-",
        "Show/Select Player 6/0/-",    "Show/Select Player 7/0/-",  "Show/Select Player 8/0/-",
        "Show/Select Player 9/0/-",    "Show/Select Player 10/0/-", "Show/Next Player/0/-",
        "Show/Previous Player/0/-"};
    EXPECT_EQ(rows, expected);
    // Links the constant to the 4 in the first expected row: that command carries the flag, the
    // others have 0.
    EXPECT_EQ(ShowPlayerPatchSelector::kUnregistered, 4);
}

// The page's lyrics display: the arrangement's lyrics, looking ahead, a tap on a line not
// locating; no other view by that child's name.
TEST_F(ShowPerformanceTest, TheLyricsDisplayShowsTheArrangementsLyricsAhead) {
    ShowUIComponent& page = makePage("host-A");
    Component* lyrics = page.findChildComponent(String::fromASCII(ShowUILyrics::kName));
    ASSERT_NE(lyrics, nullptr);
    // Names are matched exactly, so even a difference in case gives no view.
    for (const char* other : {"lyricsdisplay", "", "PerformanceTrackOverview"})
        EXPECT_EQ(lyrics->createView(CString(other), Variant(), Rect(0, 0, 300, 200)), nullptr) << other;
    AutoPtr<IView> view = adopt(lyrics->createView(CString("LyricsDisplay"), Variant(), Rect(0, 0, 300, 200)));
    ASSERT_NE(view, nullptr);
    auto host = adopt(queryInterfaceOf<IViewDelegateHost>(view.get()));
    // The view itself is generic; the display is its delegate, and its model is what the checks
    // below look at.
    auto* display = host ? dynamic_cast<LyricsDisplay*>(host->getDelegate()) : nullptr;
    ASSERT_NE(display, nullptr);
    LyricsDisplayModelBase& model = display->getModel();
    EXPECT_NE(dynamic_cast<ShowLyricsDisplayModel*>(&model), nullptr);
    EXPECT_TRUE(model.lookAhead);
    EXPECT_FALSE(model.clickLocates);
    // Compared by address: the display works on the page's own setup object, not on a copy, so
    // changes to the page's lyrics settings reach it.
    EXPECT_EQ(&model.getSetup(), page.getLyricsDisplaySetup());
    ArrangementTransport* transport = page.getArrangementTransport();
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(model.getSource().getTimeContext(), transport->getTimeContext());
    EXPECT_EQ(model.getSource().getRegions(), nullptr) << "no lyrics yet";

    // The host's lyrics reach the display through the arrangement's transport.
    DataItemVector records;
    DAWDataItem line;
    line.kind = DAWDataKind::kLyrics;
    line.start = 1.0;
    line.end = 2.0;
    std::strncpy(line.name, "Morning light", DAWDataItem::kNameSize - 1);
    records.add(line);
    // The regions were null before this. The flush must come before they are read again, as the
    // new lyrics reach the model through the signal handler.
    transport->setLyrics(records);
    GetSignalHandler()->flush();
    EXPECT_NE(model.getSource().getRegions(), nullptr);

    // Without an arrangement: a display without lyrics.
    auto lone = adopt(new ShowUIComponent(nullptr, nullptr, &settings));
    // This component was never initialized, so its lyrics child must exist from construction on.
    Component* loneLyrics = lone->findChildComponent(String::fromASCII(ShowUILyrics::kName));
    AutoPtr<IView> empty = adopt(loneLyrics->createView(CString("LyricsDisplay"), Variant(), Rect(0, 0, 300, 200)));
    ASSERT_NE(empty, nullptr);
}

// The lyrics settings are part of a song's state (the page starts with font 48, centred): each
// song gets its own back.
TEST_F(ShowPerformanceTest, LyricsSettingsComeBackPerSong) {
    ShowUIComponent& page = makePage("host-A");
    LyricsDisplaySetup* setup = page.getLyricsDisplaySetup();
    ASSERT_NE(setup, nullptr);
    // Read before any state has been restored, so these are the page's starting values.
    EXPECT_FLOAT_EQ(setup->getDisplayFontSize(), ShowUILyrics::kFontSize);
    EXPECT_TRUE(setup->isDisplayCentered());
    showReplaced();
    setup->setDisplayFontSize(20.0f);
    // Set through the parameter here and read back through getQuartersAhead below, so both ways
    // must reach the same value.
    setup->getParam(LyricsDisplaySetup::kQuartersAhead)->setValue(Variant(2.0), true);

    hostSets("document/title", Variant(String::fromASCII("Song B")));
    showReplaced();
    setup->setDisplayFontSize(33.0f);
    setup->getParam(LyricsDisplaySetup::kQuartersAhead)->setValue(Variant(1.0), true);
    struct Case {
        const char* song;
        float fontSize;
        double ahead;
    };
    // Going A, B, A shows that each switch saves the song being left under its own key: the first
    // step stores B's 33 and 1.0, which the second brings back, and the third finds A's 20 and 2.0
    // unchanged.
    for (const Case& c : {Case{"Song A", 20.0f, 2.0}, Case{"Song B", 33.0f, 1.0}, Case{"Song A", 20.0f, 2.0}}) {
        hostSets("document/title", Variant(String::fromASCII(c.song)));
        showReplaced();
        EXPECT_FLOAT_EQ(setup->getDisplayFontSize(), c.fontSize) << c.song;
        EXPECT_DOUBLE_EQ(setup->getQuartersAhead(), c.ahead) << c.song;
    }
}

// The master channel stands for the host's main output channel as it is now: once the mixer
// leaves the tree the page reaches no channel, never the one that went.
TEST_F(ShowPerformanceTest, TheMasterChannelIsTheHostsMainChannelOfNow) {
    ShowUIComponent& page = makePage("host-A");
    auto* master = dynamic_cast<ShowUIMasterChannel*>(
        nativeObjectCast(page.findChild(String::fromASCII("MasterChannel"))));
    ASSERT_NE(master, nullptr);
    EXPECT_NE(master->findChildComponent(String::fromASCII("Levels")), nullptr);
    // The extra reference keeps the channel alive while its mixer is out of the tree, so its
    // address can still be compared at the end.
    AutoPtr<Component> before = share(master->getHostChannel());
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before.get(), client->lookupChild(String::fromASCII("mixer/main/ch1")));
    IParameter* mute = master->findParameter("mute");
    ASSERT_NE(mute, nullptr);
    // The same pointer, not an equal copy: the master channel passes the lookup on to the host
    // channel's parameters.
    EXPECT_EQ(mute, before->findParameter("mute"));

    // The mixer taken out of the tree: no channel, no parameter.
    Component* mixer = client->findChildComponent(String::fromASCII("mixer"));
    ASSERT_NE(mixer, nullptr);
    // Takes a reference of its own before the removal. Once the tree's reference has been
    // released, this one still keeps the mixer alive to be added again.
    AutoPtr<Component> removed = share(mixer);
    ASSERT_TRUE(client->removeChild(mixer));
    removed->release();  // the reference the tree handed back
    // The channel object still exists, as "before" holds it. A null here means the channel is
    // looked up in the tree on each call rather than remembered.
    EXPECT_EQ(master->getHostChannel(), nullptr);
    EXPECT_EQ(master->findParameter("mute"), nullptr);

    // Back in the tree: its channel again.
    ASSERT_TRUE(client->addChild(std::move(removed)));
    // The same object as at the start, found again without the page being rebuilt or told about
    // the change.
    EXPECT_EQ(master->getHostChannel(), before.get());
    // Without a client root there is no channel and no parameter.
    auto alone = adopt(new ShowUIMasterChannel(nullptr));
    EXPECT_EQ(alone->getHostChannel(), nullptr);
    EXPECT_EQ(alone->findParameter("mute"), nullptr);
}

TEST_F(ShowPerformanceTest, ThePerformanceTrackOverviewIsTheArrangementsShowOverview) {
    ShowUIComponent& page = makePage("host-A");
    EXPECT_NE(page.getArrangementTransport(), nullptr);
    struct Case {
        const char* name;
        bool made;
    };
    for (const Case& c : {Case{"PerformanceTrackOverview", true}, Case{"ShowTimeLineOverview", false}, Case{"", false}}) {
        // For a refused name createView returns null, which adopt accepts; a view that was made is
        // released at the end of its round.
        AutoPtr<IView> view = adopt(page.createView(CString(c.name), Variant(), Rect(0, 0, 300, 40)));
        EXPECT_EQ(view != nullptr, c.made) << c.name;
    }
    // Without a client there is no arrangement transport, so even the accepted name gives no view.
    // The lyrics child differs: it still makes an empty display in that case.
    auto lone = adopt(new ShowUIComponent(nullptr, nullptr, &settings));
    EXPECT_EQ(lone->getArrangementTransport(), nullptr);
    EXPECT_EQ(lone->createView(CString("PerformanceTrackOverview"), Variant(), Rect(0, 0, 300, 40)), nullptr);
}

}  // namespace ShowPerformanceTests
