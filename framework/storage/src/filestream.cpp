// File streams over POSIX file descriptors.
#include "filestream.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace Quorix {

namespace {

// Wraps a POSIX descriptor as a byte stream and opens such streams for native locations. The
// stream owns its descriptor from construction and closes it on destruction, so the opening
// function has to close it itself on any failure before that. Reading, writing and seeking share
// the descriptor's one file offset, so each call starts where the previous one left off.
class FileStream : public Unknown, public IStream {
public:
    explicit FileStream(int descriptor) : descriptor(descriptor) {}
    ~FileStream() override { ::close(descriptor); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 read(void* buffer, int32 size) override {
        if (buffer == nullptr || size <= 0)
            return 0;
        for (;;) {
            ssize_t n = ::read(descriptor, buffer, size_t(size));
            // May be fewer bytes than asked for; 0 means the end of the file.
            if (n >= 0)
                return int32(n);
            if (errno != EINTR)
                return -1;
        }
    }

    // Writes everything unless the file refuses; answers the bytes written, or -1 when
    // not even the first byte went.
    int32 write(const void* data, int32 size) override {
        if (data == nullptr || size <= 0)
            return 0;
        const char* bytes = static_cast<const char*>(data);
        int32 done = 0;
        while (done < size) {
            ssize_t n = ::write(descriptor, bytes + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            // Stopping at 0 too prevents an endless loop. If 4 of 10 bytes went out and the next
            // call fails, the answer is 4.
            if (n <= 0)
                return done > 0 ? done : -1;
            done += int32(n);
        }
        return done;
    }

    int64 getPosition() override {
        // Moving by 0 from the current place reports the offset without changing it.
        off_t position = ::lseek(descriptor, 0, SEEK_CUR);
        return position < 0 ? 0 : int64(position);
    }

    bool isSeekable() override { return ::lseek(descriptor, 0, SEEK_CUR) >= 0; }

    int64 seek(int64 position, int32 mode) override {
        // Any unknown mode counts from the start.
        int whence = mode == kSeekCur ? SEEK_CUR : mode == kSeekEnd ? SEEK_END : SEEK_SET;
        off_t result = ::lseek(descriptor, off_t(position), whence);
        return result < 0 ? -1 : int64(result);
    }

private:
    int descriptor;
};

tresult FileStream::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStream)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

IStream* openFileStream(const IUrl& url, FileOpenMode mode, bool ownerOnly) {
    std::string nativePath;
    if (!getPosixPath(url, nativePath))
        return nullptr;
    const bool create = mode == FileOpenMode::kCreate;
    // O_CLOEXEC keeps the descriptor from leaking into programs started by exec.
    int flags = O_CLOEXEC | (create ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
    int descriptor;
    do
        descriptor = ::open(nativePath.c_str(), flags, ownerOnly ? 0600 : 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return nullptr;
    // A file that existed before keeps its mode through open: narrow it.
    if (create && ownerOnly && ::fchmod(descriptor, 0600) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    // The non-throwing form gives null when memory is short, so the descriptor can still be
    // closed.
    auto* stream = new (std::nothrow) FileStream(descriptor);
    if (stream == nullptr) {
        ::close(descriptor);
        return nullptr;
    }
    return stream;
}

}  // namespace Quorix
