// The clipboard of a GDK display as the program's clipboard backend. Copied text goes to the
// display's clipboard at once. Pasting answers the clipboard's text as last read: every change
// of the display's clipboard starts a read of its text (another program's answers later), so
// that no call waits for another program: the answer comes through GLib's main loop.
#pragma once

#include <string>

#include "quorix/gui/clipboard.h"

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GdkClipboard GdkClipboard;
typedef struct _GCancellable GCancellable;

namespace Quorix {

class GtkClipboardBackend : public Unknown, public IClipboardBackend {
public:
    // The clipboard of an open display (the caller's: it stays open).
    explicit GtkClipboardBackend(GdkDisplay* display);
    ~GtkClipboardBackend() override;
    // The clipboard of the X display of that name, opened for the backend and closed with it
    // (GTK is set up first when it is not); null with the reason when it cannot be opened.
    static AutoPtr<GtkClipboardBackend> openDisplay(const std::string& name, std::string& problem);
    GtkClipboardBackend(const GtkClipboardBackend&) = delete;
    GtkClipboardBackend& operator=(const GtkClipboardBackend&) = delete;

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override;

    bool setText(const String& text) override;
    // False (out emptied) while the clipboard holds no text or its text is still being read.
    bool getText(String& out) override;

private:
    GdkDisplay* ownDisplay = nullptr;  // one the backend opened
    GdkClipboard* clipboard;           // one reference of ours
    unsigned long changedHandler = 0;
    GCancellable* reading = nullptr;  // the read under way, one reference
    String text;
    bool hasText = false;

    // The clipboard changed: its text anew.
    void readText();
    void cancelRead();
    void takeText(const char* utf8);
};

}  // namespace Quorix
