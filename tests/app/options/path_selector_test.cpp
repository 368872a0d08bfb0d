// The folder selector: its path and display text, dropped folders, and the folder dialog that
// answers later (or is not there). The selector with a history: its entries, its commands and
// the items it adds to the history's menu.
#include "options_test_support.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/pathselector.h"
#include "quorix/params/parammenu.h"
#include "quorix/storage/asyncoperation.h"

namespace Tessaly::Test {
namespace {

// The path is not looked up on the disk, so these tests can name folders such as /srv/a that need
// not exist.
Url folderUrl(const char* path) {
    Url url;
    url.fromPosixPath(path, IUrl::kFolder);
    return url;
}

// Reads the text parameter and not getSelectedPath(), so a check with it proves that the shown
// text followed the path.
std::string pathText(PathSelector& selector) {
    String text;
    selector.getParameters().getParameterByTag(PathSelector::kPathStringTag)->toString(text);
    return MutableCString(text, Encoding::kUTF8).text();
}

// The GUI library's folder dialog: opened without blocking, answered by the test.
class FolderDialog : public Unknown, public IObjectFactory, public IFolderSelector {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kFolderSelectorClass)
            return kClassNotRegistered;
        // Counts the times the selector got as far as asking for a dialog. The tests use it to
        // tell a dialog that was opened from one that is still waiting for the event loop.
        created++;
        return queryInterface(iid, object);
    }
    // Keeps a copy of the folder the selector passes in, so a test can check it after the call.
    void setFolder(const IUrl& folder) override { startFolder.assign(folder); }
    IUrl* getFolder() override { return &chosen; }
    // The blocking way answers as if cancelled, so a folder can reach the selector only through
    // runAsync().
    bool run(const String&, IUnknown*, int32) override { return false; }
    IAsyncOperation* runAsync(const String&, IUnknown*) override {
        // With answersLater off there is no operation, as with a dialog that can only block; the
        // selector then has nothing to wait for.
        if (!answersLater)
            return nullptr;
        operation = adopt(new AsyncOperation);
        operation->setState(IAsyncOperation::kStarted);
        // The caller receives a reference of its own, while the member keeps the one that answer()
        // needs later.
        return share(operation->asAsyncOperation()).detach();
    }

    // The user's answer: result (non-zero: a folder was chosen) and the folder.
    void answer(int64 result, const char* folder) {
        // The folder and the result are stored before the state becomes kCompleted, because the
        // selector reads them once the operation is complete. runAsync() must have been called
        // first, or there is no operation to answer.
        chosen.assign(folderUrl(folder));
        operation->setResult(Variant(result));
        operation->setState(IAsyncOperation::kCompleted);
    }

    int created = 0;
    bool answersLater = true;
    Url startFolder;
    Url chosen;
    AutoPtr<AsyncOperation> operation;
};

// Registering uses the factory interface, and createInstance() sends the selector's request
// through here too, so both lead to the one object that the test controls.
tresult FolderDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IFolderSelector)
    return Unknown::queryInterface(iid, object);
}

class PathSelectorTest : public OptionsTest {
protected:
    PathSelectorTest() { selector->addObserver(recorder.asObserver()); }
    ~PathSelectorTest() override {
        dialog->operation = nullptr;  // a question never answered holds the selector and the dialog
        // Removes the recorder from whichever selector the fixture holds now, so a test that puts
        // in another selector has to move the recorder to it.
        selector->removeObserver(recorder.asObserver());
        if (dialogRegistered)
            GetPlugInManager()->unregisterFactory(dialog->unknown());
    }
    void registerDialog() {
        ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
        dialogRegistered = true;
    }
    // The objects of a drag.
    static AutoPtr<UnknownList> dragged(std::initializer_list<Object*> objects) {
        auto list = adopt(new UnknownList);
        // The objects arrive straight from new with their first reference. Passing false hands
        // that reference over, so the caller must not release them.
        for (Object* object : objects)
            list->add(object->asUnknown(), false);  // the list takes the reference
        return list;
    }

