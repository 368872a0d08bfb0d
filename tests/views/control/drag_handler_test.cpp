// Drag handlers: the chained child and its moved positions, help shown once, the sprite's
// offsets by input kind and its life, the null handler's refusal, collecting items (also the
// files of a folder in tests/data/drag), clones and the class records.
#include "tessaly/views/control/draghandler.h"

#include "drag_test_support.h"
#include "native_url.h"

#include "quorix/object/classregistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace Quorix;

namespace Tessaly {
namespace {

String dragText(const char* text) {
    return String::fromASCII(text);
}

// The temporary converted string dies with this statement, so the characters are handed back in a
// std::string of their own.
std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// Records the events it receives (with their positions), gives help when it has a title and
// accepts the elements that accept says yes to; finishItems adds a sprite line per item.
class RecordingHandler : public DragHandler {
public:
    // The view is optional because a handler without one still collects and forwards; it just gets
    // no sprite.
    explicit RecordingHandler(IView* view = nullptr) : DragHandler(view) {}

    // An entry reads like "enter 15,15", while afterDrop has no event and is noted without a
    // position.
    std::vector<std::string> events;
    // Null means that getHelp answers false, so a handler gives no help until a case sets a title.
    const char* helpTitle = nullptr;
    // Takes everything by default; a case that filters must set this before it starts collecting.
    std::function<bool(IUnknown*)> accept = [](IUnknown*) { return true; };
    // Borrowed pointers, compared by identity and never followed, so no reference is held.
    std::vector<IUnknown*> contexts;  // as prepareItem saw them

    bool getHelp(IHelpInfoBuilder& info) override {
        if (!helpTitle)
            return false;
        info.setTitle(dragText(helpTitle));
        return true;
    }
    // The context is noted before accept is asked, so a refused element leaves an entry too. A
    // null result keeps the element out of the items.
    AutoPtr<IUnknown> prepareItem(IUnknown* element, IUnknown* context) override {
        contexts.push_back(context);
        return accept(element) ? DragHandler::prepareItem(element, context) : nullptr;
    }
    // Writes one "item" line for each collected item, all with order 0, so a drawn sprite shows
    // how many items there were. The walk relies on the items having been collected already.
    void finishItems() override {
        for (auto* node = items->getList().getHead(); node; node = node->next)
            spriteBuilder.addText(dragText("item"), 0);
    }

    // record returns true, so the && merely puts the note before the base call and the base's
    // answer is what comes back. The same holds for the three methods below.
    bool dragEnter(DragEvent& event) override { return record("enter", event) && DragHandler::dragEnter(event); }
    bool dragOver(DragEvent& event) override { return record("over", event) && DragHandler::dragOver(event); }
    bool dragLeave(DragEvent& event) override { return record("leave", event) && DragHandler::dragLeave(event); }
    bool drop(DragEvent& event) override { return record("drop", event) && DragHandler::drop(event); }
    bool afterDrop() override {
        events.push_back("afterDrop");
        return DragHandler::afterDrop();
    }

private:
    // Notes the position as it is when the event arrives, which for a chained child is the one its
    // parent has already moved.
    bool record(const char* kind, const DragEvent& event) {
        events.push_back(std::string(kind) + " " + std::to_string(event.where.x) + "," +
                         std::to_string(event.where.y));
        return true;
    }
};

// Builds a source list as a drag would carry it, in the order of the paths. The local reference to
// a url ends with its turn of the loop, so the entry has to live on through the list's own
// reference.
AutoPtr<UnknownList> urlList(std::initializer_list<const char*> paths) {
    auto list = adopt(new UnknownList);
    for (const char* path : paths) {
        auto url = adopt(new Url(dragText(path)));
        list->add(url->asUnknown(), true);
    }
    return list;
}

// Gives the items in list order as borrowed pointers, good for as long as the handler, or someone
// else, holds the items. The cast relies on getItems handing out an UnknownList.
std::vector<IUnknown*> itemsOf(DragHandler& handler) {
    std::vector<IUnknown*> result;
    for (auto* node = static_cast<UnknownList&>(handler.getItems()).getList().getHead(); node; node = node->next)
        result.push_back(node->item.get());
    return result;
}

// Help mode and the help shown are process-wide: every case starts and ends without them.
class DragHandlerTest : public ::testing::Test {
protected:
    DragHandlerTest() { GetHelpInfoViewer()->reset(); }
    ~DragHandlerTest() override { GetHelpInfoViewer()->reset(); }

