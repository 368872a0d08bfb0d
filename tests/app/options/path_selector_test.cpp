// The folder selector: its path and display text, dropped folders, and the folder dialog that
// answers later (or is not there).
#include "options_test_support.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/pathselector.h"
#include "quorix/storage/asyncoperation.h"

namespace Tessaly::Test {
namespace {

Url folderUrl(const char* path) {
    Url url;
    url.fromPosixPath(path, IUrl::kFolder);
    return url;
}

std::string pathText(PathSelector& selector) {
    String text;
    selector.getParameters().getParameterByTag(PathSelector::kPathStringTag)->toString(text);
    return MutableCString(text, Encoding::kUTF8).text();
}

// The GUI library's folder dialog: opened without blocking, answered by the test.
class FolderDialog : public Unknown, public IObjectFactory, public IFolderSelector {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kFolderSelectorClass)
            return kClassNotRegistered;
        created++;
        return queryInterface(iid, object);
    }
    void setFolder(const IUrl& folder) override { startFolder.assign(folder); }
    IUrl* getFolder() override { return &chosen; }
    bool run(const String&, IUnknown*, int32) override { return false; }
    IAsyncOperation* runAsync(const String&, IUnknown*) override {
        if (!answersLater)
            return nullptr;
        operation = adopt(new AsyncOperation);
        operation->setState(IAsyncOperation::kStarted);
        return share(operation->asAsyncOperation()).detach();
    }

    // The user's answer: result (non-zero: a folder was chosen) and the folder.
    void answer(int64 result, const char* folder) {
        chosen.assign(folderUrl(folder));
        operation->setResult(Variant(result));
        operation->setState(IAsyncOperation::kCompleted);
    }

    int created = 0;
    bool answersLater = true;
    Url startFolder;
    Url chosen;
    AutoPtr<AsyncOperation> operation;
};

tresult FolderDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IFolderSelector)
    return Unknown::queryInterface(iid, object);
}

class PathSelectorTest : public OptionsTest {
protected:
    PathSelectorTest() { selector->addObserver(recorder.asObserver()); }
    ~PathSelectorTest() override {
        dialog->operation = nullptr;  // a question never answered holds the selector and the dialog
        selector->removeObserver(recorder.asObserver());
        if (dialogRegistered)
            GetPlugInManager()->unregisterFactory(dialog->unknown());
    }
    void registerDialog() {
        ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
        dialogRegistered = true;
    }
    // The objects of a drag.
    static AutoPtr<UnknownList> dragged(std::initializer_list<Object*> objects) {
        auto list = adopt(new UnknownList);
        for (Object* object : objects)
            list->add(object->asUnknown(), false);  // the list takes the reference
        return list;
    }

    Recorder recorder;
    AutoPtr<PathSelector> selector = adopt(new PathSelector(String::fromASCII("ContentPath")));
    AutoPtr<FolderDialog> dialog = adopt(new FolderDialog);
    bool dialogRegistered = false;
};

TEST_F(PathSelectorTest, APathShowsAsItsTextAndIsAnnouncedAtOnce) {
    EXPECT_EQ(PathSelector().getName(), String::fromASCII("PathSelector"));
    EXPECT_EQ(selector->getName(), String::fromASCII("ContentPath"));
    selector->setPath(folderUrl("/srv/music"));
    EXPECT_EQ(pathText(*selector), "/srv/music");
    EXPECT_EQ(recorder.withId("changed").size(), 1u);
    EXPECT_EQ(selector->getObject("DataTarget", IDataTarget::iid), static_cast<IDataTarget*>(selector.get()));
}

TEST_F(PathSelectorTest, DropsTakeTheFirstFolderAndNothingWhileTheButtonIsDisabled) {
    Url file;
    file.fromPosixPath("/srv/song.wav", IUrl::kFile);
    const struct {
        const char* what;
        AutoPtr<UnknownList> data;
        bool enabled;
        bool taken;
        const char* path;
    } cases[] = {
        {"a file", dragged({new Url(file)}), true, false, ""},
        {"no location", dragged({new Message("drag")}), true, false, ""},
        {"two folders", dragged({new Url(file), new Url(folderUrl("/srv/a")), new Url(folderUrl("/srv/b"))}), true, true,
         "/srv/a"},
        {"a folder while disabled", dragged({new Url(folderUrl("/srv/c"))}), false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        selector->removeObserver(recorder.asObserver());
        selector = adopt(new PathSelector);
        selector->addObserver(recorder.asObserver());
        recorder.messages.clear();
        selector->setEnabled(c.enabled);
        EXPECT_EQ(selector->canInsertData(c.data->asUnknownList()), c.taken);
        EXPECT_EQ(selector->insertData(c.data->asUnknownList()), c.taken);
        EXPECT_EQ(pathText(*selector), c.path);
        EXPECT_EQ(recorder.withId("changed").size(), c.taken ? 1u : 0u);
    }
}

TEST_F(PathSelectorTest, TheDialogsAnswerSetsThePathOnlyWhenAFolderWasChosen) {
    registerDialog();
    selector->setPath(folderUrl("/srv/start"));
    IParameter* button = selector->getParameters().getParameterByTag(PathSelector::kSelectPathTag);
    for (const auto& [result, expected] : {std::pair{int64(0), "/srv/start"}, std::pair{int64(1), "/srv/chosen"}}) {
        button->setValue(Variant(int64(result == 0 ? 1 : 0)), true);  // any change opens it
        ASSERT_NE(dialog->operation, nullptr);
        std::string start;
        getPosixPath(dialog->startFolder, start);
        EXPECT_EQ(start, "/srv/start") << "the dialog starts in the path";
        EXPECT_EQ(pathText(*selector), "/srv/start") << "nothing until the dialog answers";
        dialog->answer(result, "/srv/chosen");
        EXPECT_EQ(pathText(*selector), expected) << result;
        EXPECT_EQ(selector->getRetainCount(), 1u) << "the answered step lets go, though the dialog keeps it";
    }
}

TEST_F(PathSelectorTest, WithoutADialogNothingIsChosen) {
    selector->runSelector(false);  // no dialog class
    registerDialog();
    dialog->answersLater = false;  // a dialog that cannot run without blocking
    selector->runSelector(false);
    EXPECT_EQ(dialog->created, 1);
    EXPECT_EQ(pathText(*selector), "");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PathSelectorTest, ADeferredSelectorOpensFromTheEventLoopAndNeverForAGoneSelector) {
    registerDialog();
    selector->runSelector(true);
    EXPECT_EQ(dialog->created, 0);
    GetSignalHandler()->flush();
    EXPECT_EQ(dialog->created, 1);

    auto gone = adopt(new PathSelector);
    gone->runSelector(true);
    gone = nullptr;
    GetSignalHandler()->flush();
    EXPECT_EQ(dialog->created, 1);
}

}  // namespace
}  // namespace Tessaly::Test
