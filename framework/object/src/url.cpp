// Url: the value, its text form, the type rule, equality, path edits, the cached file type
// and the query parameters.
#include "quorix/object/url.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/quorixtext.h"
#include "quorix/object/urlencoder.h"
#include "quorix/system/system.h"

#include "urltext.h"

#include <cstdlib>
#include <string>

namespace Quorix {

// Keeps a location as separate protocol, host name and path, with a type of file or folder, and
// converts between these parts and one text. setUrl cuts a text into the parts and getUrl joins
// them again, escaping the path by the same rule on both ways. The type and the trimming of
// trailing slashes are settled in applyType, which setUrl and descend run once the path is in
// place; setPath and setName reach it through descend. The file type is a cache filled on demand,
// and the parameter list is created on first use. save and load go through the text form.
DEFINE_CLASS(Url, Object)

namespace UrlText {

// The scans below run to the terminating zero and never ask for a length, so a null text() is
// replaced by an empty literal. The pointer belongs to text and is good only while text lives
// unchanged.
const uchar* chars(const String& text) {
    const uchar* units = text.text();
    return units ? units : u"";
}

// Searching for the unit 0 answers -1, because the loop ends before comparing it.
int32 findFirst(const String& text, uchar c) {
    const uchar* units = chars(text);
    for (int32 i = 0; units[i] != 0; i++)
        if (units[i] == c)
            return i;
    return -1;
}

// Scans forward to the end and keeps the latest hit: "a/b/c" with '/' gives 3.
int32 findLast(const String& text, uchar c) {
    const uchar* units = chars(text);
    int32 found = -1;
    for (int32 i = 0; units[i] != 0; i++)
        if (units[i] == c)
            found = i;
    return found;
}

// A text shorter than the literal fails at its own terminating zero, so nothing behind it is read.
// The final test refuses a longer text: "files" is not "file".
bool sameText(const String& text, const char16_t* literal) {
    const uchar* units = chars(text);
    int32 i = 0;
    for (; literal[i] != 0; i++)
        if (units[i] != literal[i])
            return false;
    return units[i] == 0;
}

// An empty literal matches every text.
bool startsWith(const String& text, const char16_t* literal) {
    const uchar* units = chars(text);
    for (int32 i = 0; literal[i] != 0; i++)
        if (units[i] != literal[i])
            return false;
    return true;
}

bool endsWith(const String& text, uchar c) {
    int32 n = text.length();
    return n > 0 && text.at(n - 1) == c;
}

String fromUnits(const std::u16string& units) {
    return units.empty() ? String() : String::fromUnits(units.data(), int32(units.size()));
}

// A count of zero or less empties target. Otherwise makeUnique must succeed before the units are
// written; when it fails, assign is skipped.
void assignUnits(String& target, const uchar* units, int32 count) {
    if (count <= 0)
        target.empty();
    else if (target.makeUnique())
        target.getObject()->assign(units, count);
}

// Without a hit the given String itself is answered and no unit buffer is built.
String replaced(const String& text, uchar from, uchar to) {
    if (findFirst(text, from) < 0)
        return text;
    std::u16string units(chars(text));
    for (char16_t& c : units)
        if (c == from)
            c = to;
    return fromUnits(units);
}

// An empty prefix matches everything. The length test comes before subString so that the compared
// part has exactly n units; flags decide whether case counts.
bool startsWithPrefix(const String& text, const String& prefix, int32 flags) {
    int32 n = prefix.length();
    if (n == 0)
        return true;
    if (text.length() < n)
        return false;
    return text.subString(0, n).compare(prefix, flags) == 0;
}

}  // namespace UrlText

using namespace UrlText;

namespace {

// The path of the text form: "%" as "%25" and "?" as "%3F".
void appendEscapedPath(std::u16string& out, const String& path) {
    // run marks the first unit not yet written. Plain stretches are appended in one piece when a
    // special unit or the end is reached, so "a%b?c" becomes "a%25b%3Fc".
    const uchar* run = chars(path);
    for (const uchar* p = run;; p++) {
        if (*p != 0 && *p != u'%' && *p != u'?')
            continue;
        out.append(run, size_t(p - run));
        if (*p == 0)
            return;
        // setUrl takes the first "?" as the start of the query, so one inside the path must not
        // appear raw. "%" is escaped as well to keep the form reversible: a path holding "%3F" is
        // written "%253F" and read back as "%3F".
        out += *p == u'%' ? u"%25" : u"%3F";
        run = p + 1;
    }
}

// p must have two readable units. The lower-case form is tried only when low is a letter; without
// that condition '5' plus 32 would be 'U', and "%2U" would pass for "%25".
bool isHexPair(const uchar* p, char16_t high, char16_t low) {
    return p[0] == high && (p[1] == low || (low >= u'A' && p[1] == low + (u'a' - u'A')));
}

// Reads "%25" and "%3F" (or "%3f") back into path; every other character stays as it is.
void assignUnescapedPath(String& path, const uchar* units, int32 count) {
    // Without a "%" there is nothing to decode, and the units are assigned directly.
    if (std::char_traits<char16_t>::find(units, size_t(count), u'%') == nullptr) {
        assignUnits(path, units, count);
        return;
    }
    std::u16string out;
    out.reserve(size_t(count));
    for (int32 i = 0; i < count; i++) {
        // Both digits must lie inside count, so a cut-off "%2" at the end is copied as it stands.
        if (units[i] == u'%' && i + 2 < count) {
            if (isHexPair(units + i + 1, u'2', u'5')) {
                out += u'%';
                // Together with the loop's own step this passes all three units. The decoded "%"
                // is not looked at again, so "%253F" yields "%3F" and not "?".
                i += 2;
                continue;
            }
            if (isHexPair(units + i + 1, u'3', u'F')) {
                out += u'?';
                i += 2;
                continue;
            }
        }
        out += units[i];
    }
    assignUnits(path, out.data(), int32(out.size()));
}

// Only A to Z of text are folded; lowerLiteral must already be in lower case, or it can never
// match.
bool equalsIgnoringAsciiCase(const String& text, const char16_t* lowerLiteral) {
    const uchar* units = chars(text);
    int32 i = 0;
    for (; lowerLiteral[i] != 0; i++) {
        uchar c = units[i];
        if (c >= u'A' && c <= u'Z')
            c = uchar(c + (u'a' - u'A'));
        if (c != lowerLiteral[i])
            return false;
    }
    return units[i] == 0;
}

// A host that stands for the local machine in a "file" Url counts as empty.
const String& comparableHost(const String& host, bool isFile, int32 flags) {
    // The answer is a reference, either to this static or to host itself, so host has to outlive
    // its use.
    static const String empty;
    static const String& localhost = GetConstantString("localhost");
    if (isFile && host.compare(localhost, flags) == 0)
        return empty;
    return host;
}

// The path without one leading "/".
String withoutLeadingSlash(const String& path) {
    return startsWith(path, u"/") ? path.subString(1) : path;
}

}  // namespace

Url::Url() = default;

Url::Url(const String& url, int32 type) {
    setUrl(url, type);
}

// Stores the parts as given, without applyType: trailing slashes stay and kDetect is not resolved.
// Callers that need this use setPath afterwards, as PackageUrl does.
Url::Url(const String& protocol, const String& hostName, const String& path, int32 type)
    : type(type), protocol(protocol), hostName(hostName), path(path) {}

Url::Url(const Url& other) : Object(other), IUrl() {
    assign(other);
}

Url::Url(const IUrl& other) {
    assign(other);
}

Url& Url::operator=(const Url& other) {
    if (this != &other)
        assign(other);
    return *this;
}

const Url& Url::emptyUrl() {
    // Made once and never deleted, so the reference stays valid until the process ends.
    static const Url* empty = new Url;
    return *empty;
}

tresult Url::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUrl)
    return Object::queryInterface(iid, object);
}

