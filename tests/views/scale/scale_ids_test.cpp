// The interface ids of the scale and keyboard views against the text form under which they are
// published: a wrong digit passes every test that only names the constant.
#include "tessaly/views/scale/noteinput.h"
#include "tessaly/views/scale/pitchinfo.h"
#include "tessaly/views/scale/scale.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessaly {
namespace {

std::string scaleIdText(const Quorix::UID& id) {
    char text[Quorix::UID::kTextBufferSize];
    id.print(text);
    return text;
}

TEST(ScaleIds, TheIdsReadAsTheirPublishedText) {
    const struct {
        const Quorix::UID& id;
        const char* text;
    } ids[] = {
        {IScale::iid, "{601FB0C8-A5E1-490E-A8F8-57300917BB1F}"},
        {IPitchInfoList::iid, "{F53BB7C0-1B88-48BE-83B4-29812596EB8D}"},
        {INoteInput::iid, "{BDF2AE75-F5D0-4E1D-A0A4-7FBCFD83AA4C}"},
    };
    for (const auto& row : ids)
        EXPECT_EQ(scaleIdText(row.id), row.text);
}

}  // namespace
}  // namespace Tessaly
