// Folder lists: the list without duplicates and its storage, the item model's titles, focus,
// removal and drops (a file adds its folder, a volume's root only when the user agrees), and
// the component's buttons with the folder dialog of the test. The dropped files come from the
// fixture tree in tests/data/paths.
#include "options_test_support.h"
#include "tessaly/options/commandmenu.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/pathlist.h"
#include "quorix/object/attributes.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/storage.h"
#include "quorix/gui/alert.h"

#include <filesystem>

namespace Tessaly::Test {
namespace {

// The Urls from fixtureUrl() and the expected texts from fixtureText() are both built on this one
// path, so moving the fixture tree changes both sides of a comparison together.
const std::filesystem::path kPathsFixture = std::filesystem::path(TESSALY_DATA_DIR) / "paths" / "library";

// A file or folder of the fixture tree; a missing one fails the test.
Url fixtureUrl(const char* relative, int32 type) {
    const std::filesystem::path path = kPathsFixture / relative;
    // Google Test's ASSERT macros need a function returning void, so a missing entry is recorded
    // with EXPECT and the Url is still built and returned. A type other than kFile is checked as a
    // directory.
    EXPECT_TRUE(type == IUrl::kFile ? std::filesystem::is_regular_file(path)
                                    : std::filesystem::is_directory(path))
        << path;
    Url url;
    url.fromPosixPath(path.c_str(), type);
    return url;
}

// The location that makes the model ask before adding; the cases with a queued kYes or kNo drop or
// choose it.
Url rootFolder() {
    Url url;
    url.fromPosixPath("/", IUrl::kFolder);
    return url;
}

// As the user sees it: the POSIX path, "/" for the root.
std::string posixText(const IUrl& url) {
    String text;
    GetFileManager()->getDisplayString(text, url, 0);
    // The returned std::string is built before the temporary MutableCString is destroyed at the
    // end of the statement.
    return MutableCString(text, Encoding::kUTF8).text();
}

// Reads the entries by index, so comparing the result with an expected vector checks the order and
// the number of entries as well as the locations.
std::vector<std::string> listedPaths(const PathList& list) {
    std::vector<std::string> paths;
    for (int32 i = 0; i < list.countPaths(); i++)
        paths.push_back(posixText(*list.getPath(i)));
    return paths;
}

// What posixText() should give for a fixture entry: the plain path with no slash at the end, so
// "Drums" becomes the library path followed by "/Drums".
std::string fixtureText(const char* relative) {
    return (kPathsFixture / relative).string();
}

// The objects of a drag, in order.
AutoPtr<UnknownList> dropOf(std::initializer_list<Url> urls) {
    auto list = adopt(new UnknownList);
    // Each Url is copied to the heap. The adopting AutoPtr gives up its reference at the end of
    // the statement, so the list is told with true to take one of its own.
    for (const Url& url : urls)
        list->add(adopt(new Url(url))->asUnknown(), true);
    return list;
}

std::vector<std::string> questionsAsked() {
    std::vector<std::string> asked;
    String text;
    int32 type = 0;
    // getShown ends the loop by returning false after the last alert. Alerts whose type is not 3
    // are passed over without ending the search, so the result keeps the order in which the
    // questions were shown.
    for (int32 i = 0; GetAlertService()->getShown(text, type, i); i++)
        if (type == 3)
            asked.push_back(MutableCString(text, Encoding::kUTF8).text());
    return asked;
}

// The GUI library's folder dialog run modally: answers what the test set.
class ModalFolderDialog : public Unknown, public IObjectFactory, public IFolderSelector {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kFolderSelectorClass)
            return kClassNotRegistered;
        // Counts the dialogs asked for, not the calls of run(). What is handed out is another
        // interface of this same object, so answer and chosen set by a test reach the component
        // directly.
        runs++;
        return queryInterface(iid, object);
    }
    void setFolder(const IUrl&) override {}
    // Gives out the member itself and not a copy: whatever a test assigns to chosen is what the
    // next caller reads.
    IUrl* getFolder() override { return &chosen; }
    bool run(const String& title, IUnknown*, int32 flags) override {
        // These checks run inside the component's own call, so a different title or flag fails
        // whichever test opened the dialog.
        EXPECT_TRUE(title.isEmpty());
        EXPECT_EQ(flags, 1);
        return answer;
    }
    // There is no operation to wait for. The folder has to come through the blocking run(), which
    // is why the tests can look at the list right after pressing the button.
    IAsyncOperation* runAsync(const String&, IUnknown*) override { return nullptr; }

