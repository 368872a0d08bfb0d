// HTTP(S) requests on libcurl's multi interface, one network thread per transport.
#include "quorix/net/http.h"
#include "quorix/memorystream.h"
#include "quorix/system/service.h"
#include "quorix/system/system.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorix::Net {

namespace {

// Turns a request into a CurlTransfer that crosses to a network thread and back. Request::send
// fills the transfer and passes it to Transport::start; run() on the worker takes it from a locked
// list, drives it through libcurl and puts progress and end events into an outbox. A posted
// message then wakes the Inbox, whose deliver() calls the owning Request, which signals its
// observers. The transfer's owner is a plain pointer without a lock, so requests must be used on
// the thread that delivers those messages. Synchronous downloads share the same set-up and
// callbacks but run to their end on the calling thread, without worker or outbox.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return text;
}

// Scheme, host (without user information and port) and the rest of a URL; false when the
// text is no absolute URL.
struct UrlParts {
    std::string scheme;
    // Lower case and without the brackets of an IPv6 address, so that isLoopbackHost can compare
    // plain text.
    std::string host;
};

bool splitUrl(const std::string& url, UrlParts& parts) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    parts.scheme = lowerAscii(url.substr(0, colon));
    size_t begin = colon + 3;
    const size_t end = url.find_first_of("/?#", begin);
    std::string authority = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // The last "@" ends the user information, so one inside a password does not become part of the
    // host.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        parts.host = close == std::string::npos ? authority : authority.substr(1, close - 1);
    } else {
        // Without a port, find gives npos and substr keeps the whole authority.
        parts.host = authority.substr(0, authority.find(':'));
    }
    parts.host = lowerAscii(parts.host);
    return !parts.host.empty();
}

// An exact comparison: the host must come from splitUrl, in lower case and without brackets. Other
// addresses of the 127 range do not count.
bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

// Why the transport does not take the address for a request; empty when it does.
std::string refusalOf(const TransportOptions& options, const std::string& address) {
    UrlParts parts;
    if (!splitUrl(address, parts))
        return std::string("\"") + RedactUrl(address) + "\" is no absolute URL";
    const bool plainAllowed = options.allowLoopbackHttp && parts.scheme == "http" && isLoopbackHost(parts.host);
    if (parts.scheme != "https" && !plainAllowed)
        return std::string("\"") + RedactUrl(address) + "\" is not an https URL";
    if (address.find_first_of("\r\n ") != std::string::npos)
        return "the URL holds spaces or line breaks";
    return std::string();
}

// curl_global_init must have finished before other libcurl calls; call_once makes a second
// transport, created at the same time on another thread, wait for it.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A heap message without arguments for the signal handler's queue.
class InboxMessage : public Unknown, public IMessage {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMessage)
        return Unknown::queryInterface(iid, object);
    }
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override { return empty; }

private:
    // Inbox::notify does not look at the message; what there is to deliver waits in the
    // transport's outbox.
    CString id{"httpTransfers"};
    Variant empty;
};

// A message signalled at once, with up to two arguments.
class LocalMessage : public System::StaticService<IMessage> {
public:
    explicit LocalMessage(const char* name) : id(name) {}
    LocalMessage(const char* name, const Variant& first, const Variant& second) : id(name), count(2) {
        args[0] = first;
        args[1] = second;
    }
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return count; }
    const Variant& getArg(int32 index) const override { return index >= 0 && index < count ? args[index] : args[2]; }

private:
    CString id;
    int32 count = 0;
    // The third slot is never assigned: getArg returns it for an index out of range, so that there
    // is an empty Variant to refer to.
    Variant args[3];
};

class Request;

// One transfer. The requesting side fills it before handing it over; the network thread then
// owns everything but the atomics until it queues the end, after which the requesting side
// reads it again.
struct CurlTransfer {
    // The key in the transport's active map, from nextId; a synchronous download is not in the map
    // and leaves it 0.
    uint64 id = 0;
    std::string method;
    std::string url;
    std::vector<std::string> headers;
    AutoPtr<IStream> body;
    // Stays -1 when the length is unknown, as for a stream that cannot seek.
    int64 bodySize = -1;