    // Asks for the help on show and gives "(none)" when there is none, so that hidden help cannot
    // be mistaken for help with an empty title.
    std::string lastHelpTitle() {
        IHelpInfo* info = GetHelpInfoViewer()->getLastHelpInfo();
        if (!info)
            return "(none)";
        String title;
        info->getTitle(title);
        return utf8(title);
    }

    // Counting this view's children tells whether a sprite is on the tree, since the cases add no
    // child of their own.
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 300, 300)));
};

TEST_F(DragHandlerTest, TheChildGetsEveryEventAtTheMovedPosition) {
    // A drag over a view ends in a leave or in a drop, so the whole sequence runs once with each
    // ending.
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left" : "dropped");
        auto parent = adopt(new RecordingHandler);
        auto child = adopt(new RecordingHandler);
        parent->setChild(child.get());
        // Added to the position on its way to the child: 10,20 becomes 15,15, then 11,21 becomes
        // 16,16 and 12,22 becomes 17,17.
        parent->childOffset = {5, -5};
        DragEvent enter(DragEvent::kDragEnter, {10, 20});
        DragEvent over(DragEvent::kDragOver, {11, 21});
        DragEvent last(leave ? DragEvent::kDragLeave : DragEvent::kDrop, {12, 22});
        EXPECT_TRUE(parent->dragEnter(enter));
        EXPECT_TRUE(parent->dragOver(over));
        EXPECT_TRUE(leave ? parent->dragLeave(last) : parent->drop(last));
        // The child must hear this after a leave as well as after a drop, as the expected list
        // shows.
        EXPECT_TRUE(parent->afterDrop());
        const std::string end = leave ? "leave 17,17" : "drop 17,17";
        EXPECT_EQ(child->events, (std::vector<std::string>{"enter 15,15", "over 16,16", end, "afterDrop"}));
        // The parent's own event keeps its position.
        EXPECT_EQ(over.where, Point(11, 21));
    }
}

TEST_F(DragHandlerTest, HelpModeShowsTheOutermostHelpOnceAndLeavingHidesIt) {
    IHelpInfoViewer* viewer = GetHelpInfoViewer();
    auto parent = adopt(new RecordingHandler);
    auto child = adopt(new RecordingHandler);
    auto grandchild = adopt(new RecordingHandler);
    parent->helpTitle = "outer";
    child->helpTitle = "inner";
    grandchild->helpTitle = "innermost";
    parent->setChild(child.get());
    // Three levels, so that holding back the inner help has to reach further than the direct
    // child.
    child->setChild(grandchild.get());

    DragEvent event(DragEvent::kDragEnter, {1, 1});
    parent->dragEnter(event);  // help mode off
    EXPECT_EQ(viewer->countShown(), 0);

    viewer->setHelpModeActive(true);
    parent->dragEnter(event);
    // The enter event runs through all three handlers and all three have a title, yet one help is
    // shown, that of the handler entered first.
    EXPECT_EQ(viewer->countShown(), 1);
    EXPECT_EQ(lastHelpTitle(), "outer");

    parent->dragLeave(event);
    EXPECT_EQ(lastHelpTitle(), "(none)");

    // The flag is back: a handler entered on its own shows its help.
    const int32 shown = viewer->countShown();
    // The grandchild still hangs below the child, so the count again goes up by one and not by
    // two.
    child->dragEnter(event);
    EXPECT_EQ(viewer->countShown(), shown + 1);
    EXPECT_EQ(lastHelpTitle(), "inner");
    // A drop hides the help just as a leave does.
    child->drop(event);
    EXPECT_EQ(lastHelpTitle(), "(none)");
}

// One kind of input with the left top corner expected for the sprite after entering at 10,20 and
// after moving to 30,40.
struct OffsetCase {
    const char* name;
    int32 inputKind;  // -1: no session
    Point enteredAt;
    Point overAt;
};

