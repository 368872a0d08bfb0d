/*
 * Loads named icons from a package into a set that selectors can share, and lets the user pick one
 * by category for a target parameter that stores the icon's name. The library fills the set on
 * first use, and the selector shows its categories and icons through two row models. Choices
 * travel through parameters: a new category refills the icon rows, while a changed target comes
 * back through notify, which updates the shown image and the selected row. Inside the set an icon
 * is identified by its image pointer, outside it by its file name without the suffix.
 */
#include "quorix/channels/channeliconselector.h"

#include "quorix/gui/gui.h"
#include "quorix/object/classregistry.h"
#include "quorix/gui/themepainter.h"
#include "quorix/gui/view.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/url.h"
#include "quorix/packages/package.h"
#include "quorix/params/objectparams.h"
#include "quorix/system/filestream.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Quorix {

namespace {

// Set by instance() and cleared by the destructor of that same object, so a later instance() call
// makes a new library and does not use a dead pointer.
ChannelIconLibrary* processLibrary = nullptr;

String allCategory() {
    return String::fromASCII(ChannelIconSelector::kAll);
}

// "a/b/c" split at "/".
std::vector<String> pathParts(const String& path) {
    // The text after the last slash is added even when it is empty, so there is at least one part:
    // "a/" gives "a" and an empty string.
    std::vector<String> parts;
    String rest = path;
    for (int32 slash = rest.indexOf(String::fromASCII("/")); slash >= 0;
         slash = rest.indexOf(String::fromASCII("/"))) {
        parts.push_back(rest.subString(0, slash));
        rest = rest.subString(slash + 1);
    }
    parts.push_back(rest);
    return parts;
}

constexpr int32 kPngSuffixLength = 4;

bool endsWithPng(const String& name) {
    const int32 length = name.length();
    // The name must be longer than the suffix, so a bare ".png", which would leave an empty title,
    // is refused.
    return length > kPngSuffixLength &&
           name.subString(length - kPngSuffixLength) == String::fromASCII(".png");
}

}  // namespace

//------------------------------------------------------------------------------------------
// ChannelIconSet
//------------------------------------------------------------------------------------------

void ChannelIconSet::fill(IPackage& package, const String& folder) {
    IGraphicsHelper* graphics = GetGraphicsHelper();
    for (int32 i = 0; i < package.countMembers(); i++) {
        String member;
        if (!package.getMemberName(i, member))
            continue;
        const std::vector<String> parts = pathParts(member);
        // Accepts exactly three levels. With the folder "images", the member
        // "images/Drums/kick.png" becomes the title "kick" in the category "Drums", while
        // "images/kick.png" and deeper paths are passed over. The size test must come first
        // because the other tests read the parts by index.
        if (parts.size() != 3 || parts[0] != folder || parts[1].isEmpty() || !endsWithPng(parts[2]))
            continue;
        auto stream = adopt(package.openStream(member, FileMode::kRead, 0));
        AutoPtr<IImage> image =
            stream && graphics ? adopt(graphics->decodeImage(stream.get(), nullptr)) : nullptr;
        // A member that cannot be opened or decoded is skipped, so each entry made here has an
        // image. Without a graphics helper nothing is added.
        if (!image)
            continue;
        Entry entry;
        entry.title = parts[2].subString(0, parts[2].length() - kPngSuffixLength);
        entry.name = MutableCString(entry.title, Encoding::kASCII);
        entry.category = parts[1];
        entry.image = std::move(image);
        entries.push_back(std::move(entry));
    }
}

// The pointer is lent: the entry keeps its reference, and a caller that stores the image takes its
// own, as IconRowModel::addRow does.
IImage* ChannelIconSet::imageAt(int32 index) const {
    return index >= 0 && index < count() ? entries[size_t(index)].image.get() : nullptr;
}

// Compares pointers and not picture contents, so only images handed out by this set are found. A
// null image ends the loop at once and gives -1.
int32 ChannelIconSet::indexOf(const IImage* image) const {
    for (int32 i = 0; image && i < count(); i++)
        if (entries[size_t(i)].image.get() == image)
            return i;
    return -1;
}

String ChannelIconSet::titleAt(int32 index) const {
    return index >= 0 && index < count() ? entries[size_t(index)].title : String();
}

String ChannelIconSet::categoryAt(int32 index) const {
    return index >= 0 && index < count() ? entries[size_t(index)].category : String();
}

// The first entry wins when two categories hold the same file name: with "images/A/kick.png" ahead
// of "images/B/kick.png", the name "kick" gives the image from A.
IImage* ChannelIconSet::findImage(const CString& name) const {
    for (const Entry& entry : entries)
        if (entry.name == name)
            return entry.image.get();
    return nullptr;
}

