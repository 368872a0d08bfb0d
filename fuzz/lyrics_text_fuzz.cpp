// Lyrics text files: any bytes are read as a lyrics file is (UTF-8 unless a byte-order mark
// says otherwise, lines ended by CR LF) without harm, and give the events that the lines
// give: one per line that holds more than blanks and tabs, 4 quarter notes apart, with blanks
// and tabs at the start of every line but the first dropped, the new-line flag after a line
// and the new-paragraph flag after empty lines, nothing on the first event; empty lines before
// the first line (two line breaks or more) are still seen by the second event, which begins a
// paragraph; no event at all gives no collection.
#include "fuzz_support.h"

#include "quorix/music/lyrics.h"
#include "quorix/storage/textfile.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

struct Expected {
    std::u16string text;
    uint32 flags;
};

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The events the lines of text give (text as read: every line followed by CR LF).
std::vector<Expected> expectedEvents(const std::u16string& whole) {
    const std::u16string text = whole.substr(0, whole.find(u'\0'));
    std::vector<Expected> events;
    bool paragraph = false;
    size_t leadingBreaks = 0;  // line breaks before the first line with words
    size_t begin = 0;
    for (size_t line = 0; begin < text.size(); line++) {
        size_t end = text.find(u"\r\n", begin);
        const bool complete = end != std::u16string::npos;
        if (!complete)
            end = text.size();
        size_t first = begin;
        if (line > 0)
            while (first < end && isBlank(text[first]))
                first++;
        if (first == end) {
            paragraph = paragraph || !events.empty();
            if (events.empty() && complete)
                leadingBreaks++;
        } else {
            const uint32 flags = events.empty() ? 0 : paragraph ? LyricsEvent::kNewParagraph : LyricsEvent::kNewLine;
            events.push_back({text.substr(first, end - first), flags});
            paragraph = events.size() == 1 && leadingBreaks >= 2;
        }
        begin = complete ? end + 2 : end;
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TestStream stream(bytes);
    String lineEnd;
    lineEnd.appendASCII("\r\n");
    const String text = TextFile::readString(&stream, lineEnd, Encoding::kUTF8);

    auto collection = AutoPtr<LyricsEventCollection>::adopt(createLyricsFromText(text));
    const std::vector<Expected> expected = expectedEvents(unitsOf(text));
    FUZZ_CHECK((collection == nullptr) == expected.empty(), "a collection exactly when a line holds words: " + escaped(bytes));
    if (!collection)
        return 0;
    FUZZ_CHECK(collection->getTimeFormat() == TimeFormats::kMusical, "lyrics start in quarter notes");
    size_t index = 0;
    for (auto* event = collection->getFirstEvent(); event; event = LyricsEventCollection::nextEvent(event), index++) {
        FUZZ_CHECK(index < expected.size(), "more events than lines: " + escaped(bytes));
        FUZZ_CHECK(event->getStartTime() == 4.0 * double(index), "event " + std::to_string(index) + " out of place");
        FUZZ_CHECK(unitsOf(event->getText()) == expected[index].text,
                   "event " + std::to_string(index) + " reads " + toUTF8(event->getText()) + " in " + escaped(bytes));
        FUZZ_CHECK(event->getFlags() == expected[index].flags,
                   "event " + std::to_string(index) + " flags " + std::to_string(event->getFlags()) + " in " +
                       escaped(bytes));
        FUZZ_CHECK(event->getID() == -1, "events of a text have no id");
    }
    FUZZ_CHECK(index == expected.size(), "fewer events than lines: " + escaped(bytes));
    return 0;
}
