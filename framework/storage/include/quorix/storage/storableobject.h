// An object that is stored as a whole file of its own.
#pragma once

#include "quorix/istream.h"
#include "quorix/object/url.h"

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

    // The file at a native Url. The object is saved in memory first: the file is created
    // or overwritten only when save succeeded, so a failed save leaves an existing file as
    // it was. Answers whether the save succeeded and the file took every byte.
    bool saveToFile(const IUrl& location) const;
    // False when the file cannot be opened, else the answer of load.
    bool loadFromFile(const IUrl& location);

    // Script methods "saveToFile" and "loadFromFile": argument 0 is a Url object; the
    // result is true or false (false also for any other argument).
    bool invokeMethod(Variant& result, const IMessage& message) override;
};

}  // namespace Quorix
