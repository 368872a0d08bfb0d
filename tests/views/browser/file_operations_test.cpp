// Batch operations, file operation tasks and the renamer on a real temporary folder (and
// /dev/shm as a second volume): the progress a run shows, the questions, the task states, the
// file-system signals, cancel, the trash question, never-overwrite and names a user types.
#include "file_tree.h"
#include "native_url.h"
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/browser/fileoperation.h"
#include "quorix/browser/renamer.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/system/errorhandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::namesInFolder;
using Quorix::Test::nativeUrl;
using Quorix::Test::readTestFile;
using Quorix::Test::ScopedVariable;
using Quorix::Test::TemporaryFolder;
using Quorix::Test::writeTestFile;
namespace fs = std::filesystem;

namespace {

// Comparing as std::string lets gtest print readable differences. The return value is built from
// the converter's buffer before the local converter is destroyed.
std::string operationText(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    return converted.text();
}

// A progress dialog that records what a run tells it; "cancel" presses Cancel.
class RecordingDialog : public Object, public IProgressNotify, public IProgressBars {
public:
    // Declares queryInterface, which is defined below RecordingStep.
    QUORIX_UNKNOWN_FORWARD(Object)

    void setTitle(const String& text) override { log.push_back("title " + operationText(text)); }
    void setCancelEnabled(bool state) override { log.push_back(state ? "cancel on" : "cancel off"); }
    void beginProgress() override { log.push_back("begin"); }
    void endProgress() override { log.push_back("end"); }
    IProgressNotify* createSubProgress() override;
    void setProgressText(const String& text) override { log.push_back("text " + operationText(text)); }
    // Fractions are dropped, because how often a run reports them would make the expected logs
    // depend on file sizes and timing. The log keeps texts and state changes.
    void updateProgress(const State&) override {}
    bool isCanceled() override { return canceled; }
    void setBarCount(int32 minimum, int32 maximum) override {
        log.push_back("bars " + std::to_string(minimum) + " " + std::to_string(maximum));
    }

    // The flag is set before the message goes out, so an observer that answers the message by
    // asking isCanceled already gets true.
    void cancel() {
        canceled = true;
        signal(Message(CString("cancelButtonHit")));
    }

