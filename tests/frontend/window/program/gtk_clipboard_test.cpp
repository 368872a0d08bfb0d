// The GDK clipboard backend on an X server of the test's own (Xvfb), with two connections to it
// standing for two programs: text set through one is the X server's clipboard text that the
// other reads, both ways, and Ctrl+C over a page's list view puts the selected row there.
//
// Skipped, with the reason, only where no X server can be started.
#include "scoped_variable.h"
#include "shared_x_server.h"
#include "x_server.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "quorix/gui/clipboard.h"
#include "quorix/object/startup.h"
#include "tessaly/window/gtkclipboard.h"
#include "tessaly/window/pageviews.h"

// GTK, GLib and the libraries below them keep memory until the process ends (type
// registrations, caches, the display connections): not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-4.so\nleak:libgdk_pixbuf-2.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\nleak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangocairo-1.0.so\n"
           "leak:libpangoft2-1.0.so\nleak:libharfbuzz.so\nleak:libcairo.so\nleak:libpixman-1.so\n"
           "leak:libX11.so\nleak:libxkbcommon.so\nleak:libepoxy.so\nleak:libEGL\nleak:libGLX\n"
           "leak:libGLdispatch\n";
}

namespace gtk_clipboard_test {

using namespace Quorix;
using Quorix::Test::findProgram;
using Quorix::Test::ScopedVariable;
using Quorix::Test::XServer;

// Runs GLib's main loop until the backend holds that text, or a minute has passed (a timeout
// source wakes the loop then); true when it does.
bool waitForText(GtkClipboardBackend& backend, const std::string& expected) {
    bool late = false;
    const guint limit = g_timeout_add_seconds(
        60,
        +[](gpointer data) {
            *static_cast<bool*>(data) = true;
            return gboolean(G_SOURCE_REMOVE);
        },
        &late);
    const String wanted = String::fromUTF8(expected.c_str());
    String text;
    while (!(backend.getText(text) && text == wanted) && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(limit);
    return !late;
}

std::string textOf(GtkClipboardBackend& backend) {
    String text;
    backend.getText(text);
    return MutableCString(text, Encoding::kUTF8).text();
}

TEST(GtkClipboardTest, TextCopiedByOneProgramIsReadByTheOtherAndCtrlCCopiesTheSelectedRow) {
    std::string problem;
    const XServer& server = Quorix::Test::sharedXServer(problem);
    if (server.display.empty())
        GTEST_SKIP() << "no X server can be started here: " << problem;
    ScopedVariable display("DISPLAY", server.display);
    ScopedVariable backend("GDK_BACKEND", "x11");
    ScopedVariable wayland("WAYLAND_DISPLAY", "");

    AutoPtr<GtkClipboardBackend> mine = GtkClipboardBackend::openDisplay(server.display, problem);
    ASSERT_TRUE(mine) << problem;
    AutoPtr<GtkClipboardBackend> other = GtkClipboardBackend::openDisplay(server.display, problem);
    ASSERT_TRUE(other) << problem;
    String text;
    EXPECT_FALSE(other->getText(text)) << "the X server's clipboard starts empty";
    EXPECT_TRUE(text.isEmpty());

    // Our own text answers at once; the other program reads it through the X server.
    ASSERT_TRUE(mine->setText(String::fromUTF8("Intro \xC3\xA4")));
    EXPECT_EQ(textOf(*mine), "Intro \xC3\xA4");
    EXPECT_TRUE(waitForText(*other, "Intro \xC3\xA4")) << textOf(*other);

    // And back: the other program's text takes ours' place.
    ASSERT_TRUE(other->setText(String::fromASCII("Chorus")));
    EXPECT_TRUE(waitForText(*mine, "Chorus")) << textOf(*mine);

    // The program's clipboard on the display: Ctrl+C over the marker list copies the selected
    // row's text, which the other program reads.
    ASSERT_TRUE(runInitializers());  // the list items' converter
    GetClipboard()->setBackend(mine.get());
    PageContent content({0, 0, 1024, 640}, PageActions());
    HostPageModel page;
    page.markers = {{"1.1.1", "Intro"}, {"5.1.1", "Verse"}};
    content.showHostPage(page, nullptr);
    const Rect list = PageLayout::markerList(content.getPageRect());
    const Point verse{list.left + 120,
                      list.top + 36 + PageLayout::kMarkerRowHeight + PageLayout::kMarkerRowHeight / 2};
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, verse, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, verse));
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'c', 'c', kCommand)));
    EXPECT_TRUE(waitForText(*other, "Verse")) << textOf(*other);
    GetClipboard()->setBackend(nullptr);
    terminate();
}

}  // namespace gtk_clipboard_test
