// Regular expressions over UTF-16 strings (PCRE2 with 16-bit code units, UTF mode).
#pragma once

#include "quorix/strings.h"

namespace Quorix {

// Flags of IRegularExpression::construct.
namespace RegularExpressionFlags {
constexpr int32 kIgnoreCase = 1;  // letters match either case
constexpr int32 kMultiline = 2;   // "^" and "$" also match at line breaks
constexpr int32 kDotAll = 4;      // "." also matches line breaks
}  // namespace RegularExpressionFlags

// One compiled pattern. Every match runs under fixed match, depth and heap limits: a search
// that exceeds them fails like a search that found nothing (the tests answer false, the
// replace operations answer false and leave the subject unchanged).
struct IRegularExpression : IUnknown {
    QUORIX_DECLARE_IID(0x809F43A7, 0x7EC6, 0x49F0, 0x80, 0x96, 0xE1, 0x6B, 0x5B, 0x4E, 0x56, 0xA6)

    // Compiles pattern (up to its first U+0000) with RegularExpressionFlags: kResultOk, or
    // kResultFailed when it does not compile; the object then holds no pattern.
    virtual tresult construct(const String& pattern, int32 flags) = 0;
    // Whether some match of the pattern ends exactly at the end of subject (the start is
    // not anchored: "ab" matches "xab").
    virtual bool matchesAtEnd(const String& subject) = 0;
    // Whether the pattern matches anywhere in subject.
    virtual bool containsMatch(const String& subject) = 0;
    // Replaces the first match, or every match, by replacement and answers true (also when
    // nothing matched); false without a pattern or when a search fails, with subject unchanged.
    // In replacement: "$$" is "$"; "$1" to "$9" and "$01" to "$99" the text of that group (empty
    // when the group took no part; left as written above the highest group that is set); "$`"
    // the text before the match, "$'" the text after it, "$&" the match. Inserted texts are
    // not scanned again. After an empty match replaceAll copies one character and searches on
    // behind it.
    virtual bool replaceFirst(String& subject, const String& replacement) = 0;
    virtual bool replaceAll(String& subject, const String& replacement) = 0;

protected:
    ~IRegularExpression() = default;
};

}  // namespace Quorix

extern "C" {

// A new expression without a pattern, with one reference for the caller; null when memory
// is short.
QUORIX_TEXT_API Quorix::IRegularExpression* CreateRegularExpression();

}  // extern "C"
