// Clients of the maker's web services. Each client holds the address of its service; requests
// are not made here. Addresses come from the settings: the section "WebServices" of the user
// settings when it names one, else the addresses the program ships (the resource
// "webservices.settings"). Only https addresses with a host are taken; anything else is
// refused with its reason, logged, and leaves the client without an address.
//
//   WebAPIV1Server  key "apiV1"  the registration host, the address as configured
//   Server          key "apiV2"  the API host; the address ends in the path "/v2" (a host
//                                address without a path gets it)
#pragma once

#include "tessaly/webservice/apiv1.h"
#include "tessaly/webservice/apiv2.h"
#include "tessaly/webservice/storage.h"
#include "tessaly/webservice/webclient.h"
#include "quorix/error.h"
#include "quorix/object/url.h"
#include "quorix/net/webservice.h"

#include <memory>

namespace Tessaly {

using namespace Quorix;

class WebServiceClient : public Object {
public:
    DECLARE_CLASS_ABSTRACT(WebServiceClient, Object)

    static constexpr const char* kSection = "WebServices";

    // The key of the address in the settings; the path the address must have (null: any).
    WebServiceClient(const char* settingsKey, const char* requiredPath);

    const char* getSettingsKey() const { return settingsKey; }
    bool hasServiceAddress() const { return !address.isEmpty(); }
    const Url& getServiceAddress() const { return address; }

    // Takes the address when it is acceptable; otherwise the client is left without one, the
    // reason is logged and written to error (kNotConfigured, kNotSecure, kNoHost or
    // kWrongPath), and the answer is false.
    bool setServiceAddress(const String& text, Error* error = nullptr);
    // The address of the settings (user settings first, then the shipped ones).
    bool configure(Error* error = nullptr);

    // The address text the settings hold for a key; empty when none does.
    static String findConfiguredAddress(const char* key);

private:
    const char* settingsKey;
    const char* requiredPath;
    Url address;
};

// The maker's web API, one operation per call: each call that sends returns at once an
// operation (one reference for the caller) whose result, once it has ended, answers
// IRequestResult; nothing is sent before the call. A server of a generation that does not offer
// an operation answers it with null (no operation, no address, no list), false or an empty text.
struct IServer : IUnknown {
    QUORIX_DECLARE_IID(0x076B42DB, 0x2E5F, 0x443B, 0x8B, 0x4B, 0xB3, 0x47, 0xE1, 0x58, 0xFE, 0xB9)
    // The second generation's server answers IServer for this id as well.
    static constexpr UID kSecondGenerationIID{0x17A8C1BD, 0xE2A4, 0x48E5, 0xA9, 0x40, 0xF5, 0xF9, 0x95, 0x53, 0x3B, 0x09};

    // 1: the second generation; 2: the first.
    virtual int32 getServerKind() = 0;

    // Account and content.
    virtual IAsyncOperation* registerUser(const UserRegistration& registration) = 0;
    // Credentials for downloads of "webservice:" addresses (the caller owns them); null where
    // the generation has none.
    virtual std::shared_ptr<Net::WebCredentials> createServiceCredentials(const FormFields& values) = 0;
    virtual std::string getContentDownloadUrl(const ContentParameters& parameters) = 0;
    virtual IAsyncOperation* getContentVersion(const ContentParameters& parameters) = 0;
    virtual IAsyncOperation* downloadContent(const ContentParameters& parameters) = 0;
    virtual IAsyncOperation* signIn(const SignInParameters& parameters) = 0;
    virtual IAsyncOperation* getFirebaseToken(const RequestParameters& parameters) = 0;
    virtual IAsyncOperation* getIceConfig(const IceConfigParameters& parameters) = 0;
    virtual IAsyncOperation* getDeveloperToken(const DeveloperTokenParameters& parameters) = 0;
    virtual IAsyncOperation* getSegmentToken(const String& clientId) = 0;
    virtual IAsyncOperation* getUserProfile(const RequestParameters& parameters) = 0;
    virtual bool readUserProfile(UserProfile& out, IUnknown* result) = 0;
    virtual IAsyncOperation* setUserPreferences(const PreferencesParameters& parameters) = 0;

