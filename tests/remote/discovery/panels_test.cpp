// Control panels and the DAW host list on the in-memory network: the host filter, opening a
// host (pending, delay, subscription, synchronisation, window), refused subscriptions,
// connectivity errors, hosts going away, the demo button, the open-panel limit and
// "Open Recent", and the panel's stored values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "discovery_network.h"
#include "protocol_peer.h"
#include "test_stream.h"
#include "test_text.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/discovery/devicetabs.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/view.h"
#include "quorix/gui/workspace.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/parameters.h"
#include "quorix/protocol/messagenames.h"

using namespace Quorix;
using Quorix::Test::DiscoveryNetwork;
using Quorix::Test::ProtocolPeer;
using Quorix::Test::TestStream;
using Quorix::Test::text;
using Quorix::Test::toUTF8;

namespace {

// The client class given to the manager with setDAWClassId. Hosts announce a different class id,
// and an accepted host's description then carries this one, which
// AcceptedHostsTakeTheClientClassAndAnIconByTheirSystem checks.
constexpr UID kDAWClientId{0x3E1A0C55, 0x2B7D, 0x4C19, 0x8E, 0x0F, 0x61, 0xA4, 0xD2, 0x9B, 0x7C, 0x30};
constexpr UID kDeviceId{0x91C4E2A7, 0x5F38, 0x4D6B, 0xB0, 0x2E, 0x7A, 0x15, 0xC9, 0x84, 0x3D, 0x62};
// The binary id registers the class and the text form goes into device announcements, so the two
// constants must spell the same id. The single bytes follow in order after the third group: 0x86,
// 0x97 become "8697" and the remaining six become the last group. If they differ, the device
// counts as an unknown class and is not listed. kRackId and kRackText are paired in the same way.
constexpr UID kCascadeId{0x6A0F3B2C, 0x1D4E, 0x4A5F, 0x86, 0x97, 0xA8, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD};
constexpr char kCascadeText[] = "{6A0F3B2C-1D4E-4A5F-8697-A8B9CADBECFD}";
constexpr UID kRackId{0x27E81F40, 0x9C3B, 0x4E7D, 0xA5, 0x16, 0x3F, 0x0C, 0x8B, 0x72, 0xD4, 0x59};
constexpr char kRackText[] = "{27E81F40-9C3B-4E7D-A516-3F0C8B72D459}";
// Registered under the category "Other", so it is listed but sorts behind the classes of the
// category "ControlPanel".
constexpr UID kPlainDeviceId{0x0B5D7E19, 0x64A2, 0x4F8C, 0x93, 0x71, 0xE8, 0x2C, 0x5A, 0x06, 0xB4, 0xD1};

//------------------------------------------------------------------------------------------
// Host filter
//------------------------------------------------------------------------------------------

struct HostCase {
    // The accepted and level columns are independent. The level is computed from name and version
    // without the category, so "daw" with "5.0" is refused and still has level 2.
    const char* category;
    const char* name;
    const char* version;
    bool accepted;
    int32 level;
    const char* iconName;
};

class HostFilter : public ::testing::TestWithParam<HostCase> {};

// The rows fix the level boundaries: 3.0 and 4.0 give 1, 4.1 to 6.0.1 give 2, 6.1 and 7.0 give 3.
// A version needs one leading digit, a dot and something after it, so "10.0", "3" and "3." are
// refused with level 0. The icon suffix matches case: "Win" gives "-Win" and "win" gives none,
// while "Win OSX" resolves to "-OSX". The name is compared and copied untrimmed, so "Tessaly " is
// refused and keeps its space in the icon name.
TEST_P(HostFilter, AcceptsTessalyHostsOfVersionThreeAndLater) {
    const HostCase& c = GetParam();
    const String category = text(c.category), name = text(c.name), version = text(c.version);
    EXPECT_EQ(DAWNetworkManager::acceptsHost(category, name, version), c.accepted);
    EXPECT_EQ(DAWNetworkManager::getHostVersionLevel(name, version), c.level);
    EXPECT_STREQ(DAWNetworkManager::makeIconName(name, version).text(), c.iconName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostFilter,
    ::testing::Values(HostCase{"DAW", "Tessaly", "3.0.0.0 (Demo Mode)", true, 1, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "2.5", false, 0, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "3.0", true, 1, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "4.0 Win", true, 1, "DAWIcon:Tessaly-Win"},
                      HostCase{"DAW", "Tessaly", "4.1 macOS", true, 2, "DAWIcon:Tessaly-OSX"},
                      HostCase{"DAW", "Tessaly", "6.0.1 Linux", true, 2, "DAWIcon:Tessaly-Linux"},
                      HostCase{"DAW", "Tessaly", "6.1 Win OSX", true, 3, "DAWIcon:Tessaly-OSX"},
                      HostCase{"DAW", "Tessaly", "7.0 win", true, 3, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "10.0", false, 0, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "3", false, 0, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "3.", false, 0, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "Tessaly", "\xC3\xA9.0.0", false, 0, "DAWIcon:Tessaly"},
                      HostCase{"daw", "Tessaly", "5.0", false, 2, "DAWIcon:Tessaly"},
                      HostCase{"DAW ", "Tessaly", "5.0", false, 2, "DAWIcon:Tessaly"},
                      HostCase{"DAW", "tessaly", "5.0", false, 0, "DAWIcon:tessaly"},
                      HostCase{"DAW", "Tessaly ", "5.0", false, 0, "DAWIcon:Tessaly "},
                      HostCase{"AUD", "Tessaly", "5.0", false, 2, "DAWIcon:Tessaly"}));

//------------------------------------------------------------------------------------------
// Fixtures
//------------------------------------------------------------------------------------------

// The window manager's side, recorded. Each window has its visibility parameter, 1 while open.
class TestWindows : public IPanelWindowManager {
public:
    // createWindow fills this struct by position, so the order of the seven strings and the
    // members after them must stay in step with the braces there. Texts are kept as UTF-8 to let
    // the tests compare them with plain literals.
    struct Window {
        std::string name, form, controller, group, applicationId, themeOwnerId, family;
        bool open = false;
        // The panel item's "openWindow" alias takes this parameter as its original, so a change of
        // it is how the item and its manager learn that the window opened or closed.
        AutoPtr<IParameter> visible;
        AutoPtr<IPanelReadiness> readiness;
    };
    std::vector<Window> windows;
    std::vector<std::string> calls;

    // The pointer leads into the vector, so it is valid only until the next createWindow or
    // destroyWindow. Look a window up again after either. An unknown name gives null.
    Window* find(const String& name) {
        for (Window& w : windows)
            if (w.name == toUTF8(name))
                return &w;
        return nullptr;
    }
    // Updates the flag before the parameter, so a listener that reacts to the parameter by asking
    // isWindowOpen gets the new state. Null is accepted, which lets callers pass the result of
    // find directly.
    static void setOpen(Window* w, bool open) {
        if (!w)
            return;
        w->open = open;
        w->visible->setValue(Variant(int32(open ? 1 : 0)), false);
    }
    // A window starts hidden, with a visibility parameter of its own and no readiness until
    // setWindowReadiness supplies it. Names are not checked for duplicates: a second window of the
    // same name would be stored, but find would keep answering the first.
    bool createWindow(const String& name, const CString& form, const String& controller, const CString& group,
                      const String& applicationId, const String& themeOwnerId, const String& family) override {
        auto visible = adopt<IParameter>(new Parameter("visible"));
        windows.push_back({toUTF8(name), form.text(), toUTF8(controller), group.text(), toUTF8(applicationId),
                           toUTF8(themeOwnerId), toUTF8(family), false, visible, nullptr});
        calls.push_back("create");
        return true;
    }
    bool isWindowOpen(const String& name) override {
        Window* w = find(name);
        return w && w->open;
    }
    // The call is recorded even when no window has that name, so the calls list shows what was
    // asked for and the windows list shows what came of it.
    void showWindow(const String& name) override {
        calls.push_back("show");
        setOpen(find(name), true);
    }
    // The old window is hidden but stays in the list, which is what lets it come back when the new
    // one closes. Its parameter goes to 0 before the new window's goes to 1, so listeners hear the
    // close first and the opening second.
    void replaceWindow(const String& oldWindow, const String& newWindow) override {
        calls.push_back("replace");
        setOpen(find(oldWindow), false);
        setOpen(find(newWindow), true);
    }
    void closeWindow(const String& name) override {
        calls.push_back("close");
        setOpen(find(name), false);
    }
    // Removes the record without setting its visibility parameter to 0, so destroying a window
    // announces nothing by itself; closeWindow does that. Pointers from find do not survive the
    // erase.
    void destroyWindow(const String& name) override {
        calls.push_back("destroy");
        std::erase_if(windows, [&](const Window& w) { return w.name == toUTF8(name); });
    }
    void openWindowClass(const CString& windowClass) override { calls.push_back(std::string("class ") + windowClass.text()); }
    // The readiness is held as a counted reference for as long as the window record exists. In
    // these tests it is the panel item itself, so the record also keeps that item alive until
    // destroyWindow.
    void setWindowReadiness(const String& name, IPanelReadiness* readiness) override {
        if (Window* w = find(name))
            w->readiness = share(readiness);
    }
    IParameter* getWindowParameter(const String& name) override {
        Window* w = find(name);
        return w ? w->visible.get() : nullptr;
    }
};

// A control panel with one stored, public value; it notes the master panels it is given.
class TestPanel : public ControlPanel {
public:
    std::vector<IControlPanel*> masters;
    // Records the master before passing it on to the real implementation. A null entry is
    // meaningful: it shows that the panel was told its master is gone, as
    // CascadableDevicesLearnTheirMaster checks with masters.back().
    tresult setMasterPanel(IControlPanel* master) override {
        masters.push_back(master);
        return ControlPanel::setMasterPanel(master);
    }
    // "volume" runs from 0 to 1 and is marked storable and public. The load and save test finds it
    // in the stored text under this name.
    TestPanel() {
        if (IParameter* volume = parameters.addFloat(0., 1., "volume", 1)) {
            volume->setFlag(ParamFlags::kStorable, true);
            volume->setFlag(ParamFlags::kPublic, true);
        }
    }
};

// One creation function serves every class the fixture registers, so both arguments are ignored
// and each class yields a TestPanel. Tests rely on that when they cast a device's panel to
// TestPanel. The reference from new goes to the caller.
IUnknown* createPanel(const UID&, void*) {
    auto* panel = new TestPanel;
    return panel ? panel->asUnknown() : nullptr;
}

// An image the theme lookup answers.
class TestImage : public Unknown, public IImage {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int32 getWidth() override { return 1; }
    int32 getHeight() override { return 1; }
    const Color* getPixels() override { return &pixel; }
    bool setPixel(int32, int32, const Color&) override { return false; }
    Color pixel;
};

// Answers the one interface this class adds and leaves the rest to Unknown. TestTheme,
// TestWorkspace and TestWorkspaces follow the same pattern; an interface left out here could not
// be reached through a query.
tresult TestImage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImage)
    return Unknown::queryInterface(iid, object);
}