bool ChannelIconSet::getName(MutableCString& name, const IImage* image) const {
    const int32 index = indexOf(image);
    if (index < 0)
        return false;
    name = entries[size_t(index)].name;
    return true;
}

// The entry for all icons comes first, then the categories in the order in which they first
// appear. The selector fills its category rows from this list and chooseCategory maps a row back
// by index, so the order must be the same on each call.
std::vector<String> ChannelIconSet::getCategories() const {
    std::vector<String> categories{allCategory()};
    for (const Entry& entry : entries)
        if (!entry.category.isEmpty() &&
            std::find(categories.begin() + 1, categories.end(), entry.category) == categories.end())
            categories.push_back(entry.category);
    return categories;
}

std::vector<IImage*> ChannelIconSet::getIcons(const String& category) const {
    const bool all = category.isEmpty() || category == allCategory();
    std::vector<IImage*> icons;
    for (const Entry& entry : entries)
        if (all || entry.category == category)
            icons.push_back(entry.image.get());
    return icons;
}

//------------------------------------------------------------------------------------------
// ChannelIconLibrary
//------------------------------------------------------------------------------------------

ChannelIconLibrary& ChannelIconLibrary::instance() {
    if (!processLibrary) {
        String name = String::fromASCII("channelicons.");
        if (IThemeManager* themes = GetThemeManager())
            name.append(themes->getThemeFileType().extension);
        processLibrary = new ChannelIconLibrary(ResourceUrl(name));
        ClassRegistry::instance().keepObject(processLibrary);  // takes the reference
    }
    return *processLibrary;
}

ChannelIconLibrary::ChannelIconLibrary(const IUrl& location)
    : location(adopt<Object>(new Url(location))), iconSet(adopt(new ChannelIconSet)) {}

ChannelIconLibrary::~ChannelIconLibrary() {
    if (processLibrary == this)
        processLibrary = nullptr;
}

ChannelIconSet& ChannelIconLibrary::getIconSet() {
    if (loaded)
        return *iconSet;
    // Set before the attempt, so a failed load is not tried again and the set stays empty for the
    // life of this library.
    loaded = true;
    IPackageHandler* handler = GetPackageHandler();
    AutoPtr<IPackage> package;
    auto* url = static_cast<Url*>(location.get());
    if (!handler)
        return *iconSet;  // stays empty
    if (!handler->openPackage(*url, FileMode::kRead, package.receive(), nullptr) || !package) {
        // The handler opens files only: a built-in resource is read into memory.
        package = nullptr;
        std::string bytes;
        if (auto stream = adopt(GetFileSystem()->openStream(*url, FileMode::kRead, 0))) {
            char buffer[4096];
            int32 got = 0;
            while ((got = stream->read(buffer, sizeof buffer)) > 0)
                bytes.append(buffer, size_t(got));
        }
        // The size is handed over as an int32, so a larger resource is refused before the cast
        // could change its value. An empty buffer also covers a stream that could not be opened.
        if (bytes.empty() || bytes.size() > size_t(INT32_MAX) ||
            !handler->openMemoryPackage(bytes.data(), int32(bytes.size()), package.receive(), nullptr) || !package)
            return *iconSet;  // stays empty
    }
    iconSet->fill(*package, String::fromASCII("images"));
    return *iconSet;
}

//------------------------------------------------------------------------------------------
// IconRowModel
//------------------------------------------------------------------------------------------

tresult IconRowModel::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IChannelItemModel)
    return Object::queryInterface(iid, object);
}

// The result points into the row vector, so it must not be kept across addRow or removeAll.
const IconRowModel::Row* IconRowModel::getRow(int32 index) const {
    return index >= 0 && index < countRows() ? &rows[size_t(index)] : nullptr;
}

// The selection goes together with the rows, because after a refill the old index could mean a
// different icon.
void IconRowModel::removeAll() {
    rows.clear();
    selectedRow = -1;
    signal(Message(Signals::kChanged));  // the views redraw
}

// The row holds its own reference to the icon. Category rows pass null here.
void IconRowModel::addRow(const String& title, IImage* icon) {
    rows.push_back({title, share(icon)});
}

// An index without a row, such as -1, clears the stored selection. The views are told in either
// case.
void IconRowModel::selectRow(int32 index) {
    selectedRow = getRow(index) ? index : -1;
    for (IChannelItemView* view : views)
        view->selectItem(index);
}

void IconRowModel::viewAttached(IChannelItemView* view) {
    if (view)
        views.push_back(view);
}

