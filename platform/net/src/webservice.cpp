// The web service: https downloads and the registered URL schemes.
#include "quorix/net/webservice.h"

#include <algorithm>

namespace Quorix::Net {

namespace {

// A scheme as URLs spell it: a letter, then letters, digits, "+", "-" or ".".
bool isSchemeName(const std::string& scheme) {
    // Only lower-case letters pass, so a protocol that calls itself "Ftp" is refused at
    // registration. schemeOf lowers a URL's scheme before it asks here, and the exact comparisons
    // in the service rely on both sides being in that form.
    if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z'))
        return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return std::string();
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return isSchemeName(scheme) ? scheme : std::string();
}

}  // namespace

void WipeText(std::string& text) {
    // The writes go through a volatile pointer because the compiler could otherwise drop them as
    // stores that nobody reads. They have to come before clear(), which sets the size that bounds
    // the loop to zero.
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); i++)
        bytes[i] = 0;
    text.clear();
}

void WipeAttributes(WebCredentials::Attributes& attributes) {
    for (auto& attribute : attributes) {
        WipeText(attribute.first);
        WipeText(attribute.second);
    }
    attributes.clear();
}

void WebCredentials::setAttributes(const Attributes& attributes) {
    // Given its own list, the method would wipe the attributes before copying them and end up
    // empty.
    if (&attributes == &list)
        return;
    // Plain assignment could free or reuse the old strings with their characters still in memory,
    // so they are zeroed first.
    wipe();
    list = attributes;
}

void WebCredentials::getAttributes(Attributes& out) const {
    if (&out == &list)
        return;
    // What out held before is zeroed and replaced, not added to.
    WipeAttributes(out);
    out = list;
}

// The reference points into the list and holds only until the attributes are next set or wiped.
// When a name occurs twice the first one counts. A missing name and an empty value look the same
// here; has() tells them apart.
const std::string& WebCredentials::get(const std::string& name) const {
    static const std::string none;
    for (const auto& attribute : list)
        if (attribute.first == name)
            return attribute.second;
    return none;
}

bool WebCredentials::has(const std::string& name) const {
    return std::any_of(list.begin(), list.end(), [&](const auto& attribute) { return attribute.first == name; });
}

void WebCredentials::wipe() {
    WipeAttributes(list);
}

WebService& WebService::instance() {
    static WebService* service = new WebService;  // kept until exit
    return *service;
}

bool WebService::registerProtocol(std::shared_ptr<IWebClientProtocol> protocol, std::string* reason) {
    auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!protocol)
        return refuse("there is no protocol");
    const std::string& scheme = protocol->getProtocol();
    if (!isSchemeName(scheme))
        return refuse("\"" + scheme.substr(0, 32) + "\" is no URL scheme");
    // Both download methods hand these two schemes to the transport before they look at the
    // registered protocols, so a protocol under either name would never be asked.
    if (scheme == "http" || scheme == "https")
        return refuse("\"" + scheme + "\" is served by the transport");
    // findProtocol stops at the first match, so a second protocol with the same scheme could not
    // be reached.
    if (isRegistered(scheme))
        return refuse("\"" + scheme + "\" is registered already");
    protocols.push_back(std::move(protocol));
    return true;
}

bool WebService::unregisterProtocol(const IWebClientProtocol& protocol) {
    // The match is by object address, not by scheme: another protocol object with an equal scheme
    // removes nothing.
    auto it = std::find_if(protocols.begin(), protocols.end(),
                           [&](const std::shared_ptr<IWebClientProtocol>& p) { return p.get() == &protocol; });
    if (it == protocols.end())
        return false;
    protocols.erase(it);
    return true;
}

bool WebService::isRegistered(const std::string& scheme) const {
    return std::any_of(protocols.begin(), protocols.end(),
                       [&](const std::shared_ptr<IWebClientProtocol>& p) { return p->getProtocol() == scheme; });
}

// For http and https the caller receives the request's reference and has to release it. The
// transport matters only on that path, the credentials only for the client of a registered
// protocol.
IHttpRequest* WebService::download(const std::string& url, std::string& reason,
                                   const std::shared_ptr<HttpTransport>& transport,
                                   const std::shared_ptr<WebCredentials>& credentials) {
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https") {
        IHttpRequest* request = CreateHttpRequest(transport ? transport : HttpTransport::getDefault());
        if (request->open("GET", url.c_str()) != kResultOk) {
            // The text is copied out before release(), which may destroy the request that holds
            // it.
            reason = request->getErrorText();
            request->release();
            return nullptr;
        }
        request->send(Variant());
        return request;
    }
    // The protocol stays while its client works, even when it is unregistered meanwhile.
    std::shared_ptr<IWebClientProtocol> protocol = findProtocol(scheme, url, reason);
    if (!protocol)
        return nullptr;
    // Declared after protocol and so destroyed before it: the client never outlives the protocol
    // that made it through this function.
    AutoPtr<IWebClient> client = protocol->createClient();
    if (!client) {
        reason = "the \"" + scheme + "\" protocol has no client";
        return nullptr;
    }
    client->setCredentials(credentials);
    return client->download(url, reason);
}

