// Import and export of preset files through the preset component's trader: the summaries as exact
// texts, files copied without replacing another, folders searched without following links out of
// them and up to a limit, and exports with their failure.
#include "preset_ui_fixture.h"

#include <iterator>
#include <set>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Makes the URLs an import is given, in the order of the paths. The kind is looked up on disk, so
// a folder has to exist before the call; a path that does not exist becomes a file URL. The tests
// write their files first, run the import or export through the trader or a command, and then read
// the outcome from the class folder user/Acme/Synth, the alerts shown and the target's cutoff.
std::vector<Url> urlsOf(const std::vector<std::string>& paths) {
    std::vector<Url> urls;
    for (const std::string& path : paths) {
        urls.emplace_back();
        urls.back().fromPosixPath(path.c_str(), fs::is_directory(path) ? IUrl::kFolder : IUrl::kFile);
    }
    return urls;
}

TEST_F(PresetUiTest, ImportingOneFileOfTheClassRestoresIt) {
    writePresetFile("incoming/Glass.preset", "Synth", "Glass", 33);
    // The test's file dialog answers with these paths when the command runs it; an empty list
    // would be a cancelled dialog.
    files->chosen = {path("incoming/Glass.preset")};
    EXPECT_TRUE(command("Import Preset"));
    // Chosen as a file to open: the window's file dialog opens or saves.
    EXPECT_EQ(files->modes, (std::vector<int32>{IFileSelector::kOpenFile}));
    EXPECT_EQ(files->titles, (std::vector<std::string>{"Import Preset"}));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/Glass.preset")));
    // The target starts with a cutoff of 10, so 33 can only have come from the imported file.
    EXPECT_EQ(target->cutoff, 33);
    EXPECT_EQ(shownName(), "Glass");
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{"[0] One preset file was imported."}));
}

// Records what an import tells its progress display; Cancel is pressed when the text named
// cancelAt is shown.
class ImportProgressLog : public Object, public IProgressNotify {
public:
    // Declares queryInterface along with the reference counting; its body follows the class.
    QUORIX_UNKNOWN_FORWARD(Object)
    void setTitle(const String& text) override { log.push_back("title " + toUTF8(text)); }
    void setCancelEnabled(bool) override {}
    void beginProgress() override { log.push_back("begin"); }
    void endProgress() override { log.push_back("end"); }
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String& text) override {
        log.push_back("text " + toUTF8(text));
        // Once set, canceled stays set, so later texts do not take the Cancel back. With an empty
        // cancelAt no file name matches and the import runs to its end.
        canceled = canceled || toUTF8(text) == cancelAt;
    }
    // The cast cuts the fraction off: with three files the second step is logged as 33 and the
    // third as 66.
    void updateProgress(const State& state) override { log.push_back("at " + std::to_string(int(state.value * 100))); }
    bool isCanceled() override { return canceled; }

    std::vector<std::string> log;
    std::string cancelAt;
    bool canceled = false;
};

// Hands out the progress interface, which Object does not know, and leaves every other id to
// Object.
tresult ImportProgressLog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
    return Object::queryInterface(iid, object);
}