void IconRowModel::viewDetached(IChannelItemView* view) {
    auto found = std::find(views.begin(), views.end(), view);
    if (found != views.end())
        views.erase(found);
}

bool IconRowModel::getItems(IItemCollector& collector) {
    for (const Row& row : rows)
        collector.add(row.icon.get(), true);
    return true;
}

//------------------------------------------------------------------------------------------
// CategoryRowModel
//------------------------------------------------------------------------------------------

namespace {

constexpr char kIconScope[] = "ChanneIcons";
constexpr char kSelectionArrow[] = "selectionArrow";

// A size of 16 in a length of 40 that starts at 100 gives 100 + 24 / 2 = 112. A size larger than
// the length gives a start before the cell, so the picture sticks out on both sides: 0, 10 and 16
// give -3.
int32 centredIn(int32 start, int32 length, int32 size) {
    return start + (length - size) / 2;
}

}  // namespace

// Only the shown text is translated. The row's title stays the untranslated key, because
// categoryViewAttached and getIcons compare against it.
String CategoryRowModel::getRowText(int32 row) const {
    const Row* found = getRow(row);
    if (!found)
        return String();
    if (found->title == allCategory())
        return LocalizedString(kIconScope, ChannelIconSelector::kAll).getText();
    return found->title;
}

void CategoryRowModel::drawCell(IGraphicsPort& port, const Rect& cell, int32 row, int32 column,
                                IVisualStyle* style) const {
    if (!getRow(row))
        return;
    const bool selected = row == selectedRow;
    if (column == kCheckColumn) {
        if (IImage* arrow = style ? style->getImage(CString(kSelectionArrow)) : nullptr) {
            // One image serves every row, so the frame is set before each drawing; otherwise a row
            // would show the state left by the one drawn before it. An image without frames is
            // drawn as it is.
            if (auto frames = queryBorrowed<IImageFrames>(arrow))
                frames->setCurrentFrame(frames->getFrameIndex(CString(selected ? "normalOn" : "normal")));
            const int32 width = arrow->getWidth();
            const int32 height = arrow->getHeight();
            const int32 left = centredIn(cell.left, cell.getWidth(), width);
            const int32 top = centredIn(cell.top, cell.getHeight(), height);
            port.drawImage(arrow, Rect(0, 0, width, height), Rect(left, top, left + width, top + height));
            return;
        }
        IThemePainter* painter = GetThemePainter(nullptr);
        if (!painter)
            return;
        const int32 side = painter->getThemeMetric(IThemePainter::kCheckBoxSize);
        const int32 left = centredIn(cell.left, cell.getWidth(), side);
        const int32 top = centredIn(cell.top, cell.getHeight(), side);
        painter->drawPart(port, IThemePainter::kCheckBoxUnchecked, IThemePainter::kStateNormal,
                          Rect(left, top, left + side, top + side));
        return;
    }
    if (column == kTitleColumn) {
        const Font font = style ? style->getFont(CString("textfont"), Font()) : Font();
        const Color color = style ? style->getColor(CString("textcolor"), Color(0, 0, 0)) : Color(0, 0, 0);
        String text = getRowText(row);
        TruncateText(text, cell.getWidth(), font, kTruncateEnd, &port);
        port.drawString(cell, text, font, color, kAlignLeft | kAlignVCenter);
    }
}

//------------------------------------------------------------------------------------------
// ChannelIconSelector
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(ChannelIconSelector, Component)

ChannelIconSelector::ChannelIconSelector(IParameter* target, ChannelIconLibrary* library)
    : Component(String::fromASCII("ChannelIcon")),
      target(share(target)),
      library(share(library ? library : &ChannelIconLibrary::instance())),
      categoryList(adopt(new CategoryRowModel)),
      iconList(adopt(new IconRowModel)) {
    if (auto subject = queryInterfacePtr<ISubject>(target))
        subject->addObserver(asObserver());
    icon = parameters.addImage("icon", 0);
    getIconSet();  // loaded before the first icon is shown
    category = parameters.addString("iconCategory", 1);
    reset = parameters.addParam("resetIcon", 2);
    for (const String& name : getIconSet().getCategories())
        categoryList->addRow(name, nullptr);
    addObject("categoryList", categoryList->asUnknown());
    // Runs before fillIcons because it gives an empty category its starting value, and fillIcons
    // filters by that category.
    refresh();
    fillIcons();
    addObject("iconList", iconList->asUnknown());
}

ChannelIconSelector::~ChannelIconSelector() {
    if (auto subject = queryInterfacePtr<ISubject>(target.get()))
        subject->removeObserver(asObserver());
}

