// The console front-end driven by typed scripts against the DAW host list on the in-memory
// network, with a host serving the built-in model "Morvane": the start page and its error line,
// opening a host (by number and the demo), the host view, get/set/play/stop/close on the
// mirrored tree, errors for bad commands and paths, redraw pacing, the application's luminance
// option through its parameter, commands the program adds, and the host's dialog and progress
// with "answer N"; the mixer's views ("mixer") and its channel inspector ("focus N") on the DAW
// client's own panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "parameter_values.h"
#include "discovery_network.h"
#include "test_text.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/gui/appservices.h"
#include "tessaly/console/consolefrontend.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/startup.h"
#include "quorix/params/listparam.h"
#include "quorix/server/serverroot.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/advisedcommands.h"
#include "quorix/storage/settings.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "tessaly/show/dawdatamodel.h"
#include "tessaly/commandbar/commandcomponent.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/daw/remotedialog.h"
#include "temporary_folder.h"
#include <cstdlib>

using Quorix::Test::textOf;

using namespace Quorix;
using Quorix::Test::DiscoveryNetwork;
using Quorix::Test::text;

namespace console_frontend_test {

// Ties two places together: SetUp registers the panel class under this ID and gives the same ID to
// the network manager, which makes its panels through it.
constexpr UID kPanelClassId{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};

// A control panel mirroring the built-in model, with the markers the test gives it and the
// host's dialog and progress of a DAW client ("dialog") and its command bar ("commands").
class MorvanePanel : public ControlPanel {
public:
    // One marker per line, as time, tab and name. Tests assign it directly, and the console sees
    // the new text at its next redraw.
    String markers;

    // Builds the client's mirror from the same template as the host's tree, so that paths such as
    // "mixer/channel/ch1" exist on both sides.
    MorvanePanel() {
        // Plain remote components, whatever client classes are registered.
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        // The builder is shared by the whole program, so the switch is turned back right after
        // use; a builder left at false would change what later trees are made of.
        builder.setUseClassFactory(false);
        builder.buildFromTemplate(*this, "Morvane", &RemoteComponent::metaClass);
        builder.setUseClassFactory(true);
        addChild(adopt<Component>(new Tessaly::RemoteDialogComponent));
        addChild(adopt<Component>(new Tessaly::CommandComponent));
    }
    // Only "markers" is answered here; all other names go on to the base class.
    bool getProperty(Variant& value, const CString& name) override {
        if (name == CString("markers")) {
            value = Variant(markers);
            return true;
        }
        return ControlPanel::getProperty(value, name);
    }
};

// The DAW client's own panel (mixer with its options, channels, inspector).
using DAWPanel = Tessaly::DAWClientComponent;

// Read at the moment a panel is created, so a fixture has to set it before it opens a host, and
// set it back afterwards because it outlives the test.
bool makeDAWPanels = false;  // else the plain mirror of the model

IUnknown* createPanel(const UID&, void*) {
    // The cast names IControlPanel as the way from the panel to IUnknown.
    if (makeDAWPanels)
        return static_cast<IControlPanel*>(new DAWPanel);
    return (new MorvanePanel)->asUnknown();
}

// As a host describes a song: the group's first channels without their sub-components; the
// others are hidden and left out of the description.
void showChannels(Component& root, const char* group, int32 count) {
    auto* channels = nativeCast<Component>(root.lookupChild(text(group)));
    // An ASSERT in a helper leaves only the helper, not the test that called it.
    ASSERT_NE(channels, nullptr) << group;
    for (int32 i = 0; i < channels->countChildren(); i++) {
        auto* channel = nativeCast<ServerComponent>(channels->getChildAt(i));
        ASSERT_NE(channel, nullptr);
        // Counts from zero: with a count of 3 the channels at 0, 1 and 2 are shown and those from
        // 3 on are hidden. A count of 0 hides the whole group.
        channel->setHidden(i >= count);
        for (int32 j = 0; j < channel->countChildren(); j++)
            if (auto* part = nativeCast<ServerComponent>(channel->getChildAt(j)))
                part->setHidden(true);
    }
}

// Returns null both for a path that leads to no component and for an unknown name; hostParameter
// and panelParameter turn that into a failure that names the path.
IParameter* parameterAt(Component& root, const char* path, const char* name) {
    auto* component = nativeCast<Component>(root.lookupChild(text(path)));
    return component ? component->findParameter(name) : nullptr;
}

// Only text that ends in \n counts as a line: "a\nb" gives just "a". Output that is not finished
// is therefore left out.
std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0, end;
    while ((end = output.find('\n', at)) != std::string::npos) {
        lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool anyStartsWith(const std::vector<std::string>& lines, const std::string& start) {
    // rfind with position 0 tries only the start of the line, which makes it a prefix test.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Joins both ends of a session in one process. The host publishes its tree on the in-memory
// network, the manager discovers it and makes a panel that mirrors it, and the front-end prints
// that panel as rows. Tests type through a pipe, let time pass with settle() and compare what
// printed() returns. Nothing runs by itself: the clock is set by hand, so without settle() no
// packet arrives and no row is redrawn.
class ConsoleFrontEndTest : public ::testing::Test {
protected:
    DiscoveryNetwork net;
    ISignalHandler* events = GetSignalHandler();
    AutoPtr<ClassFactory> factory = adopt(new ClassFactory);
    AutoPtr<DAWNetworkManager> manager;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    FILE* output = std::tmpfile();
    // The offset in the output file up to which written() has already read.
    long readUpTo = 0;
    AutoPtr<ConsoleFrontEnd> frontEnd;
    AutoPtr<ConsoleInput> input;
    // The pipe that stands in for the keyboard: the console reads from end 0 and type() writes to
    // end 1. The value -1 marks an end that was never opened, so TearDown can run after a SetUp
    // that failed early.
    int ends[2] = {-1, -1};

    Quorix::Test::TemporaryFolder contentFolder{"console-content"};

    void SetUp() override {
        // The panels' command bars keep their files here, not in the user's folders.
        ::setenv("TESSALY_CONTENT_DIR", contentFolder.path.c_str(), 1);
        ::setenv("TESSALY_SETTINGS_DIR", contentFolder.path.c_str(), 1);
        ASSERT_TRUE(runInitializers());  // the fader curves of the model
        // Puts the events on a clock set by hand; it moves only when a test advances it, which
        // makes delays and redraw periods exact. TearDown goes back to the system clock.
        events->setTime(1000);
        ClassDescription description;
        description.classID = kPanelClassId;
        description.category = text("ControlPanel");
        description.name = text("DAW Client");
        ASSERT_TRUE(factory->registerClass(description, createPanel, nullptr, nullptr));
        // The factory has to be known before a host is opened, because the panel is made through
        // it.
        ASSERT_EQ(GetPlugInManager()->registerFactory(static_cast<IClassFactory*>(factory.get())), kResultOk);
        ClassFactory::setApplicationFactory(factory.get());

        // The host's tree of plain server components, whatever client classes are registered.
        getComponentModelBuilder().setUseClassFactory(false);
        // Host and panel are built from the same template, here with server components and in
        // MorvanePanel with remote ones.
        ASSERT_TRUE(getComponentModelBuilder().buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass));
        getComponentModelBuilder().setUseClassFactory(true);
        // The tree is initialised before it is published; its server ID is what the tests later
        // announce on the network.
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
        // These values are set before a client is connected, so the last argument is false. Tests
        // pass true when a change has to travel to a connected client.
        hostParameter("document", "title")->fromString(text("Song A"), false);
        hostParameter("transport", "tempo")->fromString(text("132"), false);
        hostParameter("transport", "timeSignatureNum")->setValue(Variant(int32(3)), false);
        hostParameter("transport", "timeSignatureDenom")->setValue(Variant(int32(2)), false);
        hostParameter("transport", "stop")->setValue(Variant(int32(1)), false);
        hostParameter("mixer/channel", "count")->setValue(Variant(int32(3)), false);
        hostParameter("mixer/main", "count")->setValue(Variant(int32(1)), false);
        // The prefix "mixer/channel/" has 14 characters, so path + 14 leaves "ch1" and so on as
        // the label.
        for (const char* path : {"mixer/channel/ch1", "mixer/channel/ch2", "mixer/channel/ch3", "mixer/channel/ch4"})
            hostParameter(path, "label")->fromString(text(path + 14), false);  // "ch1" ..
        hostParameter("mixer/main/ch1", "label")->fromString(text("Main"), false);
        showChannels(*host, "mixer/channel", 4);  // one more than "count" shows
        showChannels(*host, "mixer/main", 1);
        for (const char* group : {"mixer/input", "mixer/sub", "hardwaremixer/input"})
            showChannels(*host, group, 0);
        // Gives channel 2 a visible state: its row is expected with "M" for mute.
        hostParameter("mixer/channel/ch2", "mute")->setValue(Variant(int32(1)), false);

        manager = adopt(new DAWNetworkManager);
        // The class ID is given before discovery starts, so a host that is found can already be
        // matched with a panel class.
        manager->setDAWClassId(kPanelClassId);
        ASSERT_TRUE(manager->startDiscovery());

        // Not a terminal: rows are printed as plain lines, one for each change, instead of being
        // drawn in place.
        frontEnd = adopt(new ConsoleFrontEnd(output, false));
        frontEnd->setHostList(manager.get());
        frontEnd->attach();
        // The test reads for the event loop: a read finds what was typed or nothing, never waits.
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
        input = adopt(new ConsoleInput(ends[0], *frontEnd));
    }
    // Takes things down against the order in which they depend on each other. The input goes
    // before the front-end it refers to, the front-end before the manager whose hosts it lists,
    // and the packets still on their way are delivered before the host ends.
    void TearDown() override {
        input = nullptr;
        frontEnd->detach();
        frontEnd = nullptr;
        manager->stopDiscovery();
        manager = nullptr;
        net.deliverAll();
        host->terminate();
        events->flush();
        ClassFactory::setApplicationFactory(nullptr);
        // Undoes the registration of SetUp, since the plug-in manager is shared by the whole
        // program and the factory ends with the fixture.
        GetPlugInManager()->unregisterFactory(static_cast<IClassFactory*>(factory.get()));
        for (int end : ends)
            if (end >= 0)
                ::close(end);
        // Closed only now that the front-end, which writes to it, is gone.
        std::fclose(output);
        events->useSystemClock();
        // A test may have left the event loop asked to quit, so it is ended and started again for
        // the next one.
        GetEventLoop()->terminate();
        GetEventLoop()->startup(nullptr, nullptr);  // a fresh quit state
        terminate();
        ::unsetenv("TESSALY_CONTENT_DIR");
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }

    // The host's own parameter, the one a command has to change in the end. A missing one is
    // reported with its path and name.
    IParameter* hostParameter(const char* path, const char* name) {
        IParameter* parameter = parameterAt(*host, path, name);
        EXPECT_NE(parameter, nullptr) << path << "/" << name;
        return parameter;
    }
    // The same parameter in the client's mirror. It needs an open host: without a shown panel it
    // reports a failure and returns null.
    IParameter* panelParameter(const char* path, const char* name) {
        Component* panel = frontEnd->getShownPanel();
        IParameter* parameter = panel ? parameterAt(*panel, path, name) : nullptr;
        EXPECT_NE(parameter, nullptr) << path << "/" << name;
        return parameter;
    }
    // Lists the host (as a remote one, or as the demo host of this program).
    void announceHost(uint32 context = Nembra::kContextThisMachine) {
        // The context decides how the host is treated: one in this program is taken for the demo
        // host, left out of the list and opened by "demo". The part of the name after the slash
        // becomes the version column.
        DiscoveryNetwork::Server server;
        server.name = context == Nembra::kContextThisProgram ? "Tessaly/3.0.0.0 (Demo Mode)" : "Tessaly/4.1 Win";
        server.category = "DAW";
        server.context = context;
        net.announce(host->getServerId(), server);
        // Handles the announcement without letting time pass, so tests can still decide themselves
        // when the next redraw is due.
        settle(0);
    }
    // Typed lines, read as the event loop reads them while input waits.
    void type(const std::string& script) {
        // The whole script has to fit into the pipe at once, because nobody reads while it is
        // written; a short write ends the helper with a failure.
        ASSERT_EQ(::write(ends[1], script.data(), script.size()), ssize_t(script.size()));
        // FIONREAD tells how many bytes still wait. The input is called again until none do, so it
        // does not matter how much one call takes from the pipe.
        int waiting = 0;
        do
            input->onReadable();
        while (::ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting > 0);
    }
    // Time passes: the network's events, the host's answers, and the idle pass's redraw.
    void settle(int64 ms = ConsoleFrontEnd::kRedrawPeriod) {
        // Time moves first, then the packets travel, then the events they caused run, and only
        // then does the idle pass redraw. In another order the rows would show the state before
        // the answers. With the default, one redraw period passes, so a redraw is due.
        Quorix::Test::advanceEvents(net, *manager, ms);
        net.deliverAll();
        Quorix::Test::runEvents(net, *manager);
        frontEnd->onIdle();
    }
    // What was written since the last call.
    std::string written() {
        // The file is written by the front-end and read here; C requires a flush or a seek between
        // the two. The next call starts where this one stopped.
        std::fflush(output);
        std::fseek(output, readUpTo, SEEK_SET);
        std::string text;
        char buffer[512];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, output))
            text.append(buffer, got);
        readUpTo = std::ftell(output);
        return text;
    }
    // Often called only for its side effect: it drops what was printed so far, so that the next
    // comparison sees nothing but the effect of the step in between.
    std::vector<std::string> printed() { return linesOf(written()); }
    // "open 1" and the time until its window shows.
    void openListedHost() {
        type("open 1\n");
        // The window opens only after this delay. The second settle() lets the panel's first
        // answers arrive and its page be drawn.
        settle(DAWNetworkItem::kOpenDelay);
        settle();
        ASSERT_NE(frontEnd->getShownPanel(), nullptr);
    }
    // For tests that do not care how a host gets into the list.
    void openFirstHost() {
        announceHost();
        openListedHost();
    }
};

//------------------------------------------------------------------------------------------
// The start page
//------------------------------------------------------------------------------------------

TEST_F(ConsoleFrontEndTest, TheStartPageListsTheVisibleHosts) {
    settle();
    EXPECT_EQ(printed(), (std::vector<std::string>{"== start page ==", "hosts: none found"}));

    announceHost();
    settle();
    // A row has a key, the part before the colon, and a new value is printed under the same key.
    // "hosts: -" says that the row "hosts", which told that none was found, is gone.
    EXPECT_EQ(printed(), (std::vector<std::string>{"host 1: Tessaly | 4.1 Win | 127.0.0.1 | -", "hosts: -"}));

    // Nothing changed: nothing printed.
    settle();
    EXPECT_TRUE(printed().empty());
    // redraw() returns how many rows it printed, so 0 means that nothing had changed.
    EXPECT_EQ(frontEnd->redraw(), 0);

    // The other direction: the row of the host goes with "-" and the note that none was found
    // comes back.
    net.withdraw(host->getServerId());
    settle();
    EXPECT_EQ(printed(), (std::vector<std::string>{"hosts: none found", "host 1: -"}));
}