    // Shared by both bars: RecordingStep writes its "step ..." lines here too, so a test can
    // compare the order of overall and nested texts in one list.
    std::vector<std::string> log;
    bool canceled = false;
    // Called with the step text of every nested progress.
    std::function<void(const std::string&)> onStepText;
};

// The second bar: records its texts in the dialog's log.
class RecordingStep : public Unknown, public IProgressNotify {
public:
    explicit RecordingStep(RecordingDialog& dialog) : dialog(share(&dialog)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    // There is no third level; a task that asks its step for a further nested progress gets null.
    IProgressNotify* createSubProgress() override { return nullptr; }
    // The line is logged before the hook runs. A hook that cancels on "Copying b.wav" therefore
    // still leaves "step Copying b.wav" in the log.
    void setProgressText(const String& text) override {
        dialog->log.push_back("step " + operationText(text));
        if (dialog->onStepText)
            dialog->onStepText(operationText(text));
    }
    void updateProgress(const State&) override {}
    // Reads the dialog's flag rather than one of its own, so a task that polls the nested progress
    // notices a Cancel pressed on the dialog.
    bool isCanceled() override { return dialog->canceled; }

private:
    AutoPtr<RecordingDialog> dialog;
};

tresult RecordingDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
    QUORIX_QUERY_INTERFACE(iid, object, IProgressBars)
    return Object::queryInterface(iid, object);
}

// Defined outside the class because RecordingStep is still an incomplete type inside it. The
// caller receives a fresh object.
IProgressNotify* RecordingDialog::createSubProgress() {
    return new RecordingStep(*this);
}

// Records the messages of "Quorix.FileSystem" as "Message name" (the location's file name).
class FileSignalLog : public Object {
public:
    // Registers a bare pointer to this object, so the destructor has to take it out again;
    // otherwise the next file-system signal would reach a destroyed observer.
    FileSignalLog() { addSignalObserver(CString("Quorix.FileSystem"), this); }
    ~FileSignalLog() override { removeSignalObserver(CString("Quorix.FileSystem"), this); }
    void notify(ISubject*, const IMessage& message) override {
        std::string line = message.getID().text();
        // An argument that offers no IUrl leaves the line as the bare message name instead of
        // failing here.
        auto url = queryInterfacePtr<IUrl>(message.getArg(0).objectValue());
        if (url) {
            String name;
            url->getName(name, true);
            line += " " + operationText(name);
        }
        // A three-argument message gets its last value appended as a number. A rename of Take.wav
        // thus reads "FileMoved Take.wav 1", where the name comes from the first argument and is
        // the old one.
        if (message.getArgCount() == 3)
            line += " " + std::to_string(message.getArg(2).asInt());
        messages.push_back(line);
    }
    std::vector<std::string> messages;
};

// Flattens the task states for one comparison. As the tests below show, 0 is a task that was not
// run, 1 one that was performed, 2 one that failed or was stopped, and 3 one that was unticked.
std::vector<int32> statesOf(const BatchOperation& batch) {
    std::vector<int32> states;
    for (const auto& task : batch.getTasks())
        states.push_back(task->state);
    return states;
}

// Collects the alert texts in the order they came up, so the confirmation is at index 0 and a
// failure report follows it. Reading does not use the alerts up; tests call this repeatedly.
std::vector<std::string> alertsShown() {
    std::vector<std::string> shown;
    for (int32 i = 0; i < GetAlertService()->countShown(); i++) {
        String text;
        int32 type = 0;
        GetAlertService()->getShown(text, type, i);
        shown.push_back(operationText(text));
    }
    return shown;
}

// Gives each test a "src" and "dst" folder, a folder on a second volume, a recording dialog and a
// signal log. Member order matters: "data" is initialised from folder.path, so "folder" has to be
// declared before it.
class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before the path is used: with an empty root, root / "src" would be the relative
        // path "src" and the folders would be made in the working directory.
        ASSERT_FALSE(folder.path.empty());
        root = folder.path;
        ASSERT_FALSE(sharedFolder.path.empty());
        shared = sharedFolder.path;
        fs::create_directories(root / "src");
        fs::create_directories(root / "dst");
        // The alert service and the error handler are global, so answers, alerts or errors left by
        // an earlier test would otherwise show up in this one.
        GetAlertService()->reset();
        GetErrorHandler()->clear();
        dialog = adopt(new RecordingDialog);
    }
    void TearDown() override {
        // Posted signals are delivered while the dialog and the signal log still exist. The reset
        // comes second so that alerts raised by this flush are dropped as well.
        GetSignalHandler()->flush();
        GetAlertService()->reset();
    }

    // Binds the dialog that is current at the time of the call. A test that wants a new dialog
    // must replace the member before it calls this. Deletes pass an empty target path.
    AutoPtr<FileOperation> operation(int32 mode, const fs::path& target) {
        auto made = adopt(new FileOperation(mode, nativeUrl(target, IUrl::kFolder)));
        made->setProgressDialog(dialog.get());
        return made;
    }

    TemporaryFolder folder{"quorix-ops"};
    // /dev/shm is a tmpfs, so a plain rename from the other folder cannot reach it. Moves to it
    // have to copy and remove, and the delete test relies on the trash refusing its files.
    TemporaryFolder sharedFolder{"quorix-ops", "/dev/shm"};  // a second volume
    // Places the home trash, which lies below XDG_DATA_HOME, inside the temporary folder, so
    // deletes do not fill the trash of the user running the tests.
    ScopedVariable data{"XDG_DATA_HOME", folder.path + "/data"};
    fs::path root;
    fs::path shared;
    AutoPtr<RecordingDialog> dialog;
    FileSignalLog signals;
};

