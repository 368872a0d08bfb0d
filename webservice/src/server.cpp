// The version-2 web API: requests, answers, results and the account and content calls.
#include "tessaly/webservice/webservice.h"
#include "tessaly/webservice/results.h"
#include "quorix/json.h"
#include "quorix/memorystream.h"
#include "quorix/object/message.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/system/system.h"

#include <cstdio>
#include <cstring>

namespace Tessaly {

// Turns calls on Server into HTTP requests and their answers into ServerResult objects. A call
// fills a Request; postRequest or getRequest adds the common parameters and sends it, and start
// wraps the HTTP request in a ServerRequestOperation. When the request ends, that operation parses
// the body into the result's Response, or keeps it as a stream for a raw download, and publishes
// the result. If the caller supplied a ResultList, the objects of a "response" array go straight
// into it instead of the tree. Callers then read code, text, values or streams from the
// ServerResult, which falls back on the HTTP status where the answer gives no code.
DEFINE_CLASS(Request, Object)
DEFINE_CLASS(Response, Object)
DEFINE_CLASS(ServerResult, Object)

tresult ServerResult::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IServerResult)
    QUORIX_QUERY_INTERFACE(iid, object, IRequestResult)
    return Object::queryInterface(iid, object);
}

namespace {

// Returns a std::string because the converted text belongs to a temporary that ends with this
// statement.
std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

const char* flag(bool value) {
    return value ? "1" : "0";
}

// Both texts come by value, so lowering them leaves the caller's strings alone. Only ASCII letters
// are folded; the bytes of other UTF-8 characters pass unchanged.
bool containsNoCase(std::string text, std::string part) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    for (char& c : part)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text.find(part) != std::string::npos;
}

// Base64 text (padding and white space tolerated) as bytes; false on any other character.
bool decodeBase64(const std::string& text, std::string& out) {
    // The bits gathered so far sit in the low end of value, and bits counts those not yet written
    // out.
    int value = 0;
    int bits = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+' || c == '-')
            digit = 62;
        else if (c == '/' || c == '_')
            digit = 63;
        else if (c == '=' || c == '\n' || c == '\r' || c == ' ')
            continue;
        else
            return false;
        // Each character adds six bits, and a byte leaves as soon as eight are there. "TWE=" gives
        // 19, 22 and 4: after 22 there are 12 bits, so 'M' goes out and 4 stay; after 4 there are
        // 10, so 'a' goes out and 2 stay.
        value = (value << 6) | digit;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((value >> bits) & 0xFF);
        }
    }
    // Left-over bits, fewer than eight, are dropped, as the padding of a short last group
    // requires.
    return true;
}

// Parameters after ';' do not count: "application/json; charset=utf-8" is compared as
// "application/json". An answer that names no type is tried as JSON too.
bool isJsonType(const std::string& contentType) {
    const std::string type = contentType.substr(0, contentType.find(';'));
    return type.empty() || type == "application/json" || type == "text/json" || type == "text/plain";
}

// Reads a JSON answer into a tree, except the objects of its "response" array: each of them is
// built alone and handed to the list, then dropped.
class ListAnswerReader : public IJsonEvents {
public:
    ListAnswerReader(Attributes& root, ResultList& list) : tree(adopt(new JsonAttributeReader(&root, false))), list(list) {
        // An item nests below the root and the array: it may go as deep as it could in the tree.
        itemLimits.maxDepth = Archive::kMaxDepth - 2;
    }

    // One broken item fails the whole answer, even when the rest was read; Response::parse then
    // empties the list.
    bool hasFailed() const { return failed || tree->hasFailed(); }
    // Whether the last "response" of the answer was an array (a later member of the same name
    // replaces an earlier one, as in the tree).
    bool hasReadList() const { return listRead; }

