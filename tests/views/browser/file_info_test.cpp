// The information panes as tables of their parameters (files, folders, missing files, volumes),
// the preview pane that keeps or replaces its component, lets go of a released file, and shows
// the skin's forms with the facts in their labels.
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/fileinfo.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/view.h"
#include "quorix/gui/skin.h"
#include "quorix/object/formatter.h"
#include "quorix/object/identifiers.h"
#include "quorix/storage/file.h"
#include "quorix/storage/packageinfo.h"
#include "quorix/system/location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace file_info_test {

// Checks the panes that describe a selected file, folder, volume or package, and the preview
// component that hosts them. A registry picks the pane for a location; the tests then read its
// facts by name, either from the pane itself or from the labels of the view built from the skin.
// The fixture gives each test a fresh temporary folder with known files. Registry, mounted
// packages and application theme are shared by the whole process, so the tests that mount a
// package or set a theme undo it through small guard objects.
std::string plainText(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// "?" means there is no pane, or one of another kind. An empty string means that the pane exists
// but has nothing to tell under this name, so the two failures read differently.
std::string fact(IFileInfoComponent* info, const char* name) {
    auto* component = dynamic_cast<FileInfoComponent*>(info);
    return component ? plainText(component->getText(name)) : "?";
}

// Panes of one kind of location that the registry asks first: ".take" files get a pane that
// stays for the next location it accepts.
bool takePanesRegistered = false;

// The registry outlives a single test and the factory is not taken out again, so the flag keeps a
// second call from adding a duplicate.
void registerTakePanes() {
    if (takePanesRegistered)
        return;
    takePanesRegistered = true;
    FileInfoRegistry::instance().addFactory(
        [](const IUrl& url) -> AutoPtr<IFileInfoComponent> {
            String extension;
            // Null passes the location on to the next factory; this covers names without an
            // extension as well.
            if (!url.getExtension(extension) || extension != String::fromASCII("take"))
                return nullptr;
            // The pane is filled before it is handed out, so the registry's caller gets one that
            // already shows the location.
            auto info = adopt<IFileInfoComponent>(new StandardFileInfo);
            info->setFile(url);
            return info;
        },
        true);
}

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on an empty
        // path.
        ASSERT_FALSE(folder.path.empty());
        root = folder.path;
        fs::create_directories(root / "Kits");
        // The temporary stream closes at the end of the statement, so all 3000 bytes are on disk
        // before a test asks for the size.
        std::ofstream(root / "kick.wav") << std::string(3000, 'k');
        std::ofstream(root / "one.take") << "1";
        std::ofstream(root / "two.take") << "2";
    }
    TemporaryFolder folder{"quorix-file-info"};
    fs::path root;
};