// The unticked task stays in the batch but is passed over. The test follows that through the task
// list, the progress, the states, the signals and the files on disk.
TEST_F(FileOperationTest, CopyingThreeFilesWithOneUntickedCopiesTheTickedOnes) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        writeTestFile(root / "src" / name, name);
    auto copy = operation(FileOperation::kCopy, root / "dst");
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_NE(copy->addTask(nativeUrl(root / "src" / name), nullptr), nullptr);
    TaskListDialog list(*copy);
    list.setItemChecked(1, false);  // unticked in the task list
    // Ticks do not matter for the copied text: b.wav is listed although it is unticked. Each path
    // ends with a newline, the last one too.
    EXPECT_EQ(operationText(list.copyText()), (root / "src/a.wav").string() + "\n" + (root / "src/b.wav").string() + "\n" +
                                         (root / "src/c.wav").string() + "\n");
    // Answers are queued before the run, since run asks its question and goes on within the same
    // call.
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(copy->run(String::fromUTF8("Copying files")));

    EXPECT_EQ(alertsShown(), (std::vector<std::string>{"Do you want to copy these files to \"dst\"?"}));
    // Two bars, because the copies report steps of their own. c.wav is third in the list but shows
    // as "File 2 of 3": the first number counts tasks that run, the second counts the whole list,
    // unticked b.wav included. After "end" the bar setting of the run is replaced by "1 -1".
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"title Copying files", "bars 2 2", "begin", "text File 1 of 3",
                                                     "step Copying a.wav", "text File 2 of 3", "step Copying c.wav",
                                                     "end", "bars 1 -1"}));
    EXPECT_EQ(statesOf(*copy), (std::vector<int32>{1, 3, 1}));
    EXPECT_EQ(signals.messages, (std::vector<std::string>{"FileCreated a.wav", "FileCreated c.wav"}));
    EXPECT_EQ(namesInFolder(root / "dst"), (std::set<std::string>{"a.wav", "c.wav"}));
    // An unticked task is no failure, so the status stays 0 and run returns true.
    EXPECT_EQ(copy->getStatus(), 0);
}

TEST_F(FileOperationTest, ACopyNeverOverwritesAFileOfTheSameName) {
    writeTestFile(root / "src" / "take.wav", "new");
    writeTestFile(root / "dst" / "take.wav", "old");
    auto copy = operation(FileOperation::kCopy, root / "dst");
    copy->addTask(nativeUrl(root / "src" / "take.wav"), nullptr);
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(copy->run(String::fromUTF8("Copying files")));
    // With a single task the question says "this file" instead of "these files".
    EXPECT_EQ(alertsShown(), (std::vector<std::string>{"Do you want to copy this file to \"dst\"?"}));
    EXPECT_EQ(readTestFile(root / "dst" / "take.wav"), "old");
    // The counter goes before the extension and starts at 2, so the copy keeps its type:
    // "take.wav" becomes "take (2).wav".
    EXPECT_EQ(namesInFolder(root / "dst"), (std::set<std::string>{"take.wav", "take (2).wav"}));
    EXPECT_EQ(readTestFile(root / "dst" / "take (2).wav"), "new");
    // One task: one bar, the dialog is the task's progress, no step text.
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"title Copying files", "bars 1 1", "begin",
                                                     "text Copying take.wav", "end", "bars 1 -1"}));
}

// Cancelling a copy takes back what the batch has already made. The first task is a nested folder,
// so the rollback has to remove a whole tree and not just a file.
TEST_F(FileOperationTest, CancelDuringTheSecondCopyRemovesTheFirstFoldersIncluded) {
    fs::create_directories(root / "src" / "kit" / "inner");
    writeTestFile(root / "src" / "kit" / "inner" / "kick.wav", "kick");
    writeTestFile(root / "src" / "b.wav", "b");
    writeTestFile(root / "src" / "c.wav", "c");
    auto copy = operation(FileOperation::kCopy, shared);
    copy->addTask(nativeUrl(root / "src" / "kit", IUrl::kFolder), nullptr);
    copy->addTask(nativeUrl(root / "src" / "b.wav"), nullptr);
    copy->addTask(nativeUrl(root / "src" / "c.wav"), nullptr);
    // Cancels from inside the run: the step text of b.wav appears once its task has begun, which
    // is after "kit" has been copied completely.
    dialog->onStepText = [&](const std::string& text) {
        if (text == "Copying b.wav")
            dialog->cancel();  // Cancel while the second task runs
    };
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_FALSE(copy->run(String::fromUTF8("Copying files")));
    EXPECT_EQ(copy->getStatus(), BatchOperation::kAborted);
    // "kit" keeps state 1 although its copy is removed again; b.wav, stopped midway, gets 2, and
    // c.wav, not reached, stays 0.
    EXPECT_EQ(statesOf(*copy), (std::vector<int32>{1, 2, 0}));
    EXPECT_TRUE(namesInFolder(shared).empty());  // the copied folder went again, the third was never made
    // Not even the finished "kit" was announced, so observers never hear of a file that the
    // rollback then takes away.
    EXPECT_TRUE(signals.messages.empty());
    // The rollback removes the copies and leaves the originals alone.
    EXPECT_EQ(readTestFile(root / "src" / "kit" / "inner" / "kick.wav"), "kick");
}