// Hosts come and go around the one a user means to open: each keeps its number while it is
// listed, later ones follow, and a host is opened by its number or its machine's name.
TEST_F(ConsoleFrontEndTest, HostsKeepTheirNumbersAndOpenByName) {
    auto server = [](const char* version, const char* machine) {
        DiscoveryNetwork::Server s;
        s.name = std::string("Tessaly/") + version;
        s.category = "DAW";
        s.hostName = machine;
        return s;
    };
    // Made-up server IDs for hosts that are only announced. Behind "studio" stands the real one,
    // since that is the host opened in the end.
    constexpr uint32 kFake = 9001;
    settle();
    printed();
    net.announce(kFake, server("4.1 Fake", "fake-1"));
    // Settling between the announcements fixes the order in which the hosts become known, and with
    // it their numbers.
    settle(0);
    net.announce(host->getServerId(), server("4.1 Win", "studio"));
    settle(0);
    net.announce(kFake + 1, server("4.1 Fake", "fake-2"));
    settle();
    EXPECT_EQ(printed(), (std::vector<std::string>{"host 1: Tessaly | 4.1 Fake | fake-1 (127.0.0.1) | -",
                                                   "host 2: Tessaly | 4.1 Win | studio (127.0.0.1) | -",
                                                   "host 3: Tessaly | 4.1 Fake | fake-2 (127.0.0.1) | -", "hosts: -"}));
    net.withdraw(kFake);
    settle();
    net.announce(kFake + 2, server("4.1 Fake", "fake-3"));
    settle();
    // The number 1 has become free but is not given again: the newcomer gets 4. Someone about to
    // type "open 2" still reaches the same host.
    EXPECT_EQ(printed(), (std::vector<std::string>{"host 1: -", "host 4: Tessaly | 4.1 Fake | fake-3 (127.0.0.1) | -"}))
        << "the others keep their numbers";

    // Covers the number just given up, and a name that three hosts share: the error then lists the
    // numbers that would tell them apart.
    type("open 1\n");
    type("open Tessaly\n");
    settle();
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "error: no host 1 is listed",
                             "error: 3 hosts are named \"Tessaly\": open one by its number (2, 3, 4)"}));
    // The machine name belongs to one host only, so it is enough to open it.
    type("open studio\n");
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    ASSERT_NE(frontEnd->getShownPanel(), nullptr);
    const std::vector<std::string> shown = printed();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const std::string& line) {
                                return line.starts_with("== host ") && line.find("studio") != std::string::npos;
                            }))
        << ::testing::PrintToString(shown);
}

TEST_F(ConsoleFrontEndTest, TheDemoHostIsHiddenAndOpenedByDemo) {
    // Announced as a host inside this program, which the start page leaves out although it is
    // there.
    announceHost(Nembra::kContextThisProgram);
    settle();
    EXPECT_TRUE(contains(printed(), "hosts: none found"));
    type("demo\n");
    settle();
    EXPECT_TRUE(printed().empty()) << "the start page stays while the demo opens";
    // The window appears only after the opening delay; until then the start page stays and prints
    // nothing.
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(anyStartsWith(lines, "== host ")) << lines.size();
    EXPECT_TRUE(contains(lines, "title: Song A"));
}

TEST_F(ConsoleFrontEndTest, ConnectivityErrorsShowUntilRescan) {
    // The second round announces the same host again and starts from a page whose error line the
    // first round has cleared.
    for (int32 code : {NetworkPresentationManager::kErrorConnectionLost, NetworkPresentationManager::kErrorConnectionRefused}) {
        SCOPED_TRACE(code);
        announceHost();
        settle();
        printed();
        net.error(code, "127.0.0.1", 7000, false);
        settle();
        const std::vector<std::string> lines = printed();
        // The list of hosts is unaffected by the error, so the error line is the only row printed.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "network error: " + Quorix::Test::toUTF8(manager->getErrorMessage()));
        // Guards against an empty message: the two strings above would also be equal if the
        // manager had no text for this code.
        EXPECT_GT(lines[0].size(), std::string("network error: ").size());

        // Clearing an error shows as "-", like any row that goes away.
        type("rescan\n");
        settle();
        EXPECT_EQ(printed(), std::vector<std::string>{"network error: -"});
    }
}

//------------------------------------------------------------------------------------------
// An opened host
//------------------------------------------------------------------------------------------

TEST_F(ConsoleFrontEndTest, AnOpenedHostShowsItsTree) {
    announceHost();
    settle();
    printed();
    type("open 1\n");
    // Before the delay is over only the state in the host's row changes; the page itself is still
    // the start page.
    settle();
    EXPECT_EQ(printed(), std::vector<std::string>{"host 1: Tessaly | 4.1 Win | 127.0.0.1 | connecting"});
    settle(DAWNetworkItem::kOpenDelay);
    settle();

    // Taken from the parameter, so the test does not depend on how a tempo is formatted, only on
    // its containing the 132 set by SetUp.
    const std::string tempo = textOf(hostParameter("transport", "tempo"));
    ASSERT_NE(tempo.find("132"), std::string::npos) << tempo;
    const std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== host Tessaly 4.1 Win at 127.0.0.1 ==");
    // The position row is expected with nothing on either side of the bar, because no time has
    // been reported yet.
    for (const std::string& expected : {
             std::string("title: Song A"),
             std::string("connection: connected"),
             "tempo: " + tempo + " 3/" + textOf(hostParameter("transport", "timeSignatureDenom")),
             std::string("transport: stopped"),
             std::string("position:  | "),
             std::string("markers: none"),
         })
        EXPECT_TRUE(contains(lines, expected)) << expected << "\n" << ::testing::PrintToString(lines);
    // The visible channels: the first "count" of each group, in order, with their values.
    std::vector<std::string> channels;
    // Cuts each channel row down to its key, so the set and order of channels is compared without
    // their values.
    for (const std::string& line : lines)
        if (line.rfind("channel/", 0) == 0 || line.rfind("main/", 0) == 0)
            channels.push_back(line.substr(0, line.find(':')));
    // SetUp made four channels visible in the description but set "count" to 3, so "ch4" reaches
    // the client and is still not shown.
    EXPECT_EQ(channels, (std::vector<std::string>{"channel/ch1", "channel/ch2", "channel/ch3", "main/ch1"}));
    const std::string volume = textOf(hostParameter("mixer/channel/ch2", "volume"));
    const std::string pan = textOf(hostParameter("mixer/channel/ch2", "pan"));
    // "M" is the mute set by SetUp, "-" stands for a switch that is off, and a level of 0 leaves
    // the ten places of the meter as dots.
    EXPECT_TRUE(contains(lines, "channel/ch2: ch2 | vol " + volume + " | pan " + pan + " | M - | [..........] 0.00"));
    EXPECT_TRUE(anyStartsWith(lines, "main/ch1: Main | vol "));
}

TEST_F(ConsoleFrontEndTest, MetersPositionMarkersAndTransportFollowTheTree) {
    openFirstHost();
    printed();
    // What the host's packets set in the mirror.
    panelParameter("mixer/channel/ch1", "level1")->setNormalized(0.5f, false);
    panelParameter("mixer/main/ch1", "level1")->setNormalized(1.f, false);
    panelParameter("transport", "primaryTime")->fromString(text("5.1.1.0"), false);
    panelParameter("transport", "secondaryTime")->fromString(text("00:00:08.000"), false);
    auto* panel = dynamic_cast<MorvanePanel*>(frontEnd->getShownPanel());
    ASSERT_NE(panel, nullptr);
    panel->markers = text("1.1.1.0\tIntro\n9.1.1.0\tVerse 1\n");
    settle();
    std::vector<std::string> lines = printed();
    // Two channels, the position, two markers, and "markers: -" for the row "markers: none" that
    // the two replace. Rows that did not change are not printed.
    ASSERT_EQ(lines.size(), 6u);
    auto meter = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("channel/ch1: ch1 | ", 0) == 0; });
    ASSERT_NE(meter, lines.end());
    // The meter has ten places, so 0.5 fills five of them.
    EXPECT_NE(meter->find("| [#####.....] 0.50"), std::string::npos) << *meter;
    EXPECT_TRUE(anyStartsWith(lines, "main/ch1: Main"));
    EXPECT_TRUE(contains(lines, "position: 5.1.1.0 | 00:00:08.000"));
    EXPECT_TRUE(contains(lines, "marker 1: 1.1.1.0 Intro"));
    EXPECT_TRUE(contains(lines, "marker 2: 9.1.1.0 Verse 1"));
    EXPECT_TRUE(contains(lines, "markers: -"));

    // play / stop: the host's transport takes them; its state comes back.
    type("play\n");
    settle();
    EXPECT_EQ(hostParameter("transport", "start")->getNormalized(), 1.f);
    // The test plays the host's part here: it sets the state a running transport would have, and
    // the change travels back to the client.
    hostParameter("transport", "start")->setValue(Variant(int32(1)), true);
    hostParameter("transport", "record")->setValue(Variant(int32(1)), true);
    settle();
    EXPECT_TRUE(contains(printed(), "transport: playing, recording"));
    // SetUp left "stop" at 1. It is cleared first, so that the 1 found at the end can only come
    // from the typed command.
    hostParameter("transport", "stop")->setValue(Variant(int32(0)), true);
    settle();
    type("stop\n");
    settle();
    EXPECT_EQ(hostParameter("transport", "stop")->getNormalized(), 1.f);
}

TEST_F(ConsoleFrontEndTest, GetAndSetActThroughTheParametersTextAndReachTheHost) {
    openFirstHost();
    printed();
    type("get transport/tempo\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"transport/tempo = " + textOf(hostParameter("transport", "tempo"))});

    // Blanks around the value are dropped and those inside it stay: the label becomes "Lead Vox".
    type("set mixer/channel/ch1/label  Lead Vox \n");
    IParameter* label = hostParameter("mixer/channel/ch1", "label");
    settle();
    EXPECT_EQ(textOf(label), "Lead Vox");
    std::vector<std::string> lines = printed();
    EXPECT_TRUE(contains(lines, "mixer/channel/ch1/label = Lead Vox"));
    // The new label is also the name in the channel's row, which follows without a further
    // command.
    EXPECT_TRUE(anyStartsWith(lines, "channel/ch1: Lead Vox | "));

    IParameter* volume = hostParameter("mixer/channel/ch3", "volume");
    const float before = volume->getNormalized();
    type("set mixer/channel/ch3/volume -6\n");
    settle();
    // Only that the value moved is checked here; the two texts compared next show that host and
    // mirror arrived at the same one.
    EXPECT_NE(volume->getNormalized(), before);
    EXPECT_EQ(textOf(volume), textOf(panelParameter("mixer/channel/ch3", "volume")));
    EXPECT_TRUE(contains(printed(), "mixer/channel/ch3/volume = " + textOf(volume)));

    // A change on the host shows without a command.
    hostParameter("document", "title")->fromString(text("Song B"), true);
    settle();
    // The single line shows that a change from the host redraws just its own row.
    EXPECT_EQ(printed(), std::vector<std::string>{"title: Song B"});
}

TEST_F(ConsoleFrontEndTest, TextFromTheHostCannotSteerTheTerminalOrSplitARow) {
    openFirstHost();
    printed();
    // The label holds an escape, a line feed, the two-byte form of U+009B and a delete character.
    // Each of them is shown as one "?", so the text cannot clear the screen or begin a new row,
    // while the accented letter after them stays as it is.
    hostParameter("mixer/channel/ch1", "label")->fromString(text("Evil\x1b[2J\nrow\xC2\x9B\x7F \xC3\xA9"), true);
    auto* panel = dynamic_cast<MorvanePanel*>(frontEnd->getShownPanel());
    ASSERT_NE(panel, nullptr);
    // The bell becomes "?", but the \r before the line end is dropped as part of it: one question
    // mark is expected, not two.
    panel->markers = text("1.1.1.0\tIntro\x07\r\n");
    settle();
    const std::vector<std::string> lines = printed();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("channel/ch1: Evil?[2J?row?? \xC3\xA9 | vol ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "marker 1: 1.1.1.0 Intro?");
    EXPECT_EQ(lines[2], "markers: -");
}

TEST_F(ConsoleFrontEndTest, CloseEndsTheSessionAndTheHostOpensAgain) {
    openFirstHost();
    printed();
    type("close\n");
    // Closing goes over the network too, so the packets have to be delivered before the host knows
    // about it.
    settle();
    EXPECT_EQ(frontEnd->getShownPanel(), nullptr);
    std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== start page ==");
    EXPECT_TRUE(contains(lines, "host 1: Tessaly | 4.1 Win | 127.0.0.1 | -"));
    // The session has ended on the host's side as well, not only in the window.
    EXPECT_EQ(host->countClients(), 0);

    // Opens by number 1 once more: the host stayed in the list while it was open and is free to be
    // opened again.
    openListedHost();
}

TEST_F(ConsoleFrontEndTest, AHostThatGoesAwayBringsBackTheStartPageWithTheReason) {
    openFirstHost();
    printed();
    // The host vanishes from the network while its window is open, so nobody asked for the window
    // to close.
    net.withdraw(host->getServerId());
    settle();
    EXPECT_EQ(frontEnd->getShownPanel(), nullptr);
    // The reason names the host as its heading did, because its row in the list is already gone.
    const std::string reason = "network error: lost host Tessaly 4.1 Win at 127.0.0.1: it left the network or stopped answering";
    EXPECT_EQ(printed(), (std::vector<std::string>{"== start page ==", "hosts: none found", reason}));
    settle(1000);
    EXPECT_TRUE(printed().empty()) << "the reason stays until the next action";

    type("help\n");
    settle();
    const std::vector<std::string> lines = printed();
    // One line answers "help", the other clears the error: typing a command counts as the user
    // having seen it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "network error: -");
}

// The host of panel sends it a message with more entries than the client reads.
void sendBeyondTheLimits(ControlPanel& panel) {
    MessageAttributes huge(MessageName::kSubscriptionReply);
    // Runs up to and including the limit, so the message has one entry more than is allowed: the
    // smallest one that has to be refused.
    for (int32 i = 0; i <= ComponentClient::kServerLimits.maxEntries; i++)
        huge.queueAttribute("values", Variant(i));
    // Sender and receiver are the real IDs of this session, so the message passes as one from the
    // panel's own host.
    huge.setSender(Variant(int64(panel.getServerId())));
    huge.setReceiver(Variant(int64(panel.getClientId())));
    EncodedMessage encoded;
    ASSERT_TRUE(encodeMessagePacket(encoded, huge, PacketCode::kMZ).isEncoded());
    // Handed to the panel directly, without the network, so it arrives at once whatever latency
    // the test has set. The encoded message has to live until this call returns, since the packet
    // lies inside it.
    static_cast<Nembra::IPacketHandler&>(panel).onPacket(nullptr, &encoded.packet.header);
}

const std::string& beyondTheLimitsReason() {
    // The entries and levels come from the client's own constants, so the expected text follows
    // when those limits change. It is built at the first call and kept, which makes the returned
    // reference safe to hold on to.
    static const std::string reason = "the host described more than this program reads (over 4 MiB, " +
                                      std::to_string(ComponentClient::kServerLimits.maxEntries) + " entries or " +
                                      std::to_string(kMaxMessageDepth) + " levels in one message)";
    return reason;
}

// A host that describes more than the client reads is left at once, and the start page says why
// until the user acts.
TEST_F(ConsoleFrontEndTest, AShownHostBeyondTheClientsLimitsIsLeftWithTheReason) {
    openFirstHost();
    auto* panel = dynamic_cast<ControlPanel*>(frontEnd->getShownPanel());
    ASSERT_NE(panel, nullptr);
    printed();

    // The message is taken while the host is on screen; leaving it happens within the following
    // settle().
    sendBeyondTheLimits(*panel);
    settle();
    EXPECT_EQ(frontEnd->getShownPanel(), nullptr);
    const std::string& reason = beyondTheLimitsReason();
    std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== start page ==");
    // The start page also prints rows for its hosts, so the reason is looked for among all lines.
    EXPECT_TRUE(contains(lines, "network error: left host Tessaly 4.1 Win at 127.0.0.1: " + reason))
        << ::testing::PrintToString(lines);

    // The user acts: the error line goes, the row keeps the reason.
    type("help\n");
    settle();
    lines = printed();
    EXPECT_TRUE(contains(lines, "network error: -")) << ::testing::PrintToString(lines);
}

// A host that describes too much before its page could open: its row in the host list says why,
// and the end of its connection does not make it "connecting" again.
TEST_F(ConsoleFrontEndTest, AHostBeyondTheClientsLimitsShowsTheReasonInItsRow) {
    announceHost();
    // Holds back the host's answers, so that the panel exists but has nothing to show yet: the
    // message then meets a host that is still opening.
    net.latency = 1000;  // the host's description comes late
    type("open 1\n");
    settle(DAWNetworkItem::kOpenDelay);
    auto* item = dynamic_cast<ControlPanelItem*>(manager->getCollection().getItem(0));
    ASSERT_NE(item, nullptr);
    // The panel is already attached to its list item although no window shows it; a shown panel
    // would take the other path, with the error line.
    auto* panel = dynamic_cast<ControlPanel*>(nativeCast<Component>(item->getPanel()));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(frontEnd->getShownPanel(), nullptr);
    printed();

    sendBeyondTheLimits(*panel);
    settle();
    // Without a page of its own the host can tell its reason only in the list, in the place where
    // "connecting" stood.
    const std::string row = "host 1: Tessaly | 4.1 Win | 127.0.0.1 | failed: " + beyondTheLimitsReason();
    EXPECT_EQ(printed(), std::vector<std::string>{row});

    // The network reports the connection as lost after the host was given up. That must not start
    // another try, which would replace the reason in the row.
    net.error(NetworkPresentationManager::kErrorConnectionLost, "127.0.0.1", 7000, false);
    settle(1000);
    settle();
    const std::vector<std::string> after = printed();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(),
                             [](const std::string& line) { return line.rfind("host 1:", 0) == 0; }))
        << "the row stays as it was: " << ::testing::PrintToString(after);
    EXPECT_EQ(frontEnd->getShownPanel(), nullptr);
}

