// The class and interface ids that the view layer uses against the text form under which they
// are published: a wrong digit passes every test that only names the constant.
#include "tessaly/views/control/colorizedview.h"
#include "tessaly/views/control/draghandler.h"
#include "tessaly/views/control/viewaccessor.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;

namespace Tessaly {
namespace {

// Pairs id constants with the text they must print as, and checks each pair by formatting the
// constant and comparing strings. Ids without a published form go into a second list, where the
// test can ask no more than that they are valid and differ from the published ones and from each
// other. A new id therefore needs a row in one of the two tables to be covered.
struct PublishedId {
    // A reference rather than a copy, so the id's value is read when the test runs and the table
    // does not depend on which file's constants are initialised first.
    const UID& id;
    const char* text;
};

// The text must match the output of UID::print character by character, including the braces, the
// dashes and the upper-case digits.
const PublishedId kViewLayerIds[] = {
    {kViewClass, "{6C6A508A-4629-4DCE-B4B4-1398DFB0D612}"},
    {IView::iid, "{F5B09F71-6F3F-4F03-A54A-B249B82962D6}"},
    {IViewDelegate::iid, "{039CA430-93AD-45D1-9519-95A4810A66B5}"},
    {IViewDelegateHost::iid, "{4003F312-1C59-46F8-92C0-54ECCD45D4EF}"},
    {IMouseHandler::iid, "{046FE558-669C-4CF4-A385-2DB6D2A0B258}"},
    {ITouchHandler::iid, "{30D0BC8C-84EB-48FE-A9E4-1854ADA240AA}"},
    {ITheme::iid, "{9D9E7CB6-FE4A-426E-8641-BDDA4584843B}"},
    {IViewController::iid, "{297AC812-2B1B-4C61-BEBC-03074AD04BFA}"},
    {kAlertClass, "{9BF3ECB5-5BB2-4EB4-AAAC-29AFF46645A5}"},
    {IAlert::iid, "{FC819A81-771F-40BB-B889-8DDFD6B56358}"},
    {kHelpInfoBuilderClass, "{5196ABAE-BCF5-403F-A19A-DBBCC8F9E6B2}"},
    {IHelpInfoBuilder::iid, "{4652FD17-9482-4A8E-B746-D00951C0FF01}"},
    {IHelpInfo::iid, "{583282B5-6949-445E-9101-3C44577EC003}"},
    {IColorizedDrawing::iid, "{C575CA1C-F965-4587-8C04-1E1FF46A9DDD}"},
    {IColorParam::iid, "{82B6BB43-B4ED-4D1C-B1AB-1B25254CC373}"},
    {IAttributeList::iid, "{6BB2C332-0137-4820-B137-4701B390E512}"},
    {kSpriteClass, "{7DA79F66-4676-460E-B166-2CDEF874BDF4}"},
    {ISprite::iid, "{07ABEFC8-48AD-401D-889C-C2EF1A118BE7}"},
    {IDrawable::iid, "{E999120B-CA98-4F48-AB2F-76A9CC6404BA}"},
    {IDragHandler::iid, "{DB4F071B-FA35-4226-B5D4-2CF0EDC4C57D}"},
    {IDragSession::iid, "{243933EE-B13A-4053-9864-332F5861B082}"},
    {IUrl::iid, "{BFCA729D-5097-4B38-9F15-5213F97900C4}"},
};

// Ids of this system's own making: valid and unlike every other.
const UID* const kViewLayerOwnIds[] = {&IAlertHost::iid, &IHelpInfoViewer::iid, &IViewHandlerFactory::iid};

TEST(ViewLayerIds, ConstantsHaveThePublishedTextForm) {
    for (const PublishedId& row : kViewLayerIds) {
        char buffer[UID::kTextBufferSize] = {};
        row.id.print(buffer);
        // The std::string makes this a comparison of contents; two char pointers would be compared
        // by address.
        EXPECT_EQ(std::string(buffer), row.text);
    }
    for (const UID* own : kViewLayerOwnIds) {
        EXPECT_TRUE(own->isValid());
        for (const PublishedId& row : kViewLayerIds)
            EXPECT_NE(*own, row.id) << row.text;
        // Entries are told apart by address, so an id is not compared with itself. Two entries
        // with equal values still reach the check and fail it.
        for (const UID* other : kViewLayerOwnIds)
            if (other != own) {
                EXPECT_NE(*own, *other);
            }
    }
}

}  // namespace
}  // namespace Tessaly
