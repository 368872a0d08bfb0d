// The show of a host on the in-memory network with its manual clock: the host's show (made by
// the show template), its set list and sections as song data, and the client's show following
// them; the commands a tap sends as the host receives them; players and macro controls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/startup.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/workspace.h"
#include "quorix/params/listparam.h"
#include "quorix/protocol/packets.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/pages/showpage.h"
#include "tessaly/show/showcomponent.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/show/showtransport.h"
#include "test_text.h"

namespace ShowSessionTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

// Used in two forms: as text it names the template for the component builder, and scanned into a
// UID it becomes the class ID of the host's show, which decides whether the client makes a
// DAWShowComponent of it.
constexpr char kShowTemplate[] = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";

// The host's commands as it reads them: "Category/Name Key=value ...", keys in their order.
class CommandHost : public ServerRootComponent {
public:
    std::vector<std::string> commands;
    // The command is noted and reported as handled without a call to the base class, so a tap
    // changes no index on the host. Tests that need another current item or section set it
    // themselves with setIndices.
    bool interpretCommand(const CommandMsg& command) override {
        std::string text = std::string(command.category.text()) + "/" + command.name.text();
        // The arguments travel in the command's invoker as an attribute list. A command without
        // one is recorded as plain "Category/Name".
        if (auto arguments = queryInterfacePtr<IAttributeList>(command.invoker))
            if (auto* list = nativeCast<Attributes>(arguments.get()))
                for (int32 i = 0; i < list->countAttributes(); i++) {
                    // The entries are walked by index, so the text keeps the order in which the
                    // sender added them; the expected strings depend on that order. Values are
                    // read as integers, which turns a flag that is on into "Play=1".
                    AttributeEntry* entry = list->getAttributeAt(i);
                    text += " " + std::string(entry->getName().text()) + "=" +
                            std::to_string(entry->getValue().asLargeInt());
                }
        commands.push_back(text);
        return true;
    }
};

// Records the messages of one subject.
class SignalLog : public Object {
public:
    // Holds message IDs alone, in order of arrival; arguments are dropped. Comparing the whole
    // vector therefore also catches a signal sent twice.
    std::vector<std::string> messages;
    void notify(ISubject*, const IMessage& message) override { messages.push_back(message.getID().text()); }
};

// One song-data record in short form, with start and end in seconds of the whole show. The
// defaults let a plain record be written with three values; sendList packs mode and repeats into
// the info word.
struct Record {
    double start;
    double end;
    const char* name;
    int32 mode = 0;
    int32 repeats = 0;
    uint32 color = 0;
};

class ShowSessionTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    // A second view of the object that the session's host owns, kept to reach the recorded
    // commands without a cast. It is valid as long as the host is.
    CommandHost* commandHost = nullptr;

    // The order counts. The recording root becomes the host before the tree is built, and the show
    // template is applied before the client connects, so the first tree the client receives
    // already holds a show. The last assertion checks this, since the accessors below dereference
    // show() without a test.
    void SetUp() override {
        auto made = adopt(new CommandHost);
        commandHost = made.get();
        host = std::move(made);
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_TRUE(buildHostShow());
        ASSERT_STREQ(connect(), nullptr);
        ASSERT_NE(show(), nullptr);
    }
    void TearDown() override {
        close();
        terminate();
    }

    // The host's document becomes a show: its "show" takes the show template.
    bool buildHostShow() {
        // The cast gives null for a missing child as well as for one of another type, and both end
        // the setup with false.
        auto* hostShow = dynamic_cast<ServerComponent*>(host->findChildComponent(String::fromASCII("show")));
        if (!hostShow)
            return false;
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        // The switch is a setting of the builder, which is handed out by reference, so it has to
        // be put back after the build. The result is kept in a variable so that the factory comes
        // back on even when the build fails.
        builder.setUseClassFactory(false);
        const bool built = builder.buildFromTemplate(*hostShow, kShowTemplate, &ServerComponent::metaClass);
        builder.setUseClassFactory(true);
        UID id;
        id.scan(kShowTemplate);
        // Building from the template is not what tells the client about the class; the ID is set
        // separately. The resync test uses this the other way round: it empties the ID alone, and
        // the client's show stops being a DAWShowComponent.
        hostShow->setClassID(id);
        return built;
    }

    // Looked up anew on each call, so after a resync it gives the new component, or null when the
    // client's "show" is not a DAWShowComponent.
    DAWShowComponent* show() const {
        return dynamic_cast<DAWShowComponent*>(client->findChildComponent(String::fromASCII("show")));
    }
    // Needs a show: the pointer is dereferenced unchecked. The reference belongs to the present
    // show, so a test that wants the set list to outlast a resync has to share it.
    DAWSetListComponent& setList() const { return *show()->getSetList(); }
    DAWSectionList& sections() const { return setList().getSectionList(); }
    DAWShowTransport* showTransport() const {
        return dynamic_cast<DAWShowTransport*>(show()->findChildComponent(String::fromASCII("transport")));
    }

    // Sends the records as one data packet and delivers it at once. It does not flush the event
    // loop, unlike hostSets, so whatever a test sees right after it came about during delivery.
    void sendList(uint32 kind, const std::vector<Record>& records) {
        DAWDataList list;
        list.kind = kind;
        for (const Record& r : records) {
            DAWDataItem item;
            item.kind = kind;
            item.start = r.start;
            item.end = r.end;
            // The mode starts at bit 20 and has four bits before it would run into the repeat
            // count, which fills the top byte. Mode 1 gives 0x00100000 and 4 repeats give
            // 0x04000000. The casts through int8 and uint8 keep a negative count inside its byte:
            // -1 becomes 0xFF there.
            item.info = (uint32(r.mode) << 20) | (uint32(uint8(int8(r.repeats))) << 24);
            item.color = r.color;
            // Longer names are cut to kNameSize - 1 characters, and strncpy fills up shorter ones
            // with zeros.
            std::strncpy(item.name, r.name, DAWDataItem::kNameSize - 1);
            list.items.add(item);
        }
        const std::vector<unsigned char> payload = writeDAWDataList(list);
        DataPacket packet{};
        packet.header = makePacketHeader(PacketCode::kOB);
        // The packet carries the address of the payload and not its bytes, so the vector must stay
        // alive while the packet is sent. Here it lives until after deliverAll.
        packet.data = uint64(uintptr_t(payload.data()));
        packet.length = uint32(payload.size());
        // Marks the payload as the full list, so a second call for the same kind replaces the
        // earlier records instead of adding to them.
        packet.event = DAWDataEvent::kWholeList;
        EXPECT_TRUE(host->sendToAll(&packet.header, 0).succeeded());
        net.deliverAll();
    }
    // A value of the host's tree, sent to the client.
    void hostSets(const char* path, Variant value) {
        // A wrong path fails here and leaves this function, but not the test that called it,
        // because a fatal assertion returns from the function it stands in.
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(value, true);
        net.deliverAll();
        // Delivery and the event loop are separate steps: deliverAll brings the value to the
        // client, and flush then runs the signals waiting for the loop. Without it a test could
        // read state that has not caught up yet.
        GetSignalHandler()->flush();
    }
    // Indices count from 0 and -1 means none. The three values are sent one after the other, so
    // the client passes through mixed states, such as a new item with the old section index,
    // before it reaches the one under test.
    void setIndices(int32 item, int32 section, int32 target) {
        hostSets("show/transport/currentItemIndex", Variant(item));
        hostSets("show/transport/currentSectionIndex", Variant(section));
        hostSets("show/transport/targetSectionIndex", Variant(target));
    }
    // Three songs; the second has four sections.
    void sendSongs() {
        // Section times count from the start of the show, not of their song, and no record names
        // its item; the times alone tie them together. The second song runs from 60 to 120, so it
        // gets "Count-in" to "Chorus", while "Outro" ends at 60 and "Ballad" starts at 120.
        sendList(DAWDataKind::kSections, {{0, 30, "Intro"},
                                          {30, 60, "Outro"},
                                          {60, 70, "Count-in"},
                                          {70, 90, "Verse"},
                                          {90, 100, "Solo", PlaybackMode::kSkip},
                                          {100, 120, "Chorus", PlaybackMode::kLoop, 4},
                                          {120, 180, "Ballad"}});
        sendList(DAWDataKind::kSetList, {{0, 60, "Opener"}, {60, 120, "Second Song", 1}, {120, 180, "Closer"}});
    }
    // Joins the component's name with its title. The name comes from the position in the current
    // item's list, the title from the host's record, so one comparison checks order, numbering and
    // data together.
    std::vector<std::string> sectionNames() const {
        std::vector<std::string> names;
        for (int32 i = 0; i < sections().countChildren(); i++) {
            DAWSection* section = sections().getSection(i);
            String title;
            section->getParameterByTag(DAWSection::kTitleTag)->toString(title);
            names.push_back(toUTF8(section->getName()) + ":" + toUTF8(title));
        }
        return names;
    }
    // The sections whose flag (tag) is set, by index.
    std::vector<int32> flagged(int32 tag) const {
        // Collects every match instead of stopping at the first, so a mark left behind on a former
        // section shows up as an extra index.
        std::vector<int32> out;
        for (int32 i = 0; i < sections().countChildren(); i++)
            if (sections().getSection(i)->isFlagSet(tag))
                out.push_back(i);
        return out;
    }
    std::vector<int32> currentItems() const {
        std::vector<int32> out;
        for (int32 i = 0; i < setList().countItems(); i++)
            if (setList().getItem(i)->isCurrent())
                out.push_back(i);
        return out;
    }
};