// Names asked of the theme; images for the names in `known`.
struct ThemeImages {
    std::vector<std::string> asked;
    std::vector<std::string> known;
    // Static because setThemeImageLookup takes a plain function and a context pointer; the context
    // must be the ThemeImages object. The name is noted before it is looked up, so asked also
    // holds the names that had no image. A hit returns a new image whose reference belongs to the
    // caller.
    static IImage* lookup(const CString& name, void* context) {
        auto* self = static_cast<ThemeImages*>(context);
        self->asked.push_back(name.text());
        if (std::find(self->known.begin(), self->known.end(), name.text()) == self->known.end())
            return nullptr;
        return new TestImage;
    }
};

// Turns each message into one string so that tests can compare and count whole sequences. A
// network item as first argument adds its server id, an integer adds its value, and anything else
// leaves the bare message id. "activeDAWItemChanged:200" therefore names the host with id 200, and
// "activeDAWItemChanged:0" says that no host is active.
class Recorder : public Object {
public:
    std::vector<std::string> messages;
    void notify(ISubject*, const IMessage& message) override {
        std::string entry = message.getID().text();
        const Variant& arg = message.getArg(0);
        if (auto* item = nativeCast<NetworkItem>(arg.objectValue()))
            entry += ":" + std::to_string(item->getDescription()->serverId);
        else if (arg.isInt())
            entry += ":" + std::to_string(arg.asInt());
        messages.push_back(entry);
    }
    // Counts exact matches only, so the suffix has to be part of the text: "activeDAWItemChanged"
    // alone would not count "activeDAWItemChanged:0".
    int count(const std::string& entry) const { return int(std::count(messages.begin(), messages.end(), entry)); }
};

// The part of the name after the slash is read as the version, so "Tessaly/4.1 Win" is the host
// "Tessaly" with version "4.1 Win". Every server made here shares one address and port, and
// net.error calls must repeat them to hit its connection. The class id belongs to no registered
// class; the host list replaces it by its client class.
DiscoveryNetwork::Server host(const char* name, uint32 context = Nembra::kContextThisMachine, uint32 flags = 0) {
    DiscoveryNetwork::Server s;
    s.name = name;
    s.category = "DAW";
    s.classId = "{00000000-0000-0000-0000-00000000000A}";
    s.context = context;
    s.address = "127.0.0.1";
    s.port = 7000;
    s.flags = flags;
    return s;
}

// Shared setting for the panel tests: an in-memory network, one peer acting as the remote host,
// and recorded windows, images and messages. Several of these are installed process-wide in SetUp,
// so whatever is added there needs its counterpart in TearDown, or it reaches the next test.
class PanelTest : public ::testing::Test {
protected:
    DiscoveryNetwork net;
    ProtocolPeer peer;  // the host's end
    ISignalHandler* events = GetSignalHandler();
    TestWindows windows;
    ThemeImages theme;
    AutoPtr<ClassFactory> factory = adopt(new ClassFactory);
    AutoPtr<Recorder> recorder = adopt(new Recorder);
    AutoPtr<DAWNetworkManager> manager;

    void SetUp() override {
        // A fixed start time takes the tests off the system clock. From here time moves only
        // through advance, which makes delays such as 99 and then 1 millisecond exact.
        events->setTime(1000);
        ASSERT_TRUE(registerClass(kDAWClientId, "DAW Client", "ControlPanel"));
        auto revision = adopt(new Attributes);
        // With class revision 4, a device announced as "Box/3" counts as incompatible and one
        // announced as "Box/4" does not.
        revision->setInt(DeviceAttribute::kClassRevision, 4);
        ASSERT_TRUE(registerClass(kDeviceId, "Device", "ControlPanel", revision.get()));
        auto cascading = adopt(new Attributes);
        // Devices of this class take part in the master and slave exchange: listing one registers
        // the cascading handler and sends the device a "QuerySlave".
        cascading->setInt(DeviceAttribute::kCascadable, 1);
        ASSERT_TRUE(registerClass(kCascadeId, "Stagebox", "ControlPanel", cascading.get()));
        auto family = adopt(new Attributes);
        // Devices whose class carries this attribute become tabs of the family "Racks", and the
        // same text reaches their windows as the family argument.
        family->setString(DeviceAttribute::kFamilyTabId, text("Racks"));
        ASSERT_TRUE(registerClass(kRackId, "Rack", "ControlPanel", family.get()));
        ASSERT_TRUE(registerClass(kPlainDeviceId, "Plain", "Other"));
        ASSERT_EQ(GetPlugInManager()->registerFactory(static_cast<IClassFactory*>(factory.get())), kResultOk);
        ClassFactory::setApplicationFactory(factory.get());
        setPanelWindowManager(&windows);
        setThemeImageLookup(ThemeImages::lookup, &theme);
        // The manager comes last, when the class factory, the window manager and the image lookup
        // it works with are already in place.
        manager = adopt(new DAWNetworkManager);
        manager->setDAWClassId(kDAWClientId);
        manager->addObserver(recorder->asObserver());
    }
    bool registerClass(const UID& id, const char* name, const char* category, IAttributeList* attributes = nullptr) {
        ClassDescription description;
        description.classID = id;
        description.category = text(category);
        description.name = text(name);
        return factory->registerClass(description, createPanel, nullptr, attributes);
    }
    // The order matters. Discovery stops and the manager is released first, then flush delivers
    // the signals still queued while the window manager, image lookup and class factory are
    // installed. Only afterwards are those hooks cleared, since they point at members of this
    // fixture. The system clock returns last.
    void TearDown() override {
        manager->stopDiscovery();
        manager->removeObserver(recorder->asObserver());
        manager = nullptr;
        events->flush();
        DeviceTabsManager::destroyInstance();
        setThemeImageLookup(nullptr, nullptr);
        setPanelWindowManager(nullptr);
        ClassFactory::setApplicationFactory(nullptr);
        GetPlugInManager()->unregisterFactory(static_cast<IClassFactory*>(factory.get()));
        events->useSystemClock();
    }

    // The manager whose idle passes run the events (the host list unless a test says another).
    NetworkPresentationManager* ticking = nullptr;
    // Runs the due network traffic and events without moving the clock; advance does the same
    // while moving it. DeviceTest points ticking at its own manager, so the inherited helpers
    // drive the device list there instead of the host list.
    void pump() { Quorix::Test::runEvents(net, ticking ? *ticking : *manager); }
    void advance(int64 ms) { Quorix::Test::advanceEvents(net, ticking ? *ticking : *manager, ms); }
    NetworkItemCollection& list() { return manager->getCollection(); }
    // Gives null when the entry is not a DAW host. The pointer is borrowed from the list, so a
    // test that withdraws the host and still looks at the item has to share it first.
    DAWNetworkItem* item(int32 index) { return dynamic_cast<DAWNetworkItem*>(list().getItem(index)); }
    static int32 intProperty(IObject* object, const char* name) {
        Variant value;
        EXPECT_TRUE(object->getProperty(value, name)) << name;
        return value.asInt();
    }
    // The first listed host, started and listed.
    DAWNetworkItem* listHost(uint32 flags = 0) {
        // The announcement uses peer.id as the server id, so whatever the client sends to this
        // host arrives at the peer and can be read through hostMessages. The count of 1 means this
        // helper has to run before other accepted hosts are announced.
        EXPECT_TRUE(manager->startDiscovery());
        net.announce(peer.id, host("Tessaly/4.1 Win", Nembra::kContextThisMachine, flags));
        pump();
        EXPECT_EQ(list().countItems(), 1);
        return item(0);
    }
    // The message goes to one client id. A panel has its own id, from getPanelClientId, and
    // receives only after it exists, which means after the opening delay has passed.
    void fromHost(const MessageAttributes& message, uint32 client) {
        peer.sendMessage(message, PacketCode::kMJ, client);
        pump();
    }
    // Plays the host's signal that its tree is described, the step that completes the sync state
    // and shows a waiting window. The item must already have a panel. The assertion leaves only
    // this helper, so a test without a panel would run on after the failure.
    void synchronize(ControlPanelItem* item) {
        ASSERT_NE(item->getPanel(), nullptr);
        fromHost(MessageAttributes(MessageName::kSynchronize), item->getPanel()->getPanelClientId());
    }
    std::vector<std::string> hostMessages() { return peer.messageNames(); }
};

//------------------------------------------------------------------------------------------
// The DAW host list
//------------------------------------------------------------------------------------------

TEST_F(PanelTest, AcceptedHostsTakeTheClientClassAndAnIconByTheirSystem) {
    // Only the "-Win" icon exists in the theme, so a non-null icon below also proves that the
    // suffix was taken from the version text.
    theme.known = {"DAWIcon:Tessaly-Win"};
    ASSERT_TRUE(manager->startDiscovery());
    EXPECT_EQ(net.options, std::vector<int32>{2});
    net.announce(100, host("Tessaly/5.0 Win"));
    net.announce(101, host("Tessaly/2.9"));
    net.announce(102, host("Other/5.0"));
    pump();
    ASSERT_EQ(list().countItems(), 1);
    EXPECT_EQ(item(0)->getDescription()->classId, kDAWClientId);
    EXPECT_NE(item(0)->getIcon(), nullptr);
    EXPECT_EQ(item(0)->getHostVersionLevel(), 2);
    // Three hosts were announced but one name was asked for, so no icon is looked up for a host
    // the filter refuses.
    EXPECT_EQ(theme.asked, std::vector<std::string>{"DAWIcon:Tessaly-Win"});
    EXPECT_EQ(manager->getWindowGroup(), CString("Main"));
}

