/*
 * Turns lyric records of the data model into timed syllable events, and those into readable lines
 * and a region source that listeners can query. makeLyricsEvents() joins split text, cuts it to
 * fixed limits and decodes it; the event list then feeds makeLyricsLines() and one region that
 * starts at zero. ArrangementTransport::setLyrics() drives this path, keeps the newest source and
 * lines, and announces the source by a deferred signal. The transport also answers cursor and loop
 * questions from the time model and passes its changes on. After detach() both models are dropped
 * and these answers fall back to zero.
 */
#include "tessaly/show/lyricsregionlist.h"

#include "tessaly/show/arrangementtimemodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quorix/music/mediatimecontext.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"

namespace Tessaly {

DEFINE_CLASS_ABSTRACT(DAWLyricsregionList, Object)

namespace {

constexpr uchar kReplacement = 0xFFFD;
constexpr uint32 kLyricsCutNote = fourCC("LyEv");  // the data model's key for the note of cut lyrics

// The length of the valid sequence at the start of bytes, 0 when there is none.
std::size_t validSequence(std::string_view bytes, uint32& codePoint) {
    // Bytes are read as unsigned, because a signed char of 0x80 or more would be negative and fail
    // the range tests below. The caller must pass at least one byte, since the lead is read
    // without a length check.
    const auto b = [&](std::size_t i) { return uint8(bytes[i]); };
    const uint8 lead = b(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    uint32 minimum = 0;
    // Leads 0x80 to 0xC1 and those above 0xF4 match no branch: they are continuation bytes, or
    // could only start an overlong form or a value beyond 0x10FFFF. For E2 82 AC the lead leaves
    // 0x2, the next bytes make it 0x82 and then 0x20AC, and the length is 3.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence broken off at the end of the text counts as invalid, which also keeps the loop
    // below inside the view.
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; i++) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (b(i) & 0x3F);
    }
    // The lead alone does not rule out every bad form: E0 80 80 gives 0, below the minimum 0x800
    // for three bytes, and ED A0 80 gives the surrogate 0xD800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Bytes cut to at most limit on a whole character.
std::string_view cutOnCharacter(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit)
        return bytes;
    std::size_t end = limit;
    // bytes[end] is the first byte to be dropped; while it is a continuation byte the cut would
    // split a character, so the cut moves back. With "abc" followed by E2 82 AC and a limit of 4,
    // bytes[4] is 0x82, so end becomes 3 and "abc" remains.
    while (end > 0 && (uint8(bytes[end]) & 0xC0) == 0x80)
        end--;
    return bytes.substr(0, end);
}

}  // namespace