TEST_F(ShowSessionTest, TheSetListFollowsTheHostsListsAndIndices) {
    EXPECT_EQ(show()->getClass(), &DAWShowComponent::metaClass);
    EXPECT_EQ(showTransport()->getSetList(), &setList());
    EXPECT_EQ(setList().countItems(), 0);

    SignalLog log;
    // The log is a local object while the set list lives on until TearDown, so it has to be
    // removed again. It listens just while the songs arrive: two lists come in, and a single
    // "changed" is expected for both.
    setList().addObserver(log.asObserver());
    sendSongs();
    setList().removeObserver(log.asObserver());
    EXPECT_EQ(log.messages, std::vector<std::string>{"changed"});
    ASSERT_EQ(setList().countItems(), 3);
    String title;
    setList().getItem(1)->getParameterByTag(DAWSetListItemComponent::kTitleTag)->toString(title);
    EXPECT_EQ(toUTF8(title), "Second Song");
    // The songs alone make nothing current. That takes an index from the host, and without a
    // current item the section list stays empty too.
    EXPECT_TRUE(currentItems().empty());
    EXPECT_EQ(sections().countChildren(), 0);

    // The current item brings its sections: those that only touch it stay out.
    setIndices(1, 1, -1);
    EXPECT_EQ(currentItems(), std::vector<int32>{1});
    EXPECT_EQ(sectionNames(), (std::vector<std::string>{"Section0:Count-in", "Section1:Verse", "Section2:Solo",
                                                        "Section3:Chorus"}));
    EXPECT_EQ(flagged(DAWSection::kIsCurrentTag), std::vector<int32>{1});
    EXPECT_EQ(sections().getSection(3)->getPlaybackMode(), PlaybackMode::kLoop);
    Variant repeats;
    // The count makes the round trip: 4 was packed into the top byte of the info word by sendList,
    // and the client unpacks it into this parameter.
    sections().getSection(3)->getParameterByTag(DAWSection::kRepeatCountTag)->getValue(repeats);
    EXPECT_EQ(repeats.asLargeInt(), 4);

    // New sections from the host rebuild the list of the current item.
    sendList(DAWDataKind::kSections, {{60, 120, "Whole"}});
    // The new record spans the item exactly, from 60 to 120. The four old sections are gone and
    // the numbering starts at 0 again; no index had to be sent for this.
    EXPECT_EQ(sectionNames(), std::vector<std::string>{"Section0:Whole"});

    setIndices(-1, -1, -1);
    EXPECT_TRUE(currentItems().empty());
    EXPECT_EQ(sections().countChildren(), 0);
    EXPECT_EQ(showTransport()->findChild(String::fromASCII("CurrentSetListItem")), nullptr);
    EXPECT_EQ(showTransport()->findChild(String::fromASCII("NextSetListItem")), nullptr);

    // Index 2 is the last of the three items, so there is a current item but none after it. The
    // child found by name is the set list's own item, not a copy.
    setIndices(2, -1, -1);
    EXPECT_EQ(showTransport()->findChild(String::fromASCII("CurrentSetListItem")), setList().getItem(2)->asObjectNode());
    EXPECT_EQ(showTransport()->findChild(String::fromASCII("NextSetListItem")), nullptr);
}

TEST_F(ShowSessionTest, TheNextSectionPassesOverSkippedOnesAndHonoursTheCurrentMode) {
    sendSongs();
    struct Case {
        int32 current;
        int32 target;
        std::vector<int32> next;
    };
    // The rows run one after another on the same client, so each also checks that the marks of the
    // row before were taken away. The last row is the sharpest: section 2 is current and set to be
    // skipped, yet as the jump target it is still next.
    const Case cases[] = {
        {0, -1, {1}},   // continue: the one after it
        {1, -1, {3}},   // "Solo" is skipped: the chorus plays next
        {3, -1, {}},    // loop: nothing after it
        {3, 0, {0}},    // a jump target is next, whatever the mode
        {2, 2, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.target));
        setIndices(1, c.current, c.target);
        EXPECT_EQ(flagged(DAWSection::kIsNextTag), c.next);
        EXPECT_EQ(flagged(DAWSection::kIsJumpTargetTag), c.target >= 0 ? std::vector<int32>{c.target} : std::vector<int32>{});
    }
    // The skip entry of the menu is selected, so a skipped section reads as skipped.
    EXPECT_EQ(sections().getSection(2)->getPlaybackMode(), PlaybackMode::kSkip);
}

