// Dragging files onto a folder: the sprite lines, the target rule (no folder into itself),
// copy or move within one volume and across /dev/shm, and drops that stay in the target folder
// and never overwrite.
#include "file_tree.h"
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/filedraghandler.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/dragdrop.h"
#include "quorix/gui/helpinfo.h"
#include "quorix/object/objectlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::namesInFolder;
using Quorix::Test::nativeUrl;
using Quorix::Test::readTestFile;
using Quorix::Test::TemporaryFolder;
using Quorix::Test::writeTestFile;
namespace fs = std::filesystem;

namespace {

// The std::string is built while the MutableCString temporary still lives, so callers hold no
// pointer into it.
std::string textOf(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// Plays the collecting half of a drag: one Url object per entry, collectItems, then finishItems.
// The tests ask for sprite lines, targets and drops only after both calls. The paths need not
// exist on disk for this.
AutoPtr<FileDragHandler> draggedOver(const std::vector<Url>& urls) {
    auto handler = adopt(new FileDragHandler);
    auto list = adopt(new UnknownList);
    for (const Url& url : urls)
        list->add(static_cast<IUrl*>(new Url(url)), false);
    handler->collectItems(list.get(), nullptr);
    handler->finishItems();
    return handler;
}

// A progress that shows nothing and never reports a cancel, so a drop that uses it cannot end
// early through isCanceled.
class DropProgress : public Unknown, public IProgressNotify {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String&) override {}
    void updateProgress(const State&) override {}
    bool isCanceled() override { return false; }
};

// Keeps the effect a handler answers for the drag.
class EffectSession : public Unknown, public IDragSession {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IDragSession)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    int32 getInputKind() override { return kMouseInput; }
    int32 getResult() override { return result; }
    void setResult(int32 value) override { result = value; }
    IUnknown* getContext() override { return nullptr; }
    // Stays -1 until a handler calls setResult.
    int32 result = -1;
};

// The help lines as "keys text".
class HelpLines : public Unknown, public IHelpInfoBuilder {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IHelpInfoBuilder)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String&) override {}
    void setText(const String&) override {}
    // The gesture is written in decimal, so 0x20 with the text "Copy" is kept as "32 Copy". The
    // object in the middle is ignored.
    void addLine(int32 gesture, IUnknown*, const String& text) override {
        lines.push_back(std::to_string(gesture) + " " + textOf(text));
    }
    std::vector<std::string> lines;
};

// Each test gets its own tree: src with take.wav and the nested folders kit/sub as things to drag,
// an empty dst as the target, and a separate folder under /dev/shm.
class FileDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path would make root / "src" relative to the working directory, and the tests
        // would write there. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_FALSE(folder.path.empty());
        root = folder.path;
        ASSERT_FALSE(sharedFolder.path.empty());
        shared = sharedFolder.path;
        fs::create_directories(root / "src" / "kit" / "sub");
        fs::create_directories(root / "dst");
        writeTestFile(root / "src" / "take.wav", "new");
        // The alert service is reached through a global function and shared by the tests, so it is
        // reset on both sides of each one; a queued answer must not reach the next test.
        GetAlertService()->reset();
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so pending signals are flushed
        // while both temporary folders are still held.
        GetSignalHandler()->flush();
        GetAlertService()->reset();
    }
    TemporaryFolder folder{"quorix-drag"};
    // The cases across volumes hold only while the first folder lies on another file system than
    // /dev/shm.
    TemporaryFolder sharedFolder{"quorix-drag", "/dev/shm"};  // a second volume
    fs::path root, shared;
};

TEST_F(FileDragTest, ASpriteShowsAHundredLinesThenDots) {
    std::vector<Url> urls;
    for (int i = 0; i < 150; i++)
        urls.push_back(nativeUrl(root / ("take " + std::to_string(i) + ".wav")));
    auto handler = draggedOver(urls);
    const auto& lines = handler->getSpriteLines();
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_TRUE(lines[0].isEmpty());  // the action text goes there
    EXPECT_EQ(textOf(lines[1]), "take 0.wav");
    EXPECT_EQ(textOf(lines[99]), "take 98.wav");
    EXPECT_EQ(textOf(lines[100]), "...");
}

// Refused in turn: the folder itself, a folder inside it, the parent where it already lies, and a
// folder that does not exist.
TEST_F(FileDragTest, AFolderNeverGoesIntoItselfOrItsOwnFolder) {
    auto handler = draggedOver({nativeUrl(root / "src" / "kit", IUrl::kFolder)});
    EXPECT_FALSE(handler->setTargetFolder(nativeUrl(root / "src" / "kit", IUrl::kFolder)));
    EXPECT_FALSE(handler->setTargetFolder(nativeUrl(root / "src" / "kit" / "sub", IUrl::kFolder)));
    EXPECT_FALSE(handler->setTargetFolder(nativeUrl(root / "src", IUrl::kFolder)));
    EXPECT_FALSE(handler->setTargetFolder(nativeUrl(root / "missing", IUrl::kFolder)));
    String text;
    // Four refused targets leave the handler without one, so the effect is none. The same handler
    // still takes a valid folder afterwards.
    EXPECT_EQ(handler->updateEffect(0, text), FileDragHandler::kNone);
    EXPECT_TRUE(handler->setTargetFolder(nativeUrl(root / "dst", IUrl::kFolder)));
    // A location that names no item of its own (".." at the end) is not taken at all.
    auto climbing = draggedOver({nativeUrl(root / "src" / "kit" / "..", IUrl::kFolder)});
    // Only the action line is left, so the item was dropped while collecting. The / of fs::path
    // keeps the ".." as written and does not resolve it.
    EXPECT_EQ(climbing->getSpriteLines().size(), 1u);
}

