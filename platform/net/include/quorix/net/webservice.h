// The web service of quorixnet: downloads of https addresses through a transport, and of the
// URL schemes that protocols register (for example "webservice"), each served by a client the
// protocol makes for the download.
//
// Everything here runs on the GUI thread; nothing is locked.
#pragma once

#include "quorix/net/http.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorix::Net {

// Performs the downloads of one scheme's addresses.
class IWebClient {
public:
    virtual ~IWebClient() = default;
    // Starts the download of the address (one reference for the caller: the request follows
    // it as any other); null with the reason when the address is refused.
    virtual IHttpRequest* download(const std::string& url, std::string& reason) = 0;
};

// Serves one URL scheme.
class IWebClientProtocol {
public:
    virtual ~IWebClientProtocol() = default;
    // The scheme, lower case, without ":".
    virtual const std::string& getProtocol() const = 0;
    virtual std::unique_ptr<IWebClient> createClient() = 0;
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

    // Starts a GET of an https address through the transport (null: the process-wide one), or
    // the download of an address of a registered scheme through a new client of its protocol.
    // One reference for the caller; null, with the reason, for any other address.
    IHttpRequest* download(const std::string& url, std::string& reason,
                           const std::shared_ptr<HttpTransport>& transport = nullptr);

private:
    std::vector<std::shared_ptr<IWebClientProtocol>> protocols;
};

}  // namespace Quorix::Net
