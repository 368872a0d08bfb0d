// The browser component: parameters and options, root and focus, tabs and their stored record
// (in an attribute list and through the user settings' file).
#include "browser_fakes.h"
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/browserextender.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/storage.h"
#include "quorix/params/listparam.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// An observer that ignores the sender and keeps the message names in order of arrival. The names
// are copied into strings, so they can be read after the messages are gone.
class StateRecorder : public Object {
public:
    std::vector<std::string> ids;
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
};

// root: Songs (Live (set1), demo), notes
class BrowserStatesFixture : public ::testing::Test {
protected:
    // The tree takes over the nodes created here. songs and live are borrowed pointers into it and
    // hold just as long as the browser keeps those folders.
    void SetUp() override {
        browser = adopt(new RecordingBrowser("Files", Browser::kTreeAndList | Browser::kStoreStates));
        auto* root = static_cast<FolderNode*>(browser->getRootNode());
        songs = new FolderNode(text("Songs"));
        root->addChild(songs);
        live = new FolderNode(text("Live"));
        songs->addChild(live);
        live->addChild(new BrowserNode(text("set1")));
        songs->addChild(new BrowserNode(text("demo")));
        root->addChild(new BrowserNode(text("notes")));
        browser->setViewFocused(true);
    }

    // The browser takes over the new state. The returned pointer is borrowed and should not be
    // used once the tab has been removed.
    BrowserState* addTab(const char* name) {
        auto* state = new BrowserState;
        state->name = text(name);
        browser->addState(state);
        return state;
    }

    AutoPtr<RecordingBrowser> browser;
    FolderNode* songs = nullptr;
    FolderNode* live = nullptr;
};

}  // namespace

TEST(BrowserComponent, ParametersOptionsAndCommands) {
    Browser browser(text("B"));
    // Position, tag and name are checked together, so inserting or reordering a parameter shows up
    // here. Two of the names, listViewType and showThumbnails, are also keys of the stored record
    // tested further down.
    struct Param {
        int32 tag;
        const char* name;
    } params[] = {{100, "browserStates"}, {101, "itemZoom"}, {102, "showThumbnails"}, {103, "listViewType"},
                  {104, "listMode"}, {105, "listParentIcon"}, {106, "listParentOverlay"},
                  {107, "activityIndicator"}, {108, "focusNode"}, {109, "focusNodeExpandable"},
                  {110, "focusNodeParent"}};
    ASSERT_EQ(browser.countParameters(), 11);
    for (int32 i = 0; i < 11; i++) {
        IParameter* parameter = browser.getParameterAt(i);
        EXPECT_EQ(parameter->getTag(), params[i].tag);
        EXPECT_EQ(parameter->getName(), CString(params[i].name));
    }
    EXPECT_EQ(paramInt(browser, Browser::kListViewType), 2);
    EXPECT_TRUE(browser.getParameterByTag(Browser::kActivityIndicator)->isFlag(0x400));
    // A browser built from a title alone gets option value 2, which turns on none of the extras
    // tried bit by bit in the options test.
    EXPECT_EQ(browser.getOptions(), 2u);
    EXPECT_EQ(browser.getTreeStyle(), StyleFlags(0, 0x100000));
    EXPECT_EQ(browser.getListStyle(), StyleFlags(0, 0x18400002));
    EXPECT_EQ(browser.getScrollStyle(), StyleFlags(0, 3));

    struct Command {
        const char* category;
        const char* name;
        const char* argument;
    } commands[] = {{"Browser", "Ascend Root", nullptr},   {"Browser", "Reset Root", nullptr},
                    {"Browser", "New Tab", nullptr},       {"Browser", "New Root Tab", nullptr},
                    {"Browser", "Close Tab", nullptr},     {"Browser", "Rename Tab", nullptr},
                    {"Browser", "Refresh", nullptr},       {"Browser", "Insert Selected Item", "Replace"},
                    {"Navigation", "Next", nullptr},       {"Navigation", "Previous", nullptr},
                    {"Navigation", "Enter", nullptr},      {"Navigation", "Back", nullptr}};
    // The count is asserted first because the loop below indexes both tables up to 12.
    ASSERT_EQ(Browser::kCommandCount, 12);
    for (int32 i = 0; i < 12; i++) {
        EXPECT_STREQ(Browser::kCommands[i].category, commands[i].category);
        EXPECT_STREQ(Browser::kCommands[i].name, commands[i].name);
        // A missing argument is compared as an empty string, so the one command with an argument
        // and the eleven without go through the same check.
        EXPECT_STREQ(Browser::kCommands[i].argument ? Browser::kCommands[i].argument : "",
                     commands[i].argument ? commands[i].argument : "");
    }
    // The cast brings both sides to Component pointers, so the comparison is about the same base
    // object. It shows that the extender is a child component found by its name.
    EXPECT_EQ(static_cast<Component*>(browser.getExtender()), browser.findChildComponent(text("BrowserExtender")));
    Variant value;
    // The property exists even when list mode is off: the call answers true and the value is 0.
    EXPECT_TRUE(browser.getProperty(value, "hasListMode"));
    EXPECT_EQ(value.asInt(), 0);
}