    // Events go to one of three places: the item being read, the list between items, where only a
    // top-level object starts a new item, or the ordinary tree. The other handlers choose in the
    // same order, so begin and end events stay paired.
    void beginObject(const char* name, size_t length) override {
        if (item) {
            itemDepth++;
            item->beginObject(name, length);
        } else if (inList) {
            // An object inside a nested array is no item. In [[{}],{}] skipped runs 1, 2, 1, 0,
            // and only the last object is read.
            if (skipped > 0) {
                skipped++;
                return;
            }
            // Each item gets a fresh tree and reader, so a long list never stands in memory as one
            // big tree.
            itemTree = adopt(new Attributes);
            item = adopt(new JsonAttributeReader(itemTree.get(), false, &itemLimits));
            itemDepth = 1;
            item->beginObject(name, length);
        } else {
            replaced(name, length);
            depth++;
            tree->beginObject(name, length);
        }
    }
    void endObject() override {
        if (item) {
            item->endObject();
            // The end of the outermost object completes the item. Only endObject needs this test,
            // because an item always starts with an object and so cannot end with an array.
            if (--itemDepth == 0) {
                if (item->hasFailed())
                    failed = true;
                else
                    list.readItem(*itemTree);
                // The reader goes before the tree it writes to.
                item = nullptr;
                itemTree = nullptr;
            }
        } else if (inList) {
            skipped--;
        } else {
            depth--;
            tree->endObject();
        }
    }
    void beginArray(const char* name, size_t length) override {
        if (item) {
            itemDepth++;
            item->beginArray(name, length);
        } else if (inList) {
            // Counted so that its closing bracket is not taken for the end of the list.
            skipped++;  // arrays in the list are no items
        } else if (depth == 1 && std::string_view(name, length) == "response") {
            // The null replaces what the tree held under this name; otherwise an earlier object
            // would still be found by getResponseObject and hide the list.
            tree->nullValue(name, length);  // an earlier "response" goes, as in the tree
            list.clear();
            listRead = true;
            inList = true;
        } else {
            depth++;
            tree->beginArray(name, length);
        }
    }
    void endArray() override {
        if (item) {
            itemDepth--;
            item->endArray();
        } else if (inList) {
            // With nothing skipped, this bracket closes the "response" array itself, and later
            // members go to the tree again.
            if (skipped > 0)
                skipped--;
            else
                inList = false;
        } else {
            depth--;
            tree->endArray();
        }
    }
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) override {
        // Plain values directly in the list are dropped: [1,{"id":"a"}] gives one item.
        if (item)
            item->stringValue(name, nameLength, text, length);
        else if (!inList && replaced(name, nameLength))
            tree->stringValue(name, nameLength, text, length);
    }
    void intValue(const char* name, size_t nameLength, int64 value) override {
        if (item)
            item->intValue(name, nameLength, value);
        else if (!inList && replaced(name, nameLength))
            tree->intValue(name, nameLength, value);
    }
    void floatValue(const char* name, size_t nameLength, double value) override {
        if (item)
            item->floatValue(name, nameLength, value);
        else if (!inList && replaced(name, nameLength))
            tree->floatValue(name, nameLength, value);
    }
    void nullValue(const char* name, size_t nameLength) override {
        if (item)
            item->nullValue(name, nameLength);
        else if (!inList && replaced(name, nameLength))
            tree->nullValue(name, nameLength);
    }
    void boolValue(const char* name, size_t nameLength, bool value) override {
        if (item)
            item->boolValue(name, nameLength, value);
        else if (!inList && replaced(name, nameLength))
            tree->boolValue(name, nameLength, value);
    }
    void reportError(int64 offset, const char* message) override {
        tree->reportError(offset, message);  // the parse's own result tells whether it failed
    }