    // Declared first and therefore destroyed last, so the recorder outlives the selector it
    // observes.
    Recorder recorder;
    AutoPtr<PathSelector> selector = adopt(new PathSelector(String::fromASCII("ContentPath")));
    AutoPtr<FolderDialog> dialog = adopt(new FolderDialog);
    bool dialogRegistered = false;
};

TEST_F(PathSelectorTest, APathShowsAsItsTextAndIsAnnouncedAtOnce) {
    EXPECT_EQ(PathSelector().getName(), String::fromASCII("PathSelector"));
    EXPECT_EQ(selector->getName(), String::fromASCII("ContentPath"));
    selector->setPath(folderUrl("/srv/music"));
    EXPECT_EQ(pathText(*selector), "/srv/music");
    // One signal, and it is there without running the event loop in between.
    EXPECT_EQ(recorder.withId("changed").size(), 1u);
    // The selector itself is the drop target. The cast picks its IDataTarget base, since that is
    // the address the lookup returns.
    EXPECT_EQ(selector->getObject("DataTarget", IDataTarget::iid), static_cast<IDataTarget*>(selector.get()));
}

TEST_F(PathSelectorTest, DropsTakeTheFirstFolderAndNothingWhileTheButtonIsDisabled) {
    Url file;
    file.fromPosixPath("/srv/song.wav", IUrl::kFile);
    // One flag, taken, stands for the answers of both canInsertData() and insertData(). With two
    // folders the file in front is skipped, /srv/a is taken and /srv/b is ignored.
    const struct {
        const char* what;
        AutoPtr<UnknownList> data;
        bool enabled;
        bool taken;
        const char* path;
    } cases[] = {
        {"a file", dragged({new Url(file)}), true, false, ""},
        {"no location", dragged({new Message("drag")}), true, false, ""},
        {"two folders", dragged({new Url(file), new Url(folderUrl("/srv/a")), new Url(folderUrl("/srv/b"))}),
         true, true, "/srv/a"},
        {"a folder while disabled", dragged({new Url(folderUrl("/srv/c"))}), false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        selector->removeObserver(recorder.asObserver());
        // A new selector for each case, because a path taken in one case would still be shown in
        // the next; the recorder moves along with it.
        selector = adopt(new PathSelector);
        selector->addObserver(recorder.asObserver());
        recorder.messages.clear();
        // The records were emptied just before, so the count at the end of the case also requires
        // that enabling or disabling sends no "changed".
        selector->setEnabled(c.enabled);
        EXPECT_EQ(selector->canInsertData(c.data->asUnknownList()), c.taken);
        EXPECT_EQ(selector->insertData(c.data->asUnknownList()), c.taken);
        EXPECT_EQ(pathText(*selector), c.path);
        EXPECT_EQ(recorder.withId("changed").size(), c.taken ? 1u : 0u);
    }
}

TEST_F(PathSelectorTest, TheDialogsAnswerSetsThePathOnlyWhenAFolderWasChosen) {
    registerDialog();
    selector->setPath(folderUrl("/srv/start"));
    IParameter* button = selector->getParameters().getParameterByTag(PathSelector::kSelectPathTag);
    // The cancelled answer comes first on purpose: both rounds expect /srv/start at their
    // beginning, and the second round replaces it.
    for (const auto& [result, expected] :
         {std::pair{int64(0), "/srv/start"}, std::pair{int64(1), "/srv/chosen"}}) {
        // The first round sets the button to 1 and the second back to 0, so both are changes and
        // both open the dialog.
        button->setValue(Variant(int64(result == 0 ? 1 : 0)), true);  // any change opens it
        ASSERT_NE(dialog->operation, nullptr);
        std::string start;
        getPosixPath(dialog->startFolder, start);
        EXPECT_EQ(start, "/srv/start") << "the dialog starts in the path";
        EXPECT_EQ(pathText(*selector), "/srv/start") << "nothing until the dialog answers";
        dialog->answer(result, "/srv/chosen");
        EXPECT_EQ(pathText(*selector), expected) << result;
        // Only the fixture's reference is left. While the question was open, the waiting step held
        // another one.
        EXPECT_EQ(selector->getRetainCount(), 1u) << "the answered step lets go, though the dialog keeps it";
    }
}

TEST_F(PathSelectorTest, WithoutADialogNothingIsChosen) {
    selector->runSelector(false);  // no dialog class
    registerDialog();
    dialog->answersLater = false;  // a dialog that cannot run without blocking
    selector->runSelector(false);
    // One and not two: the first call came before the factory was registered, so only the second
    // could reach this dialog.
    EXPECT_EQ(dialog->created, 1);
    EXPECT_EQ(pathText(*selector), "");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PathSelectorTest, ADeferredSelectorOpensFromTheEventLoopAndNeverForAGoneSelector) {
    registerDialog();
    selector->runSelector(true);
    // With true the call only leaves a request behind; the dialog is created when flush() runs it.
    EXPECT_EQ(dialog->created, 0);
    GetSignalHandler()->flush();
    EXPECT_EQ(dialog->created, 1);

    auto gone = adopt(new PathSelector);
    gone->runSelector(true);
    // Releases the only reference while the request is still waiting. The flush that follows must
    // drop it without touching the selector, so the count stays at 1.
    gone = nullptr;
    GetSignalHandler()->flush();
    EXPECT_EQ(dialog->created, 1);
}

TEST_F(PathSelectorTest, AnOpenDialogKeepsItsSelectorUntilItAnswers) {
    registerDialog();
    selector->runSelector(false);
    ASSERT_NE(dialog->operation, nullptr);
    Recorder late;
    // A recorder of its own stays on the open selector, because the fixture's recorder has to move
    // to the new one that the destructor will clean up.
    selector->addObserver(late.asObserver());
    selector->removeObserver(recorder.asObserver());
    selector = adopt(new PathSelector);  // the test lets go of the open one
    selector->addObserver(recorder.asObserver());
    // By now the open dialog alone keeps the first selector alive; the answer still has to arrive
    // there and be announced.
    dialog->answer(1, "/srv/late");
    EXPECT_EQ(late.withId("changed").size(), 1u) << "answered on the selector the dialog kept";
}

TEST_F(PathSelectorTest, ACopyRefersToTheSamePathAndParameters) {
    selector->setPath(folderUrl("/srv/original"));
    auto copy = AutoPtr<PathSelector>(adopt(static_cast<PathSelector*>(selector->clone())));
    EXPECT_TRUE(copy->isClass(&PathSelector::metaClass));
    EXPECT_EQ(copy->getName(), String::fromASCII("ContentPath"));
    // The addresses are compared, so both selectors use one Url object and not two equal ones.
    EXPECT_EQ(&copy->getSelectedPath(), &selector->getSelectedPath());
    copy->setPath(folderUrl("/srv/copy"));
    EXPECT_EQ(pathText(*selector), "/srv/copy") << "the shown text and the path stay together";
    // Releasing the copy must not take the shared path with it; the selector still has to read
    // /srv/copy.
    copy = nullptr;
    EXPECT_TRUE(selector->getSelectedPath().isEqualUrl(folderUrl("/srv/copy"), true))
        << "the path outlives the copy";
}

//------------------------------------------------------------------------------------------
// PathSelectorWithHistory
//------------------------------------------------------------------------------------------

std::vector<std::string> historyOf(const PathSelectorWithHistory& selector) {
    std::vector<std::string> paths;
    // Follows the order of the history's entries, in which the position equals the value of the
    // history's menu parameter.
    for (int32 i = 0; i < selector.countHistory(); i++) {
        std::string text;
        getPosixPath(*selector.getHistoryEntry(i), text);
        paths.push_back(text);
    }
    return paths;
}

using History = std::vector<std::string>;

class HistorySelectorTest : public OptionsTest {
protected:
    HistorySelectorTest() { selector->addObserver(recorder.asObserver()); }
    ~HistorySelectorTest() override {
        dialog->operation = nullptr;
        selector->removeObserver(recorder.asObserver());
        if (dialogRegistered)
            GetPlugInManager()->unregisterFactory(dialog->unknown());
    }
    void registerDialog() {
        ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
        dialogRegistered = true;
    }
    // Looked up on each call, since some tests replace the selector and a stored pointer would
    // then refer to the old one.
    IParameter* history() { return selector->getParameterByTag(PathSelectorWithHistory::kPathHistoryTag); }
    // The parameter's value is the index of an entry: 1 stands for the second folder in the
    // history.
    int64 selectedEntry() {
        Variant value;
        history()->getValue(value);
        return value.asLargeInt();
    }
    // Counts and then empties the records, so each call reports only what happened since the one
    // before.
    size_t changes() {
        size_t count = recorder.withId("changed").size();
        recorder.messages.clear();
        return count;
    }
    // Fills the history as a user would, one folder after the other, and drops the signals this
    // caused. The last folder given is the current path.
    void choose(std::initializer_list<const char*> paths) {
        for (const char* path : paths)
            selector->setPath(folderUrl(path));
        recorder.messages.clear();
    }
    // With checkOnly the selector is asked whether the command is available; without it the same
    // command is carried out.
    bool command(const char* category, const char* name, bool checkOnly) {
        return selector->interpretCommand(
            CommandMsg(category, name, nullptr, checkOnly ? int32(CommandMsg::kCheckOnly) : 0));
    }
    // The titles of the history's menu, with "-" for a separator.
    std::vector<std::string> menuTitles(IMenu& menu) {
        std::vector<std::string> titles;
        MenuItem item;
        // The loop ends when there is no item at the index. Separators are recognised by their
        // flag and not by an empty title.
        for (int32 i = 0; menu.getItem(item, i); i++)
            titles.push_back((item.flags & MenuItem::kSeparator)
                                 ? "-"
                                 : MutableCString(item.title, Encoding::kUTF8).text());
        return titles;
    }

    Recorder recorder;
    AutoPtr<PathSelectorWithHistory> selector = adopt(new PathSelectorWithHistory);
    AutoPtr<FolderDialog> dialog = adopt(new FolderDialog);
    bool dialogRegistered = false;
};

TEST_F(HistorySelectorTest, ChosenFoldersJoinTheHistoryOnceAndAreSelected) {
    EXPECT_EQ(selector->getName(), String::fromASCII("PathSelector"));
    EXPECT_EQ(history()->getName(), CString("pathHistory"));
    // The rows build on one history. Choosing /srv/a again adds no third entry but moves the
    // selection from 1 back to 0; /srv/c then joins at the end and is selected at 2.
    const struct {
        const char* chosen;
        History history;
        int64 selected;
        size_t changes;
    } steps[] = {
        {"/srv/a", {"/srv/a"}, 0, 2},  // the first entry applies the path once more
        {"/srv/b", {"/srv/a", "/srv/b"}, 1, 1},
        {"/srv/a", {"/srv/a", "/srv/b"}, 0, 1},
        {"/srv/c", {"/srv/a", "/srv/b", "/srv/c"}, 2, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chosen);
        selector->setPath(folderUrl(step.chosen));
        EXPECT_EQ(historyOf(*selector), step.history);
        EXPECT_EQ(selectedEntry(), step.selected);
        EXPECT_EQ(pathText(*selector), step.chosen);
        EXPECT_EQ(changes(), step.changes);
    }

    // Choosing an entry of the menu parameter applies it.
    history()->setValue(Variant(int64(1)), true);
    // Value 1 stands for the second entry, /srv/b. The path changes, but the history keeps its
    // three entries, since the folder is already among them.
    EXPECT_EQ(pathText(*selector), "/srv/b");
    EXPECT_EQ(historyOf(*selector).size(), 3u);
    EXPECT_EQ(changes(), 1u);

    // A folder from the dialog joins the history as well.
    registerDialog();
    selector->getParameterByTag(PathSelector::kSelectPathTag)->setValue(Variant(int64(1)), true);
    ASSERT_NE(dialog->operation, nullptr);
    dialog->answer(1, "/srv/d");
    EXPECT_EQ(historyOf(*selector), (History{"/srv/a", "/srv/b", "/srv/c", "/srv/d"}));
    // The dialog's folder was appended as the fourth entry, so its index is 3.
    EXPECT_EQ(selectedEntry(), 3);
}

TEST_F(HistorySelectorTest, CommandStatesFollowTheHistoryAndTheDefaultPath) {
    // Clearing is offered from two entries on; with a single one it would leave the history as it
    // is. Category and name must both match exactly, which the lower-case rows check.
    const struct {
        const char* what;
        std::initializer_list<const char*> chosen;
        const char* category;
        const char* name;
        bool enabled;
    } cases[] = {
        {"select", {}, "Path", "Select", true},
        {"another path command", {}, "Path", "Open", false},
        {"names are case-sensitive", {}, "Path", "select", false},
        {"categories are case-sensitive", {}, "path", "Select", false},
        {"select default without a default", {"/srv/a"}, "Path", "Select Default", false},
        {"clear with one entry", {"/srv/a"}, "History", "Clear", false},
        {"clear with two entries", {"/srv/a", "/srv/b"}, "History", "Clear", true},
        {"another history command", {"/srv/a", "/srv/b"}, "History", "Trim", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        selector->removeObserver(recorder.asObserver());
        // Starts each case with an empty history, so the entries come from its own chosen folders
        // alone.
        selector = adopt(new PathSelectorWithHistory);
        selector->addObserver(recorder.asObserver());
        choose(c.chosen);
        EXPECT_EQ(command(c.category, c.name, true), c.enabled);
        EXPECT_TRUE(recorder.messages.empty()) << "asking changes nothing";
    }
}

TEST_F(HistorySelectorTest, SelectOpensTheDialogOnlyAfterTheCommand) {
    registerDialog();
    // The command is reported as handled at once, although the dialog only appears when the event
    // loop is run by flush().
    EXPECT_TRUE(command("Path", "Select", false));
    EXPECT_EQ(dialog->created, 0);
    GetSignalHandler()->flush();
    EXPECT_EQ(dialog->created, 1);
}

TEST_F(HistorySelectorTest, ClearLeavesTheCurrentPathAsTheOnlyEntry) {
    choose({"/srv/a", "/srv/b", "/srv/c"});
    // Makes the middle entry the current one, so the selection is at 1. Clearing must then keep
    // /srv/b, which is neither first nor last, and move the selection to 0.
    selector->setPath(folderUrl("/srv/b"));
    recorder.messages.clear();
    EXPECT_TRUE(command("History", "Clear", true));
    EXPECT_TRUE(command("History", "Clear", false));
    EXPECT_EQ(historyOf(*selector), (History{"/srv/b"}));
    EXPECT_EQ(selectedEntry(), 0);
    EXPECT_EQ(pathText(*selector), "/srv/b");
    EXPECT_FALSE(command("History", "Clear", true)) << "one entry";

    // Without a path nothing is left.
    auto empty = adopt(new PathSelectorWithHistory);
    // Running the command on an empty history still returns true, although there is nothing to
    // remove.
    EXPECT_TRUE(empty->interpretCommand(CommandMsg("History", "Clear")));
    EXPECT_EQ(empty->countHistory(), 0);
}

TEST_F(HistorySelectorTest, SelectDefaultChoosesTheDefaultPathAsTheFirstEntry) {
    choose({"/srv/a"});
    // Carrying out the command without a default path counts as handled but changes nothing; only
    // a check, as in the test of the command states, answers false.
    EXPECT_TRUE(command("Path", "Select Default", false)) << "without a default";
    EXPECT_EQ(pathText(*selector), "/srv/a");
    EXPECT_EQ(changes(), 0u);

    const Url standard = folderUrl("/srv/default");
    selector->setDefaultPath(&standard);
    EXPECT_TRUE(command("Path", "Select Default", true));
    EXPECT_TRUE(command("Path", "Select Default", false));
    EXPECT_EQ(pathText(*selector), "/srv/default");
    // The default path goes in front instead of at the end, which moves /srv/a from index 0 to 1.
    EXPECT_EQ(historyOf(*selector), (History{"/srv/default", "/srv/a"}));
    EXPECT_EQ(selectedEntry(), 0);
    // The command is no longer offered once its path is the current one.
    EXPECT_FALSE(command("Path", "Select Default", true)) << "the default is the path";
    selector->setPath(folderUrl("/srv/a"));
    EXPECT_EQ(selectedEntry(), 1);
}

TEST_F(HistorySelectorTest, TheHistorysMenuOffersTheCommandsAndHandsThemToTheSelector) {
    registerDialog();
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    ASSERT_TRUE(paramMenu);
    // Connects the menu to the history's parameter; the selector adds its commands when the menu
    // is asked for.
    paramMenu->setParameter(history());

    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTitles(*menu), (std::vector<std::string>{"Select..."}))
        << "no separator before the first item";

    choose({"/srv/a", "/srv/b", "/srv/c"});
    const Url standard = folderUrl("/srv/default");
    selector->setDefaultPath(&standard);
    selector->setShowClearHistory(true);
    // Asked for again, since the history, the default path and the clear command have changed
    // since the first menu. The expected order is entries, path commands and clearing, with a
    // separator between the groups.
    menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTitles(*menu), (std::vector<std::string>{"/srv/a", "/srv/b", "/srv/c", "-", "Select...",
                                                           "Select Default", "-", "Clear History"}));

    // Items are found by category and name, not by title: "Select" finds the item shown as
    // "Select...", and "Clear" the one shown as "Clear History".
    EXPECT_TRUE(menu->invokeItem(menu->findItem("Path", "Select")));
    EXPECT_EQ(dialog->created, 0);
    GetSignalHandler()->flush();
    EXPECT_EQ(dialog->created, 1);
    EXPECT_TRUE(menu->invokeItem(menu->findItem("History", "Clear")));
    // /srv/c was chosen last and is the current path, so it is the entry that clearing leaves.
    EXPECT_EQ(historyOf(*selector), (History{"/srv/c"}));
    EXPECT_TRUE(menu->invokeItem(menu->findItem("Path", "Select Default")));
    EXPECT_EQ(historyOf(*selector), (History{"/srv/default", "/srv/c"}));
    // Takes the parameter off the menu while the selector it belongs to still exists.
    paramMenu->setParameter(nullptr);
}

