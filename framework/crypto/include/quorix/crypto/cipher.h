// A symmetric cipher as an object: the algorithm, a mode, an initial vector and a secret key.
//
//   algorithm 0: AES in CBC mode with PKCS#7 padding;
//   algorithm 1: AES in CTR mode (output as long as the input).
// The key is 16, 24 or 32 bytes (AES-128/192/256), the initial vector 16 bytes, the mode 0.
//
// The secrets never go into an archive: saving puts the initial vector and the key into the
// key store (GetCryptoKeyStore) under the cipher's key name and the archive keeps that name;
// loading fetches them from there again.
#pragma once

#include "quorix/crypto/material.h"

namespace Quorix {

class Cipher : public StorableObject {
public:
    DECLARE_CLASS(Cipher, StorableObject)

    enum Algorithm : int32 { kAesCbc = 0, kAesCtr = 1 };
    // Key store kinds of the two secrets.
    enum Kind : int32 { kInitialVectorKind = 1, kSecretKeyKind = 2 };

    Cipher() = default;
    Cipher(const Cipher& other);

    int32 algorithm = kAesCbc;
    int32 mode = 0;
    Material initialVector;
    Material secretKey;

    // The name under which save stores the secrets; save makes a random one when empty.
    const CString& getKeyName() const { return keyName; }
    void setKeyName(const CString& name) { keyName = name; }

    // Reads the initial vector and the key stored under name (and keeps name as the key
    // name); true when both entries exist and were read.
    bool loadKey(const CString& name);
    // Writes both secrets to the key store under the key name (made when empty); true when
    // the store took both.
    bool storeKey() const;

    // The whole of input from its position, enciphered or deciphered, to output; false for an
    // unknown algorithm or when the crypto service fails (output may then hold a part).
    bool encrypt(IStream* output, IStream* input) const;
    bool decrypt(IStream* output, IStream* input) const;

    // Archive: "algorithm", "mode" and "keyName". save stores the secrets first (and fails
    // when that fails); load reads them back from the store and fails when they are missing.
    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

private:
    bool run(bool encrypting, IStream* output, IStream* input) const;

    mutable MutableCString keyName;
};

}  // namespace Quorix
