// The first-generation web service against an HTTPS server of the test process on loopback:
// enciphered sign-up fields and answers, plain fields without a key, refused fields, broken and
// hostile answers, the version query's raw answers, download addresses, and the key file.
#include "tessaly/webservice/webservice.h"
#include "quorix/memorystream.h"
#include "quorix/object/storage.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/object/startup.h"
#include "quorix/system/service.h"
#include "quorix/system/system.h"
#include "quorix/transform.h"

#include "loopback_https.h"
#include "keystore_folder.h"
#include "temporary_folder.h"
#include "test_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sys/stat.h>

using namespace Tessaly;

namespace webservice_apiv1_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string utf8(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

std::string bytesOf(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    int32 got;
    while (stream && (got = stream->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(got));
    return bytes;
}

std::string base64Of(const std::string& bytes) {
    Material material;
    material.assign(bytes.data(), uint32(bytes.size()));
    MutableCString text;
    material.toText(text, ClassID::Base64Encoding);
    return text.text();
}

std::string fromBase64(const std::string& text) {
    Material material;
    material.fromBase64(CString(text.c_str()));
    return std::string(reinterpret_cast<const char*>(material.getData()), material.getSize());
}

std::string run(const Cipher& cipher, bool encrypting, const std::string& bytes) {
    auto input = adopt(new MemoryStream);
    input->write(bytes.data(), int32(bytes.size()));
    input->seek(0, IStream::kSeekSet);
    auto output = adopt(new MemoryStream);
    if (!(encrypting ? cipher.encrypt(output.get(), input.get()) : cipher.decrypt(output.get(), input.get())))
        return "(failed)";
    output->seek(0, IStream::kSeekSet);
    return bytesOf(output.get());
}

struct Shared {
    Shared() : files(Quorix::Test::makeLoopbackCertificate(folder.path, "apiv1")) {
        keyFile = folder.path + "/webapi_v1.key";
        std::ofstream(keyFile) << "key=" << base64Of("0123456789abcdef") << "\niv=" << base64Of("fedcba9876543210") << "\n";
        ::chmod(keyFile.c_str(), 0600);
        cipher = adopt(new Cipher);
        LoadServiceKey(keyFile, *cipher, nullptr);
    }
    Quorix::Test::TemporaryFolder folder{"tessaly-apiv1-test"};
    Quorix::Test::CertificateFiles files;
    std::string keyFile;
    AutoPtr<Cipher> cipher;
};

const Shared& shared() {
    static const Shared* made = new Shared;  // kept until exit
    return *made;
}

class ApiV1Test : public Quorix::Testing::KeyStoreFolderTest {
protected:
    ApiV1Test() : https(shared().files) {
        https.server.Post("/v1/registration.action", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            body = FormFields::decode(request.body).entries();
            response.status = status;
            response.set_content(encipherAnswer ? run(*shared().cipher, true, answer) : answer, "application/octet-stream");
        });
        https.server.Get("/v1/version.action", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            body = FormFields::decode(request.target.substr(request.target.find('?') + 1)).entries();
            response.status = status;
            response.set_content(answer, "text/plain");
        });
        https.server.Get("/v1/downloadContentPackage.action", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            body = FormFields::decode(request.target.substr(request.target.find('?') + 1)).entries();
            downloads++;
            response.status = status;
            response.set_content("package bytes", "application/octet-stream");
        });
        Quorix::Net::TransportOptions options;
        options.trustedCertificates = shared().files.certificate;
        server.setTransport(Quorix::Net::HttpTransport::create(options));
        server.setLanguage("en");
        EXPECT_TRUE(server.setServiceAddress(String::fromASCII(https.url("/v1").c_str())));
        registration.userName = String::fromASCII("ann");
        registration.password = String::fromASCII("p=w");
        registration.passwordRepeat = String::fromASCII("p=w");
        registration.email = String::fromASCII("ann@example.com");
        registration.terms = true;
    }

    // The installation's key through the key store, as at start-up.
    bool useKey() {
        Error error;
        return StoreServiceKey(shared().keyFile, &error) && server.useStoredKey(&error);
    }

    AutoPtr<IAsyncOperation> finish(IAsyncOperation* started) {
        AutoPtr<IAsyncOperation> operation = adopt(started);
        EXPECT_TRUE(pump.until([&] { return operation->getState() >= IAsyncOperation::kCompleted; }));
        return operation;
    }
    static AsyncServiceRequest* resultOf(IAsyncOperation* operation) {
        Variant value;
        operation->getResult(value);
        return value.isObject() ? nativeCast<AsyncServiceRequest>(value.objectValue()) : nullptr;
    }
    static std::string code(IAsyncOperation* operation) {
        String text;
        resultOf(operation)->getResultCode(text);
        return utf8(text);
    }
    static std::string text(IAsyncOperation* operation) {
        String value;
        resultOf(operation)->getResultText(value);
        return utf8(value);
    }

    Quorix::Test::LoopbackHttpsServer https;
    Quorix::Test::SignalPump pump;
    WebAPIV1Server server;
    UserRegistration registration;
    std::mutex mutex;
    Fields body;
    int downloads = 0;
    int status = 200;
    bool encipherAnswer = true;
    std::string answer = R"(<?xml version="1.0" encoding="UTF-8"?><ServiceResponse resultCode="OK" resultText="Welcome">UGF5bG9hZA==</ServiceResponse>)";
};

