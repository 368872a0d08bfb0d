/*
 * Keeps lists of folder paths such as "a/b", together with named collections of these lists.
 * Removing or moving a folder also treats its sub-folders, found by the path plus a slash as
 * prefix. Each change takes the entries out as a vector, edits that and writes the whole list
 * back. Loading passes stored paths through the same clean-up, so the prefix comparisons see one
 * form of path.
 */
#include "quorix/presets/pluginfo/sortfolderlist.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"

namespace Quorix {

namespace {

const String& slash() {
    static const String text = String::fromASCII("/");
    return text;
}

bool beginsWith(const String& text, const String& prefix) {
    // The length is tested first, so a text shorter than the prefix never reaches subString().
    const int32 length = prefix.length();
    return text.length() >= length && text.subString(0, length).isIdentical(prefix);
}

}  // namespace

DEFINE_CLASS(SortFolderList, StringList)

SortFolderList::SortFolderList(const SortFolderList& other) : StringList(other), name(other.name) {}

// Drops slashes at the start and reduces each later run to one: "//a//b" becomes "a/b". A single
// slash at the end stays.
String SortFolderList::normalizePath(const String& path) {
    int32 start = 0;
    while (start < path.length() && path.at(start) == '/')
        ++start;
    String result;
    for (int32 i = start; i < path.length(); ++i) {
        const uchar c = path.at(i);
        if (c == '/' && i > start && path.at(i - 1) == '/')
            continue;
        result.append(&c, 1);
    }
    return result;
}

String SortFolderList::getParentPath(const String& path) {
    const int32 last = path.indexOf(slash(), 2);
    // A path without a slash is at the top level and has an empty parent, as has one whose slash
    // found here is its first character.
    if (last <= 0)
        return String();
    return normalizePath(path.subString(0, last));
}

// Paths compare code unit by code unit here (the list's own look-ups count texts that differ only
// in control characters as equal), so that a move carries every sub-folder along and ends.
std::vector<String> SortFolderList::getEntries() const {
    std::vector<String> entries;
    for (int32 i = 0; i < count(); ++i)
        entries.push_back(at(i));
    return entries;
}

void SortFolderList::setEntries(const std::vector<String>& entries) {
    // The list is emptied and refilled, so entries must be a copy, as getEntries() makes, and not
    // a view of the list itself.
    removeAll();
    for (const String& entry : entries)
        add(entry);
}

void SortFolderList::removeFolder(const String& path) {
    // The added slash keeps neighbours apart: removing "a/b" takes "a/b/c" along but leaves
    // "a/bc".
    String prefix = path;
    prefix.append(slash());
    std::vector<String> entries = getEntries();
    // Every equal entry: a stored list may hold one twice.
    std::erase_if(entries, [&](const String& entry) { return entry.isIdentical(path) || beginsWith(entry, prefix); });
    setEntries(entries);
}

// Renames the folder and carries its sub-folders along, merging with entries already at the
// target. With a, a/x and b, moving a to b leaves b and b/x.
SortFolderList::MoveResult SortFolderList::moveFolder(const String& oldPath, const String& newPath) {
    // The entries carried along would match the old prefix again without end.
    if (newPath.isIdentical(oldPath))
        return MoveResult::kOntoItself;
    String prefix = oldPath;
    prefix.append(slash());
    if (beginsWith(newPath, prefix))
        return MoveResult::kBelowItself;
    std::vector<String> entries = getEntries();
    auto addOnce = [&](const String& path) {
        for (const String& entry : entries)
            if (entry.isIdentical(path))
                return;
        entries.push_back(path);
    };
    std::erase_if(entries, [&](const String& entry) { return entry.isIdentical(oldPath); });
    // The target is listed even if the old path had no entry of its own and only its sub-folders
    // were there.
    addOnce(newPath);
    const int32 oldLength = oldPath.length();
    for (size_t i = 0; i < entries.size();) {
        if (!beginsWith(entries[i], prefix)) {
            ++i;
            continue;
        }
        String moved = newPath;
        // The rest starts at the slash after the old path, so "b" plus "/x" gives "b/x" without
        // adding a separator.
        moved.append(entries[i].subString(oldLength));
        // The index does not advance here, because erasing moves the next entry into this
        // position. The renamed entry goes to the end and is examined there too.
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        addOnce(moved);
    }
    setEntries(entries);
    return MoveResult::kMoved;
}

bool SortFolderList::loadNamed(const Storage& storage, const CString& key) {
    if (Attributes* attributes = storage.getAttributes())
        name = attributes->getString(key);
    StringList::load(storage);
    // Stored paths may come in another form, so they are normalized before moveFolder() or
    // removeFolder() compares them.
    std::vector<String> entries = getEntries();
    for (String& entry : entries)
        entry = normalizePath(entry);
    setEntries(entries);
    return true;
}

SortFolderListCollection::SortFolderListCollection(const SortFolderListCollection& other)
    : ObjectArray(), listClass(other.listClass) {
    // Each list is cloned, so that changes in the copy do not reach the lists of the original. The
    // base array starts out empty instead of being copied.
    for (const auto& list : other.lists)
        lists.push_back(adopt(static_cast<SortFolderList*>(list->clone())));
}

// The collection owns the list it returns. Null means that the name is missing and create is
// false, or that the configured class does not produce a suitable list.
SortFolderList* SortFolderListCollection::getList(const String& name, bool create) {
    for (const auto& list : lists)
        if (list->getName().isIdentical(name))
            return list.get();
    if (!create)
        return nullptr;
    AutoPtr<SortFolderList> made;
    if (!listClass) {
        made = adopt(new SortFolderList);
    } else {
        auto object = adopt(listClass->createObject());
        // The cast result takes its own reference, as object releases the created one at the end
        // of this block. If the cast fails, that release disposes of the unsuitable object.
        made = share(dynamic_cast<SortFolderList*>(object.get()));
        if (!made)
            return nullptr;  // the class makes no sort folder list
    }
    made->setName(name);
    lists.push_back(made);
    return made.get();
}

bool SortFolderListCollection::loadLists(Attributes& attributes) {
    Variant value;
    // Reading takes the values out of the attributes, so the queue is empty afterwards. Values
    // that are no objects, and objects of another class, are passed over; the lists found are
    // added to those already held.
    while (attributes.unqueueAttribute(CString(), value)) {
        if (!value.isObject())
            continue;
        // The queue hands over one reference.
        auto object = AutoPtr<IUnknown>::adopt(value.objectValue());
        // share() takes the collection's own reference before object gives up the one from the
        // queue.
        if (auto* list = nativeCast<SortFolderList>(object.get()))
            lists.push_back(share(list));
    }
    return true;
}

void SortFolderListCollection::removeAll() {
    lists.clear();
    ObjectArray::removeAll();
}

}  // namespace Quorix
