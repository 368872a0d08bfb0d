// The views that an object receives in load and save. Attributes is defined with the
// attribute lists, Archive in archive.h, OutputStorage in outputstorage.h; here they are
// only names.
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

class Attributes;
class Archive;
class OutputStorage;

// The attribute list being read or written and the archive that drives the load or save
// (or null). The storage retains neither.
class Storage : public Object {
public:
    DECLARE_CLASS(Storage, Object)

    explicit Storage(Attributes* attributes = nullptr, Archive* archive = nullptr)
        : attributes(attributes), archive(archive) {}

    Attributes* getAttributes() const { return attributes; }
    Archive* getArchive() const { return archive; }

    Attributes* attributes;
    Archive* archive;
};

}  // namespace Quorix
