// HTTP(S) requests against an HTTPS server of this process on loopback: methods, bodies,
// statuses, redirects, certificates, time-outs, cut and oversized answers, cancel during an
// upload, the progress pace, and the redaction of logged URLs.
#include "quorix/net/http.h"
#include "quorix/net/webservice.h"
#include "quorix/memorystream.h"
#include "quorix/system/service.h"

#include "loopback_https.h"
#include "temporary_folder.h"
#include "test_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Quorix;
using namespace Quorix::Net;

namespace net_http_test {

std::string readAll(IStream* stream) {
    std::string text;
    if (!stream)
        return text;
    char buffer[4096];
    int32 got;
    while ((got = stream->read(buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    return text;
}

struct Recorder : System::StaticService<IObserver> {
    void notify(ISubject*, const IMessage& message) override {
        ids.push_back(message.getID().text());
        if (ids.back() == kProgressMessage)
            progress.push_back({GetSignalHandler()->getTime(), message.getArg(0).asLargeInt()});
    }
    struct Step {
        int64 time;
        int64 bytes;
    };
    std::vector<std::string> ids;
    std::vector<Step> progress;
};

// The certificates are made once per program; each test gets its own server.
struct Certificates {
    Certificates() : trusted(Quorix::Test::makeLoopbackCertificate(folder.path, "trusted")),
                     untrusted(Quorix::Test::makeLoopbackCertificate(folder.path, "untrusted")) {}
    Quorix::Test::TemporaryFolder folder{"quorix-net-test"};
    Quorix::Test::CertificateFiles trusted;
    Quorix::Test::CertificateFiles untrusted;
};

const Certificates& certificates() {
    static const Certificates* made = new Certificates;  // kept until exit
    return *made;
}

class HttpTest : public ::testing::Test {
protected:
    HttpTest() : server(certificates().trusted) {
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.path + " [" + request.get_header_value("X-Test") +
                                     "] " + request.body,
                                 "text/plain");
        };
        server.server.Get("/echo", echo);
        server.server.Post("/echo", echo);
        server.server.Put("/echo", echo);
        server.server.Delete("/echo", echo);
        server.server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such page", "text/html");
        });
        server.server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("server error", "text/html");
        });
        server.server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/echo");
        });
        server.server.Get("/to-plain", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://127.0.0.1:" + std::to_string(server.port) + "/echo");
        });
        server.server.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(5000, 'x'), "application/octet-stream");
        });
        server.server.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(1000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  return false;  // ends the connection half-way
                                              sink.write(std::string(400, 'y').data(), 400);
                                              return true;
                                          });
        });
        server.server.Get("/hold", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(holdMutex);
            holdChanged.wait(lock, [this] { return released; });
            response.set_content("late", "text/plain");
        });
        // Two bytes a second until the test ends: never stalled, never done.
        server.server.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                if (!sink.write("ab", 2))
                    return false;
                std::unique_lock<std::mutex> lock(holdMutex);
                trickled++;
                holdChanged.notify_all();
                // The pace of the trickle, not a wait for the test.
                if (holdChanged.wait_for(lock, std::chrono::seconds(1), [this] { return released; }))
                    sink.done();
                return true;
            });
        });
        server.server.Post("/upload", [this](const httplib::Request& request, httplib::Response& response) {
            uploadedBytes = request.body.size();
            response.set_content(std::to_string(request.body.size()), "text/plain");
        });
    }

    ~HttpTest() override {
        {
            std::lock_guard<std::mutex> lock(holdMutex);
            released = true;
        }
        holdChanged.notify_all();
        GetSignalHandler()->useSystemClock();
    }

    std::shared_ptr<HttpTransport> makeTransport(TransportOptions options = TransportOptions()) {
        if (options.trustedCertificates.empty())
            options.trustedCertificates = certificates().trusted.certificate;
        return HttpTransport::create(options);
    }

    // Sends the request and delivers messages until it ends.
    AutoPtr<IHttpRequest> run(const std::shared_ptr<HttpTransport>& transport, const char* method, const std::string& url,
                              const Variant& body = Variant(), const char* header = nullptr) {
        auto request = adopt(CreateHttpRequest(transport));
        EXPECT_EQ(kResultOk, request->open(method, url.c_str())) << request->getErrorText();
        if (header)
            request->setRequestHeader("X-Test", header);
        queryInterfacePtr<ISubject>(request.get())->addObserver(&recorder);
        EXPECT_EQ(kResultOk, request->send(body));
        EXPECT_TRUE(pump.until([&] { return request->getState() >= IHttpRequest::kCompleted; }));
        queryInterfacePtr<ISubject>(request.get())->removeObserver(&recorder);
        return request;
    }

    Quorix::Test::LoopbackHttpsServer server;
    Quorix::Test::SignalPump pump;
    Recorder recorder;
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool released = false;
    int trickled = 0;  // pieces of the trickle sent
    std::atomic<size_t> uploadedBytes{0};
};

