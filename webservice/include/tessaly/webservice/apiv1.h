// The first-generation web service: form posts whose fields travel enciphered in the one field
// "parameters", answered by XML documents with the root "ServiceResponse" (enciphered with the
// same key). The key and initialisation vector are configuration, read from a file only its
// owner may read (mode 0600), never from the program's code.
#pragma once

#include "tessaly/webservice/webapi.h"
#include "quorix/crypto/cipher.h"

namespace Tessaly {

// An answer of the first generation.
class ServiceResponse : public Object {
public:
    DECLARE_CLASS(ServiceResponse, Object)

    ServiceResponse() = default;
    // Copies the code and the text and shares the payload.
    ServiceResponse(const ServiceResponse& other) = default;
    ServiceResponse& operator=(const ServiceResponse& other) = default;

    String resultCode;
    String resultText;
    AutoPtr<IStream> data;  // the decoded payload; null when there is none
};

// A first-generation request: its fields in the order they were set, the path first, as the
// field "request".
class ServiceRequest : public Object {
public:
    DECLARE_CLASS(ServiceRequest, Object)

    // No path: no field "request".
    explicit ServiceRequest(const std::string& path = std::string());
    // Copies the fields and shares the answer.
    ServiceRequest(const ServiceRequest& other) : Object(), response(other.response), parameters(other.parameters) {}

    AutoPtr<ServiceResponse> response;  // null until an answer was read
    FormFields parameters;
};

// A first-generation request sent, and once it has ended its result.
class AsyncServiceRequest : public ServiceRequest, public IRequestResult {
public:
    DECLARE_CLASS(AsyncServiceRequest, ServiceRequest)

    explicit AsyncServiceRequest(const std::string& path = std::string()) : ServiceRequest(path) {}
    AsyncServiceRequest(const AsyncServiceRequest& other) = default;

    // IUnknown: IRequestResult, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(ServiceRequest)

    void getResultCode(String& out) const override;
    void getResultText(String& out) const override;
    // The payload as text (the key is not read); empty without one.
    void getResultValue(String& out, const char* key = nullptr) const override;
    // The payload read as the XML archive of a string dictionary ("StringDictionary" with its
    // "Association" elements); false without a payload or when it is none.
    bool getResultDictionary(IStringDictionary& out) const override;
    // The payload, one reference for the caller; null without one.
    IStream* getResultStream() const override;

    int32 status = 0;
    // Why an answer that came cannot be used (cut, too slow, a refused code); empty otherwise.
    String failure;
};

// The key store entry of the key and the initialisation vector while the program runs.
inline constexpr const char* kServiceKeyName = "webapi_v1";
// The installation's key file: "webapi_v1.key" in the user's settings folder.
inline constexpr const char* kServiceKeyFileName = "webapi_v1.key";

// Reads the key file: lines "key=<base64>" and "iv=<base64>", 16 bytes each. The file must be a
// regular file that only its owner may read or write. False with the reason otherwise.
bool LoadServiceKey(const std::string& path, Cipher& cipher, Error* error);

// Reads the key file as LoadServiceKey does and puts the key and the initialisation vector into
// the key store under kServiceKeyName. False with the reason when the file is refused or the
// store does not take them (nothing is stored then).
bool StoreServiceKey(const std::string& path, Error* error);
// Removes the key and the initialisation vector from the key store.
void RemoveServiceKey();
// The path of the installation's key file; empty when the settings folder is unknown.
std::string ServiceKeyFilePath();

// Why a form field cannot travel in the enciphered list (its key holds "=", or a key or value
// holds a line break); empty when it can.
std::string CheckServiceField(const std::string& key, const std::string& value);

// The fields as the enciphered list: "key=value" lines with LF, UTF-8, enciphered and base64
// encoded. False (with the reason) when a field cannot travel.
bool EncipherParameters(const Cipher& cipher, const FormFields& fields, std::string& base64, std::string& reason);

// Reads an answer (deciphered first when a cipher is given); false when it is no
// "ServiceResponse" document, or when its result code is other than printable ASCII (reason
// then says so).
bool ParseServiceResponse(IStream* answer, const Cipher* cipher, ServiceResponse& out, std::string* reason = nullptr);

}  // namespace Tessaly
