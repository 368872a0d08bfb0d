// Name and path checks for text from outside.
#include "quorix/storage/pathcheck.h"

#include "quorix/object/url.h"

namespace Quorix::PathCheck {

namespace {

bool isSeparator(uchar c) {
    return c == u'/' || c == u'\\';
}

// Calls test(start, length) for every segment of path between separators; false as soon as
// one test fails.
template <typename Test>
bool eachSegment(const String& path, Test test) {
    const uchar* units = path.text();
    const int32 length = path.length();
    int32 start = 0;
    for (int32 i = 0; i <= length; i++) {
        if (i < length && !isSeparator(units[i]))
            continue;
        if (!test(start, i - start))
            return false;
        start = i + 1;
    }
    return true;
}

// Begins with a drive ("C:"), which Windows reads as a place of its own.
bool hasDrive(const String& text) {
    if (text.length() < 2 || text.at(1) != u':')
        return false;
    const uchar first = text.at(0);
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
}

}  // namespace

bool isPlainName(const String& name) {
    return Url::isPlainName(name) && !hasDrive(name);
}

bool hasNoDotSegments(const String& path) {
    return eachSegment(path, [&path](int32 start, int32 count) {
        const bool dots = (count == 1 || count == 2) && path.at(start) == u'.' && path.at(start + count - 1) == u'.';
        return !dots;
    });
}

}  // namespace Quorix::PathCheck