// Two files on a volume whose trash refuses them: the first refusal brings up the question, and
// its answer also holds for the second file. Answering No makes both tasks fail.
TEST_F(FileOperationTest, DeletingFilesTheTrashRefusesAsksOnce) {
    struct Case {
        int32 answer;
        std::vector<int32> states;
        bool gone;
        std::vector<std::string> signalled;
        std::vector<std::string> alerts;
    };
    const std::string question1 = "The file \"" + (shared / "one.wav").string() +
                                  "\" could not be moved to trash.\n\nDo you want to permanently delete it?";
    // ReleaseFile is sent before the delete is tried, so it appears in both cases; FileRemoved
    // follows when the file is really gone. With No, a third alert reports the failures at the
    // end.
    const Case cases[] = {
        {IAlertService::kYes,
         {1, 1},
         true,
         {"ReleaseFile one.wav", "FileRemoved one.wav", "ReleaseFile two.wav", "FileRemoved two.wav"},
         {"Do you want to delete these files permanently?", question1}},
        {IAlertService::kNo,
         {2, 2},
         false,
         {"ReleaseFile one.wav", "ReleaseFile two.wav"},
         {"Do you want to delete these files permanently?", question1, "Some files could not be deleted."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        GetAlertService()->reset();
        signals.messages.clear();
        // Replaced before operation() binds it, and needed for each case because the checks at the
        // end read fixed positions of a log that starts empty.
        dialog = adopt(new RecordingDialog);
        // Written anew in each round, as the Yes case has deleted both files by the time the No
        // case starts.
        writeTestFile(shared / "one.wav", "1");
        writeTestFile(shared / "two.wav", "2");
        auto remove = operation(FileOperation::kDelete, fs::path());
        remove->addTask(nativeUrl(shared / "one.wav"), nullptr);
        remove->addTask(nativeUrl(shared / "two.wav"), nullptr);
        // The queue is used in order: the first answer goes to the confirmation, the second to the
        // trash question. Swapped, the No case would end at the confirmation and delete nothing.
        GetAlertService()->queueAnswer(IAlertService::kYes);  // the confirmation
        GetAlertService()->queueAnswer(c.answer);             // the trash question
        remove->run(String::fromUTF8("Deleting Files"));
        EXPECT_EQ(statesOf(*remove), c.states);
        EXPECT_EQ(fs::exists(shared / "one.wav"), !c.gone);
        EXPECT_EQ(fs::exists(shared / "two.wav"), !c.gone);
        EXPECT_EQ(signals.messages, c.signalled);
        std::vector<std::string> shown = alertsShown();
        // Has to stop the test on a mismatch, because the loop below indexes c.alerts by the
        // position in shown.
        ASSERT_EQ(shown.size(), c.alerts.size());
        // Compares only as much of each alert as the table gives, since an alert may carry further
        // text after the expected beginning.
        for (size_t i = 0; i < shown.size(); i++)
            EXPECT_EQ(shown[i].substr(0, c.alerts[i].size()), c.alerts[i]) << i;
        // Deletes show one bar while the step text still counts the items.
        EXPECT_EQ(dialog->log[1], "bars 1 1");
        // Entries 0 to 2 are the title, the bars and "begin", so the first counted text is entry
        // 3.
        EXPECT_EQ(dialog->log[3], "text File 1 of 2");
    }
}

// The file and the trash lie in the same temporary folder here, so the move to the trash works and
// the one queued answer, for the confirmation, is enough. Observers get the same two signals as
// for a permanent delete.
TEST_F(FileOperationTest, LocalDeletesGoToTheTrash) {
    writeTestFile(root / "src" / "take.wav", "take");
    auto remove = operation(FileOperation::kDelete, fs::path());
    remove->addTask(nativeUrl(root / "src" / "take.wav"), nullptr);
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(remove->run(String::fromUTF8("Deleting Files")));
    EXPECT_EQ(readTestFile(root / "data" / "Trash" / "files" / "take.wav"), "take");
    EXPECT_EQ(signals.messages, (std::vector<std::string>{"ReleaseFile take.wav", "FileRemoved take.wav"}));
}

TEST_F(FileOperationTest, AMoveAnnouncesOnlyWhatHappened) {
    fs::create_directories(root / "src" / "kit");
    writeTestFile(root / "src" / "kit" / "kick.wav", "kick");
    auto move = operation(FileOperation::kMove, shared);
    // The folder goes to the second volume as one task, so its contents are moved with it but the
    // signals name just "kit".
    move->addTask(nativeUrl(root / "src" / "kit", IUrl::kFolder), nullptr);
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(move->run(String::fromUTF8("Moving files")));
    // The question shows the last component of the target path, not the full path.
    EXPECT_EQ(alertsShown().at(0), "Do you want to move this folder to \"" + shared.filename().string() + "\"?");
    EXPECT_EQ(signals.messages, (std::vector<std::string>{"ReleaseFile kit", "FileRemoved kit", "FileCreated kit"}));
    EXPECT_FALSE(fs::exists(root / "src" / "kit"));
    EXPECT_EQ(readTestFile(shared / "kit" / "kick.wav"), "kick");

    // A move that fails (the source is gone) says so once and announces no removal.
    signals.messages.clear();
    // Clears the alerts of the successful move, so that the counts below belong to the failing
    // one.
    GetAlertService()->reset();
    auto failing = operation(FileOperation::kMove, root / "dst");
    failing->addTask(nativeUrl(root / "src" / "missing.wav"), nullptr);
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_FALSE(failing->run(String::fromUTF8("Moving files")));
    // ReleaseFile goes out before the move is tried, so it is sent even for a missing source.
    // FileRemoved and FileCreated wait for success and do not appear.
    EXPECT_EQ(signals.messages, (std::vector<std::string>{"ReleaseFile missing.wav"}));
    EXPECT_EQ(statesOf(*failing), (std::vector<int32>{2}));
    EXPECT_FALSE(failing->getTasks()[0]->errorText.isEmpty());
    // The confirmation and one failure report. The count is asserted because the next line reads
    // index 1.
    ASSERT_EQ(alertsShown().size(), 2u);
    EXPECT_EQ(alertsShown()[1].substr(0, 30), "Some files could not be moved.");
}

TEST_F(FileOperationTest, DecliningTheQuestionTouchesNothing) {
    writeTestFile(root / "src" / "a.wav", "a");
    auto copy = operation(FileOperation::kCopy, root / "dst");
    copy->addTask(nativeUrl(root / "src" / "a.wav"), nullptr);
    GetAlertService()->queueAnswer(IAlertService::kNo);
    EXPECT_FALSE(copy->run(String::fromUTF8("Copying files")));
    EXPECT_TRUE(namesInFolder(root / "dst").empty());
    // The title is set before the question is asked; bars and "begin" come after a Yes, so a
    // declined run shows no progress.
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"title Copying files"}));
    EXPECT_EQ(statesOf(*copy), (std::vector<int32>{0}));
}

