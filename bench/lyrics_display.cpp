// The lyrics display against pango laying out and drawing the same text directly, each pair in
// the same run. Text is measured by a cairo image port (pango underneath).
//
//   Layout/Lyrics/N         LyricsTextLayout::update of N events (words of 2 to 7 letters, a
//                           third of them syllables joined to the next, a new line every eighth,
//                           a paragraph every 64th) at 800 pixels, font size 30 (counter:
//                           measurements per block; aim: one, the space width cached per font).
//   Layout/Pango/N          the peer: one pango layout of the same text, wrapped at 800 pixels.
//
//   Follow/Song             a 5-minute song (an event every half second) followed at 60 position
//                           updates a second: onTransportTimeChanged and the posted scrolling
//                           (counters: µs per tick, µs per quiet tick, the share of ticks that
//                           search and the share that repaint; aim: only at grid steps and word
//                           changes, under 20 µs per quiet tick).
//
//   Paint/OneLine           LyricsDisplay::draw of a one-line update rectangle in the middle of
//                           500 lines on a cairo image port (aim: under 200 µs).
//   Paint/PangoLine         the peer: the same line's words drawn with one pango layout.
#include <benchmark/benchmark.h>

#include "quorix/gui/cairoport.h"
#include "quorix/object/objectlist.h"
#include "quorix/system/system.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;
using namespace Quorix;

namespace {

// Forwards to a port and counts the measurements.
class CountingPort : public Unknown, public IGraphicsPort {
public:
    // Inside the initializer `inner` names the parameter, which hides the member, so share()
    // receives the port that was passed in.
    explicit CountingPort(IGraphicsPort* inner) : inner(share(inner)) {}
    int64 measurements = 0;
    void saveState() override { inner->saveState(); }
    bool restoreState() override { return inner->restoreState(); }
    void addTransform(const Transform& t) override { inner->addTransform(t); }
    void addClip(const Rect& r) override { inner->addClip(r); }
    void fillRect(const Rect& r, const Color& c) override { inner->fillRect(r, c); }
    void drawRect(const Rect& r, const Pen& p) override { inner->drawRect(r, p); }
    void drawLine(const Point& a, const Point& b, const Pen& p) override { inner->drawLine(a, b, p); }
    void fillRoundRect(const Rect& r, int32 rx, int32 ry, const Color& c) override { inner->fillRoundRect(r, rx, ry, c); }
    void drawRoundRect(const Rect& r, int32 rx, int32 ry, const Pen& p) override { inner->drawRoundRect(r, rx, ry, p); }
    void fillGradient(const Rect& r, const LinearGradient& g) override { inner->fillGradient(r, g); }
    void drawString(const Rect& r, const String& t, const Font& f, const Color& c, int32 a) override {
        inner->drawString(r, t, f, c, a);
    }
    // The one forward that adds work: the count goes up before the call, so a measurement counts
    // whatever size comes back.
    Point measureString(const String& t, const Font& f) override {
        measurements++;
        return inner->measureString(t, f);
    }
    void drawImage(IImage* i, const Rect& s, const Rect& d) override { inner->drawImage(i, s, d); }
    float getContentScaleFactor() override { return inner->getContentScaleFactor(); }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Asking for IGraphicsPort yields this wrapper, not the inner port, so measurements made
        // through the result are still counted.
        QUORIX_QUERY_INTERFACE(iid, object, IGraphicsPort)
        return Unknown::queryInterface(iid, object);
    }

private:
    AutoPtr<IGraphicsPort> inner;
};

// Plays both roles a lyrics display asks for: getRegions returns the object itself, which then
// hands out its single region. The constructor builds the events and the plain text side by side,
// so that both layouts work on the same words and breaks.
class BenchSource : public LyricsSource, public IEventRegionSource {
public:
    // Must stay declared above `position`: members initialize in declaration order, and that
    // initializer already uses context.get().
    AutoPtr<MediaTimeContext> context = adopt(new MediaTimeContext);
    AutoPtr<TimeEventRegion> region;
    ObjectList regions;
    // Stays at 0 seconds, since locate does nothing. It also serves as loop start and loop end,
    // which makes the loop empty.
    MediaTime position{context.get(), TimeFormats::kSeconds, 0.0};
    std::string text;  // the song's text as pango gets it