TEST_F(FileInfoTest, TheStandardPaneTellsNamePathKindSizeAndDate) {
    struct Case {
        fs::path path;
        int32 type;
        const char* name;
        // The description depends on the registered file types, so the test asks the location for
        // it instead of spelling it out.
        const char* kind;  // null: the description of the location's file type
        bool hasSize;
        bool hasDate;
    };
    const Case cases[] = {
        {root / "kick.wav", IUrl::kFile, "kick", nullptr, true, true},
        {root / "Kits", IUrl::kFolder, "Kits", "Folder", false, false},
        // A location that cannot be examined: name, path and kind, no size or date.
        {root / "gone.wav", IUrl::kFile, "gone", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const Url url = nativeUrl(c.path, c.type);
        AutoPtr<IFileInfoComponent> info = FileInfoRegistry::instance().createInfo(url);
        ASSERT_TRUE(info);
        // Files, folders and missing files all get the fallback pane, which the preview replaces
        // for every new location.
        EXPECT_TRUE(info->isDefault());
        EXPECT_EQ(dynamic_cast<FileInfoComponent*>(info.get())->getInfoClass(), CString("StandardFileInfo"));
        // The name drops the extension, "kick.wav" giving "kick", while the full path below keeps
        // it.
        EXPECT_EQ(fact(info.get(), "fileName"), c.name);
        EXPECT_EQ(fact(info.get(), "fullPath"), c.path.string());
        const std::string kind = c.kind ? c.kind : plainText(url.getFileType().description);
        EXPECT_EQ(fact(info.get(), "fileType"), kind);
        // Only the presence of size and date is compared, since the date changes with each run.
        // Missing facts come back as empty text.
        EXPECT_EQ(!fact(info.get(), "fileSize").empty(), c.hasSize);
        EXPECT_EQ(!fact(info.get(), "dateModified").empty(), c.hasDate);
        // "fileInfo1" is the kind, empty for a folder; nothing else is answered.
        String first, second;
        EXPECT_TRUE(info->getAttribute(first, "fileInfo1"));
        EXPECT_EQ(plainText(first), c.type == IUrl::kFolder ? "" : kind);
        EXPECT_FALSE(info->getAttribute(second, "fileInfo2"));
    }
    // The size as the locale writes bytes.
    AutoPtr<IFileInfoComponent> kick = FileInfoRegistry::instance().createInfo(nativeUrl(root / "kick.wav"));
    // The expected text goes through the same formatter, so the check does not depend on the
    // locale's separators or units.
    EXPECT_EQ(fact(kick.get(), "fileSize"), plainText(printByteSize(Variant(3000.))));
    // A title given by the browser replaces the name; an empty one does not.
    kick->setIconAndTitle(nullptr, String::fromASCII("Kick Drum"));
    // The empty title comes second on purpose: had it replaced the first, the name would no longer
    // be "Kick Drum".
    kick->setIconAndTitle(nullptr, String());
    EXPECT_EQ(fact(kick.get(), "fileName"), "Kick Drum");
}

TEST_F(FileInfoTest, AMountedVolumeShowsItsUsedAndFreeSpace) {
    // The test needs a machine where this path is a mounted volume, as it usually is on Linux.
    const Url shm = nativeUrl("/dev/shm", IUrl::kFolder);
    AutoPtr<IFileInfoComponent> info = FileInfoRegistry::instance().createInfo(shm);
    auto* volume = dynamic_cast<VolumeInfoComponent*>(info.get());
    ASSERT_NE(volume, nullptr);
    EXPECT_FALSE(info->isDefault());
    EXPECT_EQ(volume->getInfoClass(), CString("VolumeFileInfo"));
    VolumeInfo expected;
    ASSERT_TRUE(GetFileSystem()->getVolumeInfo(expected, shm));
    // usedShare() is a fraction and the pane shows percent, so 0.25 would appear as 25. The
    // tolerance absorbs rounding and small changes between the two queries.
    EXPECT_NEAR(volume->getNumber("spaceUsed"), expected.usedShare() * 100., 0.01);
    EXPECT_NEAR(volume->getNumber("spaceUsed") + volume->getNumber("spaceNotUsed"), 100., 0.01);
    EXPECT_EQ(plainText(volume->getText("totalSize")), plainText(printByteSize(Variant(double(expected.totalSize)))));
    EXPECT_FALSE(volume->getText("spaceFree").isEmpty());
    EXPECT_FALSE(volume->getText("volumeLabel").isEmpty());
    EXPECT_TRUE(volume->getText("timeFree").isEmpty());
    Variant local;
    // Only the existence of the property is checked, not its value.
    ASSERT_TRUE(volume->getProperty(local, "isLocal"));
    // A plain folder is no volume; a package pane wants a package location.
    EXPECT_FALSE(volume->canHandle(nativeUrl(root / "Kits", IUrl::kFolder)));
    auto package = adopt(new PackageVolumeInfo);
    EXPECT_FALSE(package->canHandle(shm));
    Url packageVolume;
    // No package of this name is mounted here; the kind of location is enough for the pane to
    // accept it.
    packageVolume.setUrl(String::fromASCII("package://{none}"), IUrl::kFolder);
    EXPECT_TRUE(package->canHandle(packageVolume));
    // A package that is not mounted: empty package texts.
    package->updateVolume();
    for (const char* name : {"vendor", "description", "copyright", "website"})
        EXPECT_TRUE(package->getText(name).isEmpty()) << name;
}

TEST_F(FileInfoTest, AMountedPackageShowsItsMetaInformation) {
    // A folder package with its meta information, mounted.
    Url location = nativeUrl(root / "package", IUrl::kFolder);
    AutoPtr<IPackage> written;
    PackageError error;
    // Creates the package as a folder on disk; it is opened a second time for reading further
    // down.
    ASSERT_TRUE(GetPackageHandler()->openPackage(location, FileMode::kCreate, written.receive(), &error));
    auto info = adopt(new PackageInfo);
    info->setString("Package:Vendor", String::fromASCII("Tessaly Sounds"));
    info->setString("Package:Description", String::fromASCII("Drum kits"));
    info->setString("Package:Copyright", String::fromASCII("(c) 2026"));
    info->setString("Package:Website", String::fromASCII("https://example.invalid/kits"));
    {
        // The inner block ends the archive's life before the package it writes to is let go.
        auto archive = adopt(new ArchiveHandler(written.get(), CString()));
        ASSERT_TRUE(info->saveTo(*archive));
    }
    // The writing reference is dropped before the same location is opened for reading.
    written = nullptr;
    AutoPtr<IPackage> package;
    ASSERT_TRUE(GetPackageHandler()->openPackage(location, FileMode::kRead, package.receive(), &error));
    const String mountName = String::fromASCII("file-info-test-kits");
    ASSERT_TRUE(GetPackageHandler()->mountPackage(mountName, package.get()));
    // Unmounts even when a later assertion leaves the test early. Declared after the package and
    // before the pane, it runs once the pane is gone and while the package still exists.
    struct Unmount {
        String name;
        ~Unmount() { GetPackageHandler()->unmountPackage(name); }
    } unmount{mountName};

    Url volume;
    // The host part of the address is the mount name, which is how the pane finds the package.
    volume.setUrl(String::fromASCII("package://file-info-test-kits"), IUrl::kFolder);
    AutoPtr<IFileInfoComponent> pane = FileInfoRegistry::instance().createInfo(volume);
    auto* packagePane = dynamic_cast<PackageVolumeInfo*>(pane.get());
    // The cast also proves the registry's choice: a plain volume pane would give null here.
    ASSERT_NE(packagePane, nullptr);
    EXPECT_EQ(packagePane->getInfoClass(), CString("PackageVolumeInfo"));
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"vendor", "Tessaly Sounds"},
        {"description", "Drum kits"},
        {"copyright", "(c) 2026"},
        {"website", "https://example.invalid/kits"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainText(packagePane->getText(c.name)), c.text) << c.name;
    // The package keeps its own icon.
    EXPECT_FALSE(pane->setIconAndTitle(nullptr, String::fromASCII("Other")));
}