    int runs = 0;
    bool answer = true;
    Url chosen;
};

// createInstance() relies on this as well: a request for IFolderSelector made to the factory ends
// here and yields the same object.
tresult ModalFolderDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IFolderSelector)
    return Unknown::queryInterface(iid, object);
}

// Each test starts with an empty list that is not yet attached to the model. The two recorders
// keep the list's own signals apart from those the model forwards.
class PathListTest : public OptionsTest {
protected:
    PathListTest() {
        list->addObserver(listChanges.asObserver());
        model->addObserver(modelChanges.asObserver());
    }
    // Members are destroyed in reverse order of declaration, the recorders before the component
    // and the list. Without these calls both would still refer to observers that are gone. The
    // model pointer must therefore be valid when a test ends.
    ~PathListTest() override {
        list->removeObserver(listChanges.asObserver());
        model->removeObserver(modelChanges.asObserver());
        if (dialogRegistered)
            GetPlugInManager()->unregisterFactory(dialog->unknown());
    }
    void registerDialog() {
        // A failed ASSERT leaves only this function. The flag then stays false and the destructor
        // does not unregister a factory that was not registered.
        ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
        dialogRegistered = true;
    }
    // The expected counts are meant per step, so a test empties both recorders before the action
    // it wants to count.
    void clearRecords() {
        listChanges.messages.clear();
        modelChanges.messages.clear();
    }

    AutoPtr<PathList> list = adopt(new PathList);
    AutoPtr<PathListComponent> component = adopt(new PathListComponent);
    // Not owned: it refers to the model of the component declared just above, which must be
    // initialised first. A test that replaces the component has to set this pointer again.
    PathListModel* model = &component->getListModel();
    Recorder listChanges;
    Recorder modelChanges;
    AutoPtr<ModalFolderDialog> dialog = adopt(new ModalFolderDialog);
    bool dialogRegistered = false;
};

TEST_F(PathListTest, AnEqualPathIsRefusedAndOnlyListedEntriesCanBeRemoved) {
    const Url drums = fixtureUrl("Drums", IUrl::kFolder);
    EXPECT_TRUE(list->addPath(drums));
    EXPECT_FALSE(list->addPath(Url(drums))) << "an equal location";
    EXPECT_TRUE(list->addPath(fixtureUrl("Keys", IUrl::kFolder)));
    // Three calls but two signals: the refused duplicate is not announced.
    EXPECT_EQ(listChanges.withId("changed").size(), 2u);
    EXPECT_EQ(listedPaths(*list), (std::vector<std::string>{fixtureText("Drums"), fixtureText("Keys")}));

    // The rows build on each other. With two entries -1, 2 and 100 are out of range. Removing 1
    // leaves only Drums, so 1 is out of range the second time; removing 0 empties the list, and
    // the last 0 fails too.
    const struct {
        int32 index;
        bool removed;
    } removals[] = {{-1, false}, {2, false}, {100, false}, {1, true}, {1, false}, {0, true}, {0, false}};
    for (const auto& r : removals) {
        SCOPED_TRACE(r.index);
        // Emptied for each row, so the count below belongs to this one removal: one signal when an
        // entry went, none when the index was refused.
        listChanges.messages.clear();
        EXPECT_EQ(list->removePath(r.index), r.removed);
        EXPECT_EQ(listChanges.withId("changed").size(), r.removed ? 1u : 0u);
    }
    EXPECT_EQ(list->countPaths(), 0);
}

