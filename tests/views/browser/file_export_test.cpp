// Export by dragging on a temporary folder: the names an export writes (always in the drop
// folder, never over an existing file), the sprite and its alternatives cycled by keys,
// downloads, failures that leave nothing behind, and a canceled export that deletes only what
// it wrote.
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/fileexport.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/signals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace file_export_test {

// The result is a copy of its own, made before the temporary MutableCString goes away.
std::string plainText(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// An exportable object that writes its content into the file it is given.
class ExportItem : public Unknown, public IFileExportItem {
public:
    // Inside the initializers the name in parentheses is the parameter and the one before it is
    // the member, so the equal names do not clash.
    ExportItem(const char* name, const char* extension, const char* content = "data")
        : name(name), extension(extension), content(content) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IFileExportItem)
        return Unknown::queryInterface(iid, object);
    }
    // The name is filled in even when hasName is false, so a caller has to go by the return value
    // and not by the text.
    bool getFileName(String& out) override {
        out = String::fromUTF8(name.c_str());
        return hasName;
    }
    bool getFileType(FileType& out) override {
        out = FileType("Exported Item", extension.c_str(), "application/x-item");
        return true;
    }
    bool isDownload() override { return download; }
    // Any result but 0 counts as a failure. The content is written before the result is chosen, so
    // a failing item still leaves a file behind for the exporter to clear away.
    int32 exportTo(const IUrl& destination, IProgressNotify*) override {
        written.push_back(toPosixPathText(destination));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the cancel flag is raised below.
        std::ofstream(toPosixPathText(destination)) << content;
        if (cancelWhenWritten)
            *cancelWhenWritten = true;
        return fail ? 1 : 0;
    }

    std::string name, extension, content;
    bool hasName = true;
    bool download = false;
    bool fail = false;
    // Points at a flag owned by someone else, here ExportProgress::canceled, which must live until
    // the run is over. Null means that the item cancels nothing.
    bool* cancelWhenWritten = nullptr;  // Cancel pressed while this item is written
    std::vector<std::string> written;
};

// An exporter of one format: every dragged ExportItem becomes an item of that format.
class FormatExporter : public Unknown, public IFileExporter {
public:
    FormatExporter(const char* format, const char* description, const char* extension)
        : format(format), description(description), extension(extension) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IFileExporter)
        return Unknown::queryInterface(iid, object);
    }
    CString getFormatId() override { return CString(format.c_str()); }
    void getFileType(FileType& out) override { out = FileType(description.c_str(), extension.c_str(), nullptr); }
    // The dragged object only has to be an IObject; its content plays no part. An exporter with
    // the extension "wav" always adds an item that becomes "groove.wav". Other data adds nothing
    // and returns false.
    bool collectItems(UnknownList& out, IUnknown* data, IUnknown*) override {
        auto source = queryInterfacePtr<IObject>(data);
        if (!source)
            return false;
        out.add(static_cast<IFileExportItem*>(new ExportItem("groove", extension.c_str())), false);
        return true;
    }

    std::string format, description, extension;
};

// Counts the tasks and cancels after a number of them.
class ExportProgress : public Unknown, public IProgressNotify {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String& text) override { title = plainText(text); }
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String&) override {}
    void updateProgress(const State&) override {}
    bool isCanceled() override { return canceled; }

    std::string title;
    // Set from outside, for instance through ExportItem::cancelWhenWritten; the exporter learns of
    // it when it next asks isCanceled.
    bool canceled = false;
};

// Records "FileCreated" on the file system's signal.
class CreatedListener : public Object {
public:
    // Observes for exactly as long as it lives. The destructor has to sign off, or the signal
    // would keep an observer that is gone.
    CreatedListener() { addSignalObserver(Signals::kFileSystem, asObserver()); }
    ~CreatedListener() override { removeSignalObserver(Signals::kFileSystem, asObserver()); }
    // Keeps the bare file name in order of arrival. Other messages, and a first argument that is
    // no IUrl, are passed over.
    void notify(ISubject*, const IMessage& message) override {
        if (message.getID() == Signals::kFileCreated)
            if (auto url = queryInterfacePtr<IUrl>(message.getArg(0).objectValue()))
                created.push_back(fs::path(toPosixPathText(*url)).filename().string());
    }
    std::vector<std::string> created;
};

