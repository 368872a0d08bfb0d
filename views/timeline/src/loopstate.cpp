/*
 * Stores a loop's start, end and on/off state as named attributes and reads them back. Both
 * directions must use the same three keys; the switch is written as the integer 1 or 0 and read
 * with getBool.
 */
#include "tessaly/views/timeline/loopstate.h"

#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"

namespace Tessaly {

DEFINE_CLASS(LoopState, Object)

bool LoopState::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    a.getFloat("loopStart", loopStart);
    a.getFloat("loopEnd", loopEnd);
    a.getBool("loopActive", loopActive);
    return true;
}

bool LoopState::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setFloat("loopStart", loopStart);
    a.setFloat("loopEnd", loopEnd);
    a.setInt("loopActive", loopActive ? 1 : 0);
    return true;
}

}  // namespace Tessaly
