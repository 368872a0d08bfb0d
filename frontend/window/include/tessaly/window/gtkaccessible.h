// The window's words for a person besides its pixels: the tooltip of the view under the pointer,
// and the views known by a name exposed to assistive technology.
//
// GTK 4.8 has no accessible objects of a program's own for what is not a widget, so each seen
// view with words gets a light child widget of the canvas: the role and label are the view's,
// it lies over the view's seen rectangle, draws nothing and takes no input (every event stays
// the canvas's). The canvas's own label names the page. The children follow the page's make-up
// (another page, size or overlay), looked at after a frame and made anew in an idle pass of
// GLib's loop only when it changed; a frame itself does no more than compare three numbers.
//
//     gtk->accessible = std::make_unique<GtkAccessibleViews>(canvas, content);
//     ... after each frame drawn: gtk->accessible->pageDrawn();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessaly/window/pageviews.h"

typedef struct _GtkWidget GtkWidget;

namespace Quorix {

enum class AccessibleRole { kButton, kTab, kRadio, kSlider, kCheckBox, kList };

struct AccessibleItem {
    AccessibleRole role = AccessibleRole::kButton;
    std::string label;        // the name a person knows the view by
    std::string description;  // its tooltip when that says more than the label; else empty
    Rect rect;                // the view's seen part, in the page's coordinates

    bool operator==(const AccessibleItem&) const = default;
};

// The role of a page's control by its name: "tab inputs" a tab, "mode fader" a radio button,
// "fader channel/ch1" and "pan …" sliders, "mute …" and "solo …" check boxes, the lists
// ("host list", "markers") lists; any other a button.
AccessibleRole accessibleRoleOf(const std::string& controlName);
// An item for every seen view of the page (overlays too) with a title or a tooltip, in the
// order they are drawn.
std::vector<AccessibleItem> accessibleItemsOf(PageContent& content);
// The page's name: "Hosts" on the start page; on a host's page its title, and after it the page
// shown in place of the mixer ("Studio: keyboard").
std::string accessiblePageName(PageContent& content);

class GtkAccessibleViews {
public:
    // canvas: the widget the page is drawn in (its tooltips and children are ours while this
    // lives; it is kept alive that long); content: the page, which outlives this.
    GtkAccessibleViews(GtkWidget* canvas, PageContent& content);
    ~GtkAccessibleViews();
    GtkAccessibleViews(const GtkAccessibleViews&) = delete;
    GtkAccessibleViews& operator=(const GtkAccessibleViews&) = delete;

    // After a frame: when the page's make-up changed since the last look, the children are
    // made anew in an idle pass (not within the frame).
    void pageDrawn();
    // Makes the children and the canvas's label anew now, when they differ from the page's.
    void follow();
    // The items the children stand for.
    const std::vector<AccessibleItem>& getItems() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

}  // namespace Quorix
