// The document state shared by every writer of CreateTextWriter, and the implementation of
// ITextWriter on top of it (internal).
//
// A new writer derives from TextWriterImpl<I> (or MarkupWriterImpl<I>, markup_writer.h),
// where I is its own interface, which extends ITextWriter; it overrides queryInterface to
// answer its own ids and then calls the base's. CreateTextWriter finds writers in the list
// of writer classes in text_writer.cpp.
#pragma once

#include "quorix/textwriter.h"
#include "text_streamer.h"

namespace Quorix {

class TextWriterState {
public:
    TextWriterState() = default;
    TextWriterState(const TextWriterState&) = delete;
    TextWriterState& operator=(const TextWriterState&) = delete;
    // Completes an open document as far as it was written.
    ~TextWriterState();

    int32 lineFormat = LineFormat::kCRLF;  // for the next document
    bool indentationOff = false;
    int32 depth = 0;  // open elements of a markup writer

    bool isOpen() const { return streamer != nullptr; }
    // The open document's streamer and byte stream; null without a document.
    TextStreamer* getStreamer() const { return streamer.get(); }
    IStream* getStream() const { return stream.get(); }

    // kUnexpected when a document is open; else opens one over stream in encoding, with
    // lineFormat and a byte-order mark for the Unicode encodings: kResultOk.
    tresult openDocument(IStream* stream, uint32 encoding);
    // Writes everything pending and closes the document: kResultOk, or kResultFalse when
    // the stream refused any output of the document. kResultOk without a document.
    tresult closeDocument();
    // kUnexpected without a document; kResultOk, or kResultFalse once output was refused.
    tresult writeToDocument(const String& text, bool newline);
    // The same for bytes written unchanged behind the characters so far.
    tresult writeRawToDocument(const void* bytes, int32 size);
    // One tab per open element, empty when indentation is off.
    String indentation() const;

private:
    AutoPtr<TextStreamer> streamer;
    AutoPtr<IStream> stream;
};

template <class Interface>
class TextWriterImpl : public Unknown, public Interface, protected TextWriterState {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITextWriter)
        return Unknown::queryInterface(iid, object);
    }

    void setLineFormat(int32 format) override { lineFormat = format; }
    tresult beginDocument(IStream* target, uint32 encoding) override {
        return openDocument(target, encoding);
    }
    tresult endDocument() override { return closeDocument(); }
    tresult writeLine(const String& text) override { return writeToDocument(text, true); }
};

}  // namespace Quorix
