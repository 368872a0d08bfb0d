/*
 * Holds the bar as a tree of items, root over groups over buttons, and reads and writes it as XML.
 * An item is a list of named attributes; the model gives each one it makes an id, links it to its
 * parent and signals "changed" with the item concerned, or without one when the whole tree was
 * replaced. Children are owned by their parent through references, while the parent pointer is
 * plain and must be cleared when an item is taken out. Loading builds a separate tree and swaps it
 * in at the end, so a failed load leaves the model as it was.
 */
#include "tessaly/commandbar/commandbarmodel.h"

#include <cstdio>

#include "quorix/object/message.h"
#include "quorix/storage/xmltree.h"

namespace Tessaly {

namespace {

constexpr char kModelChanged[] = "changed";
constexpr char kRootElement[] = "CommandBarModel";
constexpr char kCategoryAttribute[] = "command.category";
constexpr char kNameAttribute[] = "command.name";

String asciiString(const char* text) {
    return String::fromASCII(text);
}

// A stored text, cut to the model's limit.
String boundedText(const String& text) {
    // The limit is inclusive: a text of exactly kMaxText characters passes uncut.
    if (text.length() <= CommandBarModel::kMaxText)
        return text;
    String cut = text;
    cut.truncate(CommandBarModel::kMaxText);
    return cut;
}

// A decimal integer attribute; false for an empty or malformed text.
bool parseInteger(int64& out, const String& text) {
    MutableCString ascii(text, Encoding::kASCII);
    const char* p = ascii.text();
    if (!*p)
        return false;
    bool negative = false;
    // The sign is compared before the pointer moves on; a '+' is skipped and leaves the number
    // positive.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // A sign without digits is no number.
    if (!*p)
        return false;
    int64 value = 0;
    for (; *p; p++) {
        // Refuses before the multiplication could overflow. The bound is 922337203685477579, so
        // the largest accepted result is 9223372036854775799; INT64_MAX itself has the prefix
        // 922337203685477580 and is refused, and storedValue then keeps it as text.
        if (*p < '0' || *p > '9' || value > (INT64_MAX - 9) / 10)
            return false;
        value = value * 10 + (*p - '0');
    }
    out = negative ? -value : value;
    return true;
}

// A number as stored: integers as integers, other texts as they stand.
Variant storedValue(const String& text) {
    int64 number = 0;
    // "12" becomes the integer 12, while "12a" is no integer and stays a text, cut to the limit,
    // so that saving can write it back.
    if (parseInteger(number, text))
        return Variant(number);
    Variant value(boundedText(text));
    value.share();
    return value;
}

String decimalText(int64 value) {
    // The longest int64 takes 20 characters with its sign, so the buffer has room to spare.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return asciiString(buffer);
}

String valueText(const Variant& value) {
    if (value.isInt())
        return decimalText(value.intValue());
    String text;
    value.toString(text);
    return text;
}

XmlNode* xmlChild(const XmlNode& node, int32 index) {
    // Gives null for a child that is no XmlNode; the loops in loadFrom skip those.
    return dynamic_cast<XmlNode*>(nativeObjectCast(node.getChildAt(index)));
}

bool isElement(const XmlNode& node, const char* name) {
    return node.getNameCString() == CString(name);
}

}  // namespace

//------------------------------------------------------------------------------------------
// CommandBarItem
//------------------------------------------------------------------------------------------

MutableCString CommandBarItem::getType() const {
    return MutableCString(getText(CommandBarKey::kType), Encoding::kASCII);
}

bool CommandBarItem::isType(const char* type) const {
    return getType() == CString(type);
}

String CommandBarItem::getId() const {
    return getText(CommandBarKey::kId);
}

CommandBarItem* CommandBarItem::getChild(int32 index) const {
    return index >= 0 && index < countChildren() ? children[size_t(index)].get() : nullptr;
}

int32 CommandBarItem::getIndex(const CommandBarItem* child) const {
    for (size_t i = 0; i < children.size(); i++)
        if (children[i].get() == child)
            return int32(i);
    // Also the answer for null and for an item of another parent; callers test for it before they
    // use the index.
    return -1;
}

bool CommandBarItem::getAttribute(Variant& out, const CString& name) const {
    for (const Entry& entry : attributes)
        if (entry.name == name) {
            out = entry.value;
            out.share();
            return true;
        }
    // A miss clears the caller's value, so nothing from an earlier use of the Variant is taken for
    // the attribute.
    out.clear();
    return false;
}

String CommandBarItem::getText(const CString& name) const {
    Variant value;
    // A number stored under the name reads as empty here, the same as a missing attribute.
    return getAttribute(value, name) && value.isString() ? value.asString() : String();
}

int64 CommandBarItem::getInt(const CString& name) const {
    Variant value;
    getAttribute(value, name);
    // Missing attributes and texts read as 0, so a caller that must tell "unset" from a stored 0
    // has to use getAttribute.
    return value.isInt() || value.isFloat() ? value.asLargeInt() : 0;
}

void CommandBarItem::setAttribute(const CString& name, const Variant& value) {
    // Names stay unique: a known name has its value replaced in place, and an empty value removes
    // the entry. The return must follow at once, because erase invalidates the iterator of the
    // loop. No change is signalled here; that is setItemAttribute's part.
    for (auto entry = attributes.begin(); entry != attributes.end(); ++entry)
        if (entry->name == name) {
            if (value.isEmpty())
                attributes.erase(entry);
            else {
                entry->value = value;
                entry->value.share();
            }
            return;
        }
    if (value.isEmpty())
        return;
    attributes.push_back({MutableCString(name), value});
    attributes.back().value.share();
}

tresult CommandBarItem::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandBarItem)
    return Object::queryInterface(iid, object);
}

