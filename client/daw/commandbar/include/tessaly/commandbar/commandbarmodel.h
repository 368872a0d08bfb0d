// The command bar: a tree of items. The root (type "Root") holds groups (class
// "CommandBar.Group", type "Group"), a group holds buttons (class "CommandBar.Button", type
// "Button"); edit placeholders are "CommandBar.CustomItem" items of type "AddItem" or
// "AddGroup". Items keep named attributes: "id", "type", "title", "color" (32 bits, alpha in
// the top byte), "name", "revision", "flags" (bit 0: the title is the user's),
// "commandCategory" and "commandName".
//
// The stored form (load and save), an XML document in UTF-8:
//
//   <CommandBarModel revision="5">
//     <CommandBar.Group title="Transport" color="FF88816C" name="..." revision="2" flags="1">
//       <CommandBar.Button type="Button" color="FF88816C" command.category="Transport"
//                          command.name="Start" title="Start" flags="1"/>
//
// "name", "revision" and "flags" are written where set (not empty, not 0), "color" where the
// item has one; colours are eight hexadecimal digits AARRGGBB. Placeholders are never written
// and never read. A file that is no such document fails to load and leaves the model as it
// was. What a file may hold is bounded (kMaxGroups, kMaxButtons, kMaxText): more groups or
// buttons are left out, longer texts are cut.
//
// The model lives on the GUI thread. Its observers hear "changed" (argument 0: the item, or
// none after a load) after every change made through the model.
#pragma once

#include <vector>

#include "quorix/autoptr.h"
#include "quorix/error.h"
#include "quorix/gui/commandbar.h"
#include "quorix/object/object.h"

namespace Quorix {
struct IStream;
}

namespace Tessaly {

using namespace Quorix;

namespace CommandBarKey {
inline constexpr char kId[] = "id";
inline constexpr char kType[] = "type";
inline constexpr char kTitle[] = "title";
inline constexpr char kColor[] = "color";
inline constexpr char kName[] = "name";
inline constexpr char kRevision[] = "revision";
inline constexpr char kFlags[] = "flags";
inline constexpr char kCommandCategory[] = "commandCategory";
inline constexpr char kCommandName[] = "commandName";
}  // namespace CommandBarKey

namespace CommandBarType {
inline constexpr char kRoot[] = "Root";
inline constexpr char kGroup[] = "Group";
inline constexpr char kButton[] = "Button";
inline constexpr char kAddItem[] = "AddItem";
inline constexpr char kAddGroup[] = "AddGroup";
}  // namespace CommandBarType

namespace CommandBarClass {
inline constexpr char kGroup[] = "CommandBar.Group";
inline constexpr char kButton[] = "CommandBar.Button";
inline constexpr char kCustomItem[] = "CommandBar.CustomItem";
}  // namespace CommandBarClass

class CommandBarModel;

class CommandBarItem : public Object, public ICommandBarItem {
public:
    enum Flags : int32 { kCustomTitle = 1 };

    const CString& getClassName() const { return className; }
    // "type" as 8-bit text ("Root", "Group", ...).
    MutableCString getType() const;
    bool isType(const char* type) const;
    String getId() const;

    int32 countChildren() const { return int32(children.size()); }
    CommandBarItem* getChild(int32 index) const;  // null outside
    int32 getIndex(const CommandBarItem* child) const;  // -1 when absent
    CommandBarItem* getParent() const { return parent; }
    CommandBarItem* getLastChild() const { return getChild(countChildren() - 1); }

    // False (out emptied) when the item has no such attribute.
    bool getAttribute(Variant& out, const CString& name) const;
    String getText(const CString& name) const;  // a text attribute, else empty
    int64 getInt(const CString& name) const;    // a number, else 0
    // The item's property face: sets without telling the model's observers. An empty value
    // removes the attribute.
    void setAttribute(const CString& name, const Variant& value);

    // IObject: the attributes by name ("command" answers "category/name").
    bool getProperty(Variant& value, const CString& name) override;

    // IUnknown: ICommandBarItem, then those of Object.
    QUORIX_UNKNOWN_FORWARD(Object)
    // ICommandBarItem
    int32 countItems() override { return countChildren(); }
    ICommandBarItem* getItemAt(int32 index) override { return getChild(index); }
    bool getItemAttribute(Variant& out, const CString& name) override { return getAttribute(out, name); }

private:
    friend class CommandBarModel;
    struct Entry {
        MutableCString name;
        Variant value;  // holds its own reference
    };

    MutableCString className;
    std::vector<Entry> attributes;
    std::vector<AutoPtr<CommandBarItem>> children;
    CommandBarItem* parent = nullptr;

    explicit CommandBarItem(const CString& className) : className(className) {}
};

class CommandBarModel : public Object, public ICommandBarModel {
public:
    static constexpr int32 kMaxGroups = 256;
    static constexpr int32 kMaxButtons = 256;  // per group
    static constexpr int32 kMaxText = 1024;    // characters of a text attribute

    CommandBarModel();

    CommandBarItem& getRoot() const { return *root; }

    // A new item of the class at index in parent (the root for null; -1 or past the end:
    // the end), with the title; "type" is "Group" or "Button" for those classes, empty for
    // a custom item. Tells the observers.
    CommandBarItem* createItem(const CString& className, const String& title, CommandBarItem* parent,
                               int32 index);
    // Takes the item out of its parent; false for the root or an item of another model.
    bool removeItem(CommandBarItem* item);
    // Moves the item to index among its parent's children (counted without it; past the end:
    // the end) and tells the observers; false for the root or an item outside the tree.
    bool moveItem(CommandBarItem* item, int32 index);
    CommandBarItem* findItem(const String& id) const;
    // The item's parent, the root for none.
    CommandBarItem* getParentItem(const CommandBarItem* item) const;
    // Sets the attribute and tells the observers.
    void setItemAttribute(CommandBarItem* item, const CString& name, const Variant& value);
    // Removes every item below the root and the root's attributes but "type" and "id".
    void removeAll();

    // The stored form (see the top of the file). A failed load leaves the model as it was and
    // tells why in error (may be null); a load keeps the root's attributes that the file does
    // not hold (all but "type", "id" and "revision").
    bool loadFrom(IStream& stream, Error* error = nullptr);
    bool saveTo(IStream& stream) const;

    // IUnknown: ICommandBarModel, then those of Object.
    QUORIX_UNKNOWN_FORWARD(Object)
    // ICommandBarModel
    ICommandBarItem* getRootItem() override { return root.get(); }

    static MutableCString colorText(uint32 argb);
    // Eight hexadecimal digits; false for anything else.
    static bool parseColor(uint32& argb, const String& text);

private:
    AutoPtr<CommandBarItem> root;
    int32 nextId = 1;

    AutoPtr<CommandBarItem> makeItem(const CString& className);
    void changed(CommandBarItem* item);
    CommandBarItem* findIn(const CommandBarItem& item, const String& id) const;
};

}  // namespace Tessaly
