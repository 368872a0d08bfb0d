// The preset manager's worker requests (lists reach the observer on the GUI thread, never after a
// cancel, for an observer that has gone or while indexing is off), its plug-in commands, the
// parts of a collection that are no files of their own, and urls converted into presets.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/gui/appservices.h"
#include "quorix/object/message.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/signals.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Counts the lists it is told of.
class ListWaiter : public Object {
public:
    // Other messages are ignored. A completed message counts even if its first argument is no
    // list; listed is then 0.
    void notify(ISubject*, const IMessage& message) override {
        if (!isMessageID(message, "GetPresetsCompleted"))
            return;
        ++completed;
        auto list = queryInterfacePtr<IUnknownList>(message.getArg(0).isObject() ? message.getArg(0).objectValue() : nullptr);
        // Starts again for each message, so listed is the length of the latest list and not a sum.
        listed = 0;
        if (list)
            for (auto it = AutoPtr<IIterator>::adopt(list->createIterator()); it && !it->done(); it->nextObject())
                ++listed;
    }
    int completed = 0;
    // Stays -1 until the first message, which keeps "never told" apart from "told of an empty
    // list".
    int listed = -1;
};

class ByteState : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override { return stream.write("byte", 4) == 4; }
    bool load(IStream&) override { return true; }
};

// A part of a collection file: the collection's url with the parameter "preset".
class CollectionPart : public Preset {
public:
    // Works on its own copy of the url, so the parameter does not reach the caller's. The meta
    // info is kept by reference and has to outlive the part; the fixture's member does.
    CollectionPart(const Url& collection, Attributes& meta) : Preset(text("Part"), 0), url(collection), meta(meta) {
        url.getParameterList().set(text("preset"), text("1"));
    }
    // The url has the path of the whole file, and the parameter is all that tells the part from
    // it. Code that went by the path alone would act on the collection.
    bool getUrl(IUrl& out) override {
        out.assign(url);
        return true;
    }
    IAttributeList* getMetaInfo() override { return &meta; }
    Url url;
    Attributes& meta;
};

// Records the plug-in signals and answers "RescanPlugIns" with eight plug-ins.
class PlugInReceiver : public Object {
public:
    // Notes each id before looking at it, so signals without an answer are recorded too. For
    // "RescanPlugIns" the answer goes back through the message: the sender passes a list as the
    // second argument and the receiver fills it.
    void notify(ISubject*, const IMessage& message) override {
        lines.push_back(message.getID().text());
        if (!isMessageID(message, "RescanPlugIns"))
            return;
        auto list = queryInterfacePtr<IUnknownList>(message.getArg(1).isObject() ? message.getArg(1).objectValue() : nullptr);
        for (int i = 1; list && i <= answered; ++i) {
            auto url = adopt(new Url(text(("file:///plugins/Plug" + std::to_string(i) + ".so").c_str())));
            list->add(url->asUrl(), true);
        }
    }
    int answered = 8;
    std::vector<std::string> lines;
};

