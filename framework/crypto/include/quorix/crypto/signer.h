// The keys of signing: a signer holds a private key, a verifier a public key. Both are stored
// as a file of the raw key bytes (IStorable) or in an archive.
//
// In an archive a verifier keeps its public key as the material object "publicKey". A signer
// never puts its private key into an archive: saving writes it to the key store
// (GetCryptoKeyStore, kind kPrivateKeyKind) under the signer's key name and the archive keeps
// that name as "privateKeyName"; loading fetches the key from there.
#pragma once

#include "quorix/crypto/material.h"

namespace Quorix {

// Shared by Signer and Verifier: the whole-file form is the raw bytes of the key.
class KeyHolder : public StorableObject {
public:
    DECLARE_CLASS_ABSTRACT(KeyHolder, StorableObject)

    KeyHolder() = default;
    KeyHolder(const KeyHolder& other) : StorableObject(other) {}

    using StorableObject::load;
    using StorableObject::save;
    // Writes the key's bytes; true when the stream took them all.
    bool save(IStream& stream) const override;
    // The whole stream becomes the key; true when it is not empty.
    bool load(IStream& stream) override;

protected:
    virtual Material& key() = 0;
    const Material& key() const { return const_cast<KeyHolder*>(this)->key(); }
};

class Signer : public KeyHolder {
public:
    DECLARE_CLASS(Signer, KeyHolder)

    static constexpr int32 kPrivateKeyKind = 3;

    Signer() = default;
    Signer(const Signer& other);

    Material privateKey;

    // The name under which save stores the key; save makes a random one when empty.
    const CString& getKeyName() const { return keyName; }
    void setKeyName(const CString& name) { keyName = name; }

    using KeyHolder::load;
    using KeyHolder::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

protected:
    Material& key() override { return privateKey; }

private:
    mutable MutableCString keyName;
};

class Verifier : public KeyHolder {
public:
    DECLARE_CLASS(Verifier, KeyHolder)

    Verifier() = default;
    Verifier(const Verifier& other) : KeyHolder(other), publicKey(other.publicKey) {}

    Material publicKey;

    using KeyHolder::load;
    using KeyHolder::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

protected:
    Material& key() override { return publicKey; }
};

}  // namespace Quorix
