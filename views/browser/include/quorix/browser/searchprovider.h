// Search providers: where a search looks and how. A provider has a title and an icon for the
// search box and a start point, and makes the searcher that runs on the search thread; it may
// filter the results and adjust each result node before the result list shows it.
//
//   ISearchDescription  what to look for (start point, terms, page); SearchDescription
//   ISearcher           runs on the search thread and reports to an ISearchResultSink
//   ISearchProvider     SearchProvider, MultiSearchProvider (several providers in one search)
//   FileWalkSearcher    the file system's searcher: a recursive walk over a folder tree
//
// Only ISearcher::find runs on the search thread; everything else runs on the GUI thread.
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/object/object.h"
#include "quorix/object/url.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace Quorix {

class BrowserNode;

// Asked by a searcher between its steps; answers from any thread.
struct ISearchProgress : IUnknown {
    QUORIX_DECLARE_IID(0x5B0F3E2A, 0x7C41, 0x4D8E, 0x9A, 0x13, 0x2E, 0x6F, 0x80, 0x55, 0xC1, 0x3D)
    virtual bool isCanceled() = 0;

protected:
    ~ISearchProgress() = default;
};

// Receives the results of a search, on the search thread.
struct ISearchResultSink : IUnknown {
    QUORIX_DECLARE_IID(0x1F7D22C4, 0x0A8B, 0x4E61, 0xB2, 0x39, 0x54, 0xCE, 0x17, 0x90, 0x6D, 0xA8)
    // result: an object that answers IUrl.
    virtual void addResult(IUnknown* result) = 0;
    virtual void addResults(const std::vector<AutoPtr<IUnknown>>& results) = 0;
    virtual void setPaginationNeeded(bool state) = 0;

protected:
    ~ISearchResultSink() = default;
};

struct ISearchDescription : IUnknown {
    QUORIX_DECLARE_IID(0x8E2C5A61, 0x3B97, 0x4F0C, 0x86, 0xD2, 0x4A, 0x1B, 0xE9, 0x07, 0x73, 0x5F)
    virtual const IUrl& getStartPoint() const = 0;
    virtual const String& getSearchTerms() const = 0;
    // Whether a file name matches the terms.
    virtual bool matchesName(const String& name) const = 0;
    // The same for a name in UTF-8 (the walker's names), without making a String for it.
    virtual bool matchesName(const char* utf8, size_t length) const = 0;
    virtual int32 getPageIndex() const = 0;  // 0 = first page
    virtual int32 getOptions() const = 0;

protected:
    ~ISearchDescription() = default;
};

struct ISearcher : IUnknown {
    QUORIX_DECLARE_IID(0xC3A84D10, 0x5E26, 0x41B7, 0xA0, 0x9F, 0x6B, 0x38, 0x12, 0xD4, 0xE7, 0x21)
    // Runs on the search thread: reports every result to sink and asks progress isCanceled
    // between steps. kResultOk when done, kAborted when canceled, kResultFalse when
    // nothing could be searched.
    virtual tresult find(ISearchResultSink& sink, ISearchProgress* progress) = 0;

protected:
    ~ISearcher() = default;
};

// A new result node as a provider may adjust it: its category and its sort text.
struct SearchResultInfo {
    BrowserNode* node;
    String& category;
    String& sortText;
};

struct ISearchProvider : IUnknown {
    QUORIX_DECLARE_IID(0x4D61B8F3, 0x2C05, 0x47AA, 0xBE, 0x70, 0x91, 0x3C, 0x4E, 0x2A, 0x58, 0x0B)
    virtual const String& getTitle() = 0;
    // An empty location makes the search box show no location.
    virtual const IUrl& getStartPoint() = 0;
    virtual IImage* getIcon() = 0;
    // One reference for the caller, or null (no search).
    virtual ISearcher* createSearcher(ISearchDescription& description) = 0;
    // Not retained; null when results are not filtered.
    virtual IUrlFilter* getResultFilter() = 0;
    // May change the node through info; answers the object the node stands for (one reference)
    // or null.
    virtual IUnknown* customizeResult(SearchResultInfo& info, IUnknown* result) = 0;

protected:
    ~ISearchProvider() = default;
};