    // The request's own limits; 0: the transport's.
    int64 timeLimitMs = 0;
    int64 sizeLimit = 0;

    CURL* easy = nullptr;
    // libcurl does not copy the list, so it may be freed only after the easy handle is done with
    // it.
    curl_slist* headerList = nullptr;
    std::string response;
    // The limit that applies, worked out by setUp from sizeLimit and the transport's options.
    int64 maxResponse = 0;
    bool tooLarge = false;
    bool bodyFailed = false;
    long status = 0;
    std::string contentType;
    CURLcode result = CURLE_OK;
    // libcurl writes here while the easy handle lives, one more reason why the transfer must keep
    // its address.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::atomic<bool> canceled{false};
    // True from the queuing of a progress event until Request::onProgress takes it, which keeps
    // one transfer from filling the outbox while the delivering thread is busy.
    std::atomic<bool> progressQueued{false};
    std::atomic<int64> progressNow{0};
    std::atomic<int64> progressTotal{0};

    // Synchronous downloads: the answer goes to the sink (borrowed) instead of response, and
    // progress to the callback on the downloading thread.
    IStream* sink = nullptr;
    // Bytes written to the sink, the counterpart of response.size() for the size limit.
    int64 received = 0;
    bool sinkFailed = false;
    const DownloadProgress* progress = nullptr;
    const DownloadCancel* cancel = nullptr;
    bool progressReported = false;
    int64 lastProgressTime = 0;
    // Starts at -1 so that a first report of 0 bytes counts as a change.
    int64 lastProgressBytes = -1;
    int64 progressIntervalMs = 0;

    // The request on the requesting thread; null once it let go.
    Request* owner = nullptr;
};

// Why a transfer that libcurl ended failed, for a person; empty when it succeeded.
std::string failureOf(const CurlTransfer& t) {
    // These two come before the libcurl result: both make the write callback return 0, which
    // libcurl would report merely as a write error.
    if (t.tooLarge)
        return "the answer is larger than " + std::to_string(t.maxResponse) + " bytes";
    if (t.sinkFailed)
        return "the answer could not be written";
    if (t.result != CURLE_OK) {
        // The flag tells a cancel from a body that could not be read, since both end with the same
        // libcurl code.
        if (t.result == CURLE_ABORTED_BY_CALLBACK && t.canceled.load(std::memory_order_acquire))
            return "canceled";
        std::string text = curl_easy_strerror(t.result);
        if (t.bodyFailed)
            text += ": the body could not be read";
        else if (t.errorBuffer[0])
            text += std::string(": ") + t.errorBuffer;
        return text;
    }
    // For libcurl a 404 with its page is a successful transfer; here it is a failure, "HTTP status
    // 404".
    if (t.status < 200 || t.status > 299)
        return "HTTP status " + std::to_string(t.status);
    return std::string();
}

void logFailure(const std::string& method, const std::string& url, const std::string& reason) {
    // Only the redacted URL is logged: query values and user information may be secrets.
    const std::string line = method + " " + RedactUrl(url) + " failed: " + reason;
    GetLogger()->report(LogRecord(String::fromUTF8(line.c_str()), LogRecord::kWarning));
}

// The shared pointer keeps the transfer alive until its event is delivered, also when the request
// has let go of it meanwhile.
struct Event {
    enum Kind { kProgress, kDone };
    Kind kind;
    std::shared_ptr<CurlTransfer> transfer;
};

class Transport;

// Receives the transport's posted wake-ups on the delivering thread.
class Inbox : public System::StaticService<IObserver> {
public:
    explicit Inbox(Transport& transport) : transport(transport) {}
    void notify(ISubject*, const IMessage&) override;

private:
    Transport& transport;
};

