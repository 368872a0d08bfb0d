// The file browser on a temporary content folder: its roots, the node of a location, the
// preview of the focused node, the tabs drop target, the file system's signals, the drag
// handlers it picks, the search child and the page's dialogs.
#include "browser_fakes.h"
#include "native_url.h"
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/browser/fileexport.h"
#include "quorix/browser/filebrowser.h"
#include "quorix/browser/filedraghandler.h"
#include "quorix/browser/fileinfo.h"
#include "quorix/browser/filenode.h"
#include "quorix/browser/renamer.h"
#include "quorix/browser/searchcomponent.h"
#include "quorix/browser/volumenode.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/objectlist.h"
#include "quorix/storage/file.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::ScopedVariable;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace file_browser_test {

// Converts a text to UTF-8 for comparisons and readable failures. The std::string copies the
// characters before the temporary that holds them is destroyed.
std::string plainText(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// Lists the titles in the order of the children, so the tests also check how a folder is arranged.
// The cast relies on the children being browser nodes.
std::vector<std::string> childTitles(FolderNode& folder) {
    std::vector<std::string> titles;
    for (Object* child : folder.getChildren())
        titles.push_back(plainText(static_cast<BrowserNode*>(child)->title));
    return titles;
}

// An exportable object that writes its name into the file.
class TakeExport : public Unknown, public IFileExportItem {
public:
    explicit TakeExport(const char* name) : name(name) {}
    // There are two bases that count references, so retain and release are forwarded to Unknown,
    // which keeps the one count.
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // The drag handler is chosen by the interface an object answers to, so offering
        // IFileExportItem here is what makes this an export and not a file.
        QUORIX_QUERY_INTERFACE(iid, object, IFileExportItem)
        return Unknown::queryInterface(iid, object);
    }
    bool getFileName(String& out) override {
        out = String::fromUTF8(name.c_str());
        return true;
    }
    bool getFileType(FileType& out) override {
        out = FileType("Take", "take", "application/x-take");
        return true;
    }
    bool isDownload() override { return false; }
    int32 exportTo(const IUrl&, IProgressNotify*) override { return 0; }

private:
    std::string name;
};

class FileBrowserTest : public ::testing::Test {
protected:
    // The folders and files are made first, then the variables are set, and the browser comes
    // last, because addStandardRoots() looks for its folders through these variables.
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        root = folder.path;
        fs::create_directories(root / "content" / "Kits" / "Drums");
        fs::create_directories(root / "documents" / "Letters");
        // The stream is a temporary and is closed at the end of the statement, so the file is
        // complete on disk before the browser looks at it.
        std::ofstream(root / "content" / "Kits" / "Drums" / "kick.wav") << "kick";
        std::ofstream(root / "content" / "Kits" / "snare.wav") << "snare";
        content = std::make_unique<ScopedVariable>("TESSALY_CONTENT_DIR", (root / "content").string());
        documents = std::make_unique<ScopedVariable>("XDG_DOCUMENTS_DIR", (root / "documents").string());
        browser = adopt(new FileBrowser(String::fromASCII("Files")));
        browser->addStandardRoots();
    }
    // The browser goes first. The flush then delivers signals that are still queued while the
    // folder exists, and leaves none for the next test.
    void TearDown() override {
        browser = nullptr;
        GetSignalHandler()->flush();
    }

    FolderNode& rootFolder() { return *static_cast<FolderNode*>(browser->getRootNode()); }

    // Declared first and therefore destroyed last: the browser and the variables that point into
    // the folder are gone before it is.
    TemporaryFolder folder{"quorix-file-browser"};
    fs::path root;
    std::unique_ptr<ScopedVariable> content, documents;
    AutoPtr<FileBrowser> browser;
};