private:
    // A member "response" of the root that is no array ends the list read before; true.
    bool replaced(const char* name, size_t length) {
        // Depth 1 means directly in the root object, so a "response" nested deeper is an ordinary
        // member and leaves the list alone.
        if (depth == 1 && std::string_view(name, length) == "response") {
            list.clear();
            listRead = false;
        }
        return true;
    }

    // Has no stream and serves only to carry the depth limit to the item readers. It is declared
    // before item because item is given its address.
    JsonArchive itemLimits{nullptr};
    AutoPtr<JsonAttributeReader> tree;
    ResultList& list;
    bool listRead = false;
    AutoPtr<Attributes> itemTree;
    AutoPtr<JsonAttributeReader> item;  // while an item of the list is read
    int32 itemDepth = 0;
    // Counts only containers passed to the tree; the list array and everything in it leave it at
    // 1.
    int32 depth = 0;     // of the tree
    bool inList = false;
    int32 skipped = 0;   // open containers in the list that are no items
    bool failed = false;
};

// Follows one call of the version-2 API.
class ServerRequestOperation : public HttpOperation {
public:
    // With a list, the items of an array answer are read into it.
    ServerRequestOperation(Net::IHttpRequest* request, bool rawAnswer, AutoPtr<ResultList> list = nullptr)
        : HttpOperation(request), rawAnswer(rawAnswer), list(std::move(list)) {}

protected:
    // Builds the whole result before publishing it, since setResult is the point from which others
    // may read it.
    void onHttpCompleted() override {
        auto result = adopt(new ServerResult);
        result->status = request->getStatus();
        // A transfer can break after a good status line has arrived. The status alone would then
        // look like success, so the transport's error text is kept for getResultText.
        if (request->getState() == Net::IHttpRequest::kFailed && WebApi::isSuccessStatus(result->status))
            result->failure = String::fromUTF8(request->getErrorText().c_str());
        AutoPtr<IStream> answer = adopt(request->getResponseStream());
        if (rawAnswer) {
            // Only a successful status makes the body the answer.
            Attributes& attributes = result->response.getAttributes();
            // A raw body carries no result code of its own, so one is derived from the HTTP
            // status; getResultCode then works as for a JSON answer.
            attributes.setString("resultCode", String::fromASCII(WebApi::isSuccessStatus(result->status) ? WebApi::kOK
                                                                                                        : WebApi::kProtocolFailed));
            if (answer)
                attributes.setObject("response", answer.get(), Attributes::kShare);
        } else if (answer && isJsonType(request->getContentType())) {
            bool listRead = false;
            // The list is attached only if the parse succeeded and the last "response" was an
            // array. Otherwise result->list stays empty and makeResultList looks at the tree.
            if (result->response.parse(answer.get(), list.get(), &listRead) && listRead)
                result->list = list;
            // Such an answer is discarded as a whole, list included. With the response empty, the
            // result code comes from the HTTP status, and this text replaces any transport error
            // set above.
            if (result->response.hasForeignResultCode()) {
                result->response.clear();
                result->list = nullptr;
                result->failure = String::fromASCII("its result code is no ASCII text");
            }
        }
        answer = nullptr;
        setResult(Variant(result->asUnknown()));
        // Signalled after setResult, so a listener that looks at the operation already finds the
        // result there.
        if (result->response.isInvalidToken())
            Server::instance().signal(Message(CString("accessTokenExpired")));
    }

private:
    bool rawAnswer;
    AutoPtr<ResultList> list;
};

}  // namespace

// Response

Response::Response() : tree(adopt(new Attributes)) {}

// The copy fills a tree of its own, so parsing into one Response later does not change the other.
Response::Response(const Response& other) : Object(), tree(adopt(new Attributes)) {
    tree->copyFrom(*other.tree);
}

