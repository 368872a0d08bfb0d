// The start-up hooks of the preset system over temporary folders: the manager and the registry
// are published in the object table, the built-in handlers stand in their order with their file
// types known to the system, "DataStore.db" is made in the application folder, urls convert into
// presets; the terminators take it all back, and a second start makes it anew.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/object/startup.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/storage/storableobject.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Two fixed bytes as the state of a preset, enough to make a real file that can later be converted
// from its url.
class StartState : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override { return stream.write("on", 2) == 2; }
    bool load(IStream&) override { return true; }
};

TEST(PresetStartup, TheHooksStartThePresetSystemAndTheTerminatorsTakeItBack) {
    TemporaryFolder folder{"preset-startup"};
    // These variables must be set before the initializers run, so that the application, settings,
    // content and deployment folders all lie below the temporary one. They stay set for both
    // rounds.
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path + "/apps"};
    ScopedVariable settings{"TESSALY_SETTINGS_DIR", folder.path + "/settings"};
    ScopedVariable content{"TESSALY_CONTENT_DIR", folder.path + "/content"};
    ScopedVariable deployment{"TESSALY_DEPLOYMENT_DIR", folder.path + "/shipped"};
    // The second round shows that the terminators left nothing behind that hinders a new start.
    // The trace tells which round failed.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(runInitializers());
        // Fetched inside the loop, since references from the first round must not be used after
        // terminate().
        PresetManager& manager = PresetManager::instance();
        IPresetFileRegistry* registry = PresetFileRegistry::instance();
        // Compares object identity, because two interface pointers to one object can have
        // different addresses.
        EXPECT_TRUE(isSameObject(GetObjectTable()->getObjectByName("PresetManager"), manager.asUnknown()));
        EXPECT_TRUE(isSameObject(GetObjectTable()->getObjectByName("PresetFileRegistry"), registry));
        // An ASSERT, as the handlers are fetched by index below. Their order is part of the check.
        ASSERT_EQ(registry->countHandlers(), 3);
        EXPECT_EQ(registry->getDefaultHandler(), DefaultPresetHandler::instance().asPresetHandler());
        EXPECT_EQ(registry->getHandler(1), PresetPackageHandler::instance().asPresetHandler());
        EXPECT_EQ(registry->getHandler(2), PresetCollectionHandler::instance().asPresetHandler());
        for (const char* extension : {"preset", "multipreset"})
            EXPECT_NE(GetFileTypeRegistry()->findFileTypeByExtension(text(extension)), nullptr) << extension;
        EXPECT_TRUE(fs::exists(folder.path + "/apps/DataStore.db"));
        EXPECT_FALSE(fs::exists(folder.path + "/content")) << "the content folder is made by what stores there";

        // A preset file's url converts into the preset.
        Attributes meta;
        meta.setString(PresetMetaInfo::kClassVendor, text("Acme"));
        meta.setString(PresetMetaInfo::kClassName, text("Synth"));
        Url location;
        // The location is derived from vendor and name in the attributes, which is why both are
        // set first. The folder does not exist yet and has to be created before the preset can
        // store.
        ASSERT_TRUE(DefaultPresetHandler::instance().getWriteLocation(location, &meta));
        ASSERT_TRUE(GetFileSystem()->createFolder(location));
        // A copy, so that descending to the file leaves the folder url as it is.
        Url file(location);
        file.descend(text("Init.preset"), IUrl::kFile);
        auto preset = AutoPtr<IPreset>::adopt(DefaultPresetHandler::instance().createPreset(file, &meta));
        auto state = adopt(new StartState);
        ASSERT_TRUE(preset->store(static_cast<IStorable*>(state.get())));
        // The conversion takes an object, so the url is put into a counted one of its own.
        auto url = adopt(new Url(file));
        auto converted = AutoPtr<IPreset>::adopt(manager.convertToPreset(url->asUrl()));
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(toUTF8(converted->getName()), "Init");

        terminate();
        // The names must be gone from the object table, or a later lookup would find objects of a
        // system that has ended.
        EXPECT_EQ(GetObjectTable()->getObjectByName("PresetManager"), nullptr);
        EXPECT_EQ(GetObjectTable()->getObjectByName("PresetFileRegistry"), nullptr);
        // The preset stored above made this folder. It has to go, because the next round checks
        // again that starting alone does not create it.
        fs::remove_all(folder.path + "/content");
    }
}

}  // namespace
