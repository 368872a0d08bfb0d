// The per-user presentation of plug-in classes on a temporary settings folder: default sort paths,
// folder operations over the classes of a category, the file across a restart, an unreadable file
// kept beside, and the manager flag read from another thread while entries are made.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/presets/pluginfo/pluginpresentation.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Checks what a PluginPresentation answers, signals and writes to its settings file, while a small
// in-memory catalogue supplies the classes. The fixture makes a temporary folder, points
// TESSALY_APPS_DIR at it and sets the catalogue before a test body makes its first presentation,
// so both are ready by then. Tests name a class by a small number, which is the key in the
// catalogue's map and also becomes part of the UID: 1 gives a UID that begins with 10000001. Where
// the file matters, one presentation goes out of scope first and a second one then reads what was
// written.
UID classNumber(uint32 n) {
    return UID(0x10000000u + n, 0x2000, 0x3000, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0);
}

// Three classes of the category "Instrument".
struct PresentationCatalog {
    // Keyed by the small number and read anew at each callback, so a class added later in a test
    // is found at once; the map's order makes listed ids come in number order.
    std::map<uint32, PlugInClassInfo> classes;

    PresentationCatalog() {
        add(1, "Analog One", "Synth/Analog", "");
        add(2, "Pad Maker", "Synth", "Synth/Pads");
        add(3, "Piano", "Synth", "Keys/Electric");
        PlugInClassCatalog catalog;
        // Both callbacks keep the address of this object, not a copy of the map. The object must
        // therefore stay where it is and must outlive its registration.
        catalog.findClass = [this](PlugInClassInfo& out, const UID& cid) {
            for (const auto& [n, info] : classes)
                if (info.classID == cid) {
                    out = info;
                    return true;
                }
            return false;
        };
        catalog.listClasses = [this](const String& category) {
            std::vector<UID> ids;
            for (const auto& [n, info] : classes)
                if (info.category.isIdentical(category))
                    ids.push_back(info.classID);
            return ids;
        };
        PlugInClassCatalog::set(std::move(catalog));
    }
    // Sets an empty catalogue before the map dies; the callbacks would otherwise point at freed
    // memory when the next test asks for a class.
    ~PresentationCatalog() { PlugInClassCatalog::set({}); }
    PresentationCatalog(const PresentationCatalog&) = delete;
    PresentationCatalog& operator=(const PresentationCatalog&) = delete;

    void add(uint32 n, const char* name, const char* subCategory, const char* folder) {
        PlugInClassInfo info;
        info.classID = classNumber(n);
        info.name = text(name);
        info.category = text("Instrument");
        info.subCategory = text(subCategory);
        info.folder = text(folder);
        classes[n] = info;
    }
};