// Replaces the content with the JSON in the stream. With a list, the items of a "response" array
// go there and listRead tells whether they did. On a parse failure both tree and list end up empty
// and listRead stays false; a null stream returns before the old tree is touched.
bool Response::parse(IStream* stream, ResultList* list, bool* listRead) {
    if (listRead)
        *listRead = false;
    if (!stream)
        return false;
    // Reading starts at the beginning, wherever the stream's position was left.
    stream->seek(0, IStream::kSeekSet);
    tree = adopt(new Attributes);
    if (list) {
        bool read = false;
        {
            // The inner block ends the reader before the tree it refers to can be replaced below.
            ListAnswerReader reader(*tree, *list);
            read = JsonParseEvents(stream, &reader) == kResultOk && !reader.hasFailed();
            if (read && listRead)
                *listRead = reader.hasReadList();
        }
        if (read)
            return true;
        // Items were handed over while the text was still being read, so a fault near the end
        // leaves earlier ones behind; they must go together with the tree.
        tree = adopt(new Attributes);
        list->clear();
        return false;
    }
    JsonArchive archive(stream);
    if (archive.load(CString(), *tree, AllowedClasses()))
        return true;
    tree = adopt(new Attributes);  // nothing of a broken answer is kept
    return false;
}

void Response::getResponse(Variant& out) const {
    out.clear();
    tree->getAttribute(out, "response");
}

// Null unless "response" is a JSON object. An array, a plain value and the stream of a raw
// download all give null, and callers use that to choose another way of reading.
Attributes* Response::getResponseObject() const {
    return nativeCast<Attributes>(tree->getObject("response"));
}

AttributeQueue* Response::getResponseArray() const {
    return nativeCast<AttributeQueue>(tree->getObject("response"));
}

// Text that is no valid code counts as no code, so ServerResult::getResultCode falls back on the
// status.
String Response::getResultCode() const {
    String code = tree->getString("resultCode");
    return WebApi::isResultCodeText(code) ? code : String();
}

// Tells a malformed code from an absent or empty one: only non-empty text that fails
// isResultCodeText counts, while a missing code is acceptable.
bool Response::hasForeignResultCode() const {
    Variant value;
    return tree->getAttribute(value, "resultCode") && !value.asString().isEmpty() &&
           !WebApi::isResultCodeText(value.asString());
}

// Some answers put their message in "response" as a plain string; that is used when "resultText"
// is empty.
String Response::getResultText() const {
    String text = tree->getString("resultText");
    if (text.isEmpty()) {
        Variant value;
        getResponse(value);
        if (value.getKind() == Variant::kString)
            text = value.asString();
    }
    return text;
}

// The code is tested first, so a successful call whose text happens to contain "invalid token" is
// not taken for an expired login. An answer without a code goes on to the text test.
bool Response::isInvalidToken() const {
    if (getResultCode().isIdentical(String::fromASCII(WebApi::kOK)))
        return false;
    Variant value;
    getResponse(value);
    return value.getKind() == Variant::kString && containsNoCase(utf8(value.asString()), "invalid token");
}

// ServerResult

ServerResult::ServerResult(const ServerResult& other)
    : Object(), status(other.status), response(other.response), failure(other.failure),
      list(other.list ? adopt(static_cast<ResultList*>(other.list->clone())) : AutoPtr<ResultList>()) {}

// The service's own code wins; the HTTP status decides only when there is none.
void ServerResult::getResultCode(String& out) const {
    out = response.getResultCode();
    if (out.isEmpty())
        out = WebApi::failureCodeFor(status);
}

// The order matters: an expired token replaces the service's own wording, then the service's text
// is used, and only then a text made from status, code and failure.
void ServerResult::getResultText(String& out) const {
    if (response.isInvalidToken()) {
        out = WebApi::tokenExpiredText();
        return;
    }
    out = response.getResultText();
    if (out.isEmpty()) {
        String code;
        getResultCode(code);
        out = WebApi::resultTextFor(status, code, failure);
    }
}

// For an object answer this looks up the key, and a null key gives empty text. For a plain value
// the key is ignored and the value itself is returned. An array or a stream gives empty text.
void ServerResult::getResultValue(String& out, const char* key) const {
    if (Attributes* object = response.getResponseObject()) {
        out = key ? object->getString(key) : String();
        return;
    }
    Variant value;
    response.getResponse(value);
    out = value.isObject() ? String() : response.getResponseText();
}