// A host that loses the connection again before it answers: the host page says why and when
// the next try comes.
TEST_F(ConsoleFrontEndTest, ARepeatedlyLostConnectionShowsWhyAndWhenItIsTriedAgain) {
    openFirstHost();
    net.latency = 1000;  // the host answers late
    // The second loss comes before the host could answer the first new try, because of the latency
    // set above. Only then does the page speak of "lost 2 times" and of the wait before the next
    // try.
    for (int i = 0; i < 2; i++) {
        net.error(NetworkPresentationManager::kErrorConnectionLost, "127.0.0.1", 7000, false);
        settle(0);
    }
    settle();
    const std::vector<std::string> lines = printed();
    const std::string expected = "connection: connecting: lost 2 times (" +
                                 Quorix::Test::toUTF8(manager->getErrorMessage()) + "); trying again after 0.5 s";
    EXPECT_TRUE(contains(lines, expected)) << ::testing::PrintToString(lines);
}

TEST_F(ConsoleFrontEndTest, CloseGivesNoReasonAndAHostOpenedTwiceClosesToItsIdleRow) {
    openFirstHost();
    type("open 1\n");  // open already: shown again
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    printed();
    type("close\n");
    settle();
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(contains(lines, "host 1: Tessaly | 4.1 Win | 127.0.0.1 | -")) << ::testing::PrintToString(lines);
    // Closing was the user's own wish, so no reason is shown as it would be for a host that went
    // away.
    EXPECT_FALSE(anyStartsWith(lines, "network error:")) << ::testing::PrintToString(lines);
    // Leaves time for a second opening that might still be pending; the host's row has to stay
    // idle.
    settle(1000);
    EXPECT_TRUE(printed().empty()) << "no row stays \"connecting\"";
}

// Each window has its visibility parameter: the host's item follows it, and a change of it
// from outside shows or closes the window.
TEST_F(ConsoleFrontEndTest, AWindowsVisibilityParameterFollowsAndStepsTheWindow) {
    // Asking for a window that does not exist is allowed and answers null.
    EXPECT_EQ(frontEnd->getWindowParameter(String::fromASCII("none")), nullptr);
    openFirstHost();
    auto* item = dynamic_cast<ControlPanelItem*>(manager->getCollection().getItem(0));
    ASSERT_NE(item, nullptr);
    IParameter* visible = frontEnd->getWindowParameter(item->getName());
    ASSERT_NE(visible, nullptr);
    // The item has no value of its own but an alias: getOriginal() leads to the window's
    // parameter, so both change together.
    EXPECT_EQ(item->getOpenWindowParameter()->getOriginal(), visible);
    Variant value;
    visible->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    printed();

    // The last argument true announces the change, and the front-end reacts to that by closing the
    // window. 1 stands for shown and 0 for hidden.
    visible->setValue(Variant(int32(0)), true);
    settle();
    EXPECT_EQ(frontEnd->getShownPanel(), nullptr);
    std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== start page ==");
    EXPECT_FALSE(anyStartsWith(lines, "network error:")) << ::testing::PrintToString(lines);

    visible->setValue(Variant(int32(1)), true);
    settle();
    // The same panel comes back: hiding the window did not discard it, in contrast to "close"
    // below.
    EXPECT_EQ(frontEnd->getShownPanel(), nativeCast<Component>(item->getPanel()));

    // The window goes with the panel.
    type("close\n");
    settle();
    EXPECT_EQ(frontEnd->getWindowParameter(item->getName()), nullptr);
}

//------------------------------------------------------------------------------------------
// Errors
//------------------------------------------------------------------------------------------

TEST_F(ConsoleFrontEndTest, BadCommandsAndPathsAnswerOneErrorLine) {
    announceHost();
    settle();
    struct Case {
        // False lines come first in the table and true ones after them: the host is opened at the
        // first true one and never closed again, so a false line placed later would run with an
        // open host.
        bool hostOpen;
        const char* line;
        const char* reply;
    } cases[] = {
        {false, "frobnicate now", "error: unknown command \"frobnicate\" (try \"help\")"},
        {false, "open", "error: usage: open N or open NAME (N a host's number)"},
        {false, "open 0", "error: no host 0 is listed"},
        {false, "open 2", "error: no host 2 is listed"},
        {false, "open -1", "error: no host named \"-1\" is listed"},
        {false, "open 99999999999999999999", "error: no host named \"99999999999999999999\" is listed"},
        {false, "open 1 2", "error: no host named \"1 2\" is listed"},
        {false, "open Tessaly 4.2", "error: no host named \"Tessaly 4.2\" is listed"},
        {false, "demo", "error: no demo host"},
        {false, "get transport/tempo", "error: no host is open"},
        {false, "set transport/tempo 100", "error: no host is open"},
        {false, "play", "error: no host is open"},
        {false, "close", "error: no host is open"},
        {false, "luminance dark", "error: the application has no luminance option"},
        {false, "luminance grey", "error: usage: luminance dark|light|sync"},
        {false, "commands", "error: no host is open"},
        {false, "command Transport Start", "error: no host is open"},
        {false, "language de", "error: unknown command \"language\" (try \"help\")"},
        {false, "mixer", "error: no host is open"},
        {false, "mixer inputs", "error: no host is open"},
        {false, "mixer busses", "error: usage: mixer [inputs|channels|outputs]"},
        {false, "focus 1", "error: no host is open"},
        {true, "get", "error: usage: get PATH"},
        {true, "get mixer/channel/ch999/volume", "error: no parameter mixer/channel/ch999/volume"},
        {true, "get transport/nothing", "error: no parameter transport/nothing"},
        {true, "get transport/", "error: no parameter transport/"},
        {true, "get /tempo", "error: no parameter /tempo"},
        {true, "get ../../x/tempo", "error: no parameter ../../x/tempo"},
        {true, "set transport/tempo", "error: usage: set PATH VALUE"},
        {true, "set document/title Other", "error: document/title cannot be changed: it is read-only"},
        {true, "set nowhere/volume 1", "error: no parameter nowhere/volume"},
        // A mirror whose mixer offers no views and has no channel inspector.
        {true, "mixer", "mixer: channels"},
        {true, "mixer inputs", "error: the mixer offers no choice of channels"},
        {true, "focus 1", "error: the mixer has no channel inspector"},
        {true, "focus 5", "error: usage: focus N (N from 1 to 4)"},
        {true, "commands all", "error: usage: commands"},
        {true, "command Transport", "error: usage: command CATEGORY NAME"},
    };
    bool open = false;
    for (const Case& c : cases) {
        if (c.hostOpen && !open) {
            openListedHost();
            open = true;
        }
        // Drops the rows that opening the host has printed, so that only the reply is left to
        // compare.
        printed();
        type(std::string(c.line) + "\n");
        // No time passes between typing and reading: replies are written at once, and no row can
        // mix with them. A number that is negative or too long for a host number is taken as a
        // name, as the table shows.
        EXPECT_EQ(printed(), std::vector<std::string>{c.reply}) << c.line;
    }
    EXPECT_EQ(textOf(hostParameter("document", "title")), "Song A");
}

// A value that does not read is refused with what could not be read and as what; the value
// stays, here and on the host, and no pan word moves the pan to the centre.
// What get prints is what set takes: the volume at its bottom prints "-oo" and reads back.
TEST_F(ConsoleFrontEndTest, TheVolumesBottomTextReadsBack) {
    openFirstHost();
    printed();
    // Far below the range, so the value is bounded to the bottom; the reply then shows how the
    // bottom is written.
    type("set mixer/channel/ch1/volume -200\n");
    const std::vector<std::string> bottom = printed();
    ASSERT_EQ(bottom.size(), 1u);
    // Takes what follows " = " in the reply, which is the very text that is typed back below.
    const std::string text = bottom[0].substr(bottom[0].find(" = ") + 3);
    EXPECT_EQ(text.rfind("-oo", 0), 0u) << bottom[0];
    // Moves the volume away first. Otherwise the last command could seem to work although the text
    // had not been read.
    type("set mixer/channel/ch1/volume 0\n");
    printed();
    type("set mixer/channel/ch1/volume " + text + "\n");
    EXPECT_EQ(printed(), bottom);
}

TEST_F(ConsoleFrontEndTest, SetRefusesATextThatDoesNotReadWithItsReason) {
    openFirstHost();
    // Neither value is at rest: a pan wrongly moved to the centre or a mute wrongly cleared would
    // be noticed.
    hostParameter("mixer/channel/ch1", "pan")->setNormalized(0.25f, true);
    hostParameter("mixer/channel/ch1", "mute")->setValue(Variant(int32(1)), true);
    settle();
    const char* const pan = " as a pan position (L<number>, <C> or R<number>)";
    struct Case {
        const char* path;
        const char* value;
        std::string reply;
    } cases[] = {
        {"mixer/channel/ch1/volume", "abc", "error: cannot read \"abc\" as a gain in dB"},
        {"mixer/channel/ch1/volume", "nan", "error: cannot read \"nan\" as a gain in dB"},
        {"mixer/channel/ch1/volume", "inf", "error: cannot read \"inf\" as a gain in dB"},
        {"mixer/channel/ch1/volume", "1e308", "error: cannot read \"1e308\" as a gain in dB"},
        {"mixer/channel/ch1/pan", "0.25", std::string("error: cannot read \"0.25\"") + pan},
        {"mixer/channel/ch1/pan", "left", std::string("error: cannot read \"left\"") + pan},
        {"mixer/channel/ch1/mute", "2", "error: cannot read \"2\" as on or off (on/off, yes/no, true/false or 1/0)"},
        {"transport/tempo", "nan", "error: cannot read \"nan\" as a tempo in BPM"},
    };
    for (const Case& c : cases) {
        const std::string path = c.path;
        // The parameter's name is the part after the last slash: "mixer/channel/ch1/volume" splits
        // into the component "mixer/channel/ch1" and "volume".
        const size_t slash = path.rfind('/');
        IParameter* onHost = hostParameter(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
        const std::string before = textOf(onHost);
        printed();
        type("set " + path + " " + c.value + "\n");
        settle();
        // Settled before reading, so the single line also shows that no row changed together with
        // the refusal.
        EXPECT_EQ(printed(), std::vector<std::string>{c.reply}) << path << " " << c.value;
        EXPECT_EQ(textOf(onHost), before) << path << " " << c.value;
    }
    // Readable texts still set, and a value beyond the range is bounded, not refused.
    printed();
    type("set mixer/channel/ch1/pan L50\nset transport/tempo 1000\n");
    settle();
    EXPECT_EQ(textOf(hostParameter("mixer/channel/ch1", "pan")), "L50");
    // 1000 lies above the range and is set to its upper end, shown as 400.00.
    EXPECT_EQ(textOf(hostParameter("transport", "tempo")), "400.00");
}

// A switch (mute, solo) reads on/off, yes/no, true/false and 1/0 in any case, and refuses every
// other text with the reason, a number between the states too; the host's value follows or stays.
TEST_F(ConsoleFrontEndTest, SetReadsASwitchByItsWordsAndRefusesAnythingElse) {
    openFirstHost();
    const char* const refused = " as on or off (on/off, yes/no, true/false or 1/0)";
    struct Case {
        const char* path;
        const char* value;
        // Rows build on each other, so after a refusal this is what the row before left: "0.5"
        // keeps 1 after "TRUE" and 0 after "false".
        int32 after;       // the host's value afterwards
        std::string reply;
    } cases[] = {
        {"mixer/channel/ch1/mute", "on", 1, "mixer/channel/ch1/mute = 1"},
        {"mixer/channel/ch1/mute", "OFF", 0, "mixer/channel/ch1/mute = 0"},
        {"mixer/channel/ch1/mute", "Yes", 1, "mixer/channel/ch1/mute = 1"},
        {"mixer/channel/ch1/mute", "no", 0, "mixer/channel/ch1/mute = 0"},
        {"mixer/channel/ch1/mute", "TRUE", 1, "mixer/channel/ch1/mute = 1"},
        {"mixer/channel/ch1/mute", "0.5", 1, std::string("error: cannot read \"0.5\"") + refused},
        {"mixer/channel/ch1/mute", "false", 0, "mixer/channel/ch1/mute = 0"},
        {"mixer/channel/ch1/mute", "0.5", 0, std::string("error: cannot read \"0.5\"") + refused},
        {"mixer/channel/ch1/mute", "1.0", 0, std::string("error: cannot read \"1.0\"") + refused},
        {"mixer/channel/ch1/mute", "onn", 0, std::string("error: cannot read \"onn\"") + refused},
        {"mixer/channel/ch1/mute", "1", 1, "mixer/channel/ch1/mute = 1"},
        {"mixer/channel/ch2/solo", "On", 1, "mixer/channel/ch2/solo = 1"},
        {"mixer/channel/ch2/solo", "maybe", 1, std::string("error: cannot read \"maybe\"") + refused},
        {"mixer/channel/ch2/solo", "0", 0, "mixer/channel/ch2/solo = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.value);
        const std::string path = c.path;
        const size_t slash = path.rfind('/');
        printed();
        type("set " + path + " " + c.value + "\n");
        settle();
        // Only the first line is the reply; a switch that changed prints its channel row as well.
        EXPECT_EQ(printed().at(0), c.reply);
        Variant value;
        hostParameter(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str())->getValue(value);
        // Read on the host, so an accepted word has made the whole way and a refused one has not.
        EXPECT_EQ(value.asInt(), c.after);
    }
}

// What only this remote holds, and what the host keeps to itself, is not set from here.
TEST_F(ConsoleFrontEndTest, SetRefusesPrivateAndReadOnlyParameters) {
    openFirstHost();
    // The position is kept in the mirror only, so the test gives it a value there, without
    // announcing it.
    IParameter* position = panelParameter("transport", "primaryTime");
    position->fromString(text("1.1.1.0"), false);
    settle();
    printed();
    type("set transport/primaryTime 5\nset document/title Other\n");
    settle();
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "error: transport/primaryTime cannot be changed: it is private to this remote "
                             "(the host never receives it)",
                             "error: document/title cannot be changed: it is read-only"}));
    // The refused texts must not have reached the mirror either, where a wrong value could stand
    // without the host ever correcting it.
    EXPECT_EQ(textOf(position), "1.1.1.0");
    EXPECT_EQ(textOf(panelParameter("document", "title")), "Song A");
}

