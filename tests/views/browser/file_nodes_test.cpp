// File-system nodes on a real temporary folder: listing (hidden entries, folders first, titles
// ignoring case), unreadable folders, copies that keep their own location, opening through the
// shell, and deleting nodes.
#include "native_url.h"
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/browser/filenode.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/objectarray.h"
#include "quorix/system/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::ScopedVariable;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

std::string titleText(const Object* object) {
    auto* node = dynamic_cast<const BrowserNode*>(object);
    return node ? MutableCString(const_cast<BrowserNode*>(node)->getTitle(), Encoding::kUTF8).text() : "?";
}

// Lists afresh on each call and returns the titles in listing order, with "/" after folder nodes.
// In which, 1 asks for folders, 2 for files and 3 for both. The titles are copied because the
// nodes go with the owning array at the end.
std::vector<std::string> listed(DirectoryNode& node, int32 which) {
    ObjectArray result;
    result.setOwnsObjects(true);
    node.getSubNodes(result, which);
    std::vector<std::string> titles;
    for (Object* child : result)
        titles.push_back(titleText(child) + (dynamic_cast<DirectoryNode*>(child) ? "/" : ""));
    return titles;
}

// Accepts everything but "skip.wav".
class SkipFilter : public IUrlFilter {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The filter lives on the stack, so the counts mean nothing. It has to outlive every node that
    // holds it, which is why the tests declare it before the node.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    // Compares the full name with its extension; folders pass as well unless they bear exactly
    // this name.
    bool accept(const IUrl& url) override {
        String name;
        url.getName(name, true);
        return name != String::fromASCII("skip.wav");
    }
};

class NodeLauncher : public IProcessLauncher {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    // Starts nothing. It stores the second argument, which the test compares with the opened path,
    // and reports success so that the calling node does too. The argument list must therefore have
    // at least two entries.
    tresult launch(const char*, const char* const* arguments, bool) override {
        started.push_back(arguments[1]);
        return kResultOk;
    }
    std::vector<std::string> started;
};

TEST(FileNodeTest, AFolderListsFoldersFirstThenFilesByTitleWithoutHiddenEntries) {
    TemporaryFolder folder("quorix-nodes");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    for (const char* name : {"b.wav", "A.wav", ".hidden.wav", "skip.wav", "c.wav"})
        std::ofstream(root / name) << "x";
    // ".git" is a hidden folder beside the hidden file above, so both kinds of entry are covered.
    for (const char* name : {"Zeta", "alpha", ".git"})
        fs::create_directories(root / name);
    SkipFilter filter;
    Url location = nativeUrl(root, IUrl::kFolder);
    auto node = adopt(new DirectoryNode(&location, &filter));
    // By character code "Zeta" would come before "alpha"; the expected order holds only when case
    // is ignored. The two dot names and the filtered "skip.wav" are gone.
    EXPECT_EQ(listed(*node, 3), (std::vector<std::string>{"alpha/", "Zeta/", "A.wav", "b.wav", "c.wav"}));
    // The flag is read after a listing, which is what settles it.
    EXPECT_FALSE(node->isEmpty);
    EXPECT_EQ(listed(*node, 1), (std::vector<std::string>{"alpha/", "Zeta/"}));
    EXPECT_EQ(listed(*node, 2), (std::vector<std::string>{"A.wav", "b.wav", "c.wav"}));

    // An unreadable (here: missing) folder lists nothing and is empty.
    Url missing = nativeUrl(root / "missing", IUrl::kFolder);
    auto gone = adopt(new DirectoryNode(&missing));
    EXPECT_TRUE(listed(*gone, 3).empty());
    EXPECT_TRUE(gone->isEmpty);
    // Sub-folders share the filter.
    std::ofstream(root / "alpha" / "skip.wav") << "x";
    std::ofstream(root / "alpha" / "kept.wav") << "x";
    ObjectArray children;
    // The array owns the nodes, so the alpha pointer taken from it is valid only while the array
    // lives.
    children.setOwnsObjects(true);
    node->getSubNodes(children, 1);
    // Index 0 is "alpha", since folders are sorted by title without regard to case.
    auto* alpha = dynamic_cast<DirectoryNode*>(children.at(0));
    ASSERT_NE(alpha, nullptr);
    // The sub-folder was given no filter by the test, so "skip.wav" can only be missing because
    // the parent passed its own on.
    EXPECT_EQ(listed(*alpha, 3), (std::vector<std::string>{"kept.wav"}));
}

