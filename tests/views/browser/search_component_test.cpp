// The search component on the manual clock with a fake provider whose searchers run on the
// component's real search thread: typing, batches, paging, cancel, and a thread that outlives
// its component.
#include "quorix/browser/searchcomponent.h"
#include "quorix/gui/gui.h"
#include "quorix/system/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace Quorix;

namespace search_component_test {

// Delivers what the signal handler holds, waking whenever another thread posts.
class SearchSignalPump {
public:
    // The handler holds a raw pointer to the pump, so the destructor must take the hook out again.
    // Otherwise a later post would call wake on a dead object.
    SearchSignalPump() { SetSignalHandlerWakeUp(&SearchSignalPump::wake, this); }
    ~SearchSignalPump() { SetSignalHandlerWakeUp(nullptr, nullptr); }

    // Alternates between delivering the queue and testing done, and sleeps only when the test
    // failed. Both run on the calling thread with the pump's mutex released, so done may touch the
    // component freely.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(120)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            uint64_t seen;
            {
                // The count is read before the flush. A post that arrives during the flush or
                // during done then differs from seen, and the wait below returns at once. Read
                // after the flush, such a post would go unnoticed until the next one or the
                // deadline.
                std::lock_guard<std::mutex> lock(mutex);
                seen = wakeups;
            }
            GetSignalHandler()->flush();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            // At the deadline done is asked one last time without another flush, so the answer
            // reflects what had been delivered by then.
            if (!changed.wait_until(lock, end, [&] { return wakeups != seen; }))
                return done();
        }
    }

private:
    // Runs on whichever thread posts. The lock ends before the notify, so the woken waiter does
    // not run straight into a mutex that is still held.
    static void wake(void* data) {
        auto* pump = static_cast<SearchSignalPump*>(data);
        {
            std::lock_guard<std::mutex> lock(pump->mutex);
            pump->wakeups++;
        }
        pump->changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    // A counter rather than a flag: the waiter compares it with its own earlier reading, so nobody
    // has to reset it and several posts in a row count as news once.
    uint64_t wakeups = 0;
};

// What the fake searchers did, shared between the test and the search threads.
struct SearchLog {
    // Guards the record and the gate. The settings resultsPerSearch, holdAfterResults and
    // lateResults are also read by find outside the lock, so a test sets them before its search
    // starts.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, int32>> searches;  // terms and page, as created
    int32 resultsPerSearch = 0;
    bool holdAfterResults = false;  // wait for open before returning
    // Nothing closes the gate again. Once it is open, later searchers of the same test pass
    // through without stopping, which lets the second and third search of a paging test finish by
    // themselves.
    bool open = false;
    int32 emitted = 0;       // searchers that have reported their results
    int32 destroyed = 0;     // searchers gone
    // Counts only when holdAfterResults is set. With the default of 1, a held searcher reports one
    // more result after the gate opens.
    int32 lateResults = 1;   // results reported after the gate opened

    // Changing the flag under the mutex keeps a searcher from missing it between testing open and
    // falling asleep.
    void openGate() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // The predicate runs with the mutex held, so it reads the fields directly. It must not call
    // the fixture's searches(), which would lock the same non-recursive mutex again. It delivers
    // no signals, unlike the pump, and answers the predicate's last value after 120 seconds.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(120), done);
    }
};

// Lives on the search thread and keeps only a reference to the log, so the log has to outlive it.
// TearDown ensures that by waiting for destroyed.
class FakeSearcher : public Unknown, public ISearcher {
public:
    FakeSearcher(SearchLog& log, std::string terms) : log(log), terms(std::move(terms)) {}
    // This is the searcher's last use of the log. Notifying while the lock is held means a waiter
    // cannot wake and take the log apart while notify_all is still running.
    ~FakeSearcher() override {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.destroyed++;
        log.changed.notify_all();
    }