    BenchSource(int32 events, double spacing) {
        auto list = adopt(new LyricsEventList);
        static const char* const words[] = {"la", "love", "night", "shine", "sing", "river", "a", "morning", "stay", "go"};
        for (int32 i = 0; i < events; i++) {
            auto* e = new LyricsEvent;
            e->setStartTime(i * spacing);
            // 7 and 10 share no factor, so the index visits all ten words before repeating: 0, 7,
            // 4, 1, 8 and so on, giving "la", "morning", "sing", "love", "stay".
            const char* word = words[(i * 7) % 10];
            e->setText(String::fromASCII(word));
            uint32 flags = 0;
            // Events 1, 4, 7 and so on are joined to the event after them.
            if (i % 3 == 1)
                flags |= LyricsEvent::kWordContinues;
            // Tested before the line case because multiples of 64 are also multiples of 8: event
            // 64 gets only the paragraph flag. Event 0 gets neither, so the text doesn't open with
            // a break.
            if (i % 64 == 0 && i > 0)
                flags |= LyricsEvent::kNewParagraph;
            else if (i % 8 == 0 && i > 0)
                flags |= LyricsEvent::kNewLine;
            e->setFlags(flags);
            list->addEvent(e);
            // The separator goes in front of the word, so the joining test looks at the previous
            // event: word 2 follows joined event 1 without a space, and the text begins "la
            // morningsing love stayriver". A break wins over a join: event 7 continues, yet event
            // 8 starts a new line.
            if (flags & LyricsEvent::kNewParagraph)
                text += "\n\n";
            else if (flags & LyricsEvent::kNewLine)
                text += "\n";
            else if (i > 0 && ((i - 1) % 3 != 1))
                text += " ";
            text += word;
        }
        region = adopt(new TimeEventRegion(context.get(), list.get()));
        region->getStart() = MediaTime(context.get(), TimeFormats::kSeconds, 0.0);
        // An end at kMediaTimeEnd spares working out the last event's time from the count and
        // spacing.
        region->getEnd() = MediaTime(context.get(), TimeFormats::kSeconds, kMediaTimeEnd);
        regions.add(region.get());
    }
    IEventRegionSource* getRegions() override { return this; }
    MediaTimeContext* getTimeContext() override { return context.get(); }
    const MediaTime& getPosition() override { return position; }
    void locate(const MediaTime&) override {}
    const MediaTime& getLoopStart() override { return position; }
    const MediaTime& getLoopEnd() override { return position; }
    bool hasRegions() override { return true; }
    Iterator* newRegionIterator() override { return regions.newIterator(); }
    void addRegionObserver(IEventRegionObserver* observer) override { observers.add(observer); }
    void removeRegionObserver(IEventRegionObserver* observer) override { observers.remove(observer); }
    void notifyObservers(IUnknown* subject, int32 what, const Variant& argument) override {
        observers.notify(subject, what, argument);
    }
    EventRegionObservers observers;
    QUORIX_RETAIN_RELEASE_FORWARD(LyricsSource)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IEventRegionSource)
        return LyricsSource::queryInterface(iid, object);
    }
};

constexpr int32 kWidth = 800;
constexpr float kFontSize = 30;

// Wires up what a lyrics display needs without a window: source and setup feed the model, and the
// model measures through the counting port, which forwards to the cairo image.
struct Song {
    AutoPtr<BenchSource> source;
    AutoPtr<LyricsDisplaySetup> setup = adopt(new LyricsDisplaySetup(String::fromASCII("LyricsDisplaySetup")));
    AutoPtr<LyricsDisplayModelBase> model;
    AutoPtr<IImagePort> image = adopt(CreateCairoImagePort(kWidth, 600, 1));
    AutoPtr<CountingPort> port = adopt(new CountingPort(image.get()));

