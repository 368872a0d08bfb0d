// The preset component over a test target on a temporary content folder: storing (new, update,
// default), restoring, the modified marker with its lock on the manual clock, the store dialog's
// parameters, the preset menu and the commands of category "Presets".
#include "preset_ui_fixture.h"

#include "quorix/object/storage.h"
#include "quorix/params/parammenu.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Each test drives one PresetComponent through the fixture, by command() or a direct call, and
// reads the outcome from preset files, from target->cutoff and from the shown name. Answers have
// to be in place before the call: dialogAnswer fills the store dialog's parameters and returns 1
// to accept or 0 to cancel, alerts holds queued replies, and files->chosen holds the picked paths.
// The component's time comes from clock, which the tests advance by hand. Paths are relative to
// the content folder, and this constant is where presets of the tested class are stored.
const char* const kClassFolder = "user/Acme/Synth/";

TEST_F(PresetUiTest, StoreAsksForTheNameWithTheFourParametersAndWritesThePreset) {
    manager->addSubFolder(*adopt(component->newMetaInfo()), text("Pads"));
    manager->addSubFolder(*adopt(component->newMetaInfo()), text("Leads"));
    std::vector<std::string> seen;
    dialogAnswer = [&seen](ParamContainer& parameters) {
        // A missing parameter is reported and cancels the dialog, so the code below can use the
        // pointers unchecked. EXPECT is used because the fatal ASSERT macros cannot stand in a
        // function that returns a value.
        for (const char* name : {"Name", "Description", "Subfolder", "subfolderList"}) {
            IParameter* parameter = parameters.findParameter(name);
            EXPECT_NE(parameter, nullptr) << name;
            if (!parameter)
                return 0;
        }
        String value;
        parameters.findParameter("Name")->toString(value);
        seen.push_back("Name=" + toUTF8(value));
        IParameter* list = parameters.findParameter("subfolderList");
        Variant max;
        list->getMax(max);
        // The list's maximum is its last index, so two sub-folders give a maximum of 1 and a count
        // of 2.
        seen.push_back("folders=" + std::to_string(max.asInt() + 1));
        // Read before Subfolder is set below, so it records the list's state as the dialog opens,
        // while no listed folder has been entered.
        seen.push_back(std::string("unmatched=") + (list->isFlag(ParamFlags::kAppearance) ? "yes" : "no"));
        parameters.findParameter("Name")->setValue(Variant(text("Warm")), true);
        parameters.findParameter("Description")->setValue(Variant(text("soft")), true);
        parameters.findParameter("Subfolder")->setValue(Variant(text("Pads")), true);
        return 1;
    };
    target->cutoff = 77;
    EXPECT_TRUE(command("Store Preset"));
    // The dialog opens with the name "default" already filled in. The handler's own values come
    // after these readings and show up only in the stored file.
    EXPECT_EQ(seen, (std::vector<std::string>{"Name=default", "folders=2", "unmatched=yes"}));
    EXPECT_TRUE(fs::exists(path(std::string(kClassFolder) + "Pads/Warm.preset")));
    EXPECT_EQ(shownName(), "Warm");
    EXPECT_EQ(toUTF8(PresetMetaInfo::getDescription(*component->getCurrentMetaInfo())), "soft");

    // A cancelled dialog writes nothing and changes nothing.
    dialogAnswer = [](ParamContainer& parameters) {
        parameters.findParameter("Name")->setValue(Variant(text("Never")), true);
        return 0;
    };
    // The handler sets a name before it returns 0, so this also shows that a value typed into a
    // cancelled dialog does not reach the component.
    EXPECT_FALSE(component->storePreset(PresetComponent::kStoreNew, CString()));
    EXPECT_FALSE(fs::exists(path(std::string(kClassFolder) + "Pads/Never.preset")));
    EXPECT_EQ(shownName(), "Warm");

    // An empty name, or a sub-folder that leaves the class folder, stores nothing.
    dialogAnswer = [](ParamContainer& parameters) {
        parameters.findParameter("Name")->setValue(Variant(text("")), true);
        return 1;
    };
    EXPECT_FALSE(component->storePreset(PresetComponent::kStoreNew, CString()));
    dialogAnswer = [](ParamContainer& parameters) {
        parameters.findParameter("Name")->setValue(Variant(text("Escape")), true);
        parameters.findParameter("Subfolder")->setValue(Variant(text("../../../outside")), true);
        return 1;
    };
    EXPECT_FALSE(component->storePreset(PresetComponent::kStoreNew, CString()));
    // Three steps up from user/Acme/Synth/ is the content folder itself, so an unchecked path
    // would end here. The next line covers a path that climbs one level less.
    EXPECT_FALSE(fs::exists(path("outside/Escape.preset")));
    EXPECT_FALSE(fs::exists(path("user/outside/Escape.preset")));
}