TEST(FileNodeTest, AFolderListsTitlesInTheCollationOrder) {
    // Plain titles take a faster path than the others; together they keep the collation's order.
    TemporaryFolder folder("quorix-order");
    ASSERT_FALSE(folder.path.empty());
    // Literals are split after the UTF-8 bytes because a hex escape takes in every hex digit that
    // follows: in the name ending in "cho.wav", the c would otherwise become part of the escape.
    std::vector<std::string> names = {"take 10.wav", "take 2.wav",  "Take_1.wav", "take-1.wav",    "t\xC3\xA4" "ke.wav",
                                      "take.wav",    "TAKE 1.aif",  "take(1)",    "\xC3\x89" "cho.wav", "echo 2.wav",
                                      "Echo!.wav",   "take 1 .wav", "take~",      "z.wav",         "0 take.wav"};
    for (const std::string& name : names)
        std::ofstream(fs::path(folder.path) / name) << "x";
    // The expected order comes from the same comparison that defines the collation, so the test
    // holds for whatever order the collation gives. What it checks is that the listing's shortcut
    // agrees with it.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return String::fromUTF8(a.c_str()).compare(String::fromUTF8(b.c_str()), StringFlags::kIgnoreCase) < 0;
    });
    Url location = nativeUrl(folder.path, IUrl::kFolder);
    auto node = adopt(new DirectoryNode(&location));
    EXPECT_EQ(listed(*node, 3), names);
}

TEST(FileNodeTest, ACopyKeepsItsLocationAfterTheOriginalIsGone) {
    // The file need not exist: a node can be built, copied and titled from its location alone.
    Url location = nativeUrl("/tmp/take.wav");
    auto node = adopt(new FileNode(&location));
    auto copy = adopt(static_cast<FileNode*>(node->clone()));
    // Releases the original, so a copy that merely pointed at its location would now be left
    // without one.
    node = nullptr;
    ASSERT_NE(copy->getLocation(), nullptr);
    EXPECT_TRUE(copy->getLocation()->isEqualUrl(location, false));
    EXPECT_EQ(titleText(copy.get()), "take.wav");
    EXPECT_EQ(copy->fileFlags, 15);
    Url folderUrl = nativeUrl("/tmp", IUrl::kFolder);
    // A folder has one flag bit more than a file: 31 against 15 is the bit 16.
    EXPECT_EQ(adopt(new DirectoryNode(&folderUrl))->fileFlags, 31);
}

TEST(FileNodeTest, OpeningAndRevealingGoThroughTheShell) {
    TemporaryFolder folder("quorix-nodes");
    ASSERT_FALSE(folder.path.empty());
    const fs::path file = fs::path(folder.path) / "take.wav";
    std::ofstream(file) << "x";
    NodeLauncher launcher;
    // Installed for the whole process, and taken out again before the launcher on this stack frame
    // is destroyed.
    SetProcessLauncher(&launcher);
    Url location = nativeUrl(file);
    auto node = adopt(new FileNode(&location));
    EXPECT_TRUE(node->open(0));
    // The argument true only asks whether revealing is possible. Three successful calls leave two
    // launches in the record, so this one started nothing.
    EXPECT_TRUE(node->showInFileManager(true));
    EXPECT_TRUE(node->showInFileManager(false));
    Url folderLocation = nativeUrl(folder.path, IUrl::kFolder);
    auto directory = adopt(new DirectoryNode(&folderLocation));
    EXPECT_FALSE(directory->open(0));  // folders are browsed, not opened
    SetProcessLauncher(nullptr);
    // Opening passes the file itself, revealing passes the folder that contains it, and the
    // refused folder adds no entry.
    EXPECT_EQ(launcher.started, (std::vector<std::string>{file.string(), folder.path}));
}

// A progress dialog that shows nothing.
class SilentDialog : public Unknown, public IProgressNotify {
public:
    // Unlike the stack-based stubs, this dialog is created with new and adopted, so it needs the
    // real reference counting.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String&) override {}
    void updateProgress(const State&) override {}
    // Cancelling would end the deletion early, so the dialog reports that nobody asked for it.
    bool isCanceled() override { return false; }
};