// Kept in the library and not in the selector, so that selectors using the same library start with
// the category chosen last in any of them.
String ChannelIconLibrary::getLastCategory() const {
    return lastCategory.isEmpty() ? allCategory() : lastCategory;
}

String ChannelIconSelector::getLastCategory() const {
    return library->getLastCategory();
}

void ChannelIconSelector::setLastCategory(const String& name) {
    library->setLastCategory(name);
}

IImage* ChannelIconSelector::getShownIcon() const {
    return icon ? icon->getImage() : nullptr;
}

String ChannelIconSelector::targetId() const {
    String id;
    if (target)
        target->toString(id);
    return id;
}

void ChannelIconSelector::setTargetId(const CString& id) {
    if (target)
        target->setValue(Variant(String::fromASCII(id.text())), true);
}

// Brings the shown icon into line with the target's id. An id that names no icon in the set gives
// a null image, just as an empty id does, and the target itself is left alone.
void ChannelIconSelector::refresh() {
    const MutableCString id(targetId(), Encoding::kASCII);
    IImage* image = id.isEmpty() ? nullptr : getIconSet().findImage(id);
    String current;
    category->toString(current);
    if (current.isEmpty())
        category->setValue(Variant(getLastCategory()), true);
    if (icon)
        icon->setImage(image, false);
}

void ChannelIconSelector::fillIcons() {
    iconList->removeAll();
    String current;
    category->toString(current);
    ChannelIconSet& set = getIconSet();
    for (IImage* image : set.getIcons(current))
        iconList->addRow(set.titleAt(set.indexOf(image)), image);
    selectCurrentIcon();
}

// Looks for the row by name, since the target stores nothing else. If the chosen icon belongs to
// "Drums" while "Keys" is listed, no row matches: the selection is cleared but the target keeps
// its value.
void ChannelIconSelector::selectCurrentIcon() {
    const String id = targetId();
    if (id.isEmpty()) {
        iconList->selectRow(-1);
        return;
    }
    const MutableCString wanted(id, Encoding::kASCII);
    for (int32 row = 0; row < iconList->countRows(); row++) {
        MutableCString name;
        if (getIconSet().getName(name, iconList->getRow(row)->icon.get()) && name == wanted) {
            iconList->selectRow(row);
            return;
        }
    }
    iconList->selectRow(-1);
}

// The view is attached first so that the selectRow call at the end reaches it too. A category
// already set wins and becomes the remembered one; an empty one takes over the remembered one. If
// no row has that title, -1 is selected.
void ChannelIconSelector::categoryViewAttached(IChannelItemView* view) {
    categoryList->viewAttached(view);
    String current;
    category->toString(current);
    if (current.isEmpty()) {
        category->setValue(Variant(getLastCategory()), true);
        category->toString(current);
    } else {
        setLastCategory(current);
    }
    int32 found = -1;
    for (int32 row = 0; row < categoryList->countRows() && found < 0; row++)
        if (categoryList->getRow(row)->title == current)
            found = row;
    categoryList->selectRow(found);
}

void ChannelIconSelector::chooseCategory(int32 row) {
    if (!categoryList->getRow(row))
        return;
    const std::vector<String> categories = getIconSet().getCategories();
    if (row >= int32(categories.size()))
        return;
    setLastCategory(categories[size_t(row)]);
    // The icon rows are not refilled here: that happens in paramChanged once the category
    // parameter reports its new value.
    category->setValue(Variant(categories[size_t(row)]), true);
    categoryList->selectRow(row);
}

// A row that does not exist leaves the name empty, so such a choice clears the target.
void ChannelIconSelector::chooseIcon(int32 row) {
    const IconRowModel::Row* chosen = iconList->getRow(row);
    MutableCString name;
    if (chosen)
        getIconSet().getName(name, chosen->icon.get());
    setTargetId(name);
}

void ChannelIconSelector::notify(ISubject* subject, const IMessage& message) {
    // Both sides are compared as IParameter pointers, so signals from other subjects go on to the
    // base class. The rows need no refill here because they depend on the category and not on the
    // target.
    if (isMessageID(message, Signals::kChanged) && target && subject &&
        queryInterfacePtr<IParameter>(subject).get() == target.get()) {
        refresh();
        selectCurrentIcon();
        return;
    }
    Component::notify(subject, message);
}

bool ChannelIconSelector::paramChanged(IParameter* parameter) {
    if (parameter == category) {
        fillIcons();
        return true;
    }
    if (parameter == reset) {
        setTargetId(CString(""));
        return true;
    }
    return Component::paramChanged(parameter);
}

}  // namespace Quorix
