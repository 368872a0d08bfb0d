// The version-2 web API against an HTTPS server of the test process on loopback: every account
// and content call (method, path, fields in order, answer, result code and text), error answers,
// raw answers, expired tokens, network failures and the secrets kept out of URLs and logs.
#include "tessaly/webservice/webservice.h"
#include "quorix/memorystream.h"
#include "quorix/object/message.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/system/service.h"
#include "quorix/system/system.h"

#include "log_capture.h"
#include "loopback_https.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace Tessaly;

namespace webservice_apiv2_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Gives the string as UTF-8 bytes in a std::string, so that expectations compare contents with
// plain literals such as "Änne" and gtest can print both sides when they differ.
std::string text(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

// Reads in pieces of at most 4096 bytes until read() gives 0 or a negative count, so a stream that
// breaks off gives the bytes that came before. A null stream gives an empty string, because the
// loop tests it before reading.
std::string readAll(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    int32 got;
    while (stream && (got = stream->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(got));
    return bytes;
}

// Decodes with the library's own FormFields and keeps the order of the fields, which the call
// tables compare. A mistake made alike in encoding and decoding would not show here; the
// ApiV2Forms test therefore checks the encoded text itself.
Fields fieldsOf(const std::string& encoded) {
    return FormFields::decode(encoded).entries();
}

// What the server was sent.
struct Received {
    // One request as the server saw it. The path comes decoded and without its query from httplib,
    // while target is the raw request line with the query, from which the fields are taken in the
    // order they were sent. A body is decoded for POST and stays empty for GET.
    std::string method;
    std::string path;
    Fields query;
    Fields body;
    std::string contentType;
    std::string target;
};

// The folder must be declared before the files: members are made in the order of their
// declaration, and the initializer of files already uses folder.path.
struct ServerCertificates {
    ServerCertificates() : files(Quorix::Test::makeLoopbackCertificate(folder.path, "apiv2")) {}
    Quorix::Test::TemporaryFolder folder{"tessaly-apiv2-test"};
    Quorix::Test::CertificateFiles files;
};

// Makes the certificate at the first call and gives the same one to later callers. The server and
// the transport have to agree on it: the fixture serves with these files and hands the same
// certificate to the client as trusted.
const ServerCertificates& serverCertificates() {
    static const ServerCertificates* made = new ServerCertificates;  // kept until exit
    return *made;
}

// What the common handler replies. The defaults form a successful answer with an empty object, so
// a test that sets nothing sees each call end with "OK". The tests fill it as Answer{status, body,
// type}, so the order of the members matters.
struct Answer {
    int status = 200;
    std::string body = R"({"resultCode":"OK","resultText":"","response":{}})";
    std::string type = "application/json";
    bool trickle = false;  // the body two bytes a second, never ending
};

// Puts a Server under test before an HTTPS server in the same process. A test sets answer or
// createAnswer, starts a call through run(), and then looks at the operation and at what the
// handlers recorded. The handlers run on threads of httplib, not on the test's thread, which is
// why there are a mutex and a condition variable.
class ApiV2Test : public ::testing::Test {
protected:
    ApiV2Test() : https(serverCertificates().files) {
        // The common handler: it records the request first and then replies from answer. It holds
        // the mutex until it returns, so a handler that calls it must have let go of the mutex
        // before; a std::mutex cannot be locked twice by one thread.
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            Received r;
            r.method = request.method;
            r.path = request.path;
            r.target = request.target;
            // The query is cut from the raw target because httplib keeps its parsed parameters
            // sorted by name, which would lose the order under test.
            // "/v2/user/profile?access_token=tok&language=en" gives access_token first and
            // language second.
            const size_t question = request.target.find('?');
            if (question != std::string::npos)
                r.query = fieldsOf(request.target.substr(question + 1));
            r.contentType = request.get_header_value("Content-Type");
            if (request.method == "POST")
                r.body = fieldsOf(request.body);
            received.push_back(r);
            response.status = answer.status;
            if (answer.trickle) {
                // httplib calls the provider while it writes the response, after the handler has
                // returned and its lock is gone, so the provider may take the mutex again.
                // Returning true asks for another call, and so the body goes on growing by two
                // bytes until done() is called or a write fails.
                response.set_chunked_content_provider(answer.type, [this](size_t, httplib::DataSink& sink) {
                    if (!sink.write("{\"", 2))
                        return false;
                    std::unique_lock<std::mutex> lock(mutex);
                    // The pace of the trickle, not a wait for the test.
                    if (released.wait_for(lock, std::chrono::seconds(1), [this] { return stopTrickle; }))
                        sink.done();
                    return true;
                });
                return;
            }
            response.set_content(answer.body, answer.type.c_str());
        };
        https.server.Get("/v2/.*", handler);
        // httplib takes the first pattern that matches, in the order of registration. This handler
        // and the one for create_asset must therefore stand before the general "/v2/.*" for POST,
        // which would otherwise take their requests.
        https.server.Post("/v2/user/storage/update_progress", [this, handler](const httplib::Request& request, httplib::Response& response) {
            const Fields fields = fieldsOf(request.body);
            // A progress report carries categoryId, assetId and percentDone in this order, so
            // index 2 is the percentage. The report of 100 is let through even while others are
            // held, which lets an upload finish with an earlier report still unanswered.
            const bool hold = holdReports && fields.size() > 2 && fields[2].second != "100";
            {
                // The arrival is noted before the wait and the fields after it, so a held report
                // counts in reportTimes while received does not show it yet. The lock has its own
                // block because the wait below takes the same mutex.
                std::lock_guard<std::mutex> lock(mutex);
                reportTimes.push_back(GetSignalHandler()->getTime());
            }
            if (hold) {
                // The wait gives the mutex back while it sleeps, so other requests are still
                // served. The block ends before handler() is called, since that locks the mutex
                // itself.
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [this] { return !holdReports; });
            }
            handler(request, response);
        });
        // The request is recorded like the others, then the body is replaced by createAnswer. This
        // way an upload can get its address here while its progress reports get the plain answer.
        // A test that calls create_asset must set createAnswer; an empty body would be read as
        // "ProtocolFailed".
        https.server.Post("/v2/user/storage/create_asset", [this, handler](const httplib::Request& request, httplib::Response& response) {
            if (holdCreate) {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [this] { return !holdCreate; });
            }
            handler(request, response);
            response.set_content(createAnswer, "application/json");
        });
        https.server.Post("/v2/.*", handler);
        // The place the file itself goes to, outside "/v2". These requests are kept apart from
        // received, with their path and byte count instead of the body, so lists of API calls stay
        // free of them.
        https.server.Put("/upload/.*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            putPaths.push_back(request.path);
            putBytes += request.body.size();
            response.set_content("", "text/plain");
        });
        // The transport has to be told to trust the certificate made for the tests; with a
        // certificate it does not know, a call ends as "NetworkFailed", as
        // NoAnswerIsANetworkFailure shows. The language set here is the "en" that the call tables
        // expect as the last field.
        Quorix::Net::TransportOptions options;
        options.trustedCertificates = serverCertificates().files.certificate;
        server.setTransport(Quorix::Net::HttpTransport::create(options));
        server.setLanguage("en");
        EXPECT_TRUE(server.setServiceAddress(String::fromASCII(https.url("/v2").c_str())));
    }

    // Lets go of handlers that still wait, for example after an ASSERT has left a test early;
    // their threads would otherwise sleep on. The flags change under the mutex, so a handler that
    // has just tested its condition and is about to sleep cannot miss the wake-up. The clock is
    // set back because a test may have replaced it with setTime().
    ~ApiV2Test() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            holdReports = false;
            holdCreate = false;
            stopTrickle = true;
        }
        released.notify_all();
        GetSignalHandler()->useSystemClock();
    }

    // Runs the call to its end.
    AutoPtr<IAsyncOperation> run(IAsyncOperation* started) {
        // Takes over the reference the call returns and pumps until the state reaches kCompleted
        // or one behind it, so a failed operation ends the wait too. The checks are EXPECT because
        // ASSERT cannot be used in a function that returns a value. A null operation is reported
        // and returned as null.
        AutoPtr<IAsyncOperation> operation = adopt(started);
        EXPECT_TRUE(operation);
        if (operation)
            EXPECT_TRUE(pump.until([&] { return operation->getState() >= IAsyncOperation::kCompleted; }));
        return operation;
    }

    // An operation without a result, such as a canceled one, gives an empty code, which differs
    // from each code a server or the library sets in these tests. textOf() works the same way.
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
    // One condition variable serves the three flags below. Each waiter tests its own flag again
    // when woken, so whoever clears a flag uses notify_all(); notify_one() could wake a handler
    // that waits for a different flag.
    std::condition_variable released;
    bool holdReports = false;
    bool holdCreate = false;
    bool stopTrickle = false;
    std::string createAnswer;
    std::vector<std::string> putPaths;
    size_t putBytes = 0;
    // When progress reports reached the server, by the clock of the signal handler. The listener
    // of the upload tests has a member of the same name that holds the times at which the client
    // sent them.
    std::vector<int64> reportTimes;
};

