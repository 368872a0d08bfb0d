// Regular expressions on PCRE2 with 16-bit code units.
#include "quorix/regexp.h"

#include <new>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

static_assert(sizeof(PCRE2_UCHAR16) == sizeof(Quorix::uchar), "PCRE2 must work on UTF-16 units");

namespace Quorix {

namespace {

const uchar kNoText[] = u"";

// Bounds of one search, so that a pattern that backtracks without end (such as "(a+)+$" on
// "aaa...ab") fails after a short while instead of running on.
constexpr uint32 kMatchLimit = 10000000;      // calls of the matcher's inner loop
constexpr uint32 kDepthLimit = 1000000;       // nested backtracking points (interpreter)
constexpr uint32 kHeapLimitKiB = 256 * 1024;  // backtracking memory (interpreter)
constexpr size_t kJitStackBytes = 4 << 20;    // stack of the JIT-compiled matcher

// A subject's units up to its terminator, checked for valid UTF-16 in the same pass (a
// string's length is not stored, so finding it costs a pass of its own otherwise). The
// matcher is then told not to check again.
struct Subject {
    const uchar* units = kNoText;
    int32 length = 0;
    bool valid = true;

    explicit Subject(const String& text) {
        if (!text.text())
            return;
        units = text.text();
        int32 n = 0;
        for (;; n++) {
            uchar c = units[n];
            if (uint16(c - 1) < 0xD7FF)  // U+0001 to U+D7FF, the common case
                continue;
            if (c == 0)
                break;
            if (c >= 0xE000)
                continue;
            // A high surrogate followed by a low one; anything else is invalid.
            if (c >= 0xDC00 || units[n + 1] < 0xDC00 || units[n + 1] > 0xDFFF) {
                valid = false;
                return;
            }
            n++;
        }
        length = n;
    }
};

bool isHighSurrogateUnit(uchar unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogateUnit(uchar unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

uint32 compileOptions(int32 flags) {
    uint32 options = PCRE2_UTF;
    if (flags & RegularExpressionFlags::kIgnoreCase)
        options |= PCRE2_CASELESS;
    if (flags & RegularExpressionFlags::kMultiline)
        options |= PCRE2_MULTILINE;
    if (flags & RegularExpressionFlags::kDotAll)
        options |= PCRE2_DOTALL;
    return options;
}

pcre2_code_16* compile(const uchar* units, size_t length, uint32 options) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(units), length, options, &errorCode,
                                           &errorOffset, nullptr);
    // Without JIT support (or when JIT compiling fails) the interpreter matches instead.
    if (code)
        pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    return code;
}

// Builds the replacement text of one match: "$$" and "$^" give "$"; group references in
// two digits ("$01" to "$99") up to the highest set group, else in one digit up to the
// smaller of that group and 9; "$`", "$'" and "$&" the text before, after and of the match.
// Inserted texts are never scanned again; any other "$" stays as written.
class ReplacementBuilder {
public:
    ReplacementBuilder(const uchar* subject, int32 subjectLength, const PCRE2_SIZE* ovector,
                       int32 highestGroup)
        : subject(subject), subjectLength(subjectLength), ovector(ovector), highestGroup(highestGroup) {}

    void expand(String& out, const uchar* units, int32 length) const {
        int32 literalStart = 0;
        for (int32 i = 0; i < length; i++) {
            if (units[i] != '$' || i + 1 >= length)
                continue;
            uchar next = units[i + 1];
            int32 used = 0;  // units of the reference behind "$"
            int32 start = 0;
            int32 end = 0;
            bool dollar = false;
            if (next == '$' || next == '^') {
                dollar = true;
                used = 1;
            } else if (next == '`') {
                start = 0;
                end = int32(ovector[0]);
                used = 1;
            } else if (next == '\'') {
                start = int32(ovector[1]);
                end = subjectLength;
                used = 1;
            } else if (next == '&') {
                start = int32(ovector[0]);
                end = int32(ovector[1]);
                used = 1;
            } else if (isDigit(next)) {
                int32 group = 0;
                if (i + 2 < length && isDigit(units[i + 2])) {
                    group = (next - '0') * 10 + (units[i + 2] - '0');
                    if (group >= 1 && group <= highestGroup)
                        used = 2;
                }
                if (used == 0) {
                    group = next - '0';
                    if (group >= 1 && group <= highestGroup && group <= 9)
                        used = 1;
                }
                if (used > 0)
                    groupRange(group, start, end);
            }
            if (used == 0)
                continue;
            out.append(units + literalStart, i - literalStart);
            if (dollar)
                out.appendASCII("$");
            else if (end > start)
                out.append(subject + start, end - start);
            i += used;
            literalStart = i + 1;
        }
        out.append(units + literalStart, length - literalStart);
    }

private:
    const uchar* subject;
    int32 subjectLength;
    const PCRE2_SIZE* ovector;
    int32 highestGroup;

    static bool isDigit(uchar c) { return c >= '0' && c <= '9'; }

    // A group that took no part in the match gives an empty range.
    void groupRange(int32 group, int32& start, int32& end) const {
        PCRE2_SIZE first = ovector[2 * group];
        PCRE2_SIZE last = ovector[2 * group + 1];
        if (first == PCRE2_UNSET || last == PCRE2_UNSET || last < first) {
            start = end = 0;
            return;
        }
        start = int32(first);
        end = int32(last);
    }
};

}  // namespace

class RegularExpression final : public Unknown, public IRegularExpression {
public:
    RegularExpression() = default;
    ~RegularExpression() override {
        freePatterns();
        if (jitStack)
            pcre2_jit_stack_free_16(jitStack);
        if (matchContext)
            pcre2_match_context_free_16(matchContext);
    }

