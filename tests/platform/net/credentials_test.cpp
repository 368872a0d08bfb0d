// Web credentials: the list is copied in and out, replaced whole, and emptied by wipe.
#include "quorix/net/webservice.h"

#include <gtest/gtest.h>

namespace net_credentials_test {

using Quorix::Net::WebCredentials;

TEST(WebCredentials, KeepACopyOfTheListInOrderAndReplaceItWhole) {
    std::shared_ptr<WebCredentials> credentials = Quorix::Net::WebService::instance().createCredentials();
    ASSERT_TRUE(credentials);
    EXPECT_TRUE(credentials->empty());

    WebCredentials::Attributes list = {{"ServiceURL", "https://h/v1"}, {"AuthToken", "secret"}, {"Empty", ""}};
    credentials->setAttributes(list);
    list[1].second = "changed by the caller";
    EXPECT_EQ("secret", credentials->get("AuthToken"));
    EXPECT_TRUE(credentials->has("Empty"));
    EXPECT_FALSE(credentials->has("CipherKey"));
    EXPECT_EQ("", credentials->get("CipherKey"));

    WebCredentials::Attributes out = {{"stale", "value"}};
    credentials->getAttributes(out);
    EXPECT_EQ((WebCredentials::Attributes{{"ServiceURL", "https://h/v1"}, {"AuthToken", "secret"}, {"Empty", ""}}), out);

    credentials->setAttributes({{"AuthToken", "other"}});
    EXPECT_FALSE(credentials->has("ServiceURL"));
    EXPECT_EQ("other", credentials->get("AuthToken"));
    credentials->setAttributes(out);  // the same list again
    credentials->getAttributes(list);
    EXPECT_EQ(out, list);

    Quorix::Net::WipeAttributes(out);
    EXPECT_TRUE(out.empty());
    credentials->wipe();
    EXPECT_TRUE(credentials->empty());
    EXPECT_EQ("", credentials->get("AuthToken"));
}

}  // namespace net_credentials_test