// "." and ".." are refused because they name existing folders, and a slash because it would make
// more than one segment. "..." has no such meaning and is an ordinary name.
TEST(FileNameRuleTest, NamesAUserTypesAreOneLegalSegment) {
    struct Case {
        const char16_t* name;
        bool legal;
    };
    const Case cases[] = {{u"Take", true}, {u"Take.wav", true}, {u".hidden", true}, {u"...", true},
                          {u"", false},    {u".", false},       {u"..", false},     {u"a/b", false},
                          {u"/", false},   {u"../x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isLegalFileName(String::fromUnits(reinterpret_cast<const uchar*>(c.name),
                                                    int32(std::char_traits<char16_t>::length(c.name)))),
                  c.legal);
}

TEST_F(FileOperationTest, NewFoldersStayInsideTheirFolderWithAFreeName) {
    std::vector<std::string> proposals;
    // Builds a dialog callback. It first records the name it is handed, which is the proposal,
    // then overwrites it with the typed text and confirms with true. The text is captured by
    // value, as the callback outlives this call; the list is captured by reference.
    auto answer = [&](const char* text) {
        return [&proposals, text](String& name) {
            proposals.push_back(operationText(name));
            name = String::fromUTF8(text);
            return true;
        };
    };
    EXPECT_TRUE(createNewFolder(nativeUrl(root / "dst", IUrl::kFolder), answer("Drums")));
    EXPECT_TRUE(createNewFolder(nativeUrl(root / "dst", IUrl::kFolder), answer("Drums")));
    // Slashes are replaced by "_", so "../../escape" becomes the single segment ".._.._escape"
    // inside dst. The ".." on the next line has no slash to replace and is refused.
    EXPECT_TRUE(createNewFolder(nativeUrl(root / "dst", IUrl::kFolder), answer("../../escape")));
    EXPECT_FALSE(createNewFolder(nativeUrl(root / "dst", IUrl::kFolder), answer("..")));
    // A callback that returns false stands for a cancelled dialog: no folder and no signal.
    EXPECT_FALSE(createNewFolder(nativeUrl(root / "dst", IUrl::kFolder), [](String&) { return false; }));
    EXPECT_EQ(proposals[0], "New folder");
    EXPECT_EQ(namesInFolder(root / "dst"), (std::set<std::string>{"Drums", "Drums (2)", ".._.._escape"}));
    EXPECT_EQ(namesInFolder(root), (std::set<std::string>{"src", "dst"}));
    EXPECT_EQ(signals.messages, (std::vector<std::string>{"FileCreated Drums", "FileCreated Drums (2)",
                                                          "FileCreated .._.._escape"}));
}