TEST_F(PathListTest, SavedPathsComeBackInOrderAndLoadingAppendsDuplicatesIncluded) {
    for (const char* folder : {"Voices", "Drums", "Keys"})
        ASSERT_TRUE(list->addPath(fixtureUrl(folder, IUrl::kFolder)));
    auto attributes = adopt(new Attributes);
    ASSERT_TRUE(list->save(Storage(attributes.get())));
    list->removePath(0);  // the stored entries are copies

    auto loaded = adopt(new PathList);
    // This list already holds Keys before loading. The stored Voices, Drums and Keys are expected
    // behind it, four entries with Keys twice, so loading neither empties the list nor applies the
    // duplicate check of addPath().
    loaded->addPath(fixtureUrl("Keys", IUrl::kFolder));
    Recorder loadChanges;
    // Observed only after the first addPath(), whose signal would otherwise count as one from
    // loading.
    loaded->addObserver(loadChanges.asObserver());
    EXPECT_TRUE(loaded->load(Storage(attributes.get())));
    loaded->removeObserver(loadChanges.asObserver());
    EXPECT_EQ(listedPaths(*loaded), (std::vector<std::string>{fixtureText("Keys"), fixtureText("Voices"),
                                                              fixtureText("Drums"), fixtureText("Keys")}));
    EXPECT_TRUE(loadChanges.messages.empty()) << "loading signals nothing";
    // Entry 1 is the first that came from the storage, so this shows that the folder type is kept
    // along with the path.
    EXPECT_EQ(loaded->getPath(1)->getType(), int32(IUrl::kFolder));

    auto copy = AutoPtr<PathList>(adopt(static_cast<PathList*>(loaded->clone())));
    // Removing the first entry moves Voices from index 1 to index 0 in this list, while it stays
    // at 1 in the copy. The last check compares these two entries of equal location, which must be
    // different objects.
    loaded->removePath(0);
    EXPECT_EQ(copy->countPaths(), 4) << "a copy holds entries of its own";
    EXPECT_NE(copy->getPath(1), loaded->getPath(0));
}

TEST_F(PathListTest, TheModelShowsTheListByPositionAndForwardsItsChanges) {
    String title;
    EXPECT_EQ(model->countItems(), 0);
    EXPECT_FALSE(model->getItemTitle(title, ItemIndex::fromPosition(0))) << "no list";
    EXPECT_FALSE(model->removeItem(ItemIndex::fromPosition(0)));

    // Added before attaching, so the single signal expected from the model below comes from
    // attachList() and not from this entry.
    list->addPath(fixtureUrl("Drums", IUrl::kFolder));
    model->attachList(list.get());
    EXPECT_EQ(modelChanges.withId("changed").size(), 1u) << "attaching";
    // One reference belongs to the fixture and one to the model.
    EXPECT_EQ(list->getRetainCount(), 2u) << "the model holds the list";
    EXPECT_EQ(model->countItems(), 1);
    ASSERT_TRUE(model->getItemTitle(title, ItemIndex::fromPosition(0)));
    EXPECT_EQ(MutableCString(title, Encoding::kUTF8).text(), fixtureText("Drums"));
    // With one entry, position 1 is already past the end. An index made from an object is refused
    // as well, since titles are found by position only.
    EXPECT_FALSE(model->getItemTitle(title, ItemIndex::fromPosition(1)));
    EXPECT_FALSE(model->getItemTitle(title, ItemIndex::fromObject(list->asUnknown())));

    clearRecords();
    list->addPath(fixtureUrl("Keys", IUrl::kFolder));
    EXPECT_EQ(modelChanges.withId("changed").size(), 1u) << "the list's change";
    EXPECT_TRUE(model->onItemFocused(ItemIndex::fromPosition(1)));
    EXPECT_EQ(model->getFocusedIndex(), 1);
    // Focusing an index without a position is accepted and clears the focus to -1; the earlier
    // focus on 1 does not survive it.
    EXPECT_TRUE(model->onItemFocused(ItemIndex::fromObject(nullptr)));
    EXPECT_EQ(model->getFocusedIndex(), -1) << "an object index";
    EXPECT_FALSE(model->removeItem(ItemIndex::fromObject(nullptr)));
    // Removal goes by the index passed in, not by the focus, which is -1 at this point.
    EXPECT_TRUE(model->removeItem(ItemIndex::fromPosition(0)));
    EXPECT_EQ(listedPaths(*list), (std::vector<std::string>{fixtureText("Keys")}));

    clearRecords();
    model->detachList();
    EXPECT_EQ(modelChanges.withId("changed").size(), 1u) << "detaching";
    EXPECT_EQ(list->getRetainCount(), 1u);
    // The recorders are not cleared after detaching, so the count of 1 checked next is still the
    // signal from detachList(). A second one would mean that the model still listens.
    list->addPath(fixtureUrl("Voices", IUrl::kFolder));
    EXPECT_EQ(modelChanges.withId("changed").size(), 1u) << "a detached list is not heard";
    EXPECT_EQ(model->countItems(), 0);
}

