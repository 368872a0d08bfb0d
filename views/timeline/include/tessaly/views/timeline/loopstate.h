// LoopState: a loop range (start, end, in the owner's unit; -1 for none) and its switch,
// stored as "loopStart", "loopEnd" and "loopActive".
#pragma once

#include "quorix/object/object.h"

namespace Tessaly {

using namespace Quorix;

class LoopState : public Object {
public:
    DECLARE_CLASS(LoopState, Object)

    LoopState() = default;
    LoopState(const LoopState& other) = default;
    LoopState& operator=(const LoopState& other) = default;

    double loopStart = -1.0;
    double loopEnd = -1.0;
    bool loopActive = false;

    // Missing attributes leave their fields; "loopActive" is any number other than 0.
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
};

}  // namespace Tessaly
