// The base of the web service's scheme clients.
#include "tessaly/webservice/webclient.h"

namespace Tessaly {

// Supplies base clients that answer what a derived client leaves out. WebClient refuses both kinds
// of download, one with a result code and one with a null request, and explains itself in the
// reason text. SimpleFileClient adds the file interface and passes other interface queries up to
// WebClient.
DEFINE_CLASS(WebClient, Object)
DEFINE_CLASS(SimpleFileClient, WebClient)
DEFINE_CLASS_ABSTRACT(WebClientProtocol, Object)

tresult WebClient::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, Net::IWebClient)
    return Object::queryInterface(iid, object);
}

tresult WebClient::downloadData(const std::string& url, IStream&, std::string& reason, const Net::DownloadProgress&,
                                const Net::DownloadCancel*) {
    // The address goes through RedactUrl() because the reason is text that callers may show or
    // log.
    reason = std::string("\"") + Net::RedactUrl(url) + "\" cannot be downloaded by this client";
    return kNotImplemented;
}

Net::IHttpRequest* WebClient::download(const std::string& url, std::string& reason) {
    reason = std::string("\"") + Net::RedactUrl(url) + "\" cannot be downloaded by this client";
    return nullptr;
}

tresult SimpleFileClient::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IWebFileClient)
    return WebClient::queryInterface(iid, object);
}

tresult SimpleFileClient::getFileInfo(const String&, WebFileInfo& info) {
    // Resets whatever the caller passed in; success here says nothing about whether the file
    // exists.
    info = WebFileInfo();
    return kResultOk;
}

}  // namespace Tessaly
