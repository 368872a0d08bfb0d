// The web service of quorixnet: downloads of https addresses through a transport, and of the
// URL schemes that protocols register (for example "webservice"), each served by a client the
// protocol makes for the download.
//
// Everything here runs on the GUI thread; nothing is locked.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/net/http.h"
#include "quorix/strings.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quorix::Net {

// What a web client signs in with: named texts (a service address, key material, a token), in
// the order they were set. A value is overwritten with zeros when it is replaced and when the
// credentials end; they have no text form, so nothing prints them into a log, an address or a
// title.
class WebCredentials {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    WebCredentials() = default;
    WebCredentials(const WebCredentials&) = delete;
    WebCredentials& operator=(const WebCredentials&) = delete;
    ~WebCredentials() { wipe(); }

    // Replaces the list (the old values wiped) with a copy of attributes.
    void setAttributes(const Attributes& attributes);
    // A copy of the list; the caller wipes its copy when done (WipeAttributes).
    void getAttributes(Attributes& out) const;
    // The value of name; empty when missing.
    const std::string& get(const std::string& name) const;
    bool has(const std::string& name) const;
    bool empty() const { return list.empty(); }
    // Overwrites every name and value with zeros and empties the list.
    void wipe();

private:
    Attributes list;
};

// Overwrites the bytes of text with zeros (in a way the compiler keeps) and empties it.
void WipeText(std::string& text);
// WipeText on every name and value, then the list is emptied.
void WipeAttributes(WebCredentials::Attributes& attributes);

// Performs the downloads of one scheme's addresses.
struct IWebClient : IUnknown {
    QUORIX_DECLARE_IID(0x5CDA5C33, 0xD396, 0x4206, 0x9F, 0x2E, 0x0B, 0x0A, 0x2B, 0xBD, 0xC7, 0x52)

    // The credentials of the client's next downloads (shared with the caller); null: none.
    virtual void setCredentials(std::shared_ptr<WebCredentials> credentials) = 0;
    // The target the client works on (set, even when empty, until cleared); setting one
    // forgets the last status.
    virtual tresult setTarget(const String& target) = 0;
    virtual tresult clearTarget() = 0;
    virtual bool hasTarget() = 0;
    // The HTTP status of the last synchronous download (0: none yet, or no answer).
    virtual int32 getLastStatus() = 0;
    // Downloads the address on the calling thread into output (see HttpTransport::
    // downloadData); kNotImplemented when the client offers no such downloads, kResultFailed
    // with the reason when it fails.
    virtual tresult downloadData(const std::string& url, IStream& output, std::string& reason,
                                 const DownloadProgress& progress = nullptr, const DownloadCancel* cancel = nullptr) = 0;
    // Starts the download of the address (one reference for the caller: the request follows
    // it as any other); null with the reason when the address is refused.
    virtual IHttpRequest* download(const std::string& url, std::string& reason) = 0;

protected:
    ~IWebClient() = default;
};

// Serves one URL scheme.
class IWebClientProtocol {
public:
    virtual ~IWebClientProtocol() = default;
    // The scheme, lower case, without ":".
    virtual const std::string& getProtocol() const = 0;
    // A new client; null when the protocol has none.
    virtual AutoPtr<IWebClient> createClient() = 0;
};

class WebService {
public:
    // The process-wide service.
    static WebService& instance();

    WebService() = default;
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // While registered, addresses of the protocol's scheme are served by its clients. False,
    // with the reason, for an empty or malformed scheme, one that is taken, and "http" or
    // "https" (the transport's own).
    bool registerProtocol(std::shared_ptr<IWebClientProtocol> protocol, std::string* reason = nullptr);
    // False when that protocol was not registered.
    bool unregisterProtocol(const IWebClientProtocol& protocol);
    bool isRegistered(const std::string& scheme) const;

    // New, empty credentials for the clients of this service.
    std::shared_ptr<WebCredentials> createCredentials() const { return std::make_shared<WebCredentials>(); }

    // Starts a GET of an https address through the transport (null: the process-wide one), or
    // the download of an address of a registered scheme through a new client of its protocol.
    // One reference for the caller; null, with the reason, for any other address. The
    // credentials go to the scheme's client before it downloads (https downloads take none).
    IHttpRequest* download(const std::string& url, std::string& reason,
                           const std::shared_ptr<HttpTransport>& transport = nullptr,
                           const std::shared_ptr<WebCredentials>& credentials = nullptr);

    // The same addresses downloaded on the calling thread into output (never through a
    // network thread's deliveries, so a call from the GUI thread cannot wait on itself).
    // status receives the HTTP status (0: no answer). kResultOk for a successful download;
    // otherwise the reason, and kResultFailed (kNotImplemented when the scheme's client
    // downloads nothing this way). cancel (borrowed, may be null) ends it from another thread.
    tresult downloadData(const std::string& url, IStream& output, int32* status, std::string& reason,
                         const std::shared_ptr<HttpTransport>& transport = nullptr,
                         const std::shared_ptr<WebCredentials>& credentials = nullptr,
                         const DownloadProgress& progress = nullptr, const DownloadCancel* cancel = nullptr);

    // Sends data (null: no body) to an https address with the method ("POST" when null or
    // empty) and the content type (none when null or empty), and returns at once. The
    // request's messages ("onprogress", "onabort", "onreadystatechange") reach the observer,
    // whose subject is then the request (IHttpRequest: state, status, answer). False, with the
    // reason and without a message, when the address or the method is refused. The observer
    // stays until the request has ended or cancelRequest.
    bool sendDataAsync(IObserver* observer, const std::string& url, IStream* data, const char* contentType,
                       const char* method, std::string* reason = nullptr,
                       const std::shared_ptr<HttpTransport>& transport = nullptr);
    // Ends the pending requests of the observer: it is told "onabort" (and the state) at once
    // and nothing of them after.
    void cancelRequest(IObserver* observer);
    // Requests sent that have not ended.
    int32 countPendingRequests();

private:
    struct Sending {
        IObserver* observer;
        AutoPtr<IHttpRequest> request;
    };
    // Forgets the requests that have ended.
    void dropEnded();
    std::vector<Sending> sending;

    // The registered protocol of the scheme; null, with the reason, when none serves it.
    std::shared_ptr<IWebClientProtocol> findProtocol(const std::string& scheme, const std::string& url,
                                                     std::string& reason) const;

    std::vector<std::shared_ptr<IWebClientProtocol>> protocols;
};

}  // namespace Quorix::Net