TEST_F(DragHandlerTest, TheSpriteFollowsBelowThePointerOrAboveTheFinger) {
    // With a mouse or without a session the sprite sits 30 below the pointer: y 20 gives 50 and 40
    // gives 70. With touch it sits 60 above, where the finger does not cover it: 20 gives -40 and
    // 40 gives -20.
    const OffsetCase cases[] = {
        {"no session", -1, {10, 50}, {30, 70}},
        {"mouse", IDragSession::kMouseInput, {10, 50}, {30, 70}},
        {"touch", IDragSession::kTouchInput, {10, -40}, {30, -20}},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = adopt(new RecordingHandler(root.get()));
        // The temporary list is released when this statement ends; the items and the sprite must
        // not depend on it afterwards.
        ASSERT_TRUE(handler->beginDrag(urlList({"file:///a"}).get(), nullptr));
        ASSERT_TRUE(handler->hasSprite());
        EXPECT_EQ(handler->spriteOffset, DragHandler::kSpriteOffset);
        ISprite* sprite = handler->getSprite();
        // Beginning the drag makes the sprite but does not show it; that waits for the enter
        // event, which brings the first position.
        EXPECT_FALSE(sprite->isVisible());

        auto session = adopt(new DragTest::Session(c.inputKind));
        // The event carries a plain IUnknown. Going through IDragSession picks that interface's
        // base, and null stands for a drag without a session.
        IUnknown* carried = c.inputKind < 0 ? nullptr : static_cast<IDragSession*>(session.get());
        DragEvent enter(DragEvent::kDragEnter, {10, 20}, carried);
        handler->dragEnter(enter);
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_EQ(sprite->getSize().getLeftTop(), c.enteredAt);
        DragEvent over(DragEvent::kDragOver, {30, 40}, carried);
        handler->dragOver(over);
        EXPECT_EQ(sprite->getSize().getLeftTop(), c.overAt);

        // Leaving only hides the sprite; the handler's end takes it off the tree.
        handler->dragLeave(over);
        EXPECT_FALSE(sprite->isVisible());
        EXPECT_TRUE(handler->hasSprite());
        // A move after the leave must find the hidden sprite still in place: it stays the root's
        // one child until the handler goes.
        handler->dragOver(over);
        EXPECT_EQ(root->countChildren(), 1);
        // Releases the handler and with it the sprite, so the borrowed sprite pointer is not to be
        // used from here on.
        handler = nullptr;
        EXPECT_EQ(root->countChildren(), 0);
    }
}

TEST_F(DragHandlerTest, TheSpriteShowsTheItemLinesOverTheView) {
    auto handler = adopt(new RecordingHandler(root.get()));
    ASSERT_TRUE(handler->beginDrag(urlList({"file:///a", "file:///b"}).get(), nullptr));
    DragEvent enter(DragEvent::kDragEnter, {10, 20});
    handler->dragEnter(enter);
    EXPECT_EQ(handler->getSpriteBuilder().getDrawable(), nullptr);  // the sprite has it
    auto port = adopt(CreateRecordingPort(1));
    // Entering at 10,20 puts the sprite at 10,50. A line 'item' measures 28 by 14, so with a
    // margin of 3 and a spacing of 2 the width is 3+28+3 = 34 and the height 3+14+2+14+3 = 36.
    root->redraw(*port);
    EXPECT_EQ(DragTest::drawingCalls(*port),
              (std::vector<std::string>{"@10,50 fill 0,0,34,36 #FFFFFFFF",
                                        "@10,50 text 3,3,31,17 'item' bold 12 #FF000000 a1",
                                        "@10,50 text 3,19,31,33 'item' bold 12 #FF000000 a1"}));
}