class PresentationSignals : public Object {
public:
    void notify(ISubject*, const IMessage& message) override {
        std::string line = message.getID().text();
        if (message.getArgCount() > 0 && message.getArg(0).isString())
            line += "(" + toUTF8(message.getArg(0).asString()) + ")";
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A missing file reads as an empty text, so a check that something is absent also passes without a
// file.
std::string readWhole(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> asTexts(const std::vector<String>& paths) {
    std::vector<std::string> texts;
    for (const String& path : paths)
        texts.push_back(toUTF8(path));
    return texts;
}

class PluginPresentationTest : public ::testing::Test {
protected:
    // Declared before the variable that takes its path. Destruction runs backwards: the catalogue
    // is cleared, then the variable object goes, then the folder.
    TemporaryFolder folder{"plugin-presentation"};
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path};
    PresentationCatalog catalog;

    std::string file() const { return folder.path + "/PluginPresentation.settings"; }
    std::string sortPath(PluginPresentation& presentation, uint32 n) {
        String path;
        presentation.getSortPath(path, classNumber(n));
        return toUTF8(path);
    }
};

TEST_F(PluginPresentationTest, DefaultSortPathsFollowTheSubCategoryAndTheFolderAttribute) {
    struct Case {
        uint32 n;
        const char* expected;
    };
    // Class 1 has no folder, so "Synth/Analog" loses its first part and gives "Analog". Class 2
    // has the folder "Synth/Pads", which begins with its sub-category "Synth" and gives "Pads".
    // Class 3's "Keys/Electric" does not begin with "Synth" and stays whole. Class 99 is unknown
    // and gives nothing.
    const Case cases[] = {{1, "Analog"}, {2, "Pads"}, {3, "Keys/Electric"}, {99, ""}};
    auto presentation = adopt(new PluginPresentation);
    for (const Case& c : cases)
        EXPECT_EQ(sortPath(*presentation, c.n), c.expected) << c.n;
    // Added after the presentation was made, yet found, since the callbacks look into the live
    // map. "Synth" alone has no second part, so nothing is left for the path.
    catalog.add(4, "Plain", "Synth", "");
    EXPECT_EQ(sortPath(*presentation, 4), "");

    // Reading made no entry: nothing of the class goes into the file.
    presentation->save();
    EXPECT_EQ(readWhole(file()).find("10000001"), std::string::npos);
    // Proves that save wrote a file at all; without this line the check above would pass on a
    // missing one.
    EXPECT_NE(readWhole(file()).find("version=\"1\""), std::string::npos);

    presentation->setSortPath(classNumber(1), text("/a//b"));
    EXPECT_EQ(sortPath(*presentation, 1), "a/b");
}

TEST_F(PluginPresentationTest, FavouritesAndFlagsKeepTheirEntry) {
    auto presentation = adopt(new PluginPresentation);
    const UID cid = classNumber(1);
    presentation->setUserFlag(cid, true);
    presentation->setFavorite(cid, true, text("Best/Ever"));
    EXPECT_TRUE(presentation->isFavorite(cid));
    String path;
    presentation->getFavoritePath(path, cid);
    EXPECT_EQ(toUTF8(path), "Best/Ever");

    presentation->setFavorite(cid, false, text("ignored"));
    EXPECT_FALSE(presentation->isFavorite(cid));
    // The string still holds "Best/Ever" from the call above, so the empty result shows that the
    // path is cleared and not just left unset.
    presentation->getFavoritePath(path, cid);
    EXPECT_EQ(toUTF8(path), "");
    EXPECT_TRUE(presentation->hasUserFlag(cid));

    EXPECT_FALSE(presentation->hasManagerFlag(cid));
    presentation->setManagerFlag(cid, true);
    EXPECT_TRUE(presentation->hasManagerFlag(cid));
    EXPECT_FALSE(presentation->hasManagerFlag(classNumber(2)));

    presentation->setAttribute(cid, "zoom", Variant(int32(3)));
    Variant value;
    EXPECT_TRUE(presentation->getAttribute(value, cid, "zoom"));
    EXPECT_EQ(value.asInt(), 3);
    presentation->removeAttribute(cid, "zoom");
    EXPECT_FALSE(presentation->getAttribute(value, cid, "zoom"));
}

TEST_F(PluginPresentationTest, FolderOperationsCarryTheClassesAlong) {
    auto presentation = adopt(new PluginPresentation);
    const String instrument = text("Instrument");
    presentation->setSortPath(classNumber(1), text("a"));
    presentation->setSortPath(classNumber(2), text("a/b"));
    presentation->addSortFolder(instrument, text("a"));
    presentation->addSortFolder(instrument, text("a/b"));
    presentation->addSortFolder(instrument, text("a"));
    EXPECT_EQ(asTexts(presentation->getSortFolders(instrument)), (std::vector<std::string>{"a", "a/b"}));

    // Takes "a/b" along with "a". Both classes get an empty path and do not fall back to their
    // defaults "Analog" and "Pads": an emptied path is a setting of its own.
    presentation->removeSortFolder(instrument, text("a"));
    EXPECT_EQ(sortPath(*presentation, 1), "");
    EXPECT_EQ(sortPath(*presentation, 2), "");
    EXPECT_TRUE(presentation->getSortFolders(instrument).empty());

    presentation->setSortPath(classNumber(1), text("Synths/Old"));
    presentation->setSortPath(classNumber(2), text("Synths/Old/Deep"));
    presentation->addSortFolder(instrument, text("Synths/Old"));
    // The new name replaces the last part alone: the parent "Synths" stays, and "Synths/Old/Deep"
    // becomes "Synths/New/Deep".
    presentation->renameSortFolder(instrument, text("Synths/Old"), text("New"));
    EXPECT_EQ(sortPath(*presentation, 1), "Synths/New");
    EXPECT_EQ(sortPath(*presentation, 2), "Synths/New/Deep");
    EXPECT_EQ(asTexts(presentation->getSortFolders(instrument)), (std::vector<std::string>{"Synths/New"}));

    // A folder without a parent, and one never added to the folder list: the class moves all the
    // same.
    presentation->setSortPath(classNumber(1), text("Old"));
    presentation->renameSortFolder(instrument, text("Old"), text("New"));
    EXPECT_EQ(sortPath(*presentation, 1), "New");

    // A folder that only a class's default sort path names.
    EXPECT_TRUE(presentation->hasSortFolder(instrument, text("Keys/Electric")));
    EXPECT_FALSE(presentation->hasSortFolder(instrument, text("Keys")));

    // Favourites moved stay favourites.
    presentation->setFavorite(classNumber(3), true, text("Fav/One"));
    // The target is normalised to "Top/Fav" and the rest of the old path, "One", is put behind it.
    // No favourite folder was added, so the class entry alone carries the move.
    presentation->moveFavoriteFolder(instrument, text("Fav"), text("/Top//Fav"));
    String path;
    presentation->getFavoritePath(path, classNumber(3));
    EXPECT_EQ(toUTF8(path), "Top/Fav/One");
    EXPECT_TRUE(presentation->isFavorite(classNumber(3)));
}

TEST_F(PluginPresentationTest, SetUsedStampsTheTimeAndSignalsTheCategory) {
    auto log = adopt(new PresentationSignals);
    SignalSink sink("Quorix.PlugIns", log->asObserver());
    sink.enable(true);
    auto presentation = adopt(new PluginPresentation);
    EXPECT_EQ(presentation->getLastUsage(classNumber(1)), 0);
    presentation->setUsed(classNumber(1));
    EXPECT_GT(presentation->getLastUsage(classNumber(1)), 0);
    presentation->setUsed(classNumber(99));  // unknown: no signal
    EXPECT_GT(presentation->getLastUsage(classNumber(99)), 0);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"PluginPresentationChanged(Instrument)"}));
}

