// Sort folder paths from arbitrary bytes (as a settings file brings them): lines are paths of a
// list, and the last two lines a move. A normalized path never begins with "/" nor holds "//",
// normalizing again changes nothing, a parent path is normalized and shorter; a move ends (one
// onto or below itself is refused and changes nothing), leaves nothing below the old path, keeps
// the entries unique and carries every sub-folder along; a removal leaves nothing of the folder.
#include "fuzz_support.h"

#include "quorix/presets/pluginfo/sortfolderlist.h"

#include <algorithm>
#include <set>

using namespace Quorix;

namespace {

std::u16string units(const String& text) {
    return Fuzz::unitsOf(text);
}

bool below(const std::u16string& entry, const std::u16string& folder) {
    return entry.size() > folder.size() && entry.compare(0, folder.size(), folder) == 0 && entry[folder.size()] == u'/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<String> lines;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == '\n') {
            lines.push_back(String::fromUTF8(reinterpret_cast<const char*>(data + start), int32(i - start)));
            start = i + 1;
        }
    if (lines.size() > 64)
        lines.resize(64);

    SortFolderList list;
    for (const String& line : lines) {
        const String normalized = SortFolderList::normalizePath(line);
        const std::u16string n = units(normalized);
        FUZZ_CHECK(n.empty() || n[0] != u'/', Fuzz::escaped(std::string(reinterpret_cast<const char*>(data), size)));
        FUZZ_CHECK(n.find(u"//") == std::u16string::npos, "double slash");
        FUZZ_CHECK(units(SortFolderList::normalizePath(normalized)) == n, "normalizing twice");
        const std::u16string parent = units(SortFolderList::getParentPath(line));
        FUZZ_CHECK(parent.size() < units(line).size() || parent.empty(), "parent not shorter");
        FUZZ_CHECK(units(SortFolderList::normalizePath(SortFolderList::getParentPath(line))) == parent,
                   "parent not normalized");
        list.addOnce(normalized);
    }
    if (lines.size() < 2)
        return 0;
    const String from = SortFolderList::normalizePath(lines[lines.size() - 2]);
    const String to = SortFolderList::normalizePath(lines.back());
    std::vector<std::u16string> before;
    for (int32 i = 0; i < list.count(); ++i)
        before.push_back(units(list.at(i)));
    const auto result = list.moveFolder(from, to);
    std::vector<std::u16string> after;
    for (int32 i = 0; i < list.count(); ++i)
        after.push_back(units(list.at(i)));
    const std::u16string f = units(from), t = units(to);
    if (result != SortFolderList::MoveResult::kMoved) {
        FUZZ_CHECK(f == t || below(t, f), "refused a move that ends");
        FUZZ_CHECK(after == before, "a refused move changed the list");
        return 0;
    }
    FUZZ_CHECK(std::set<std::u16string>(after.begin(), after.end()).size() == after.size(), "duplicate entries");
    for (const std::u16string& entry : after)
        FUZZ_CHECK(entry != f && !below(entry, f), "an entry stayed below the old folder");
    for (const std::u16string& entry : before)
        if (below(entry, f)) {
            const std::u16string moved = t + entry.substr(f.size());
            FUZZ_CHECK(std::find(after.begin(), after.end(), moved) != after.end(), "a sub-folder was lost");
        }
    list.removeFolder(to);
    for (int32 i = 0; i < list.count(); ++i) {
        const std::u16string entry = units(list.at(i));
        FUZZ_CHECK(entry != t && !below(entry, t), "an entry stayed after its folder was removed");
    }
    return 0;
}
