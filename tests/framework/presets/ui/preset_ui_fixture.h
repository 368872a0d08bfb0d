// A preset component over a test target on a temporary content folder: a target with two values
// that stores itself, its mediator, a preset system of the test's own (store, registry, default
// handler, manager), a manual clock, the store dialog answered by the test and a file dialog that
// answers with the paths the test gives.
#pragma once

#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/gui/appservices.h"
#include "quorix/gui/fileselector.h"
#include "quorix/object/identifiers.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/datastore.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/ui/presetcomponent.h"
#include "quorix/presets/ui/presettrader.h"
#include "quorix/presets/ui/storepresetdialog.h"
#include "quorix/storage/storableobject.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace Quorix::Test {

// The target: two values, stored as two bytes.
class SynthTarget : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override {
        // load reads the bytes back in this order. A target with a cutoff of 33 and the default
        // resonance is stored as 33, 20.
        const uint8 bytes[2] = {cutoff, resonance};
        return stream.write(bytes, 2) == 2;
    }
    bool load(IStream& stream) override {
        uint8 bytes[2] = {0, 0};
        // Both bytes are read before a member is changed, so a stream that is too short leaves the
        // target as it was.
        if (stream.read(bytes, 2) != 2)
            return false;
        cutoff = bytes[0];
        resonance = bytes[1];
        return true;
    }
    IUnknown* unknown() { return static_cast<IStorable*>(this); }

    // Tests tell a restored preset by a cutoff other than this default.
    uint8 cutoff = 10;
    uint8 resonance = 20;
};

class SynthMediator : public Object, public IPresetMediator {
public:
    // Each class name has a class id of its own.
    SynthMediator(SynthTarget& target, const char* className)
        : target(target), className(className),
          classId(std::string(className) == "Synth" ? "{12345678-9ABC-DEF0-0102-030405060708}"
                                                    : "{87654321-9ABC-DEF0-0102-030405060708}") {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetMediator)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool getPresetMetaInfo(IAttributeList& meta) override {
        meta.setAttribute(PresetMetaInfo::kClassID, Variant(text(classId)));
        meta.setAttribute(PresetMetaInfo::kClassName, Variant(text(className)));
        // The vendor and the class name give the folder in which the tests look for a preset of
        // the class, such as user/Acme/Synth.
        meta.setAttribute(PresetMetaInfo::kClassVendor, Variant(text("Acme")));
        meta.setAttribute(PresetMetaInfo::kClassCategory, Variant(text("Instrument")));
        return true;
    }
    IUnknown* getPresetTarget() override { return target.unknown(); }
    String getPresetMimeType() override { return String(); }
    String getDefaultPresetName(bool) override { return text("Init"); }
    bool storePreset(IPreset& preset) override { return preset.store(target.unknown()); }
    bool restorePreset(const IPreset& preset) override {
        // The mediator is handed a const preset, but restore is called on one that is not const;
        // the loaded bytes end up in the target.
        return const_cast<IPreset&>(preset).restore(target.unknown());
    }

    // Only referred to, so the target has to outlive the mediator. Wherever both are made here the
    // target is declared first and therefore destroyed last.
    SynthTarget& target;
    // The pointer is kept, not the text: the name has to outlive the mediator, as a string literal
    // does.
    const char* className;
    const char* classId;
};

// The file dialog: answers with the chosen paths (none: cancelled), and remembers how it was run.
class ChosenFiles : public Unknown, public IObjectFactory, public IFileSelector {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
        QUORIX_QUERY_INTERFACE(iid, object, IFileSelector)
        return Unknown::queryInterface(iid, object);
    }
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // Answers for the file selector class with this very object instead of a new one, so what
        // a run notes can be read by the test from files.
        return classID == kFileSelectorClass ? queryInterface(iid, object) : kClassNotRegistered;
    }
    void addFilter(const FileType& type) override { filters.push_back(toUTF8(type.extension)); }
    void setFileName(const String&) override {}
    void setFolder(const IUrl& folder) override {
        char path[4096];
        // A folder that cannot be written as a path is noted as an empty text, so there is still
        // one entry for each call.
        folders.push_back(folder.toPosixPath(path, int32(sizeof path)) ? std::string(path) : std::string());
    }
    bool run(int32 mode, const String& title, IUnknown*, int32) override {
        modes.push_back(mode);
        titles.push_back(toUTF8(title));
        // Each run builds its list anew from chosen. Pointers handed out by getPath point into
        // this vector and are no longer valid after the next run.
        paths.clear();
        for (const std::string& path : chosen) {
            paths.emplace_back();
            paths.back().fromPosixPath(path.c_str(), IUrl::kFile);
        }
        return !chosen.empty();
    }
    IUrl* getPath(int32 index) override {
        // An index outside the list gives null. The URL stays the property of this object.
        return index >= 0 && index < int32(paths.size()) ? &paths[size_t(index)] : nullptr;
    }
    IUnknown* unknown() { return static_cast<IFileSelector*>(this); }

    std::vector<std::string> chosen;
    std::vector<std::string> filters;
    std::vector<int32> modes;
    std::vector<std::string> titles;
    std::vector<std::string> folders;  // the start folders set
    std::vector<Url> paths;
};