// State is split by thread: mutex guards what callers tell the network thread, outboxMutex what it
// sends back, and the active map has no lock because the worker alone uses it once running. The
// two locks are never held together.
class Transport : public HttpTransport {
public:
    explicit Transport(const TransportOptions& options) : options(options), inbox(*this) {
        initialiseCurl();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(options.maxConnectionsPerHost));
        // Started last: run() uses the multi handle and also members declared after worker, and
        // these are initialised before the constructor's body begins.
        worker = std::thread([this] { run(); });
    }

    // The order matters. The wake-up ends a waiting poll, the join lets run() take its easy
    // handles off the multi handle before that is cleaned up, and the worker, which posts messages
    // to the inbox, is gone before the messages left for it are canceled.
    ~Transport() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        worker.join();
        curl_multi_cleanup(multi);
        GetSignalHandler()->cancelMessages(&inbox);
    }

    const TransportOptions& getOptions() const override { return options; }
    // The count the network thread stored last; a transfer still waiting in the added list is not
    // in it.
    int32 countActive() override { return activeCount.load(std::memory_order_acquire); }

    void start(const std::shared_ptr<CurlTransfer>& transfer) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            added.push_back(transfer);
        }
        // Without the wake-up the worker could stay in its poll for up to a second before it sees
        // the new transfer. curl_multi_wakeup may be called from another thread, unlike the other
        // calls on a multi handle.
        curl_multi_wakeup(multi);
    }

    void cancel(const std::shared_ptr<CurlTransfer>& transfer) {
        // The flag comes first: it stops the transfer in its callbacks, or before set-up if it
        // still waits in the added list. The id then makes run() remove the handle; if the
        // transfer has ended by then, the id finds nothing.
        transfer->canceled.store(true, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(mutex);
            canceled.push_back(transfer->id);
        }
        curl_multi_wakeup(multi);
    }

    // Counts from 1.
    uint64 nextId() { return ++lastId; }

    tresult downloadData(const std::string& url, IStream& output, int32* status, std::string* reason,
                         const DownloadProgress& progress, const DownloadCancel* cancel) override {
        if (status)
            *status = 0;
        auto fail = [&](const std::string& why) {
            if (reason)
                *reason = why;
            return kResultFailed;
        };
        if (std::string refusal = refusalOf(options, url); !refusal.empty())
            return fail(refusal);
        // May live on the stack although libcurl keeps its address: curl_easy_perform returns when
        // the transfer has ended, and the handle is cleaned up below.
        CurlTransfer t;
        t.method = "GET";
        t.url = url;
        t.sink = &output;
        t.progress = progress ? &progress : nullptr;
        t.cancel = cancel;
        // Checked before set-up, so a download canceled early opens no connection.
        if (cancel && cancel->isCanceled())
            return fail("canceled");
        if (!setUp(t)) {
            curl_slist_free_all(t.headerList);
            return fail("the transfer could not be set up");
        }
        t.result = curl_easy_perform(t.easy);
        // Has to be read before the cleanup, which destroys the handle that holds the status.
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headerList);
        t.easy = nullptr;
        t.headerList = nullptr;
        if (status)
            *status = int32(t.status);
        const std::string failure = failureOf(t);
        if (failure.empty()) {
            if (reason)
                reason->clear();
            return kResultOk;
        }
        logFailure(t.method, url, failure);
        return fail(failure);
    }

    // On the delivering thread.
    void deliver();

