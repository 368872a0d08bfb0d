// The host page's lyric lines under the transport: the line being sung and the next one of the
// demo host's song as the song position moves, laid out from the same form as the strips below
// them, gone (with their room) for a host without lyrics, and what the page looks like with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "golden_image.h"
#include "placed_calls.h"
#include "quorix/gui/cairoport.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/window/pageviews.h"

namespace host_lyrics_bar_test {

using namespace Tessaly;
using Quorix::Test::PlacedCall;

constexpr Rect kBarPage{0, 0, 1024, 640};

// The texts drawn inside area, in order.
std::vector<PlacedCall> textsIn(PageContent& content, const Rect& area) {
    std::vector<PlacedCall> texts;
    for (const PlacedCall& call : Quorix::Test::drawPlaced(content))
        if (call.kind == GraphicsCall::kDrawString && area.pointInside(call.rect.getLeftTop()))
            texts.push_back(call);
    return texts;
}

class HostLyricsBarTest : public Tessaly::Test::DemoClientFixture {
protected:
    PageContent content{kBarPage, PageActions()};

    void show() { content.showHostPage(readHostPage(*client, nullptr), client.get()); }

    // Moves the host's song position (the scrubbing locate hosts move on) and waits for its echo.
    void locate(double seconds) {
        ArrangementComponent* arrangement = client->getArrangement();
        ArrangementTimeModel& model = arrangement->getTimeModel();
        MediaTime at(&arrangement->getTimeContext(), TimeFormats::kSeconds, seconds);
        model.setScrubbing(true);
        model.locate(at);
        model.setScrubbing(false);
        settle();
    }
};

// The demo song has a line every 2 seconds (four quarters at 120 per minute), the last at 174.
TEST_F(HostLyricsBarTest, TheLinesFollowTheSongPosition) {
    struct Case {
        double seconds;
        const char* sung;
        const char* next;
    };
    const Case cases[] = {
        {0.0, "The lights come up in an empty room", "A metronome counts the hour"},
        {2.5, "A metronome counts the hour", "I set the faders one by one"},
        {4.0, "I set the faders one by one", "And wait for the song to flower"},
        {11.9, "The tape rolls on like a river", "Carrying what we said"},
        {3.0, "A metronome counts the hour", "I set the faders one by one"},  // back again
    };
    show();
    const Rect bar = content.findControl("lyric lines");
    ASSERT_FALSE(bar.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        locate(c.seconds);
        ASSERT_NEAR(client->getArrangement()->getTimeModel().getCursor().getSeconds(), c.seconds, 1e-6);
        show();
        EXPECT_EQ(content.findControl("lyric lines"), bar) << "the bar stays where it is";
        const std::vector<PlacedCall> texts = textsIn(content, bar);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, c.sung);
        EXPECT_EQ(texts[0].color, content.getTheme().text);
        EXPECT_EQ(texts[1].text, c.next);
        EXPECT_EQ(texts[1].color, content.getTheme().dimText);
        EXPECT_LT(texts[0].rect.top, texts[1].rect.top) << "the line sung over the next one";
    }
}

// The bar sits under the transport and the strips below it are placed from the same layout, so
// a place computed with the page's parts is where the page draws.
TEST_F(HostLyricsBarTest, TheStripsLieBelowTheBarWhereTheLayoutPlacesThem) {
    show();
    HostPageParts parts;
    parts.lyrics = true;
    parts.songStrip = true;
    parts.show = !content.findControl("show").isEmpty();
    const Rect bar = content.findControl("lyric lines");
    EXPECT_EQ(bar, PageLayout::lyricLines(kBarPage, parts));
    EXPECT_GE(bar.top, content.findControl("play").bottom);
    EXPECT_GE(bar.getHeight(), 44);
    const Rect strip = content.findControl("strip channel/ch1");
    EXPECT_EQ(strip, PageLayout::strip(kBarPage, 0, parts));
    EXPECT_EQ(strip, PageLayout::strip(kBarPage, 0)) << "the parts of the page built last";
    EXPECT_LE(bar.bottom, strip.top);
    HostPageParts without = parts;
    without.lyrics = false;
    EXPECT_EQ(strip.top, PageLayout::strip(kBarPage, 0, without).top + 52) << "the strips make room for the bar";
}

// A host without lyrics has no bar and the strips take its room, upright and sideways; lyrics
// that come bring the bar, and it goes with them.
TEST_F(HostLyricsBarTest, AHostWithoutLyricsHasNoBar) {
    for (const Rect page : {Rect{0, 0, 1024, 640}, Rect{0, 0, 480, 800}}) {
        SCOPED_TRACE(std::to_string(page.getWidth()) + "x" + std::to_string(page.getHeight()));
        content.setSize(page.getWidth(), page.getHeight());
        HostPageModel withLyrics = readHostPage(*client, nullptr);
        HostPageModel without = withLyrics;
        without.lyricLine.clear();
        without.nextLyricLine.clear();
        for (const HostPageModel* model : {&without, &withLyrics, &without}) {
            content.showHostPage(*model, client.get());
            const bool shown = !model->lyricLine.empty();
            EXPECT_EQ(content.findControl("lyric lines").isEmpty(), !shown);
            HostPageParts parts;
            parts.lyrics = shown;
            parts.songStrip = true;
            parts.show = !content.findControl("show").isEmpty();
            parts.commands = false;
            parts.inspector = model->hasInspector;
            parts.viewModes = model->hasViewModes;
            EXPECT_EQ(content.findControl("strip channel/ch1"), PageLayout::strip(page, 0, parts));
            EXPECT_EQ(textsIn(content, content.findControl("lyric lines")).size(), shown ? 2u : 0u);
        }
    }
}

// The bar's parts go with the page: a page made later, and the layout asked without a page,
// have none of them.
TEST_F(HostLyricsBarTest, ThePartsOfAPageGoWithIt) {
    const Rect plain = PageLayout::strip(kBarPage, 0, HostPageParts());
    {
        PageContent other{kBarPage, PageActions()};
        other.showHostPage(readHostPage(*client, nullptr), client.get());
        ASSERT_FALSE(other.findControl("lyric lines").isEmpty());
        EXPECT_NE(PageLayout::strip(kBarPage, 0), plain);
    }
    EXPECT_EQ(PageLayout::strip(kBarPage, 0), plain);
    EXPECT_EQ(PageLayout::countStrips(kBarPage), PageLayout::countStrips(kBarPage, HostPageParts()));
}

// The demo host's page with its lyric lines, the line sung too long for the bar and cut with
// "…" (TESSALY_UPDATE_GOLDEN=1 writes the image anew).
TEST_F(HostLyricsBarTest, ThePageWithItsLyricLinesMatchesItsGoldenImage) {
    PageMeterBitmaps meterBitmaps;
    HostPageModel model = readHostPage(*client, nullptr);
    ASSERT_FALSE(model.lyricLine.empty());
    model.title = "Evening Session";
    model.lyricLine += ", and every one of us is waiting for the first note to fall through the quiet of the hall, and the lights go down once more";
    const Rect page{0, 0, 1280, 800};
    content.setSize(page.getWidth(), page.getHeight());
    content.showHostPage(model, client.get());
    auto port = adopt(CreateCairoImagePort(page.getWidth(), page.getHeight(), 1));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    const std::vector<PlacedCall> texts = textsIn(content, content.findControl("lyric lines"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text.substr(texts[0].text.size() - 3), "…");
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/host_page_lyrics_1280x800_dark.png"));
}

}  // namespace host_lyrics_bar_test