tresult CommandBarModel::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandBarModel)
    return Object::queryInterface(iid, object);
}

bool CommandBarItem::getProperty(Variant& value, const CString& name) {
    // A computed property, answered before the stored attributes are looked at: category "Edit"
    // and name "Undo" give "Edit/Undo". An item without a command gives just "/".
    if (name == CString("command")) {
        String text = getText(CommandBarKey::kCommandCategory);
        text.appendASCII("/");
        text.append(getText(CommandBarKey::kCommandName));
        value = text;
        value.share();
        return true;
    }
    if (getAttribute(value, name))
        return true;
    return Object::getProperty(value, name);
}

//------------------------------------------------------------------------------------------
// CommandBarModel
//------------------------------------------------------------------------------------------

CommandBarModel::CommandBarModel() {
    root = makeItem("CommandBar.Root");
    root->setAttribute(CommandBarKey::kType, Variant(asciiString(CommandBarType::kRoot)));
}

AutoPtr<CommandBarItem> CommandBarModel::makeItem(const CString& className) {
    AutoPtr<CommandBarItem> item = adopt(new CommandBarItem(className));
    // The counter runs on for the life of the model, through loads as well, so a removed item's id
    // is not given to a later one. An id kept in a command's name then finds the item it was made
    // for or nothing.
    item->setAttribute(CommandBarKey::kId, Variant(decimalText(nextId++)));
    return item;
}

void CommandBarModel::changed(CommandBarItem* item) {
    // The item goes along as the first argument; a message without it tells observers to look at
    // the whole model again.
    if (item)
        signal(Message(kModelChanged, Variant(item->asUnknown())));
    else
        signal(Message(kModelChanged));
}

CommandBarItem* CommandBarModel::createItem(const CString& className, const String& title, CommandBarItem* parent,
                                            int32 index) {
    if (!parent)
        parent = root.get();
    AutoPtr<CommandBarItem> item = makeItem(className);
    // Groups and buttons get their type from the class. Items of another class start without one,
    // and the caller has to set it.
    if (className == CString(CommandBarClass::kGroup))
        item->setAttribute(CommandBarKey::kType, Variant(asciiString(CommandBarType::kGroup)));
    else if (className == CString(CommandBarClass::kButton))
        item->setAttribute(CommandBarKey::kType, Variant(asciiString(CommandBarType::kButton)));
    if (!title.isEmpty())
        item->setAttribute(CommandBarKey::kTitle, Variant(title));
    item->parent = parent;
    // Taken before the move below empties the AutoPtr; from then on the parent's list holds the
    // reference.
    CommandBarItem* made = item.get();
    // A negative index or one past the end appends.
    if (index < 0 || index > parent->countChildren())
        index = parent->countChildren();
    parent->children.insert(parent->children.begin() + index, std::move(item));
    // Signalled when the item is linked in, so an observer can already find it and its parent.
    changed(made);
    return made;
}