// Each set is an edit: the host's echoes of the sets before it are held back, so the value
// never goes back while sets follow each other faster than the echoes come.
TEST_F(ConsoleFrontEndTest, FastSetsNeverShowAnOlderValue) {
    openFirstHost();
    // An echo needs 20 ms for the way there and back, but the sets follow each other every 5 ms,
    // so about four newer ones have been made when the first echo arrives.
    net.latency = 10;  // each way
    IParameter* tempo = panelParameter("transport", "tempo");
    std::vector<std::string> seen;
    for (int i = 0; i < 10; i++) {
        type("set transport/tempo " + std::to_string(100 + i) + "\n");
        for (int ms = 0; ms < 5; ms++) {
            Quorix::Test::advanceEvents(net, *manager, 1);
            // Sampled every millisecond, so even a short step back between two sets would be
            // caught.
            seen.push_back(textOf(tempo));
        }
    }
    // Goes on well after the last set, until the echoes held back are through: that is when an old
    // value could still come up.
    for (int ms = 0; ms < 1500; ms += 10) {
        Quorix::Test::advanceEvents(net, *manager, 10);
        seen.push_back(textOf(tempo));
    }
    for (size_t i = 1; i < seen.size(); i++)
        ASSERT_GE(std::stod(seen[i]), std::stod(seen[i - 1])) << "step " << i;
    // The last of the ten sets is 100 + 9, and both sides have to agree on it.
    EXPECT_EQ(seen.back(), "109.00");
    EXPECT_EQ(textOf(hostParameter("transport", "tempo")), "109.00");
}

// Two hosts that read alike: opening the second over the first, and closing it, each prints
// a heading.
TEST_F(ConsoleFrontEndTest, EveryWindowChangePrintsItsHeading) {
    // A complete second host with its own tree, since both are opened and have to show different
    // titles.
    auto second = adopt(new ServerRootComponent);
    ASSERT_TRUE(getComponentModelBuilder().buildFromTemplate(*second, "Morvane", &ServerComponent::metaClass));
    ASSERT_EQ(second->initialize(nullptr), kResultOk);
    ASSERT_EQ(second->publish(nullptr, 0), kResultOk);
    parameterAt(*second, "document", "title")->fromString(text("Song Two"), false);
    announceHost();
    // Carries the same name and version as the first, so both windows have the same heading.
    DiscoveryNetwork::Server server;
    server.name = "Tessaly/4.1 Win";
    server.category = "DAW";
    net.announce(second->getServerId(), server);
    settle();
    // Hosts alike are listed in an order of their own: the titles tell which is which.
    printed();
    openListedHost();
    std::vector<std::string> lines = printed();
    // Works out which of the two was opened from its title, and the rest of the test uses "first"
    // and "other" accordingly.
    const bool firstIsA = contains(lines, "title: Song A");
    ASSERT_TRUE(firstIsA || contains(lines, "title: Song Two")) << ::testing::PrintToString(lines);
    const std::string first = firstIsA ? "title: Song A" : "title: Song Two";
    const std::string other = firstIsA ? "title: Song Two" : "title: Song A";

    type("open 2\n");
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== host Tessaly 4.1 Win at 127.0.0.1 ==");
    EXPECT_TRUE(contains(lines, other)) << ::testing::PrintToString(lines);

    // Closing the second window uncovers the first, which is still open. Its heading reads the
    // same as the one before, and yet it is printed again, followed by the rows.
    type("close\n");
    settle();
    lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== host Tessaly 4.1 Win at 127.0.0.1 ==");
    EXPECT_TRUE(contains(lines, first)) << ::testing::PrintToString(lines);

    // Only when the last window is closed does the start page come back.
    type("close\n");
    settle();
    lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "== start page ==");
    // This host ends with the test, before TearDown runs. Discovery stops first and the packets
    // under way are delivered, so none is left for a host that no longer exists.
    manager->stopDiscovery();
    net.deliverAll();
    second->terminate();
}

//------------------------------------------------------------------------------------------
// Redraws
//------------------------------------------------------------------------------------------

TEST_F(ConsoleFrontEndTest, RedrawsAtMostTwentyTimesASecondAndOnlyWhatChanged) {
    openFirstHost();
    printed();
    const int32 before = frontEnd->countRedraws();
    IParameter* level = panelParameter("mixer/channel/ch1", "level1");
    // A meter moving every 10 ms for one second, the idle loop passing as often.
    for (int step = 1; step <= 100; step++) {
        // Runs through ten values from 0.05 to 0.95: step 1 gives 0.15 and step 10 gives 0.05.
        // Each step differs from the one before, so there is a change to show at each pass.
        level->setNormalized(float(step % 10) / 10.f + 0.05f, false);
        events->advanceTime(10);
        frontEnd->onIdle();
    }
    const int32 redraws = frontEnd->countRedraws() - before;
    // One second holds twenty periods of 50 ms. The lower bound leaves room for one redraw that
    // falls just outside, and still shows that changes are not held back longer than needed.
    EXPECT_LE(redraws, 20);
    EXPECT_GE(redraws, 19);
    const std::vector<std::string> lines = printed();
    // One line for each redraw: only the channel that moved is printed, however many rows the page
    // has.
    EXPECT_EQ(int32(lines.size()), redraws);
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("channel/ch1: ", 0), 0u) << line;

    // Nothing changes: once the last change has shown, no redraw prints anything.
    events->advanceTime(50);
    frontEnd->onIdle();
    // The last change may have come too soon after a redraw to be shown in the loop, so one more
    // line is allowed here.
    EXPECT_LE(printed().size(), 1u);
    for (int step = 0; step < 20; step++) {
        events->advanceTime(50);
        frontEnd->onIdle();
    }
    EXPECT_TRUE(printed().empty());
}

// Rows that nobody sees are neither read nor printed; replies still are, and rows shown again
// begin with the heading and every row.
TEST_F(ConsoleFrontEndTest, RowsNotShownPrintNothingUntilShownAgain) {
    openFirstHost();
    printed();
    // Stands for a page nobody can see; replies to commands do not depend on this switch.
    frontEnd->setRowsShown(false);
    const int32 before = frontEnd->countRedraws();
    IParameter* level = panelParameter("mixer/channel/ch1", "level1");
    for (int step = 1; step <= 20; step++) {
        level->setNormalized(float(step % 10) / 10.f + 0.05f, false);
        events->advanceTime(50);
        frontEnd->onIdle();
    }
    // Asking directly makes no difference either, and such a call is not counted as a redraw.
    EXPECT_EQ(frontEnd->redraw(), 0);
    EXPECT_EQ(frontEnd->countRedraws(), before);
    EXPECT_TRUE(printed().empty());
    type("mixer\n");
    settle();
    EXPECT_EQ(printed(), (std::vector<std::string>{"mixer: channels"}));

    frontEnd->setRowsShown(true);
    events->advanceTime(50);
    frontEnd->onIdle();
    const std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    // What was printed before the pause is not relied on: the page starts afresh, as it does when
    // a window is opened.
    EXPECT_EQ(lines.front().rfind("== host ", 0), 0u) << lines.front();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("channel/ch1: ", 0) == 0; }),
              lines.end());
}

// Only a redraw that showed something holds back the next one: a change right after a redraw
// that found nothing shows at once.
TEST_F(ConsoleFrontEndTest, AChangeAfterARedrawThatShowedNothingShowsAtOnce) {
    openFirstHost();
    printed();
    events->advanceTime(ConsoleFrontEnd::kRedrawPeriod);
    // A redraw is due here but finds nothing. It must not begin a new waiting time.
    frontEnd->onIdle();
    EXPECT_TRUE(printed().empty());
    panelParameter("mixer/channel/ch1", "level1")->setNormalized(0.55f, false);
    // One millisecond later the change shows. Had the empty redraw counted, it would have had to
    // wait almost a whole period.
    events->advanceTime(1);
    frontEnd->onIdle();
    EXPECT_EQ(printed().size(), 1u);
    panelParameter("mixer/channel/ch1", "level1")->setNormalized(0.25f, false);
    // One millisecond short of the period since a redraw that did print: still held back. The next
    // millisecond completes the period.
    events->advanceTime(ConsoleFrontEnd::kRedrawPeriod - 1);
    frontEnd->onIdle();
    EXPECT_TRUE(printed().empty()) << "one that showed something holds back the next";
    events->advanceTime(1);
    frontEnd->onIdle();
    EXPECT_EQ(printed().size(), 1u);
}

// With the window reading the page after each change, the rows are redrawn only after its
// reads and from its host page: a pass with no new read reads no page and prints nothing.
TEST_F(ConsoleFrontEndTest, RowsFollowThePageReadElsewhereAndReadNoPageOfTheirOwn) {
    openFirstHost();
    printed();
    Component* panel = frontEnd->getShownPanel();
    frontEnd->setPageReadElsewhere(true);
    // Reading the page is the costly part, so the test counts reads and not only printed lines.
    const int32 reads = frontEnd->countPageReads();
    IParameter* level = panelParameter("mixer/channel/ch1", "level1");
    level->setNormalized(0.55f, false);
    settle();
    // Switching over leaves no page given yet, so the first pass reads one itself; after that the
    // rows wait for pageRead().
    EXPECT_EQ(frontEnd->countPageReads(), reads + 1) << "the first redraw shows what is there now";
    EXPECT_EQ(printed().size(), 1u);

    // Changes that no read elsewhere has seen yet: no redraw, whenever the passes come.
    level->setNormalized(0.25f, false);
    for (int32 i = 0; i < 5; i++)
        settle();
    EXPECT_TRUE(printed().empty());

    // The read elsewhere is shown as it was read: the rows take its host page.
    HostPageModel page = readHostPage(*panel, manager.get());
    const std::string signature = " " + page.signatureNumerator + "/" + page.signatureDenominator;
    const std::string tempoRow = "tempo: " + page.tempo + signature;
    // The tempo is changed in this copy only. A row that says 99 can therefore come only from the
    // page handed over, not from the panel.
    page.tempo = "99";
    frontEnd->pageRead(panel, &page);
    settle();
    const std::vector<std::string> lines = printed();
    // The level changed earlier appears now as well, since the page handed over was read after it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tempo: 99" + signature), lines.end());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("channel/ch1: ", 0) == 0; }),
              lines.end());
    EXPECT_EQ(frontEnd->countPageReads(), reads + 1);
    settle();
    EXPECT_TRUE(printed().empty());

    // A read of another page (the start page) leaves the rows to read the host page themselves.
    frontEnd->pageRead(nullptr, nullptr);
    settle();
    // Reading for themselves, the rows find the panel's real tempo again and replace the 99.
    EXPECT_EQ(printed(), (std::vector<std::string>{tempoRow}));
    EXPECT_EQ(frontEnd->countPageReads(), reads + 2);

    // No window any more: every pass with a change redraws as before.
    frontEnd->setPageReadElsewhere(false);
    level->setNormalized(0.75f, false);
    settle();
    EXPECT_EQ(printed().size(), 1u);
    // One read for the first pass, one after the other page and one now: three in all of the
    // front-end's own.
    EXPECT_EQ(frontEnd->countPageReads(), reads + 3);
}

TEST_F(ConsoleFrontEndTest, OnATerminalOnlyChangedLinesAreRewrittenInPlace) {
    announceHost();
    // A second front-end on the same output, this time drawing as on a terminal. It is only
    // redrawn by direct calls.
    auto screen = adopt(new ConsoleFrontEnd(output, true));
    screen->setHostList(manager.get());
    EXPECT_EQ(screen->redraw(), 2);  // the heading and the host
    EXPECT_EQ(screen->redraw(), 0);
    // Drops the first drawing, and also what the fixture's own front-end wrote when the host was
    // announced.
    written();

    net.error(NetworkPresentationManager::kErrorConnectionLost, "127.0.0.1", 7000, false);
    // Used here instead of settle(), whose idle pass would let the fixture's front-end write its
    // rows into the same file.
    Quorix::Test::runEvents(net, *manager);
    EXPECT_EQ(screen->redraw(), 1);
    // The bytes expected are: ESC 7 to save the cursor, [3;1H to go to the third line (below the
    // heading and the host), [2K to clear it, the text, and ESC 8 to bring the cursor back.
    const std::string error = written();
    // Its line, in place, the cursor kept where the user types.
    EXPECT_EQ(error.rfind("\x1b" "7\x1b[3;1H\x1b[2Knetwork error: ", 0), 0u) << error;
    // The literal is written in two parts because a hexadecimal escape takes in all digits that
    // follow: \x1b8 would be read as one number.
    EXPECT_EQ(error.substr(error.size() - 2), "\x1b" "8");

    // Typed into the fixture's front-end. Both share the manager, so the error goes from this
    // screen as well.
    type("rescan\n");
    EXPECT_EQ(screen->redraw(), 1);
    EXPECT_EQ(written(), "\x1b" "7\x1b[3;1H\x1b[2K\x1b" "8");  // the line emptied
}

// What a terminal of that size shows of the bytes written to it: the cursor moves, line and
// screen erasures, saved and restored cursor, and the scroll when a line end or a character
// passes the last line, as the console uses them.
class ScreenModel {
public:
    // Starts as an empty screen with the cursor in the upper left corner. Lines grow only as far
    // as something is written to them.
    ScreenModel(int rows, int columns) : rows(rows), columns(columns), lines(size_t(rows), std::string()) {}

