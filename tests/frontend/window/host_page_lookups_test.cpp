// The host page of a DAW client is read at every refresh: the components and parameters the read
// looks up by name are kept with the client while its tree keeps its make-up, and looked up anew
// after a description or a component made for another class. Whatever changed, a read with the
// kept lookups equals one that looks everything up afresh.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "demo_client_fixture.h"
#include "quorix/client/clientroot.h"
#include "tessaly/pages/pagemodels.h"

namespace host_page_lookups_test {

using namespace Tessaly;

class HostPageLookupsTest : public Tessaly::Test::DemoClientFixture {
protected:
    // A read with the lookups the client keeps, then one that looks everything up afresh; the
    // client keeps its lookups.
    void expectSameAsFreshRead(const char* step) {
        SCOPED_TRACE(step);
        const HostPageModel kept = readHostPage(*client, nullptr);
        std::unique_ptr<ClientRootComponent::ReaderCache> held = client->setReaderCache(nullptr);
        const HostPageModel fresh = readHostPage(*client, nullptr);
        client->setReaderCache(std::move(held));
        EXPECT_EQ(kept, fresh);
    }
    IParameter* hostParameter(const char* path) {
        IParameter* parameter = demo->findParameterByPath(String::fromASCII(path));
        EXPECT_NE(parameter, nullptr) << path;
        return parameter;
    }
};

TEST_F(HostPageLookupsTest, ReadsWithKeptLookupsFollowEveryChange) {
    readHostPage(*client, nullptr);
    const int64 lookups = countHostPageLookups();
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"tempo", [&] { hostParameter("transport/tempo")->fromString(String::fromASCII("97"), true); }},
        {"transport running", [&] { hostParameter("transport/start")->setValue(Variant(1), true); }},
        {"volume and mute", [&] {
             hostParameter("mixer/channel/ch1/volume")->setNormalized(0.25f, true);
             hostParameter("mixer/channel/ch2/mute")->setValue(Variant(1), true);
         }},
        {"channel label", [&] { hostParameter("mixer/channel/ch3/label")->fromString(String::fromASCII("Keys"), true); }},
        {"inputs", [&] { EXPECT_FALSE(chooseMixerView(*client, 1).failed()); }},
        {"inserts", [&] { EXPECT_FALSE(chooseViewMode(*client, kInsertsMode).failed()); }},
        {"outputs", [&] { EXPECT_FALSE(chooseMixerView(*client, 2).failed()); }},
        {"channels, inspected", [&] {
             EXPECT_FALSE(chooseMixerView(*client, 0).failed());
             EXPECT_FALSE(focusChannel(*client, "mixer/channel/ch2").failed());
         }},
    };
    for (const Step& step : steps) {
        step.change();
        settle();
        expectSameAsFreshRead(step.name);
    }
    // Value changes and the client's own choices keep the tree's make-up: no lookup was made
    // again (the fresh reads are one per step).
    EXPECT_EQ(countHostPageLookups() - lookups, int64(std::size(steps)));
    EXPECT_EQ(readHostPage(*client, nullptr).tempo, "97.00");
}

