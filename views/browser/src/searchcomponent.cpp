// The search component: typing, scheduling, the search thread and the batches of results.
#include "quorix/browser/searchcomponent.h"

#include "quorix/gui/idletimer.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/parameter.h"
#include "quorix/system/threads.h"

#include <mutex>

namespace Quorix {

// Turns typed terms into background searches and hands their results to a list in batches. A
// change of terms, page or provider plans a start; notify begins it once the planned time has
// come, and startSearch gives a SearchRun to a new thread. That thread works on the run and posts
// messages, so the component's own fields are changed on the GUI thread without a lock. A newer
// request asks the running search to stop and waits in pendingTerms while state is kStopping;
// finishSearch starts it once the old thread has reported its end.
DEFINE_CLASS(SearchComponent, Component)

namespace {

const CString kStartSearch("StartSearch");
const CString kResult("Result");
const CString kThreadDone("ThreadDone");
const CString kPaginationNeeded("PaginationNeeded");
const CString kShowPlaceholderLabel("showPlaceholderLabel");

}  // namespace

// One search as both threads see it: the searcher, the stop and running flags (atomics read
// by both sides) and the link to the component, which the component cuts when it goes or
// stops caring. Everything the thread tells the component is posted under the link's lock,
// so once the link is cut nothing more reaches the component.
class SearchRun : public Unknown, public ISearchResultSink, public ISearchProgress {
public:
    SearchRun(IObserver* target, AutoPtr<ISearcher> searcher, const String& terms, int32 page)
        : terms(terms), page(page), searcher(std::move(searcher)), target(target) {}

    const String terms;  // read on the GUI thread only
    const int32 page;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};

    // Waits for a post under way, then stops further ones. Messages queued earlier may still
    // arrive; notify drops them because their first argument is no longer the current run.
    void detach() {
        std::lock_guard<std::mutex> guard(lock);
        target = nullptr;
    }

    // The thread's function: holder is a reference of the run handed over by the component.
    static void threadMain(void* holder) {
        // The reference taken over here keeps the run alive to the end of this function, even if
        // the component has gone or dropped it meanwhile.
        auto self = adopt(static_cast<SearchRun*>(holder));
        self->searcher->find(*self, self.get());
        self->searcher = nullptr;  // only this thread uses it: its resources go with the search
        const bool canceled = self->stopRequested.load();
        self->running.store(false);
        self->post(kThreadDone, Variant(canceled));
    }

    // ISearchResultSink (search thread)
    void addResult(IUnknown* result) override {
        if (result && !stopRequested.load())
            post(kResult, Variant(result));
    }
    void addResults(const std::vector<AutoPtr<IUnknown>>& results) override {
        for (const AutoPtr<IUnknown>& result : results)
            addResult(result.get());
    }
    void setPaginationNeeded(bool state) override {
        if (state && !stopRequested.load())
            post(kPaginationNeeded, Variant());
    }

    // ISearchProgress
    bool isCanceled() override { return stopRequested.load(); }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISearchResultSink)
        QUORIX_QUERY_INTERFACE(iid, object, ISearchProgress)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)

private:
    AutoPtr<ISearcher> searcher;
    std::mutex lock;
    IObserver* target;  // not counted; null once cut

    void post(const CString& id, Variant argument) {
        // The run travels as the first argument, which is how notify tells its messages from those
        // of another run.
        Variant self(static_cast<ISearchProgress*>(this));
        self.share();
        argument.share();
        std::lock_guard<std::mutex> guard(lock);
        if (target)
            postMessage(target, adopt<IMessage>(new Message(id, self, argument)), 0);
    }
};

class SearchFlushTimer : public Unknown, public IdleTimer {
public:
    explicit SearchFlushTimer(SearchComponent* owner) : owner(owner) {}
    void onTimer() override {
        if (owner)
            owner->flush();
    }
    SearchComponent* owner;  // not counted; the owner stops the timer before it goes

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
};

SearchComponent::SearchComponent() : Component(String::fromASCII("Search")) {
    addParameters();
}

