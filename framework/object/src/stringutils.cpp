// Four-character codes, the joiner, the character filter, the token scanner and new ids
// as text.
#include "quorix/object/stringutils.h"
#include "quorix/system/system.h"

namespace Quorix {

// Goes from the highest byte to the lowest and leaves out zero bytes, so 0x41424300 gives "ABC"
// and code 0 gives an empty string.
String fourCCToString(int32 code) {
    uchar units[4];
    int32 count = 0;
    for (int32 shift = 24; shift >= 0; shift -= 8) {
        auto byte = static_cast<int8>(static_cast<uint32>(code) >> shift);
        // The byte is widened with its sign, so 0xE9 becomes 0xFFE9. The mask in stringToFourCC()
        // takes the added bits off again.
        if (byte != 0)
            units[count++] = static_cast<uchar>(static_cast<int16>(byte));
    }
    return String::fromUnits(units, count);
}

// Reads at most four characters and does not pad: "ABCD" gives 0x41424344, "AB" gives 0x4142.
int32 stringToFourCC(const String& text) {
    StringChars chars(text);
    const uchar* units = chars.chars();
    uint32 code = 0;
    for (int32 i = 0; units && i < 4 && units[i]; i++)
        code = (code << 8) + (units[i] & 0xFFu);
    return static_cast<int32>(code);
}

String filterChars(const String& text, CharPredicate predicate) {
    String result;
    uchar buffer[64];
    int32 count = 0;
    StringChars chars(text);
    for (const uchar* p = chars.chars(); p && *p; p++) {
        if (!predicate(*p))
            continue;
        buffer[count++] = *p;
        if (count == 64) {
            result.append(buffer, count);
            count = 0;
        }
    }
    if (count > 0)
        result.append(buffer, count);
    return result;
}

// With a limit of 2, adding a, b, c and d writes a, b and one ellipsis. Items beyond that are only
// counted.
void StringJoiner::add(const String& item) {
    if (itemCount == maxCount) {
        target->append(separator);
        target->append(ellipsis);
    } else if (itemCount < maxCount) {
        if (itemCount > 0)
            target->append(separator);
        target->append(item);
    }
    itemCount++;
}

// The position moves only after a full match. An empty token matches at once.
bool StringScanner::skipToken(const String& token) {
    int32 length = token.length();
    if (length == 0)
        return true;
    if (text.length() - position < length)
        return false;
    StringChars textChars(text);
    StringChars tokenChars(token);
    for (int32 i = 0; i < length; i++) {
        if (textChars.chars()[position + i] != tokenChars.chars()[i])
            return false;
    }
    position += length;
    return true;
}

String createUIDString() {
    UID uid;
    CreateUID(uid);
    String text;
    uid.toString(text);
    return text;
}

}  // namespace Quorix
