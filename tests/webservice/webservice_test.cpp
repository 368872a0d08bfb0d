// The web-service clients' addresses: https only, with a host, "/v2" for the version-2 API;
// the shipped addresses unless the user settings name others.
#include "tessaly/webservice/webservice.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/storage/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;

namespace webservice_test {

// Gives the address as a UTF-8 std::string, so that the tests can compare it with literals. The
// characters are copied into the result before the temporary MutableCString ends, so the caller
// holds nothing that points into it.
std::string text(const Url& url) {
    String value;
    url.getUrl(value, false);
    return MutableCString(value, Encoding::kUTF8).text();
}

// The user settings are shared by the whole process, so they are reset on both sides of each test.
// The destructor also runs when an ASSERT leaves the test early, so the addresses one test writes
// can't reach the next.
class WebServiceTest : public ::testing::Test {
protected:
    WebServiceTest() { Settings::resetUserSettings(); }
    ~WebServiceTest() override { Settings::resetUserSettings(); }
};

TEST_F(WebServiceTest, OnlyHttpsAddressesWithAHostAreTaken) {
    const struct {
        bool version2;
        const char* address;
        int32 error;
        const char* taken;
    } cases[] = {
        {false, "https://register.example.com", Error::kNone, "https://register.example.com/"},
        {false, "HTTPS://register.example.com/path", Error::kNone, "https://register.example.com/path"},
        {true, "https://api.example.com", Error::kNone, "https://api.example.com/v2"},
        {true, "https://api.example.com/v2", Error::kNone, "https://api.example.com/v2"},
        {true, "https://api.example.com/v2/", Error::kNone, "https://api.example.com/v2"},
        {true, "https://api.example.com/v3", Error::kWrongPath, ""},
        {false, "http://register.example.com", Error::kNotSecure, ""},
        {true, "ftp://api.example.com/v2", Error::kNotSecure, ""},
        {false, "register.example.com", Error::kNotSecure, ""},
        {false, "\x01\x02 garbage ::", Error::kNotSecure, ""},
        {false, "https://", Error::kNoHost, ""},
        {false, "", Error::kNotConfigured, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.address);
        // Each row gets a new client. The two adopt calls give unrelated AutoPtr types, so both
        // arms are converted to the base pointer to give the conditional one type.
        auto client = row.version2 ? AutoPtr<WebServiceClient>(adopt(new Server))
                                   : AutoPtr<WebServiceClient>(adopt(new WebAPIV1Server));
        // A valid address goes in first. Without it, the later check that a refusal leaves no
        // address would pass even if the refusal had left the old one in place.
        ASSERT_TRUE(client->setServiceAddress(String::fromASCII("https://before.example.com")));
        Error error;
        EXPECT_EQ(client->setServiceAddress(String::fromUTF8(row.address), &error),
                  row.error == Error::kNone);
        EXPECT_EQ(error.code, row.error);
        EXPECT_EQ(error.message.isEmpty(), row.error == Error::kNone);
        EXPECT_EQ(client->hasServiceAddress(), row.error == Error::kNone) << "a refusal leaves no address";
        if (row.error == Error::kNone) {
            EXPECT_EQ(text(client->getServiceAddress()), row.taken);
        }
    }
}

TEST_F(WebServiceTest, TheShippedAddressesUnlessTheUserSettingsNameOthers) {
    auto v1 = adopt(new WebAPIV1Server);
    auto v2 = adopt(new Server);
    ASSERT_TRUE(v1->configure());
    ASSERT_TRUE(v2->configure());
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the prefix.
    EXPECT_EQ(text(v1->getServiceAddress()).rfind("https://", 0), 0u);
    EXPECT_EQ(text(v2->getServiceAddress()).rfind("https://", 0), 0u);
    EXPECT_NE(text(v2->getServiceAddress()).find("/v2"), std::string::npos);

    Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII(WebServiceClient::kSection));
    section->setString("apiV1", String::fromASCII("https://own.example.org"));
    section->setString("apiV2", String::fromASCII("http://own.example.org"));
    // The same two clients are configured again, so the user's values have to displace the shipped
    // addresses they already hold.
    EXPECT_TRUE(v1->configure());
    EXPECT_EQ(text(v1->getServiceAddress()), "https://own.example.org/");
    Error error;
    EXPECT_FALSE(v2->configure(&error)) << "a user's http address is refused, not replaced by the shipped one";
    EXPECT_EQ(error.code, Error::kNotSecure);
    EXPECT_FALSE(v2->hasServiceAddress());
}

