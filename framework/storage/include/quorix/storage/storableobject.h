// An object that is stored as a whole file of its own.
#pragma once

#include "quorix/istream.h"
#include "quorix/object/object.h"

namespace Quorix {

class StorableObject : public Object {
public:
    DECLARE_CLASS(StorableObject, Object)

    using Object::load;
    using Object::save;

    // Writes the whole object to the stream / reads it back from there. A class with a
    // file format overrides both; here nothing is written or read and both answer false.
    virtual bool save(IStream& stream) const;
    virtual bool load(IStream& stream);

    // The file at the native path (UTF-16, '/' separated; the location stands as a path
    // until Url exists). The object is saved in memory first: the file is created or
    // overwritten only when save succeeded, so a failed save leaves an existing file as
    // it was. Answers whether the save succeeded and the file took every byte.
    bool saveToFile(const String& path) const;
    // False when the file cannot be opened, else the answer of load.
    bool loadFromFile(const String& path);
};

}  // namespace Quorix
