/*
 * Keeps the "pages" list parameter in step with the page a container shows. A value change in the
 * list scrolls the container to that page, while a change of the container posts a
 * needsUpdateVisiblePage message, and handling that message works out the visible page and writes
 * it back to the list. targetPage links the two directions: it holds the page a scroll is heading
 * for, so pages passed on the way need not overwrite the choice. restorePage carries a loaded page
 * number until the next update applies it.
 */
#include "quorix/client/pagescomponent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quorix/client/clientroot.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/storage.h"
#include "quorix/params/listparam.h"

namespace Quorix {

namespace {

constexpr char kNeedsUpdate[] = "needsUpdateVisiblePage";
constexpr char kPageKey[] = "page";

int64 valueOf(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asLargeInt();
}

}  // namespace

DEFINE_CLASS(PagesComponent, RemoteComponent)

PagesComponent::PagesComponent(const String& name, bool followLayout, bool retargetWhileScrolling)
    : RemoteComponent(name), followLayout(followLayout), retargetWhileScrolling(retargetWhileScrolling) {
    makeParameters();
}

// The pointers are looked up by tag in this object's own parameters; copying them from other would
// leave the copy driving the parameters of other. The container is not taken over, so the copy
// needs its own attachContainer call.
PagesComponent::PagesComponent(const PagesComponent& other)
    : RemoteComponent(other),
      followLayout(other.followLayout),
      retargetWhileScrolling(other.retargetWhileScrolling) {
    pages = dynamic_cast<ListParam*>(parameters.getParameterByTag(kPagesTag));
    scroll = dynamic_cast<ListParam*>(parameters.getParameterByTag(kScrollTag));
    for (int32 i = 0; i < kToggleCount; i++)
        toggles[i] = parameters.getParameterByTag(kFirstToggleTag + i);
}

// attachContainer(nullptr) ends the observation and returns before it could post an update, so no
// new message follows the cancelled ones.
PagesComponent::~PagesComponent() {
    GetSignalHandler()->cancelMessages(asObserver());
    attachContainer(nullptr);
}

void PagesComponent::makeParameters() {
    pages = dynamic_cast<ListParam*>(parameters.addList("pages", kPagesTag));
    if (pages)
        pages->setFlag(ParamFlags::kSignalAlways, true);
    scroll = dynamic_cast<ListParam*>(parameters.addList("scroll", kScrollTag));
    if (scroll)
        scroll->setFlag(ParamFlags::kObservedByController, true);
    for (int32 i = 0; i < kToggleCount; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "activePage%d", int(i));
        toggles[i] = parameters.addParam(MutableCString(name), kFirstToggleTag + i);
    }
}

// The old container must be left before container is overwritten, since the observer is removed
// through it. Null detaches only.
void PagesComponent::attachContainer(IPageContainer* newContainer) {
    if (auto subject = adopt(queryInterfaceOf<ISubject>(container.get())))
        subject->removeObserver(asObserver());
    container = share(newContainer);
    if (!container)
        return;
    if (auto subject = adopt(queryInterfaceOf<ISubject>(container.get())))
        subject->addObserver(asObserver());
    // A target still held here counts pages of the previous container.
    targetPage = -1;
    if (followLayout && pages) {
        GetSignalHandler()->cancelMessages(asObserver());
        postUpdate(0);
    }
}

void PagesComponent::postUpdate(int32 delay) {
    postMessage(asObserver(), adopt(new Message(kNeedsUpdate)), delay);
}

// False without a container, so callers may use the container directly after a true result.
bool PagesComponent::hasPage(int32 index) {
    return container && index >= 0 && index < container->countPages();
}

// Gives -1 without a list, which hasPage rejects and no toggle matches.
int32 PagesComponent::currentPage() const {
    return pages ? int32(valueOf(pages)) : -1;
}

// restorePage is only read here and stays set until updateVisiblePage takes it, so several changes
// in a row each scroll to the restored page again.
void PagesComponent::containerChanged() {
    if (restorePage >= 0 && hasPage(restorePage))
        container->scrollTo(container->getPageRect(restorePage).left, false);
    postUpdate(1);
}

// With page 2 current, activePage2 becomes 1 and the others 0. A current page of -1, or one at or
// beyond kToggleCount, turns all of them off.
void PagesComponent::updateToggles() {
    const int32 current = currentPage();
    for (int32 i = 0; i < kToggleCount; i++)
        if (toggles[i])
            toggles[i]->setValue(Variant(int32(i == current ? 1 : 0)), false);
}

int32 PagesComponent::getVisiblePage() {
    if (!container || !scroll)
        return -1;
    const int32 position = int32(valueOf(scroll));
    const PageRect visible = container->getVisibleRect();
    int32 page = container->findPageAt(position + 5 * kMargin, visible.top);
    // A page whose left edge is cut off by more than kMargin gives way to the next one, if there
    // is one. With page 1 starting at 400 and the position at 700, 300 of it is hidden; if that
    // exceeds kMargin, page 2 is the result. The last page stays the result however far it is cut
    // off.
    if (page >= 0 && container->getPageRect(page).left + kMargin < position && hasPage(page + 1))
        page++;
    return page;
}

