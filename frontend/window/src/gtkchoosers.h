// GTK 4's native file chooser as the GUI library's folder dialog (kFolderSelectorClass) and
// file dialog (kFileSelectorClass), made through the plug-in manager while a GtkChoosers lives
// (the window registers it while it is open). A modal run spins a nested GLib main loop until
// the chooser answers; runAsync answers through an operation that completes then.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "quorix/autoptr.h"

namespace Quorix {

class GtkChoosers {
public:
    // parent: the window the choosers are transient for (may answer null).
    explicit GtkChoosers(std::function<GtkWindow*()> parent);
    ~GtkChoosers();
    GtkChoosers(const GtkChoosers&) = delete;
    GtkChoosers& operator=(const GtkChoosers&) = delete;

    class Factory;

private:
    AutoPtr<Factory> factory;
};

}  // namespace Quorix