private:
    // Gives libcurl the number of bytes taken; a smaller number ends the transfer with a write
    // error.
    static size_t onWrite(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<CurlTransfer*>(user);
        const size_t bytes = size * count;
        if (transfer->sink)
            return writeToSink(*transfer, data, bytes);
        // The piece that would cross the limit is refused whole: with a limit of 100 and 90 bytes
        // held, 16 more make 106 and end the transfer, while 10 more still fit.
        if (int64(transfer->response.size() + bytes) > transfer->maxResponse) {
            transfer->tooLarge = true;
            return 0;
        }
        if (transfer->response.empty()) {
            // Room for the announced answer at once, rather than growing by doubling.
            curl_off_t length = -1;
            // The length is the server's claim, or -1 when it made none; one above the limit
            // reserves nothing.
            if (curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
                length <= transfer->maxResponse)
                transfer->response.reserve(size_t(length));
        }
        transfer->response.append(data, bytes);
        return bytes;
    }

    // Only a 2xx answer reaches the sink: an error page never becomes downloaded data.
    static size_t writeToSink(CurlTransfer& transfer, const char* data, size_t bytes) {
        long code = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
        // Counts the bytes of an error page as taken, so that the transfer runs to its end and
        // failureOf can name the HTTP status instead of a write error.
        if (code < 200 || code > 299)
            return bytes;
        if (transfer.received + int64(bytes) > transfer.maxResponse) {
            transfer.tooLarge = true;
            return 0;
        }
        size_t done = 0;
        while (done < bytes) {
            const size_t left = bytes - done;
            // The stream takes an int32 length; pieces of at most 2^30 bytes keep the conversion
            // from overflowing.
            const int32 piece = left > 0x40000000 ? 0x40000000 : int32(left);
            const int32 written = transfer.sink->write(data + done, piece);
            // A short write is continued with the rest. Zero counts as a failure too, as the loop
            // would otherwise never end.
            if (written <= 0) {
                transfer.sinkFailed = true;
                return 0;
            }
            done += size_t(written);
        }
        transfer.received += int64(bytes);
        return bytes;
    }

    // Hands libcurl the next piece of the body on the network thread. 0 from the stream is its end
    // and ends the body; a negative result aborts and is remembered, so that failureOf can say
    // what went wrong.
    static size_t onRead(char* buffer, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<CurlTransfer*>(user);
        if (transfer->canceled.load(std::memory_order_acquire))
            return CURL_READFUNC_ABORT;
        const size_t room = size * count;
        const int32 asked = room > 0x40000000 ? 0x40000000 : int32(room);
        const int32 got = transfer->body->read(buffer, asked);
        if (got < 0) {
            transfer->bodyFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return size_t(got);
    }

    // libcurl calls this about once a second even when no byte moves, which is how a cancel
    // reaches a stalled transfer. A result other than 0 ends the transfer with
    // CURLE_ABORTED_BY_CALLBACK.
    static int onProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow) {
        auto* transfer = static_cast<CurlTransfer*>(user);
        if (transfer->canceled.load(std::memory_order_acquire))
            return 1;
        if (transfer->cancel && transfer->cancel->isCanceled()) {
            // Copied into the transfer's own flag because failureOf looks there to say "canceled".
            transfer->canceled.store(true, std::memory_order_release);
            return 1;
        }
        if (transfer->progress)
            return reportProgress(*transfer, downNow, downTotal);
        // With a body the numbers are those of the upload, and the answer's bytes do not show as
        // progress.
        const bool upload = transfer->body.get() != nullptr;
        transfer->progressNow.store(upload ? upNow : downNow, std::memory_order_relaxed);
        transfer->progressTotal.store(upload ? upTotal : downTotal, std::memory_order_relaxed);
        return 0;
    }

    // A synchronous download's progress, paced as a request's progress messages.
    static int reportProgress(CurlTransfer& transfer, int64 now, int64 total) {
        if (now == transfer.lastProgressBytes)
            return 0;
        const int64 time = GetSignalHandler()->getTime();
        // With an interval of 5000 ms and a report at 1000, a change at 4000 is skipped and one at
        // 6000 reported. Nothing makes up for a skipped last change, so the callback cannot count
        // on seeing done reach total.
        if (transfer.progressReported && time - transfer.lastProgressTime < transfer.progressIntervalMs)
            return 0;
        transfer.progressReported = true;
        transfer.lastProgressTime = time;
        transfer.lastProgressBytes = now;
        if ((*transfer.progress)(now, total))
            return 0;
        // The callback said no: the flag makes the reason "canceled", as for a cancel from another
        // thread.
        transfer.canceled.store(true, std::memory_order_release);
        return 1;
    }

    // Makes and configures the easy handle for both kinds of transfer. False means there is no
    // handle. libcurl keeps the transfer's address for its callbacks, so the transfer must not
    // move or go before the handle is cleaned up.
    bool setUp(CurlTransfer& transfer) {
        CURL* easy = curl_easy_init();
        if (!easy)
            return false;
        transfer.easy = easy;
        const char* protocols = options.allowLoopbackHttp ? "https,http" : "https";
        // Lets run() get from a finished easy handle back to its transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(options.maxRedirects));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 makes libcurl require that the certificate names the host; VERIFYPEER alone checks
        // just the chain of trust.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.trustedCertificates.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.trustedCertificates.c_str());
        // Keeps libcurl from using signals for timeouts, which does not work in a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
        if (options.stallTimeoutMs > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // libcurl takes whole seconds here, so the value is rounded up: 1500 ms become 2 s,
            // and 1 ms becomes 1 s rather than 0, which would switch the check off.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long((options.stallTimeoutMs + 999) / 1000));
        }
        // The request's own limit wins over the transport's; when both are 0, no limit is set.
        const int64 timeLimit = transfer.timeLimitMs > 0 ? transfer.timeLimitMs : options.totalTimeoutMs;
        if (timeLimit > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(timeLimit));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transport::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transport::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
        // Unlike the time limit, a 0 in the options does not mean unlimited here: the first byte
        // of an answer would exceed it.
        transfer.maxResponse = transfer.sizeLimit > 0 ? transfer.sizeLimit : options.maxResponseSize;
        transfer.progressIntervalMs = options.progressIntervalMs;

        const std::string& method = transfer.method;
        if (transfer.body) {
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transport::onRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
            if (method == "PUT") {
                curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(transfer.bodySize));
            } else {
                // Other methods with a body go through libcurl's POST, which reads the body from
                // onRead because no POSTFIELDS are set; CUSTOMREQUEST then replaces just the verb,
                // for example with PATCH.
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.bodySize));
                if (method != "POST")
                    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            }
        } else if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            // Tells libcurl to expect no body; with a mere custom verb it would wait for the bytes
            // that the answer's Content-Length announces.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            // The empty text matters: without POSTFIELDS libcurl would ask a read callback for the
            // body, and none is set here.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
        } else {
            // DELETE, PATCH and PUT without a body: a plain GET under another verb.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
        for (const std::string& header : transfer.headers)
            transfer.headerList = curl_slist_append(transfer.headerList, header.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
        return true;
    }

    // For the network thread, as it works on the multi handle. The easy handle leaves the multi
    // handle first, then goes itself, and the header list it refers to is freed last. Also takes a
    // transfer whose set-up failed, with neither of them.
    void tearDown(CurlTransfer& transfer) {
        if (transfer.easy) {
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
    }

    void queue(Event::Kind kind, const std::shared_ptr<CurlTransfer>& transfer) {
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(outboxMutex);
            outbox.push_back(Event{kind, transfer});
            // One posted message serves all events queued until deliver() empties the outbox:
            // three events in a row post once. The posting itself happens outside the lock.
            post = !deliveryPosted;
            deliveryPosted = true;
        }
        if (post)
            GetSignalHandler()->postMessage(&inbox, new InboxMessage, 0);
    }

    // The caller must hold its own reference to the transfer, since erasing it from active drops
    // the map's.
    void finish(const std::shared_ptr<CurlTransfer>& transfer, CURLcode result) {
        CurlTransfer& t = *transfer;
        t.result = result;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
        // The text belongs to the easy handle and has to be copied before tearDown.
        const char* type = nullptr;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            t.contentType = type;
        tearDown(t);
        active.erase(t.id);
        activeCount.store(int32(active.size()), std::memory_order_release);
        // Comes last: from here on the requesting side may read and change the transfer. The count
        // is already stored, so an observer told of the end finds this transfer no longer counted.
        queue(Event::kDone, transfer);
    }

    // The network thread's loop. Each round takes the waiting commands, sets up new transfers,
    // removes canceled ones, lets libcurl move data, hands on finished transfers, queues progress
    // and then sleeps until something happens.
    void run() {
        for (;;) {
            std::vector<std::shared_ptr<CurlTransfer>> newTransfers;
            std::vector<uint64> gone;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping)
                    break;
                // Swapped out under the lock, so callers of start and cancel do not wait for
                // libcurl work.
                newTransfers.swap(added);
                gone.swap(canceled);
            }
            for (auto& transfer : newTransfers) {
                // Dropped without an event: the request cleared its owner pointer before it
                // canceled.
                if (transfer->canceled.load(std::memory_order_acquire))
                    continue;
                if (!setUp(*transfer)) {
                    tearDown(*transfer);
                    // The transfer never got into active, so the end is reported from here, with a
                    // result that failureOf turns into text.
                    transfer->result = CURLE_FAILED_INIT;
                    queue(Event::kDone, transfer);
                    continue;
                }
                active[transfer->id] = transfer;
                curl_multi_add_handle(multi, transfer->easy);
            }
            for (uint64 id : gone) {
                // An id that is not found belongs to a transfer that has ended or was skipped
                // above.
                auto found = active.find(id);
                if (found != active.end()) {
                    tearDown(*found->second);
                    active.erase(found);
                }
            }
            activeCount.store(int32(active.size()), std::memory_order_release);

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CurlTransfer* raw = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied now because the message becomes invalid when finish takes the handle off
                // the multi handle.
                const CURLcode result = message->data.result;
                if (raw) {
                    auto found = active.find(raw->id);
                    if (found != active.end()) {
                        // A copy, not a reference into the map: finish erases that entry while it
                        // still uses the transfer.
                        std::shared_ptr<CurlTransfer> transfer = found->second;
                        finish(transfer, result);
                    }
                }
            }
            // exchange queues an event just where none is pending. The numbers travel in the
            // transfer's atomics, so one late event still delivers the latest state.
            for (auto& [id, transfer] : active)
                if (!transfer->progressQueued.exchange(true, std::memory_order_acq_rel))
                    queue(Event::kProgress, transfer);
            // Returns on socket activity, on curl_multi_wakeup or after 1000 ms at the latest.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // The handles have to leave the multi handle before the destructor cleans it up after the
        // join.
        for (auto& [id, transfer] : active)
            tearDown(*transfer);
        active.clear();
        activeCount.store(0, std::memory_order_release);
    }

    TransportOptions options;
    Inbox inbox;
    CURLM* multi = nullptr;
    std::thread worker;
    std::atomic<uint64> lastId{0};
    std::atomic<int32> activeCount{0};

    std::mutex mutex;  // guards the three below
    bool stopping = false;
    std::vector<std::shared_ptr<CurlTransfer>> added;
    std::vector<uint64> canceled;

    std::mutex outboxMutex;  // guards the two below
    std::deque<Event> outbox;
    // True from the posting of the wake-up until deliver() takes the events.
    bool deliveryPosted = false;

    std::map<uint64, std::shared_ptr<CurlTransfer>> active;  // the network thread's
};