    // The progress argument is ignored on purpose of the tests: a canceled search still runs up to
    // the gate and still reports its late results, so dropping them is left to the component.
    tresult find(ISearchResultSink& sink, ISearchProgress*) override {
        for (int32 i = 0; i < log.resultsPerSearch; i++)
            sink.addResult(result(terms, i).get());
        {
            std::unique_lock<std::mutex> lock(log.mutex);
            // Raised after the loop above, so a test that sees emitted == 1 knows the first
            // results have already been handed to the sink.
            log.emitted++;
            log.changed.notify_all();
            if (log.holdAfterResults)
                log.changed.wait(lock, [&] { return log.open; });
        }
        // Late results are numbered from 1000, which tells them apart from the first ones:
        // "kick_0" came before the gate, "kick_1000" after it.
        if (log.holdAfterResults)
            for (int32 i = 0; i < log.lateResults; i++)
                sink.addResult(result(terms, 1000 + i).get());
        return kResultOk;
    }

    // "/songs/<terms>_<number>.xyz"
    static AutoPtr<IUnknown> result(const std::string& terms, int32 number) {
        // Terms "kick" and number 0 give "/songs/kick_0.xyz". The shared extension puts the fake
        // results into the one category "xyz" that rowsShown looks up.
        auto url = adopt(new Url);
        url->fromPosixPath(("/songs/" + terms + "_" + std::to_string(number) + ".xyz").c_str(), IUrl::kFile);
        return share<IUnknown>(url->asUrl());
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISearcher)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)

private:
    SearchLog& log;
    std::string terms;
};

class FakeProvider : public SearchProvider {
public:
    explicit FakeProvider(SearchLog& log) : log(log) {
        // The title is what the component shows as its search location; ParametersAndProvider
        // reads "Songs" back from kSearchLocation.
        title = String::fromASCII("Songs");
        startPoint.fromPosixPath("/songs", IUrl::kFolder);
    }
    // Logs terms and page before making the searcher, so one entry in searches stands for one
    // searcher and TearDown can compare the entry count with destroyed. The terms are copied, so
    // the searcher does not depend on the description. The caller owns the returned object.
    ISearcher* createSearcher(ISearchDescription& description) override {
        const std::string terms = MutableCString(description.getSearchTerms(), Encoding::kUTF8).text();
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            log.searches.emplace_back(terms, description.getPageIndex());
        }
        return new FakeSearcher(log, terms);
    }

private:
    SearchLog& log;
};

class SearchComponentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts the clock under the test's control, starting at 0, so the times in the tests are
        // plain milliseconds from here. TearDown gives the system clock back.
        GetSignalHandler()->setTime(0);
        component = adopt(new SearchComponent);
        list = adopt(new SearchResultList);
        component->setResultList(list.get());
        provider = adopt(new FakeProvider(log));
        component->setSearchProvider(provider.get());
    }
    void TearDown() override {
        // Let the search thread go and wait until its searcher is gone.
        log.openGate();
        // A test may have dropped the component already, as
        // AThreadThatOutlivesItsComponentPostsNothing does; then only the wait for the searcher
        // remains. The gate must be open before this, or a held searcher would keep the component
        // from becoming idle.
        if (component)
            pump.until([&] { return component->getState() == SearchComponent::kIdle; });
        const int32 made = int32(log.searches.size());
        // Being idle is the component's view; this waits for the searchers themselves. With no
        // search made, both counts are 0 and it passes at once.
        EXPECT_TRUE(log.waitFor([&] { return log.destroyed == made; }));
        component = nullptr;
        GetSignalHandler()->flush();
        GetSignalHandler()->useSystemClock();
    }

    // Moves the manual clock, delivers what is due and runs one idle pass.
    void at(int64 time) {
        // The time is set first so that the flush sees what has just come due. Calling at() again
        // with the same time is useful too: it delivers a button press without letting any delay
        // run out.
        GetSignalHandler()->setTime(time);
        GetSignalHandler()->flush();
        GetGUI()->runIdleTasks();
    }
    void type(const char* terms) { component->setSearchTerms(String::fromASCII(terms)); }
    // A button press: the toggle changes its value.
    void press(int32 tag) {
        IParameter* parameter = component->getParameterByTag(tag);
        Variant value;
        parameter->getValue(value);
        // Writing the inverse makes a press a change whatever value the previous press left.
        // PagingSearchesThePageShown relies on this when it presses the same button twice.
        parameter->setValue(Variant(!value.asBool()), true);
    }
    // Takes the log's lock itself, so it fits pump.until but not log.waitFor.
    int32 searches() {
        std::lock_guard<std::mutex> lock(log.mutex);
        return int32(log.searches.size());
    }
    int32 rowsShown() {
        // The header exists only while results are listed, so a missing one counts as 0 rows. The
        // number comes from the header, not from counting list items.
        ResultCategoryNode* header = list->findCategory(String::fromASCII("xyz"));
        return header ? header->count : 0;
    }
    bool waitIdle() { return pump.until([&] { return component->getState() == SearchComponent::kIdle; }); }
    bool paramOn(int32 tag) {
        Variant value;
        component->getParameterByTag(tag)->getValue(value);
        return value.asBool();
    }

    // Members are destroyed in reverse order, so the log goes last, after the provider that refers
    // to it and after the pump.
    SearchLog log;
    SearchSignalPump pump;
    AutoPtr<SearchComponent> component;
    AutoPtr<SearchResultList> list;
    AutoPtr<FakeProvider> provider;
};

}  // namespace search_component_test

