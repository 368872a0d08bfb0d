// The option pages' interface and class ids against their published text forms: the options
// dialog of the GUI library finds pages, lists and command states only by these.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/useroption.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

TEST(OptionIds, ConstantsHaveThePublishedTextForm) {
    const struct {
        const UID& id;
        const char* text;
    } rows[] = {{IUserOption::iid, "{F5C54669-B7BD-43BA-B3C7-2ECE5B2595F9}"},
                {IUserOptionList::iid, "{A3FD6C2C-00C1-4F46-8AFF-F6CEAD7287D1}"},
                {IUserOptionDialog::iid, "{FBD80A3A-979D-491D-A1EC-0692E9D16D6B}"},
                {kUserOptionDialogClass, "{06E0C7B4-073E-4187-A530-A0DF8DF60526}"},
                {ICommandState::iid, "{D9D1CB64-1C0F-4C16-B62F-80D6D6FA149C}"}};
    for (const auto& row : rows) {
        UID scanned;
        ASSERT_TRUE(scanned.scan(row.text)) << row.text;
        EXPECT_EQ(scanned, row.id) << row.text;
    }
}

}  // namespace
}  // namespace Tessaly::Test
