// Texts stored as plain text files.
#include "quorix/storage/textresource.h"

#include "quorix/system/system.h"

#include "quorix/autoptr.h"
#include "quorix/textstreamer.h"

namespace Quorix {

DEFINE_CLASS(TextResource, StorableObject)

TextResource::TextResource(const TextResource& other)
    : StorableObject(other),
      text(other.text),
      encoding(other.encoding),
      noByteOrderMark(other.noByteOrderMark),
      noFinalLineEnd(other.noFinalLineEnd) {}

bool TextResource::getFormat(FileType& format) const {
    format = *GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kTextType);
    return true;
}

bool TextResource::save(IStream& stream) const {
    // A byte order mark is written for UTF-8 and UTF-16LE unless noByteOrderMark is set; other
    // encodings get none whatever that field says.
    const bool mark = !noByteOrderMark && (encoding == Encoding::kUTF8 || encoding == Encoding::kUTF16LE);
    auto writer = adopt(
        CreateTextStreamer(&stream, encoding, LineFormat::kCRLF, mark ? 0 : TextStreamerFlags::kNoByteOrderMark));
    return writer != nullptr && writer->writeString(text, false);
}

bool TextResource::load(IStream& stream) {
    // empty() clears the text here, it doesn't ask about it. Without this, loading twice would
    // join both contents.
    text.empty();
    auto reader = adopt(CreateTextStreamer(&stream, encoding, LineFormat::kNone, 0));
    if (reader == nullptr)
        return true;
    static const uchar kLineEnd[] = {u'\r', u'\n'};
    String line;
    // Lines are joined with CR LF whatever line ends the file had. Lines a and b give
    // "a\r\nb\r\n", or "a\r\nb" with noFinalLineEnd, where the end of the stream shows which line
    // is the last.
    while (reader->readLine(line)) {
        text.append(line);
        if (!(noFinalLineEnd && reader->isEndOfStream()))
            text.append(kLineEnd, 2);
    }
    return true;
}

}  // namespace Quorix