TEST_F(PanelTest, TheDemoHostIsHiddenAndOpenedByItsButton) {
    ASSERT_TRUE(manager->startDiscovery());
    // Both the demo version text and the context of this program are set here. findDemoItem finds
    // this entry and not the ordinary host announced after it.
    net.announce(200, host("Tessaly/3.0.0.0 (Demo Mode)", Nembra::kContextThisProgram));
    net.announce(peer.id, host("Tessaly/6.1"));
    pump();
    ASSERT_EQ(list().countItems(), 2);
    EXPECT_TRUE(theme.asked.size() == 1u);  // the demo asks for no icon
    // The collection holds two items but only one is visible. Row 0 of the visible list is
    // therefore the ordinary host, although the demo was announced first.
    EXPECT_EQ(list().updateVisibleItems(), 1);
    EXPECT_EQ(list().resolve({nullptr, 0})->getDescription()->serverId, int32(peer.id));
    DAWNetworkItem* demo = manager->findDemoItem();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->getDescription()->serverId, 200);

    // Any change of "openDemo" opens the demo, twice the same item.
    IParameter* button = manager->findParameter("openDemo");
    ASSERT_NE(button, nullptr);
    // The value carries no meaning here: setting 1 and then 0 are two changes, and each one
    // requests the same demo item. That is why the active host is announced twice while there is a
    // single item and panel.
    button->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(demo->isOpenRequested());
    EXPECT_EQ(intProperty(demo->asObject(), "syncState"), kSyncPending);
    button->setValue(Variant(int32(0)), true);
    advance(100);
    EXPECT_NE(demo->getPanel(), nullptr);
    EXPECT_EQ(recorder->count("activeDAWItemChanged:200"), 2);
}

// The program's own demo host is listed a moment after the start: "openDemo" asked before then
// opens it once it is listed; without a demo of its own nothing waits; a host opened meanwhile
// drops the wait.
TEST_F(PanelTest, TheDemoAskedForBeforeItIsListedOpensOnceListed) {
    ASSERT_TRUE(manager->startDiscovery());
    EXPECT_FALSE(manager->openDemo()) << "no demo of its own: nothing to wait for";
    EXPECT_FALSE(manager->isDemoOpenPending());

    // With the demo expected, the press of the button is remembered instead of refused. Without
    // this call openDemo returns false and leaves nothing pending, as the two checks above show.
    manager->setDemoExpected(true);
    IParameter* button = manager->findParameter("openDemo");
    ASSERT_NE(button, nullptr);
    button->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(manager->isDemoOpenPending());
    net.announce(peer.id, host("Tessaly/6.1"));
    pump();
    EXPECT_TRUE(manager->isDemoOpenPending()) << "another host's listing opens nothing";
    net.announce(200, host("Tessaly/3.0.0.0 (Demo Mode)", Nembra::kContextThisProgram));
    pump();
    DAWNetworkItem* demo = manager->findDemoItem();
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(demo->isOpenRequested());
    EXPECT_FALSE(manager->isDemoOpenPending());
    advance(100);
    EXPECT_NE(demo->getPanel(), nullptr);
}

TEST_F(PanelTest, AWaitForTheDemoEndsWhenTheProgramStopsItsDemo) {
    ASSERT_TRUE(manager->startDiscovery());
    manager->setDemoExpected(true);
    EXPECT_TRUE(manager->openDemo());
    // Withdrawing the expectation also cancels the pending open. The demo that is announced
    // afterwards is listed like any other, but no open request is set on it.
    manager->setDemoExpected(false);
    EXPECT_FALSE(manager->isDemoOpenPending());
    net.announce(200, host("Tessaly/3.0.0.0 (Demo Mode)", Nembra::kContextThisProgram));
    pump();
    ASSERT_NE(manager->findDemoItem(), nullptr);
    EXPECT_FALSE(manager->findDemoItem()->isOpenRequested());
}

TEST_F(PanelTest, ChoosingAHostOpensItsPanelAfterTheDelayAndItsWindowOnceSynchronised) {
    // The wide-area flag of the announcement has to travel through the item to the panel, and
    // shows up below as the value 1 in the "Subscribe" message.
    DAWNetworkItem* chosen = listHost(ComponentClient::kWanConnection);
    AutoPtr<Recorder> itemRecorder = adopt(new Recorder);
    chosen->addObserver(itemRecorder->asObserver());

    // openItem takes a row of the visible list, so the visible items are worked out first.
    ASSERT_EQ(list().updateVisibleItems(), 1);
    ASSERT_TRUE(list().openItem({nullptr, 0}));
    EXPECT_TRUE(chosen->isSelected());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncPending);
    EXPECT_EQ(itemRecorder->count("propertyChanged"), 1);
    // The host list waits 100 milliseconds between the request and the panel. After 99 there is no
    // panel and nothing has been sent; one more creates the panel, sends "Subscribe" and creates
    // the window.
    advance(99);
    EXPECT_EQ(chosen->getPanel(), nullptr);
    EXPECT_TRUE(hostMessages().empty());

    advance(1);
    ASSERT_NE(chosen->getPanel(), nullptr);
    EXPECT_FALSE(chosen->isSelected());
    EXPECT_EQ(recorder->count("activeDAWItemChanged:" + std::to_string(peer.id)), 1);
    ASSERT_EQ(hostMessages(), std::vector<std::string>{"Subscribe"});
    auto subscribe = adopt(peer.received[0].message());
    EXPECT_EQ(subscribe->getInt(MessageKey::kClientWANConnection), 1);
    ASSERT_EQ(windows.windows.size(), 1u);
    EXPECT_EQ(windows.windows[0].form, "Nembra/ControlPanelEditor");
    EXPECT_EQ(windows.windows[0].group, "Main");
    EXPECT_EQ(windows.windows[0].name, toUTF8(chosen->getName()));
    HostAppInfo app;
    RuntimeEnvironment::getHostAppInfo(app);
    // The controller is an object path from the application through the manager and its list to
    // the item's name. It lets the window find its item by name, so a change of any of these names
    // breaks the link.
    EXPECT_EQ(windows.windows[0].controller,
              "object://" + toUTF8(app.applicationId) + "/DAWNetworkManager/NetworkList/" + toUTF8(chosen->getName()));
    EXPECT_EQ(windows.windows[0].applicationId, toUTF8(app.applicationId));
    EXPECT_EQ(windows.windows[0].themeOwnerId, toUTF8(app.applicationId));
    EXPECT_EQ(windows.windows[0].family, "");
    // The window exists from the moment the panel does, but stays hidden while the open request is
    // kept on the item. Synchronisation is what shows it and clears the request.
    EXPECT_FALSE(windows.windows[0].open);
    EXPECT_TRUE(chosen->isOpenRequested());
    // The window keeps the item's readiness: not before the host has described its tree.
    ASSERT_TRUE(windows.windows[0].readiness);
    EXPECT_TRUE(isSameObject(windows.windows[0].readiness.get(), chosen->asUnknown()));
    EXPECT_FALSE(windows.windows[0].readiness->isPanelSynchronized());

    // No keep-alive before the host has described its tree, however long it takes.
    advance(5000);
    EXPECT_TRUE(peer.ofCode(PacketCode::kAK).empty());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncPending);

    synchronize(chosen);
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncCompleted);
    EXPECT_FALSE(chosen->isOpenRequested());
    EXPECT_TRUE(windows.windows[0].open);
    EXPECT_TRUE(windows.windows[0].readiness->isPanelSynchronized());
    // The keep-alive interval counts from the synchronisation, not from the subscription, so
    // exactly one packet has gone out after one interval.
    advance(ComponentClient::kKeepAliveInterval);
    EXPECT_EQ(peer.ofCode(PacketCode::kAK).size(), 1u);

    // The panel is the item's child "panel".
    IObjectNode* panelNode = chosen->findChild(text("panel"));
    ASSERT_NE(panelNode, nullptr);
    EXPECT_TRUE(isSameObject(panelNode, chosen->getPanel()));

    // Opening again shows the window that exists.
    windows.windows[0].open = false;
    // The flag above was set directly, bypassing setOpen, so the visibility parameter did not
    // change and no close was announced. That keeps the later count of "activeDAWItemChanged:0" at
    // exactly one. Opening again reuses panel and window, hence no second "Subscribe".
    chosen->openWindow();
    advance(100);
    EXPECT_TRUE(windows.windows[0].open);
    EXPECT_EQ(hostMessages(), std::vector<std::string>{"Subscribe"});

    // The window closes: the application hears of it.
    TestWindows::setOpen(&windows.windows[0], false);
    pump();
    EXPECT_EQ(recorder->count("activeDAWItemChanged:0"), 1);
    chosen->removeObserver(itemRecorder->asObserver());
}

// A loop that sleeps until something happens still wakes for the keep-alive of a synchronised
// panel, on the signal handler's clock.
TEST_F(PanelTest, ASynchronisedPanelAsksTheLoopForItsKeepAlive) {
    DAWNetworkItem* chosen = listHost();
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime) << "listed, nothing open";
    ASSERT_EQ(list().updateVisibleItems(), 1);
    ASSERT_TRUE(list().openItem({nullptr, 0}));
    advance(100);
    ASSERT_NE(chosen->getPanel(), nullptr);
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime) << "no keep-alive before the tree";

    synchronize(chosen);
    // The deadline is the synchronisation time plus one interval. One millisecond before it
    // nothing has been sent and the loop is asked to wake at now plus 1. Once the packet is out,
    // the next deadline lies a full interval ahead.
    const int64 synchronized = events->getTime();
    EXPECT_EQ(GetGUI()->getNextIdleTime(), synchronized + ComponentClient::kKeepAliveInterval);
    advance(ComponentClient::kKeepAliveInterval - 1);
    EXPECT_TRUE(peer.ofCode(PacketCode::kAK).empty());
    EXPECT_EQ(GetGUI()->getNextIdleTime(), events->getTime() + 1);
    advance(1);
    EXPECT_EQ(peer.ofCode(PacketCode::kAK).size(), 1u);
    EXPECT_EQ(GetGUI()->getNextIdleTime(), events->getTime() + ComponentClient::kKeepAliveInterval);

    // Stopping discovery takes the keep-alive with it, so the loop may sleep without a deadline
    // again.
    manager->stopDiscovery();
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);
}

