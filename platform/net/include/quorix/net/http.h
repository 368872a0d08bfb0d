// Asynchronous HTTP(S) requests of the network library quorixnet, on libcurl.
//
// One network thread per transport runs every transfer of that transport through libcurl's
// multi interface; answers, progress and state changes reach the request's observers on the
// thread that flushes the signal handler (the GUI thread), as posted messages. Peer and host
// verification are always on: a transport trusts the system's certificates, or the bundle its
// options name. Only https URLs are taken (plain http on the loopback host only when the
// options allow it, for tests); redirects follow the same rule.
#pragma once

#include "quorix/istream.h"
#include "quorix/system/messaging.h"
#include "quorix/variant.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Quorix::Net {

// The observer messages of a request.
inline constexpr const char* kProgressMessage = "onprogress";  // arg 0: bytes moved, arg 1: total (0: unknown)
inline constexpr const char* kAbortMessage = "onabort";
inline constexpr const char* kStateMessage = "onreadystatechange";  // read getState again

struct IHttpRequest : IUnknown {
    QUORIX_DECLARE_IID(0x0909BE1F, 0x9A47, 0x4767, 0xA3, 0x88, 0x1D, 0xDB, 0xD1, 0x2C, 0xFD, 0x3F)

    enum State : int32 { kNone = 0, kStarted = 1, kCompleted = 2, kFailed = 3, kCanceled = 4 };

    // Prepares the request; kResultFalse for a method or URL the transport does not take (the
    // reason is in getErrorText).
    virtual tresult open(const char* method, const char* url) = 0;
    virtual tresult setRequestHeader(const char* name, const char* value) = 0;
    // Limits of this request instead of the transport's (call before send): the whole
    // transfer in milliseconds and the size of the answer in bytes; 0 keeps the transport's.
    virtual tresult setLimits(int64 totalTimeoutMs, int64 maxResponseSize) = 0;
    // Starts it. The body is an IStream object (read from its position to its end on the
    // network thread, never loaded whole; the request keeps a reference until it ends) or
    // an empty or integer Variant for none.
    virtual tresult send(const Variant& body) = 0;
    // Ends the request at once: state canceled, "onabort" to the observers; nothing of the
    // transfer is delivered after it.
    virtual void abort() = 0;

    virtual int32 getState() = 0;
    // The HTTP status of the answer; 0 when none came.
    virtual int32 getStatus() = 0;
    // The answer body at position 0, one reference for the caller; null before an answer and
    // after an answer that was cut at the size limit (a part of an answer is no answer).
    virtual IStream* getResponseStream() = 0;
    // The answer's content type; empty when none.
    virtual const std::string& getContentType() = 0;
    // Why a failed request failed (network error or HTTP status), for a person; no secrets.
    virtual const std::string& getErrorText() = 0;

protected:
    ~IHttpRequest() = default;
};

struct TransportOptions {
    // PEM file of the certificates to trust instead of the system's (CURLOPT_CAINFO).
    std::string trustedCertificates;
    // Plain http to 127.0.0.1 / localhost (tests and benchmarks only).
    bool allowLoopbackHttp = false;
    int64 connectTimeoutMs = 15000;
    // No byte moved for this long ends the transfer as timed out.
    int64 stallTimeoutMs = 30000;
    // The whole transfer, however steadily bytes trickle in; 0: no limit.
    int64 totalTimeoutMs = 30 * 60 * 1000;
    int32 maxRedirects = 5;
    // Answers larger than this fail (bytes).
    int64 maxResponseSize = 64 * 1024 * 1024;
    // Connections to one host at a time; further transfers wait for one of them.
    int32 maxConnectionsPerHost = 6;
    // Progress messages come at most this often, on the signal handler's clock.
    int64 progressIntervalMs = 5000;
};

class HttpTransport;

// The bytes received and the total (0: unknown) of a synchronous download, on the downloading
// thread at most as often as the progress messages of a request; false cancels the download.
using DownloadProgress = std::function<bool(int64 done, int64 total)>;

// Ends a synchronous download from another thread: once canceled, a download given it returns
// kResultFailed ("canceled") within about a second, also while no byte moves.
class DownloadCancel {
public:
    void cancel() { canceled.store(true, std::memory_order_release); }
    bool isCanceled() const { return canceled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> canceled{false};
};

// Makes a request of the transport, one reference for the caller.
IHttpRequest* CreateHttpRequest(const std::shared_ptr<HttpTransport>& transport);

// A network thread and its transfers. Destroying the transport ends every transfer (their
// requests fail) and joins the thread.
class HttpTransport : public std::enable_shared_from_this<HttpTransport> {
public:
    static std::shared_ptr<HttpTransport> create(const TransportOptions& options);
    // The process-wide transport with the default options, made on first use.
    static std::shared_ptr<HttpTransport> getDefault();

    virtual ~HttpTransport() = default;
    virtual const TransportOptions& getOptions() const = 0;
    // Transfers that are running on the network thread.
    virtual int32 countActive() = 0;

    // A GET of the address run to its end on the calling thread, with the options of the
    // transport but not through its network thread: a call from the GUI thread never waits for
    // a delivery that only that thread could make. The body goes to output as it arrives.
    // status receives the HTTP status (0: no answer). kResultOk for a 2xx answer; otherwise
    // kResultFailed with the reason (no secrets) in reason. cancel (borrowed, may be null) ends
    // it from another thread.
    virtual tresult downloadData(const std::string& url, IStream& output, int32* status = nullptr,
                                 std::string* reason = nullptr, const DownloadProgress& progress = nullptr,
                                 const DownloadCancel* cancel = nullptr) = 0;

protected:
    HttpTransport() = default;
};

// The URL with the value of every query field replaced by "***" and no user information: the
// only form in which a URL is logged or shown in an error text.
std::string RedactUrl(const std::string& url);

}  // namespace Quorix::Net