TEST_F(BrowserStatesFixture, FocusWithoutViews) {
    auto recorder = adopt(new StateRecorder);
    browser->addObserver(recorder->asObserver());
    // Without a tree view the focus is reported at once; from the tree while the tree is
    // active, the focus parameters follow.
    EXPECT_TRUE(browser->setFocusNode(live, true));
    // The notice is already there when setFocusNode returns; no timer or message loop has to run
    // first.
    EXPECT_EQ(browser->focusNotices, (std::vector<std::string>{"Live"}));
    Variant value;
    browser->getParameterByTag(Browser::kFocusNode)->getValue(value);
    EXPECT_EQ(value.asString(), text("Live"));
    browser->getParameterByTag(Browser::kFocusNodeParent)->getValue(value);
    EXPECT_EQ(value.asString(), text("Songs"));
    // "Live" is a folder, so the expandable flag goes to 1 along with the name and the parent's
    // name.
    EXPECT_EQ(paramInt(*browser, Browser::kFocusNodeExpandable), 1);

    // A file is no focus in the tree without option 0x1.
    auto* demo = static_cast<BrowserNode*>(songs->getChildren().at(1));
    // A refused focus has no side effects: the number of notices stays at 1, and no signal reaches
    // the recorder.
    EXPECT_FALSE(browser->setFocusNode(demo, true));
    EXPECT_EQ(browser->focusNotices.size(), size_t(1));

    // From the list while the tree is the active view: signalled, parameters unchanged.
    browser->onNodeFocused(demo, true);
    browser->getParameterByTag(Browser::kFocusNode)->getValue(value);
    EXPECT_EQ(value.asString(), text("Live"));
    // One signal comes from focusing "Live" and one from the list's "demo". The refused attempt in
    // between added none, or there would be three.
    EXPECT_EQ(recorder->ids, (std::vector<std::string>{"nodeFocused", "nodeFocused"}));
    // The browser belongs to the fixture and outlives the local recorder, so the recorder is taken
    // off before it goes.
    browser->removeObserver(recorder->asObserver());
}

TEST_F(BrowserStatesFixture, RemovingAndClosingTabs) {
    BrowserState* a = addTab("A");
    BrowserState* b = addTab("B");
    BrowserState* c = addTab("C");
    browser->selectState(c);
    (void)b;
    // The removed tab stands in front of the current one. "C" stays current as an object while its
    // index drops from 2 to 1, and the parameter has to follow.
    browser->removeState(a);
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(browser->getCurrentState(), c);
    EXPECT_EQ(paramInt(*browser, Browser::kBrowserStates), 1);

    // "Close Tab" closes the current tab and selects the neighbour.
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Close Tab")));
    // "C" was the last tab, so the neighbour that becomes current is the one before it.
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"B"}));
    EXPECT_EQ(utf8(browser->getCurrentState()->name), "B");
    // A single tab cannot be closed.
    EXPECT_FALSE(browser->interpretCommand(CommandMsg("Browser", "Close Tab", nullptr, CommandMsg::kCheckOnly)));

    // Unnamed tabs are numbered by the count when they are added.
    browser->addState(new BrowserState);
    browser->addState(new BrowserState);
    // With "B" present the first new tab is the second one and is called "2"; the next is called
    // "3". The name is fixed at that moment and does not follow later moves.
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"B", "2", "3"}));

    // Moving to the number of tabs does nothing; inside, the list follows.
    browser->moveState(0, 3);
    // With three tabs the valid targets are 0 to 2, so 3 is refused and the order stays.
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"B", "2", "3"}));
    // The target is the index the tab has after the move: "B" leaves 0, the others close up, and
    // it ends at 2.
    browser->moveState(0, 2);
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"2", "3", "B"}));
    // "B" was current before the move and remains so; its index changed from 0 to 2.
    EXPECT_EQ(paramInt(*browser, Browser::kBrowserStates), 2);
}

