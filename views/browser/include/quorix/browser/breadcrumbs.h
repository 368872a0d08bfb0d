// Breadcrumbs: a path bar for a browser. One segment component per folder on a node path,
// outermost first, each with the parameters "title" (tag 0), "selectFolder" (1000 + index) and
// "subFolders" (2000 + index, disabled when the folder has no sub-folders). setPath rebuilds
// the segments and asks the observers for the innermost folder's sub-folders with the signal
// "querySubFolders" (argument: a SubFolderQuery); a triggered "selectFolder" becomes the signal
// "pathSelected" with the segment's path.
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/url.h"

#include <vector>

namespace Quorix {

struct ISubFolderQuery : IUnknown {
    QUORIX_DECLARE_IID(0x8C3A2B37, 0x93B9, 0x4464, 0xBE, 0x96, 0x52, 0x1B, 0x2F, 0x0E, 0xFE, 0xA0)

    virtual const String& getPath() = 0;
    virtual void addFolder(const String& name, const String& title, IImage* icon) = 0;

protected:
    ~ISubFolderQuery() = default;
};

class SubFolderQuery : public Object, public ISubFolderQuery {
public:
    struct Entry {
        String name;
        String title;
        AutoPtr<IImage> icon;
    };

    explicit SubFolderQuery(const Url& url) : url(url) {}

    const std::vector<Entry>& getEntries() const { return entries; }

    QUORIX_UNKNOWN_FORWARD(Object)
    const String& getPath() override { return url.getPath(); }
    void addFolder(const String& name, const String& title, IImage* icon) override;

private:
    Url url;
    std::vector<Entry> entries;
};

namespace BreadcrumbNames {
extern const CString kPathSelected;     // "pathSelected"
extern const CString kQuerySubFolders;  // "querySubFolders"
}  // namespace BreadcrumbNames

class BreadcrumbsComponent : public Component {
public:
    DECLARE_CLASS_ABSTRACT(BreadcrumbsComponent, Component)

    BreadcrumbsComponent();
    BreadcrumbsComponent(const BreadcrumbsComponent& other);
    ~BreadcrumbsComponent() override;
    Object* clone() const override { return new BreadcrumbsComponent(*this); }

    // The segments, outermost first (Components).
    const ObjectList& getSegments() const { return segments; }
    const String& getShownPath() const { return path; }
    // The folder path of a segment ("" outside the segments).
    String getSegmentPath(int32 index) const;

    void setPath(const String& newPath, const String& titlePath, bool force);

    // "selectFolder" of a segment signals "pathSelected".
    bool paramChanged(IParameter* parameter) override;

private:
    ObjectList segments;  // owning
    String path;
};

}  // namespace Quorix