//------------------------------------------------------------------------------------------
// WildcardPattern
//------------------------------------------------------------------------------------------

// A name pattern typed by a user. "*" stands for any sequence and every other character for
// itself; nothing else has a meaning (no regular expression is ever built from it). Without
// "*" a name matches when it holds the pattern; with one, when a part of the name that ends
// at its end matches ("*.wav" tests the whole name, "kick*" accepts every name holding
// "kick"). Case is ignored unless kCaseSensitive is set, hyphens are left out of pattern and
// name with kIgnoreHyphens. Matching takes time linear in name and pattern for each "*".
class WildcardPattern {
public:
    enum Options : int32 { kCaseSensitive = 1, kIgnoreHyphens = 4 };

    WildcardPattern() = default;
    WildcardPattern(const String& pattern, int32 options);

    bool matches(const String& name) const;
    bool matches(const char* utf8, size_t length) const;
    bool isEmpty() const { return units.empty(); }

private:
    std::u32string units;  // folded, without hyphens when asked
    bool wildcard = false;
    int32 options = 0;

    bool matchFolded(const std::u32string& name) const;
    void fold(std::u32string& text) const;
};

//------------------------------------------------------------------------------------------
// SearchDescription
//------------------------------------------------------------------------------------------

class SearchDescription : public Object, public ISearchDescription {
public:
    DECLARE_CLASS(SearchDescription, Object)

    SearchDescription() = default;
    SearchDescription(const IUrl& startPoint, const String& terms, int32 options);
    SearchDescription(const SearchDescription& other) = default;

    static AutoPtr<SearchDescription> create(const IUrl& startPoint, const String& terms, int32 options) {
        return adopt(new SearchDescription(startPoint, terms, options));
    }

    void setPageIndex(int32 index) { pageIndex = index; }

    // ISearchDescription
    const IUrl& getStartPoint() const override { return startPoint; }
    const String& getSearchTerms() const override { return terms; }
    bool matchesName(const String& name) const override { return pattern.matches(name); }
    bool matchesName(const char* utf8, size_t length) const override { return pattern.matches(utf8, length); }
    int32 getPageIndex() const override { return pageIndex; }
    int32 getOptions() const override { return options; }

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    Url startPoint;
    String terms;
    WildcardPattern pattern;
    int32 options = 0;
    int32 pageIndex = 0;
};

//------------------------------------------------------------------------------------------
// Providers
//------------------------------------------------------------------------------------------

class SearchProvider : public Object, public ISearchProvider {
public:
    DECLARE_CLASS(SearchProvider, Object)

    SearchProvider() = default;
    SearchProvider(const SearchProvider& other) = default;

    void setTitle(const String& text) { title = text; }
    void setIcon(IImage* image);
    void setStartPoint(const IUrl& url) { startPoint.assign(url); }

    // ISearchProvider: the three fields; no searcher, filter or customisation.
    const String& getTitle() override { return title; }
    const IUrl& getStartPoint() override { return startPoint; }
    IImage* getIcon() override { return icon.get(); }
    ISearcher* createSearcher(ISearchDescription&) override { return nullptr; }
    IUrlFilter* getResultFilter() override { return nullptr; }
    IUnknown* customizeResult(SearchResultInfo&, IUnknown*) override { return nullptr; }

    QUORIX_UNKNOWN_FORWARD(Object)

protected:
    String title;
    AutoPtr<IImage> icon;
    Url startPoint;
};

class MultiSearchProvider : public SearchProvider {
public:
    DECLARE_CLASS(MultiSearchProvider, SearchProvider)

    MultiSearchProvider() = default;
    // Holds the same children, each with a reference of its own.
    MultiSearchProvider(const MultiSearchProvider& other);

    void addProvider(ISearchProvider* provider);  // adds a reference of its own
    int32 countProviders() const { return int32(children.size()); }
    void setResultFilter(IUrlFilter* filter);