using namespace search_component_test;

TEST(SearchComponent, ParametersAndProvider) {
    SearchComponent component;
    EXPECT_EQ(component.getName(), String::fromASCII("Search"));
    // The names stand in tag order: index 0 is tag 100 and index 13 is tag 113. Index 9,
    // "visible", is the only one expected to be storable.
    const char* names[] = {"searchTerms", "searchLocation", "hasLocation", "searchIcon", "clear",
                           "cancel", "canSearch", "isSearching", "showResult", "visible",
                           "searchTermsFocused", "isPaginationNeeded", "paginationNext", "paginationPrevious"};
    ASSERT_EQ(component.countParameters(), 14);
    for (int32 i = 0; i < 14; i++) {
        EXPECT_EQ(component.getParameterAt(i)->getTag(), 100 + i);
        EXPECT_EQ(component.getParameterAt(i)->getName(), CString(names[i]));
        EXPECT_EQ(component.getParameterAt(i)->isFlag(ParamFlags::kStorable), i == 9) << names[i];
    }
    SearchLog log;
    auto provider = adopt(new FakeProvider(log));
    component.setSearchProvider(provider.get());
    Variant value;
    component.getParameterByTag(SearchComponent::kSearchLocation)->getValue(value);
    EXPECT_EQ(value.asString(), String::fromASCII("Songs"));
    component.getParameterByTag(SearchComponent::kHasLocation)->getValue(value);
    EXPECT_TRUE(value.asBool());
    component.getParameterByTag(SearchComponent::kCanSearch)->getValue(value);
    EXPECT_TRUE(value.asBool());
    // Taking the provider away must switch canSearch off again, not just leave it as the first
    // provider set it.
    component.setSearchProvider(nullptr);
    component.getParameterByTag(SearchComponent::kCanSearch)->getValue(value);
    EXPECT_FALSE(value.asBool());
    Variant placeholder;
    EXPECT_TRUE(component.getProperty(placeholder, CString("showPlaceholderLabel")));
    EXPECT_TRUE(placeholder.asBool());
}