TEST_F(ShowSessionTest, TheShowTimesFollowTheSongPosition) {
    sendSongs();
    auto* songTransport = dynamic_cast<DAWTransport*>(client->findChildComponent(String::fromASCII("transport")));
    ASSERT_NE(songTransport, nullptr);
    MediaTimeParam* position = songTransport->getPrimaryMediaTime();
    // The show's transport holds the very parameter of the song transport, so setting the position
    // there is enough to move the show times below.
    ASSERT_EQ(showTransport()->getSongPosition(), position);
    struct Case {
        int32 item;
        int32 section;
        double position;
        double itemTime, itemMax, remaining, sectionTime, sectionMax;
    };
    // The first row, worked out: the item runs from 60 to 120, so at 75 it is 15 in, 60 long and
    // has 45 left; section 1 runs from 70 to 90, which gives 5 of 20. In the last row the item
    // times still count, 1 of 60 at position 61, and just the section times fall to 0.
    const Case cases[] = {
        {1, 1, 75., 15., 60., 45., 5., 20.},
        {1, 3, 110., 50., 60., 10., 10., 20.},
        {-1, -1, 75., 0., 0., 0., 0., 0.},   // no item: everything 0
        {1, 9, 61., 1., 60., 59., 0., 0.},   // a section index past the list
    };
    // A number may come back as a float or as an integer; both are turned into a double so that
    // one comparison serves for them.
    auto value = [](IParameter* parameter) {
        Variant v;
        parameter->getValue(v);
        return v.isFloat() ? v.floatValue() : double(v.asLargeInt());
    };
    // The length of an item or section is not a parameter of its own: it is the upper limit of the
    // time parameter, and so it has to change along with the indices.
    auto maximum = [](IParameter* parameter) {
        Variant v;
        parameter->getMax(v);
        return v.isFloat() ? v.floatValue() : double(v.asLargeInt());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.section) + " at " + std::to_string(c.position));
        setIndices(c.item, c.section, -1);
        position->setValue(Variant(c.position), false);
        GetSignalHandler()->flush();  // the position announces itself from the event loop
        EXPECT_DOUBLE_EQ(value(showTransport()->getItemTime()), c.itemTime);
        EXPECT_DOUBLE_EQ(maximum(showTransport()->getItemTime()), c.itemMax);
        EXPECT_DOUBLE_EQ(value(showTransport()->getRemainingTime()), c.remaining);
        EXPECT_DOUBLE_EQ(value(showTransport()->getSectionTime()), c.sectionTime);
        EXPECT_DOUBLE_EQ(maximum(showTransport()->getSectionTime()), c.sectionMax);
    }
}

TEST_F(ShowSessionTest, TapsSendTheirCommandsToTheHostOnly) {
    sendSongs();
    setIndices(1, 0, -1);
    // Drops whatever the setup may have caused, so that the list below holds the taps alone.
    commandHost->commands.clear();

    // Pushing the third item's "locate" twice: a button, each push selects.
    for (int push = 0; push < 2; push++)
        setList().getItem(2)->getParameterByTag(DAWSetListItemComponent::kLocateTag)->setValue(Variant(int32(1)), true);
    // A tap on the second section's pad, then a double tap.
    Variant result;
    // The argument tells a double tap from a single one: 1 adds "Immediately=1", while 0 or no
    // argument leaves it out. The section at index 1 is sent as number 2, because the commands
    // count from 1.
    EXPECT_TRUE(sections().getSection(1)->invokeMethod(result, Message("locate", Variant(int32(0)))));
    EXPECT_TRUE(sections().getSection(1)->invokeMethod(result, Message("locate", Variant(int32(1)))));
    EXPECT_TRUE(sections().getSection(0)->invokeMethod(result, Message("locate")));
    // selectItem and selectSection take numbers that count from 1, unlike getItem and getSection:
    // the 1 here means the first item and goes out unchanged as "Number=1".
    EXPECT_TRUE(setList().selectItem(1));
    EXPECT_TRUE(setList().selectSection(4, true));
    net.deliverAll();
    EXPECT_EQ(commandHost->commands, (std::vector<std::string>{
                                         "Show/Select Setlist Item Number=3",
                                         "Show/Select Setlist Item Number=3",
                                         "Arranger/Goto Section Number=2 Play=1",
                                         "Arranger/Goto Section Number=2 Play=1 Immediately=1",
                                         "Arranger/Goto Section Number=1 Play=1",
                                         "Show/Select Setlist Item Number=1",
                                         "Arranger/Goto Section Number=4 Play=1 Immediately=1",
                                     }));

    // Numbers outside the lists send nothing and say why.
    commandHost->commands.clear();
    // Counts every packet on the network and not just the commands the host understood, so a
    // refused number that still sent something would be noticed.
    const std::size_t before = net.sent.size();
    for (int32 number : {0, -1, 4, 1000}) {
        Error error;
        EXPECT_FALSE(setList().selectItem(number, &error)) << number;
        EXPECT_EQ(error.code, Error::kNoSuchItem);
        // The two lists differ in length. Number 4 is past the three items but is a real section
        // of the second song, so for sections it is swapped for 5; the other numbers lie outside
        // both lists.
        EXPECT_FALSE(setList().selectSection(number + 1 == 5 ? 5 : number, false, &error)) << number;
        EXPECT_EQ(error.code, Error::kNoSuchItem);
    }
    EXPECT_EQ(net.sent.size(), before);
    EXPECT_TRUE(commandHost->commands.empty());

    // Once the client has left its host, a tap sends nothing anywhere and says why.
    client->unsubscribe(true);
    net.deliverAll();
    // Taken after the delivery, so the packets of leaving the host are not counted against the
    // taps.
    const std::size_t left = net.sent.size();
    Error error;
    EXPECT_FALSE(setList().selectItem(1, &error));
    EXPECT_EQ(error.code, Error::kNoConnection);
    // The item and section numbers used here are still valid and the section component is still
    // there, so the error has to be the missing connection and not kNoSuchItem.
    EXPECT_FALSE(sections().getSection(0)->gotoSection(true, &error));
    EXPECT_EQ(error.code, Error::kNoConnection);
    EXPECT_EQ(net.sent.size(), left);
}

