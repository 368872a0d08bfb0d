// The base of the web service's scheme clients.
#include "tessaly/webservice/webclient.h"

namespace Tessaly {

Net::IHttpRequest* WebClient::download(const std::string& url, std::string& reason) {
    reason = std::string("\"") + Net::RedactUrl(url) + "\" cannot be downloaded by this client";
    return nullptr;
}

}  // namespace Tessaly
