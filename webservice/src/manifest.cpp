// The installation manifest's classes and their archive forms.
#include "tessaly/webservice/manifest.h"
#include "quorix/crypto/material.h"
#include "quorix/object/boxed.h"
#include "quorix/object/formatter.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Tessaly::Install {

// Turns installation manifests and installation histories into archive attributes and back. Each
// load or save works on the attributes of the storage it is given, and a derived item also runs
// its base's version, so an item's id, title and icon share one place with its own values. Nested
// items travel in a queue under the empty name. A reader takes them out one by one and, where it
// keeps several lists, sorts them by class, so class and not position decides where an item lands.
// Versions pass through shared helpers that keep short numbers and open upper limits intact across
// a round trip.
DEFINE_CLASS_PERSISTENT(Item, Object, "InstallItem")
DEFINE_CLASS(ContainerItem, Item)
DEFINE_CLASS_PERSISTENT(Medium, Item, "InstallMedium")
DEFINE_CLASS_PERSISTENT(Package, ContainerItem, "InstallPackage")
DEFINE_CLASS_PERSISTENT(DependentItem, Item, "InstallDependent")
DEFINE_CLASS(RequiredApp, Item)
DEFINE_CLASS(ExcludedApp, RequiredApp)
DEFINE_CLASS(RequiredFramework, RequiredApp)
DEFINE_CLASS_PERSISTENT(File, Item, "InstallFile")
DEFINE_CLASS_PERSISTENT(Executable, File, "InstallExecute")
DEFINE_CLASS_PERSISTENT(Action, ContainerItem, "InstallAction")
DEFINE_CLASS_PERSISTENT(IncludeItem, Item, "InstallInclude")
DEFINE_CLASS_PERSISTENT(Manifest, StorableObject, "InstallManifest")
DEFINE_CLASS_PERSISTENT(HistoryEntry, Item, "InstallEntry")
DEFINE_CLASS_PERSISTENT(History, StorableObject, "InstallHistory")

