// The walk over a component's static command table.
#pragma once

#include "quorix/object/message.h"

namespace Tessaly {

// Hands a command to the first row of the table (ended by a row whose category is null) whose
// category matches and whose name matches, an empty name taking any; true when that row's
// handler took it. Rows after the first of a matching category and name are not asked.
template <class Owner, class Record>
bool runCommandTable(Owner& owner, const Record* table, const CommandMsg& message) {
    for (const Record* record = table; record->category; ++record) {
        if (message.category != CString(record->category))
            continue;
        if (record->name && record->name[0] && message.name != CString(record->name))
            continue;
        return record->handler && (owner.*(record->handler))(message);
    }
    return false;
}

}  // namespace Tessaly
