// The DAW client's tree and classes: the start-up hook registers the client classes and the
// built-in model's class source, the client root builds "Morvane" with them and hands the
// mixer's channels to the channel inspector, and classes named only by a class id are built
// from a model's templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/memorystream.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/startup.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/daw/mixer/focuscomponents.h"
#include "tessaly/daw/dawtransport.h"
#include "quorix/music/mediatimeparams.h"
#include "tessaly/daw/modelclasses.h"
#include "test_text.h"

using Quorix::Test::toUTF8;

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;

namespace Tessaly::Test {

// A client class that keeps the class data it is given.
class DataKeeper : public RemoteComponent {
public:
    DECLARE_CLASS(DataKeeper, RemoteComponent)
    using RemoteComponent::RemoteComponent;
    // Called with the class data a template names in its classdata attribute. The lookup runs on a
    // temporary copy of the attributes, so the const argument stays as it was. Data without a
    // "columns" entry gives -1; the JSON {"columns": 4} gives 4.
    void applyData(const Attributes& data) override {
        Variant value;
        columns = Attributes(data).getAttribute(value, "columns") ? value.asInt() : -1;
    }
    // Starts at -1, the same value that data without the entry gives, so a 4 read here proves that
    // the data arrived and was parsed.
    int64 columns = -1;
};

// The second half of DECLARE_CLASS in the class body. Both name the same parent, so the two must
// be changed together if the base class changes.
DEFINE_CLASS(DataKeeper, RemoteComponent)

}  // namespace Tessaly::Test

namespace {

using Tessaly::Test::DataKeeper;

// The id of a template in the built-in model. The registry can build it only while the start-up
// hook's source is in place.
constexpr UID kShowClassID{0xB90855F4, 0x9F05, 0x46EB, 0xA6, 0x47, 0x49, 0xEC, 0x9A, 0x81, 0x61, 0xC7};
// An id for which the registry has no template, so asking for it has to give null.
constexpr UID kUnknownClassID{0x0A0000FF, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66};

// Names of the direct children in index order; grandchildren are left out. The tests compare the
// whole vector, so an extra child, a missing one or a changed order all fail.
std::vector<std::string> childNames(const Component& component) {
    std::vector<std::string> names;
    for (int32 i = 0; i < component.countChildren(); i++)
        names.push_back(toUTF8(component.getChildAt(i)->getName()));
    return names;
}

// Looks a path such as "channel/ch1" up relative to the given parent. The result is null both when
// nothing is found and when the object found is no Component, so callers check it before they use
// it.
Component* child(const Component& parent, const char* path) {
    return dynamic_cast<Component*>(parent.lookupChild(String::fromASCII(path)));
}

// Each test gets a freshly built client between a start and a stop of the initializers. A test
// that calls the global terminate() itself has to run the initializers again before it ends, so
// that the one in TearDown has a start to match.
class DAWClientTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    AutoPtr<DAWClientComponent> client;

    void SetUp() override {
        // Has to come before the client is made: the client's constructor builds the tree from the
        // classes that the initializers register. If this fails, the test body is skipped but
        // TearDown still runs, with a null client.
        ASSERT_TRUE(runInitializers());
        client = adopt(new DAWClientComponent);
        GetSignalHandler()->flush();  // the event loop after the build
    }
    void TearDown() override {
        // Signals still queued are delivered while the client exists. After that the client is
        // released, and the initializers are undone last, so the tree goes while its classes and
        // the model source are still in place.
        GetSignalHandler()->flush();
        client = nullptr;
        terminate();
    }
};