    // Cloud storage.
    virtual IAsyncOperation* getStorageStats(const RequestParameters& parameters) = 0;
    virtual IAsyncOperation* listStorageFolder(const StorageParameters& parameters) = 0;
    virtual AutoPtr<StorageList> makeStorageList(IUnknown* result) = 0;
    virtual IAsyncOperation* createStorageFolder(const StorageParameters& parameters) = 0;
    virtual IAsyncOperation* createAsset(const AssetUploadParams& parameters) = 0;
    virtual bool readCreateAssetResult(std::string& uploadUrl, String& assetId, IUnknown* result) = 0;
    virtual IAsyncOperation* updateUploadProgress(const StorageParameters& parameters) = 0;
    virtual std::shared_ptr<Net::Transfer> uploadAsset(const std::string& localPath, const AssetParams& parameters,
                                                       std::string* reason = nullptr) = 0;
    virtual std::string getStorageDownloadUrl(const StorageParameters& parameters) = 0;
    virtual IAsyncOperation* deleteStorageItem(const StorageParameters& parameters) = 0;
    virtual IAsyncOperation* updateAsset(const StorageParameters& parameters) = 0;

    // Collaboration.
    virtual IAsyncOperation* listCollaborators(const CollaborationParameters& parameters) = 0;
    virtual AutoPtr<CollaboratorList> makeCollaboratorList(IUnknown* result) = 0;
    virtual IAsyncOperation* inviteCollaborator(const CollaborationParameters& parameters) = 0;
    virtual IAsyncOperation* updateCollaborator(const CollaborationParameters& parameters) = 0;
    virtual IAsyncOperation* notifySyncComplete(const CollaborationParameters& parameters) = 0;

protected:
    ~IServer() = default;
};

// The version-1 web-service client. As IServer it offers account sign-up, the credentials of
// the "webservice" scheme, the download address and the version of a content package; every
// later operation answers as not offered.
class WebAPIV1Server : public WebServiceClient, public IServer {
public:
    DECLARE_CLASS_ABSTRACT(WebAPIV1Server, WebServiceClient)

    WebAPIV1Server() : WebServiceClient("apiV1", nullptr) {}

    // IUnknown: IServer, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(WebServiceClient)

    // The process-wide client, made on first use (with the key of the key store, when it
    // holds one) and kept by the class registry until shut-down; null before.
    static WebAPIV1Server& instance();
    static WebAPIV1Server* peekInstance();
    ~WebAPIV1Server() override;

    // 2: the first generation.
    int32 getServerKind() override { return 2; }

    // The key of the enciphered fields, from the key store entry kServiceKeyName (see
    // StoreServiceKey); without one the fields are sent in the clear. False with the reason
    // (and no key) when the store holds none.
    bool useStoredKey(Error* error = nullptr);
    void setLanguage(const char* code) { language = code ? code : ""; }
    void setTransport(std::shared_ptr<Net::HttpTransport> transport) { this->transport = std::move(transport); }

    // Account sign-up ("registration.action"); the result is an AsyncServiceRequest. A field
    // that cannot travel fails the call before anything is sent.
    IAsyncOperation* registerUser(const UserRegistration& registration) override;
    // "webservice:///downloadContentPackage.action?contentId=..." (extensions prefixed).
    std::string getContentDownloadUrl(const ContentParameters& parameters) override;
    // The version of a content package: the answer body is the result's payload, "OK" only for
    // a successful status.
    IAsyncOperation* getContentVersion(const ContentParameters& parameters) override;