// The import shows one step per file; Cancel stops it before the next file and takes back the
// copies made, so that nothing is imported.
TEST_F(PresetUiTest, AnImportShowsItsProgressAndCancelTakesItsCopiesBack) {
    struct Case {
        const char* cancelAt;
        std::vector<std::string> log;
        std::vector<std::string> alerts;
        int32 presets;  // in the class folder afterwards
    };
    // In the second case Cancel is pressed when the name of the third file is shown. The step "at
    // 66" is still logged, then the import ends without "at 100"; the copies of A and B are gone
    // again and no alert is shown.
    const Case cases[] = {
        {"",
         {"title Importing Preset", "begin", "text A.preset", "at 0", "text B.preset", "at 33", "text C.preset", "at 66",
          "at 100", "end"},
         {"[0] 3 preset files were imported."},
         3},
        {"C.preset",
         {"title Importing Preset", "begin", "text A.preset", "at 0", "text B.preset", "at 33", "text C.preset", "at 66",
          "end"},
         {},
         0},
    };
    // Written once for both cases, since an import copies its sources and leaves them where they
    // are.
    for (const char* name : {"A", "B", "C"})
        writePresetFile(std::string("steps/") + name + ".preset", "Synth", name, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        // Removes the copies of the case before, which would otherwise be counted again in this
        // one.
        std::filesystem::remove_all(path("user"));
        alerts->reset();
        auto progress = adopt(new ImportProgressLog);
        progress->cancelAt = c.cancelAt;
        component->getTrader().setProgressDialog(progress.get());
        // True for the cancelled import as well: the result does not tell whether presets were
        // imported, the log, the alerts and the count do.
        EXPECT_TRUE(component->getTrader().importPresets(
            urlsOf({path("steps/A.preset"), path("steps/B.preset"), path("steps/C.preset")}), nullptr));
        // Taken back while the log still exists, as this pass's object goes out of scope at the
        // end of the loop body.
        component->getTrader().setProgressDialog(nullptr);
        EXPECT_EQ(progress->log, c.log);
        EXPECT_EQ(shownAlerts(), c.alerts);
        int32 presets = 0;
        // After a cancelled import the class folder may not exist, and iterating over a missing
        // folder would throw.
        if (std::filesystem::exists(path("user/Acme/Synth")))
            for (const auto& entry : std::filesystem::directory_iterator(path("user/Acme/Synth")))
                presets += entry.path().extension() == ".preset" ? 1 : 0;
        EXPECT_EQ(presets, c.presets);
    }
}

// The file dialog of an import starts in the class's preset folder, or the nearest of its two
// parents that exists.
TEST_F(PresetUiTest, TheImportDialogStartsInTheClassFolder) {
    struct Case {
        const char* made;  // the folder made before the import (null: none)
        const char* start;
    };
    // From the class folder user/Acme/Synth the start moves outwards: to user/Acme if only that
    // was made, and to user if nothing was.
    const Case cases[] = {
        {nullptr, "user"},
        {"user/Acme", "user/Acme"},
        {"user/Acme/Synth", "user/Acme/Synth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::filesystem::remove_all(path("user"));
        if (c.made)
            std::filesystem::create_directories(path(c.made));
        files->folders.clear();
        files->chosen.clear();  // cancelled
        // A cancelled dialog still counts as a command carried out.
        EXPECT_TRUE(command("Import Preset"));
        // The dialog notes the start folder when it is set, before it is run, so the cancelled run
        // leaves exactly one entry.
        EXPECT_EQ(files->folders, (std::vector<std::string>{path(c.start)}));
    }
}

TEST_F(PresetUiTest, ImportSummaries) {
    struct Case {
        const char* what;
        // Writes the files of its case only when that case runs and returns the paths to import.
        // It gets the fixture as PresetUiTest&, through which a derived test reaches only public
        // members; that is why writePresetFile and path are public.
        std::function<std::vector<std::string>(PresetUiTest&)> prepare;
        std::vector<std::string> alerts;
    };
    const Case cases[] = {
        {"two of another class",
         [](PresetUiTest& test) {
             test.writePresetFile("in1/A.preset", "Bass", "A", 1);
             test.writePresetFile("in1/B.preset", "Bass", "B", 2);
             return std::vector<std::string>{test.path("in1/A.preset"), test.path("in1/B.preset")};
         },
         {"[1] 2 preset files were imported.\nBut none of them is a preset for Synth!"}},
        {"one of another class",
         [](PresetUiTest& test) {
             test.writePresetFile("in2/A.preset", "Bass", "A", 1);
             return std::vector<std::string>{test.path("in2/A.preset")};
         },
         {"[1] One preset file was imported.\nBut it's not a preset for Synth!"}},
        {"one good, one broken",
         [](PresetUiTest& test) {
             test.writePresetFile("in3/Good.preset", "Synth", "Good", 1);
             // Has the extension of a preset but not the content. The good file beside it is still
             // imported, so the alert is of type 1; where no file can be imported, as in the next
             // test, it is of type 2.
             std::ofstream(test.path("in3/Broken.preset")) << "no package";
             return std::vector<std::string>{test.path("in3/Good.preset"), test.path("in3/Broken.preset")};
         },
         {"[1] One preset file was imported.\n\nThis file could not be imported:\n\nBroken.preset"}},
        {"already in place",
         [](PresetUiTest& test) {
             // The source already lies in the class folder: the import succeeds and has nothing to
             // report.
             test.writePresetFile("user/Acme/Synth/Here.preset", "Synth", "Here", 1);
             return std::vector<std::string>{test.path("user/Acme/Synth/Here.preset")};
         },
         {}},
    };
    for (const Case& c : cases) {
        // Only the alerts are cleared between cases, not the folders: the A.preset of the second
        // case meets the copy made by the first and still counts as one file imported.
        alerts->reset();
        EXPECT_TRUE(component->getTrader().importPresets(urlsOf(c.prepare(*this)), component.get())) << c.what;
        EXPECT_EQ(shownAlerts(), c.alerts) << c.what;
    }
}

TEST_F(PresetUiTest, TwentyFiveUnreadableFilesAreNamedTwentyAndADots) {
    std::vector<std::string> broken;
    std::string expected = "[2] These 25 files could not be imported:\n\n";
    for (int i = 0; i < 25; ++i) {
        char name[32];
        // Two digits each, bad00 to bad24, so that sorting by name and the order of the list given
        // to the import are the same.
        std::snprintf(name, sizeof name, "bad%02d.preset", i);
        fs::create_directories(path("bad"));
        std::ofstream(path(std::string("bad/") + name)) << "x";
        broken.push_back(path(std::string("bad/") + name));
        // Names bad00 to bad19; the last five are covered by the dots. The first name gets no line
        // break, as the heading already ends with an empty line.
        if (i < 20)
            expected += std::string(i ? "\n" : "") + name;
    }
    expected += "\n...";
    EXPECT_TRUE(component->getTrader().importPresets(urlsOf(broken), component.get()));
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{expected}));
}

