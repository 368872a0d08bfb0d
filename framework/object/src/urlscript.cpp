// The script face of Url, the titled Url and the file type filter.
#include "quorix/object/url.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"

namespace Quorix {

namespace {

// Argument 0 in its text form (numbers as digits).
String nameArgument(const IMessage& message) {
    String text;
    message.getArg(0).toString(text);
    return text;
}

// The entry with the null name ends the table, so new rows go before it. The table only describes
// the names: getProperty compares the strings itself, and a new property needs a branch there too.
const PropertyDefinition kUrlProperties[] = {
    {"name", 0, nullptr, nullptr},     {"url", 0, nullptr, nullptr},      {"extension", 0, nullptr, nullptr},
    {"protocol", 0, nullptr, nullptr}, {"hostname", 0, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr},
};

const MethodDefinition kUrlMethods[] = {
    {"ascend", nullptr, nullptr},
    {"descend", "name, folder=false", nullptr},
    {"makeUnique", "forceSuffix=false", nullptr},
    {"toDisplayString", "", "string"},
    {"fromDisplayString", "string, folder=false", nullptr},
    {"contains", "childUrl: Url", nullptr},
    {"getName", "withExtension: bool=true", "string"},
    {nullptr, nullptr, nullptr},
};

// The bool exists only so that the lambda runs during static initialisation and hangs both tables
// on the metaclass.
const bool urlTablesSet = [] {
    Url::metaClass.properties = kUrlProperties;
    Url::metaClass.methods = kUrlMethods;
    return true;
}();

// Callers pass a String local to them that ends when they return, so value must not go on
// depending on it.
void setSharedString(Variant& value, const String& text) {
    value = text;
    value.share();
}

// kFolder when the second argument is there and true as a bool, else kFile.
int32 folderArgument(const IMessage& message) {
    // The count is tested first, so argument 1 is read only when it exists: descend("a") gives
    // kFile, descend("a", true) gives kFolder.
    return message.getArgCount() >= 2 && message.getArg(1).asBool() ? IUrl::kFolder : IUrl::kFile;
}

}  // namespace

// An unknown name returns false before value is touched.
bool Url::getProperty(Variant& value, const CString& name) {
    String text;
    if (name == CString("name"))
        getName(text, true);
    else if (name == CString("url"))
        getUrl(text, false);
    else if (name == CString("extension"))
        getExtension(text);
    else if (name == CString("protocol"))
        text = protocol;
    else if (name == CString("hostname"))
        text = hostName;
    else
        return false;
    setSharedString(value, text);
    return true;
}

// The return value tells whether the method name is known, not whether the operation worked.
// ascend, descend and contains report their outcome as 1 or 0 in result; makeUnique and
// fromDisplayString leave result as it was.
bool Url::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (method == CString("ascend")) {
        result = int32(ascend() ? 1 : 0);
    } else if (method == CString("descend")) {
        result = int32(descend(nameArgument(message), folderArgument(message)) ? 1 : 0);
    } else if (method == CString("makeUnique")) {
        makeUnique(message.getArgCount() > 0 && message.getArg(0).asBool());
    } else if (method == CString("toDisplayString")) {
        String text;
        toDisplayString(text, 0);
        setSharedString(result, text);
    } else if (method == CString("fromDisplayString")) {
        fromDisplayString(nameArgument(message), folderArgument(message));
    } else if (method == CString("contains")) {
        const Variant& argument = message.getArg(0);
        // When the argument yields no IUrl, result keeps its earlier content and the call still
        // returns true.
        if (auto child = queryInterfacePtr<IUrl>(argument.isObject() ? argument.objectValue() : nullptr))
            result = int32(contains(*child) ? 1 : 0);
    } else if (method == CString("getName")) {
        String text;
        // The double negation makes true the default: no argument gives true, an argument of false
        // gives false, and one of true gives true.
        getName(text, !(message.getArgCount() > 0 && !message.getArg(0).asBool()));
        setSharedString(result, text);
    } else {
        return false;
    }
    return true;
}

DEFINE_CLASS(UrlWithTitle, Url)

UrlWithTitle::UrlWithTitle(const IUrl& url, const String& title) : title(title) {
    assign(url);
}

bool UrlWithTitle::toString(String& text, int32) const {
    if (!title.isEmpty())
        text = title;
    else
        toDisplayString(text, 1);
    return true;
}

// Orders by the text each object shows, so an untitled Url sorts by its display string. The result
// is reduced to its sign, e.g. -7 becomes -1.
int32 UrlWithTitle::compare(const Object& other) const {
    String mine, theirs;
    toString(mine, 0);
    other.toString(theirs, 0);
    const int32 order = mine.compare(theirs);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool UrlWithTitle::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // The title goes in before the Url part, so it is already set if Url::save then fails.
    attributes->setString("title", title);
    return Url::save(storage);
}

bool UrlWithTitle::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // The result is not checked, so a missing title alone does not fail the load; Url::load
    // decides.
    attributes->getString("title", title);
    return Url::load(storage);
}

tresult FileTypeFilter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUrlFilter)
    QUORIX_QUERY_INTERFACE(iid, object, IFileTypeFilter)
    return Unknown::queryInterface(iid, object);
}

bool FileTypeFilter::accept(const IUrl& url) {
    // Folders are decided by acceptFolders alone and never reach the type list. With an empty list
    // every other url is refused.
    if (url.getType() == IUrl::kFolder)
        return acceptFolders;
    return containsFileType(url.getFileType());
}

void FileTypeFilter::addFileType(const FileType& fileType) {
    // Duplicates are not filtered out; they add to the count but do not change what accept
    // answers.
    fileTypes.add(fileType);
}

const FileType& FileTypeFilter::getFileTypeAt(int32 index) {
    // Static, because the function returns a reference that must outlive the call. With two types,
    // index -1 or 2 yields this object.
    static const FileType empty;
    return index >= 0 && index < fileTypes.count() ? fileTypes[index] : empty;
}

bool FileTypeFilter::containsFileType(const FileType& fileType) {
    for (const FileType& element : fileTypes)
        if (element.isSameFormat(fileType))
            return true;
    return false;
}

}  // namespace Quorix