TEST_F(HostPageLookupsTest, ADescriptionOrAReplacedComponentDropsTheKeptLookups) {
    const HostPageModel before = readHostPage(*client, nullptr);
    ASSERT_EQ(before.title, "Demo Mode");
    int64 lookups = countHostPageLookups();
    readHostPage(*client, nullptr);
    EXPECT_EQ(countHostPageLookups(), lookups) << "nothing changed";

    // The host describes its whole tree again.
    hostParameter("transport/tempo")->fromString(String::fromASCII("133"), true);
    demo->synchronizeAll();
    settle();
    EXPECT_EQ(readHostPage(*client, nullptr).tempo, "133.00");
    EXPECT_EQ(countHostPageLookups(), lookups + 1);
    expectSameAsFreshRead("after the description");

    // "document" made anew for another class: the title parameter the lookups held is gone from
    // the tree, and the read shows the new component's (none).
    auto* document = dynamic_cast<RemoteComponent*>(client->findChildComponent(String::fromASCII("document")));
    ASSERT_NE(document, nullptr);
    const UID otherClass{0x5E1F0A11, 0x0B0E, 0x4C0D, 0x9A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    char classText[UID::kTextBufferSize];
    otherClass.print(classText);
    lookups = countHostPageLookups();
    ASSERT_NE(ClientRootComponent::checkClassText(client.get(), document, classText), nullptr);
    const HostPageModel after = readHostPage(*client, nullptr);
    EXPECT_EQ(countHostPageLookups(), lookups + 1);
    EXPECT_EQ(after.title, "");
    EXPECT_EQ(after.tempo, "133.00");
    expectSameAsFreshRead("after the replaced component");
}

// The host's own tree is no client root: its reads find everything for the read and keep nothing,
// so each read shows the tree as it is then.
TEST_F(HostPageLookupsTest, ATreeThatIsNoClientRootIsReadAfreshEachTime) {
    hostParameter("mixer/channel/ch2/level1")->setNormalized(0.75f, true);
    hostParameter("mixer/channel/ch3/label")->fromString(String::fromASCII("Keys"), true);
    int64 lookups = countHostPageLookups();
    const HostPageModel host = readHostPage(*demo, nullptr);
    EXPECT_EQ(host, readHostPage(*demo, nullptr));
    EXPECT_EQ(countHostPageLookups() - lookups, 2) << "one set of lookups per read";
    ASSERT_GE(host.channels.size(), size_t(3));
    for (const ChannelStrip& strip : host.channels)
        EXPECT_EQ(strip.label, parameterText(hostParameter((strip.path() + "/label").c_str()))) << strip.path();
    EXPECT_EQ(host.channels[2].label, "Keys");
    EXPECT_FLOAT_EQ(host.channels[1].level, 0.75f);
    EXPECT_EQ(host.tempo, parameterText(hostParameter("transport/tempo")));

    hostParameter("mixer/channel/ch2/level1")->setNormalized(0.25f, true);
    hostParameter("mixer/channel/ch3/label")->fromString(String::fromASCII("Bass"), true);
    hostParameter("transport/tempo")->fromString(String::fromASCII("101"), true);
    lookups = countHostPageLookups();
    const HostPageModel changed = readHostPage(*demo, nullptr);
    EXPECT_EQ(countHostPageLookups() - lookups, 1);
    ASSERT_EQ(changed.channels.size(), host.channels.size());
    EXPECT_EQ(changed.channels[2].label, "Bass");
    EXPECT_FLOAT_EQ(changed.channels[1].level, 0.25f);
    EXPECT_EQ(changed.tempo, "101.00");
}

}  // namespace host_page_lookups_test

namespace host_page_lookups_test {

// The client's mixer keeps channels past those the host has: a path through one of them is no
// parameter, and the reason names the channels the host has.
// A strip's volume readout carries its unit at every level, as it does at unity.
TEST_F(HostPageLookupsTest, VolumeReadoutsCarryTheirUnitAtEveryLevel) {
    IParameter* volume = client->findParameterByPath(String::fromASCII("mixer/channel/ch1/volume"));
    ASSERT_NE(volume, nullptr);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "0 dB"}, {"-17.8", "-17.8 dB"}, {"-oo", "-oo dB"}, {"+6", "+6.0 dB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(volume->fromString(String::fromASCII(c.typed), true));
        settle();
        const HostPageModel page = readHostPage(*client, nullptr);
        ASSERT_FALSE(page.channels.empty());
        EXPECT_EQ(page.channels[0].volumeText, c.shown);
    }
}

TEST_F(HostPageLookupsTest, PathsThroughChannelsTheHostDoesNotHaveAreRefused) {
    IParameter* count = client->findParameterByPath(String::fromASCII("mixer/channel/count"));
    ASSERT_NE(count, nullptr);
    Variant used;
    count->getValue(used);
    ASSERT_GT(used.asInt(), 1);
    const std::string last = "ch" + std::to_string(used.asInt());
    const std::string past = "ch" + std::to_string(used.asInt() + 1);
    const std::string has = " (it has ch1 to " + last + ")";
    const struct {
        std::string path;
        bool found;
        std::string refusal;
    } cases[] = {
        {"transport/tempo", true, ""},
        {"mixer/channel/ch1/volume", true, ""},
        {"mixer/channel/" + last + "/volume", true, ""},
        {"mixer/channel/" + past + "/volume", false,
         "no parameter mixer/channel/" + past + "/volume: the host has no channel " + past + " in mixer/channel" + has},
        {"mixer/channel/ch99/mute", false,
         "no parameter mixer/channel/ch99/mute: the host has no channel ch99 in mixer/channel" + has},
        {"mixer/channel/ch999/volume", false, "no parameter mixer/channel/ch999/volume"},
        {"mixer/channel/count", true, ""},
        {"mixer/nothing/ch1/volume", false, "no parameter mixer/nothing/ch1/volume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const PageParameterLookup found = lookUpPageParameter(*client, c.path);
        EXPECT_EQ(found.parameter != nullptr, c.found);
        EXPECT_EQ(found.refusal, c.refusal);
        EXPECT_EQ(findPageParameter(*client, c.path), found.parameter);
    }
}

}  // namespace host_page_lookups_test