// Both generations answer IServer; the first offers only its first operations and answers the
// others as not offered, before anything is sent.
TEST(ServerInterfaceTest, BothGenerationsAnswerTheirOperations) {
    auto v1 = adopt(new WebAPIV1Server);
    auto v2 = adopt(new Server);
    ASSERT_TRUE(v1->setServiceAddress(String::fromASCII("https://register.example.com")));
    ASSERT_TRUE(v2->setServiceAddress(String::fromASCII("https://api.example.com/v2")));
    ContentParameters content;
    content.contentId = String::fromASCII("77");
    content.productId = String::fromASCII("3");
    // The server pointers are only lent by v1 and v2, which must outlive the loop. Mind the kinds:
    // the first generation answers 2 and the second 1. An empty contentUrl means that only the
    // start of the URL is checked.
    const struct {
        const char* name;
        Object* server;
        int32 kind;
        bool secondId;
        bool credentials;
        const char* contentUrl;
    } cases[] = {
        {"first generation", v1.get(), 2, false, true, "webservice:///downloadContentPackage.action?contentId=77"},
        {"second generation", v2.get(), 1, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = queryInterfacePtr<IServer>(static_cast<IObject*>(c.server));
        ASSERT_TRUE(server);
        void* other = nullptr;
        // The second id isn't IServer::iid, so queryInterfacePtr can't ask for it. The raw call
        // hands over a counted reference on success, which has to be released by hand below.
        EXPECT_EQ(c.secondId, static_cast<IObject*>(c.server)->queryInterface(IServer::kSecondGenerationIID, &other) == kResultOk);
        if (other)
            static_cast<IServer*>(other)->release();
        EXPECT_EQ(c.kind, server->getServerKind());
        FormFields values;
        values.set("ServiceURL", "https://register.example.com");
        EXPECT_EQ(c.credentials, server->createServiceCredentials(values) != nullptr);
        // The first generation's URL carries only the contentId, 77, and not the productId.
        const std::string url = server->getContentDownloadUrl(content);
        if (*c.contentUrl)
            EXPECT_EQ(c.contentUrl, url);
        else
            EXPECT_EQ(0u, url.rfind("https://api.example.com/v2/", 0)) << url;
    }

    // From here on, an operation that isn't offered must answer with null, or with an empty string
    // where it returns text, even for default parameters or a null argument.
    auto first = queryInterfacePtr<IServer>(static_cast<IObject*>(v1.get()));
    StorageParameters storage;
    CollaborationParameters collaboration;
    RequestParameters request;
    EXPECT_EQ(nullptr, first->downloadContent(content));
    EXPECT_EQ(nullptr, first->signIn(SignInParameters()));
    EXPECT_EQ(nullptr, first->getUserProfile(request));
    EXPECT_EQ(nullptr, first->listStorageFolder(storage));
    EXPECT_EQ(nullptr, first->makeStorageList(nullptr));
    EXPECT_EQ(nullptr, first->listCollaborators(collaboration));
    EXPECT_EQ("", first->getStorageDownloadUrl(storage));
    std::string reason;
    // The upload also has to say why it gave null, through the reason argument.
    EXPECT_EQ(nullptr, first->uploadAsset("/etc/hostname", AssetParams(), &reason));
    EXPECT_FALSE(reason.empty());
}

// The request and result classes of both generations are made by name, with their interfaces.
TEST(ServerInterfaceTest, RequestAndResultClassesAreMadeByName) {
    // parent is the direct parent class. The two flags are separate because AsyncServiceRequest
    // answers IRequestResult but not IServerResult, while ServerResult answers both.
    const struct {
        const char* name;
        const MetaClass* parent;
        bool requestResult;
        bool serverResult;
    } cases[] = {
        {"ServiceRequest", &Object::metaClass, false, false},
        {"AsyncServiceRequest", &ServiceRequest::metaClass, true, false},
        {"ServiceResponse", &Object::metaClass, false, false},
        {"ServerResult", &Object::metaClass, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetaClass* record = ClassRegistry::instance().findClass(c.name);
        ASSERT_TRUE(record);
        EXPECT_EQ(c.parent, record->getParent());
        // createObject returns a reference that belongs to the caller, so it is adopted; the class
        // record above is used without being released.
        auto object = adopt(record->createObject());
        ASSERT_TRUE(object);
        EXPECT_STREQ(c.name, object->getClass()->getName());
        auto result = queryInterfacePtr<IRequestResult>(static_cast<IObject*>(object.get()));
        EXPECT_EQ(c.requestResult, result != nullptr);
        EXPECT_EQ(c.serverResult, queryInterfacePtr<IServerResult>(static_cast<IObject*>(object.get())) != nullptr);
        if (result) {
            // A result without an answer: no network, no payload.
            String code;
            result->getResultCode(code);
            EXPECT_EQ("NetworkFailed", std::string(MutableCString(code, Encoding::kUTF8).text()));
            // adopt accepts null, so a missing stream simply becomes an empty pointer.
            AutoPtr<IStream> payload = adopt(result->getResultStream());
            EXPECT_FALSE(payload);
            auto dictionary = adopt(new StringDictionary);
            EXPECT_FALSE(result->getResultDictionary(*dictionary));
        }
    }

    // The path of a first-generation request travels first, as its field "request".
    ServiceRequest request("registration.action");
    // Set after the constructor has stored the path, so this field must come second in entries(),
    // which keeps the order of insertion.
    request.parameters.set("customer.email", "ann@example.com");
    request.response = adopt(new ServiceResponse);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"request", "registration.action"},
                                                                 {"customer.email", "ann@example.com"}}),
              request.parameters.entries());
    // Without a path, no "request" field is added.
    EXPECT_TRUE(ServiceRequest().parameters.empty());
    auto copy = adopt(static_cast<ServiceRequest*>(request.clone()));
    EXPECT_EQ(request.parameters.entries(), copy->parameters.entries());
    // The clone has equal parameters but points to the very same response object, so the response
    // is shared and not duplicated.
    EXPECT_EQ(request.response.get(), copy->response.get());
}

}  // namespace webservice_test