TEST_F(DAWClientTest, TheTreeIsTheBuiltInModelWithTheClientClasses) {
    // "show" comes from the model and "Show" is one of the local children. The names differ only
    // in case, so lookups by path have to keep the case.
    EXPECT_EQ(childNames(*client),
              (std::vector<std::string>{"transport", "metronome", "recordpanel", "channelgui", "mixer", "cuemixrouter",
                                        "hardwaremixer", "controls", "surface", "document", "activity", "options",
                                        "recorddiskspace", "show", "Arrangement", "musicInput", "dialog", "Show",
                                        "ShowUI"}))
        << "the model's tree, then the local children";
    // The arrangement is made on the transport, whose media times share its time context.
    ASSERT_EQ(child(*client, "Arrangement"), client->getArrangement());
    EXPECT_EQ(client->getArrangement()->getTimeModel().getTransport(), child(*client, "transport"));
    EXPECT_EQ(client->getTransport()->getPrimaryMediaTime()->getContext(), &client->getTimeContext());
    EXPECT_EQ(&client->getTimeContext(), client->getArrangement()->getTimeModel().getContext());
    DAWMixer* mixer = client->getMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer, child(*client, "mixer"));
    EXPECT_EQ(mixer->getMacroControlTag(), 8);
    // The application sets the tag by name.
    EXPECT_FALSE(mixer->setProperty("macroControlTag", Variant(String::fromASCII("9"))));
    // An integer is accepted where the text "9" was refused just before: the property goes by the
    // type of the variant and does not parse strings.
    EXPECT_TRUE(mixer->setProperty("macroControlTag", Variant(int64(9))));
    Variant tag;
    ASSERT_TRUE(mixer->getProperty(tag, "macroControlTag"));
    EXPECT_EQ(tag.asInt(), 9);
    mixer->setMacroControlTag(8);
    EXPECT_EQ(childNames(*mixer),
              (std::vector<std::string>{"options", "ChannelInspector", "focus", "input", "channel", "sub", "main",
                                        "listen"}));
    EXPECT_NE(dynamic_cast<DAWFocusChannel*>(child(*mixer, "focus")), nullptr);

    // The groups are DAWChannelGroups of DAWChannels.
    struct Group {
        const char* name;
        int32 count;
    };
    // The counts add up to 64 + 384 + 62 + 1 + 1 = 512 channels, the number the inspector lists.
    // The order is the one the groups have among the mixer's children.
    const Group groups[] = {{"input", 64}, {"channel", 384}, {"sub", 62}, {"main", 1}, {"listen", 1}};
    for (const Group& group : groups) {
        SCOPED_TRACE(group.name);
        Component* component = child(*mixer, group.name);
        ASSERT_NE(component, nullptr);
        // Compares the class record and not the result of a cast, since a cast would also accept a
        // class derived from DAWChannelGroup.
        EXPECT_EQ(component->getClass(), &DAWChannelGroup::metaClass);
        ASSERT_EQ(component->countChildren(), group.count);
        for (int32 i = 0; i < group.count; i++) {
            // The child is taken back to its native object first and then cast to the concrete
            // channel type. The assertion stops the test before a null channel is used below.
            auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(component->getChildAt(i)));
            ASSERT_NE(channel, nullptr) << i;
            EXPECT_EQ(channel->getClass(), &DAWChannel::metaClass);
            EXPECT_FALSE(channel->isVisible());  // until the host describes it
        }
    }
    auto* ch1 = dynamic_cast<DAWChannel*>(child(*mixer, "channel/ch1"));
    ASSERT_NE(ch1, nullptr);
    EXPECT_EQ(std::string(ch1->getFormName().text()), "DAWClient/DAWChannel");
    EXPECT_EQ(toUTF8(ch1->getNumberPrefix()), "Ch");
    // The model's classes below a channel, and a plain remote component where it names none.
    const struct {
        const char* path;
        const MetaClass* made;
    } classes[] = {
        {"mixer/channel/ch1/inserts", &DAWDeviceFolder::metaClass},
        {"mixer/channel/ch1/inserts/slot1", &DAWDeviceSlot::metaClass},
        {"mixer/channel/ch1/panner", &DAWChannelPanner::metaClass},
        {"mixer/channel/ch1/hardware", &RemoteComponent::metaClass},
        {"mixer/main/ch1/click", &DAWChannelClick::metaClass},
        {"hardwaremixer/input/ch1", &DAWHardwareChannel::metaClass},
        {"hardwaremixer/input/ch1/remotefx/slot2", &DAWDeviceSlot::metaClass},
        {"surface", &DAWSurfaceFocusComponent::metaClass},
        {"cuemixrouter", &RemoteComponent::metaClass},  // named in the model, not registered
    };
    // The paths start at the client root here, not at the mixer. The exact record matters most for
    // the rows that expect RemoteComponent: each class in the table derives from it, so a cast
    // would succeed for a wrong class as well.
    for (const auto& c : classes) {
        Component* component = child(*client, c.path);
        ASSERT_NE(component, nullptr) << c.path;
        EXPECT_EQ(component->getClass(), c.made) << c.path;
    }

    // The parameters the transport shows the host's time in, and the meters, are local.
    for (const char* path : {"transport/primaryTime", "transport/secondaryTime", "mixer/channel/ch1/level1"}) {
        // The last part of the path names the parameter and the parts before it the component, as
        // in "level1" of mixer/channel/ch1.
        IParameter* parameter = client->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        EXPECT_FALSE(parameter->isFlag(ParamFlags::kPublic)) << path;
    }
}

