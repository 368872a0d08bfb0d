// The canvas's accessible children in GTK on an X server of the test's own (Xvfb): read back
// through GTK's accessible properties, the host page's buttons ("Play", "Stop", ...) are
// children with their role and label over their controls that take no input, the canvas's
// label names the page; after another page is drawn the children follow it in an idle pass,
// and they go with their owner.
//
// Skipped, with the reason, only where no X server can be started.
#include "scoped_variable.h"
#include "shared_x_server.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorix/object/startup.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/gtkaccessible.h"
#include "tessaly/window/pageviews.h"

namespace gtk_accessible_test {

using namespace Quorix;
using Quorix::Test::ScopedVariable;
using Quorix::Test::XServer;

// Runs GLib's main loop until done answers true, or a minute has passed; true when it did.
bool runUntil(const std::function<bool()>& done) {
    bool late = false;
    const guint limit = g_timeout_add_seconds(
        60,
        +[](gpointer data) {
            *static_cast<bool*>(data) = true;
            return gboolean(G_SOURCE_REMOVE);
        },
        &late);
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(limit);
    return !late;
}

// Empty when the accessible's property is that text, else what it is.
std::string propertyProblem(GtkWidget* widget, GtkAccessibleProperty property, const std::string& text) {
    char* problem = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), property, text.c_str());
    std::string result = problem ? std::string("it is '") + problem + "'" : std::string();
    g_free(problem);
    return result;
}

std::vector<GtkWidget*> childrenOf(GtkWidget* widget) {
    std::vector<GtkWidget*> children;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        children.push_back(child);
    return children;
}

HostPageModel studioPage() {
    HostPageModel page;
    page.title = "Studio";
    page.tempo = "120.00";
    page.primaryPosition = "00:00:01.000";
    ChannelStrip strip;
    strip.group = "channel";
    strip.name = "ch1";
    strip.label = "Vocal";
    page.channels.push_back(strip);
    return page;
}

TEST(GtkAccessibleTest, TheCanvasListsThePagesButtonsAndFollowsTheNextPage) {
    std::string problem;
    const XServer& server = Quorix::Test::sharedXServer(problem);
    if (server.display.empty())
        GTEST_SKIP() << "no X server can be started here: " << problem;
    ScopedVariable display("DISPLAY", server.display);
    ScopedVariable backend("GDK_BACKEND", "x11");
    ScopedVariable wayland("WAYLAND_DISPLAY", "");
    // The accessible properties are read in the process: no accessibility bus is looked for.
    ScopedVariable accessibility("GTK_A11Y", "test");
    ASSERT_TRUE(gtk_is_initialized() || gtk_init_check());
    ASSERT_TRUE(runInitializers());

    PageActions actions;
    actions.openKeyboard = [] {};
    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(studioPage(), nullptr);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 640);
    // A plain container stands in for the window's canvas.
    GtkWidget* canvas = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_window_set_child(GTK_WINDOW(window), canvas);
    auto views = std::make_unique<GtkAccessibleViews>(canvas, content);
    gtk_window_present(GTK_WINDOW(window));

    const std::vector<AccessibleItem> items = views->getItems();
    ASSERT_EQ(items, accessibleItemsOf(content));
    EXPECT_TRUE(gtk_widget_get_has_tooltip(canvas));
    EXPECT_EQ(propertyProblem(canvas, GTK_ACCESSIBLE_PROPERTY_LABEL, "Studio"), "");
    ASSERT_TRUE(runUntil([&] {
        const std::vector<GtkWidget*> children = childrenOf(canvas);
        return children.size() == items.size() && !children.empty() && gtk_widget_get_width(children[0]) > 0;
    })) << "the children are placed";

    const std::vector<GtkWidget*> children = childrenOf(canvas);
    std::vector<std::string> labels;
    for (size_t i = 0; i < items.size(); i++) {
        const AccessibleItem& item = items[i];
        SCOPED_TRACE(item.label);
        labels.push_back(item.label);
        GtkWidget* child = children[i];
        EXPECT_EQ(propertyProblem(child, GTK_ACCESSIBLE_PROPERTY_LABEL, item.label), "");
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(child)),
                  item.role == AccessibleRole::kTab ? GTK_ACCESSIBLE_ROLE_TAB : GTK_ACCESSIBLE_ROLE_BUTTON);
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(child, canvas, &bounds));
        EXPECT_EQ(Rect(int32(bounds.origin.x), int32(bounds.origin.y), int32(bounds.origin.x + bounds.size.width),
                       int32(bounds.origin.y + bounds.size.height)),
                  item.rect);
        EXPECT_FALSE(gtk_widget_get_can_target(child)) << "the canvas takes every event";
        EXPECT_FALSE(gtk_widget_get_focusable(child));
    }
    for (const char* label : {"Back", "Play", "Stop", "Record", "Keyboard"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;

    // Another page: the children follow once a frame of it was drawn.
    content.showStartPage(makeGalleryStartPage());
    views->pageDrawn();
    ASSERT_TRUE(runUntil([&] { return propertyProblem(canvas, GTK_ACCESSIBLE_PROPERTY_LABEL, "Hosts").empty(); }));
    std::vector<std::string> startLabels;
    for (GtkWidget* child : childrenOf(canvas))
        for (const char* label : {"Options", "Demo", "Rescan", "Play"})
            if (propertyProblem(child, GTK_ACCESSIBLE_PROPERTY_LABEL, label).empty())
                startLabels.push_back(label);
    EXPECT_EQ(startLabels, (std::vector<std::string>{"Options", "Demo", "Rescan"}));
    EXPECT_EQ(childrenOf(canvas).size(), views->getItems().size());

    views = nullptr;
    EXPECT_TRUE(childrenOf(canvas).empty()) << "the children go with their owner";
    EXPECT_FALSE(gtk_widget_get_has_tooltip(canvas));
    gtk_window_destroy(GTK_WINDOW(window));
    terminate();
}

}  // namespace gtk_accessible_test