// A renamer whose dialog answers from a list: each entry is typed into "Name" and confirmed, or
// cancels when it is null.
class ScriptedRenamer : public FileRenamer {
public:
    using FileRenamer::FileRenamer;
    std::vector<const char*> answers;
    std::vector<std::string> shown;  // the "Name" text each time the dialog comes up
    std::function<void(ScriptedRenamer&)> beforeAnswer;

protected:
    // Plays one round of the dialog. It records the name field as the renamer filled it, lets the
    // hook change things, then types the answer for this round. Returning 0 means cancelled, 1
    // confirmed.
    int32 runDialog(const String&) override {
        GetSignalHandler()->flush();  // a posted warning shows over the reopened dialog
        shown.push_back(operationText(getNameText()));
        if (beforeAnswer)
            beforeAnswer(*this);
        // The current round was already added to shown, so its answer is at size() - 1. Running
        // out of answers counts as Cancel, which keeps a renamer that asks once too often from
        // looping forever.
        if (shown.size() > answers.size() || !answers[shown.size() - 1])
            return 0;
        setNameText(String::fromUTF8(answers[shown.size() - 1]));
        return 1;
    }
};

TEST_F(FileOperationTest, TheRenamerAsksUntilTheNameIsFree) {
    writeTestFile(root / "src" / "Take.wav", "take");
    writeTestFile(root / "src" / "Other.wav", "other");
    {
        // Shown without extension; a clash warns and asks again, renaming nothing.
        auto renamer = adopt(new ScriptedRenamer(nativeUrl(root / "src" / "Take.wav")));
        // "Other" clashes with Other.wav and warns; the blank name asks again without a warning;
        // "a/b" warns; null cancels.
        renamer->answers = {"Other", "  ", "a/b", nullptr};
        EXPECT_FALSE(renamer->run(String::fromUTF8("Rename File")));
        // Each entry shows what the round before left in the field. After "Other" comes "Other",
        // and after the two blanks comes an empty field, so the typed name was trimmed.
        EXPECT_EQ(renamer->shown, (std::vector<std::string>{"Take", "Other", "", "a/b"}));
        EXPECT_EQ(alertsShown().at(0), "A file with this name already exists.");
        EXPECT_EQ(alertsShown().size(), 2u);  // the clash and the name with "/"
        EXPECT_EQ(namesInFolder(root / "src"), (std::set<std::string>{"Take.wav", "Other.wav"}));
    }
    GetAlertService()->reset();
    {
        // "Show Extension" on: the field reads Take.wav; Take.aif is taken as typed.
        auto renamer = adopt(new ScriptedRenamer(nativeUrl(root / "src" / "Take.wav")));
        renamer->answers = {"Take.aif"};
        // Runs after the field was recorded, so the entry "Take" is replaced with what the field
        // reads once the extension is switched on.
        renamer->beforeAnswer = [](ScriptedRenamer& self) {
            self.getParameters().findParameter(CString("Show Extension"))->setValue(Variant(int64(1)), true);
            self.shown.back() = operationText(self.getNameText());
        };
        EXPECT_TRUE(renamer->run(String::fromUTF8("Rename File")));
        EXPECT_EQ(renamer->shown, (std::vector<std::string>{"Take.wav"}));
        EXPECT_EQ(namesInFolder(root / "src"), (std::set<std::string>{"Take.aif", "Other.wav"}));
        EXPECT_EQ(signals.messages, (std::vector<std::string>{"ReleaseFile Take.wav", "FileMoved Take.wav 1"}));
        EXPECT_TRUE(alertsShown().empty());
    }
    {
        // The unchanged name ends the loop without a rename.
        auto renamer = adopt(new ScriptedRenamer(nativeUrl(root / "src" / "Take.aif")));
        // "Take" counts as unchanged although the file is Take.aif, because a new renamer starts
        // with the extension hidden; the switch set in the block above does not carry over.
        renamer->answers = {"Take"};
        EXPECT_FALSE(renamer->run(String::fromUTF8("Rename File")));
        EXPECT_TRUE(fs::exists(root / "src" / "Take.aif"));
    }
    {
        // A plain rename keeps the extension.
        auto renamer = adopt(new ScriptedRenamer(nativeUrl(root / "src" / "Take.aif")));
        // The hidden extension is added back to the typed name: "Take 2" becomes "Take 2.aif".
        renamer->answers = {"Take 2"};
        EXPECT_TRUE(renamer->run(String::fromUTF8("Rename File")));
        EXPECT_EQ(namesInFolder(root / "src"), (std::set<std::string>{"Take 2.aif", "Other.wav"}));
    }
}

}  // namespace

