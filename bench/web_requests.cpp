// HTTPS requests on loopback against a server of this process: our transport (libcurl's multi
// interface on its network thread, answers delivered through the signal handler) next to plain
// libcurl easy calls, and the memory an upload of 256 MiB streamed from a file takes.
//
// OursSequential / CurlEasySequential: 100 small GETs one after the other (one easy handle,
//   reused, for libcurl).
// OursConcurrent / CurlEasyConcurrent: 100 small GETs at once (100 threads with an easy handle
//   each for libcurl).
// OursUpload256MiB: a PUT of a 256 MiB file; the counter PeakMiBAboveStart is the growth of the
//   resident set's high-water mark (/proc/self/status VmHWM, reset before the upload).
#include "quorix/net/http.h"
#include "quorix/system/service.h"

#include "loopback_https.h"
#include "temporary_folder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Quorix;

namespace {

// Requests in one pass of each small GET benchmark. It also scales SetItemsProcessed, so the
// reported rate is per request and not per batch.
constexpr int kRequests = 100;

// Set-up shared by the benchmarks. The member order matters: the certificate is written into
// folder, and the server starts from files, so each must be declared after what it uses.
struct Fixture {
    Fixture()
        : files(Test::makeLoopbackCertificate(folder.path, "bench")), server(files) {
        server.server.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"resultCode":"OK","response":{"id":"42"}})", "application/json");
        });
        server.server.Put("/upload", [this](const httplib::Request&, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
            // The body is counted piece by piece and dropped. The server lives in the measured
            // process, so a stored body would show up in the upload's memory peak.
            size_t bytes = 0;
            reader([&](const char*, size_t length) {
                bytes += length;
                return true;
            });
            // Stored before the answer is set, so the total is in place when the client sees the
            // request complete. It replaces the previous upload's total and does not add to it.
            received = bytes;
            response.set_content("ok", "text/plain");
        });
        Net::TransportOptions options;
        options.trustedCertificates = files.certificate;
        options.progressIntervalMs = 0;
        transport = Net::HttpTransport::create(options);
    }
    Test::TemporaryFolder folder{"tessaly-bench-web"};
    Test::CertificateFiles files;
    Test::LoopbackHttpsServer server;
    Test::SignalPump pump;
    std::shared_ptr<Net::HttpTransport> transport;
    // Atomic because the server's handler writes it while the benchmark thread reads it.
    std::atomic<size_t> received{0};
};

// The first call builds the fixture. The benchmarks call this before their timed loops, which
// keeps certificate creation and server start out of the measurement.
Fixture& fixture() {
    static Fixture* made = new Fixture;  // kept until exit
    return *made;
}

// Returns while the request is still under way; the caller has to run the fixture's pump until the
// state reaches kCompleted.
AutoPtr<Net::IHttpRequest> startGet(const std::string& url) {
    auto request = adopt(Net::CreateHttpRequest(fixture().transport));
    request->open("GET", url.c_str());
    request->send(Variant());
    return request;
}

// libcurl takes any result other than the full byte count as a write error and aborts the
// transfer. Without a callback it would print the body to stdout.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

CURL* makeEasy(const std::string& url) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, fixture().files.certificate.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    // Keeps libcurl from using signals for timeouts, which is required when handles run in several
    // threads, as in CurlEasyConcurrent.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