TEST_F(ShowSessionTest, AResyncThatReplacesTheShowLeavesNoPointerToTheOldOne) {
    sendSongs();
    setIndices(1, 1, -1);
    // The shared references keep the old components alive after the client has dropped them;
    // without them the checks further down would read freed objects.
    AutoPtr<DAWShowTransport> oldTransport = share(showTransport());
    AutoPtr<DAWSetListComponent> oldSetList = share(&setList());
    ASSERT_EQ(oldTransport->getSetList(), oldSetList.get());

    // The host's document is a song now: its "show" is a plain component again.
    auto* hostShow = dynamic_cast<ServerComponent*>(host->findChildComponent(String::fromASCII("show")));
    // An empty class ID is all that changes on the host. The component itself stays the same one,
    // which is why hostShow can be used again below, and synchronizeAll makes the change reach the
    // client.
    hostShow->setClassID(UID());
    host->synchronizeAll();
    net.deliverAll();
    GetSignalHandler()->flush();
    EXPECT_EQ(show(), nullptr);

    // What the old components pointed at is gone from them.
    EXPECT_EQ(oldTransport->getSetList(), nullptr);
    // The links are checked from both ends and in the section list as well. Transport and set list
    // can be released at different times, so a link left on either side could outlive what it
    // points at.
    EXPECT_EQ(oldSetList->getTransport(), nullptr);
    EXPECT_EQ(oldSetList->getSectionList().getTransport(), nullptr);
    EXPECT_EQ(oldTransport->findChild(String::fromASCII("CurrentSetListItem")), nullptr);
    EXPECT_EQ(oldTransport->getSongPosition(), nullptr);

    // A show again: a new set list with the song data.
    UID id;
    id.scan(kShowTemplate);
    hostShow->setClassID(id);
    host->synchronizeAll();
    net.deliverAll();
    GetSignalHandler()->flush();
    ASSERT_NE(show(), nullptr);
    // The old set list is still held by this test, so its address cannot have been used again and
    // different pointers really mean a new object.
    EXPECT_NE(show()->getSetList(), oldSetList.get());
    // The test sends no songs a second time: the new set list has to fill itself from data sent
    // before the resync.
    EXPECT_EQ(setList().countItems(), 3);
    EXPECT_EQ(showTransport()->getSetList(), &setList());
}

TEST_F(ShowSessionTest, PlayersAndMacroControls) {
    auto* players = dynamic_cast<DAWShowPlayerList*>(show()->findChildComponent(String::fromASCII("players")));
    ASSERT_NE(players, nullptr);
    hostSets("show/players/count", Variant(int32(5)));
    EXPECT_EQ(players->countPlayers(), 5);
    // The log is attached after the first count has arrived, so it sees just the step from 5 to 6,
    // which is announced once.
    SignalLog log;
    players->addObserver(log.asObserver());
    hostSets("show/players/count", Variant(int32(6)));
    players->removeObserver(log.asObserver());
    EXPECT_EQ(log.messages, std::vector<std::string>{"propertyChanged"});

    auto* player = dynamic_cast<DAWShowPlayer*>(players->findChildComponent(String::fromASCII("player1")));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->getPatchListAlias(), nullptr);
    EXPECT_EQ(player->getParameterByTag(DAWShowPlayer::kPatchListTag)->getName(), CString("patchList"));
    // The alias shows the current patch trimmed for a player of type 3.
    auto* patches = dynamic_cast<ListParam*>(player->getParameterByTag(DAWShowPlayer::kPatchListTag));
    ASSERT_NE(patches, nullptr);
    // The list is filled by hand on the client, and entry 0 is selected, so the alias has a known
    // text to show: whole for type 0, and cut before " - " for type 3.
    patches->removeAll();
    patches->appendString(String::fromASCII("Grand - Bright"), -1);
    patches->setValue(Variant(int32(0)), false);
    for (const auto& [type, shown] : {std::pair<int32, const char*>{0, "Grand - Bright"}, {3, "Grand"}}) {
        player->getParameterByTag(DAWShowPlayer::kTypeTag)->setValue(Variant(type), false);
        String text;
        player->getPatchListAlias()->toString(text);
        EXPECT_EQ(toUTF8(text), shown) << "type " << type;
    }
    // By name the alias answers; by tag and by path (the host's packets) its original.
    EXPECT_EQ(player->findParameter("patchList"), player->getPatchListAlias());
    EXPECT_EQ(player->getParameterByTag(DAWShowPlayer::kPatchListTag), patches);
    EXPECT_EQ(client->findParameterByPath(String::fromASCII("show/players/player1/patchList")), patches);
    EXPECT_EQ(client->findParameterByPath("show/players/player1/patchList", 31), patches);
    EXPECT_NE(player->findParameter("color"), nullptr);
    // The color is a parameter of the player, but its change must not make the player itself send
    // a signal; observers of the player see nothing here.
    SignalLog playerLog;
    player->addObserver(playerLog.asObserver());
    hostSets("show/players/player1/color", Variant(int32(0x112233)));
    EXPECT_TRUE(playerLog.messages.empty());
    player->removeObserver(playerLog.asObserver());

    auto* macros = dynamic_cast<DAWGlobalMacroControls*>(show()->findChildComponent(String::fromASCII("macrocontrols")));
    ASSERT_NE(macros, nullptr);
    for (const char* name : {"floatCount", "boolCount", "maxCount"}) {
        Variant count;
        EXPECT_TRUE(macros->getProperty(count, name));
        EXPECT_EQ(count.asLargeInt(), 16) << name;
    }
    // The host's text of a macro control shows through its pilot: a change of the text alone
    // announces the pilot.
    auto* knob = dynamic_cast<DAWMacroControl*>(macros->findChildComponent(String::fromASCII("float-1")));
    ASSERT_NE(knob, nullptr);
    // Observers attach to an Object, while the lookup by tag gives a parameter, hence the cast.
    auto* pilot = nativeCast<Object>(knob->getParameterByTag(DAWMacroControl::kPilotTag));
    SignalLog pilotLog;
    pilot->addObserver(pilotLog.asObserver());
    hostSets("show/macrocontrols/float-1/text", Variant(String::fromASCII("Cutoff 40%")));
    pilot->removeObserver(pilotLog.asObserver());
    EXPECT_EQ(pilotLog.messages, std::vector<std::string>{"changed"});
    String shown;
    // The pilot shows the text exactly as the host sent it. The test sends no value for the knob,
    // so the text cannot have been formatted from one.
    knob->getParameterByTag(DAWMacroControl::kPilotTag)->toString(shown);
    EXPECT_EQ(toUTF8(shown), "Cutoff 40%");
}

