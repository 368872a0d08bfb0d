// The first-generation web service: enciphered form fields, XML answers, sign-up and content.
#include "tessaly/webservice/webservice.h"
#include "tessaly/webservice/webclient.h"
#include "quorix/memorystream.h"
#include "quorix/object/storage.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/transform.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/object/startup.h"
#include "quorix/security/crypto.h"
#include "quorix/system/location.h"
#include "quorix/system/system.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessaly {

// Builds first-generation service requests, sends them and turns the answers into results, both
// for direct calls and for the "webservice" scheme. Fields pass through prepareFields, which adds
// the common ones and enciphers them when the server holds a Cipher; ServiceRequestOperation then
// follows the HTTP request and fills an AsyncServiceRequest with the answer. A key must be in the
// key store before useStoredKey can find it, and start-up puts the installation's key there.
// ServiceProtocol makes ServiceClient objects, which hand their downloads to a WebAPIV1Server, so
// scheme downloads are built exactly as direct ones are.
DEFINE_CLASS(ServiceResponse, Object)
DEFINE_CLASS(ServiceRequest, Object)
DEFINE_CLASS(AsyncServiceRequest, ServiceRequest)

namespace {

std::string textOf(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

// Reads from the present position to the end, so the caller rewinds first. A null stream gives an
// empty text.
std::string readStream(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    int32 got;
    while (stream && (got = stream->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(got));
    return bytes;
}

// The caller owns the one reference returned. The stream is rewound after writing, since a reader
// would otherwise start at its end.
IStream* memoryOf(const std::string& bytes) {
    auto* stream = new MemoryStream;
    if (!bytes.empty())
        stream->write(bytes.data(), int32(bytes.size()));
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

// Answers false whatever the reason, so a caller can report and leave in one return statement.
// With a null error the reason is dropped.
bool refuseKey(Error* error, const std::string& reason) {
    if (error) {
        *error = Error();
        error->code = Error::kNotConfigured;
        error->message = String::fromUTF8(("The web service key cannot be used: " + reason).c_str());
    }
    return false;
}

// Follows one first-generation call; its result is the request it answers.
class ServiceRequestOperation : public HttpOperation {
public:
    // The operation holds its own reference to the cipher, so a server that changes its key while
    // the call runs does not affect how this answer is deciphered. The const_cast is there because
    // sharing counts a reference on the object.
    ServiceRequestOperation(Net::IHttpRequest* request, const Cipher* cipher, bool rawAnswer,
                            AutoPtr<AsyncServiceRequest> answered)
        : HttpOperation(request), cipher(share(const_cast<Cipher*>(cipher))), rawAnswer(rawAnswer),
          answered(std::move(answered)) {}

protected:
    // Fills the result in up to three steps: the HTTP status, a transport failure, then the answer
    // as raw payload or as a parsed document. Without a usable answer the response stays null and
    // the result's getters fall back to the status.
    void onHttpCompleted() override {
        AutoPtr<AsyncServiceRequest> result = answered;
        result->status = request->getStatus();
        // A transfer can break after a successful status has arrived. The status alone would then
        // read as success, so the transport's error text is kept as the failure.
        if (request->getState() == Net::IHttpRequest::kFailed && WebApi::isSuccessStatus(result->status))
            result->failure = String::fromUTF8(request->getErrorText().c_str());
        AutoPtr<IStream> answer = adopt(request->getResponseStream());
        if (answer && rawAnswer) {
            // Only a successful status makes the body the answer.
            result->response = adopt(new ServiceResponse);
            // The body is kept as data in both cases. A 404 page, for example, is still readable
            // as the payload, but under the code kProtocolFailed.
            result->response->resultCode = String::fromASCII(WebApi::isSuccessStatus(result->status) ? WebApi::kOK : WebApi::kProtocolFailed);
            result->response->data = answer;
        } else if (answer) {
            std::string reason;
            auto response = adopt(new ServiceResponse);
            // When parsing fails, response stays unset, so getResultCode derives its code from the
            // HTTP status instead of from a half-read document.
            if (ParseServiceResponse(answer.get(), cipher.get(), *response, &reason))
                result->response = response;
            if (!reason.empty())
                result->failure = String::fromUTF8(reason.c_str());
        }
        // Set even when no answer came, so the caller still finds a request object with the status
        // in it.
        setResult(Variant(result->asUnknown()));
    }

private:
    AutoPtr<Cipher> cipher;
    bool rawAnswer;
    AutoPtr<AsyncServiceRequest> answered;
};

// The key of the installation goes into the key store for the time the program runs: a file
// that is missing leaves the service without a key, one that is refused is logged.
bool storeInstalledServiceKey() {
    // The stat call here only separates a missing file, which is passed over silently, from one
    // that is there but refused. LoadServiceKey makes its own checks of the file.
    const std::string path = ServiceKeyFilePath();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return true;
    Error error;
    if (!StoreServiceKey(path, &error))
        GetLogger()->report(LogRecord(error.message, LogRecord::kError));
    return true;
}

Initializer serviceKeyInit(storeInstalledServiceKey, "WebAPIV1Security", 100);
Terminator serviceKeyTerm(RemoveServiceKey, 1000);

}  // namespace

// An empty path adds no "request" field.
ServiceRequest::ServiceRequest(const std::string& path) {
    if (!path.empty())
        parameters.set("request", path);
}

tresult AsyncServiceRequest::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IRequestResult)
    return ServiceRequest::queryInterface(iid, object);
}

// The service's own code wins. With no response, or one whose code is empty, the code is derived
// from the HTTP status.
void AsyncServiceRequest::getResultCode(String& out) const {
    out = response ? response->resultCode : String();
    if (out.isEmpty())
        out = WebApi::failureCodeFor(status);
}

// The fallback text is built from the code getResultCode gives, so that code and text describe the
// same outcome.
void AsyncServiceRequest::getResultText(String& out) const {
    out = response ? response->resultText : String();
    if (out.isEmpty()) {
        String code;
        getResultCode(code);
        out = WebApi::resultTextFor(status, code, failure);
    }
}

// The second argument is ignored: the whole payload is returned, read as UTF-8. Without a payload
// the text is empty.
void AsyncServiceRequest::getResultValue(String& out, const char*) const {
    AutoPtr<IStream> data = adopt(getResultStream());
    out = String::fromUTF8(readStream(data.get()).c_str());
}

// Parses the payload as a "StringDictionary" document. It is loaded into a local dictionary first,
// so out is untouched when the answer is false. On success the entries are set in out, which is
// not emptied beforehand.
bool AsyncServiceRequest::getResultDictionary(IStringDictionary& out) const {
    AutoPtr<IStream> data = adopt(getResultStream());
    if (!data)
        return false;
    auto root = adopt(new Attributes);
    XmlArchive archive(data.get());
    archive.flags = Archive::kQuietParser;
    // The document comes from the network, so the list of classes it may use names Association
    // alone.
    if (!archive.load(CString("StringDictionary"), *root, AllowedClasses(&Association::metaClass)))
        return false;
    auto dictionary = adopt(new StringDictionary);
    if (!dictionary->load(Storage(root.get())))
        return false;
    for (int32 i = 0; i < dictionary->count(); i++)
        out.set(dictionary->keyAt(i), dictionary->valueAt(i));
    return true;
}

// Gives the caller a reference to the one payload stream, not a copy. Each call rewinds it, so two
// holders share a read position and one must finish reading before the next call.
IStream* AsyncServiceRequest::getResultStream() const {
    if (!response || !response->data)
        return nullptr;
    response->data->seek(0, IStream::kSeekSet);
    return share(response->data.get()).detach();
}

// Takes the lines that start with "key=" and "iv=", each followed by base64 text, and ignores
// other lines; if one is repeated, the last counts. The cipher is changed only after every check
// has passed.
bool LoadServiceKey(const std::string& path, Cipher& cipher, Error* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return refuseKey(error, "\"" + path + "\" cannot be read");
    if (!S_ISREG(info.st_mode))
        return refuseKey(error, "\"" + path + "\" is no file");
    // The mask 077 covers the permission bits of group and others. Mode 0640 leaves 040 and is
    // refused; 0600 and 0400 leave 0 and pass. The owner must be the effective user of the
    // process.
    if ((info.st_mode & 077) != 0 || info.st_uid != ::geteuid())
        return refuseKey(error, "\"" + path + "\" must belong to this user with mode 0600");
    std::ifstream in(path);
    std::string line;
    std::string key;
    std::string iv;
    while (std::getline(in, line)) {
        if (line.rfind("key=", 0) == 0)
            key = line.substr(4);
        else if (line.rfind("iv=", 0) == 0)
            iv = line.substr(3);
        // Wiped in each round, after its part has been copied out, because the line may hold key
        // text.
        wipeText(line);
    }
    Material keyBytes;
    Material ivBytes;
    keyBytes.fromBase64(CString(key.c_str()));
    ivBytes.fromBase64(CString(iv.c_str()));
    wipeText(key);
    wipeText(iv);
    // Sixteen bytes are an AES-128 key and one AES block, the size CBC needs for its vector. In
    // base64 each is 24 characters. A missing line leaves its text empty and is refused here too.
    if (keyBytes.getSize() != 16 || ivBytes.getSize() != 16)
        return refuseKey(error, "\"" + path + "\" needs a key and an initialisation vector of 16 bytes each");
    cipher.algorithm = Cipher::kAesCbc;
    cipher.secretKey.assign(keyBytes);
    cipher.initialVector.assign(ivBytes);
    keyBytes.clear();
    ivBytes.clear();
    if (error)
        *error = Error();
    return true;
}

bool StoreServiceKey(const std::string& path, Error* error) {
    auto cipher = adopt(new Cipher);
    if (!LoadServiceKey(path, *cipher, error))
        return false;
    cipher->setKeyName(CString(kServiceKeyName));
    // Key and vector are two entries in the store. When storing fails both are removed, so that no
    // half of a pair stays behind.
    if (!cipher->storeKey()) {
        RemoveServiceKey();
        return refuseKey(error, "the key store does not take it");
    }
    return true;
}

// Both entries have the same name and differ only in their kind, so each needs its own removal.
void RemoveServiceKey() {
    ICryptoKeyStore& store = GetCryptoKeyStore();
    store.remove(CString(kServiceKeyName), Cipher::kSecretKeyKind);
    store.remove(CString(kServiceKeyName), Cipher::kInitialVectorKind);
}

// An empty path means that the settings folder is unknown or has no POSIX path;
// storeInstalledServiceKey then treats the key as missing.
std::string ServiceKeyFilePath() {
    Url folder;
    if (!GetSystem()->getLocation(folder, ISystem::kSettingsLocation))
        return std::string();
    std::string path;
    if (!getPosixPath(folder, path))
        return std::string();
    if (path.back() != '/')
        path += '/';
    return path + kServiceKeyFileName;
}

// Returns the reason a field cannot travel, empty when it can. Enciphered fields become lines of
// the form key=value: a field "a=b" with the value "c" would give "a=b=c" and be read as "a" with
// the value "b=c", and a line break would start another field.
std::string CheckServiceField(const std::string& key, const std::string& value) {
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos)
        return "the field name \"" + key + "\" is empty or holds \"=\" or a line break";
    // A value may hold "=": the list splits each line at its first one.
    if (value.find_first_of("\r\n") != std::string::npos)
        return "the field \"" + key + "\" holds a line break";
    return std::string();
}

