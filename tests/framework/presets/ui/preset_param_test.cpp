// Presets as a parameter: "No Preset" and the class's presets by name, the tree of sub-folders,
// selection by relative path and the references' paths.
#include "preset_ui_fixture.h"

#include "quorix/object/message.h"
#include "quorix/presets/ui/presetparam.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Reads the parameter's whole list through printValue, so a text's position is the value that
// selects it, and a name that occurs twice stays two entries. The tests compare this list at three
// stages: files written by SetUp, files announced to the manager by indexPresets, and a class
// chosen by setMetaInfo. Without a class or an index it holds "No Preset" alone.
std::vector<std::string> entryTexts(PresetParam& param) {
    std::vector<std::string> texts;
    for (int32 i = 0; i < param.countEntries(); ++i) {
        String entry;
        param.printValue(entry, Variant(i));
        texts.push_back(toUTF8(entry));
    }
    return texts;
}

// SetUp only writes the files. The manager hears of them when a test calls indexPresets, so a test
// can also look at the parameter without an index.
class PresetParamTest : public PresetUiTest {
protected:
    AutoPtr<PresetParam> param = adopt(new PresetParam(CString("preset")));
    AutoPtr<IAttributeList> classMeta;

    void SetUp() override {
        // Has to come first: the manager is null until the base SetUp makes it, and the component
        // gets the mediator that describes the class there.
        PresetUiTest::SetUp();
        param->setPresetManager(manager.get());
        classMeta = adopt(component->newMetaInfo());
        writePresetFile("user/Acme/Synth/Glass.preset", "Synth", "Glass", 1);
        // The sub-folder is stored with a leading slash here and without one in the next file; the
        // tree test expects both presets in one folder "A/".
        writePresetFile("user/Acme/Synth/A/Glass.preset", "Synth", "Glass", 2, "/A");
        writePresetFile("user/Acme/Synth/A/Air.preset", "Synth", "Air", 3, "A");
        writePresetFile("user/Acme/Synth/A/B/Deep.preset", "Synth", "Deep", 4, "A/B");
        // Differs from "A" only in case: the tree shows it as a folder of its own, and "a/Air"
        // selects nothing although "A/Air" exists.
        writePresetFile("user/Acme/Synth/a/Low.preset", "Synth", "Low", 5, "a");
        writePresetFile("user/Acme/Bass/Other.preset", "Bass", "Other", 6);
    }

    // The presets announced as written, with indexing on.
    void indexPresets() {
        manager->setIndexingEnabled(true);
        for (const char* relative : {"user/Acme/Synth/Glass.preset", "user/Acme/Synth/A/Glass.preset",
                                     "user/Acme/Synth/A/Air.preset", "user/Acme/Synth/A/B/Deep.preset",
                                     "user/Acme/Synth/a/Low.preset", "user/Acme/Bass/Other.preset"}) {
            const Url url = fileUrl(relative);
            auto preset = adopt(manager->openPreset(url));
            // A failed ASSERT returns from this helper only; the calling test goes on with the
            // presets announced so far.
            ASSERT_TRUE(preset) << relative;
            manager->presetCreated(url, preset.get());
        }
    }
};

TEST_F(PresetParamTest, NoPresetAloneWithoutAClassOrAnIndex) {
    EXPECT_EQ(entryTexts(*param), (std::vector<std::string>{"No Preset"}));
    param->setMetaInfo(classMeta.get());  // indexing is off
    EXPECT_EQ(entryTexts(*param), (std::vector<std::string>{"No Preset"}));
}

TEST_F(PresetParamTest, TheClassesPresetsByNameAsAListAndAsATree) {
    indexPresets();
    // Through the script method, as a page sets it.
    Variant result;
    ASSERT_TRUE(param->invokeMethod(result, Message("setMetaInfo", Variant(static_cast<IUnknown*>(classMeta.get())))));
    // Five Synth presets sorted by name whatever their folder, so the two Glass files stand side
    // by side; Other belongs to Bass and is left out.
    EXPECT_EQ(entryTexts(*param), (std::vector<std::string>{"No Preset", "Air", "Deep", "Glass", "Glass", "Low"}));

    auto flat = adopt(new TreeMenu);
    auto builder = adopt(new TreeMenuBuilder(*param));
    ASSERT_TRUE(param->buildMenu(flat->asUnknown(), builder->asUnknown()));
    std::vector<std::string> lines;
    flat->describe(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"No Preset", "Air", "Deep", "Glass", "Glass", "Low"}));

    ASSERT_TRUE(param->invokeMethod(result, Message("shouldShowFolders", Variant(1.7))));
    EXPECT_TRUE(param->showsFolders());
    auto tree = adopt(new TreeMenu);
    ASSERT_TRUE(param->buildMenu(tree->asUnknown(), builder->asUnknown()));
    lines.clear();
    tree->describe(lines);
    // On each level the folders come before the presets, and the indent grows by two spaces: Deep,
    // in A/B, has four.
    EXPECT_EQ(lines, (std::vector<std::string>{"No Preset", "A/", "  B/", "    Deep", "  Air", "  Glass", "a/", "  Low",
                                               "Glass"}));
}

TEST_F(PresetParamTest, SelectionByRelativePath) {
    indexPresets();
    param->setMetaInfo(classMeta.get());
    struct Case {
        const char* path;
        const char* relativePath;  // of the entry selected; "" for none
    };
    const Case cases[] = {
        {"Glass", "Glass"}, {"A/Glass", "A/Glass"}, {"A/B/Deep", "A/B/Deep"}, {"Deep", ""}, {"a/Air", ""},
        {"a/Low", "a/Low"},
    };
    for (const Case& c : cases) {
        // Back to "No Preset" before each case: "Deep" runs right after "A/B/Deep" and would
        // otherwise find that entry still selected.
        param->setValue(Variant(0), false);
        Variant result;
        // The call returns true even for a path that matches nothing, so only the value read below
        // tells whether an entry was selected.
        ASSERT_TRUE(param->invokeMethod(result, Message("selectRelativePath", Variant(text(c.path)))));
        Variant value;
        param->getValue(value);
        if (!*c.relativePath) {
            EXPECT_EQ(value.asInt(), 0) << c.path;
            continue;
        }
        // The value is the index of the entry. Both Glass entries have the same text, so the
        // relative path has to show which of them was selected.
        auto* reference = dynamic_cast<PresetReference*>(param->getEntry(value.asInt()));
        ASSERT_NE(reference, nullptr) << c.path;
        Variant path;
        ASSERT_TRUE(reference->getProperty(path, "relativePath"));
        EXPECT_EQ(toUTF8(path.asString()), c.relativePath);
        // The reference stands in for its preset.
        auto preset = queryInterfacePtr<IPreset>(reference->asUnknown());
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset.get(), reference->getPreset());
    }
}

}  // namespace
