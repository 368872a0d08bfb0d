// Presets dragged onto a preset component and from it: the class filter by class id and by
// category, the later handlers that open a file of another class, the sprite's lines, folders
// taken up to 20 files, the title of a drag from the component itself, and the file promise that
// writes only new files into the drop folder.
#include "preset_ui_fixture.h"

#include "quorix/presets/ui/presetdragdrop.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Dragged presets and folders go into preparePresetDrop or PresetDragHandler::prepare, which
// filter them by class, build the sprite's lines and hold the accepted items until drop restores
// the first. TestDragSession records the result set during preparation and supplies the context by
// which a drag from the component itself is recognised. The PresetDragDropTest fixture opens files
// as dragged objects and turns sprite lines into plain text for comparison. The way out is tested
// through PresetFilePromise, which writes a preset into a given folder and reports the url it
// used.
class TestDragSession : public Unknown, public IDragSession {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Answers for IDragSession first and leaves other interfaces to Unknown. Without this
        // line, code that asks a plain IUnknown for the session would not find it.
        QUORIX_QUERY_INTERFACE(iid, object, IDragSession)
        return Unknown::queryInterface(iid, object);
    }
    int32 getInputKind() override { return kMouseInput; }
    int32 getResult() override { return result; }
    void setResult(int32 value) override { result = value; }
    IUnknown* getContext() override { return context; }

    // Starts at a value that no test expects, so a preparation that leaves the session untouched
    // is noticed.
    int32 result = -1;
    // A plain pointer that holds no reference, so the object it names must outlive the session.
    IUnknown* context = nullptr;
};

// A later handler that opens ".preset" files as presets of the component's class.
class SynthOpener : public PresetHandler {
public:
    const FileType& getFileType() override { return PresetFile::getPresetFileType(); }
    IPreset* openPreset(const IUrl& url, IPresetInfo*) override {
        SynthTarget target;
        SynthMediator mediator(target, "Synth");
        auto info = adopt(new PackageInfo);
        mediator.getPresetMetaInfo(*info);
        // Set after the mediator has filled the info, so that this title is the one that stays.
        // The tests recognise a preset opened by this handler by it.
        info->setString(PresetMetaInfo::kDocumentTitle, String::fromASCII("Opened"));
        // detach gives up the local reference without releasing it, so the preset survives the
        // return and its ownership passes to the caller.
        return adopt(new PresetFile(url, info.get())).detach()->asPreset();
    }
};

class PresetDragDropTest : public PresetUiTest {
protected:
    // A file that does not open as a preset is left out, so the result can be shorter than the
    // list of names. Each entry holds its own reference after the local pointer is gone.
    std::vector<AutoPtr<IUnknown>> presetsAt(const std::vector<std::string>& relatives) {
        std::vector<AutoPtr<IUnknown>> objects;
        for (const std::string& relative : relatives)
            if (auto preset = adopt(manager->openPreset(fileUrl(relative))))
                objects.push_back(share<IUnknown>(preset.get()));
        return objects;
    }
    static std::vector<std::string> lines(const PresetDragHandler& handler) {
        std::vector<std::string> texts;
        for (const String& line : handler.getSpriteLines())
            texts.push_back(toUTF8(line));
        return texts;
    }
};

TEST_F(PresetDragDropTest, OnlyPresetsOfTheClassAreTakenAndTheFirstIsRestored) {
    writePresetFile("drag/Mine.preset", "Synth", "Mine", 11);
    writePresetFile("drag/Theirs.preset", "Bass", "Theirs", 22);
    writePresetFile("drag/Synth.preset", "Synth", "Synth", 33);
    auto session = adopt(new TestDragSession);
    auto handler = preparePresetDrop(*component, presetsAt({"drag/Theirs.preset", "drag/Mine.preset", "drag/Synth.preset"}),
                                     session.get());
    ASSERT_TRUE(handler);
    EXPECT_EQ(session->result, 2);
    // "Theirs" belongs to class "Bass" and is dropped, which leaves two of the three. The drop
    // below therefore restores "Mine" with 11, although "Theirs" was dragged first.
    EXPECT_EQ(handler->getItems().size(), 2u);
    // The class name, and the preset's name after it when it differs.
    EXPECT_EQ(lines(*handler), (std::vector<std::string>{"Load Preset", "Synth: Mine", "Synth"}));
    DragEvent event;
    event.session = static_cast<IDragSession*>(session.get());
    EXPECT_TRUE(handler->drop(event));
    EXPECT_EQ(target->cutoff, 11);

    // Nothing of the class: no handler.
    EXPECT_FALSE(preparePresetDrop(*component, presetsAt({"drag/Theirs.preset"}), session.get()));
}

TEST_F(PresetDragDropTest, ADragFromTheComponentItselfIsTitledPreset) {
    writePresetFile("drag/Mine.preset", "Synth", "Mine", 11);
    auto session = adopt(new TestDragSession);
    // Must be set before the preparation, which reads the context to tell where the drag began.
    session->context = component->asUnknown();
    auto handler = preparePresetDrop(*component, presetsAt({"drag/Mine.preset"}), session.get());
    ASSERT_TRUE(handler);
    EXPECT_EQ(session->result, 0);
    EXPECT_EQ(lines(*handler).front(), "Preset:");
}

