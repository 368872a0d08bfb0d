// One row of a list view model: a title, an icon, the flags enabled and checked, and named
// details that fill the other columns. The item draws and measures its detail cells; the
// clipboard turns a list of items into lines of text through ListViewItemConverter.
#pragma once

#include "tessaly/views/list/itemmodel.h"

#include "quorix/gui/clipboard.h"
#include "quorix/object/attributes.h"

namespace Tessaly {

class ListViewItem : public Quorix::Object {
public:
    DECLARE_CLASS(ListViewItem, Object)

    explicit ListViewItem(const Quorix::String& title = Quorix::String());
    // Shares the second image, the icon and the details object with other.
    ListViewItem(const ListViewItem& other);
    ~ListViewItem() override;

    Quorix::String title;
    Quorix::AutoPtr<Quorix::IUnknown> secondImage;
    bool enabled = true;
    bool checked = false;

    void setIcon(Quorix::IImage* image) { icon = Quorix::share(image); }
    // The details object, made empty on first use.
    Quorix::Attributes& getDetails();
    Quorix::Attributes* findDetails() const { return details.get(); }

    // Object
    // Another item: the titles' exact comparison; any other object: by address.
    Quorix::int32 compare(const Quorix::Object& other) const override;
    bool toString(Quorix::String& text, Quorix::int32 flags = 0) const override;  // the title

    // Operations of derived items.
    virtual Quorix::IImage* getIcon() const { return icon.get(); }  // no reference
    // False without details; otherwise whether the details hold the name.
    virtual bool getDetail(Quorix::Variant& value, const Quorix::CString& name) const;
    // Draws the detail of that name: an image over the cell, a boolean number as a check box,
    // anything else as text. False when the item has no such detail.
    virtual bool drawDetail(const DrawInfo& info, const Quorix::CString& columnId, const Quorix::int32& alignment);
    virtual const Quorix::CString& getKind() const;  // the empty text
    // The detail's text measured in the style's font; false without a value or for an object.
    virtual bool measureDetail(Quorix::Rect& extent, const Quorix::CString& columnId, const Quorix::ItemStyle& style);
    virtual bool getCellValue(Quorix::Variant& /*output*/, const Quorix::CString& /*columnId*/) { return false; }
    // The item's IObject with one reference.
    virtual Quorix::IObject* getObject();

    // "title", "icon" and "details" (made when missing) read; "title" and "icon" written (a
    // value that is no image clears the icon).
    bool getProperty(Quorix::Variant& value, const Quorix::CString& name) override;
    bool setProperty(const Quorix::CString& name, const Quorix::Variant& value) override;

private:
    Quorix::AutoPtr<Quorix::IImage> icon;
    Quorix::AutoPtr<Quorix::Attributes> details;
};

// Turns a list of items (IUnknownList) into a UTF-16 LE text stream (IStream): the non-empty
// titles, one a line, lines ended by CR LF except the last. Added to the clipboard by the
// start-up hook "ListViewItem" and removed by its shut-down hook.
class ListViewItemConverter : public Quorix::Unknown, public Quorix::IObjectConverter {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;

    // The process-wide converter, made on first use. No reference for the caller.
    static ListViewItemConverter& instance();

    // The first item of the list decides: true when its title is not empty.
    bool canConvert(Quorix::IUnknown* data, const Quorix::UID& iid) override;
    Quorix::IUnknown* convert(Quorix::IUnknown* data, const Quorix::UID& iid) override;
};

}  // namespace Tessaly
