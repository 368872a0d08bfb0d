// The results of a search as a list: each found location is a SearchResultNode, grouped under
// ResultCategoryNode headers by kind (the file type's description, or "Folders"), kept sorted,
// each location once; headers collapse and expand. The search component hands the list its
// results in batches on the GUI thread.
//
// Order: a header comes before the results of its category; results by category, then by
// sort key ("a" when the title begins with the search terms, else "b", then the provider's
// text), then by location. Two locations are the same result when they are equal by the
// file system's case rule: "A.wav" and "a.wav" are two results where case counts.
#pragma once

#include "quorix/browser/browsernode.h"
#include "quorix/browser/searchprovider.h"

#include "tessaly/views/list/listviewmodel.h"

namespace Quorix {

using Tessaly::ListViewModel;

class SearchResultNode : public BrowserNode {
public:
    DECLARE_CLASS(SearchResultNode, BrowserNode)

    SearchResultNode() = default;
    // The title is the location's name; a folder location makes a folder result.
    explicit SearchResultNode(const IUrl& location);
    SearchResultNode(const SearchResultNode& other);

    const Url& getLocation() const { return location; }
    bool isFolderResult() const { return location.getType() == IUrl::kFolder; }
    IUnknown* getResultObject() const { return resultObject.get(); }
    void setResultObject(AutoPtr<IUnknown> object) { resultObject = std::move(object); }
    String category;
    String sortKey;
    int32 fileFlags = 0;  // 1 and 2 for a "file" location

    // Object: see the order at the top of this file.
    int32 compare(const Object& other) const override;

private:
    Url location;
    AutoPtr<IUnknown> resultObject;
};

class ResultCategoryNode : public ListViewItem {
public:
    DECLARE_CLASS(ResultCategoryNode, ListViewItem)

    explicit ResultCategoryNode(const String& title = String()) : ListViewItem(title) { hiddenResults.setOwnsObjects(true); }
    ResultCategoryNode(const ResultCategoryNode& other);

    bool expanded = true;
    ObjectArray hiddenResults;  // owning: the results taken out of the list while collapsed
    int32 count = 0;            // results of this category in the list or hidden

    int32 compare(const Object& other) const override;
};

class SearchResultList : public ListViewModel {
public:
    DECLARE_CLASS(SearchResultList, ListViewModel)

    static const CString kCloseViewer;  // "closeViewer"
    static const CString kItemAdded;    // "itemAdded"

    SearchResultList();
    SearchResultList(const SearchResultList& other);
    ~SearchResultList() override;

    // The search interface of the search component.
    bool hasView() { return getFirstView() != nullptr; }
    void beginSearch(ISearchDescription& description, ISearchProvider* provider);
    void endSearch(bool canceled);
    void addResults(const std::vector<AutoPtr<IUnknown>>& results);

    const String& getTerms() const { return terms; }
    const ObjectArray& getCategories() const { return categories; }
    ResultCategoryNode* findCategory(const String& title) const;
    bool isShowCategories() const { return showCategories; }
    void setShowCategories(bool state);
    void setExpanded(ResultCategoryNode& category, bool state);
    // The text a header shows: its title and " (" count ")".
    static String headerText(const ResultCategoryNode& category);

    // Where results are shown in context; all answer false here.
    virtual bool showResultInContext(const IUrl& /*url*/, bool /*checkOnly*/) { return false; }
    // Shows the result at position in context; "closeViewer" is signalled when it was shown.
    bool showInContext(int32 position, bool checkOnly);

    // IItemModel
    bool canSelectItem(const ItemIndex& index) override;
    bool openItem(const ItemIndex& index) override;
    bool editCell(const ItemIndex& index, int32 column, const EditInfo& info) override;
    // A header's title is its header text; its kind "category".
    bool getItemTitle(String& title, const ItemIndex& index) override;
    const CString& getItemKind(const ItemIndex& index) override;
    // "Search"/"Show Result in Context" on a result shows it in context (asked only with the
    // check flag); other commands on a result are not handled; on other items as the base.
    bool interpretCommand(const CommandMsg& command, const ItemIndex& item, IItemSelection& selection) override;

private:
    AutoPtr<ISearchProvider> provider;
    String terms;
    ObjectArray categories;  // owning, sorted
    std::vector<String> collapsedTitles;
    bool showCategories = true;

    void insertSorted(ObjectArray& list, Object* item, bool& inserted);
    void insertItemSorted(ListViewItem* item, bool& inserted);
    int32 itemPosition(Object* item) const;
    bool isCollapsed(const String& title) const;
    ResultCategoryNode* categoryAt(const ItemIndex& index);
};

}  // namespace Quorix