// Pins the request of each account and content call as a table. A field may be added or moved only
// together with its row here, since the vectors compare names, values and order. The token and the
// language come last, and the content download goes without a language.
TEST_F(ApiV2Test, EachCallSendsItsFieldsInOrder) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("tok");
    UserRegistration registration;
    registration.userName = String::fromASCII("ann");
    // The space, the ampersand and the equals sign have a meaning in form encoding. Unescaped, "pw
    // 1&=" would end the value at the ampersand and start a new field, so the comparison below
    // would fail.
    registration.password = String::fromASCII("pw 1&=");
    registration.passwordRepeat = String::fromASCII("pw 1&=");
    registration.email = String::fromASCII("ann@example.com");
    registration.firstName = String::fromUTF8("Änne");
    registration.lastName = String::fromASCII("Lee");
    // The two flags have different values so that both spellings are seen: false is sent as "0"
    // and true as "1". The country code is left unset on purpose of the row: it is expected as an
    // empty field, not left out.
    registration.terms = false;
    registration.wantsEmail = true;
    SignInParameters signIn;
    signIn.userName = String::fromASCII("ann");
    signIn.password = String::fromASCII("secret");
    signIn.clientId = String::fromASCII("c1");
    ContentParameters content;
    content.accessToken = String::fromASCII("tok");
    content.contentId = String::fromASCII("77");
    // Differs from content in the product alone. The two getContentVersion rows show that
    // productId is sent in front when it is set and is left out when it is empty.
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
        // The call is kept as a function and made inside the loop, after received has been
        // cleared. Started while the table is built, the requests of several rows would mix.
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
        // Exactly one request for each call: a repeated request or a helper call in between would
        // fail here. ASSERT is needed because the lines below read received[0].
        ASSERT_EQ(1u, received.size());
        EXPECT_EQ(c.method, received[0].method);
        EXPECT_EQ(c.path, received[0].path);
        // For POST the query must be empty, which keeps the password and the token out of the URL.
        // The GET calls carry their fields, the token included, in the query.
        if (received[0].method == "POST") {
            EXPECT_EQ(c.fields, received[0].body);
            EXPECT_TRUE(received[0].query.empty());
            EXPECT_EQ("application/x-www-form-urlencoded", received[0].contentType);
        } else {
            EXPECT_EQ(c.fields, received[0].query);
        }
    }
}

// State and code answer different questions. The state follows the HTTP status: 403, 404 and 500
// give kFailed, 200 gives kCompleted even when the body is useless. The code comes from the JSON
// if it has one, also with an error status (403 keeps "Forbidden"), and is "ProtocolFailed"
// otherwise. The text is resultText, then a response that is a string, then a sentence built from
// the code. Codes compare exactly, so "ok" is no success.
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
        // Asks for "id" in each row. An object gives its member, while a response that is itself a
        // number or a string gives its own value whatever the name: 3 becomes "3". Without a
        // usable response the value is empty.
        getServerResult(operation.get())->getResultValue(value, "id");
        EXPECT_EQ(c.value, text(value));
    }
}