    // Keeps what is on screen, as far as it fits; lines below the new height are dropped, and the
    // cursor is brought back inside.
    void resize(int newRows, int newColumns) {
        rows = newRows;
        columns = newColumns;
        lines.resize(size_t(rows));
        row = std::min(row, rows - 1);
        column = std::min(column, columns - 1);
    }
    // Takes the bytes in turn. A sequence has to be complete within one call, since nothing of it
    // is kept for the next: ESC 7 and ESC 8 are two bytes, and ESC [ runs up to the first letter.
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) {
            const char c = bytes[i];
            if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '7') {
                saved = {row, column};
                i++;
            } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '8') {
                row = saved.first;
                column = saved.second;
                i++;
            } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end])))
                    end++;
                ASSERT_LT(end, bytes.size());
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                // Leaves the index on the closing letter, which the loop then steps over.
                i = end;
            } else if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                lineFeed();
            } else {
                // Stops at any other control byte, so text from a host that slipped through
                // uncleaned would fail the test here.
                ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "a control character reaches the terminal";
                // A full line does not wrap yet: after the 80th character the column stands at 80,
                // and only an 81st moves on to the next line. A row of exactly the screen's width
                // in the last line therefore does not scroll.
                if (column == columns) {  // the wrap that the next character makes
                    column = 0;
                    lineFeed();
                }
                std::string& line = lines[size_t(row)];
                // Writing to the right of the text so far fills the gap with blanks.
                if (line.size() < size_t(column) + 1)
                    line.resize(size_t(column) + 1, ' ');
                // One byte fills one column, which holds for the plain ASCII text drawn in this
                // test.
                line[size_t(column)] = c;
                column++;
            }
        }
    }
    std::string line(int index) const {
        std::string text = lines[size_t(index)];
        // Cuts the blanks at the end. In a line of blanks only nothing is found, npos + 1 becomes
        // 0, and the whole line is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    int countScrolls() const { return scrolls; }
    std::pair<int, int> cursor() const { return {row, column}; }

private:
    int rows, columns;
    std::vector<std::string> lines;
    int row = 0, column = 0;
    std::pair<int, int> saved{0, 0};
    int scrolls = 0;

    // Moves down without changing the column. In the last line the screen scrolls instead: the top
    // line is lost and an empty one comes in below, which the test counts because it must not
    // happen.
    void lineFeed() {
        if (row + 1 < rows) {
            row++;
            return;
        }
        lines.erase(lines.begin());
        lines.emplace_back();
        scrolls++;
    }
    void control(const std::string& arguments, char command) {
        if (command == 'H') {
            int r = 1, c = 1;
            // Positions count from 1 and default to 1 when left out, since sscanf then leaves r
            // and c alone: "3;1" means row 2 and column 0 here. A position outside the screen ends
            // up at its edge.
            std::sscanf(arguments.c_str(), "%d;%d", &r, &c);
            row = std::clamp(r, 1, rows) - 1;
            column = std::clamp(c, 1, columns) - 1;
        } else if (command == 'J' && arguments == "2") {
            // Clears the lines and leaves the cursor where it is.
            for (std::string& line : lines)
                line.clear();
        } else if (command == 'K' && arguments == "2") {
            lines[size_t(row)].clear();
        } else {
            // Anything the console starts to use beyond these sequences fails here until the model
            // knows it.
            ADD_FAILURE() << "unexpected control " << arguments << command;
        }
    }
};

// On a terminal of 80 x 24 the opened host keeps its heading, title, connection and markers
// on screen, cuts the channels that do not fit, shows no row twice, never scrolls, and keeps
// the reply and the input line at the bottom; a new size redraws everything within it.
TEST_F(ConsoleFrontEndTest, TheHostPageFitsTheTerminal) {
    // More channels than 24 lines can take along with the other rows, so some have to be cut.
    hostParameter("mixer/channel", "count")->setValue(Variant(int32(16)), false);
    showChannels(*host, "mixer/channel", 16);
    announceHost();

    int master = -1, slave = -1;
    // The fields are rows first, then columns.
    winsize size{24, 80, 0, 0};
    // A pseudo terminal has a size that can be asked for, which a plain file has not. The console
    // writes to the slave, and the test reads the same bytes from the master.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    // In raw mode the terminal driver passes the bytes through unchanged; otherwise it would turn
    // \n into \r\n on the way and the model would see something the console never wrote.
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    // Lets drain() end when no more bytes wait, instead of blocking.
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    // From here on the stream owns the slave's descriptor: fclose at the end closes it, and only
    // the master is closed separately.
    FILE* tty = ::fdopen(slave, "w");
    ASSERT_NE(tty, nullptr);
    ScreenModel screen(24, 80);
    // Moves everything written so far into the model. The stream is flushed first, or the end of a
    // drawing could still sit in its buffer.
    auto drain = [&] {
        std::fflush(tty);
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(master, buffer, sizeof buffer)) > 0)
            screen.feed(std::string(buffer, size_t(got)));
    };
    // The terminal's front-end shows the windows.
    frontEnd->detach();
    auto terminal = adopt(new ConsoleFrontEnd(tty, true));
    terminal->setHostList(manager.get());
    terminal->attach();
    terminal->interpretLine("open 1");
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    auto* panel = dynamic_cast<MorvanePanel*>(terminal->getShownPanel());
    ASSERT_NE(panel, nullptr);
    panel->markers = text("1.1.1.0\tIntro\n9.1.1.0\tVerse 1\n17.1.1.0\tChorus\n25.1.1.0\tBridge\n");
    // settle() runs the idle pass of the fixture's front-end and not of this one, so the terminal
    // is redrawn by hand.
    terminal->redraw();
    drain();
    // Puts a reply on the screen, so the check can see that it stays near the bottom while the
    // page above it changes.
    terminal->interpretLine("get transport/tempo");
    drain();
    // The page changes while the user types: the input line keeps the cursor.
    parameterAt(*panel, "mixer/channel/ch1", "level1")->setNormalized(0.5f, false);
    terminal->redraw();
    drain();

    // Checks the layout from top to bottom: heading, rows of the page, then the reply in the third
    // line from below and the empty input line with the cursor under it.
    auto check = [&](int rows, int columns, bool channelsCut) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        std::vector<std::string> keys;
        for (int i = 0; i < rows; i++) {
            const std::string line = screen.line(i);
            EXPECT_LE(line.size(), size_t(columns)) << line;
            // Leaves out the heading and the three lines at the bottom; what lies between has a
            // key that may occur only once.
            if (i > 0 && i < rows - 3 && !line.empty()) {
                const std::string key = line.substr(0, line.find(':'));
                EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << "twice: " << key;
                keys.push_back(key);
            }
        }
        EXPECT_EQ(screen.line(0).rfind("Tessaly Remote: host Tessaly 4.1 Win at 127.0.0.1", 0), 0u) << screen.line(0);
        for (const char* key : {"title", "connection", "tempo", "transport", "position", "main/ch1", "marker 1",
                                "marker 4", "channel/ch1", "channels", "channel/ch16"})
        {
            // Two of the keys depend on the size: the row that counts the missing channels stands
            // only when some are cut, and the sixteenth channel only when none are.
            const bool shown = key == std::string("channels")       ? channelsCut
                               : key == std::string("channel/ch16") ? !channelsCut
                                                                    : true;
            EXPECT_EQ(std::count(keys.begin(), keys.end(), key), shown ? 1 : 0) << key;
        }
        EXPECT_EQ(screen.line(rows - 3).rfind("transport/tempo = ", 0), 0u) << screen.line(rows - 3);
        EXPECT_EQ(screen.line(rows - 2), "");
        EXPECT_EQ(screen.cursor(), std::make_pair(rows - 2, 0));
        // A page that is one line too long would show up here, even if later drawing covered the
        // damage.
        EXPECT_EQ(screen.countScrolls(), 0);
    };
    check(24, 80, true);
    EXPECT_EQ(screen.line(1 + 5 + 9), "channels: 7 more channels: get PATH reads them");

    size = {30, 100, 0, 0};
    // Changes the size as a user does by dragging the window; the model is told separately, and
    // the next redraw finds out by itself.
    ASSERT_EQ(::ioctl(slave, TIOCSWINSZ, &size), 0);
    screen.resize(30, 100);
    terminal->redraw();
    drain();
    // Six more lines are enough for all sixteen channels, so the row that counts the missing ones
    // is gone.
    check(30, 100, false);

    // A long list: rows are made of the markers that fit, the others are counted.
    std::string many;
    for (int i = 0; i < 1000; i++)
        many += std::to_string(i) + ".1.1.0\tm\n";
    panel->markers = text(many.c_str());
    // Counts rows that were put together, not rows shown. With 1000 markers only as many as the
    // screen can hold may be made, or long lists would slow each redraw down.
    const int64 made = terminal->countMarkerRowsMade();
    terminal->redraw();
    drain();
    EXPECT_LE(terminal->countMarkerRowsMade() - made, 30);
    int shownMarkers = 0;
    std::string counted;
    for (int i = 0; i < 30; i++) {
        const std::string line = screen.line(i);
        shownMarkers += line.rfind("marker ", 0) == 0 ? 1 : 0;
        if (line.rfind("markers: ", 0) == 0)
            counted = line;
    }
    EXPECT_GT(shownMarkers, 0);
    // Shown and counted markers have to add up to 1000, however many lines the layout leaves for
    // them.
    EXPECT_EQ(counted, "markers: " + std::to_string(1000 - shownMarkers) + " more markers");
    // The front-end lets go of the windows and is released before its stream is closed.
    terminal->detach();
    terminal = nullptr;
    std::fclose(tty);
    ::close(master);
}

//------------------------------------------------------------------------------------------
// The application's options
//------------------------------------------------------------------------------------------

// The application's parameters as the options dialog binds them.
class TestApplication : public Component {
public:
    // Each value announced, in order, so a test sees repeated or missing changes too and not only
    // the last state.
    std::vector<int32> chosen;
    TestApplication() {
        // The list is needed as its concrete class to add entries. Their order fixes the values:
        // Dark is 0, Light 1 and DAW Sync 2.
        auto* list = dynamic_cast<ListParam*>(parameters.addList("luminanceOption", 1));
        for (const char* mode : {"Dark", "Light", "DAW Sync"})
            list->appendString(text(mode), -1);
    }
    // Called when the parameter changes; it notes the value and reports the change as handled.
    bool paramChanged(IParameter* parameter) override {
        Variant value;
        parameter->getValue(value);
        chosen.push_back(value.asInt());
        return true;
    }
};

TEST_F(ConsoleFrontEndTest, LuminanceGoesThroughTheApplicationsParameter) {
    auto application = adopt(new TestApplication);
    frontEnd->setApplicationController(application->asUnknown());
    type("luminance light\nluminance sync\nluminance dark\n");
    // The words typed stand in another order than the list: light is 1, sync 2 and dark 0. The
    // front-end has to set the index and not merely print the word.
    EXPECT_EQ(application->chosen, (std::vector<int32>{1, 2, 0}));
    EXPECT_EQ(printed(), (std::vector<std::string>{"luminance: light", "luminance: sync", "luminance: dark"}));
}

// A command the program adds runs with the typed words and the whole line, and shows in "help".
TEST_F(ConsoleFrontEndTest, TheProgramAddsCommands) {
    std::vector<std::string> seen;
    frontEnd->addCommand("echo", "echo TEXT", [&](ConsoleFrontEnd& console, const std::vector<std::string>& words,
                                                  const std::string& line) {
        // The words are split at blanks, so two blanks make no empty word, but the line arrives as
        // typed: "echo  a b" keeps both. A command can use either.
        seen = words;
        console.reply("echo: " + line);
        console.error("once");
    });
    type("echo  a b\nhelp\n");
    EXPECT_EQ(seen, (std::vector<std::string>{"echo", "a", "b"}));
    // Added commands are listed after the built-in ones, with "help" and "quit" at the end.
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "echo: echo  a b", "error: once",
                             "commands: open N, demo, rescan, get PATH, set PATH VALUE, play, "
                             "stop, answer N, mixer [inputs|channels|outputs], focus N, note PITCH [VELOCITY], pad N, close, "
                             "luminance dark|light|sync, commands, command CATEGORY NAME, marker [N], lyrics, show, setlist, item N, section N [now], player N, "
                             "macro N VALUE, arranger, patch PLAYER N, files [PATH], cd [PATH], find TERMS, info NAME, "
                             "mkdir NAME, rename OLD NEW, copy A... DEST, move A... DEST, delete A..., echo TEXT, help, quit"}));
}

//------------------------------------------------------------------------------------------
// The mixer's views and its channel inspector
//------------------------------------------------------------------------------------------

// The DAW client's panel on a host with two inputs ("In 1", "In 2"), three tracks, two output
// buses ("Bus 1", "Bus 2") and the main bus.
class ConsoleMixerTest : public ConsoleFrontEndTest {
protected:
    void SetUp() override {
        // Has to be set before the host is opened at the end of this method, because the kind of
        // panel is decided when it is created.
        makeDAWPanels = true;
        ConsoleFrontEndTest::SetUp();
        // The base class left both groups hidden. They need a count and visible channels before
        // the host is opened, so that they are part of its first description.
        for (const char* group : {"mixer/input", "mixer/sub"})
            hostParameter(group, "count")->setValue(Variant(int32(2)), false);
        for (const char* channel : {"mixer/input/ch1", "mixer/input/ch2"}) {
            // Character 14 of "mixer/input/ch1" is the channel's digit, which gives "In 1" and "In
            // 2".
            hostParameter(channel, "label")->fromString(text((std::string("In ") + channel[14]).c_str()), false);
            hostParameter(channel, "type")->fromString(text("AudioInput"), false);
        }
        for (const char* channel : {"mixer/sub/ch1", "mixer/sub/ch2"}) {
            // Here the digit is character 12, since "sub" is two letters shorter than "input".
            hostParameter(channel, "label")->fromString(text((std::string("Bus ") + channel[12]).c_str()), false);
            hostParameter(channel, "type")->fromString(text("AudioOutput"), false);
        }
        showChannels(*host, "mixer/input", 2);
        showChannels(*host, "mixer/sub", 2);
        openFirstHost();
    }
    void TearDown() override {
        // The flag is cleared only after the base class has closed the panel; tests that follow
        // get the plain mirror again.
        ConsoleFrontEndTest::TearDown();
        makeDAWPanels = false;
    }

    // The keys of the channel rows shown now.
    std::vector<std::string> stripKeys() {
        std::vector<std::string> keys;
        for (const ConsoleFrontEnd::Row& row : frontEnd->collectRows())
            if (row.key.find('/') != std::string::npos)
                keys.push_back(row.key);
        return keys;
    }
    // The path of the channel that the mixer's inspector inspects, empty for none.
    std::string inspectedPath() {
        // Goes through the real mixer instead of the printed row, so a test can tell a wrong
        // inspector from a wrong display.
        auto* panel = dynamic_cast<Tessaly::DAWClientComponent*>(frontEnd->getShownPanel());
        Tessaly::DAWMixer* mixer = panel ? panel->getMixer() : nullptr;
        EXPECT_NE(mixer, nullptr);
        ChannelComponent* channel = mixer ? mixer->getChannelInspector()->getCurrentChannel() : nullptr;
        return channel ? std::string(channel->getPathText().text()) : std::string();
    }
    // The mixer's own option: 0 for the channels, 1 for the inputs and 2 for the outputs.
    int32 viewChosen() {
        Variant value;
        if (IParameter* views = panelParameter("mixer/options", "channelTypes"))
            views->getValue(value);
        return value.asInt();
    }
};

TEST_F(ConsoleMixerTest, MixerChoosesTheChannelsShownAndTellsTheChoice) {
    using Keys = std::vector<std::string>;
    const Keys tracks{"channel/ch1", "channel/ch2", "channel/ch3", "main/ch1"};
    const Keys inputs{"input/ch1", "input/ch2"};
    const Keys outputs{"sub/ch1", "sub/ch2", "main/ch1"};
    // Lines run one after the other, so the refused ones at the end still expect the outputs that
    // were chosen last. The main bus belongs to the channels and to the outputs, but not to the
    // inputs.
    const struct Case {
        const char* line;
        const char* reply;
        int32 view;  // "channelTypes" after it
        Keys keys;
    } cases[] = {
        {"mixer", "mixer: channels", 0, tracks},
        {"mixer inputs", "mixer: inputs", 1, inputs},
        {"mixer", "mixer: inputs", 1, inputs},
        {"mixer outputs", "mixer: outputs", 2, outputs},
        {"mixer  channels ", "mixer: channels", 0, tracks},
        {"mixer outputs", "mixer: outputs", 2, outputs},
        {"mixer Inputs", "error: usage: mixer [inputs|channels|outputs]", 2, outputs},
        {"mixer in", "error: usage: mixer [inputs|channels|outputs]", 2, outputs},
        {"mixer inputs outputs", "error: usage: mixer [inputs|channels|outputs]", 2, outputs},
        {"mixer main", "error: usage: mixer [inputs|channels|outputs]", 2, outputs},
    };
    printed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        type(std::string(c.line) + "\n");
        // The reply comes before a redraw, so it is the only line. The rows that change with the
        // view are printed by the settle() below and dropped there.
        EXPECT_EQ(printed(), std::vector<std::string>{c.reply});
        EXPECT_EQ(viewChosen(), c.view);
        EXPECT_EQ(stripKeys(), c.keys);
        settle();
        printed();
    }
}