// Makes one object and answers the same pointer both ways; out may be null.
IUrl* Url::clone(IUrl** out) const {
    Url* copy = new Url(*this);
    IUrl* result = copy;  // null when memory ran out
    if (out)
        *out = result;
    return result;
}

void Url::assign(const IUrl& other) {
    // Both sides are compared as IUrl pointers. Assigning to itself would otherwise end in copying
    // the parameter list onto itself.
    if (&other == static_cast<IUrl*>(this))
        return;
    type = other.getType();
    protocol = other.getProtocol();
    hostName = other.getHostName();
    path = other.getPath();
    // Parameter lists are made on demand: an absent one is empty.
    if (const Url* url = dynamic_cast<const Url*>(&other)) {
        // The file type as far as it is known: one not looked up yet is looked up on demand
        // from the same path, as the other's would be.
        fileType = url->fileType;
        // Reads the other's member directly, so copying does not create a list there. An own list
        // that exists is emptied rather than dropped, and one is created here only when there are
        // entries to copy.
        if (url->parameters && url->parameters->count() > 0)
            getParameterList().copyFrom(*url->parameters);
        else if (parameters)
            parameters->removeAll();
        return;
    }
    // Another implementation of IUrl can only be asked through the interface, so its file type is
    // fetched now and a list is created here even if theirs is empty.
    fileType = other.getFileType();
    getParameterList().copyFrom(other.getParameterList());
}