    // Not offered by this generation.
    IAsyncOperation* downloadContent(const ContentParameters&) override { return nullptr; }
    IAsyncOperation* signIn(const SignInParameters&) override { return nullptr; }
    IAsyncOperation* getFirebaseToken(const RequestParameters&) override { return nullptr; }
    IAsyncOperation* getIceConfig(const IceConfigParameters&) override { return nullptr; }
    IAsyncOperation* getDeveloperToken(const DeveloperTokenParameters&) override { return nullptr; }
    IAsyncOperation* getSegmentToken(const String&) override { return nullptr; }
    IAsyncOperation* getUserProfile(const RequestParameters&) override { return nullptr; }
    bool readUserProfile(UserProfile&, IUnknown*) override { return false; }
    IAsyncOperation* setUserPreferences(const PreferencesParameters&) override { return nullptr; }
    IAsyncOperation* getStorageStats(const RequestParameters&) override { return nullptr; }
    IAsyncOperation* listStorageFolder(const StorageParameters&) override { return nullptr; }
    AutoPtr<StorageList> makeStorageList(IUnknown*) override { return nullptr; }
    IAsyncOperation* createStorageFolder(const StorageParameters&) override { return nullptr; }
    IAsyncOperation* createAsset(const AssetUploadParams&) override { return nullptr; }
    bool readCreateAssetResult(std::string&, String&, IUnknown*) override { return false; }
    IAsyncOperation* updateUploadProgress(const StorageParameters&) override { return nullptr; }
    std::shared_ptr<Net::Transfer> uploadAsset(const std::string&, const AssetParams&, std::string* reason = nullptr) override;
    std::string getStorageDownloadUrl(const StorageParameters&) override { return std::string(); }
    IAsyncOperation* deleteStorageItem(const StorageParameters&) override { return nullptr; }
    IAsyncOperation* updateAsset(const StorageParameters&) override { return nullptr; }
    IAsyncOperation* listCollaborators(const CollaborationParameters&) override { return nullptr; }
    AutoPtr<CollaboratorList> makeCollaboratorList(IUnknown*) override { return nullptr; }
    IAsyncOperation* inviteCollaborator(const CollaborationParameters&) override { return nullptr; }
    IAsyncOperation* updateCollaborator(const CollaborationParameters&) override { return nullptr; }
    IAsyncOperation* notifySyncComplete(const CollaborationParameters&) override { return nullptr; }

    // A download of a "webservice:" address (as getContentDownloadUrl makes): its action must
    // be an allowed one ("downloadContentPackage.action"); its query fields travel as the
    // request's, enciphered when there is a key, in the query of a GET. The body is the
    // result's payload, "OK" only for a successful status. Anything else fails before sending.
    IAsyncOperation* download(const std::string& serviceUrl);
    // The same download as a request (one reference for the caller), as the "webservice"
    // protocol's clients make it; null with the reason when it is refused.
    Net::IHttpRequest* startDownload(const std::string& serviceUrl, std::string& reason);
    // The same download run to its end on the calling thread into output (see
    // Net::HttpTransport::downloadData); status receives the HTTP status (0: no answer).
    // kResultFailed with the reason when it is refused or fails.
    tresult downloadData(const std::string& serviceUrl, IStream& output, int32* status, std::string& reason,
                         const Net::DownloadProgress& progress = nullptr, const Net::DownloadCancel* cancel = nullptr);

    // The request's fields after its path (the field "request"), with "authToken" (when there
    // is one), "locale" and "platform" added, enciphered when there is a key, posted below the
    // service address within WebApi::kCallTimeLimitMs.
    IAsyncOperation* sendServiceRequest(const std::string& path, FormFields fields);

    // New credentials of the web service (Net::WebService::createCredentials) holding, in this
    // order, "ServiceURL", "CipherKey", "CipherIV" and "AuthToken", each the value of that
    // field (empty when missing). The caller owns them.
    std::shared_ptr<Net::WebCredentials> createServiceCredentials(const FormFields& values) override;
    // Takes the credentials' https "ServiceURL" (as setServiceAddress takes it), the key and
    // initialisation vector from the base64 texts "CipherKey" and "CipherIV" (16 bytes each;
    // both empty: no key, fields in the clear) and "AuthToken" (sent with every request when
    // not empty). False with the reason when a value is refused: the key and token stay as
    // they were (a refused address leaves the server without one, as setServiceAddress does).
    bool applyCredentials(const Net::WebCredentials& credentials, Error* error = nullptr);
    // Language and transport of the requests, as another server makes them.
    void copyConnection(const WebAPIV1Server& other) {
        language = other.language;
        transport = other.transport;
    }

private:
    IAsyncOperation* failed(const std::string& reason);
    // The https address of a "webservice:" address's download; false with the reason.
    bool makeDownloadUrl(const std::string& serviceUrl, std::string& url, std::string& reason);
    // The fields with "locale" and "platform", as they travel (one "parameters" field when
    // enciphered); false with the reason when a field cannot travel.
    bool prepareFields(FormFields& fields, FormFields& out, std::string& reason);
    std::string serviceBase() const;

