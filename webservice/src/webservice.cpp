// The web-service clients and their addresses.
#include "tessaly/webservice/webservice.h"
#include "quorix/object/classregistry.h"
#include "quorix/storage/settings.h"

#include <string>

namespace Tessaly {

// Keeps one client object per web service and decides which address it may use. configure() looks
// the address up, first in the user's settings and then in the shipped defaults, and
// setServiceAddress() checks it and stores a normalized form. A refused address is logged,
// described in the optional Error, and leaves the client without an address. instance() creates a
// client on first use, while peekInstance() only looks.
DEFINE_CLASS_ABSTRACT(WebServiceClient, Object)
DEFINE_CLASS_ABSTRACT(WebAPIV1Server, WebServiceClient)
DEFINE_CLASS_ABSTRACT(Server, WebServiceClient)

tresult WebAPIV1Server::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IServer)
    return WebServiceClient::queryInterface(iid, object);
}

tresult Server::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IServer)
    if (iid == IServer::kSecondGenerationIID) {
        *object = static_cast<IServer*>(this);
        // The caller receives a counted reference, so this hand-written branch has to retain the
        // object itself.
        retain();
        return kResultOk;
    }
    return WebServiceClient::queryInterface(iid, object);
}

namespace {

const char* const kDefaultsResource = "webservices.settings";

std::string ascii(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return text;
}

// The path without its leading and trailing slashes.
std::string trimmedPath(const String& path) {
    std::string text = ascii(path);
    const size_t begin = text.find_first_not_of('/');
    if (begin == std::string::npos)
        return std::string();
    // For "/a/b/" the first other character is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters
    // remain: "a/b". A path of slashes alone has already returned empty.
    return text.substr(begin, text.find_last_not_of('/') - begin + 1);
}

// Always returns false, so that a check can report and leave in one statement. The log entry is
// written even when the caller passes no Error. The reason is logged as given, so addresses in it
// must be redacted beforehand.
bool refuse(Error* error, Error::Code code, const char* key, const std::string& reason) {
    const std::string text = std::string("Web service \"") + key + "\": " + reason;
    GetLogger()->report(LogRecord(String::fromUTF8(text.c_str()), LogRecord::kError));
    if (error) {
        *error = Error();
        error->code = code;
        error->message = String::fromUTF8(text.c_str());
    }
    return false;
}

// A missing section, a missing attribute and an empty value all come back as an empty string.
String addressOf(Settings& settings, const char* key) {
    Variant value;
    if (Settings::Section* section = settings.getSection(String::fromASCII(WebServiceClient::kSection), false))
        if (Attributes* attributes = section->findAttributes(); attributes && attributes->getAttribute(value, key))
            return value.asString();
    return String();
}

template <class Client>
Client*& instancePointer() {
    // Each client type gets its own static pointer. It is returned by reference because
    // makeInstance() fills it and the client's destructor clears it.
    static Client* client = nullptr;
    return client;
}

template <class Client>
Client& makeInstance() {
    Client*& client = instancePointer<Client>();
    if (!client) {
        client = new Client;
        ClassRegistry::instance().keepObject(client);  // released at shut-down
    }
    return *client;
}

}  // namespace

WebServiceClient::WebServiceClient(const char* settingsKey, const char* requiredPath)
    : settingsKey(settingsKey), requiredPath(requiredPath) {}

bool WebServiceClient::setServiceAddress(const String& text, Error* error) {
    // Cleared first, so that a refusal further down can't leave the previous address in use.
    address = Url();
    if (text.isEmpty())
        return refuse(error, Error::kNotConfigured, settingsKey, "no address is configured");
    Url location(text, Url::kDetect);
    // Compared in lower case, so "HTTPS" passes as well.
    if (lower(ascii(location.getProtocol())) != "https")
        return refuse(error, Error::kNotSecure, settingsKey,
                      std::string("the address \"") + Net::RedactUrl(ascii(text)) + "\" is not an https address");
    if (location.getHostName().isEmpty())
        return refuse(error, Error::kNoHost, settingsKey,
                      std::string("the address \"") + Net::RedactUrl(ascii(text)) + "\" names no host");
    String path = location.getPath();
    if (requiredPath) {
        const std::string given = trimmedPath(path);
        const std::string required = trimmedPath(String::fromASCII(requiredPath));
        // Both sides are compared without outer slashes. With a required path "/a/b", the paths
        // "a/b/" and "/a/b" pass, an empty path is replaced by "a/b", and "/a" is refused.
        if (!given.empty() && given != required)
            return refuse(error, Error::kWrongPath, settingsKey,
                          std::string("the address \"") + Net::RedactUrl(ascii(text)) + "\" must have the path " + requiredPath);
        path = String::fromASCII(required.c_str());
    }
    // The scheme in lower case; a path without its trailing slashes.
    location = Url(String::fromASCII("https"), location.getHostName(),
                   String::fromUTF8(trimmedPath(path).c_str()), trimmedPath(path).empty() ? Url::kFolder : Url::kFile);
    address = location;
    if (error)
        *error = Error();
    return true;
}

bool WebServiceClient::configure(Error* error) {
    return setServiceAddress(findConfiguredAddress(settingsKey), error);
}

// The user's own entry wins, and the shipped file is loaded only when that entry is empty. A file
// that can't be read gives an empty string, which setServiceAddress() then refuses as not
// configured.
String WebServiceClient::findConfiguredAddress(const char* key) {
    String text = addressOf(Settings::getUserSettings(), key);
    if (!text.isEmpty())
        return text;
    auto defaults = adopt(new Settings);
    Error error;
    if (!defaults->loadFrom(ResourceUrl(String::fromASCII(kDefaultsResource)), &error)) {
        GetLogger()->report(LogRecord(String::fromASCII("The shipped web-service addresses cannot be read: ").append(error.message), LogRecord::kError));
        return String();
    }
    return addressOf(*defaults, key);
}

WebAPIV1Server& WebAPIV1Server::instance() {
    // Has to be read before makeInstance(), which fills the pointer; afterwards a new object would
    // look like an old one and its stored key would not be loaded.
    const bool made = instancePointer<WebAPIV1Server>() != nullptr;
    WebAPIV1Server& server = makeInstance<WebAPIV1Server>();
    if (!made)
        server.useStoredKey();  // without one, requests go in the clear
    return server;
}

// Null until instance() has run, and again after the object is destroyed.
WebAPIV1Server* WebAPIV1Server::peekInstance() {
    return instancePointer<WebAPIV1Server>();
}

WebAPIV1Server::~WebAPIV1Server() {
    wipeText(authToken);
    // Clears the pointer only if it refers to this object, so that a later instance() makes a new
    // client instead of returning a destroyed one.
    if (instancePointer<WebAPIV1Server>() == this)
        instancePointer<WebAPIV1Server>() = nullptr;
}

Server& Server::instance() {
    return makeInstance<Server>();
}

Server* Server::peekInstance() {
    return instancePointer<Server>();
}

Server::~Server() {
    if (instancePointer<Server>() == this)
        instancePointer<Server>() = nullptr;
}

}  // namespace Tessaly
