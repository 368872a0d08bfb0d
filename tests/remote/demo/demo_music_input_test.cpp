// The demo host with a DAW client root on the in-memory network: the notes the client's music
// input plays show as the host's "musicInput/lastNote", which the client mirrors; music input
// records of strangers, and records no client sends, change and count nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "memory_network.h"
#include "protocol_peer.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/object/startup.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/musicinput.h"
#include "test_text.h"

namespace DemoMusicInputTests {

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::ProtocolPeer;
using Quorix::Test::toUTF8;

class DemoMusicInputTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    AutoPtr<DAWDemoComponent> demo;
    AutoPtr<DAWClientComponent> client;
    MusicInputComponent* input = nullptr;

    void SetUp() override {
        ASSERT_TRUE(runInitializers());
        MusicInputComponent::registerMaker();
        demo = adopt(new DAWDemoComponent);
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        GetSignalHandler()->flush();
        client = subscribedClient();
        input = client->getMusicInput();
        ASSERT_NE(input, nullptr);
    }
    void TearDown() override {
        for (AutoPtr<DAWClientComponent>* root : {&client, &other})
            if (*root) {
                (*root)->disconnect(true);
                net.deliverAll();
                (*root)->terminate();
            }
        demo->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        other = nullptr;
        demo = nullptr;
        GetSignalHandler()->flush();
        terminate();
    }

    AutoPtr<DAWClientComponent> other;  // a second client, when a test makes one

    AutoPtr<DAWClientComponent> subscribedClient() {
        auto root = adopt(new DAWClientComponent);
        GetSignalHandler()->flush();
        EXPECT_EQ(root->initialize(nullptr), kResultOk);
        root->subscribe(demo->getServerId(), 0);
        net.deliverAll();
        EXPECT_TRUE(demo->isSubscribed(root->getClientId()));
        return root;
    }

    std::string hostLastNote() {
        auto* child = demo->findChildComponent(String::fromASCII("musicInput"));
        IParameter* lastNote = child ? child->findParameter("lastNote") : nullptr;
        EXPECT_NE(lastNote, nullptr);
        String text;
        if (lastNote)
            lastNote->toString(text);
        return toUTF8(text);
    }
    static std::string clientLastNote(DAWClientComponent& root) {
        String text;
        root.findParameterByPath(String::fromASCII("musicInput/lastNote"))->toString(text);
        return toUTF8(text);
    }
};

TEST(DemoLastNoteText, NameWithOctaveAndMidiVelocity) {
    EXPECT_EQ(DAWDemoComponent::makeLastNoteText(60, 0.8f), "C 3, velocity 102");
    EXPECT_EQ(DAWDemoComponent::makeLastNoteText(61, 1.f), "C# 3, velocity 127");
    EXPECT_EQ(DAWDemoComponent::makeLastNoteText(0, 0.f), "C -2, velocity 0");
    EXPECT_EQ(DAWDemoComponent::makeLastNoteText(127, 0.75f), "G 8, velocity 95");
}

// The keyboard's key, a pad and the wheels, played on the client, reach the host; its last
// note comes back to the client's mirror.
TEST_F(DemoMusicInputTest, TheClientsNotesShowAsTheHostsLastNote) {
    EXPECT_EQ(hostLastNote(), "");
    EXPECT_EQ(clientLastNote(*client), "");

    input->getNoteSink().noteOn(60, 0.8f, true);
    net.deliverAll();
    EXPECT_EQ(hostLastNote(), "C 3, velocity 102");
    EXPECT_EQ(clientLastNote(*client), "C 3, velocity 102");

    input->getNoteSink().noteOff(60, true);
    input->findParameter("pitchbend")->setNormalized(1.f, true);
    net.deliverAll();
    EXPECT_EQ(demo->getMusicInputCount(), 3);
    EXPECT_EQ(clientLastNote(*client), "C 3, velocity 102") << "a note off or a wheel leaves it";

    IParameter* pad = input->findParameter("padon1");
    pad->beginEdit();
    pad->endEdit();
    net.deliverAll();
    EXPECT_EQ(demo->getMusicInputCount(), 5);
    EXPECT_EQ(clientLastNote(*client), "B 0, velocity 95");

    // A client that comes later reads it in the host's description.
    other = subscribedClient();
    EXPECT_EQ(clientLastNote(*other), "B 0, velocity 95");
}

// Records that a subscribed client's music input never sends, and records of peers that are
// not subscribed, are refused whole.
TEST_F(DemoMusicInputTest, StrangersAndBrokenRecordsCountNothing) {
    ProtocolPeer stranger;
    struct Case {
        const char* name;
        bool fromStranger;
        std::function<void(MusicInputPacket&)> change;
    };
    const Case cases[] = {
        {"a stranger's note", true, [](MusicInputPacket&) {}},
        {"a stranger's wheel", true,
         [](MusicInputPacket& p) {
             p.tag = MusicInputKind::kModulation;
             p.pitch = 0;
         }},
        {"pitch 128", false, [](MusicInputPacket& p) { p.pitch = 128; }},
        {"velocity above 1", false, [](MusicInputPacket& p) { p.value = 1.5f; }},
        {"an unknown kind", false, [](MusicInputPacket& p) { p.tag = 0x4E4E; }},
        {"a short record", false, [](MusicInputPacket& p) { p.header.size = 24; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicInputPacket packet;
        buildMusicInputPacket(packet, MusicInputKind::kNoteOn, 64, 1.f);
        c.change(packet);
        if (c.fromStranger)
            stranger.send(&packet.header, demo->getServerId());
        else
            client->sendPacket(&packet.header);
        net.deliverAll();
        EXPECT_EQ(demo->getMusicInputCount(), 0);
        EXPECT_EQ(hostLastNote(), "");
        EXPECT_EQ(clientLastNote(*client), "");
    }

    // The same record from the client counts.
    MusicInputPacket packet;
    buildMusicInputPacket(packet, MusicInputKind::kNoteOn, 64, 1.f);
    client->sendPacket(&packet.header);
    net.deliverAll();
    EXPECT_EQ(demo->getMusicInputCount(), 1);
    EXPECT_EQ(clientLastNote(*client), "E 3, velocity 127");
}

}  // namespace DemoMusicInputTests
