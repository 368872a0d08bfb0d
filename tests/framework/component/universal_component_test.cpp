// UniversalComponent: paths of components and parameters, lookup by path (which never leaves
// the subtree), storage through the archive's filter, the class id and its property, and the
// tick through the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/object/storage.h"
#include "quorix/params/parameters.h"
#include "quorix/storage/jsonarchive.h"

using namespace Quorix;

namespace {

// Logs each tick and then calls the base class, which carries it on to the children. Without that
// call the components below would get no tick. The log is optional: with a null pointer the tick
// is just passed on.
class Ticking : public UniversalComponent {
public:
    explicit Ticking(const String& name = String()) : UniversalComponent(name) { setTicking(true); }
    std::vector<int64>* ticks = nullptr;
    void onIdle(int64 now) override {
        if (ticks)
            ticks->push_back(now);
        UniversalComponent::onIdle(now);
    }
};

// Refuses to load or save the component or parameter of one name.
class Filter : public Object, public IStorageFilter {
public:
    explicit Filter(const char* refused) : refused(refused) {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorageFilter)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    bool canLoad(const CString&, const CString& name, IUnknown*) override { return refused != name.text(); }
    bool canSave(const CString&, const CString& name, IUnknown*) override { return refused != name.text(); }
    // The one name turned away, on loading and saving alike. Only the name is compared, not the
    // path, so it is refused wherever it sits in the tree.
    std::string refused;
};

// A nameless root holds "mixer", which holds "channel1". "volume" exists on both the root and the
// channel, so a look-up that stops at the wrong level finds the wrong parameter. Only the root is
// counted here: the other pointers belong to their parents and are valid as long as those are.
struct Tree {
    AutoPtr<Ticking> root = adopt(new Ticking);
    Ticking* mixer = new Ticking(String::fromASCII("mixer"));
    Ticking* channel = new Ticking(String::fromASCII("channel1"));
    IParameter* rootVolume;
    IParameter* volume;
    IParameter* pan;

