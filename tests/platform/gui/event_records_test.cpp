// The wheel event's direction and options, the help-info builder's lines, the refresh of a view's
// tool tip through the tracker, fonts as values, and the colours of a scheme that styles refer to.
#include "uncounted.h"
#include "quorix/autoptr.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/helpinfo.h"
#include "quorix/gui/view.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace event_records_test {

using namespace Quorix;

// The axis with the larger absolute movement picks the direction, and delta is the size of that
// movement without its sign. Negative dy means up and positive dy down; negative dx means left and
// positive dx right. With dx -2.5 and dy 0.5 the event is a left turn of 2.5. A tie goes to the
// vertical axis, so 2 and -2 give up with 2.
TEST(MouseWheelEvent, TheLargerMovementGivesTheDirectionAndItsAmount) {
    const struct {
        const char* name;
        float dx, dy;
        uint32 direction;
        float delta;
    } cases[] = {
        {"a notch up", 0, -1, MouseWheelEvent::kWheelUp, 1},
        {"a notch down", 0, 1, MouseWheelEvent::kWheelDown, 1},
        {"left", -2.5f, 0.5f, MouseWheelEvent::kWheelLeft, 2.5f},
        {"right", 3, -1, MouseWheelEvent::kWheelRight, 3},
        {"equal amounts count as vertical", 2, -2, MouseWheelEvent::kWheelUp, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MouseWheelEvent event(Point(4, 5), c.dx, c.dy, kShift);
        EXPECT_EQ(event.eventClass, uint32(kMouseWheelEventClass));
        EXPECT_EQ(event.eventType, c.direction);
        EXPECT_FLOAT_EQ(event.delta, c.delta);
        // The raw movements keep their signs and both axes survive, so the smaller one that delta
        // leaves out can still be read.
        EXPECT_EQ(event.deltaX, c.dx);
        EXPECT_EQ(event.deltaY, c.dy);
        EXPECT_EQ(event.keys, uint32(kShift));
        EXPECT_EQ(event.where, Point(4, 5));
        EXPECT_FALSE(event.isContinuous());
    }
    // The options are a separate last argument. The cases above leave it out and so are not
    // continuous.
    const MouseWheelEvent touchpad(Point(), 0, 2.7f, 0, MouseWheelEvent::kContinuous);
    EXPECT_TRUE(touchpad.isContinuous());
    EXPECT_EQ(touchpad.options, uint32(MouseWheelEvent::kContinuous));
}

TEST(HelpInfoBuilder, KeepsItsLinesInOrder) {
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager()->createInstance(kHelpInfoBuilderClass, IHelpInfoBuilder::iid, &object), kResultOk);
    // The cast from void* holds because the instance was requested by the id of this same
    // interface. The smart pointer takes over the reference that came back.
    auto builder = adopt(static_cast<IHelpInfoBuilder*>(object));
    builder->addLine(0x100000, nullptr, String::fromASCII("Move"));
    builder->addLine(0x100010, nullptr, String::fromASCII("Zoom"));
    // Lines are written through one interface and read back through another of the same object.
    auto info = queryInterfacePtr<IHelpInfo>(builder.get());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->countLines(), 2);
    int32 gesture = 0;
    String text;
    ASSERT_TRUE(info->getLine(1, gesture, text));
    EXPECT_EQ(gesture, 0x100010);
    EXPECT_EQ(text.compare(String::fromASCII("Zoom")), 0);
    // The 7 is a marker: a refused index has to leave the output untouched. With two lines the
    // valid indexes are 0 and 1, so 2 and -1 test both ends.
    gesture = 7;
    EXPECT_FALSE(info->getLine(2, gesture, text));
    EXPECT_FALSE(info->getLine(-1, gesture, text));
    EXPECT_EQ(gesture, 7);
}

// Keeps the views in the order the calls arrive, as plain pointers that are just compared and own
// nothing.
class RefreshRecorder : public Quorix::Test::Uncounted<ITooltipTracking> {
public:
    void refreshTooltip(IView* view) override { views.push_back(view); }
    std::vector<IView*> views;
};

TEST(TooltipTracking, ARefreshReachesTheTrackerWhenThereIsOne) {
    auto view = adopt(CreateView(Rect(0, 0, 10, 10)));
    RefreshViewTooltip(view.get());  // no tracker: nothing happens
    RefreshRecorder tracker;
    SetTooltipTracking(&tracker);
    EXPECT_EQ(GetTooltipTracking(), &tracker);
    RefreshViewTooltip(view.get());
    // A null view is dropped even though a tracker is set, so it adds no entry.
    RefreshViewTooltip(nullptr);
    // The tracker is a local object, so it has to be unregistered before the test ends, or the
    // global pointer would outlive it.
    SetTooltipTracking(nullptr);
    RefreshViewTooltip(view.get());
    // Four refreshes leave one entry: the first had no tracker yet, the third had no view, and the
    // last came after the tracker was cleared.
    EXPECT_EQ(tracker.views, std::vector<IView*>{view.get()});
}