TEST_F(ConsoleMixerTest, TheRowsFollowTheViewChosen) {
    printed();
    type("mixer inputs\n");
    settle();
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(anyStartsWith(lines, "input/ch1: In 1 | vol "));
    EXPECT_TRUE(anyStartsWith(lines, "input/ch2: In 2 | vol "));
    // The channels that are no longer shown are withdrawn one by one, the main bus among them.
    for (const char* gone : {"channel/ch1: -", "channel/ch3: -", "main/ch1: -"})
        EXPECT_TRUE(contains(lines, gone)) << gone;
}

TEST_F(ConsoleMixerTest, FocusMakesTheInspectorInspectTheNthChannelShown) {
    // N counts the channels shown and not those of a group: with the channels chosen, 4 is the
    // main bus after three tracks, and with the outputs it is 3. Leading zeros do not matter, as
    // "001" shows.
    const struct Case {
        const char* view;
        const char* line;
        const char* reply;
        const char* path;
    } cases[] = {
        {"mixer channels", "focus 2", "inspector: ch2", "mixer/channel/ch2"},
        {"mixer channels", "focus 4", "inspector: Main", "mixer/main/ch1"},
        {"mixer inputs", "focus 2", "inspector: In 2", "mixer/input/ch2"},
        {"mixer inputs", "focus 1", "inspector: In 1", "mixer/input/ch1"},
        {"mixer outputs", "focus 2", "inspector: Bus 2", "mixer/sub/ch2"},
        {"mixer outputs", "focus 3", "inspector: Main", "mixer/main/ch1"},
        {"mixer channels", "focus 001", "inspector: ch1", "mixer/channel/ch1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + ", " + c.line);
        type(std::string(c.view) + "\n");
        // Settled first so that the new view is on screen before a number is typed that refers to
        // it.
        settle();
        printed();
        type(std::string(c.line) + "\n");
        EXPECT_EQ(printed(), std::vector<std::string>{c.reply});
        // The path tells channels apart that share a label or a number, such as "ch1" of several
        // groups.
        EXPECT_EQ(inspectedPath(), c.path);
        settle();
        EXPECT_TRUE(contains(printed(), c.reply)) << "the row shows the inspected channel";
    }
}

TEST_F(ConsoleMixerTest, FocusRefusesWhatNamesNoChannelShown) {
    // Chooses a channel that differs from the first, so a refused line that fell back to 1 would
    // be seen.
    type("mixer inputs\nfocus 2\n");
    settle();
    printed();
    for (const char* line : {"focus", "focus 0", "focus 3", "focus -1", "focus x", "focus 1x", "focus 1 2",
                             "focus 99999999999999999999", "focus +1"}) {
        SCOPED_TRACE(line);
        type(std::string(line) + "\n");
        // The range in the message is that of the view: two inputs are shown, so N goes from 1 to
        // 2. Signs, trailing letters and numbers that are too long are refused in the same way.
        EXPECT_EQ(printed(), std::vector<std::string>{"error: usage: focus N (N from 1 to 2)"});
        EXPECT_EQ(inspectedPath(), "mixer/input/ch2");
    }
}

//------------------------------------------------------------------------------------------
// The host's dialog and progress
//------------------------------------------------------------------------------------------

class ConsoleDialogTest : public ConsoleFrontEndTest {
protected:
    // The panel's dialog component, which MorvanePanel adds under the path "dialog". It needs an
    // open host and reports a failure otherwise.
    Tessaly::RemoteDialogComponent* dialog() {
        Component* panel = frontEnd->getShownPanel();
        auto* found =
            panel ? nativeCast<Tessaly::RemoteDialogComponent>(panel->lookupChild(text("dialog"))) : nullptr;
        EXPECT_NE(found, nullptr);
        return found;
    }
    // As the host's "BeginDialog" shows it.
    void beginDialog(const char* title, const char* dialogText, std::vector<const char*> buttons) {
        MessageAttributes message(MessageName::kBeginDialog);
        message.setString(Tessaly::RemoteDialogComponent::kTitleKey, String::fromUTF8(title));
        message.setString(Tessaly::RemoteDialogComponent::kTextKey, String::fromUTF8(dialogText));
        // Each button has its own key, and its place in the list is its number. An empty text
        // leaves that place without a button, and the following ones keep their numbers.
        for (size_t i = 0; i < buttons.size(); i++)
            message.setString(Tessaly::RemoteDialogComponent::kButtonKeys[i], String::fromUTF8(buttons[i]));
        // Calls the component directly, so the dialog is there at once and no packet from the host
        // is involved.
        dialog()->beginDialog(&message);
    }
    // The "dialogResult" of each "ConfirmDialog" the panel sent to the host from index on.
    std::vector<int64> confirmsSince(size_t index) {
        auto* root = dynamic_cast<ClientRootComponent*>(frontEnd->getShownPanel());
        EXPECT_NE(root, nullptr);
        std::vector<int64> results;
        // The network keeps everything that was sent. Tests note its size before they act and look
        // only at what came later.
        for (size_t i = index; root && i < net.sent.size(); i++) {
            // A copy, because the packet is changed below before it is read.
            std::vector<unsigned char> record = net.sent[i];
            if (record.size() < sizeof(MessagePacket))
                continue;
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            // Both directions are recorded in the same list; the sender keeps out what the host
            // itself has sent.
            if (packet->header.code != PacketCode::kMJ || packet->header.sender != root->getClientId())
                continue;
            // The packet refers to its contents by an address, which is worthless in a record. In
            // the record the contents lie directly behind the packet, so the address is set to
            // that place before the message is decoded.
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            auto message = adopt(new MessageAttributes(*packet));
            if (isMessageID(*message, MessageName::kConfirmDialog))
                results.push_back(message->getInt(Tessaly::RemoteDialogComponent::kDialogResultKey));
        }
        return results;
    }
};

TEST_F(ConsoleDialogTest, TheHostsDialogAndProgressShowAsRows) {
    openFirstHost();
    printed();
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> lines;
    };
    // Each case starts from what the one before left on screen, so their order matters and only
    // the difference is printed. In the second, the empty middle button is skipped while "Show"
    // remains number 3.
    const Case cases[] = {
        {"titled", [&] { beginDialog("Save", "Save the song?", {"Yes", "No", "Cancel"}); },
         {"dialog: Save: Save the song?", "buttons: 1 Yes  2 No  3 Cancel"}},
        {"untitled, buttons 1 and 3", [&] { beginDialog("", "Export done", {"OK", "", "Show"}); },
         {"dialog: Export done", "buttons: 1 OK  3 Show"}},
        {"progress", [&] { dialog()->setProgressActive(true); }, {"progress: busy"}},
        {"the dialog ended", [&] { dialog()->endDialog(); }, {"dialog: -", "buttons: -"}},
        {"progress ended", [&] { dialog()->setProgressActive(false); }, {"progress: -"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.change();
        settle();
        EXPECT_EQ(printed(), test.lines);
    }
}

TEST_F(ConsoleDialogTest, AnswerPushesTheButtonAndTellsWhyItCannot) {
    struct Case {
        const char* typed;
        bool dialogShown;
        std::vector<std::string> replies;
        std::vector<int64> sent;  // "dialogResult" of each "ConfirmDialog"
    };
    // The result sent counts from zero: "answer 2" sends 1. A third button is a possible place
    // that this dialog leaves empty, which gets an answer of its own; 4 is beyond what a dialog
    // can have and is treated as wrong usage.
    const Case cases[] = {
        {"answer 2", true, {}, {1}},
        {"answer 1", true, {}, {0}},
        {"answer 3", true, {"error: the dialog has no button 3"}, {}},
        {"answer 4", true, {"error: usage: answer N"}, {}},
        {"answer 0", true, {"error: usage: answer N"}, {}},
        {"answer", true, {"error: usage: answer N"}, {}},
        {"answer 1 2", true, {"error: usage: answer N"}, {}},
        {"answer two", true, {"error: usage: answer N"}, {}},
        {"answer 1", false, {"error: the host shows no dialog"}, {}},
    };
    openFirstHost();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        if (test.dialogShown)
            beginDialog("Keep", "Keep the take?", {"Keep", "Drop"});
        else
            dialog()->endDialog();
        settle();
        printed();
        // Taken after settling, so packets caused by showing the dialog are not counted as
        // answers.
        const size_t before = net.sent.size();
        type(std::string(test.typed) + "\n");
        // An accepted answer prints nothing; what it did shows in the packet to the host.
        EXPECT_EQ(printed(), test.replies);
        settle();
        EXPECT_EQ(confirmsSince(before), test.sent);
        if (test.dialogShown) {
            // The dialog stays until the host ends it.
            const std::vector<ConsoleFrontEnd::Row> rows = frontEnd->collectRows();
            EXPECT_TRUE(
                std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.key == "dialog"; }));
        }
    }

    type("close\n");
    settle();
    printed();
    type("answer 1\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"error: no host is open"});
}


// The DAW client's own panel, on a host that advises commands as a DAW does.
class ConsoleHostCommandsTest : public ConsoleFrontEndTest {
protected:
    void SetUp() override {
        // The panel with a command bar to fill is wanted here, so the flag is set before a test
        // opens the host. The host itself is not opened in SetUp, because some tests begin without
        // one.
        makeDAWPanels = true;
        ConsoleFrontEndTest::SetUp();
    }
    void TearDown() override {
        ConsoleFrontEndTest::TearDown();
        makeDAWPanels = false;
    }
    // "AdviseCommands" from the host to its clients.
    void advise(const std::vector<AdvisedCommand>& commands) {
        MessageAttributes message(MessageName::kAdviseCommands);
        writeAdvisedCommands(message, commands);
        // Sent through the host's connection, so a client has to be connected; settling lets the
        // list arrive before the test goes on.
        host->broadcastMessage(message, nullptr);
        settle();
    }
    // One of the song's lists ('Mark' markers, 'Arng' arranger sections) as the host sends it:
    // {start in seconds, name}.
    void sendSongList(uint32 kind, const std::vector<std::pair<double, const char*>>& records) {
        // Builds a complete list, encodes it and sends it as data. Start and end are the same, as
        // for a point in time, and a name too long for the record is cut.
        Tessaly::DAWDataList list;
        list.kind = kind;
        for (const auto& [start, name] : records) {
            Tessaly::DAWDataItem record;
            record.kind = kind;
            record.start = record.end = start;
            std::strncpy(record.name, name, Tessaly::DAWDataItem::kNameSize - 1);
            list.items.add(record);
        }
        // The packet holds only the address of these bytes, so they have to stay alive until it
        // has been sent.
        const std::vector<unsigned char> payload = Tessaly::writeDAWDataList(list);
        DataPacket packet{};
        packet.header = makePacketHeader(PacketCode::kOB);
        packet.data = uint64(uintptr_t(payload.data()));
        packet.length = uint32(payload.size());
        // Marks the data as the whole list: what the client had of this kind is replaced, not
        // added to.
        packet.event = Tessaly::DAWDataEvent::kWholeList;
        EXPECT_TRUE(host->sendToAll(&packet.header, 0).succeeded());
        settle();
    }
    // The host reports its song position.
    void reportPosition(double seconds) {
        // Tells the client where the song stands, as a time in seconds. Tests use it to decide
        // when the host has "arrived" after a jump.
        Tessaly::TimePacket position{};
        position.header = makePacketHeader(PacketCode::kCT);
        position.header.size = sizeof position;
        position.kind = Tessaly::TimePacketKind::kPosition;
        ASSERT_TRUE(Tessaly::appendPacketTime(position, MediaTime(nullptr, TimeFormats::kSeconds, seconds)));
        ASSERT_TRUE(host->sendToAll(&position.header, 0).succeeded());
        settle();
    }
    static AdvisedCommand command(const char* category, const char* name, const char* title) {
        return {text(category), text(name), String::fromUTF8(title)};
    }
    // The commands the host was asked to carry out since index, as "category/name".
    std::vector<std::string> invokedSince(size_t index) {
        std::vector<std::string> invoked;
        for (size_t i = index; i < net.sent.size(); i++) {
            std::vector<unsigned char> record = net.sent[i];
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            if (record.size() < sizeof(MessagePacket) || packet->header.code != PacketCode::kMJ)
                continue;
            // As the address in a record means nothing, it is set to the contents that lie behind
            // the packet in the same record.
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            MessageAttributes message(*packet);
            if (isMessageID(message, MessageName::kInvokeCommand))
                invoked.push_back(
                    std::string(message.getCString(MessageKey::kCommandCategory, Encoding::kASCII).text()) + "/" +
                    message.getCString(MessageKey::kCommandName, Encoding::kASCII).text());
        }
        return invoked;
    }
};

