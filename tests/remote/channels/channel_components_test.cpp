// Channel groups and channels on a local tree: numbers and names, properties, selection, the
// views made from the form name, the item model and the focus moves between label editors.
#include "channel_fixture.h"

#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/system/messaging.h"

namespace Quorix::Test {
namespace {

class ChannelComponentTest : public ChannelGroupFixture {};

// The number is the place in the group plus one, and both names are built from it. It follows the
// current place, so it changes when a sibling leaves.
TEST_F(ChannelComponentTest, NumbersAndNamesFollowThePlaceInTheGroup) {
    makeChannels(3);
    struct Case {
        int index;
        int number;
        const char* shortName;
        const char* uniqueName;
    };
    const Case cases[] = {{0, 1, "Ch 1", "input.Ch 1"}, {2, 3, "Ch 3", "input.Ch 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TestChannel* channel = channels[size_t(c.index)];
        Variant value;
        ASSERT_TRUE(channel->getProperty(value, "number"));
        EXPECT_EQ(value.asInt(), c.number);
        ASSERT_TRUE(channel->getProperty(value, "shortName"));
        EXPECT_EQ(text(value.asString()), c.shortName);
        ASSERT_TRUE(channel->getProperty(value, "uniqueName"));
        EXPECT_EQ(text(value.asString()), c.uniqueName);
    }

    // Removing the first channel renumbers the others.
    ASSERT_TRUE(group->removeChild(channels[0]));
    // Holds the removed channel to the end of the test; the checks through "alone" below use the
    // same object after the group has let go of it.
    AutoPtr<ObjectNode> first = adopt(static_cast<ObjectNode*>(channels[0]));  // the list's reference
    // This channel moved from index 2 to index 1, so its number drops from 3 to 2.
    EXPECT_EQ(channels[2]->getNumber(), 2);
    // Without a parent: number 0, and the unique name is the short name.
    String name;
    auto alone = static_cast<TestChannel*>(first.get());
    EXPECT_EQ(alone->getNumber(), 0);
    alone->getUniqueName(name);
    EXPECT_EQ(text(name), "Ch 0");
}

// toString prefers the label and falls back to the number, so the second channel reads "2" until
// it is labelled. The same label is what the "userName" property returns.
TEST_F(ChannelComponentTest, TheTextIsTheLabelOrElseTheNumber) {
    makeChannels(2);
    String value;
    channels[1]->toString(value);
    EXPECT_EQ(text(value), "2");
    channels[1]->setLabel("Kick");
    channels[1]->toString(value);
    EXPECT_EQ(text(value), "Kick");

    Variant property;
    ASSERT_TRUE(channels[1]->getProperty(property, "userName"));
    EXPECT_EQ(text(property.asString()), "Kick");
    ASSERT_TRUE(channels[1]->getProperty(property, "showUserName"));
    EXPECT_TRUE(property.asBool());

    // No label parameter: "userName" is not answered, the text is the number.
    TestChannel bare(String::fromASCII("bare"), false);
    bare.bindParameters(nullptr);
    EXPECT_FALSE(bare.getProperty(property, "userName"));
    bare.toString(value);
    // The channel has neither a label nor a parent, so the fallback number is 0.
    EXPECT_EQ(text(value), "0");
}

TEST_F(ChannelComponentTest, TheSelectParameterStaysOnAndSignalsItsChanges) {
    makeChannels(2);
    TestChannel* channel = channels[1];
    MessageRecorder recorder;
    channel->addObserver(&recorder);

    EXPECT_FALSE(channel->isSelected());
    Variant result;
    ASSERT_TRUE(channel->invokeMethod(result, Message("select")));
    EXPECT_TRUE(result.asBool());
    EXPECT_TRUE(channel->isSelected());
    // Must be an ASSERT: the next line reads the last entry, which would be invalid on an empty
    // list.
    ASSERT_EQ(recorder.count("selectionChanged"), 1);
    EXPECT_EQ(recorder.entries.back().arg.asInt(), 1);

    // The user switching it off: the value is set back to 1.
    channel->getSelectParam()->setValue(Variant(int32(0)), true);
    EXPECT_EQ(intValue(channel->getSelectParam()), 1);
    EXPECT_TRUE(channel->isSelected());

    // Selecting a selected channel is announced again (the parameter signals always).
    recorder.entries.clear();
    channel->select();
    EXPECT_EQ(recorder.count("selectionChanged"), 1);

    // A label change: "nameChanged" at once, "propertyChanged" later.
    recorder.entries.clear();
    channel->setLabel("Bass");
    EXPECT_EQ(recorder.count("nameChanged"), 1);
    EXPECT_EQ(recorder.count("propertyChanged"), 0);
    // "propertyChanged" is deferred, so it waits in the signal handler until flush delivers it.
    // Without this call the count below would still be 0.
    GetSignalHandler()->flush();
    EXPECT_EQ(recorder.count("propertyChanged"), 1);
    // The recorder is a local, so it has to be unregistered before it goes out of scope.
    channel->removeObserver(&recorder);
}

// A channel without parameters and without a group must take every call here as a harmless no-op:
// select leaves it unselected, and a navigation key on the "label" view is reported as not
// handled.
TEST_F(ChannelComponentTest, ChannelsWithoutParametersDoNothing) {
    TestChannel bare(String::fromASCII("bare"), false);
    ASSERT_EQ(bare.initialize(nullptr), kResultOk);
    bare.select();
    EXPECT_FALSE(bare.isSelected());
    bare.makeVisible();  // no group
    const EditKeyEvent next{EditKeyEvent::kNavigate, 0};
    EXPECT_FALSE(bare.onEditKey(next, namedView("label").get()));
    bare.terminate();
}

TEST_F(ChannelComponentTest, TheClassDataNamesTheForm) {
    makeChannels(1);
    channels[0]->setForm("Default/Channel");
    Attributes data;
    data.setAttribute("form", Variant(String::fromASCII("Skin/Strip")));
    channels[0]->applyData(data);
    EXPECT_STREQ(channels[0]->getFormName().text(), "Skin/Strip");
    // Class data without a "form" attribute clears the form name; the earlier "Skin/Strip" is not
    // kept.
    channels[0]->applyData(Attributes());
    EXPECT_STREQ(channels[0]->getFormName().text(), "");
}

// Puts a recording theme in place of the application's theme for each test, so the tests can check
// which form names are asked for without real views being made.
class ChannelViewTest : public ChannelGroupFixture {
protected:
    RecordingTheme theme;
    IUnknown* previousTheme = nullptr;

    void SetUp() override {
        // The old theme is read through the group, so the group must exist by now, and this must
        // come before the replacement is set.
        previousTheme = group->getTheme();
        Component::setApplicationTheme(static_cast<ITheme*>(&theme));
    }
    void TearDown() override {
        // The recording theme is a member of this fixture, so the application must stop pointing
        // to it before the fixture is destroyed. The base teardown then runs with the previous
        // theme back in place.
        Component::setApplicationTheme(previousTheme);
        ChannelGroupFixture::TearDown();
    }
};

TEST_F(ChannelViewTest, AChannelAsksTheThemeForItsFormOrItsSubView) {
    makeChannels(1);
    struct Case {
        const char* form;
        const char* name;
        const char* asked;  // null: the theme is not asked
    };
    // The name "Channel" stands for the form itself, and another name is appended after a dot:
    // form "X" with "Header" asks for "X.Header". With no form there is nothing to append to, so
    // "Header" asks for nothing, while "Channel" still asks for the empty name.
    const Case cases[] = {
        {"", "Channel", ""},
        {"X", "Channel", "X"},
        {"X", "Header", "X.Header"},
        {"", "Header", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.name);
        theme.asked.clear();
        channels[0]->setForm(c.form);
        EXPECT_EQ(channels[0]->createView(c.name, Variant(), Rect()), nullptr);
        if (c.asked)
            EXPECT_EQ(theme.asked, std::vector<std::string>{c.asked});
        else
            EXPECT_TRUE(theme.asked.empty());
    }
}

// The group takes the part after the dot, drops the ending "View" and passes the rest to the
// channel given as data. "List.HeaderView" becomes "Header", which the channel with form "F" turns
// into "F.Header".
TEST_F(ChannelViewTest, TheGroupHandsAChannelTheFormPartOfTheName) {
    makeChannels(1);
    channels[0]->setForm("F");
    struct Case {
        const char* name;
        const char* asked;
    };
    const Case cases[] = {
        {"ChannelView", "F"},       // no "." : "Channel"
        {"List.ChannelView", "F"},  // "ChannelView" without "View"
        {"List.HeaderView", "F.Header"},
        {"List.View", "F."},  // nothing left: an empty sub-view name
    };
    const Variant data(channels[0]->asUnknown());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theme.asked.clear();
        EXPECT_EQ(group->createView(c.name, data, Rect()), nullptr);
        EXPECT_EQ(theme.asked, std::vector<std::string>{c.asked});
    }
    // Data that is no channel: nothing is asked.
    theme.asked.clear();
    // The group's own object is a valid object but no channel, and the empty Variant holds none at
    // all; both must end before the theme is reached.
    EXPECT_EQ(group->createView("List.ChannelView", Variant(group->asUnknown()), Rect()), nullptr);
    EXPECT_EQ(group->createView("List.ChannelView", Variant(), Rect()), nullptr);
    EXPECT_TRUE(theme.asked.empty());
}

// Keeps the items in the order they are added, as bare pointers without a reference, so they are
// usable only while the group holds its channels. Each item is expected to be offered with share
// set.
class ItemCollector : public IItemCollector {
public:
    std::vector<IUnknown*> items;
    void add(IUnknown* item, bool share) override {
        EXPECT_TRUE(share);
        items.push_back(item);
    }
};

TEST_F(ChannelComponentTest, TheGroupListsItsChildrenAndScrollsThroughTheViewOfItsName) {
    makeChannels(3);
    ItemCollector collector;
    auto model = queryInterfacePtr<IChannelItemModel>(group->asUnknown());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->getItems(collector));
    ASSERT_EQ(collector.items.size(), 3u);
    // Compares position by position, so the items must come in the order of the channels. Each
    // interface pointer is cast back to its object first.
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(nativeObjectCast(collector.items[i]), channels[i]);