void OursSequential(benchmark::State& state) {
    const std::string url = fixture().server.url("/small");
    for (auto _ : state) {
        for (int i = 0; i < kRequests; i++) {
            auto request = startGet(url);
            // The wait ends at kCompleted or any higher state, while the check below accepts
            // kCompleted alone, so a request that ends in a higher state is reported instead of
            // waited for.
            fixture().pump.until([&] { return request->getState() >= Net::IHttpRequest::kCompleted; });
            if (request->getState() != Net::IHttpRequest::kCompleted)
                state.SkipWithError("request failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void CurlEasySequential(benchmark::State& state) {
    const std::string url = fixture().server.url("/small");
    // Made once outside the loop, because the handle keeps its connection cache and later requests
    // can skip the TLS handshake.
    CURL* easy = makeEasy(url);
    for (auto _ : state)
        for (int i = 0; i < kRequests; i++)
            if (curl_easy_perform(easy) != CURLE_OK)
                state.SkipWithError("request failed");
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void OursConcurrent(benchmark::State& state) {
    const std::string url = fixture().server.url("/small");
    for (auto _ : state) {
        std::vector<AutoPtr<Net::IHttpRequest>> requests;
        for (int i = 0; i < kRequests; i++)
            requests.push_back(startGet(url));
        // One pump serves all the requests. The condition stops at the first unfinished one, so it
        // holds only when all 100 are done, in whatever order they finish.
        fixture().pump.until([&] {
            for (auto& request : requests)
                if (request->getState() < Net::IHttpRequest::kCompleted)
                    return false;
            return true;
        });
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void CurlEasyConcurrent(benchmark::State& state) {
    const std::string url = fixture().server.url("/small");
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // Thread start, handle set-up and a new connection per handle all fall into the measured
        // time. The lambda borrows url, which outlives the threads because they are joined below.
        for (int i = 0; i < kRequests; i++)
            threads.emplace_back([&] {
                CURL* easy = makeEasy(url);
                curl_easy_perform(easy);
                curl_easy_cleanup(easy);
            });
        for (auto& thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

int64_t highWaterKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

// Current resident size, read the same way as the high-water mark; it is the baseline of the
// upload's growth.
int64_t residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

// A stream over a file, read piece by piece.
class FileStream : public Unknown, public IStream {
public:
    explicit FileStream(const std::string& path) : descriptor(::open(path.c_str(), O_RDONLY)) {}
    // The stream owns the descriptor and closes it with its last reference.
    ~FileStream() override { ::close(descriptor); }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStream)
        return Unknown::queryInterface(iid, object);
    }
    // Returns the bytes read, which may be fewer than asked for, 0 at the end of the file and -1
    // on an error.
    int32 read(void* buffer, int32 size) override { return int32(::read(descriptor, buffer, size_t(size))); }
    int32 write(const void*, int32) override { return -1; }
    // Moving by 0 from the current place reports the offset without changing it.
    int64 getPosition() override { return ::lseek(descriptor, 0, SEEK_CUR); }
    bool isSeekable() override { return true; }
    int64 seek(int64 position, int32 mode) override {
        // Any mode other than kSeekEnd and kSeekCur counts from the start. The result is the new
        // absolute offset, or -1 on failure.
        return ::lseek(descriptor, off_t(position), mode == kSeekEnd ? SEEK_END : mode == kSeekCur ? SEEK_CUR : SEEK_SET);
    }

private:
    int descriptor;
};

void OursUpload256MiB(benchmark::State& state) {
    const std::string path = fixture().folder.path + "/upload.bin";
    {
        // The inner scope flushes and closes the file and frees the 1 MiB block before the first
        // baseline is taken.
        std::ofstream out(path, std::ios::binary);
        std::vector<char> block(1 << 20, 'u');
        for (int i = 0; i < 256; i++)
            out.write(block.data(), std::streamsize(block.size()));
    }
    const std::string url = fixture().server.url("/upload");
    double peak = 0;
    for (auto _ : state) {
        // The temporary stream is destroyed at the end of the statement, so the reset reaches the
        // kernel before the baseline is read.
        std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current resident set
        const int64_t start = residentKiB();
        auto body = adopt(new FileStream(path));
        auto request = adopt(Net::CreateHttpRequest(fixture().transport));
        request->open("PUT", url.c_str());
        request->setRequestHeader("Content-Type", "application/octet-stream");
        // The cast selects the IStream base, since FileStream also derives from Unknown.
        request->send(Variant(static_cast<IStream*>(body.get())));
        fixture().pump.until([&] { return request->getState() >= Net::IHttpRequest::kCompleted; });
        if (request->getState() != Net::IHttpRequest::kCompleted || fixture().received != (size_t(256) << 20)) {
            const std::string reason = "upload failed: " + request->getErrorText() + ", " + std::to_string(fixture().received) + " bytes";
            state.SkipWithError(reason.c_str());
        }
        // Keeps the larger growth of the iterations, in MiB: from 20480 to 24576 KiB gives 4.0.
        peak = std::max(peak, double(highWaterKiB() - start) / 1024.0);
    }
    state.counters["PeakMiBAboveStart"] = peak;
    state.SetBytesProcessed(state.iterations() * (int64_t(256) << 20));
    ::unlink(path.c_str());
}

}  // namespace

// Wall-clock time, because much of the work runs on network, server or client threads that the CPU
// time of the benchmark thread would miss.
BENCHMARK(OursSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CurlEasySequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CurlEasyConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count keeps the library from choosing its own number of 256 MiB uploads.
BENCHMARK(OursUpload256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