// Skins reach the mixer's groups by name; the tempo is a plain number.
// A copy of the root holds an arrangement of its own, on the same time model and context, with
// the lists copied.
TEST_F(DAWClientTest, ACopyHasItsOwnArrangementOnTheSameTime) {
    // One chord is put into the original before it is cloned, so the copy has something to take
    // over. The count of 1 in the copy shows that the list came along.
    DAWDataList chords;
    chords.kind = DAWDataKind::kChords;
    chords.items.add(DAWDataItem{});
    client->getArrangement()->getDataModel().updateList(chords, false);
    // The clone is handed out as a general object and cast back to the root's class; adopt takes
    // over the reference that comes with it, so the copy is released at the end of the test.
    auto copy = adopt(static_cast<DAWClientComponent*>(client->clone()));
    // Building the copy queues work just as building the client does in SetUp, so the event loop
    // has to run before the copy is examined.
    GetSignalHandler()->flush();
    ArrangementComponent* arrangement = copy->getArrangement();
    ASSERT_NE(arrangement, nullptr);
    EXPECT_NE(arrangement, client->getArrangement());
    EXPECT_EQ(arrangement, child(*copy, "Arrangement"));
    EXPECT_EQ(&copy->getTimeContext(), &client->getTimeContext());
    EXPECT_EQ(copy->getDataModel().getChords().getCount(), 1);
    // This update goes to the original alone. The copy still counts one chord afterwards, as its
    // list is its own, although both roots share the time context.
    client->getArrangement()->getDataModel().updateList(chords, true);
    EXPECT_EQ(copy->getDataModel().getChords().getCount(), 1);
}

TEST_F(DAWClientTest, TheGroupsAreNamedObjectsAndTheTempoIsAPlainNumber) {
    DAWMixer* mixer = client->getMixer();
    ASSERT_NE(mixer, nullptr);
    for (const char* name : {"input", "channel", "sub", "main", "listen"}) {
        SCOPED_TRACE(name);
        Component* group = child(*mixer, name);
        IUnknown* named = client->getObject(name, IUnknown::iid);
        // Both sides are compared as IUnknown pointers, so the name has to lead to the very object
        // in the tree and not to one like it.
        EXPECT_EQ(named, group ? group->asUnknown() : nullptr);
    }
    EXPECT_EQ(client->getObject("mixer", IUnknown::iid), nullptr) << "only the groups";

    IParameter* tempo = child(*client, "transport")->findParameter("tempo");
    ASSERT_NE(tempo, nullptr);
    // A value with a fraction is used so that the text has a decimal point to show. The check
    // below admits digits, a point and a minus sign, so a unit such as "bpm" or a thousands
    // separator would fail it.
    tempo->setValue(Variant(120.5), false);
    String text;
    tempo->toString(text);
    const std::string shown = toUTF8(text);
    EXPECT_EQ(shown.find_first_not_of("0123456789.-"), std::string::npos) << shown;
    EXPECT_EQ(tempo->getPrecision(), 390);
}

TEST_F(DAWClientTest, TheInspectorListsTheMixersChannelsInGroupOrder) {
    ChannelInspector* inspector = client->getMixer()->getChannelInspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->countChannels(), 64 + 384 + 62 + 1 + 1);
    Variant count;
    ASSERT_TRUE(inspector->getProperty(count, "numChannels"));
    EXPECT_EQ(count.asInt(), inspector->countChannels());
    struct Case {
        int32 index;
        const char* path;
    };
    // The first and last index of the larger groups, where a wrong offset would show. Inputs take
    // 0 to 63, so channel/ch1 is at 64; 64 + 384 = 448 is sub/ch1; 448 + 62 = 510 is main/ch1, and
    // listen/ch1 follows at 511.
    const Case cases[] = {{0, "input/ch1"},     {63, "input/ch64"}, {64, "channel/ch1"}, {447, "channel/ch384"},
                          {448, "sub/ch1"},     {510, "main/ch1"},  {511, "listen/ch1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(inspector->channelAt(c.index), child(*client->getMixer(), c.path));
    }
    // With 512 channels the last index is 511, so 512 is the first one past the end. An index
    // outside the range on either side gives null.
    EXPECT_EQ(inspector->channelAt(512), nullptr);
    EXPECT_EQ(inspector->channelAt(-1), nullptr);
}