bool Url::isEqualUrl(const IUrl& other, bool withParameters) const {
    const int32 flags = isCaseSensitive() ? 0 : StringFlags::kIgnoreCase;
    if (type != other.getType())
        return false;
    if (protocol.compare(other.getProtocol()) != 0)
        return false;
    // The protocols are known to be equal here, so this one answer holds for both sides.
    const bool isFile = sameText(protocol, u"file");
    if (comparableHost(hostName, isFile, flags)
            .compare(comparableHost(other.getHostName(), isFile, flags), flags) != 0)
        return false;
    if (withoutLeadingSlash(path).compare(withoutLeadingSlash(other.getPath()), flags) != 0)
        return false;
    if (!withParameters)
        return true;
    const Url* otherUrl = dynamic_cast<const Url*>(&other);
    // An absent list counts as empty and is not created for the comparison. Once the counts match
    // and are above zero, theirs cannot be null in the loop below.
    const IStringDictionary* theirs = otherUrl ? otherUrl->parameters.get() : &other.getParameterList();
    const int32 count = parameters ? parameters->count() : 0;
    if (count != (theirs ? theirs->count() : 0))
        return false;
    // Entries are compared position by position, so "a=1&b=2" and "b=2&a=1" differ.
    for (int32 i = 0; i < count; i++)
        if (parameters->keyAt(i).compare(theirs->keyAt(i)) != 0 ||
            parameters->valueAt(i).compare(theirs->valueAt(i)) != 0)
            return false;
    return true;
}

// The type and the parameters do not count: a Url holding only parameters is empty.
bool Url::isEmpty() const {
    return protocol.isEmpty() && hostName.isEmpty() && path.isEmpty();
}

// An http or https path is kept as it appears in the text, so its percent sequences pass through
// setUrl and getUrl untouched. Both must ask this same question, or a path would change on a round
// trip.
bool Url::escapesPath() const {
    return !equalsIgnoringAsciiCase(protocol, u"http") && !equalsIgnoringAsciiCase(protocol, u"https");
}

