// The shared parts of both web API generations: result codes and their texts, form fields and
// form bodies, and the asynchronous operation that follows one HTTP request.
#pragma once

#include "quorix/dictionary.h"
#include "quorix/net/http.h"
#include "quorix/storage/asyncoperation.h"

#include <string>
#include <utility>
#include <vector>

namespace Tessaly {

using namespace Quorix;

namespace WebApi {

inline constexpr const char* kOK = "OK";
inline constexpr const char* kNetworkFailed = "NetworkFailed";    // no HTTP answer
inline constexpr const char* kProtocolFailed = "ProtocolFailed";  // an answer without a code, or a bad status

// The code of an answer that holds none: "ProtocolFailed" when an answer came (status not 0),
// else "NetworkFailed".
String failureCodeFor(int32 status);
// The text for the user (translation scope "WebAPI"): the connection text, the server-error
// text with the status, the empty text for "OK", else the generic failure text with the code.
// An answer of a successful status that could not be used has the text that says why (the
// failure, for example "the answer is larger than 67108864 bytes").
String resultTextFor(int32 status, const String& code, const String& failure = String());
// Whether a result code may be shown and compared: 1 to 64 characters of printable ASCII.
bool isResultCodeText(const String& code);
// The title of the transfers that upload to cloud storage.
String uploadTitle();
// "Your authorization has expired. Please log in again."
String tokenExpiredText();

// The time limit of a call of the web API (content downloads have the transport's).
inline constexpr int64 kCallTimeLimitMs = 2 * 60 * 1000;

// True for the statuses of a successful answer (2xx).
inline bool isSuccessStatus(int32 status) { return status >= 200 && status <= 299; }

}  // namespace WebApi

// Form fields in the order they were set; setting a key again replaces its value in place.
// Values that are secrets are wiped from memory when the fields go.
class FormFields {
public:
    FormFields() = default;
    FormFields(const FormFields& other) = default;
    FormFields& operator=(const FormFields& other) = default;
    ~FormFields() { wipe(); }

    void set(const std::string& key, const std::string& value);
    // The value of key; empty when missing.
    const std::string& get(const std::string& key) const;
    bool has(const std::string& key) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return fields; }
    bool empty() const { return fields.empty(); }
    // Overwrites every key and value with zero bytes and empties the list.
    void wipe();

    // key=value pairs joined by "&", each percent-encoded (UTF-8 bytes): in form mode letters
    // and digits are kept and a space becomes "+"; in URL mode "-", ".", "_" and "~" are kept too.
    std::string encode(bool formMode = true) const;
    // The fields of a form-encoded text, in their order.
    static FormFields decode(const std::string& text);

private:
    std::vector<std::pair<std::string, std::string>> fields;
};

// The result of a finished call of either generation of the web API (the result object of its
// operation).
struct IRequestResult : IUnknown {
    QUORIX_DECLARE_IID(0xED8A5339, 0x0214, 0x4EE5, 0x8A, 0xB7, 0xF2, 0x34, 0x6C, 0xBB, 0x3C, 0x1F)

    // The server's code, or the client's ("NetworkFailed", "ProtocolFailed") when there is none.
    virtual void getResultCode(String& out) const = 0;
    // The text for the user; empty for "OK" without a text of the server.
    virtual void getResultText(String& out) const = 0;
    // A value of the answer as text (what key selects depends on the generation).
    virtual void getResultValue(String& out, const char* key = nullptr) const = 0;
    // The entries of the answer's payload, name -> text, set into out; false when it holds none.
    virtual bool getResultDictionary(IStringDictionary& out) const = 0;
    // The payload, one reference for the caller; null without one.
    virtual IStream* getResultStream() const = 0;

protected:
    ~IRequestResult() = default;
};

// The fields as a form body: a new memory stream (one reference for the caller) at position 0.
IStream* makeFormBody(const FormFields& fields);

// Overwrites the bytes of text with zeros, in a way the compiler keeps.
void wipeText(std::string& text);

// An asynchronous operation that follows one HTTP request: the request's progress goes to
// the operation's progress handler, its end runs onHttpCompleted once and then sets the
// operation's state to the request's. Canceling the operation aborts the request.
class HttpOperation : public AsyncOperation {
public:
    DECLARE_CLASS_ABSTRACT(HttpOperation, AsyncOperation)

    // Follows the request (kept with a reference of its own).
    explicit HttpOperation(Net::IHttpRequest* request);
    ~HttpOperation() override;

    Net::IHttpRequest* getRequest() const { return request.get(); }

    // Progress as the request reports it: bytes moved and the total (0 when unknown).
    struct IProgressSink {
        virtual void onProgress(int64 bytes, int64 total) = 0;
        virtual ~IProgressSink() = default;
    };
    // Borrowed; null for none. The sink must outlive the operation or be reset first.
    void setProgressSink(IProgressSink* sink) { progressSink = sink; }

    void notify(ISubject* subject, const IMessage& message) override;
    void cancel() override;

protected:
    // The request ended (completed or failed): the result becomes the HTTP status.
    virtual void onHttpCompleted();

    AutoPtr<Net::IHttpRequest> request;
    IProgressSink* progressSink = nullptr;
};

}  // namespace Tessaly