TEST_F(BrowserStatesFixture, TheRecordOfTheTabs) {
    addTab("A");
    BrowserState* second = addTab("B");
    second->focus = "root/Songs/Live";
    // Selecting the second tab makes the stored index 1, which differs from the 0 that an unset
    // value might show.
    browser->selectState(second);

    auto list = adopt(new Attributes);
    browser->saveStates(*list);
    browser->saveStates(*list);  // twice: the tabs are not listed twice
    // The tabs share one attribute name and are queued under it, so the entries are counted by
    // name first and the queued values separately afterwards.
    int32 entries = 0;
    for (int32 i = 0; i < list->countAttributes(); i++) {
        MutableCString name;
        list->getAttributeName(name, i);
        if (name == CString("states"))
            entries++;
    }
    EXPECT_EQ(entries, 1);  // one queue
    // Taking values from the queue removes them, so the counting works on a copy and leaves the
    // original record whole for loadStates.
    auto copy = adopt(new Attributes(*list));
    Variant value;
    int32 queued = 0;
    while (copy->unqueueAttribute("states", value)) {
        // A value taken from the queue brings its object's reference with it, and the caller has
        // to release it or the state leaks.
        if (value.isObject() && value.objectValue())
            value.objectValue()->release();
        // The variant is reused for the next value, so it must not keep pointing at the object
        // just released.
        value.clear();
        queued++;
    }
    // Two tabs saved twice still give 2 and not 4: saving replaces the queue instead of adding to
    // it.
    EXPECT_EQ(queued, 2);
    EXPECT_EQ(list->getInt("stateIndex"), 1);
    EXPECT_EQ(list->getInt("listViewType"), 2);
    // List mode is written only with option 0x80, which this browser does not have.
    EXPECT_FALSE(list->containsAttribute("listMode"));

    auto other = adopt(new RecordingBrowser("Files", Browser::kTreeAndList | Browser::kStoreStates));
    other->loadStates(*list);
    EXPECT_EQ(tabNames(*other), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(utf8(other->getCurrentState()->name), "B");
    EXPECT_EQ(other->getCurrentState()->focus, CString("root/Songs/Live"));
    // The hook for loaded states runs once for the whole record, not once for each of the two
    // tabs.
    EXPECT_EQ(other->statesLoaded, 1);
    // Reading leaves the record as it was.
    EXPECT_TRUE(list->containsAttribute("states"));
}

// A browser is never left without a tab after loading: with no stored states it makes one, takes
// the root's title as its name and selects index 0. The other values in the record still apply,
// here view type 1 in place of the default 2.
TEST_F(BrowserStatesFixture, ARecordWithoutStatesGivesOneTabNamedAfterTheRoot) {
    auto list = adopt(new Attributes);
    list->setInt("listViewType", 1);
    browser->loadStates(*list);
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"Files"}));
    EXPECT_EQ(paramInt(*browser, Browser::kListViewType), 1);
    EXPECT_EQ(paramInt(*browser, Browser::kBrowserStates), 0);
}

