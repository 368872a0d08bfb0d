/*
 * Enciphers and deciphers streams with AES through the crypto service, and moves the two secrets
 * between memory and the key store. Both directions go through run, which chooses the service call
 * by algorithm. Loading takes the numbers and the key name from the archive, then fetches the
 * secrets under that name. Saving stores the secrets before it writes any attribute, because
 * storing may first have to make the name that the archive records.
 */
#include "quorix/crypto/cipher.h"

#include "keyname.h"

#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/security/crypto.h"

namespace Quorix {

DEFINE_CLASS(Cipher, StorableObject)

namespace {

CryptoBlock blockOf(const Material& material) {
    return {material.getData(), material.getSize()};
}

// The material is emptied first because the store writes into its stream: bytes of a longer
// earlier secret could otherwise remain behind a shorter new one. The earlier secret is gone even
// when the read fails.
bool readEntry(Material& material, const CString& name, int32 kind) {
    material.clear();
    return GetCryptoKeyStore().read(&material.getStream(), name, kind) == kResultOk;
}

}  // namespace

// The copy takes the key name too, so a named cipher and its copy store under the same name until
// setKeyName changes one of them.
Cipher::Cipher(const Cipher& other)
    : StorableObject(other),
      algorithm(other.algorithm),
      mode(other.mode),
      initialVector(other.initialVector),
      secretKey(other.secretKey),
      keyName(other.keyName) {}

bool Cipher::loadKey(const CString& name) {
    bool vectorRead = readEntry(initialVector, name, kInitialVectorKind);
    // Read into a variable of its own rather than behind the &&, so that a missing vector does not
    // leave the former key in place.
    bool keyRead = readEntry(secretKey, name, kSecretKeyKind);
    keyName = name;
    return vectorRead && keyRead;
}

bool Cipher::storeKey() const {
    // keyName is mutable so that a const save can make it here; once made, it serves all later
    // saves.
    if (!ensureKeyName(keyName, "cipher-"))
        return false;
    ICryptoKeyStore& store = GetCryptoKeyStore();
    return store.write(keyName, kInitialVectorKind, blockOf(initialVector)) == kResultOk &&
           store.write(keyName, kSecretKeyKind, blockOf(secretKey)) == kResultOk;
}

bool Cipher::run(bool encrypting, IStream* output, IStream* input) const {
    CryptoBlock key = blockOf(secretKey);
    CryptoBlock vector = blockOf(initialVector);
    ICryptoService& service = GetCryptoService();
    tresult result = kResultFailed;
    switch (algorithm) {
        case kAesCbc:
            result = encrypting ? service.encryptAesCbc(output, key, vector, input, mode)
                                : service.decryptAesCbc(output, key, vector, input, mode);
            break;
        case kAesCtr:
            result = encrypting ? service.encryptAesCtr(output, key, vector, input, mode)
                                : service.decryptAesCtr(output, key, vector, input, mode);
            break;
        default:
            return false;
    }
    return result == kResultOk;
}

bool Cipher::encrypt(IStream* output, IStream* input) const {
    return run(true, output, input);
}

bool Cipher::decrypt(IStream* output, IStream* input) const {
    return run(false, output, input);
}

bool Cipher::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    int32 value = 0;
    algorithm = attributes->getInt("algorithm", value) ? value : kAesCbc;
    value = 0;
    mode = attributes->getInt("mode", value) ? value : 0;
    String name;
    attributes->getString("keyName", name);
    MutableCString reference(name, Encoding::kASCII);
    if (reference.length() == 0) {
        // Dropping the old name as well makes a later save with new secrets choose a fresh one.
        initialVector.clear();
        secretKey.clear();
        keyName = MutableCString();
        return true;  // a cipher saved without secrets
    }
    return loadKey(reference);
}

bool Cipher::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    bool hasSecrets = !initialVector.isEmpty() || !secretKey.isEmpty();
    if (hasSecrets && !storeKey())
        return false;
    return attributes->setInt("algorithm", algorithm) && attributes->setInt("mode", mode) &&
           (keyName.length() == 0 || attributes->setString("keyName", String::fromASCII(keyName.str())));
}

}  // namespace Quorix