    // A multi-searcher over one searcher per child (each child searches its own start point
    // for the terms, from the first page).
    ISearcher* createSearcher(ISearchDescription& description) override;
    IUrlFilter* getResultFilter() override { return resultFilter.get(); }
    // Every child in order may change the node; the last child's answer is the answer.
    IUnknown* customizeResult(SearchResultInfo& info, IUnknown* result) override;

private:
    std::vector<AutoPtr<ISearchProvider>> children;
    AutoPtr<IUrlFilter> resultFilter;
};

// Runs its searchers one after the other until canceled: kAborted when canceled before
// one of them, else kResultOk when one of them answered kResultOk, else kResultFalse.
class MultiSearcher : public Unknown, public ISearcher {
public:
    void add(AutoPtr<ISearcher> searcher) { searchers.push_back(std::move(searcher)); }
    int32 count() const { return int32(searchers.size()); }

    tresult find(ISearchResultSink& sink, ISearchProgress* progress) override;

    QUORIX_UNKNOWN_FORWARD(Unknown)

private:
    std::vector<AutoPtr<ISearcher>> searchers;
};

//------------------------------------------------------------------------------------------
// The folder walker
//------------------------------------------------------------------------------------------

// One entry found by walkFolderTree: its name and the path of the folder holding it.
struct WalkEntry {
    const char* name;
    size_t nameLength;
    const std::string& folderPath;  // without a trailing "/" (but "/" itself)
    bool isFolder;
};

struct FolderWalkHooks {
    // Called for each entry; false stops the walk.
    std::function<bool(const WalkEntry& entry)> visit;
    // Called for a folder that could not be opened or read (errno value); the walk goes on.
    std::function<void(const std::string& path, int error)> skipped;
    // Opens a sub-folder of an open folder (the walker's own openat when empty; tests hand in
    // failures). Answers a descriptor or -1 with errno set.
    std::function<int(int parent, const char* name)> openFolder;
    // Read between entries; set from another thread stops the walk.
    const std::atomic<bool>* stop = nullptr;
};

// Walks the tree below root depth first: every entry of a folder is visited, then its
// sub-folders in turn. Symbolic links are reported as entries and never followed, folders
// are opened relative to their parent's descriptor without following a link, and a folder
// that cannot be opened or read (no permission, gone meanwhile, deeper than kMaxDepth) is
// skipped. Answers false when the root cannot be opened or the walk was stopped.
constexpr int32 kMaxWalkDepth = 256;
bool walkFolderTree(const std::string& root, const FolderWalkHooks& hooks);

// The file system's searcher: walks the description's start point (a "file" location) and
// reports the location of every entry whose name matches, a folder as a folder.
class FileWalkSearcher : public Unknown, public ISearcher {
public:
    explicit FileWalkSearcher(ISearchDescription& description) : description(share(&description)) {}

    // Test hook: how sub-folders are opened (see FolderWalkHooks).
    void setFolderOpener(std::function<int(int parent, const char* name)> opener) { openFolder = std::move(opener); }
    int32 countSkipped() const { return skipped; }

    tresult find(ISearchResultSink& sink, ISearchProgress* progress) override;

    QUORIX_UNKNOWN_FORWARD(Unknown)

private:
    AutoPtr<ISearchDescription> description;
    std::function<int(int parent, const char* name)> openFolder;
    std::atomic<int32> skipped{0};
};

// A provider for one folder of the file system: its walker searches below the start point.
class FolderSearchProvider : public SearchProvider {
public:
    DECLARE_CLASS(FolderSearchProvider, SearchProvider)

    FolderSearchProvider() = default;
    FolderSearchProvider(const FolderSearchProvider& other);

    void setResultFilter(IUrlFilter* filter);

    // A FileWalkSearcher for the description; null unless the start point is a "file" location.
    ISearcher* createSearcher(ISearchDescription& description) override;
    IUrlFilter* getResultFilter() override { return resultFilter.get(); }

private:
    AutoPtr<IUrlFilter> resultFilter;
};

}  // namespace Quorix
