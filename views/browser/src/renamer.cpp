// Renaming: the rename loop and the renamer of files and folders.
#include "quorix/browser/renamer.h"

#include "quorix/browser/fileoperation.h"
#include "quorix/object/localized.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/parameters.h"
#include "quorix/storage/file.h"
#include "quorix/system/errorhandler.h"
#include "tessaly/views/control/viewaccessor.h"

namespace Quorix {

// Asks for a new name in a dialog until the answer is usable or the dialog is dismissed, then
// applies it. run drives the loop; tryName adjusts, trims, compares, validates, looks for a clash
// and then renames. A refused name posts a warning, and the dialog opens again with that name in
// its field. FileRenamer supplies the checks and the move for an item of the file system. Its
// oldName, initialName and the field's text have to agree on whether the extension is included,
// and paramChanged keeps them in step.
std::function<int32(Renamer&, const String&)> Renamer::dialog;

BEGIN_TRANSLATION_SCOPE("FileRenamer")
LOCALIZED_TEXT(kObjectExists, "An object with this name already exists.")
LOCALIZED_TEXT(kFolderExists, "A folder with this name already exists.")
LOCALIZED_TEXT(kFileExists, "A file with this name already exists.")
LOCALIZED_TEXT(kCouldNotRenameFolder, "Could not rename this folder.")
LOCALIZED_TEXT(kCouldNotRenameFile, "Could not rename this file.")
LOCALIZED_TEXT(kInvalidName, "A name cannot be \".\" or \"..\" and cannot contain \"/\".")
END_TRANSLATION_SCOPE

DEFINE_CLASS(Renamer, Component)
DEFINE_CLASS(FileRenamer, Renamer)

namespace {

const CString kWarnExists("warnExists");
const CString kNameParam("Name");

bool isBlank(uchar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000;
}

// Narrows a begin/end window from both sides: "  a.txt " has 8 units, the window becomes 2 to 7
// and 5 units remain. Text made of blanks alone ends with begin == end and gives an empty string.
String trimmed(const String& text) {
    const uchar* units = text.text();
    int32 begin = 0, end = text.length();
    while (begin < end && isBlank(units[begin]))
        begin++;
    while (end > begin && isBlank(units[end - 1]))
        end--;
    return String::fromUnits(units ? units + begin : nullptr, end - begin);
}

String nameOf(const IUrl& url, bool withExtension) {
    String name;
    url.getName(name, withExtension);
    return name;
}

// The last name of the text without its extension, as a Url sees it.
String withoutExtension(const String& text) {
    Url probe;
    probe.setPath(text, IUrl::kFile);
    return nameOf(probe, false);
}

}  // namespace

Renamer::Renamer(const String& name) : initialName(name), oldName(name) {
    getParameters().addString(kNameParam, 0);
}

Renamer::~Renamer() {
    GetSignalHandler()->cancelMessages(static_cast<IObserver*>(this));
}

String Renamer::getNameText() {
    Variant value;
    if (IParameter* parameter = getParameters().findParameter(kNameParam))
        parameter->getValue(value);
    return value.asString();
}

void Renamer::setNameText(const String& text) {
    if (IParameter* parameter = getParameters().findParameter(kNameParam))
        parameter->setValue(Variant(text), true);
}

bool Renamer::run(const String& title) {
    newName = initialName;
    for (;;) {
        setNameText(newName);
        if (runDialog(title) != 1)
            return false;
        if (tryName(getNameText()))
            return succeeded;
    }
}

// True means the loop is over, not that the rename worked: a failed performRename also ends it,
// with succeeded false. False brings the dialog up again.
bool Renamer::tryName(const String& text) {
    // An emptied field keeps the previous candidate, which is initialName on the first round.
    if (!text.isEmpty())
        newName = text;
    adjustName(newName);
    newName = trimmed(newName);
    if (newName == oldName)
        return true;
    if (newName.isEmpty())
        return false;
    String why;
    if (!isValidName(newName, why)) {
        postWarning(why);
        return false;
    }
    if (!exists(newName)) {
        succeeded = performRename(newName);
        return true;
    }
    if (existsMessage.isEmpty())
        existsMessage = kObjectExists.getText();
    postWarning(existsMessage);
    return false;
}

void Renamer::postWarning(const String& text) {
    // Shown once the dialog is up again: posted, with a reference the message delivery ends.
    pendingWarning = text;
    retain();
    GetSignalHandler()->postMessage(static_cast<IObserver*>(this), new Message(kWarnExists), 0);
}

void Renamer::notify(ISubject* subject, const IMessage& message) {
    if (message.getID() != kWarnExists) {
        Component::notify(subject, message);
        return;
    }
    Tessaly::Alert::showWarning(pendingWarning);
    // Balances the retain in postWarning. It comes last because this may be the final reference,
    // after which no member may be touched.
    release();
}

FileRenamer::FileRenamer(const Url& location) : url(location) {
    initialName = oldName = nameOf(url, false);
    existsMessage = url.getType() == IUrl::kFolder ? kFolderExists.getText() : kFileExists.getText();
    getParameters().addParam(CString("Show Extension"), kShowExtensionTag);
}

// Goes up to the parent, then down to name with the item's own type. While the extension is
// hidden, "Notes" typed for "Report.TXT" gives "Notes.TXT".
void FileRenamer::buildTarget(Url& out, const String& name) const {
    out.assign(url);
    out.ascend();
    out.descend(name, url.getType());
    String extension;
    if (!showExtension && url.getType() != IUrl::kFolder && url.getExtension(extension)) {
        // The extension as the file has it (getExtension answers it in lower case).
        String full = nameOf(url, true);
        const String stem = nameOf(url, false);
        // The + 1 skips the dot: in "Report.TXT" the stem has 6 units and the full name 10, so 3
        // units from index 7 are taken.
        extension = String::fromUnits(full.text() + stem.length() + 1, full.length() - stem.length() - 1);
        out.setExtension(extension, false);
    }
}

bool FileRenamer::paramChanged(IParameter* parameter) {
    if (!parameter || parameter->getTag() != kShowExtensionTag)
        return Renamer::paramChanged(parameter);
    Variant value;
    parameter->getValue(value);
    const bool show = value.asInt() != 0;
    // Without this, a repeated notification with the same value would append the extension a
    // second time.
    if (show == showExtension)
        return true;
    showExtension = show;
    String text = getNameText();
    const String full = nameOf(url, true);
    const String stem = nameOf(url, false);
    if (!show)
        text = withoutExtension(text);
    else if (full.length() > stem.length())
        text.append(String::fromUnits(full.text() + stem.length(), full.length() - stem.length()));
    setNameText(text);
    // Both change form together with the field; otherwise tryName would take an untouched
    // "Report.TXT" for a change from "Report".
    oldName = initialName = show ? full : stem;
    return true;
}

bool FileRenamer::isValidName(const String& name, String& why) {
    if (isLegalFileName(name))
        return true;
    why = kInvalidName.getText();
    return false;
}

bool FileRenamer::exists(const String& name) {
    // Where the file system ignores case, "report" typed for "Report" would find the item itself
    // and be refused as a clash, so a change of case alone is reported as free.
    if (!GetFileSystem()->isCaseSensitive() && url.isNativePath() &&
        name.compare(oldName, StringFlags::kIgnoreCase) == 0)
        return false;
    Url target;
    buildTarget(target, name);
    return GetFileSystem()->fileExists(target);
}

bool FileRenamer::performRename(const String& name) {
    Url target;
    buildTarget(target, name);
    File::signalFileSystem(CString("ReleaseFile"), url);
    IFileSystem& files = *GetFileSystem();
    // The errors of this rename alone: the alert names the reason only while it holds one.
    GetErrorHandler()->clear();
    // A rename that only changes letter case on a file system that ignores case is a move
    // onto the item itself; any other target that exists is never replaced.
    const bool ok = files.moveFile(target, url, 0, nullptr);
    if (!ok)
        Tessaly::Alert::showLastError(url.getType() == IUrl::kFolder ? kCouldNotRenameFolder.getText()
                                                                     : kCouldNotRenameFile.getText());
    // The item's present place decides: target after a move, url after a failure. For a local item
    // FileMoved goes out either way, with 1 or 0 as its last argument, so a receiver has to look
    // at it.
    if (files.isLocalFile(ok ? target : url)) {
        SignalSource source(Signals::kFileSystem);
        auto from = adopt(new Url(url));
        auto to = adopt(new Url(target));
        source.signal(Message(CString("FileMoved"), Variant(from->asUnknown()), Variant(to->asUnknown()),
                              Variant(int64(ok ? 1 : 0))));
    }
    return ok;
}

}  // namespace Quorix
