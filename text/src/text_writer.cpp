// The document state of every writer, the plain text writer and CreateTextWriter.
#include "text_writer.h"
#include "markup_renderer.h"
#include "xml_writer.h"

#include "quorix/quorixtext.h"

#include <new>

namespace Quorix {

// Keeps the one open document of a writer and creates writers by class id. openDocument puts a
// streamer over the target, the write methods pass text or raw bytes to it, and closeDocument
// flushes and releases both; the destructor does the same for a document left open, but its result
// is lost. CreateTextWriter looks the class id up in a table of creator functions.
TextWriterState::~TextWriterState() {
    closeDocument();
}

tresult TextWriterState::openDocument(IStream* target, uint32 encoding) {
    if (streamer)
        return kUnexpected;
    // The streamer gets lineFormat here, so a later change takes effect with the next document.
    streamer = adopt(new (std::nothrow) TextStreamer(target, encoding, lineFormat, 0));
    if (!streamer)
        return kOutOfMemory;
    stream = share(target);
    return kResultOk;
}

tresult TextWriterState::closeDocument() {
    if (!streamer)
        return kResultOk;
    // The flush must come before the streamer is released, and its result is kept because both
    // references go even when the stream refused output. A new document can then be opened.
    bool complete = streamer->flush();
    streamer.reset();
    stream.reset();
    return complete ? kResultOk : kResultFalse;
}

tresult TextWriterState::writeToDocument(const String& text, bool newline) {
    if (!streamer)
        return kUnexpected;
    return streamer->writeString(text, newline) && !streamer->hasWriteFailed() ? kResultOk : kResultFalse;
}

tresult TextWriterState::writeRawToDocument(const void* bytes, int32 size) {
    if (!streamer)
        return kUnexpected;
    return streamer->writeRaw(bytes, size) ? kResultOk : kResultFalse;
}

String TextWriterState::indentation() const {
    String result;
    if (!indentationOff && depth > 0) {
        static const uchar kTabs[] = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        constexpr int32 kTabCount = int32(sizeof kTabs / sizeof kTabs[0]) - 1;
        // Deep levels are appended in blocks: a depth of kTabCount + 4 adds the whole string, then
        // 4 tabs.
        for (int32 n = depth; n > 0; n -= kTabCount)
            result.append(kTabs, n < kTabCount ? n : kTabCount);
    }
    return result;
}

namespace {

class PlainTextWriter final : public TextWriterImpl<ITextWriter> {};

ITextWriter* createPlainTextWriter() {
    auto* writer = new (std::nothrow) PlainTextWriter();
    return writer ? static_cast<ITextWriter*>(writer) : nullptr;
}

// The writers that CreateTextWriter makes, by class id.
struct WriterClass {
    const UID& classId;
    ITextWriter* (*create)();
};

const WriterClass kWriterClasses[] = {
    {ClassID::PlainTextWriter, createPlainTextWriter}, {ClassID::XmlWriter, createXmlTextWriter},
    {ClassID::HtmlWriter, createHtmlTextWriter},       {ClassID::RtfWriter, createRtfTextWriter},
    {ClassID::DocBookWriter, createDocBookTextWriter},
};

}  // namespace

}  // namespace Quorix

using namespace Quorix;

ITextWriter* CreateTextWriter(const UID& classId) {
    // Null is returned for an id missing from the table, and also when the creator itself returns
    // null.
    for (const WriterClass& writerClass : kWriterClasses)
        if (writerClass.classId == classId)
            return writerClass.create();
    return nullptr;
}