String decodeLyricText(std::string_view utf8) {
    std::vector<uchar> units;
    // The byte count is enough room: no sequence gives more units than it has bytes, as four bytes
    // become two units and a bad byte becomes one.
    units.reserve(utf8.size());
    while (!utf8.empty()) {
        uint32 codePoint = 0;
        std::size_t length = validSequence(utf8, codePoint);
        if (length == 0) {
            // Only one byte is consumed for a bad sequence, so decoding resumes at the very next
            // byte and valid characters after it survive: 61 C3 62 gives a, the replacement and b.
            units.push_back(kReplacement);
            length = 1;
        } else if (codePoint >= 0x10000) {
            // Values beyond 16 bits become a surrogate pair. For 0x1F3B5 the offset is 0xF3B5,
            // whose upper bits 0x3C give 0xD83C and whose lower ten bits 0x3B5 give 0xDFB5.
            units.push_back(uchar(0xD800 + ((codePoint - 0x10000) >> 10)));
            units.push_back(uchar(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        } else {
            units.push_back(uchar(codePoint));
        }
        utf8.remove_prefix(length);
    }
    return units.empty() ? String() : String::fromUnits(units.data(), int32(units.size()));
}

// Builds the event list in record order and stops at the first event that would pass a limit,
// returning what was taken so far. The cut, when asked for, is reset first and then tells which
// limit was hit and how much was kept. Returns null only when the list itself cannot be made.
AutoPtr<LyricsEventList> makeLyricsEvents(const DataItemVector& records, LyricsCut* cut) {
    if (cut)
        *cut = LyricsCut();
    auto lyrics = adopt(new LyricsEventList);
    if (!lyrics)
        return lyrics;
    std::string text;
    int32 count = 0;
    // The lines are the events marked as a new line or paragraph, and the first event when it
    // is not marked (counted as not marked when any event at the earliest start is not).
    int32 lineStarts = 0;
    double earliest = std::numeric_limits<double>::infinity();
    bool earliestUnmarked = false;
    std::size_t textBytes = 0;
    // Ends the build early. The list made so far is still returned, so a cut shortens the lyrics
    // but does not lose them.
    auto stop = [&](LyricsCut::Limit limit, int32 kept) {
        if (cut)
            *cut = LyricsCut{limit, kept};
        return lyrics;
    };
    for (const DAWDataItem& record : records) {
        // Continued text joins until the lyric is full; the rest of it is dropped.
        if (text.size() < kMaxLyricBytes)
            text += cutOnCharacter(record.getName(), kMaxLyricBytes - text.size());
        // A continued record gives only its text. Start and flags come from the record that ends
        // the lyric, so text whose last part never arrives makes no event.
        if (record.info & LyricsInfo::kTextContinues)
            continue;
        // An event without a finite start cannot be placed in time. It is left out, and its text
        // is still cleared below so that it does not leak into the next lyric.
        if (std::isfinite(record.start)) {
            const bool lineStart = record.info & (LyricsInfo::kNewLine | LyricsInfo::kNewParagraph);
            // Records may come out of time order, so the unmarked first event is worked out anew
            // each time. An unmarked event at 5 s counts as one line; when a marked one at 3 s
            // follows, the event at 5 s belongs to that line, and the count is 0 + 1 + 0 = 1
            // rather than 2.
            const bool unmarkedFirst = record.start < earliest    ? !lineStart
                                       : record.start == earliest ? earliestUnmarked || !lineStart
                                                                  : earliestUnmarked;
            // The test runs only when a further event is at hand, so lyrics of exactly
            // kMaxLyricsEvents are not reported as cut.
            if (count == kMaxLyricsEvents)
                return stop(LyricsCut::kEvents, count);
            const int32 lines = lineStarts + (lineStart ? 1 : 0) + (unmarkedFirst ? 1 : 0);
            // The count kept is that of the events already in the list, without the line this
            // record would have opened.
            if (lines > kMaxLyricsLines)
                return stop(LyricsCut::kLines, lineStarts + (earliestUnmarked ? 1 : 0));
            // The limit counts UTF-8 bytes before decoding, the same measure that textBytes sums
            // up.
            if (textBytes + text.size() > kMaxLyricsTextBytes)
                return stop(LyricsCut::kText, int32(textBytes));
            auto event = adopt(new LyricsEvent);
            if (event) {
                event->setStartTime(record.start);
                event->setText(decodeLyricText(text));
                event->setFlag(LyricsEvent::kWordContinues, record.info & LyricsInfo::kWordContinues);
                event->setFlag(LyricsEvent::kNewLine, record.info & LyricsInfo::kNewLine);
                event->setFlag(LyricsEvent::kNewParagraph, record.info & LyricsInfo::kNewParagraph);
                // Totals move on only when the list has taken the event. A refused event stays
                // with the local pointer, is released there and uses up none of the limits.
                if (lyrics->addEvent(event.get())) {
                    static_cast<void>(event.detach());  // the list owns it
                    count++;
                    lineStarts += lineStart ? 1 : 0;
                    earliest = std::min(earliest, record.start);
                    earliestUnmarked = unmarkedFirst;
                    textBytes += text.size();
                }
            }
        }
        text.clear();
    }
    return lyrics;
}

// Joins syllables into lines, in list order. A word flagged as continuing takes the next syllable
// without a space: "A" with the flag and then "men" give "Amen", without it "A men". The first
// syllable opens a line even when it is not marked.
std::vector<LyricsLine> makeLyricsLines(const TimeEventList& lyrics) {
    std::vector<LyricsLine> lines;
    bool joinNext = false;  // the previous syllable's word goes on
    for (auto* event = lyrics.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        auto* lyric = dynamic_cast<LyricsEvent*>(event);
        if (!lyric)
            continue;
        const bool paragraph = lyric->isFlag(LyricsEvent::kNewParagraph);
        if (lines.empty() || paragraph || lyric->isFlag(LyricsEvent::kNewLine)) {
            lines.push_back({lyric->getStartTime(), std::string(), paragraph});
            // A new line ends any word still open, so its first syllable is not treated as the
            // rest of the previous line's word.
            joinNext = false;
        }
        std::string& text = lines.back().text;
        const std::string word = MutableCString(lyric->getText(), Encoding::kUTF8).text();
        if (!text.empty() && !joinNext && !word.empty())
            text += ' ';
        text += word;
        joinNext = lyric->isFlag(LyricsEvent::kWordContinues);
    }
    return lines;
}

// Index of the last line that starts at or before the given time, or -1 before the first line or
// without lines. The lines must be in ascending order of start. With starts 0, 4 and 8 a time of 4
// finds the bound at index 2 and returns 1.
int32 findLyricsLine(const std::vector<LyricsLine>& lines, double seconds) {
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), seconds, [](double t, const LyricsLine& line) { return t < line.start; });
    return int32(after - lines.begin()) - 1;
}