TEST_F(PresetUiTest, UpdateWritesTheCurrentPresetAgainWithoutADialog) {
    // Right after construction the shown name is "default": no dialog.
    EXPECT_TRUE(command("Update Preset"));
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_TRUE(fs::exists(path(std::string(kClassFolder) + "default.preset")));

    dialogAnswer = [](ParamContainer& parameters) {
        parameters.findParameter("Name")->setValue(Variant(text("Bright")), true);
        return 1;
    };
    ASSERT_TRUE(component->storePreset(PresetComponent::kStoreNew, CString()));
    // Changed after "Bright" was stored, so the file can hold 99 only if the replace command wrote
    // it again.
    target->cutoff = 99;
    // "Replace Preset" works as "Update Preset".
    EXPECT_TRUE(command("Replace Preset"));
    // The one run is from storing "Bright"; replacing it opened no dialog.
    EXPECT_EQ(dialogRuns, 1);
    // Cleared so that the 99 expected below can come only from the file.
    target->cutoff = 0;
    ASSERT_TRUE(component->restorePresetAt(fileUrl(std::string(kClassFolder) + "Bright.preset")));
    EXPECT_EQ(target->cutoff, 99);
}

TEST_F(PresetUiTest, StoreAsDefaultAsksFirst) {
    alerts->queueAnswer(IAlertService::kNo);
    // The command counts as handled even when the answer is No. Whether anything was stored shows
    // in the file, not in this result.
    EXPECT_TRUE(command("Store as Default Preset"));
    EXPECT_FALSE(fs::exists(path(std::string(kClassFolder) + "default.preset")));
    EXPECT_EQ(shownAlerts(),
              (std::vector<std::string>{"[3] Do you want to store the current settings as default preset?"}));

    alerts->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(command("Store as Default Preset"));
    ASSERT_TRUE(fs::exists(path(std::string(kClassFolder) + "default.preset")));
    EXPECT_EQ(dialogRuns, 0);

    // The default preset is what a restore of no preset gives.
    target->cutoff = 1;
    EXPECT_TRUE(component->restorePreset(nullptr));
    // The test set no cutoff before storing, so 10 is the value the target started with. It
    // replaces the 1 set just above.
    EXPECT_EQ(target->cutoff, 10);
}