TEST_F(FileBrowserTest, RootsAreTheContentFolderDocumentsAndTheVolumes) {
    EXPECT_EQ(childTitles(rootFolder()), (std::vector<std::string>{"Content", "Documents", "Volumes"}));
    auto* volumes = dynamic_cast<VolumeListNode*>(rootFolder().getChildren().at(2));
    ASSERT_NE(volumes, nullptr);
    // Documents that are the content folder are not listed twice.
    ScopedVariable same("XDG_DOCUMENTS_DIR", (root / "content").string());
    auto other = adopt(new FileBrowser(String::fromASCII("Other")));
    other->addStandardRoots();
    EXPECT_EQ(childTitles(*static_cast<FolderNode*>(other->getRootNode())),
              (std::vector<std::string>{"Content", "Volumes"}));
    EXPECT_EQ(browser->getFormName(), CString("Quorix/FileBrowser"));
    Variant hasSearch;
    ASSERT_TRUE(browser->getProperty(hasSearch, "hasSearch"));
    // The property is how a form can ask for the search without knowing the class; it arrives as
    // the number 1 and not as an object.
    EXPECT_EQ(hasSearch.asInt(), 1);
}

TEST_F(FileBrowserTest, ACopyHasPartsOfItsOwn) {
    // clone() returns a new object that the caller owns. Were its preview or search the
    // original's, the two browsers would change each other's display, so the addresses must
    // differ.
    AutoPtr<FileBrowser> copy = adopt(static_cast<FileBrowser*>(browser->clone()));
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->getPreview(), nullptr);
    EXPECT_NE(copy->getPreview(), browser->getPreview());
    ASSERT_NE(copy->getSearch(), nullptr);
    EXPECT_NE(copy->getSearch(), browser->getSearch());
    // The copy's tabs open tabs in the copy, also once the browser it came from is gone.
    browser = nullptr;
    copy->addStandardRoots();
    auto* target = dynamic_cast<FileTabsDropTarget*>(copy->findChildComponent(String::fromASCII("TabsDropTarget")));
    ASSERT_NE(target, nullptr);
    auto kits = adopt(new Url(nativeUrl(root / "content" / "Kits", IUrl::kFolder)));
    // The dropped folder becomes the root of a tab in the copy, which shows that its drop target
    // was bound to the copy and not to the original.
    EXPECT_TRUE(target->insertData(kits->asUnknown(), nullptr, -1));
    ASSERT_NE(copy->getRoot(), nullptr);
    EXPECT_EQ(plainText(copy->getRoot()->title), "Kits");
    // The copy's preview still hears released files.
    copy->getPreview()->publishParameters();
    copy->getPreview()->setFile(nativeUrl(root / "content" / "Kits" / "snare.wav"), nullptr, String());
    // The signal asks holders of this file to let it go. No flush stands before the check, so the
    // preview has to drop its pane during the call itself.
    File::signalFileSystem(Signals::kReleaseFile, nativeUrl(root / "content" / "Kits" / "snare.wav"));
    EXPECT_EQ(copy->getPreview()->getInfo(), nullptr);
}

TEST_F(FileBrowserTest, TheNodeOfALocation) {
    struct Case {
        fs::path path;
        int32 type;
        const char* title;  // null: no node
    };
    // The rows cover a nested file, a folder, both standard roots and two locations that do not
    // exist. The root's title is "Content" although its folder is named "content": a root has a
    // title of its own.
    const Case cases[] = {
        {root / "content" / "Kits" / "Drums" / "kick.wav", IUrl::kFile, "kick.wav"},
        {root / "content" / "Kits", IUrl::kFolder, "Kits"},
        {root / "content", IUrl::kFolder, "Content"},
        {root / "documents" / "Letters", IUrl::kFolder, "Letters"},
        {root / "content" / "Kits" / "missing.wav", IUrl::kFile, nullptr},
        {root / "elsewhere", IUrl::kFolder, nullptr},
    };
    for (const Case& c : cases) {
        // Adds the path to the message of a failed check, since the rows share the same lines.
        SCOPED_TRACE(c.path.string());
        BrowserNode* node = browser->findNodeForUrl(nativeUrl(c.path, c.type));
        if (!c.title) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(plainText(node->title), c.title);
        auto* file = dynamic_cast<FileNode*>(node);
        ASSERT_NE(file, nullptr);
        // The title alone could belong to a folder of the same name elsewhere, so the node's
        // location is compared as well.
        EXPECT_TRUE(file->getLocation()->isEqualUrl(nativeUrl(c.path, c.type), true));
    }
    // Outside the content folder and Documents: through the volume that holds it most
    // closely (/dev/shm, not the root).
    std::string pattern = "/dev/shm/quorix-browser-XXXXXX";
    // mkdtemp() replaces the X characters in the buffer it is given. It therefore needs the
    // string's own writable memory, and "pattern" holds the real path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path shared = pattern;
    fs::create_directories(shared / "outside");
    BrowserNode* outside = browser->findNodeForUrl(nativeUrl(shared / "outside", IUrl::kFolder));
    std::error_code ignored;
    // This check goes on after a failure, where ASSERT would leave the test and the folder in
    // /dev/shm would not be removed.
    EXPECT_NE(outside, nullptr);
    if (outside)
        EXPECT_EQ(plainText(outside->title), "outside");
    // With an error code given, a folder that cannot be removed does not end the test with an
    // exception.
    fs::remove_all(shared, ignored);
    // A search result that is a location is its node.
    auto kick = adopt(new Url(nativeUrl(root / "content" / "Kits" / "snare.wav")));
    BrowserNode* result = browser->findResultNode(kick->asUnknown());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(plainText(result->title), "snare.wav");
}