// Gives the line being sung with the current word in brackets, such as "[Amen] brother". The first
// pass finds the last lyric started by the given time, the second gathers words line by line until
// the line holding it is complete. Before the first lyric the result is empty.
std::string makeSungLyricsLine(const TimeEventList& lyrics, double seconds) {
    const TimeEvent* sung = nullptr;
    // Stopping at the first later event relies on the list being in time order.
    for (auto* event = lyrics.getFirstEvent(); event && event->getStartTime() <= seconds;
         event = TimeEventList::nextEvent(event))
        if (dynamic_cast<LyricsEvent*>(event))
            sung = event;
    if (!sung)
        return std::string();
    struct Word {
        std::string text;
        bool sung = false;
    };
    std::vector<Word> line;
    bool found = false;
    bool joinNext = false;
    auto join = [&line] {
        std::string text;
        for (const Word& word : line) {
            if (word.text.empty())
                continue;
            if (!text.empty())
                text += ' ';
            text += word.sung ? "[" + word.text + "]" : word.text;
        }
        return text;
    };
    for (auto* event = lyrics.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        auto* lyric = dynamic_cast<LyricsEvent*>(event);
        if (!lyric)
            continue;
        if (lyric->isFlag(LyricsEvent::kNewParagraph) || lyric->isFlag(LyricsEvent::kNewLine)) {
            // The next line begins here, so the gathered one is complete and holds the sung
            // syllable. Without it the words are thrown away and gathering starts over.
            if (found)
                return join();
            line.clear();
            joinNext = false;
        }
        const std::string word = MutableCString(lyric->getText(), Encoding::kUTF8).text();
        if (joinNext && !line.empty()) {
            line.back().text += word;
            // One sung syllable marks the whole word, so the brackets enclose the word rather than
            // a part of it.
            line.back().sung = line.back().sung || event == sung;
        } else {
            line.push_back({word, event == sung});
        }
        found = found || event == sung;
        joinNext = lyric->isFlag(LyricsEvent::kWordContinues);
    }
    return join();
}

// DAWLyricsregionList

DAWLyricsregionList::DAWLyricsregionList(MediaTimeContext* context, LyricsEventList* events)
    : region(adopt(new TimeEventRegion(context, events))), lyrics(share(events)) {
    // Without a region the list of regions stays empty.
    if (!region)
        return;
    region->getStart() = MediaTime(context, TimeFormats::kSeconds, 0.0);
    region->getEnd() = MediaTime(context, TimeFormats::kSeconds, kMediaTimeEnd);
    region->setTimeFormat(TimeFormats::kSeconds);
    region->setOffset(0.0);
    regions.add(region.get());
}

tresult DAWLyricsregionList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IEventRegionSource)
    QUORIX_QUERY_INTERFACE(iid, object, IEventRegionIteratorFactory)
    if (iid == kRegionListIID || iid == kLyricsSourceIID) {
        *object = asUnknown();
        // The caller gets a reference of its own. These two ids have no separate interface here
        // and are answered with the object's own unknown pointer.
        retain();
        return kResultOk;
    }
    return Object::queryInterface(iid, object);
}

IIterator* DAWLyricsregionList::createRegionIterator() {
    Iterator* iterator = regions.newIterator();
    return iterator ? iterator->asIterator() : nullptr;  // the new iterator's reference
}

// ArrangementTransport

ArrangementTransport::ArrangementTransport(MediaTimeContext* context) : context(share(context)) {}

// Shares the time model but takes the data model by plain address, so detach() has to run before
// the data model goes away.
ArrangementTransport::ArrangementTransport(ArrangementTimeModel& model, const DAWDataModel& data)
    : context(share(model.getContext())), timeModel(share(&model)), data(&data) {
    timeModel->addObserver(asObserver());
}