TEST_F(PresetUiTest, RestoreShowsTheNameAndLocksTheModifiedMarkerForASecond) {
    writePresetFile(std::string(kClassFolder) + "Glass.preset", "Synth", "Glass", 42);
    ASSERT_TRUE(component->restorePresetAt(fileUrl(std::string(kClassFolder) + "Glass.preset")));
    EXPECT_EQ(target->cutoff, 42);
    EXPECT_EQ(shownName(), "Glass");

    struct Step {
        int64 advance;
        bool dirty;
        const char* shown;
        const char* name;
    };
    const Step steps[] = {
        {0, true, "Glass", "Glass"},      // locked right after the restore
        {999, true, "Glass", "Glass"},    // still locked
        {1, true, "Glass*", "Glass"},     // 1,000 ms passed
        {0, true, "Glass*", "Glass"},     // no second "*"
        {0, false, "Glass*", "Glass*"},   // clearing keeps the text
    };
    // The steps build on one another and cannot be reordered: the time and the shown text carry
    // over. The time moves before setDirty because the lock is judged at that call, and 0 + 999 +
    // 1 reaches the 1,000 ms at which the marker appears.
    for (const Step& step : steps) {
        clock += step.advance;
        component->setDirty(step.dirty);
        EXPECT_EQ(shownName(), step.shown) << clock;
        String name;
        // While the component is dirty, the name comes without the marker: "Glass*" is shown, but
        // "Glass" is returned.
        component->getPresetName(name);
        EXPECT_EQ(toUTF8(name), step.name) << clock;
    }

    // A missing file is not restored and marks the transfer.
    EXPECT_FALSE(component->restorePresetAt(fileUrl("user/none.preset")));
    // A PresetFile can be built on a url where no file exists; the failure shows when it is
    // restored.
    auto missing = adopt(new PresetFile(fileUrl("user/gone.preset"), nullptr));
    EXPECT_FALSE(component->restorePreset(missing.get()));
    Variant transferring;
    component->getParameters().findParameter("transferring")->getValue(transferring);
    EXPECT_EQ(transferring.asInt(), 1);
}

TEST_F(PresetUiTest, TheSavedStateComesBack) {
    writePresetFile(std::string(kClassFolder) + "Glass.preset", "Synth", "Glass", 42);
    ASSERT_TRUE(component->restorePresetAt(fileUrl(std::string(kClassFolder) + "Glass.preset")));
    // Steps past the one-second lock that follows a restore. Without it setDirty(true) would have
    // no effect, and the saved state would not be dirty.
    clock += 1000;
    component->setDirty(true);
    Attributes saved;
    ASSERT_TRUE(component->save(Storage(&saved)));
    // The name is saved without the marker, although the component is dirty; the flag is kept as a
    // value of its own.
    EXPECT_EQ(toUTF8(saved.getString("pname")), "Glass");
    EXPECT_EQ(saved.getInt("dirty"), 1);

    auto other = adopt(new PresetComponent);
    // The second component gets the same clock but no preset system or target, so what it reports
    // after load comes from the saved attributes.
    other->setClock([this] { return clock; });
    ASSERT_TRUE(other->load(Storage(&saved)));
    EXPECT_TRUE(other->getCurrentUrl().isEqualUrl(component->getCurrentUrl(), false));
    EXPECT_TRUE(other->isDirty());
    other->terminate();
}

// Writes an item as "title | category/name" and a separator as "-", so that one comparison covers
// the order, the titles and the commands behind them.
std::vector<std::string> menuLines(IMenu& menu) {
    std::vector<std::string> lines;
    for (int32 i = 0; i < menu.countItems(); ++i) {
        MenuItem item;
        menu.getItem(item, i);
        if (item.flags & MenuItem::kSeparator)
            lines.push_back("-");
        else
            lines.push_back(toUTF8(item.title) + " | " + item.category.text() + "/" + item.name.text());
    }
    return lines;
}

TEST_F(PresetUiTest, ThePresetMenu) {
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    ASSERT_TRUE(paramMenu);
    paramMenu->setParameter(component->getParameters().findParameter("presetMenu"));
    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuLines(*menu), (std::vector<std::string>{
                                    "Store Preset... | Presets/Store Preset",
                                    "Update Preset | Presets/Update Preset",
                                    "Store as Default Preset | Presets/Store as Default Preset",
                                    "-",
                                    "Load Preset File... | Presets/Load Preset File",
                                    "Import Preset... | Presets/Import Preset",
                                    "Export Preset... | Presets/Export preset",
                                }));
    // The items reach the component: "Update Preset" writes "default".
    EXPECT_TRUE(menu->invokeItem(1));
    // Index 1 is the second line of the list above. The file proves that the item ran its command
    // in the component and not just in the menu.
    EXPECT_TRUE(fs::exists(path(std::string(kClassFolder) + "default.preset")));

    // Without a target the trader adds only its separator.
    auto bare = adopt(new PresetComponent);
    bare->setPresetSystem({manager.get(), registry.get()});
    paramMenu->setParameter(bare->getParameters().findParameter("presetMenu"));
    menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    // The component's own three store commands and the separator make four. The load, import and
    // export items are missing because this component has no target.
    EXPECT_EQ(menuLines(*menu).size(), 4u);
    EXPECT_EQ(menuLines(*menu).back(), "-");
    // Detaches the menu from the parameter before the component that owns that parameter is
    // terminated.
    paramMenu->setParameter(nullptr);
    bare->terminate();
}