TEST_F(PathListTest, DroppedFilesAddTheirFolderAndAVolumesRootOnlyWhenTheUserAgrees) {
    const Url drumsFile = fixtureUrl("Drums/kick.txt", IUrl::kFile);
    const Url keys = fixtureUrl("Keys", IUrl::kFolder);
    const Url voicesFile = fixtureUrl("Voices/choir.txt", IUrl::kFile);
    // The whole text is compared, including the blank line and the root's display text "/" just
    // before the question mark.
    const std::string rootQuestion =
        "Searching the root folder of a volume might be very slow.\n\nDo you really want to add /?";
    // A case queues its answers before the drop and expects that many questions. The result is
    // true as soon as one object leads to an entry: with the root refused beside Keys, Keys alone
    // is listed and the drop still counts as inserted. A file dropped twice gives its folder once.
    const struct {
        const char* what;
        AutoPtr<UnknownList> data;
        std::vector<int32> answers;
        bool inserted;
        std::vector<std::string> listed;
        size_t questions;
    } cases[] = {
        {"a file", dropOf({drumsFile}), {}, true, {fixtureText("Drums")}, 0},
        {"a folder and a file of another",
         dropOf({keys, voicesFile}),
         {},
         true,
         {fixtureText("Keys"), fixtureText("Voices")},
         0},
        {"the root refused", dropOf({rootFolder()}), {IAlert::kNo}, false, {}, 1},
        {"the root accepted", dropOf({rootFolder()}), {IAlert::kYes}, true, {"/"}, 1},
        {"the root refused beside a folder",
         dropOf({rootFolder(), keys}),
         {IAlert::kNo},
         true,
         {fixtureText("Keys")},
         1},
        {"a file twice", dropOf({drumsFile, drumsFile}), {}, true, {fixtureText("Drums")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case showed; otherwise its questions would be counted again
        // here.
        GetAlertService()->reset();
        for (int32 answer : c.answers)
            GetAlertService()->queueAnswer(answer);
        auto target = adopt(new PathList);
        model->attachList(target.get());
        // Even the root that is refused later is accepted here. The expected number of questions
        // covers both calls, so checking and inserting together may ask only once.
        EXPECT_TRUE(model->canInsertData(ItemIndex(), c.data->asUnknownList()));
        EXPECT_EQ(model->insertData(ItemIndex(), c.data->asUnknownList()), c.inserted);
        EXPECT_EQ(listedPaths(*target), c.listed);
        const std::vector<std::string> asked = questionsAsked();
        EXPECT_EQ(asked.size(), c.questions);
        for (const std::string& question : asked)
            EXPECT_EQ(question, rootQuestion);
        // The model lets go of this case's list, and the next case attaches a new, empty one.
        model->detachList();
    }
}

TEST_F(PathListTest, DropsWithoutLocationsOrWithoutAListAreRefused) {
    auto messages = adopt(new UnknownList);
    // A message is an object without a location, so the drag is not empty but holds nothing the
    // list could use.
    messages->add(adopt(new Message("drag"))->asUnknown(), true);
    EXPECT_FALSE(model->canInsertData(ItemIndex(), messages->asUnknownList()));
    EXPECT_FALSE(model->canInsertData(ItemIndex(), nullptr));

    // This drag is a valid one; the only thing that makes the first insertion fail is that no list
    // is attached.
    auto files = dropOf({fixtureUrl("Keys/piano.txt", IUrl::kFile)});
    EXPECT_FALSE(model->insertData(ItemIndex(), files->asUnknownList())) << "no list";
    model->attachList(list.get());
    EXPECT_FALSE(model->insertData(ItemIndex(), messages->asUnknownList()));
    EXPECT_EQ(list->countPaths(), 0);
}

TEST_F(PathListTest, TheButtonsAddAChosenFolderAndRemoveTheFocusedEntry) {
    EXPECT_EQ(component->getName(), String::fromASCII("PathList"));
    EXPECT_EQ(PathListComponent(String::fromASCII("Locations")).getName(), String::fromASCII("Locations"));
    // The model can be reached by name, but the component names no drop target: drops are handled
    // by the model's canInsertData() and insertData().
    EXPECT_EQ(component->getObject("pathList", IUnknown::iid), model->asObject());
    EXPECT_EQ(component->getObject("DataTarget", IUnknown::iid), nullptr);
    registerDialog();
    IParameter* add = component->getParameterByTag(PathListComponent::kAddPathTag);
    IParameter* remove = component->getParameterByTag(PathListComponent::kRemovePathTag);
    // Both pointers are used without a further check below, so the test stops here if a tag is not
    // found.
    ASSERT_TRUE(add && remove);
    EXPECT_EQ(add->getName(), CString("addPath"));
    EXPECT_EQ(remove->getName(), CString("removePath"));

    // Without a list nothing is added; the dialog still opens.
    dialog->chosen = fixtureUrl("Drums", IUrl::kFolder);
    // Calls the handler directly instead of changing the button's value. The call counts as
    // handled although the chosen folder has nowhere to go.
    EXPECT_TRUE(component->paramChanged(add));
    EXPECT_EQ(dialog->runs, 1);

    model->attachList(list.get());
    // The rows share one list, so each expected result includes the entries before it: Drums is
    // added once, stays alone through the repeat and the refused root, and Keys then follows it.
    const struct {
        const char* what;
        bool chosen;
        Url folder;
        std::vector<int32> answers;
        std::vector<std::string> listed;
    } adds[] = {
        {"cancelled", false, fixtureUrl("Drums", IUrl::kFolder), {}, {}},
        {"a folder", true, fixtureUrl("Drums", IUrl::kFolder), {}, {fixtureText("Drums")}},
        {"the same again", true, fixtureUrl("Drums", IUrl::kFolder), {}, {fixtureText("Drums")}},
        {"the root refused", true, rootFolder(), {IAlert::kNo}, {fixtureText("Drums")}},
        {"another folder",
         true,
         fixtureUrl("Keys", IUrl::kFolder),
         {},
         {fixtureText("Drums"), fixtureText("Keys")}},
    };
    for (const auto& a : adds) {
        SCOPED_TRACE(a.what);
        for (int32 answer : a.answers)
            GetAlertService()->queueAnswer(answer);
        dialog->answer = a.chosen;
        dialog->chosen = a.folder;
        Variant pressed;
        add->getValue(pressed);
        // The button reacts to a change of its value, not to a particular value. The current value
        // is read and flipped, 0 to 1 or 1 to 0, so that each row counts as a press.
        add->setValue(Variant(int64(pressed.asLargeInt() ? 0 : 1)), true);
        EXPECT_EQ(listedPaths(*list), a.listed);
    }

    remove->setValue(Variant(1), true);
    EXPECT_EQ(list->countPaths(), 2) << "no focused entry";
    // With the focus on position 0 the next press removes Drums and leaves Keys. That press sets
    // the value back to 0, which works like the change to 1 before.
    model->onItemFocused(ItemIndex::fromPosition(0));
    remove->setValue(Variant(0), true);
    EXPECT_EQ(listedPaths(*list), (std::vector<std::string>{fixtureText("Keys")}));
}

TEST_F(PathListTest, ACopyOfTheComponentSharesTheModelWhichLetsGoOfItsListWithTheLast) {
    model->attachList(list.get());
    auto copy = AutoPtr<PathListComponent>(adopt(static_cast<PathListComponent*>(component->clone())));
    EXPECT_EQ(&copy->getListModel(), model);
    EXPECT_EQ(copy->getName(), component->getName());
    component->removeObserver(modelChanges.asObserver());
    // Must happen while a component still keeps the model alive; after the last one is gone the
    // pointer refers to nothing.
    model->removeObserver(modelChanges.asObserver());
    component = nullptr;
    EXPECT_EQ(list->getRetainCount(), 2u) << "the copy keeps the model";
    // Releasing the last component ends the model, and with it the reference it held on the list:
    // the count goes from 2 to 1.
    copy = nullptr;
    EXPECT_EQ(list->getRetainCount(), 1u);
    EXPECT_TRUE(list->addPath(fixtureUrl("Drums", IUrl::kFolder))) << "the gone model is not told";
    // The fixture's destructor still uses model and modelChanges, so a new component takes the
    // place of the released one and its model is observed again.
    component = adopt(new PathListComponent);
    model = &component->getListModel();
    model->addObserver(modelChanges.asObserver());
}

TEST(CommandMenuItems, ACommandItemEndsInDotsAndTheMenuKeepsItsHandler) {
    auto menu = createPlugInInstance<IMenu>(MenuClassID::kMenu);
    ASSERT_TRUE(menu);
    auto first = adopt(new Component(String::fromASCII("first")));
    auto second = adopt(new Component(String::fromASCII("second")));
    EXPECT_TRUE(addCommandMenuItem(*menu, {"Commands", "Import", String::fromASCII("Import")},
                                   first->asCommandHandler()));
    EXPECT_TRUE(addCommandMenuItem(*menu, {"Commands", "Export", String::fromASCII("Export")},
                                   second->asCommandHandler()));
    ASSERT_EQ(menu->countItems(), 2);
    MenuItem item;
    ASSERT_TRUE(menu->getItem(item, 1));
    // The dots are added to the title only. The name stays "Export", so the command can still be
    // looked up by its plain name.
    EXPECT_EQ(item.title, String::fromASCII("Export..."));
    EXPECT_EQ(item.category, CString("Commands"));
    EXPECT_EQ(item.name, CString("Export"));
    EXPECT_EQ(item.flags, 0);
    EXPECT_EQ(menu->getHandler(), first->asCommandHandler()) << "the handler the menu had first";
    // The menu is declared before the two components and so is destroyed after them. The handler
    // is taken off while its component still exists.
    menu->setHandler(nullptr);
}

TEST(EmptyIterators, AnEmptyIteratorWalksNothingInEitherDirection) {
    AutoPtr<Iterator> nothing = makeEmptyIterator();
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->done());
    EXPECT_EQ(nothing->next(), nullptr);
    // Going to the end of nothing must leave previous() without an object, just as next() has none
    // from the start.
    nothing->last();
    EXPECT_EQ(nothing->previous(), nullptr);
    EXPECT_EQ(nothing->nextObject(), nullptr);
    EXPECT_TRUE(makeEmptyIterator()->done()) << "each call makes a new one";
}

}  // namespace
}  // namespace Tessaly::Test