    AutoPtr<Cipher> cipher;
    std::string authToken;  // wiped when replaced and at the end
    std::string language;
    std::shared_ptr<Net::HttpTransport> transport;
};

// The "webservice" scheme of the web service: each download goes to the first-generation
// service as WebAPIV1Server::download sends it. Registered at start-up ("WebServiceProtocol")
// and unregistered at shut-down.
class ServiceProtocol : public WebClientProtocol {
public:
    DECLARE_CLASS(ServiceProtocol, WebClientProtocol)

    static constexpr const char* kScheme = "webservice";

    // The server is borrowed; null: the process-wide one at the time of each download.
    explicit ServiceProtocol(WebAPIV1Server* server = nullptr) : WebClientProtocol(kScheme), server(server) {}
    ServiceProtocol(const ServiceProtocol& other) = default;

    AutoPtr<Net::IWebClient> createClient() override;

    // The protocol that start-up registered with the process-wide web service; null before
    // and after.
    static ServiceProtocol* getRegistered();

private:
    WebAPIV1Server* server;
};

// A client of the "webservice" scheme: downloads through its server (borrowed; null, as when
// made by name: the process-wide one at each download), or, with credentials, through a server
// of their own address, key and token (its server is not changed). Credentials that cannot be
// used refuse every download with the reason.
class ServiceClient : public WebClient {
public:
    DECLARE_CLASS(ServiceClient, WebClient)

    explicit ServiceClient(WebAPIV1Server* server = nullptr) : protocolServer(server) {}
    ServiceClient(const ServiceClient& other) = default;

    void setCredentials(std::shared_ptr<Net::WebCredentials> credentials) override;
    Net::IHttpRequest* download(const std::string& url, std::string& reason) override;
    // The last status is what the transfer reported (0 at the start and without an answer).
    tresult downloadData(const std::string& url, IStream& output, std::string& reason,
                         const Net::DownloadProgress& progress = nullptr, const Net::DownloadCancel* cancel = nullptr) override;

private:
    WebAPIV1Server& server() const;

    WebAPIV1Server* protocolServer;
    AutoPtr<WebAPIV1Server> own;
    std::string refusal;
};

// The version-2 web API client.
class Server : public WebServiceClient, public IServer {
public:
    DECLARE_CLASS_ABSTRACT(Server, WebServiceClient)

    Server() : WebServiceClient("apiV2", "/v2") {}

    // IUnknown: IServer (for both of its ids), then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(WebServiceClient)

    static Server& instance();
    static Server* peekInstance();
    ~Server() override;

    // 1: the second generation (the first-generation client answers 2).
    int32 getServerKind() override { return 1; }

    // The language sent with every call; empty: the locale's.
    void setLanguage(const char* code) { language = code ? code : ""; }
    // The transport of the calls; null: the process-wide one.
    void setTransport(std::shared_ptr<Net::HttpTransport> transport) { this->transport = std::move(transport); }
    // The limits of each call but content downloads (which have the transport's): the whole
    // call in milliseconds and the size of its answer in bytes; 0: the transport's.
    static constexpr int64 kCallTimeLimitMs = WebApi::kCallTimeLimitMs;
    void setCallLimits(int64 timeLimitMs, int64 answerSizeLimit) {
        callTimeLimitMs = timeLimitMs;
        answerLimit = answerSizeLimit;
    }

    // Account and content. Each call returns at once an operation (one reference for the
    // caller) whose result, once it has ended, is a ServerResult; nothing is sent before.
    IAsyncOperation* registerUser(const UserRegistration& registration) override;
    // None in this generation.
    std::shared_ptr<Net::WebCredentials> createServiceCredentials(const FormFields&) override { return nullptr; }
    // The download address of a content package; nothing is sent.
    std::string getContentDownloadUrl(const ContentParameters& parameters) override;
    IAsyncOperation* getContentVersion(const ContentParameters& parameters) override;
    // The package as the result's stream.
    IAsyncOperation* downloadContent(const ContentParameters& parameters) override;
    IAsyncOperation* signIn(const SignInParameters& parameters) override;
    IAsyncOperation* getFirebaseToken(const RequestParameters& parameters) override;
    IAsyncOperation* getIceConfig(const IceConfigParameters& parameters) override;
    IAsyncOperation* getDeveloperToken(const DeveloperTokenParameters& parameters) override;
    IAsyncOperation* getSegmentToken(const String& clientId) override;
    IAsyncOperation* getUserProfile(const RequestParameters& parameters) override;
    // Reads the profile of a finished getUserProfile; false (out unchanged) when the result
    // holds none.
    bool readUserProfile(UserProfile& out, IUnknown* result) override;
    IAsyncOperation* setUserPreferences(const PreferencesParameters& parameters) override;

