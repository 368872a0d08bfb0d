// The base of the clients through which the web service downloads the addresses of a scheme
// the program registers: the credentials the client signs in with and the target it was given.
#pragma once

#include "quorix/strings.h"
#include "quorix/net/webservice.h"

#include <memory>

namespace Tessaly {

using namespace Quorix;

class WebClient : public Net::IWebClient {
public:
    WebClient() = default;
    // Copies the credentials (shared), the target and whether it is set.
    WebClient(const WebClient& other) = default;
    WebClient& operator=(const WebClient& other) = default;

    // Net::IWebClient: the credentials are kept (replacing the earlier ones); this base offers
    // no downloads and refuses each with the reason.
    void setCredentials(std::shared_ptr<Net::WebCredentials> credentials) override {
        this->credentials = std::move(credentials);
    }
    Net::IHttpRequest* download(const std::string& url, std::string& reason) override;

    const std::shared_ptr<Net::WebCredentials>& getCredentials() const { return credentials; }

    void setTarget(const String& text) {
        target = text;
        targetSet = true;
    }
    void clearTarget() {
        target = String();
        targetSet = false;
    }
    bool hasTarget() const { return targetSet; }
    const String& getTarget() const { return target; }

private:
    std::shared_ptr<Net::WebCredentials> credentials;
    String target;
    bool targetSet = false;
};

}  // namespace Tessaly