TEST_F(FileBrowserTest, TheFocusedNodeIsPreviewed) {
    FilePreviewComponent* preview = browser->getPreview();
    ASSERT_NE(preview, nullptr);
    preview->publishParameters();

    // A node without a location: the titles from the top down under "virtual".
    auto* music = new FolderNode(String::fromASCII("Music"));
    rootFolder().addChild(music);
    auto* loops = new FolderNode(String::fromASCII("Loops"));
    music->addChild(loops);
    // Music was added behind the three standard roots, so the volume list is still the child at
    // index 2.
    auto* volumes = static_cast<BrowserNode*>(rootFolder().getChildren().at(2));
    struct Case {
        BrowserNode* node;
        const char* text;
    };
    const Case cases[] = {
        {loops, "virtual:///Music/Loops/"},
        {music, "virtual:///Music/"},
        // The computer (the volume list) has a location that shows nothing of its own.
        {volumes, "virtual:///Volumes/"},
    };
    for (const Case& c : cases) {
        browser->onNodeFocused(c.node, false);
        String text;
        preview->getUrl().getUrl(text, false);
        EXPECT_EQ(plainText(text), c.text);
        EXPECT_EQ(plainText(preview->getFileTitle()), plainText(c.node->title));
    }

    // A file: its pane; the same location again changes nothing (a default pane would be
    // made anew by every change).
    BrowserNode* kick = browser->findNodeForUrl(nativeUrl(root / "content" / "Kits" / "Drums" / "kick.wav"));
    ASSERT_NE(kick, nullptr);
    browser->onNodeFocused(kick, true);
    IFileInfoComponent* shown = preview->getInfo();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isDefault());
    browser->onNodeFocused(kick, false);
    // The pane is compared by address. One made anew would show the same content but be another
    // object, and what the user had set in it would be lost.
    EXPECT_EQ(preview->getInfo(), shown);
    // The path starts with the temporary folder, whose name changes with each run, so only its
    // last 8 characters are compared, the length of "kick.wav".
    EXPECT_EQ(plainText(preview->getUrl().getPath()).substr(plainText(preview->getUrl().getPath()).size() - 8),
              "kick.wav");
}

TEST_F(FileBrowserTest, OnlyAnExistingFolderOpensATabWhenDropped) {
    auto* target = dynamic_cast<TabsDropTarget*>(browser->findChildComponent(String::fromASCII("TabsDropTarget")));
    ASSERT_NE(target, nullptr);
    auto kits = adopt(new Url(nativeUrl(root / "content" / "Kits", IUrl::kFolder)));
    // This location has the form of a folder but does not exist on disk. It shows that the target
    // looks at the disk and not just at the kind of location.
    auto gone = adopt(new Url(nativeUrl(root / "content" / "Gone", IUrl::kFolder)));
    auto file = adopt(new Url(nativeUrl(root / "content" / "Kits" / "snare.wav")));
    EXPECT_TRUE(target->canAcceptData(browser.get(), kits->asUnknown()));
    EXPECT_FALSE(target->canAcceptData(browser.get(), gone->asUnknown()));
    EXPECT_FALSE(target->canAcceptData(browser.get(), file->asUnknown()));
    BrowserNode* node = target->getNodeForData(browser.get(), kits->asUnknown());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(plainText(node->title), "Kits");
}