TEST_F(HistorySelectorTest, DisablingTurnsOffTheButtonTheHistoryAndTheDrops) {
    selector->setEnabled(false);
    EXPECT_FALSE(selector->getParameterByTag(PathSelector::kSelectPathTag)->isEnabled());
    EXPECT_FALSE(history()->isEnabled());
    auto drop = adopt(new UnknownList);
    drop->add(adopt(new Url(folderUrl("/srv/a")))->asUnknown(), true);
    // The same drag is used twice. The refused attempt must leave no trace, so the history holds a
    // single entry after the second.
    EXPECT_FALSE(selector->insertData(drop->asUnknownList()));
    selector->setEnabled(true);
    EXPECT_TRUE(history()->isEnabled());
    EXPECT_TRUE(selector->insertData(drop->asUnknownList()));
    EXPECT_EQ(historyOf(*selector), (History{"/srv/a"}));
}

TEST_F(HistorySelectorTest, ACopyTakesTheDefaultPathAndTheClearCommand) {
    choose({"/srv/a", "/srv/b"});
    const Url standard = folderUrl("/srv/default");
    selector->setDefaultPath(&standard);
    selector->setShowClearHistory(true);
    auto copy =
        AutoPtr<PathSelectorWithHistory>(adopt(static_cast<PathSelectorWithHistory*>(selector->clone())));
    EXPECT_TRUE(copy->isClass(&PathSelectorWithHistory::metaClass));
    // The same pointer is expected, so copy and original share one default path object.
    EXPECT_EQ(copy->getDefaultPath(), selector->getDefaultPath());
    EXPECT_TRUE(copy->isClearHistoryShown());
    EXPECT_EQ(historyOf(*copy), historyOf(*selector));
    // Releases the original first, so the next check reads the default path through the copy
    // alone.
    selector = nullptr;
    EXPECT_TRUE(copy->getDefaultPath()->isEqualUrl(standard, true)) << "the copy holds the default path";
    // The fixture's destructor calls the selector, so the member must not stay null; the copy
    // takes its place.
    selector = copy;
}

}  // namespace
}  // namespace Tessaly::Test