TEST_F(HttpTest, AnswersReachTheRequestWithTheirStatusAndBody) {
    ASSERT_TRUE(server.valid());
    const struct {
        const char* method;
        const char* path;
        const char* body;  // null: none
        int32 state;
        int32 status;
        const char* answer;
        const char* type;
    } cases[] = {
        {"GET", "/echo", nullptr, IHttpRequest::kCompleted, 200, "GET /echo [h] ", "text/plain"},
        {"POST", "/echo", "a=1&b=2", IHttpRequest::kCompleted, 200, "POST /echo [h] a=1&b=2", "text/plain"},
        {"POST", "/echo", nullptr, IHttpRequest::kCompleted, 200, "POST /echo [h] ", "text/plain"},
        {"PUT", "/echo", "file bytes", IHttpRequest::kCompleted, 200, "PUT /echo [h] file bytes", "text/plain"},
        {"DELETE", "/echo", nullptr, IHttpRequest::kCompleted, 200, "DELETE /echo [h] ", "text/plain"},
        {"GET", "/moved", nullptr, IHttpRequest::kCompleted, 200, "GET /echo [h] ", "text/plain"},
        // Error pages are failures, with their status and body.
        {"GET", "/missing", nullptr, IHttpRequest::kFailed, 404, "no such page", "text/html"},
        {"GET", "/broken", nullptr, IHttpRequest::kFailed, 500, "server error", "text/html"},
        {"GET", "/nowhere", nullptr, IHttpRequest::kFailed, 404, "", ""},
    };
    auto transport = makeTransport();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        AutoPtr<MemoryStream> stream;
        Variant body;
        if (c.body) {
            stream = adopt(new MemoryStream(c.body, int32(strlen(c.body))));
            body = static_cast<IStream*>(stream.get());
        }
        auto request = run(transport, c.method, server.url(c.path), body, "h");
        EXPECT_EQ(c.state, request->getState()) << request->getErrorText();
        EXPECT_EQ(c.status, request->getStatus());
        auto answer = adopt(request->getResponseStream());
        EXPECT_EQ(c.answer, readAll(answer.get()));
        EXPECT_EQ(c.type, request->getContentType().substr(0, strlen(c.type)));
        if (c.state == IHttpRequest::kFailed)
            EXPECT_EQ("HTTP status " + std::to_string(c.status), request->getErrorText());
    }
    EXPECT_EQ(0, transport->countActive());
}

