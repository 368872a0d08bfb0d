// The show page with the demo host and a DAW client on the in-memory network: what it reads of
// the host's show, what its taps change (a patch and an item asked of the host, the player
// shown, the performance toggles kept by the client's "ShowUI"), the way back to the mixer, and
// the tabs of the performance pages, and the gallery's show page against its golden images at
// a phone's, a laptop's, a desktop's and a large screen's size in both schemes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <functional>
#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "golden_image.h"
#include "placed_calls.h"
#include "quorix/discovery/serverdescription.h"
#include "quorix/gui/cairoport.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "tessaly/show/showcomponent.h"
#include "tessaly/show/showperformance.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

namespace show_page_test {

using namespace Tessaly;

// The kinds of the time packets among records sent ("position" for a plain locate) with the
// number of their time entries.
std::vector<std::string> timePacketKinds(const std::vector<std::vector<unsigned char>>& sent) {
    std::vector<std::string> out;
    for (const auto& bytes : sent) {
        TimePacket p{};
        if (bytes.size() != sizeof p)
            continue;
        std::memcpy(&p, bytes.data(), sizeof p);
        const std::string kind = p.kind == 0 ? "position"
                                             : std::string{char(p.kind >> 24), char(p.kind >> 16),
                                                           char(p.kind >> 8), char(p.kind)};
        out.push_back(kind + "/" + std::to_string(p.count));
    }
    return out;
}

class ShowPageTest : public Tessaly::Test::DemoClientFixture {
protected:
    std::vector<std::string> calls;
    PageActions actions;

    void SetUp() override {
        DemoClientFixture::SetUp();
        actions.openShow = [this] { calls.push_back("show"); };
        actions.closeShow = [this] { calls.push_back("mixer"); };
        actions.back = [this] { calls.push_back("back"); };
    }
    void tap(PageContent& content, const std::string& name) {
        const Rect at = content.findControl(name);
        ASSERT_FALSE(at.isEmpty()) << name;
        const Point where(at.left + at.getWidth() / 2, at.top + at.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where, kLeftButton));
        settle();
    }
    Component* showUI() const {
        return client->findChildComponent(String::fromASCII(ShowUIComponent::kName));
    }
    int32 valueOf(Component* owner, const char* name) const {
        Variant value;
        owner->findParameter(name)->getValue(value);
        return int32(value.asLargeInt());
    }
};

TEST_F(ShowPageTest, TheShowOfTheDemoHost) {
    const ShowPageData data = readShowPageData(client.get());
    ASSERT_TRUE(data.page.present);
    ASSERT_EQ(data.page.players.size(), 2u);
    EXPECT_EQ(data.page.players[0].id, "Keys");
    EXPECT_EQ(data.page.players[0].patches,
              (std::vector<std::string>{"Grand Piano", "Rhodes", "Strings Pad"}));
    EXPECT_EQ(data.currentPatch, 0);
    EXPECT_EQ(data.selectedPlayer, 0);
    EXPECT_FALSE(data.page.items.empty());
    EXPECT_FALSE(data.title.empty());
    // The song's chords: the first item's for the chord band, the one at the position shown.
    ASSERT_EQ(data.chords.size(), 25u);
    EXPECT_FALSE(data.chords[1].name.isEmpty());
    EXPECT_EQ(data.chord, "C");

    const ShowPageData none = readShowPageData(nullptr);
    EXPECT_FALSE(none.page.present);
    EXPECT_TRUE(none.arranger.empty());
}