TEST_F(PanelTest, ARefusedSubscriptionShowsTheFailureAndOpensNothing) {
    DAWNetworkItem* chosen = listHost();
    chosen->openWindow();
    advance(100);
    ASSERT_NE(chosen->getPanel(), nullptr);
    // A reply without the forbidden entry is an acceptance and changes nothing visible: the state
    // stays pending until the host also synchronises.
    MessageAttributes allowed(MessageName::kSubscriptionReply);
    fromHost(allowed, chosen->getPanel()->getPanelClientId());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncPending);

    MessageAttributes refused(MessageName::kSubscriptionReply);
    // The refusal both fails the state and drops the open request. The window was already created
    // together with the panel, so it remains in the list, hidden.
    refused.setInt(MessageKey::kForbidden, 1);
    fromHost(refused, chosen->getPanel()->getPanelClientId());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncFailed);
    EXPECT_FALSE(chosen->isOpenRequested());
    ASSERT_EQ(windows.windows.size(), 1u);
    EXPECT_FALSE(windows.windows[0].open);

    // A later synchronisation does not open the window the user gave up on.
    synchronize(chosen);
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncCompleted);
    EXPECT_FALSE(windows.windows[0].open);
}

TEST_F(PanelTest, ConnectivityErrorsResubscribeOrFailThePanel) {
    DAWNetworkItem* chosen = listHost(ComponentClient::kWanConnection);
    chosen->openWindow();
    advance(100);
    synchronize(chosen);
    ASSERT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncCompleted);

    // The same call with two codes gives two outcomes. After 1003 the panel subscribes again and
    // returns to pending; after 1004 it fails and sends nothing, which the total of three
    // "Subscribe" messages at the end of the test confirms. Address and port match those in
    // host().
    net.error(1003, "127.0.0.1", 7000, false);
    pump();
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncPending);
    EXPECT_EQ(intProperty(manager->asObject(), "hasErrors"), 1);
    ASSERT_EQ(hostMessages(), (std::vector<std::string>{"Subscribe", "Subscribe"}));
    auto again = adopt(peer.received.back().message());
    EXPECT_EQ(again->getInt(MessageKey::kClientWANConnection), 1);  // still a wide-area link

    synchronize(chosen);
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncCompleted);
    net.error(1004, "127.0.0.1", 7000, false);
    pump();
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncFailed);

    // The host's own "SubscriptionLost" subscribes again as well.
    fromHost(MessageAttributes(MessageName::kSubscriptionLost), chosen->getPanel()->getPanelClientId());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncPending);
    EXPECT_EQ(hostMessages().size(), 3u);

    // The rescan command clears the error flag of the manager.
    CommandMsg rescan("Network", "Rescan All");
    EXPECT_TRUE(manager->interpretCommand(rescan));
    EXPECT_EQ(intProperty(manager->asObject(), "hasErrors"), 0);
}

// A host that describes more than the client reads is given up at once with the reason: the
// panel unsubscribes and what the host sends afterwards subscribes nothing again.
TEST_F(PanelTest, AHostBeyondTheClientsLimitsIsGivenUpWithTheReason) {
    DAWNetworkItem* chosen = listHost();
    chosen->openWindow();
    advance(100);
    ASSERT_NE(chosen->getPanel(), nullptr);
    auto* panel = dynamic_cast<ControlPanel*>(chosen->getPanel());
    ASSERT_NE(panel, nullptr);
    MessageAttributes huge(MessageName::kSubscriptionReply);
    // The loop bound is inclusive, so maxEntries + 1 values are queued, one more than the client
    // reads. With "<" the reply would stay within the limit.
    for (int32 i = 0; i <= ComponentClient::kServerLimits.maxEntries; i++)
        huge.queueAttribute("values", Variant(i));
    fromHost(huge, panel->getPanelClientId());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncFailed);
    EXPECT_TRUE(panel->hasGivenUp());
    EXPECT_NE(panel->getRefusal().find("described more than this program reads"), std::string::npos);
    EXPECT_EQ(hostMessages(), (std::vector<std::string>{"Subscribe", "Unsubscribe"}));

    // A panel that has given up ignores the message that makes other panels subscribe again: the
    // count stays at "Subscribe" plus "Unsubscribe".
    fromHost(MessageAttributes(MessageName::kSubscriptionLost), panel->getPanelClientId());
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncFailed);
    EXPECT_EQ(hostMessages().size(), 2u);
}

// A host that closes every connection at once: the panel tries again after a delay that
// doubles up to a cap, the host list shows why, and a confirmed subscription starts anew.
TEST_F(PanelTest, ARepeatedlyLostConnectionBacksOffAndShowsWhy) {
    DAWNetworkItem* chosen = listHost();
    chosen->openWindow();
    advance(100);
    synchronize(chosen);
    ASSERT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncCompleted);
    // Every "Subscribe" is answered by a lost connection; the times of the tries are kept.
    std::vector<int64> tries;
    std::size_t seen = hostMessages().size();
    // Walks through time in steps of 50 milliseconds. It reports a lost connection at the start
    // and again whenever a new message from the client has appeared, and notes the time at which
    // each new try was seen. The loss at the start of a run is reported but adds no entry to
    // tries.
    auto run = [&](int64 milliseconds) {
        for (int64 t = 0; t < milliseconds; t += 50) {
            if (t == 0 || hostMessages().size() > seen) {
                if (t != 0)
                    tries.push_back(events->getTime());
                seen = hostMessages().size();
                net.error(1003, "127.0.0.1", 7000, false);
                pump();
            }
            advance(50);
        }
    };
    run(10000);
    ASSERT_GE(tries.size(), 4u);
    EXPECT_LE(tries.size(), 6u) << "not a reconnection every pass";
    // Each wait is twice the one before: the gap between tries 1 and 2 must be 2 times
    // kFirstRetryDelay, between tries 2 and 3 it must be 4 times. Exact equality works only while
    // these delays fit the 50 millisecond steps of run.
    for (std::size_t i = 2; i < tries.size(); i++)
        EXPECT_EQ(tries[i] - tries[i - 1], ComponentClient::kFirstRetryDelay << (i - 1)) << i;
    EXPECT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncPending);
    EXPECT_EQ(intProperty(manager->asObject(), "hasErrors"), 1);
    EXPECT_EQ(manager->getErrorMessage().indexOf(text("Limited or no connectivity")), 0) << "the reason";

    tries.clear();
    run(60000);
    ASSERT_GE(tries.size(), 3u);
    // A gap may exceed the cap by at most one step of run. The last gap must equal the cap itself,
    // which shows that the delay reached it and stopped growing.
    for (std::size_t i = 1; i < tries.size(); i++)
        EXPECT_LE(tries[i] - tries[i - 1], ComponentClient::kMaxRetryDelay + 50);
    EXPECT_EQ(tries.back() - tries[tries.size() - 2], ComponentClient::kMaxRetryDelay);

    // Described again: the next loss is answered at once.
    synchronize(chosen);
    ASSERT_EQ(intProperty(chosen->asObject(), "syncState"), kSyncCompleted);
    const std::size_t before = hostMessages().size();
    net.error(1003, "127.0.0.1", 7000, false);
    // No time passes here, so the single new "Subscribe" was sent in the same pass as the loss. A
    // completed synchronisation has cleared the delay that had built up to the cap.
    pump();
    EXPECT_EQ(hostMessages().size(), before + 1);
    EXPECT_EQ(hostMessages().back(), "Subscribe");
}

TEST_F(PanelTest, AHostWithAnOpenWindowThatGoesAwayBringsBackTheStartPage) {
    DAWNetworkItem* chosen = listHost();
    chosen->openWindow();
    advance(100);
    synchronize(chosen);
    ASSERT_TRUE(windows.windows.at(0).open);
    // Withdrawing the host removes the item from the list. The extra reference keeps it alive so
    // that its state can be checked afterwards.
    AutoPtr<DAWNetworkItem> keep = share(chosen);

    net.withdraw(peer.id);
    pump();
    EXPECT_EQ(list().countItems(), 0);
    EXPECT_EQ(keep->getPanel(), nullptr);
    EXPECT_TRUE(windows.windows.empty());
    ASSERT_FALSE(windows.calls.empty());
    // The start page must be the last call, after the host's window has been taken down, and not
    // something the teardown then covers or undoes.
    EXPECT_EQ(windows.calls.back(), "class StartPage");
    EXPECT_EQ(intProperty(keep->asObject(), "syncState"), kSyncNone);
    // The application no longer follows the host.
    EXPECT_EQ(recorder->count("activeDAWItemChanged:0"), 1);
}

TEST_F(PanelTest, AHostWithoutAWindowGoesAwayQuietly) {
    listHost();
    net.withdraw(peer.id);
    pump();
    EXPECT_EQ(list().countItems(), 0);
    // The item never had a panel, so no window existed for it. Its removal must not reach the
    // window manager, and above all must not bring up the start page.
    EXPECT_TRUE(windows.calls.empty());
}

TEST_F(PanelTest, AnOpenPendingWhenTheHostGoesAwayIsDropped) {
    DAWNetworkItem* chosen = listHost();
    AutoPtr<DAWNetworkItem> keep = share(chosen);
    // The request is made but its 100 milliseconds have not passed when the host leaves. Advancing
    // past the deadline afterwards shows that the delayed open died with the listing: no panel and
    // no "Subscribe".
    chosen->openWindow();
    net.withdraw(peer.id);
    pump();
    advance(100);
    EXPECT_EQ(keep->getPanel(), nullptr);
    EXPECT_TRUE(hostMessages().empty());
}

//------------------------------------------------------------------------------------------
// Control panel manager
//------------------------------------------------------------------------------------------

class DeviceTest : public PanelTest {
protected:
    // These tests drive a manager for devices instead of the host list. Every announced device
    // gets a peer of its own, so that messages from several devices can be told apart.
    AutoPtr<ControlPanelManager> devices = adopt(new ControlPanelManager(text("Devices")));
    ProtocolPeer servers[8];  // the devices' ends, taken in order
    size_t used = 0;