namespace {

// Leaves an empty text out of the archive altogether, so optional attributes appear only when they
// carry something.
void setWhenSet(Attributes& a, const char* name, const String& value) {
    if (!value.isEmpty())
        a.setString(name, value);
}

// Flags are stored as integers; every value but 0 counts as true.
bool flagOf(Attributes& a, const char* name) {
    return a.getInt(name) != 0;
}

// Takes every queued item in order.
template <class Take>
void unqueueItems(Attributes& a, Take take) {
    // The cast relies on the class passed to unqueueObject. The adopted pointer holds the
    // reference during the call, so an item that take does not keep is released at the end of the
    // round. The loop stops at the first null.
    while (auto item = adopt(static_cast<Item*>(a.unqueueObject(CString(), &Item::metaClass))))
        take(item);
}

// Writes under the same empty name that unqueueItems reads. Several lists may be queued one after
// another into the same attributes, because their readers tell the items apart by class.
void queueItems(Attributes& a, const ItemList& items) {
    for (const AutoPtr<Item>& item : items)
        a.queueObject(CString(), item.get(), Attributes::kShare);
}

bool isAtLeast(const VersionNumber& v, const VersionNumber& limit) {
    const int32 a[] = {v.major, v.minor, v.revision, v.build};
    const int32 b[] = {limit.major, limit.minor, limit.revision, limit.build};
    for (int i = 0; i < 4; i++)
        if (a[i] != b[i])
            return a[i] > b[i];
    return true;
}

// Unset means equal to a default-constructed version, which is also what the loaders reset to
// before they scan.
bool isSet(const VersionNumber& v) {
    return !(v == VersionNumber());
}

// The text of a version attribute. The archive reads "1.2" as a number, whose exact decimal
// text ("1.20000004...") would give a minor part far out of range: such a number is printed
// with the digits it was read from.
String versionText(Attributes& a, const char* name) {
    Variant value;
    if (a.getAttribute(value, name) && value.isFloat()) {
        // The zero fill ends the text: to_chars writes no terminator, and it is given one byte
        // less than the array holds.
        char text[40] = {};
        // Read as a 32-bit float: seven digits; to_chars ignores the process locale.
        std::to_chars(text, text + sizeof text - 1, value.asFloat(), std::chars_format::general, 7);
        return String::fromASCII(text);
    }
    return a.getString(name);
}

// Strips blanks and line ends on both sides; a text made only of them becomes empty, which
// RequiredApp::load takes as no upper limit.
std::string trimmed(const String& text) {
    std::string value = MutableCString(text, Encoding::kUTF8).text();
    const size_t begin = value.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    // For "  2.0 " the first kept character is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
    // are taken.
    return value.substr(begin, value.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace

// Identity is the id alone: title, icon and the concrete class of the other item play no part.
bool Item::equals(const Object& other) const {
    const auto* item = dynamic_cast<const Item*>(&other);
    return item ? id.isIdentical(item->id) : this == &other;
}

// Always reports success, which is why the derived loads can ignore the result.
bool Item::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    id = a.getString("id");
    title = a.getString("title");
    icon = a.getString("icon");
    return true;
}

bool Item::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    setWhenSet(a, "id", id);
    setWhenSet(a, "title", title);
    setWhenSet(a, "icon", icon);
    return true;
}

bool ContainerItem::load(const Storage& storage) {
    Item::load(storage);
    // Cleared first, so loading into a used object replaces the children and does not add to them.
    children.clear();
    unqueueItems(*storage.getAttributes(), [&](AutoPtr<Item>& item) { children.push_back(item); });
    return true;
}

bool ContainerItem::save(const Storage& storage) const {
    Item::save(storage);
    queueItems(*storage.getAttributes(), children);
    return true;
}

bool Medium::load(const Storage& storage) {
    Item::load(storage);
    detect = flagOf(*storage.getAttributes(), "detect");
    return true;
}

bool Medium::save(const Storage& storage) const {
    Item::save(storage);
    storage.getAttributes()->setInt("detect", detect ? 1 : 0);
    return true;
}

bool RequiredApp::load(const Storage& storage) {
    Item::load(storage);
    Attributes& a = *storage.getAttributes();
    // Reset before the scan, so that whatever the scan leaves untouched is the default and not a
    // value from an earlier load.
    minVersion = VersionNumber();
    minVersion.scan(versionText(a, "minVersion"));
    const std::string max = trimmed(versionText(a, "maxVersion"));
    maxVersion = VersionNumber();
    // A missing, blank or "*" limit means no upper limit. It is held as highest(), so comparisons
    // need no special case.
    if (max.empty() || max == "*")
        maxVersion = highest();
    else
        maxVersion.scan(String::fromUTF8(max.c_str()));
    return true;
}

bool RequiredApp::save(const Storage& storage) const {
    Item::save(storage);
    Attributes& a = *storage.getAttributes();
    if (isSet(minVersion)) {
        a.setString("minVersion", minVersion.print(VersionNumber::kFull));
        // The counterpart of load: a limit at or above highest() goes out as "*" and is read back
        // as highest().
        a.setString("maxVersion", isAtLeast(maxVersion, highest()) ? String::fromASCII("*") : maxVersion.print(VersionNumber::kFull));
    }
    return true;
}

bool File::load(const Storage& storage) {
    Item::load(storage);
    Attributes& a = *storage.getAttributes();
    parent = a.getString("parent");
    file = a.getString("file");
    medium = a.getString("medium");
    license = a.getString("license");
    source = a.getString("source");
    target = a.getString("target");
    unpack = a.getString("unpack");
    size = 0;
    Variant sizeValue;
    if (a.getAttribute(sizeValue, "size")) {
        // The size may arrive as a plain number or as a text with a unit. A text that does not
        // scan to a number leaves the size at 0.
        if (sizeValue.isInt() || sizeValue.isFloat()) {
            size = sizeValue.asFloat();
        } else {
            Variant scanned;
            if (scanByteSize(scanned, sizeValue.asString()) && (scanned.isInt() || scanned.isFloat()))
                size = scanned.asFloat();
        }
    }
    // An infinite or NaN size becomes 0, that is, no known size, before other methods round and
    // print it.
    if (!std::isfinite(size))
        size = 0;
    restart = flagOf(a, "restart");
    String language;
    GetLocaleManager()->getLanguage(language);
    // A key with the language appended wins over the plain one, even when it says no. With the
    // language text "de", "recommended-de" = 0 and "recommended" = 1 give false; without the first
    // key the result is true.
    for (auto [name, flag] : {std::pair<const char*, bool*>{"recommended", &recommended}, {"minimum", &minimum}}) {
        const std::string localName = std::string(name) + "-" + MutableCString(language, Encoding::kUTF8).text();
        Variant value;
        *flag = a.getAttribute(value, localName.c_str()) ? flagOf(a, localName.c_str()) : flagOf(a, name);
    }
    sharedLocation = flagOf(a, "sharedLocation");
    finishAction = a.getString("finishAction");
    description = a.getString("description");
    requirements.clear();
    dependents.clear();
    // Both lists share one queue. canCast also accepts derived classes, so ExcludedApp and
    // RequiredFramework items join the requirements. An item of neither kind is dropped.
    unqueueItems(a, [&](AutoPtr<Item>& item) {
        if (item->canCast(&RequiredApp::metaClass))
            requirements.push_back(item);
        else if (item->canCast(&DependentItem::metaClass))
            dependents.push_back(item);
    });
    return true;
}

bool File::save(const Storage& storage) const {
    Item::save(storage);
    Attributes& a = *storage.getAttributes();
    setWhenSet(a, "parent", parent);
    setWhenSet(a, "file", file);
    setWhenSet(a, "medium", medium);
    setWhenSet(a, "license", license);
    setWhenSet(a, "source", source);
    setWhenSet(a, "target", target);
    setWhenSet(a, "unpack", unpack);
    // The byte count: a locale's text ("2,5 MB") would not read back. It is rounded before it
    // is tested, so that a size below one byte is not written as "0", read back as none.
    if (const double bytes = std::round(size); bytes != 0) {
        // Large enough for any finite double: the largest has 309 digits before the point when
        // printed with "%.0f".
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", bytes);
        a.setString("size", String::fromASCII(text));
    }
    if (restart)
        a.setInt("restart", 1);
    if (recommended)
        a.setInt("recommended", 1);
    if (minimum)
        a.setInt("minimum", 1);
    setWhenSet(a, "finishAction", finishAction);
    setWhenSet(a, "description", description);
    if (sharedLocation)
        a.setInt("sharedLocation", 1);
    queueItems(a, requirements);
    queueItems(a, dependents);
    return true;
}

tresult File::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileDescriptor)
    return Item::queryInterface(iid, object);
}

