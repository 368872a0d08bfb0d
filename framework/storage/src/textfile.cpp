// Text files written through the text streamer, and their script face.
#include "quorix/storage/textfile.h"

#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// getProperty answers this name itself. The null row ends the table.
const PropertyDefinition kTextFileProperties[] = {
    {"endOfStream", 0, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// invokeMethod compares against these names, so both places change together.
const MethodDefinition kTextFileMethods[] = {
    {"readLine", nullptr, nullptr}, {"writeLine", nullptr, nullptr}, {"writeString", nullptr, nullptr},
    {"close", nullptr, nullptr},    {nullptr, nullptr, nullptr},
};

}  // namespace

// Static record: not in the class registry.
DEFINE_CLASS_STATIC(TextFile, Object, kTextFileMethods, kTextFileProperties)
DEFINE_CLASS_CLONE(TextFile)

TextFile::TextFile(const TextFile& other) : Object(other), url(other.url), streamer(other.streamer) {}

bool TextFile::create(const IUrl& location, bool ownerOnly) {
    // Pending lines of a previous file reach it before a new file (maybe the same) opens.
    close();
    auto stream = adopt(
        GetFileSystem()->openStream(location, FileMode::kCreate, ownerOnly ? IFileSystem::kOwnerOnly : 0));
    if (stream == nullptr)
        return false;
    // The streamer holds the only reference of the stream from here on.
    streamer = adopt(
        CreateTextStreamer(stream.get(), Encoding::kUTF8, LineFormat::kCRLF, TextStreamerFlags::kLineWriteThrough));
    if (streamer == nullptr)
        return false;
    // Stored after both the stream and the streamer exist. If create fails, url still holds the
    // former location although that file has been closed already.
    url.assign(location);
    return true;
}

// Letting go of the streamer lets go of the stream as well, since create left it the stream's only
// reference. Calling this with no open file does nothing.
void TextFile::close() {
    streamer = nullptr;
}

bool TextFile::getProperty(Variant& value, const CString& name) {
    if (name == CString("endOfStream")) {
        // Without an open file this reads as 1, so a script that loops until endOfStream stops
        // instead of running on.
        value = int32(!streamer || streamer->isEndOfStream() ? 1 : 0);
        return true;
    }
    return Object::getProperty(value, name);
}

// Without an open file readLine gives an empty text and the write methods give 0. True is returned
// all the same, because it means that the name was known.
bool TextFile::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (method == CString("readLine")) {
        String line;
        if (streamer)
            streamer->readLine(line);
        result = line;
        // line ends with this block, so result has to take its own hold on the text before that.
        result.share();
    } else if (method == CString("writeLine") || method == CString("writeString")) {
        // Both methods take the same path; writeLine additionally asks the streamer for a line
        // end.
        const bool newline = method == CString("writeLine");
        String text;
        message.getArg(0).toString(text);
        result = int32(streamer && streamer->writeString(text, newline) ? 1 : 0);
    } else if (method == CString("close")) {
        close();
    } else {
        return Object::invokeMethod(result, message);
    }
    return true;
}

// A file that can't be opened gives an empty string, just as an empty file does, so callers that
// need the difference must check the file themselves.
String TextFile::loadString(const IUrl& location, const String& lineSeparator, uint32 encoding) {
    auto stream = adopt(GetFileSystem()->openStream(location, FileMode::kRead, 0));
    if (stream == nullptr)
        return String();
    return readString(stream.get(), lineSeparator, encoding);
}

String TextFile::readString(IStream* stream, const String& lineSeparator, uint32 encoding) {
    String result;
    auto reader = adopt(CreateTextStreamer(stream, encoding, LineFormat::kNone, 0));
    if (reader == nullptr)
        return result;
    String line;
    // The separator follows each line, the last one included: lines a and b with the separator ";"
    // give "a;b;".
    while (reader->readLine(line)) {
        result.append(line);
        result.append(lineSeparator);
    }
    return result;
}

}  // namespace Quorix