// Collects into a FormFields first, so out is not touched when the answer cannot be read as a
// dictionary.
bool ServerResult::getResultDictionary(IStringDictionary& out) const {
    FormFields fields;
    if (!getResultDictionary(fields))
        return false;
    for (const auto& [name, value] : fields.entries())
        out.set(String::fromUTF8(name.c_str()), String::fromUTF8(value.c_str()));
    return true;
}

// Uses the answer's object directly if there is one. Otherwise the bytes of getResultStream are
// parsed as JSON, which covers a downloaded file and a Base64 string. Entries are added to out
// without clearing it first.
bool ServerResult::getResultDictionary(FormFields& out) const {
    // Declared out here because object points into this tree until the loop below has finished.
    AutoPtr<Attributes> read;
    Attributes* object = response.getResponseObject();
    if (!object) {
        AutoPtr<IStream> stream = adopt(getResultStream());
        if (!stream)
            return false;
        read = adopt(new Attributes);
        JsonArchive archive(stream.get());
        if (!archive.load(CString(), *read, AllowedClasses()))
            return false;
        object = read.get();
    }
    MutableCString name;
    for (int32 i = 0; object->getAttributeName(name, i); i++)
        out.set(name.text(), utf8(object->getString(CString(name.text()))));
    return true;
}

// The caller owns the returned reference and must release it, as the adopt in getResultDictionary
// does. Null means the answer is neither a stream nor Base64 text.
IStream* ServerResult::getResultStream() const {
    Variant value;
    response.getResponse(value);
    // This is the object held by the answer, not a copy, and it is not rewound here.
    if (value.isObject())
        return queryInterfaceOf<IStream>(value.objectValue());
    if (value.getKind() == Variant::kString) {
        std::string bytes;
        if (!decodeBase64(utf8(value.asString()), bytes))
            return nullptr;
        // An empty string still gives a stream, only one without bytes; null is kept for text that
        // cannot be decoded.
        auto* stream = new MemoryStream;
        if (!bytes.empty())
            stream->write(bytes.data(), int32(bytes.size()));
        stream->seek(0, IStream::kSeekSet);
        return stream;
    }
    return nullptr;
}

// Null for a missing operation, for one without a result object, and for a result of another
// class. The pointer is borrowed: keep the operation while using it.
ServerResult* getServerResult(IAsyncOperation* operation) {
    if (!operation)
        return nullptr;
    Variant value;
    operation->getResult(value);
    return value.isObject() ? nativeCast<ServerResult>(value.objectValue()) : nullptr;
}

// Server: requests

std::shared_ptr<Net::HttpTransport> Server::getTransport() const {
    // A transport set on this server takes precedence over the shared default.
    return transport ? transport : Net::HttpTransport::getDefault();
}

// Trailing slashes of the base are removed so that exactly one separates it from the path: base
// "x/v2/" and path "user/profile" give "x/v2/user/profile". An empty path gives the base with one
// slash at its end.
std::string Server::makeUrl(const std::string& path, const FormFields* query) const {
    String base;
    getServiceAddress().getUrl(base, false);
    std::string url = utf8(base);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    url += "/" + path;
    if (query && !query->empty())
        url += "?" + query->encode(false);
    return url;
}

// Null parameters mean a call without a login, and then no access_token is sent at all. The
// language set on the server wins over the one from the locale manager.
void Server::addCommonParameters(Request& request, const RequestParameters* parameters) {
    if (parameters)
        request.parameters.set("access_token", utf8(parameters->accessToken));
    std::string code = language;
    if (code.empty()) {
        String locale;
        GetLocaleManager()->getLanguage(locale);
        code = utf8(locale);
    }
    request.parameters.set("language", code);
}

