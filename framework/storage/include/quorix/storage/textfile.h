// A text file written line by line through a text streamer: UTF-8 with a byte-order mark
// and CR LF line ends; each line reaches the file when it is written.
#pragma once

#include "quorix/object/object.h"
#include "quorix/textstreamer.h"

namespace Quorix {

class TextFile : public Object {
public:
    DECLARE_CLASS(TextFile, Object)

    TextFile() = default;
    // A copy shares the open streamer (with a reference of its own) and copies the path.
    TextFile(const TextFile& other);
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile() override;

    // Creates or overwrites the file at the native path (UTF-16, '/' separated; the
    // location stands as a path until Url exists) and opens the streamer on it. A file
    // open before is closed first. On failure the file stays closed (null streamer) and
    // the path is not changed.
    bool create(const String& path);
    // Releases the streamer; the file closes with its last reference.
    void close();

    bool isOpen() const { return streamer != nullptr; }
    const String& getPath() const { return path; }
    // The open streamer (no reference added), null when the file is closed. Write lines
    // with writeString(line, true).
    ITextStreamer* getStreamer() const { return streamer; }

protected:
    String path;
    ITextStreamer* streamer = nullptr;
};

}  // namespace Quorix
