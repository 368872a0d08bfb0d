// The host's lyrics records as lyrics events in a region source: continued texts, marks,
// order, the limits on what a host may send, the lines shown while playing, and the deferred
// announcement of every new source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "heap_bytes.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/lyricsregionlist.h"

using namespace Tessaly;

namespace {

// The start is also used as the end, since these tests place lyrics by their start alone. A name
// longer than kNameSize - 1 bytes is cut there without regard to characters, so a longer text has
// to be spread over several records marked kMore. The copy writes no terminator and relies on the
// name field of a new item being zeroed.
DAWDataItem lyricRecord(double start, std::string_view name, uint32 info = 0) {
    DAWDataItem out;
    out.kind = DAWDataKind::kLyrics;
    out.start = out.end = start;
    out.info = info;
    std::memcpy(out.name, name.data(), std::min(name.size(), DAWDataItem::kNameSize - 1));
    return out;
}

// The result of add is dropped here. Tests that build long lists and depend on each record being
// taken check it themselves with ASSERT_TRUE.
DataItemVector records(std::initializer_list<DAWDataItem> items) {
    DataItemVector v;
    for (const DAWDataItem& i : items)
        v.add(i);
    return v;
}

// A flat copy of an event, so that a whole list can be compared with a literal. Equality is exact,
// also for the start.
struct Lyric {
    double start;
    std::string text;
    uint32 flags;
    int32 id;
    bool operator==(const Lyric&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Lyric.
// The stream is set back to decimal after the flags, or the id would be printed in hex too.
void PrintTo(const Lyric& l, std::ostream* out) {
    *out << "{" << l.start << ", \"" << l.text << "\", 0x" << std::hex << l.flags << std::dec << ", " << l.id << "}";
}

// Walks the list in its own order without sorting, so a comparison with the result checks the
// order of events as well as their content.
std::vector<Lyric> lyricsOf(const TimeEventList& list) {
    std::vector<Lyric> out;
    for (auto* event = list.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        // An event of another type is reported with the text "?" rather than skipped, so it makes
        // the comparison fail instead of going unnoticed.
        auto* lyric = dynamic_cast<LyricsEvent*>(event);
        out.push_back({event->getStartTime(), lyric ? std::string(MutableCString(lyric->getText(), Encoding::kUTF8).text()) : "?",
                       event->getFlags(), event->getID()});
    }
    return out;
}

// These are the marks on the host's records. The expected values use the flags of LyricsEvent
// instead, which keeps the translation from one set to the other under test.
constexpr uint32 kWord = LyricsInfo::kWordContinues, kLine = LyricsInfo::kNewLine,
                 kParagraph = LyricsInfo::kNewParagraph, kMore = LyricsInfo::kTextContinues;

TEST(LyricsRecordsTest, RecordsBecomeLyrics) {
    struct Case {
        const char* what;
        DataItemVector in;
        // Ids follow the order of the records, not of time: starts 5, 1, 3 get ids 1, 2, 3 and are
        // listed as 2, 3, 1. A continued text takes start and flags from the record that ends it,
        // so "Hel" at 1.0 and "lo" at 2.0 give "Hello" at 2.0. Bytes are joined before they are
        // decoded, which is why C3 and A9 from two records form one character, while a byte that
        // fits no character becomes U+FFFD.
        std::vector<Lyric> expected;
    } cases[] = {
        {"a text continued", records({lyricRecord(1.0, "Hel", kMore), lyricRecord(2.0, "lo", kLine)}),
         {{2.0, "Hello", LyricsEvent::kNewLine, 1}}},
        {"ordered by start", records({lyricRecord(5, "c"), lyricRecord(1, "a"), lyricRecord(3, "b")}),
         {{1, "a", 0, 2}, {3, "b", 0, 3}, {5, "c", 0, 1}}},
        {"marks", records({lyricRecord(0, "Hal", kWord), lyricRecord(1, "lo", kParagraph)}),
         {{0, "Hal", LyricsEvent::kWordContinues, 1}, {1, "lo", LyricsEvent::kNewParagraph, 2}}},
        {"a last record that goes on adds nothing", records({lyricRecord(0, "a"), lyricRecord(1, "b", kMore)}),
         {{0, "a", 0, 1}}},
        {"an empty name ends the text gathered", records({lyricRecord(0, "x", kMore), lyricRecord(1, "")}),
         {{1, "x", 0, 1}}},
        {"an empty lyric", records({lyricRecord(4, "")}), {{4, "", 0, 1}}},
        {"nothing", records({}), {}},
        {"bytes that are no UTF-8", records({lyricRecord(0, "a\xFF" "b\xC3"), lyricRecord(1, "\xE2\x82\xAC\xED\xA0\x80!")}),
         {{0, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", 0, 1}, {1, "\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!", 0, 2}}},
        {"a multi-record character", records({lyricRecord(0, "\xC3", kMore), lyricRecord(0, "\xA9")}),
         {{0, "\xC3\xA9", 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lyrics = makeLyricsEvents(c.in);
        // Even no records at all must give a list, an empty one, so callers need not tell null
        // from empty.
        ASSERT_NE(lyrics, nullptr);
        EXPECT_EQ(lyricsOf(*lyrics), c.expected);
    }
    // The display text of a syllable whose word goes on.
    auto lyrics = makeLyricsEvents(records({lyricRecord(0, "la", kWord)}));
    String display;
    // The trailing " -" belongs to the display text alone; the stored text of such a syllable
    // stays as sent, as the "marks" case above shows.
    static_cast<LyricsEvent*>(lyrics->getFirstEvent())->getDisplayText(display);
    EXPECT_EQ(std::string(MutableCString(display, Encoding::kUTF8).text()), "la -");
}

// A host may send a lyric continued over many records and lists of any length: neither grows
// without bound.
TEST(LyricsRecordsTest, WhatAHostSendsIsBounded) {
    DataItemVector longText;
    const std::string chunk(63, 'a');
    // Records 0 to 98 are marked as going on and record 99 is not, so the 6300 bytes sent belong
    // to one lyric and must come out as one event.
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(longText.add(lyricRecord(i, i == 50 ? std::string(62, 'b') + "\xC3" : chunk, i < 99 ? kMore : 0)));
    auto lyrics = makeLyricsEvents(longText);
    ASSERT_EQ(lyrics->count(), 1);
    const String& text = static_cast<LyricsEvent*>(lyrics->getFirstEvent())->getText();
    EXPECT_LE(std::size_t(MutableCString(text, Encoding::kUTF8).length()), kMaxLyricBytes);
    // The lower bound catches a text given up too early: it may miss the limit by no more than the
    // 63 bytes of one record.
    EXPECT_GE(std::size_t(text.length()), kMaxLyricBytes - 63);

    // A character is never cut.
    DataItemVector cut;
    ASSERT_TRUE(cut.add(lyricRecord(0, std::string(1023 % 63, 'x'), kMore)));
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(cut.add(lyricRecord(0, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", kMore)));
    // The empty record without a mark ends the text. Without it the gathered text would make no
    // event, and getFirstEvent would have nothing to return.
    ASSERT_TRUE(cut.add(lyricRecord(0, "")));
    auto euros = makeLyricsEvents(cut);
    const std::string bytes = MutableCString(static_cast<LyricsEvent*>(euros->getFirstEvent())->getText(), Encoding::kUTF8).text();
    EXPECT_EQ(bytes.find("\xEF\xBF\xBD"), std::string::npos) << "no character cut in half";

    // Starts that are no number make no event.
    auto odd = makeLyricsEvents(records({lyricRecord(std::numeric_limits<double>::quiet_NaN(), "n"), lyricRecord(1, "ok")}));
    // The dropped record uses up no id either: "ok" is the second record but has id 1.
    EXPECT_EQ(lyricsOf(*odd), (std::vector<Lyric>{{1, "ok", 0, 1}}));
}

// The lyrics end before the event that would pass a limit: events, lines (counted also when the
// records come in no order of time, or the first line is not marked), or text in all. The
// records before it are kept, and the cut tells which limit ended them.
TEST(LyricsRecordsTest, TheLyricsEndAtTheirLimitsKeepingTheFirstRecords) {
    const std::string text63(63, 't');
    // Calls make with 0 to count - 1, so each case describes its records as a function of their
    // index.
    auto many = [](int32 count, auto&& make) {
        DataItemVector v;
        for (int32 i = 0; i < count; i++)
            v.add(make(i));
        return v;
    };
    struct Case {
        const char* what;
        DataItemVector in;
        LyricsCut::Limit limit;
        // The unit depends on the limit: events for kEvents, lines for kLines, bytes of text for
        // kText. It is 0 when nothing was cut. For lyrics of 252 bytes it is the largest multiple
        // of 252 within kMaxLyricsTextBytes, since a lyric that does not fit is left out whole.
        int32 kept;
        // Can exceed the count of lines. In the case with falling starts, record 5 has no mark and
        // joins the line of record 6, which comes just before it in time, so kMaxLyricsLines + 1
        // events make kMaxLyricsLines lines.
        int32 events;
        int32 lines;
        double last;  // start of the last event
    } cases[] = {
        {"syllables", many(kMaxLyricsEvents + 10, [](int32 i) { return lyricRecord(i, "la"); }),
         LyricsCut::kEvents, kMaxLyricsEvents, kMaxLyricsEvents, 1, kMaxLyricsEvents - 1.},
        {"lines, each marked",
         many(kMaxLyricsLines + 10, [](int32 i) { return lyricRecord(i, "line", kLine); }), LyricsCut::kLines,
         kMaxLyricsLines, kMaxLyricsLines, kMaxLyricsLines, kMaxLyricsLines - 1.},
        {"lines, the first not marked",
         many(kMaxLyricsLines + 10, [](int32 i) { return lyricRecord(i, "line", i ? kParagraph : 0); }),
         LyricsCut::kLines, kMaxLyricsLines, kMaxLyricsLines, kMaxLyricsLines, kMaxLyricsLines - 1.},
        {"lines in no order, the earliest not marked",
         many(kMaxLyricsLines + 10, [](int32 i) { return lyricRecord(-i, "line", i == 5 ? 0 : kLine); }),
         LyricsCut::kLines, kMaxLyricsLines, kMaxLyricsLines + 1, kMaxLyricsLines, 0.},
        {"two words a line",
         many(3 * kMaxLyricsLines, [](int32 i) { return lyricRecord(i, "word", i % 2 ? 0 : kLine); }),
         LyricsCut::kLines, kMaxLyricsLines, 2 * kMaxLyricsLines, kMaxLyricsLines, 2 * kMaxLyricsLines - 1.},
        {"text: lyrics of 252 bytes",
         many(4 * 5000, [&](int32 i) { return lyricRecord(i / 4, text63, i % 4 < 3 ? kMore : 0); }),
         LyricsCut::kText, int32(kMaxLyricsTextBytes / 252 * 252), int32(kMaxLyricsTextBytes / 252), 1,
         double(kMaxLyricsTextBytes / 252 - 1)},
        {"within every limit", many(1000, [](int32 i) { return lyricRecord(i, "la", i % 8 ? 0 : kLine); }),
         LyricsCut::kNone, 0, 1000, 125, 999.},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LyricsCut cut;
        // A value that no case expects, so that the expected 0 of the uncut case proves that the
        // field is written.
        cut.kept = -1;
        auto lyrics = makeLyricsEvents(c.in, &cut);
        EXPECT_EQ(cut.limit, c.limit);
        EXPECT_EQ(cut.kept, c.kept);
        // Stops the case on a wrong count, because the last event is dereferenced below.
        ASSERT_EQ(lyrics->count(), c.events);
        // Counts the lines again from the finished events. This ties the count used for the limit
        // to what makeLyricsLines really builds, where the first event opens a line even without a
        // mark.
        EXPECT_EQ(int32(makeLyricsLines(*lyrics).size()), c.lines);
        EXPECT_EQ(lyrics->getLastEvent()->getStartTime(), c.last);
    }

    // A lyric is cut on a whole character at kMaxLyricBytes.
    DataItemVector euro;
    for (int i = 0; i < 4; i++)
        euro.add(lyricRecord(0, text63, kMore));
    // The four records before hold 252 bytes. This one adds kMaxLyricBytes - 254 letters and a
    // character of three bytes, so the whole is one byte over the limit. The character must go
    // entirely, which leaves kMaxLyricBytes - 2 bytes ending in 'x'. The name must itself fit into
    // one record for this sum to hold.
    euro.add(lyricRecord(0, std::string(kMaxLyricBytes - 4 * 63 - 2, 'x') + "\xE2\x82\xAC"));
    auto cutLyric = makeLyricsEvents(euro);
    const std::string bytes =
        MutableCString(static_cast<LyricsEvent*>(cutLyric->getFirstEvent())->getText(), Encoding::kUTF8)
            .text();
    EXPECT_EQ(bytes.size(), kMaxLyricBytes - 2);
    EXPECT_EQ(bytes.back(), 'x');
}

TEST(LyricsRecordsTest, LinesJoinSyllablesAndWords) {
    // kWord joins the next syllable without a space, and its absence puts a space between words.
    // The empty lyric at the end must leave no trailing space on "third".
    auto lyrics = makeLyricsEvents(records({lyricRecord(0, "Hel", kWord), lyricRecord(0.5, "lo"), lyricRecord(1, "world"),
                                            lyricRecord(2, "sec", kLine | kWord), lyricRecord(2.5, "ond"),
                                            lyricRecord(4, "third", kParagraph), lyricRecord(5, "")}));
    const std::vector<LyricsLine> lines = makeLyricsLines(*lyrics);
    // A line starts with its first syllable. The last field is true for the line opened by
    // kParagraph and false for the one opened by kLine.
    EXPECT_EQ(lines, (std::vector<LyricsLine>{{0, "Hello world", false}, {2, "second", false}, {4, "third", true}}));
    struct Case {
        double seconds;
        int32 line;
    } cases[] = {{-1, -1}, {0, 0}, {1.99, 0}, {2, 1}, {3.5, 1}, {4, 2}, {1e9, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(findLyricsLine(lines, c.seconds), c.line) << c.seconds;
    EXPECT_EQ(findLyricsLine({}, 3), -1);
}

TEST(LyricsRecordsTest, TheSungLineBracketsTheWordSung) {
    // The brackets enclose the whole word, not the syllable: at 0.7 "lo" is sung and "[Hello]" is
    // marked. The event "two words" is marked as one despite its space, because words are bounded
    // by events and their marks, not by spaces in the text.
    auto lyrics = makeLyricsEvents(records({lyricRecord(0, "Hel", kWord), lyricRecord(0.5, "lo"), lyricRecord(1, "world"),
                                            lyricRecord(2, "sec", kLine | kWord), lyricRecord(2.5, "ond"),
                                            lyricRecord(3, "two words"), lyricRecord(4, "third", kParagraph),
                                            lyricRecord(5, "")}));
    const struct {
        double seconds;
        const char* line;
    } cases[] = {{-1, ""},
                 {0, "[Hello] world"},
                 {0.7, "[Hello] world"},
                 {1, "Hello [world]"},
                 {2.5, "[second] two words"},
                 {3, "second [two words]"},
                 {4.5, "[third]"},
                 {1e9, "third"}};  // the last syllable is empty: nothing to mark
    for (const auto& c : cases)
        EXPECT_EQ(makeSungLyricsLine(*lyrics, c.seconds), c.line) << c.seconds;
    EXPECT_EQ(makeSungLyricsLine(LyricsEventList(), 3), "");
}

// The arrangement's sources of lyrics, as the data model hands over each update.
class LyricsSourceLog : public Object {
public:
    // Holds a reference to each source announced. The tests compare addresses, and a source kept
    // alive cannot have its address reused by a later one.
    std::vector<AutoPtr<DAWLyricsregionList>> sources;
    void notify(ISubject*, const IMessage& message) override {
        if (message.getID() == CString(ArrangementTransport::kLyricsChanged))
            sources.push_back(share(nativeCast<DAWLyricsregionList>(message.getArg(0).objectValue())));
    }
};

TEST(ArrangementLyricsTest, EveryUpdateBuildsANewSourceAnnouncedLater) {
    auto arrangement = adopt(new ArrangementComponent(nullptr));
    ArrangementTransport& adapter = arrangement->getTransportAdapter();
    // There is no source before the first update, which differs from the source without events
    // that an empty list gives.
    EXPECT_EQ(adapter.getLyricsSource(), nullptr);
    auto log = adopt(new LyricsSourceLog);
    adapter.addObserver(log->asObserver());

    DAWDataList list;
    list.kind = DAWDataKind::kLyrics;
    list.items = records({lyricRecord(2, "two"), lyricRecord(1, "one")});
    // With false the update replaces the lyrics, with true it appends to those already there.
    arrangement->getDataModel().updateList(list, false);
    DAWLyricsregionList* first = adapter.getLyricsSource();
    ASSERT_NE(first, nullptr);
    // Keeps the first source alive past its replacement, so that its address stays distinct and
    // its content can be checked later.
    auto keptFirst = share(first);
    list.items = records({lyricRecord(3, "three", kLine)});
    arrangement->getDataModel().updateList(list, true);
    DAWLyricsregionList* second = adapter.getLyricsSource();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(log->sources.empty()) << "announced deferred";
    // Runs the waiting announcements now, in place of the event loop.
    GetSignalHandler()->flush();
    // The second update came while the first one's announcement waited: one announcement
    // tells of both, with the newest source, and holds no other.
    ASSERT_EQ(log->sources.size(), 1u);
    EXPECT_EQ(log->sources[0].get(), second);
    // An update after the announcement is announced again.
    list.items = records({});
    arrangement->getDataModel().updateList(list, true);  // appends nothing: the same lyrics anew
    DAWLyricsregionList* third = adapter.getLyricsSource();
    EXPECT_NE(third, second);
    GetSignalHandler()->flush();
    ASSERT_EQ(log->sources.size(), 2u);
    EXPECT_EQ(log->sources[1].get(), third);
    adapter.removeObserver(log->asObserver());
    // From here on second names the third source. It holds the same three lyrics, as the last
    // update appended nothing, and their ids count on over both updates.
    second = third;

    // The second source holds the whole list; the first is as it was.
    EXPECT_EQ(lyricsOf(second->getLyrics()),
              (std::vector<Lyric>{{1, "one", 0, 2}, {2, "two", 0, 1}, {3, "three", LyricsEvent::kNewLine, 3}}));
    EXPECT_EQ(keptFirst->getLyrics().count(), 2);
    // Only "three" is marked as a new line, so "one" and "two" share the first.
    EXPECT_EQ(adapter.getLines().size(), 2u);

    // One open region in seconds from 0 on the arrangement's context.
    ASSERT_TRUE(second->hasRegions());
    auto regions = adopt(second->newRegionIterator());
    auto* region = dynamic_cast<TimeEventRegion*>(regions->next());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(regions->next(), nullptr);
    EXPECT_EQ(region->getTimeContext(), &arrangement->getTimeContext());
    EXPECT_EQ(region->getTimeFormat(), TimeFormats::kSeconds);
    EXPECT_EQ(region->getStart().getTime(), 0.0);
    EXPECT_EQ(region->getEnd().getTime(), kMediaTimeEnd);
    // The region refers to the very list of the source, not to a copy.
    EXPECT_EQ(EventRegion::getTimeEventList(*region), &second->getLyrics());

    // The walk over a source outlives the source.
    const MediaTimeRange range{MediaTime(nullptr, TimeFormats::kSeconds, 0), MediaTime(nullptr, TimeFormats::kSeconds, 10)};
    // The walk must take its own hold on what it needs here, as the references to the first source
    // are dropped next.
    RegionEventIterator walk(keptFirst.get(), range);
    log->sources.clear();
    keptFirst = nullptr;
    list.items = records({});
    arrangement->getDataModel().updateList(list, false);  // the adapter lets the first source go
    // A waiting announcement could still hold a source, so it is delivered before the walk goes
    // on. The log was removed as an observer above and does not fill again.
    GetSignalHandler()->flush();
    bool newRegion = false;
    std::vector<double> starts;
    while (TimeEvent* event = walk.nextInVerse(newRegion))
        starts.push_back(event->getStartTime());
    // These are the starts of the first source; a walk that had moved on to a newer one would also
    // give 3 or nothing at all.
    EXPECT_EQ(starts, (std::vector<double>{1, 2}));
    // An empty list still gives a source with one region.
    ASSERT_NE(adapter.getLyricsSource(), nullptr);
    EXPECT_TRUE(adapter.getLyricsSource()->hasRegions());
    EXPECT_TRUE(adapter.getLyricsSource()->getLyrics().isEmpty());
}

// Updates that come faster than the event loop runs hold one source besides the current one,
// however many they are.
TEST(ArrangementLyricsTest, AFloodOfUpdatesHoldsOneWaitingSource) {
    auto arrangement = adopt(new ArrangementComponent(nullptr));
    ArrangementTransport& adapter = arrangement->getTransportAdapter();
    auto log = adopt(new LyricsSourceLog);
    adapter.addObserver(log->asObserver());
    DAWDataList list;
    list.kind = DAWDataKind::kLyrics;
    // Enough lyrics for the memory of one source to outweigh small allocations made along the way.
    for (int32 i = 0; i < 8000; i++)
        list.items.add(lyricRecord(i, "syllable", i % 8 ? 0 : kLine));
    // Measured after the list is built, so the records of the test itself do not count.
    const std::size_t before = Quorix::Test::heldHeapBytes();
    arrangement->getDataModel().updateList(list, false);
    // What one update leaves held, with its announcement still waiting.
    const std::size_t one = Quorix::Test::heldHeapBytes() - before;
    for (int i = 0; i < 10; i++)
        arrangement->getDataModel().updateList(list, false);
    // Eleven updates are waiting by now. If each kept its source, about eleven times the memory of
    // one would be held; the bound allows two, with half of one to spare.
    EXPECT_LT(Quorix::Test::heldHeapBytes() - before, 2 * one + (one / 2));
    GetSignalHandler()->flush();
    ASSERT_EQ(log->sources.size(), 1u);
    EXPECT_EQ(log->sources[0].get(), adapter.getLyricsSource());
    EXPECT_EQ(adapter.getLyricsSource()->getLyrics().count(), 8000);
    adapter.removeObserver(log->asObserver());
}

// Notes each notice with the observer's name; may remove an observer when told.
struct NoticeLog : IEventRegionObserver {
    NoticeLog(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void notify(IUnknown* subject, int32 what, const Variant& argument) override {
        // The entry is the name, the notice, its argument and, if a subject was given, the word
        // "subject", as in "first 1 7 subject".
        log.push_back(std::string(name) + " " + std::to_string(what) + " " + std::to_string(argument.asInt()) +
                      (subject ? " subject" : ""));
        // Runs while the source is still going through its observers, so it changes that list in
        // the middle of a notice.
        if (removeOnNotice && source)
            source->removeRegionObserver(removeOnNotice);
    }
    std::vector<std::string>& log;
    const char* name;
    IEventRegionSource* source = nullptr;
    IEventRegionObserver* removeOnNotice = nullptr;
};

// A lyrics source answers its interfaces, makes iterators through its factory, and passes
// notices on to its observers in the order they came (not to those removed meanwhile).
TEST(ArrangementLyricsTest, TheSourceAnswersItsInterfacesAndTellsItsObservers) {
    auto context = adopt(new MediaTimeContext);
    auto events = adopt(new LyricsEventList);
    auto source = adopt(new DAWLyricsregionList(context.get(), events.get()));
    IUnknown* unknown = source->asUnknown();
    const struct {
        const char* name;
        UID iid;
    } ids[] = {
        {"region source", IEventRegionSource::iid},
        {"iterator factory", IEventRegionIteratorFactory::iid},
        {"region list", DAWLyricsregionList::kRegionListIID},
        {"lyrics source", DAWLyricsregionList::kLyricsSourceIID},
    };
    for (const auto& id : ids) {
        SCOPED_TRACE(id.name);
        void* answer = nullptr;
        ASSERT_EQ(unknown->queryInterface(id.iid, &answer), kResultOk);
        ASSERT_NE(answer, nullptr);
        // A successful queryInterface hands over a reference, which is given back here so that the
        // source is not leaked.
        static_cast<IUnknown*>(answer)->release();
    }

    auto factory = queryInterfacePtr<IEventRegionIteratorFactory>(unknown);
    ASSERT_NE(factory, nullptr);
    IIterator* raw = factory->createRegionIterator();
    ASSERT_NE(raw, nullptr);
    // The factory returns a reference that the caller owns, and adopt takes it over without adding
    // another.
    auto iterator = adopt(raw);
    // The iterator gives the source's own region, not a new one, and then null as the end.
    EXPECT_EQ(nativeCast<TimeEventRegion>(iterator->nextObject()), source->getRegion());
    EXPECT_EQ(iterator->nextObject(), nullptr);

    std::vector<std::string> log;
    NoticeLog first(log, "first"), second(log, "second"), third(log, "third");
    source->addRegionObserver(&first);
    source->addRegionObserver(&second);
    source->addRegionObserver(&third);
    source->notifyObservers(unknown, 1, Variant(int64(7)));
    EXPECT_EQ(log, (std::vector<std::string>{"first 1 7 subject", "second 1 7 subject", "third 1 7 subject"}));
    // The first takes the third out while it is told: the third hears nothing of this notice.
    first.source = source.get();
    // Observers are told in the order they were added, so the third is removed before its turn
    // comes.
    first.removeOnNotice = &third;
    log.clear();
    source->notifyObservers(nullptr, 2, Variant(int64(0)));
    EXPECT_EQ(log, (std::vector<std::string>{"first 2 0", "second 2 0"}));
    // The third is already out; this keeps the first from removing it again.
    first.removeOnNotice = nullptr;
    source->removeRegionObserver(&first);
    log.clear();
    source->notifyObservers(nullptr, 3, Variant(int64(1)));
    EXPECT_EQ(log, (std::vector<std::string>{"second 3 1"}));
    // The source is declared before the observers and so is destroyed after them. Each must be out
    // of its list before it goes, or the source would be left with a dangling pointer.
    source->removeRegionObserver(&second);
}

}  // namespace
