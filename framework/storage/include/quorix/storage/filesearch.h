// File names by pattern, file descriptions without the disk, and lists of locations.
//
//  - FileSearcher tests file names against a plain pattern or a wildcard pattern ("*"
//    stands for any sequence) compiled to a regular expression.
//  - FileDescriptor describes a file by name, title, size, time and meta information.
//  - UrlIterator walks a list of locations that it owns.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/attributes.h"
#include "quorix/object/iterator.h"
#include "quorix/object/url.h"
#include "quorix/regexp.h"
#include "quorix/system/datetime.h"

#include <vector>

namespace Quorix {

//------------------------------------------------------------------------------------------
// FileSearcher
//------------------------------------------------------------------------------------------

// A matcher for file names. The pattern is kept in Unicode form C.
//
// A pattern with "*" is a wildcard pattern: every "*" stands for any sequence and every
// other character stands for itself, except "{", "}" and "]", which keep their meaning in
// the regular expression. A name matches when a match ends at the end of the name; it may
// begin anywhere, so "*.txt" tests the whole name while "abc*" accepts every name that
// holds "abc". The name itself is not normalised. A wildcard pattern that does not compile
// is used as a plain pattern.
//
// A plain pattern is compared with the name in form C: with kWholeName the name must equal
// it, else it must occur in the name; with kIgnoreHyphens every "-" is left out of both.
class FileSearcher {
public:
    enum Options : int32 {
        kCaseSensitive = 1,  // compare with case; without it case is ignored
        kWholeName = 2,      // a plain pattern must equal the whole name
        kIgnoreHyphens = 4   // "-" is left out of name and plain pattern
    };

    FileSearcher(const IUrl& folder, const String& pattern, int32 options);

    bool matches(const String& name) const;

    bool isWildcard() const { return expression != nullptr; }
    const Url& getFolder() const { return folder; }
    const String& getPattern() const { return pattern; }
    int32 getOptions() const { return options; }

    // The regular expression of a wildcard pattern: ".*" for every "*", a backslash before
    // each of $ ( ) + . ? [ ^ | and "\", every other character as it is.
    static String toRegularExpression(const String& wildcard);

private:
    Url folder;
    String pattern;   // form C; without "-" when kIgnoreHyphens is set
    int32 options;
    AutoPtr<IRegularExpression> expression;  // only for a wildcard pattern that compiled
};

//------------------------------------------------------------------------------------------
// FileDescriptor
//------------------------------------------------------------------------------------------

// A file as a browser or a transfer describes it, without touching the disk.
struct IFileDescriptor : IUnknown {
    QUORIX_DECLARE_IID(0xE2D71541, 0xF9D9, 0x40A5, 0x88, 0xD7, 0x19, 0x17, 0xDC, 0xA4, 0x02, 0xF0)

    // The title when set; else the file name without its extension ("archive.tar" of
    // "archive.tar.gz", ".profile" of ".profile"). Whether out is not empty.
    virtual bool getTitle(String& out) const = 0;
    virtual bool getFileName(String& out) const = 0;  // always true
    // The registered type of the extension (the text after the last "."), else a type with
    // only that extension; false, with out unchanged, without an extension.
    virtual bool getFileType(FileType& out) const = 0;
    virtual bool getFileSize(int64& out) const = 0;     // false while the size is not set
    virtual bool getFileTime(DateTime& out) const = 0;  // false while the time is not set
    // A copy of the meta information; false when there is none.
    virtual bool getMetaInfo(Attributes& out) const = 0;

protected:
    ~IFileDescriptor() = default;
};

class FileDescriptor : public Object, public IFileDescriptor {
public:
    DECLARE_CLASS(FileDescriptor, Object)

    explicit FileDescriptor(const String& fileName = String()) : fileName(fileName) {}
    // Copies every field and shares the meta information.
    FileDescriptor(const FileDescriptor& other);
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    void setFileName(const String& name) { fileName = name; }
    void setTitle(const String& text) { title = text; }
    void setFileSize(int64 bytes) { size = bytes; }
    void setFileTime(const DateTime& value) { time = value; }
    void setMetaInfo(Attributes* attributes) { metaInfo = share(attributes); }

    // IFileDescriptor
    bool getTitle(String& out) const override;
    bool getFileName(String& out) const override;
    bool getFileType(FileType& out) const override;
    bool getFileSize(int64& out) const override;
    bool getFileTime(DateTime& out) const override;
    bool getMetaInfo(Attributes& out) const override;

    // IUnknown: IFileDescriptor, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

private:
    String fileName;
    String title;
    int64 size = -1;
    DateTime time;  // the default (1900-01-01) means not set
    AutoPtr<Attributes> metaInfo;
};

//------------------------------------------------------------------------------------------
// UrlIterator
//------------------------------------------------------------------------------------------

// Walks a list of locations that it owns; next answers each Url (no reference for the
// caller) and null after the last.
class UrlIterator : public Iterator {
public:
    UrlIterator() = default;
    UrlIterator(const UrlIterator&) = delete;
    UrlIterator& operator=(const UrlIterator&) = delete;

    // Appends a copy of url.
    void add(const IUrl& url);
    // Appends url itself (null is left out).
    void add(AutoPtr<Url> url);
    int32 count() const { return int32(urls.size()); }
    Url* nextUrl();

    void first() override { position = 0; }
    void last() override { position = count() - 1; }
    Object* next() override { return nextUrl(); }
    Object* previous() override;
    bool done() override { return position < 0 || position >= count(); }

private:
    std::vector<AutoPtr<Url>> urls;
    int32 position = 0;
};

}  // namespace Quorix