TEST_F(DAWClientTest, ChannelsBindTheirSelectionAndLabelWhenInitialized) {
    auto* ch3 = dynamic_cast<DAWChannel*>(child(*client, "mixer/channel/ch3"));
    ASSERT_NE(ch3, nullptr);
    // The two parameter pointers are looked at after initialize, which is the step that binds
    // them; building the tree alone is not what this test relies on.
    ASSERT_EQ(client->initialize(nullptr), kResultOk);
    ASSERT_NE(ch3->getSelectParam(), nullptr);
    ASSERT_NE(ch3->getLabelParam(), nullptr);
    EXPECT_EQ(std::string(ch3->getSelectParam()->getName().text()), "selected");
    EXPECT_EQ(std::string(ch3->getLabelParam()->getName().text()), "label");
    EXPECT_EQ(ch3->getSelectParam()->getTag(), DAWChannel::kSelectedTag);
    EXPECT_EQ(ch3->getLabelParam()->getTag(), DAWChannel::kLabelTag);
    Variant visible;
    ASSERT_TRUE(ch3->getProperty(visible, "visible"));
    EXPECT_FALSE(visible.asBool());
    // This is the component's own terminate, the counterpart of initialize above. The global
    // function of the same name, which undoes the initializers, is called later in TearDown.
    client->terminate();
}

TEST_F(DAWClientTest, ThePanelClassIsMadeThroughTheApplicationsFactory) {
    // A factory of the test's own starts empty, so the first registration succeeds and the second
    // is refused whatever other tests have registered.
    auto factory = adopt(new ClassFactory);
    ASSERT_TRUE(DAWClientComponent::registerClass(*factory));
    EXPECT_FALSE(DAWClientComponent::registerClass(*factory));  // once per factory
    const ClassFactory::ClassEntry* entry = factory->findDescription(DAWClientComponent::kClassID);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(toUTF8(entry->description.name), "DAW Client");
    EXPECT_EQ(toUTF8(entry->description.category), "ControlPanel");
    // The text form is upper-case hexadecimal in braces. Templates are found by such text, so the
    // form matters beyond this test.
    String id;
    DAWClientComponent::kClassID.toString(id);
    EXPECT_EQ(toUTF8(id), "{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}");

    AutoPtr<IControlPanel> panel;
    // On success the factory writes an interface pointer with a reference into panel, which then
    // owns it. The cast is needed because the factory's out parameter is untyped.
    ASSERT_EQ(factory->createInstance(DAWClientComponent::kClassID, IControlPanel::iid,
                                      reinterpret_cast<void**>(panel.receive())),
              kResultOk);
    ASSERT_NE(panel, nullptr);
    // Leads from the interface back to the implementing object, without a reference of its own;
    // made is valid as long as panel holds the component.
    auto* made = nativeCast<DAWClientComponent>(panel.get());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->getMixer(), nullptr);
    EXPECT_EQ(panel->getSyncState(), kSyncNone);
    GetSignalHandler()->flush();  // the event loop after the build
}

//------------------------------------------------------------------------------------------
// Classes by name and by class id
//------------------------------------------------------------------------------------------

