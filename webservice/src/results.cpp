// Result items and lists: their web form (the answers' JSON) and their archive form.
#include "tessaly/webservice/results.h"
#include "quorix/object/iterator.h"
#include "quorix/object/storage.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/system/system.h"

#include <cerrno>
#include <cstdlib>

namespace Tessaly {

// Holds the results of web requests and converts them from JSON and to and from an archive. For
// JSON, readFromJson parses the stream into a tree, readItems walks the queue found there, and the
// readItem of the concrete list builds one item per object. For the archive, a list queues its
// items on save, and the concrete list names the item class to loadItems on load. The two forms
// use partly different keys, so a new field has to be added to readItem as well as to the item's
// load and save. Lists own their items.
DEFINE_CLASS_RECORD(ResultItem, Object, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(ResultItem)
DEFINE_CLASS(ResultList, StorableObject)
DEFINE_CLASS_PERSISTENT(StorageItem, ResultItem, "WebAPI.StorageItem")
DEFINE_CLASS(StorageList, ResultList)
DEFINE_CLASS(Collaborator, ResultItem)
DEFINE_CLASS(CollaboratorList, ResultList)

namespace {

// An integer of a value: an integer as it is, a double cut (0 when it is not finite or lies
// outside the 64-bit range), a text parsed when asked (0 when it is none), anything else 0.
int64 resultInteger(Attributes& item, const char* key, bool parseText) {
    Variant value;
    if (!item.getAttribute(value, key))
        return 0;
    if (value.isInt())
        return value.asLargeInt();
    if (value.isFloat()) {
        const double number = value.asFloat();
        // 2^63 is exact as a double; anything at or beyond it (or NaN) has no int64.
        if (!(number > -9223372036854775808.0 && number < 9223372036854775808.0))
            return 0;
        // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2. The range test above
        // must come first, because converting a double outside the range is undefined.
        return int64(number);
    }
    if (parseText && value.getKind() == Variant::kString) {
        const std::string text = MutableCString(value.asString(), Encoding::kUTF8).text();
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old error would otherwise
        // spoil a good number.
        errno = 0;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        // The whole text has to be a number: "2048" gives 2048, while "12 MB" stops at the blank
        // and gives 0, as does a number too large for 64 bits.
        return (!text.empty() && end && *end == 0 && errno == 0) ? int64(number) : 0;
    }
    return 0;
}

// Tells a missing key from a stored 0, which resultInteger alone cannot do.
bool hasKey(Attributes& item, const char* key) {
    Variant value;
    return item.getAttribute(value, key);
}

// The time stamp of key as a date and time; the default when the key is missing.
DateTime timeStampOf(Attributes& item, const char* key) {
    DateTime time;
    if (hasKey(item, key))
        GetSystem()->convertToDateTime(time, resultInteger(item, key, false));
    return time;
}

// Unset means equal to a default DateTime down to the second, which is what timeStampOf returns
// for a missing key.
bool isSetTime(const DateTime& time) {
    const DateTime unset;
    return time.getDate() != unset.getDate() || time.hour != unset.hour || time.minute != unset.minute ||
           time.second != unset.second;
}

}  // namespace

// ResultItem

bool ResultItem::equals(const Object& other) const {
    const auto* item = dynamic_cast<const ResultItem*>(&other);
    // The id alone decides, so items of different result classes can be equal; an object that is
    // no ResultItem never is.
    return item && id.isIdentical(item->id);
}

bool ResultItem::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    id = a.getString("id");
    title = a.getString("title");
    return true;
}

bool ResultItem::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setString("id", id);
    a.setString("title", title);
    return true;
}

// ResultList

ResultList::ResultList() {
    // The list is responsible for its items, so a pointer handed to it must not be released by the
    // caller as well.
    items.setOwnsObjects(true);
}

ResultList::ResultList(const ResultList& other) : StorableObject() {
    items.setOwnsObjects(true);
    // Both lists own what they hold, so each item is cloned; sharing the pointers would leave two
    // owners for one object. Null entries are skipped.
    for (Object* item : other.items)
        if (item)
            items.add(item->clone());
}

tresult ResultList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IContainer)
    return StorableObject::queryInterface(iid, object);
}

IIterator* ResultList::createIterator() {
    // The adopted pointer holds the inner iterator until it is moved into the wrapper. Without an
    // inner iterator the method returns null.
    AutoPtr<Iterator> inner = adopt(items.newIterator());
    Iterator* iterator = inner ? new RetainingIterator(std::move(inner), this) : nullptr;
    return iterator ? iterator->asIterator() : nullptr;  // the new iterator's reference
}

const AllowedClasses& ResultList::getAllowedClasses() const {
    static const AllowedClasses* allowed = new AllowedClasses(&ResultItem::metaClass);  // kept until exit
    return *allowed;
}

// Reads nothing, because the class of the items is not known here; StorageList and
// CollaboratorList call loadItems with theirs.
bool ResultList::load(const Storage&) {
    return true;
}

bool ResultList::save(const Storage& storage) const {
    return storage.getAttributes()->queueObjects(CString(), items, Attributes::kShare);
}

