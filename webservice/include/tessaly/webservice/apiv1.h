// The first-generation web service: form posts whose fields travel enciphered in the one field
// "parameters", answered by XML documents with the root "ServiceResponse" (enciphered with the
// same key). The key and initialisation vector are configuration, read from a file only its
// owner may read (mode 0600), never from the program's code.
#pragma once

#include "tessaly/webservice/webapi.h"
#include "quorix/crypto/cipher.h"

namespace Tessaly {

// An answer of the first generation.
struct ServiceResponse {
    String resultCode;
    String resultText;
    AutoPtr<IStream> data;  // the decoded payload; null when there is none
};

// The result of a finished first-generation call.
class AsyncServiceRequest : public Object {
public:
    DECLARE_CLASS(AsyncServiceRequest, Object)

    AsyncServiceRequest() = default;

    void getResultCode(String& out) const;
    void getResultText(String& out) const;
    // The payload as text; empty without one.
    void getResultValue(String& out) const;
    // The payload, one reference for the caller; null without one.
    IStream* getResultStream() const;

    int32 status = 0;
    // Why an answer that came cannot be used (cut, too slow, a refused code); empty otherwise.
    String failure;
    bool hasResponse = false;
    ServiceResponse response;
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