bool CommandBarModel::removeItem(CommandBarItem* item) {
    // The root cannot be removed, nor can an item that has been taken out before, whose parent is
    // null.
    if (!item || item == root.get() || !item->parent)
        return false;
    CommandBarItem* parent = item->parent;
    const int32 index = parent->getIndex(item);
    if (index < 0)
        return false;
    // Keeps the item alive while it is unlinked and until the observers have been told. If the
    // tree had the last reference the item goes on return, so a caller that still needs it must
    // hold one of its own.
    AutoPtr<CommandBarItem> held = std::move(parent->children[size_t(index)]);
    parent->children.erase(parent->children.begin() + index);
    held->parent = nullptr;
    changed(parent);
    return true;
}

bool CommandBarModel::moveItem(CommandBarItem* item, int32 index) {
    if (!item || item == root.get() || !item->parent)
        return false;
    CommandBarItem* parent = item->parent;
    const int32 from = parent->getIndex(item);
    if (from < 0)
        return false;
    AutoPtr<CommandBarItem> held = std::move(parent->children[size_t(from)]);
    parent->children.erase(parent->children.begin() + from);
    // The index counts places after the item has been taken out: with A, B, C, moving A to 1 gives
    // B, A, C and moving it to 2 gives B, C, A.
    if (index < 0 || index > parent->countChildren())
        index = parent->countChildren();
    parent->children.insert(parent->children.begin() + index, std::move(held));
    changed(parent);
    return true;
}

CommandBarItem* CommandBarModel::findIn(const CommandBarItem& item, const String& id) const {
    // The search covers the item itself and then its children depth first, so the root can be
    // found by its id too.
    if (item.getId().isIdentical(id))
        return const_cast<CommandBarItem*>(&item);
    for (const auto& child : item.children)
        if (CommandBarItem* found = findIn(*child, id))
            return found;
    return nullptr;
}

CommandBarItem* CommandBarModel::findItem(const String& id) const {
    // An item without an id would match an empty text, so an empty id finds nothing.
    return id.isEmpty() ? nullptr : findIn(*root, id);
}

CommandBarItem* CommandBarModel::getParentItem(const CommandBarItem* item) const {
    // Never null: the root stands in for null, for a detached item and for the root itself.
    return item && item->parent ? item->parent : root.get();
}

void CommandBarModel::setItemAttribute(CommandBarItem* item, const CString& name, const Variant& value) {
    if (!item)
        return;
    item->setAttribute(name, value);
    // Signals even when the value is the same as before. Code that runs in answer to "changed"
    // should set the attribute on the item directly, or it will call itself again.
    changed(item);
}

void CommandBarModel::removeAll() {
    // A child may live on through references held elsewhere, so its pointer to the root is cleared
    // before the list lets go of it.
    for (auto& child : root->children)
        child->parent = nullptr;
    root->children.clear();
    // The root keeps its type and id and loses its other attributes. No change is signalled.
    std::vector<CommandBarItem::Entry> kept;
    for (CommandBarItem::Entry& entry : root->attributes)
        if (entry.name == CString(CommandBarKey::kType) || entry.name == CString(CommandBarKey::kId))
            kept.push_back(std::move(entry));
    root->attributes = std::move(kept);
}

MutableCString CommandBarModel::colorText(uint32 argb) {
    char buffer[16];
    // Eight digits with leading zeros, so 0x00FF8000 gives "00FF8000", which parseColor reads back
    // to the same value.
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(argb));
    return MutableCString(buffer);
}