TEST_F(DragHandlerTest, TheNullHandlerRefusesOnEnterAndEveryMove) {
    auto handler = adopt(new NullDragHandler(root.get()));
    // Present to show what the null handler passes on: of the whole sequence below, the child
    // hears afterDrop alone.
    auto child = adopt(new RecordingHandler);
    handler->setChild(child.get());
    auto session = adopt(new DragTest::Session);
    DragEvent event(DragEvent::kDragEnter, {3, 4}, static_cast<IDragSession*>(session.get()));
    // A value set beforehand, so that finding kDropNone afterwards proves the handler wrote it. It
    // is set again before each move, because a refusal on enter must not be enough.
    session->result = 7;
    EXPECT_TRUE(handler->dragEnter(event));
    EXPECT_EQ(session->result, IDragSession::kDropNone);
    for (int32 move = 0; move < 3; move++) {
        session->result = 7;
        EXPECT_TRUE(handler->dragOver(event));
        EXPECT_EQ(session->result, IDragSession::kDropNone);
    }
    // The null handler answers true although it refuses: the event counts as handled, and the
    // refusal travels in the session's result.
    EXPECT_TRUE(handler->dragLeave(event));
    EXPECT_TRUE(handler->drop(event));
    EXPECT_TRUE(handler->isNullHandler());
    EXPECT_TRUE(handler->wantsAutoScroll());
    EXPECT_TRUE(handler->afterDrop());
    EXPECT_EQ(child->events, std::vector<std::string>{"afterDrop"});
    DragEvent without(DragEvent::kDragOver, {3, 4});
    EXPECT_TRUE(handler->dragOver(without));  // no session: nothing to tell
}

// One setup for beginDrag. Its answer and the making of a sprite are expected separately, because
// a drag can have items and still no sprite.
struct BeginCase {
    const char* name;
    bool accept;
    bool withView;
    int32 suspended;
    bool answer;
    bool sprite;
};

TEST_F(DragHandlerTest, BeginDragCollectsWhatPrepareItemAcceptsAndMakesTheSprite) {
    const BeginCase cases[] = {
        {"every element accepted", true, true, 0, true, true},
        {"every element refused", false, true, 0, false, false},
        {"no view", true, false, 0, true, false},
        {"sprite suspended", true, true, 1, true, false},
    };
    // Travels inside the session; beginDrag has to take it out there and hand it to prepareItem.
    auto context = adopt(new Url(dragText("file:///context")));
    for (const BeginCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = adopt(new RecordingHandler(c.withView ? root.get() : nullptr));
        handler->accept = [&c](IUnknown*) { return c.accept; };
        handler->getSpriteBuilder().suspended = c.suspended;
        // Moved off the default first, to show that beginDrag puts it back, even when it answers
        // false.
        handler->spriteOffset = {1, 1};
        auto source = urlList({"file:///a", "file:///b", "file:///c"});
        auto session = adopt(new DragTest::Session(IDragSession::kMouseInput, context->asUnknown()));
        EXPECT_EQ(handler->beginDrag(source.get(), session.get()), c.answer);
        EXPECT_EQ(handler->hasSprite(), c.sprite);
        EXPECT_EQ(handler->spriteOffset, DragHandler::kSpriteOffset);
        // Three entries for three elements also in the refused case, since prepareItem is asked
        // about each element before anything is left out.
        EXPECT_EQ(handler->contexts, std::vector<IUnknown*>(3, context->asUnknown()));
        // The very objects of the source are expected, in the source's order and not as copies.
        std::vector<IUnknown*> expected;
        if (c.accept)
            for (auto* node = source->getList().getHead(); node; node = node->next)
                expected.push_back(node->item.get());
        EXPECT_EQ(itemsOf(*handler), expected);
    }
}

TEST_F(DragHandlerTest, BeginDragWithoutSourceOrSessionCollectsNothing) {
    auto handler = adopt(new RecordingHandler(root.get()));
    // A null source is answered with false, and the list of items stays there and empty.
    EXPECT_FALSE(handler->beginDrag(nullptr, nullptr));
    EXPECT_FALSE(handler->hasSprite());
    EXPECT_TRUE(handler->getItems().isEmpty());
}

TEST_F(DragHandlerTest, ASecondBeginDragReplacesTheSprite) {
    auto handler = adopt(new RecordingHandler(root.get()));
    ASSERT_TRUE(handler->beginDrag(urlList({"file:///a"}).get(), nullptr));
    DragEvent enter(DragEvent::kDragEnter, {10, 20});
    // Shows the first sprite, so that it is in use when the second drag begins.
    handler->dragEnter(enter);
    // Held here, so that the new sprite cannot take the first one's freed place.
    AutoPtr<ISprite> first = share(handler->getSprite());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(handler->beginDrag(urlList({"file:///b"}).get(), nullptr));
    EXPECT_NE(handler->getSprite(), first.get());
    // The reference in first keeps the old sprite alive, so it left the tree by being closed and
    // not by being destroyed. The new one has not been shown yet.
    EXPECT_EQ(root->countChildren(), 0);  // the first one went off the tree
}

