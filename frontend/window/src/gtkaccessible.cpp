// The canvas's tooltips and its accessible children (gtkaccessible.h).
#include "tessaly/window/gtkaccessible.h"

#include <gtk/gtk.h>

#include <utility>

#include "quorix/gui/viewwords.h"

// Places the canvas's accessible children over their views; asks no room of its own, so that
// the window's size stays free.
struct TessalyAccessibleLayout {
    // GObject needs the parent instance first, so that a pointer to this struct is also a valid
    // GtkLayoutManager pointer.
    GtkLayoutManager parent;
};
struct TessalyAccessibleLayoutClass {
    GtkLayoutManagerClass parent;
};

G_DEFINE_TYPE(TessalyAccessibleLayout, tessaly_accessible_layout, GTK_TYPE_LAYOUT_MANAGER)

// A child standing for one view: no drawing, no input, only its role and words.
struct TessalyAccessibleView {
    GtkWidget parent;
    Quorix::Rect rect;  // in the canvas's coordinates
};
struct TessalyAccessibleViewClass {
    GtkWidgetClass parent;
};

G_DEFINE_TYPE(TessalyAccessibleView, tessaly_accessible_view, GTK_TYPE_WIDGET)

static void tessaly_accessible_layout_measure(GtkLayoutManager*, GtkWidget*, GtkOrientation, int, int* minimum,
                                              int* natural, int* minimumBaseline, int* naturalBaseline) {
    *minimum = *natural = 0;
    *minimumBaseline = *naturalBaseline = -1;
}

// Walks the canvas's children and gives each TessalyAccessibleView the rectangle addChild stored
// in it; the size GTK offers the canvas is not used. A rect from (10, 20) to (110, 50) becomes a
// 100 by 30 child moved to (10, 20).
static void tessaly_accessible_layout_allocate(GtkLayoutManager*, GtkWidget* widget, int, int, int) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        // The canvas may have children of another type, whose rect field would not exist; the cast
        // below is valid only after this check.
        if (!G_TYPE_CHECK_INSTANCE_TYPE(child, tessaly_accessible_view_get_type()))
            continue;
        const Quorix::Rect rect = reinterpret_cast<TessalyAccessibleView*>(child)->rect;
        int minimum = 0, natural = 0;
        // GTK warns about a widget that is given a size without having been measured first. The
        // results are not used, as the size comes from the view.
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
        const graphene_point_t origin = GRAPHENE_POINT_INIT(float(rect.left), float(rect.top));
        // A null transform stands for the identity, so this is a plain move. gtk_widget_allocate
        // takes the new transform over, and -1 means no baseline.
        gtk_widget_allocate(child, rect.getWidth(), rect.getHeight(), -1, gsk_transform_translate(nullptr, &origin));
    }
}

static void tessaly_accessible_layout_class_init(TessalyAccessibleLayoutClass* type) {
    GTK_LAYOUT_MANAGER_CLASS(type)->measure = tessaly_accessible_layout_measure;
    GTK_LAYOUT_MANAGER_CLASS(type)->allocate = tessaly_accessible_layout_allocate;
}

static void tessaly_accessible_layout_init(TessalyAccessibleLayout*) {}

// G_DEFINE_TYPE needs this function even when nothing is overridden. The role is no class setting
// here, since it differs from child to child (see addChild).
static void tessaly_accessible_view_class_init(TessalyAccessibleViewClass*) {}

// GObject hands out zeroed memory and runs no C++ constructor, so the rect gets its value here. It
// runs no destructor either: a field that owns memory would also need a finalize.
static void tessaly_accessible_view_init(TessalyAccessibleView* view) {
    view->rect = Quorix::Rect();
}