TEST_F(FileInfoTest, ThePreviewKeepsAPaneThatAcceptsTheNextLocation) {
    registerTakePanes();
    auto preview = adopt(new FilePreviewComponent(String::fromASCII("Preview")));
    // Not shown anywhere: nothing is made.
    preview->setFile(nativeUrl(root / "kick.wav"), nullptr, String());
    EXPECT_EQ(preview->getInfo(), nullptr);

    // From here on the component makes panes without any view, because its published parameters
    // need the facts.
    preview->publishParameters();
    // Reads the parameter afresh on each call, so it shows the state after the latest setFile or
    // release.
    auto info1 = [&] {
        Variant value;
        preview->getParameterByTag(FilePreviewComponent::kFileInfo1)->getValue(value);
        return plainText(value.asString());
    };
    // The default pane is made anew for every location.
    preview->setFile(nativeUrl(root / "kick.wav"), nullptr, String());
    IFileInfoComponent* first = preview->getInfo();
    ASSERT_NE(first, nullptr);
    // Holding the old pane keeps its address in use. Otherwise the new pane could be allocated at
    // the same place and the pointer comparison below would prove nothing.
    AutoPtr<IFileInfoComponent> keepFirst = share(first);
    preview->setFile(nativeUrl(root / "Kits", IUrl::kFolder), nullptr, String());
    EXPECT_NE(preview->getInfo(), first);
    EXPECT_EQ(info1(), "");
    // A pane that is not the default stays while it accepts the location.
    preview->setFile(nativeUrl(root / "one.take"), nullptr, String::fromASCII("One"));
    IFileInfoComponent* take = preview->getInfo();
    ASSERT_NE(take, nullptr);
    // The class is the same StandardFileInfo as in the fallback, yet a pane from a registered
    // factory does not count as the default. That is why the preview may keep it.
    EXPECT_FALSE(take->isDefault());
    EXPECT_EQ(fact(take, "fileName"), "One");
    preview->setFile(nativeUrl(root / "two.take"), nullptr, String());
    EXPECT_EQ(preview->getInfo(), take);
    // The title "One" belonged to the previous file and must not stick to the pane when it takes
    // the next location.
    EXPECT_EQ(fact(take, "fileName"), "two");

    // Releasing another file changes nothing; releasing the shown one empties the pane.
    File::signalFileSystem(Signals::kReleaseFile, nativeUrl(root / "one.take"));
    EXPECT_EQ(preview->getInfo(), take);
    File::signalFileSystem(Signals::kReleaseFile, nativeUrl(root / "two.take"));
    // The pane, the remembered location and the published text all go together, so nothing refers
    // to the released file any more.
    EXPECT_EQ(preview->getInfo(), nullptr);
    EXPECT_TRUE(preview->getUrl().isEmpty());
    EXPECT_EQ(info1(), "");
}