    Song(int32 events, double spacing) : source(adopt(new BenchSource(events, spacing))) {
        setup->setDisplayFontSize(kFontSize);
        model = adopt(new LyricsDisplayModelBase(source.get(), setup.get()));
        model->setMeasurer(port.get());
        // The size is set on the setup and on the style; keep both at kFontSize, which the pango
        // peers use as well.
        model->style.textFont.size = kFontSize;
    }
};

void layoutLyrics(benchmark::State& state) {
    Song song(int32(state.range(0)), 0.5);
    MediaTimeRange window;
    MediaTimeRange::fromTimeZoneAt(window, song.source->position);
    int64 blocks = 0;
    // Drops whatever was measured while the song was being built, so that the counter covers the
    // loop alone.
    song.port->measurements = 0;
    for (auto _ : state) {
        song.model->style = LyricsDisplayStyle();  // a fresh cache: the space measured anew
        // The new style brings its own default size, so the size has to be set again before each
        // update.
        song.model->style.textFont.size = kFontSize;
        song.model->layout.update(*song.port, kWidth, song.source.get(), song.model->style, window, false, false);
        // Blocks add up over the iterations just as the measurements do, so their ratio doesn't
        // depend on how many iterations run.
        for (const auto& line : song.model->layout.getLines())
            blocks += int64(line->blocks.size());
    }
    state.counters["measurements_per_block"] = double(song.port->measurements) / double(blocks);
}
BENCHMARK(layoutLyrics)->Name("Layout/Lyrics")->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void layoutPango(benchmark::State& state) {
    // Only the source's text is used here; its events and region play no part in the loop.
    BenchSource source(int32(state.range(0)), 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 600);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in device units rather than points, so the screen resolution doesn't
    // matter: 30 pixels become 30 * 1024 = 30720 pango units.
    pango_font_description_set_absolute_size(description, kFontSize * PANGO_SCALE);
    for (auto _ : state) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, description);
        // The wrap width is 780 pixels, or 798720 pango units.
        pango_layout_set_width(layout, (kWidth - 20) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, source.text.c_str(), int(source.text.size()));
        int w = 0, h = 0;
        // Pango lays out lazily; asking for the size is what makes it do the work being timed.
        pango_layout_get_pixel_size(layout, &w, &h);
        benchmark::DoNotOptimize(h);
        g_object_unref(layout);
    }
    pango_font_description_free(description);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(layoutPango)->Name("Layout/Pango")->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Each benchmark iteration plays the whole song. A tick is classified by comparing the display's
// search and redraw counts before and after it, and the times are summed by hand because the
// benchmark's own time covers all ticks together.
void followSong(benchmark::State& state) {
    Song song(600, 0.5);  // five minutes
    auto display = LyricsDisplay::create(song.model.get(), Rect(0, 0, kWidth, 600));
    display->setVisibleHeight(600);
    display->attached();
    ISignalHandler* handler = GetSignalHandler();
    // Delivers what attaching has posted, so that the first tick isn't charged for it.
    handler->flush();
    int64 ticks = 0, searched = 0, repainted = 0, quietTicks = 0;
    double quietSeconds = 0, allSeconds = 0;
    for (auto _ : state) {
        // 300 seconds at 60 updates make 18000 ticks. Events lie 30 ticks apart, and a further
        // iteration jumps from about 299.98 seconds back to 0.
        for (int32 i = 0; i < 300 * 60; i++) {
            const int32 searchesBefore = display->countSearches();
            const int32 redrawsBefore = display->countRedraws();
            const auto start = std::chrono::steady_clock::now();
            const MediaTime time(song.source->context.get(), TimeFormats::kSeconds, i / 60.0);
            display->onTransportTimeChanged(time);
            // Kept inside the timed span: the posted scrolling runs here, and without the flush
            // its cost and redraws would fall outside the tick that caused them.
            handler->flush();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            allSeconds += seconds;
            const bool searchedNow = display->countSearches() != searchesBefore;
            const bool repaintedNow = display->countRedraws() != redrawsBefore;
            // Adds 0 or 1, so several searches within one tick count once. A tick that both
            // searches and repaints enters both shares, so the two may overlap.
            searched += searchedNow;
            repainted += repaintedNow;
            if (!searchedNow && !repaintedNow) {
                quietTicks++;
                quietSeconds += seconds;
            }
            ticks++;
        }
    }
    display->removed();
    state.counters["us_per_tick"] = allSeconds / double(ticks) * 1e6;
    // Guards the division for a run in which no tick was quiet.
    state.counters["us_per_quiet_tick"] = quietTicks ? quietSeconds / double(quietTicks) * 1e6 : 0.0;
    state.counters["share_searching"] = double(searched) / double(ticks);
    state.counters["share_repainting"] = double(repainted) / double(ticks);
}
// Three fixed iterations give 54000 ticks.
BENCHMARK(followSong)->Name("Follow/Song")->Unit(benchmark::kMillisecond)->Iterations(3);