TEST_F(ShowPageTest, TapsChooseAPatchAPlayerTheTogglesAndAnItem) {
    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    tap(content, "show");
    EXPECT_EQ(calls, std::vector<std::string>{"show"});

    content.openShowPage();
    ASSERT_TRUE(content.isShowPageShown());
    for (const char* name : {"mixer", "heading", "chord", "show overview", "song overview", "total time",
                             "set list", "time", "player 1", "player 2", "patch 1", "patch 3"})
        EXPECT_FALSE(content.findControl(name).isEmpty()) << name;
    EXPECT_TRUE(content.findControl("play").isEmpty()) << "the mixer's controls are gone";
    EXPECT_TRUE(content.findControl("patch 4").isEmpty());
    for (const std::string& name : content.getControlNames()) {
        const Rect frame = content.findControl(name);
        if (name.rfind("patch ", 0) == 0 || name.rfind("player ", 0) == 0 || name == "mixer" ||
            name == "total time")
            EXPECT_GE(frame.getHeight(), 44) << name << ": a touch target";
    }

    // A patch goes to the host.
    tap(content, "patch 2");
    IParameter* hostPatches = demo->findParameterByPath(String::fromASCII("show/players/player1/patchList"));
    ASSERT_NE(hostPatches, nullptr);
    Variant chosen;
    hostPatches->getValue(chosen);
    EXPECT_EQ(chosen.asLargeInt(), 1);
    EXPECT_EQ(readShowPageData(client.get()).currentPatch, 1);

    // Another player: its patches.
    tap(content, "player 2");
    EXPECT_EQ(readShowPageData(client.get()).selectedPlayer, 1);
    EXPECT_FALSE(content.findControl("patch 2").isEmpty());
    EXPECT_TRUE(content.findControl("patch 3").isEmpty()) << "the bass has two patches";

    // The toggles are the performance page's, kept by the client's "ShowUI".
    tap(content, "total time");
    EXPECT_EQ(valueOf(showUI(), "showTimeTotal"), 1);
    tap(content, "set list");
    EXPECT_EQ(valueOf(showUI(), "showSetList"), 1);
    ASSERT_FALSE(content.findControl("item 2").isEmpty()) << "the set list in place of the patches";
    tap(content, "item 2");
    const ShowPageData after = readShowPageData(client.get());
    ASSERT_NE(after.page.currentItem(), nullptr);
    EXPECT_EQ(after.page.currentItem()->number, 2) << "the demo host went to item 2";

    tap(content, "mixer");
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "mixer"}));
    // Escape goes back to the mixer too, not to the start page.
    const KeyEvent escape(KeyEvent::kKeyDown, 0xFF1B, 27);
    EXPECT_TRUE(content.handleKey(escape));
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "mixer", "mixer"}));
    content.closeShowPage();
    EXPECT_FALSE(content.isShowPageShown());
    EXPECT_FALSE(content.findControl("play").isEmpty());
}

// The time under the toggles: the item's time and length, or with "Total time" the song position.
TEST_F(ShowPageTest, TotalTimeShowsTheSongPosition) {
    auto* arrangement = dynamic_cast<ArrangementComponent*>(client->findChildComponent(String::fromASCII("Arrangement")));
    ASSERT_NE(arrangement, nullptr);
    arrangement->getTimeModel().locate(MediaTime(arrangement->getTimeModel().getContext(), TimeFormats::kSeconds, 115.));
    settle();
    ShowPageData data = readShowPageData(client.get());
    ASSERT_NE(data.page.currentItem(), nullptr);
    ASSERT_EQ(data.page.currentItem()->number, 2) << "the demo's second song starts at 1:40";
    EXPECT_EQ(data.time, "item 0:15 of 1:40");
    showUI()->findParameter("showTimeTotal")->setValue(Variant(int64(1)), true);
    settle();
    data = readShowPageData(client.get());
    EXPECT_EQ(data.time, "total 1:55") << "not the time remaining (1:25)";
}

// The show page is the performance screen: it and the client's "Show"/"performanceMode" follow
// each other both ways.
TEST_F(ShowPageTest, TheShowPageAndThePerformanceModeFollowEachOther) {
    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    auto* performance = dynamic_cast<ShowComponent*>(client->findChildComponent(String::fromASCII(ShowComponent::kName)));
    ASSERT_NE(performance, nullptr);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool mode, shown;
    };
    const Step steps[] = {
        {"nothing happened", [] {}, false, false},
        {"the page opened", [&] { content.openShowPage(); }, true, true},
        {"followed with the mode on", [&] { content.followPerformanceMode(); }, true, true},
        {"the page closed", [&] { content.closeShowPage(); }, false, false},
        {"the mode set elsewhere", [&] { performance->setPerformanceMode(true); content.followPerformanceMode(); }, true, true},
        {"the mode ended elsewhere (no show, Back)", [&] { performance->setPerformanceMode(false); content.followPerformanceMode(); }, false, false},
        {"followed again", [&] { content.followPerformanceMode(); }, false, false},
    };
    for (const Step& step : steps) {
        step.act();
        settle();
        EXPECT_EQ(performance->isPerformanceMode(), step.mode) << step.name;
        EXPECT_EQ(content.isShowPageShown(), step.shown) << step.name;
    }
    EXPECT_FALSE(content.findControl("play").isEmpty()) << "the mixer is back";
}

