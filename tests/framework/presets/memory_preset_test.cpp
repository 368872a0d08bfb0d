// Memory presets on a temporary settings folder: urls by category, store and restore through the
// target's attributes, look-up by name, and the presets found again after the file was written.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/presets/memorypreset.h"
#include "quorix/presets/presetmetainfo.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// A null category leaves the attribute out altogether, which is how a test reaches the handler's
// "(Unknown Category)" fallback. The title is always set, as it becomes the name of the preset.
Attributes metaOf(const char* category, const char* title) {
    Attributes meta;
    if (category)
        meta.setString(PresetMetaInfo::kClassCategory, text(category));
    meta.setString(PresetMetaInfo::kDocumentTitle, text(title));
    return meta;
}

// GoogleTest builds a new fixture for each test. Handlers are locals of the test bodies, so they
// go, and write their file, while the folder and the variable still exist.
class MemoryPresetTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"memory-preset"};
    // Has to be declared after the folder, whose path it reads on construction. It is then also
    // destroyed first.
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path};
};

// Follows one preset from its write location through creation and look-up to store and restore,
// with a second preset of the same name beside it.
TEST_F(MemoryPresetTest, PresetsLiveInTheirCategoryAndAreFoundByName) {
    auto handler = adopt(new MemoryPresetHandler);
    Url location;
    Attributes none = metaOf(nullptr, "x");
    ASSERT_TRUE(handler->getWriteLocation(location, &none));
    EXPECT_EQ(toUTF8(location.getHostName()), "(Unknown Category)");
    EXPECT_EQ(toUTF8(location.getProtocol()), "preset");

    Attributes first = metaOf("Synth", "Warm");
    // Same category and title as the first on purpose: a duplicate name is accepted and makes a
    // second, separate preset.
    Attributes second = metaOf("Synth", "Warm");
    handler->getWriteLocation(location, &first);
    auto a = AutoPtr<IPreset>::adopt(handler->createPreset(location, &first));
    auto b = AutoPtr<IPreset>::adopt(handler->createPreset(location, &second));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(toUTF8(a->getName()), "Warm");
    // A Url serves as the object whose state is stored, because isEqualUrl() can then compare the
    // state before and after.
    auto source = adopt(new Url(text("file:///state/one")));
    EXPECT_TRUE(a->store(source->asUrl()));
    auto opened = AutoPtr<IPreset>::adopt(handler->openPreset(Url(text("preset"), text("Synth"), text("Warm")), nullptr));
    // Opening returns the very object that was created, not a copy, and of two presets with equal
    // names the first one wins.
    EXPECT_EQ(opened.get(), a.get());
    EXPECT_EQ(handler->openPreset(Url(text("preset"), text("Synth"), text("Cold")), nullptr), nullptr);
    EXPECT_EQ(handler->openPreset(Url(text("preset"), text("Drums"), text("Warm")), nullptr), nullptr);
    // Category and name match here, so the protocol alone makes the look-up fail.
    EXPECT_EQ(handler->openPreset(Url(text("file"), text("Synth"), text("Warm")), nullptr), nullptr);

    // Starts empty, so whatever it equals after restore() can only have come from the preset.
    auto target = adopt(new Url);
    EXPECT_TRUE(a->restore(target->asUrl()));
    EXPECT_TRUE(target->isEqualUrl(*source, true));
    EXPECT_FALSE(b->restore(target->asUrl()));  // nothing stored yet
}

TEST_F(MemoryPresetTest, PresetsWrittenToTheFileAreFoundAgain) {
    {
        auto handler = adopt(new MemoryPresetHandler);
        Attributes meta = metaOf("Synth", "Kept");
        // The url gives the category only, its path being empty. The name comes from the title in
        // the meta information, as the look-up of "Kept" below shows.
        auto preset = AutoPtr<IPreset>::adopt(handler->createPreset(Url(text("preset"), text("Synth"), String()), &meta));
        auto source = adopt(new Url(text("file:///kept/state")));
        ASSERT_TRUE(preset->store(source->asUrl()));
    }  // the handler writes its file when it goes
    // A second handler on the same folder shares no objects with the first, so the preset can only
    // come from the file.
    auto handler = adopt(new MemoryPresetHandler);
    auto preset = AutoPtr<IPreset>::adopt(handler->openPreset(Url(text("preset"), text("Synth"), text("Kept")), nullptr));
    ASSERT_NE(preset, nullptr);
    auto target = adopt(new Url);
    EXPECT_TRUE(preset->restore(target->asUrl()));
    EXPECT_EQ(toUTF8(target->getPath()), "kept/state");
    Url url;
    EXPECT_TRUE(preset->getUrl(url));
    EXPECT_EQ(toUTF8(url.getHostName()), "Synth");
    EXPECT_EQ(toUTF8(url.getPath()), "Kept");
}

