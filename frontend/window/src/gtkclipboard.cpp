// The GDK clipboard backend.
#include "tessaly/window/gtkclipboard.h"

#include <gtk/gtk.h>

namespace Quorix {

// Takes a reference of its own to the display's clipboard. The "changed" signal reports later
// changes only, so the text already there is read once at the end.
GtkClipboardBackend::GtkClipboardBackend(GdkDisplay* display)
    : clipboard(GDK_CLIPBOARD(g_object_ref(gdk_display_get_clipboard(display)))) {
    changedHandler = g_signal_connect(clipboard, "changed", G_CALLBACK(+[](GdkClipboard*, gpointer data) {
                                          static_cast<GtkClipboardBackend*>(data)->readText();
                                      }),
                                      this);
    readText();
}

// The pending read is cancelled first, so that its late answer does not touch this object. A
// display opened by openDisplay is closed last, after the clipboard that belongs to it.
GtkClipboardBackend::~GtkClipboardBackend() {
    cancelRead();
    g_signal_handler_disconnect(clipboard, changedHandler);
    g_object_unref(clipboard);
    if (ownDisplay)
        gdk_display_close(ownDisplay);
}

// On failure returns null and puts the reason into problem, which is left alone on success. The
// backend closes the display because ownDisplay is set here; with a display passed to the
// constructor alone it stays null.
AutoPtr<GtkClipboardBackend> GtkClipboardBackend::openDisplay(const std::string& name, std::string& problem) {
    if (!gtk_is_initialized() && !gtk_init_check()) {
        problem = "GTK cannot be set up (no display)";
        return nullptr;
    }
    GdkDisplay* display = gdk_display_open(name.c_str());
    if (!display) {
        problem = "the display " + name + " cannot be opened";
        return nullptr;
    }
    auto backend = adopt(new GtkClipboardBackend(display));
    backend->ownDisplay = display;
    return backend;
}

tresult GtkClipboardBackend::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IClipboardBackend)
    return Unknown::queryInterface(iid, object);
}

bool GtkClipboardBackend::setText(const String& newText) {
    const MutableCString utf8(newText, Encoding::kUTF8);
    // Must come before the fields are set: GDK emits "changed" from within this call, and readText
    // then clears them.
    gdk_clipboard_set_text(clipboard, utf8.text());
    cancelRead();
    text = newText;
    hasText = true;
    return true;
}

bool GtkClipboardBackend::getText(String& out) {
    out = hasText ? text : String();
    return hasText;
}

// Drops our reference only; the running read holds its own until its callback ends. A null reading
// means that no read is pending.
void GtkClipboardBackend::cancelRead() {
    if (!reading)
        return;
    g_cancellable_cancel(reading);
    g_object_unref(reading);
    reading = nullptr;
}

void GtkClipboardBackend::takeText(const char* utf8) {
    // Null means no text, while an empty string still counts as text.
    hasText = utf8 != nullptr;
    text = utf8 ? String::fromUTF8(utf8) : String();
}

void GtkClipboardBackend::readText() {
    // The old text is forgotten at once, so getText answers false until a new text has arrived.
    cancelRead();
    hasText = false;
    text = String();
    // Our own text is at hand.
    if (gdk_clipboard_is_local(clipboard)) {
        GdkContentProvider* content = gdk_clipboard_get_content(clipboard);
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_STRING);
        if (content && gdk_content_provider_get_value(content, &value, nullptr))
            takeText(g_value_get_string(&value));
        g_value_unset(&value);
        return;
    }
    if (!gdk_content_formats_contain_gtype(gdk_clipboard_get_formats(clipboard), G_TYPE_STRING))
        return;
    reading = g_cancellable_new();
    g_object_set_data(G_OBJECT(reading), "backend", this);
    // The answer may come after the read was cancelled, and after this backend went: it holds
    // the read's cancellable and touches the backend only when the read was not cancelled
    // (every read is cancelled before the backend goes or starts another).
    gdk_clipboard_read_text_async(
        clipboard, reading,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* cancellable = static_cast<GCancellable*>(data);
            GError* error = nullptr;
            // Called even for a cancelled read, since it collects the result. On failure it
            // returns null, which takeText records as no text.
            char* utf8 = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
            if (!g_cancellable_is_cancelled(cancellable)) {
                auto* self =
                    static_cast<GtkClipboardBackend*>(g_object_get_data(G_OBJECT(cancellable), "backend"));
                // The cancellable outlives this call through the callback's own reference, dropped
                // at the end.
                self->cancelRead();  // done: drops our reference
                self->takeText(utf8);
            }
            g_clear_error(&error);
            g_free(utf8);
            g_object_unref(cancellable);
        },
        g_object_ref(reading));
}

}  // namespace Quorix
