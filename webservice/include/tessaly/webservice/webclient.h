// The base of the clients through which the web service downloads the addresses of a scheme
// the program registers: the credentials the client signs in with, the target it was given and
// the status of its last download. Both classes are made by name.
#pragma once

#include "quorix/object/object.h"
#include "quorix/strings.h"
#include "quorix/net/webservice.h"

#include <memory>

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

// File operations on the addresses of a scheme.
struct IWebFileClient : IUnknown {
    QUORIX_DECLARE_IID(0x5DDA5C32, 0xD396, 0x4206, 0x9F, 0x2E, 0x0B, 0x0A, 0x2B, 0xBD, 0xC7, 0x63)

    // Fills info for the address.
    virtual tresult getFileInfo(const String& url, WebFileInfo& info) = 0;

protected:
    ~IWebFileClient() = default;
};

// A web client that also answers IWebFileClient, knowing nothing of any file: its info records
// are empty.
class SimpleFileClient : public WebClient, public IWebFileClient {
public:
    DECLARE_CLASS(SimpleFileClient, WebClient)

    SimpleFileClient() = default;
    SimpleFileClient(const SimpleFileClient& other) = default;

    // IUnknown: IWebFileClient, then the interfaces of WebClient.
    QUORIX_UNKNOWN_FORWARD(WebClient)

    tresult getFileInfo(const String& url, WebFileInfo& info) override;
};

}  // namespace Tessaly