TEST(FileNodeTest, DeletingNodesReportsOnlyTheRemovedOnes) {
    TemporaryFolder folder("quorix-nodes");
    ASSERT_FALSE(folder.path.empty());
    // Under the freedesktop rules the user's trash lies below this directory. Pointing it into the
    // temporary folder keeps the test away from the real one.
    ScopedVariable data("XDG_DATA_HOME", folder.path + "/data");
    const fs::path root = folder.path;
    std::ofstream(root / "a.wav") << "a";
    Url a = nativeUrl(root / "a.wav"), missing = nativeUrl(root / "missing.wav"), kept = nativeUrl(root / "kept.wav");
    std::ofstream(root / "kept.wav") << "k";
    auto first = adopt(new FileNode(&a));
    auto second = adopt(new FileNode(&missing));
    auto locked = adopt(new FileNode(&kept));
    // Without this flag the node must be left out, although its file exists and could be deleted.
    locked->fileFlags &= ~FileNode::kCanDelete;
    std::vector<FileNode*> removed;
    GetAlertService()->reset();
    // The deletion asks for confirmation, so the answer has to be queued beforehand. The reset
    // ahead of it drops answers left by earlier tests.
    GetAlertService()->queueAnswer(IAlertService::kYes);
    auto dialog = adopt(new SilentDialog);
    // One removed node is enough for success, even though one file is missing and one node is
    // locked.
    EXPECT_TRUE(FileNode::deleteFileNodes({first.get(), second.get(), locked.get()}, removed, dialog.get()));
    EXPECT_EQ(removed, (std::vector<FileNode*>{first.get()}));
    EXPECT_FALSE(fs::exists(root / "a.wav"));
    EXPECT_TRUE(fs::exists(root / "kept.wav"));
    // Delivers the signals that the deletion queued while the nodes are still alive.
    GetSignalHandler()->flush();
    GetAlertService()->reset();
}

}  // namespace

#include "quorix/browser/renamer.h"
#include "quorix/gui/contextmenu.h"