namespace {

// A task that records what the batch does with it.
class ScriptedTask : public BatchTask {
public:
    // Tasks write to the log of the test, which is held by reference and therefore has to outlive
    // them.
    ScriptedTask(std::vector<std::string>& log, const char* name, bool prepares = true)
        : log(log), name(name), prepares(prepares) {
        // Tells the batch that this task reports no steps, so the dialog is set to one bar ("bars
        // 1 1") instead of two.
        usesStepProgress = false;
    }
    bool prepare() override { return prepares; }
    // Logged before the hook runs. It returns true even if the hook cancels, so a cancelled task
    // can still count as performed.
    bool perform(IProgressNotify*) override {
        log.push_back(name + " perform");
        if (onPerform)
            onPerform();
        return true;
    }
    void abort() override { log.push_back(name + " abort"); }
    void onBatchCompleted() override { log.push_back(name + " completed"); }
    void onBatchCanceled() override { log.push_back(name + " canceled"); }

    std::vector<std::string>& log;
    std::string name;
    bool prepares;
    std::function<void()> onPerform;
};

TEST(BatchOperationTest, CancelStopsBeforeTheNextTaskAndEveryTaskHearsOfIt) {
    std::vector<std::string> log;
    auto dialog = adopt(new RecordingDialog);
    auto batch = adopt(new BatchOperation);
    batch->setProgressDialog(dialog.get());
    batch->stepFormat = String::fromUTF8("Preset %(1) of %(2)");
    // Keeps the tasks by their own type, so that onPerform can be set after they were handed to
    // the batch.
    std::vector<AutoPtr<ScriptedTask>> tasks;
    for (const char* name : {"one", "two", "three", "four"}) {
        tasks.push_back(adopt(new ScriptedTask(log, name)));
        batch->addTask(tasks.back().get());
    }
    // Cancels while "two" is performing; the batch notices once perform has returned.
    tasks[1]->onPerform = [&] { dialog->cancel(); };
    EXPECT_FALSE(batch->run(String::fromUTF8("Importing")));
    // abort goes to the one task that was running. onBatchCanceled then goes to all four in list
    // order, also to "three" and "four", which never performed.
    EXPECT_EQ(log, (std::vector<std::string>{"one perform", "two perform", "two abort", "one canceled", "two canceled",
                                             "three canceled", "four canceled"}));
    // "two" has state 1 because its perform returned true. The cancel shows in the status of the
    // batch, not in the state of that task.
    EXPECT_EQ(statesOf(*batch), (std::vector<int32>{1, 1, 0, 0}));
    EXPECT_EQ(batch->getStatus(), BatchOperation::kAborted);
    // Tasks without a progress of their own: one bar, yet the steps are counted.
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"title Importing", "bars 1 1", "begin", "text Preset 1 of 4",
                                                     "step ", "text Preset 2 of 4", "step ", "end", "bars 1 -1"}));
}

