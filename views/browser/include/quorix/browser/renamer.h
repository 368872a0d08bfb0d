// Renaming: asks for a new name until it is acceptable: unchanged (nothing to do), free (the
// item gets it) or the dialog is canceled. A taken name brings a warning and the dialog again.
// FileRenamer renames a file or folder on disk, with "Show Extension" to edit the name with or
// without its extension, and announces the change with "FileMoved" on "Quorix.FileSystem".
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/url.h"

#include <functional>

namespace Quorix {

class Renamer : public Component {
public:
    DECLARE_CLASS(Renamer, Component)

    explicit Renamer(const String& name = String());
    ~Renamer() override;

    // The rename loop; the title is the dialog's. Returns whether the item got a new name
    // (false when canceled or unchanged).
    bool run(const String& title);

    // IObserver: the posted "warnExists".
    void notify(ISubject* subject, const IMessage& message) override;

    // The text of the "Name" parameter that the form edits.
    String getNameText();
    void setNameText(const String& text);

    // The dialog of every renamer whose class brings none: it shows the form "RenameDialog"
    // over the "Name" parameter and answers 1 when confirmed. The page that shows the items
    // sets it; without one the dialog counts as canceled.
    static std::function<int32(Renamer& renamer, const String& title)> dialog;

    String existsMessage;  // empty: "An object with this name already exists."
    String initialName;
    String newName;
    String oldName;
    bool succeeded = false;

protected:
    // Shows the form "RenameDialog" over the "Name" parameter; 1 confirmed. Here: the dialog
    // above.
    virtual int32 runDialog(const String& title) { return dialog ? dialog(*this, title) : 0; }
    virtual void adjustName(String& /*name*/) {}
    virtual bool exists(const String& /*name*/) { return false; }
    virtual bool performRename(const String& /*name*/) { return true; }
    // A name that may not be used at all: a warning (the text) and the dialog again.
    virtual bool isValidName(const String& /*name*/, String& /*why*/) { return true; }

private:
    String pendingWarning;
    bool tryName(const String& text);
    void postWarning(const String& text);
};

class FileRenamer : public Renamer {
public:
    DECLARE_CLASS(FileRenamer, Renamer)

    enum Tags : int32 { kShowExtensionTag = 200 };

    explicit FileRenamer(const Url& url = Url());

    // The location the item has under name: url's folder, name with url's type, and url's
    // extension appended unless the extension is shown.
    void buildTarget(Url& out, const String& name) const;

    bool paramChanged(IParameter* parameter) override;

    Url url;
    bool showExtension = false;

protected:
    bool exists(const String& name) override;
    bool performRename(const String& name) override;
    bool isValidName(const String& name, String& why) override;
};

}  // namespace Quorix