TEST_F(ApiV1Test, SignUpFieldsTravelEncipheredAndTheAnswerIsDeciphered) {
    ASSERT_TRUE(https.valid());
    ASSERT_TRUE(useKey());
    auto operation = finish(server.registerUser(registration));
    EXPECT_EQ(IAsyncOperation::kCompleted, operation->getState());
    EXPECT_EQ("OK", code(operation.get()));
    EXPECT_EQ("Welcome", text(operation.get()));
    String value;
    resultOf(operation.get())->getResultValue(value);
    EXPECT_EQ("Payload", utf8(value));
    ASSERT_EQ(1u, body.size());
    EXPECT_EQ("parameters", body[0].first);
    EXPECT_EQ("request=registration.action\ncustomer.userName=ann\ncustomer.password=p=w\npasswordRepeat=p=w\n"
              "customer.email=ann@example.com\ncustomer.firstName=\ncustomer.lastName=\nterms=1\nwantsEmail=0\n"
              "locale=en\nplatform=Linux x64\n",
              run(*shared().cipher, false, fromBase64(body[0].second)));
}

// A first-generation result answers IRequestResult; a payload that is the archive of a string
// dictionary reads as one.
TEST_F(ApiV1Test, APayloadReadsAsADictionaryWhenItIsOne) {
    ASSERT_TRUE(https.valid());
    encipherAnswer = false;
    auto saved = adopt(new StringDictionary);
    saved->set(String::fromASCII("version"), String::fromASCII("4.0.2"));
    saved->set(String::fromASCII("name"), String::fromUTF8("Söng"));
    auto list = adopt(new Attributes);
    ASSERT_TRUE(saved->save(Storage(list.get())));
    auto document = adopt(new MemoryStream);
    ASSERT_TRUE(XmlArchive(document.get()).save(CString("StringDictionary"), *list));
    document->seek(0, IStream::kSeekSet);
    const std::string dictionaryXml = bytesOf(document.get());
    const struct {
        const char* name;
        std::string payload;
        bool read;
    } cases[] = {
        {"a dictionary", dictionaryXml, true},
        {"plain text", "Payload", false},
        {"another document", "<Other/>", false},
        {"none", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = "<ServiceResponse resultCode=\"OK\">" + base64Of(c.payload) + "</ServiceResponse>";
        auto operation = finish(server.registerUser(registration));
        Variant value;
        operation->getResult(value);
        auto result = queryInterfacePtr<IRequestResult>(value.objectValue());
        ASSERT_TRUE(result);
        EXPECT_FALSE(queryInterfacePtr<IServerResult>(value.objectValue()));
        auto dictionary = adopt(new StringDictionary);
        EXPECT_EQ(c.read, result->getResultDictionary(*dictionary));
        EXPECT_EQ(c.read ? 2 : 0, dictionary->count());
        if (c.read) {
            EXPECT_EQ("4.0.2", utf8(dictionary->lookup(String::fromASCII("version"))));
            EXPECT_EQ("Söng", utf8(dictionary->lookup(String::fromASCII("name"))));
        }
    }
}

TEST_F(ApiV1Test, WithoutAKeyTheFieldsArePlain) {
    ASSERT_TRUE(https.valid());
    encipherAnswer = false;
    registration.countryCode = String::fromASCII("DE");
    auto operation = finish(server.registerUser(registration));
    EXPECT_EQ("OK", code(operation.get()));
    EXPECT_EQ((Fields{{"request", "registration.action"}, {"customer.userName", "ann"}, {"customer.password", "p=w"},
                      {"passwordRepeat", "p=w"}, {"customer.email", "ann@example.com"}, {"customer.firstName", ""},
                      {"customer.lastName", ""}, {"countryCode", "DE"}, {"terms", "1"}, {"wantsEmail", "0"},
                      {"locale", "en"}, {"platform", "Linux x64"}}),
              body);
}

TEST_F(ApiV1Test, FieldsWithLineBreaksAreRefusedBeforeSending) {
    ASSERT_TRUE(https.valid());
    ASSERT_TRUE(useKey());
    const char* const names[] = {"ann\nrequest=delete.action", "ann\r"};
    for (const char* name : names) {
        registration.userName = String::fromASCII(name);
        auto operation = finish(server.registerUser(registration));
        EXPECT_EQ(IAsyncOperation::kFailed, operation->getState());
        EXPECT_EQ("ProtocolFailed", code(operation.get()));
        EXPECT_EQ("the field \"customer.userName\" holds a line break", text(operation.get()));
    }
    EXPECT_TRUE(body.empty());
    FormFields fields;
    fields.set("a=b", "1");
    std::string base64;
    std::string reason;
    EXPECT_FALSE(EncipherParameters(*shared().cipher, fields, base64, reason));
    EXPECT_EQ("the field name \"a=b\" is empty or holds \"=\" or a line break", reason);
}

TEST_F(ApiV1Test, AnswersThatAreNoServiceResponseFail) {
    ASSERT_TRUE(https.valid());
    ASSERT_TRUE(useKey());
    const struct {
        const char* name;
        int status;
        bool encipher;
        std::string answer;
        int32 state;
        const char* code;
        const char* text;
    } cases[] = {
        {"not enciphered", 200, false, "<ServiceResponse resultCode=\"OK\"/>", IAsyncOperation::kCompleted, "ProtocolFailed",
         "An error occurred at the server (Status 200)."},
        {"error page", 500, false, "<html>down</html>", IAsyncOperation::kFailed, "ProtocolFailed",
         "An error occurred at the server (Status 500)."},
        {"other root", 200, true, "<Other resultCode=\"OK\"/>", IAsyncOperation::kCompleted, "ProtocolFailed",
         "An error occurred at the server (Status 200)."},
        {"server code", 200, true, "<ServiceResponse resultCode=\"UserExists\"/>", IAsyncOperation::kCompleted,
         "UserExists", "The request failed (UserExists)."},
        {"external entity", 200, true,
         "<?xml version=\"1.0\"?><!DOCTYPE ServiceResponse [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
         "<ServiceResponse resultCode=\"OK\" resultText=\"&secret;\"/>",
         IAsyncOperation::kCompleted, "ProtocolFailed", "An error occurred at the server (Status 200)."},
        {"code beyond ASCII", 200, true, "<ServiceResponse resultCode=\"OK\xC3\xA9\" resultText=\"Welcome\"/>",
         IAsyncOperation::kCompleted, "ProtocolFailed", "The answer of the server cannot be used: its result code is no ASCII text."},
        {"code of invalid UTF-8", 200, true, "<ServiceResponse resultCode=\"OK\xFF\"/>", IAsyncOperation::kCompleted,
         "ProtocolFailed", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        encipherAnswer = c.encipher;
        answer = c.answer;
        auto operation = finish(server.registerUser(registration));
        EXPECT_EQ(c.state, operation->getState());
        EXPECT_EQ(c.code, code(operation.get()));
        if (c.text)  // null: the XML reader's own refusal of the bytes
            EXPECT_EQ(c.text, text(operation.get()));
        EXPECT_EQ(std::string::npos, text(operation.get()).find("root:"));
    }
}

TEST_F(ApiV1Test, TheVersionAnswerIsOKOnlyWithASuccessfulStatus) {
    ASSERT_TRUE(https.valid());
    ContentParameters content;
    content.productId = String::fromASCII("p9");
    content.contentId = String::fromASCII("77");
    ContentParameters extension = content;
    extension.isExtension = true;
    const struct {
        const ContentParameters* parameters;
        int status;
        int32 state;
        const char* code;
        Fields query;
    } cases[] = {
        {&content, 200, IAsyncOperation::kCompleted, "OK", {{"ident", "77"}, {"version", "p9"}}},
        {&extension, 200, IAsyncOperation::kCompleted, "OK", {{"ident", "77"}, {"version", "extensions"}}},
        {&content, 404, IAsyncOperation::kFailed, "ProtocolFailed", {{"ident", "77"}, {"version", "p9"}}},
        {&content, 503, IAsyncOperation::kFailed, "ProtocolFailed", {{"ident", "77"}, {"version", "p9"}}},
    };
    answer = "4.0.2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        status = c.status;
        auto operation = finish(server.getContentVersion(*c.parameters));
        EXPECT_EQ(c.state, operation->getState());
        EXPECT_EQ(c.code, code(operation.get()));
        AutoPtr<IStream> data = adopt(resultOf(operation.get())->getResultStream());
        EXPECT_EQ("4.0.2", bytesOf(data.get()));
        EXPECT_EQ(c.query, body);
    }
    EXPECT_EQ("webservice:///downloadContentPackage.action?contentId=77", server.getContentDownloadUrl(content));
    EXPECT_EQ("webservice:///downloadContentPackage.action?contentId=extensions.77", server.getContentDownloadUrl(extension));
}

TEST_F(ApiV1Test, WebserviceAddressesReachOnlyTheAllowedAction) {
    ASSERT_TRUE(https.valid());
    ASSERT_TRUE(useKey());
    ContentParameters content;
    content.contentId = String::fromASCII("7");
    content.isExtension = true;
    auto operation = finish(server.download(server.getContentDownloadUrl(content)));
    EXPECT_EQ(IAsyncOperation::kCompleted, operation->getState());
    EXPECT_EQ("OK", code(operation.get()));
    AutoPtr<IStream> data = adopt(resultOf(operation.get())->getResultStream());
    EXPECT_EQ("package bytes", bytesOf(data.get()));
    ASSERT_EQ(1u, body.size());
    EXPECT_EQ("parameters", body[0].first);
    EXPECT_EQ("contentId=extensions.7\nrequest=downloadContentPackage.action\nlocale=en\nplatform=Linux x64\n",
              run(*shared().cipher, false, fromBase64(body[0].second)));

    status = 404;
    operation = finish(server.download("webservice:/downloadContentPackage.action?contentId=8"));
    EXPECT_EQ(IAsyncOperation::kFailed, operation->getState());
    EXPECT_EQ("ProtocolFailed", code(operation.get()));

    const struct {
        const char* url;
        const char* reason;
    } refused[] = {
        {"webservice:///../admin.action", "the webservice action \"../admin.action\" is not allowed"},
        {"webservice:///downloadContentPackage.action/../deleteAccount.action",
         "the webservice action \"downloadContentPackage.action/../deleteAccount.action\" is not allowed"},
        {"webservice:///deleteAccount.action?id=1", "the webservice action \"deleteAccount.action\" is not allowed"},
        {"webservice:///downloadContentPackage.action?request=deleteAccount.action",
         "the webservice address names its own request"},
        {"webservice:///downloadContentPackage.action?contentId=7%0Arequest%3Devil.action",
         "the field \"contentId\" holds a line break"},
        {"https://example.com/downloadContentPackage.action?access_token=x", "\"https://example.com/downloadContentPackage.action?access_token=***\" is no webservice address"},
        {"webservice:", "the webservice address has no path"},
    };
    const int before = downloads;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.url);
        operation = finish(server.download(c.url));
        EXPECT_EQ(IAsyncOperation::kFailed, operation->getState());
        EXPECT_EQ(c.reason, text(operation.get()));
    }
    EXPECT_EQ(before, downloads);
}

