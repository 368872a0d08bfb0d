// Which parts of a window tile are drawn again: a tile keeps its pixels and gets patches, the
// newer pixels of the parts that changed since, so that the compositor draws only those.
// Patches do not overlap: a changed part joins every patch it overlaps into one, which is taken
// anew; the patches it does not touch stay as they are. With more than kMaxTilePatches patches,
// or patches covering more than half the tile, the tile is taken whole instead.
//
//     TilePatches plan = planTilePatches(tile, kept, changedParts);
//     if (plan.whole) ... else for (size_t i = 0; i < plan.rects.size(); i++) if (plan.fresh[i]) ...
#pragma once

#include <cstddef>
#include <vector>

#include "quorix/gui/graphics.h"

namespace Quorix {

inline constexpr size_t kMaxTilePatches = 4;

struct TilePatches {
    bool whole = false;        // the tile is taken whole; no patches
    std::vector<Rect> rects;   // the patches, in order
    std::vector<bool> fresh;   // per patch: taken anew (else the kept patch at keptIndex)
    std::vector<int> keptIndex;  // per patch: its index among the kept ones, or -1
    // The plan's working list (a plan made again into the same record reuses its room).
    struct Entry {
        Rect rect;
        int kept;  // -1: taken anew
    };
    std::vector<Entry> entries;
};

// kept: the tile's patches so far; parts: what changed of the tile (clipped to it). The plan is
// made into plan, whose earlier contents go.
inline void planTilePatches(const Rect& tile, const std::vector<Rect>& kept, const std::vector<Rect>& parts,
                            TilePatches& plan) {
    plan.whole = false;
    plan.rects.clear();
    plan.fresh.clear();
    plan.keptIndex.clear();
    std::vector<TilePatches::Entry>& entries = plan.entries;
    entries.clear();
    for (size_t i = 0; i < kept.size(); i++)
        entries.push_back({kept[i], int(i)});
    for (Rect part : parts) {
        part = part.intersected(tile);
        if (part.isEmpty())
            continue;
        for (bool joined = true; joined;) {
            joined = false;
            for (auto entry = entries.begin(); entry != entries.end(); ++entry)
                if (!entry->rect.intersected(part).isEmpty()) {
                    part = part.united(entry->rect);
                    entries.erase(entry);
                    joined = true;
                    break;
                }
        }
        entries.push_back({part, -1});
    }
    int64 area = 0;
    for (const TilePatches::Entry& entry : entries)
        area += int64(entry.rect.getWidth()) * entry.rect.getHeight();
    if (entries.size() > kMaxTilePatches || area * 2 > int64(tile.getWidth()) * tile.getHeight()) {
        plan.whole = true;
        return;
    }
    for (const TilePatches::Entry& entry : entries) {
        plan.rects.push_back(entry.rect);
        plan.fresh.push_back(entry.kept < 0);
        plan.keptIndex.push_back(entry.kept);
    }
}

inline TilePatches planTilePatches(const Rect& tile, const std::vector<Rect>& kept, const std::vector<Rect>& parts) {
    TilePatches plan;
    planTilePatches(tile, kept, parts, plan);
    return plan;
}

}  // namespace Quorix