    void SetUp() override {
        PanelTest::SetUp();
        // From here pump and advance run the idle passes of the device manager. The base class's
        // host manager exists but is not driven.
        ticking = devices.get();
    }
    // The device manager stops while the window manager, image lookup and tab manager still exist,
    // because the base class removes all three. The view maker is process-wide as well and is
    // cleared first.
    void TearDown() override {
        setTabSelectorViewMaker(nullptr);
        devices->stopDiscovery();
        PanelTest::TearDown();
    }
    // Takes the next unused peer and returns its id, by which the other helpers find the device. A
    // test can announce eight devices at most; a ninth throws. The persistent id is the name under
    // which a device can be named as another's master.
    uint32 announce(const char* name, const char* classId, uint32 context, const char* persistentId = "") {
        if (used == std::size(servers))
            throw std::runtime_error("no device end left");
        ProtocolPeer& end = servers[used++];
        DiscoveryNetwork::Server s = host(name, context);
        s.category = "DEV";
        s.classId = classId;
        s.persistentId = persistentId;
        net.announce(end.id, s);
        return end.id;
    }
    ProtocolPeer& peerOf(uint32 id) {
        for (ProtocolPeer& p : servers)
            if (p.id == id)
                return p;
        throw std::runtime_error("no such server");
    }
    // The counterpart of synchronize for devices. The message has to come from the device's own
    // peer, found through the item's server id, and not from the host peer of the base class.
    void synchronizeDevice(ControlPanelItem* item) {
        ASSERT_NE(item->getPanel(), nullptr);
        peerOf(uint32(item->getDescription()->serverId))
            .sendMessage(MessageAttributes(MessageName::kSynchronize), PacketCode::kMJ,
                         item->getPanel()->getPanelClientId());
        pump();
    }
    ControlPanelItem* deviceOf(uint32 id) {
        return dynamic_cast<ControlPanelItem*>(devices->getCollection().findItemByServerId(int32(id)));
    }
    // Counts the queries this device has received since the test began, so a repeated query raises
    // the number from 1 to 2 instead of giving a fresh 1.
    int queries(uint32 id) {
        const std::vector<std::string> names = peerOf(id).messageNames();
        return int(std::count(names.begin(), names.end(), "QuerySlave"));
    }
    // The device's answer to "QuerySlave".
    void updateSlave(uint32 id, const char* classId, const char* persistentId) {
        // The two ids describe the sender's master and not the sender. The answer goes to the
        // cascading handler, so it can be delivered only while a cascadable device is listed and
        // that handler has an id.
        MessageAttributes answer(MessageName::kUpdateSlave);
        answer.setString("classId", text(classId));
        answer.setString("persistentId", text(persistentId));
        peerOf(id).sendMessage(answer, PacketCode::kMZ, devices->getCascadingHandler().getHandlerId());
        pump();
    }
    ControlPanelItem* device(int32 index) { return dynamic_cast<ControlPanelItem*>(devices->getCollection().getItem(index)); }
};

TEST_F(DeviceTest, KnownClassesWithIconsAreListedInContextOrder) {
    theme.known = {"ClassIcon:ControlPanel"};
    ASSERT_TRUE(devices->startDiscovery());
    // The announcements are deliberately out of order, with contexts 0, 2, 2, 1 and 2, so the
    // expected sequence can come only from sorting. The fifth device has a class id that was never
    // registered, which leaves four items.
    const uint32 remote = announce("Box/4", "{91C4E2A7-5F38-4D6B-B02E-7A15C9843D62}", 0);
    const uint32 plain = announce("Plain/1", "{0B5D7E19-64A2-4F8C-9371-E82C5A06B4D1}", 2);
    const uint32 local = announce("Box/3", "{91C4E2A7-5F38-4D6B-B02E-7A15C9843D62}", 2);
    const uint32 machine = announce("Box/4", "{91C4E2A7-5F38-4D6B-B02E-7A15C9843D62}", 1);
    announce("Unknown/1", "{11111111-2222-3333-4444-555555555555}", 2);
    pump();
    ASSERT_EQ(devices->getCollection().countItems(), 4);
    std::vector<int32> order;
    for (int32 i = 0; i < 4; i++)
        order.push_back(device(i)->getDescription()->serverId);
    // Control panel classes first, then this program, this machine, remote.
    EXPECT_EQ(order, (std::vector<int32>{int32(local), int32(machine), int32(remote), int32(plain)}));
    EXPECT_TRUE(device(0)->isIncompatible());  // version 3 under class revision 4
    EXPECT_FALSE(device(1)->isIncompatible());
    EXPECT_EQ(intProperty(device(0)->asObject(), "syncState"), kSyncFailed);
    // An incompatible device cannot be opened: there is no panel and no opening time, so the
    // attempt does not make it the recent item either.
    device(0)->openWindow();
    EXPECT_EQ(device(0)->getPanel(), nullptr);
    EXPECT_EQ(device(0)->getLastOpenTime(), 0);

    // Without any icon a device is not listed.
    theme.known.clear();
    // Icons are needed when a device is listed, not later: the new device is left out, while the
    // four already listed stay although their icon is no longer known.
    announce("Box/4", "{91C4E2A7-5F38-4D6B-B02E-7A15C9843D62}", 0);
    pump();
    EXPECT_EQ(devices->getCollection().countItems(), 4);
}

TEST_F(DeviceTest, OpenRecentAndTheOpenPanelLimit) {
    // The known entry is built from the announced name "Box", not from the class name "Device".
    // Together with the category entry of the test above it shows two of the places an icon can
    // come from.
    theme.known = {"ClassIcon:Box"};
    ASSERT_TRUE(devices->startDiscovery());
    announce("Box/4", "{91C4E2A7-5F38-4D6B-B02E-7A15C9843D62}", 0);
    announce("Box/4", "{91C4E2A7-5F38-4D6B-B02E-7A15C9843D62}", 1);
    pump();
    ASSERT_EQ(devices->getCollection().countItems(), 2);
    // The list puts the device on this machine first, so row 0 is the second announcement and row
    // 1 is the remote one.
    ControlPanelItem* a = device(1);
    ControlPanelItem* b = device(0);
    CommandMsg recent("Network", "Open Recent");
    // A check-only command tells whether "Open Recent" would do something. After a successful
    // check b is still the recent item, so asking opened nothing else.
    CommandMsg check("Network", "Open Recent", nullptr, CommandMsg::kCheckOnly);
    EXPECT_FALSE(devices->interpretCommand(check));
    EXPECT_FALSE(devices->interpretCommand(recent));
    EXPECT_EQ(intProperty(devices->asObject(), "hasRecentItem"), 0);

    // With a limit of 1, opening b closes a's panel instead of refusing b. The recent item is the
    // one opened last, whether its panel is still open or not: b after the first round, and a once
    // a has been opened again.
    devices->setMaxOpenPanels(1);
    a->openWindow();
    advance(10);
    b->openWindow();
    advance(10);
    EXPECT_NE(b->getPanel(), nullptr);
    EXPECT_EQ(a->getPanel(), nullptr);  // the earlier panel made room
    EXPECT_EQ(intProperty(devices->asObject(), "hasRecentItem"), 1);

    EXPECT_TRUE(devices->interpretCommand(check));
    EXPECT_EQ(devices->getRecentItem(), b);
    a->openWindow();
    advance(10);
    EXPECT_EQ(devices->getRecentItem(), a);
    EXPECT_TRUE(devices->interpretCommand(recent));
    EXPECT_NE(a->getPanel(), nullptr);
    EXPECT_EQ(b->getPanel(), nullptr);
}

TEST_F(DeviceTest, CascadableDevicesLearnTheirMaster) {
    theme.known = {"ClassIcon:Stagebox"};
    AutoPtr<Recorder> listRecorder = adopt(new Recorder);
    devices->addObserver(listRecorder->asObserver());
    ASSERT_TRUE(devices->startDiscovery());
    // The handler has an id only while at least one cascadable device is listed. It is 0 here,
    // becomes non-zero with the first device, falls back to 0 when the last one leaves and is set
    // again for the next.
    EXPECT_EQ(devices->getCascadingHandler().getHandlerId(), 0u);
    const uint32 slave = announce("Stagebox/1", kCascadeText, 0, "S-1");
    pump();
    EXPECT_NE(devices->getCascadingHandler().getHandlerId(), 0u);
    EXPECT_EQ(queries(slave), 1);

    // A master that is not listed yet: the slave waits and is asked again at the next change.
    updateSlave(slave, kCascadeText, "M-1");
    EXPECT_EQ(deviceOf(slave)->getMaster(), nullptr);
    const uint32 master = announce("Stagebox/1", kCascadeText, 0, "M-1");
    pump();
    // The slave's first answer named a master nobody had announced, so the change of the list
    // makes the manager ask again: the slave has now had two queries, the new device one.
    EXPECT_EQ(queries(slave), 2);
    EXPECT_EQ(queries(master), 1);
    // Cleared so that the single "filterChanged" counted below belongs to the link between slave
    // and master, and not to the listings before it.
    listRecorder->messages.clear();
    updateSlave(slave, kCascadeText, "M-1");
    EXPECT_EQ(deviceOf(slave)->getMaster(), deviceOf(master));
    EXPECT_EQ(listRecorder->count("filterChanged"), 1);

    // Opening the slave gives the master a panel and the slave the master's panel.
    deviceOf(slave)->openWindow();
    pump();
    ASSERT_NE(deviceOf(slave)->getPanel(), nullptr);
    ASSERT_NE(deviceOf(master)->getPanel(), nullptr);
    auto* slavePanel = nativeCast<TestPanel>(deviceOf(slave)->getPanel());
    ASSERT_NE(slavePanel, nullptr);
    // The master's panel was created although only the slave was opened, and the slave was told
    // about it exactly once.
    EXPECT_EQ(slavePanel->masters, std::vector<IControlPanel*>{deviceOf(master)->getPanel()});

    // An answer from a server that is not listed, or naming the sender itself, changes nothing.
    ProtocolPeer stranger;
    MessageAttributes answer(MessageName::kUpdateSlave);
    answer.setString("persistentId", text("M-1"));
    // The stranger has an id but was never announced, so its answer cannot be matched to a listed
    // device.
    stranger.sendMessage(answer, PacketCode::kMJ, devices->getCascadingHandler().getHandlerId());
    pump();
    updateSlave(master, kCascadeText, "M-1");
    EXPECT_EQ(deviceOf(master)->getMaster(), nullptr);
    // The class id must match as well.
    updateSlave(master, "{00000000-0000-0000-0000-000000000001}", "S-1");
    EXPECT_EQ(deviceOf(master)->getMaster(), nullptr);

    // The master goes: the slave forgets it and its panel hears so.
    net.withdraw(master);
    pump();
    // The slave keeps its own panel when the master leaves. The link is cleared in the item, and
    // the panel is called with null, so neither holds on to a panel that is gone.
    EXPECT_EQ(deviceOf(slave)->getMaster(), nullptr);
    EXPECT_EQ(slavePanel->masters.back(), nullptr);

    // An empty persistent id clears a master; the last cascadable device unregisters.
    const uint32 again = announce("Stagebox/1", kCascadeText, 0, "M-2");
    pump();
    updateSlave(slave, kCascadeText, "M-2");
    EXPECT_EQ(deviceOf(slave)->getMaster(), deviceOf(again));
    updateSlave(slave, kCascadeText, "");
    EXPECT_EQ(deviceOf(slave)->getMaster(), nullptr);
    net.withdraw(again);
    net.withdraw(slave);
    pump();
    EXPECT_EQ(devices->getCascadingHandler().getHandlerId(), 0u);
    announce("Stagebox/1", kCascadeText, 0, "S-9");
    pump();
    EXPECT_NE(devices->getCascadingHandler().getHandlerId(), 0u);
    devices->removeObserver(listRecorder->asObserver());
}