// Joins the fields into one text, enciphers it and gives the result as base64. The fields
// locale=en and platform=Linux x64 become "locale=en", a line feed, "platform=Linux x64" and a
// line feed. base64 is written only on success.
bool EncipherParameters(const Cipher& cipher, const FormFields& fields, std::string& base64, std::string& reason) {
    std::string list;
    for (const auto& [key, value] : fields.entries()) {
        reason = CheckServiceField(key, value);
        if (!reason.empty()) {
            // The lines joined so far may hold a password or the token, so they are wiped on this
            // way out as well.
            wipeText(list);
            return false;
        }
        list += key + "=" + value + "\n";
    }
    auto input = adopt(memoryOf(list));
    wipeText(list);
    auto output = adopt(new MemoryStream);
    if (!cipher.encrypt(output.get(), input.get())) {
        reason = "the fields cannot be enciphered";
        return false;
    }
    Material block;
    // Enciphering leaves the stream at its end; without the rewind nothing would be read into the
    // block.
    output->seek(0, IStream::kSeekSet);
    block.readFrom(output.get());
    MutableCString text;
    block.toText(text, ClassID::Base64Encoding);
    base64 = text.text();
    return true;
}

// Deciphers the answer when there is a cipher, loads the XML and decodes its text from base64 into
// the payload. out is assigned only at the end, so it is unchanged on false. A reason is given
// only for a bad result code; a null, undecipherable or unreadable answer yields false alone.
bool ParseServiceResponse(IStream* answer, const Cipher* cipher, ServiceResponse& out, std::string* reason) {
    if (!answer)
        return false;
    answer->seek(0, IStream::kSeekSet);
    AutoPtr<IStream> document = share(answer);
    if (cipher) {
        auto plain = adopt(new MemoryStream);
        if (!cipher->decrypt(plain.get(), answer))
            return false;
        plain->seek(0, IStream::kSeekSet);
        document = AutoPtr<IStream>(share(static_cast<IStream*>(plain.get())));
    }
    auto root = adopt(new Attributes);
    XmlArchive archive(document.get());
    // The payload is the text of the root element, so the archive must keep text for getText to
    // find it below.
    archive.flags = Archive::kKeepText | Archive::kQuietParser;
    if (!archive.load(CString("ServiceResponse"), *root, AllowedClasses()))
        return false;
    ServiceResponse response;
    response.resultCode = root->getString("resultCode");
    response.resultText = root->getString("resultText");
    // An empty code is let through, because getResultCode replaces it with one made from the
    // status.
    if (!response.resultCode.isEmpty() && !WebApi::isResultCodeText(response.resultCode)) {
        if (reason)
            *reason = "its result code is no ASCII text";
        return false;
    }
    String text;
    // An element without text leaves data null, and getResultStream then answers null.
    if (XmlArchive::getText(text, root->asUnknown()) && !text.isEmpty()) {
        Material payload;
        payload.fromBase64String(text);
        response.data = adopt(memoryOf(std::string(reinterpret_cast<const char*>(payload.getData()), payload.getSize())));
    }
    out = response;
    return true;
}

