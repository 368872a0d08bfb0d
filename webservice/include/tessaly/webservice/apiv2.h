// The request and answer objects of the version-2 web API and the parameter records of its
// operations (the operations are members of Server, webservice.h).
#pragma once

#include "tessaly/webservice/webapi.h"
#include "quorix/object/attributes.h"
#include "quorix/object/attributequeue.h"

namespace Tessaly {

class ResultList;

// One call: the API path relative to the service address and its form fields in order.
class Request : public Object {
public:
    DECLARE_CLASS(Request, Object)

    explicit Request(const char* path = "") : path(path) {}
    Request(const Request& other) : Object(), path(other.path), parameters(other.parameters) {}

    std::string path;
    FormFields parameters;
};

// The answer: its JSON object as an attribute tree.
class Response : public Object {
public:
    DECLARE_CLASS(Response, Object)

    Response();
    Response(const Response& other);

    // Reads the whole stream from its start; false for a null stream or no JSON object.
    // With a list, each object of a "response" array is read into the list as it comes and
    // not kept in the answer (whose "response" then is no array): a long list never stands
    // whole as a tree beside its items. listRead: whether the answer's "response" was an array.
    bool parse(IStream* stream, ResultList* list = nullptr, bool* listRead = nullptr);
    // Forgets the answer.
    void clear() { tree = adopt(new Attributes); }

    void getResponse(Variant& out) const;
    Attributes* getResponseObject() const;    // the "response" object; not retained
    AttributeQueue* getResponseArray() const;  // the "response" array; not retained
    // "resultCode"; empty when there is none, or when it holds anything but printable ASCII
    // (such a code is refused: hasForeignResultCode).
    String getResultCode() const;
    bool hasForeignResultCode() const;
    // "resultText"; when empty and "response" is a string, that string.
    String getResultText() const;
    // A code other than "OK" with a "response" string that holds "invalid token" (any case).
    bool isInvalidToken() const;

    // "response" as text (numbers in decimal); empty for objects and arrays.
    String getResponseText() const { return tree->getString("response"); }
    Attributes& getAttributes() { return *tree; }

private:
    AutoPtr<Attributes> tree;
};

// The result of a finished call of the version-2 API, beyond IRequestResult.
struct IServerResult : IRequestResult {
    QUORIX_DECLARE_IID(0x89FDB184, 0xC9F1, 0x4403, 0xA6, 0xB0, 0xE6, 0x7E, 0x05, 0x88, 0xB8, 0x34)

    // The "response" array or object; null when it is none (not retained).
    virtual AttributeQueue* getResponseArray() const = 0;
    virtual Attributes* getResponseObject() const = 0;
    // The server refused the access token: the user must sign in again.
    virtual bool isTokenExpired() const = 0;

protected:
    ~IServerResult() = default;
};

// The result of a finished call of the version-2 API.
class ServerResult : public Object, public IServerResult {
public:
    DECLARE_CLASS(ServerResult, Object)

    ServerResult() = default;
    // A deep copy (the list read from the answer cloned).
    ServerResult(const ServerResult& other);

    // IUnknown: IServerResult (also as IRequestResult), then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    void getResultCode(String& out) const override;
    void getResultText(String& out) const override;
    // The "response" value as text when it is no object; else the text of its entry key.
    void getResultValue(String& out, const char* key = nullptr) const override;
    // The entries of the "response" object (or of the JSON the result stream holds) as texts.
    bool getResultDictionary(IStringDictionary& out) const override;
    bool getResultDictionary(FormFields& out) const;
    // "response" as a stream (a raw answer's body, or base64 text decoded); one reference for
    // the caller, null when there is none.
    IStream* getResultStream() const override;
    AttributeQueue* getResponseArray() const override { return response.getResponseArray(); }
    Attributes* getResponseObject() const override { return response.getResponseObject(); }
    bool isTokenExpired() const override { return response.isInvalidToken(); }
    // The items a list call read from its answer; null for other calls and failed answers.
    ResultList* getResultList() const { return list.get(); }

    int32 status = 0;
    Response response;
    // Why the answer could not be used though it came (cut at the size limit, too slow, a
    // refused result code), for a person; empty when nothing went wrong on the way.
    String failure;
    AutoPtr<ResultList> list;
};

// The head of every parameter record: the signed-in user's access token.
struct RequestParameters {
    String reserved1;
    String reserved2;
    String accessToken;
};

struct UserRegistration {
    String userName, password, passwordRepeat, email, firstName, lastName, countryCode;
    bool terms = false;
    bool wantsEmail = false;
};

struct SignInParameters {
    String userName, password, clientId;
};

struct ContentParameters : RequestParameters {
    String productId, contentId;
    bool isExtension = false;
};

struct IceConfigParameters : RequestParameters {
    int32 ttl = 0;
};

struct DeveloperTokenParameters : RequestParameters {
    String publicKey, vendorName;
};

struct PreferencesParameters : RequestParameters {
    String clientId;
    bool tracking = false;
};

struct UserProfile {
    String firstName, lastName, email, language, countryCode;
    struct Date {
        int32 year = 1900;
        int32 month = 1;
        int32 day = 1;
    } birthday;
};

// The result object of a finished operation: its ServerResult, or null.
ServerResult* getServerResult(IAsyncOperation* operation);

}  // namespace Tessaly