TEST_F(HttpTest, FailuresWithoutAUsableAnswerReportTheirReason) {
    ASSERT_TRUE(server.valid());
    TransportOptions small;
    small.maxResponseSize = 1000;
    TransportOptions impatient;
    impatient.totalTimeoutMs = 300;
    const struct {
        const char* name;
        TransportOptions options;
        const char* path;
        int32 status;
        const char* reason;
    } cases[] = {
        {"answer cut", TransportOptions(), "/cut", 200, "Transferred a partial file"},
        {"answer too large", small, "/large", 200, "the answer is larger than 1000 bytes"},
        {"no answer in time", impatient, "/hold", 0, "Timeout was reached"},
        {"redirect to plain http", TransportOptions(), "/to-plain", 302, "Unsupported protocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = run(makeTransport(c.options), "GET", server.url(c.path));
        EXPECT_EQ(IHttpRequest::kFailed, request->getState());
        EXPECT_EQ(c.status, request->getStatus());
        EXPECT_EQ(0u, request->getErrorText().rfind(c.reason, 0)) << request->getErrorText();
    }
}

TEST_F(HttpTest, OnlyTheTrustedCertificateIsAccepted) {
    Quorix::Test::LoopbackHttpsServer impostor(certificates().untrusted);
    ASSERT_TRUE(impostor.valid());
    std::atomic<int> reached{0};
    impostor.server.Get("/echo", [&](const httplib::Request&, httplib::Response& response) {
        reached++;
        response.set_content("secret", "text/plain");
    });
    auto refused = run(makeTransport(), "GET", impostor.url("/echo"));
    EXPECT_EQ(IHttpRequest::kFailed, refused->getState());
    EXPECT_EQ(0, refused->getStatus());
    EXPECT_EQ(nullptr, adopt(refused->getResponseStream()).get());
    EXPECT_NE(std::string::npos, refused->getErrorText().find("certificate")) << refused->getErrorText();
    EXPECT_EQ(0, reached.load());

    // The same server is taken once its certificate is the trusted one.
    TransportOptions options;
    options.trustedCertificates = certificates().untrusted.certificate;
    auto taken = run(makeTransport(options), "GET", impostor.url("/echo"));
    EXPECT_EQ(IHttpRequest::kCompleted, taken->getState());
    EXPECT_EQ(1, reached.load());
}

TEST_F(HttpTest, OnlyHttpsUrlsAreOpened) {
    TransportOptions loopbackHttp;
    loopbackHttp.allowLoopbackHttp = true;
    const struct {
        bool allowHttp;
        const char* method;
        const char* url;
        tresult result;
    } cases[] = {
        {false, "GET", "https://example.com/a", kResultOk},
        {false, "GET", "http://127.0.0.1/a", kResultFalse},
        {true, "GET", "http://127.0.0.1/a", kResultOk},
        {true, "GET", "http://localhost:8080/a", kResultOk},
        {true, "GET", "http://example.com/a", kResultFalse},
        {true, "GET", "http://127.0.0.1@example.com/a", kResultFalse},
        {false, "GET", "ftp://example.com/a", kResultFalse},
        {false, "GET", "file:///etc/passwd", kResultFalse},
        {false, "GET", "/relative", kResultFalse},
        {false, "GET", "https://example.com/a\r\nX-Evil: 1", kResultFalse},
        {false, "TRACE", "https://example.com/a", kResultFalse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = adopt(CreateHttpRequest(makeTransport(c.allowHttp ? loopbackHttp : TransportOptions())));
        EXPECT_EQ(c.result, request->open(c.method, c.url));
        if (c.result != kResultOk)
            EXPECT_FALSE(request->getErrorText().empty());
    }
    auto request = adopt(CreateHttpRequest(makeTransport()));
    ASSERT_EQ(kResultOk, request->open("GET", "https://example.com/"));
    EXPECT_EQ(kResultFalse, request->setRequestHeader("X-A", "1\r\nX-B: 2"));
    EXPECT_EQ(kResultFalse, request->setRequestHeader("X-A: 1", "2"));
}

// A body whose reads block once the first part went out, until the test lets them go.
class GatedStream : public Unknown, public IStream {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStream)
        return Unknown::queryInterface(iid, object);
    }
    int32 read(void* buffer, int32 size) override {
        std::unique_lock<std::mutex> lock(mutex);
        if (sent >= kFirstPart) {
            blocked = true;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
        }
        const int32 count = int32(std::min<int64>(size, kTotal - sent));
        memset(buffer, 'u', size_t(count));
        sent += count;
        return count;
    }
    int32 write(const void*, int32) override { return -1; }
    int64 getPosition() override { return 0; }
    bool isSeekable() override { return false; }
    int64 seek(int64, int32) override { return -1; }

    bool waitBlocked() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(120), [this] { return blocked; });
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

    static constexpr int64 kFirstPart = 64 * 1024;
    static constexpr int64 kTotal = 1024 * 1024;