// WebAPIV1Server

bool WebAPIV1Server::useStoredKey(Error* error) {
    // Dropped before loading, so a failed load does not leave an earlier key in use. Operations
    // already under way keep their own reference.
    cipher = nullptr;
    auto loaded = adopt(new Cipher);
    if (!loaded->loadKey(CString(kServiceKeyName)))
        return refuseKey(error, "the key store holds no key \"" + std::string(kServiceKeyName) + "\"");
    cipher = loaded;
    if (error)
        *error = Error();
    return true;
}

// Gives a refusal the same shape as a finished call: an operation whose result answers with
// kProtocolFailed and the reason as its text. The result is set before the state, so whoever sees
// kFailed finds it there.
IAsyncOperation* WebAPIV1Server::failed(const std::string& reason) {
    GetLogger()->report(LogRecord(String::fromUTF8(("A web service request is refused: " + reason).c_str()), LogRecord::kError));
    auto operation = adopt(new AsyncOperation);
    auto result = adopt(new AsyncServiceRequest);
    result->response = adopt(new ServiceResponse);
    result->response->resultCode = String::fromASCII(WebApi::kProtocolFailed);
    result->response->resultText = String::fromUTF8(reason.c_str());
    operation->setResult(Variant(result->asUnknown()));
    operation->setState(IAsyncOperation::kFailed);
    return operation.detach();
}