//------------------------------------------------------------------------------------------
// Device tabs
//------------------------------------------------------------------------------------------

// The view half of a tab selector as a plain view that keeps the component as its controller.
IView* makePlainSelectorView(TabSelectorComponent* component, const Rect& bounds) {
    // Storing the component as the view's controller is what keeps the component alive: the family
    // only refers to it. When the view is released the selector goes too, and getSelector returns
    // null.
    IView* view = CreateView(bounds);
    if (view)
        view->setAttribute(kViewController, Variant(component->asUnknown()));
    return view;
}

std::vector<std::string> tabTitles(DeviceTabsManager::Family& family) {
    std::vector<std::string> titles;
    for (int32 i = 0; i < family.countChildren(); i++)
        titles.push_back(toUTF8(family.getTab(i)->getTitle()));
    return titles;
}

TEST_F(DeviceTest, DevicesOfOneFamilyAreTabsOfOneWindowPlace) {
    theme.known = {"ClassIcon:Rack"};
    ASSERT_TRUE(devices->startDiscovery());
    // Each device is listed before the next is announced, which settles the tab order: a is tab 0
    // and b is tab 1.
    const uint32 a = announce("Rack/1", kRackText, 0);
    pump();
    const uint32 b = announce("Rack/1", kRackText, 0);
    pump();
    net.change(b, "rack-b", 0);  // the tabs are rebuilt
    pump();
    DeviceTabsManager& tabs = DeviceTabsManager::getInstance();
    DeviceTabsManager::Family* family = tabs.getFamily(text("Racks"));
    ASSERT_NE(family, nullptr);
    // A has no host name: its tab shows the device's name.
    EXPECT_EQ(tabTitles(*family), (std::vector<std::string>{"Rack", "rack-b"}));
    EXPECT_EQ(tabs.getFamilyItems(text("Racks")), (std::vector<ControlPanelItem*>{deviceOf(a), deviceOf(b)}));
    EXPECT_EQ(intProperty(family->asObject(), "numTabs"), 2);
    ASSERT_NE(family->findChild(text("tab[1]")), nullptr);
    EXPECT_TRUE(isSameObject(family->findChild(text("tab[1]")), family->getTab(1)->asUnknown()));
    // A child name that is no valid index, or an index past the last tab, finds nothing instead of
    // failing.
    EXPECT_EQ(family->findChild(text("tab[x]")), nullptr);
    EXPECT_EQ(family->findChild(text("tab[7]")), nullptr);
    EXPECT_EQ(family->findChild(text("TabSelector")), nullptr);

    // Opening B while A's window is open puts B in A's place; closing B brings A back.
    deviceOf(a)->openWindow();
    advance(10);
    synchronizeDevice(deviceOf(a));
    ASSERT_TRUE(deviceOf(a)->isWindowOpen());
    EXPECT_EQ(windows.find(deviceOf(a)->getName())->family, "Racks");
    deviceOf(b)->openWindow();
    advance(10);
    synchronizeDevice(deviceOf(b));
    EXPECT_TRUE(deviceOf(b)->isWindowOpen());
    EXPECT_FALSE(deviceOf(a)->isWindowOpen());
    // The window manager was asked to replace a's window by b's. Window a is only hidden, so its
    // record, panel and device stay available for switching back.
    EXPECT_EQ(windows.calls.back(), "replace");

    // The selector lists the tabs; choosing A brings A's window in, choosing it again nothing.
    setTabSelectorViewMaker(makePlainSelectorView);
    auto selectorView = adopt(family->createView("TabSelector", Variant(), Rect(0, 0, 200, 20)));
    ASSERT_NE(selectorView, nullptr);
    TabSelectorComponent* selector = family->getSelector();  // the view keeps it
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(isSameObject(family->findChild(text("TabSelector")), selector->asUnknown()));
    selector->setCurrentItem(deviceOf(b));
    EXPECT_EQ(selector->getSelectedIndex(), 1);
    IParameter* choice = selector->findParameter("tabs");
    ASSERT_NE(choice, nullptr);
    const size_t callsBefore = windows.calls.size();
    // Index 0 is a's tab. Choosing it makes exactly one window call, and choosing it again makes
    // none, because a's window already shows.
    choice->setValue(Variant(int32(0)), true);
    pump();
    EXPECT_TRUE(deviceOf(a)->isWindowOpen());
    EXPECT_FALSE(deviceOf(b)->isWindowOpen());
    EXPECT_EQ(windows.calls.size(), callsBefore + 1);
    choice->setValue(Variant(int32(0)), true);
    pump();
    EXPECT_EQ(windows.calls.size(), callsBefore + 1);

    // A goes away while it shows: B, whose window is hidden, takes the place; A's tab goes.
    net.withdraw(a);
    pump();
    EXPECT_TRUE(deviceOf(b)->isWindowOpen());
    EXPECT_EQ(windows.windows.size(), 1u);
    EXPECT_EQ(tabTitles(*family), std::vector<std::string>{"rack-b"});
    // The selector still refers to the tab of the device that left. That tab is no longer part of
    // the family, so its index is -1.
    EXPECT_EQ(family->indexOfTab(selector->getCurrentTab()), -1);

    // The selector goes with its view.
    selectorView = nullptr;
    EXPECT_EQ(family->getSelector(), nullptr);
    EXPECT_EQ(family->findChild(text("TabSelector")), nullptr);
}

TEST_F(DeviceTest, ClosingAnOpenWindowBringsBackAHiddenSibling) {
    theme.known = {"ClassIcon:Rack"};
    ASSERT_TRUE(devices->startDiscovery());
    const uint32 a = announce("Rack/1", kRackText, 0);
    const uint32 b = announce("Rack/1", kRackText, 0);
    pump();
    deviceOf(a)->openWindow();
    advance(10);
    synchronizeDevice(deviceOf(a));
    deviceOf(b)->openWindow();
    advance(10);
    synchronizeDevice(deviceOf(b));
    ASSERT_TRUE(deviceOf(b)->isWindowOpen());
    ASSERT_FALSE(deviceOf(a)->isWindowOpen());
    // No event pass follows: the hidden sibling has to be back by the time closePanel returns, and
    // the closed device's window record is destroyed rather than hidden.
    deviceOf(b)->closePanel(true);
    EXPECT_TRUE(deviceOf(a)->isWindowOpen());
    EXPECT_EQ(windows.windows.size(), 1u);
}

TEST_F(DeviceTest, ALookedUpFamilyIsEmpty) {
    DeviceTabsManager& tabs = DeviceTabsManager::getInstance();
    // Looking up an unknown family by name creates an empty one instead of returning null, so a
    // window may refer to a family before any device belongs to it. An empty id likewise gives an
    // empty list of items.
    IObjectNode* node = tabs.findChild(text("Nobody"));
    ASSERT_NE(node, nullptr);
    auto* family = nativeCast<DeviceTabsManager::Family>(node);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(intProperty(family->asObject(), "hasTabs"), 0);
    EXPECT_EQ(intProperty(family->asObject(), "numTabs"), 0);
    EXPECT_TRUE(tabs.getFamilyItems(text("Nobody")).empty());
    EXPECT_TRUE(tabs.getFamilyItems(String()).empty());
}

//------------------------------------------------------------------------------------------
// Control panel component
//------------------------------------------------------------------------------------------

class PanelComponentTest : public PanelTest {
protected:
    // These tests use a panel directly, without an item or a list around it. The server
    // description is filled by hand with the peer's id, so that the panel's messages arrive there.
    AutoPtr<TestPanel> panel = adopt(new TestPanel);
    AutoPtr<Recorder> panelRecorder = adopt(new Recorder);
    AutoPtr<ServerDescription> server = adopt(new ServerDescription);

