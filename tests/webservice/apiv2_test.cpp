// The version-2 web API against an HTTPS server of the test process on loopback: every account
// and content call (method, path, fields in order, answer, result code and text), error answers,
// raw answers, expired tokens, network failures and the secrets kept out of URLs and logs.
#include "tessaly/webservice/webservice.h"
#include "quorix/object/message.h"
#include "quorix/system/service.h"
#include "quorix/system/system.h"

#include "loopback_https.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace Tessaly;

namespace webservice_apiv2_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string text(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

std::string readAll(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    int32 got;
    while (stream && (got = stream->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(got));
    return bytes;
}

Fields fieldsOf(const std::string& encoded) {
    return FormFields::decode(encoded).entries();
}

// What the server was sent.
struct Received {
    std::string method;
    std::string path;
    Fields query;
    Fields body;
    std::string contentType;
    std::string target;
};

struct ServerCertificates {
    ServerCertificates() : files(Quorix::Test::makeLoopbackCertificate(folder.path, "apiv2")) {}
    Quorix::Test::TemporaryFolder folder{"tessaly-apiv2-test"};
    Quorix::Test::CertificateFiles files;
};

const ServerCertificates& serverCertificates() {
    static const ServerCertificates* made = new ServerCertificates;  // kept until exit
    return *made;
}

struct Answer {
    int status = 200;
    std::string body = R"({"resultCode":"OK","resultText":"","response":{}})";
    std::string type = "application/json";
};

class ApiV2Test : public ::testing::Test {
protected:
    ApiV2Test() : https(serverCertificates().files) {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            Received r;
            r.method = request.method;
            r.path = request.path;
            r.target = request.target;
            const size_t question = request.target.find('?');
            if (question != std::string::npos)
                r.query = fieldsOf(request.target.substr(question + 1));
            r.contentType = request.get_header_value("Content-Type");
            if (request.method == "POST")
                r.body = fieldsOf(request.body);
            received.push_back(r);
            response.status = answer.status;
            response.set_content(answer.body, answer.type.c_str());
        };
        https.server.Get("/v2/.*", handler);
        https.server.Post("/v2/.*", handler);
        Quorix::Net::TransportOptions options;
        options.trustedCertificates = serverCertificates().files.certificate;
        server.setTransport(Quorix::Net::HttpTransport::create(options));
        server.setLanguage("en");
        EXPECT_TRUE(server.setServiceAddress(String::fromASCII(https.url("/v2").c_str())));
    }

    // Runs the call to its end.
    AutoPtr<IAsyncOperation> run(IAsyncOperation* started) {
        AutoPtr<IAsyncOperation> operation = adopt(started);
        EXPECT_TRUE(operation);
        if (operation)
            EXPECT_TRUE(pump.until([&] { return operation->getState() >= IAsyncOperation::kCompleted; }));
        return operation;
    }

    static std::string codeOf(IAsyncOperation* operation) {
        String code;
        if (ServerResult* result = getServerResult(operation))
            result->getResultCode(code);
        return text(code);
    }
    static std::string textOf(IAsyncOperation* operation) {
        String value;
        if (ServerResult* result = getServerResult(operation))
            result->getResultText(value);
        return text(value);
    }

    Quorix::Test::LoopbackHttpsServer https;
    Quorix::Test::SignalPump pump;
    Server server;
    std::mutex mutex;
    std::vector<Received> received;
    Answer answer;
};

TEST_F(ApiV2Test, EachCallSendsItsFieldsInOrder) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("tok");
    UserRegistration registration;
    registration.userName = String::fromASCII("ann");
    registration.password = String::fromASCII("pw 1&=");
    registration.passwordRepeat = String::fromASCII("pw 1&=");
    registration.email = String::fromASCII("ann@example.com");
    registration.firstName = String::fromUTF8("Änne");
    registration.lastName = String::fromASCII("Lee");
    registration.terms = false;
    registration.wantsEmail = true;
    SignInParameters signIn;
    signIn.userName = String::fromASCII("ann");
    signIn.password = String::fromASCII("secret");
    signIn.clientId = String::fromASCII("c1");
    ContentParameters content;
    content.accessToken = String::fromASCII("tok");
    content.contentId = String::fromASCII("77");
    ContentParameters product = content;
    product.productId = String::fromASCII("p9");
    IceConfigParameters ice;
    ice.accessToken = String::fromASCII("tok");
    ice.ttl = 3600;
    DeveloperTokenParameters developer;
    developer.accessToken = String::fromASCII("tok");
    developer.publicKey = String::fromASCII("KEY");
    PreferencesParameters preferences;
    preferences.accessToken = String::fromASCII("tok");
    preferences.clientId = String::fromASCII("c1");
    preferences.tracking = true;

    const struct {
        const char* name;
        std::function<IAsyncOperation*()> call;
        const char* method;
        const char* path;
        Fields fields;
    } cases[] = {
        {"registerUser", [&] { return server.registerUser(registration); }, "POST", "/v2/user/register",
         {{"userName", "ann"}, {"password", "pw 1&="}, {"passwordRepeat", "pw 1&="}, {"email", "ann@example.com"},
          {"firstName", "Änne"}, {"lastName", "Lee"}, {"countryCode", ""}, {"terms", "0"}, {"wantsEmail", "1"},
          {"language", "en"}}},
        {"signIn", [&] { return server.signIn(signIn); }, "POST", "/v2/user/get_token",
         {{"username", "ann"}, {"password", "secret"}, {"client_id", "c1"}, {"language", "en"}}},
        {"getContentVersion", [&] { return server.getContentVersion(content); }, "GET", "/v2/content/version",
         {{"contentId", "77"}, {"access_token", "tok"}, {"language", "en"}}},
        {"getContentVersion with product", [&] { return server.getContentVersion(product); }, "GET", "/v2/content/version",
         {{"productId", "p9"}, {"contentId", "77"}, {"access_token", "tok"}, {"language", "en"}}},
        {"getFirebaseToken", [&] { return server.getFirebaseToken(token); }, "GET", "/v2/user/get_firebase_token",
         {{"access_token", "tok"}, {"language", "en"}}},
        {"getIceConfig", [&] { return server.getIceConfig(ice); }, "GET", "/v2/user/get_ice_config",
         {{"ttl", "3600"}, {"access_token", "tok"}, {"language", "en"}}},
        {"getDeveloperToken", [&] { return server.getDeveloperToken(developer); }, "GET", "/v2/user/get_developer_token",
         {{"publicKey", "KEY"}, {"access_token", "tok"}, {"language", "en"}}},
        {"getSegmentToken", [&] { return server.getSegmentToken(String::fromASCII("c1")); }, "GET",
         "/v2/user/get_segment_token", {{"client_id", "c1"}, {"platform_id", "win"}, {"language", "en"}}},
        {"getUserProfile", [&] { return server.getUserProfile(token); }, "GET", "/v2/user/profile",
         {{"access_token", "tok"}, {"language", "en"}}},
        {"setUserPreferences", [&] { return server.setUserPreferences(preferences); }, "POST", "/v2/user/preferences",
         {{"client_id", "c1"}, {"tracking", "1"}, {"access_token", "tok"}, {"language", "en"}}},
        {"downloadContent", [&] { return server.downloadContent(product); }, "GET", "/v2/content/download",
         {{"productId", "p9"}, {"contentId", "77"}, {"access_token", "tok"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        auto operation = run(c.call());
        EXPECT_EQ(IAsyncOperation::kCompleted, operation->getState());
        EXPECT_EQ("OK", codeOf(operation.get()));
        EXPECT_EQ("", textOf(operation.get()));
        ASSERT_EQ(1u, received.size());
        EXPECT_EQ(c.method, received[0].method);
        EXPECT_EQ(c.path, received[0].path);
        if (received[0].method == "POST") {
            EXPECT_EQ(c.fields, received[0].body);
            EXPECT_TRUE(received[0].query.empty());
            EXPECT_EQ("application/x-www-form-urlencoded", received[0].contentType);
        } else {
            EXPECT_EQ(c.fields, received[0].query);
        }
    }
}

TEST_F(ApiV2Test, AnswersBecomeResultCodesAndTexts) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("tok");
    const struct {
        const char* name;
        Answer answer;
        int32 state;
        const char* code;
        const char* text;
        const char* value;  // getResultValue of "id"
    } cases[] = {
        {"object", {200, R"({"resultCode":"OK","response":{"id":"42"}})", "application/json"}, IAsyncOperation::kCompleted, "OK", "", "42"},
        {"number", {200, R"({"resultCode":"OK","response":3})", "application/json"}, IAsyncOperation::kCompleted, "OK", "", "3"},
        {"server code", {200, R"({"resultCode":"UserExists","resultText":"Taken."})", "application/json"},
         IAsyncOperation::kCompleted, "UserExists", "Taken.", ""},
        {"server code without text", {200, R"({"resultCode":"UserExists"})", "application/json"},
         IAsyncOperation::kCompleted, "UserExists", "The request failed (UserExists).", ""},
        {"code in other case", {200, R"({"resultCode":"ok"})", "application/json"}, IAsyncOperation::kCompleted, "ok",
         "The request failed (ok).", ""},
        {"text from response string", {200, R"({"resultCode":"Error","response":"No such user"})", "application/json"},
         IAsyncOperation::kCompleted, "Error", "No such user", "No such user"},
        {"error page", {500, "<html>oops</html>", "text/html"}, IAsyncOperation::kFailed, "ProtocolFailed",
         "An error occurred at the server (Status 500).", ""},
        {"not found", {404, "", "text/plain"}, IAsyncOperation::kFailed, "ProtocolFailed",
         "An error occurred at the server (Status 404).", ""},
        {"error with a code", {403, R"({"resultCode":"Forbidden","resultText":"No."})", "application/json"},
         IAsyncOperation::kFailed, "Forbidden", "No.", ""},
        {"not JSON", {200, "hello", "application/json"}, IAsyncOperation::kCompleted, "ProtocolFailed",
         "An error occurred at the server (Status 200).", ""},
        {"cut JSON", {200, R"({"resultCode":"OK","response":{"id":)", "application/json"}, IAsyncOperation::kCompleted,
         "ProtocolFailed", "An error occurred at the server (Status 200).", ""},
        {"wrong content type", {200, R"({"resultCode":"OK"})", "text/html"}, IAsyncOperation::kCompleted, "ProtocolFailed",
         "An error occurred at the server (Status 200).", ""},
        {"empty", {200, "", "application/json"}, IAsyncOperation::kCompleted, "ProtocolFailed",
         "An error occurred at the server (Status 200).", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        auto operation = run(server.getUserProfile(token));
        EXPECT_EQ(c.state, operation->getState());
        EXPECT_EQ(c.code, codeOf(operation.get()));
        EXPECT_EQ(c.text, textOf(operation.get()));
        String value;
        getServerResult(operation.get())->getResultValue(value, "id");
        EXPECT_EQ(c.value, text(value));
    }
}

struct SignalCounter : Quorix::System::StaticService<IObserver> {
    void notify(ISubject*, const IMessage& message) override {
        if (std::string(message.getID().text()) == "accessTokenExpired")
            count++;
    }
    int count = 0;
};

TEST_F(ApiV2Test, AnInvalidTokenAsksForANewSignIn) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("old");
    SignalCounter counter;
    Server::instance().addObserver(&counter);
    const struct {
        const char* body;
        bool expired;
        const char* text;
    } cases[] = {
        {R"({"resultCode":"Error","response":"invalid token"})", true, "Your authorization has expired. Please log in again."},
        {R"({"resultCode":"Error","response":"The Invalid Token was refused"})", true,
         "Your authorization has expired. Please log in again."},
        {R"({"resultCode":"OK","response":"invalid token"})", false, "invalid token"},
        {R"({"resultCode":"Error","response":{"message":"invalid token"}})", false, "The request failed (Error)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answer = Answer{200, c.body, "application/json"};
        const int before = counter.count;
        auto operation = run(server.getUserProfile(token));
        EXPECT_EQ(c.expired, getServerResult(operation.get())->isTokenExpired());
        EXPECT_EQ(c.text, textOf(operation.get()));
        EXPECT_EQ(c.expired ? 1 : 0, counter.count - before);
    }
    Server::instance().removeObserver(&counter);
}

TEST_F(ApiV2Test, ARawAnswerIsOnlyOKWithASuccessfulStatus) {
    ASSERT_TRUE(https.valid());
    ContentParameters content;
    content.accessToken = String::fromASCII("tok");
    content.contentId = String::fromASCII("5");
    const struct {
        int status;
        const char* code;
        int32 state;
    } cases[] = {
        {200, "OK", IAsyncOperation::kCompleted},
        {404, "ProtocolFailed", IAsyncOperation::kFailed},
        {500, "ProtocolFailed", IAsyncOperation::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        answer = Answer{c.status, "package bytes", "application/octet-stream"};
        auto operation = run(server.downloadContent(content));
        EXPECT_EQ(c.state, operation->getState());
        EXPECT_EQ(c.code, codeOf(operation.get()));
        AutoPtr<IStream> stream = adopt(getServerResult(operation.get())->getResultStream());
        EXPECT_EQ("package bytes", readAll(stream.get()));
    }
}

TEST_F(ApiV2Test, NoAnswerIsANetworkFailure) {
    RequestParameters token;
    token.accessToken = String::fromASCII("tok");
    // A server whose certificate is not trusted, then a port nobody listens on.
    Quorix::Test::TemporaryFolder folder("tessaly-apiv2-other");
    Quorix::Test::LoopbackHttpsServer stranger(Quorix::Test::makeLoopbackCertificate(folder.path, "stranger"));
    ASSERT_TRUE(stranger.valid());
    stranger.server.Get("/v2/.*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"resultCode":"OK"})", "application/json");
    });
    std::string closed;
    {
        Quorix::Test::LoopbackHttpsServer gone(serverCertificates().files);
        closed = gone.url("/v2");
    }
    for (const std::string& address : {stranger.url("/v2"), closed}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(server.setServiceAddress(String::fromASCII(address.c_str())));
        auto operation = run(server.getUserProfile(token));
        EXPECT_EQ(IAsyncOperation::kFailed, operation->getState());
        EXPECT_EQ("NetworkFailed", codeOf(operation.get()));
        EXPECT_EQ("Failed to connect to the server.\nPlease check your Internet connection and try again.",
                  textOf(operation.get()));
    }
}

TEST_F(ApiV2Test, CancelingACallEndsItWithoutAResult) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("tok");
    AutoPtr<IAsyncOperation> operation = adopt(server.getUserProfile(token));
    operation->cancel();
    EXPECT_EQ(IAsyncOperation::kCanceled, operation->getState());
    // A later call on the same transport completes; the canceled one stays as it was.
    auto next = run(server.getUserProfile(token));
    EXPECT_EQ(IAsyncOperation::kCompleted, next->getState());
    EXPECT_EQ(IAsyncOperation::kCanceled, operation->getState());
    EXPECT_EQ(nullptr, getServerResult(operation.get()));
}

TEST_F(ApiV2Test, TheUserProfileIsReadFromTheAnswer) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("tok");
    const struct {
        const char* body;
        bool read;
        int32 year, month, day;
        const char* firstName;
    } cases[] = {
        {R"({"resultCode":"OK","response":{"firstName":"Ann","birthday":"1990-07-15T00:00:00"}})", true, 1990, 7, 15, "Ann"},
        {R"({"resultCode":"OK","response":{"firstName":"Bo","birthday":"someday"}})", true, 1900, 1, 1, "Bo"},
        {R"({"resultCode":"OK","response":{"lastName":"X"}})", true, 1900, 1, 1, ""},
        {R"({"resultCode":"OK","response":"no profile"})", false, 2001, 2, 3, "unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answer = Answer{200, c.body, "application/json"};
        auto operation = run(server.getUserProfile(token));
        UserProfile profile;
        profile.firstName = String::fromASCII("unchanged");
        profile.birthday = {2001, 2, 3};
        Variant result;
        operation->getResult(result);
        EXPECT_EQ(c.read, server.readUserProfile(profile, result.objectValue()));
        EXPECT_EQ(c.firstName, text(profile.firstName));
        EXPECT_EQ(c.year, profile.birthday.year);
        EXPECT_EQ(c.month, profile.birthday.month);
        EXPECT_EQ(c.day, profile.birthday.day);
    }
}

TEST(ApiV2Texts, ResultTextsFollowTheCode) {
    EXPECT_EQ("NetworkFailed", text(WebApi::failureCodeFor(0)));
    EXPECT_EQ("ProtocolFailed", text(WebApi::failureCodeFor(502)));
    EXPECT_EQ("", text(WebApi::resultTextFor(200, String::fromASCII("OK"))));
    EXPECT_EQ("An error occurred at the server (Status 500).", text(WebApi::resultTextFor(500, String::fromASCII("ProtocolFailed"))));
    EXPECT_EQ("The request failed (Ok).", text(WebApi::resultTextFor(200, String::fromASCII("Ok"))));
}

TEST(ApiV2Forms, FormBodiesEncodeEveryByteThatIsNoLetterOrDigit) {
    FormFields fields;
    EXPECT_EQ("", readAll(adopt(makeFormBody(fields)).get()));
    fields.set("a b", "x=1&y\r\n");
    fields.set("k", "Ä");
    fields.set("a b", "2");  // replaced in place
    EXPECT_EQ("a+b=2&k=%C3%84", readAll(adopt(makeFormBody(fields)).get()));
    fields.set("a b", "x=1&y\r\n");
    EXPECT_EQ((Fields{{"a b", "x=1&y\r\n"}, {"k", "Ä"}}), FormFields::decode(fields.encode()).entries());
}

}  // namespace webservice_apiv2_test