TEST(FontValue, EveryFieldIsCopiedAndCompared) {
    Font font(String::fromASCII("DejaVu Serif"), 13.f, Font::kItalic);
    font.styleName = String::fromASCII("Condensed Italic");
    font.mode = 2;
    font.spacing = 0.5f;
    font.factor = 1.25f;
    auto style = adopt(CreateVisualStyle("Fonts"));
    style->setFont("textfont", font);
    // The fallback is a default font, which differs from the stored one in the fields set above,
    // so a failed lookup can't pass as a match.
    const Font read = style->getFont("textfont", Font());
    EXPECT_TRUE(read == font);
    EXPECT_EQ(read.styleName.compare(String::fromASCII("Condensed Italic")), 0);
    EXPECT_EQ(read.mode, 2);
    EXPECT_EQ(read.spacing, 0.5f);
    EXPECT_EQ(read.factor, 1.25f);
    // A default font is neutral: the factor starts at 1 while mode and spacing start at 0.
    const Font plain;
    EXPECT_TRUE(plain.styleName.isEmpty());
    EXPECT_EQ(plain.mode, 0);
    EXPECT_EQ(plain.spacing, 0.f);
    EXPECT_EQ(plain.factor, 1.f);
    // The unary plus turns each lambda into a plain function pointer. Every lambda has a type of
    // its own, and without the conversion the list would have no common element type to loop over.
    for (auto change : {+[](Font& f) { f.styleName = String::fromASCII("Bold"); }, +[](Font& f) { f.mode = 1; },
                        +[](Font& f) { f.spacing = 1; }, +[](Font& f) { f.factor = 2; }}) {
        // A fresh copy for each change means exactly one field differs, so a comparison that
        // skipped that field would fail here.
        Font other = font;
        change(other);
        EXPECT_FALSE(other == font);
    }
}

class ChangeRecorder : public Quorix::Test::Uncounted<IObserver> {
public:
    // The id is copied into a std::string, so the record doesn't depend on how long the message
    // lives.
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
    std::vector<std::string> ids;
};

TEST(ColorSchemeColors, AStyleThatRefersToASchemeColourFollowsIt) {
    // The schemes are reached through a shared service. Resetting it keeps an "accent" set
    // elsewhere from spoiling the fallback check below.
    ResetColorSchemes();
    // This pointer isn't adopted, so the test gives up no reference for it, unlike the subject on
    // the next line.
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", true);
    auto subject = adopt(queryInterfaceOf<ISubject>(scheme));
    ChangeRecorder recorder;
    subject->addObserver(&recorder);
    // A name that hasn't been set yields the caller's fallback.
    EXPECT_EQ(scheme->getColor("accent", Color(1, 1, 1)), Color(1, 1, 1));
    scheme->setColor("accent", Color(10, 20, 30));
    scheme->setColor("accent", Color(10, 20, 30));  // the same again: no signal
    scheme->setColor("", Color(1, 2, 3));           // no name: nothing
    EXPECT_EQ(recorder.ids, std::vector<std::string>{"changed"});
    // The recorder has to be detached while it still exists, and the scheme changes again further
    // down.
    subject->removeObserver(&recorder);

    // Without a scheme or without a name there is nothing to refer to, so no object is made.
    EXPECT_EQ(CreateColorSchemeColor(nullptr, "accent"), nullptr);
    EXPECT_EQ(CreateColorSchemeColor(scheme, ""), nullptr);
    auto accent = adopt(CreateColorSchemeColor(scheme, "accent"));
    ASSERT_TRUE(accent);
    EXPECT_EQ(accent->getScheme(), scheme);
    EXPECT_STREQ(accent->getName().text(), "accent");
    // An unknown name still makes a reference; it reads as black until the scheme has that colour.
    auto missing = adopt(CreateColorSchemeColor(scheme, "missing"));
    EXPECT_EQ(missing->getColor(), Color(0, 0, 0));

    auto style = adopt(CreateVisualStyle("Referring"));
    style->setColor("backcolor", Color(5, 5, 5));
    // The reference takes precedence over the plain colour set just before, so reading gives the
    // scheme's 10, 20, 30 and not 5, 5, 5.
    style->setColorReference("backcolor", accent.get());
    EXPECT_EQ(style->getColorReference("backcolor"), accent.get());
    EXPECT_EQ(style->getColor("backcolor", Color()), Color(10, 20, 30));
    // Only the scheme is changed here. The style gives the new colour because it reads through the
    // reference and keeps no copy of the old one.
    scheme->setColor("accent", Color(40, 50, 60));
    EXPECT_EQ(style->getColor("backcolor", Color()), Color(40, 50, 60));
    EXPECT_EQ(style->getColorReference("textcolor"), nullptr);
    style->setColor("backcolor", Color(7, 8, 9));  // a plain colour takes the reference's place
    EXPECT_EQ(style->getColorReference("backcolor"), nullptr);
    EXPECT_EQ(style->getColor("backcolor", Color()), Color(7, 8, 9));
    // Setting a null reference removes the one in place.
    style->setColorReference("backcolor", accent.get());
    style->setColorReference("backcolor", nullptr);
    EXPECT_EQ(style->getColorReference("backcolor"), nullptr);

    // The reference keeps its scheme when the service forgets it.
    ResetColorSchemes();
    // This is the last value set before the reset. A colour copied when the reference was made
    // would still read 10, 20, 30.
    EXPECT_EQ(accent->getColor(), Color(40, 50, 60));
}

}  // namespace event_records_test
