// Objects stored as whole files.
#include "quorix/storage/storableobject.h"

#include "filestream.h"

#include "quorix/memorystream.h"

namespace Quorix {

// Static record: not in the class registry.
DEFINE_CLASS_STATIC(StorableObject, Object, nullptr, nullptr)
DEFINE_CLASS_CLONE(StorableObject)

bool StorableObject::save(IStream&) const {
    return false;
}

bool StorableObject::load(IStream&) {
    return false;
}

bool StorableObject::saveToFile(const String& path) const {
    MemoryStream content;
    if (!save(static_cast<IStream&>(content)))
        return false;
    IStream* file = openFileStream(path, FileOpenMode::kCreate);
    if (file == nullptr)
        return false;
    const int32 size = content.getSize();
    const bool written = size == 0 || file->write(content.getMemoryAddress(), size) == size;
    file->release();
    return written;
}

bool StorableObject::loadFromFile(const String& path) {
    IStream* file = openFileStream(path, FileOpenMode::kRead);
    if (file == nullptr)
        return false;
    const bool loaded = load(*file);
    file->release();
    return loaded;
}

}  // namespace Quorix