TEST_F(MemoryPresetTest, AFileThatDoesNotReadIsKeptBeside) {
    // The stream is a temporary that closes at the end of this statement, so the broken text is
    // complete on disk before the handler is created.
    std::ofstream(folder.path + "/Presets.settings") << "<Settings><broken";
    {
        auto handler = adopt(new MemoryPresetHandler);
        EXPECT_EQ(handler->findCategory(text("Synth"), false), nullptr);
    }
    // Looked at only after the handler has gone, so the copy must also survive what the handler
    // writes at its end.
    std::ifstream kept(folder.path + "/Presets.settings.bak");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<Settings><broken");
}

}  // namespace

namespace {

// The urls the file system lists in a folder.
std::vector<std::string> listed(const Url& folder) {
    // Collects the urls in the order the iterator gives them, which lets the tests check that
    // order. A null iterator leaves the list empty, just like a folder without files.
    std::vector<std::string> urls;
    auto iterator = AutoPtr<IFileIterator>::adopt(GetFileSystem()->newIterator(folder, IFileSystem::kFiles));
    Url url;
    while (iterator && iterator->next(url)) {
        String textForm;
        url.getUrl(textForm, false);
        urls.push_back(toUTF8(textForm));
    }
    return urls;
}

TEST_F(MemoryPresetTest, ListedPresetsOfTheProtocolOpenAndGo) {
    auto handler = adopt(new MemoryPresetHandler);
    // Held until the end of the test, since all the calls below reach the presets through
    // GetFileSystem(). Being declared after the handler, it is released before it.
    AutoPtr<Object> protocol = handler->registerProtocol();
    Attributes warm = metaOf("Synth", "Warm");
    Attributes cold = metaOf("Synth", "Cold");
    Url location;
    handler->getWriteLocation(location, &warm);
    // The returned reference is dropped at once. The preset lives on because the handler keeps it,
    // as the listing below shows.
    AutoPtr<IPreset>::adopt(handler->createPreset(location, &warm));
    AutoPtr<IPreset>::adopt(handler->createPreset(location, &cold));

    const Url synth(text("preset"), text("Synth"), String(), IUrl::kFolder);
    EXPECT_TRUE(GetFileSystem()->fileExists(synth));
    // The order is that of creation, not of the alphabet, and each listed name carries the
    // ".mempreset" ending that the preset's own name lacks.
    EXPECT_EQ(listed(synth), (std::vector<std::string>{"preset://Synth/Warm.mempreset", "preset://Synth/Cold.mempreset"}));
    EXPECT_EQ(listed(Url(text("preset"), text("Drums"), String(), IUrl::kFolder)), std::vector<std::string>{})
        << "a category that does not exist lists nothing";

    // A listed url names its preset for opening and removal.
    const Url listedWarm(text("preset://Synth/Warm.mempreset"));
    // The ending is taken off again for the look-up, so the preset found is called "Warm".
    auto opened = AutoPtr<IPreset>::adopt(handler->openPreset(listedWarm, nullptr));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(toUTF8(opened->getName()), "Warm");
    EXPECT_TRUE(GetFileSystem()->fileExists(listedWarm));
    EXPECT_TRUE(GetFileSystem()->removeFile(listedWarm, 0));
    EXPECT_FALSE(GetFileSystem()->fileExists(listedWarm));
    EXPECT_EQ(listed(synth), std::vector<std::string>{"preset://Synth/Cold.mempreset"});
    // The plain name without the ending works for removal too. The second attempt returns false
    // because the preset is already gone.
    EXPECT_TRUE(GetFileSystem()->removeFile(Url(text("preset"), text("Synth"), text("Cold")), 0));
    EXPECT_FALSE(GetFileSystem()->removeFile(Url(text("preset"), text("Synth"), text("Cold")), 0));
    EXPECT_FALSE(GetFileSystem()->moveFile(Url(text("preset://Synth/X")), listedWarm, 0, nullptr));
}

}  // namespace
