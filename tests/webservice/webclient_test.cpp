// The base of the scheme clients: target, credentials, and downloads it refuses with a reason
// that shows no query value.
#include "tessaly/webservice/webclient.h"

#include <gtest/gtest.h>

using namespace Tessaly;

namespace webservice_webclient_test {

// A scheme whose clients are the base class.
class BaseProtocol : public Net::IWebClientProtocol {
public:
    const std::string& getProtocol() const override { return scheme; }
    std::unique_ptr<Net::IWebClient> createClient() override { return std::make_unique<WebClient>(); }

private:
    std::string scheme = "plainbase";
};

TEST(WebClientTest, KeepsTargetAndCredentialsAndCopiesThem) {
    WebClient client;
    EXPECT_FALSE(client.hasTarget());
    EXPECT_FALSE(client.getCredentials());
    client.setTarget(String());
    EXPECT_TRUE(client.hasTarget());  // an empty target is still set
    client.setTarget(String::fromASCII("folder/a"));
    auto credentials = Net::WebService::instance().createCredentials();
    client.setCredentials(credentials);

    WebClient copy(client);
    EXPECT_TRUE(copy.hasTarget());
    EXPECT_TRUE(copy.getTarget() == String::fromASCII("folder/a"));
    EXPECT_EQ(credentials, copy.getCredentials());  // shared, not duplicated

    client.clearTarget();
    client.setCredentials(nullptr);
    EXPECT_FALSE(client.hasTarget());
    EXPECT_TRUE(client.getTarget().isEmpty());
    EXPECT_FALSE(client.getCredentials());
    EXPECT_TRUE(copy.hasTarget());
    EXPECT_EQ(credentials, copy.getCredentials());
}

TEST(WebClientTest, TheBaseRefusesDownloadsWithoutShowingQueryValues) {
    Net::WebService service;
    auto protocol = std::make_shared<BaseProtocol>();
    std::string reason;
    ASSERT_TRUE(service.registerProtocol(protocol, &reason)) << reason;
    auto credentials = service.createCredentials();
    credentials->setAttributes({{"AuthToken", "secret"}});
    EXPECT_EQ(nullptr, service.download("plainbase:///file?token=secret", reason, nullptr, credentials));
    EXPECT_EQ("\"plainbase:///file?token=***\" cannot be downloaded by this client", reason);
    EXPECT_TRUE(service.unregisterProtocol(*protocol));
}

}  // namespace webservice_webclient_test
