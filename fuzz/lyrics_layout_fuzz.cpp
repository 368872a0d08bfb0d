// The lyrics display over lyrics from arbitrary bytes: each event is a flags byte (word goes on,
// new line, new paragraph), a melisma byte, a time step in tenths of a second and its text up
// to a line end (UTF-8). They are laid out at a width from the first two bytes in both modes on
// the recording port, followed at positions across the song, painted and hit: the layout's
// counts and lines stay consistent, every character index is found or refused, and nothing
// hangs on empty, huge or joined texts.
#include "fuzz_support.h"

#include <string>

#include "quorix/object/objectlist.h"
#include "quorix/system/system.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"

using namespace Tessaly;
using namespace Quorix;

namespace {

class FuzzSource : public LyricsSource, public IEventRegionSource {
public:
    AutoPtr<MediaTimeContext> context = adopt(new MediaTimeContext);
    AutoPtr<TimeEventRegion> region;
    ObjectList regions;
    MediaTime position{context.get(), TimeFormats::kSeconds, 0.0};

    explicit FuzzSource(LyricsEventList* list) {
        region = adopt(new TimeEventRegion(context.get(), list));
        region->getStart() = MediaTime(context.get(), TimeFormats::kSeconds, 0.0);
        region->getEnd() = MediaTime(context.get(), TimeFormats::kSeconds, kMediaTimeEnd);
        regions.add(region.get());
    }
    IEventRegionSource* getRegions() override { return this; }
    MediaTimeContext* getTimeContext() override { return context.get(); }
    const MediaTime& getPosition() override { return position; }
    void locate(const MediaTime&) override {}
    bool isLoopActive() override { return true; }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    const int32 width = int32(data[0]) * 4 + (data[1] & 3);
    auto list = adopt(new LyricsEventList);
    double time = 0;
    size_t at = 2;
    while (at + 3 <= size) {
        const uint8_t flags = data[at], melismas = data[at + 1], step = data[at + 2];
        at += 3;
        std::string text;
        while (at < size && data[at] != '\n')
            text.push_back(char(data[at++]));
        at++;
        auto* event = new LyricsEvent;
        time += step / 10.0;
        event->setStartTime(time);
        event->setText(String::fromUTF8(text.c_str(), int32(text.size())));
        event->setFlags((flags & 7u) << 10);
        event->setMelismaCount(melismas & 15);
        list->addEvent(event);
    }
    auto source = adopt(new FuzzSource(list.get()));
    auto setup = adopt(new LyricsDisplaySetup(String::fromASCII("LyricsDisplaySetup")));
    auto model = adopt(new LyricsDisplayModelBase(source.get(), setup.get()));
    auto display = LyricsDisplay::create(model.get(), Rect(0, 0, width, 300));
    display->setVisibleHeight(300);
    display->attached();
    auto port = adopt(CreateRecordingPort(1));
    for (bool edit : {false, true}) {
        setup->setEditMode(edit);
        display->updateLayout();
        const LyricsTextLayout& layout = model->layout;
        FUZZ_CHECK(layout.getCharCount() >= 0, "no negative character count");
        float top = -1;
        for (const auto& line : layout.getLines()) {
            FUZZ_CHECK(line->rect.top > top, "lines go down the page");
            top = line->rect.top;
        }
        for (int32 index = -1; index <= layout.getCharCount() + 1; index++) {
            LyricsTextLayout::Location location;
            if (layout.locateIndex(index, location))
                FUZZ_CHECK(location.block && location.offset >= 0, "a found index has its block");
        }
        for (double seconds = -1; seconds < time + 7; seconds += 0.7) {
            display->onTransportTimeChanged(MediaTime(source->context.get(), TimeFormats::kSeconds, seconds));
            GetSignalHandler()->flush();
        }
        model->selectionAnchor = 0;
        model->caret = layout.getCharCount();
        display->draw(*port, Rect(0, 0, width, 100000));
        port->clearCalls();
        for (int32 y = 0; y < 400; y += 37) {
            // Caret indices count the edit form, as the character count does in edit mode.
            const int32 index = model->caretIndexAt(Point(width / 2, y));
            if (edit)
                FUZZ_CHECK(index >= -1 && index <= layout.getCharCount(), "a caret index inside the text");
            display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(width / 3, y)));
        }
        // The same lyrics as one text: its lines cover it, a press finds a character in it.
        if (AutoPtr<ITextLayout> text = adopt(model->createTextLayout(width, 300))) {
            const int32 length = text->getTextLength();
            int32 index = 0;
            while (index <= length) {
                int32 start = -1, count = -1;
                FUZZ_CHECK(text->getLineRange(start, count, index), "every index has its line");
                FUZZ_CHECK(start <= index && index <= start + count && start + count <= length, "a line inside the text");
                index = start + count + 1;
            }
            model->drawDecorations(text.get(), *port, Point(3, 0));
            for (int32 y = -10; y < 400; y += 41) {
                const int32 hit = text->hitTest(Point(width / 2, y));
                FUZZ_CHECK(hit >= 0 && hit <= length, "a hit inside the text");
                model->onTextLayoutEvent(text.get(), MouseEvent(MouseEvent::kMouseDown, Point(width / 2, y)));
            }
        }
    }
    display->removed();
    GetSignalHandler()->flush();
    return 0;
}
