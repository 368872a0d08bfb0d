// The security library: a symmetric crypto service over whole streams and a key store that
// keeps secret material out of documents.
//
// Cipher algorithms (both with a 128, 192 or 256-bit key chosen by the key's length and a
// 16-byte initial vector):
//   algorithm 0: AES in CBC mode with PKCS#7 padding (the output is the input padded to whole
//                16-byte blocks; decrypting checks the padding);
//   algorithm 1: AES in CTR mode (a stream cipher: the output is as long as the input; the
//                initial vector is the first counter block, counted up as one 128-bit number).
// The mode argument is reserved and must be 0. Status results: 0 (kResultOk) is success.
#pragma once

#include "quorix/istream.h"
#include "quorix/strings.h"

#include <string>

namespace Quorix {

// Bytes handed to the crypto service; the owner keeps them.
struct CryptoBlock {
    const uint8* data = nullptr;
    uint32 size = 0;
};

class ICryptoService {
public:
    // Each reads input to its end and writes the result to output. A key of a length AES
    // does not take, an initial vector other than 16 bytes, a mode other than 0, a stream
    // failure or (decrypting) a bad padding gives kResultFailed; output may then hold a part.
    virtual tresult encryptAesCbc(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                                  int32 mode) = 0;
    virtual tresult decryptAesCbc(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                                  int32 mode) = 0;
    virtual tresult encryptAesCtr(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                                  int32 mode) = 0;
    virtual tresult decryptAesCtr(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                                  int32 mode) = 0;

    // count cryptographically strong random bytes; kResultFailed when the generator fails.
    virtual tresult randomBytes(void* buffer, uint32 count) = 0;

protected:
    ~ICryptoService() = default;
};

// Secret values by (name, kind), kept in one file that only the user may read (mode 0600).
// The file is rewritten whole (through a temporary file in the same folder) on every change.
// Values held in memory are wiped when they are replaced, removed or the store is closed.
class ICryptoKeyStore {
public:
    enum Kind : int32 { kInitialVector = 1, kSecretKey = 2 };

    // Writes the value of (name, kind) to output. kResultFalse when there is no such entry,
    // kResultFailed when the file cannot be read or the stream takes fewer bytes.
    virtual tresult read(IStream* output, const CString& name, int32 kind) = 0;
    // Stores a copy of the bytes and writes the file; kResultFailed when that fails (the store
    // then keeps its previous content) or the name is empty.
    virtual tresult write(const CString& name, int32 kind, const CryptoBlock& value) = 0;
    // Removes the entry and writes the file; kResultFalse when there was none.
    virtual tresult remove(const CString& name, int32 kind) = 0;

    // The file of the store: the next access reads it (wiping what was held). Empty: the
    // user's settings folder ($XDG_CONFIG_HOME, else $HOME/.config) + "/Tessaly/keys".
    virtual void setPath(const std::string& path) = 0;
    virtual std::string getPath() = 0;

protected:
    ~ICryptoKeyStore() = default;
};

}  // namespace Quorix

// The process's service and key store (made on first use, never null).
Quorix::ICryptoService& GetCryptoService();
Quorix::ICryptoKeyStore& GetCryptoKeyStore();

// Overwrites size bytes at data with zeros in a way the compiler does not leave out.
void SecureWipe(void* data, size_t size);