// Answers that arrive but are refused: too large, too slow, or with a result code that is not
// printable ASCII. All of them have the code "ProtocolFailed", and the text names the reason.
// Breaking a limit makes the operation fail, while a bad code in a whole answer leaves it
// kCompleted.
TEST_F(ApiV2Test, AnswersThatCameButCannotBeUsedSayWhy) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    const std::string unusable = "The answer of the server cannot be used: ";
    const struct {
        const char* name;
        Answer answer;
        // The body of the first and the last row is 31 + 200 + 2 = 233 bytes long, so a limit of
        // 100 refuses it and one of 1000 lets it pass. The trickling server writes at once and
        // then about once a second, so its body is still open when 1200 ms have gone by.
        int64 timeLimitMs;
        int64 sizeLimit;
        int32 state;
        std::string text;  // its beginning
    } cases[] = {
        {"cut at the size limit", {200, R"({"resultCode":"OK","response":")" + std::string(200, 'x') + "\"}"}, 0, 100,
         IAsyncOperation::kFailed, unusable + "the answer is larger than 100 bytes."},
        {"trickling past the time limit", {200, "", "application/json", true}, 1200, 0, IAsyncOperation::kFailed,
         unusable + "Timeout was reached"},
        {"a code of invalid UTF-8", {200, "{\"resultCode\":\"OK\xff\"}"}, 0, 0, IAsyncOperation::kCompleted,
         unusable + "its result code is no ASCII text."},
        {"a code beyond ASCII", {200, R"({"resultCode":"OK\u00e9","response":{"id":"1"}})"}, 0, 0,
         IAsyncOperation::kCompleted, unusable + "its result code is no ASCII text."},
        {"a code with a control character", {200, R"({"resultCode":"OK\u0007"})"}, 0, 0, IAsyncOperation::kCompleted,
         unusable + "its result code is no ASCII text."},
        {"the same answer within the limits", {200, R"({"resultCode":"OK","response":")" + std::string(200, 'x') + "\"}"}, 0,
         1000, IAsyncOperation::kCompleted, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        server.setCallLimits(c.timeLimitMs, c.sizeLimit);
        auto operation = run(server.getUserProfile(token));
        EXPECT_EQ(c.state, operation->getState());
        EXPECT_EQ(c.text.empty() ? "OK" : "ProtocolFailed", codeOf(operation.get()));
        // rfind() with position 0 can match only at the start, so this asks whether the text
        // begins with the expected one. An empty expectation matches whatever the text is; for
        // that row the code "OK" above is the check.
        EXPECT_EQ(0u, textOf(operation.get()).rfind(c.text, 0)) << textOf(operation.get());
        if (!c.text.empty()) {
            String value;
            getServerResult(operation.get())->getResultValue(value, "id");
            EXPECT_EQ("", text(value)) << "nothing of a refused answer is read";
        }
    }
    server.setCallLimits(Server::kCallTimeLimitMs, 0);
}

// Results answer IServerResult: the "response" object, or the JSON its payload holds, as a
// dictionary of texts.
TEST_F(ApiV2Test, ResultsGiveTheirAnswerAsADictionary) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    ContentParameters content;
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        std::string body;
        // Chooses between the two kinds of call in the loop. A download takes the body as it is,
        // without looking for resultCode in it, so JSON without an envelope still becomes a
        // dictionary.
        bool raw;  // a content download: the body is the payload
        bool read;
        Entries entries;
    } cases[] = {
        {"an object", R"({"resultCode":"OK","response":{"a":"1","b":2,"c":null}})", false, true, {{"a", "1"}, {"b", "2"}, {"c", ""}}},
        {"base64 of JSON", R"({"resultCode":"OK","response":"eyJ4IjoieSJ9"})", false, true, {{"x", "y"}}},
        {"base64 of no JSON", R"({"resultCode":"OK","response":"bm90IGpzb24="})", false, false, {}},
        {"a number", R"({"resultCode":"OK","response":3})", false, false, {}},
        {"no response", R"({"resultCode":"OK"})", false, false, {}},
        {"a downloaded JSON body", R"({"k":"v"})", true, true, {{"k", "v"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = Answer{200, c.body, "application/json"};
        auto operation = run(c.raw ? server.downloadContent(content) : server.getUserProfile(token));
        Variant value;
        operation->getResult(value);
        auto result = queryInterfacePtr<IServerResult>(value.objectValue());
        ASSERT_TRUE(result);
        auto dictionary = adopt(new StringDictionary);
        // The return value tells whether there was something to read. A string response counts as
        // a base64 payload and gives entries only if JSON comes out of it; a number or a missing
        // response gives false and leaves the dictionary empty. Inside an object, 2 becomes "2"
        // and null becomes an empty text.
        EXPECT_EQ(c.read, result->getResultDictionary(*dictionary));
        Entries entries;
        for (int32 i = 0; i < dictionary->count(); i++)
            entries.emplace_back(text(dictionary->keyAt(i)), text(dictionary->valueAt(i)));
        EXPECT_EQ(c.entries, entries);
        EXPECT_FALSE(result->isTokenExpired());
        // Comparing with a std::string compares the characters and not the addresses of two
        // literals. Only the row with a JSON object as its response has a response object; a
        // decoded payload or a downloaded body is a dictionary without one.
        EXPECT_EQ(c.name == std::string("an object"), result->getResponseObject() != nullptr);
    }
}

// Counts the messages with the one ID the tests care about and passes over others, so unrelated
// signals of the server do not disturb the count.
struct SignalCounter : Quorix::System::StaticService<IObserver> {
    void notify(ISubject*, const IMessage& message) override {
        if (std::string(message.getID().text()) == "accessTokenExpired")
            count++;
    }
    int count = 0;
};

// A token counts as expired when the code is not "OK" and the response is a string that contains
// "invalid token" in upper or lower case. "The Invalid Token was refused" qualifies; the same
// words in an object or beside "OK" do not. The text for the user is then replaced by the request
// to log in again.
TEST_F(ApiV2Test, AnInvalidTokenAsksForANewSignIn) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    token.accessToken = String::fromASCII("old");
    SignalCounter counter;
    // The observer goes to the shared instance although the calls below use the server of the
    // fixture: the signal is expected from the instance, whichever Server made the call.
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
        // The counter runs on through the rows, so each row looks at the difference: exactly one
        // signal for an expired token and none otherwise.
        const int before = counter.count;
        auto operation = run(server.getUserProfile(token));
        EXPECT_EQ(c.expired, getServerResult(operation.get())->isTokenExpired());
        EXPECT_EQ(c.text, textOf(operation.get()));
        EXPECT_EQ(c.expired ? 1 : 0, counter.count - before);
    }
    // The counter lives on the stack of this test, so it has to be taken off the shared instance,
    // which outlives it. The loop uses EXPECT and not ASSERT, so a failing row does not skip this
    // line.
    Server::instance().removeObserver(&counter);
}