ArrangementTransport::~ArrangementTransport() {
    detach();
}

// May be called repeatedly: the first call clears the time model, so the observer is not removed
// twice. Afterwards the getters give zero seconds, the loop counts as off and locate() does
// nothing.
void ArrangementTransport::detach() {
    if (timeModel)
        timeModel->removeObserver(asObserver());
    timeModel = nullptr;
    data = nullptr;
}

namespace {

// A time of seconds into target's format: as is for seconds, else through target's own context;
// a target without context keeps its number.
void setFromSeconds(MediaTime& target, double seconds) {
    if (target.getFormat() == TimeFormats::kSeconds)
        target.setTime(seconds);
    else if (MediaTimeContext* own = target.getContext())
        target.setTime(own->convert(seconds, TimeFormats::kSeconds, target.getFormat()));
}

}  // namespace

// Takes the first set-list entry that ends after the given time, which relies on the entries being
// in time order. With entries 0 to 180 and 200 to 400, the times 180 and 190 both give 200 to 400,
// and from 400 on the range is 0 to 0. Without entries the time zone around the given time is
// used.
void ArrangementTransport::getSectionRangeAt(MediaTimeRange& out, const MediaTime& time) const {
    if (!data || data->getSetList().getCount() == 0) {
        MediaTimeRange zone;
        MediaTimeRange::fromTimeZoneAt(zone, time);
        out.start.setTime(zone.start.getAs(out.start.getFormat()));
        out.end.setTime(zone.end.getAs(out.end.getFormat()));
        return;
    }
    const double seconds = time.getSeconds();
    for (const DAWDataItem& record : data->getSetList())
        if (record.end > seconds) {
            setFromSeconds(out.start, record.start);
            setFromSeconds(out.end, record.end);
            return;
        }
    setFromSeconds(out.start, 0.0);
    setFromSeconds(out.end, 0.0);
}

MediaTime ArrangementTransport::getCursorTime() const {
    return timeModel ? timeModel->getCursor() : MediaTime(context.get(), TimeFormats::kSeconds, 0.0);
}

MediaTime ArrangementTransport::getLoopStart() const {
    return timeModel ? timeModel->getLoopStart() : MediaTime(context.get(), TimeFormats::kSeconds, 0.0);
}

MediaTime ArrangementTransport::getLoopEnd() const {
    return timeModel ? timeModel->getLoopEnd() : MediaTime(context.get(), TimeFormats::kSeconds, 0.0);
}

bool ArrangementTransport::isLoopEnabled() const {
    return timeModel && timeModel->isLoopEnabled();
}

void ArrangementTransport::locate(const MediaTime& time) {
    if (timeModel)
        timeModel->locate(time);
}

void ArrangementTransport::notify(ISubject* subject, const IMessage& message) {
    // After detach() there is no time model, and what still arrives goes to the base class.
    if (!timeModel || subject != timeModel->asSubject())
        return DAWLyricsListener::notify(subject, message);
    if (isMessageID(message, ArrangementSignals::kCursorChanged))
        signal(Message(CString(kTimeChanged), Variant(timeModel->getCursor().getSeconds())));
    else if (isMessageID(message, ArrangementSignals::kStateChanged))
        signal(Message(CString(kStateChanged)));
}

// Events and source are both built before any member changes, so a failure leaves the former
// source and lines in place. Empty records still replace the old lyrics with an empty list.
void ArrangementTransport::setLyrics(const DataItemVector& records) {
    LyricsCut cut;
    AutoPtr<LyricsEventList> events = makeLyricsEvents(records, &cut);
    if (!events)
        return;
    auto next = adopt(new DAWLyricsregionList(context.get(), events.get()));
    if (!next)
        return;
    source = next;
    lines = makeLyricsLines(*events);
    if (data && cut.limit != LyricsCut::kNone) {
        // Indexed by the limit, so the entries must keep the order of LyricsCut::Limit.
        static const char* const kUnits[] = {"", "syllables", "lines", "bytes of text"};
        data->noteCut(kLyricsCutNote, "the lyrics are", cut.kept, kUnits[cut.limit]);
    }
    // The announcement still waiting (the only signal deferred here) goes: this one tells of
    // the newest source.
    GetSignalHandler()->cancelSignals(asSubject());
    Variant argument(next->asUnknown());
    argument.share();  // the message holds the source until it is delivered
    deferSignal(adopt<IMessage>(new Message(kLyricsChanged, argument)));
}

}  // namespace Tessaly
