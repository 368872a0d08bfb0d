// Plug-in classes and categories as the user interface shows them: identity and names, the icon
// of the current theme, and a sort order for lists; and the class id entry of a preset's meta
// information.
#pragma once

#include "quorix/object/classfactory.h"
#include "quorix/object/object.h"

#include <vector>

namespace Quorix {

struct IAttributeList;
struct IImage;
struct ITheme;

// The themes in which class icons are looked up: the default theme first, then the
// application's own when it is another one. Without a default theme every icon is null. Set by
// the application once its themes are loaded (null forgets them).
namespace PlugInIcons {
void setThemes(ITheme* defaultTheme, ITheme* applicationTheme);
// The image of that name in the themes (no reference added), or null.
IImage* find(const CString& name);
}  // namespace PlugInIcons

class PlugInClass : public Object {
public:
    DECLARE_CLASS(PlugInClass, Object)

    PlugInClass() = default;
    PlugInClass(const UID& classID, const String& name, const String& category);
    PlugInClass(const PlugInClass& other) = default;  // all five fields

    // Class id, name, category and sub-category of a class description; the title stays.
    void assign(const ClassDescription& description);
    void assign(const PlugInClassDescription& description);

    // The class attribute "Class:Vendor" of the plug-in manager's description of the class, as
    // text; empty for a null id, a class the manager does not describe or a value that is no text.
    String getVendor() const;

    // "ClassIcon:" category (":" subCategory when there is one) ":" name, from the themes.
    IImage* getIcon() const;
    CString getIconName() const;

    // Equal to a PlugInClass of the same class id.
    bool equals(const Object& other) const override;
    // By category, then the first level of the sub-category, then the display text, each
    // without regard to letter case.
    int32 compare(const Object& other) const override;
    // The title, else the name.
    bool toString(String& text, int32 flags = 0) const override;
    // "classID" (the id's text form), "name", "category" and "subCategory"; a missing or
    // malformed id leaves the id as it is.
    bool load(const Storage& storage) override;
    // Writes each only when set (the id when not null, the texts when not empty).
    using Object::save;
    bool save(const Storage& storage) const override;

    UID classID;
    String name;
    String category;
    String subCategory;  // levels separated by "/"
    String title;        // a display text; empty after construction and assign
};

class PlugInCategory : public Object {
public:
    DECLARE_CLASS(PlugInCategory, Object)

    PlugInCategory() = default;
    PlugInCategory(const String& category, const String& subCategory, const String& title);
    PlugInCategory(const PlugInCategory& other) = default;

    // "ClassIcon:" category ":" the sub-category's first level, else "ClassIcon:" category;
    // null for an empty category.
    IImage* getIcon() const;
    // The icon names in the order they are tried (none for an empty category).
    std::vector<CString> getIconNames() const;

    // Equal to a PlugInCategory of the same category and sub-category (the title is not compared).
    bool equals(const Object& other) const override;
    // The title, else the sub-category, else the category.
    bool toString(String& text, int32 flags = 0) const override;

    String category;
    String subCategory;
    String title;
};

// An object reference and a text, creatable by name.
class PlugInMetaInfo : public Object {
public:
    DECLARE_CLASS(PlugInMetaInfo, Object)

    PlugInMetaInfo() = default;
    PlugInMetaInfo(const PlugInMetaInfo& other) = default;

    AutoPtr<Object> object;
    String text;
};

namespace PresetMetaInfo {
// Writes "Class:ID" with the class id's text form.
void setClassID(IAttributeList& metaInfo, const UID& classID);
}  // namespace PresetMetaInfo

}  // namespace Quorix
