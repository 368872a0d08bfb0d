// Reading and writing the class fields of an event's data record: the record is copied whole
// (the bytes a class does not use come back as they were), and only when the caller's size
// field holds the class's record.
#pragma once

#include "quorix/music/timeevent.h"

#include <cstring>

namespace Quorix::EventRecords {

template <class Record>
bool read(const TimeEventData* data, Record& record) {
    if (!data || data->size < sizeof(Record))
        return false;
    std::memcpy(static_cast<void*>(&record), data, sizeof(Record));
    return true;
}

template <class Record>
void write(TimeEventData* data, const Record& record) {
    std::memcpy(static_cast<void*>(data), &record, sizeof(Record));
}

}  // namespace Quorix::EventRecords