namespace Quorix {

// Judges by the first word, and only when another follows: "mute 3" gives "mute" and a check box,
// while "mute" alone stays a button. The word must match whole, so "tabs 1" is a button too.
AccessibleRole accessibleRoleOf(const std::string& controlName) {
    struct Prefix {
        const char* word;
        AccessibleRole role;
    };
    static const Prefix kPrefixes[] = {
        {"tab", AccessibleRole::kTab},       {"mode", AccessibleRole::kRadio},  {"fader", AccessibleRole::kSlider},
        {"pan", AccessibleRole::kSlider},    {"mute", AccessibleRole::kCheckBox}, {"solo", AccessibleRole::kCheckBox},
    };
    const std::string first = controlName.substr(0, controlName.find(' '));
    // The two sizes are equal just when the name holds no space, because substr then returns all
    // of it.
    if (first.size() < controlName.size())
        for (const Prefix& prefix : kPrefixes)
            if (first == prefix.word)
                return prefix.role;
    if (controlName == "host list" || controlName == "markers")
        return AccessibleRole::kList;
    return AccessibleRole::kButton;
}

std::vector<AccessibleItem> accessibleItemsOf(PageContent& content) {
    std::vector<AccessibleItem> items;
    for (const ViewWords& words : CollectViewWords(content.getRoot())) {
        AccessibleItem item;
        item.role = accessibleRoleOf(words.name);
        // A view without a title is named by its tooltip. The description is filled only when the
        // tooltip says something else than the label, so that a screen reader does not read the
        // same words twice.
        item.label = words.title.empty() ? words.tooltip : words.title;
        if (words.tooltip != item.label)
            item.description = words.tooltip;
        item.rect = words.rect;
        items.push_back(std::move(item));
    }
    return items;
}

// The states are tested in order, so the keyboard wins over the lyrics and the lyrics over the
// show page. A host titled "Studio" with its keyboard open gives "Studio: keyboard"; an untitled
// one gives "Host: keyboard".
std::string accessiblePageName(PageContent& content) {
    if (!content.isHostPageShown())
        return "Hosts";
    std::string name = content.getHostModel().title.empty() ? std::string("Host") : content.getHostModel().title;
    if (content.isKeyboardShown())
        name += ": keyboard";
    else if (content.isLyricsShown())
        name += ": lyrics";
    else if (content.isShowPageShown())
        name += ": show";
    return name;
}

namespace {

GtkAccessibleRole gtkRoleOf(AccessibleRole role) {
    // Without a default case a compiler can warn when a new role is missing here. Buttons leave
    // the switch for the return below.
    switch (role) {
        case AccessibleRole::kTab:
            return GTK_ACCESSIBLE_ROLE_TAB;
        case AccessibleRole::kRadio:
            return GTK_ACCESSIBLE_ROLE_RADIO;
        case AccessibleRole::kSlider:
            return GTK_ACCESSIBLE_ROLE_SLIDER;
        case AccessibleRole::kCheckBox:
            return GTK_ACCESSIBLE_ROLE_CHECKBOX;
        case AccessibleRole::kList:
            return GTK_ACCESSIBLE_ROLE_LIST;
        case AccessibleRole::kButton:
            break;
    }
    return GTK_ACCESSIBLE_ROLE_BUTTON;
}

}  // namespace

namespace {

// The tooltip of the view under the pointer; GTK moves it on once the pointer leaves the
// view's rectangle.
gboolean queryViewTooltip(GtkWidget*, int x, int y, gboolean keyboard, GtkTooltip* tooltip, gpointer data) {
    ViewWords words;
    // For a tooltip asked for by keyboard GTK leaves x and y undefined, so there is no view to
    // look up. FALSE tells GTK to show nothing.
    if (keyboard || !FindViewTooltip(static_cast<PageContent*>(data)->getRoot(), {x, y}, words))
        return FALSE;
    gtk_tooltip_set_text(tooltip, words.tooltip.c_str());
    const GdkRectangle area{words.rect.left, words.rect.top, words.rect.getWidth(), words.rect.getHeight()};
    gtk_tooltip_set_tip_area(tooltip, &area);
    return TRUE;
}

}  // namespace

struct GtkAccessibleViews::Parts {
    // What the children were made for: another value after a frame means another make-up.
    struct MakeUp {
        int32 layoutCount = -1;
        int32 rootChildren = -1;
        Rect page;
        bool operator==(const MakeUp&) const = default;
    };
    // Three values that are cheap to compare after each frame, in place of walking the views.
    // Whatever should bring a new pass through pageDrawn has to change at least one of them.
    static MakeUp makeUpOf(PageContent& content) {
        return {content.getLayoutCount(), content.getRoot().countChildren(), content.getPageRect()};
    }

    GtkWidget* canvas;  // one reference of ours
    PageContent& content;
    gulong tooltipHandler = 0;
    guint idle = 0;  // the pass that follows the page; 0: none pending
    MakeUp seen;
    // What the present children were built from; follow compares the page's new items with it.
    std::vector<AccessibleItem> items;
    std::string pageName;

    Parts(GtkWidget* canvas, PageContent& content)
        : canvas(GTK_WIDGET(g_object_ref(canvas))), content(content) {}

    // Leaves children of other types alone. The next sibling is read before the unparenting, which
    // cuts the child's links and may free it.
    void removeChildren() {
        GtkWidget* child = gtk_widget_get_first_child(canvas);
        while (child) {
            GtkWidget* next = gtk_widget_get_next_sibling(child);
            if (G_TYPE_CHECK_INSTANCE_TYPE(child, tessaly_accessible_view_get_type()))
                gtk_widget_unparent(child);
            child = next;
        }
    }