// The show page shows the host's lyrics through the client's "ShowUI": the words of the
// host's lines under the overviews, the ones being sung (ahead of the position) in the accent
// colour; a tap on them moves nothing.
TEST_F(ShowPageTest, TheShowPageShowsTheHostsLyrics) {
    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    content.openShowPage();
    settle();
    auto* arrangement = dynamic_cast<ArrangementComponent*>(client->findChildComponent(String::fromASCII("Arrangement")));
    ASSERT_NE(arrangement, nullptr);
    const std::vector<LyricsLine>& lines = arrangement->getTransportAdapter().getLines();
    ASSERT_GE(lines.size(), 2u);
    arrangement->getTimeModel().locate(
        MediaTime(arrangement->getTimeModel().getContext(), TimeFormats::kSeconds, lines[1].start));
    settle();
    content.refreshShowPage();
    const Rect area = content.findControl("lyrics");
    ASSERT_FALSE(area.isEmpty());
    std::string sung;
    int32 words = 0;
    for (const auto& call : Quorix::Test::drawPlaced(content)) {
        if (call.kind != GraphicsCall::kDrawString || call.text.empty() || Rect(area).intersected(call.rect).isEmpty())
            continue;
        words++;
        bool known = false;
        for (const LyricsLine& line : lines)
            known = known || line.text.find(call.text) != std::string::npos;
        EXPECT_TRUE(known) << "\"" << call.text << "\" is none of the host's words";
        if (call.color == content.getTheme().accent)
            sung += (sung.empty() ? "" : " ") + call.text;
    }
    EXPECT_GT(words, 3);
    EXPECT_FALSE(sung.empty()) << "no word being sung";

    const double before = arrangement->getTimeModel().getCursor().getSeconds();
    tap(content, "lyrics");
    EXPECT_DOUBLE_EQ(arrangement->getTimeModel().getCursor().getSeconds(), before) << "a tap does not locate";
}

// The overviews on the demo host: a tap on a section of the show's strip asks the host to go
// there (the jump target), a double tap to go now (the current section); a tap on a block of
// the song's arranger locates to it; a drag scrubs the song and moves the position with the
// finger.
// The window's presses carry no click count (the events' default): a tap on a section of the
// show's strip asks for it at its time, a second press there within the double-tap time goes
// there at once; at every size of the page.
TEST_F(ShowPageTest, TheWindowsTapsAndDoubleTapsGoToSectionsAtEverySize) {
    struct ManualClock {
        ManualClock() { GetSignalHandler()->advanceTime(0); }
        ~ManualClock() { GetSignalHandler()->useSystemClock(); }
    } clock;
    for (const Rect page : {Rect(0, 0, 1280, 800), Rect(0, 0, 480, 800), Rect(0, 0, 2560, 1440)}) {
        SCOPED_TRACE(page.getWidth());
        PageContent content(page, actions);
        content.showHostPage(readHostPage(*client, nullptr), client.get());
        content.openShowPage();
        settle();
        const ShowPageData data = readShowPageData(client.get());
        const SetListRow* item = data.page.currentItem();
        ASSERT_NE(item, nullptr);
        const Rect show = content.findControl("show overview");
        ASSERT_FALSE(show.isEmpty());
        const auto sectionPoint = [&](std::size_t index) {
            const SectionRow& row = data.page.sections[index];
            return Point(show.left + int32(std::lround(((row.start + row.end) / 2 - item->start) /
                                                       (item->end - item->start) * show.getWidth())),
                         show.top + 8);
        };
        const auto tap = [&](Point where) {
            content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
            content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where));
            settle();
        };
        tap(sectionPoint(2));
        ShowPageData after = readShowPageData(client.get());
        EXPECT_TRUE(after.page.sections[2].jumpTarget);
        EXPECT_TRUE(after.page.sections[0].current);

        GetSignalHandler()->advanceTime(PageContent::kDoubleTapTime + 1);
        tap(sectionPoint(3));
        GetSignalHandler()->advanceTime(PageContent::kDoubleTapTime / 2);
        tap(sectionPoint(3));
        after = readShowPageData(client.get());
        EXPECT_TRUE(after.page.sections[3].current) << "a double tap goes there at once";
        EXPECT_FALSE(after.page.sections[3].jumpTarget);
        EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), data.page.sections[3].start);

        // A window slower than the double-tap time between the presses: its own double tap
        // (after the second press) goes there at once, and the release is no tap.
        ASSERT_TRUE(demo->gotoSection(1, true));
        settle();
        tap(sectionPoint(1));
        GetSignalHandler()->advanceTime(PageContent::kDoubleTapTime * 3);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, sectionPoint(2), kLeftButton));
        EXPECT_TRUE(content.handleDoubleTap(sectionPoint(2)));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, sectionPoint(2)));
        settle();
        after = readShowPageData(client.get());
        EXPECT_TRUE(after.page.sections[2].current) << "the window's double tap goes there at once";
        EXPECT_FALSE(after.page.sections[2].jumpTarget);
        EXPECT_TRUE(content.handleDoubleTap(sectionPoint(2))) << "taken once";

        GetSignalHandler()->advanceTime(PageContent::kDoubleTapTime + 1);
        ASSERT_TRUE(demo->gotoSection(1, true));
        settle();
    }
}