TEST_F(PresetUiTest, CommandsOfTheComponent) {
    struct Case {
        const char* name;
        bool checkOnly;
        bool handled;
    };
    // The export command is accepted with either spelling of its second word, while "Export
    // nothing" shows that the first word alone is not enough. Rename, Delete and Set Favorite are
    // left unhandled, whether merely checked or really sent.
    const Case cases[] = {
        {"Store Preset", true, true},     {"Update Preset", true, true}, {"Replace Preset", true, true},
        {"Store as Default Preset", true, true}, {"Rename", true, false}, {"Delete", true, false},
        {"Delete", false, false},         {"Set Favorite", false, false}, {"Load Preset File", true, true},
        {"Import Preset", true, true},    {"Export Preset", true, true}, {"Export preset", true, true},
        {"Export nothing", true, false},  {"Other", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command(c.name, c.checkOnly), c.handled) << c.name;
    // The category alone decides here: the command name "x" is none that the component handles.
    EXPECT_TRUE(component->checkCommandCategory(CommandMsg(CString("Presets"), CString("x"))));

    // "Load Preset File" without a target is not handled.
    component->setProperty("mediator", Variant());
    // Comes last because the property just cleared was the component's link to its target, which
    // the commands checked above rely on.
    EXPECT_FALSE(command("Load Preset File", true));
    EXPECT_FALSE(component->storePreset(PresetComponent::kStoreNew, CString()));
}

TEST_F(PresetUiTest, LoadPresetFileRestoresTheChosenFile) {
    writePresetFile("elsewhere/Found.preset", "Synth", "Found", 5);
    // The file lies outside the class folder, so this also shows that loading by choice is not
    // limited to the stored presets.
    files->chosen = {path("elsewhere/Found.preset")};
    EXPECT_TRUE(command("Load Preset File"));
    EXPECT_EQ(files->modes, (std::vector<int32>{0}));
    EXPECT_EQ(files->titles, (std::vector<std::string>{"Load Preset"}));
    EXPECT_EQ(target->cutoff, 5);
    EXPECT_EQ(shownName(), "Found");
}

TEST_F(PresetUiTest, DeleteQuestionNamesThePresets) {
    alerts->queueAnswer(IAlertService::kYes);
    // The reply queued before the call becomes its result: kYes gives true, and kNo gives false.
    EXPECT_TRUE(PresetManagementComponent::askDeletePreset(true, text("Glass")));
    alerts->queueAnswer(IAlertService::kNo);
    EXPECT_FALSE(PresetManagementComponent::askDeletePreset(false, text("Glass")));
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{"[3] Do you want to delete this preset?\n\nGlass",
                                                       "[3] \n\nGlass"}));
}

TEST_F(PresetUiTest, ADroppedPresetIsRestoredOnlyTheFirst) {
    writePresetFile("drop/One.preset", "Synth", "One", 1);
    writePresetFile("drop/Two.preset", "Synth", "Two", 2);
    auto one = adopt(manager->openPreset(fileUrl("drop/One.preset")));
    auto two = adopt(manager->openPreset(fileUrl("drop/Two.preset")));
    auto notAPreset = adopt(new Attributes);
    // The first object decides. It is not a preset, so the call fails even though a usable preset
    // follows it.
    EXPECT_FALSE(component->insertData({share(notAPreset->asUnknown()), share<IUnknown>(one.get())}));
    EXPECT_TRUE(component->insertData({share<IUnknown>(one.get()), share<IUnknown>(two.get())}));
    // The value 1 comes from "One"; had the second preset been restored as well, it would be 2.
    EXPECT_EQ(target->cutoff, 1);
    EXPECT_EQ(shownName(), "One");
}

}  // namespace
