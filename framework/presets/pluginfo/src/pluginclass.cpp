/*
 * Models a plug-in class, and a category of such classes, by their texts, and turns those texts
 * into icon names. Both kinds of object build a name that starts with "ClassIcon:" and pass it to
 * one search, which asks two themes shared by all callers. Those themes have to be set first;
 * until then no icon is found. Classes are equal by ID but sorted by their texts, and they load
 * and save themselves through the attributes of a storage.
 */
#include "quorix/presets/pluginfo/pluginclass.h"

#include "quorix/gui/gui.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/storage.h"

#include <mutex>

namespace Quorix {

//------------------------------------------------------------------------------------------
// Icons
//------------------------------------------------------------------------------------------

namespace {

// The mutex guards both references, so a search sees the two themes of the same setThemes call and
// never a mix of old and new.
struct IconThemes {
    std::mutex lock;
    AutoPtr<ITheme> defaultTheme;
    AutoPtr<ITheme> applicationTheme;
};

IconThemes& iconThemes() {
    static IconThemes themes;
    return themes;
}

// The first level of a sub-category: the text before its first "/", the whole text without one.
String firstLevel(const String& subCategory) {
    const int32 slash = subCategory.indexOf(String::fromASCII("/"));
    return slash < 0 ? subCategory : subCategory.subString(0, slash);
}

// The same for sorting: a "/" at the start counts as none.
String sortLevel(const String& subCategory) {
    // 'Synth/Pad' gives 'Synth', but '/Pad' stays whole here, where firstLevel would give an empty
    // text.
    const int32 slash = subCategory.indexOf(String::fromASCII("/"));
    return slash <= 0 ? subCategory : subCategory.subString(0, slash);
}

CString iconName(const String& text) {
    return MutableCString(text, Encoding::kASCII);
}

String displayText(const PlugInClass& plugInClass) {
    String text;
    plugInClass.toString(text);
    return text;
}

}  // namespace

void PlugInIcons::setThemes(ITheme* defaultTheme, ITheme* applicationTheme) {
    IconThemes& themes = iconThemes();
    std::lock_guard<std::mutex> guard(themes.lock);
    themes.defaultTheme = share(defaultTheme);
    themes.applicationTheme = share(applicationTheme);
}

IImage* PlugInIcons::find(const CString& name) {
    IconThemes& themes = iconThemes();
    // References of its own keep the themes alive once the lock is gone, and getImage runs
    // unlocked, so a slow theme cannot hold up setThemes.
    AutoPtr<ITheme> first, second;
    {
        std::lock_guard<std::mutex> guard(themes.lock);
        first = themes.defaultTheme;
        second = themes.applicationTheme;
    }
    // The default theme is required: without it the application theme is not asked either.
    if (!first)
        return nullptr;
    if (IImage* image = first->getImage(name))
        return image;
    if (second && !isSameObject(second.get(), first.get()))
        return second->getImage(name);
    return nullptr;
}

//------------------------------------------------------------------------------------------
// PlugInClass
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PlugInClass, Object)

PlugInClass::PlugInClass(const UID& classID, const String& name, const String& category)
    : classID(classID), name(name), category(category) {}

// title is not touched, so one set before still wins over the new name in toString.
void PlugInClass::assign(const ClassDescription& description) {
    classID = description.classID;
    name = description.name;
    category = description.category;
    subCategory = description.subCategory;
}

void PlugInClass::assign(const PlugInClassDescription& description) {
    classID = description.classID;
    name = description.name;
    category = description.category;
    subCategory = description.subCategory;
}

// Asks the plug-in manager anew on each call, as the vendor is not kept in the object. An invalid
// ID, an unknown class, and a missing or non-text attribute all give an empty text.
String PlugInClass::getVendor() const {
    if (!classID.isValid())
        return String();
    PlugInClassDescription description;
    if (!GetPlugInManager()->describeClass(description, classID))
        return String();
    auto attributes = queryInterfacePtr<IAttributeList>(description.attributes.get());
    Variant value;
    if (!attributes || !attributes->getAttribute(value, CString("Class:Vendor")) || !value.isString())
        return String();
    return value.asString();
}

// Uses the whole sub-category: category 'Audio', sub-category 'Synth/Pad' and name 'Bell' give
// 'ClassIcon:Audio:Synth/Pad:Bell'; without a sub-category it is 'ClassIcon:Audio:Bell'.
CString PlugInClass::getIconName() const {
    String text = String::fromASCII("ClassIcon:");
    text.append(category);
    if (!subCategory.isEmpty())
        text.appendASCII(":").append(subCategory);
    text.appendASCII(":").append(name);
    return iconName(text);
}