TEST_F(BrowserStatesFixture, WithoutOptionFourNoTabsAreWritten) {
    auto plain = adopt(new RecordingBrowser("Plain", Browser::kTreeAndList));
    // The browser does have a tab, so its absence from the record below comes from the option and
    // not from an empty list.
    plain->addState(new BrowserState);
    auto list = adopt(new Attributes);
    plain->saveStates(*list);
    EXPECT_FALSE(list->containsAttribute("states"));
    EXPECT_FALSE(list->containsAttribute("stateIndex"));
    // The option governs the tabs alone; the remaining settings are written without it.
    EXPECT_TRUE(list->containsAttribute("showThumbnails"));

    // A stored record with tabs does not bring them back either.
    auto stored = adopt(new Attributes);
    // The fixture's browser has kStoreStates, so it can produce the record with tabs that the next
    // browser has to ignore.
    browser->addState(new BrowserState);
    browser->saveStates(*stored);
    auto fresh = adopt(new RecordingBrowser("Plain", Browser::kTreeAndList));
    fresh->loadStates(*stored);
    // The stored tab is passed over, and the browser falls back to a single tab named after its
    // own root.
    EXPECT_EQ(tabNames(*fresh), (std::vector<std::string>{"Plain"}));
}

TEST_F(BrowserStatesFixture, TabsSurviveTheSettingsFile) {
    TemporaryFolder folder("browser-settings");
    ASSERT_FALSE(folder.path.empty());
    BrowserState* tab = addTab("Mine");
    tab->root = "root/Songs";
    // The text holds one path per line and begins with an empty line. The exact comparison at the
    // end of the test shows that this empty entry survives the file as well.
    tab->setLiveViewState(ExpansionState::fromText("\nLive\n"));
    addTab("Other");
    browser->selectState(tab);

    Settings written(text("Test"));
    // The section name is "Browser." followed by the browser's name. A fresh Settings object has
    // no such section yet, so asking for it creates it; the pointer remains the property of the
    // settings.
    Attributes* section = written.getAttributes(text("Browser.Files"));
    ASSERT_NE(section, nullptr);
    browser->saveStates(*section);
    const Url location = nativeUrl(folder.path + "/user.settings");
    Error error;
    ASSERT_TRUE(written.saveTo(location, &error));

    // A second Settings object shares no memory with the first, so what it returns must have come
    // from the file.
    Settings read(text("Test"));
    ASSERT_TRUE(read.loadFrom(location, &error));
    Attributes* readSection = read.getAttributes(text("Browser.Files"));
    ASSERT_NE(readSection, nullptr);
    auto restored = adopt(new RecordingBrowser("Files", Browser::kTreeAndList | Browser::kStoreStates));
    restored->loadStates(*readSection);
    EXPECT_EQ(tabNames(*restored), (std::vector<std::string>{"Mine", "Other"}));
    auto* first = static_cast<BrowserState*>(restored->getStates().at(0));
    EXPECT_EQ(first->root, CString("root/Songs"));
    const ExpansionState* expansion = first->takeViewState();
    ASSERT_NE(expansion, nullptr);
    EXPECT_EQ(expansion->toText(), "\nLive\n");
}

TEST_F(BrowserStatesFixture, CopiesOfStates) {
    // This state lives on the stack and must not be given to addState, which takes over a
    // reference and would later release it.
    BrowserState state;
    state.name = text("tab");
    state.root = "root/Songs";
    state.focus = "root/Songs/Live";
    state.listView = true;
    state.scrollPosition1 = 40;
    state.setLiveViewState(ExpansionState::fromText("Live\n"));
    BrowserState copy(state);
    EXPECT_EQ(copy.name, text("tab"));
    EXPECT_EQ(copy.root, CString("root/Songs"));
    EXPECT_EQ(copy.focus, CString("root/Songs/Live"));
    EXPECT_TRUE(copy.listView);
    EXPECT_EQ(copy.scrollPosition1, 40);
    ASSERT_NE(copy.takeViewState(), nullptr);
    // The second call still finds the expansion: despite its name, takeViewState leaves it in the
    // state.
    EXPECT_EQ(copy.takeViewState()->paths, (std::vector<std::string>{"Live"}));
}