    // Cloud storage.
    IAsyncOperation* getStorageStats(const RequestParameters& parameters) override;
    IAsyncOperation* listStorageFolder(const StorageParameters& parameters) override;
    // The answer of a finished listStorageFolder as a list; null when it holds none.
    AutoPtr<StorageList> makeStorageList(IUnknown* result) override { return Tessaly::makeStorageList(result); }
    IAsyncOperation* createStorageFolder(const StorageParameters& parameters) override;
    IAsyncOperation* createAsset(const AssetUploadParams& parameters) override;
    // The upload address and asset id of a finished createAsset; false when it holds none.
    bool readCreateAssetResult(std::string& uploadUrl, String& assetId, IUnknown* result) override {
        return Tessaly::readCreateAssetResult(uploadUrl, assetId, result);
    }
    IAsyncOperation* updateUploadProgress(const StorageParameters& parameters) override;
    // The upload of a local file as a transfer of the transfer manager (listed, not started
    // yet: TransferManager::start); null with the reason when the file cannot be read.
    std::shared_ptr<Net::Transfer> uploadAsset(const std::string& localPath, const AssetParams& parameters,
                                               std::string* reason = nullptr) override;
    // The manager of the upload transfers; null: the process-wide one.
    void setTransferManager(Net::TransferManager* manager) { transferManager = manager; }
    Net::TransferManager& getTransferManager() const;
    std::string getStorageDownloadUrl(const StorageParameters& parameters) override;
    IAsyncOperation* deleteStorageItem(const StorageParameters& parameters) override;
    IAsyncOperation* updateAsset(const StorageParameters& parameters) override;

    // Collaboration.
    IAsyncOperation* listCollaborators(const CollaborationParameters& parameters) override;
    AutoPtr<CollaboratorList> makeCollaboratorList(IUnknown* result) override {
        return Tessaly::makeCollaboratorList(result);
    }
    IAsyncOperation* inviteCollaborator(const CollaborationParameters& parameters) override;
    IAsyncOperation* updateCollaborator(const CollaborationParameters& parameters) override;
    IAsyncOperation* notifySyncComplete(const CollaborationParameters& parameters) override;

    // A request of the server's transport (one reference).
    Net::IHttpRequest* createHttpRequest() const { return Net::CreateHttpRequest(getTransport()); }

    // The common fields: "access_token" when parameters are given, then "language".
    void addCommonParameters(Request& request, const RequestParameters* parameters);
    // The request's fields as a form body (POST) or as the query (GET) of the path below the
    // service address.
    IAsyncOperation* postRequest(Request& request, const RequestParameters* parameters);
    // With a list, the objects of an array answer are read into it (ServerResult::getResultList).
    IAsyncOperation* getRequest(Request& request, const RequestParameters* parameters, AutoPtr<ResultList> list = nullptr);
    // A GET of the address; rawAnswer: the answer is the result's stream, not parsed.
    IAsyncOperation* sendGet(const std::string& url, bool rawAnswer, AutoPtr<ResultList> list = nullptr);
    // The service address and the path below it, with the fields as the query.
    std::string makeUrl(const std::string& path, const FormFields* query) const;

private:
    std::shared_ptr<Net::HttpTransport> getTransport() const;
    IAsyncOperation* start(Net::IHttpRequest* request, bool rawAnswer, AutoPtr<ResultList> list);

    std::string language;
    int64 callTimeLimitMs = kCallTimeLimitMs;
    int64 answerLimit = 0;
    std::shared_ptr<Net::HttpTransport> transport;
    Net::TransferManager* transferManager = nullptr;
};

}  // namespace Tessaly