// "commands" lists the shown host's command bar; "command CATEGORY NAME" sends one command that
// the host advised to the host as "InvokeCommand", the name with its blanks.
TEST_F(ConsoleHostCommandsTest, TheCommandBarIsListedAndItsCommandsReachTheHost) {
    openFirstHost();
    // Only two commands are advised, although the bar has many more buttons: the test needs both
    // kinds.
    advise({command("Transport", "Start", "Start"), command("Transport", "Return to Zero", "Return to Zero")});
    printed();
    type("commands\n");
    const std::vector<std::string> lines = printed();
    // The bar lists its buttons whether or not the host offers their commands, hence so many lines
    // for two advised ones.
    ASSERT_GT(lines.size(), 200u) << (lines.empty() ? std::string() : lines[0]);
    EXPECT_EQ(lines[0], "page 1: Transport");
    EXPECT_EQ(lines[1], "  1.1 Start = Transport Start");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("page ", 0) == 0; }),
              12);
    // A button whose command the host did not offer says so: "command" refuses it.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  8.4 Legato + Remove Overlaps = Instrument Legato + Remove Overlaps (not offered by the host)"),
              lines.end());
    // Counts the other way round: twelve page lines and two buttons are all that lacks the note,
    // so no further button passes as offered.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("(not offered") == std::string::npos; }),
              12 + 2)
        << "the pages and the two commands offered";
    // The name is everything after the category, with its blanks and the plus sign, and it appears
    // the same way in the error.
    type("command Instrument Legato + Remove Overlaps\n");
    EXPECT_EQ(printed(), std::vector<std::string>{
                             "error: the host does not offer the command Instrument Legato + Remove Overlaps"});

    const size_t before = net.sent.size();
    type("command Transport Return to Zero\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"sent Transport Return to Zero"});
    // Category and name reach the host apart from each other, and the name still has its blanks.
    EXPECT_EQ(invokedSince(before), std::vector<std::string>{"Transport/Return to Zero"});

    // A control character in the name is refused before it is asked whether the host offers such a
    // command.
    type("command Transport Start\x01\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"error: a command's category and name are ASCII text"});
}

// A command the host did not advise is refused with the reason and never sent: a name it does
// not know, another case, another category, and every command before the host advised any.
TEST_F(ConsoleHostCommandsTest, ACommandTheHostDidNotAdviseIsRefused) {
    openFirstHost();
    printed();
    // Taken once at the start and not moved, so the last check covers all refused lines together.
    size_t before = net.sent.size();
    type("command Transport Start\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"error: the host does not offer the command Transport Start"});

    advise({command("Transport", "Start", "Start")});
    printed();
    // The comparison is exact: a name that is not known, one in another case, the right name in
    // another category, and a longer one that merely begins like a command.
    for (const char* typed : {"Transport Nope", "Transport start", "Marker Start", "Transport Start Now"}) {
        type(std::string("command ") + typed + "\n");
        EXPECT_EQ(printed(), std::vector<std::string>{std::string("error: the host does not offer the command ") + typed});
    }
    EXPECT_TRUE(invokedSince(before).empty());
    type("command Transport Start\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"sent Transport Start"});
    // Exactly one request, from the one line that matched.
    EXPECT_EQ(invokedSince(before), std::vector<std::string>{"Transport/Start"});
}

// Macros are listed by their names, not the Base64 form of their command names, and "command
// Macros NAME" sends the macro of that name; its Base64 command name is still taken.
TEST_F(ConsoleHostCommandsTest, MacrosAreListedAndTypedByTheirNames) {
    openFirstHost();
    // Each macro has two names: the command name that is sent to the host and the title that
    // people read. The console shows and takes the title.
    advise({command("Macros", "Macro VGlkeSBVcA==", "Tidy Up"), command("Macros", "Macro SGFsZiBUZW1wbw==", "Half Tempo"),
            command("Macros", "Macro w4ljaG8gw6lsYW4=", "Écho élan")});
    printed();
    type("commands\n");
    const std::vector<std::string> lines = printed();
    const auto macros = std::find(lines.begin(), lines.end(), "page 9: Macros");
    ASSERT_NE(macros, lines.end());
    // The iterator is used with offsets up to 3 below, where 0 is the page line itself.
    ASSERT_GT(lines.end() - macros, 3);
    EXPECT_EQ(macros[1], "  9.1 Tidy Up = Macros Tidy Up");
    // Advised second but listed third: the page does not keep the order in which the macros came.
    EXPECT_EQ(macros[3], "  9.3 Half Tempo = Macros Half Tempo");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Macros Macro "), std::string::npos) << line;

    const size_t before = net.sent.size();
    // The last title is not ASCII, and still it is accepted: only the command name it stands for
    // goes to the host, and that one is.
    type("command Macros Tidy Up\ncommand Macros Macro SGFsZiBUZW1wbw==\ncommand Macros Écho élan\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"sent Macros Tidy Up", "sent Macros Macro SGFsZiBUZW1wbw==",
                                                   "sent Macros Écho élan"}));
    // An unknown title, and one that differs only in case: titles have to match exactly as well.
    type("command Macros Double Tempo\ncommand Macros tidy up\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"error: the host does not offer the command Macros Double Tempo",
                                                   "error: the host does not offer the command Macros tidy up"}));
    // Whichever way a macro was typed, the host gets its command name.
    EXPECT_EQ(invokedSince(before), (std::vector<std::string>{"Macros/Macro VGlkeSBVcA==", "Macros/Macro SGFsZiBUZW1wbw==",
                                                              "Macros/Macro w4ljaG8gw6lsYW4="}));
}

// "marker" lists the host's marker menu, markers and sections merged by time; "marker N" chooses
// item N as the menu does: a marker is recalled on the host, a section located by a time packet;
// the answer waits for the host to report the song there.
TEST_F(ConsoleHostCommandsTest, MarkerChoosesAnItemOfTheMarkerMenu) {
    // The replies, without the rows that the position's moves redraw.
    const auto replies = [&] {
        std::vector<std::string> lines = printed();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.rfind("position: ", 0) == 0; }),
                    lines.end());
        return lines;
    };
    printed();
    type("marker 1\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"error: no host is open"});
    openFirstHost();
    printed();
    type("marker 1\nmarker\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"error: the host has no markers", "error: the host has no markers"}));

    // The second marker has no name and is left out of the menu, so B comes third, after the
    // section at 5 seconds that is merged in from the other list.
    sendSongList(Tessaly::DAWDataKind::kMarkers, {{0, "A"}, {2, ""}, {10, "B"}});
    sendSongList(Tessaly::DAWDataKind::kArranger, {{5, "Verse"}});
    printed();
    type("marker\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"marker menu:", "  1 A", "  2 Verse", "  3 B"}));

    // The answer comes when the host reports the song at the item's time, not before.
    size_t before = net.sent.size();
    type("marker 3\n");
    EXPECT_TRUE(replies().empty()) << "the host has not moved yet";
    // The number sent is not the one typed: menu item 3 leads to the command for marker 2, because
    // the menu counts the section as well.
    EXPECT_EQ(invokedSince(before), std::vector<std::string>{"Marker/Recall Marker 2"});
    // A report from another place does not count as an arrival, so the answer goes on waiting.
    reportPosition(4.0);
    EXPECT_TRUE(replies().empty()) << "another position";
    reportPosition(10.0);
    EXPECT_EQ(replies(), std::vector<std::string>{"recalled B"});

    before = net.sent.size();
    type("marker 2\n");
    EXPECT_TRUE(replies().empty());
    // A section has no command to recall it. The console sends a time instead, as a single packet.
    EXPECT_TRUE(invokedSince(before).empty());
    ASSERT_EQ(net.sent.size(), before + 1);
    Tessaly::TimePacket locate{};
    ASSERT_EQ(net.sent.back().size(), sizeof locate);
    // Copied into a packet of its own type, because a record is just a row of bytes.
    std::memcpy(&locate, net.sent.back().data(), sizeof locate);
    EXPECT_EQ(locate.header.code, PacketCode::kCT);
    // The section starts at 5 seconds. A report slightly later still counts, as the song may have
    // moved on before the host told its place.
    reportPosition(5.25);  // played on a little since
    EXPECT_EQ(replies(), std::vector<std::string>{"located Verse"});

    // A host that never moves there (it goes on reporting another place, so it is not silent):
    // an error after ten seconds; a second choice before the answer ends the first one's wait.
    const auto elsewhere = [&](int64 ms) {
        // Walks through the time in steps of 500 ms with a shorter last one: 1100 becomes 500, 500
        // and 100. Reporting a position settles too, so a little more time passes than asked for.
        for (int64 passed = 0; passed < ms; passed += 500) {
            reportPosition(4.0);
            settle(std::min<int64>(500, ms - passed));
        }
    };
    type("marker 1\n");
    // Still short of ten seconds, with the extra time of the reports included; the next stretch
    // goes beyond them.
    elsewhere(9000);
    EXPECT_TRUE(replies().empty());
    elsewhere(1100);
    EXPECT_EQ(replies(), std::vector<std::string>{"error: marker 1 (A): the host did not move the song there"});
    // Both lines are read before the host can answer. The first choice is closed with an error at
    // once, so its answer cannot come up later for the wrong item.
    type("marker 1\nmarker 3\n");
    EXPECT_EQ(replies(), std::vector<std::string>{
                             "error: marker 1 (A): another item was chosen before the host moved the song there"});
    reportPosition(10.0);
    EXPECT_EQ(replies(), std::vector<std::string>{"recalled B"});
    // Waits longer than the limit: a choice that was answered must not run into its timeout
    // afterwards.
    elsewhere(11000);
    EXPECT_TRUE(replies().empty()) << "answered once";

    before = net.sent.size();
    for (const char* typed : {"marker 0", "marker 4", "marker two", "marker -1", "marker 99999999"}) {
        type(std::string(typed) + "\n");
        // "marker " has seven characters, so typed + 7 is what the user gave as the number.
        EXPECT_EQ(replies(), std::vector<std::string>{std::string("error: no marker ") + (typed + 7) +
                                                      " (the host has markers 1 to 3)"});
    }
    type("marker 1 2\n");
    EXPECT_EQ(replies(), std::vector<std::string>{"error: usage: marker [N]"});
    EXPECT_EQ(net.sent.size(), before) << "nothing went to the host";
}

// A long marker list is read and printed once when it comes: the redraws for other changes (a
// meter) read none of it again and make no row of it; a changed list prints the markers that
// changed and "-" for those gone.
TEST_F(ConsoleHostCommandsTest, ALongMarkerListIsReadAndPrintedOnce) {
    openFirstHost();
    printed();
    // Long enough that reading it again with each redraw would be felt.
    constexpr size_t kCount = 4096;
    std::vector<std::pair<double, const char*>> marks;
    for (size_t i = 0; i < kCount; i++)
        marks.push_back({double(i), "m"});
    // The counter covers the whole program, so only the difference to this value says something
    // about the test.
    int64 read = countMarkerRowsRead();
    sendSongList(Tessaly::DAWDataKind::kMarkers, marks);
    std::vector<std::string> lines = printed();
    // The blank in "marker " keeps the row "markers: -" out of the count.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("marker ", 0) == 0; }),
              std::ptrdiff_t(kCount));
    // The times start at 0 and the numbers at 1, so marker 8 stands at 7 seconds.
    EXPECT_TRUE(contains(lines, "marker 8: 00:00:07.000 m"));
    EXPECT_TRUE(contains(lines, "markers: -"));
    EXPECT_EQ(countMarkerRowsRead() - read, int64(kCount)) << "read once";

    read = countMarkerRowsRead();
    // Reading a marker and making its row are counted apart, since either could be repeated
    // without the other.
    const int64 made = frontEnd->countMarkerRowsMade();
    IParameter* level = panelParameter("mixer/channel/ch1", "level1");
    for (int step = 1; step <= 20; step++) {
        level->setNormalized(float(step % 10) / 10.f + 0.05f, false);
        settle();
    }
    EXPECT_EQ(countMarkerRowsRead(), read);
    EXPECT_EQ(frontEnd->countMarkerRowsMade(), made);
    lines = printed();
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("channel/ch1: ", 0), 0u) << line;

    // Index 7 is marker 8. Dropping the last two entries removes 4095 and 4096, and only these
    // three rows may be printed.
    marks[7].second = "seven";
    marks.resize(kCount - 2);
    sendSongList(Tessaly::DAWDataKind::kMarkers, marks);
    EXPECT_EQ(printed(), (std::vector<std::string>{"marker 8: 00:00:07.000 seven", "marker 4095: -", "marker 4096: -"}));
    // A new list is read once in full, even though few of its rows differ.
    EXPECT_EQ(countMarkerRowsRead() - read, int64(kCount - 2));
}

//------------------------------------------------------------------------------------------
// The show
//------------------------------------------------------------------------------------------

// A host whose document is a show: its "show" made by the show template, two players, one
// titled macro control; the set list and sections come as song data lists.
class ConsoleShowTest : public ConsoleHostCommandsTest {
protected:
    void SetUp() override {
        ConsoleHostCommandsTest::SetUp();
        auto* show = nativeCast<ServerComponent>(host->lookupChild(text("show")));
        ASSERT_NE(show, nullptr);
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        // The base class has already built and started the host, so the show's parts are added
        // below an existing component. The builder's switch is put back straight away, as
        // elsewhere.
        ASSERT_TRUE(builder.buildFromTemplate(*show, "{B90855F4-9F05-46EB-A647-49EC9A8161C7}", &ServerComponent::metaClass));
        builder.setUseClassFactory(true);
        UID id;
        id.scan("{B90855F4-9F05-46EB-A647-49EC9A8161C7}");
        // This ID is how the document is known as a show: the test without a show clears it and
        // gets an error for each of these commands.
        show->setClassID(id);
        // Made after the host started: its new components start now.
        for (int32 i = 0; i < show->countChildren(); i++)
            ASSERT_EQ(nativeCast<ServerComponent>(show->getChildAt(i))->initialize(nullptr), kResultOk);
        // The counts and titles decide what is listed: two players, of which the first has a name,
        // and one macro control, as only one has a title.
        hostParameter("show/players", "count")->setValue(Variant(int32(2)), false);
        hostParameter("show/players/player1", "id")->fromString(text("Keys"), false);
        hostParameter("show/macrocontrols/float-1", "title")->fromString(text("Cutoff"), false);
        hostParameter("show/macrocontrols/float-1", "text")->fromString(text("50 %"), false);
        hostParameter("show/transport", "currentItemIndex")->setValue(Variant(int32(0)), false);
        hostParameter("show/transport", "currentSectionIndex")->setValue(Variant(int32(0)), false);
        // -1 stands for no section being jumped to; indices count from zero.
        hostParameter("show/transport", "targetSectionIndex")->setValue(Variant(int32(-1)), false);
    }
    // {start, end, name} of 'SetL' or 'Sect'.
    void sendShowList(uint32 kind, const std::vector<std::tuple<double, double, const char*>>& records) {
        Tessaly::DAWDataList list;
        list.kind = kind;
        for (const auto& [start, end, name] : records) {
            Tessaly::DAWDataItem record;
            record.kind = kind;
            record.start = start;
            record.end = end;
            std::strncpy(record.name, name, Tessaly::DAWDataItem::kNameSize - 1);
            list.items.add(record);
        }
        const std::vector<unsigned char> payload = Tessaly::writeDAWDataList(list);
        DataPacket packet{};
        packet.header = makePacketHeader(PacketCode::kOB);
        packet.data = uint64(uintptr_t(payload.data()));
        // As before, the packet only refers to the payload, which lives until the end of this
        // method.
        packet.length = uint32(payload.size());
        packet.event = Tessaly::DAWDataEvent::kWholeList;
        EXPECT_TRUE(host->sendToAll(&packet.header, 0).succeeded());
        settle();
    }
    // The host goes where it was asked: its transport's index, sent to the client.
    void hostIndex(const char* name, int32 value) {
        hostParameter("show/transport", name)->setValue(Variant(value), true);
        settle();
    }
};