// Wraps a request whose open and send have already been tried, and returns a reference the caller
// owns. A refused request gives an operation too, not null, so callers handle every failure the
// same way.
IAsyncOperation* Server::start(Net::IHttpRequest* request, bool rawAnswer, AutoPtr<ResultList> list) {
    auto operation = adopt(new ServerRequestOperation(request, rawAnswer, std::move(list)));
    operation->setState(IAsyncOperation::kStarted);
    // kNone shows that open failed and send was skipped, so no HTTP event would ever end this
    // operation.
    if (request->getState() == Net::IHttpRequest::kNone) {
        // Refused before anything was sent: fails with a network result.
        auto result = adopt(new ServerResult);
        // The result is set before the state, so whoever reacts to kFailed finds it.
        operation->setResult(Variant(result->asUnknown()));
        operation->setState(IAsyncOperation::kFailed);
    }
    return operation.detach();
}

// Sends the parameters as a form body, which keeps passwords and tokens out of the URL.
IAsyncOperation* Server::postRequest(Request& request, const RequestParameters* parameters) {
    addCommonParameters(request, parameters);
    AutoPtr<Net::IHttpRequest> http = adopt(Net::CreateHttpRequest(getTransport()));
    AutoPtr<IStream> body = adopt(makeFormBody(request.parameters));
    // The body has been built by now, so the parameters can be erased before sending. The Request
    // is therefore spent and cannot be posted again.
    request.parameters.wipe();
    if (http->open("POST", makeUrl(request.path, nullptr).c_str()) == kResultOk) {
        http->setLimits(callTimeLimitMs, answerLimit);
        http->setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        http->send(Variant(static_cast<IUnknown*>(body.get())));
    }
    return start(http.get(), false, nullptr);
}

// Sends the parameters in the query. They are wiped once the URL holds them, so the Request cannot
// be used twice. A list, if given, receives the items of an array answer.
IAsyncOperation* Server::getRequest(Request& request, const RequestParameters* parameters, AutoPtr<ResultList> list) {
    addCommonParameters(request, parameters);
    std::string url = makeUrl(request.path, &request.parameters);
    request.parameters.wipe();
    IAsyncOperation* operation = sendGet(url, false, std::move(list));
    // The URL contains the access token. It is erased only after sendGet has returned, because the
    // request is opened from this text.
    wipeText(url);
    return operation;
}

// rawAnswer does two things: it leaves the transport's own limits in force, and it makes the
// completed body a stream instead of parsed JSON.
IAsyncOperation* Server::sendGet(const std::string& url, bool rawAnswer, AutoPtr<ResultList> list) {
    AutoPtr<Net::IHttpRequest> http = adopt(Net::CreateHttpRequest(getTransport()));
    if (http->open("GET", url.c_str()) == kResultOk) {
        // A content package may take long; the transport's limits hold for it.
        if (!rawAnswer)
            http->setLimits(callTimeLimitMs, answerLimit);
        http->send(Variant());
    }
    return start(http.get(), rawAnswer, std::move(list));
}

// Server: account and content

IAsyncOperation* Server::registerUser(const UserRegistration& r) {
    Request request("user/register");
    request.parameters.set("userName", utf8(r.userName));
    request.parameters.set("password", utf8(r.password));
    request.parameters.set("passwordRepeat", utf8(r.passwordRepeat));
    request.parameters.set("email", utf8(r.email));
    request.parameters.set("firstName", utf8(r.firstName));
    request.parameters.set("lastName", utf8(r.lastName));
    request.parameters.set("countryCode", utf8(r.countryCode));
    request.parameters.set("terms", flag(r.terms));
    request.parameters.set("wantsEmail", flag(r.wantsEmail));
    // There is no account yet, so no parameters are passed and no access_token is added.
    return postRequest(request, nullptr);
}

// The URL carries the access token in its query, so the caller has to treat it as a secret. The
// query is built here without addCommonParameters, so no language is added.
std::string Server::getContentDownloadUrl(const ContentParameters& p) {
    FormFields query;
    if (!p.productId.isEmpty())
        query.set("productId", utf8(p.productId));
    query.set("contentId", utf8(p.contentId));
    query.set("access_token", utf8(p.accessToken));
    return makeUrl("content/download", &query);
}