// Raw answers have no envelope to take a code from, so the status alone decides between "OK" and
// "ProtocolFailed". The body stays readable after a failure too, which is why the stream is
// compared in each row.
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
    // A certificate of its own that the transport of the fixture was not told about. The handler
    // below would give "OK", so the test fails if the connection is accepted in spite of that.
    Quorix::Test::LoopbackHttpsServer stranger(Quorix::Test::makeLoopbackCertificate(folder.path, "stranger"));
    ASSERT_TRUE(stranger.valid());
    stranger.server.Get("/v2/.*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"resultCode":"OK"})", "application/json");
    });
    std::string closed;
    {
        // Starts a server just to get a port that was free and ends it with the block, so that
        // nothing listens at the address any more. Its URL has to be taken while it still runs.
        Quorix::Test::LoopbackHttpsServer gone(serverCertificates().files);
        closed = gone.url("/v2");
    }
    for (const std::string& address : {stranger.url("/v2"), closed}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(server.setServiceAddress(String::fromASCII(address.c_str())));
        auto operation = run(server.getUserProfile(token));
        EXPECT_EQ(IAsyncOperation::kFailed, operation->getState());
        // A refused certificate and a refused connection look the same to the user. In both cases
        // there is no HTTP status, which failureCodeFor(0) turns into "NetworkFailed".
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
    // Canceling takes effect without the pump: the state is checked right after it. The second
    // call then pumps the same queue, which gives a late answer to the first one the chance to
    // show itself, and the first must still be canceled and without a result.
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
        // Values that no answer contains, so that three outcomes can be told apart: read from the
        // answer, reset because the answer lacks it, and untouched. A missing first name becomes
        // empty and a missing or unreadable birthday becomes 1900-01-01, but a response that is no
        // object returns false and leaves the profile as it was.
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
    // Status 0 stands for no answer at all, and 502 for an answer that came with an error. The
    // lines below show that a text is made for failures only: "OK" gives none, while "Ok" counts
    // as a failure and is quoted in the text.
    EXPECT_EQ("NetworkFailed", text(WebApi::failureCodeFor(0)));
    EXPECT_EQ("ProtocolFailed", text(WebApi::failureCodeFor(502)));
    EXPECT_EQ("", text(WebApi::resultTextFor(200, String::fromASCII("OK"))));
    EXPECT_EQ("An error occurred at the server (Status 500).", text(WebApi::resultTextFor(500, String::fromASCII("ProtocolFailed"))));
    EXPECT_EQ("The request failed (Ok).", text(WebApi::resultTextFor(200, String::fromASCII("Ok"))));
}

TEST(ApiV2Forms, FormBodiesEncodeEveryByteThatIsNoLetterOrDigit) {
    FormFields fields;
    // The adopted stream lives until the end of the whole expression, so the plain pointer given
    // to readAll() stays valid while it reads. No fields give an empty body.
    EXPECT_EQ("", readAll(adopt(makeFormBody(fields)).get()));
    fields.set("a b", "x=1&y\r\n");
    fields.set("k", "Ä");
    fields.set("a b", "2");  // replaced in place
    // Setting "a b" again changed its value and kept its place before "k". A space becomes "+",
    // and "Ä" is encoded as its two UTF-8 bytes C3 84.
    EXPECT_EQ("a+b=2&k=%C3%84", readAll(adopt(makeFormBody(fields)).get()));
    fields.set("a b", "x=1&y\r\n");
    // The way there and back with characters that would break a body if they were left bare: "="
    // and "&" separate fields, and the line break could not stand in a form body as it is.
    EXPECT_EQ((Fields{{"a b", "x=1&y\r\n"}, {"k", "Ä"}}), FormFields::decode(fields.encode()).entries());
}

}  // namespace webservice_apiv2_test