TEST(BatchOperationTest, ATaskThatCannotPrepareFailsWithTheCollectedError) {
    std::vector<std::string> log;
    auto dialog = adopt(new RecordingDialog);
    auto batch = adopt(new BatchOperation);
    batch->setProgressDialog(dialog.get());
    auto failing = adopt(new ScriptedTask(log, "failing", false));
    auto fine = adopt(new ScriptedTask(log, "fine"));
    batch->addTask(failing.get());
    batch->addTask(fine.get());
    // The batch takes its error texts from this global handler, so an error left by another test
    // could end up on a task here.
    GetErrorHandler()->clear();
    failing->onPerform = [] {};
    // Fails like the first task but reports a reason beforehand, which the batch is expected to
    // store as the errorText of this task.
    struct Reporter : ScriptedTask {
        using ScriptedTask::ScriptedTask;
        bool prepare() override {
            GetErrorHandler()->reportError(String::fromUTF8("Disk busy"));
            return false;
        }
    };
    auto reporting = adopt(new Reporter(log, "reporting"));
    batch->addTask(reporting.get());
    EXPECT_FALSE(batch->run(String::fromUTF8("Work")));
    // A task that fails in prepare does not stop the batch: "fine", between the two failing ones,
    // is still performed.
    EXPECT_EQ(statesOf(*batch), (std::vector<int32>{2, 1, 2}));
    // The failing tasks skip perform but still get onBatchCompleted, so a task can clean up there
    // whatever its own outcome was.
    EXPECT_EQ(log, (std::vector<std::string>{"fine perform", "failing completed", "fine completed", "reporting completed"}));
    // No error was reported for this task, so its text stays empty and "Disk busy" stays with the
    // task that caused it.
    EXPECT_TRUE(batch->getTasks()[0]->errorText.isEmpty());
    EXPECT_EQ(operationText(batch->getTasks()[2]->errorText), "Disk busy");
    // One failed task is enough for kFailed, even though another succeeded.
    EXPECT_EQ(batch->getStatus(), BatchOperation::kFailed);
    GetErrorHandler()->clear();

    // No tasks: false after prepare, nothing shown.
    auto empty = adopt(new BatchOperation);
    auto quiet = adopt(new RecordingDialog);
    empty->setProgressDialog(quiet.get());
    EXPECT_FALSE(empty->run(String::fromUTF8("Nothing")));
    EXPECT_EQ(quiet->log, (std::vector<std::string>{"title Nothing"}));
}

}  // namespace

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child with its own mount namespace the folder becomes a read-only tmpfs holding
// "locked.wav"; a delete of it fails with the access-denied reason and the path, not an
// input/output error, and the file stays. The child's exit code tells the failed step.
TEST(FileOperationWriteProtectionTest, ADeleteOfAWriteProtectedFileSaysAccessDenied) {
    TemporaryFolder folder("quorix-ops-ro");
    ASSERT_FALSE(folder.path.empty());
    const std::string locked = folder.path + "/ro";
    fs::create_directories(locked);
    // Mount namespaces belong to a process, so the work happens in a child and the test process
    // keeps its own view of the file system.
    pid_t child = ::fork();
    if (child == 0) {
        // Order matters: first an own namespace, then private propagation, so that the tmpfs
        // mounted last does not spread back to the parent. unshare and mount need privileges;
        // without them the child ends with 100 and the test fails.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", locked.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(100);
        // The stream is a temporary and closes at the end of the statement. The file has to be
        // written and closed before the remount, which fails while a file is open for writing.
        std::ofstream(locked + "/locked.wav") << "locked";
        if (::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(101);
        auto dialog = adopt(new RecordingDialog);
        auto remove = adopt(new FileOperation(FileOperation::kDelete));
        remove->setProgressDialog(dialog.get());
        remove->addTask(nativeUrl(locked + "/locked.wav"), nullptr);
        GetAlertService()->reset();
        // One answer, for the confirmation. The check for exactly two alerts below also shows that
        // no trash question came up for a write-protected file.
        GetAlertService()->queueAnswer(IAlertService::kYes);
        if (remove->run(String::fromUTF8("Deleting Files")))
            ::_exit(1);
        // The task must keep the reason together with the full path, for example "Access denied
        // (<folder>/ro/locked.wav)".
        if (operationText(remove->getTasks()[0]->errorText) != "Access denied (" + locked + "/locked.wav)")
            ::_exit(2);
        if (!fs::exists(locked + "/locked.wav"))
            ::_exit(3);
        std::vector<std::string> shown = alertsShown();
        if (shown.size() != 2 || shown[1].find("Some files could not be deleted.") != 0 ||
            shown[1].find("Access denied") == std::string::npos)
            ::_exit(4);
        // Posted signals are delivered while the objects still exist. _exit then ends the child
        // without running destructors or exit handlers, so the temporary folder is left for the
        // parent to remove.
        GetSignalHandler()->flush();
        ::_exit(0);
    }
    // fork returns -1 on failure, and waitpid would take that as "any child".
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