class PresetUiTest : public ::testing::Test {
public:
    // A preset file of a class written straight into a folder.
    void writePresetFile(const std::string& relative, const char* className, const char* title, uint8 cutoff,
                         const char* subFolder = nullptr) {
        // The folder has to be there before the file is stored.
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        auto info = adopt(new PackageInfo);
        // A target of its own, so writing a file leaves the fixture's target alone. The resonance
        // keeps its default of 20.
        SynthTarget source;
        source.cutoff = cutoff;
        // Describes the class named by the caller, so a Bass file can be written while the
        // component works for Synth. The manager is not told of the file.
        SynthMediator other(source, className);
        other.getPresetMetaInfo(*info);
        info->setString(PresetMetaInfo::kDocumentTitle, text(title));
        if (subFolder)
            info->setString(PresetMetaInfo::kPresetSubFolder, text(subFolder));
        auto preset = adopt(new PresetFile(fileUrl(relative), info.get()));
        // Ends only this helper when it fails, not the test that called it.
        ASSERT_TRUE(preset->store(source.unknown()));
    }
    std::string path(const std::string& relative) const { return folder.path + "/" + relative; }
    Url fileUrl(const std::string& relative) {
        Url url;
        url.fromPosixPath((folder.path + "/" + relative).c_str(), IUrl::kFile);
        return url;
    }

protected:
    // Declared first because the members below take their paths from it; being destroyed in
    // reverse order, it is also the last to go.
    TemporaryFolder folder{"preset-ui"};
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path};
    ScopedVariable content{"TESSALY_CONTENT_DIR", folder.path + "/content"};
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    DefaultPresetHandler* handler = new DefaultPresetHandler;
    AutoPtr<PresetManager> manager;
    AutoPtr<SynthTarget> target = adopt(new SynthTarget);
    AutoPtr<SynthMediator> mediator = adopt(new SynthMediator(*target, "Synth"));
    AutoPtr<PresetComponent> component = adopt(new PresetComponent);
    AutoPtr<ChosenFiles> files = adopt(new ChosenFiles);
    int64 clock = 50000;
    // The service is reached through a global function and not made by the fixture, hence the
    // reset in both SetUp and TearDown: alerts of one test must not show up in the next.
    IAlertService* alerts = GetAlertService();

    // The store dialog's runs: the parameters as the form got them, then what the test answers.
    std::function<int32(ParamContainer&)> dialogAnswer = [](ParamContainer&) { return 1; };
    int32 dialogRuns = 0;

    void SetUp() override {
        alerts->reset();
        Url location;
        location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
        // The manager takes the store and the registry by reference, so both are made and the
        // registry has its handler before the manager is built.
        store = adopt(new DataStore(location));
        handler->setUserLocation(folderUrl("user/"));
        handler->addLocation(folderUrl("factory/"));
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        component->setPresetSystem({manager.get(), registry.get()});
        // Reads the member at each call, so a test moves the component's time by changing clock.
        component->setClock([this] { return clock; });
        component->setProperty("mediator", Variant(mediator->asUnknown()));
        // The runner is set for the dialog class as a whole and holds this fixture, so TearDown
        // has to remove it. It looks up dialogAnswer at each run; a test may replace the answer
        // after SetUp.
        StorePresetDialog::setFormRunner([this](const CString& form, ParamContainer& parameters, const String&) {
            EXPECT_EQ(std::string(form.text()), "StorePresetDialog");
            ++dialogRuns;
            return dialogAnswer(parameters);
        });
        // From here on a file selector asked for by its class id is the test's own, which is how
        // commands reach the chosen paths.
        ASSERT_EQ(GetPlugInManager()->registerFactory(files->unknown()), kResultOk);
    }
    void TearDown() override {
        // The plug-in manager outlives the test, so the factory is taken out before files is
        // released.
        GetPlugInManager()->unregisterFactory(files->unknown());
        StorePresetDialog::setFormRunner(nullptr);
        // Ends before the registry, which the component was given in SetUp.
        component->terminate();
        registry->terminate();
        alerts->reset();
    }

    Url folderUrl(const std::string& relative) {
        Url url;
        url.fromPosixPath((folder.path + "/" + relative).c_str(), IUrl::kFolder);
        return url;
    }
    std::string shownName() {
        String name;
        component->getParameters().findParameter("presetName")->toString(name);
        return toUTF8(name);
    }
    bool command(const char* name, bool checkOnly = false) {
        // With checkOnly the command carries the kCheckOnly flag, which marks it as a question and
        // not as an order to run.
        return component->interpretCommand(
            CommandMsg(CString("Presets"), CString(name), nullptr, checkOnly ? CommandMsg::kCheckOnly : 0));
    }

    // What the alerts showed, "[type] text" each.
    std::vector<std::string> shownAlerts() {
        std::vector<std::string> shown;
        for (int32 i = 0; i < alerts->countShown(); ++i) {
            String alertText;
            int32 type = 0;
            alerts->getShown(alertText, type, i);
            // An alert of type 0 becomes "[0] One preset file was imported.", so one comparison
            // checks both the type and the exact text.
            shown.push_back("[" + std::to_string(type) + "] " + toUTF8(alertText));
        }
        return shown;
    }
};

}  // namespace Quorix::Test
