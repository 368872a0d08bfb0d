// The archive that drives a load or save. The object framework only passes it on as the
// archive of a Storage; the formats derive from it.
#pragma once

namespace Quorix {

class Archive {
public:
    virtual ~Archive() = default;

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

protected:
    Archive() = default;
};

}  // namespace Quorix
