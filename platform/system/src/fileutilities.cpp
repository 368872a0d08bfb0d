// Valid file names and stream copies.
#include "fileutilities.h"

#include <cstring>
#include <vector>

namespace Quorix::System {

void makeValidFileName(String& name) {
    constexpr int32 kMaxLength = 255;
    const uchar* units = name.text();
    int32 length = units ? name.length() : 0;
    std::vector<uchar> result;
    result.reserve(size_t(length));
    for (int32 i = 0; i < length; i++) {
        uchar c = units[i];
        bool invalid = c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr("\\/:*?\"<>|", char(c)) != nullptr);
        result.push_back(invalid ? uchar('_') : c);
    }
    auto isBlank = [](uchar c) { return c == ' ' || c == 0x3000 || c == 0xA0; };
    size_t begin = 0;
    while (begin < result.size() && isBlank(result[begin]))
        begin++;
    size_t end = result.size();
    while (end > begin && (isBlank(result[end - 1]) || result[end - 1] == '.'))
        end--;
    if (end - begin > size_t(kMaxLength)) {
        end = begin + kMaxLength;
        if (result[end - 1] >= 0xD800 && result[end - 1] <= 0xDBFF)  // no half of a pair at the end
            end--;
    }
    name = String::fromUnits(result.data() + begin, int32(end - begin));
}

bool copyStreamBytes(IStream& destination, IStream& source, int64 count) {
    constexpr int32 kPiece = 65536;
    std::vector<char> buffer(kPiece);
    int64 left = count;
    while (count < 0 || left > 0) {
        int32 wanted = count < 0 || left > kPiece ? kPiece : int32(left);
        int32 n = source.read(buffer.data(), wanted);
        if (n < 0)
            return false;
        if (n == 0)
            return count < 0;
        if (destination.write(buffer.data(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

}  // namespace Quorix::System
