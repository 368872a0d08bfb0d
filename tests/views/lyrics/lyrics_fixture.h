// A song for the lyrics display tests: lyrics events in one open region (seconds, at 120
// quarters a minute: two quarters a second) behind a source with a position, a loop and a
// record of the locates asked for; text measured by the recording port (font size 10: every
// character 6 pixels wide, "fj" 12 high, a space 6 wide).
#pragma once

#include <string>
#include <vector>

#include "music_time.h"
#include "quorix/object/objectlist.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"

namespace LyricsTest {

using namespace Tessaly;
using namespace Quorix;

struct Syllable {
    double seconds;
    const char* text;
    uint32 flags = 0;
    int32 melismas = 0;
};

constexpr uint32 kCont = LyricsEvent::kWordContinues;
constexpr uint32 kLine = LyricsEvent::kNewLine;
constexpr uint32 kPara = LyricsEvent::kNewParagraph;

class TestSource : public LyricsSource, public IEventRegionSource {
public:
    AutoPtr<MediaTimeContext> context = adopt(new MediaTimeContext);
    ObjectList regionList;
    std::vector<AutoPtr<TimeEventRegion>> regions;
    MediaTime position{context.get(), TimeFormats::kSeconds, 0.0};
    MediaTime loopStart{context.get(), TimeFormats::kSeconds, 0.0};
    MediaTime loopEnd{context.get(), TimeFormats::kSeconds, 0.0};
    bool loop = false;
    std::vector<double> located;
    // Arranger sections in seconds: the display window is the first that ends after the time
    // ([0, 0] when none does); without sections the time zone's range.
    std::vector<std::pair<double, double>> sections;

    // A region from start to end (seconds; end kMediaTimeEnd: open) with the syllables.
    TimeEventRegion* addRegion(const std::vector<Syllable>& syllables, double start = 0.0,
                               double end = kMediaTimeEnd) {
        auto list = adopt(new LyricsEventList);
        for (const Syllable& s : syllables) {
            auto* e = new LyricsEvent;
            e->setStartTime(s.seconds - start);
            e->setText(String::fromUTF8(s.text));
            e->setFlags(s.flags);
            e->setMelismaCount(s.melismas);
            list->addEvent(e);
        }
        auto region = adopt(new TimeEventRegion(context.get(), list.get()));
        region->getStart() = MediaTime(context.get(), TimeFormats::kSeconds, start);
        region->getEnd() = MediaTime(context.get(), TimeFormats::kSeconds, end);
        regions.push_back(region);
        regionList.add(region.get());
        return region.get();
    }

    void getDisplayRange(MediaTimeRange& out, const MediaTime& time) override {
        if (sections.empty())
            return LyricsSource::getDisplayRange(out, time);
        double start = 0, end = 0;
        for (const auto& [s, e] : sections)
            if (e > time.getSeconds()) {
                start = s;
                end = e;
                break;
            }
        out.start.assign(MediaTime(context.get(), TimeFormats::kSeconds, start));
        out.end.assign(MediaTime(context.get(), TimeFormats::kSeconds, end));
    }
    IEventRegionSource* getRegions() override { return regions.empty() ? nullptr : this; }
    MediaTimeContext* getTimeContext() override { return context.get(); }
    const MediaTime& getPosition() override { return position; }
    void locate(const MediaTime& time) override { located.push_back(time.getSeconds()); }
    bool isLoopActive() override { return loop; }
    const MediaTime& getLoopStart() override { return loopStart; }
    const MediaTime& getLoopEnd() override { return loopEnd; }

    bool hasRegions() override { return !regions.empty(); }
    Iterator* newRegionIterator() override { return regionList.newIterator(); }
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

struct LyricsFixture {
    AutoPtr<TestSource> source = adopt(new TestSource);
    AutoPtr<LyricsDisplaySetup> setup = adopt(new LyricsDisplaySetup(String::fromASCII("LyricsDisplaySetup")));
    AutoPtr<LyricsDisplayModelBase> model;

    LyricsFixture() {
        setup->setDisplayFontSize(10);
        model = adopt(new LyricsDisplayModelBase(source.get(), setup.get()));
        model->style.textFont.size = 10;
        model->style.editFont.size = 10;
    }

    MediaTime seconds(double s) const { return MediaTime(source->context.get(), TimeFormats::kSeconds, s); }
};

// The texts of the layout's lines, blocks apart by "|", fillers as "~".
inline std::vector<std::string> lineTexts(const LyricsTextLayout& layout, bool edit) {
    std::vector<std::string> lines;
    for (const auto& line : layout.getLines()) {
        std::string text;
        for (const auto& block : line->blocks) {
            if (!text.empty())
                text += "|";
            text += block->isFiller() ? std::string("~") : Quorix::Test::toUTF8(block->getText(edit));
        }
        lines.push_back(text);
    }
    return lines;
}

}  // namespace LyricsTest