namespace webservice_apiv2_test {

TEST_F(ApiV2Test, StorageAndCollaborationCallsSendTheirFieldsInOrder) {
    ASSERT_TRUE(https.valid());
    StorageParameters list;
    list.accessToken = String::fromASCII("tok");
    list.categoryId = String::fromASCII("workspaces");
    StorageParameters folder = list;
    folder.parentId = String::fromASCII("P");
    StorageParameters update = list;
    update.id = String::fromASCII("I");
    update.name = String::fromASCII("New name");
    StorageParameters progress = list;
    progress.assetId = String::fromASCII("A");
    progress.percentDone = 42;
    AssetUploadParams asset;
    asset.accessToken = String::fromASCII("tok");
    asset.categoryId = String::fromASCII("backups");
    asset.fileName = String::fromASCII("take.wav");
    asset.fileType.mimeType = String::fromASCII("audio/wav");
    asset.uploadType = String::fromASCII("stems");
    // Has no file type. Neither extension nor mimeType is then sent, while the row before, with a
    // MIME type alone, sends both and leaves the extension empty. The file name, category and size
    // are sent even when unset, the size as "0".
    AssetUploadParams bare;
    bare.accessToken = String::fromASCII("tok");
    CollaborationParameters invite;
    invite.accessToken = String::fromASCII("tok");
    invite.workspaceId = String::fromASCII("W");
    invite.email = String::fromASCII("bo@example.com");
    CollaborationParameters collaborator;
    collaborator.accessToken = String::fromASCII("tok");
    collaborator.id = String::fromASCII("C");
    CollaborationParameters sync;
    sync.accessToken = String::fromASCII("tok");
    sync.folderId = String::fromASCII("F");
    CollaborationParameters firstSync = sync;
    // Adds first_sync with the word "true", unlike the flags of the account calls, which are sent
    // as "1" and "0". When it is not set the field is missing instead of being "false".
    firstSync.firstSync = true;
    const Fields common = {{"access_token", "tok"}, {"language", "en"}};
    // Takes its fields by value and appends the token and the language, so a row lists just what
    // is special to its call. The end of the list is thereby fixed too: with({{"id", "C"}})
    // expects id, access_token, language.
    auto with = [&](Fields fields) {
        fields.insert(fields.end(), common.begin(), common.end());
        return fields;
    };
    const struct {
        const char* name;
        std::function<IAsyncOperation*()> call;
        const char* method;
        const char* path;
        Fields fields;
    } cases[] = {
        {"stats", [&] { return server.getStorageStats(list); }, "GET", "/v2/user/storage/stats", with({})},
        {"list", [&] { return server.listStorageFolder(list); }, "GET", "/v2/user/storage", with({{"categoryId", "workspaces"}})},
        {"list below", [&] { return server.listStorageFolder(folder); }, "GET", "/v2/user/storage",
         with({{"categoryId", "workspaces"}, {"parentId", "P"}})},
        {"folder without name", [&] { return server.createStorageFolder(list); }, "POST", "/v2/user/storage/create_folder",
         with({{"categoryId", "workspaces"}, {"name", ""}})},
        {"asset", [&] { return server.createAsset(asset); }, "POST", "/v2/user/storage/create_asset",
         with({{"fileName", "take.wav"}, {"categoryId", "backups"}, {"extension", ""}, {"mimeType", "audio/wav"},
               {"fileSize", "0"}, {"uploadType", "stems"}})},
        {"bare asset", [&] { return server.createAsset(bare); }, "POST", "/v2/user/storage/create_asset",
         with({{"fileName", ""}, {"categoryId", ""}, {"fileSize", "0"}})},
        {"progress", [&] { return server.updateUploadProgress(progress); }, "POST", "/v2/user/storage/update_progress",
         with({{"categoryId", "workspaces"}, {"assetId", "A"}, {"percentDone", "42"}})},
        {"delete", [&] { return server.deleteStorageItem(update); }, "POST", "/v2/user/storage/delete",
         with({{"categoryId", "workspaces"}, {"id", "I"}})},
        {"update asset", [&] { return server.updateAsset(update); }, "POST", "/v2/user/storage/update_asset",
         with({{"categoryId", "workspaces"}, {"id", "I"}, {"name", "New name"}})},
        {"collaborators", [&] { return server.listCollaborators(invite); }, "GET", "/v2/user/collaboration/collaborators",
         with({{"workspace_id", "W"}})},
        {"invite", [&] { return server.inviteCollaborator(invite); }, "POST", "/v2/user/collaboration/invite_collaborator",
         with({{"workspace_id", "W"}, {"email", "bo@example.com"}})},
        {"update collaborator", [&] { return server.updateCollaborator(collaborator); }, "POST",
         "/v2/user/collaboration/update_collaborator", with({{"id", "C"}})},
        {"sync", [&] { return server.notifySyncComplete(sync); }, "POST", "/v2/user/collaboration/notify_sync_complete",
         with({{"folder_id", "F"}})},
        {"first sync", [&] { return server.notifySyncComplete(firstSync); }, "POST",
         "/v2/user/collaboration/notify_sync_complete", with({{"folder_id", "F"}, {"first_sync", "true"}})},
    };
    // Needed for the two create_asset rows, whose handler replies with this text and not with
    // answer.
    createAnswer = R"({"resultCode":"OK"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        auto operation = run(c.call());
        EXPECT_EQ("OK", codeOf(operation.get()));
        ASSERT_EQ(1u, received.size());
        EXPECT_EQ(c.method, received[0].method);
        EXPECT_EQ(c.path, received[0].path);
        EXPECT_EQ(c.fields, received[0].method == "POST" ? received[0].body : received[0].query);
    }
    // This call sends nothing; it builds the address for a download done elsewhere. The token is
    // part of it, the language is not, and the percentage set in the parameters is ignored.
    EXPECT_EQ(https.url("/v2/user/storage/download?categoryId=workspaces&assetId=A&access_token=tok"),
              server.getStorageDownloadUrl(progress));
}

// Items are the objects of an array; texts and numbers between them are skipped. A single object
// counts as a list of one, and a response that is neither gives a null list, which is different
// from an empty one. The title is the name, or the file name if the name is empty, and an item
// that has neither is kept with an empty title.
TEST_F(ApiV2Test, ListsAreReadFromArraysAndSingleObjects) {
    ASSERT_TRUE(https.valid());
    RequestParameters token;
    const struct {
        const char* body;
        bool made;
        std::vector<std::string> titles;
    } cases[] = {
        {R"({"resultCode":"OK","response":[{"id":1,"name":"A"},"text",7,{"id":"2","name":"","filename":"Take 3.wav"},{"id":3}]})",
         true, {"A", "Take 3.wav", ""}},
        {R"({"resultCode":"OK","response":{"id":"9","name":"One"}})", true, {"One"}},
        {R"({"resultCode":"OK","response":"none"})", false, {}},
        {R"({"resultCode":"OK"})", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answer = Answer{200, c.body, "application/json"};
        auto operation = run(server.getStorageStats(token));
        Variant result;
        operation->getResult(result);
        auto items = makeStorageList(result.objectValue());
        EXPECT_EQ(c.made, bool(items));
        std::vector<std::string> titles;
        for (int32 i = 0; items && i < items->count(); i++)
            titles.push_back(text(items->itemAt(i)->title));
        EXPECT_EQ(c.titles, titles);
        // The same answer read as collaborators must give the same number of entries, as both
        // readers follow the same rule about what an item is.
        auto people = makeCollaboratorList(result.objectValue());
        EXPECT_EQ(c.made, bool(people));
        EXPECT_EQ(int32(c.titles.size()), people ? people->count() : 0);
    }
    answer = Answer{200,
                    R"({"resultCode":"OK","response":[{"id":42,"createdBy":{"username":"u","display_name":"U"},"createdAt":1700000000,"filesize":"42","image":"i"},
                       {"id":"x","createdBy":"someone","filesize":"abc"}]})",
                    "application/json"};
    auto operation = run(server.getStorageStats(token));
    Variant result;
    operation->getResult(result);
    auto list = makeStorageList(result.objectValue());
    ASSERT_TRUE(list);
    ASSERT_EQ(2, list->count());
    const StorageItem& first = *list->itemAt(0);
    const StorageItem& second = *list->itemAt(1);
    EXPECT_EQ("42", text(first.id));
    EXPECT_EQ("U", text(first.createdByDisplayName));
    // createdAt is in seconds since 1970 in UTC: 1700000000 is 2023-11-14 22:13:20. The second
    // item shows the fallbacks: a creator that is a text gives no name, a missing date gives
    // DateTime(), and a size that is no number gives 0.
    EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20), first.createdAt);
    EXPECT_EQ(42, first.fileSize);
    EXPECT_EQ("i", text(first.imageURL));
    EXPECT_EQ("", text(second.createdByUserName));
    EXPECT_EQ(DateTime(), second.createdAt);
    EXPECT_EQ(0, second.fileSize);
    EXPECT_FALSE(makeStorageList(nullptr));
}