    void addChild(const AccessibleItem& item) {
        // The role is passed at creation because GTK does not allow it to change once it is set.
        GtkWidget* child = GTK_WIDGET(
            g_object_new(tessaly_accessible_view_get_type(), "accessible-role", gtkRoleOf(item.role), nullptr));
        reinterpret_cast<TessalyAccessibleView*>(child)->rect = item.rect;
        // GTK's search for the widget under the pointer skips the child, so presses and tooltip
        // queries still reach the canvas below it.
        gtk_widget_set_can_target(child, FALSE);
        gtk_widget_set_can_focus(child, FALSE);
        gtk_widget_set_focusable(child, FALSE);
        // The -1 ends the list of property and value pairs; without it GTK would read past the
        // arguments.
        gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, item.label.c_str(), -1);
        if (!item.description.empty())
            gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                           item.description.c_str(), -1);
        // A new widget's reference is floating and the parent takes it, so gtk_widget_unparent in
        // removeChildren is enough to let the child go.
        gtk_widget_set_parent(child, canvas);  // the canvas holds it
    }
};

GtkAccessibleViews::GtkAccessibleViews(GtkWidget* canvas, PageContent& content)
    : parts(std::make_unique<Parts>(canvas, content)) {
    gpointer layout = g_object_new(tessaly_accessible_layout_get_type(), nullptr);
    gtk_widget_set_layout_manager(canvas, GTK_LAYOUT_MANAGER(layout));  // the canvas's now
    // GTK emits "query-tooltip" only for widgets with this flag set. The handler gets the
    // PageContent itself, which must therefore outlive the connection.
    gtk_widget_set_has_tooltip(canvas, TRUE);
    parts->tooltipHandler = g_signal_connect(canvas, "query-tooltip", G_CALLBACK(queryViewTooltip), &content);
    follow();
}

// The canvas may live on, so everything that points back here is undone first: the idle pass holds
// this object and the tooltip handler holds the content. The canvas's reference goes last, since
// each step before it still uses the canvas.
GtkAccessibleViews::~GtkAccessibleViews() {
    if (parts->idle)
        g_source_remove(parts->idle);
    g_signal_handler_disconnect(parts->canvas, parts->tooltipHandler);
    gtk_widget_set_has_tooltip(parts->canvas, FALSE);
    parts->removeChildren();
    gtk_widget_set_layout_manager(parts->canvas, nullptr);
    g_object_unref(parts->canvas);
}

// Does nothing while a pass is pending or the make-up is unchanged. Several changed frames before
// the idle callback share one pass, as follow reads the page as it is by then.
void GtkAccessibleViews::pageDrawn() {
    if (parts->idle || Parts::makeUpOf(parts->content) == parts->seen)
        return;
    parts->idle = g_idle_add(
        +[](gpointer data) {
            auto* self = static_cast<GtkAccessibleViews*>(data);
            // Cleared first, because G_SOURCE_REMOVE ends this source. A stale id would block
            // later passes and make the destructor remove a source that is gone.
            self->parts->idle = 0;
            self->follow();
            return gboolean(G_SOURCE_REMOVE);
        },
        this);
}

void GtkAccessibleViews::follow() {
    // Noted before the early return below, so a make-up that leads to equal items is not walked
    // again after the next frame.
    parts->seen = Parts::makeUpOf(parts->content);
    if (std::string name = accessiblePageName(parts->content); name != parts->pageName) {
        parts->pageName = std::move(name);
        gtk_accessible_update_property(GTK_ACCESSIBLE(parts->canvas), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       parts->pageName.c_str(), -1);
    }
    std::vector<AccessibleItem> items = accessibleItemsOf(parts->content);
    // Equal items keep their children, so assistive tools do not lose the objects they are on. Any
    // difference, even one rectangle, replaces them all.
    if (items == parts->items)
        return;
    parts->items = std::move(items);
    parts->removeChildren();
    for (const AccessibleItem& item : parts->items)
        parts->addChild(item);
    // The new children carry a rect but have no place until the layout manager runs. The canvas's
    // measured size does not depend on them, so a new allocation is enough.
    gtk_widget_queue_allocate(parts->canvas);
}

// The reference stays valid with this object, but its contents change with the next pass of
// follow.
const std::vector<AccessibleItem>& GtkAccessibleViews::getItems() const {
    return parts->items;
}

}  // namespace Quorix