tresult WebService::downloadData(const std::string& url, IStream& output, int32* status, std::string& reason,
                                 const std::shared_ptr<HttpTransport>& transport,
                                 const std::shared_ptr<WebCredentials>& credentials, const DownloadProgress& progress,
                                 const DownloadCancel* cancel) {
    // The status is set at once so that a caller reads 0, not an old value, when no protocol or
    // client is found.
    if (status)
        *status = 0;
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https")
        return (transport ? transport : HttpTransport::getDefault())->downloadData(url, output, status, &reason, progress, cancel);
    std::shared_ptr<IWebClientProtocol> protocol = findProtocol(scheme, url, reason);
    if (!protocol)
        return kResultFailed;
    AutoPtr<IWebClient> client = protocol->createClient();
    if (!client) {
        reason = "the \"" + scheme + "\" protocol has no client";
        return kResultFailed;
    }
    client->setCredentials(credentials);
    const tresult result = client->downloadData(url, output, reason, progress, cancel);
    // The status is taken whatever the result was, and before the client is released on return.
    if (status)
        *status = client->getLastStatus();
    return result;
}

bool WebService::sendDataAsync(IObserver* observer, const std::string& url, IStream* data, const char* contentType,
                               const char* method, std::string* reason, const std::shared_ptr<HttpTransport>& transport) {
    // Ended requests leave the list only when one of the service's methods sweeps it; doing so on
    // each send keeps them from piling up.
    dropEnded();
    auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!observer)
        return refuse("there is no observer");
    // The transport takes https addresses only.
    auto request = adopt(CreateHttpRequest(transport ? transport : HttpTransport::getDefault()));
    // A null or empty method means "POST".
    if (request->open(method && *method ? method : "POST", url.c_str()) != kResultOk)
        return refuse(request->getErrorText());
    if (contentType && *contentType && request->setRequestHeader("Content-Type", contentType) != kResultOk)
        return refuse(request->getErrorText());
    AutoPtr<ISubject> subject = queryInterfacePtr<ISubject>(request.get());
    if (!subject)
        return refuse("the request tells nothing");
    // The observer is attached before send() so that it misses nothing the request reports once it
    // is under way. A failed send detaches it again, and the caller learns of the failure from the
    // return value alone.
    subject->addObserver(observer);
    if (request->send(data ? Variant(static_cast<IUnknown*>(data)) : Variant()) != kResultOk) {
        subject->removeObserver(observer);
        return refuse(request->getErrorText());
    }
    sending.push_back(Sending{observer, std::move(request)});
    if (reason)
        reason->clear();
    return true;
}

void WebService::cancelRequest(IObserver* observer) {
    // The observer's entries, which may be several, are moved out of the list before the first
    // abort. If an abort leads to a call back into the service, that call finds them gone and
    // cannot disturb a loop over the list.
    std::vector<Sending> ending;
    for (auto it = sending.begin(); it != sending.end();) {
        if (it->observer == observer) {
            ending.push_back(std::move(*it));
            it = sending.erase(it);
        } else {
            ++it;
        }
    }
    for (Sending& entry : ending) {
        // The observer is still attached while abort() runs and is removed afterwards.
        entry.request->abort();
        if (AutoPtr<ISubject> subject = queryInterfacePtr<ISubject>(entry.request.get()))
            subject->removeObserver(observer);
    }
    dropEnded();
}

int32 WebService::countPendingRequests() {
    dropEnded();
    return int32(sending.size());
}

// A request counts as ended once its state has reached kCompleted or a later value. Erasing the
// entry gives up the service's reference to it.
void WebService::dropEnded() {
    sending.erase(std::remove_if(sending.begin(), sending.end(),
                                 [](const Sending& entry) { return entry.request->getState() >= IHttpRequest::kCompleted; }),
                  sending.end());
}

std::shared_ptr<IWebClientProtocol> WebService::findProtocol(const std::string& scheme, const std::string& url,
                                                             std::string& reason) const {
    for (const std::shared_ptr<IWebClientProtocol>& p : protocols)
        if (p->getProtocol() == scheme)
            return p;
    reason = "\"" + RedactUrl(url) + "\" has no scheme that is served";
    return nullptr;
}

}  // namespace Quorix::Net