SearchComponent::SearchComponent(const SearchComponent& other)
    : Component(other),
      delayFirst(other.delayFirst),
      delayAgain(other.delayAgain),
      flushPeriod(other.flushPeriod),
      immediateCount(other.immediateCount) {
    // The copy takes over the timing values and immediateCount, but not the other component's
    // search, list or provider. Parameters and timer refer back to their owner, so the controller
    // is set to the new object, which also gets a timer of its own.
    parameters.setController(this);
    flushTimer = adopt(new SearchFlushTimer(this));
}

void SearchComponent::addParameters() {
    parameters.setController(this);
    parameters.addString("searchTerms", kSearchTerms);
    parameters.addString("searchLocation", kSearchLocation);
    parameters.addParam("hasLocation", kHasLocation);
    parameters.addImage("searchIcon", kSearchIcon);
    parameters.addParam("clear", kClear);
    parameters.addParam("cancel", kCancel);
    parameters.addParam("canSearch", kCanSearch);
    parameters.addParam("isSearching", kIsSearching);
    parameters.addParam("showResult", kShowResult);
    parameters.addParam("visible", kVisible)->setFlag(ParamFlags::kStorable, true);
    parameters.addParam("searchTermsFocused", kSearchTermsFocused);
    parameters.addParam("isPaginationNeeded", kIsPaginationNeeded);
    parameters.addParam("paginationNext", kPaginationNext);
    parameters.addParam("paginationPrevious", kPaginationPrevious);
    flushTimer = adopt(new SearchFlushTimer(this));
}

SearchComponent::~SearchComponent() {
    // The order matters: with the link cut first, the thread can post nothing more after
    // cancelMessages has removed what was queued.
    stopRun();
    if (ISignalHandler* handler = GetSignalHandler())
        handler->cancelMessages(asObserver());
    flushTimer->stop();
    flushTimer->owner = nullptr;
    if (resultList)
        resultList->removeObserver(asObserver());
}

// The running search stops and tells this component nothing more; its thread finishes on its
// own.
void SearchComponent::stopRun() {
    if (run) {
        run->stopRequested.store(true);
        run->detach();
    }
    run = nullptr;
    thread = nullptr;
}

void SearchComponent::setParam(int32 tag, const Variant& value) {
    if (IParameter* parameter = param(tag))
        parameter->setValue(value, false);
}

static bool searchParamBool(IParameter* parameter) {
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asBool();
}

void SearchComponent::setResultList(SearchResultList* list) {
    if (resultList)
        resultList->removeObserver(asObserver());
    resultList = share(list);
    if (resultList)
        resultList->addObserver(asObserver());
}

bool SearchComponent::isShowResult() {
    return searchParamBool(param(kShowResult));
}

String SearchComponent::getSearchTerms() {
    Variant text;
    param(kSearchTerms)->getValue(text);
    return text.asString();
}

void SearchComponent::setSearchTerms(const String& terms) {
    param(kSearchTerms)->setValue(Variant(terms), true);
}

void SearchComponent::setSearchProvider(ISearchProvider* newProvider) {
    if (state == kSearching) {
        if (thread) {
            state = kStopping;
            run->stopRequested.store(true);
        } else {
            finishSearch(true);
        }
    }
    provider = share(newProvider);
    setParam(kCanSearch, Variant(provider != nullptr));
    setParam(kSearchLocation, Variant(provider ? provider->getTitle() : String()));
    setParam(kHasLocation, Variant(provider && !provider->getStartPoint().isEmpty()));
    if (auto icon = queryBorrowed<IImageProvider>(param(kSearchIcon)))
        icon->setImage(provider ? provider->getIcon() : nullptr, false);
    // The same terms are searched again with the new provider. If the old thread has not ended
    // when the start falls due, startSearch parks them in pendingTerms.
    if (!getSearchTerms().isEmpty())
        scheduleStart(delayAgain);
}

// Each call posts a message, but plannedStart decides when the search begins. With a delay of 500,
// changes at 1000 and 1300 plan 1500 and then 1800: the message due at 1500 is posted again for
// the remaining 300, the first one handled at 1800 starts the search and zeroes plannedStart, and
// the other finds zero and is ignored.
void SearchComponent::scheduleStart(int32 delay) {
    ISignalHandler* handler = GetSignalHandler();
    plannedStart = handler->getTime() + delay;
    postMessage(asObserver(), adopt<IMessage>(new Message(kStartSearch)), delay);
}