TEST_F(ConsoleShowTest, TheSetListIsListedAndSelectionsGoToTheHost) {
    printed();
    type("setlist\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"error: no host is open"});
    openFirstHost();
    printed();
    type("setlist\nsection 1\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"set list: empty", "error: no section 1 (the current item has no sections)"}));

    // The sections run through the whole song and are divided among the items by time: Intro and
    // Verse fall into the first item, up to 60 seconds, and the other three into the second.
    sendShowList(Tessaly::DAWDataKind::kSections, {{0, 30, "Intro"}, {30, 60, "Verse"}, {60, 90, "Intro"},
                                                   {90, 100, "Bridge"}, {100, 130, "Chorus"}});
    sendShowList(Tessaly::DAWDataKind::kSetList, {{0, 60, "Opener"}, {60, 130, "Ballad"}, {130, 3725, "Long Finale"}});
    printed();
    type("setlist\n");
    // Times below an hour have minutes and seconds, as 130 seconds give 2:10; longer ones have
    // hours as well, as 3725 seconds give 1:02:05.
    EXPECT_EQ(printed(), (std::vector<std::string>{"* item 1: Opener | 0:00-1:00", "  item 2: Ballad | 1:00-2:10",
                                                   "  item 3: Long Finale | 2:10-1:02:05"}));

    size_t before = net.sent.size();
    type("item 2\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"item 2 asked of the host"});
    EXPECT_EQ(invokedSince(before), std::vector<std::string>{"Show/Select Setlist Item"});
    // Until now the star stayed at item 1 although item 2 was asked for. It follows the host's
    // index, here 1 for the second item.
    hostIndex("currentItemIndex", 1);
    printed();
    type("setlist\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"  item 1: Opener | 0:00-1:00", "* item 2: Ballad | 1:00-2:10",
                                                   "  item 3: Long Finale | 2:10-1:02:05"}));

    before = net.sent.size();
    // Both forms use the same command on the host; the word "now" appears in the reply and is the
    // only extra word allowed.
    type("section 3\nsection 2 now\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"section 3 asked of the host", "section 2 now asked of the host"}));
    EXPECT_EQ(invokedSince(before), (std::vector<std::string>{"Arranger/Goto Section", "Arranger/Goto Section"}));
    // Index 2 is the third section of the current item, not of the song: Intro, Bridge, Chorus.
    hostIndex("targetSectionIndex", 2);
    printed();
    type("show\n");
    const std::vector<std::string> lines = printed();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "show: item 2: Ballad | 1:00-2:10 (3 items)");
    EXPECT_EQ(lines[1], "  section 1: Intro (current)");
    // The section jumped to is also the next one, although Bridge would follow by time.
    EXPECT_EQ(lines[3], "  section 3: Chorus (jump target) (next)");
    EXPECT_TRUE(contains(lines, "  player 1: Keys | "));
    EXPECT_TRUE(contains(lines, "  macro 1: Cutoff | 50 %"));

    // Errors say why, and send nothing.
    before = net.sent.size();
    // The ranges in the messages are those of the current item and show: the song has five
    // sections, but item 2 has three of them, so 4 is refused. Numbers have to be finite and
    // within range.
    const std::pair<const char*, const char*> refused[] = {
        {"item 0", "error: no item 0 (the set list has items 1 to 3)"},
        {"item 4", "error: no item 4 (the set list has items 1 to 3)"},
        {"item two", "error: no item two (the set list has items 1 to 3)"},
        {"item", "error: usage: item N"},
        {"section 4", "error: no section 4 (the current item has sections 1 to 3)"},
        {"section 1 later", "error: usage: section N [now]"},
        {"player 3", "error: no player 3 (the show has players 1 to 2)"},
        {"macro 2 0.5", "error: no macro 2 (the show has macros 1 to 1)"},
        {"macro 1 1.5", "error: macro value 1.5 is not a number from 0 to 1"},
        {"macro 1 nan", "error: macro value nan is not a number from 0 to 1"},
        {"setlist 1", "error: usage: setlist"},
    };
    for (const auto& [typed, answer] : refused) {
        type(std::string(typed) + "\n");
        EXPECT_EQ(printed(), std::vector<std::string>{answer}) << typed;
    }
    EXPECT_EQ(net.sent.size(), before) << "nothing went to the host";

    // A macro control's value goes to the host.
    type("macro 1 0.25\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"macro 1 (Cutoff) set to 0.25"});
    // The value reaches the host only once the packets are delivered.
    settle();
    EXPECT_FLOAT_EQ(hostParameter("show/macrocontrols/float-1", "pilot")->getNormalized(), 0.25f);
}

TEST_F(ConsoleShowTest, TheArrangerIsListedAndAPatchChosenGoesToTheHost) {
    auto patches = queryInterfacePtr<IListParameter>(hostParameter("show/players/player1", "patchList"));
    ASSERT_NE(patches, nullptr);
    // Starts from an empty list, so the numbers typed below refer to these three patches alone.
    patches->removeAll();
    for (const char* patch : {"Grand", "Rhodes", "Organ"})
        patches->appendString(text(patch), -1);
    openFirstHost();
    printed();
    type("arranger\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"arranger: no sections"});
    // The first entry gets the star, as the song stands at its start.
    sendShowList(Tessaly::DAWDataKind::kArranger, {{0, 30, "Intro"}, {30, 75, "Verse"}, {75, 3725, "Chorus"}});
    printed();
    type("arranger\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"* arranger 1: Intro | 0:00-0:30", "  arranger 2: Verse | 0:30-1:15",
                                                   "  arranger 3: Chorus | 1:15-1:02:05"}));

    type("patch 1 2\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"player 1 (Keys) patch 2: Rhodes"});
    settle();
    Variant chosen;
    hostParameter("show/players/player1", "patchList")->getValue(chosen);
    // Patches are typed from 1 and stored from 0, so patch 2 is the value 1.
    EXPECT_EQ(chosen.asLargeInt(), 1);

    const size_t before = net.sent.size();
    // Player 2 was given no list in this test and has a single patch, hence the range from 1 to 1.
    // The player is checked before the patch.
    const std::pair<const char*, const char*> refused[] = {
        {"patch 3 1", "error: no player 3 (the show has players 1 to 2)"},
        {"patch 0 1", "error: no player 0 (the show has players 1 to 2)"},
        {"patch 1 4", "error: no patch 4 of player 1 (it has patches 1 to 3)"},
        {"patch 1 x", "error: no patch x of player 1 (it has patches 1 to 3)"},
        {"patch 2 2", "error: no patch 2 of player 2 (it has patches 1 to 1)"},
        {"patch 1", "error: usage: patch PLAYER N"},
        {"arranger 1", "error: usage: arranger"},
    };
    for (const auto& [typed, answer] : refused) {
        type(std::string(typed) + "\n");
        EXPECT_EQ(printed(), std::vector<std::string>{answer}) << typed;
    }
    EXPECT_EQ(net.sent.size(), before) << "nothing went to the host";
}

TEST_F(ConsoleShowTest, AHostWithoutAShowSaysSo) {
    auto* show = nativeCast<ServerComponent>(host->lookupChild(text("show")));
    // Cleared before the host is opened, so the client never takes the document for a show.
    show->setClassID(UID());
    openFirstHost();
    printed();
    // Valid lines, all of them, so the missing show is the only thing left to complain about.
    for (const char* typed : {"show", "setlist", "item 1", "section 1 now", "player 1", "macro 1 0", "patch 1 1"}) {
        type(std::string(typed) + "\n");
        EXPECT_EQ(printed(), std::vector<std::string>{"error: the host's document is no show"}) << typed;
    }
}

//------------------------------------------------------------------------------------------
// Notes and pads into the host
//------------------------------------------------------------------------------------------

// The DAW client's own panel, on a host that keeps the last note it received as the demo host
// does.
// "lyrics" lists the lines of the host's lyrics with their times and the line sung with the word
// sung in brackets; the line sung at the song position is a row that follows the host's position.
TEST_F(ConsoleHostCommandsTest, LyricsAreListedAndTheLineSungIsARow) {
    openFirstHost();
    printed();
    type("lyrics\n");
    // Having no lyrics is an answer and not an error, so the line has no "error:" in front.
    EXPECT_EQ(printed(), std::vector<std::string>{"the host has sent no lyrics"});
    type("lyrics 2\n");
    EXPECT_EQ(printed(), std::vector<std::string>{"error: usage: lyrics"});

    // Records as a host sends them: info bit 0 the word goes on, bit 1 a new line, bit 3 the
    // text goes on in the next record.
    Tessaly::DAWDataList list;
    list.kind = Tessaly::DAWDataKind::kLyrics;
    const struct {
        double start;
        const char* name;
        uint32 info;
    } records[] = {{0, "Mor", 1}, {0.5, "ning", 0}, {1, "light", 0}, {62.5, "sec", 8}, {63, "ond line", 2}};
    // "Mor" goes on in "ning" and makes one word, followed by "light". "sec" is only the first
    // part of a text: joined with the next record it becomes "second line", which counts with that
    // record's time and new line. That is why the second line is listed at 1:03.00 and not at 62.5
    // seconds.
    for (const auto& r : records) {
        Tessaly::DAWDataItem record;
        record.kind = list.kind;
        record.start = record.end = r.start;
        record.info = r.info;
        std::strncpy(record.name, r.name, Tessaly::DAWDataItem::kNameSize - 1);
        list.items.add(record);
    }
    // Kept in a variable because the packet refers to it by address until it is sent.
    const std::vector<unsigned char> payload = Tessaly::writeDAWDataList(list);
    DataPacket packet{};
    packet.header = makePacketHeader(PacketCode::kOB);
    packet.data = uint64(uintptr_t(payload.data()));
    packet.length = uint32(payload.size());
    packet.event = Tessaly::DAWDataEvent::kWholeList;
    ASSERT_TRUE(host->sendToAll(&packet.header, 0).succeeded());
    settle();
    // No position was reported yet, which counts as the beginning, so the first line is the one
    // sung.
    EXPECT_TRUE(contains(printed(), "lyrics: Morning light")) << "at the start of the song";
    type("lyrics\n");
    EXPECT_EQ(printed(), (std::vector<std::string>{"lyrics:", "  0:00.00 Morning light", "  1:03.00 second line",
                                                   "sung: [Morning] light"}));

    // The host's song position moves past the second line's start.
    Tessaly::TimePacket position{};
    position.header = makePacketHeader(PacketCode::kCT);
    position.header.size = sizeof position;
    position.kind = Tessaly::TimePacketKind::kPosition;
    // 70 seconds are past the start at 63, and no later line follows: the last line stays the one
    // sung.
    ASSERT_TRUE(Tessaly::appendPacketTime(position, MediaTime(nullptr, TimeFormats::kSeconds, 70.0)));
    ASSERT_TRUE(host->sendToAll(&position.header, 0).succeeded());
    settle();
    EXPECT_TRUE(contains(printed(), "lyrics: second line"));
    type("lyrics\n");
    // The brackets mark a word as the host sent it, and here the whole line came as a single one.
    EXPECT_EQ(printed().back(), "sung: [second line]");
}

class ConsoleMusicInputTest : public ConsoleFrontEndTest {
protected:
    // The music input has to be part of the host before the base class builds, starts and
    // publishes the tree, which is why it is added first. The host itself exists by then, being a
    // member of the fixture.
    void SetUp() override {
        makeDAWPanels = true;
        // Lets the client make its own class for this part of the tree; it has to be known before
        // a panel is built.
        Tessaly::MusicInputComponent::registerMaker();
        auto input = adopt(new ServerComponent(text("musicInput")));
        IParameter* lastNote = input->getParameters().addString("lastNote", 0);
        // Public, so that it reaches the client, and read-only, so that only the host tells its
        // last note.
        lastNote->setFlag(ParamFlags::kPublic | ParamFlags::kReadOnly, true);
        host->addChild(AutoPtr<Component>(std::move(input)));
        ConsoleFrontEndTest::SetUp();
    }
    void TearDown() override {
        ConsoleFrontEndTest::TearDown();
        makeDAWPanels = false;
    }

    struct Note {
        uint32 kind, pitch;
        float value;
        // Lets whole vectors of notes be compared. The values are compared exactly, so the
        // expected ones are written as the same divisions.
        bool operator==(const Note&) const = default;
    };
    // The music input records the shown panel sent to the host from index on.
    std::vector<Note> notesSince(size_t index) {
        auto* root = dynamic_cast<ClientRootComponent*>(frontEnd->getShownPanel());
        EXPECT_NE(root, nullptr);
        std::vector<Note> notes;
        for (size_t i = index; root && i < net.sent.size(); i++) {
            const std::vector<unsigned char>& record = net.sent[i];
            // These records have a fixed size, so one of another length is something else and is
            // skipped before it is copied.
            if (record.size() != sizeof(MusicInputPacket))
                continue;
            MusicInputPacket packet;
            std::memcpy(&packet, record.data(), sizeof packet);
            if (packet.header.code != PacketCode::kIM)
                continue;
            // Notes have to go from the shown panel to the host it belongs to, which matters as
            // soon as several are open.
            EXPECT_EQ(packet.header.sender, root->getClientId());
            EXPECT_EQ(packet.header.receiver, host->getServerId());
            notes.push_back({packet.tag, packet.pitch, packet.value});
        }
        return notes;
    }
};

TEST_F(ConsoleMusicInputTest, NoteAndPadPlayIntoTheHostOrSayWhyNot) {
    constexpr uint32 kOn = MusicInputKind::kNoteOn, kOff = MusicInputKind::kNoteOff;
    struct Case {
        const char* typed;
        std::vector<std::string> replies;
        std::vector<Note> sent;
    };
    // Names count from C-2 as 0, so C3 is 60, C#3 is 61 and Bb2 is 58. G8 is 127, the highest, and
    // G#8 is refused. A velocity is divided by 127, and without one 0.8 is sent. Pads start at 35:
    // pad 16 is 34 + 16 = 50. Each note on is followed by its note off.
    const Case cases[] = {
        {"note 60", {}, {{kOn, 60, 0.8f}, {kOff, 60, 0.f}}},
        {"note C#3 127", {}, {{kOn, 61, 1.f}, {kOff, 61, 0.f}}},
        {"note bb2 1", {}, {{kOn, 58, 1.f / 127.f}, {kOff, 58, 0.f}}},
        {"note G8", {}, {{kOn, 127, 0.8f}, {kOff, 127, 0.f}}},
        {"note c-2", {}, {{kOn, 0, 0.8f}, {kOff, 0, 0.f}}},
        {"pad 1", {}, {{kOn, 35, 0.75f}, {kOff, 35, 0.f}}},
        {"pad 16", {}, {{kOn, 50, 0.75f}, {kOff, 50, 0.f}}},
        {"note 128", {"error: \"128\" is no pitch: give 0 to 127 or a name like C3"}, {}},
        {"note G#8", {"error: \"G#8\" is no pitch: give 0 to 127 or a name like C3"}, {}},
        {"note C3x", {"error: \"C3x\" is no pitch: give 0 to 127 or a name like C3"}, {}},
        {"note -1", {"error: \"-1\" is no pitch: give 0 to 127 or a name like C3"}, {}},
        {"note 60 0", {"error: \"0\" is no velocity: give 1 to 127"}, {}},
        {"note 60 128", {"error: \"128\" is no velocity: give 1 to 127"}, {}},
        {"note 60 0.5", {"error: \"0.5\" is no velocity: give 1 to 127"}, {}},
        {"note", {"error: usage: note PITCH [VELOCITY] (PITCH 0 to 127 or a name like C3, VELOCITY 1 to 127)"}, {}},
        {"note 60 100 1",
         {"error: usage: note PITCH [VELOCITY] (PITCH 0 to 127 or a name like C3, VELOCITY 1 to 127)"},
         {}},
        {"pad 0", {"error: usage: pad N (N from 1 to 16)"}, {}},
        {"pad 17", {"error: usage: pad N (N from 1 to 16)"}, {}},
        {"pad one", {"error: usage: pad N (N from 1 to 16)"}, {}},
        {"pad", {"error: usage: pad N (N from 1 to 16)"}, {}},
    };
    openFirstHost();
    settle();
    printed();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        // Counted anew for each case, so a note off that came late would show up in the wrong one.
        const size_t before = net.sent.size();
        type(std::string(test.typed) + "\n");
        // What was played is not confirmed in words; only a refusal prints a line.
        EXPECT_EQ(printed(), test.replies);
        EXPECT_EQ(notesSince(before), test.sent);
    }

    type("close\n");
    settle();
    printed();
    // After closing there is no panel to send through, and a valid pitch or pad gets the error
    // about the host.
    for (const char* typed : {"note 60\n", "pad 1\n"}) {
        type(typed);
        EXPECT_EQ(printed(), std::vector<std::string>{"error: no host is open"});
    }
}

// The row shows once the host tells a last note, and follows it.
TEST_F(ConsoleMusicInputTest, TheHostsLastNoteIsARow) {
    openFirstHost();
    settle();
    std::vector<std::string> lines = printed();
    // An empty text gives no row at all, in contrast to the position, which is shown without a
    // value.
    EXPECT_FALSE(anyStartsWith(lines, "last note")) << "none told yet";
    // Changed on the host and announced, so the text comes to the client as a parameter change.
    hostParameter("musicInput", "lastNote")->fromString(text("C 3, velocity 102"), true);
    settle();
    EXPECT_EQ(printed(), std::vector<std::string>{"last note: C 3, velocity 102"});
    hostParameter("musicInput", "lastNote")->fromString(text("B 0, velocity 95"), true);
    settle();
    EXPECT_EQ(printed(), std::vector<std::string>{"last note: B 0, velocity 95"});
}

}  // namespace console_frontend_test