namespace {

class RecordingMenu : public IContextMenu {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    IUnknown* getContextObject() override { return nullptr; }
    // Written as "title = category/name". The command name may itself hold a slash, as in "Show in
    // Explorer/Finder", so only the first slash separates the two.
    bool addCommandItem(const String& title, const CString& category, const CString& name, IUnknown*) override {
        items.push_back(std::string(MutableCString(title, Encoding::kUTF8).text()) + " = " + category.text() + "/" +
                        name.text());
        return true;
    }
    int32 countItems() override { return int32(items.size()); }
    bool getItem(ContextMenuItem&, int32) override { return false; }
    // Separators are recorded too, so the exact lists in the test also prove that the nodes add
    // none.
    bool addSeparator() override {
        items.push_back("-");
        return true;
    }
    void setContextID(const CString& id) override { contextID = id; }
    CString getContextID() override { return contextID; }
    std::vector<std::string> items;
    CString contextID;
};

// Answers the rename dialog with one name.
class OneAnswerRenamer : public FileRenamer {
public:
    OneAnswerRenamer(const Url& url, const char* answer) : FileRenamer(url), answer(answer) {}
    // Gives the name on the first call and 0, a cancel, on any later one. A renamer that asks
    // again after a refused name thus ends instead of looping on the same answer.
    int32 runDialog(const String&) override {
        if (asked++)
            return 0;
        setNameText(String::fromUTF8(answer));
        return 1;
    }
    // Only the pointer is kept, so the text must outlive the renamer; a string literal does.
    const char* answer;
    int asked = 0;
};

class RenamingNode : public FileNode {
public:
    using FileNode::FileNode;
    // The one place where the node creates its dialog, so replacing it lets the rest of the rename
    // run unchanged. The node must have a location, as it is dereferenced here.
    AutoPtr<FileRenamer> createRenamer() override {
        return AutoPtr<FileRenamer>(adopt(new OneAnswerRenamer(*getLocation(), "Take 2")));
    }
};

TEST(FileNodeTest, MenusAndCommandsFollowTheFlags) {
    TemporaryFolder folder("quorix-nodes");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    std::ofstream(root / "Take.wav") << "x";
    Url file = nativeUrl(root / "Take.wav"), folderUrl = nativeUrl(root, IUrl::kFolder);
    auto fileNode = adopt(new RenamingNode(&file));
    auto folderNode = adopt(new DirectoryNode(&folderUrl));
    RecordingMenu fileMenu, folderMenu;
    fileNode->appendContextMenu(fileMenu, nullptr);
    folderNode->appendContextMenu(folderMenu, nullptr);
    // The lists are compared whole, so order and number of the entries count. A folder has "New
    // Folder" on top of what a file offers, and its titles say "Folder".
    EXPECT_EQ(fileMenu.items, (std::vector<std::string>{"Show in Explorer = Browser/Show in Explorer/Finder",
                                                        "Rename File = Browser/Rename File",
                                                        "Delete File = Edit/Delete"}));
    EXPECT_EQ(folderMenu.items, (std::vector<std::string>{"New Folder = Browser/New Folder",
                                                          "Show in Explorer = Browser/Show in Explorer/Finder",
                                                          "Rename Folder = Browser/Rename File",
                                                          "Delete Folder = Edit/Delete"}));

    // Rename: the node takes the new location and title.
    EXPECT_TRUE(fileNode->interpretCommand(CommandMsg(CString("Browser"), CString("Rename File"), nullptr,
                                                      CommandMsg::kCheckOnly),
                                           nullptr));
    // The check-only message before this one must leave the file alone; the same message without
    // that flag does the rename.
    EXPECT_TRUE(fileNode->interpretCommand(CommandMsg(CString("Browser"), CString("Rename File")), nullptr));
    // The dialog answered "Take 2" without an extension, and ".wav" was carried over from the old
    // name.
    EXPECT_TRUE(fs::exists(root / "Take 2.wav"));
    EXPECT_EQ(std::string(MutableCString(fileNode->getTitle(), Encoding::kUTF8).text()), "Take 2.wav");
    GetSignalHandler()->flush();

    // New folder through the page's question.
    DirectoryNode::askFolderName = [](String& name) {
        // Stands in for the question to the user; returning true accepts the name.
        name = String::fromUTF8("Drums");
        return true;
    };
    EXPECT_TRUE(folderNode->interpretCommand(CommandMsg(CString("Browser"), CString("New Folder")), nullptr));
    // The question is a static member shared by all folder nodes, so it is cleared for the tests
    // that follow.
    DirectoryNode::askFolderName = nullptr;
    EXPECT_TRUE(fs::is_directory(root / "Drums"));
    // Without the flag there is no command.
    folderNode->fileFlags &= ~FileNode::kCanCreateFolder;
    // The same command worked a few lines earlier, so the refusal comes from the cleared flag
    // alone.
    EXPECT_FALSE(folderNode->interpretCommand(CommandMsg(CString("Browser"), CString("New Folder")), nullptr));
    // The category has to match as well as the name.
    EXPECT_FALSE(fileNode->interpretCommand(CommandMsg(CString("Other"), CString("Rename File")), nullptr));
}

}  // namespace

#include "quorix/object/message.h"
#include "quorix/object/signals.h"

namespace {

std::string locationText(const FileNode& node) {
    return node.getLocation() ? toPosixPathText(*node.getLocation()) : std::string("none");
}

TEST(FileNodeTest, TheContentNodeFollowsTheContentLocationInEveryCopy) {
    // Set before the node is created, because the node takes its location on construction.
    ScopedVariable first("TESSALY_CONTENT_DIR", "/tmp/quorix-content-one");
    auto node = adopt(new UserContentNode);
    EXPECT_EQ(locationText(*node), "/tmp/quorix-content-one");
    EXPECT_EQ(titleText(node.get()), "Content");
    // The content folder itself can be neither renamed nor deleted from the browser.
    EXPECT_EQ(node->fileFlags & (FileNode::kCanRename | FileNode::kCanDelete), 0);
    auto copy = adopt(static_cast<UserContentNode*>(node->clone()));
    {
        ScopedVariable second("TESSALY_CONTENT_DIR", "/tmp/quorix-content-two");
        // A changed environment variable notifies nobody, so the test sends the signal on which
        // the nodes read the location again.
        SignalSource("Quorix.SystemInformation").signal(Message(CString("ContentLocationChanged")));
        EXPECT_EQ(locationText(*node), "/tmp/quorix-content-two");
        EXPECT_EQ(locationText(*copy), "/tmp/quorix-content-two");
        node = nullptr;  // the copy keeps a subscription of its own
    }
    // The end of the block has put the first value back. If the copy had relied on the original's
    // subscription, it would miss this signal and still show the second folder.
    SignalSource("Quorix.SystemInformation").signal(Message(CString("ContentLocationChanged")));
    EXPECT_EQ(locationText(*copy), "/tmp/quorix-content-one");
    EXPECT_EQ(titleText(copy.get()), "Content");
}

}  // namespace