// The title is assigned either way; false tells the caller that it is empty.
bool File::getTitle(String& out) const {
    out = title;
    return !out.isEmpty();
}

bool File::getFileName(String& out) const {
    out = file;
    return true;
}

bool File::getFileType(FileType& out) const {
    if (file.isEmpty())
        return false;
    // A location made of the file name alone is enough to look up the type. The result is a
    // reference, so it is copied to out while the location still exists; out stays unchanged on
    // failure.
    const Url location(String(), String(), file, Url::kFile);
    const FileType& type = location.getFileType();
    if (type.extension.isEmpty())
        return false;
    out = type;
    return true;
}

bool File::getFileSize(int64& out) const {
    const double bytes = std::round(size);
    // Written as a negated test so that NaN fails it too, along with zero and negative sizes. A
    // size of 0.4 rounds to 0 and counts as unknown; 1536.5 gives 1537.
    if (!(bytes > 0)) {
        out = 0;
        return false;
    }
    // 2^63 is exact as a double; anything at or beyond it is the largest size there is.
    out = bytes < 9223372036854775808.0 ? int64(bytes) : INT64_MAX;
    return true;
}

bool Action::load(const Storage& storage) {
    ContainerItem::load(storage);
    // The type is held as an ASCII CString, unlike the other texts here, and save must use the
    // same encoding.
    type = storage.getAttributes()->getCString("type", Encoding::kASCII);
    return true;
}