    // The match context with the limits and the JIT stack; false when memory is short.
    bool init() {
        matchContext = pcre2_match_context_create_16(nullptr);
        if (!matchContext)
            return false;
        pcre2_set_match_limit_16(matchContext, kMatchLimit);
        pcre2_set_depth_limit_16(matchContext, kDepthLimit);
        pcre2_set_heap_limit_16(matchContext, kHeapLimitKiB);
        jitStack = pcre2_jit_stack_create_16(32 * 1024, kJitStackBytes, nullptr);
        if (jitStack)
            pcre2_jit_stack_assign_16(matchContext, nullptr, jitStack);
        return true;
    }

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IRegularExpression)
        return Unknown::queryInterface(iid, object);
    }

    tresult construct(const String& pattern, int32 flags) override;
    bool matchesAtEnd(const String& subject) override { return test(endAnchored, subject); }
    bool containsMatch(const String& subject) override { return test(plain, subject); }
    bool replaceFirst(String& subject, const String& replacement) override {
        return replace(subject, replacement, false);
    }
    bool replaceAll(String& subject, const String& replacement) override {
        return replace(subject, replacement, true);
    }

private:
    pcre2_code_16* endAnchored = nullptr;
    pcre2_code_16* plain = nullptr;
    pcre2_match_data_16* matchData = nullptr;  // sized for the plain pattern's groups
    pcre2_match_context_16* matchContext = nullptr;
    pcre2_jit_stack_16* jitStack = nullptr;

    void freePatterns() {
        if (matchData)
            pcre2_match_data_free_16(matchData);
        if (endAnchored)
            pcre2_code_free_16(endAnchored);
        if (plain)
            pcre2_code_free_16(plain);
        matchData = nullptr;
        endAnchored = nullptr;
        plain = nullptr;
    }

    bool test(const pcre2_code_16* code, const String& text) {
        if (!code)
            return false;
        Subject subject(text);
        if (!subject.valid)
            return false;
        return pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject.units), size_t(subject.length), 0,
                              PCRE2_NO_UTF_CHECK, matchData, matchContext) >= 0;
    }

    bool replace(String& subject, const String& replacement, bool all);
};

tresult RegularExpression::construct(const String& pattern, int32 flags) {
    freePatterns();
    // The pattern ends at its first U+0000.
    const uchar* units = pattern.text() ? pattern.text() : kNoText;
    int32 length = 0;
    while (length < pattern.length() && units[length] != 0)
        length++;
    uint32 options = compileOptions(flags);
    plain = compile(units, size_t(length), options);
    if (plain)
        matchData = pcre2_match_data_create_from_pattern_16(plain, nullptr);
    if (!matchData) {
        freePatterns();
        return kResultFailed;
    }
    // The same pattern as a group that must end at the end of the subject; if only this one
    // fails to compile, matchesAtEnd answers false.
    String anchored = String::fromASCII("(?:");
    anchored.append(units, length);
    anchored.appendASCII(")\\z");
    endAnchored = compile(anchored.text(), size_t(anchored.length()), options);
    return kResultOk;
}

bool RegularExpression::replace(String& subject, const String& replacement, bool all) {
    if (!plain)
        return false;
    Subject checked(subject);
    if (!checked.valid)
        return false;
    const uchar* units = checked.units;
    int32 length = checked.length;
    const uchar* templateUnits = replacement.text() ? replacement.text() : kNoText;
    int32 templateLength = replacement.length();

    String result;
    int32 offset = 0;  // where the next search starts
    int32 copied = 0;  // subject units up to here are in result
    bool matched = false;
    do {
        // A match of single units ("\\C") can end inside a surrogate pair: the matcher must then
        // check the offset itself, and refuses it.
        uint32 options = offset < length && isLowSurrogateUnit(units[offset]) ? 0 : PCRE2_NO_UTF_CHECK;
        int rc = pcre2_match_16(plain, reinterpret_cast<PCRE2_SPTR16>(units), size_t(length), size_t(offset),
                                options, matchData, matchContext);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc <= 0)
            return false;
        matched = true;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(matchData);
        int32 start = int32(ovector[0]);
        int32 end = int32(ovector[1]);
        if (start < copied || end < start)
            return false;
        result.append(units + copied, start - copied);
        ReplacementBuilder(units, length, ovector, rc - 1).expand(result, templateUnits, templateLength);
        copied = end;
        offset = end;
        // After an empty match the next search starts one character further on.
        if (end == start && offset < length)
            offset += isHighSurrogateUnit(units[offset]) && offset + 1 < length &&
                              isLowSurrogateUnit(units[offset + 1])
                          ? 2
                          : 1;
    } while (all && offset < length);
    if (!matched)
        return true;
    result.append(units + copied, length - copied);
    subject = result;
    return true;
}

}  // namespace Quorix

using namespace Quorix;

IRegularExpression* CreateRegularExpression() {
    auto expression = adopt(new (std::nothrow) RegularExpression());
    if (!expression || !expression->init())
        return nullptr;
    return expression.detach();
}