std::string WebAPIV1Server::serviceBase() const {
    String base;
    getServiceAddress().getUrl(base, false);
    std::string url = textOf(base);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// Adds the common fields to the given ones and writes what is to be sent to out. On success fields
// is wiped, so the caller must not need it afterwards. On false, out may already hold some of the
// fields and must not be sent.
bool WebAPIV1Server::prepareFields(FormFields& fields, FormFields& out, std::string& reason) {
    std::string locale = language;
    if (locale.empty()) {
        String code;
        GetLocaleManager()->getLanguage(code);
        locale = textOf(code);
    }
    if (!authToken.empty())
        fields.set("authToken", authToken);
    fields.set("locale", locale);
    fields.set("platform", "Linux x64");
    // Both branches run CheckServiceField on every field they take, so a field refused under a key
    // is also refused in the clear.
    if (cipher) {
        std::string base64;
        if (!EncipherParameters(*cipher, fields, base64, reason))
            return false;
        out.set("parameters", base64);
        wipeText(base64);
    } else {
        for (const auto& [key, value] : fields.entries()) {
            reason = CheckServiceField(key, value);
            if (!reason.empty())
                return false;
            out.set(key, value);
        }
    }
    fields.wipe();
    return true;
}

// Moves the fields into the request object, prepares them as a form body, posts it and returns an
// operation that follows the call. For sign-up, "registration.action" is both the field "request"
// and the end of the address.
IAsyncOperation* WebAPIV1Server::sendServiceRequest(const std::string& path, FormFields fields) {
    // The path travels first, as the field "request", then the request's own fields.
    auto answered = adopt(new AsyncServiceRequest(path));
    for (const auto& [key, value] : fields.entries())
        answered->parameters.set(key, value);
    fields.wipe();
    FormFields body;
    std::string reason;
    // On success this also wipes answered->parameters, so the object that later reaches the caller
    // as the result no longer carries the password or token.
    if (!prepareFields(answered->parameters, body, reason))
        return failed(reason);
    const std::string url = serviceBase() + "/" + path;
    AutoPtr<Net::IHttpRequest> http = adopt(Net::CreateHttpRequest(transport ? transport : Net::HttpTransport::getDefault()));
    AutoPtr<IStream> stream = adopt(makeFormBody(body));
    body.wipe();
    if (http->open("POST", url.c_str()) == kResultOk) {
        http->setLimits(WebApi::kCallTimeLimitMs, 0);
        http->setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        http->send(Variant(static_cast<IUnknown*>(stream.get())));
    }
    auto operation = adopt(new ServiceRequestOperation(http.get(), cipher.get(), false, answered));
    // If open refused the address, nothing was sent and the request is still in state kNone; the
    // operation is then handed out as failed already.
    operation->setState(http->getState() == Net::IHttpRequest::kNone ? IAsyncOperation::kFailed : IAsyncOperation::kStarted);
    return operation.detach();
}

bool WebAPIV1Server::makeDownloadUrl(const std::string& serviceUrl, std::string& url, std::string& reason) {
    static const char* const allowedActions[] = {"downloadContentPackage.action"};
    const std::string scheme = "webservice:";
    if (serviceUrl.compare(0, scheme.size(), scheme) != 0) {
        reason = std::string("\"") + Net::RedactUrl(serviceUrl) + "\" is no webservice address";
        return false;
    }
    std::string rest = serviceUrl.substr(scheme.size());
    if (rest.compare(0, 2, "//") == 0)
        rest.erase(0, 2);  // an empty host
    if (rest.empty() || rest[0] != '/') {
        reason = "the webservice address has no path";
        return false;
    }
    const size_t question = rest.find('?');
    // The position of "?" counts the leading slash, so the length is one less: in "/a?b" it is 2
    // and the path is the one character "a".
    const std::string path = rest.substr(1, question == std::string::npos ? std::string::npos : question - 1);
    bool allowed = false;
    // The whole path must match, so an action below another folder, or with a slash after it, is
    // not allowed.
    for (const char* action : allowedActions)
        allowed = allowed || path == action;
    if (!allowed) {
        reason = "the webservice action \"" + path.substr(0, 64) + "\" is not allowed";
        return false;
    }
    FormFields fields = question == std::string::npos ? FormFields() : FormFields::decode(rest.substr(question + 1));
    // The field "request" is set from the path that was just checked. One from the address could
    // name a different action, so it is refused.
    if (fields.has("request")) {
        reason = "the webservice address names its own request";
        return false;
    }
    fields.set("request", path);
    FormFields query;
    if (!prepareFields(fields, query, reason))
        return false;
    url = serviceBase() + "/" + path + "?" + query.encode(false);
    query.wipe();
    return true;
}

// Checks and builds the address, then starts the GET. WebApi::kCallTimeLimitMs is not set here, as
// it is for the short calls, because a package can take longer to arrive.
Net::IHttpRequest* WebAPIV1Server::startDownload(const std::string& serviceUrl, std::string& reason) {
    std::string url;
    if (!makeDownloadUrl(serviceUrl, url, reason))
        return nullptr;
    AutoPtr<Net::IHttpRequest> http = adopt(Net::CreateHttpRequest(transport ? transport : Net::HttpTransport::getDefault()));
    if (http->open("GET", url.c_str()) == kResultOk)
        http->send(Variant());
    // Without a key the query shows the token in the clear, so this copy is wiped as soon as the
    // request has been opened.
    wipeText(url);
    if (http->getState() == Net::IHttpRequest::kNone) {
        reason = http->getErrorText();
        return nullptr;
    }
    return http.detach();
}

std::shared_ptr<Net::Transfer> WebAPIV1Server::uploadAsset(const std::string&, const AssetParams&, std::string* reason) {
    if (reason)
        *reason = "the first-generation web service takes no uploads";
    return nullptr;
}

tresult WebAPIV1Server::downloadData(const std::string& serviceUrl, IStream& output, int32* status, std::string& reason,
                                     const Net::DownloadProgress& progress, const Net::DownloadCancel* cancel) {
    // Set first, so an address refused before sending reports 0, the value for no answer.
    if (status)
        *status = 0;
    std::string url;
    if (!makeDownloadUrl(serviceUrl, url, reason))
        return kResultFailed;
    const tresult result = (transport ? transport : Net::HttpTransport::getDefault())
                               ->downloadData(url, output, status, &reason, progress, cancel);
    wipeText(url);
    // Every failure of the transport becomes kResultFailed; the details are in reason and status.
    return result == kResultOk ? kResultOk : kResultFailed;
}

IAsyncOperation* WebAPIV1Server::download(const std::string& serviceUrl) {
    std::string reason;
    AutoPtr<Net::IHttpRequest> http = adopt(startDownload(serviceUrl, reason));
    if (!http)
        return failed(reason);
    // No cipher is passed and the answer is taken raw: a key enciphers the fields of a download,
    // not the package that comes back.
    auto operation = adopt(new ServiceRequestOperation(http.get(), nullptr, true, adopt(new AsyncServiceRequest)));
    operation->setState(IAsyncOperation::kStarted);
    return operation.detach();
}

std::shared_ptr<Net::WebCredentials> WebAPIV1Server::createServiceCredentials(const FormFields& values) {
    std::shared_ptr<Net::WebCredentials> credentials = Net::WebService::instance().createCredentials();
    Net::WebCredentials::Attributes list;
    for (const char* name : {"ServiceURL", "CipherKey", "CipherIV", "AuthToken"})
        list.emplace_back(name, values.get(name));
    credentials->setAttributes(list);
    // The list holds the key and token as text, so it is wiped once the credentials have taken it.
    Net::WipeAttributes(list);
    return credentials;
}

// Checks everything before changing the key or token. The key comes before the address because
// setServiceAddress drops the present address when it refuses a new one; a bad key therefore
// leaves the server entirely as it was.
bool WebAPIV1Server::applyCredentials(const Net::WebCredentials& credentials, Error* error) {
    const std::string& key = credentials.get("CipherKey");
    const std::string& iv = credentials.get("CipherIV");
    AutoPtr<Cipher> newCipher;
    // One of the two is enough to require both: a good CipherKey with an empty CipherIV gives 0
    // bytes for the vector and is refused.
    if (!key.empty() || !iv.empty()) {
        Material keyBytes;
        Material ivBytes;
        keyBytes.fromBase64(CString(key.c_str()));
        ivBytes.fromBase64(CString(iv.c_str()));
        const bool fits = keyBytes.getSize() == 16 && ivBytes.getSize() == 16;
        if (fits) {
            newCipher = adopt(new Cipher);
            newCipher->algorithm = Cipher::kAesCbc;
            newCipher->secretKey.assign(keyBytes);
            newCipher->initialVector.assign(ivBytes);
        }
        keyBytes.clear();
        ivBytes.clear();
        if (!fits)
            return refuseKey(error, "the credentials need a key and an initialisation vector of 16 bytes each");
    }
    if (!setServiceAddress(String::fromUTF8(credentials.get("ServiceURL").c_str()), error))
        return false;
    // When both texts were empty newCipher is null, so this also takes away an earlier key.
    cipher = std::move(newCipher);
    // Wiped before the assignment, which could otherwise leave the old token's characters in
    // released memory.
    wipeText(authToken);
    authToken = credentials.get("AuthToken");
    if (error)
        *error = Error();
    return true;
}

// ServiceProtocol

DEFINE_CLASS(ServiceProtocol, WebClientProtocol)

DEFINE_CLASS(ServiceClient, WebClient)

void ServiceClient::setCredentials(std::shared_ptr<Net::WebCredentials> credentials) {
    WebClient::setCredentials(credentials);
    // The former server and refusal are dropped first, so null credentials bring the client back
    // to its protocol's server.
    own = nullptr;
    refusal.clear();
    if (!credentials)
        return;
    own = adopt(new WebAPIV1Server);
    // Copies language and transport only; the key, token and address have to come from the
    // credentials.
    own->copyConnection(server());
    Error error;
    if (!own->applyCredentials(*credentials, &error)) {
        refusal = MutableCString(error.message, Encoding::kUTF8).text();
        own = nullptr;
    }
}

Net::IHttpRequest* ServiceClient::download(const std::string& url, std::string& reason) {
    // After refused credentials own is null. Without this check the download would go out through
    // the shared server, with that server's address and key.
    if (!refusal.empty()) {
        reason = refusal;
        return nullptr;
    }
    return (own ? *own : server()).startDownload(url, reason);
}

tresult ServiceClient::downloadData(const std::string& url, IStream& output, std::string& reason,
                                    const Net::DownloadProgress& progress, const Net::DownloadCancel* cancel) {
    // Reset before the refusal check, so a refused download does not show the status of the one
    // before.
    setLastStatus(0);
    if (!refusal.empty()) {
        reason = refusal;
        return kResultFailed;
    }
    int32 status = 0;
    const tresult result = (own ? *own : server()).downloadData(url, output, &status, reason, progress, cancel);
    setLastStatus(status);
    return result;
}

WebAPIV1Server& ServiceClient::server() const {
    return protocolServer ? *protocolServer : WebAPIV1Server::instance();
}

namespace {

// Made on the first call, so it can be used whatever the order in which static objects are set up.
// Callers get a reference and change the registration through it.
std::shared_ptr<ServiceProtocol>& registeredProtocol() {
    static auto* protocol = new std::shared_ptr<ServiceProtocol>;  // kept until exit
    return *protocol;
}

bool registerServiceProtocol() {
    std::shared_ptr<ServiceProtocol>& registered = registeredProtocol();
    // A repeated start-up takes the earlier protocol out first, as the web service would otherwise
    // still hold it when the pointer is replaced.
    if (registered)
        Net::WebService::instance().unregisterProtocol(*registered);
    // Counted as any object: the web service's share releases its reference.
    registered = std::shared_ptr<ServiceProtocol>(new ServiceProtocol, [](ServiceProtocol* protocol) { protocol->release(); });
    std::string reason;
    if (!Net::WebService::instance().registerProtocol(registered, &reason)) {
        GetLogger()->report(LogRecord(String::fromUTF8(("The webservice scheme is not served: " + reason).c_str()), LogRecord::kError));
        // getRegistered answers null after a refused registration, the same as before start-up.
        registered = nullptr;
    } else {
        registered->setRegistered(true);
    }
    return true;
}

void unregisterServiceProtocol() {
    std::shared_ptr<ServiceProtocol>& registered = registeredProtocol();
    if (registered) {
        // Unregistered while the pointer still holds the object; the reference is given up last.
        Net::WebService::instance().unregisterProtocol(*registered);
        registered->setRegistered(false);
    }
    registered = nullptr;
}

Initializer serviceProtocolInit(registerServiceProtocol, "WebServiceProtocol", 800);
Terminator serviceProtocolTerm(unregisterServiceProtocol, 800);

}  // namespace

AutoPtr<Net::IWebClient> ServiceProtocol::createClient() {
    // The local pointer owns the new client's first reference, and share adds the one the caller
    // receives. The server pointer is handed on as it is, so null stays null and is resolved at
    // each download.
    auto client = adopt(new ServiceClient(server));
    return share(static_cast<Net::IWebClient*>(client.get()));
}

ServiceProtocol* ServiceProtocol::getRegistered() {
    return registeredProtocol().get();
}

IAsyncOperation* WebAPIV1Server::registerUser(const UserRegistration& r) {
    FormFields fields;
    fields.set("customer.userName", textOf(r.userName));
    fields.set("customer.password", textOf(r.password));
    fields.set("passwordRepeat", textOf(r.passwordRepeat));
    fields.set("customer.email", textOf(r.email));
    fields.set("customer.firstName", textOf(r.firstName));
    fields.set("customer.lastName", textOf(r.lastName));
    // The country is left out when unknown, while the other fields are sent even when empty.
    if (!r.countryCode.isEmpty())
        fields.set("countryCode", textOf(r.countryCode));
    fields.set("terms", r.terms ? "1" : "0");
    fields.set("wantsEmail", r.wantsEmail ? "1" : "0");
    return sendServiceRequest("registration.action", std::move(fields));
}

std::string WebAPIV1Server::getContentDownloadUrl(const ContentParameters& p) {
    FormFields query;
    query.set("contentId", (p.isExtension ? "extensions." : "") + textOf(p.contentId));
    return "webservice:///downloadContentPackage.action?" + query.encode(false);
}

// Asks with a plain query that does not pass through prepareFields, so no token, locale or
// platform is added and nothing is enciphered, even when there is a key. The field "version" holds
// the product's id, or the word "extensions" for an extension.
IAsyncOperation* WebAPIV1Server::getContentVersion(const ContentParameters& p) {
    FormFields query;
    query.set("ident", textOf(p.contentId));
    query.set("version", p.isExtension ? std::string("extensions") : textOf(p.productId));
    const std::string url = serviceBase() + "/version.action?" + query.encode(false);
    AutoPtr<Net::IHttpRequest> http = adopt(Net::CreateHttpRequest(transport ? transport : Net::HttpTransport::getDefault()));
    if (http->open("GET", url.c_str()) == kResultOk) {
        http->setLimits(WebApi::kCallTimeLimitMs, 0);
        http->send(Variant());
    }
    auto operation = adopt(new ServiceRequestOperation(http.get(), nullptr, true, adopt(new AsyncServiceRequest)));
    // As in sendServiceRequest, an address that could not be opened gives an operation that has
    // already failed.
    operation->setState(http->getState() == Net::IHttpRequest::kNone ? IAsyncOperation::kFailed : IAsyncOperation::kStarted);
    return operation.detach();
}

}  // namespace Tessaly