// List calls read each item as it comes, without the answer's array; they read the same items
// as the array of the whole answer gives.
TEST_F(ApiV2Test, ListCallsReadTheSameItemsWithoutKeepingTheArray) {
    ASSERT_TRUE(https.valid());
    StorageParameters storage;
    CollaborationParameters collaboration;
    RequestParameters token;
    const struct {
        const char* name;
        const char* body;
        bool made;
        std::vector<std::string> ids;
    } cases[] = {
        {"items among other values",
         R"({"resultCode":"OK","response":[{"id":1,"name":"A","createdBy":{"username":"u"}},"text",[{"id":"in an array"}],7,{"id":"2","tags":[1,[2]]},null]})",
         true, {"1", "2"}},
        {"an empty array", R"({"response":[],"resultCode":"OK"})", true, {}},
        {"one object", R"({"resultCode":"OK","response":{"id":"9","name":"One"}})", true, {"9"}},
        {"a later array replaces an earlier one", R"({"response":[{"id":"a"}],"response":[{"id":"b"}]})", true, {"b"}},
        {"a later text replaces the array", R"({"response":[{"id":"a"}],"response":"none"})", false, {}},
        {"a later array replaces a text", R"({"response":"none","response":[{"id":"c"}]})", true, {"c"}},
        {"an array of another name", R"({"resultCode":"OK","items":[{"id":"x"}]})", false, {}},
        {"cut in the array", R"({"resultCode":"OK","response":[{"id":"1"},{"id":)", false, {}},
        {"deep inside an item", R"({"response":[{"id":"d","a":{"b":{"c":[[[{"response":[1]}]]]}}}]})", true, {"d"}},
    };
    // Takes the common base of both list types, so one helper serves storage items and
    // collaborators. A null list gives no IDs; whether the list was made at all is checked
    // separately through c.made.
    auto idsOf = [](ResultList* list) {
        std::vector<std::string> ids;
        for (int32 i = 0; list && i < list->count(); i++)
            ids.push_back(text(list->at(i)->id));
        return ids;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = Answer{200, c.body, "application/json"};
        auto whole = run(server.getStorageStats(token));
        auto listed = run(server.listStorageFolder(storage));
        auto people = run(server.listCollaborators(collaboration));
        AutoPtr<StorageList> fromTree = makeStorageList(getServerResult(whole.get())->asUnknown());
        AutoPtr<StorageList> items = makeStorageList(getServerResult(listed.get())->asUnknown());
        AutoPtr<CollaboratorList> collaborators = makeCollaboratorList(getServerResult(people.get())->asUnknown());
        EXPECT_EQ(c.made, bool(fromTree));
        EXPECT_EQ(c.made, bool(items));
        EXPECT_EQ(c.made, bool(collaborators));
        EXPECT_EQ(c.ids, idsOf(fromTree.get()));
        EXPECT_EQ(c.ids, idsOf(items.get()));
        EXPECT_EQ(c.ids, idsOf(collaborators.get()));
        EXPECT_FALSE(getServerResult(listed.get())->getResponseArray()) << "the array is not kept beside the items";
        // Some bodies have no resultCode or are cut short. This compares the two ways of reading
        // with each other, so that parsing item by item does not judge such an answer differently.
        EXPECT_EQ(codeOf(whole.get()), codeOf(listed.get()));
    }
}