bool CommandBarModel::parseColor(uint32& argb, const String& text) {
    MutableCString ascii(text, Encoding::kASCII);
    // Both lengths are checked, so a text whose conversion to ASCII changes the number of
    // characters is refused.
    if (ascii.length() != 8 || text.length() != 8)
        return false;
    uint32 value = 0;
    for (const char* p = ascii.text(); *p; p++) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 0x1F. Eight digits
        // fill the 32 bits exactly.
        value = (value << 4) | uint32(digit);
    }
    // Written on success only; a refused text leaves the caller's colour alone.
    argb = value;
    return true;
}

namespace {

void copyText(CommandBarItem& item, const XmlNode& node, const char* attribute, const CString& key) {
    String text = node.getAttribute(asciiString(attribute));
    // An absent or empty attribute is not stored, so the item reads as having none.
    if (!text.isEmpty())
        item.setAttribute(key, Variant(boundedText(text)));
}

void copyNumber(CommandBarItem& item, const XmlNode& node, const char* attribute, const CString& key) {
    String text = node.getAttribute(asciiString(attribute));
    if (!text.isEmpty())
        item.setAttribute(key, storedValue(text));
}

void copyColor(CommandBarItem& item, const XmlNode& node) {
    uint32 argb = 0;
    // Stored as a 64-bit integer so that the colour stays positive: FFFFFFFF is 4294967295, not
    // -1. A malformed colour is dropped and the item is loaded without one.
    if (CommandBarModel::parseColor(argb, node.getAttribute(asciiString("color"))))
        item.setAttribute(CommandBarKey::kColor, Variant(int64(argb)));
}

}  // namespace

bool CommandBarModel::loadFrom(IStream& stream, Error* error) {
    if (error)
        *error = Error();
    XmlTree tree;
    if (!tree.load(stream) || !tree.getRoot()) {
        if (error) {
            error->code = Error::kMalformed;
            error->message = tree.getErrorMessage();
        }
        return false;
    }
    const XmlNode& document = *tree.getRoot();
    if (!isElement(document, kRootElement)) {
        if (error) {
            error->code = Error::kWrongRoot;
            error->message = asciiString("The document is no command bar");
        }
        return false;
    }
    // Read into a new root, then take it over whole.
    AutoPtr<CommandBarItem> newRoot = makeItem("CommandBar.Root");
    newRoot->setAttribute(CommandBarKey::kType, Variant(asciiString(CommandBarType::kRoot)));
    copyNumber(*newRoot, document, "revision", CommandBarKey::kRevision);
    // The limit counts the groups taken, not the nodes seen, so foreign elements in between do not
    // use it up; groups beyond it are ignored.
    for (int32 g = 0; g < document.countChildren() && newRoot->countChildren() < kMaxGroups; g++) {
        const XmlNode* groupNode = xmlChild(document, g);
        if (!groupNode || !isElement(*groupNode, CommandBarClass::kGroup))
            continue;
        AutoPtr<CommandBarItem> group = makeItem(CommandBarClass::kGroup);
        group->setAttribute(CommandBarKey::kType, Variant(asciiString(CommandBarType::kGroup)));
        copyText(*group, *groupNode, "title", CommandBarKey::kTitle);
        copyColor(*group, *groupNode);
        copyText(*group, *groupNode, "name", CommandBarKey::kName);
        copyNumber(*group, *groupNode, "revision", CommandBarKey::kRevision);
        copyNumber(*group, *groupNode, "flags", CommandBarKey::kFlags);
        for (int32 b = 0; b < groupNode->countChildren() && group->countChildren() < kMaxButtons; b++) {
            const XmlNode* buttonNode = xmlChild(*groupNode, b);
            if (!buttonNode || !isElement(*buttonNode, CommandBarClass::kButton))
                continue;
            AutoPtr<CommandBarItem> button = makeItem(CommandBarClass::kButton);
            button->setAttribute(CommandBarKey::kType, Variant(asciiString(CommandBarType::kButton)));
            copyColor(*button, *buttonNode);
            copyText(*button, *buttonNode, kCategoryAttribute, CommandBarKey::kCommandCategory);
            copyText(*button, *buttonNode, kNameAttribute, CommandBarKey::kCommandName);
            copyText(*button, *buttonNode, "title", CommandBarKey::kTitle);
            copyNumber(*button, *buttonNode, "flags", CommandBarKey::kFlags);
            // Linked by hand rather than through createItem, which would signal every item of a
            // tree that is not yet in use.
            button->parent = group.get();
            group->children.push_back(std::move(button));
        }
        group->parent = newRoot.get();
        newRoot->children.push_back(std::move(group));
    }
    // What the program set on the root that the file does not hold ("acceptedChildClasses")
    // stays.
    for (const CommandBarItem::Entry& entry : root->attributes)
        if (entry.name != CString(CommandBarKey::kType) && entry.name != CString(CommandBarKey::kId) &&
            entry.name != CString(CommandBarKey::kRevision))
            newRoot->setAttribute(entry.name, entry.value);
    // From here the old items belong to nobody in the model: references from getRoot and plain
    // item pointers taken before a load must be fetched again.
    root = std::move(newRoot);
    changed(nullptr);
    return true;
}