    Variant count;
    ASSERT_TRUE(group->getProperty(count, "numChannels"));
    EXPECT_EQ(count.asInt(), 3);
    EXPECT_NE(group->getParameterByTag(ChannelGroupComponent::kChannelScrollTag), nullptr);

    // Two views share the name "input" and one differs, which tests both the match by name and the
    // choice among equal names by the order of attaching.
    RecordingItemView other("output");
    RecordingItemView mine("input");
    RecordingItemView second("input");
    model->viewAttached(&other);
    model->viewAttached(&mine);
    model->viewAttached(&second);
    Variant result;
    // The request goes from the channel through its group to the matching view, which receives the
    // index 2 and not the channel number 3.
    ASSERT_TRUE(channels[2]->invokeMethod(result, Message("makeVisible")));
    EXPECT_TRUE(other.shown.empty());
    EXPECT_EQ(mine.shown, std::vector<int32>{2});
    EXPECT_TRUE(second.shown.empty());  // the first view of the name only

    // With the first "input" view gone, the second one takes over and gets the next request.
    model->viewDetached(&mine);
    channels[0]->makeVisible();
    EXPECT_EQ(second.shown, std::vector<int32>{0});
    // The views are locals of this test, so each must be detached before it is destroyed.
    model->viewDetached(&other);
    model->viewDetached(&second);
    EXPECT_EQ(group->countAttachedViews(), 0);
}

TEST_F(ChannelComponentTest, AnEditKeyMovesTheFocusToTheNeighboursLabel) {
    makeChannels(3);
    RecordingItemView list("input");
    group->viewAttached(&list);
    // One recorder for each label parameter, so a "requestFocus" can be traced to the channel that
    // got it.
    MessageRecorder focus[3];
    for (size_t i = 0; i < 3; i++)
        queryInterfacePtr<ISubject>(channels[i]->getLabelParam())->addObserver(&focus[i]);

    struct Case {
        int from;
        EditKeyEvent event;
        const char* view;
        int to;  // -1: not moved
    };
    // Only a navigation key from the "label" view moves the focus, by one place forwards or
    // backwards, and there is no wrapping at either end. The cases share the channels, so their
    // order matters: the first selects channel 1 and the second channel 0, each not selected
    // before, which is why both scroll.
    const Case cases[] = {
        {0, {EditKeyEvent::kNavigate, 0}, "label", 1},
        {1, {EditKeyEvent::kNavigate, EditKeyEvent::kBackwards}, "label", 0},
        {0, {EditKeyEvent::kNavigate, EditKeyEvent::kBackwards}, "label", -1},  // before the first
        {2, {EditKeyEvent::kNavigate, 0}, "label", -1},                         // after the last
        {1, {0, 0}, "label", -1},                                               // another kind
        {1, {EditKeyEvent::kNavigate, 0}, "volume", -1},                        // another editor
    };
    for (const Case& c : cases) {
        // Packs both indexes into one number for the failure message: from 1 to 0 shows 100, and
        // from 2 with no move shows 199.
        SCOPED_TRACE(c.from * 100 + c.to);
        for (auto& recorder : focus)
            recorder.entries.clear();
        list.shown.clear();
        // The return value tells whether the key was used, which must be so exactly when the focus
        // moves.
        EXPECT_EQ(channels[size_t(c.from)]->onEditKey(c.event, namedView(c.view).get()), c.to >= 0);
        GetSignalHandler()->flush();  // a parameter's signals raised by others arrive from the event loop
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(focus[i].count("requestFocus"), i == c.to ? 1 : 0) << i;
        if (c.to >= 0) {
            EXPECT_TRUE(channels[size_t(c.to)]->isSelected());
            EXPECT_EQ(list.shown, std::vector<int32>{c.to});
        }
    }
    // A neighbour that is selected already is neither selected again nor scrolled to.
    list.shown.clear();
    // Channel 1 is still selected from the first case. The key is handled all the same, but the
    // list is not asked to scroll.
    EXPECT_TRUE(channels[0]->onEditKey({EditKeyEvent::kNavigate, 0}, namedView("label").get()));
    EXPECT_TRUE(list.shown.empty());

    // The recorders and the list are locals, so they are unhooked from the longer-lived parameters
    // and group before the test returns.
    for (size_t i = 0; i < 3; i++)
        queryInterfacePtr<ISubject>(channels[i]->getLabelParam())->removeObserver(&focus[i]);
    group->viewDetached(&list);
}

}  // namespace
}  // namespace Quorix::Test
