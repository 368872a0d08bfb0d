/*
 * Holds lyrics as timed events and builds them from plain text. A LyricsEvent carries one piece of
 * text with its melisma count, verse and flags for word continuation and line or paragraph starts,
 * and it saves to attributes or JSON. For import, loadLyricsTextFile checks the file type and
 * passes the text to createLyricsFromText, which draws events from a LyricsTextReader until it
 * returns null and adds them to a collection. The reader keeps its position and the pending line
 * breaks between calls, so its events must be read in order.
 */
#include "quorix/music/lyrics.h"

#include "quorix/istring.h"
#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/storage/outputstorage.h"
#include "quorix/storage/textfile.h"
#include "quorix/system/system.h"
#include <algorithm>

namespace Quorix {

DEFINE_CLASS(LyricsEvent, NoteGroupEvent)
DEFINE_CLASS(LyricsEventList, TimeEventWithIDList)
DEFINE_CLASS(LyricsEventCollection, EventCollection)

const UID LyricsEventCollection::kClassID{0x52DEE5E9, 0xAFEC, 0x402B, 0xA4, 0x0E, 0xE9, 0x64, 0xB3, 0xEF, 0x37, 0x73};

namespace {

constexpr double kLyricsSpacing = 4.0;  // quarter notes between the events of a text

bool isBlank(uchar c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

// LyricsEvent

LyricsEvent::LyricsEvent(const LyricsEvent& other)
    : NoteGroupEvent(other), text(other.text), melismaCount(other.melismaCount), verse(other.verse) {}

void LyricsEvent::getDisplayText(String& out) const {
    out = text;
    // Display text sets the hyphen off with a space, while getSyllableText joins it directly to
    // the syllable.
    if (isFlag(kWordContinues))
        out.appendASCII(" -");
}

tresult LyricsEvent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILyricsText)
    return NoteGroupEvent::queryInterface(iid, object);
}

void LyricsEvent::getSyllableText(String& out) const {
    out = text;
    // The hyphen takes precedence: a syllable whose word continues shows no melisma marks.
    // Otherwise "la" with a count of 3 becomes "la___".
    if (isFlag(kWordContinues)) {
        out.appendASCII("-");
        return;
    }
    for (int32 i = 0; i < melismaCount; i++)
        out.appendASCII("_");
}

bool LyricsEvent::load(const Storage& storage) {
    if (!NoteGroupEvent::load(storage))
        return false;
    const Attributes& attributes = *storage.getAttributes();
    const TimeValueReader reader(attributes);
    // Each field is reset before it is read, because save leaves out default values and an event
    // that is loaded again must not keep its old ones. An id of -1 means none was stored.
    id = -1;
    reader.getInteger("iid", id);
    text = String();
    attributes.getString("text", text);
    // Counts below 1 are never saved, so they read as 0 and the event saves and loads the same.
    melismaCount = 0;
    reader.getInteger("melismaCount", melismaCount);
    // The upper limit also bounds the number of underscores getSyllableText appends.
    melismaCount = std::clamp(melismaCount, int32(0), kMaxMelismaCount);
    verse = 0;
    reader.getInteger("verse", verse);
    verse = std::max(verse, int32(0));
    const struct {
        const char* name;
        uint32 flag;
    } marks[] = {{"wordContinues", kWordContinues}, {"newLine", kNewLine}, {"newParagraph", kNewParagraph}};
    for (const auto& mark : marks) {
        int64 value = 0;
        reader.getInteger(mark.name, value);
        // Flags are cleared as well as set, so a missing mark turns off one left from before.
        setFlag(mark.flag, value != 0);
    }
    return true;
}

bool LyricsEvent::save(const Storage& storage) const {
    if (!NoteGroupEvent::save(storage))
        return false;
    Attributes& attributes = *storage.getAttributes();
    // Defaults are left out: no id, counts and verses of 0, and flags that are off. load resets to
    // the same defaults, so the two must change together.
    if (id != -1)
        attributes.setInt("iid", id);
    attributes.setString("text", text);
    if (melismaCount > 0)
        attributes.setInt("melismaCount", melismaCount);
    if (verse > 0)
        attributes.setInt("verse", verse);
    if (isFlag(kWordContinues))
        attributes.setInt("wordContinues", 1);
    if (isFlag(kNewLine))
        attributes.setInt("newLine", 1);
    if (isFlag(kNewParagraph))
        attributes.setInt("newParagraph", 1);
    return true;
}

bool LyricsEvent::save(const OutputStorage& storage) const {
    if (!NoteGroupEvent::save(storage))
        return false;
    IJsonHandler& writer = *storage.getWriter();
    bool written = true;
    // The &= operator does not short-circuit, so the remaining values are still written after one
    // fails, and the result reports whether all succeeded.
    if (id != -1)
        written &= writer.setValue("iid", Variant(int64(id)));
    written &= writer.setValue("text", Variant(text));
    if (melismaCount > 0)
        written &= writer.setValue("melismaCount", Variant(int64(melismaCount)));
    if (verse > 0)
        written &= writer.setValue("verse", Variant(int64(verse)));
    if (isFlag(kWordContinues))
        written &= writer.setValue("wordContinues", Variant(int64(1)));
    if (isFlag(kNewLine))
        written &= writer.setValue("newLine", Variant(int64(1)));
    if (isFlag(kNewParagraph))
        written &= writer.setValue("newParagraph", Variant(int64(1)));
    return written;
}

// Flags are returned as the integers 0 and 1, the form in which load reads them. Names not handled
// here go to the base class.
bool LyricsEvent::getProperty(Variant& value, const CString& name) {
    if (name == CString("text"))
        value = Variant(text);
    else if (name == CString("melismaCount"))
        value = Variant(int64(melismaCount));
    else if (name == CString("wordContinues"))
        value = Variant(int64(isFlag(kWordContinues) ? 1 : 0));
    else if (name == CString("newLine"))
        value = Variant(int64(isFlag(kNewLine) ? 1 : 0));
    else if (name == CString("newParagraph"))
        value = Variant(int64(isFlag(kNewParagraph) ? 1 : 0));
    else
        return NoteGroupEvent::getProperty(value, name);
    return true;
}

// LyricsEventList

bool LyricsEventList::addEvent(TimeEvent* event) {
    // The cast fails for null and for other event types, so the list holds nothing but lyrics
    // events. On false the caller still has to deal with the event.
    return dynamic_cast<LyricsEvent*>(event) && TimeEventWithIDList::addEvent(event);
}

TimeEvent* LyricsEventList::createEvent(Attributes*) const {
    return new LyricsEvent;
}

void LyricsEventList::signal(const IMessage& message) {
    // Counts the change before the base class handles the message, so code reached from there
    // already sees the new count.
    if (message.getID() == CString("changed"))
        changeCount++;
    TimeEventWithIDList::signal(message);
}

// LyricsTextReader

LyricsEvent* LyricsTextReader::readNext(double start) {
    const int32 length = text.length();
    int32 wordStart = position;
    int32 wordLength = 0;
    bool lineBreakSeen = false;
    bool paragraphSeen = false;
    while (position < length) {
        const uchar c = text.at(position++);
        if (c == 0) {
            // A zero character ends the text for good: moving to the end makes the next call
            // return null.
            position = length;
            break;
        }
        if (c != u'\n' && c != u'\r') {
            if (wordLength == 0)
                wordStart = position - 1;
            wordLength++;
            continue;
        }
        // Takes a carriage return and line feed pair as one break; otherwise the line feed would
        // count as a blank line and start a paragraph.
        if (c == u'\r' && peek() == u'\n')
            position++;
        // A line break; blank lines after it make a paragraph.
        lineBreakSeen = true;
        for (;;) {
            // Skips blanks at the start of each following line, so a line of only spaces or tabs
            // counts as empty, and indentation does not reach the next event's text.
            while (isBlank(peek()))
                position++;
            bool taken = false;
            if (peek() == u'\r') {
                position++;
                taken = true;
            }
            if (peek() == u'\n') {
                position++;
                taken = true;
            }
            if (!taken)
                break;
            paragraphSeen = true;
        }
        if (wordLength > 0)
            break;
        // Only the text's start has line breaks before a word (later ones are read with the word
        // before them). They mark nothing on the first event, but they stay seen: empty lines
        // there make the second event begin a paragraph.
    }
    if (wordLength == 0)
        return nullptr;

    auto* event = new LyricsEvent;
    if (!event)
        return nullptr;
    event->setStartTime(start);
    event->setText(text.subString(wordStart, wordLength));
    // A paragraph start replaces the line start, so an event never gets both flags. In "a\n\nb"
    // the first call returns "a" and leaves both pending members set, and "b" then gets only
    // kNewParagraph. In "a\nb" it gets only kNewLine.
    event->setFlag(LyricsEvent::kNewLine, pendingLineBreak && !pendingParagraph);
    event->setFlag(LyricsEvent::kNewParagraph, pendingParagraph);
    pendingLineBreak = lineBreakSeen;
    pendingParagraph = paragraphSeen;
    return event;
}

// The caller owns the returned collection. Text that yields no event, such as one made only of
// line breaks, gives null rather than an empty collection.
LyricsEventCollection* createLyricsFromText(const String& text) {
    if (text.isEmpty())
        return nullptr;
    auto collection = AutoPtr<LyricsEventCollection>::adopt(new LyricsEventCollection);
    if (!collection)
        return nullptr;
    // Start times are counted in quarter notes, so the format is set before events are added.
    // Three lines start at 0, 4 and 8.
    collection->setTimeFormat(TimeFormats::kMusical);
    LyricsTextReader reader(text);
    double start = 0.0;
    for (;;) {
        auto event = AutoPtr<LyricsEvent>::adopt(reader.readNext(start));
        if (!event)
            break;
        if (collection->addEvent(event.get()))
            static_cast<void>(event.detach());  // the collection's list owns it now
        // Advances even when the list refuses an event, so later events keep their places.
        start += kLyricsSpacing;
    }
    return collection->getFirstEvent() ? collection.detach() : nullptr;
}

LyricsEventCollection* loadLyricsTextFile(const IUrl& location) {
    const FileType* textType = GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kTextType);
    if (!textType || !location.getFileType().isSameFormat(*textType))
        return nullptr;
    String lineEnd;
    // The reader takes this pair as a single break, so it does not create paragraphs by itself.
    lineEnd.appendASCII("\r\n");
    return createLyricsFromText(TextFile::loadString(location, lineEnd, Encoding::kUTF8));
}

}  // namespace Quorix