TEST(ApiV1Key, TheKeyFileMustBeTheOwnersAlone) {
    Quorix::Test::TemporaryFolder folder("tessaly-apiv1-key");
    const std::string good = "key=" + base64Of("0123456789abcdef") + "\niv=" + base64Of("fedcba9876543210") + "\n";
    const struct {
        const char* name;
        std::string content;
        mode_t mode;
        bool taken;
    } cases[] = {
        {"owner only", good, 0600, true},
        {"read-only for the owner", good, 0400, true},
        {"readable by the group", good, 0640, false},
        {"readable by all", good, 0644, false},
        {"short key", "key=" + base64Of("short") + "\niv=" + base64Of("fedcba9876543210") + "\n", 0600, false},
        {"no vector", "key=" + base64Of("0123456789abcdef") + "\n", 0600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path + "/key";
        ::unlink(path.c_str());
        std::ofstream(path) << c.content;
        ::chmod(path.c_str(), c.mode);
        Cipher cipher;
        Error error;
        EXPECT_EQ(c.taken, LoadServiceKey(path, cipher, &error));
        EXPECT_EQ(!c.taken, error.failed());
    }
    Cipher cipher;
    Error error;
    EXPECT_FALSE(LoadServiceKey(folder.path + "/missing", cipher, &error));
    EXPECT_EQ(Error::kNotConfigured, error.code);
}

TEST_F(ApiV1Test, TheWebserviceSchemeIsServedWhileItsProtocolIsRegistered) {
    ASSERT_TRUE(https.valid());
    ASSERT_TRUE(useKey());
    Quorix::Net::WebService service;
    auto protocol = std::make_shared<ServiceProtocol>(&server);
    std::string reason;
    const std::string url = "webservice:///downloadContentPackage.action?contentId=7";
    EXPECT_EQ(nullptr, service.download(url, reason));
    EXPECT_EQ("\"webservice:///downloadContentPackage.action?contentId=***\" has no scheme that is served", reason);

    ASSERT_TRUE(service.registerProtocol(protocol, &reason)) << reason;
    EXPECT_TRUE(service.isRegistered("webservice"));
    AutoPtr<Quorix::Net::IHttpRequest> request = adopt(service.download(url, reason));
    ASSERT_TRUE(request) << reason;
    ASSERT_TRUE(pump.until([&] { return request->getState() >= Quorix::Net::IHttpRequest::kCompleted; }));
    EXPECT_EQ(Quorix::Net::IHttpRequest::kCompleted, request->getState());
    EXPECT_EQ(200, request->getStatus());
    AutoPtr<IStream> answer = adopt(request->getResponseStream());
    EXPECT_EQ("package bytes", bytesOf(answer.get()));
    ASSERT_EQ(1u, body.size());
    EXPECT_EQ("contentId=7\nrequest=downloadContentPackage.action\nlocale=en\nplatform=Linux x64\n",
              run(*shared().cipher, false, fromBase64(body[0].second)));

    // The protocol's clients refuse what the server refuses, before sending.
    const int before = downloads;
    EXPECT_EQ(nullptr, service.download("webservice:///deleteAccount.action", reason));
    EXPECT_EQ("the webservice action \"deleteAccount.action\" is not allowed", reason);
    EXPECT_EQ(nullptr, service.download("ftp://example.com/x", reason));
    EXPECT_EQ(before, downloads);

    EXPECT_TRUE(service.unregisterProtocol(*protocol));
    EXPECT_FALSE(service.unregisterProtocol(*protocol));
    EXPECT_EQ(nullptr, service.download(url, reason));
}

// Runs one synchronous download of the web service from a message the GUI thread delivers.
struct SynchronousDownload : Quorix::System::StaticService<Quorix::IObserver> {
    void notify(Quorix::ISubject*, const Quorix::IMessage&) override {
        output = adopt(new MemoryStream);
        result = service->downloadData(url, *output, &status, reason);
        done = true;
    }
    Quorix::Net::WebService* service = nullptr;
    std::string url;
    AutoPtr<MemoryStream> output;
    tresult result = kResultFalse;
    int32 status = -1;
    std::string reason;
    bool done = false;
};

// A "webservice:" address downloaded synchronously on the GUI thread ends while an
// asynchronous download of the same server waits for that thread to deliver its answer.
TEST_F(ApiV1Test, TheWebserviceSchemeDownloadsSynchronouslyOnTheGuiThread) {
    ASSERT_TRUE(https.valid());
    ASSERT_TRUE(useKey());
    Quorix::Net::WebService service;
    auto protocol = std::make_shared<ServiceProtocol>(&server);
    std::string reason;
    ASSERT_TRUE(service.registerProtocol(protocol, &reason)) << reason;
    const struct {
        const char* name;
        std::string url;
        int answerStatus;
        tresult result;
        int32 status;
        const char* output;
        const char* reason;
        int requests;
    } cases[] = {
        {"package", "webservice:///downloadContentPackage.action?contentId=7", 200, kResultOk, 200, "package bytes", "", 1},
        {"error page", "webservice:///downloadContentPackage.action?contentId=7", 404, kResultFailed, 404, "",
         "HTTP status 404", 1},
        {"action not allowed", "webservice:///deleteAccount.action?user=ann", 200, kResultFailed, 0, "",
         "the webservice action \"deleteAccount.action\" is not allowed", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.answerStatus;
        auto served = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return downloads;
        };
        const int before = served();
        AutoPtr<IAsyncOperation> pending = adopt(server.download("webservice:///downloadContentPackage.action?contentId=1"));
        SynchronousDownload caller;
        caller.service = &service;
        caller.url = c.url;
        GetSignalHandler()->postMessage(&caller, new Quorix::Test::TestMessage("download"), 0);
        ASSERT_TRUE(pump.until([&] { return caller.done; }));
        EXPECT_EQ(c.result, caller.result);
        EXPECT_EQ(c.status, caller.status);
        EXPECT_EQ(c.reason, caller.reason);
        caller.output->seek(0, IStream::kSeekSet);
        EXPECT_EQ(c.output, bytesOf(caller.output.get()));
        ASSERT_TRUE(pump.until([&] { return pending->getState() >= IAsyncOperation::kCompleted; }));
        EXPECT_EQ(before + 1 + c.requests, served());
    }
    EXPECT_TRUE(service.unregisterProtocol(*protocol));
}

// Credentials handed to the web service with a "webservice:" download sign that download in
// with their own address, key and token; the protocol's server stays as it was. Credentials
// that cannot be used refuse the download before anything is sent, without naming a secret.
TEST_F(ApiV1Test, ServiceCredentialsSignInTheDownloadsTheyComeWith) {
    ASSERT_TRUE(https.valid());
    const std::string key = base64Of("0123456789abcdef");
    const std::string iv = base64Of("fedcba9876543210");
    FormFields values;
    values.set("AuthToken", "t0k&en");
    values.set("CipherIV", iv);
    values.set("Unrelated", "x");
    values.set("CipherKey", key);
    values.set("ServiceURL", https.url("/v1"));
    std::shared_ptr<Quorix::Net::WebCredentials> credentials = server.createServiceCredentials(values);
    ASSERT_TRUE(credentials);
    Quorix::Net::WebCredentials::Attributes list;
    credentials->getAttributes(list);
    EXPECT_EQ((Quorix::Net::WebCredentials::Attributes{
                  {"ServiceURL", https.url("/v1")}, {"CipherKey", key}, {"CipherIV", iv}, {"AuthToken", "t0k&en"}}),
              list);
    credentials->getAttributes(list);
    EXPECT_EQ(4u, list.size());  // copied out again, not appended
    std::shared_ptr<Quorix::Net::WebCredentials> none = server.createServiceCredentials(FormFields());
    none->getAttributes(list);
    EXPECT_EQ((Quorix::Net::WebCredentials::Attributes{{"ServiceURL", ""}, {"CipherKey", ""}, {"CipherIV", ""}, {"AuthToken", ""}}),
              list);

    // The protocol's server has an address on another path and no key.
    ASSERT_TRUE(server.setServiceAddress(String::fromASCII(https.url("/elsewhere").c_str())));
    Quorix::Net::WebService service;
    auto protocol = std::make_shared<ServiceProtocol>(&server);
    std::string reason;
    ASSERT_TRUE(service.registerProtocol(protocol, &reason)) << reason;
    const std::string url = "webservice:///downloadContentPackage.action?contentId=7";
    AutoPtr<Quorix::Net::IHttpRequest> request = adopt(service.download(url, reason, nullptr, credentials));
    ASSERT_TRUE(request) << reason;
    ASSERT_TRUE(pump.until([&] { return request->getState() >= Quorix::Net::IHttpRequest::kCompleted; }));
    EXPECT_EQ(200, request->getStatus());
    ASSERT_EQ(1u, body.size());
    EXPECT_EQ("parameters", body[0].first);
    EXPECT_EQ("contentId=7\nrequest=downloadContentPackage.action\nauthToken=t0k&en\nlocale=en\nplatform=Linux x64\n",
              run(*shared().cipher, false, fromBase64(body[0].second)));

    // Without credentials the protocol's own server serves it: its address, in the clear.
    const int before = downloads;
    request = adopt(service.download(url, reason));
    ASSERT_TRUE(request) << reason;
    ASSERT_TRUE(pump.until([&] { return request->getState() >= Quorix::Net::IHttpRequest::kCompleted; }));
    EXPECT_EQ(404, request->getStatus());
    EXPECT_EQ(before, downloads);

    const struct {
        const char* name;
        std::string address, key, iv;
    } refused[] = {
        {"plain http", "http://127.0.0.1:1/v1", key, iv},
        {"plain http with user information", "http://ann:t0k@127.0.0.1:1/v1", key, iv},
        {"no host, a token in the query", "https:///v1?token=t0k", key, iv},
        {"no address", "", key, iv},
        {"short key", https.url("/v1"), base64Of("short"), iv},
        {"key without vector", https.url("/v1"), key, ""},
        {"vector without key", https.url("/v1"), "", iv},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        FormFields bad;
        bad.set("ServiceURL", c.address);
        bad.set("CipherKey", c.key);
        bad.set("CipherIV", c.iv);
        bad.set("AuthToken", "t0k&en");
        reason.clear();
        EXPECT_EQ(nullptr, service.download(url, reason, nullptr, server.createServiceCredentials(bad)));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(std::string::npos, reason.find("t0k"));
        if (!c.key.empty())
            EXPECT_EQ(std::string::npos, reason.find(c.key));
    }
    EXPECT_EQ(before, downloads);
    EXPECT_TRUE(service.unregisterProtocol(*protocol));
}

TEST(ApiV1WebService, SchemesAreRegisteredOnceAndNeverOverTheTransportsOwn) {
    Quorix::Net::WebService service;
    struct Named : Quorix::Net::IWebClientProtocol {
        explicit Named(std::string scheme) : scheme(std::move(scheme)) {}
        const std::string& getProtocol() const override { return scheme; }
        AutoPtr<Quorix::Net::IWebClient> createClient() override { return nullptr; }
        std::string scheme;
    };
    const struct {
        const char* scheme;
        const char* reason;  // empty: taken
    } cases[] = {
        {"webservice", ""},
        {"webservice", "\"webservice\" is registered already"},
        {"https", "\"https\" is served by the transport"},
        {"http", "\"http\" is served by the transport"},
        {"", "\"\" is no URL scheme"},
        {"Web", "\"Web\" is no URL scheme"},
        {"web service", "\"web service\" is no URL scheme"},
        {"x-files", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        std::string reason;
        EXPECT_EQ(c.reason[0] == 0, service.registerProtocol(std::make_shared<Named>(c.scheme), &reason));
        EXPECT_EQ(c.reason, reason);
    }
    // A protocol without clients refuses its downloads with a reason.
    std::string reason;
    EXPECT_EQ(nullptr, service.download("x-files:///a", reason));
    EXPECT_EQ("the \"x-files\" protocol has no client", reason);
}

TEST(ApiV1WebService, StartUpRegistersTheWebserviceSchemeAndShutDownRemovesIt) {
    EXPECT_EQ(nullptr, ServiceProtocol::getRegistered());
    ASSERT_TRUE(runInitializers());
    ServiceProtocol* registered = ServiceProtocol::getRegistered();
    ASSERT_NE(nullptr, registered);
    EXPECT_TRUE(Quorix::Net::WebService::instance().isRegistered(ServiceProtocol::kScheme));
    EXPECT_TRUE(registered->isRegistered());
    auto kept = share(registered);
    terminate();
    EXPECT_FALSE(kept->isRegistered()) << "the protocol knows it is no longer registered";
    EXPECT_EQ(nullptr, ServiceProtocol::getRegistered());
    EXPECT_FALSE(Quorix::Net::WebService::instance().isRegistered(ServiceProtocol::kScheme));
}

class ApiV1KeyStore : public Quorix::Testing::KeyStoreFolderTest {};

TEST_F(ApiV1KeyStore, TheKeyFileReachesTheServerOnlyThroughTheKeyStore) {
    WebAPIV1Server server;
    Error error;
    EXPECT_FALSE(server.useStoredKey(&error));  // nothing stored yet
    EXPECT_EQ(Error::kNotConfigured, error.code);

    ASSERT_TRUE(StoreServiceKey(shared().keyFile, &error)) << utf8(error.message);
    Cipher stored;
    ASSERT_TRUE(stored.loadKey(CString(kServiceKeyName)));
    EXPECT_EQ(run(*shared().cipher, true, "fields"), run(stored, true, "fields"));
    EXPECT_TRUE(server.useStoredKey(&error));
    EXPECT_FALSE(error.failed());

    // At shut-down the entry goes; a server made afterwards has no key.
    RemoveServiceKey();
    Cipher removed;
    EXPECT_FALSE(removed.loadKey(CString(kServiceKeyName)));
    WebAPIV1Server later;
    EXPECT_FALSE(later.useStoredKey());

    // A file others may read is refused and stores nothing.
    const std::string open = folder.string() + "/open.key";
    std::ofstream(open) << "key=" << base64Of("0123456789abcdef") << "\niv=" << base64Of("fedcba9876543210") << "\n";
    ::chmod(open.c_str(), 0644);
    EXPECT_FALSE(StoreServiceKey(open, &error));
    EXPECT_EQ(Error::kNotConfigured, error.code);
    EXPECT_FALSE(removed.loadKey(CString(kServiceKeyName)));
}

TEST_F(ApiV1KeyStore, AStoreThatCannotBeWrittenIsAReasonNotAKey) {
    blockStoreWrites();
    Error error;
    EXPECT_FALSE(StoreServiceKey(shared().keyFile, &error));
    EXPECT_EQ(Error::kNotConfigured, error.code);
    EXPECT_NE(std::string::npos, utf8(error.message).find("key store")) << utf8(error.message);
    WebAPIV1Server server;
    EXPECT_FALSE(server.useStoredKey());
}

TEST(ApiV1Key, TheInstallationsKeyFileIsInTheSettingsFolder) {
    const std::string path = ServiceKeyFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path.front()) << path;
    EXPECT_EQ(std::string("/") + kServiceKeyFileName, path.substr(path.size() - std::string(kServiceKeyFileName).size() - 1)) << path;
}

}  // namespace webservice_apiv1_test
