// The streaming view handed to an object's save(const OutputStorage&): the object writes
// its state as JSON events into the writer. Object's default answers false and does not
// touch it.
#pragma once

#include "quorix/json.h"
#include "quorix/object/object.h"

namespace Quorix {

class OutputStorage : public Object {
public:
    DECLARE_CLASS_ABSTRACT(OutputStorage, Object)

    // The writer is not retained: it must outlive the storage.
    explicit OutputStorage(IJsonHandler* writer = nullptr) : writer(writer) {}

    IJsonHandler* getWriter() const { return writer; }

    IJsonHandler* writer;
};

}  // namespace Quorix
