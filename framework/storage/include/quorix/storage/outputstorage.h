// The streaming view handed to an object's save(const OutputStorage&): the object writes
// its state as JSON events into the writer. Object's default answers false and does not
// touch it.
#pragma once

#include "quorix/json.h"
#include "quorix/object/container.h"

namespace Quorix {

class OutputStorage : public Object {
public:
    DECLARE_CLASS_ABSTRACT(OutputStorage, Object)

    // The writer is not retained: it must outlive the storage.
    explicit OutputStorage(IJsonHandler* writer = nullptr) : writer(writer) {}

    IJsonHandler* getWriter() const { return writer; }

    // Writes the objects, in the container's order, as the array "events": one JSON object
    // per object, filled by its save to an OutputStorage over the same writer. The first
    // object that fails (or a null place) ends the call with false, leaving the object and
    // the array open.
    bool writeEvents(const Container& objects) const;

    IJsonHandler* writer;
};

}  // namespace Quorix