void ResultList::loadItems(const Storage& storage, const MetaClass& type) {
    // Set before anything is added, since each object taken from the queue is handed straight to
    // the list.
    items.setOwnsObjects(true);
    Attributes& a = *storage.getAttributes();
    while (Object* item = a.unqueueObject(CString(), &type))
        items.add(item);
}

bool ResultList::readItems(const AttributeQueue& queue) {
    // Entries that are not attribute objects, such as plain numbers or texts, are skipped without
    // failing the whole answer. An empty queue also succeeds and leaves the list as it was.
    for (int32 i = 0; i < queue.count(); i++) {
        const Variant& value = queue.valueAt(i);
        if (!value.isObject())
            continue;
        if (auto* object = nativeCast<Attributes>(value.objectValue()))
            readItem(*object);
    }
    return true;
}

// Handles the fields common to all results; lists with richer items have their own version with
// their own keys.
bool ResultList::readItem(Attributes& item) {
    auto* result = new ResultItem;
    result->id = item.getString("id");
    result->title = item.getString("title");
    append(result);
    return true;
}

bool ResultList::readFromJson(IStream& stream) {
    auto tree = adopt(new Attributes);
    JsonArchive archive(&stream);
    // Parses into a temporary tree, so an answer that does not load leaves the list untouched.
    if (!archive.load(CString(), *tree, AllowedClasses()))
        return false;
    // The list of results is expected as a queue under the empty name; an answer of another shape
    // returns false.
    auto* queue = nativeCast<AttributeQueue>(tree->getObject(CString()));
    return queue && readItems(*queue);
}

// StorageItem

bool StorageItem::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    id = a.getString("id");
    // The title is stored under "name", here and in save; the base class uses "title", so its load
    // is not called.
    title = a.getString("name");
    type = a.getString("type");
    description = a.getString("description");
    // The dot is part of one flat key. The JSON form has a nested object instead, which readItem
    // takes apart.
    createdByUserName = a.getString("createdBy.userName");
    createdByDisplayName = a.getString("createdBy.displayName");
    permissions = a.getString("permissions");
    createdAt = timeStampOf(a, "createdAt");
    fileSize = resultInteger(a, "fileSize", false);
    imageURL = a.getString("imageURL");
    alternativeURL = a.getString("alternativeURL");
    return true;
}

bool StorageItem::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setString("id", id);
    a.setString("name", title);
    a.setString("type", type);
    a.setString("description", description);
    a.setString("createdBy.userName", createdByUserName);
    a.setString("createdBy.displayName", createdByDisplayName);
    a.setString("permissions", permissions);
    // An unset time, a size of 0 and empty addresses are left out; load gives the same defaults
    // back for missing keys.
    if (isSetTime(createdAt))
        a.setInt("createdAt", GetSystem()->convertFromDateTime(createdAt));
    if (fileSize != 0)
        a.setInt("fileSize", fileSize);
    if (!imageURL.isEmpty())
        a.setString("imageURL", imageURL);
    if (!alternativeURL.isEmpty())
        a.setString("alternativeURL", alternativeURL);
    return true;
}

bool StorageList::load(const Storage& storage) {
    loadItems(storage, StorageItem::metaClass);
    return true;
}

bool StorageList::readItem(Attributes& item) {
    auto* s = new StorageItem;
    s->id = item.getString("id");
    s->title = item.getString("name");
    // Some entries carry their name only as "filename"; it is used when "name" gives nothing.
    if (s->title.isEmpty())
        s->title = item.getString("filename");
    s->type = item.getString("type");
    s->description = item.getString("description");
    // Without a nested creator object both creator names keep their initial values.
    if (auto* by = nativeCast<Attributes>(item.getObject("createdBy"))) {
        s->createdByUserName = by->getString("username");
        s->createdByDisplayName = by->getString("display_name");
    }
    s->createdAt = timeStampOf(item, "createdAt");
    s->permissions = item.getString("permissions");
    // The size may come as a text here, so parsing is on: "2048" is read as 2048. The archive
    // needs no parsing, because save writes an integer.
    s->fileSize = resultInteger(item, "filesize", true);
    s->imageURL = item.getString("image");
    s->alternativeURL = item.getString("alternative");
    append(s);
    return true;
}

// Collaborator

bool Collaborator::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    id = a.getString("id");
    title = a.getString("name");
    // The keys must match those in save, including the underscore in "user_id".
    userId = a.getString("user_id");
    email = a.getString("email");
    role = a.getString("role");
    status = a.getString("status");
    return true;
}

bool Collaborator::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setString("id", id);
    a.setString("name", title);
    a.setString("user_id", userId);
    a.setString("email", email);
    a.setString("role", role);
    a.setString("status", status);
    return true;
}

bool CollaboratorList::load(const Storage& storage) {
    // The class given here decides which objects are taken from the queue; it must be the one this
    // list saves.
    loadItems(storage, Collaborator::metaClass);
    return true;
}

bool CollaboratorList::readItem(Attributes& item) {
    auto* c = new Collaborator;
    c->id = item.getString("id");
    c->title = item.getString("name");
    c->email = item.getString("email");
    c->role = item.getString("role");
    c->status = item.getString("status");
    // Hands the new object to the list, which owns it from here on.
    append(c);
    return true;
}

}  // namespace Tessaly