    Tree() {
        root->addChild(adopt(mixer));
        mixer->addChild(adopt(channel));
        rootVolume = root->getParameters().addInteger(0, 100, "volume", 100);
        volume = channel->getParameters().addInteger(0, 100, "volume", 100);
        pan = channel->getParameters().addInteger(0, 100, "pan", 101);
        // Marked storable so that save writes their values, which the loading test relies on.
        for (IParameter* p : {rootVolume, volume, pan})
            p->setFlag(ParamFlags::kStorable, true);
    }
    // The body runs before the members are destroyed, so the children leave while the root is
    // still whole.
    ~Tree() { root->removeAllChildren(); }
};

// Gives the path of the component, or of one of its parameters if one is passed. The result is a
// copy, as the converted text ends with the return.
std::string pathOf(const UniversalComponent& component, IParameter* parameter = nullptr) {
    String path;
    if (parameter)
        component.getParamPath(path, parameter);
    else
        component.getComponentPath(path);
    return MutableCString(path, Encoding::kASCII).text();
}

TEST(UniversalComponentTest, PathsNameComponentsBelowTheRoot) {
    Tree tree;
    EXPECT_EQ(pathOf(*tree.channel), "mixer/channel1");
    EXPECT_EQ(pathOf(*tree.channel, tree.volume), "mixer/channel1/volume");
    EXPECT_EQ(pathOf(*tree.root, tree.rootVolume), "volume");
    EXPECT_EQ(pathOf(*tree.root), "");

    struct Case {
        const char* path;
        IParameter* expected;
    };
    // An empty step between two slashes is skipped, so "mixer//channel1/pan" still finds pan,
    // while one unknown name anywhere ends the search with null. The empty path names no
    // parameter.
    const Case cases[] = {
        {"mixer/channel1/volume", tree.volume},
        {"volume", tree.rootVolume},
        {"mixer//channel1/pan", tree.pan},
        {"mixer/missing/volume", nullptr},
        {"mixer/channel1/missing", nullptr},
        {"../mixer/channel1/volume", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.root->findParameterByPath(String::fromASCII(c.path)), c.expected) << c.path;
    // From a child, ".." is a name like any other: a path never climbs out of the subtree.
    EXPECT_FALSE(tree.channel->findNodeByPath(String::fromASCII("../../mixer")));
}

TEST(UniversalComponentTest, DisplayNamesFollowTheLatestDescriptionOfAName) {
    struct Step {
        const char* name;
        const char* displayName;  // null: none given
    };
    // "volume" comes twice with different titles. The later title replaces the earlier one, but
    // both parameters stay, so three names give a count of 4.
    const Step steps[] = {{"volume", "Volume"}, {"pan", nullptr}, {"mute", "Mute"}, {"volume", "Level"}};
    UniversalComponent component;
    // The reservation is no limit: all four additions must succeed, and the titles must survive
    // the growth.
    component.reserveParameters(2);  // fewer than are added
    for (const Step& step : steps) {
        ParamDescription description;
        description.name = step.name;
        if (step.displayName)
            description.displayName = step.displayName;
        ASSERT_NE(component.addParameter(description, (new IntParam(0, 1, step.name))->asParameter()), nullptr);
    }
    struct Case {
        const char* name;
        const char* title;
    };
    // A name without a title and a name never added both give an empty text, so a caller cannot
    // tell them apart by this.
    const Case cases[] = {{"volume", "Level"}, {"pan", ""}, {"mute", "Mute"}, {"missing", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(MutableCString(component.getParamTitle(c.name), Encoding::kASCII).text(), std::string(c.title))
            << c.name;
    EXPECT_EQ(component.countParameters(), 4);

    // A copy keeps the titles; a description's text changed afterwards changes none of them.
    ParamDescription shared;
    shared.name = "solo";
    shared.displayName = "Solo";
    component.addParameter(shared, (new IntParam(0, 1, "solo"))->asParameter());
    // Appends to the text in place instead of assigning a new one, so a title that still shared
    // its characters would now read "Solo changed".
    shared.displayName.append(" changed");
    UniversalComponent copy(component);
    for (UniversalComponent* holder : {&component, &copy})
        EXPECT_EQ(MutableCString(holder->getParamTitle("solo"), Encoding::kASCII).text(), std::string("Solo"));
}

TEST(UniversalComponentTest, LoadingResetsMissingValuesAndTheFilterHoldsBackWholeComponents) {
    Tree tree;
    tree.volume->setValue(Variant(int32(40)), false);
    tree.pan->setValue(Variant(int32(60)), false);
    tree.rootVolume->setValue(Variant(int32(70)), false);
    Attributes state;
    ASSERT_TRUE(tree.root->save(Storage(&state)));

    // Each value is set to 1, which no saved state holds, so the three outcomes differ: 0.7 is a
    // restored 70, 0.01 a value left alone, and 0 a reset to the default.
    tree.volume->setValue(Variant(int32(1)), false);
    tree.pan->setValue(Variant(int32(1)), false);
    tree.rootVolume->setValue(Variant(int32(1)), false);
    // Taken out of the saved state, so that pan has nothing to load.
    state.getAttributes("mixer")->getAttributes("channel1")->removeAttribute("pan");
    auto filter = adopt(new Filter("channel1"));
    auto context = adopt(new Attributes);
    context->setObject("filter", filter.get(), IAttributeList::kShare);
    // This archive has no stream. It only carries the context in which load finds the object named
    // "filter"; the second load goes without it, and so the channel is read again.
    JsonArchive archive(nullptr, context.get());
    ASSERT_TRUE(tree.root->load(Storage(&state, &archive)));
    EXPECT_FLOAT_EQ(tree.rootVolume->getNormalized(), 0.7f);
    EXPECT_FLOAT_EQ(tree.volume->getNormalized(), 0.01f);  // held back with its component
    ASSERT_TRUE(tree.root->load(Storage(&state)));
    EXPECT_FLOAT_EQ(tree.volume->getNormalized(), 0.4f);
    EXPECT_FLOAT_EQ(tree.pan->getNormalized(), 0.f);  // not stored: back to the default
}

TEST(UniversalComponentTest, TheClassIdIsSavedOnlyForMutableComponents) {
    Tree tree;
    const UID id{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    tree.channel->setClassID(id);
    // One list serves both saves, so the check between them matters: an id written by the first
    // save would make the second one prove nothing.
    Attributes state;
    tree.channel->save(Storage(&state));
    EXPECT_FALSE(state.lookup("__classid"));
    tree.channel->setMutable(true);
    tree.channel->save(Storage(&state));
    EXPECT_EQ(state.getCString("__classid", Encoding::kASCII), CString("{11111111-2222-3333-4444-555555555555}"));
    Variant text;
    ASSERT_TRUE(tree.channel->getProperty(text, "classUID"));
    EXPECT_EQ(text.asString(), String::fromASCII("{11111111-2222-3333-4444-555555555555}"));
}

TEST(UniversalComponentTest, TheTickReachesEveryUniversalComponent) {
    Tree tree;
    std::vector<int64> ticks;
    // The three components share one log, so its length shows how many were reached: three entries
    // of 42 mean that each ticked once, and none was visited twice.
    tree.root->ticks = tree.mixer->ticks = tree.channel->ticks = &ticks;
    tree.root->onIdle(42);
    EXPECT_EQ(ticks, (std::vector<int64>{42, 42, 42}));
}

}  // namespace
