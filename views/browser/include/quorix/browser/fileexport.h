// Export by dragging: objects that are not files but can be written as files (presets, items of
// a store) dropped on a folder of the file browser are written into that folder, one task per
// item, in a batch with progress. An object that can be written in several formats offers
// each as an alternative in the drag sprite ("[x] " the selected one, "[  ] " the others); a
// new combination of modifier keys selects the next.
//
// An export never writes outside the drop folder (a name is made one valid file name) and never
// over an existing file: each item is written under a hidden name in the folder and then takes
// a free name there without replacing anything. A canceled export deletes only what its own
// finished tasks wrote.
#pragma once

#include "quorix/browser/batchoperation.h"
#include "tessaly/views/control/draghandler.h"

#include <vector>

namespace Quorix {

// An object that can be written as a file.
struct IFileExportItem : IUnknown {
    QUORIX_DECLARE_IID(0x06020167, 0xC3DA, 0x4456, 0xA8, 0x4C, 0x7C, 0x29, 0xD0, 0x18, 0x5C, 0x8B)

    virtual bool getFileName(String& out) = 0;
    virtual bool getFileType(FileType& out) = 0;
    // The data comes from elsewhere (the texts say "Download").
    virtual bool isDownload() = 0;
    // Writes the file; 0 on success.
    virtual int32 exportTo(const IUrl& destination, IProgressNotify* progress) = 0;

protected:
    ~IFileExportItem() = default;
};

// Turns dragged objects into export items of one format.
struct IFileExporter : IUnknown {
    QUORIX_DECLARE_IID(0x5B1E7C2A, 0x94D3, 0x4F08, 0xB6, 0x21, 0x3C, 0x8D, 0x70, 0xE4, 0x15, 0xA9)

    // Empty: the items are exported as they are, not offered as an alternative.
    virtual CString getFormatId() = 0;
    virtual void getFileType(FileType& out) = 0;
    // Appends the export items of data (for the drop target); false when there are none.
    virtual bool collectItems(UnknownList& out, IUnknown* data, IUnknown* target) = 0;

protected:
    ~IFileExporter() = default;
};

// The exporters that drags ask, in the order added; lives until the end of the program.
class FileExporterRegistry {
public:
    static FileExporterRegistry& instance();
    void add(IFileExporter* exporter);
    void remove(IFileExporter* exporter);
    const std::vector<AutoPtr<IFileExporter>>& getExporters() const { return exporters; }

private:
    std::vector<AutoPtr<IFileExporter>> exporters;
};

class FileExportTask : public BatchTask {
public:
    explicit FileExportTask(IFileExportItem* item) : item(share(item)) {}

    IFileExportItem* getItem() const { return item.get(); }

    String getProgressText() override;
    // A free name in the destination folder.
    bool prepare() override;
    // Writes under a hidden name, then takes the free name without replacing anything.
    bool perform(IProgressNotify* progress) override;
    void onBatchCompleted() override;
    void onBatchCanceled() override;

private:
    AutoPtr<IFileExportItem> item;
};

// One export drop: the tasks into one folder.
class FileExporter : public BatchOperation {
public:
    explicit FileExporter(const Url& destinationFolder) : destinationFolder(destinationFolder) {}

    // A task for the item under name (empty: the item's own name, else "Exported"), made one
    // valid file name with the extension of the item's file type; false, nothing added, when
    // the item gives no name or type.
    bool addItem(IFileExportItem* exportItem, const String& name);
    const Url& getDestinationFolder() const { return destinationFolder; }

private:
    Url destinationFolder;
};

class FileExportDragHandler : public Tessaly::DragHandler {
public:
    static constexpr uint32 kKeyMask = 0x78;

    explicit FileExportDragHandler(IView* view = nullptr);

    // Export items as they are, or those that the registered exporters make of the element.
    AutoPtr<IUnknown> prepareItem(IUnknown* element, IUnknown* context) override;
    // The sprite: "Export" (or "Download"), the items and the alternatives, up to 100 lines,
    // then "...".
    void finishItems() override;

    // The folder becomes the target when it is a local, writable folder.
    bool setTargetFolder(const Url& folder);
    const Url& getTargetFolder() const { return targetFolder; }

    // The action text for the target; a new combination of keys that is not empty selects the
    // next alternative.
    String updateKeys(uint32 keyBits);

    // Exports into the target folder behind the progress dialog (the program's unless one is
    // given); the files written by a completed run, in task order (none for a download).
    bool runDrop(std::vector<Url>& created, IProgressNotify* dialog = nullptr);

    bool dragOver(DragEvent& event) override;
    bool drop(DragEvent& event) override;
    bool afterDrop() override;

    int32 countItems() const;
    bool isDownload() const { return download; }
    int32 getSelectedAlternative() const { return selected; }
    int32 countAlternatives() const { return int32(alternatives.size()); }
    const std::vector<String>& getSpriteLines() const { return spriteLines; }

private:
    struct Alternative {
        AutoPtr<IFileExporter> exporter;
        std::vector<AutoPtr<IFileExportItem>> items;
        String title;
        int32 spriteLine = -1;
    };
    std::vector<AutoPtr<IFileExportItem>> exportItems;
    std::vector<Alternative> alternatives;
    std::vector<String> spriteLines;
    Url targetFolder;
    int32 selected = 0;
    uint32 lastKeys = 0;
    bool download = false;
    bool dropped = false;

    void addLine(const String& line);
    String alternativeTitle(size_t index) const;
    String itemLine(IFileExportItem& item) const;
    void selectedItems(std::vector<IFileExportItem*>& out) const;
};

}  // namespace Quorix
