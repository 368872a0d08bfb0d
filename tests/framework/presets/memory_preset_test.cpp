// Memory presets on a temporary settings folder: urls by category, store and restore through the
// target's attributes, look-up by name, and the presets found again after the file was written.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/presets/memorypreset.h"
#include "quorix/presets/presetmetainfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

String m8(const char* utf8) {
    return String::fromUTF8(utf8);
}

std::string u8(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

Attributes metaOf(const char* category, const char* title) {
    Attributes meta;
    if (category)
        meta.setString(PresetMetaInfo::kClassCategory, m8(category));
    meta.setString(PresetMetaInfo::kDocumentTitle, m8(title));
    return meta;
}

class MemoryPresetTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"memory-preset"};
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path};
};

TEST_F(MemoryPresetTest, PresetsLiveInTheirCategoryAndAreFoundByName) {
    auto handler = adopt(new MemoryPresetHandler);
    Url location;
    Attributes none = metaOf(nullptr, "x");
    ASSERT_TRUE(handler->getWriteLocation(location, &none));
    EXPECT_EQ(u8(location.getHostName()), "(Unknown Category)");
    EXPECT_EQ(u8(location.getProtocol()), "preset");

    Attributes first = metaOf("Synth", "Warm");
    Attributes second = metaOf("Synth", "Warm");
    handler->getWriteLocation(location, &first);
    auto a = AutoPtr<IPreset>::adopt(handler->createPreset(location, &first));
    auto b = AutoPtr<IPreset>::adopt(handler->createPreset(location, &second));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(u8(a->getName()), "Warm");
    auto source = adopt(new Url(m8("file:///state/one")));
    EXPECT_TRUE(a->store(source->asUrl()));
    auto opened = AutoPtr<IPreset>::adopt(handler->openPreset(Url(m8("preset"), m8("Synth"), m8("Warm")), nullptr));
    EXPECT_EQ(opened.get(), a.get());
    EXPECT_EQ(handler->openPreset(Url(m8("preset"), m8("Synth"), m8("Cold")), nullptr), nullptr);
    EXPECT_EQ(handler->openPreset(Url(m8("preset"), m8("Drums"), m8("Warm")), nullptr), nullptr);
    EXPECT_EQ(handler->openPreset(Url(m8("file"), m8("Synth"), m8("Warm")), nullptr), nullptr);

    auto target = adopt(new Url);
    EXPECT_TRUE(a->restore(target->asUrl()));
    EXPECT_TRUE(target->isEqualUrl(*source, true));
    EXPECT_FALSE(b->restore(target->asUrl()));  // nothing stored yet
}

TEST_F(MemoryPresetTest, PresetsWrittenToTheFileAreFoundAgain) {
    {
        auto handler = adopt(new MemoryPresetHandler);
        Attributes meta = metaOf("Synth", "Kept");
        auto preset = AutoPtr<IPreset>::adopt(handler->createPreset(Url(m8("preset"), m8("Synth"), String()), &meta));
        auto source = adopt(new Url(m8("file:///kept/state")));
        ASSERT_TRUE(preset->store(source->asUrl()));
    }  // the handler writes its file when it goes
    auto handler = adopt(new MemoryPresetHandler);
    auto preset = AutoPtr<IPreset>::adopt(handler->openPreset(Url(m8("preset"), m8("Synth"), m8("Kept")), nullptr));
    ASSERT_NE(preset, nullptr);
    auto target = adopt(new Url);
    EXPECT_TRUE(preset->restore(target->asUrl()));
    EXPECT_EQ(u8(target->getPath()), "kept/state");
    Url url;
    EXPECT_TRUE(preset->getUrl(url));
    EXPECT_EQ(u8(url.getHostName()), "Synth");
    EXPECT_EQ(u8(url.getPath()), "Kept");
}

TEST_F(MemoryPresetTest, AFileThatDoesNotReadIsKeptBeside) {
    std::ofstream(folder.path + "/Presets.settings") << "<Settings><broken";
    {
        auto handler = adopt(new MemoryPresetHandler);
        EXPECT_EQ(handler->findCategory(m8("Synth"), false), nullptr);
    }
    std::ifstream kept(folder.path + "/Presets.settings.bak");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<Settings><broken");
}

}  // namespace
