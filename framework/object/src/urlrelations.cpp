// Url relations: relative and absolute paths, dot segments, containment, the native, POSIX
// and display forms, unique names and checked names.
#include "quorix/object/url.h"
#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

#include "urltext.h"

#include <vector>

namespace Quorix {

using namespace UrlText;

namespace {

// The segments of a path between "/"s, empty ones left out.
std::vector<String> splitSegments(const String& path) {
    // "/a//b/" gives "a" and "b". The segments are Strings of their own, so a caller may overwrite
    // the path while walking through them.
    std::vector<String> segments;
    const uchar* units = chars(path);
    int32 start = 0;
    for (int32 i = 0;; i++) {
        if (units[i] == u'/' || units[i] == 0) {
            if (i > start)
                segments.push_back(path.subString(start, i - start));
            if (units[i] == 0)
                break;
            start = i + 1;
        }
    }
    return segments;
}

// A span of units inside a path.
struct Segment {
    // Points into the text of the path and has no zero at its end: length is the only limit, and
    // the path must stay unchanged while the span is used.
    const uchar* units;
    int32 length;
    bool is(const char16_t* literal) const {
        int32 i = 0;
        // The literal's end is tested before the units are compared, so a segment longer than the
        // literal never reads past it.
        for (; i < length; i++)
            if (literal[i] == 0 || units[i] != literal[i])
                return false;
        return literal[i] == 0;
    }
};

// The path with every "." and ".." resolved: false when a ".." climbs above the root.
bool resolveSegments(const String& path, std::vector<Segment>& out) {
    out.clear();
    const uchar* units = chars(path);
    int32 start = 0;
    for (int32 i = 0;; i++) {
        if (units[i] != u'/' && units[i] != 0)
            continue;
        Segment segment{units + start, i - start};
        // Empty segments and "." are dropped, and ".." takes back the segment before it:
        // "a/x/../b" leaves "a" and "b", while "a/../../b" fails at the second "..".
        if (segment.length > 0 && !segment.is(u".")) {
            if (!segment.is(u".."))
                out.push_back(segment);
            else if (out.empty())
                return false;
            else
                out.pop_back();
        }
        if (units[i] == 0)
            return true;
        start = i + 1;
    }
}

// Unit by unit; with ignoreCase each unit is compared in lower case.
bool sameSegment(const Segment& a, const Segment& b, bool ignoreCase) {
    if (a.length != b.length)
        return false;
    // Stays null when case counts, and then the first pair of differing units decides.
    IUnicodeUtilities* unicode = ignoreCase ? GetUnicodeUtilities() : nullptr;
    for (int32 i = 0; i < a.length; i++) {
        uchar x = a.units[i], y = b.units[i];
        if (x == y)
            continue;
        if (!unicode || unicode->toLowercase(x) != unicode->toLowercase(y))
            return false;
    }
    return true;
}

// The last segment of the path is "." or "..".
bool endsWithDotSegment(const String& path) {
    String last;
    int32 slash = findLast(path, u'/');
    last = slash < 0 ? path : path.subString(slash + 1);
    return sameText(last, u".") || sameText(last, u"..");
}

// The interned "file" protocol.
const String& fileProtocol() {
    static const String& file = GetConstantString("file");
    return file;
}

}  // namespace

bool Url::isNativePath() const {
    return sameText(protocol, u"file");
}

// Only an empty path or one beginning with a dot segment is relative; "a/b" is not.
bool Url::isRelative() const {
    return path.isEmpty() || sameText(path, u".") || sameText(path, u"..") || startsWith(path, u"./") ||
           startsWith(path, u"../");
}

// Walks this path from the base's path: base "a/b" with "../c" goes to "a" and then "a/c". The
// path is not tested with isRelative, so "x" is put below the base as well. An empty path becomes
// the base's path.
bool Url::makeAbsolute(const IUrl& base) {
    protocol = base.getProtocol();
    hostName = base.getHostName();
    if (path.isEmpty()) {
        path = base.getPath();
        return true;
    }
    // ascend turns the type into a folder, so the type is kept here for the segments that follow a
    // "..".
    const int32 formerType = type;
    // Must be taken before path is overwritten by the base's path.
    std::vector<String> segments = splitSegments(path);
    path = base.getPath();
    for (const String& segment : segments) {
        // At the root ascend answers false and changes nothing, so surplus ".." segments are
        // ignored.
        if (sameText(segment, u".."))
            ascend();
        else if (!sameText(segment, u"."))
            descend(segment, formerType);
    }
    return true;
}

bool Url::makeRelative(const IUrl& base) {
    if (base.getProtocol().compare(protocol) != 0 || base.getHostName().compare(hostName) != 0)
        return false;
    static const String& slash = GetConstantString("/");
    static const String& current = GetConstantString(".");
    String prefix = base.getPath();
    // The added "/" makes the prefix end at a segment border, so base "a/b" does not match "a/bc".
    // The path "a/b/c" leaves "c" and becomes "./c".
    if (!prefix.isEmpty() && !sameText(prefix, u"/"))
        prefix.append(slash);
    const int32 flags = isCaseSensitive() ? 0 : StringFlags::kIgnoreCase;
    if (prefix.isEmpty() || startsWithPrefix(path, prefix, flags)) {
        String rest = path.subString(prefix.length());
        // With an empty base path the prefix is empty and the rest may still start with "/": "/a"
        // becomes "./a".
        if (startsWith(rest, u"/"))
            rest = rest.subString(1);
        if (rest.isEmpty())
            path = rest;
        else
            path = String::fromASCII("./").append(rest);
        hostName.empty();
        return true;
    }
    // A path equal to the base lacks the final "/" of the prefix and so was not matched above; it
    // becomes ".".
    if (path.compare(base.getPath()) == 0) {
        path = current;
        hostName.empty();
        return true;
    }
    return false;
}

void Url::normalize(int32 flags) {
    // Only the lowest bit of flags has an effect; without it the call does nothing.
    if ((flags & 1) == 0)
        return;
    if (findFirst(path, u'.') < 0)
        return;
    // "a/./b", "../a" and also trailing ones such as "a/b/..".
    bool hasDotSegment = false;
    const uchar* units = chars(path);
    // A cheap test that may hit too often: "a./b" passes too and is simply rebuilt with the same
    // segments. Reading units[i + 1] is within the text because units[i] is not yet the
    // terminating zero.
    for (int32 i = 0; units[i] != 0 && !hasDotSegment; i++)
        hasDotSegment = units[i] == u'.' && units[i + 1] == u'/';
    if (!hasDotSegment && !endsWithDotSegment(path))
        return;
    Url resolved;
    resolved.protocol = protocol;
    resolved.hostName = hostName;
    std::vector<String> segments = splitSegments(path);
    for (size_t i = 0; i < segments.size(); i++) {
        const String& segment = segments[i];
        // Only the last segment takes this Url's type; those before it are folders. "a/b/.."
        // descends twice, then ascends to the folder "a".
        if (sameText(segment, u".."))
            resolved.ascend();
        else if (!sameText(segment, u"."))
            resolved.descend(segment, i + 1 == segments.size() ? type : int32(kFolder));
    }
    assign(resolved);
}

bool Url::contains(const IUrl& childUrl) const {
    if (protocol.compare(childUrl.getProtocol()) != 0)
        return false;
    // Across different hosts only a Url with neither host nor path contains the other.
    if (hostName.compare(childUrl.getHostName()) != 0)
        return hostName.isEmpty() && path.isEmpty();
    // An empty path contains everything on the same host, even another empty path.
    if (path.isEmpty())
        return true;
    // A folder whose path climbs above its root is no place at all: it contains nothing.
    std::vector<Segment> folder, child;
    if (!resolveSegments(path, folder))
        return false;
    // The child must be deeper, so a folder does not contain itself. After resolving, "a/b"
    // contains "a/x/../b/c".
    if (!resolveSegments(childUrl.getPath(), child) || child.size() <= folder.size())
        return false;
    const bool ignoreCase = !isCaseSensitive();
    for (size_t i = 0; i < folder.size(); i++)
        if (!sameSegment(folder[i], child[i], ignoreCase))
            return false;
    return true;
}

bool Url::toNativePath(uchar* buffer, int32 size) const {
    if (buffer && size > 0) {
        std::u16string text;
        // A host is written in front as a network name: host "server" with path "share/x" gives
        // "\\server\share\x".
        if (isNativePath() && !hostName.isEmpty()) {
            text += u"\\\\";
            text += chars(hostName);
            text += u'\\';
        }
        for (const uchar* p = chars(path); *p != 0; p++)
            text += *p == u'/' ? u'\\' : *p;
        // Keeps one unit for the zero, so a longer text is cut to size - 1 units. The result tells
        // only whether there is a path, not whether it was cut.
        const size_t count = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        text.copy(buffer, count);
        buffer[count] = 0;
    }
    return !path.isEmpty();
}

bool Url::fromNativePath(const uchar* text, int32 newType) {
    return fromDisplayString(text ? String::fromUnits(text) : String(), newType);
}

bool Url::toPosixPath(char* buffer, int32 size) const {
    if (buffer && size > 0) {
        // An absolute path is stored without its leading "/" by fromPosixPath, so it is put back
        // here: "usr/lib" is written "/usr/lib". Relative paths and those that have the slash go
        // out as they are.
        if (!isRelative() && !startsWith(path, u"/")) {
            buffer[0] = '/';
            if (size < 2)
                buffer[0] = 0;
            else
                path.getObject()->toCString(Encoding::kUTF8, buffer + 1, size - 1);
        } else {
            path.getObject()->toCString(Encoding::kUTF8, buffer, size);
        }
    }
    return !path.isEmpty();
}

bool Url::fromPosixPath(const char* text, int32 newType) {
    protocol = fileProtocol();
    hostName.empty();
    // Takes off one leading "/" only, so "//a" keeps "/a".
    if (text && text[0] == '/')
        text++;
    path = String::fromUTF8(text);
    fileType.clear();
    applyType(newType);
    return true;
}

void Url::toDisplayString(String& out, int32 flags) const {
    GetFileManager()->getDisplayString(out, *this, flags);
}

bool Url::fromDisplayString(const String& text, int32 newType) {
    if (startsWith(text, u"\\\\?\\") || startsWith(text, u"\\\\.\\")) {
        String local = String::fromASCII("file:///").append(replaced(text.subString(4), u'\\', u'/'));
        setUrl(local, newType);
    } else if (startsWith(text, u"\\\\")) {
        // The two leading backslashes become the "//" behind "file:", so setUrl reads
        // "\\server\share" as host "server" and path "share".
        setUrl(String::fromASCII("file:").append(replaced(text, u'\\', u'/')), newType);
    } else {
        // The path is set directly and not through setUrl, so "%" and "?" stay ordinary characters
        // of it.
        protocol = fileProtocol();
        hostName.empty();
        path = replaced(startsWith(text, u"/") ? text.subString(1) : text, u'\\', u'/');
        fileType.clear();
        applyType(newType);
    }
    return true;
}

Url& Url::makeUnique(bool forceSuffix) {
    GetFileUtilities()->makeUnique(*GetFileSystem(), *this, forceSuffix);
    return *this;
}

// The backslash is refused along with "/" because fromDisplayString turns one into the other,
// which would make two segments of one name.
bool Url::isPlainName(const String& name) {
    return !name.isEmpty() && !sameText(name, u".") && !sameText(name, u"..") && findFirst(name, u'/') < 0 &&
           findFirst(name, u'\\') < 0;
}

bool Url::descendChecked(const String& name, int32 newType) {
    // A refused name never reaches descend, so this Url stays unchanged.
    return isPlainName(name) && descend(name, newType);
}

String Url::removeTrailingSlashes(const String& path) {
    int32 n = path.length();
    // Goes down to nothing, unlike applyType: "a//" gives "a" and "/" gives an empty path.
    while (n > 0 && path.at(n - 1) == u'/')
        n--;
    return n == 0 ? String() : path.subString(0, n);
}

}  // namespace Quorix