TEST_F(FileBrowserTest, NewFilesShowUpInTheListFolderAndRemovedOnesGo) {
    auto* kits = dynamic_cast<DirectoryNode*>(browser->findNodeForUrl(nativeUrl(root / "content" / "Kits", IUrl::kFolder)));
    ASSERT_NE(kits, nullptr);
    browser->getListModel()->setFolder(kits, nullptr);
    // Reads the titles from the list model anew at each call, so the same lambda shows the state
    // before and after each signal.
    auto listed = [&] {
        std::vector<std::string> titles;
        for (int32 i = 0; i < browser->getListModel()->countItems(); i++)
            if (BrowserNode* node = browser->getListModel()->nodeAt(ItemIndex::fromPosition(i)))
                titles.push_back(plainText(node->title));
        return titles;
    };
    // Folders come before files and files follow by name. That is why clap.wav later appears
    // between Drums and snare.wav and not at the end.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Drums", "snare.wav"}));

    // In the list's folder: shown.
    std::ofstream(root / "content" / "Kits" / "clap.wav") << "clap";
    File::signalFileSystem(Signals::kFileCreated, nativeUrl(root / "content" / "Kits" / "clap.wav"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Drums", "clap.wav", "snare.wav"}));

    // In a folder that is collapsed and not the list's: nothing changes.
    std::ofstream(root / "content" / "Kits" / "Drums" / "hat.wav") << "hat";
    File::signalFileSystem(Signals::kFileCreated, nativeUrl(root / "content" / "Kits" / "Drums" / "hat.wav"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Drums", "clap.wav", "snare.wav"}));

    // A removed file's node goes; a location without a node changes nothing.
    fs::remove(root / "content" / "Kits" / "snare.wav");
    File::signalFileSystem(Signals::kFileRemoved, nativeUrl(root / "content" / "Kits" / "snare.wav"));
    // Nothing was ever listed for this location. The signal has to pass without effect, as the
    // file system also reports files that the browser has not shown.
    File::signalFileSystem(Signals::kFileRemoved, nativeUrl(root / "content" / "nothing.wav"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Drums", "clap.wav"}));
}

TEST_F(FileBrowserTest, ADragIsTakenByTheFileHandlerOrTheExportHandler) {
    auto* kits = browser->findNodeForUrl(nativeUrl(root / "content" / "Kits", IUrl::kFolder));
    ASSERT_NE(kits, nullptr);

    auto files = adopt(new UnknownList);
    files->add(static_cast<IUrl*>(new Url(nativeUrl(root / "documents" / "Letters", IUrl::kFolder))), false);
    // Accepting the data makes a handler and keeps it in the browser until takeDragHandler() hands
    // it over. The kind of handler depends on the list's content.
    EXPECT_TRUE(browser->canInsertData(kits, static_cast<IUnknownList*>(files.get()), nullptr, nullptr));
    auto fileHandler = browser->takeDragHandler();
    auto* asFiles = dynamic_cast<FileDragHandler*>(fileHandler.get());
    ASSERT_NE(asFiles, nullptr);
    EXPECT_TRUE(asFiles->hasTarget());

    auto exports = adopt(new UnknownList);
    exports->add(static_cast<IFileExportItem*>(new TakeExport("groove")), false);
    EXPECT_TRUE(browser->canInsertData(kits, static_cast<IUnknownList*>(exports.get()), nullptr, nullptr));
    auto exportHandler = browser->takeDragHandler();
    auto* asExport = dynamic_cast<FileExportDragHandler*>(exportHandler.get());
    ASSERT_NE(asExport, nullptr);
    EXPECT_EQ(asExport->countItems(), 1);

    // Anything else: refused, no handler.
    auto other = adopt(new UnknownList);
    other->add(static_cast<IObject*>(new Object), false);
    // Both earlier handlers have been taken out, so the null below shows that a refused drag
    // leaves none behind.
    EXPECT_FALSE(browser->canInsertData(kits, static_cast<IUnknownList*>(other.get()), nullptr, nullptr));
    EXPECT_EQ(browser->takeDragHandler(), nullptr);
}

TEST_F(FileBrowserTest, TheSearchLooksInTheFocusedFolder) {
    SearchComponent* search = browser->getSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_NE(dynamic_cast<BrowserSearchResultList*>(search->getResultList()), nullptr);
    // Reads the search's location parameter, which holds the title of the folder to search and
    // follows the focus.
    auto location = [&] {
        Variant value;
        search->getParameterByTag(SearchComponent::kSearchLocation)->getValue(value);
        return plainText(value.asString());
    };
    auto* kits = browser->findNodeForUrl(nativeUrl(root / "content" / "Kits", IUrl::kFolder));
    ASSERT_NE(kits, nullptr);
    browser->onNodeFocused(kits, false);
    EXPECT_EQ(location(), "Kits");
    auto* drums = browser->findNodeForUrl(nativeUrl(root / "content" / "Kits" / "Drums", IUrl::kFolder));
    ASSERT_NE(drums, nullptr);
    // The second argument differs from the call for Kits, and the location follows in both cases.
    browser->onNodeFocused(drums, true);
    EXPECT_EQ(location(), "Drums");

    // A result shows in context as its node, focused in the tree.
    auto* results = search->getResultList();
    EXPECT_TRUE(results->showResultInContext(nativeUrl(root / "content" / "Kits" / "snare.wav"), true));
    // The file does not exist, so there is no node to focus and the result list says so with
    // false.
    EXPECT_FALSE(results->showResultInContext(nativeUrl(root / "content" / "none.wav"), true));
}

TEST_F(FileBrowserTest, RenameAndNewFolderUseThePagesDialogs) {
    // The dialogs are static and capture this test's local vector by reference. The destructor
    // removes them on each way out, also after a failed ASSERT, so no later test can call into a
    // vector that is gone.
    struct Reset {
        ~Reset() { FileBrowser::setDialogs({}); }
    } reset;
    std::vector<std::string> asked;
    FileBrowser::Dialogs dialogs;
    // The dialog receives the suggested name and overwrites it with the one to use. The answer
    // true accepts it.
    dialogs.askFolderName = [&](String& name) {
        asked.push_back("folder " + plainText(name));
        name = String::fromASCII("Loops");
        return true;
    };
    // The renamer offers the name without its extension: "snare" is shown, "rim" is set, and the
    // file becomes rim.wav.
    dialogs.rename = [&](Renamer& renamer, const String&) {
        asked.push_back("rename " + plainText(renamer.getNameText()));
        renamer.setNameText(String::fromASCII("rim"));
        return int32(1);
    };
    FileBrowser::setDialogs(dialogs);

    auto* snare = dynamic_cast<FileNode*>(browser->findNodeForUrl(nativeUrl(root / "content" / "Kits" / "snare.wav")));
    ASSERT_NE(snare, nullptr);
    EXPECT_TRUE(snare->interpretCommand(CommandMsg("Browser", "Rename File"), nullptr));
    EXPECT_TRUE(fs::exists(root / "content" / "Kits" / "rim.wav"));
    EXPECT_FALSE(fs::exists(root / "content" / "Kits" / "snare.wav"));

    auto* kits = dynamic_cast<DirectoryNode*>(browser->findNodeForUrl(nativeUrl(root / "content" / "Kits", IUrl::kFolder)));
    ASSERT_NE(kits, nullptr);
    EXPECT_TRUE(kits->interpretCommand(CommandMsg("Browser", "New Folder"), nullptr));
    EXPECT_TRUE(fs::is_directory(root / "content" / "Kits" / "Loops"));
    // The order shows that each command opened its own dialog once, and the names are the
    // suggestions as the dialogs received them.
    EXPECT_EQ(asked, (std::vector<std::string>{"rename snare", "folder New folder"}));

    // Without dialogs nothing is renamed.
    FileBrowser::setDialogs({});
    auto* kick = dynamic_cast<FileNode*>(browser->findNodeForUrl(nativeUrl(root / "content" / "Kits" / "Drums" / "kick.wav")));
    ASSERT_NE(kick, nullptr);
    kick->interpretCommand(CommandMsg("Browser", "Rename File"), nullptr);
    EXPECT_TRUE(fs::exists(root / "content" / "Kits" / "Drums" / "kick.wav"));
}

}  // namespace file_browser_test