TEST_F(ShowPageTest, TheOverviewsGoToSectionsLocateAndScrub) {
    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    content.openShowPage();
    settle();
    const ShowPageData data = readShowPageData(client.get());
    const SetListRow* item = data.page.currentItem();
    ASSERT_NE(item, nullptr);
    ASSERT_GE(data.page.sections.size(), 3u);
    ASSERT_GE(data.arranger.size(), 3u);
    const auto press = [&](Point where, uint32 clicks) {
        MouseEvent down(MouseEvent::kMouseDown, where, kLeftButton);
        down.clickCount = clicks;
        content.handleMouse(down);
        MouseEvent up(MouseEvent::kMouseUp, where, kLeftButton);
        up.clickCount = clicks;
        content.handleMouse(up);
        settle();
    };
    // The middle of a block in an overview showing the range from start to end.
    const auto middleOf = [](const Rect& frame, double start, double end, double from, double to, int32 y) {
        const double middle = (from + to) / 2;
        return Point(frame.left + int32(std::lround((middle - start) / (end - start) * frame.getWidth())), frame.top + y);
    };
    const Rect show = content.findControl("show overview");
    ASSERT_FALSE(show.isEmpty());
    struct SectionTap {
        std::size_t section;
        uint32 clicks;
        bool current;  // went there now; otherwise it is the jump target
    };
    for (const SectionTap& t : {SectionTap{2, 1, false}, SectionTap{1, 2, true}}) {
        SCOPED_TRACE(t.section);
        const SectionRow& row = data.page.sections[t.section];
        press(middleOf(show, item->start, item->end, row.start, row.end, 8), t.clicks);
        const ShowPageData after = readShowPageData(client.get());
        ASSERT_GT(after.page.sections.size(), t.section);
        EXPECT_EQ(after.page.sections[t.section].current, t.current);
        EXPECT_EQ(after.page.sections[t.section].jumpTarget, !t.current);
    }

    // The song's overview: a tap on a block locates (a position sent to the host, which moves
    // there and reports it), a drag scrubs (its beginning, the locates on the way and its end).
    const Rect song = content.findControl("song overview");
    const Tessaly::OverviewBlock& block = data.arranger[2];
    net.sent.clear();
    press(middleOf(song, 0.0, data.songEnd, block.start, block.end, 4), 1);
    EXPECT_EQ(timePacketKinds(net.sent), (std::vector<std::string>{"position/1", "position/2"}));
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), block.start);

    auto* arrangement = dynamic_cast<ArrangementComponent*>(
        client->findChildComponent(String::fromASCII(ArrangementComponent::kName)));
    ASSERT_NE(arrangement, nullptr);
    net.sent.clear();
    const Point from(song.left + song.getWidth() / 4, song.bottom - 4);
    struct Step {
        uint32 type;
        int32 dx;
        bool scrubbing;  // afterwards
    };
    for (const Step& step : {Step{MouseEvent::kMouseDown, 0, false}, Step{MouseEvent::kMouseMove, 30, true},
                             Step{MouseEvent::kMouseMove, 60, true}, Step{MouseEvent::kMouseUp, 60, false}}) {
        MouseEvent event(step.type, Point(from.x + step.dx, from.y), kLeftButton);
        event.clickCount = 1;
        content.handleMouse(event);
        EXPECT_EQ(arrangement->getTimeModel().isScrubbing(), step.scrubbing) << step.dx;
    }
    // Both moves and the release (snapped) as scrub locates.
    EXPECT_EQ(timePacketKinds(net.sent),
              (std::vector<std::string>{"FCBe/0", "FCUp/1", "FCUp/1", "FCUp/1", "FCEn/0"}));
}