// Only the path is encoded: in "/a b/Ä.wav?x=a b" the space becomes %20 and the "Ä" becomes
// %C3%84, while the query after the question mark stays as the server sent it. A missing address
// still counts as read and gives an empty one, so the caller has to test it.
TEST_F(ApiV2Test, TheUploadAddressComesBackWithItsPathEncoded) {
    ASSERT_TRUE(https.valid());
    AssetUploadParams asset;
    const struct {
        const char* body;
        bool read;
        const char* url;
        const char* id;
    } cases[] = {
        {R"({"resultCode":"OK","response":{"uploadUrl":"https://up.example.com/a b/Ä.wav?x=a b","assetId":"A1"}})", true,
         "https://up.example.com/a%20b/%C3%84.wav?x=a b", "A1"},
        {R"({"resultCode":"OK","response":{"assetId":"A2"}})", true, "", "A2"},
        {R"({"resultCode":"OK","response":[{"uploadUrl":"https://x/"}]})", false, "before", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        createAnswer = c.body;
        auto operation = run(server.createAsset(asset));
        Variant result;
        operation->getResult(result);
        // Start values that show whether the function wrote to its results. With an array as the
        // response it returns false, and both must still say "before".
        std::string url = "before";
        String id = String::fromASCII("before");
        EXPECT_EQ(c.read, readCreateAssetResult(url, id, result.objectValue()));
        EXPECT_EQ(c.url, url);
        EXPECT_EQ(c.id, text(id));
    }
}

struct UploadListener : Quorix::Net::Transfer::IObserver {
    void transferProgress(Quorix::Net::Transfer& transfer, double fraction) override {
        fractions.push_back(fraction);
        // A report to the API changes the last percentage in the same step.
        auto* upload = dynamic_cast<AssetUpload*>(transfer.getTask());
        // Progress comes far more often than reports do, so a time is noted only when the
        // percentage last reported has changed. The cast gives null for a transfer without such a
        // task, and the step is then skipped.
        if (upload && upload->getLastPercent() != lastPercent) {
            lastPercent = upload->getLastPercent();
            reportTimes.push_back(GetSignalHandler()->getTime());
        }
    }
    void transferEnded(Quorix::Net::Transfer& transfer) override { results.push_back(transfer.getResult()); }
    int32 lastPercent = 0;
    std::vector<int64> reportTimes;
    std::vector<double> fractions;
    std::vector<tresult> results;
};

// Adds a real file, a transfer manager and a listener to the API fixture. An upload has three
// parts here: create_asset gives an address and an asset ID, a PUT sends the file there, and
// update_progress reports run beside it until 100.
class AssetUploadTest : public ApiV2Test {
protected:
    AssetUploadTest() {
        Quorix::Net::TransportOptions options;
        options.trustedCertificates = serverCertificates().files.certificate;
        // Replaces the transport of the base class by one with a progress interval of 0, so that
        // progress is passed on without a pause between two steps. The certificate has to be given
        // again because the options belong to the new transport.
        options.progressIntervalMs = 0;
        server.setTransport(Quorix::Net::HttpTransport::create(options));
        file = folder.path + "/My Take.wav";
        // The temporary stream closes the file at the end of this statement, so its full size is
        // on disk before an upload looks at it. The spaces in the name, and the "ä" in the upload
        // address, make the encoding of paths part of each upload test.
        std::ofstream(file) << std::string(kSize, 'w');
        asset.accessToken = String::fromASCII("tok");
        asset.categoryId = String::fromASCII("workspaces");
        setUploadUrl("/upload/My Take ä.wav?sig=1");
        server.setTransferManager(&transfers);
    }

    // The upload of the file as a transfer, observed by the listener and started.
    std::shared_ptr<Quorix::Net::Transfer> startUpload(UploadListener& told) {
        // uploadAsset() prepares the transfer without starting it, or gives null if the file
        // cannot be used. The listener is added before start(), so that it does not miss the first
        // events.
        std::shared_ptr<Quorix::Net::Transfer> transfer = server.uploadAsset(file, asset);
        EXPECT_TRUE(transfer);
        if (!transfer)
            return transfer;
        transfer->addObserver(&told);
        EXPECT_TRUE(transfers.start(*transfer));
        return transfer;
    }
    // The task belongs to the transfer only while that runs; later this gives null. Tests that
    // want to look at the task afterwards take it before pumping and hold a reference of their own
    // with share().
    static AssetUpload* taskOf(const Quorix::Net::Transfer& transfer) {
        return dynamic_cast<AssetUpload*>(transfer.getTask());
    }

    void setUploadUrl(const std::string& path) {
        // The address is put into the JSON as it stands, so a path given here must not contain
        // quotes or backslashes.
        createAnswer = R"({"resultCode":"OK","response":{"uploadUrl":")" + https.url(path) + R"(","assetId":"A7"}})";
    }

    // Fields of the progress reports, in the order they came.
    std::vector<std::string> percents() {
        std::vector<std::string> values;
        for (const Received& r : received)
            if (r.path == "/v2/user/storage/update_progress")
                for (const auto& field : r.body)
                    if (field.first == "percentDone")
                        values.push_back(field.second);
        return values;
    }

    static constexpr size_t kSize = 24 * 1024 * 1024;
    Quorix::Test::TemporaryFolder folder{"tessaly-upload-test"};
    std::string file;
    AssetParams asset;
    Quorix::Net::TransferManager transfers;
    UploadListener listener;
};

TEST_F(AssetUploadTest, AFileIsAnnouncedSentAndReportedUntilOneHundred) {
    ASSERT_TRUE(https.valid());
    // Replaces the running clock, so the distance between reports depends on the steps made below
    // and not on the speed of the machine.
    GetSignalHandler()->setTime(1000000);
    auto transfer = startUpload(listener);
    ASSERT_TRUE(transfer);
    EXPECT_NE(std::string::npos, transfer->getTitle().find("Account")) << transfer->getTitle();
    EXPECT_EQ(int64(kSize), transfer->getTotalSize());
    AutoPtr<AssetUpload> upload = share(taskOf(*transfer));
    ASSERT_TRUE(upload);
    // Each look at the condition also moves the clock on by 700 ms. Reports at least 5000 ms apart
    // thus need eight steps between them, as seven make 4900 ms and eight make 5600 ms.
    ASSERT_TRUE(pump.until([&] {
        GetSignalHandler()->advanceTime(700);
        return !listener.results.empty();
    }));
    EXPECT_EQ(std::vector<tresult>{kResultOk}, listener.results);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ("/v2/user/storage/create_asset", received[0].path);
    // The extension is taken from the file name, and the MIME type is sent with it although it is
    // empty. The size is 24 * 1024 * 1024 = 25165824 bytes; the test compares it again with the
    // bytes that arrived by PUT.
    EXPECT_EQ((Fields{{"fileName", "My Take.wav"}, {"categoryId", "workspaces"}, {"extension", "wav"}, {"mimeType", ""},
                      {"fileSize", std::to_string(kSize)}, {"access_token", "tok"}, {"language", "en"}}),
              received[0].body);
    // One PUT, with the path as httplib decoded it: it equals the address given by the server, so
    // the encoding on the way was right. The query with "sig" is not part of the path.
    EXPECT_EQ(std::vector<std::string>{"/upload/My Take ä.wav"}, putPaths);
    EXPECT_EQ(kSize, putBytes);
    // A running report that the final one replaced may still reach the server after it, so the
    // server's order is not the upload's: 100 is reported, and nothing above it.
    const std::vector<std::string> reported = percents();
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.end(), std::find(reported.begin(), reported.end(), "100")) << ::testing::PrintToString(reported);
    for (const std::string& percent : reported)
        EXPECT_LE(std::stoi(percent), 100) << percent;
    ASSERT_FALSE(listener.reportTimes.empty());
    for (size_t i = 1; i < listener.reportTimes.size(); i++)
        EXPECT_GT(listener.reportTimes[i] - listener.reportTimes[i - 1], 4999);
    EXPECT_FALSE(listener.fractions.empty());
    // Works after the end because upload holds its own reference; the transfer has already dropped
    // the task, as the lines below check.
    EXPECT_EQ(100, upload->getLastPercent());
    EXPECT_EQ("A7", text(upload->getAssetId()));
    // The ended transfer has let go of its task and stays listed until it is removed.
    EXPECT_EQ(Quorix::Net::Transfer::kCompleted, transfer->getState());
    EXPECT_EQ(nullptr, transfer->getTask());
    EXPECT_EQ(1u, transfers.getTransfers().size());
    transfers.remove(*transfer);
    EXPECT_TRUE(transfers.getTransfers().empty());
}