TEST_F(PresetUiTest, AnImportNeverReplacesAPresetOfTheSameName) {
    writePresetFile("user/Acme/Synth/Glass.preset", "Synth", "Glass", 1);
    const auto before = fs::file_size(path("user/Acme/Synth/Glass.preset"));
    std::ifstream original(path("user/Acme/Synth/Glass.preset"), std::ios::binary);
    // Read before the import, so that the comparison below is with the untouched file.
    const std::string originalBytes((std::istreambuf_iterator<char>(original)), {});
    writePresetFile("incoming/Glass.preset", "Synth", "Glass", 200);
    EXPECT_TRUE(component->getTrader().importPresets(urlsOf({path("incoming/Glass.preset")}), component.get()));
    std::ifstream kept(path("user/Acme/Synth/Glass.preset"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), originalBytes);
    EXPECT_EQ(fs::file_size(path("user/Acme/Synth/Glass.preset")), before);
    int32 copies = 0;
    for (const auto& entry : fs::directory_iterator(path("user/Acme/Synth")))
        copies += entry.path().extension() == ".preset" ? 1 : 0;
    // The preset that was there and the imported one, which has to have got another name; the test
    // leaves open which.
    EXPECT_EQ(copies, 2);
    // The value from the incoming file, not the 1 of the preset that kept the name: the import
    // restored its own copy.
    EXPECT_EQ(target->cutoff, 200);
}

TEST_F(PresetUiTest, FilesOfOneNameInOneImportEachGetANameOfTheirOwn) {
    // The cutoffs 1, 2 and 3 make the three files differ in their bytes, so each can be recognised
    // whatever name its copy gets.
    writePresetFile("user/Acme/Synth/Pad.preset", "Synth", "Pad", 1);
    writePresetFile("first/Pad.preset", "Synth", "Pad", 2);
    writePresetFile("second/Pad.preset", "Synth", "Pad", 3);
    auto bytesOf = [this](const std::string& relative) {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string existing = bytesOf("user/Acme/Synth/Pad.preset");
    // A set, since it does not matter which of the two sources gets which new name. Equal contents
    // would fall together in it.
    std::set<std::string> imported = {bytesOf("first/Pad.preset"), bytesOf("second/Pad.preset")};
    EXPECT_TRUE(component->getTrader().importPresets(urlsOf({path("first/Pad.preset"), path("second/Pad.preset")}),
                                                     component.get()));
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{"[0] 2 preset files were imported."}));
    EXPECT_EQ(bytesOf("user/Acme/Synth/Pad.preset"), existing);
    std::set<std::string> copies;
    // Takes in whatever else lies in the folder, so a lost copy, or a file with other content,
    // makes the sets differ.
    for (const auto& entry : fs::directory_iterator(path("user/Acme/Synth")))
        if (entry.path().filename() != "Pad.preset")
            copies.insert(bytesOf("user/Acme/Synth/" + entry.path().filename().string()));
    EXPECT_EQ(copies, imported);
}