TEST_F(ShowSessionTest, TheShowComponentLeavesPerformanceWhenTheDocumentIsNoShow) {
    // "Show" with a capital is the client's own component, which holds the performance mode;
    // "show" in small letters is the one that follows the host. The lookup by name tells the two
    // apart by case alone.
    auto* local = dynamic_cast<ShowComponent*>(client->findChildComponent(String::fromASCII("Show")));
    ASSERT_NE(local, nullptr);
    local->getParameterByTag(ShowComponent::kPerformanceModeTag)->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(local->isPerformanceMode());
    // A check asks whether the command would be taken and must leave the mode as it is; the same
    // command without the flag, two lines on, switches it off.
    EXPECT_TRUE(local->interpretCommand(CommandMsg(CString("Navigation"), CString("Back"), nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(local->isPerformanceMode());
    EXPECT_TRUE(local->interpretCommand(CommandMsg(CString("Navigation"), CString("Back"))));
    EXPECT_FALSE(local->isPerformanceMode());

    // "Back" has just switched the mode off, so it is set again; otherwise the change of document
    // would have nothing to undo and the last check would pass by itself.
    local->getParameterByTag(ShowComponent::kPerformanceModeTag)->setValue(Variant(int32(1)), true);
    hostSets("document/type", Variant(String::fromASCII("song")));
    EXPECT_FALSE(local->isPerformanceMode());
}

// The client's workspace "DAWClient" switches between its perspectives with "performanceMode":
// the user's toggle selects one, the document's type and "Back" switch and set the toggle; a
// request for the perspective shown changes nothing.
TEST_F(ShowSessionTest, ThePerformanceModeSwitchesTheClientsPerspective) {
    auto* local = dynamic_cast<ShowComponent*>(client->findChildComponent(String::fromASCII("Show")));
    ASSERT_NE(local, nullptr);
    IWorkspaceManager* manager = GetWorkspaceManager();
    // The manager is shared by the whole process. The workspace must be declared before an
    // instance can be opened by its name, and both are taken away again at the end so that later
    // tests do not find them.
    manager->declareWorkspace("DAWClient");
    AutoPtr<IWorkspaceInstance> workspace =
        adopt(manager->openInstance("DAWClient", static_cast<IUnknown*>(client->asObject())));
    ASSERT_NE(workspace, nullptr);
    auto perspective = queryInterfacePtr<IWorkspacePerspective>(workspace.get());
    ASSERT_NE(perspective, nullptr);
    perspective->selectPerspective("DAWClient");
    // Asks the workspace afresh at each call, and turns a missing name into an empty string, since
    // a std::string must not be made from null.
    const auto shown = [&] {
        MutableCString name;
        perspective->getCurrentPerspective(name);
        return std::string(name.text() ? name.text() : "");
    };
    IParameter* mode = local->getParameterByTag(ShowComponent::kPerformanceModeTag);
    ASSERT_NE(mode, nullptr);
    hostSets("document/type", Variant(String::fromASCII("show")));
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* perspective;
        bool mode;
    };
    // The steps build on each other, so their order matters. The document stays a song from the
    // fourth step on, and the toggle still works. In the fifth the perspective is selected
    // directly, so the request finds it already shown and the mode stays off; the sixth starts
    // from that state, switches the mode on and off, and ends in "DAWClient".
    const Step steps[] = {
        {"the user switches it on", [&] { mode->setValue(Variant(int32(1)), true); }, "DAWShowPerformance", true},
        {"on again", [&] { mode->setValue(Variant(int32(1)), true); }, "DAWShowPerformance", true},
        {"the host opens another show", [&] { hostSets("document/type", Variant(String::fromASCII("show"))); },
         "DAWShowPerformance", true},
        {"the document is a song", [&] { hostSets("document/type", Variant(String::fromASCII("song"))); },
         "DAWClient", false},
        {"on while shown elsewhere",
         [&] {
             perspective->selectPerspective("DAWShowPerformance");
             local->setPerformanceMode(true);
         },
         "DAWShowPerformance", false},
        {"the user switches it on and off",
         [&] {
             mode->setValue(Variant(int32(1)), true);
             mode->setValue(Variant(int32(0)), true);
         },
         "DAWClient", false},
        {"Back while off", [&] { EXPECT_FALSE(local->interpretCommand(CommandMsg("Navigation", "Back"))); },
         "DAWClient", false},
        {"on, then Back",
         [&] {
             mode->setValue(Variant(int32(1)), true);
             EXPECT_TRUE(local->interpretCommand(CommandMsg("Navigation", "Back", nullptr, CommandMsg::kCheckOnly)));
             EXPECT_EQ(shown(), "DAWShowPerformance") << "a check leaves it";
             EXPECT_TRUE(local->interpretCommand(CommandMsg("Navigation", "Back")));
         },
         "DAWClient", false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(shown(), step.perspective) << step.name;
        EXPECT_EQ(local->isPerformanceMode(), step.mode) << step.name;
    }
    EXPECT_TRUE(manager->closeInstance(workspace.get()));
    manager->removeDeclaredWorkspaces();
}

// A show document brings the mixer up where the lyrics window is open, and leaves the windows
// alone otherwise.
TEST_F(ShowSessionTest, AShowDocumentShowsTheMixerInPlaceOfTheLyrics) {
    IWindowManager* windows = GetWindowManager();
    // Windows belong to a manager that is shared between tests, so the test starts and ends with
    // none open.
    windows->closeAll();
    hostSets("document/type", Variant(String::fromASCII("show")));
    EXPECT_FALSE(windows->isWindowOpen("Mixer")) << "no lyrics window";
    // The lyrics open while the document is already a show, so the type goes to song and back: the
    // last step is then a real change to a show with the lyrics window open.
    windows->openWindow("SongLyrics", true);
    hostSets("document/type", Variant(String::fromASCII("song")));
    EXPECT_FALSE(windows->isWindowOpen("Mixer")) << "no show";
    hostSets("document/type", Variant(String::fromASCII("show")));
    EXPECT_TRUE(windows->isWindowOpen("Mixer"));
    windows->closeAll();
}

// The show component's commands: "Navigation"/"Back", registered.
TEST_F(ShowSessionTest, TheShowComponentsCommandTable) {
    std::vector<std::string> rows;
    // The table has no count; a record with a null category ends it. Comparing all rows at once
    // means that a new command, or one without a handler, fails the test until the expected row is
    // changed with it.
    for (const ShowComponent::CommandRecord* record = ShowComponent::commands; record->category; ++record)
        rows.push_back(std::string(record->category) + "/" + record->name + "/" + std::to_string(record->flags) +
                       "/" + (record->argument ? record->argument : "-") + (record->handler ? "" : " no handler"));
    EXPECT_EQ(rows, std::vector<std::string>{"Navigation/Back/0/-"});
    auto* local = dynamic_cast<ShowComponent*>(client->findChildComponent(String::fromASCII("Show")));
    ASSERT_NE(local, nullptr);
    // Looks at the category alone: a name the table does not hold is accepted here.
    EXPECT_TRUE(local->checkCommandCategory(CommandMsg("Navigation", "Anything")));
}

// The show page as both front-ends read it: rows, marks, times with their fractions.
TEST_F(ShowSessionTest, TheShowPageReadsTheShow) {
    ShowPageModel page;
    // Before any songs the page is present but empty. The same page object is read again further
    // down, so a read has to replace what was there and not add to it.
    readShowPage(page, client.get());
    EXPECT_TRUE(page.present);
    EXPECT_TRUE(page.items.empty());
    sendSongs();
    setIndices(1, 1, 3);
    auto* songTransport = dynamic_cast<DAWTransport*>(client->findChildComponent(String::fromASCII("transport")));
    songTransport->getPrimaryMediaTime()->setValue(Variant(75.), false);
    GetSignalHandler()->flush();
    hostSets("show/players/count", Variant(int32(1)));
    hostSets("show/players/player1/id", Variant(String::fromASCII("Keys")));
    hostSets("show/macrocontrols/bool-2/title", Variant(String::fromASCII("Delay")));
    hostSets("show/macrocontrols/bool-2/text", Variant(String::fromASCII("On")));

    readShowPage(page, client.get());
    ASSERT_EQ(page.items.size(), 3u);
    EXPECT_EQ(formatSetListRow(page.items[1]), "item 2: Second Song | 1:00-2:00");
    EXPECT_EQ(page.items[1].playbackMode, 1);
    ASSERT_NE(page.currentItem(), nullptr);
    EXPECT_EQ(page.currentItem()->number, 2);
    struct Expected {
        const char* title;
        bool current, jumpTarget, next;
        int32 mode;
    };
    // "Chorus" is the jump target and so also the next section, although the section after the
    // current "Verse" is "Solo". Solo was sent with kSkip and reads as mode 4, Chorus with kLoop
    // and reads as 2.
    const Expected sections[] = {{"Count-in", false, false, false, 0},
                                 {"Verse", true, false, false, 0},
                                 {"Solo", false, false, false, 4},
                                 {"Chorus", false, true, true, 2}};
    ASSERT_EQ(page.sections.size(), std::size(sections));
    for (std::size_t i = 0; i < page.sections.size(); i++) {
        SCOPED_TRACE(sections[i].title);
        EXPECT_EQ(page.sections[i].title, sections[i].title);
        EXPECT_EQ(page.sections[i].current, sections[i].current);
        EXPECT_EQ(page.sections[i].jumpTarget, sections[i].jumpTarget);
        EXPECT_EQ(page.sections[i].next, sections[i].next);
        EXPECT_EQ(page.sections[i].playbackMode, sections[i].mode);
    }
    // The three values are the time, the length and their quotient, for position 75: 15 of 60 is
    // 0.25, the remaining 45 of 60 is 0.75, and 5 of the section's 20 is 0.25.
    EXPECT_EQ(page.itemTime, (ShowTime{15., 60., 0.25f}));
    EXPECT_EQ(page.remainingTime, (ShowTime{45., 60., 0.75f}));
    EXPECT_EQ(page.sectionTime, (ShowTime{5., 20., 0.25f}));
    ASSERT_EQ(page.players.size(), 1u);
    EXPECT_EQ(page.players[0].id, "Keys");
    ASSERT_EQ(page.macros.size(), 1u);
    EXPECT_EQ(page.macros[0].name, "bool-2");
    EXPECT_EQ(page.macros[0].text, "On");

    struct TimeCase {
        double seconds;
        const char* text;
    };
    // Times are rounded to whole seconds before they are split: 59.5 becomes 60 and so "1:00",
    // while 59.49 stays "0:59". Halves go away from zero, -1.5 giving "-0:02". Hours appear once
    // they are needed: 3725 is 3600 + 120 + 5.
    for (const TimeCase& c : {TimeCase{0., "0:00"}, TimeCase{59.5, "1:00"}, TimeCase{59.49, "0:59"},
                              TimeCase{3725., "1:02:05"}, TimeCase{-1.5, "-0:02"}})
        EXPECT_EQ(formatShowTime(c.seconds), c.text) << c.seconds;
}

// The place of the show as the console's rows read it: the rows the whole page reads for the
// current item, the current section and the jump targets, also without a current item or
// section, with the jump target the current section itself, and before any song arrived.
TEST_F(ShowSessionTest, TheShowsPlaceReadsTheRowsOfTheWholePage) {
    // Reads both models afresh from the same client and takes the page as the measure. Its fatal
    // assertions leave the lambda and not the test, and they stand before the optionals are
    // dereferenced.
    auto expectSamePlace = [&](const char* what) {
        ShowPageModel page;
        readShowPage(page, client.get());
        ShowPlace place;
        readShowPlace(place, client.get());
        EXPECT_EQ(place.present, page.present) << what;
        const SetListRow* item = page.currentItem();
        ASSERT_EQ(place.item.has_value(), item != nullptr) << what;
        if (item)
            EXPECT_EQ(*place.item, *item) << what;
        const SectionRow* section = page.currentSection();
        ASSERT_EQ(place.section.has_value(), section != nullptr) << what;
        if (section)
            EXPECT_EQ(*place.section, *section) << what;
        std::vector<SectionRow> targets;
        for (const SectionRow& row : page.sections)
            if (row.jumpTarget)
                targets.push_back(row);
        EXPECT_EQ(place.jumpTargets, targets) << what;
    };
    expectSamePlace("no songs");
    sendSongs();
    struct Case {
        const char* what;
        int32 item, section, target;
    };
    const Case cases[] = {
        {"a section and a jump target", 1, 1, 3},
        {"the current section is the jump target", 1, 2, 2},
        {"no current section", 2, -1, -1},
        {"nothing current", -1, -1, -1},
    };
    for (const Case& c : cases) {
        setIndices(c.item, c.section, c.target);
        expectSamePlace(c.what);
    }
    ShowPlace place;
    // Fixed values as well, because the comparison above would also pass if page and place were
    // wrong in the same way.
    setIndices(1, 1, 3);
    readShowPlace(place, client.get());
    ASSERT_TRUE(place.item && place.section);
    EXPECT_EQ(formatSetListRow(*place.item), "item 2: Second Song | 1:00-2:00");
    EXPECT_EQ(place.section->title, "Verse");
    ASSERT_EQ(place.jumpTargets.size(), 1u);
    EXPECT_EQ(place.jumpTargets[0].title, "Chorus");
    // The place is still filled from the read before, so a null client has to clear it and not
    // merely leave it alone.
    readShowPlace(place, nullptr);
    EXPECT_FALSE(place.present);
    EXPECT_FALSE(place.item || place.section || !place.jumpTargets.empty());
}

}  // namespace ShowSessionTests
