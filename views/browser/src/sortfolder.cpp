// Sort folders: placing nodes by their sort paths, finding and pruning the folders, the order
// of sort folders, user folders' paths, move targets and their deletion.
#include "quorix/browser/sortfolder.h"

#include "quorix/browser/browser.h"
#include "quorix/browser/browsermodels.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/boxed.h"
#include "quorix/object/iterator.h"
#include "quorix/object/localized.h"

namespace Quorix {

// Keeps a browser tree whose nodes sit in folders named by "/"-separated sort paths. The tree is
// filled on the first request for children; from then on a placed node has its path split, a
// folder found or created per segment, and its position chosen by NodeOrder. Removal goes the
// other way and takes along folders it would leave empty. User folders read their own path from
// their chain of parents and work out, from it, whether and where they can move. The tree changes
// first and the browser's views are told second.
DEFINE_CLASS_ABSTRACT(SortFolderNode, FolderNode)
DEFINE_CLASS_ABSTRACT(SortedNode, FolderNode)
DEFINE_CLASS_ABSTRACT(CustomSortFolderNode, SortFolderNode)

namespace {

// The nearest SortedNode above node, or null.
SortedNode* sortedAncestorOf(BrowserNode* node) {
    // The walk starts at the parent, so a SortedNode passed in does not find itself.
    for (FolderNode* folder = node ? node->getParent() : nullptr; folder; folder = folder->getParent())
        if (auto* sorted = dynamic_cast<SortedNode*>(folder))
            return sorted;
    return nullptr;
}

String sortFolderText(const char* text) {
    LocalizedString translated("Browser", text);
    return translated.getText();
}

}  // namespace

// SortFolderNode

bool SortFolderNode::isValidSegment(const String& segment) {
    const int32 length = segment.length();
    if (length == 0 || length > kMaxSegmentLength)
        return false;
    bool onlySpaces = true;
    for (int32 i = 0; i < length; i++) {
        const uchar c = segment.at(i);
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\')
            return false;
        if (c != u' ')
            onlySpaces = false;
    }
    // Spaces at either end are kept: " a" is a valid segment, a run of spaces alone is not.
    if (onlySpaces)
        return false;
    return !segment.isIdentical(String::fromASCII(".")) && !segment.isIdentical(String::fromASCII(".."));
}

// Unusable segments are dropped without failing the path: "A/../B" gives A and B. An empty result
// makes the folder lookups return the node they start from.
std::vector<String> SortFolderNode::splitSortPath(const String& path) {
    std::vector<String> segments;
    const int32 length = path.length();
    int32 start = 0;
    // Runs one step past the last character to close the final segment. For "a//b", i = 1 yields
    // "a", i = 2 yields nothing because start is 2 as well, and i = 4 yields "b".
    for (int32 i = 0; i <= length; i++) {
        if (i < length && path.at(i) != u'/')
            continue;
        if (i > start) {
            String segment = path.subString(start, i - start);
            if (isValidSegment(segment))
                segments.push_back(segment);
        }
        start = i + 1;
    }
    return segments;
}

// For other kinds of object the other side's answer is turned round, so its compare must not hand
// the question back, or the two would call each other without end.
int32 SortFolderNode::compare(const Object& other) const {
    if (other.canCast(&SortFolderNode::metaClass))
        return title.compare(static_cast<const SortFolderNode&>(other).title, StringFlags::kIgnoreCase);
    // Nodes that are no browser nodes, and browser nodes, decide themselves.
    return -other.compare(*this);
}

// When the last child goes, the SortedNode above removes this folder too. removeNode may drop the
// last reference to the folder, so no member may be touched after that call.
void SortFolderNode::removeSubNode(BrowserNode* node) {
    if (!node || children.index(node) < 0)
        return;
    FolderNode::removeSubNode(node);
    if (children.count() > 0 || !parent)
        return;
    if (SortedNode* sorted = sortedAncestorOf(this))
        if (Browser* browser = sorted->getBrowser())
            sorted->removeNode(this, browser);
}

// SortedNode

void SortedNode::build() {
    // buildNodes has to add the nodes anew each time. As built is set last, insertNode still
    // refuses nodes during the first build.
    children.removeAll();
    buildNodes();
    built = true;
}

bool SortedNode::getSubNodes(Container& result, int32 which) {
    if (!built)
        build();
    return FolderNode::getSubNodes(result, which);
}

bool SortedNode::refresh() {
    // A tree not built yet is left alone, since getSubNodes builds it on first use.
    if (built)
        build();
    return true;
}

void SortedNode::insertSorted(FolderNode* folder, BrowserNode* node) {
    // Before the first child that comes after it in NodeOrder: the order is the same whichever
    // node came first, also where two nodes' own answers contradict each other.
    ObjectArray& list = folder->getChildren();
    int32 index = list.count();
    // Only a strictly greater child ends the search, so equal nodes keep their order of arrival.
    // With B and D present, C gets index 1, while E finds no greater child and goes to the end at
    // 2.
    for (int32 i = 0; i < list.count(); i++)
        if (Object* child = list.at(i))
            if (NodeOrder::compare(*child, *node) > 0) {
                index = i;
                break;
            }
    folder->addChild(node, index);
}

// Returns the folder that received the node, which insertNode passes on to the browser. Without a
// sort path that is this node itself.
FolderNode* SortedNode::placeNode(BrowserNode* node) {
    if (!node)
        return nullptr;
    String path;
    FolderNode* target = this;
    if (getSortPath(path, node) && !path.isEmpty())
        target = findOrCreateFolders(path);
    insertSorted(target, node);
    return target;
}

FolderNode* SortedNode::findOrCreateFolders(const String& sortPath) {
    FolderNode* current = this;
    for (const String& segment : SortFolderNode::splitSortPath(sortPath)) {
        FolderNode* found = nullptr;
        // Titles match without regard to case, and plain FolderNodes count too, so "drums" goes
        // into an existing "Drums" instead of making a twin.
        for (Object* object : current->getChildren())
            if (auto* folder = dynamic_cast<FolderNode*>(object))
                if (folder->title.compare(segment, StringFlags::kIgnoreCase) == 0) {
                    found = folder;
                    break;
                }
        if (!found) {
            found = createFolderNode(segment);
            // The node being placed then goes into the deepest folder reached.
            if (!found)
                return current;
            found->retain();  // kept for the result while the folder takes its own
            insertSorted(current, found);
            found->release();
        }
        current = found;
    }
    return current;
}

// Stricter than findOrCreateFolders: only SortFolderNodes count, and the sort name must match in
// case as well. One missing segment gives null, an empty path this node.
FolderNode* SortedNode::findFolder(const String& sortPath) {
    FolderNode* current = this;
    for (const String& segment : SortFolderNode::splitSortPath(sortPath)) {
        FolderNode* found = nullptr;
        for (Object* object : current->getChildren())
            if (auto* folder = dynamic_cast<SortFolderNode*>(object))
                if (folder->getSortName().isIdentical(segment)) {
                    found = folder;
                    break;
                }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

void SortedNode::addFolderPaths(Iterator& paths) {
    paths.first();
    while (Object* object = paths.next()) {
        auto* boxed = dynamic_cast<Boxed::String*>(object);
        if (!boxed)
            continue;
        const String& path = boxed->getText();
        // A path ending in "/" is skipped whole, although splitSortPath would take it. The test
        // for empty comes first because at(length - 1) needs a character.
        if (path.isEmpty() || path.at(path.length() - 1) == u'/')
            continue;
        findOrCreateFolders(path);
    }
}

// Takes over the caller's reference, even when an unbuilt tree makes it return false: the node is
// released there, and the caller may go on using it only with a reference of its own. Without a
// browser just the tree changes.
bool SortedNode::insertNode(BrowserNode* node, Browser* browser) {
    if (!node)
        return false;
    if (!built) {
        node->release();
        return false;
    }
    FolderNode* folder = placeNode(node);
    if (!browser)
        return true;
    const int32 index = folder->getChildren().index(node);
    node->retain();  // the browser's
    return browser->insertNode(folder, node, index);
}

void SortedNode::removeNode(BrowserNode* node, Browser* browser) {
    if (!node || !node->getParent())
        return;
    BrowserNode* removed = node;
    FolderNode* parent = node->getParent();
    // Climbs to the highest folder that would be left empty. With A holding only B and B only the
    // node, removed goes from node to B to A, and A leaves the tree in one step. A folder that
    // removesEmptyFolders refuses ends the climb and stays, though empty.
    while (parent != this && parent->getChildren().count() == 1 && parent->getChildren().at(0) == removed &&
           parent->getParent() && removesEmptyFolders(parent)) {
        removed->setParent(nullptr);
        removed = parent;
        parent = parent->getParent();
    }
    ObjectArray& list = parent->getChildren();
    if (list.index(removed) < 0)
        return;
    AutoPtr<BrowserNode> held = share(removed);  // alive while the views let go of it
    list.remove(removed);
    removed->release();  // the parent's reference
    // The views find the node by its path: the parent pointer goes after them.
    if (browser)
        browser->removeNode(removed);
    removed->setParent(nullptr);
}

// CustomSortFolderNode

void CustomSortFolderNode::appendFolderPath(String& path) const {
    // Collected from the inside out, then written in reverse: B inside A gives the chain B, A and
    // the path "A/B". The first parent that is no user folder ends it.
    std::vector<const CustomSortFolderNode*> chain;
    for (const BrowserNode* node = this; node; node = node->getParent()) {
        auto* folder = dynamic_cast<const CustomSortFolderNode*>(node);
        if (!folder)
            break;
        chain.push_back(folder);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            path.appendASCII("/");
        path.append((*it)->name);
    }
}

String CustomSortFolderNode::getFolderPath() const {
    String path;
    appendFolderPath(path);
    return path;
}

// Only computes the paths and moves nothing. sourcePath must come in empty, as the folder's path
// is appended to it and then compared as a whole. An empty destination is the top level: "A/B"
// moved there becomes "B".
bool CustomSortFolderNode::getMoveTargetPath(String& sourcePath, String& targetPath, const String& destinationPath) const {
    appendFolderPath(sourcePath);
    // A destination of unusable segments is no place to move to.
    String destination;
    // The usable segments, joined again, must reproduce the input: "A//B" comes back as "A/B" and
    // is refused.
    for (const String& segment : SortFolderNode::splitSortPath(destinationPath)) {
        if (!destination.isEmpty())
            destination.appendASCII("/");
        destination.append(segment);
    }
    if (!destination.isIdentical(destinationPath))
        return false;
    if (sourcePath.isIdentical(destinationPath))
        return false;
    // Refuses a move into the folder's own subtree. For source "A", destination "A/B" fails here,
    // while "AB" passes because no slash follows the prefix.
    const int32 sourceLength = sourcePath.length();
    if (destinationPath.length() > sourceLength && destinationPath.at(sourceLength) == u'/' &&
        destinationPath.subString(0, sourceLength).isIdentical(sourcePath))
        return false;
    // For a top-level folder slash stays -1, and subString(0) takes the whole path as the segment.
    int32 slash = -1;
    for (int32 i = 0; i < sourceLength; i++)
        if (sourcePath.at(i) == u'/')
            slash = i;
    const String segment = sourcePath.subString(slash + 1);
    targetPath = destinationPath;
    if (!targetPath.isEmpty())
        targetPath.appendASCII("/");
    targetPath.append(segment);
    // False when the folder is there already: "A/B" moved to "A" gives "A/B" again.
    return !targetPath.isIdentical(sourcePath);
}

String CustomSortFolderNode::makeRemoveQuestion(const ObjectArray& folders) {
    String question = sortFolderText(folders.count() == 1 ? "Do you want to remove this folder?"
                                                          : "Do you want to remove these folders?");
    question.appendASCII("\n\n");
    for (int32 i = 0; i < folders.count() && i < kMaxListedFolders; i++) {
        if (i > 0)
            question.appendASCII("\n");
        if (auto* node = dynamic_cast<BrowserNode*>(folders.at(i)))
            question.append(node->title);
    }
    if (folders.count() > kMaxListedFolders)
        question.appendASCII("\n...");
    return question;
}

int32 CustomSortFolderNode::compare(const Object& other) const {
    // Among themselves user folders go by title; the -1 below puts them ahead of other objects.
    if (other.canCast(&CustomSortFolderNode::metaClass))
        return title.compare(static_cast<const CustomSortFolderNode&>(other).title, StringFlags::kIgnoreCase);
    return -1;
}

// Handles just the user folders of a possibly mixed selection. False means there are none; a check
// ends before the question is asked.
bool CustomSortFolderNode::deleteNodes(NodeCommand& command) {
    ObjectArray folders;
    for (Object* object : ObjectListRange(command.pending))
        if (dynamic_cast<CustomSortFolderNode*>(object))
            folders.add(object);
    if (folders.count() == 0)
        return false;
    if (command.checkOnly)
        return true;
    command.deferRemoval = true;
    IAlertService* alerts = GetAlertService();
    // Answer 0 is the go-ahead. A missing alert service counts as 1, so no folder is removed
    // unasked.
    const int32 answer = alerts ? alerts->ask(makeRemoveQuestion(folders)) : 1;
    if (answer == 0) {
        removeFolders(command, folders);
    } else {
        // On refusal only the folders leave the list, and other nodes stay pending.
        for (Object* folder : folders)
            command.pending.remove(folder);
    }
    return true;
}

tresult CustomSortFolderNode::appendContextMenu(IContextMenu& menu, Container* /*selectedNodes*/) {
    // The title is what the user reads, category and command are what is sent. "Rename Folder"
    // sends "Rename File", the name interpretCommand compares with, so both places must change
    // together.
    const struct {
        const char* title;
        const char* category;
        const char* command;
    } items[] = {
        {"New Folder", "Browser", "New Folder"},
        {"Rename Folder", "Browser", "Rename File"},
        {"Delete Folder", "Edit", "Delete"},
    };
    for (const auto& item : items) {
        String title = sortFolderText(item.title);
        title.appendASCII("...");
        menu.addCommandItem(title, item.category, item.command, nullptr);
    }
    return 1;
}

bool CustomSortFolderNode::interpretCommand(const CommandMsg& message, Container* /*nodes*/) {
    if (message.category != CString("Browser"))
        return false;
    if (message.name == CString("New Folder"))
        return newFolder(message.isCheckOnly());
    if (message.name == CString("Rename File")) {
        // A check reports the command as available without starting the rename.
        if (!message.isCheckOnly())
            renameFolder();
        return true;
    }
    return false;
}

BrowserNode* CustomSortFolderNode::focusSubNodeByName(const String& childName) {
    Browser* browser = getBrowser();
    if (!browser)
        return nullptr;
    MutableCString path;
    browser->getNodePath(path, this);
    path.append("/");
    // The temporary with the UTF-8 text lives until the end of this statement, long enough for
    // append to read it.
    path.append(MutableCString(childName, Encoding::kUTF8).text());
    BrowserNode* node = browser->findNodeByPath(path, true, true);
    if (browser->isListMode())
        browser->focusInList(node);
    else
        browser->setFocusNode(node, true);
    return node;
}

namespace {

void addMoveTargetItem(MoveTargetFilter& filter, IContextMenu& menu, FolderNode* folder) {
    AutoPtr<IUnknown> handler;
    // The moved node and the folder it is in already keep their items, but with a null handler.
    if (folder != filter.movedNode && folder != filter.currentParent)
        handler = filter.createMoveHandler(folder);
    menu.addCommandItem(folder->getTitle(), CString("File"), CString("Move to Folder"), handler.get());
}

void addMoveTargets(MoveTargetFilter& filter, IContextMenu& menu, FolderNode* parent) {
    auto subMenus = queryInterfacePtr<IContextSubMenus>(&menu);
    for (Object* object : parent->getChildren()) {
        auto* folder = dynamic_cast<FolderNode*>(object);
        // A refused folder hides its whole branch, since the recursion never reaches its children.
        if (!folder || !filter.acceptFolder(folder))
            continue;
        addMoveTargetItem(filter, menu, folder);
        auto inner = subMenus ? AutoPtr<IContextMenu>::adopt(subMenus->createSubMenu()) : AutoPtr<IContextMenu>();
        if (!inner)
            continue;
        addMoveTargets(filter, *inner, folder);
        // Filled before it is attached, so a folder without accepted subfolders leaves no empty
        // submenu.
        if (inner->countItems() > 0)
            subMenus->addSubMenu(folder->getTitle(), inner.get());
    }
}

}  // namespace

bool appendMoveToFolderMenu(MoveTargetFilter& filter, IContextMenu& menu, FolderNode* root) {
    auto subMenus = queryInterfacePtr<IContextSubMenus>(&menu);
    auto moveMenu = subMenus ? AutoPtr<IContextMenu>::adopt(subMenus->createSubMenu()) : AutoPtr<IContextMenu>();
    // moveMenu can be set only if subMenus is, so this check also covers the use of subMenus at
    // the end.
    if (!root || !moveMenu)
        return false;
    addMoveTargetItem(filter, *moveMenu, root);
    moveMenu->addSeparator();
    addMoveTargets(filter, *moveMenu, root);
    LocalizedString title("Browser", "Move to Folder");
    return subMenus->addSubMenu(title.getText(), moveMenu.get());
}

}  // namespace Quorix