    void SetUp() override {
        PanelTest::SetUp();
        server->serverId = int32(peer.id);
        server->name = text("Box");
        panel->addObserver(panelRecorder->asObserver());
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override {
        // The panel lets go of its connection and terminates before its observer is removed, and
        // before the base class flushes events and takes away the class factory and hooks.
        panel->disconnect(false);
        panel->terminate();
        panel->removeObserver(panelRecorder->asObserver());
        PanelTest::TearDown();
    }
};

TEST_F(PanelComponentTest, ConnectAndDisconnectAnnounceTwoChanges) {
    panel->connect(server.get());
    panel->disconnect(true);
    EXPECT_EQ(panel->getSyncState(), kSyncNone);
    EXPECT_EQ(panel->getDescription(), nullptr);
    // The state changes are announced through the event queue, so nothing can be counted before
    // the flush. Connecting and disconnecting give one change each; setting the state the panel
    // already has gives none, and the count stays at 2.
    events->flush();
    EXPECT_EQ(panelRecorder->count("propertyChanged"), 2);
    panel->setSyncState(kSyncNone);
    events->flush();
    EXPECT_EQ(panelRecorder->count("propertyChanged"), 2);
    // Messages wait on the network until they are delivered, which is why the peer sees
    // "Subscribe" and "Unsubscribe" only now.
    net.deliverAll();
    EXPECT_EQ(hostMessages(), (std::vector<std::string>{"Subscribe", "Unsubscribe"}));
    String name;
    // The name of the device stays readable in the parameter although the description has already
    // been released.
    panel->findParameter("deviceName")->toString(name);
    EXPECT_EQ(toUTF8(name), "Box");
}

TEST_F(PanelComponentTest, LoadingStoredValuesSendsOneSynchronize) {
    panel->connect(server.get());
    net.deliverAll();
    // Drops the "Subscribe" of the connection, so that the next check sees only what loading
    // sends.
    peer.received.clear();
    auto stream = adopt(new TestStream("{\"volume\": 0.25}"));
    ASSERT_TRUE(panel->load(*stream));
    net.deliverAll();
    Variant volume;
    panel->findParameter("volume")->getValue(volume);
    EXPECT_DOUBLE_EQ(volume.asDouble(), 0.25);
    EXPECT_EQ(hostMessages(), std::vector<std::string>{"Synchronize"});
    // The loaded value is not sent as a separate parameter change as well: one "Synchronize"
    // stands for the whole load, and the panel is no longer suspended afterwards.
    EXPECT_TRUE(peer.ofCode(PacketCode::kVP).empty());
    EXPECT_FALSE(panel->isSuspended());

    // A stream that does not read changes nothing and sends nothing.
    peer.received.clear();
    // The text ends in the middle of a value, so it cannot be read. The save below still writes
    // 0.25, which confirms that the failed load left the value alone.
    auto broken = adopt(new TestStream("{\"volume\": "));
    EXPECT_FALSE(panel->load(*broken));
    net.deliverAll();
    EXPECT_TRUE(peer.received.empty());

    // Saved values read back.
    auto saved = adopt(new TestStream);
    ASSERT_TRUE(panel->save(*saved));
    saved->seek(0, IStream::kSeekSet);
    // Changed to 0.75 after saving, so that reading 0.25 below can come only from the stream. The
    // seek before it is needed because saving leaves the position at the end.
    panel->findParameter("volume")->setValue(Variant(0.75), false);
    ASSERT_TRUE(panel->load(*saved));
    panel->findParameter("volume")->getValue(volume);
    EXPECT_DOUBLE_EQ(volume.asDouble(), 0.25);
}

//------------------------------------------------------------------------------------------
// Views: the window's visibility, "Editor" views, the list's forms, tab selector views
//------------------------------------------------------------------------------------------

// A theme whose forms are plain views; it notes each form asked for and its controller.
class TestTheme : public Unknown, public ITheme {
public:
    struct Request {
        std::string form;
        IUnknown* controller;  // not counted; compared only
    };
    std::vector<Request> requests;

    QUORIX_UNKNOWN_FORWARD(Unknown)
    void getLocation(String& url) override { url = String(); }
    const char* getApplicationId() override { return "test"; }
    // Every form name is accepted and produces a plain view, so a null result in a test means that
    // the theme was not asked at all. The number of requests is checked for the same reason.
    IView* createView(const CString& formName, IUnknown* controller) override {
        requests.push_back({formName.text(), controller});
        return CreateView(Rect(0, 0, 100, 50));
    }
    IImage* getImage(const CString&) override { return nullptr; }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }
};

tresult TestTheme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    return Unknown::queryInterface(iid, object);
}

class TestWorkspace : public Unknown, public IWorkspaceInstance {
public:
    MutableCString name;
    // A counted reference: an open workspace keeps the panel it was opened for alive, until
    // closeInstance clears it.
    AutoPtr<IUnknown> context;
    int activations = 0;
    bool open = true;

    QUORIX_UNKNOWN_FORWARD(Unknown)
    CString getWorkspaceName() override { return name; }
    IUnknown* getContext() override { return context.get(); }
    void activate() override { activations++; }
    bool isActive() override { return activations > 0; }
    bool isOpen() override { return open; }
};

tresult TestWorkspace::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IWorkspaceInstance)
    return Unknown::queryInterface(iid, object);
}

// Opens instances of any workspace (none while refusing) and counts the closes.
class TestWorkspaces : public Unknown, public IWorkspaceManager {
public:
    std::vector<AutoPtr<TestWorkspace>> opened;
    int closes = 0;
    bool refusing = false;

    QUORIX_UNKNOWN_FORWARD(Unknown)
    IWorkspaceInstance* openInstance(const CString& name, IUnknown* context) override {
        if (refusing)
            return nullptr;
        auto instance = adopt(new TestWorkspace);
        instance->name = name;
        instance->context = share(context);
        opened.push_back(instance);
        // The list holds one reference and the local pointer gives its own up on return. This
        // extra one is the reference the caller receives; without it the caller would release the
        // list's.
        instance->retain();
        return instance.get();
    }
    // Counts a close only for an instance that is known and still open, so repeated closes return
    // false and leave the count alone. Clearing the context releases the panel, which the record
    // kept in opened would otherwise hold after the close.
    bool closeInstance(IWorkspaceInstance* instance) override {
        for (AutoPtr<TestWorkspace>& w : opened)
            if (w.get() == instance && w->open) {
                w->open = false;
                w->context = nullptr;
                closes++;
                return true;
            }
        return false;
    }
    int32 countOpenInstances() override {
        return int32(std::count_if(opened.begin(), opened.end(), [](const auto& w) { return w->open; }));
    }
    IWorkspaceInstance* getActiveInstance(const CString&) override { return nullptr; }
    bool declareWorkspace(const CString&) override { return true; }
    bool isWorkspaceDeclared(const CString&) override { return true; }
    void removeDeclaredWorkspaces() override {}
};

tresult TestWorkspaces::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IWorkspaceManager)
    return Unknown::queryInterface(iid, object);
}

// A panel that names its workspace and its editor's form.
class WorkspacePanel : public TestPanel {
public:
    // The names have to be set before initialize, since that is when the panel opens its
    // workspace.
    WorkspacePanel(const char* workspace, const char* form) {
        workspaceName = workspace;
        formName = form;
    }
};

class PanelViewTest : public PanelTest {
protected:
    // Hides the base class member of the same name. The ThemeImages object there stays installed
    // for icon lookups, while this theme makes the views.
    AutoPtr<TestTheme> theme = adopt(new TestTheme);
    AutoPtr<TestWorkspaces> workspaces = adopt(new TestWorkspaces);
    // The GUI mode belongs to the whole process and some tests change it, so it is remembered
    // before SetUp runs and restored at the end.
    int32 modeBefore = GetGUI()->getMode();

    void SetUp() override {
        PanelTest::SetUp();
        Component::setApplicationTheme(static_cast<ITheme*>(theme.get()));
        setPanelWorkspaceManager(workspaces.get());
    }
    void TearDown() override {
        // The base class goes first here: it releases the host manager with its items and panels
        // while the workspace manager and theme are still installed for them.
        PanelTest::TearDown();
        setPanelWorkspaceManager(nullptr);
        Component::setApplicationTheme(nullptr);
        GetGUI()->setMode(modeBefore);
    }
    // A listed host whose panel is synchronised and whose window is shown.
    DAWNetworkItem* openHost() {
        DAWNetworkItem* chosen = listHost();
        chosen->openWindow();
        advance(100);
        synchronize(chosen);
        EXPECT_TRUE(chosen->isWindowOpen());
        // Delivers the signals caused by showing the window, so that a test that clears the
        // recorder next starts from silence.
        pump();
        return chosen;
    }
    // Adopting the view releases it on return, so the test learns whether a view was made without
    // keeping one.
    static bool made(IViewFactory* factory, const char* name) {
        auto view = adopt(factory->createView(name, Variant(), Rect(0, 0, 100, 50)));
        return view != nullptr;
    }
};

// Names that only "Editor" of the panels and their items answer with a view.
const char* const kViewNames[] = {"Editor", "editor", "", "Editor ", "TabSelector", "NetworkList"};

TEST_F(PanelViewTest, APanelOpensItsWorkspaceWhileInitialisedAndShowsItInItsEditor) {
    auto panel = adopt(new WorkspacePanel("HostSpace", "Host/Editor"));
    ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    ASSERT_EQ(workspaces->opened.size(), 1u);
    TestWorkspace& instance = *workspaces->opened[0];
    EXPECT_STREQ(instance.name.text(), "HostSpace");
    EXPECT_TRUE(isSameObject(instance.context.get(), panel->asUnknown()));
    EXPECT_EQ(panel->getWorkspaceInstance(), static_cast<IWorkspaceInstance*>(&instance));

    for (const char* name : kViewNames) {
        const size_t asked = theme->requests.size();
        const int activations = instance.activations;
        // Only the exact name counts; other case, a trailing space and the names that families and
        // lists use are refused before the theme is asked. Making the editor also activates the
        // workspace once.
        const bool editor = std::string(name) == "Editor";
        EXPECT_EQ(made(panel.get(), name), editor) << '"' << name << '"';
        EXPECT_EQ(theme->requests.size(), asked + (editor ? 1 : 0)) << '"' << name << '"';
        EXPECT_EQ(instance.activations, activations + (editor ? 1 : 0)) << '"' << name << '"';
    }
    ASSERT_FALSE(theme->requests.empty());
    EXPECT_EQ(theme->requests.back().form, "Host/Editor");
    EXPECT_TRUE(isSameObject(theme->requests.back().controller, panel->asUnknown()));

    // Closed once, however often the panel terminates.
    ASSERT_EQ(panel->terminate(), kResultOk);
    // The second call finds no instance left, so the workspace manager sees a single close.
    panel->terminate();
    EXPECT_EQ(workspaces->closes, 1);
    EXPECT_FALSE(instance.open);
    EXPECT_EQ(panel->getWorkspaceInstance(), nullptr);
}