private:
    std::mutex mutex;
    std::condition_variable changed;
    int64 sent = 0;
    bool blocked = false;
    bool open = false;
};

TEST_F(HttpTest, ACanceledUploadEndsAtOnceAndDeliversNothingMore) {
    ASSERT_TRUE(server.valid());
    auto transport = makeTransport();
    auto body = adopt(new GatedStream);
    auto request = adopt(CreateHttpRequest(transport));
    ASSERT_EQ(kResultOk, request->open("POST", server.url("/upload").c_str()));
    queryInterfacePtr<ISubject>(request.get())->addObserver(&recorder);
    ASSERT_EQ(kResultOk, request->send(Variant(static_cast<IStream*>(body.get()))));
    ASSERT_TRUE(body->waitBlocked());

    request->abort();
    EXPECT_EQ(IHttpRequest::kCanceled, request->getState());
    EXPECT_EQ((std::vector<std::string>{kAbortMessage, kStateMessage}), recorder.ids);
    body->letGo();

    // A later request on the same transport ends after the canceled transfer was dropped.
    auto next = run(transport, "GET", server.url("/echo"));
    EXPECT_EQ(IHttpRequest::kCompleted, next->getState());
    EXPECT_EQ(0, transport->countActive());
    EXPECT_EQ(IHttpRequest::kCanceled, request->getState());
    EXPECT_EQ(0u, uploadedBytes.load());
    queryInterfacePtr<ISubject>(request.get())->removeObserver(&recorder);
}

TEST_F(HttpTest, ProgressOfAnUploadComesAtMostEveryFiveSeconds) {
    ASSERT_TRUE(server.valid());
    GetSignalHandler()->setTime(1000000);
    const int32 size = 16 * 1024 * 1024;
    std::string bytes(size_t(size), 'p');
    auto body = adopt(new MemoryStream(bytes.data(), size));
    auto transport = makeTransport();
    auto request = adopt(CreateHttpRequest(transport));
    ASSERT_EQ(kResultOk, request->open("POST", server.url("/upload").c_str()));
    request->setRequestHeader("Content-Type", "application/octet-stream");
    queryInterfacePtr<ISubject>(request.get())->addObserver(&recorder);
    ASSERT_EQ(kResultOk, request->send(Variant(static_cast<IStream*>(body.get()))));
    ASSERT_TRUE(pump.until([&] {
        GetSignalHandler()->advanceTime(1000);
        return request->getState() >= IHttpRequest::kCompleted;
    }));
    queryInterfacePtr<ISubject>(request.get())->removeObserver(&recorder);
    EXPECT_EQ(IHttpRequest::kCompleted, request->getState()) << request->getErrorText();
    EXPECT_EQ(size_t(size), uploadedBytes.load());
    ASSERT_FALSE(recorder.progress.empty());
    for (size_t i = 1; i < recorder.progress.size(); i++) {
        EXPECT_GE(recorder.progress[i].time - recorder.progress[i - 1].time, 5000);
        EXPECT_GT(recorder.progress[i].bytes, recorder.progress[i - 1].bytes);
    }
}

TEST_F(HttpTest, ARequestReleasedWhileRunningDeliversNothing) {
    ASSERT_TRUE(server.valid());
    auto transport = makeTransport();
    {
        auto request = adopt(CreateHttpRequest(transport));
        ASSERT_EQ(kResultOk, request->open("GET", server.url("/hold").c_str()));
        queryInterfacePtr<ISubject>(request.get())->addObserver(&recorder);
        ASSERT_EQ(kResultOk, request->send(Variant()));
        queryInterfacePtr<ISubject>(request.get())->removeObserver(&recorder);
        request->abort();
    }
    auto next = run(transport, "GET", server.url("/echo"));
    EXPECT_EQ(IHttpRequest::kCompleted, next->getState());
    EXPECT_EQ(0, transport->countActive());
}