// The drop folder lies one level below the temporary root and starts out empty, so whatever
// dropped() returns was put there by the test or by the export.
class FileExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        root = folder.path;
        fs::create_directories(root / "drop");
        drop = nativeUrl(root / "drop", IUrl::kFolder);
    }

    // A directory iterator gives no fixed order; the set makes the result comparable. It lists
    // every entry, so an unfinished file would be seen as well.
    std::set<std::string> dropped() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "drop"))
            names.insert(entry.path().filename().string());
        return names;
    }

    TemporaryFolder folder{"quorix-export"};
    fs::path root;
    Url drop;
};

// Runs one export per name and compares both the destination kept in the task and the file on disk
// with the expected name.
TEST_F(FileExportTest, AnExportStaysInTheDropFolderUnderAFreeName) {
    std::ofstream(root / "drop" / "taken.item") << "old";
    struct Case {
        const char* name;
        const char* extension;
        const char* written;
    };
    // Each slash turns into an underscore, so "../../escape" becomes ".._.._escape" and then gets
    // ".item". The check for an extension that is already there ignores case. An empty name and
    // ".." both fall back to "Exported".
    const Case cases[] = {
        {"kick", "item", "kick.item"},
        {"Kick.ITEM", "item", "Kick.ITEM"},       // the extension is there already
        {"taken", "item", "taken (2).item"},      // never over an existing file
        {"../../escape", "item", ".._.._escape.item"},
        {"a/b", "item", "a_b.item"},
        {"", "item", "Exported.item"},
        {"..", "item", "Exported.item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = adopt(new ExportItem(c.name, c.extension));
        // A new exporter for each case, so that its task list holds just this item.
        auto exporter = adopt(new FileExporter(drop));
        auto progress = adopt(new ExportProgress);
        exporter->setProgressDialog(progress.get());
        ASSERT_TRUE(exporter->addItem(item.get(), String()));
        ASSERT_TRUE(exporter->run(String::fromASCII("Exporting")));
        ASSERT_EQ(exporter->getTasks().size(), 1u);
        EXPECT_EQ(fs::path(toPosixPathText(exporter->getTasks()[0]->destination)).filename().string(), c.written);
        EXPECT_TRUE(fs::exists(root / "drop" / c.written));
        ASSERT_EQ(item->written.size(), 1u);
        // Only the folder of the path handed to the item is compared here; the final name is
        // checked through the task's destination above.
        EXPECT_EQ(fs::path(item->written[0]).parent_path(), root / "drop");
        // Frees the name for the next case. The last two both expect "Exported.item", and the
        // second would have to take another name if the first file stayed.
        fs::remove(root / "drop" / c.written);
    }
    // Nothing but the old file is left; it kept its content.
    EXPECT_EQ(dropped(), (std::set<std::string>{"taken.item"}));
    std::ifstream old(root / "drop" / "taken.item");
    std::string content;
    old >> content;
    EXPECT_EQ(content, "old");
    // An item without a name, or whose type's extension would lead elsewhere, is left out.
    auto nameless = adopt(new ExportItem("x", "item"));
    // The item still fills in "x" as its name; it is the false from getFileName that gets it
    // refused.
    nameless->hasName = false;
    // A slash in the name is replaced, but a slash in the extension makes addItem refuse the item
    // and add no task.
    auto climbing = adopt(new ExportItem("take", "x/../../up"));
    auto exporter = adopt(new FileExporter(drop));
    EXPECT_FALSE(exporter->addItem(nameless.get(), String()));
    EXPECT_FALSE(exporter->addItem(climbing.get(), String()));
    EXPECT_TRUE(exporter->getTasks().empty());
}

// First a run canceled in the middle, then one whose only item fails. Both must return false and
// leave the drop folder with the single file it had.
TEST_F(FileExportTest, AFailedOrCanceledExportLeavesOnlyWhatWasThere) {
    std::ofstream(root / "drop" / "two.item") << "old";
    CreatedListener listener;
    auto one = adopt(new ExportItem("one", "item"));
    auto two = adopt(new ExportItem("two", "item"));
    auto three = adopt(new ExportItem("three", "item"));
    auto exporter = adopt(new FileExporter(drop));
    auto progress = adopt(new ExportProgress);
    // The cancel comes right after the second item has written its file. So one is finished, two
    // is written but canceled, and three is never asked to write.
    two->cancelWhenWritten = &progress->canceled;
    exporter->setProgressDialog(progress.get());
    for (ExportItem* item : {one.get(), two.get(), three.get()})
        ASSERT_TRUE(exporter->addItem(item, String()));
    EXPECT_FALSE(exporter->run(String::fromASCII("Exporting")));
    EXPECT_TRUE(three->written.empty());
    // The first file that the run wrote goes again; the file that was there before stays.
    EXPECT_EQ(dropped(), (std::set<std::string>{"two.item"}));
    // Although a file had been finished, the canceled run announced none.
    EXPECT_TRUE(listener.created.empty());

    // A failed write leaves no part file.
    auto failing = adopt(new ExportItem("broken", "item"));
    // exportTo still writes its file and then returns 1, so there is something on disk to remove.
    failing->fail = true;
    auto again = adopt(new FileExporter(drop));
    // The earlier progress still reports a cancel, which would end this run for the wrong reason.
    auto quiet = adopt(new ExportProgress);
    again->setProgressDialog(quiet.get());
    ASSERT_TRUE(again->addItem(failing.get(), String()));
    EXPECT_FALSE(again->run(String::fromASCII("Exporting")));
    // The tasks can still be read after the run, and the state tells a failure from other endings.
    EXPECT_EQ(again->getTasks()[0]->state, BatchTask::kFailed);
    EXPECT_EQ(dropped(), (std::set<std::string>{"two.item"}));
}

// Follows one drag from collecting through sprite, target and drop to the signals, then repeats it
// with a download.
TEST_F(FileExportTest, TheDragExportsItemsAndAnnouncesThem) {
    CreatedListener listener;
    auto handler = adopt(new FileExportDragHandler);
    auto list = adopt(new UnknownList);
    list->add(static_cast<IFileExportItem*>(new ExportItem("kick", "item")), false);
    list->add(static_cast<IFileExportItem*>(new ExportItem("snare.item", "item")), false);
    list->add(static_cast<IObject*>(new Object), false);  // neither an item nor exportable
    handler->collectItems(list.get(), nullptr);
    handler->finishItems();
    // The plain Object is skipped without spoiling the drag, because no exporter is registered in
    // this test that would take it.
    EXPECT_EQ(handler->countItems(), 2);
    std::vector<std::string> lines;
    for (const String& line : handler->getSpriteLines())
        lines.push_back(plainText(line));
    // The action comes first, then the names as they will be written: "kick" gains its extension
    // and "snare.item" does not get a second one.
    EXPECT_EQ(lines, (std::vector<std::string>{"Export", "kick.item", "snare.item"}));
    EXPECT_EQ(plainText(handler->updateKeys(0)), "Export");

    // A refused folder leaves the handler without a target, so the runDrop below must fail. The
    // same handler can still be given a valid folder and dropped later.
    EXPECT_FALSE(handler->setTargetFolder(nativeUrl(root / "missing", IUrl::kFolder)));
    std::vector<Url> created;
    EXPECT_FALSE(handler->runDrop(created));
    ASSERT_TRUE(handler->setTargetFolder(drop));
    EXPECT_EQ(plainText(handler->updateKeys(0)), "Export to \"drop\"");
    auto progress = adopt(new ExportProgress);
    ASSERT_TRUE(handler->runDrop(created, progress.get()));
    EXPECT_EQ(progress->title, "Exporting");
    // The same vector went through the failed drop before, so a count of exactly 2 also shows that
    // the failed one added nothing.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(dropped(), (std::set<std::string>{"kick.item", "snare.item"}));
    // One signal for each file, in the order in which the items were collected.
    EXPECT_EQ(listener.created, (std::vector<std::string>{"kick.item", "snare.item"}));

    // A download says so, is not announced and reaches no view.
    listener.created.clear();
    auto download = adopt(new ExportItem("loop", "item"));
    download->download = true;
    auto downloads = adopt(new UnknownList);
    // True here, since the AutoPtr above keeps its own reference to the item beside the one in the
    // list.
    downloads->add(static_cast<IFileExportItem*>(download.get()), true);
    auto fetch = adopt(new FileExportDragHandler);
    fetch->collectItems(downloads.get(), nullptr);
    fetch->finishItems();
    EXPECT_TRUE(fetch->isDownload());
    EXPECT_EQ(plainText(fetch->getSpriteLines()[0]), "Download");
    ASSERT_TRUE(fetch->setTargetFolder(drop));
    EXPECT_EQ(plainText(fetch->updateKeys(0)), "Download to \"drop\"");
    std::vector<Url> fetched;
    // The file is written like any other, as the last check shows; only the list of created files
    // and the signal leave it out.
    ASSERT_TRUE(fetch->runDrop(fetched, progress.get()));
    EXPECT_TRUE(fetched.empty());
    EXPECT_TRUE(listener.created.empty());
    EXPECT_TRUE(fs::exists(root / "drop" / "loop.item"));
}

// The registered exporters offer one object in several formats, and a change of the held keys
// moves the selection on. The drop then writes the selected format alone.
TEST_F(FileExportTest, KeysCycleThroughTheFormats) {
    auto wav = adopt(new FormatExporter("wav", "Wave", "wav"));
    auto flac = adopt(new FormatExporter("flac", "FLAC", "flac"));
    auto ogg = adopt(new FormatExporter("ogg", "Ogg", "ogg"));
    // The registry outlasts the test, so its entries must go even when an ASSERT leaves early.
    // Being declared after the three exporters, this is destroyed before them, and they are
    // removed while they still exist.
    struct Unregister {
        std::vector<IFileExporter*> exporters;
        ~Unregister() {
            for (IFileExporter* exporter : exporters)
                FileExporterRegistry::instance().remove(exporter);
        }
    } unregister;
    // Drags one plain Object, which each registered exporter turns into a "groove" item of its
    // format. The lines are copied at once, so they show the state before any key.
    auto dragOf = [&] {
        auto handler = adopt(new FileExportDragHandler);
        auto list = adopt(new UnknownList);
        list->add(static_cast<IObject*>(new Object), false);
        handler->collectItems(list.get(), nullptr);
        handler->finishItems();
        std::vector<std::string> lines;
        for (const String& line : handler->getSpriteLines())
            lines.push_back(plainText(line));
        return std::make_pair(handler, lines);
    };

    // A single format: its items without marks.
    FileExporterRegistry::instance().add(wav.get());
    unregister.exporters.push_back(wav.get());
    auto [single, singleLines] = dragOf();
    EXPECT_EQ(singleLines, (std::vector<std::string>{"Export", "groove.wav"}));
    EXPECT_EQ(single->countAlternatives(), 1);

    // A drag made from here on sees three formats, in the order of registration.
    for (IFileExporter* exporter : {static_cast<IFileExporter*>(flac.get()), static_cast<IFileExporter*>(ogg.get())}) {
        FileExporterRegistry::instance().add(exporter);
        unregister.exporters.push_back(exporter);
    }
    auto [handler, lines] = dragOf();
    EXPECT_EQ(lines, (std::vector<std::string>{"Export", "[x] Wave", "groove.wav", "[  ] FLAC", "groove.flac",
                                               "[  ] Ogg", "groove.ogg"}));
    struct Step {
        uint32 keys;
        int32 selected;
    };
    // The selection starts at 0 and each step builds on the one before, so the order matters.
    // Going from 0x18 to 0x10 only lets a key go, yet it counts as a new combination and wraps
    // from 2 to 0. After all keys are released, 0x40 moves on to 1.
    const Step steps[] = {
        {0x08, 1},  // a new combination: the next format
        {0x08, 1},  // held: nothing
        {0x18, 2},
        {0x10, 0},  // after the last the first
        {0, 0},     // releasing every key changes nothing
        {0x40, 1},
        {0x80, 1},  // outside the mask: as no keys
    };
    for (const Step& step : steps) {
        handler->updateKeys(step.keys);
        EXPECT_EQ(handler->getSelectedAlternative(), step.selected) << step.keys;
    }
    // The sprite lines are asked for anew here, because the copy in lines still has the mark at
    // Wave.
    EXPECT_EQ(plainText(handler->getSpriteLines()[1]), "[  ] Wave");
    EXPECT_EQ(plainText(handler->getSpriteLines()[3]), "[x] FLAC");
    // Only the selected format is written.
    ASSERT_TRUE(handler->setTargetFolder(drop));
    std::vector<Url> created;
    auto progress = adopt(new ExportProgress);
    ASSERT_TRUE(handler->runDrop(created, progress.get()));
    // The last step left index 1 selected, so FLAC is written and the items of the other two
    // formats leave no file.
    EXPECT_EQ(dropped(), (std::set<std::string>{"groove.flac"}));
}

}  // namespace file_export_test
