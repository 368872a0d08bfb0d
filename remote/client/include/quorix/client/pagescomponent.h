// PagesComponent: turns a horizontally scrolling container of pages into parameters: "pages"
// (a list whose entries are the page titles and whose value is the current page), "scroll"
// (the scroll position, its maximum the largest position) and twelve toggles "activePage0" to
// "activePage11" that tell which page is current. When the user scrolls, the page in view
// becomes "pages"; when "pages" is set, the container scrolls to that page. The current page
// is stored as "page" and shown again once the container exists.
//
// The container's view belongs to the GUI side, which hands it over as an IPageContainer and
// tells the component of every change of it (containerChanged, or "changed" signalled by the
// container). Work that follows a change runs from the event loop ("needsUpdateVisiblePage").
#pragma once

#include "quorix/autoptr.h"
#include "quorix/client/remotecomponent.h"

namespace Quorix {

class ListParam;

// A rectangle in the container's content, in pixels.
struct PageRect {
    int32 left = 0, top = 0, right = 0, bottom = 0;
};

// The scroll container of the pages as the component needs it.
struct IPageContainer : IUnknown {
    QUORIX_DECLARE_IID(0x3F0C2D1E, 0x6A5B, 0x4C7D, 0x9E, 0x8F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65)

    virtual int32 countPages() = 0;
    // The page's title, or its name when the title is empty.
    virtual void getPageTitle(String& out, int32 index) = 0;
    virtual PageRect getPageRect(int32 index) = 0;
    // The visible part of the content.
    virtual PageRect getVisibleRect() = 0;
    // The page under a point of the content, -1 for none.
    virtual int32 findPageAt(int32 x, int32 y) = 0;
    // Scrolls so that position is the left edge of the visible part (animated or at once).
    virtual void scrollTo(int32 position, bool animated) = 0;

protected:
    ~IPageContainer() = default;
};

class PagesComponent : public RemoteComponent {
public:
    DECLARE_CLASS(PagesComponent, RemoteComponent)

    static constexpr int32 kToggleCount = 12;
    static constexpr int32 kMargin = 60;
    static constexpr int32 kPagesTag = 100;
    static constexpr int32 kScrollTag = 101;
    static constexpr int32 kFirstToggleTag = 102;

    // The class record makes "Pages" following the layout, without retargeting.
    explicit PagesComponent(const String& name = String::fromASCII("Pages"), bool followLayout = true,
                            bool retargetWhileScrolling = false);
    PagesComponent(const PagesComponent& other);
    ~PagesComponent() override;

    ListParam* getPages() const { return pages; }
    ListParam* getScroll() const { return scroll; }
    int32 getTargetPage() const { return targetPage; }

    // The container the GUI made for the view "ScrollContainer" (null: none any more).
    void attachContainer(IPageContainer* container);
    // The container's content or scroll position changed.
    void containerChanged();
    // The page in view: the one under the point 5 margins right of the scroll position, or the
    // next one when that page lies more than a margin left of the scroll position.
    int32 getVisiblePage();
    void updateVisiblePage();

    // IParamObserver: "pages" scrolls to its page; other parameters go to the client root.
    bool paramChanged(IParameter* parameter) override;
    // IObserver: "needsUpdateVisiblePage", and "changed" of the container.
    void notify(ISubject* subject, const IMessage& message) override;
    // IObject: "numPages", "title[n]", "hasPages", then those of RemoteComponent.
    bool getProperty(Variant& value, const CString& name) override;

    // The current page as "page".
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

private:
    AutoPtr<IPageContainer> container;
    ListParam* pages = nullptr;   // the container's reference
    ListParam* scroll = nullptr;  // the container's reference
    IParameter* toggles[kToggleCount] = {};
    bool followLayout;
    bool retargetWhileScrolling;
    int32 targetPage = -1;
    int32 restorePage = -1;

    void makeParameters();
    void updateToggles();
    int32 currentPage() const;
    bool hasPage(int32 index);
    void postUpdate(int32 delay);
};

}  // namespace Quorix