TEST_F(HttpTest, SynchronousDownloadsWriteTheAnswerOfA2xxStatusOnly) {
    ASSERT_TRUE(server.valid());
    TransportOptions small;
    small.maxResponseSize = 1000;
    const struct {
        const char* name;
        TransportOptions options;
        std::string url;
        tresult result;
        int32 status;
        const char* output;
        const char* reason;
    } cases[] = {
        {"answer", TransportOptions(), server.url("/echo"), kResultOk, 200, "GET /echo [] ", ""},
        {"redirect followed", TransportOptions(), server.url("/moved"), kResultOk, 200, "GET /echo [] ", ""},
        // An error page never becomes downloaded data.
        {"not found", TransportOptions(), server.url("/missing"), kResultFailed, 404, "", "HTTP status 404"},
        {"server error", TransportOptions(), server.url("/broken"), kResultFailed, 500, "", "HTTP status 500"},
        {"answer cut", TransportOptions(), server.url("/cut"), kResultFailed, 200, nullptr, "Transferred a partial file"},
        {"answer too large", small, server.url("/large"), kResultFailed, 200, nullptr, "the answer is larger than 1000 bytes"},
        {"plain http", TransportOptions(), "http://127.0.0.1:" + std::to_string(server.port) + "/echo", kResultFailed, 0, "", "\"http://127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = adopt(new MemoryStream);
        int32 status = -1;
        std::string reason = "stale";
        EXPECT_EQ(c.result, makeTransport(c.options)->downloadData(c.url, *output, &status, &reason));
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(0u, reason.rfind(c.reason, 0)) << reason;
        output->seek(0, IStream::kSeekSet);
        if (c.output)
            EXPECT_EQ(c.output, readAll(output.get()));
    }
}

// Calls a synchronous download from a message the GUI thread delivers, while a request of the
// same transport waits on the server: the download needs no delivery from that thread.
struct DownloadOnDelivery : System::StaticService<IObserver> {
    void notify(ISubject*, const IMessage&) override {
        output = adopt(new MemoryStream);
        result = transport->downloadData(url, *output, &status, &reason);
        done = true;
    }
    std::shared_ptr<HttpTransport> transport;
    std::string url;
    AutoPtr<MemoryStream> output;
    tresult result = kResultFalse;
    int32 status = 0;
    std::string reason;
    bool done = false;
};

TEST_F(HttpTest, ASynchronousDownloadOnTheGuiThreadEndsWhileAnotherRequestIsPending) {
    ASSERT_TRUE(server.valid());
    auto transport = makeTransport();
    auto pending = adopt(CreateHttpRequest(transport));
    ASSERT_EQ(kResultOk, pending->open("GET", server.url("/hold").c_str()));
    ASSERT_EQ(kResultOk, pending->send(Variant()));

    DownloadOnDelivery caller;
    caller.transport = transport;
    caller.url = server.url("/echo");
    GetSignalHandler()->postMessage(&caller, new Quorix::Test::TestMessage("download"), 0);
    ASSERT_TRUE(pump.until([&] { return caller.done; }));
    EXPECT_EQ(kResultOk, caller.result) << caller.reason;
    EXPECT_EQ(200, caller.status);
    caller.output->seek(0, IStream::kSeekSet);
    EXPECT_EQ("GET /echo [] ", readAll(caller.output.get()));
    EXPECT_EQ(IHttpRequest::kStarted, pending->getState());

    {
        std::lock_guard<std::mutex> lock(holdMutex);
        released = true;
    }
    holdChanged.notify_all();
    ASSERT_TRUE(pump.until([&] { return pending->getState() >= IHttpRequest::kCompleted; }));
    EXPECT_EQ(IHttpRequest::kCompleted, pending->getState());
}

TEST_F(HttpTest, ASynchronousDownloadReportsProgressAndEndsWhenItIsRefused) {
    ASSERT_TRUE(server.valid());
    TransportOptions everyStep;
    everyStep.progressIntervalMs = 0;
    auto transport = makeTransport(everyStep);
    const struct {
        bool carryOn;
        tresult result;
        const char* reason;
    } cases[] = {
        {true, kResultOk, ""},
        {false, kResultFailed, "canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carryOn);
        std::vector<int64> reports;
        auto output = adopt(new MemoryStream);
        std::string reason;
        const tresult result = transport->downloadData(server.url("/large"), *output, nullptr, &reason,
                                                       [&](int64 done, int64) {
                                                           reports.push_back(done);
                                                           return c.carryOn;
                                                       });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.reason, reason);
        ASSERT_FALSE(reports.empty());
        if (c.carryOn)
            EXPECT_EQ(5000, reports.back());
        for (size_t i = 1; i < reports.size(); i++)
            EXPECT_GT(reports[i], reports[i - 1]);
    }
}

// A scheme whose clients answer synchronous downloads with a fixed status and body, and keep the
// credentials they were given.
class FixedAnswerClient : public Unknown, public IWebClient {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IWebClient)
        return Unknown::queryInterface(iid, object);
    }
    void setCredentials(std::shared_ptr<WebCredentials> given) override { credentials = std::move(given); }
    tresult setTarget(const String&) override { return kResultOk; }
    tresult clearTarget() override { return kResultOk; }
    bool hasTarget() override { return false; }
    int32 getLastStatus() override { return lastStatus; }
    tresult downloadData(const std::string&, IStream& output, std::string& reason, const DownloadProgress&,
                         const DownloadCancel*) override {
        lastStatus = credentials && credentials->has("AuthToken") ? 200 : 401;
        if (lastStatus != 200) {
            reason = "not signed in";
            return kResultFailed;
        }
        output.write("fixed", 5);
        return kResultOk;
    }
    IHttpRequest* download(const std::string&, std::string& reason) override {
        reason = "synchronous only";
        return nullptr;
    }