TEST_F(PresetDragDropTest, ALaterHandlerMayOpenAFileOfAnotherClassAsOneOfTheClass) {
    writePresetFile("drag/Theirs.preset", "Bass", "Theirs", 22);
    registry->addHandler(new SynthOpener, false);
    // The same kind of file gave no handler in the class test above; the added opener makes the
    // difference. No session is needed for the preparation.
    auto handler = preparePresetDrop(*component, presetsAt({"drag/Theirs.preset"}), nullptr);
    ASSERT_TRUE(handler);
    auto preset = queryInterfacePtr<IPreset>(handler->getItems().front().get());
    ASSERT_TRUE(preset);
    // The handler holds the preset as the opener made it, not the object that was dragged, which
    // was named "Theirs".
    EXPECT_EQ(toUTF8(preset->getName()), "Opened");
}

TEST_F(PresetDragDropTest, WithoutAClassIdPresetsMatchByCategory) {
    writePresetFile("drag/Theirs.preset", "Bass", "Theirs", 22);
    // With an empty class id the category decides, so a preset of class "Bass" passes here. With a
    // class id it would have to match that class.
    PresetClassFilter byCategory(UID(), text("Instrument"), String());
    PresetClassFilter other(UID(), text("Effect"), String());
    auto theirs = presetsAt({"drag/Theirs.preset"});
    EXPECT_TRUE(byCategory.matches(theirs.front().get()));
    EXPECT_FALSE(other.matches(theirs.front().get()));
    EXPECT_FALSE(byCategory.matches(nullptr));
}

TEST_F(PresetDragDropTest, TheSpriteStopsAtAHundredLinesAndFoldersGiveTwentyFiles) {
    writePresetFile("drag/Mine.preset", "Synth", "Mine", 11);
    auto mine = presetsAt({"drag/Mine.preset"});
    // The same preset 105 times: repeated objects are not merged, and the sprite's limit shortens
    // the text but not the items.
    std::vector<AutoPtr<IUnknown>> many(105, mine.front());
    PresetDragHandler handler(component.get());
    PresetClassFilter filter(*component);
    ASSERT_TRUE(handler.prepare(many, &filter, String()));
    EXPECT_EQ(handler.getItems().size(), 105u);
    // A hundred item lines and the closing "..." make 101. The empty title adds no line, so the
    // items begin at index 0.
    ASSERT_EQ(handler.getSpriteLines().size(), 101u);
    EXPECT_EQ(toUTF8(handler.getSpriteLines()[99]), "Synth: Mine");
    EXPECT_EQ(toUTF8(handler.getSpriteLines()[100]), "...");

    for (int i = 0; i < 25; ++i)
        writePresetFile("folder/p" + std::to_string(i) + ".preset", "Synth", "p", 1);
    PresetDragHandler fromFolder(component.get());
    ASSERT_TRUE(fromFolder.prepare({share<IUnknown>(folderUrl("folder/").asUrl())}, &filter, String()));
    EXPECT_EQ(fromFolder.getItems().size(), 20u);
}

TEST_F(PresetDragDropTest, TheFilePromiseWritesOnlyNewFilesIntoTheDropFolder) {
    PresetFilePromise promise(mediator.get(), {manager.get(), registry.get()});
    String name;
    ASSERT_TRUE(promise.getFileName(name));
    EXPECT_EQ(toUTF8(name), "Init");
    FileType type;
    ASSERT_TRUE(promise.getFileType(type));
    EXPECT_EQ(toUTF8(type.extension), "preset");

    fs::create_directories(path("drop"));
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the promise looks for a free name.
    std::ofstream(path("drop/Init.preset")) << "the user's own file";
    Url written;
    ASSERT_TRUE(promise.writeTo(folderUrl("drop/"), written));
    // "Init.preset" is taken, so the promise picks another name and reports it through written.
    // Callers must use that url rather than build one from getFileName.
    EXPECT_FALSE(written.isEqualUrl(fileUrl("drop/Init.preset"), false));
    std::ifstream kept(path("drop/Init.preset"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");
    auto preset = adopt(manager->openPreset(written));
    ASSERT_TRUE(preset);

    // Only into an existing folder.
    EXPECT_FALSE(promise.writeTo(fileUrl("drop/Init.preset"), written));
    // The promise does not create a missing folder; it fails instead.
    EXPECT_FALSE(promise.writeTo(folderUrl("missing/"), written));
}

// The drag control's class belongs to a view library that this program does not link: no view.
TEST_F(PresetDragDropTest, NoDragControlWithoutItsViewLibrary) {
    EXPECT_EQ(component->createView("DragControl", Variant(), Rect(0, 0, 60, 40)), nullptr);
    // A view name that the component does not know gives null as well, so the result alone does
    // not tell the two cases apart.
    EXPECT_EQ(component->createView("Other", Variant(), Rect(0, 0, 60, 40)), nullptr);
}

}  // namespace