// Brings a display to the state where its lines are laid out, then picks the middle one. `song`
// stands before `display` so that the display is destroyed first.
struct PaintFixture {
    Song song{500 * 8, 0.5};  // 500 lines of eight events
    LyricsDisplay::Handle display;
    Rect update;
    PaintFixture() {
        display = LyricsDisplay::create(song.model.get(), Rect(0, 0, kWidth, 600));
        display->setVisibleHeight(600);
        display->attached();
        // Posted work has to be delivered before the lines are read below and before painting is
        // timed.
        GetSignalHandler()->flush();
        const auto& lines = song.model->layout.getLines();
        const auto& middle = *lines[lines.size() / 2];
        update = Rect(0, int32(middle.rect.top), kWidth, int32(middle.rect.bottom));
    }
    // Balances attached() while the display and the song still exist, since members are destroyed
    // after this body.
    ~PaintFixture() { display->removed(); }
};

void paintOneLine(benchmark::State& state) {
    PaintFixture f;
    for (auto _ : state) {
        // Saving and restoring each time keeps the translation from adding up from one iteration
        // to the next.
        f.song.image->saveState();
        // The middle line lies far below the 600 pixel image. Shifting by its top brings it to y =
        // 0; otherwise the drawing would fall outside the surface and cost little.
        f.song.image->addTransform(Transform::translation(0, float(-f.update.top)));
        // Draws on the image itself rather than through the counting port, which leaves the
        // wrapper's extra calls out of the time.
        f.display->draw(*f.song.image, f.update);
        f.song.image->restoreState();
    }
    state.counters["lines"] = double(f.song.model->layout.getLines().size());
}
BENCHMARK(paintOneLine)->Name("Paint/OneLine")->Unit(benchmark::kMicrosecond);

// The fixture serves only to find the words of the same middle line; the display isn't drawn here.
void paintPangoLine(benchmark::State& state) {
    PaintFixture f;
    const auto& lines = f.song.model->layout.getLines();
    std::string text;
    // The converted text lives in a temporary until the end of the statement, so it is copied into
    // a std::string at once.
    for (const auto& block : lines[lines.size() / 2]->blocks)
        text += std::string(MutableCString(block->getText(false), Encoding::kUTF8).text()) + " ";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 600);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, kFontSize * PANGO_SCALE);
    for (auto _ : state) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, description);
        // No width is set, so pango doesn't wrap the words and they stay on one line.
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        // Pango puts the layout's top left corner at the current point, here 10 pixels in from the
        // left edge.
        cairo_move_to(cr, 10, 0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    pango_font_description_free(description);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(paintPangoLine)->Name("Paint/PangoLine")->Unit(benchmark::kMicrosecond);

}  // namespace