private:
    std::shared_ptr<WebCredentials> credentials;
    int32 lastStatus = 0;
};

class FixedAnswerProtocol : public IWebClientProtocol {
public:
    const std::string& getProtocol() const override { return scheme; }
    AutoPtr<IWebClient> createClient() override {
        auto client = adopt(new FixedAnswerClient);
        return share(static_cast<IWebClient*>(client.get()));
    }

private:
    std::string scheme = "fixedanswer";
};

// The web service downloads https addresses through the transport and a registered scheme's
// addresses through a new client of its protocol (with the credentials), reporting its status.
TEST_F(HttpTest, TheWebServiceDownloadsSynchronouslyByScheme) {
    ASSERT_TRUE(server.valid());
    WebService service;
    ASSERT_TRUE(service.registerProtocol(std::make_shared<FixedAnswerProtocol>()));
    auto signedIn = service.createCredentials();
    signedIn->setAttributes({{"AuthToken", "t"}});
    const struct {
        const char* name;
        std::string url;
        std::shared_ptr<WebCredentials> credentials;
        tresult result;
        int32 status;
        const char* output;
        const char* reason;
    } cases[] = {
        {"https", server.url("/echo"), nullptr, kResultOk, 200, "GET /echo [] ", ""},
        {"https error page", server.url("/missing"), nullptr, kResultFailed, 404, "", "HTTP status 404"},
        {"scheme signed in", "fixedanswer:///a", signedIn, kResultOk, 200, "fixed", ""},
        {"scheme without credentials", "fixedanswer:///a", nullptr, kResultFailed, 401, "", "not signed in"},
        {"no scheme served", "elsewhere:///a?key=v", nullptr, kResultFailed, 0, "",
         "\"elsewhere:///a?key=***\" has no scheme that is served"},
    };
    auto transport = makeTransport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = adopt(new MemoryStream);
        int32 status = -1;
        std::string reason;
        EXPECT_EQ(c.result, service.downloadData(c.url, *output, &status, reason, transport, c.credentials));
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.reason, reason);
        output->seek(0, IStream::kSeekSet);
        EXPECT_EQ(c.output, readAll(output.get()));
    }
}

