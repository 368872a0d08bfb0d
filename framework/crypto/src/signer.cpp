/*
 * Saves and restores signing and verifying keys in two ways. The stream overloads move the raw key
 * material itself. The storage overloads differ: a signer puts its private key in the crypto key
 * store and leaves just the key's name in the attribute list, while a verifier places its public
 * key in the list.
 */
#include "quorix/crypto/signer.h"

#include "keyname.h"
#include "quorix/autoptr.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/security/crypto.h"

namespace Quorix {

DEFINE_CLASS_ABSTRACT(KeyHolder, StorableObject)
DEFINE_CLASS(Signer, KeyHolder)
DEFINE_CLASS(Verifier, KeyHolder)

bool KeyHolder::save(IStream& stream) const {
    return key().writeTo(&stream);
}

bool KeyHolder::load(IStream& stream) {
    // A stream that yields an empty key counts as a failed load.
    return !key().readFrom(&stream).isEmpty();
}

Signer::Signer(const Signer& other) : KeyHolder(other), privateKey(other.privateKey), keyName(other.keyName) {}

bool Signer::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    // Cleared ahead of the checks, so a load without a list or a name does not keep the earlier
    // key.
    privateKey.clear();
    if (!attributes)
        return false;
    String name;
    attributes->getString("privateKeyName", name);
    keyName = MutableCString(name, Encoding::kASCII);
    if (keyName.length() == 0)
        return true;  // saved without a key
    return GetCryptoKeyStore().read(&privateKey.getStream(), keyName, kPrivateKeyKind) == kResultOk;
}

bool Signer::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    if (privateKey.isEmpty())
        return true;
    // The key is written before its name is set, so a failed write adds no name to the list.
    if (!ensureKeyName(keyName, "signer-") ||
        GetCryptoKeyStore().write(keyName, kPrivateKeyKind, {privateKey.getData(), privateKey.getSize()}) !=
            kResultOk)
        return false;
    return attributes->setString("privateKeyName", String::fromASCII(keyName.str()));
}

bool Verifier::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    publicKey.clear();
    if (!attributes)
        return false;
    IUnknown* value = attributes->getObject("publicKey");
    // The value may be a Material object or a nested list holding a Material's saved state.
    if (auto* material = nativeCast<Material>(value))
        publicKey.assign(*material);
    else if (auto* nested = nativeCast<Attributes>(value))
        publicKey.load(Storage(nested, storage.getArchive()));
    return true;
}

bool Verifier::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // The list shares a separate copy, so later changes to publicKey do not reach the saved value;
    // kShare keeps it alive after this reference goes.
    auto copy = adopt(new Material(publicKey));
    return attributes->setObject("publicKey", copy.get(), Attributes::kShare);
}

}  // namespace Quorix