// A key restarts the 800 ms delay. The last key comes at 1000, so the single search is due at 1000
// + 800 = 1800.
TEST_F(SearchComponentFixture, TypingStartsOneSearchAfterTheLastKey) {
    at(0);
    type("k");
    at(500);
    type("ki");
    at(1000);
    type("kic");
    // The first two keys alone would have been due at 0 + 800 = 800 and 500 + 800 = 1300. 1799 is
    // one millisecond before the last key's time.
    for (int64 time : {800, 1300, 1799}) {
        at(time);
        EXPECT_EQ(searches(), 0) << time;
    }
    at(1800);
    ASSERT_EQ(searches(), 1);
    EXPECT_EQ(log.searches[0], (std::pair<std::string, int32>("kic", 0)));
    EXPECT_TRUE(paramOn(SearchComponent::kIsSearching));
    EXPECT_TRUE(paramOn(SearchComponent::kShowResult));
    ASSERT_TRUE(waitIdle());
    // A second pass at the same time shows that the delay fired once and was not left armed.
    at(1800);
    EXPECT_EQ(searches(), 1);
    EXPECT_FALSE(paramOn(SearchComponent::kIsSearching));

    // Results shown: 300 ms after a key.
    type("kick");
    // The key came at 1800, so the shorter delay ends at 1800 + 300 = 2100 and nothing may start
    // at 2099.
    at(2099);
    EXPECT_EQ(searches(), 1);
    at(2100);
    ASSERT_EQ(searches(), 2);
    EXPECT_EQ(log.searches[1].first, "kick");
}

TEST_F(SearchComponentFixture, FirstResultsAtOnceTheRestAtTheNextStep) {
    log.resultsPerSearch = 60;
    // Holding the searcher keeps the search running, so the end of the search has no part in when
    // rows appear. With lateResults at 0 the total stays at 60 once the gate opens.
    log.holdAfterResults = true;
    log.lateResults = 0;
    type("kick");
    at(800);
    ASSERT_EQ(searches(), 1);
    // getResultCount includes results that have arrived but are not listed yet: 49 rows shown plus
    // 11 pending make 60.
    ASSERT_TRUE(pump.until([&] { return component->getResultCount() == 60; }));
    EXPECT_EQ(rowsShown(), 49);
    EXPECT_EQ(component->countPendingResults(), 11);
    // The rest is due 500 ms after the search began, at 800 + 500 = 1300, so 1299 must still show
    // the first 49.
    at(1299);
    EXPECT_EQ(rowsShown(), 49);
    at(1300);
    EXPECT_EQ(rowsShown(), 60);
    log.openGate();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(rowsShown(), 60);
}

TEST_F(SearchComponentFixture, PagingSearchesThePageShown) {
    log.holdAfterResults = true;
    log.resultsPerSearch = 1;
    type("kick");
    at(800);
    ASSERT_EQ(searches(), 1);

    // The previous page of page 0: nothing.
    press(SearchComponent::kPaginationPrevious);
    at(800);
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(component->getPage(), 0);

    // The next page while the first is still searched: the running search stops, page 1 is
    // searched once it has.
    press(SearchComponent::kPaginationNext);
    // The page number changes at once, but the held searcher keeps the component in kStopping, so
    // no second searcher exists until the gate opens.
    at(800);
    EXPECT_EQ(component->getPage(), 1);
    EXPECT_EQ(component->getState(), SearchComponent::kStopping);
    log.openGate();
    // The end of the thread reaches the component through the signal handler, so the pump has to
    // deliver it before page 1 is searched.
    ASSERT_TRUE(pump.until([&] { return searches() == 2; }));
    EXPECT_EQ(log.searches[1], (std::pair<std::string, int32>("kick", 1)));
    EXPECT_EQ(component->getPage(), 1);
    ASSERT_TRUE(waitIdle());

    press(SearchComponent::kPaginationPrevious);
    // The clock still stands at 800, which shows that paging does not wait for the typing delay.
    at(800);
    ASSERT_EQ(searches(), 3);
    EXPECT_EQ(log.searches[2], (std::pair<std::string, int32>("kick", 0)));
}

TEST_F(SearchComponentFixture, NothingIsShownAfterACancel) {
    log.resultsPerSearch = 10;
    log.holdAfterResults = true;
    type("kick");
    at(800);
    // Waiting on the log instead of the pump matters here: the pump would flush and the ten
    // results would be listed before the cancel.
    ASSERT_TRUE(log.waitFor([&] { return log.emitted == 1; }));
    // Ten results are posted and not yet delivered.
    press(SearchComponent::kCancel);
    EXPECT_EQ(component->getState(), SearchComponent::kStopping);
    log.openGate();
    ASSERT_TRUE(waitIdle());
    // 2000 lies well past the next listing step at 1300, so a batch left over from the canceled
    // search would have appeared by now. The late result reported after the gate must not show
    // either.
    at(2000);
    EXPECT_EQ(rowsShown(), 0);
    EXPECT_TRUE(list->getItems().isEmpty());
    EXPECT_FALSE(paramOn(SearchComponent::kShowResult));
    EXPECT_FALSE(paramOn(SearchComponent::kIsSearching));
}