TEST_F(HttpTest, EveryRequestEndsAtItsTimeLimitEvenWhenBytesKeepComing) {
    ASSERT_TRUE(server.valid());
    EXPECT_GT(TransportOptions().totalTimeoutMs, 0) << "without a limit a trickle never ends";
    TransportOptions quick;
    quick.totalTimeoutMs = 1200;
    const struct {
        const char* name;
        TransportOptions options;
        int64 requestLimitMs;  // 0: the transport's
        bool synchronous;
    } cases[] = {
        {"the transport's limit", quick, 0, false},
        {"the request's own limit", TransportOptions(), 1200, false},
        {"a synchronous download", quick, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = makeTransport(c.options);
        std::string reason;
        if (c.synchronous) {
            auto output = adopt(new MemoryStream);
            int32 status = 0;
            EXPECT_EQ(kResultFailed, transport->downloadData(server.url("/trickle"), *output, &status, &reason));
            EXPECT_EQ(200, status);
        } else {
            auto request = adopt(CreateHttpRequest(transport));
            ASSERT_EQ(kResultOk, request->open("GET", server.url("/trickle").c_str()));
            ASSERT_EQ(kResultOk, request->setLimits(c.requestLimitMs, 0));
            ASSERT_EQ(kResultOk, request->send(Variant()));
            ASSERT_TRUE(pump.until([&] { return request->getState() >= IHttpRequest::kCompleted; }));
            EXPECT_EQ(IHttpRequest::kFailed, request->getState());
            reason = request->getErrorText();
        }
        EXPECT_EQ(0u, reason.rfind("Timeout was reached", 0)) << reason;
    }
}

TEST_F(HttpTest, AnAnswerCutAtTheRequestsSizeLimitIsNoAnswer) {
    ASSERT_TRUE(server.valid());
    auto request = adopt(CreateHttpRequest(makeTransport()));
    ASSERT_EQ(kResultOk, request->open("GET", server.url("/large").c_str()));
    ASSERT_EQ(kResultOk, request->setLimits(0, 1000));
    ASSERT_EQ(kResultOk, request->send(Variant()));
    EXPECT_EQ(kResultFalse, request->setLimits(0, 10)) << "limits are set before sending";
    ASSERT_TRUE(pump.until([&] { return request->getState() >= IHttpRequest::kCompleted; }));
    EXPECT_EQ(IHttpRequest::kFailed, request->getState());
    EXPECT_EQ("the answer is larger than 1000 bytes", request->getErrorText());
    EXPECT_EQ(200, request->getStatus());
    AutoPtr<IStream> partial = adopt(request->getResponseStream());
    EXPECT_FALSE(partial) << "the first 1000 bytes are not the answer";
}

TEST_F(HttpTest, ACancelFromAnotherThreadEndsASynchronousDownload) {
    ASSERT_TRUE(server.valid());
    auto transport = makeTransport();  // the default limits: far beyond this test
    DownloadCancel early;
    early.cancel();
    auto output = adopt(new MemoryStream);
    std::string reason;
    EXPECT_EQ(kResultFailed, transport->downloadData(server.url("/trickle"), *output, nullptr, &reason, nullptr, &early));
    EXPECT_EQ("canceled", reason);
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        EXPECT_EQ(0, trickled) << "a download canceled before it starts asks nothing";
    }

    DownloadCancel cancel;
    tresult result = kResultOk;
    std::thread caller([&] { result = transport->downloadData(server.url("/trickle"), *output, nullptr, &reason, nullptr, &cancel); });
    {
        std::unique_lock<std::mutex> lock(holdMutex);
        EXPECT_TRUE(holdChanged.wait_for(lock, std::chrono::seconds(120), [this] { return trickled >= 2; }));
    }
    cancel.cancel();
    caller.join();
    EXPECT_EQ(kResultFailed, result);
    EXPECT_EQ("canceled", reason);
}

// Hears a request sent by the web service: the messages, and the state, status and answer the
// subject tells at its end.
struct SendListener : System::StaticService<IObserver> {
    void notify(ISubject* subject, const IMessage& message) override {
        ids.push_back(message.getID().text());
        auto request = queryInterfacePtr<IHttpRequest>(subject);
        if (request && ids.back() == kStateMessage) {
            state = request->getState();
            status = request->getStatus();
            AutoPtr<IStream> body = adopt(request->getResponseStream());
            answer = readAll(body.get());
        }
    }
    std::vector<std::string> ids;
    int32 state = IHttpRequest::kNone;
    int32 status = 0;
    std::string answer;
};