// Without keys the volume decides: move inside one, copy to another. A modifier turns the default
// around, so 0x20 means copy to dst but move to the folder on the other volume.
TEST_F(FileDragTest, MoveWithinAVolumeCopyAcrossVolumes) {
    struct Case {
        bool otherVolume;
        uint32 keys;
        int32 effect;
        const char* text;
    };
    const Case cases[] = {
        {false, 0, FileDragHandler::kMove, "Move to \"dst\""},
        {false, 0x10, FileDragHandler::kCopy, "Copy to \"dst\""},
        {false, 0x20, FileDragHandler::kCopy, "Copy to \"dst\""},
        {true, 0, FileDragHandler::kCopy, "Copy to \"shared\""},
        {true, 0x20, FileDragHandler::kMove, "Move to \"shared\""},
    };
    // The action text quotes the last folder's name, so the target needs a fixed one to compare
    // with.
    fs::create_directories(shared / "shared");
    for (const Case& c : cases) {
        // A failure shows the keys in decimal, 16 for 0x10 and 32 for 0x20.
        SCOPED_TRACE(c.keys);
        auto handler = draggedOver({nativeUrl(root / "src" / "take.wav")});
        ASSERT_TRUE(handler->setTargetFolder(
            nativeUrl(c.otherVolume ? shared / "shared" : root / "dst", IUrl::kFolder)));
        String text;
        EXPECT_EQ(handler->updateEffect(c.keys, text), c.effect);
        EXPECT_EQ(textOf(text), c.text);
        auto help = handler->getHelpLines();
        ASSERT_EQ(help.size(), 3u);
        // The first help line names the effect without keys, whatever is held now: with 0x10
        // inside one volume the effect is copy, yet this line still says "Move".
        EXPECT_EQ(textOf(help[0].second), c.otherVolume ? "Copy" : "Move");
        EXPECT_EQ(help[1].first, 0x20u);
        HelpLines shown;
        EXPECT_TRUE(handler->getHelp(shown));
        const char* plain = c.otherVolume ? "Copy" : "Move";
        const char* keyed = c.otherVolume ? "Move" : "Copy";
        // The order is part of the check: no key first, then 0x20, then 0x10, and both keys lead
        // to the same opposite effect.
        EXPECT_EQ(shown.lines, (std::vector<std::string>{std::string("0 ") + plain, std::string("32 ") + keyed,
                                                         std::string("16 ") + keyed}));

        // The keys held during the drag decide the effect the drag session is told.
        EffectSession session;
        DragEvent over(DragEvent::kDragOver, Point(), static_cast<IDragSession*>(&session), c.keys);
        EXPECT_TRUE(handler->dragOver(over));
        EXPECT_EQ(session.result, c.effect);
    }
}

TEST_F(FileDragTest, ADropStaysInTheTargetAndNeverOverwrites) {
    // Takes the name that the dragged file would get in dst, which forces the drop to find
    // another.
    writeTestFile(root / "dst" / "take.wav", "old");
    auto handler = draggedOver({nativeUrl(root / "src" / "take.wav")});
    ASSERT_TRUE(handler->setTargetFolder(nativeUrl(root / "dst", IUrl::kFolder)));
    // Queued before runDrop, because a question asked during the drop must find its answer
    // waiting.
    GetAlertService()->queueAnswer(IAlertService::kYes);
    std::vector<Url> created;
    auto progress = adopt(new DropProgress);
    ASSERT_TRUE(handler->runDrop(FileDragHandler::kCopy, created, progress.get()));
    ASSERT_EQ(created.size(), 1u);
    // The list reports the name really written, "take (2).wav", and not the name of the source.
    EXPECT_TRUE(created[0].isEqualUrl(nativeUrl(root / "dst" / "take (2).wav"), false));
    // The whole folder is compared, so a leftover from copying would show up too.
    EXPECT_EQ(namesInFolder(root / "dst"), (std::set<std::string>{"take.wav", "take (2).wav"}));
    EXPECT_EQ(readTestFile(root / "dst" / "take.wav"), "old");
    EXPECT_TRUE(fs::exists(root / "src" / "take.wav"));
    // No target: nothing happens.
    auto nowhere = draggedOver({nativeUrl(root / "src" / "take.wav")});
    // A move is tried here because it would take the source away if it ran; the file still being
    // in src shows that it did not.
    EXPECT_FALSE(nowhere->runDrop(FileDragHandler::kMove, created, progress.get()));
    EXPECT_TRUE(fs::exists(root / "src" / "take.wav"));
}

}  // namespace