TEST_F(DAWClientTest, TheHookRegistersTheClientClassesByTheirRecordNames) {
    // What a name is expected to give: no component, a mixer or a channel. A row names one
    // outcome, and the loop checks it against all three possibilities.
    enum Made { kNothing, kMixer, kChannel };
    struct Case {
        const char* name;
        Made made;
    };
    const Case cases[] = {
        {"DAWMixer", kMixer},
        {"DAWChannel", kChannel},
        {"ChannelInspector", kNothing},  // registered, but no RemoteComponent
        {"DAWCueMixRouter", kNothing},   // named by the model, not registered
        {"", kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For "DAWChannel" the mixer cast is null, the channel cast is not, and the component
        // exists, which matches kChannel alone. For a kNothing row the pointer is null and so are
        // both casts.
        AutoPtr<RemoteComponent> component = createRemoteComponentByName(c.name);
        EXPECT_EQ(dynamic_cast<DAWMixer*>(component.get()) != nullptr, c.made == kMixer);
        EXPECT_EQ(dynamic_cast<DAWChannel*>(component.get()) != nullptr, c.made == kChannel);
        EXPECT_EQ(component == nullptr, c.made == kNothing);
    }
    // The inspector is known to the factory even though the remote component helper returned null
    // for it above. Being registered and being a RemoteComponent are separate conditions.
    EXPECT_NE(getComponentClassFactory().findEntry("ChannelInspector"), nullptr);
    // Each name has to give an object whose class record carries the same name. This catches a
    // class registered under another's name, or one that lacks a record of its own and reports its
    // parent's.
    for (const char* name : {"DAWDeviceSlot", "DAWDeviceFolder", "DAWChannelClick", "DAWChannelPanner", "DAWChannel",
                             "DAWChannelGroup", "DAWMixer", "DAWFocusChannel", "DAWHardwareChannel",
                             "DAWSurfaceFocusComponent", "DAWTransport", "DAWShowComponent", "DAWShowTransport",
                             "DAWShowPlayerList", "DAWShowPlayer", "DAWGlobalMacroControls", "DAWMacroControl"}) {
        AutoPtr<RemoteComponent> component = createRemoteComponentByName(name);
        ASSERT_NE(component, nullptr) << name;
        EXPECT_STREQ(component->getClass()->getName(), name);
    }
    // Asked directly, the factory returns a plain Object, so classes that are not remote
    // components can be made too. The caller owns the result, hence adopt.
    AutoPtr<Object> inspector = adopt(getComponentClassFactory().createObject("ChannelInspector", nullptr));
    EXPECT_NE(dynamic_cast<ChannelInspector*>(inspector.get()), nullptr);

    // A second start registers nothing twice: the first registration of a name is the one found.
    const auto first = getComponentClassFactory().findEntry("DAWMixer");
    // Stops and starts the initializers while the client is alive. The entry found afterwards has
    // to be the same one as before, so class entries outlast a stop, unlike the model source. The
    // new start is what TearDown's terminate undoes.
    terminate();
    ASSERT_TRUE(runInitializers());
    EXPECT_EQ(getComponentClassFactory().findEntry("DAWMixer"), first);
}

TEST_F(DAWClientTest, TheShowDocumentsClassIdBuildsItsTemplate) {
    // The registry takes a class id instead of a name: it asks its sources for a template with
    // that id and returns the finished tree, or null if there is none.
    AutoPtr<RemoteComponent> show = RemoteClassRegistry::instance().createComponent(kShowClassID);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->getClassID(), kShowClassID);
    // The template's class makes the show, whose own set list comes before the host's children.
    EXPECT_EQ(show->getClass(), &DAWShowComponent::metaClass);
    // "setlist" is made by the show's own constructor and therefore stands before the three
    // children that come from the template.
    EXPECT_EQ(childNames(*show), (std::vector<std::string>{"setlist", "players", "transport", "macrocontrols"}));
    EXPECT_EQ(child(*show, "players")->countChildren(), 32);
    EXPECT_EQ(child(*show, "macrocontrols")->countChildren(), 32);
    ASSERT_NE(child(*show, "transport"), nullptr);
    EXPECT_NE(child(*show, "transport")->findParameter("currentItemIndex"), nullptr);
    // The players are numbered from 1, so player32 is the last of the 32 and shows that the whole
    // range got its parameters.
    EXPECT_NE(child(*show, "players/player32")->findParameter("patchList"), nullptr);

    EXPECT_EQ(RemoteClassRegistry::instance().createComponent(kUnknownClassID), nullptr);

    // Without the hook's source the registry knows no template.
    terminate();
    EXPECT_EQ(RemoteClassRegistry::instance().createComponent(kShowClassID), nullptr);
    // Brings the source back, which makes the same id work again and also gives TearDown's
    // terminate a start to undo.
    ASSERT_TRUE(runInitializers());
    EXPECT_NE(RemoteClassRegistry::instance().createComponent(kShowClassID), nullptr);
}

// Wraps the body in the root element and namespace that the loader expects, then loads it from
// memory with the data folder as its base. The check is an EXPECT because a fatal assertion cannot
// be used in a function that returns a value; a document that failed to load is still returned.
AutoPtr<ComponentModelDocument> documentFromText(const std::string& body) {
    const std::string xml = "<nembra:ComponentModel xmlns:nembra=\"urn:nembra\">" + body + "</nembra:ComponentModel>";
    auto document = adopt(new ComponentModelDocument);
    MemoryStream stream(xml.data(), int32(xml.size()));
    Url folder;
    folder.fromPosixPath(TESSALY_DATA_DIR, IUrl::kFolder);
    EXPECT_TRUE(document->load(stream, folder)) << xml;
    return document;
}

