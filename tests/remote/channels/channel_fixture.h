// A channel group with channels of a small test class, item views and a theme that record what
// they are asked, for the tests of the channel components and the channel inspector.
#pragma once

#include "quorix/channels/channelcomponents.h"
#include "quorix/gui/gui.h"
#include "quorix/object/message.h"
#include "quorix/params/parameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorix::Test {

// A channel with the parameters "selected" (a toggle) and "label" (a string), bound as the
// DAW channel binds them.
class TestChannel : public ChannelComponent {
public:
    static constexpr int32 kLabelTag = 3;
    static constexpr int32 kSelectedTag = 7;

    explicit TestChannel(const String& name, bool withParameters = true) : ChannelComponent(name) {
        numberPrefix = String::fromASCII("Ch");
        if (withParameters) {
            parameters.addParam("selected", kSelectedTag);
            parameters.addString("label", kLabelTag);
        }
    }

    void bindParameters(IUnknown*) override {
        selectParam = parameters.getParameterByTag(kSelectedTag);
        labelParam = parameters.getParameterByTag(kLabelTag);
    }

    void setLabel(const char* text) { labelParam->setValue(Variant(String::fromASCII(text)), true); }
    void setForm(const char* form) { formName = form; }
};

// Records the ids and first arguments of the messages it is told.
class MessageRecorder : public Object {
public:
    struct Entry {
        std::string id;
        Variant arg;
    };
    std::vector<Entry> entries;

    void notify(ISubject*, const IMessage& message) override {
        Variant arg(message.getArg(0));
        arg.share();
        entries.push_back({message.getID().text(), arg});
    }

    int count(const char* id) const {
        int found = 0;
        for (const Entry& entry : entries)
            found += entry.id == id;
        return found;
    }
};

// A theme without forms that records the names of the views it is asked for.
class RecordingTheme : public Object, public ITheme {
public:
    std::vector<std::string> asked;

    QUORIX_UNKNOWN_FORWARD(Object)

    void getLocation(String& url) override { url = String(); }
    const char* getApplicationId() override { return "test"; }
    IView* createView(const CString& formName, IUnknown*) override {
        asked.emplace_back(formName.text());
        return nullptr;
    }
    IImage* getImage(const CString&) override { return nullptr; }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }
};

inline tresult RecordingTheme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    return Object::queryInterface(iid, object);
}

// An item view with a name (a plain view's name attribute) that records the rows it is asked
// to show and to select.
class RecordingItemView : public Object, public IChannelItemView {
public:
    std::vector<int32> shown;
    std::vector<int32> selected;

    explicit RecordingItemView(const char* name) : view(adopt(CreateView(Rect()))) {
        view->setAttribute(0, Variant(String::fromASCII(name)));
    }

    QUORIX_UNKNOWN_FORWARD(Object)

    void makeItemVisible(int32 index) override { shown.push_back(index); }
    void selectItem(int32 index) override { selected.push_back(index); }

private:
    AutoPtr<IView> view;
};

inline tresult RecordingItemView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IChannelItemView)
    if (iid == IView::iid)
        return view->queryInterface(iid, object);
    return Object::queryInterface(iid, object);
}

// A plain view with a name.
inline AutoPtr<IView> namedView(const char* name) {
    AutoPtr<IView> view = adopt(CreateView(Rect()));
    view->setAttribute(0, Variant(String::fromASCII(name)));
    return view;
}

inline int32 intValue(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

inline std::string text(const String& value) {
    MutableCString ascii(value, Encoding::kASCII);
    return ascii.text();
}

// The group "input" with count channels "ch1" ... initialised (their parameters bound).
class ChannelGroupFixture : public ::testing::Test {
protected:
    AutoPtr<ChannelGroupComponent> group = adopt(new ChannelGroupComponent(String::fromASCII("input")));
    std::vector<TestChannel*> channels;  // of the group, which holds them

    void makeChannels(int count) {
        for (int i = 1; i <= count; i++) {
            auto channel = adopt(new TestChannel(String::fromASCII(("ch" + std::to_string(i)).c_str())));
            channels.push_back(channel.get());
            group->addChild(std::move(channel));
        }
        ASSERT_EQ(group->initialize(nullptr), kResultOk);
    }

    void TearDown() override {
        group->terminate();
        GetSignalHandler()->flush();
    }
};

}  // namespace Quorix::Test