TEST_F(PresetUiTest, FoldersAreSearchedWithoutFollowingLinksOutOfThemAndUpToALimit) {
    writePresetFile("tree/a/One.preset", "Synth", "One", 1);
    writePresetFile("tree/b/Two.preset", "Synth", "Two", 2);
    writePresetFile("outside/Secret.preset", "Synth", "Secret", 3);
    // Leads back to the top of the tree: a search that followed it would come round to the same
    // folders again.
    fs::create_directory_symlink(path("tree"), path("tree/a/loop"));
    fs::create_directory_symlink(path("outside"), path("tree/out"));
    fs::create_symlink(path("outside/Secret.preset"), path("tree/Secret.preset"));
    // A link to a file inside the tree is imported under the link's own name, while the one to
    // Secret.preset, whose target lies outside, is not.
    fs::create_symlink(path("tree/b/Two.preset"), path("tree/Inside.preset"));
    EXPECT_TRUE(component->getTrader().importPresets(urlsOf({path("tree")}), component.get()));
    // One, Two and Inside. Inside has the content of Two and still counts as a file of its own.
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{"[0] 3 preset files were imported."}));
    EXPECT_FALSE(fs::exists(path("user/Acme/Synth/Secret.preset")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/Inside.preset")));

    // Past the limit the rest is left out, and the summary says so.
    alerts->reset();
    for (const char* name : {"c/1.preset", "c/2.preset", "c/3.preset", "c/4.preset"})
        writePresetFile(std::string("many/") + name, "Synth", "n", 1);
    // One less than the four files just written, so the search has to stop early.
    component->getTrader().setImportLimit(3);
    EXPECT_TRUE(component->getTrader().importPresets(urlsOf({path("many")}), component.get()));
    EXPECT_EQ(shownAlerts(), (std::vector<std::string>{"[0] 3 preset files were imported.\n\nOnly the first 3 files of "
                                                       "the chosen folders were looked at."}));
}

TEST_F(PresetUiTest, ExportWritesThePresetWhereTheUserChose) {
    fs::create_directories(path("out"));
    files->chosen = {path("out/Mine.preset")};
    target->cutoff = 61;
    EXPECT_TRUE(command("Export Preset"));
    EXPECT_EQ(files->modes, (std::vector<int32>{2}));
    EXPECT_EQ(files->titles, (std::vector<std::string>{"Export Preset"}));
    ASSERT_TRUE(fs::exists(path("out/Mine.preset")));
    auto preset = adopt(manager->openPreset(fileUrl("out/Mine.preset")));
    ASSERT_TRUE(preset);
    // The preset is named after the file the user chose, not after the mediator's default name
    // "Init".
    EXPECT_EQ(toUTF8(preset->getName()), "Mine");
    EXPECT_TRUE(shownAlerts().empty());

    // "Export " with the extension exports in that type.
    files->chosen = {path("out/Other.preset")};
    EXPECT_TRUE(command("Export preset"));
    // The last of the titles, as the dialog has noted both runs; the lower-case command opens it
    // under the same title.
    EXPECT_EQ(files->titles.back(), "Export Preset");
    EXPECT_TRUE(fs::exists(path("out/Other.preset")));

    // A place that cannot be written tells why.
    std::ofstream(path("blocked")) << "a file, not a folder";
    // The parent of this path is a regular file, so nothing can be created below it.
    files->chosen = {path("blocked/Mine.preset")};
    EXPECT_TRUE(command("Export Preset"));
    const std::vector<std::string> shown = shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    // Finding the text at position 0 means that the alert starts with it. What follows, the reason
    // of the failure, is left open.
    EXPECT_EQ(shown[0].rfind("[2] Preset file export failed.", 0), 0u) << shown[0];
}

}  // namespace
