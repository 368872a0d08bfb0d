// Where the level meters' bitmaps come from. A meter paints a bitmap once through a port that
// the bitmap maker opens and then draws it with image copies on every frame. The window installs
// a maker that paints real pixels (on cairo); without one the meters paint through a recording
// port into a blank image of the right size, which keeps the geometry of every frame exact.
#pragma once

#include "quorix/gui/graphics.h"

namespace Tessaly {

using namespace Quorix;

struct IMeterBitmapMaker {
    enum Format : int32 { kOpaque = 1, kTransparent = 2 };

    // A port to paint a new bitmap of width x height logical pixels with; null when none can
    // be made.
    virtual AutoPtr<IGraphicsPort> beginBitmap(int32 width, int32 height, int32 format, float scale) = 0;
    // The bitmap that port painted (the port is finished with); null when it cannot be made.
    virtual AutoPtr<IImage> endBitmap(IGraphicsPort& port, int32 width, int32 height) = 0;

protected:
    ~IMeterBitmapMaker() = default;
};

// The maker of every later bitmap (not counted; null: the recording one). Answers the one before.
IMeterBitmapMaker* setMeterBitmapMaker(IMeterBitmapMaker* maker);
IMeterBitmapMaker& getMeterBitmapMaker();

}  // namespace Tessaly

#include <deque>

namespace Tessaly {

// A process-wide cache of bitmap entries, newest first, at most 16: storing a 17th drops the
// oldest stored; finding an entry does not move it. It counts its lookups and hits.
template <class Entry>
class MeterBitmapCache {
public:
    static constexpr int32 kMaxEntries = 16;

    int32 count() const { return int32(entries.size()); }
    // Newest first; null outside the range.
    const Entry* at(int32 index) const {
        return index >= 0 && index < count() ? &entries[size_t(index)] : nullptr;
    }
    // The newest entry that matches, or null.
    template <class Match>
    const Entry* find(Match&& match) {
        lookups++;
        for (const Entry& entry : entries)
            if (match(entry)) {
                hits++;
                return &entry;
            }
        return nullptr;
    }
    void store(Entry&& entry) {
        if (count() >= kMaxEntries)
            entries.pop_back();
        entries.push_front(std::move(entry));
    }
    void removeAll() {
        entries.clear();
        lookups = hits = 0;
    }

    int64 lookups = 0;
    int64 hits = 0;

private:
    std::deque<Entry> entries;
};

}  // namespace Tessaly