// The separators are written even around empty parts: a Url without protocol, host and path gives
// ":///", which setUrl splits back into three empty parts.
void Url::getUrl(String& out, bool withParameters) const {
    std::u16string text;
    text.reserve(size_t(protocol.length() + hostName.length() + path.length()) + 8);
    text += chars(protocol);
    text += u"://";
    text += chars(hostName);
    text += u'/';
    if (escapesPath())
        appendEscapedPath(text, path);
    else
        text += chars(path);
    // text holds at least the "/" after the host, so back() is valid and a folder with an empty
    // path gets no second slash. The trailing "/" is what lets kDetect recognize a folder again.
    if (type == kFolder && text.back() != u'/')
        text += u'/';
    if (withParameters && parameters && parameters->count() > 0) {
        String query = UrlEncoder().encodeQuery(*parameters);
        // A list can still encode to nothing, for example one entry with empty key and value; then
        // no bare "?" is written.
        if (!query.isEmpty()) {
            text += u'?';
            text += chars(query);
        }
    }
    assignUnits(out, text.data(), int32(text.size()));
}

void Url::setUrl(const String& text, int32 newType) {
    // text may be one of this Url's own fields: its units stay with this value.
    const String source = text;
    const uchar* units = chars(source);
    int32 end = 0;
    int32 question = -1;
    for (; units[end] != 0; end++)
        if (units[end] == u'?' && question < 0)
            question = end;
    if (end == 0) {
        protocol.empty();
        hostName.empty();
        path.empty();
    } else {
        if (question >= 0) {
            // The query is taken off first and end moved in front of it, so a "/" or "://" inside
            // a parameter cannot take part in the split below.
            setParameters(source.subString(question + 1));
            end = question;
        }
        int32 start = 0;
        protocol.empty();
        // The first "://" ends the protocol. Without one the protocol stays empty and the text
        // starts with the host: "a/b" gives host "a" and path "b".
        for (int32 i = 0; i + 2 < end; i++)
            if (units[i] == u':' && units[i + 1] == u'/' && units[i + 2] == u'/') {
                setProtocolText(units, i);
                start = i + 3;
                break;
            }
        int32 slash = start;
        while (slash < end && units[slash] != u'/')
            slash++;
        assignUnits(hostName, units + start, slash - start);
        // escapesPath looks at protocol, which therefore has to be set before the path is read.
        if (slash >= end)
            path.empty();
        else if (escapesPath())
            assignUnescapedPath(path, units + slash + 1, end - slash - 1);
        else
            assignUnits(path, units + slash + 1, end - slash - 1);
    }
    // The cached type belonged to the former path. applyType comes last because it judges the new
    // path by its trailing slash.
    fileType.clear();
    applyType(newType);
}

void Url::setProtocolText(const uchar* units, int32 count) {
    // The protocols in everyday use share the interned constants.
    static const char* const known[] = {"file", "package", "resource", "object", "http", "https"};
    static const String* const constants[] = {&GetConstantString(known[0]), &GetConstantString(known[1]),
                                              &GetConstantString(known[2]), &GetConstantString(known[3]),
                                              &GetConstantString(known[4]), &GetConstantString(known[5])};
    // A name matches only if both run out together, so "https" is not taken for "http". Case
    // counts: "FILE" is stored as its own text. i is checked against count first, since the units
    // do not end there with a zero.
    for (int32 k = 0; k < 6; k++) {
        const char* name = known[k];
        int32 i = 0;
        while (i < count && name[i] != 0 && units[i] == uchar(name[i]))
            i++;
        if (i == count && name[i] == 0) {
            protocol = *constants[k];
            return;
        }
    }
    assignUnits(protocol, units, count);
}

void Url::applyType(int32 newType) {
    switch (newType) {
        case kDetect:
            // Detection has to come before the trimming below, which removes the slash it relies
            // on: "a/" becomes a folder with the path "a".
            if (path.isEmpty() || endsWith(path, u'/'))
                type = kFolder;
            else
                type = kFile;
            break;
        case kFile:
        case kFolder:
            type = newType;
            break;
        // The type stays, but the path is still trimmed; an unknown value leaves both alone.
        case kKeep:
            break;
        default:
            return;
    }
    // Only the root path "/" ends with "/".
    const uchar* units = chars(path);
    int32 n = 0;
    while (units[n] != 0)
        n++;
    if (n > 1 && units[n - 1] == u'/') {
        // Stops at one unit, so "a//" becomes "a" and "//" becomes "/".
        while (n > 1 && units[n - 1] == u'/')
            n--;
        path.truncate(n);
    }
}

