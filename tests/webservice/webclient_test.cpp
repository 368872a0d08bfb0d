// The base of the scheme clients: target, credentials and last status, their copies, the
// classes made by name with their interfaces, and downloads the base refuses with a reason that
// shows no query value.
#include "tessaly/webservice/webclient.h"
#include "tessaly/webservice/webservice.h"
#include "quorix/memorystream.h"
#include "quorix/object/classregistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Tessaly;

namespace webservice_webclient_test {

// A scheme whose clients are the base class.
class BaseProtocol : public Net::IWebClientProtocol {
public:
    const std::string& getProtocol() const override { return scheme; }
    // The local pointer drops its reference when the function returns, so the interface pointer
    // handed out needs a reference of its own; share() provides it, where adopt() would take over
    // the one the local still holds.
    AutoPtr<Net::IWebClient> createClient() override {
        auto client = adopt(new WebClient);
        return share(static_cast<Net::IWebClient*>(client.get()));
    }

private:
    std::string scheme = "plainbase";
};

// A client whose downloads end with a status, to see what setTarget and copies do with it.
class StatusClient : public WebClient {
public:
    // The default arguments are repeated because C++ takes them from the static type of the call:
    // the test below calls through a StatusClient pointer with three arguments. The output and the
    // reason are left untouched.
    tresult downloadData(const std::string&, IStream&, std::string&, const Net::DownloadProgress& = nullptr,
                         const Net::DownloadCancel* = nullptr) override {
        setLastStatus(503);
        return kResultFailed;
    }
};

// The order matters: the status has to be nonzero before setTarget() for the reset to show, and
// nonzero again before clone() for the copied status to be told from a fresh client's 0.
TEST(WebClientTest, KeepsTargetCredentialsAndStatusAndCopiesThem) {
    auto client = adopt(new StatusClient);
    EXPECT_FALSE(client->hasTarget());
    EXPECT_FALSE(client->getCredentials());
    EXPECT_EQ(0, client->getLastStatus());
    EXPECT_EQ(kResultOk, client->setTarget(String()));
    EXPECT_TRUE(client->hasTarget());  // an empty target is still set
    auto output = adopt(new MemoryStream);
    std::string reason;
    // Called only for its side effect of setting the status to 503; the failure result is expected
    // and ignored.
    client->downloadData("plainbase:///a", *output, reason);
    EXPECT_EQ(503, client->getLastStatus());
    client->setTarget(String::fromASCII("folder/a"));
    EXPECT_EQ(0, client->getLastStatus()) << "a new target forgets the last status";
    // Brings back the 503 that setTarget() has just reset, so that the copy has a status worth
    // comparing.
    client->downloadData("plainbase:///a", *output, reason);
    auto credentials = Net::WebService::instance().createCredentials();
    client->setCredentials(credentials);

    auto copy = adopt(static_cast<WebClient*>(client->clone()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->hasTarget());
    EXPECT_TRUE(copy->getTarget() == String::fromASCII("folder/a"));
    EXPECT_EQ(credentials, copy->getCredentials());  // shared, not duplicated
    EXPECT_EQ(503, copy->getLastStatus());

    // The original is emptied only after the copy was made; the last two checks then show that the
    // copy holds its own target and its own hold on the credentials.
    EXPECT_EQ(kResultOk, client->clearTarget());
    client->setCredentials(nullptr);
    EXPECT_FALSE(client->hasTarget());
    // getTarget() is empty both for a cleared target and for one set to an empty string; only
    // hasTarget() tells the two apart.
    EXPECT_TRUE(client->getTarget().isEmpty());
    EXPECT_FALSE(client->getCredentials());
    EXPECT_TRUE(copy->hasTarget());
    EXPECT_EQ(credentials, copy->getCredentials());
}

TEST(WebClientTest, BothClassesAreMadeByNameWithTheirInterfaces) {
    const struct {
        const char* name;
        bool fileClient;
    } cases[] = {
        {"WebClient", false},
        {"SimpleFileClient", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetaClass* record = ClassRegistry::instance().findClass(c.name);
        // A failed ASSERT leaves the whole test, not just this round of the loop, so the later
        // names would not be tried.
        ASSERT_TRUE(record);
        auto object = adopt(record->createObject());
        ASSERT_TRUE(object);
        EXPECT_STREQ(c.name, object->getClass()->getName());
        EXPECT_TRUE(object->canCast(&WebClient::metaClass));
        auto client = queryInterfacePtr<Net::IWebClient>(static_cast<IObject*>(object.get()));
        ASSERT_TRUE(client);
        auto fileClient = queryInterfacePtr<IWebFileClient>(static_cast<IObject*>(object.get()));
        // Checks both directions: the plain client must not offer the file interface, and the file
        // client must.
        EXPECT_EQ(c.fileClient, fileClient != nullptr);
        if (fileClient) {
            WebFileInfo info;
            // Filled with a nonzero pattern first, so a getFileInfo() that returned success
            // without writing to the record would fail the zero checks below.
            memset(info.bytes, 0xAB, sizeof info.bytes);
            EXPECT_EQ(kResultOk, fileClient->getFileInfo(String::fromASCII("plainbase:///a"), info));
            EXPECT_EQ(WebFileInfo().bytes[0], info.bytes[0]);
            for (uint8 byte : info.bytes)
                EXPECT_EQ(0, byte);
        }
        auto output = adopt(new MemoryStream);
        std::string reason;
        // Run for both classes, which shows that offering the file interface does not change how
        // downloads are refused. In the reason the key name stays and its value becomes three
        // asterisks.
        EXPECT_EQ(kNotImplemented, client->downloadData("plainbase:///f?key=secret", *output, reason));
        EXPECT_EQ("\"plainbase:///f?key=***\" cannot be downloaded by this client", reason);
        EXPECT_EQ(0, client->getLastStatus());
    }
}

// The simple file client answers all eight file operations: what it knows (nothing) as success,
// every change as not offered.
TEST(WebClientTest, TheSimpleFileClientAnswersEveryFileOperation) {
    auto client = adopt(new SimpleFileClient);
    auto files = queryInterfacePtr<IWebFileClient>(static_cast<IObject*>(client.get()));
    ASSERT_TRUE(files);
    const String url = String::fromASCII("plainbase:///folder/a.wav");
    const String other = String::fromASCII("plainbase:///b.wav");
    auto data = adopt(new MemoryStream);
    std::vector<String> names;
    WebFileInfo info;
    // The lambdas capture by reference, so the locals they use are declared before the table. Each
    // call runs only inside the loop, where the trace names the operation that failed.
    const struct {
        const char* name;
        std::function<tresult()> call;
        tresult result;
    } cases[] = {
        {"getFileInfo", [&] { return files->getFileInfo(url, info); }, kResultOk},
        {"deleteResource", [&] { return files->deleteResource(url); }, kNotImplemented},
        {"copyResource", [&] { return files->copyResource(url, other); }, kNotImplemented},
        {"readFolder", [&] { return files->readFolder(url, names); }, kResultOk},
        {"makeFolder", [&] { return files->makeFolder(url); }, kNotImplemented},
        {"moveResource", [&] { return files->moveResource(url, other); }, kNotImplemented},
        {"uploadData", [&] { return files->uploadData(url, *data); }, kNotImplemented},
        {"renameResource", [&] { return files->renameResource(url, other); }, kNotImplemented},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.call());
    }
    // The vector started empty, so this shows that readFolder() added no names although it
    // reported success.
    EXPECT_TRUE(names.empty());
}

// Protocols are WebClientProtocols: the scheme, whether registered, their own clients; the
// webservice protocol is made by name.
TEST(WebClientTest, TheServiceProtocolIsAWebClientProtocolMadeByName) {
    EXPECT_FALSE(ClassRegistry::instance().findClass("WebClientProtocol")->createObject()) << "made only as a part";
    MetaClass* record = ClassRegistry::instance().findClass("ServiceProtocol");
    ASSERT_TRUE(record);
    auto object = adopt(record->createObject());
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->canCast(&WebClientProtocol::metaClass));
    // A plain pointer without a reference of its own; it is valid only while object lives.
    auto* protocol = static_cast<ServiceProtocol*>(object.get());
    EXPECT_EQ("webservice", protocol->getProtocol());
    EXPECT_FALSE(protocol->isRegistered());
    // Set before cloning: a new protocol starts as not registered, so a true flag in the copy can
    // only have come from the original.
    protocol->setRegistered(true);
    auto copy = adopt(static_cast<ServiceProtocol*>(protocol->clone()));
    EXPECT_EQ("webservice", copy->getProtocol());
    EXPECT_TRUE(copy->isRegistered());
    AutoPtr<Net::IWebClient> client = protocol->createClient();
    ASSERT_TRUE(client);
    // createClient() promises only the interface, so the cast at run time is what proves the
    // concrete class.
    EXPECT_TRUE(dynamic_cast<ServiceClient*>(client.get()));
}

// The webservice scheme's client is made by name too; it refuses what its server refuses before
// sending, and its last status stays 0 then.
TEST(WebClientTest, TheServiceClientIsMadeByNameAndRefusesOtherAddresses) {
    MetaClass* record = ClassRegistry::instance().findClass("ServiceClient");
    ASSERT_TRUE(record);
    auto object = adopt(record->createObject());
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->canCast(&WebClient::metaClass));
    auto client = queryInterfacePtr<Net::IWebClient>(static_cast<IObject*>(object.get()));
    ASSERT_TRUE(client);
    // Locals are destroyed in reverse order, so the server, declared first, outlives the client
    // that was given its plain pointer.
    auto server = adopt(new WebAPIV1Server);
    ServiceClient own(server.get());
    const struct {
        const char* url;
        const char* reason;
    } cases[] = {
        {"https://example.com/a?token=secret", "\"https://example.com/a?token=***\" is no webservice address"},
        {"webservice:///deleteAccount.action", "the webservice action \"deleteAccount.action\" is not allowed"},
        {"webservice:", "the webservice address has no path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto output = adopt(new MemoryStream);
        std::string reason;
        // A refused address is kResultFailed here, unlike the base class, which answers
        // kNotImplemented because it offers no downloads at all.
        EXPECT_EQ(kResultFailed, own.downloadData(c.url, *output, reason));
        EXPECT_EQ(c.reason, reason);
        EXPECT_EQ(0, own.getLastStatus());
    }
}

TEST(WebClientTest, TheBaseRefusesDownloadsWithoutShowingQueryValues) {
    // A local service rather than the shared instance(), so the scheme registered here does not
    // reach other tests.
    Net::WebService service;
    auto protocol = std::make_shared<BaseProtocol>();
    std::string reason;
    ASSERT_TRUE(service.registerProtocol(protocol, &reason)) << reason;
    auto credentials = service.createCredentials();
    credentials->setAttributes({{"AuthToken", "secret"}});
    // This form returns the data itself, so null is the only sign of failure and the reason
    // carries the explanation.
    EXPECT_EQ(nullptr, service.download("plainbase:///file?token=secret", reason, nullptr, credentials));
    EXPECT_EQ("\"plainbase:///file?token=***\" cannot be downloaded by this client", reason);
    auto output = adopt(new MemoryStream);
    // Starts at -1, so the 0 checked afterwards must have been written by downloadData().
    int32 status = -1;
    EXPECT_EQ(kNotImplemented, service.downloadData("plainbase:///file?token=secret", *output, &status, reason,
                                                    nullptr, credentials));
    EXPECT_EQ(0, status);
    EXPECT_EQ("\"plainbase:///file?token=***\" cannot be downloaded by this client", reason);
    // No protocol is registered for this scheme, so the service itself refuses, with kResultFailed
    // instead of the client's kNotImplemented. The reason still holds the previous text, so the
    // exact match also shows that it is replaced.
    EXPECT_EQ(kResultFailed, service.downloadData("elsewhere:///file?token=secret", *output, &status, reason));
    EXPECT_EQ("\"elsewhere:///file?token=***\" has no scheme that is served", reason);
    // Comes last because the downloads above need the scheme registered; the protocol is passed by
    // reference, and the test's own shared pointer keeps it alive through the call.
    EXPECT_TRUE(service.unregisterProtocol(*protocol));
}

}  // namespace webservice_webclient_test
