// File name matching, file descriptors and owning lists of locations.
#include "quorix/storage/filesearch.h"

#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// Matches file names against search patterns, describes single files and walks owned lists of
// locations. A search pattern is prepared once, on construction: it is brought to composed Unicode
// form and, if it holds a star, compiled into a regular expression. Without an expression, each
// name goes through the same normalization and hyphen removal before the text comparison, so the
// two preparations have to stay in step. Descriptors derive title and type from the file name
// where nothing better is stored.
void normalizeC(String& text) {
    IString* object = text.getObject();
    // String objects can be shared, so the text gets its own before the change. The object is
    // fetched again because makeUnique may have replaced it.
    if (!object->isNormalized(NormalizationForm::kC) && text.makeUnique())
        text.getObject()->normalize(NormalizationForm::kC);
}

void removeHyphens(String& text) {
    static const String hyphen = String::fromASCII("-");
    // Looking for a hyphen first spares names without one the copy.
    if (text.indexOf(hyphen) >= 0 && text.makeUnique())
        text.getObject()->replaceAll(hyphen.getObject(), String().getObject(), 0);
}

// The star is absent since toRegularExpression handles it earlier. A question mark is escaped and
// so stands for itself, not for any character.
bool isEscapedInWildcards(uchar c) {
    switch (c) {
    case u'$':
    case u'(':
    case u')':
    case u'+':
    case u'.':
    case u'?':
    case u'[':
    case u'^':
    case u'|':
    case u'\\':
        return true;
    default:
        return false;
    }
}

}  // namespace

//------------------------------------------------------------------------------------------
// FileSearcher
//------------------------------------------------------------------------------------------

FileSearcher::FileSearcher(const IUrl& folder, const String& pattern, int32 options)
    : folder(folder), pattern(pattern), options(options) {
    // The parameter hides the member of the same name, so "this->" is what makes the change reach
    // the stored pattern.
    normalizeC(this->pattern);
    static const String star = String::fromASCII("*");
    if (this->pattern.indexOf(star) >= 0) {
        auto compiled = adopt(CreateRegularExpression());
        const int32 flags = (options & kCaseSensitive) ? 0 : RegularExpressionFlags::kIgnoreCase;
        // If the expression cannot be built, the pattern falls through to plain text search, with
        // its star as an ordinary character.
        if (compiled && compiled->construct(toRegularExpression(this->pattern), flags) == kResultOk) {
            expression = std::move(compiled);
            return;
        }
    }
    if (options & kIgnoreHyphens)
        removeHyphens(this->pattern);
}

String FileSearcher::toRegularExpression(const String& wildcard) {
    const uchar* units = wildcard.text();
    const int32 length = wildcard.length();
    std::u16string out;
    // Each unit yields at most two, so the buffer does not grow in the loop.
    out.reserve(size_t(length) * 2);
    for (int32 i = 0; i < length; i++) {
        const uchar c = units[i];
        // The star falls through to the common append below: "*.txt" becomes ".*\.txt".
        if (c == u'*')
            out += u'.';
        else if (isEscapedInWildcards(c))
            out += u'\\';
        out += c;
    }
    return String::fromUnits(reinterpret_cast<const uchar*>(out.data()), int32(out.size()));
}

bool FileSearcher::matches(const String& name) const {
    // With an expression, kWholeName and kIgnoreHyphens are not consulted.
    if (expression)
        return expression->matchesAtEnd(name);
    String text(name);
    normalizeC(text);
    if (options & kIgnoreHyphens)
        removeHyphens(text);
    const int32 flags = (options & kCaseSensitive) ? 0 : StringFlags::kIgnoreCase;
    if (options & kWholeName)
        return text.compare(pattern, flags) == 0;
    // Without kWholeName any part of the name will do: "port" finds "Report.txt".
    return text.indexOf(pattern, flags) >= 0;
}

//------------------------------------------------------------------------------------------
// FileDescriptor
//------------------------------------------------------------------------------------------

DEFINE_CLASS(FileDescriptor, Object)

FileDescriptor::FileDescriptor(const FileDescriptor& other)
    : Object(other),
      IFileDescriptor(),
      fileName(other.fileName),
      title(other.title),
      size(other.size),
      time(other.time),
      metaInfo(share(other.metaInfo.get())) {}

tresult FileDescriptor::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileDescriptor)
    return Object::queryInterface(iid, object);
}

bool FileDescriptor::getTitle(String& out) const {
    if (!title.isEmpty()) {
        out = title;
        return true;
    }
    static const String dot = String::fromASCII(".");
    const int32 index = fileName.indexOf(dot, StringFlags::kFromEnd);
    // An index of 0 keeps the whole name, so ".profile" is its own title, while "song.final.mid"
    // gives "song.final".
    out = index > 0 ? fileName.subString(0, index) : fileName;
    return !out.isEmpty();
}

bool FileDescriptor::getFileName(String& out) const {
    out = fileName;
    return true;
}

bool FileDescriptor::getFileType(FileType& out) const {
    static const String dot = String::fromASCII(".");
    const int32 index = fileName.indexOf(dot, StringFlags::kFromEnd);
    // A name without a dot has no type, and out stays untouched.
    if (index < 0)
        return false;
    // Only the last part counts: "archive.tar.gz" gives "gz". Unlike in getTitle, a leading dot
    // counts too, so ".profile" has the extension "profile".
    const String extension = fileName.subString(index + 1);
    if (const FileType* known = GetFileTypeRegistry()->findFileTypeByExtension(extension)) {
        out = *known;
    } else {
        // Clears what the caller's object held before, so that an unknown type carries nothing but
        // its extension.
        out.clear();
        out.extension = extension;
    }
    return true;
}

bool FileDescriptor::getFileSize(int64& out) const {
    // A negative size means unknown; 0 is a valid size.
    if (size < 0)
        return false;
    out = size;
    return true;
}

bool FileDescriptor::getFileTime(DateTime& out) const {
    // Written even when the answer is false. A time equal to midnight on the default date counts
    // as unset.
    out = time;
    const DateTime unset;
    return !(time.getDate() == unset.getDate() && time.hour == 0 && time.minute == 0 && time.second == 0);
}

bool FileDescriptor::getMetaInfo(Attributes& out) const {
    if (!metaInfo)
        return false;
    out.copyFrom(*metaInfo);
    return true;
}

//------------------------------------------------------------------------------------------
// UrlIterator
//------------------------------------------------------------------------------------------

void UrlIterator::add(const IUrl& url) {
    add(adopt(new Url(url)));
}

void UrlIterator::add(AutoPtr<Url> url) {
    // Null entries are dropped here, so a null from nextUrl means the end.
    if (url)
        urls.push_back(std::move(url));
}

Url* UrlIterator::nextUrl() {
    if (done())
        return nullptr;
    // The list keeps ownership; callers must not delete the result.
    return urls[size_t(position++)].get();
}

Object* UrlIterator::previous() {
    if (done())
        return nullptr;
    return urls[size_t(position--)].get();
}

}  // namespace Quorix