IAsyncOperation* Server::getContentVersion(const ContentParameters& p) {
    Request request("content/version");
    if (!p.productId.isEmpty())
        request.parameters.set("productId", utf8(p.productId));
    request.parameters.set("contentId", utf8(p.contentId));
    return getRequest(request, &p);
}

// The file arrives as a raw answer: read it with getResultStream once the operation has ended.
IAsyncOperation* Server::downloadContent(const ContentParameters& p) {
    std::string url = getContentDownloadUrl(p);
    IAsyncOperation* operation = sendGet(url, true);
    wipeText(url);
    return operation;
}

IAsyncOperation* Server::signIn(const SignInParameters& p) {
    Request request("user/get_token");
    request.parameters.set("username", utf8(p.userName));
    request.parameters.set("password", utf8(p.password));
    request.parameters.set("client_id", utf8(p.clientId));
    // The token is what this call asks for, so there is none to send along.
    return postRequest(request, nullptr);
}

IAsyncOperation* Server::getFirebaseToken(const RequestParameters& p) {
    Request request("user/get_firebase_token");
    return getRequest(request, &p);
}

IAsyncOperation* Server::getIceConfig(const IceConfigParameters& p) {
    Request request("user/get_ice_config");
    request.parameters.set("ttl", std::to_string(p.ttl));
    return getRequest(request, &p);
}

IAsyncOperation* Server::getDeveloperToken(const DeveloperTokenParameters& p) {
    Request request("user/get_developer_token");
    request.parameters.set("publicKey", utf8(p.publicKey));
    // Left out when empty, so the service sees no vendorName rather than an empty one.
    if (!p.vendorName.isEmpty())
        request.parameters.set("vendorName", utf8(p.vendorName));
    return getRequest(request, &p);
}

IAsyncOperation* Server::getSegmentToken(const String& clientId) {
    Request request("user/get_segment_token");
    request.parameters.set("client_id", utf8(clientId));
    request.parameters.set("platform_id", "win");
    // Null parameters: this call goes out without an access_token.
    return getRequest(request, nullptr);
}

IAsyncOperation* Server::getUserProfile(const RequestParameters& p) {
    Request request("user/profile");
    return getRequest(request, &p);
}

// Expects the result object of a getUserProfile call. False leaves out untouched; once an object
// is found the result is true, and every field is overwritten, even if the answer lacks it.
bool Server::readUserProfile(UserProfile& out, IUnknown* result) {
    auto* serverResult = nativeCast<ServerResult>(result);
    if (!serverResult)
        return false;
    Attributes* object = serverResult->getResponseObject();
    if (!object)
        return false;
    out.firstName = object->getString("firstName");
    out.lastName = object->getString("lastName");
    out.email = object->getString("email");
    out.language = object->getString("language");
    out.countryCode = object->getString("countryCode");
    // Reset first, so a missing or unreadable birthday does not keep the date of a profile read
    // earlier into the same object.
    out.birthday = UserProfile::Date();
    const std::string birthday = utf8(object->getString("birthday"));
    int year, month, day, hour, minute, second;
    // All six numbers must be found: "1990-05-17T00:00:00Z" sets the date, while "1990-05-17"
    // matches only three and leaves it unset. The time is parsed but not used.
    if (std::sscanf(birthday.c_str(), "%04d-%02d-%02dT%02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second) == 6) {
        out.birthday.year = year;
        out.birthday.month = month;
        out.birthday.day = day;
    }
    return true;
}

IAsyncOperation* Server::setUserPreferences(const PreferencesParameters& p) {
    Request request("user/preferences");
    request.parameters.set("client_id", utf8(p.clientId));
    request.parameters.set("tracking", flag(p.tracking));
    return postRequest(request, &p);
}

}  // namespace Tessaly
