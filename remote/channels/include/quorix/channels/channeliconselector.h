// The channel icon chooser: ChannelIconSelector ("ChannelIcon") shows the icon whose id a
// channel keeps in its "iconid" parameter, lists the categories of the built-in icon library and
// the icons of the chosen category, writes the id of the icon the user picks and resets it.
//
// The library (ChannelIconLibrary) is one object per process, loaded on first use from the
// built-in skin package "channelicons", whose folder "images" holds one sub-folder per category
// with the icons as PNG files; an icon's id and title are its file name without ".png". A
// package that does not open leaves the library empty. The category chosen last is the
// library's, shared by all selectors.
#pragma once

#include "quorix/channels/channelcomponents.h"
#include "quorix/component/component.h"

#include <vector>

namespace Quorix {

struct IImage;
struct IPackage;
struct IImageProvider;

// The icons: an ordered list of entries, each an image under a name (the icon id) with a title
// and a category.
class ChannelIconSet : public Object {
public:
    // Fills from the member files "<folder>/<category>/<id>.png" of the package, in member
    // order; members elsewhere, of another type or that do not decode are left out.
    void fill(IPackage& package, const String& folder);

    int32 count() const { return int32(entries.size()); }
    IImage* imageAt(int32 index) const;  // null outside
    int32 indexOf(const IImage* image) const;
    String titleAt(int32 index) const;
    String categoryAt(int32 index) const;
    IImage* findImage(const CString& name) const;  // null when no entry has that name
    // The name under which the image is stored; false when it is not in the set.
    bool getName(MutableCString& name, const IImage* image) const;

    // "All", then every distinct non-empty category in the order the set first names it.
    std::vector<String> getCategories() const;
    // The images of the category (every image for "All" or the empty category), in order.
    std::vector<IImage*> getIcons(const String& category) const;

private:
    struct Entry {
        MutableCString name;
        String title;
        String category;
        AutoPtr<IImage> image;
    };
    std::vector<Entry> entries;
};

class ChannelIconLibrary : public Object {
public:
    // The process-wide library (kept by the class registry), loading from the built-in
    // resource "channelicons.<theme file extension>".
    static ChannelIconLibrary& instance();

    // A library of the package at location.
    explicit ChannelIconLibrary(const IUrl& location);
    ~ChannelIconLibrary() override;

    // The set, loaded on first use.
    ChannelIconSet& getIconSet();
    // The category chosen last in any selector of the library ("All" at first).
    String getLastCategory() const;
    void setLastCategory(const String& category) { lastCategory = category; }

private:
    AutoPtr<Object> location;  // the Url
    String lastCategory;       // empty: "All"
    AutoPtr<ChannelIconSet> iconSet;
    bool loaded = false;
};

// A list of rows (a title and an icon each) for item views, and the row the views select.
class IconRowModel : public Object, public IChannelItemModel {
public:
    struct Row {
        String title;
        AutoPtr<IImage> icon;
    };

    int32 countRows() const { return int32(rows.size()); }
    const Row* getRow(int32 index) const;  // null outside
    void removeAll();
    void addRow(const String& title, IImage* icon);
    // The attached views select the row (-1: none); the row is kept for drawing.
    void selectRow(int32 index);
    int32 getSelectedRow() const { return selectedRow; }

    QUORIX_UNKNOWN_FORWARD(Object)

    // IChannelItemModel: the rows' icons.
    void viewAttached(IChannelItemView* view) override;
    void viewDetached(IChannelItemView* view) override;
    bool getItems(IItemCollector& collector) override;

protected:
    std::vector<Row> rows;
    std::vector<IChannelItemView*> views;  // not counted: a view detaches itself before it goes
    int32 selectedRow = -1;

    bool hasViews() const { return !views.empty(); }
};

// The category rows of the chooser. A row's title is its category; the row "All" shows the
// text "All" in the application's language (scope "ChanneIcons"), a category that is only
// spelt alike ("all") is shown as it is. The check cell of a row shows the style's image
// "selectionArrow" in place of a check box: its frame "normalOn" on the selected row, "normal"
// on the others; a style without that image gets the plain check box, unchecked.
class CategoryRowModel : public IconRowModel {
public:
    enum Column : int32 { kCheckColumn = 0, kTitleColumn = 1 };

    // The text the row shows; empty outside.
    String getRowText(int32 row) const;
    // Draws a cell of the row into cell (nothing outside the rows or for another column).
    void drawCell(IGraphicsPort& port, const Rect& cell, int32 row, int32 column, IVisualStyle* style) const;
};

class ChannelIconSelector : public Component {
public:
    DECLARE_CLASS_ABSTRACT(ChannelIconSelector, Component)

    static constexpr const char* kAll = "All";

    // target: the channel's "iconid" parameter (may be null); library: null for the
    // process-wide one.
    explicit ChannelIconSelector(IParameter* target, ChannelIconLibrary* library = nullptr);
    ~ChannelIconSelector() override;

    CategoryRowModel& getCategoryList() { return *categoryList; }
    IconRowModel& getIconList() { return *iconList; }
    IImage* getShownIcon() const;

    // A row chosen by the user (-1: none).
    void chooseCategory(int32 row);
    void chooseIcon(int32 row);
    // A view attached to the category list.
    void categoryViewAttached(IChannelItemView* view);

    // The category chosen last, shared by all selectors of the library ("All" at first).
    String getLastCategory() const;
    void setLastCategory(const String& category);

    // IObserver: "changed" of the target.
    void notify(ISubject* subject, const IMessage& message) override;
    // IParamObserver: "iconCategory" refills the icons, "resetIcon" clears the id.
    bool paramChanged(IParameter* parameter) override;

private:
    AutoPtr<IParameter> target;
    AutoPtr<ChannelIconLibrary> library;
    AutoPtr<CategoryRowModel> categoryList;
    AutoPtr<IconRowModel> iconList;
    IImageProvider* icon = nullptr;  // parameters of the component's own list
    IParameter* category = nullptr;
    IParameter* reset = nullptr;

    ChannelIconSet& getIconSet() { return library->getIconSet(); }
    String targetId() const;
    void setTargetId(const CString& id);
    void refresh();
    void fillIcons();
    void selectCurrentIcon();
};

}  // namespace Quorix
