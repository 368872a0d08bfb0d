/*
 * Turns search terms into match patterns in which "%" stands for any run of characters and "\"
 * takes the next character literally.
 */
#include "quorix/presets/store/searchpattern.h"

namespace Quorix {

String MatchPattern::literal(const String& text) {
    String result;
    const int32 length = text.length();
    for (int32 i = 0; i < length; ++i) {
        const uchar c = text.at(i);
        if (c == '%' || c == '\\') {
            const uchar escape = '\\';
            result.append(&escape, 1);
        }
        result.append(&c, 1);
    }
    return result;
}

PresetSearchPatterns PresetSearchPatterns::fromTerms(const String& terms) {
    PresetSearchPatterns patterns;
    const int32 length = terms.length();
    int32 start = 0;
    for (int32 i = 0; i <= length; ++i) {
        if (i < length && terms.at(i) != '*')
            continue;
        // Empty pieces are skipped: "ab**cd" gives the pieces "ab%cd%", hence "%ab%cd%" for a
        // match anywhere and "%/ab%cd%" for one after a slash. Empty terms leave just "%" and
        // "%/".
        if (i > start) {
            patterns.pieces.append(MatchPattern::literal(terms.subString(start, i - start)));
            patterns.pieces.appendASCII("%");
        }
        start = i + 1;
    }
    patterns.anywhere = String::fromASCII("%");
    patterns.anywhere.append(patterns.pieces);
    patterns.folderStart = String::fromASCII("%/");
    patterns.folderStart.append(patterns.pieces);
    return patterns;
}

}  // namespace Quorix