void Url::setPath(const String& newPath, int32 newType) {
    const String source(newPath);  // newPath may be this location's own path
    // With an empty path descend adds no separator, so the new path is taken over with its own
    // leading slash, if any.
    path.empty();
    descend(source, newType);
}

void Url::getParentPath(String& out) const {
    int32 slash = findLast(path, u'/');
    if (slash < 0)
        out.empty();
    else
        out = path.subString(0, slash);
}

// The last segment is what follows the last "/". Without extension "a/b.tar.gz" gives "b.tar", and
// ".profile" gives an empty name because its only dot is at 0.
void Url::getName(String& out, bool withExtension) const {
    int32 slash = findLast(path, u'/');
    out = slash < 0 ? path : path.subString(slash + 1);
    if (!withExtension) {
        int32 dot = findLast(out, u'.');
        if (dot >= 0)
            out.truncate(dot);
        if (dot == 0)
            out.empty();
    }
}

// Cuts the last segment and lets descend add the separator, clear the file type and settle the
// type: "a/b" with "c" becomes "a/c".
void Url::setName(const String& name, int32 newType) {
    int32 slash = findLast(path, u'/');
    if (slash < 0)
        path.empty();
    else
        path.truncate(slash);
    descend(name, newType);
}

// The extension is answered in lower case and without its dot. Both "name" and "name." answer
// false with an empty out.
bool Url::getExtension(String& out) const {
    String name;
    getName(name, true);
    int32 dot = findLast(name, u'.');
    if (dot < 0) {
        out.empty();
        return false;
    }
    out = name.subString(dot + 1);
    if (!out.isEmpty() && out.makeUnique())
        out.getObject()->toLowercase();
    return !out.isEmpty();
}

void Url::setExtension(const String& extension, bool replace) {
    static const String& separator = GetConstantString(".");
    if (replace) {
        int32 dot = findLast(path, u'.');
        // A dot counts only in the last segment: in "a.b/c" the dot is at 1 and the slash at 3, so
        // "txt" gives "a.b/c.txt". An empty extension just removes the present one.
        if (dot >= 0 && dot > findLast(path, u'/')) {
            if (dot == 0)
                path.empty();
            else
                path.truncate(dot);
        }
        if (!extension.isEmpty())
            path.append(separator).append(extension);
    } else {
        const int32 n = path.length();
        const int32 m = extension.length();
        // For "photo.JPG" and "jpg" n is 9 and m is 3: unit 5 is the dot and the rest matches
        // without case, so nothing is added. n > m keeps the index from going below 0. The path is
        // unchanged here, so the cached file type may stay.
        if (n > m && path.at(n - m - 1) == u'.' &&
            (m == 0 || path.subString(n - m).compare(extension, StringFlags::kIgnoreCase) == 0))
            return;
        if (!extension.isEmpty())
            path.append(separator).append(extension);
    }
    fileType.clear();
}

// Fills the cache although const. A folder is never looked up. If neither the registry nor the
// extension yields anything, the cache stays empty and the next call searches again.
const FileType& Url::getFileType() const {
    if (type == kFolder || !fileType.extension.isEmpty() || !fileType.mimeType.isEmpty())
        return fileType;
    if (const FileType* known = GetFileTypeRegistry()->findFileType(*this))
        fileType = *known;
    else
        getExtension(fileType.extension);
    return fileType;
}

void Url::setFileType(const FileType& newFileType, bool replace) {
    // setExtension clears fileType, so the new one has to be stored after it.
    setExtension(newFileType.extension, replace);
    fileType = newFileType;
    type = kFile;
}