class PresetRequests : public ::testing::Test {
protected:
    TemporaryFolder folder{"preset-requests"};
    // Declared after folder, whose path it needs, and before the manager is made. The marker file
    // of the plug-in settings is looked for in this folder.
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path + "/apps"};
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    DefaultPresetHandler* handler = new DefaultPresetHandler;
    AutoPtr<PresetManager> manager;
    Attributes meta;

    void SetUp() override {
        Url location;
        location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        Url user;
        user.fromPosixPath((folder.path + "/user/").c_str(), IUrl::kFolder);
        handler->setUserLocation(user);
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        // Vendor and name match the folders Acme/Synth that writePreset uses, so the files lie
        // where this class's presets belong.
        meta.setString(PresetMetaInfo::kClassID, text("{12345678-9ABC-DEF0-0102-030405060708}"));
        meta.setString(PresetMetaInfo::kClassVendor, text("Acme"));
        meta.setString(PresetMetaInfo::kClassName, text("Synth"));
        // The alert service is shared by all tests; answers still queued or alerts already counted
        // would upset the checks here.
        GetAlertService()->reset();
    }
    void TearDown() override {
        manager = nullptr;  // its worker first
        // Delivers what the worker had already posted while the registry is still in working
        // order.
        GetSignalHandler()->flush();
        registry->terminate();
        GetAlertService()->reset();
    }

    Url writePreset(const char* title) {
        const std::string path = folder.path + "/user/Acme/Synth/";
        fs::create_directories(path);
        Url url;
        url.fromPosixPath((path + title + ".preset").c_str(), IUrl::kFile);
        auto info = adopt(new PackageInfo);
        // A copy, so that the title set next does not end up in the shared meta, which the tests
        // pass on as the condition of their requests.
        info->copyFrom(&meta);
        info->setString(PresetMetaInfo::kDocumentTitle, text(title));
        auto preset = adopt(new PresetFile(url, info.get()));
        auto state = adopt(new ByteState);
        EXPECT_TRUE(preset->store(static_cast<IStorable*>(state.get())));
        return url;
    }
    // The worker's lists delivered on this (the GUI) thread.
    void deliver() {
        // Both steps are needed in this order: the wait lets the worker finish and post its lists,
        // and only the flush calls the observers, on the calling thread.
        ASSERT_TRUE(manager->waitForRequests(60000));
        GetSignalHandler()->flush();
    }
};

TEST_F(PresetRequests, AListReachesTheObserverOnTheGuiThread) {
    manager->setIndexingEnabled(true);
    manager->refresh(true);
    writePreset("Init");
    // Init was written after the first refresh, so it takes another one to bring it into the
    // index.
    manager->refresh(true);
    auto waiter = adopt(new ListWaiter);
    manager->requestPresets(waiter->asObserver(), &meta);
    EXPECT_EQ(waiter->completed, 0) << "only through the signal handler";
    deliver();
    EXPECT_EQ(waiter->completed, 1);
    EXPECT_EQ(waiter->listed, 1);
}

TEST_F(PresetRequests, NothingIsToldWhileIndexingIsOffAfterACancelOrToAnObserverThatHasGone) {
    auto waiter = adopt(new ListWaiter);
    manager->requestPresets(waiter->asObserver(), &meta);  // indexing off
    deliver();
    EXPECT_EQ(waiter->completed, 0);

    manager->setIndexingEnabled(true);
    manager->requestPresets(waiter->asObserver(), &meta);
    // Even if the worker is already done, its list still waits for the flush in deliver(), so the
    // cancel comes in time. Indexing is on here, which leaves the cancel as the only reason for
    // the silence.
    manager->cancelRequests(waiter->asObserver());
    deliver();
    EXPECT_EQ(waiter->completed, 0);

    // The observer goes before its list arrives: the list is dropped, and the observer's last
    // reference goes on this thread.
    {
        auto gone = adopt(new ListWaiter);
        manager->requestPresets(gone->asObserver(), &meta);
        // Waits without flushing, so the list is still undelivered when the observer goes at the
        // end of the block. The flush after it then meets an observer that no longer exists.
        ASSERT_TRUE(manager->waitForRequests(60000));
    }
    GetSignalHandler()->flush();
    EXPECT_EQ(waiter->completed, 0);
}

TEST_F(PresetRequests, APartOfACollectionIsNotDeletedRenamedOrMovedAsTheWholeFile) {
    const Url collection = writePreset("Rack");
    const std::string file = folder.path + "/user/Acme/Synth/Rack.preset";
    auto part = adopt(new CollectionPart(collection, meta));
    // All three calls get a part whose path is that of Rack.preset. Each must refuse and leave the
    // disk as it was: the file stays, and neither the new name nor the folder Pads appears.
    EXPECT_FALSE(manager->removePreset(part.get()));
    EXPECT_FALSE(manager->renamePreset(part.get(), text("Other")));
    EXPECT_FALSE(manager->movePreset(part.get(), text("Pads")));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder.path + "/user/Acme/Synth/Other.preset"));
    EXPECT_FALSE(fs::exists(folder.path + "/user/Acme/Synth/Pads"));
}

