// The search result list: result nodes under category headers, sorted, each location once.
#include "quorix/browser/searchresults.h"

#include "quorix/object/localized.h"

namespace Quorix {

// Shows search results as sorted rows, grouped under category headers that can be collapsed. A
// search starts with beginSearch, which empties the list and keeps the provider and terms;
// addResults then turns found objects into nodes, and endSearch lets the provider go. A result
// lives either among the visible rows or in the hiddenResults of its collapsed header, and
// setExpanded and setShowCategories move it between the two. Everything rests on the compare
// methods: they place headers and results in one common order, and an equal result is a duplicate
// that isn't inserted.
DEFINE_CLASS(SearchResultNode, BrowserNode)
DEFINE_CLASS(ResultCategoryNode, ListViewItem)
DEFINE_CLASS(SearchResultList, ListViewModel)

const CString SearchResultList::kCloseViewer("closeViewer");
const CString SearchResultList::kItemAdded("itemAdded");

namespace {

const String& foldersTitle() {
    static const String text = String::fromASCII("Folders");
    return text;
}

bool isFileLocation(const IUrl& url) {
    return url.getProtocol().compare(String::fromASCII("file")) == 0;
}

// Brings any comparison value down to -1, 0 or 1, so a caller can negate it without overflow.
int32 sign(int32 value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

}  // namespace

//------------------------------------------------------------------------------------------
// SearchResultNode and ResultCategoryNode
//------------------------------------------------------------------------------------------

SearchResultNode::SearchResultNode(const IUrl& location) : location(location) {
    String name;
    location.getName(name, true);
    title = name;
    if (isFileLocation(location))
        fileFlags = 1 | 2;
}

SearchResultNode::SearchResultNode(const SearchResultNode& other)
    : BrowserNode(other),
      category(other.category),
      sortKey(other.sortKey),
      fileFlags(other.fileFlags),
      location(other.location),
      resultObject(other.resultObject) {}

// Defines the row order: category first, then sortKey, then location. Zero means the same result
// to the insert methods, which then refuse it, so a new criterion here also changes what counts as
// a duplicate.
int32 SearchResultNode::compare(const Object& other) const {
    if (auto* header = dynamic_cast<const ResultCategoryNode*>(&other)) {
        // A result in "Folders" gives 1 against the header "Folders" and so stands below it, but
        // -1 against the header "Images", which puts it above that whole group.
        const int32 order = category.compare(header->title);
        return order != 0 ? sign(order) : 1;  // the header first
    }
    auto* result = dynamic_cast<const SearchResultNode*>(&other);
    if (!result)
        return BrowserNode::compare(other);
    if (int32 order = category.compare(result->category))
        return sign(order);
    if (int32 order = sortKey.compare(result->sortKey))
        return sign(order);
    // Locations by the file system's case rule: equal ones are the same result.
    const int32 flags = location.isCaseSensitive() ? 0 : StringFlags::kIgnoreCase;
    if (int32 order = location.getHostName().compare(result->location.getHostName(), flags))
        return sign(order);
    if (int32 order = location.getPath().compare(result->location.getPath(), flags))
        return sign(order);
    return sign(location.getProtocol().compare(result->location.getProtocol(), StringFlags::kIgnoreCase));
}

ResultCategoryNode::ResultCategoryNode(const ResultCategoryNode& other)
    : ListViewItem(other), expanded(other.expanded), count(other.count) {
    // The hidden results are cloned rather than shared, so the copied header has nodes of its own
    // to own and release.
    hiddenResults.setOwnsObjects(true);
    for (Object* result : other.hiddenResults)
        if (result)
            hiddenResults.add(result->clone());
}

// Against a result this is the reverse of the result's own answer. Bisection meets headers and
// results in either role, and the two directions must agree or rows would land in the wrong place.
int32 ResultCategoryNode::compare(const Object& other) const {
    if (auto* result = dynamic_cast<const SearchResultNode*>(&other))
        return -result->compare(*this);
    if (auto* header = dynamic_cast<const ResultCategoryNode*>(&other))
        return sign(title.compare(header->title));
    return ListViewItem::compare(other);
}

//------------------------------------------------------------------------------------------
// SearchResultList
//------------------------------------------------------------------------------------------

SearchResultList::SearchResultList() {
    categories.setOwnsObjects(true);
    addColumn(20, String(), CString("icon"));
    addColumn(300, String(), CString("title"));
}

// Takes over the view choices, the collapsed titles and showCategories; the copy's own category
// list starts empty.
SearchResultList::SearchResultList(const SearchResultList& other)
    : ListViewModel(other), collapsedTitles(other.collapsedTitles), showCategories(other.showCategories) {
    categories.setOwnsObjects(true);
}

SearchResultList::~SearchResultList() {
    categories.removeAll();
}

// The titles outlive beginSearch, so a category collapsed in one search starts collapsed in the
// next.
bool SearchResultList::isCollapsed(const String& title) const {
    for (const String& collapsed : collapsedTitles)
        if (collapsed.compare(title) == 0)
            return true;
    return false;
}

// Searches the category list and not the rows, so it also finds headers while categories are
// switched off.
ResultCategoryNode* SearchResultList::findCategory(const String& title) const {
    for (Object* object : categories)
        if (auto* category = static_cast<ResultCategoryNode*>(object); category && category->title.compare(title) == 0)
            return category;
    return nullptr;
}

// For a category "Folders" with count 3 the text is "Folders (3)". The count includes results
// hidden by a collapsed header.
String SearchResultList::headerText(const ResultCategoryNode& category) {
    String text(category.title);
    text.appendASCII(" (");
    text.appendIntValue(category.count);
    text.appendASCII(")");
    return text;
}

void SearchResultList::beginSearch(ISearchDescription& description, ISearchProvider* searchProvider) {
    removeAllItems();
    categories.removeAll();
    signal(Message(CString("changed")));
    provider = share(searchProvider);
    terms = description.getSearchTerms();
    static const String colon = String::fromASCII(":");
    // Only the part before the first colon serves for the title comparison in addResults:
    // "report:x" leaves "report". A colon at the very start gives 0 and the terms stay whole.
    const int32 cut = terms.indexOf(colon);
    if (cut > 0)
        terms = terms.subString(0, cut);
}

void SearchResultList::endSearch(bool /*canceled*/) {
    // Results added after this are neither filtered nor customized, since addResults tests for a
    // provider.
    provider = nullptr;
}

// The sorted place of item in list by bisection; an equal element there leaves inserted false.
void SearchResultList::insertSorted(ObjectArray& list, Object* item, bool& inserted) {
    // The place lies in low to high, high excluded. Putting B into A, C, D: middle 1 is C, so high
    // becomes 1; middle 0 is A, so low becomes 1, and B goes in at 1. An empty list gives 0 at
    // once.
    int32 low = 0, high = list.count();
    while (low < high) {
        const int32 middle = low + (high - low) / 2;
        const int32 order = list.at(middle)->compare(*item);
        if (order == 0) {
            inserted = false;
            return;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // The list receives a reference of its own; the caller keeps the one it has.
    inserted = list.insertAt(low, share(item).detach());
}

// The same bisection over the model's visible rows, where headers and results are mixed. It works
// only while those rows are in compare order.
void SearchResultList::insertItemSorted(ListViewItem* item, bool& inserted) {
    const ObjectArray& list = getItems();
    int32 low = 0, high = list.count();
    while (low < high) {
        const int32 middle = low + (high - low) / 2;
        const int32 order = list.at(middle)->compare(*item);
        if (order == 0) {
            inserted = false;
            return;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    insertItem(low, item);
    inserted = true;
}

int32 SearchResultList::itemPosition(Object* item) const {
    return getItems().index(item);
}

void SearchResultList::addResults(const std::vector<AutoPtr<IUnknown>>& results) {
    bool added = false;
    for (const AutoPtr<IUnknown>& result : results) {
        auto url = queryBorrowed<IUrl>(result.get());
        // A found object without a location can't become a row and is passed over, as is one the
        // provider's filter rejects.
        if (!url)
            continue;
        if (provider)
            if (IUrlFilter* filter = provider->getResultFilter(); filter && !filter->accept(*url))
                continue;
        auto node = adopt(new SearchResultNode(*url));
        String category;
        String sortText;
        // The provider may fill category and sortText here, before the defaults below are chosen.
        // Both must be final before the node is inserted, since they decide its place.
        if (provider) {
            SearchResultInfo info{node.get(), category, sortText};
            node->setResultObject(adopt(provider->customizeResult(info, result.get())));
        }
        // Titles that start with the terms come first within their category: for "rep", "Report"
        // gets "a" and "My report" gets "b". The provider's sortText follows the letter and so
        // orders only within these two groups.
        const bool prefix = !terms.isEmpty() && node->title.length() >= terms.length() &&
                            node->title.subString(0, terms.length()).compare(terms, StringFlags::kIgnoreCase) == 0;
        node->sortKey = String::fromASCII(prefix ? "a" : "b");
        node->sortKey.append(sortText);
        // A category from the provider wins. Otherwise folders share one title, and files take the
        // type description from the registry or, without a registered type, from the location. If
        // that is empty the extension is used, and "Files" as the last resort, so no header has an
        // empty title.
        if (category.isEmpty()) {
            if (node->isFolderResult()) {
                category = foldersTitle();
            } else {
                const FileType* type = nullptr;
                if (IFileTypeRegistry* registry = GetFileTypeRegistry())
                    type = registry->findFileType(*url);
                category = type ? type->description : url->getFileType().description;
                if (category.isEmpty())
                    url->getExtension(category);
                if (category.isEmpty())
                    category = String::fromASCII("Files");
            }
        }
        node->category = category;

        ResultCategoryNode* header = findCategory(category);
        if (!header) {
            auto created = adopt(new ResultCategoryNode(category));
            created->expanded = !isCollapsed(category);
            bool inserted = false;
            // The header enters categories even while headers aren't shown, so setShowCategories
            // can bring it in later. That list's reference also keeps the header pointer valid
            // after created is gone.
            insertSorted(categories, created.get(), inserted);
            if (showCategories)
                insertItemSorted(created.get(), inserted);
            header = created.get();
        }
        bool inserted = false;
        // With categories off, every result goes among the rows whatever the header's state; a
        // collapsed header collects it unseen instead.
        if (!showCategories || header->expanded)
            insertItemSorted(node.get(), inserted);
        else
            insertSorted(header->hiddenResults, node.get(), inserted);
        // The header counts the rows it stands for: a duplicate is no row.
        if (inserted) {
            header->count++;
            added = true;
        }
    }
    // One message for the whole batch, and none if it brought only duplicates or rejected results.
    if (added)
        signal(Message(kItemAdded, Variant(int32(1))));
}

void SearchResultList::setExpanded(ResultCategoryNode& category, bool state) {
    if (category.expanded == state)
        return;
    category.expanded = state;
    if (!state) {
        collapsedTitles.push_back(category.title);
        const int32 at = itemPosition(&category);
        // Each removal pulls the next row up to at + 1, so the index doesn't move. The loop ends
        // at the first row that is no result or has another category.
        if (at >= 0)
            while (auto* result = dynamic_cast<SearchResultNode*>(getItem(at + 1))) {
                if (result->category.compare(category.title) != 0)
                    break;
                bool inserted = false;
                // Into the hidden list before out of the rows: the reference taken there keeps the
                // node alive through the removal.
                insertSorted(category.hiddenResults, result, inserted);
                removeListItem(result);
            }
    } else {
        std::erase_if(collapsedTitles, [&](const String& title) { return title.compare(category.title) == 0; });
        // The hidden results are already sorted and belong directly below their header, so no
        // bisection is needed: with the header at 4, three results go to 5, 6 and 7.
        int32 at = itemPosition(&category);
        if (at >= 0)
            for (Object* hidden : category.hiddenResults)
                insertItem(++at, static_cast<ListViewItem*>(hidden));
        category.hiddenResults.removeAll();
    }
    signal(Message(CString("changed")));
}

// Switching off merges hidden results into the rows and removes the headers, yet the rows stay
// grouped because compare still looks at the category first. Switching on only has to insert the
// headers, and each lands just above its first result.
void SearchResultList::setShowCategories(bool state) {
    if (showCategories == state)
        return;
    showCategories = state;
    for (Object* object : categories) {
        auto* category = static_cast<ResultCategoryNode*>(object);
        if (!state) {
            for (Object* hidden : category->hiddenResults) {
                bool inserted = false;
                insertItemSorted(static_cast<ListViewItem*>(hidden), inserted);
            }
            category->hiddenResults.removeAll();
            // Nothing is hidden any more, so the header has to count as expanded when it is shown
            // again. The collapsed titles are left alone and still apply to categories created
            // later.
            category->expanded = true;
            removeListItem(category);
        } else {
            bool inserted = false;
            insertItemSorted(category, inserted);
        }
    }
    invalidate();
}

// Null for a result row as well as for an index without an item; the methods below use it to tell
// headers from the rest.
ResultCategoryNode* SearchResultList::categoryAt(const ItemIndex& index) {
    return dynamic_cast<ResultCategoryNode*>(getItemAt(index));
}

// With checkOnly it only reports whether the location could be shown. The message to close the
// viewer is sent after a real success, never after a mere check.
bool SearchResultList::showInContext(int32 position, bool checkOnly) {
    auto* result = dynamic_cast<SearchResultNode*>(getItem(position));
    if (!result || !showResultInContext(result->getLocation(), checkOnly))
        return false;
    if (!checkOnly)
        signal(Message(kCloseViewer));
    return true;
}

bool SearchResultList::canSelectItem(const ItemIndex& index) {
    if (categoryAt(index))
        return false;
    return ListViewModel::canSelectItem(index);
}

bool SearchResultList::openItem(const ItemIndex& index) {
    auto* result = dynamic_cast<SearchResultNode*>(getItemAt(index));
    if (!result)
        return false;
    // A result that can't be opened itself is shown in its context instead, so false means that
    // both ways failed.
    if (result->open(0))
        return true;
    return showInContext(itemPosition(result), false);
}

bool SearchResultList::editCell(const ItemIndex& index, int32 column, const EditInfo& info) {
    // An edit in any column of a header toggles it, and the base class never sees it.
    if (ResultCategoryNode* category = categoryAt(index)) {
        setExpanded(*category, !category->expanded);
        return true;
    }
    return ListViewModel::editCell(index, column, info);
}

bool SearchResultList::getItemTitle(String& title, const ItemIndex& index) {
    if (ResultCategoryNode* category = categoryAt(index)) {
        title = headerText(*category);
        return true;
    }
    return ListViewModel::getItemTitle(title, index);
}

const CString& SearchResultList::getItemKind(const ItemIndex& index) {
    // Static because a reference is returned and must outlive the call.
    static const CString kind("category");
    if (categoryAt(index))
        return kind;
    return ListViewModel::getItemKind(index);
}

// For a result just the one command is answered, also when it merely asks whether the command is
// available. Other commands on a result, and all on a header, return false without reaching the
// base class.
bool SearchResultList::interpretCommand(const CommandMsg& command, const ItemIndex& item, IItemSelection& selection) {
    if (auto* result = dynamic_cast<SearchResultNode*>(getItemAt(item))) {
        if (command.category == CString("Search") && command.name == CString("Show Result in Context"))
            return showInContext(itemPosition(result), command.isCheckOnly());
        return false;
    }
    if (categoryAt(item))
        return false;
    return ListViewModel::interpretCommand(command, item, selection);
}

}  // namespace Quorix