TEST_F(DAWClientTest, AModelSourceBuildsTheTemplateOfTheClassId) {
    // The entry stays in the factory after terminate, so when the tests are repeated in one
    // process the class is already there and must not be registered again.
    if (!getComponentClassFactory().findEntry("DataKeeper"))
        getComponentClassFactory().registerClass(
            "DataKeeper", [](const CString&, Component*, int32) -> Object* { return new DataKeeper; });
    // The templates cover one case each: no class name, an unknown class with a known fallback, an
    // unknown class with an unknown fallback, a class with data, and an id written in lower case.
    // The foreach runs from 1 to 3 inclusive and gives part1, part2 and part3.
    auto document = documentFromText(R"(
        <nembra:Definitions><nembra:Data id="Columns">{"columns": 4}</nembra:Data></nembra:Definitions>
        <nembra:Parameters>
          <nembra:ParamList id="Strip"><nembra:Param id="level" type="float"/><nembra:Param id="name" type="string"/></nembra:ParamList>
        </nembra:Parameters>
        <nembra:Templates>
          <nembra:Template id="{0A000001-1111-2222-3333-444455556666}" paramlist="Strip">
            <nembra:foreach id="$i" min="1" max="3"><nembra:Component id="part$i" classname="DAWChannel"/></nembra:foreach>
          </nembra:Template>
          <nembra:Template id="{0A000002-1111-2222-3333-444455556666}" classname="Unknown" classfallback="DAWMixer"/>
          <nembra:Template id="{0A000003-1111-2222-3333-444455556666}" classname="Unknown" classfallback="Other">
            <nembra:Component id="inner"/>
          </nembra:Template>
          <nembra:Template id="{0A000004-1111-2222-3333-444455556666}" classname="DataKeeper" classdata="Columns"/>
          <nembra:Template id="{0a000005-1111-2222-3333-444455556666}"/>
        </nembra:Templates>)");
    auto source = adopt(new ModelClassSource(document.get()));
    // The ids differ in their first 32 bits alone: 0x0A000001 gives
    // {0A000001-1111-2222-3333-444455556666}, the id of the first template.
    auto id = [](uint32 first) { return UID{first, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}; };

    // A template without a class name gives a RemoteRootComponent, which keeps the document it was
    // built from. The parameters come from the "Strip" list.
    AutoPtr<RemoteComponent> root = source->createComponent(id(0x0A000001));
    auto* generic = dynamic_cast<RemoteRootComponent*>(root.get());
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->getDocument(), document.get());
    EXPECT_EQ(root->getClassID(), id(0x0A000001));
    EXPECT_NE(root->findParameter("level"), nullptr);
    EXPECT_NE(root->findParameter("name"), nullptr);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"part1", "part2", "part3"}));
    EXPECT_NE(dynamic_cast<DAWChannel*>(child(*root, "part2")), nullptr);

    AutoPtr<RemoteComponent> fallback = source->createComponent(id(0x0A000002));
    EXPECT_NE(dynamic_cast<DAWMixer*>(fallback.get()), nullptr);
    // The component carries the id it was asked for, even though its class came from the fallback.
    EXPECT_EQ(fallback->getClassID(), id(0x0A000002));

    // Neither the class nor its fallback is registered, which is no failure: a plain
    // RemoteComponent takes their place and the template's children are still built.
    AutoPtr<RemoteComponent> plain = source->createComponent(id(0x0A000003));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getClass(), &RemoteComponent::metaClass);
    EXPECT_EQ(childNames(*plain), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(child(*plain, "inner")->getClass(), &RemoteComponent::metaClass);

    // The classdata attribute names the entry "Columns" in the definitions; its JSON is passed to
    // applyData, so columns changes from -1 to 4.
    AutoPtr<RemoteComponent> keeper = source->createComponent(id(0x0A000004));
    ASSERT_NE(dynamic_cast<DataKeeper*>(keeper.get()), nullptr);
    EXPECT_EQ(static_cast<DataKeeper*>(keeper.get())->columns, 4);

    // Template ids are the class id's text as written: another spelling is another id.
    EXPECT_EQ(source->createComponent(id(0x0A000005)), nullptr);
    // A source answers from its own document alone. The show's id can be built through the
    // registry, but this document has no template for it.
    EXPECT_EQ(source->createComponent(kShowClassID), nullptr);
}

}  // namespace