// Root forms are the empty path, "/", and a two- or three-unit path such as "c:" or "c:/"; what
// stands before the colon is not checked.
bool Url::isRootPath() const {
    const int32 n = path.length();
    if (n == 0)
        return true;
    if (n == 1)
        return path.at(0) == u'/';
    if (n == 2)
        return path.at(1) == u':';
    if (n == 3)
        return path.at(1) == u':' && path.at(2) == u'/';
    return false;
}

// "a/b" becomes "a", and both "a" and "/a" become empty. Only a root without a slash, empty or
// like "c:", answers false and leaves everything unchanged.
bool Url::ascend() {
    int32 slash = findLast(path, u'/');
    if (slash >= 0) {
        if (slash == 0)
            path.empty();
        else
            path.truncate(slash);
    } else if (isRootPath()) {
        return false;
    } else {
        path.empty();
    }
    type = kFolder;
    fileType.clear();
    return true;
}

// name may hold several segments and is not resolved: ".." is appended like any other. A separator
// is added only where neither side brings one, and "a" with "b/" and kDetect gives the folder
// "a/b".
bool Url::descend(const String& name, int32 newType) {
    static const String& slash = GetConstantString("/");
    if (!path.isEmpty() && !endsWith(path, u'/') && !startsWith(name, u"/"))
        path.append(slash);
    path.append(name);
    fileType.clear();
    applyType(newType);
    return true;
}

void Url::getParameters(String& out) const {
    out = parameters ? UrlEncoder().encodeQuery(*parameters) : String();
}

// Creates the list although const. Code that only reads, such as getParameters and isEqualUrl,
// tests the member first so as not to create one.
IStringDictionary& Url::getParameterList() const {
    if (!parameters) {
        parameters = adopt(CreateStringDictionary());
        if (!parameters)
            std::abort();  // out of memory: there is no list to answer
    }
    return *parameters;
}

// decodeQuery empties the list before filling it, so the query replaces the former parameters
// instead of adding to them.
void Url::setParameters(const String& query) {
    UrlEncoder().decodeQuery(getParameterList(), query);
}

bool Url::isCaseSensitive() const {
    // The file system is asked only for the exact protocol "file"; every other protocol counts as
    // case-sensitive.
    return !(sameText(protocol, u"file") && !GetFileSystem()->isCaseSensitive());
}

bool Url::equals(const Object& other) const {
    if (!other.canCast(&Url::metaClass))
        return this == &other;
    return isEqualUrl(static_cast<const Url&>(other), true);
}

bool Url::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    String text;
    getUrl(text, true);
    // The text alone cannot carry the type in every case: a file with an empty path is written
    // with a final "/", which detection would read as a folder.
    attributes->setInt("type", type);
    attributes->setString("url", text);
    return true;
}

bool Url::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    int32 storedType = kDetect;
    attributes->getInt("type", storedType);
    // Only file and folder are stored types; any other number is detected from the text, so
    // the loaded value never depends on what this Url held before.
    if (storedType != kFile && storedType != kFolder)
        storedType = kDetect;
    setUrl(attributes->getString("url"), storedType);
    return true;
}

PackageUrl::PackageUrl(const String& packageId, const String& path, int32 type)
    : Url(GetConstantString("package"), packageId, String(), kFile) {
    // The base constructor stores its arguments unchecked, so the path goes through setPath to be
    // trimmed and typed. With kKeep the type stays the kFile given above.
    setPath(path, type);
}

namespace {

String programModuleIdentifier() {
    String identifier;
    GetModuleIdentifier(identifier, nullptr);
    return identifier;
}

}  // namespace

ResourceUrl::ResourceUrl(const String& path)
    : Url(GetConstantString("resource"), programModuleIdentifier(), String(), kFile) {
    // The type is fixed to kFile, so a trailing slash in path is trimmed and does not make a
    // folder.
    setPath(path, kFile);
}

}  // namespace Quorix
