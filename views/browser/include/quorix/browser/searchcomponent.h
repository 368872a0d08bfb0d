// SearchComponent: the search box of a browser (a child named "Search"). It starts a search a
// short time after the user stops typing, runs it on a thread of its own (one per search),
// brings the results back to the GUI thread as posted messages and hands them in batches to
// a SearchResultList.
//
// Stopping is cooperative: the search thread reads the stop flag (an atomic) between steps and
// is never killed; a thread that outlives its component posts nothing more (it posts through
// a counted run record whose link to the component the component cuts when it goes).
// Results of a search that was canceled never reach the result list.
#pragma once

#include "quorix/browser/searchprovider.h"
#include "quorix/browser/searchresults.h"
#include "quorix/component/component.h"

namespace Quorix {

class SearchRun;
class SearchFlushTimer;
struct INativeThread;

class SearchComponent : public Component {
public:
    DECLARE_CLASS(SearchComponent, Component)

    enum Tags : int32 {
        kSearchTerms = 100,
        kSearchLocation = 101,
        kHasLocation = 102,
        kSearchIcon = 103,
        kClear = 104,
        kCancel = 105,
        kCanSearch = 106,
        kIsSearching = 107,
        kShowResult = 108,
        kVisible = 109,
        kSearchTermsFocused = 110,
        kIsPaginationNeeded = 111,
        kPaginationNext = 112,
        kPaginationPrevious = 113,
    };

    enum State : int32 { kIdle = 0, kSearching = 1, kStopping = 2 };

    SearchComponent();
    // The timing values and the parameters; idle, without thread, search or pending results.
    SearchComponent(const SearchComponent& other);
    // Stops the search cooperatively and cuts the running search's link to this component.
    ~SearchComponent() override;

    int32 delayFirst = 800;     // ms after a key while no results are shown
    int32 delayAgain = 300;     // ms after a key while results are shown
    int32 flushPeriod = 500;    // ms between batches
    int32 immediateCount = 50;  // results below this count are shown at once

    void setResultList(SearchResultList* list);
    SearchResultList* getResultList() const { return resultList.get(); }
    void setSearchProvider(ISearchProvider* provider);
    bool isShowResult();
    void cancelSearch();
    void clearSearch();

    State getState() const { return state; }
    int32 getPage() const { return page; }
    int32 getResultCount() const { return resultCount; }
    int32 countPendingResults() const { return int32(pendingResults.size()); }

    // Sets the terms as typed (with the change handling of the parameter).
    void setSearchTerms(const String& terms);
    String getSearchTerms();

    // IComponent
    tresult terminate() override;
    // IParamObserver
    bool paramChanged(IParameter* parameter) override;
    // ICommandHandler: "Edit"/"Search" shows the box.
    bool interpretCommand(const CommandMsg& message) override;
    // IObject: "showPlaceholderLabel".
    bool getProperty(Variant& value, const CString& path) override;
    // IObserver: posted messages and the result list's "closeViewer".
    void notify(ISubject* subject, const IMessage& message) override;

    // The flush timer's tick.
    void flush();

private:
    friend class SearchFlushTimer;
    AutoPtr<SearchResultList> resultList;
    AutoPtr<ISearchProvider> provider;
    AutoPtr<SearchRun> run;
    AutoPtr<INativeThread> thread;
    AutoPtr<SearchFlushTimer> flushTimer;
    std::vector<AutoPtr<IUnknown>> pendingResults;
    String pendingTerms;
    int64 plannedStart = 0;
    int32 page = 0;
    int32 resultCount = 0;
    State state = kIdle;

    void addParameters();
    IParameter* param(int32 tag) { return parameters.getParameterByTag(tag); }
    void setParam(int32 tag, const Variant& value);
    void scheduleStart(int32 delay);
    void startSearch(const String& terms);
    void finishSearch(bool canceled);
    void reset();
    void stopRun();
    void focusSearchField();
};

}  // namespace Quorix