TEST_F(AssetUploadTest, TheFinalReportReplacesARunningOneAndStillCompletes) {
    ASSERT_TRUE(https.valid());
    holdReports = true;  // the first report stays unanswered
    auto transfer = startUpload(listener);
    ASSERT_TRUE(pump.until([&] { return !listener.results.empty(); }));
    EXPECT_EQ(std::vector<tresult>{kResultOk}, listener.results);
    // The held report has not been recorded yet, since its handler still waits before it reaches
    // the recording part. The upload has nevertheless ended, so it did not wait for the answer to
    // that report.
    const std::vector<std::string> reported = percents();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ("100", reported.back());
    {
        std::lock_guard<std::mutex> lock(mutex);
        // This is the count of the server, where a held report is included. Two means that no
        // further report was started while the first one was unanswered, until the final one took
        // its place.
        EXPECT_EQ(2u, reportTimes.size());  // the held report and the final one
    }
    // Nothing more comes once the replaced call ends.
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdReports = false;
    }
    released.notify_all();
    StorageParameters probe;
    // An unrelated call that keeps the pump going after the held handler has been released. If the
    // end of the replaced call were still reported to the listener, a second result could turn up
    // in this time.
    run(server.getStorageStats(probe));
    EXPECT_EQ(1u, listener.results.size());
}

// In each row the announcement itself is sent and answered; it is the file that must not go out.
// An answer without an address, with an address that is not HTTPS, or with an error code ends the
// transfer as failed, with exactly one result.
TEST_F(AssetUploadTest, UploadsThatCannotStartFailWithoutSending) {
    ASSERT_TRUE(https.valid());
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"no upload address", R"({"resultCode":"OK","response":{"assetId":"A7"}})"},
        {"plain http", R"({"resultCode":"OK","response":{"uploadUrl":"http://127.0.0.1:1/upload/x","assetId":"A7"}})"},
        {"server error", R"({"resultCode":"Error"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        createAnswer = c.answer;
        UploadListener told;
        auto transfer = startUpload(told);
        ASSERT_TRUE(pump.until([&] { return !told.results.empty(); }));
        EXPECT_EQ(std::vector<tresult>{kResultFailed}, told.results);
        EXPECT_EQ(Quorix::Net::Transfer::kFailed, transfer->getState());
        EXPECT_TRUE(putPaths.empty());
    }
    std::string reason;
    // A file that is missing is noticed before there is a transfer: the return value is null, and
    // the reason names the file. No listener is told, since there is nothing to observe.
    EXPECT_FALSE(server.uploadAsset(folder.path + "/missing.wav", asset, &reason));
    EXPECT_NE(std::string::npos, reason.find("missing.wav")) << reason;
}

TEST_F(AssetUploadTest, CancelDuringTheAnnouncementTellsNothingAndSendsNothing) {
    ASSERT_TRUE(https.valid());
    // Keeps create_asset unanswered, so the cancel below is sure to come before the asset ID and
    // the upload address are known.
    holdCreate = true;
    auto transfer = startUpload(listener);
    // Taken before the cancel, so that the asset ID can still be read from the task at the end of
    // the test.
    AutoPtr<AssetUpload> upload = share(taskOf(*transfer));
    transfers.cancel(*transfer);
    // Cancel takes the transfer off the list at once.
    EXPECT_TRUE(transfers.getTransfers().empty());
    EXPECT_EQ(Quorix::Net::Transfer::kCanceled, transfer->getState());
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdCreate = false;
    }
    released.notify_all();
    StorageParameters probe;
    // Pumps through another call after the announcement was released, so a late answer has the
    // chance to do harm. The listener must hear nothing, since canceling is not reported as an
    // end, no file may be sent, and the asset ID must stay empty.
    run(server.getStorageStats(probe));
    EXPECT_TRUE(listener.results.empty());
    EXPECT_TRUE(putPaths.empty());
    EXPECT_EQ("", text(upload->getAssetId()));
}

}  // namespace webservice_apiv2_test

namespace webservice_apiv2_test {

TEST_F(ApiV2Test, NoLogLineHoldsASecret) {
    ASSERT_TRUE(https.valid());
    // Has to exist before the first call, as it collects the lines logged from here on. The
    // password and the token share the ending "s3cr3t", so one search finds either of them.
    Quorix::Test::LogRecordCapture log;
    RequestParameters token;
    token.accessToken = String::fromASCII("TOKEN-s3cr3t");
    SignInParameters signIn;
    signIn.userName = String::fromASCII("ann");
    signIn.password = String::fromASCII("PASS-s3cr3t");
    ContentParameters content;
    content.accessToken = token.accessToken;
    content.contentId = String::fromASCII("5");
    // Failing answers, a failing raw download, and a server that is gone.
    answer = Answer{500, "<html>TOKEN-s3cr3t</html>", "text/html"};
    // Three failures with a status, then two without a connection. The error page repeats the
    // token, so a log line that quoted the body of the answer would be found as well.
    run(server.signIn(signIn));
    run(server.getUserProfile(token));
    run(server.downloadContent(content));
    std::string closed;
    {
        Quorix::Test::LoopbackHttpsServer gone(serverCertificates().files);
        closed = gone.url("/v2");
    }
    ASSERT_TRUE(server.setServiceAddress(String::fromASCII(closed.c_str())));
    run(server.getUserProfile(token));
    run(server.signIn(signIn));
    // Five failing calls should leave at least one line each; without this check an empty log
    // would pass the search below. The second line belongs to the profile call, a GET with the
    // token in its query, and has to show the name of the field with its value masked.
    EXPECT_GE(log.lines.size(), 5u);
    EXPECT_NE(std::string::npos, log.lines[1].find("access_token=***")) << log.lines[1];
    for (const std::string& line : log.lines) {
        EXPECT_EQ(std::string::npos, line.find("s3cr3t")) << line;
        // Finds a password that was cut off before its ending, which the search for "s3cr3t" would
        // miss.
        EXPECT_EQ(std::string::npos, line.find("PASS")) << line;
    }
}

}  // namespace webservice_apiv2_test
