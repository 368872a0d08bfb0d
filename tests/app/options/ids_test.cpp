// The option pages' interface and class ids against their published text forms: the options
// dialog of the GUI library finds pages, lists and command states only by these, and the pages
// reach the GUI library's services by them. The path classes are made by their class names.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/pathlist.h"
#include "tessaly/options/pathselector.h"
#include "tessaly/options/useroption.h"
#include "quorix/object/classregistry.h"
#include "quorix/params/parammenu.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

// Checks two kinds of fixed names that code outside a class relies on. The first test parses each
// published id text and compares the result with the constant, so a mistyped digit on either side
// shows up. The second looks classes up by name in the process-wide class registry, then creates
// an object from each record and checks its parent, class and default name. Both tests are
// table-driven and keep no state between rows.
TEST(OptionIds, ConstantsHaveThePublishedTextForm) {
    const struct {
        const UID& id;
        const char* text;
    } rows[] = {{IUserOption::iid, "{F5C54669-B7BD-43BA-B3C7-2ECE5B2595F9}"},
                {IUserOptionList::iid, "{A3FD6C2C-00C1-4F46-8AFF-F6CEAD7287D1}"},
                {IUserOptionDialog::iid, "{FBD80A3A-979D-491D-A1EC-0692E9D16D6B}"},
                {kUserOptionDialogClass, "{06E0C7B4-073E-4187-A530-A0DF8DF60526}"},
                {ICommandState::iid, "{D9D1CB64-1C0F-4C16-B62F-80D6D6FA149C}"},
                {kColorSchemesClass, "{E7E2611A-DD45-4FE1-AF76-6F780028801E}"},
                {IColorSchemes::iid, "{6CB3EFEF-0C27-492B-A7C4-3D8B54658C36}"},
                {kFolderSelectorClass, "{898FBF4D-015D-4754-930A-F17AA70082FC}"},
                {IFolderSelector::iid, "{487EC5B4-196B-48F5-8600-E641EBA2B921}"},
                {kFileSelectorClass, "{ACFD316A-371D-4BA2-9B7E-45CEC87A2CBF}"},
                {IFileSelector::iid, "{ABCBBF1B-0A5B-4194-9498-06495EFD7E99}"},
                {kDpiServiceClass, "{E1655BDB-007B-48DD-939B-707BA868E696}"},
                {IDpiService::iid, "{1CFC3769-2C73-4E10-A650-101DF9B8EC79}"},
                {kGraphicsServiceClass, "{6266D1A9-AAF9-48F6-976B-42F8D0C41E94}"},
                {IGraphicsService::iid, "{F8B79037-3FBB-4B78-B3DC-23FBB32A6DE5}"},
                {IDpiScaleSource::iid, "{F5B09F71-6F3F-4F03-A54A-B249B82962D6}"},
                {IDataTarget::iid, "{9967D17C-A519-4C00-A7CD-921E4D7C5ECB}"},
                {IMenu::iid, "{3549F3A9-D5D8-49EA-ADB6-D90A07EF178D}"}};
    for (const auto& row : rows) {
        UID scanned;
        // The text is parsed rather than the id printed, so the comparison does not depend on how
        // an id is formatted. An unreadable text ends the test here, before an unfilled id is
        // compared.
        ASSERT_TRUE(scanned.scan(row.text)) << row.text;
        EXPECT_EQ(scanned, row.id) << row.text;
    }
}

TEST(PathClasses, EachClassIsMadeByItsNameWithItsDefaultName) {
    const struct {
        const char* name;
        const char* parent;
        const char* objectName;
    } classes[] = {{"PathList", "Object", nullptr},
                   {"PathListComponent", "Component", "PathList"},
                   {"PathSelector", "Component", "PathSelector"},
                   {"PathSelectorWithHistory", "PathSelector", "PathSelector"}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        MetaClass* record = ClassRegistry::instance().findClass(c.name);
        ASSERT_NE(record, nullptr);
        // Guards the next line, which reads the parent's name.
        ASSERT_NE(record->getParent(), nullptr);
        EXPECT_STREQ(record->getParent()->getName(), c.parent);
        // The new object is owned by this pointer and released at the end of each round.
        AutoPtr<Object> made = adopt(record->createObject());
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isClass(record));
        // PathList derives from Object directly and has no component name to check, so its row
        // holds nullptr and skips the cast.
        if (c.objectName) {
            auto* component = nativeCast<Component>(made->asUnknown());
            ASSERT_NE(component, nullptr);
            // The default name need not be the class name: PathSelectorWithHistory is expected to
            // call itself "PathSelector", like its parent class.
            EXPECT_EQ(component->getName(), String::fromASCII(c.objectName));
        }
    }
}

}  // namespace
}  // namespace Tessaly::Test