// The title of the view of that name below view (depth first), "-" without one.
std::string labelText(IView* view, const char* name) {
    if (!view)
        return "-";
    Variant value;
    // The view itself is tested before its children, so the outermost match wins. A label with an
    // empty title returns "", which differs from the "-" of a missing label.
    if (view->getAttribute(value, kViewName) && plainText(value.asString()) == name) {
        Variant title;
        view->getAttribute(title, kViewTitle);
        return plainText(title.asString());
    }
    for (int32 i = 0; i < view->countChildren(); i++) {
        std::string found = labelText(view->getChild(i), name);
        if (found != "-")
            return found;
    }
    return "-";
}

TEST_F(FileInfoTest, TheSkinsFormsShowTheFacts) {
    ResourceUrl location(String::fromASCII("default.skin"));
    ITheme* loaded = nullptr;
    Error error;
    ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk);
    // Adopted only after the open has succeeded; the theme arrives through a plain pointer that
    // carries a reference.
    auto theme = adopt(loaded);
    Component::setApplicationTheme(theme.get());
    // Clears the application theme on every way out of the test. It is declared after the theme,
    // so the clearing happens before that reference is released.
    struct Reset {
        ~Reset() { Component::setApplicationTheme(nullptr); }
    } reset;
    // The first three names are "Quorix/" plus the info class that each pane reports, so renaming
    // a class or a form breaks the match.
    for (const char* form : {"Quorix/StandardFileInfo", "Quorix/VolumeFileInfo", "Quorix/PackageVolumeInfo",
                             "Quorix/FileBrowser"})
        EXPECT_NE(queryBorrowed<ISkinCatalog>(theme.get())->findForm(form), nullptr) << form;

    auto preview = adopt(new FilePreviewComponent(String::fromASCII("Preview")));
    // The file is set while there is no view, so the frame created next has to build its pane from
    // the remembered location.
    preview->setFile(nativeUrl(root / "kick.wav"), nullptr, String());
    AutoPtr<IView> frame = adopt(preview->createView("FileInfoFrame", Variant(), Rect(0, 0, 384, 240)));
    ASSERT_TRUE(frame);
    // The pane's form is the only child and fills the whole frame.
    ASSERT_EQ(frame->countChildren(), 1);
    EXPECT_EQ(frame->getChild(0)->getSize(), Rect(0, 0, 384, 240));
    EXPECT_EQ(labelText(frame.get(), "fileName"), "kick");
    EXPECT_EQ(labelText(frame.get(), "fileSize"), plainText(printByteSize(Variant(3000.))));
    EXPECT_EQ(labelText(frame.get(), "fullPath"), (root / "kick.wav").string());

    // The next location: the labels follow.
    preview->setFile(nativeUrl(root / "Kits", IUrl::kFolder), nullptr, String());
    // The same frame is read again: the component has to exchange the content inside the view it
    // already gave out.
    EXPECT_EQ(labelText(frame.get(), "fileName"), "Kits");
    EXPECT_EQ(labelText(frame.get(), "fileType"), "Folder");
    // Empty and not "-": the label is still in the form, but a folder has no size to show.
    EXPECT_EQ(labelText(frame.get(), "fileSize"), "");
    // A volume's form.
    preview->setFile(nativeUrl("/dev/shm", IUrl::kFolder), nullptr, String());
    // The size of the volume differs between machines, so it is enough that the label exists.
    EXPECT_NE(labelText(frame.get(), "totalSize"), "-");
    EXPECT_NE(labelText(frame.get(), "spaceUsed").find('%'), std::string::npos);
    frame = nullptr;
    // Dropping the frame destroys the view, and the component must forget its pointer to it.
    EXPECT_EQ(preview->getFrameView(), nullptr);
}

}  // namespace file_info_test