void Inbox::notify(ISubject*, const IMessage&) {
    transport.deliver();
}

// Holds a reference to itself while a transfer runs, so a caller may release it right after send.
// Either onDone or abort gives that reference back: each does so just when it ends the started
// state, and an aborted transfer no longer leads to its request.
class Request : public Unknown, public IHttpRequest, public System::HandledSubject {
public:
    // The cast is unchecked: the pointer must refer to a Transport, as those from
    // HttpTransport::create do.
    explicit Request(std::shared_ptr<HttpTransport> transport)
        : transport(std::static_pointer_cast<Transport>(std::move(transport))) {}

    ~Request() override { letGo(); }

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IHttpRequest)
        QUORIX_QUERY_INTERFACE(iid, object, ISubject)
        return Unknown::queryInterface(iid, object);
    }

    tresult open(const char* method, const char* url) override {
        if (state != kNone)
            return fail("the request was opened already");
        const std::string verb = method ? method : "";
        static const char* const methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};
        bool known = false;
        // Compared exactly: "get" is refused, and a null method arrives here as an empty text.
        for (const char* name : methods)
            known = known || verb == name;
        if (!known)
            return fail("the method \"" + verb + "\" is not supported");
        const std::string address = url ? url : "";
        if (std::string refusal = refusalOf(transport->getOptions(), address); !refusal.empty())
            return fail(refusal);
        this->method = verb;
        this->url = address;
        opened = true;
        return kResultOk;
    }

    tresult setRequestHeader(const char* name, const char* value) override {
        const std::string key = name ? name : "";
        const std::string text = value ? value : "";
        // A line break in either text would begin another header line in the request, and a colon
        // in the name would move the border between name and value.
        if (key.empty() || key.find_first_of(":\r\n ") != std::string::npos || text.find_first_of("\r\n") != std::string::npos)
            return fail("the header \"" + key + "\" is malformed");
        headers.push_back(key + ": " + text);
        return kResultOk;
    }

    tresult setLimits(int64 totalTimeoutMs, int64 maxResponseSize) override {
        if (state != kNone)
            return fail("the request was sent already");
        // Negative values become 0 as well, which setUp reads as "take the transport's".
        timeLimitMs = totalTimeoutMs > 0 ? totalTimeoutMs : 0;
        sizeLimit = maxResponseSize > 0 ? maxResponseSize : 0;
        return kResultOk;
    }

    tresult send(const Variant& body) override {
        if (!opened || state != kNone)
            return fail("the request is not open");
        auto transfer = std::make_shared<CurlTransfer>();
        transfer->id = transport->nextId();
        transfer->method = method;
        transfer->url = url;
        transfer->headers = std::move(headers);
        transfer->timeLimitMs = timeLimitMs;
        transfer->sizeLimit = sizeLimit;
        if (body.isObject()) {
            AutoPtr<IStream> stream = queryInterfacePtr<IStream>(body.objectValue());
            if (!stream)
                return fail("the body is no stream");
            int64 size = -1;
            // The body runs from the current position to the end: at position 100 of 1000 bytes
            // the size is 900. Seeking to the end is how the size is found, so the position is put
            // back for the first read.
            if (stream->isSeekable()) {
                const int64 here = stream->getPosition();
                const int64 end = stream->seek(0, IStream::kSeekEnd);
                stream->seek(here, IStream::kSeekSet);
                if (end >= here)
                    size = end - here;
            }
            transfer->body = std::move(stream);
            transfer->bodySize = size;
        }
        transfer->owner = this;
        this->transfer = transfer;
        retain();  // kept until the transfer ends or is aborted
        state = kStarted;
        // Comes after everything else, because the network thread owns the transfer's plain fields
        // from this call on.
        transport->start(transfer);
        return kResultOk;
    }

    void abort() override {
        if (state != kStarted)
            return;
        // An observer may drop the caller's reference during the signals; this one keeps the
        // object until the method returns.
        AutoPtr<IHttpRequest> self = share(static_cast<IHttpRequest*>(this));
        // Cuts the link to the transfer before the observers hear of it, so events already in the
        // outbox are skipped. The state is set before the signals because observers read it in
        // response.
        letGo();
        state = kCanceled;
        errorText = "canceled";
        signal(LocalMessage(kAbortMessage));
        signal(LocalMessage(kStateMessage));
        release();  // the transfer's reference
    }

    int32 getState() override { return state; }
    int32 getStatus() override { return status; }
    IStream* getResponseStream() override {
        // Callers share one stream with one position; asking again rewinds it for those who got it
        // earlier.
        if (response)
            response->seek(0, IStream::kSeekSet);
        return share(response.get()).detach();
    }
    const std::string& getContentType() override { return contentType; }
    const std::string& getErrorText() override { return errorText; }

    void onProgress(CurlTransfer& t) {
        // Cleared before the checks below: if a skipped report left it set, run() would queue no
        // further progress for this transfer.
        t.progressQueued.store(false, std::memory_order_release);
        const int64 now = t.progressNow.load(std::memory_order_relaxed);
        const int64 total = t.progressTotal.load(std::memory_order_relaxed);
        if (now == lastProgressBytes)
            return;
        const int64 time = GetSignalHandler()->getTime();
        // Paced like reportProgress, and here too a last change within the interval is not
        // reported.
        if (progressReported && time - lastProgressTime < transport->getOptions().progressIntervalMs)
            return;
        progressReported = true;
        lastProgressTime = time;
        lastProgressBytes = now;
        signal(LocalMessage(kProgressMessage, Variant(now), Variant(total)));
    }

    void onDone(CurlTransfer& t) {
        // The event in deliver() still holds the transfer, so t stays valid.
        transfer.reset();
        status = int32(t.status);
        contentType = t.contentType;
        t.body = nullptr;
        // The page of an HTTP error is kept too, so a 404 has a response stream although the
        // request fails. After an answer cut at the size limit the stream stays null.
        if ((t.result == CURLE_OK || t.status != 0) && !t.tooLarge) {
            auto stream = adopt(new MemoryStream);
            if (!t.response.empty() && stream->allocate(uint32(t.response.size())))
                stream->write(t.response.data(), int32(t.response.size()));
            stream->seek(0, IStream::kSeekSet);
            response = share(static_cast<IStream*>(stream.get()));
        }
        // Swapping with an empty string gives the memory back, where clear() could keep it; the
        // answer now lives in the stream.
        std::string().swap(t.response);
        errorText = failureOf(t);
        state = errorText.empty() ? kCompleted : kFailed;
        // Any event that still names this transfer is skipped by deliver().
        t.owner = nullptr;
        if (state == kFailed)
            logFailure(method, url, errorText);
        signal(LocalMessage(kStateMessage));
        release();  // the transfer's reference; may be the last
    }