void SearchComponent::startSearch(const String& terms) {
    // The same search on the same page goes on; another page is another search.
    if (state == kSearching && run && run->terms.compare(terms) == 0 && run->page == page)
        return;
    cancelSearch();
    // The old thread is still winding down. A later call overwrites pendingTerms, so the newest
    // request wins; empty terms here mean that nothing is started afterwards.
    if (state != kIdle) {
        pendingTerms = terms;
        return;
    }
    AutoPtr<ISearchProvider> searchProvider = provider;
    if (!searchProvider)
        searchProvider = adopt<ISearchProvider>(new MultiSearchProvider);
    // Empty terms are a request to clear: the results are hidden, page goes back to 0 and the list
    // gets an endSearch without a beginSearch.
    if (terms.isEmpty()) {
        reset();
        if (resultList)
            resultList->endSearch(true);
        return;
    }
    auto description = SearchDescription::create(searchProvider->getStartPoint(), terms, WildcardPattern::kIgnoreHyphens);
    description->setPageIndex(page);
    auto searcher = adopt(searchProvider->createSearcher(*description));
    if (!searcher)
        return;

    run = adopt(new SearchRun(asObserver(), std::move(searcher), terms, page));
    if (resultList)
        resultList->beginSearch(*description, searchProvider.get());
    state = kSearching;
    resultCount = 0;
    setParam(kIsSearching, Variant(true));
    pendingResults.clear();
    pendingTerms = String();
    setParam(kShowResult, Variant(true));

    // The thread's reference of the run; the thread function takes it over once it runs.
    auto threadReference = share(run.get());
    thread = adopt(CreateNativeThread(&SearchRun::threadMain, "Search", threadReference.get()));
    // Set before the start: a very short search could clear the flag first, and a later store
    // would then turn it on again for good.
    run->running.store(true);
    if (thread && thread->start()) {
        (void)threadReference.detach();
    } else {
        // When the start fails, threadReference has not been detached and gives its reference back
        // on return; finishSearch(true) undoes the searching state set above.
        run->running.store(false);
        thread = nullptr;
        finishSearch(true);
        return;
    }
    flushTimer->start(flushPeriod);
}

// This only asks: the searcher can see the flag through isCanceled, and the search is over when
// its kThreadDone reaches notify. Until then state is kStopping and further calls do nothing.
void SearchComponent::cancelSearch() {
    if (state != kSearching)
        return;
    if (thread) {
        state = kStopping;
        run->stopRequested.store(true);
    } else {
        finishSearch(true);
    }
}

void SearchComponent::finishSearch(bool canceled) {
    if (run)
        run->stopRequested.store(true);
    // The thread has posted its last message: it ends on its own.
    thread = nullptr;
    flushTimer->stop();
    // The last batch has to reach the list before endSearch; after a cancel, the results still
    // held are dropped in reset instead.
    if (!canceled)
        flush();
    setParam(kIsSearching, Variant(false));
    if (resultList)
        resultList->endSearch(canceled);
    // A search stopped for another one keeps the page that one asked for.
    const int32 pageAsked = page;
    // reset sets page to 0. Moving from page 0 to 1 during a search parks the terms and cancels;
    // without pageAsked the follow-up search would then load page 0 again instead of 1.
    if (canceled)
        reset();
    // Has to come before startSearch, which would merely park the terms again while state is
    // kStopping.
    state = kIdle;
    if (!pendingTerms.isEmpty()) {
        page = pageAsked;
        const String terms = pendingTerms;
        pendingTerms = String();
        startSearch(terms);
    }
}

void SearchComponent::reset() {
    if (run)
        run->detach();
    run = nullptr;
    pendingResults.clear();
    page = 0;
    setParam(kIsPaginationNeeded, Variant(false));
    setParam(kShowResult, Variant(false));
}

// Emptying pendingTerms keeps finishSearch from starting another search, and plannedStart = 0
// voids start messages already queued. The list learns of the clearing through the search with
// empty terms that paramChanged schedules next.
void SearchComponent::clearSearch() {
    cancelSearch();
    pendingResults.clear();
    pendingTerms = String();
    plannedStart = 0;
    setParam(kShowResult, Variant(false));
    setParam(kSearchTerms, Variant(String()));
    signalPropertyChanged(kShowPlaceholderLabel, true);
}

