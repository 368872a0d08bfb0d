// Text files written through the text streamer.
#include "quorix/storage/textfile.h"

#include "filestream.h"

namespace Quorix {

// Static record: not in the class registry.
DEFINE_CLASS_STATIC(TextFile, Object, nullptr, nullptr)
DEFINE_CLASS_CLONE(TextFile)

TextFile::TextFile(const TextFile& other) : Object(other), path(other.path), streamer(other.streamer) {
    if (streamer)
        streamer->retain();
}

TextFile::~TextFile() {
    close();
}

bool TextFile::create(const String& newPath) {
    // Pending lines of a previous file reach it before a new file (maybe the same) opens.
    close();
    IStream* stream = openFileStream(newPath, FileOpenMode::kCreate);
    if (stream == nullptr)
        return false;
    streamer =
        CreateTextStreamer(stream, Encoding::kUTF8, LineFormat::kCRLF, TextStreamerFlags::kLineWriteThrough);
    stream->release();  // the streamer holds the only reference
    if (streamer == nullptr)
        return false;
    path = newPath;
    return true;
}

void TextFile::close() {
    safeRelease(streamer);
}

}  // namespace Quorix