private:
    // Records the reason and leaves the state alone, so a refused call does not turn the request
    // into a failed one.
    tresult fail(const std::string& reason) {
        errorText = reason;
        return kResultFalse;
    }

    // The owner is cleared first, so events already queued for the transfer find no request. Does
    // nothing when no transfer is pending, so the destructor may call it in any state.
    void letGo() {
        if (transfer) {
            transfer->owner = nullptr;
            transport->cancel(transfer);
            transfer.reset();
        }
    }

    std::shared_ptr<Transport> transport;
    std::shared_ptr<CurlTransfer> transfer;
    std::string method;
    std::string url;
    std::vector<std::string> headers;
    int64 timeLimitMs = 0;
    int64 sizeLimit = 0;
    // Separate from state, which stays kNone until send: until then another open replaces method
    // and address.
    bool opened = false;
    int32 state = kNone;
    int32 status = 0;
    AutoPtr<IStream> response;
    std::string contentType;
    std::string errorText;
    bool progressReported = false;
    int64 lastProgressTime = 0;
    int64 lastProgressBytes = -1;
};

// The flag is reset together with the swap, so an event queued while observers run posts a new
// message instead of being left behind.
void Transport::deliver() {
    std::deque<Event> events;
    {
        std::lock_guard<std::mutex> lock(outboxMutex);
        events.swap(outbox);
        deliveryPosted = false;
    }
    for (Event& event : events) {
        // Read afresh for each event, because an observer of an earlier one may have aborted this
        // request.
        Request* owner = event.transfer->owner;
        if (!owner)
            continue;
        if (event.kind == Event::kProgress)
            owner->onProgress(*event.transfer);
        else
            owner->onDone(*event.transfer);
    }
}

}  // namespace