namespace {

// Makes a folder node of every "*.kit" entry (or nothing, when asked to); registered for one
// test.
class KitNodeFactory : public FileNodeFactory {
public:
    explicit KitNodeFactory(bool makesNothing = false) : makesNothing(makesNothing) {}
    // Decides by the ending of the name alone, case-sensitively, and so accepts files and folders
    // alike.
    bool canCreateNode(const IUrl& url) const override {
        String name;
        url.getName(name, true);
        return std::string(MutableCString(name, Encoding::kUTF8).text()).ends_with(".kit");
    }
    // Counts each request, including those that yield nothing. The folder node is made without a
    // filter, so that the listing has to supply it.
    BrowserNode* createNode(const Url& url) override {
        asked++;
        return makesNothing ? nullptr : new DirectoryNode(&url);
    }
    bool makesNothing;
    int asked = 0;
};

class RegisteredFactory {
public:
    // The pointer is taken before the move, after which made is empty. The registry owns the
    // factory, and the borrowed pointer stays usable until the destructor removes it.
    explicit RegisteredFactory(bool makesNothing) {
        auto made = std::make_unique<KitNodeFactory>(makesNothing);
        factory = made.get();
        FileNodeRegistry::instance().addFactory(std::move(made));
    }
    ~RegisteredFactory() { FileNodeRegistry::instance().removeFactory(factory); }
    KitNodeFactory* factory;
};

TEST(FileNodeTest, ListingsAskTheRegisteredFactoriesFirst) {
    TemporaryFolder folder("quorix-node-registry");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    fs::create_directory(root / "drums.kit");
    // Lies inside the kit so that the last check can tell whether the filter reached the factory's
    // node.
    std::ofstream(root / "drums.kit" / "skip.wav") << "x";
    std::ofstream(root / "drums.kit" / "kick.wav") << "x";
    // A plain file, unlike "drums.kit": the factory turns it into a folder node, whereas the usual
    // listing would give a file node.
    std::ofstream(root / "bass.kit") << "x";
    std::ofstream(root / "take.wav") << "x";
    Url location = nativeUrl(root, IUrl::kFolder);
    SkipFilter filter;
    auto node = adopt(new DirectoryNode(&location, &filter));

    RegisteredFactory empty(true);  // accepts, makes nothing: the next factory is asked
    // Added after the empty one, so it is reached only because the first factory returned null.
    RegisteredFactory kits(false);
    EXPECT_TRUE(FileNodeRegistry::instance().canCreateNode(nativeUrl(root / "bass.kit")));
    EXPECT_FALSE(FileNodeRegistry::instance().canCreateNode(nativeUrl(root / "take.wav")));

    ObjectArray result;
    result.setOwnsObjects(true);
    node->getSubNodes(result, 3);
    std::vector<std::string> titles;
    for (Object* child : result)
        titles.push_back(titleText(child) + (dynamic_cast<DirectoryNode*>(child) ? "/" : ""));
    // The file "bass.kit" became a folder node of the factory's; other entries are the usual.
    EXPECT_EQ(titles, (std::vector<std::string>{"bass.kit/", "drums.kit/", "take.wav"}));
    // Two requests each, for "bass.kit" and "drums.kit". "take.wav" is turned down by
    // canCreateNode, which does not count.
    EXPECT_EQ(empty.factory->asked, 2);
    EXPECT_EQ(kits.factory->asked, 2);
    // A folder node that a factory made takes the listing's filter.
    auto* drums = dynamic_cast<DirectoryNode*>(result.at(1));
    ASSERT_NE(drums, nullptr);
    // The factory passed no filter, so "skip.wav" is missing only because the listing handed its
    // own to the new node.
    EXPECT_EQ(listed(*drums, 3), (std::vector<std::string>{"kick.wav"}));
}

}  // namespace