//------------------------------------------------------------------------------------------
// The files of a folder
//------------------------------------------------------------------------------------------

const std::filesystem::path kDragFolder = std::filesystem::path(TESSALY_DATA_DIR) / "drag";

// A filter for the entries of the folder and the file names that should come through it.
struct FolderCase {
    const char* name;
    std::function<bool(IUnknown*)> accept;
    std::vector<std::string> names;  // accepted, sorted; empty: answer false
};

// Sorted, so that the comparison does not hang on the order in which the folder is listed. An item
// that is no file becomes a marker, which no expected name matches.
std::vector<std::string> collectedNames(DragHandler& handler) {
    std::vector<std::string> names;
    for (IUnknown* item : itemsOf(handler)) {
        auto url = queryBorrowed<IUrl>(item);
        if (!url || url->getType() != IUrl::kFile) {
            names.push_back("(not a file)");
            continue;
        }
        String name;
        url->getName(name, true);
        names.push_back(utf8(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// For elements known to be locations: the query's result is used without a check for null.
std::string fileName(IUnknown* element) {
    String name;
    queryBorrowed<IUrl>(element)->getName(name, true);
    return utf8(name);
}

TEST_F(DragHandlerTest, AFolderGivesItsFilesUpToTwentyAccepted) {
    // Stops early and names the path when the test data is missing. The subfolder matters because
    // it is an entry that must not end up among the files.
    ASSERT_TRUE(std::filesystem::is_directory(kDragFolder / "sub")) << kDragFolder;
    ASSERT_TRUE(std::filesystem::is_regular_file(kDragFolder / "file30.txt")) << kDragFolder;
    const FolderCase cases[] = {
        {"every file accepted", [](IUnknown*) { return true; }, {}},
        {"only the sevens: every entry looked at",
         [](IUnknown* e) { return fileName(e).find('7') != std::string::npos; },
         {"file07.txt", "file17.txt", "file27.txt"}},
        {"every file refused", [](IUnknown*) { return false; }, {}},
    };
    Url folder = Quorix::Test::nativeUrl(kDragFolder, IUrl::kFolder);
    auto context = adopt(new Url(dragText("file:///context")));
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = adopt(new RecordingHandler);
        // The filter for the sevens takes three files, which never fills the limit of twenty, so
        // the listing has to go on until file27.txt has been seen.
        handler->accept = c.accept;
        const bool answer = handler->collectFolderFiles(folder.asUnknown(), context->asUnknown());
        std::vector<std::string> names = collectedNames(*handler);
        // This case is picked by its name, so both strings must stay the same. Which twenty files
        // come first is left open; their number and the pattern of their names are checked,
        // "file07.txt" having 10 characters.
        if (std::string(c.name) == "every file accepted") {
            EXPECT_TRUE(answer);
            ASSERT_EQ(names.size(), size_t(DragHandler::kMaxFolderFiles));
            for (const std::string& name : names)
                EXPECT_TRUE(name.size() == 10 && name.rfind("file", 0) == 0) << name;  // fileNN.txt
        } else {
            EXPECT_EQ(answer, !c.names.empty());
            EXPECT_EQ(names, c.names);
        }
        // Whatever number of entries was looked at, each must have been offered with the context
        // given to collectFolderFiles.
        for (IUnknown* seen : handler->contexts)
            EXPECT_EQ(seen, context->asUnknown());
    }
}

TEST_F(DragHandlerTest, WhatIsNoListableFolderAddsNothing) {
    Url missing = Quorix::Test::nativeUrl(kDragFolder / "missing", IUrl::kFolder);
    Url file = Quorix::Test::nativeUrl(kDragFolder / "file01.txt", IUrl::kFile);
    // An object that is no location at all, unlike the other two, which are locations but no
    // folder that can be listed.
    auto notUrl = adopt(CreateTextModel(dragText("drag")));
    const struct {
        const char* name;
        IUnknown* object;
    } cases[] = {
        {"a folder that is not there", missing.asUnknown()},
        {"a file", file.asUnknown()},
        {"no location", notUrl.get()},
        {"null", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = adopt(new RecordingHandler);
        EXPECT_FALSE(handler->collectFolderFiles(c.object, nullptr));
        EXPECT_TRUE(handler->getItems().isEmpty());
        // Empty contexts mean that prepareItem was not even asked.
        EXPECT_TRUE(handler->contexts.empty());
    }
}

//------------------------------------------------------------------------------------------
// Clones and records
//------------------------------------------------------------------------------------------

TEST_F(DragHandlerTest, AClonesSharesViewChildOffsetsItemsAndBuilderSettingsButNoSprite) {
    for (bool null : {false, true}) {
        SCOPED_TRACE(null ? "null handler" : "handler");
        // The two handlers differ in type, so both sides are turned into the same AutoPtr for the
        // conditional to compile.
        AutoPtr<DragHandler> original = null ? AutoPtr<DragHandler>(adopt(new NullDragHandler(root.get())))
                                             : AutoPtr<DragHandler>(adopt(new RecordingHandler(root.get())));
        auto child = adopt(new RecordingHandler);
        original->setChild(child.get());
        original->childOffset = {4, 5};
        SpriteBuilder& builder = original->getSpriteBuilder();
        builder.addText(dragText("line"), 0);
        // These settings differ from a new builder's, so a clone that merely started from the
        // defaults would fail below.
        builder.font.size = 17;
        builder.textColor.color = Color(0xFF123456u);
        builder.suspended = 2;
        auto source = urlList({"file:///a", "file:///b"});
        original->collectItems(source.get(), nullptr);
        original->spriteOffset = {6, 7};
        const std::vector<IUnknown*> items = itemsOf(*original);

        // The clone comes with a reference for the caller, which adopt takes over.
        auto copy = adopt(static_cast<DragHandler*>(original->clone()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->isNullHandler(), null);
        EXPECT_EQ(copy->getView(), root.get());
        // The same child object, shared and not cloned along.
        EXPECT_EQ(copy->getChild(), static_cast<IDragHandler*>(child.get()));
        EXPECT_EQ(copy->childOffset, Point(4, 5));
        EXPECT_EQ(copy->spriteOffset, Point(6, 7));
        EXPECT_EQ(copy->getSpriteBuilder().font.size, 17.0f);
        EXPECT_EQ(copy->getSpriteBuilder().textColor.color, Color(0xFF123456u));
        EXPECT_EQ(copy->getSpriteBuilder().suspended, 2);
        // The line count is copied although the drawable is not, so here a count of 1 goes with no
        // drawable.
        EXPECT_EQ(copy->getSpriteBuilder().lineCount, 1);
        EXPECT_EQ(copy->getSpriteBuilder().getDrawable(), nullptr);
        EXPECT_FALSE(copy->hasSprite());
        EXPECT_EQ(itemsOf(*copy), items);

        // Its own references: the items outlive the original and its source.
        original = nullptr;
        source = nullptr;
        std::vector<std::string> paths;
        for (IUnknown* item : itemsOf(*copy))
            paths.push_back(utf8(queryBorrowed<IUrl>(item)->getPath()));
        EXPECT_EQ(paths, (std::vector<std::string>{"a", "b"}));
    }
}

// Looks the classes up by key in the registry. The parent is compared by address, so the record
// must point at the very metaClass object of the base class.
TEST(DragHandlerRecords, HandlersAreMadeWithoutAViewAndTheVariantsAreNotMade) {
    const struct {
        const char* key;
        const MetaClass* parent;
        bool made;
    } cases[] = {
        {"DragHandler", &Object::metaClass, true},
        {"NullDragHandler", &DragHandler::metaClass, true},
        {"UserControl::DragHandler", &DragHandler::metaClass, false},
        {"DragHandlerVariant", &DragHandler::metaClass, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        MetaClass* record = ClassRegistry::instance().findClass(c.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getParent(), c.parent);
        EXPECT_EQ(record->isAbstract(), !c.made);
        // The two variants are registered as abstract, so no object is asked of them.
        if (!c.made)
            continue;
        auto made = adopt(record->createObject());
        auto* handler = dynamic_cast<DragHandler*>(made.get());
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->getView(), nullptr);
        // The made object must be reachable through its interface too, not just by a C++ cast.
        EXPECT_TRUE(queryBorrowed<IDragHandler>(made->asUnknown()));
    }
}

}  // namespace
}  // namespace Tessaly