TEST_F(PluginPresentationTest, TheSettingsComeBackAfterARestart) {
    const String instrument = text("Instrument");
    {
        auto presentation = adopt(new PluginPresentation);
        presentation->setSortPath(classNumber(1), text("Mine"));
        presentation->setFavorite(classNumber(2), true, text("Fav"));
        presentation->setManagerFlag(classNumber(3), true);
        presentation->setAttribute(classNumber(3), "colour", Variant(text("red")));
        presentation->addSortFolder(instrument, text("Mine"));
        presentation->addFavoriteFolder(instrument, text("Fav"));
    }  // saved as it goes
    auto presentation = adopt(new PluginPresentation);
    EXPECT_TRUE(presentation->wasLoaded());
    EXPECT_EQ(sortPath(*presentation, 1), "Mine");
    EXPECT_TRUE(presentation->isFavorite(classNumber(2)));
    EXPECT_TRUE(presentation->hasManagerFlag(classNumber(3)));
    Variant colour;
    EXPECT_TRUE(presentation->getAttribute(colour, classNumber(3), "colour"));
    EXPECT_EQ(toUTF8(colour.asString()), "red");
    EXPECT_EQ(asTexts(presentation->getSortFolders(instrument)), (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(asTexts(presentation->getFavoriteFolders(instrument)), (std::vector<std::string>{"Fav"}));

    presentation->reset();
    EXPECT_FALSE(presentation->hasManagerFlag(classNumber(3)));
    // Nothing is saved between the two calls. The flag comes back, so reset empties the memory and
    // leaves the file as it was.
    presentation->reload();
    EXPECT_TRUE(presentation->hasManagerFlag(classNumber(3)));
}

TEST_F(PluginPresentationTest, AnUnchangedPresentationWritesNoFile) {
    {
        auto presentation = adopt(new PluginPresentation);
        String path;
        presentation->getSortPath(path, classNumber(1));
        EXPECT_FALSE(presentation->isFavorite(classNumber(1)));
    }
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// A file that cannot be read was overwritten with an empty presentation at the next save.
TEST_F(PluginPresentationTest, AnUnreadableFileIsKeptBesideAndNotOverwrittenWithNothing) {
    const std::string broken = "<Settings name=\"PluginPresentation\"><Section path=\"plugins\"><broken";
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the presentation opens the file.
    std::ofstream(file()) << broken;
    {
        auto presentation = adopt(new PluginPresentation);
        EXPECT_FALSE(presentation->wasLoaded());
        presentation->setSortPath(classNumber(1), text("After"));
    }
    EXPECT_EQ(readWhole(file() + ".bak"), broken);
    auto presentation = adopt(new PluginPresentation);
    EXPECT_TRUE(presentation->wasLoaded());
    EXPECT_EQ(sortPath(*presentation, 1), "After");
}

TEST_F(PluginPresentationTest, TheManagerFlagIsReadSafelyFromAnotherThread) {
    auto presentation = adopt(new PluginPresentation);
    // Set before the reader starts, so true is the one right answer through the whole loop.
    presentation->setManagerFlag(classNumber(1), true);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load())
            if (!presentation->hasManagerFlag(classNumber(1)))
                ++wrong;
    });
    // Makes 3000 entries for other classes, half of them with the flag. None touches class 1, so a
    // false read by the thread means that a lookup met the entries in mid-change.
    for (uint32 n = 100; n < 3100; ++n)
        presentation->setManagerFlag(classNumber(n), (n & 1) != 0);
    // Must come before join, which would otherwise wait for a loop that never ends.
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
