// Text-match patterns of the data store: "%" stands for any run of characters and "\" takes the
// character after it as it is. User texts become patterns only through these functions, so
// that a "%" or "\" the user typed matches itself.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

namespace MatchPattern {
// The text as a pattern that matches only itself: "%" and "\" are escaped.
String literal(const String& text);
}  // namespace MatchPattern

// The patterns of a preset search: the search terms split at "*" (empty pieces dropped), each
// piece taken literally and followed by "%", concatenated.
struct PresetSearchPatterns {
    String pieces;       // 'pad*warm' gives 'pad%warm%'; empty when the terms hold no piece
    String anywhere;     // "%" + pieces: the pieces in order anywhere in a text
    String folderStart;  // "%/" + pieces: a nested folder whose name begins with the first piece

    static PresetSearchPatterns fromTerms(const String& terms);
};

}  // namespace Quorix