void PagesComponent::updateVisiblePage() {
    if (!container)
        return;
    if (followLayout && pages) {
        const int32 count = container->countPages();
        // A different count settles the matter without comparing titles; otherwise the comparison
        // stops at the first title that differs. The list is rebuilt only on a difference, so an
        // unchanged layout sends no signal.
        bool same = pages->countEntries() == count;
        for (int32 i = 0; same && i < count; i++) {
            String title, entry;
            container->getPageTitle(title, i);
            pages->printValue(entry, Variant(i));
            same = title == entry;
        }
        if (!same) {
            pages->removeAll();
            for (int32 i = 0; i < count; i++) {
                String title;
                container->getPageTitle(title, i);
                pages->appendString(title, -1);
            }
            // numPages, hasPages and title[n] are answered from this list, so they may have
            // changed with it.
            deferSignal(adopt(new Message(Signals::kPropertyChanged)));
        }
    }
    if (restorePage >= 0) {
        const int32 page = restorePage;
        // Cleared before the value is set, so the page is restored once and anything setValue sets
        // off finds no restore pending.
        restorePage = -1;
        if (pages)
            pages->setValue(Variant(page), true);
    } else if (pages) {
        const int32 current = currentPage();
        if (hasPage(current)) {
            const PageRect rect = container->getPageRect(current);
            const PageRect visible = container->getVisibleRect();
            // A current page that lies within the view on all four sides, give or take kMargin,
            // stays current even if other pages are visible too.
            if (rect.left + kMargin >= visible.left && rect.right - kMargin <= visible.right &&
                rect.top + kMargin >= visible.top && rect.bottom - kMargin <= visible.bottom) {
                // In view: a scroll heading for it has arrived, so the user's next scroll counts.
                if (targetPage == current)
                    targetPage = -1;
                updateToggles();
                return;
            }
        }
        const int32 visiblePage = getVisiblePage();
        // On the way from page 0 to page 3, pages 1 and 2 come into view while targetPage is 3,
        // and the value stays at 3 until page 3 is the visible one. With retargetWhileScrolling,
        // or with no target, the value follows the view at once.
        if (retargetWhileScrolling || targetPage < 0 || visiblePage == targetPage) {
            pages->setValue(Variant(visiblePage), false);
            targetPage = -1;
        }
    }
    updateToggles();
}

// Only the page list is handled here; other parameters take the base class's way to the client
// root.
bool PagesComponent::paramChanged(IParameter* parameter) {
    if (parameter != pages)
        return RemoteComponent::paramChanged(parameter);
    updateToggles();
    const int32 page = currentPage();
    if (scroll && hasPage(page)) {
        targetPage = page;
        Variant max;
        scroll->getMax(max);
        // The last pages may start beyond the furthest scroll position: with a page at 900 and a
        // maximum of 750, the scroll goes to 750.
        const int32 target = std::min(container->getPageRect(page).left, max.asInt());
        container->scrollTo(target, true);
    }
    if (scroll)
        signal(Message(Signals::kChanged));
    return true;
}

void PagesComponent::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kNeedsUpdate)) {
        updateVisiblePage();
        return;
    }
    if (subject && container && isSameObject(subject, container.get()) && isMessageID(message, Signals::kChanged)) {
        containerChanged();
        return;
    }
    RemoteComponent::notify(subject, message);
}

bool PagesComponent::getProperty(Variant& value, const CString& name) {
    const char* text = name.text();
    if (std::strcmp(text, "numPages") == 0) {
        value = int32(pages ? pages->countEntries() : 0);
        return true;
    }
    if (std::strcmp(text, "hasPages") == 0) {
        value = int32(pages && pages->countEntries() > 0 ? 1 : 0);
        return true;
    }
    if (std::strstr(text, "title[")) {
        // For "title[3]" strtol reads from the 3 and stops at the bracket, giving 3. A negative
        // index or one above INT32_MAX leaves the title empty, but the property still counts as
        // found.
        const char* open = std::strchr(text, '[');
        const long index = std::strtol(open + 1, nullptr, 10);
        String title;
        if (pages && index >= 0 && index <= INT32_MAX)
            pages->printValue(title, Variant(int32(index)));
        value = title;
        value.share();
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

bool PagesComponent::load(const Storage& storage) {
    int32 page = -1;
    // A missing key gives -1, meaning nothing to restore; save writes the same -1 when there is no
    // page list.
    restorePage = storage.getAttributes() && storage.getAttributes()->getInt(kPageKey, page) ? page : -1;
    return Component::load(storage);
}

bool PagesComponent::save(const Storage& storage) const {
    if (Attributes* attributes = storage.getAttributes())
        attributes->setInt(kPageKey, currentPage());
    return Component::save(storage);
}

}  // namespace Quorix