// The single-bit rows show that a bit turns on its own column and no other, with 0x2 turning on
// none. The last row combines them: 0x80 + 0x10 + 0x8 + 0x4 + 0x2 + 0x1 = 0x9F.
TEST(BrowserOptions, WhatEachBitTurnsOn) {
    struct Case {
        uint32 options;
        bool leavesInTree;     // 0x1: a file can be focused in the tree
        bool rootCommands;     // 0x8: "Up" and "Reset Root" in the menu
        bool tabCommands;      // 0x10: the tab commands in the menu
        bool statesWritten;    // 0x4: "states" and "stateIndex" written
        bool listModeWritten;  // 0x80: "listMode" written, "hasListMode" 1
    } cases[] = {
        {0x2, false, false, false, false, false},  {0x1, true, false, false, false, false},
        {0x4, false, false, false, true, false},   {0x8, false, true, false, false, false},
        {0x10, false, false, true, false, false},  {0x80, false, false, false, false, true},
        {0x9F, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        // A failure names its row by the option value, printed in decimal, so 0x9F appears as 159.
        SCOPED_TRACE(c.options);
        auto browser = adopt(new RecordingBrowser("Opts", c.options));
        auto* root = static_cast<FolderNode*>(browser->getRootNode());
        auto* file = new BrowserNode(text("file"));
        root->addChild(file);
        // The return value of setFocusNode is itself the answer: a refused file gives false.
        EXPECT_EQ(browser->setFocusNode(file, true), c.leavesInTree);

        auto menu = adopt(CreateContextMenu(nullptr));
        browser->appendContextMenu(*menu);
        bool hasUp = false;
        bool hasClose = false;
        for (int32 i = 0; i < menu->countItems(); i++) {
            ContextMenuItem item;
            menu->getItem(item, i);
            // One command stands for each group, "Ascend Root" for the root commands and "Close
            // Tab" for the tab commands. The items are matched by command name, not by the title
            // shown in the menu.
            hasUp |= item.name == CString("Ascend Root");
            hasClose |= item.name == CString("Close Tab");
        }
        EXPECT_EQ(hasUp, c.rootCommands);
        EXPECT_EQ(hasClose, c.tabCommands);

        // Without a tab, a record lacking "states" would say nothing about option 0x4.
        browser->addState(new BrowserState);
        auto list = adopt(new Attributes);
        browser->saveStates(*list);
        EXPECT_EQ(list->containsAttribute("states"), c.statesWritten);
        EXPECT_EQ(list->containsAttribute("stateIndex"), c.statesWritten);
        EXPECT_EQ(list->containsAttribute("listMode"), c.listModeWritten);
        Variant value;
        browser->getProperty(value, "hasListMode");
        EXPECT_EQ(value.asInt() != 0, c.listModeWritten);
    }
}

TEST(BrowserLifeCycle, TabsComeFromTheUserSettingsAndGoBack) {
    // The user settings are shared by the whole process, so they are emptied before the test and
    // again at its end, to keep entries from leaking between tests.
    Settings::resetUserSettings();
    Attributes* section = Settings::getUserSettings().getAttributes(text("Browser.Life"));
    ASSERT_NE(section, nullptr);
    {
        // The inner block ends this browser before the next one starts, so the tabs can reach it
        // only through the settings section.
        auto stored = adopt(new RecordingBrowser("Life", Browser::kTreeAndList | Browser::kStoreStates));
        for (const char* name : {"one", "two"}) {
            auto* state = new BrowserState;
            state->name = text(name);
            stored->addState(state);
        }
        stored->saveStates(*section);
    }
    auto browser = adopt(new RecordingBrowser("Life", Browser::kTreeAndList | Browser::kStoreStates));
    // Nothing calls loadStates here: initialize finds the section by the browser's name and
    // restores the tabs from it.
    ASSERT_EQ(browser->initialize(nullptr), kResultOk);
    EXPECT_TRUE(browser->isRestored());
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"one", "two"}));
    // The first tab is current after the restore, so "one" is the name that changes.
    browser->setCurrentStateName(text("renamed"));
    // terminate writes the tabs back without a call to saveStates, and the new name then shows up
    // in the next browser.
    ASSERT_EQ(browser->terminate(), kResultOk);

    auto again = adopt(new RecordingBrowser("Life", Browser::kTreeAndList | Browser::kStoreStates));
    again->loadStates(*Settings::getUserSettings().getAttributes(text("Browser.Life")));
    EXPECT_EQ(tabNames(*again), (std::vector<std::string>{"renamed", "two"}));
    browser.reset();  // the settings keep the saver, which does nothing any more
    // The browser is released before the settings are emptied, so the saver they still hold has to
    // cope with its browser being gone.
    Settings::resetUserSettings();
}
