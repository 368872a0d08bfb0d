// A regular file held open by its descriptor: read and copied as the same file, whatever
// happens to its name meanwhile.
#pragma once

#include "quorix/base.h"

#include <string>
#include <vector>

#ifndef QUORIX_SYSTEM_API
#define QUORIX_SYSTEM_API __attribute__((visibility("default")))
#endif

namespace Quorix {

class QUORIX_SYSTEM_API OpenedFile {
public:
    // The regular file at the native path (a link is followed); not open when there is none.
    explicit OpenedFile(const std::string& path);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    int64 getSize() const { return size; }

    // The whole file, as it was opened; false when it cannot be read.
    bool readAll(std::vector<char>& bytes) const;
    // Copies the file (by the kernel where the file systems allow it) into a new file at the
    // native path with its permissions, never over an existing entry. On failure the new file
    // goes again and error holds errno (EEXIST when something is there).
    bool copyTo(const std::string& path, int& error) const;

private:
    int descriptor = -1;
    int64 size = 0;
    uint32 permissions = 0;
};

}  // namespace Quorix