TEST_F(HttpTest, TheWebServiceSendsDataAndTellsTheObserverUntilItIsCanceled) {
    ASSERT_TRUE(server.valid());
    auto transport = makeTransport();
    WebService service;
    const struct {
        const char* name;
        std::string url;
        const char* method;
        const char* body;
        const char* answer;
    } cases[] = {
        {"a post", server.url("/echo"), "POST", "abc", "POST /echo [] abc"},
        {"the default method", server.url("/echo"), nullptr, "xyz", "POST /echo [] xyz"},
        {"a put", server.url("/echo"), "PUT", "p", "PUT /echo [] p"},
        {"no body", server.url("/echo"), "DELETE", nullptr, "DELETE /echo [] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendListener listener;
        AutoPtr<MemoryStream> data;
        if (c.body)
            data = adopt(new MemoryStream(c.body, int32(std::strlen(c.body))));
        std::string reason;
        ASSERT_TRUE(service.sendDataAsync(&listener, c.url, data.get(), "text/plain", c.method, &reason, transport)) << reason;
        EXPECT_EQ(1, service.countPendingRequests());
        ASSERT_TRUE(pump.until([&] { return listener.state >= IHttpRequest::kCompleted; }));
        EXPECT_EQ(IHttpRequest::kCompleted, listener.state);
        EXPECT_EQ(200, listener.status);
        EXPECT_EQ(c.answer, listener.answer);
        EXPECT_EQ(0, service.countPendingRequests());
    }

    // Refused before anything is sent.
    SendListener refused;
    std::string reason;
    EXPECT_FALSE(service.sendDataAsync(&refused, "ftp://127.0.0.1/x", nullptr, nullptr, nullptr, &reason, transport));
    EXPECT_EQ("\"ftp://127.0.0.1/x\" is not an https URL", reason);
    EXPECT_FALSE(service.sendDataAsync(&refused, server.url("/echo"), nullptr, nullptr, "BREW", &reason, transport));
    EXPECT_EQ("the method \"BREW\" is not supported", reason);
    EXPECT_FALSE(service.sendDataAsync(&refused, server.url("/echo"), nullptr, "text/plain\r\nX-Evil: 1", nullptr, &reason, transport));
    EXPECT_TRUE(refused.ids.empty());
    EXPECT_EQ(0, service.countPendingRequests());

    // A pending request canceled: the observer hears the abort at once and nothing after.
    SendListener canceled;
    ASSERT_TRUE(service.sendDataAsync(&canceled, server.url("/hold"), nullptr, nullptr, "GET", &reason, transport));
    SendListener other;
    ASSERT_TRUE(service.sendDataAsync(&other, server.url("/echo"), nullptr, nullptr, "GET", &reason, transport));
    service.cancelRequest(&canceled);
    EXPECT_EQ((std::vector<std::string>{kAbortMessage, kStateMessage}), canceled.ids);
    EXPECT_EQ(IHttpRequest::kCanceled, canceled.state);
    ASSERT_TRUE(pump.until([&] { return other.state >= IHttpRequest::kCompleted; })) << "another observer's request goes on";
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        released = true;
    }
    holdChanged.notify_all();
    // A later request on the same transport ends after the canceled transfer was dropped.
    auto next = run(transport, "GET", server.url("/echo"));
    EXPECT_EQ(IHttpRequest::kCompleted, next->getState());
    EXPECT_EQ((std::vector<std::string>{kAbortMessage, kStateMessage}), canceled.ids);
    EXPECT_EQ(0, service.countPendingRequests());
}

TEST(HttpRedaction, LoggedUrlsHoldNoQueryValuesOrUserInformation) {
    const struct {
        const char* url;
        const char* redacted;
    } cases[] = {
        {"https://api.example.com/v2/user/profile", "https://api.example.com/v2/user/profile"},
        {"https://api.example.com/v2/content/download?contentId=7&access_token=s3cret",
         "https://api.example.com/v2/content/download?contentId=***&access_token=***"},
        {"https://user:pass@api.example.com/a?x", "https://api.example.com/a?x"},
        {"https://api.example.com/a?token=abc#frag", "https://api.example.com/a?token=***"},
        {"https://api.example.com/a?", "https://api.example.com/a?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.redacted, RedactUrl(c.url)) << c.url;
}

}  // namespace net_http_test