TEST_F(SearchComponentFixture, AThreadThatOutlivesItsComponentPostsNothing) {
    log.holdAfterResults = true;
    // resultsPerSearch stays 0, so these five are the search's only results, and they are reported
    // after the component is gone.
    log.lateResults = 5;
    type("kick");
    at(800);
    ASSERT_TRUE(log.waitFor([&] { return log.emitted == 1; }));
    component->terminate();
    component = nullptr;  // the thread is still in its searcher
    log.openGate();
    // Once the searcher is destroyed, find has returned, so the pending count below can no longer
    // grow from its results.
    ASSERT_TRUE(log.waitFor([&] { return log.destroyed == 1; }));
    EXPECT_EQ(GetSignalHandler()->countPending(), 0);
    GetSignalHandler()->flush();
}

// The terms are still accepted and the search still ends in the idle state, only without a
// searcher ever being made.
TEST_F(SearchComponentFixture, WithoutAProviderNothingIsFound) {
    component->setSearchProvider(nullptr);
    type("kick");
    at(800);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(searches(), 0);
    EXPECT_TRUE(list->getItems().isEmpty());
}

TEST_F(SearchComponentFixture, ClearEmptiesTheTermsAndTheResults) {
    log.resultsPerSearch = 3;
    type("kick");
    at(800);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(rowsShown(), 3);
    press(SearchComponent::kClear);
    at(800);
    EXPECT_TRUE(component->getSearchTerms().isEmpty());
    EXPECT_FALSE(paramOn(SearchComponent::kShowResult));
    EXPECT_EQ(component->getPage(), 0);
    // Still the one search for "kick": emptying the terms must not start another.
    EXPECT_EQ(searches(), 1);
}

namespace search_component_test {

// A list whose results can be shown in context.
class ContextResultList : public SearchResultList {
public:
    std::vector<std::string> shown;
    // A check answers true and records nothing, so the contents of shown tell a mere question from
    // the real command.
    bool showResultInContext(const IUrl& url, bool checkOnly) override {
        if (!checkOnly)
            shown.push_back(MutableCString(url.getPath(), Encoding::kUTF8).text());
        return true;
    }
};

// With nothing selected, the item index handed to interpretCommand is all that names the row.
class EmptySelection : public Unknown, public IItemSelection {
public:
    IItemIterator* createIterator() override { return nullptr; }
    bool isSelected(const ItemIndex&) override { return false; }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemSelection)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
};

}  // namespace search_component_test

TEST_F(SearchComponentFixture, ShowInContextClosesTheResults) {
    auto contextList = adopt(new ContextResultList);
    component->setResultList(contextList.get());
    list = contextList;
    log.resultsPerSearch = 2;
    type("kick");
    at(800);
    ASSERT_TRUE(waitIdle());
    // The category header is an item as well: one header at position 0 and the two results after
    // it make 3.
    ASSERT_EQ(contextList->countListItems(), 3);
    EXPECT_EQ(contextList->getItemKind(ItemIndex::fromPosition(0)), CString("category"));
    String title;
    EXPECT_TRUE(contextList->getItemTitle(title, ItemIndex::fromPosition(0)));
    EXPECT_EQ(title, String::fromASCII("xyz (2)"));

    EmptySelection selection;
    CommandMsg check(CString("Search"), CString("Show Result in Context"), nullptr, CommandMsg::kCheckOnly);
    EXPECT_TRUE(contextList->interpretCommand(check, ItemIndex::fromPosition(1), selection));
    // Position 0 is the header, which is no result and so has nothing to show in context.
    EXPECT_FALSE(contextList->interpretCommand(check, ItemIndex::fromPosition(0), selection));
    EXPECT_TRUE(contextList->shown.empty());
    CommandMsg show(CString("Search"), CString("Show Result in Context"));
    EXPECT_TRUE(contextList->interpretCommand(show, ItemIndex::fromPosition(1), selection));
    // getPath leaves out the leading slash, so "/songs/kick_0.xyz" is recorded as
    // "songs/kick_0.xyz".
    EXPECT_EQ(contextList->shown, std::vector<std::string>{"songs/kick_0.xyz"});
    // The component empties its terms and the search ends with no results shown.
    EXPECT_TRUE(component->getSearchTerms().isEmpty());
    at(800);
    EXPECT_FALSE(paramOn(SearchComponent::kShowResult));
}

