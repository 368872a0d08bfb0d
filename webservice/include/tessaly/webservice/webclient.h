// The base of the clients through which the web service downloads the addresses of a scheme
// the program registers: the credentials the client signs in with, the target it was given and
// the status of its last download. Both classes are made by name.
#pragma once

#include "quorix/object/object.h"
#include "quorix/strings.h"
#include "quorix/net/webservice.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessaly {

using namespace Quorix;

class WebClient : public Object, public Net::IWebClient {
public:
    DECLARE_CLASS(WebClient, Object)

    WebClient() = default;
    // Copies the credentials (shared), the target, whether it is set and the last status.
    WebClient(const WebClient& other) = default;
    WebClient& operator=(const WebClient& other) = default;

    // IUnknown: IWebClient, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // Net::IWebClient: the credentials are kept (replacing the earlier ones); this base offers
    // no downloads: it refuses each with the reason (kNotImplemented for downloadData).
    void setCredentials(std::shared_ptr<Net::WebCredentials> credentials) override {
        this->credentials = std::move(credentials);
    }
    tresult setTarget(const String& text) override {
        target = text;
        targetSet = true;
        lastStatus = 0;
        return kResultOk;
    }
    tresult clearTarget() override {
        target = String();
        targetSet = false;
        return kResultOk;
    }
    bool hasTarget() override { return targetSet; }
    int32 getLastStatus() override { return lastStatus; }
    tresult downloadData(const std::string& url, IStream& output, std::string& reason,
                         const Net::DownloadProgress& progress = nullptr, const Net::DownloadCancel* cancel = nullptr) override;
    Net::IHttpRequest* download(const std::string& url, std::string& reason) override;

    const std::shared_ptr<Net::WebCredentials>& getCredentials() const { return credentials; }
    const String& getTarget() const { return target; }

protected:
    void setLastStatus(int32 status) { lastStatus = status; }

private:
    std::shared_ptr<Net::WebCredentials> credentials;
    String target;
    bool targetSet = false;
    int32 lastStatus = 0;
};

// What a file client knows of an address: a record of 32 bytes, all zero when it knows nothing.
struct WebFileInfo {
    uint8 bytes[32] = {};
};
static_assert(sizeof(WebFileInfo) == 32);

// File operations on the addresses of a scheme. kNotImplemented: the client does not offer
// the operation.
struct IWebFileClient : IUnknown {
    QUORIX_DECLARE_IID(0x5DDA5C32, 0xD396, 0x4206, 0x9F, 0x2E, 0x0B, 0x0A, 0x2B, 0xBD, 0xC7, 0x63)

    // Fills info for the address.
    virtual tresult getFileInfo(const String& url, WebFileInfo& info) = 0;
    virtual tresult deleteResource(const String& url) = 0;
    virtual tresult copyResource(const String& url, const String& destination) = 0;
    // The names in the folder of the address, appended to names.
    virtual tresult readFolder(const String& url, std::vector<String>& names) = 0;
    virtual tresult makeFolder(const String& url) = 0;
    virtual tresult moveResource(const String& url, const String& destination) = 0;
    // The data (read from its position to its end) as the content of the address.
    virtual tresult uploadData(const String& url, IStream& data) = 0;
    virtual tresult renameResource(const String& url, const String& newName) = 0;

protected:
    ~IWebFileClient() = default;
};

// A web client that also answers IWebFileClient, knowing nothing of any file: its info records
// are empty, its folders have no names, and it changes nothing (kNotImplemented).
class SimpleFileClient : public WebClient, public IWebFileClient {
public:
    DECLARE_CLASS(SimpleFileClient, WebClient)

    SimpleFileClient() = default;
    SimpleFileClient(const SimpleFileClient& other) = default;

    // IUnknown: IWebFileClient, then the interfaces of WebClient.
    QUORIX_UNKNOWN_FORWARD(WebClient)

    tresult getFileInfo(const String& url, WebFileInfo& info) override;
    tresult deleteResource(const String&) override { return kNotImplemented; }
    tresult copyResource(const String&, const String&) override { return kNotImplemented; }
    tresult readFolder(const String&, std::vector<String>&) override { return kResultOk; }
    tresult makeFolder(const String&) override { return kNotImplemented; }
    tresult moveResource(const String&, const String&) override { return kNotImplemented; }
    tresult uploadData(const String&, IStream&) override { return kNotImplemented; }
    tresult renameResource(const String&, const String&) override { return kNotImplemented; }
};

// The base of the protocols through which the program serves a URL scheme of the web service
// (Net::WebService::registerProtocol): the scheme, and whether the protocol is registered now.
// Each protocol class makes its own clients.
class WebClientProtocol : public Object, public Net::IWebClientProtocol {
public:
    DECLARE_CLASS_ABSTRACT(WebClientProtocol, Object)

    // The scheme in lower case, without ":".
    explicit WebClientProtocol(const char* scheme) : protocol(scheme ? scheme : "") {}
    // Copies the scheme and the flag.
    WebClientProtocol(const WebClientProtocol& other) = default;

    const std::string& getProtocol() const override { return protocol; }
    bool isRegistered() const { return registered; }
    void setRegistered(bool state) { registered = state; }

private:
    std::string protocol;
    bool registered = false;
};

}  // namespace Tessaly
