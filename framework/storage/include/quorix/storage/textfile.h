// A text file written line by line through a text streamer: UTF-8 with a byte-order mark
// and CR LF line ends; each line reaches the file when it is written.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/url.h"
#include "quorix/textstreamer.h"

namespace Quorix {

class TextFile : public Object {
public:
    DECLARE_CLASS(TextFile, Object)

    TextFile() = default;
    // A copy shares the open streamer (with a reference of its own) and copies the Url.
    TextFile(const TextFile& other);
    TextFile& operator=(const TextFile&) = delete;

    // Creates or overwrites the file at a native Url and opens the streamer on it. A file
    // open before is closed first. On failure the file stays closed (null streamer) and
    // the Url is not changed. With ownerOnly the file is readable and writable by its
    // owner only (also when it existed before).
    bool create(const IUrl& location, bool ownerOnly = false);
    // Releases the streamer; the file closes with its last reference.
    void close();

    bool isOpen() const { return streamer != nullptr; }
    const Url& getUrl() const { return url; }
    // The open streamer (no reference added), null when the file is closed. Write lines
    // with writeString(line, true).
    ITextStreamer* getStreamer() const { return streamer.get(); }

    // Script face: property "endOfStream" (1 when closed or at the end of the stream);
    // methods "readLine" (the next line, "" when closed or at the end), "writeLine" and
    // "writeString" (argument 0 as text; 1 when the streamer took it, else 0) and "close".
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // The whole file at a native Url as one string: every line (its line end CR LF, CR or LF
    // taken off) followed by lineSeparator, the last line included. A byte-order mark decides
    // the encoding, else encoding. The empty string when the file cannot be opened.
    static String loadString(const IUrl& location, const String& lineSeparator, uint32 encoding);
    // The same for the rest of a stream.
    static String readString(IStream* stream, const String& lineSeparator, uint32 encoding);

protected:
    Url url;
    AutoPtr<ITextStreamer> streamer;
};

}  // namespace Quorix
