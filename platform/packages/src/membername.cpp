// The one check of member names: every name that enters a package goes through it.
#include "quorix/packages/package.h"

#include <vector>

namespace Quorix {

bool normalizeMemberName(std::string_view name, std::string& out) {
    out.clear();
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    // A drive ("C:a", "C:\a") is absolute on the systems that have drives.
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() >= 2 && isLetter(name[0]) && name[1] == ':')
        return false;

    std::vector<std::string_view> segments;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    if (segments.empty())
        return false;
    // Also after "./": the normalised name is checked again where it is listed and asked for.
    if (segments[0].size() >= 2 && isLetter(segments[0][0]) && segments[0][1] == ':')
        return false;
    for (size_t i = 0; i < segments.size(); i++) {
        if (i > 0)
            out += '/';
        out += segments[i];
    }
    return true;
}

bool normalizeMemberName(const String& name, std::string& out) {
    MutableCString text(name, Encoding::kUTF8);
    return normalizeMemberName(std::string_view(text.text(), size_t(text.length())), out);
}

}  // namespace Quorix
