// Export by dragging: the exporters, the export tasks and the drag handler.
#include "quorix/browser/fileexport.h"

#include "quorix/browser/fileoperation.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/storage/file.h"

#include <algorithm>

namespace Quorix {

namespace {

// Writes dragged objects as files into a target folder. FileExportDragHandler collects export
// items, either from the dragged element itself or through the exporters in FileExporterRegistry,
// and lists them in the drag sprite. On a drop it builds a FileExporter for the target folder,
// which turns each accepted item into a FileExportTask. The task picks a free name in prepare, and
// perform writes under a temporary name and renames at the end. setTargetFolder must have accepted
// a folder before runDrop does anything.
LocalizedString kExportText("FileExport", "Export");
LocalizedString kDownloadText("FileExport", "Download");
LocalizedString kExportToText("FileExport", "Export to \"%(1)\"");
LocalizedString kDownloadToText("FileExport", "Download to \"%(1)\"");
LocalizedString kExportingText("FileExport", "Exporting %(1)");
LocalizedString kExportingTitle("FileExport", "Exporting");
LocalizedString kExportedName("FileExport", "Exported");

String exportLastName(const IUrl& url) {
    String name;
    url.getName(name, true);
    return name;
}

// The item's name as one valid file name with the extension of its type.
String exportFileName(IFileExportItem& item, const String& given) {
    // A given name wins over the item's own.
    String name = given;
    if (name.isEmpty())
        item.getFileName(name);
    GetFileUtilities()->makeValidFileName(name);
    FileType type;
    if (item.getFileType(type) && !type.extension.isEmpty()) {
        String suffix = String::fromASCII(".");
        suffix.append(type.extension);
        // The suffix is added just where it is missing: with extension "wav", "take" becomes
        // "take.wav" and "take.wav" stays as it is.
        if (!name.endsWith(suffix, false))
            name.append(suffix);
    }
    return name;
}

}  // namespace

// FileExporterRegistry

FileExporterRegistry& FileExporterRegistry::instance() {
    static FileExporterRegistry registry;
    return registry;
}

// Keeps a reference to the exporter and ignores null. prepareItem asks exporters in the order they
// were added; one added twice is asked twice.
void FileExporterRegistry::add(IFileExporter* exporter) {
    if (exporter)
        exporters.push_back(share(exporter));
}

void FileExporterRegistry::remove(IFileExporter* exporter) {
    // Takes out every entry of this exporter, including repeated ones.
    exporters.erase(std::remove_if(exporters.begin(), exporters.end(),
                                   [&](const AutoPtr<IFileExporter>& entry) { return entry.get() == exporter; }),
                    exporters.end());
}

// FileExportTask

String FileExportTask::getProgressText() {
    String text;
    text.appendFormat(kExportingText.getText(), Variant(exportLastName(destination)));
    return text;
}

// Changes destination itself to a free name, so an existing file is not replaced. perform, the
// completion signal and the cleanup after a cancel all work with the changed name.
bool FileExportTask::prepare() {
    GetFileUtilities()->makeUnique(*GetFileSystem(), destination, false);
    return true;
}

bool FileExportTask::perform(IProgressNotify* progress) {
    IFileSystem& files = *GetFileSystem();
    // A hidden name beside the destination, free now; the item writes there.
    Url part(destination);
    // For "take.wav" the temporary name is ".take.wav.part". It lies in the destination's folder,
    // so finishing the file is a plain rename there.
    String hidden = String::fromASCII(".");
    hidden.append(exportLastName(destination)).append(String::fromASCII(".part"));
    if (!part.ascend() || !part.descend(hidden, IUrl::kFile))
        return false;
    GetFileUtilities()->makeUnique(files, part, false);
    // Zero from exportTo means success. A cancel counts as failure even if the item was written
    // completely, and the partial file is removed either way.
    if (item->exportTo(part, progress) != 0 || (progress && progress->isCanceled())) {
        if (files.fileExists(part))
            files.removeFile(part, 0);
        return false;
    }
    // The written file takes a free name; an entry that took the name meanwhile stays.
    for (int attempt = 0; attempt < 3; attempt++) {
        if (files.renameFile(part, exportLastName(destination), 0))
            return true;
        // Another name helps only when the name is taken; with any other error a retry would fail
        // the same way.
        if (files.getLastError() != IFileSystem::kExists)
            break;
        // destination moves on to the next free name, so the following attempt and everything
        // after the task use the name the file really gets.
        GetFileUtilities()->makeUnique(files, destination, false);
    }
    // Reached after three taken names or another rename error; the temporary file must not stay
    // behind.
    files.removeFile(part, 0);
    return false;
}

// Announces the new file once the batch is complete, and only for tasks that finished. Downloads
// are left out.
void FileExportTask::onBatchCompleted() {
    if (state == kDone && !item->isDownload())
        File::signalFileSystem(Signals::kFileCreated, destination);
}

void FileExportTask::onBatchCanceled() {
    // Only what this task wrote goes again.
    if (state == kDone && !item->isDownload())
        GetFileSystem()->removeFile(destination, 0);
}

// FileExporter

bool FileExporter::addItem(IFileExportItem* exportItem, const String& name) {
    if (!exportItem)
        return false;
    String own;
    FileType type;
    // An item that cannot tell its name or type is refused, even when the caller supplies a name.
    if (!exportItem->getFileName(own) || !exportItem->getFileType(type))
        return false;
    String fileName = name.isEmpty() ? own : name;
    if (fileName.isEmpty())
        fileName = kExportedName.getText();
    GetFileUtilities()->makeValidFileName(fileName);
    // Cleaning can still leave a name that is not legal, so the default name steps in a second
    // time.
    if (!isLegalFileName(fileName))
        fileName = kExportedName.getText();
    Url target(destinationFolder);
    if (!target.descend(fileName, IUrl::kFile))
        return false;
    // The extension comes from the item as well: one valid name part, or none.
    String extension = type.extension;
    GetFileUtilities()->makeValidFileName(extension);
    // The second argument tells whether the target, as named so far, already has a registered file
    // type.
    if (!extension.isEmpty())
        target.setExtension(extension, GetFileTypeRegistry()->findFileType(target) != nullptr);
    target.setFileType(type, false);
    // Whatever the item said, the file lies directly in the destination folder.
    String written;
    // The name is read back after the extension was set, because that step can change it. Name and
    // parent are then checked on the final location, the one the task will write.
    target.getName(written, true);
    Url parent(target);
    if (!isLegalFileName(written) || !parent.ascend() || !parent.isEqualUrl(destinationFolder, false))
        return false;
    auto task = adopt(new FileExportTask(exportItem));
    task->destination.assign(target);
    addTask(task.get());
    return true;
}

// FileExportDragHandler

FileExportDragHandler::FileExportDragHandler(IView* view) : DragHandler(view) {}

AutoPtr<IUnknown> FileExportDragHandler::prepareItem(IUnknown* element, IUnknown* context) {
    // An element that is an export item itself is taken directly, and no exporter is asked about
    // it.
    if (auto item = queryInterfacePtr<IFileExportItem>(element)) {
        if (item->isDownload())
            download = true;
        exportItems.push_back(item);
        return share(element);
    }
    bool collected = false;
    // All exporters are asked, so one element can yield items from several of them.
    for (const auto& exporter : FileExporterRegistry::instance().getExporters()) {
        auto list = adopt(new UnknownList);
        if (!exporter->collectItems(*list, element, context))
            continue;
        for (auto* node = list->getList().getHead(); node; node = node->next) {
            auto item = queryInterfacePtr<IFileExportItem>(node->item.get());
            if (!item)
                continue;
            collected = true;
            if (item->isDownload())
                download = true;
            // Items of an exporter without a format id are exported in every case. Those with one
            // become a choice, of which selectedItems takes just the selected alternative.
            if (exporter->getFormatId().isEmpty()) {
                exportItems.push_back(item);
                continue;
            }
            // Each exporter has one alternative for the whole drag; items from further elements
            // join the existing entry.
            auto found = std::find_if(alternatives.begin(), alternatives.end(),
                                      [&](const Alternative& entry) { return entry.exporter.get() == exporter.get(); });
            if (found == alternatives.end()) {
                Alternative entry;
                entry.exporter = exporter;
                FileType type;
                exporter->getFileType(type);
                entry.title = type.description;
                alternatives.push_back(std::move(entry));
                // push_back can move the vector's storage and so invalidate iterators, hence found
                // is taken anew.
                found = alternatives.end() - 1;
            }
            found->items.push_back(item);
        }
    }
    // Null tells the caller that nothing in this element can be exported.
    return collected ? share(element) : nullptr;
}

// Counts the items of all alternatives, not just of the selected one, so the number can exceed
// what a drop writes.
int32 FileExportDragHandler::countItems() const {
    size_t count = exportItems.size();
    for (const Alternative& alternative : alternatives)
        count += alternative.items.size();
    return int32(count);
}

void FileExportDragHandler::addLine(const String& line) {
    // Past the limit a single "..." closes spriteLines; spriteBuilder still gets each line.
    if (spriteLines.size() < size_t(Tessaly::SpriteBuilder::kMaxLines))
        spriteLines.push_back(line);
    else if (spriteLines.size() == size_t(Tessaly::SpriteBuilder::kMaxLines))
        spriteLines.push_back(String::fromASCII("..."));
    spriteBuilder.addText(line, 0);
}

String FileExportDragHandler::itemLine(IFileExportItem& item) const {
    return exportFileName(item, String());
}

String FileExportDragHandler::alternativeTitle(size_t index) const {
    String line = String::fromASCII(int32(index) == selected ? "[x] " : "[  ] ");
    line.append(alternatives[index].title);
    return line;
}

void FileExportDragHandler::finishItems() {
    spriteLines.clear();
    addLine((download ? kDownloadText : kExportText).getText());
    for (const auto& item : exportItems)
        addLine(itemLine(*item));
    // Titles with check marks appear only when there is something to choose.
    const bool several = alternatives.size() > 1;
    for (size_t i = 0; i < alternatives.size(); i++) {
        if (several) {
            // The index is noted before addLine, while the size still equals the position of the
            // title about to be added. updateKeys uses it to redraw the mark.
            alternatives[i].spriteLine = int32(spriteLines.size());
            addLine(alternativeTitle(i));
        }
        for (const auto& item : alternatives[i].items)
            addLine(itemLine(*item));
    }
}

bool FileExportDragHandler::setTargetFolder(const Url& folder) {
    // A refused folder leaves the target empty, which makes runDrop return false and the text drop
    // the folder name.
    targetFolder = Url();
    IFileSystem& files = *GetFileSystem();
    if (folder.getType() != IUrl::kFolder || !files.isLocalFile(folder) || files.isWriteProtected(folder))
        return false;
    targetFolder = folder;
    return true;
}

String FileExportDragHandler::updateKeys(uint32 keyBits) {
    const uint32 keys = keyBits & kKeyMask;
    if (keys != lastKeys) {
        lastKeys = keys;
        if (keys != 0 && alternatives.size() > 1) {
            selected = (selected + 1) % int32(alternatives.size());
            for (size_t i = 0; i < alternatives.size(); i++) {
                const int32 line = alternatives[i].spriteLine;
                // An alternative whose title was not listed has no line to update.
                if (line < 0)
                    continue;
                if (size_t(line) < spriteLines.size())
                    spriteLines[size_t(line)] = alternativeTitle(i);
                if (sprite)
                    spriteBuilder.replaceText(sprite.get(), line, alternativeTitle(i));
            }
        }
    }
    if (targetFolder.isEmpty())
        return (download ? kDownloadText : kExportText).getText();
    String text;
    text.appendFormat((download ? kDownloadToText : kExportToText).getText(), Variant(exportLastName(targetFolder)));
    return text;
}

// The pointers are borrowed: exportItems and alternatives hold the references, so the handler must
// outlive their use.
void FileExportDragHandler::selectedItems(std::vector<IFileExportItem*>& out) const {
    for (const auto& item : exportItems)
        out.push_back(item.get());
    if (selected >= 0 && size_t(selected) < alternatives.size())
        for (const auto& item : alternatives[size_t(selected)].items)
            out.push_back(item.get());
}

bool FileExportDragHandler::runDrop(std::vector<Url>& created, IProgressNotify* dialog) {
    if (targetFolder.isEmpty())
        return false;
    auto exporter = adopt(new FileExporter(targetFolder));
    if (dialog)
        exporter->setProgressDialog(dialog);
    std::vector<IFileExportItem*> items;
    selectedItems(items);
    // The result of addItem is not looked at, so an item that is refused is left out and the
    // others are still exported.
    for (IFileExportItem* item : items)
        exporter->addItem(item, String());
    const bool done = exporter->run(kExportingTitle.getText());
    // For a drag with downloads, created stays empty even when the run succeeds.
    if (done && !download)
        for (const auto& task : exporter->getTasks())
            if (task->state == BatchTask::kDone)
                created.push_back(task->destination);
    return done;
}

bool FileExportDragHandler::dragOver(DragEvent& event) {
    DragHandler::dragOver(event);
    // Passing lastKeys back in means no key change is seen, so moving the pointer refreshes the
    // text without switching the alternative.
    const String text = updateKeys(lastKeys);
    if (Borrowed<IDragSession> session = getDragSession(event))
        session->setResult(targetFolder.isEmpty() ? 0 : 2);
    if (sprite)
        spriteBuilder.replaceText(sprite.get(), 0, text);
    return true;
}

bool FileExportDragHandler::drop(DragEvent& event) {
    DragHandler::drop(event);
    // Only marks the drop; the files are written in afterDrop, which does nothing without this
    // mark.
    dropped = true;
    return true;
}

bool FileExportDragHandler::afterDrop() {
    if (!dropped)
        return false;
    std::vector<Url> created;
    runDrop(created);
    return true;
}

}  // namespace Quorix