namespace {

void writeText(XmlNode& node, const char* attribute, const CommandBarItem& item, const CString& key) {
    String text = item.getText(key);
    if (!text.isEmpty())
        node.setAttribute(asciiString(attribute), text);
}

void writeNumber(XmlNode& node, const char* attribute, const CommandBarItem& item, const CString& key, bool always) {
    Variant value;
    // A missing number counts as 0. It is written only where the attribute must be present, as
    // with the document's revision.
    if (!item.getAttribute(value, key))
        value = int64(0);
    // A text that was no integer when read is neither empty nor a number, so it passes this test
    // and is written back.
    if (!always && (value.isEmpty() || ((value.isInt() || value.isFloat()) && value.asDouble() == 0)))
        return;
    node.setAttribute(asciiString(attribute), valueText(value));
}

void writeColor(XmlNode& node, const CommandBarItem& item) {
    Variant value;
    if (item.getAttribute(value, CommandBarKey::kColor) && value.isInt())
        node.setAttribute(asciiString("color"),
                          String::fromASCII(CommandBarModel::colorText(uint32(value.intValue())).text()));
}

}  // namespace

bool CommandBarModel::saveTo(IStream& stream) const {
    auto document = adopt(new XmlNode(asciiString(kRootElement)));
    writeNumber(*document, "revision", *root, CommandBarKey::kRevision, true);
    for (const auto& group : root->children) {
        // Placeholders for editing have types of their own, so this test and the one for buttons
        // keep them out of the file.
        if (!group->isType(CommandBarType::kGroup))
            continue;
        auto groupNode = adopt(new XmlNode(asciiString(CommandBarClass::kGroup)));
        writeText(*groupNode, "title", *group, CommandBarKey::kTitle);
        writeColor(*groupNode, *group);
        writeText(*groupNode, "name", *group, CommandBarKey::kName);
        writeNumber(*groupNode, "revision", *group, CommandBarKey::kRevision, false);
        writeNumber(*groupNode, "flags", *group, CommandBarKey::kFlags, false);
        for (const auto& button : group->children) {
            if (!button->isType(CommandBarType::kButton))
                continue;
            auto buttonNode = adopt(new XmlNode(asciiString(CommandBarClass::kButton)));
            // loadFrom does not read this attribute; it takes the type from the element's name.
            buttonNode->setAttribute(asciiString("type"), asciiString(CommandBarType::kButton));
            writeColor(*buttonNode, *button);
            writeText(*buttonNode, kCategoryAttribute, *button, CommandBarKey::kCommandCategory);
            writeText(*buttonNode, kNameAttribute, *button, CommandBarKey::kCommandName);
            writeText(*buttonNode, "title", *button, CommandBarKey::kTitle);
            writeNumber(*buttonNode, "flags", *button, CommandBarKey::kFlags, false);
            groupNode->addChild(AutoPtr<ObjectNode>(std::move(buttonNode)));
        }
        document->addChild(AutoPtr<ObjectNode>(std::move(groupNode)));
    }
    XmlTree tree;
    tree.setRoot(document.get());
    return tree.save(stream);
}

}  // namespace Tessaly