IImage* PlugInClass::getIcon() const {
    return PlugInIcons::find(getIconName());
}

// Between two plug-in classes only the ID counts here, while compare does not look at it, so two
// classes with different IDs can still compare as 0.
bool PlugInClass::equals(const Object& other) const {
    if (const auto* otherClass = dynamic_cast<const PlugInClass*>(&other))
        return classID == otherClass->classID;
    return this == &other;
}

int32 PlugInClass::compare(const Object& other) const {
    const auto* otherClass = dynamic_cast<const PlugInClass*>(&other);
    if (!otherClass) {
        if (this == &other)
            return 0;
        // A foreign object has no texts to compare, so the addresses decide; that order holds only
        // as long as both objects live.
        return reinterpret_cast<uintptr_t>(this) < reinterpret_cast<uintptr_t>(&other) ? -1 : 1;
    }
    if (int32 result = category.compare(otherClass->category, 1))
        return result;
    // 'Synth/Pad' and 'Synth/Lead' tie at 'Synth', so the shown text orders them within that first
    // level.
    if (int32 result = sortLevel(subCategory).compare(sortLevel(otherClass->subCategory), 1))
        return result;
    return displayText(*this).compare(displayText(*otherClass), 1);
}

bool PlugInClass::toString(String& text, int32) const {
    text = title.isEmpty() ? name : title;
    return true;
}

bool PlugInClass::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return true;
    String idText;
    if (attributes->getString("classID", idText)) {
        // At most 127 characters reach the id's reader.
        const MutableCString ascii(idText.subString(0, UID::kTextBufferSize - 1), Encoding::kASCII);
        // Scanned into a local first, so an unreadable text leaves the present classID as it was.
        UID read;
        if (read.scan(ascii.text()))
            classID = read;
    }
    name = attributes->getString("name");
    category = attributes->getString("category");
    subCategory = attributes->getString("subCategory");
    return true;
}

// Empty texts and an invalid ID are left out, and title is not stored at all. A storage without
// attributes counts as success, as in load.
bool PlugInClass::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return true;
    if (classID.isValid()) {
        String idText;
        classID.toString(idText);
        attributes->setString("classID", idText);
    }
    if (!name.isEmpty())
        attributes->setString("name", name);
    if (!category.isEmpty())
        attributes->setString("category", category);
    if (!subCategory.isEmpty())
        attributes->setString("subCategory", subCategory);
    return true;
}

//------------------------------------------------------------------------------------------
// PlugInCategory, PlugInMetaInfo
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PlugInCategory, Object)

PlugInCategory::PlugInCategory(const String& category, const String& subCategory, const String& title)
    : category(category), subCategory(subCategory), title(title) {}

// The more special name comes first: 'Audio' with 'Synth/Pad' gives 'ClassIcon:Audio:Synth', then
// 'ClassIcon:Audio'. Deeper levels are cut off, and an empty category gives no names.
std::vector<CString> PlugInCategory::getIconNames() const {
    std::vector<CString> names;
    if (category.isEmpty())
        return names;
    String base = String::fromASCII("ClassIcon:");
    base.append(category);
    if (!subCategory.isEmpty()) {
        String bySub = base;
        bySub.appendASCII(":").append(firstLevel(subCategory));
        names.push_back(iconName(bySub));
    }
    names.push_back(iconName(base));
    return names;
}

IImage* PlugInCategory::getIcon() const {
    for (const CString& name : getIconNames())
        if (IImage* image = PlugInIcons::find(name))
            return image;
    return nullptr;
}

bool PlugInCategory::equals(const Object& other) const {
    if (const auto* otherCategory = dynamic_cast<const PlugInCategory*>(&other))
        return category.isIdentical(otherCategory->category) && subCategory.isIdentical(otherCategory->subCategory);
    return this == &other;
}

bool PlugInCategory::toString(String& text, int32) const {
    text = !title.isEmpty() ? title : !subCategory.isEmpty() ? subCategory : category;
    return true;
}

DEFINE_CLASS(PlugInMetaInfo, Object)

void PresetMetaInfo::setClassID(IAttributeList& metaInfo, const UID& classID) {
    String idText;
    classID.toString(idText);
    metaInfo.setAttribute(Meta::kClassID, Variant(idText));
}

}  // namespace Quorix