TEST_F(SearchComponentFixture, NewTermsWhileSearchingWaitForTheThreadToEnd) {
    log.holdAfterResults = true;
    log.resultsPerSearch = 1;
    type("kick");
    at(800);
    ASSERT_TRUE(pump.until([&] { return component->getResultCount() == 1; }));
    type("snare");
    // The results of "kick" are on show, so the short delay applies: 800 + 300 = 1100. The old
    // searcher is held, so the component can only ask it to stop.
    at(1100);  // results shown: 300 ms
    EXPECT_EQ(component->getState(), SearchComponent::kStopping);
    EXPECT_EQ(searches(), 1);
    log.openGate();
    ASSERT_TRUE(pump.until([&] { return searches() == 2; }));
    EXPECT_EQ(log.searches[1].first, "snare");
    ASSERT_TRUE(waitIdle());
    // Only the new search's results are listed: the late one of "kick" was dropped.
    std::vector<std::string> paths;
    // The list mixes category headers and results; the cast keeps the results.
    for (Object* item : list->getItems())
        if (auto* result = dynamic_cast<SearchResultNode*>(item))
            paths.push_back(MutableCString(result->getLocation().getPath(), Encoding::kUTF8).text());
    EXPECT_EQ(paths, (std::vector<std::string>{"songs/snare_0.xyz", "songs/snare_1000.xyz"}));
}

TEST_F(SearchComponentFixture, CopyTakesTimingAndParametersAndStartsIdle) {
    // With a first delay of 100 the search is long due at 800, and the held searcher keeps the
    // original in kSearching while it is cloned.
    component->delayFirst = 100;
    log.holdAfterResults = true;
    type("kick");
    component->getParameterByTag(SearchComponent::kVisible)->setValue(Variant(true), false);
    at(800);
    ASSERT_EQ(component->getState(), SearchComponent::kSearching);
    auto copy = adopt(static_cast<SearchComponent*>(component->clone()));
    EXPECT_EQ(copy->delayFirst, 100);
    EXPECT_EQ(copy->getState(), SearchComponent::kIdle);
    // The result list belongs to the original's view and is not taken over, while terms,
    // parameters and timing are.
    EXPECT_EQ(copy->getResultList(), nullptr);
    EXPECT_EQ(copy->getSearchTerms(), String::fromASCII("kick"));
    Variant visible;
    copy->getParameterByTag(SearchComponent::kVisible)->getValue(visible);
    EXPECT_TRUE(visible.asBool());

    // "Edit"/"Search" shows the box.
    copy->getParameterByTag(SearchComponent::kVisible)->setValue(Variant(false), false);
    EXPECT_TRUE(copy->interpretCommand(CommandMsg(CString("Edit"), CString("Search"), nullptr, CommandMsg::kCheckOnly)));
    copy->getParameterByTag(SearchComponent::kVisible)->getValue(visible);
    EXPECT_FALSE(visible.asBool());
    EXPECT_TRUE(copy->interpretCommand(CommandMsg(CString("Edit"), CString("Search"))));
    copy->getParameterByTag(SearchComponent::kVisible)->getValue(visible);
    EXPECT_TRUE(visible.asBool());
}
