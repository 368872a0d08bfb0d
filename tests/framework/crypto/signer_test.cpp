/*
 * Moves keys in and out of a signer and a verifier, as raw key files and as attribute archives.
 * The verifier's archive carries the key itself, while the signer's carries only a name that is
 * looked up in the key store on loading. That store is reached through a global function, so its
 * path at the time of the load decides whether the key is found. Random bytes serve as keys
 * because nothing is signed here.
 */
#include "crypto_support.h"
#include "keystore_folder.h"
#include "quorix/crypto/signer.h"
#include "quorix/istring.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/security/crypto.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;
using Quorix::Testing::bytesOf;
using Quorix::Testing::randomBytes;

namespace {

using SignerTest = Testing::KeyStoreFolderTest;

TEST_F(SignerTest, RawKeyFilesOfBothHolders) {
    std::string key = randomBytes(32);
    Signer signer;
    Verifier verifier;
    // The casts give both pointers one type, which the braced list needs, and send the calls
    // through the common base.
    for (KeyHolder* holder : {static_cast<KeyHolder*>(&signer), static_cast<KeyHolder*>(&verifier)}) {
        SCOPED_TRACE(holder->getClass()->getKey());
        MemoryStream file(key.data(), static_cast<int32>(key.size()));
        ASSERT_TRUE(holder->load(static_cast<IStream&>(file)));
        MemoryStream saved;
        ASSERT_TRUE(holder->save(static_cast<IStream&>(saved)));
        EXPECT_EQ(std::string(static_cast<const char*>(saved.getMemoryAddress()), saved.getSize()), key);
        MemoryStream empty;
        EXPECT_FALSE(holder->load(static_cast<IStream&>(empty)));
    }
    // The refused empty file also removed the 32 bytes loaded before it: after a failed load a
    // holder has no key, not its previous one.
    EXPECT_EQ(bytesOf(verifier.publicKey), "");
    EXPECT_EQ(bytesOf(signer.privateKey), "");
}

TEST_F(SignerTest, SignerArchiveKeepsOnlyAReference) {
    std::string key = randomBytes(48);
    Signer signer;
    signer.privateKey.assign(key.data(), static_cast<uint32>(key.size()));
    Attributes attributes;
    ASSERT_TRUE(signer.save(Storage(&attributes)));
    // Exactly one attribute, the name checked next, so the key bytes cannot be in the archive
    // under another entry.
    EXPECT_EQ(attributes.countAttributes(), 1);
    EXPECT_STREQ(MutableCString(attributes.getString("privateKeyName"), Encoding::kASCII).str(),
                 signer.getKeyName().str());

    GetCryptoKeyStore().setPath(path);
    Signer loaded;
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(bytesOf(loaded.privateKey), key);

    // The reference without its entry in the store is an error.
    GetCryptoKeyStore().setPath((folder / "other").string());
    // The same archive as before; only the store's path differs, so the failure comes from the
    // lookup.
    Signer missing;
    EXPECT_FALSE(missing.load(Storage(&attributes)));
    EXPECT_TRUE(missing.privateKey.isEmpty());
}

TEST_F(SignerTest, VerifierArchiveRoundTrip) {
    std::string key = randomBytes(32);
    Verifier verifier;
    verifier.publicKey.assign(key.data(), static_cast<uint32>(key.size()));
    Attributes attributes;
    ASSERT_TRUE(verifier.save(Storage(&attributes)));
    Verifier loaded;
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(bytesOf(loaded.publicKey), key);

    // The key as an archive reader gives it back: the material's own attributes.
    Attributes nested;
    ASSERT_TRUE(verifier.publicKey.save(Storage(&nested)));
    Attributes fromFile;
    // Here "publicKey" is a plain attribute list and not a material, and load has to accept that
    // form too. The list shares nested, which is declared first and so destroyed after fromFile
    // has let go of it.
    ASSERT_TRUE(fromFile.setObject("publicKey", &nested, Attributes::kShare));
    Verifier read;
    ASSERT_TRUE(read.load(Storage(&fromFile)));
    EXPECT_EQ(bytesOf(read.publicKey), key);
}

}  // namespace