bool Action::save(const Storage& storage) const {
    ContainerItem::save(storage);
    storage.getAttributes()->setCString("type", type, Encoding::kASCII);
    return true;
}

bool IncludeItem::load(const Storage& storage) {
    Item::load(storage);
    url = storage.getAttributes()->getString("url");
    return true;
}

bool IncludeItem::save(const Storage& storage) const {
    Item::save(storage);
    storage.getAttributes()->setString("url", url);
    return true;
}

const AllowedClasses& Manifest::getAllowedClasses() const {
    // One set, built on the first call, serves all manifests. It names Item, the same root class
    // that unqueueItems asks for.
    static const AllowedClasses* allowed = new AllowedClasses(&Item::metaClass);  // kept until exit
    return *allowed;
}

bool Manifest::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    version = VersionNumber();
    version.scan(versionText(a, "version"));
    for (ItemList* list : {&media, &packages, &files, &actions, &includes})
        list->clear();
    // Executable derives from File and so lands in files. The tested classes do not derive from
    // one another, so the order of the tests does not matter. Items of other classes, such as a
    // RequiredApp at the top level, are dropped.
    unqueueItems(a, [&](AutoPtr<Item>& item) {
        if (item->canCast(&File::metaClass))
            files.push_back(item);
        else if (item->canCast(&Medium::metaClass))
            media.push_back(item);
        else if (item->canCast(&Package::metaClass))
            packages.push_back(item);
        else if (item->canCast(&Action::metaClass))
            actions.push_back(item);
        else if (item->canCast(&IncludeItem::metaClass))
            includes.push_back(item);
    });
    return true;
}

bool Manifest::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    if (isSet(version))
        a.setString("version", version.print(VersionNumber::kFull));
    // The order of the lists only shapes the archive, since load sorts by class; the order within
    // each list is what survives.
    for (const ItemList* list : {&includes, &packages, &media, &files, &actions})
        queueItems(a, *list);
    return true;
}

bool Manifest::fromBase64(const String& text) {
    Material bytes;
    bytes.fromBase64String(text);
    // Reading has to begin at the first decoded byte, so the stream is rewound before the archive
    // is loaded from it.
    bytes.getStream().seek(0, IStream::kSeekSet);
    return StorableObject::load(bytes.getStream());
}

bool HistoryEntry::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    Boxed::DateTime boxedDate;
    date = a.loadObject("date", boxedDate) ? boxedDate.getValue() : DateTime();
    // Reset first, so an entry without a stored path ends up with an empty location and not the
    // previous one.
    path = Url();
    // A stored type other than file or folder is taken from the text (a trailing "/" makes a
    // folder): the location keeps the type it reads back with.
    if (Attributes* stored = a.getAttributes("path")) {
        const int64 type = stored->getInt("type");
        if (type != Url::kFile && type != Url::kFolder)
            stored->setInt("type", Url::kDetect);
    }
    // Must come after the change to the stored type, since it reads those same attributes.
    a.loadObject("path", path);
    return Item::load(storage);
}

bool HistoryEntry::save(const Storage& storage) const {
    Item::save(storage);
    Attributes& a = *storage.getAttributes();
    a.saveObject("date", Boxed::DateTime(date), false);
    a.saveObject("path", path, false);
    return true;
}

const AllowedClasses& History::getAllowedClasses() const {
    static const AllowedClasses* allowed = new AllowedClasses(&HistoryEntry::metaClass);  // kept until exit
    return *allowed;
}

bool History::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    version = VersionNumber();
    version.scan(versionText(a, "version"));
    entries.clear();
    // Entries have one class, so no sorting is needed; adopt passes each one's reference on to the
    // list.
    while (auto entry = adopt(static_cast<HistoryEntry*>(a.unqueueObject(CString(), &HistoryEntry::metaClass))))
        entries.push_back(entry);
    return true;
}

bool History::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    if (isSet(version))
        a.setString("version", version.print(VersionNumber::kFull));
    for (const AutoPtr<HistoryEntry>& entry : entries)
        a.queueObject(CString(), entry.get(), Attributes::kShare);
    return true;
}

}  // namespace Tessaly::Install