// The tabs switch the "ShowUI"'s performance pages: "Players" shows the players and the
// patches, "Macros" the show's macro controls; the page in view is the pages component's, so it
// comes back with the song's stored state.
TEST_F(ShowPageTest, TheTabsSwitchThePerformancePagesKeptWithTheSongsState) {
    auto* ui = dynamic_cast<ShowUIComponent*>(showUI());
    ASSERT_NE(ui, nullptr);
    Component* pages = ui->findChildComponent(String::fromASCII("PerformancePages"));
    ASSERT_NE(pages, nullptr);
    const ShowPageModel model = readShowPageData(client.get()).page;
    ASSERT_FALSE(model.macros.empty()) << "the demo host's show has macro controls";

    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    content.openShowPage();
    settle();
    ASSERT_TRUE(content.isShowPageShown());
    Variant count;
    pages->getProperty(count, "numPages");
    EXPECT_EQ(count.asLargeInt(), 2) << "the pages component sees both pages";

    struct Step {
        const char* tap;
        int32 page;
        const char* shown;  // a control of the page in view
        const char* gone;   // one of the other page
    };
    const Step steps[] = {
        {"macros tab", 1, "macro 1", "player 1"},
        {"macros tab", 1, "macro 1", "patch 1"},
        {"players tab", 0, "player 1", "macro 1"},
        {"macros tab", 1, "macro 1", "player 2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tap);
        tap(content, step.tap);
        EXPECT_EQ(valueOf(pages, "pages"), step.page);
        EXPECT_EQ(valueOf(pages, ("activePage" + std::to_string(step.page)).c_str()), 1);
        EXPECT_FALSE(content.findControl(step.shown).isEmpty());
        EXPECT_TRUE(content.findControl(step.gone).isEmpty());
        for (const char* tab : {"players tab", "macros tab"}) {
            const Rect frame = content.findControl(tab);
            EXPECT_EQ(frame, PageLayout::showPagePart({0, 0, 1024, 640}, tab)) << tab;
            EXPECT_GE(frame.getHeight(), 44) << tab << ": a touch target";
            EXPECT_GE(frame.getWidth(), 44) << tab << ": a touch target";
        }
        // The tab of the page in view is drawn as the chosen one, the other as a button.
        const std::vector<Quorix::Test::PlacedCall> calls = Quorix::Test::drawPlaced(content);
        const auto fillOf = [&](const char* tab) {
            const Rect frame = content.findControl(tab);
            for (const auto& call : calls)
                if (call.rect == frame && call.kind == GraphicsCall::kFillRoundRect)
                    return call.color;
            return Color();
        };
        EXPECT_NE(fillOf("players tab"), fillOf("macros tab"));
    }
    const Rect macro = content.findControl("macro 1");
    // The macro controls' grid takes the players' row too, down to the patches' foot.
    EXPECT_EQ(macro.top, PageLayout::showPagePart({0, 0, 1024, 640}, "players").top + 6);
    EXPECT_EQ(macro.left, PageLayout::showPatchCell({0, 0, 1024, 640}, 0, 1).left);
    int32 lowest = 0;
    for (std::size_t i = 1; i <= model.macros.size(); i++)
        lowest = std::max(lowest, content.findControl("macro " + std::to_string(i)).bottom);
    EXPECT_GE(lowest, PageLayout::showPagePart({0, 0, 1024, 640}, "patches").bottom - 6 - 8);
    bool titled = false;
    for (const auto& call : Quorix::Test::drawPlaced(content))
        titled = titled || (call.kind == GraphicsCall::kDrawString && call.text == model.macros[0].title);
    EXPECT_TRUE(titled) << "the first macro control's title: " << model.macros[0].title;

    // The page is the pages component's state: saved with "Macros" in view, and once loaded
    // (as the song's state is when the show appears) the page opened anew shows it.
    Attributes stored;
    ASSERT_TRUE(pages->save(Storage(&stored)));
    tap(content, "players tab");
    content.closeShowPage();
    ASSERT_TRUE(pages->load(Storage(&stored)));
    content.openShowPage();
    settle();
    EXPECT_EQ(valueOf(pages, "pages"), 1);
    EXPECT_FALSE(content.findControl("macro 1").isEmpty()) << "the stored page is in view again";
    EXPECT_TRUE(content.findControl("player 1").isEmpty());
    tap(content, "players tab");
}

// With a host of a persistent id each song keeps its page: when the host's show comes back with
// another song the page stored for that song comes into view on the open page.
TEST_F(ShowPageTest, EachSongBringsBackItsPageOnTheOpenPage) {
    client->unsubscribe(true);
    settle();
    auto described = adopt(new ServerDescription);
    described->serverId = int32(demo->getServerId());
    described->persistentId = String::fromASCII("show-page-test-host");
    ASSERT_EQ(client->connect(described.get()), kResultOk);
    settle();
    auto* ui = dynamic_cast<ShowUIComponent*>(showUI());
    ASSERT_NE(ui, nullptr);
    Component* pages = ui->findChildComponent(String::fromASCII("PerformancePages"));
    ASSERT_NE(pages, nullptr);
    IParameter* title = demo->findParameterByPath(String::fromASCII("document/title"));
    ASSERT_NE(title, nullptr);
    const auto songIs = [&](const char* song) {
        title->setValue(Variant(String::fromASCII(song)), true);
        settle();
        ui->showReplaced();  // as when the host sends its show anew
        settle();
    };

    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    songIs("Song A");
    ASSERT_FALSE(ui->getStateKey().isEmpty());
    content.openShowPage();
    settle();
    tap(content, "macros tab");
    songIs("Song B");
    tap(content, "players tab");
    struct Step {
        const char* song;
        int32 page;
        const char* shown;
    };
    for (const Step& step : {Step{"Song A", 1, "macro 1"}, Step{"Song B", 0, "player 1"}, Step{"Song A", 1, "macro 1"}}) {
        SCOPED_TRACE(step.song);
        songIs(step.song);
        content.refreshShowPage();
        EXPECT_EQ(valueOf(pages, "pages"), step.page);
        EXPECT_FALSE(content.findControl(step.shown).isEmpty());
    }
    tap(content, "players tab");
}

TEST(ShowPageGallery, TheShowPageMatchesItsGoldenImages) {
    struct Case {
        GalleryOptions options;
        const char* golden;
    };
    const Case cases[] = {
        {{"show", 1024, 640, 1, true}, "show_page.png"},
        {{"show", 480, 800, 1, true}, "show_page_480x800_dark.png"},
        {{"show", 480, 800, 1, false}, "show_page_480x800_light.png"},
        {{"show", 1280, 800, 1, false}, "show_page_1280x800_light.png"},
        {{"show", 1920, 1080, 1, false}, "show_page_1920x1080_light.png"},
        {{"show", 1920, 1080, 1, true}, "show_page_1920x1080_dark.png"},
        {{"show", 2560, 1440, 1, true}, "show_page_2560x1440_dark.png"},
    };
    ASSERT_TRUE(runInitializers());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Error error;
        AutoPtr<IImagePort> port = drawGalleryPage(c.options, &error);
        ASSERT_TRUE(port) << MutableCString(error.message, Encoding::kUTF8).text();
        EXPECT_TRUE(
            Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/" + c.golden));
    }
    terminate();
}

}  // namespace show_page_test