TEST_F(PresetRequests, UpdatePlugInListNamesAtMostSixPlugIns) {
    auto receiver = adopt(new PlugInReceiver);
    SignalSink plugIns{"Quorix.PlugIns", receiver->asObserver()};
    plugIns.enable(true);
    // A check only asks whether the command is available. It has to be answered with true, but no
    // signal may go out, hence the empty lines.
    CommandMsg check("Presets", "Update Plug-In List", nullptr, CommandMsg::kCheckOnly);
    EXPECT_TRUE(manager->interpretCommand(check));
    EXPECT_TRUE(receiver->lines.empty());
    EXPECT_TRUE(manager->interpretCommand(CommandMsg("Presets", "Update Plug-In List")));
    ASSERT_EQ(GetAlertService()->countShown(), 1);
    String shown;
    int32 type = 0;
    GetAlertService()->getShown(shown, type, 0);
    const std::string alert = toUTF8(shown);
    EXPECT_NE(alert.find("Some plug-ins will be updated next time you start"), std::string::npos) << alert;
    // Plug-ins are shown by name, without path and extension. The receiver answers with eight, so
    // Plug6 is the last one named and Plug7 must be missing.
    EXPECT_NE(alert.find("\n\nPlug1\n"), std::string::npos) << alert;
    EXPECT_NE(alert.find("Plug6"), std::string::npos) << alert;
    EXPECT_EQ(alert.find("Plug7"), std::string::npos) << alert;

    receiver->answered = 0;
    // Clears the alert of the first run, so that the count below starts from zero.
    GetAlertService()->reset();
    EXPECT_TRUE(manager->interpretCommand(CommandMsg("Presets", "Update Plug-In List")));
    EXPECT_EQ(GetAlertService()->countShown(), 0) << "no plug-in to update, no alert";
    plugIns.enable(false);
}

TEST_F(PresetRequests, TheBlocklistAndThePlugInSettingsFollowTheAnswer) {
    auto receiver = adopt(new PlugInReceiver);
    SignalSink plugIns{"Quorix.PlugIns", receiver->asObserver()};
    plugIns.enable(true);
    // Queued before the command, because the question is asked and answered inside
    // interpretCommand.
    GetAlertService()->queueAnswer(IAlertService::kNo);
    manager->interpretCommand(CommandMsg("Presets", "Reset Blocklist"));
    EXPECT_TRUE(receiver->lines.empty());
    GetAlertService()->queueAnswer(IAlertService::kYes);
    manager->interpretCommand(CommandMsg("Presets", "Reset Blocklist"));
    // Exactly one entry: the run answered with No sent nothing, and the run answered with Yes sent
    // its signal once.
    EXPECT_EQ(receiver->lines, std::vector<std::string>{"ResetBlacklist"});
    plugIns.enable(false);

    auto restart = adopt(new PlugInReceiver);
    SignalSink application{"Quorix.Application", restart->asObserver()};
    application.enable(true);
    const std::string marker = folder.path + "/apps/remove-plugin-settings-marker";
    GetAlertService()->queueAnswer(IAlertService::kYes);
    manager->interpretCommand(CommandMsg("Presets", "Remove Plug-In Settings"));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(restart->lines.empty()) << "the restart request is posted";
    GetSignalHandler()->flush();
    EXPECT_EQ(restart->lines, std::vector<std::string>{"RequestRestart"});

    restart->lines.clear();
    GetAlertService()->queueAnswer(IAlertService::kNo);
    // The marker from the run answered with Yes is still there at this point. Answering No takes
    // it away again and asks for no restart.
    manager->interpretCommand(CommandMsg("Presets", "Remove Plug-In Settings"));
    GetSignalHandler()->flush();
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(restart->lines.empty());
    application.enable(false);
}

}  // namespace