// A null transport stands for the process-wide one.
IHttpRequest* CreateHttpRequest(const std::shared_ptr<HttpTransport>& transport) {
    return new Request(transport ? transport : HttpTransport::getDefault());
}

std::shared_ptr<HttpTransport> HttpTransport::create(const TransportOptions& options) {
    // The network thread has been started when this returns.
    return std::make_shared<Transport>(options);
}

std::shared_ptr<HttpTransport> HttpTransport::getDefault() {
    // Kept until the process ends: its thread may still run when static objects go.
    static auto* transport = new std::shared_ptr<HttpTransport>(create(TransportOptions()));
    return *transport;
}

std::string RedactUrl(const std::string& url) {
    std::string text = url;
    if (const size_t hash = text.find('#'); hash != std::string::npos)
        text.erase(hash);
    if (const size_t scheme = text.find("://"); scheme != std::string::npos) {
        const size_t begin = scheme + 3;
        const size_t end = text.find_first_of("/?", begin);
        // Searched backwards from the end of the authority, so an "@" in the path or the query is
        // not taken for user information.
        const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= begin && (end == std::string::npos || at < end))
            text.erase(begin, at + 1 - begin);
    }
    const size_t query = text.find('?');
    if (query == std::string::npos)
        return text;
    std::string out = text.substr(0, query + 1);
    size_t position = query + 1;
    // Goes on at position == size to take the empty field behind a final "&" or "?"; after the
    // last field position is size + 1 and the loop ends.
    while (position <= text.size()) {
        size_t end = text.find('&', position);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(position, end - position);
        const size_t equals = field.find('=');
        // Cut at the first "=", so "t=a=b" becomes "t=***" and nothing of the value remains.
        out += equals == std::string::npos ? field : field.substr(0, equals) + "=***";
        if (end < text.size())
            out += '&';
        position = end + 1;
    }
    return out;
}

}  // namespace Quorix::Net