TEST_F(PanelViewTest, APanelWithoutAWorkspaceOrWhoseWorkspaceIsMissingStillShowsItsEditor) {
    struct Case {
        const char* workspace;
        bool refusing;
        size_t opened;
    };
    // An empty workspace name asks for nothing, and a refused one yields no instance. Both leave
    // the panel initialised, with an editor made from its form and no workspace to close.
    for (const Case& c : {Case{"", false, 0}, Case{"Missing", true, 0}}) {
        workspaces->opened.clear();
        workspaces->refusing = c.refusing;
        auto panel = adopt(new WorkspacePanel(c.workspace, "Plain"));
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        EXPECT_EQ(workspaces->opened.size(), c.opened) << c.workspace;
        EXPECT_EQ(panel->getWorkspaceInstance(), nullptr);
        EXPECT_TRUE(made(panel.get(), "Editor")) << c.workspace;
        EXPECT_EQ(theme->requests.back().form, "Plain");
        panel->terminate();
        EXPECT_EQ(workspaces->closes, 0);
    }
}

TEST_F(PanelViewTest, AnItemsEditorIsItsPanelsEditor) {
    DAWNetworkItem* chosen = listHost();
    // Without a panel there is no editor.
    EXPECT_FALSE(made(chosen, "Editor"));
    chosen->openWindow();
    advance(100);
    ASSERT_NE(chosen->getPanel(), nullptr);
    for (const char* name : kViewNames) {
        const size_t asked = theme->requests.size();
        const bool editor = std::string(name) == "Editor";
        EXPECT_EQ(made(chosen, name), editor) << '"' << name << '"';
        EXPECT_EQ(theme->requests.size(), asked + (editor ? 1 : 0)) << '"' << name << '"';
    }
    // The item passes the request on to its panel, so the form's controller is the panel and not
    // the item that was asked.
    EXPECT_TRUE(isSameObject(theme->requests.back().controller, chosen->getPanel()));
}

TEST_F(PanelViewTest, TheListMakesTheFormsOfItsThemeForTheObjectItIsGiven) {
    DAWNetworkItem* chosen = listHost();
    NetworkItemCollection& collection = list();
    // The list does not interpret the name; it becomes the form's name as it stands, and the
    // object inside the data becomes the form's controller.
    auto row = adopt(collection.createView("NetworkListItem", Variant(chosen->asUnknown()), Rect(0, 0, 100, 20)));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(theme->requests.size(), 1u);
    EXPECT_EQ(theme->requests[0].form, "NetworkListItem");
    EXPECT_TRUE(isSameObject(theme->requests[0].controller, chosen->asUnknown()));

    // Data without an object: a form without controller.
    auto plain = adopt(collection.createView("Empty", Variant(int32(7)), Rect(0, 0, 100, 20)));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(theme->requests[1].controller, nullptr);

    // No theme, no view.
    Component::setApplicationTheme(nullptr);
    EXPECT_EQ(adopt(collection.createView("NetworkListItem", Variant(), Rect())), nullptr);
}

// The item's "openWindow" stands for its window's visibility: changes of it tell the manager
// that the window opened or closed; a new original tells nothing.
TEST_F(PanelViewTest, TheWindowsVisibilityTellsTheManagerThroughOpenWindow) {
    DAWNetworkItem* chosen = listHost();
    IParameter* openWindow = chosen->findParameter("openWindow");
    ASSERT_NE(openWindow, nullptr);
    EXPECT_EQ(openWindow, chosen->getOpenWindowParameter());
    EXPECT_EQ(openWindow->getTag(), ControlPanelItem::kOpenWindowTag);
    auto alias = queryBorrowed<IAliasParam>(openWindow);
    ASSERT_TRUE(alias);
    // The parameter exists as long as the item does, but is an alias that leads nowhere before a
    // window has been created. Afterwards its original is the window's own visibility parameter.
    EXPECT_FALSE(alias->hasOriginal()) << "no window yet";

    chosen->openWindow();
    advance(100);
    synchronize(chosen);
    ASSERT_TRUE(alias->hasOriginal());
    EXPECT_EQ(openWindow->getOriginal(), windows.windows.at(0).visible.get());
    pump();
    EXPECT_EQ(GetGUI()->getMode(), DAWNetworkManager::kHostWindowMode);

    const std::string id = std::to_string(peer.id);
    AutoPtr<IParameter> other = adopt<IParameter>(new Parameter("other"));
    // Each row runs on the state the previous one left, so their order matters: the window is
    // closed, shown and closed again, and only then does the alias move to another parameter.
    struct Change {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> heard;
    };
    const Change changes[] = {
        {"the window closes", [&] { TestWindows::setOpen(&windows.windows.at(0), false); },
         {"activeDAWItemChanged:0"}},
        {"the window shows", [&] { TestWindows::setOpen(&windows.windows.at(0), true); },
         {"activeDAWItemChanged:" + id}},
        {"the alias is changed through itself", [&] { openWindow->setValue(Variant(int32(0)), true); },
         {"activeDAWItemChanged:0"}},
        {"another original", [&] { alias->setOriginal(other.get()); }, {}},
        {"the other original changes", [&] { other->setValue(Variant(int32(1)), false); },
         {"activeDAWItemChanged:" + id}},
        {"no original", [&] { alias->setOriginal(nullptr); }, {}},
    };
    for (const Change& change : changes) {
        // Mode 1 is a neutral start for each row. An opening must switch to the host window mode;
        // a close or a mere change of original must leave the 1 in place.
        GetGUI()->setMode(1);
        recorder->messages.clear();
        change.run();
        pump();
        EXPECT_EQ(recorder->messages, change.heard) << change.what;
        const bool opened = !change.heard.empty() && change.heard[0] != "activeDAWItemChanged:0";
        EXPECT_EQ(GetGUI()->getMode(), opened ? DAWNetworkManager::kHostWindowMode : 1) << change.what;
    }
}

// An open window that its item destroys tells the manager that it closed, though its own
// announcement comes after the item stopped following it.
TEST_F(PanelViewTest, ClosingThePanelOfAnOpenWindowTellsTheManager) {
    DAWNetworkItem* chosen = openHost();
    recorder->messages.clear();
    chosen->closePanel(true);
    pump();
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"activeDAWItemChanged:0"});
    // The link to the destroyed window's parameter is cut, so the item is ready to follow a new
    // window when it is opened again.
    EXPECT_FALSE(queryBorrowed<IAliasParam>(chosen->getOpenWindowParameter())->hasOriginal());

    // A panel whose window never showed closes quietly.
    chosen->openWindow();
    // Long enough for the panel and its hidden window, but without a synchronisation the window
    // never shows. Since no opening was announced, closing must not announce a close.
    advance(100);
    recorder->messages.clear();
    chosen->closePanel(true);
    pump();
    EXPECT_TRUE(recorder->messages.empty());
}

class DeviceViewTest : public DeviceTest {
protected:
    // No device is announced in this test; asking for the family is enough to create it.
    DeviceTabsManager::Family* racks() { return DeviceTabsManager::getInstance().getFamily(text("Racks")); }
};

TEST_F(DeviceViewTest, AFamilyMakesTabSelectorViewsThroughTheMakerItIsGiven) {
    DeviceTabsManager::Family* family = racks();
    ASSERT_NE(family, nullptr);
    // Without a maker there is no view.
    EXPECT_EQ(adopt(family->createView("TabSelector", Variant(), Rect(0, 0, 200, 20))), nullptr);

    setTabSelectorViewMaker(makePlainSelectorView);
    // The name is matched exactly, so other case, a trailing space or an empty name gives no view
    // even with a maker installed.
    for (const char* name : {"tabselector", "TabSelector ", "Editor", ""})
        EXPECT_EQ(adopt(family->createView(name, Variant(), Rect(0, 0, 200, 20))), nullptr) << '"' << name << '"';

    auto first = adopt(family->createView("TabSelector", Variant(), Rect(0, 0, 200, 20)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSize(), Rect(0, 0, 200, 20));
    TabSelectorComponent* firstSelector = family->getSelector();
    ASSERT_NE(firstSelector, nullptr);
    EXPECT_EQ(firstSelector->getFamily(), family);
    Variant controller;
    ASSERT_TRUE(first->getAttribute(controller, kViewController));
    EXPECT_TRUE(isSameObject(controller.objectValue(), firstSelector->asUnknown()));

    // The family answers the controller of the view it made last, while that view lives.
    auto second = adopt(family->createView("TabSelector", Variant(), Rect(0, 0, 200, 20)));
    ASSERT_NE(second, nullptr);
    TabSelectorComponent* secondSelector = family->getSelector();
    EXPECT_NE(secondSelector, firstSelector);
    EXPECT_TRUE(isSameObject(family->findChild(text("TabSelector")), secondSelector->asUnknown()));
    // When the newest view goes, the family does not fall back to the older selector, although
    // that one is still alive and still knows its family.
    second = nullptr;
    EXPECT_EQ(family->findChild(text("TabSelector")), nullptr);
    EXPECT_EQ(firstSelector->getFamily(), family);
}

// A device's category entry is the device kind with the first level of its class's sub-category,
// then the kind alone (the control-panel category of the plug-in class information).
TEST_F(DeviceTest, TheCategoryIconTakesTheFirstLevelOfTheSubCategory) {
    constexpr UID kDeskId{0x5DE5C001, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    ClassDescription desk;
    desk.classID = kDeskId;
    desk.category = text("ControlPanel");
    desk.name = text("Desk");
    desk.subCategory = text("Desks/Large");
    ASSERT_TRUE(factory->registerClass(desk, createPanel, nullptr, nullptr));
    struct Case {
        const char* known;
        // Tells whether the single known entry is enough to find an icon for the desk.
        bool listed;
    };
    // The sub-category "Desks/Large" is cut at the first slash. The entry with "Desks" is found
    // and the plain category serves as the last resort, while an icon filed under the full
    // sub-category is not.
    const Case cases[] = {
        {"ClassIcon:ControlPanel:Desks", true},
        {"ClassIcon:ControlPanel:Desks/Large", false},
        {"ClassIcon:ControlPanel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.known);
        // Without a description there is nothing to look up, and the result is null rather than a
        // default icon.
        EXPECT_EQ(devices->getDeviceIcon(nullptr), nullptr);
        theme.known = {c.known};
        auto server = adopt(new ServerDescription);
        // The device is called "Console" and its class "Desk", so neither name can match a known
        // entry and only the category entries decide the outcome.
        server->name = text("Console/2");
        server->category = text("DEV");
        server->classId = kDeskId;
        auto icon = adopt(devices->getDeviceIcon(server.get()));
        EXPECT_EQ(icon != nullptr, c.listed);
    }
}

}  // namespace