void SearchComponent::flush() {
    if (pendingResults.empty())
        return;
    std::vector<AutoPtr<IUnknown>> batch;
    // Swapped out before the call, so a result that arrives while the list is working goes into
    // the next batch.
    batch.swap(pendingResults);
    if (resultList)
        resultList->addResults(batch);
}

void SearchComponent::focusSearchField() {
    if (IParameter* terms = param(kSearchTerms))
        if (auto subject = queryBorrowed<ISubject>(terms))
            subject->signal(Message(CString("requestFocus")));
}

tresult SearchComponent::terminate() {
    cancelSearch();
    stopRun();
    // After stopRun no kThreadDone will be handled to end the search, so kIdle has to be set here,
    // or later starts would stay parked.
    state = kIdle;
    if (ISignalHandler* handler = GetSignalHandler())
        handler->cancelMessages(asObserver());
    flushTimer->stop();
    return Component::terminate();
}

bool SearchComponent::paramChanged(IParameter* parameter) {
    switch (parameter->getTag()) {
    case kSearchTerms:
        scheduleStart(isShowResult() ? delayAgain : delayFirst);
        signalPropertyChanged(kShowPlaceholderLabel, true);
        return true;
    case kClear:
        clearSearch();
        scheduleStart(0);
        focusSearchField();
        return true;
    case kCancel:
        cancelSearch();
        return true;
    case kVisible:
        if (searchParamBool(parameter)) {
            focusSearchField();
        } else {
            clearSearch();
            scheduleStart(0);
        }
        return true;
    case kPaginationNext:
        // The terms stay the same; startSearch tells the new search from a running one by
        // run->page.
        page++;
        scheduleStart(0);
        return true;
    case kPaginationPrevious:
        if (page > 0) {
            page--;
            scheduleStart(0);
        }
        return true;
    default:
        return false;
    }
}

bool SearchComponent::interpretCommand(const CommandMsg& message) {
    if (message.category == CString("Edit") && message.name == CString("Search")) {
        if (!message.isCheckOnly()) {
            param(kVisible)->setValue(Variant(true), true);
            focusSearchField();
        }
        return true;
    }
    return Component::interpretCommand(message);
}

bool SearchComponent::getProperty(Variant& value, const CString& path) {
    if (path == kShowPlaceholderLabel) {
        value = getSearchTerms().isEmpty();
        return true;
    }
    return Component::getProperty(value, path);
}

void SearchComponent::notify(ISubject* subject, const IMessage& message) {
    const CString& id = message.getID();
    if (subject == nullptr) {
        if (id == kStartSearch) {
            if (plannedStart == 0)
                return;  // served already, or cleared
            const int64 now = GetSignalHandler()->getTime();
            if (plannedStart > now) {
                postMessage(asObserver(), adopt<IMessage>(new Message(kStartSearch)), int32(plannedStart - now));
                return;
            }
            plannedStart = 0;
            startSearch(getSearchTerms());
            return;
        }
        // Messages of a search thread: only those of the running search count, and none once
        // it was asked to stop.
        auto* from = static_cast<SearchRun*>(queryBorrowed<ISearchProgress>(message.getArg(0).objectValue()).get());
        if (!from || from != run.get())
            return;
        if (id == kThreadDone) {
            // Both flags count: a stop asked for after the thread read its flag, but before this
            // message arrived, still makes the search a cancelled one.
            finishSearch(message.getArg(1).asBool() || run->stopRequested.load());
            return;
        }
        if (run->stopRequested.load())
            return;
        if (id == kResult) {
            if (IUnknown* result = message.getArg(1).objectValue()) {
                pendingResults.push_back(share(result));
                // The count goes up first: with immediateCount at 10, results 1 to 9 are passed on
                // at once, and from the tenth on they wait for the timer or the end of the search.
                if (++resultCount < immediateCount)
                    flush();
            }
        } else if (id == kPaginationNeeded) {
            setParam(kIsPaginationNeeded, Variant(true));
        }
        return;
    }
    // Emptied terms and an immediate start lead to the empty-terms branch of startSearch, which
    // hides the results and resets the page.
    if (resultList && id == SearchResultList::kCloseViewer) {
        setParam(kSearchTerms, Variant(String()));
        scheduleStart(0);
        return;
    }
    Component::notify(subject, message);
}

}  // namespace Quorix
