/*
 * Checks a cipher from its known AES answers to the way its secrets are kept. Saving puts the key
 * and the initial vector into the key store under a name, and only that name and the settings into
 * the archive; loading follows the name back and fails if the store lacks the secrets. The store
 * is reached through one global accessor, so the cipher under test and the test itself look at the
 * same entries, in a file whose path comes from the fixture's base class.
 */
#include "crypto_support.h"
#include "keystore_folder.h"
#include "quorix/crypto/cipher.h"
#include "quorix/istring.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/security/crypto.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace Quorix;
using Quorix::Testing::bytesOf;
using Quorix::Testing::contentOf;
using Quorix::Testing::randomBytes;

namespace {

// Turns each pair of digits into a byte: "7649" gives 0x76 and 0x49. An odd digit at the end is
// dropped, and a pair such as "zz" makes std::stoi throw.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class CipherTest : public Testing::KeyStoreFolderTest {
protected:
    // The sizes are passed along with the data, so a 0 byte inside a random key does not cut it
    // short.
    static void setSecrets(Cipher& cipher, const std::string& key, const std::string& iv) {
        cipher.secretKey.assign(key.data(), static_cast<uint32>(key.size()));
        cipher.initialVector.assign(iv.data(), static_cast<uint32>(iv.size()));
    }
};

TEST_F(CipherTest, KnownAnswersThroughBothAlgorithms) {
    // NIST SP 800-38A F.2.1 (CBC) and F.5.1 (CTR), first block.
    struct Case {
        int32 algorithm;
        const char* iv;
        const char* cipher;
        // Size of the whole output for 16 bytes of input. CBC pads even a full block with another
        // one, giving 32, while CTR adds nothing and stays at 16.
        size_t size;
    } cases[] = {
        {Cipher::kAesCbc, "000102030405060708090a0b0c0d0e0f", "7649abac8119b246cee98e9b12e9197d", 32},
        {Cipher::kAesCtr, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "874d6191b620e3261bef6864990db6ce", 16},
    };
    std::string plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        Cipher cipher;
        cipher.algorithm = c.algorithm;
        setSecrets(cipher, fromHex("2b3f4c92420bce57e3989dce43c2c7c5"), fromHex(c.iv));
        MemoryStream input(plain.data(), static_cast<int32>(plain.size()));
        MemoryStream output;
        ASSERT_TRUE(cipher.encrypt(&output, &input));
        std::string enciphered = contentOf(output);
        ASSERT_EQ(enciphered.size(), c.size);
        // Only the first block is compared with the published answer, because in CBC the second
        // one comes from the padding.
        EXPECT_EQ(enciphered.substr(0, 16), fromHex(c.cipher));

        MemoryStream back(enciphered.data(), static_cast<int32>(enciphered.size()));
        MemoryStream deciphered;
        ASSERT_TRUE(cipher.decrypt(&deciphered, &back));
        EXPECT_EQ(contentOf(deciphered), plain);
    }
}

TEST_F(CipherTest, RefusesUnknownAlgorithmsAndMissingKeys) {
    std::string plain = "some data";
    // The numbers 2 and -1 lie just outside the two known algorithms, 0 and 1, and come with valid
    // secrets, so the algorithm alone can be the reason for the refusal.
    struct Case {
        const char* name;
        int32 algorithm;
        bool withKey;
    } cases[] = {{"algorithm 2", 2, true}, {"algorithm -1", -1, true}, {"no key, cbc", 0, false},
                 {"no key, ctr", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cipher cipher;
        cipher.algorithm = c.algorithm;
        if (c.withKey)
            setSecrets(cipher, randomBytes(32), randomBytes(16));
        MemoryStream input(plain.data(), static_cast<int32>(plain.size()));
        MemoryStream output;
        EXPECT_FALSE(cipher.encrypt(&output, &input));
        // A refusal must come before anything is written, so the caller is not left with part of
        // an output.
        EXPECT_EQ(output.getSize(), 0);
        // A new stream, since the refused call may already have moved the first one's position.
        MemoryStream again(plain.data(), static_cast<int32>(plain.size()));
        EXPECT_FALSE(cipher.decrypt(&output, &again));
    }
}

TEST_F(CipherTest, ArchiveKeepsOnlyAReferenceToTheSecrets) {
    Cipher cipher;
    cipher.algorithm = Cipher::kAesCtr;
    std::string key = randomBytes(32);
    std::string iv = randomBytes(16);
    setSecrets(cipher, key, iv);

    Attributes attributes;
    ASSERT_TRUE(cipher.save(Storage(&attributes)));
    // No name was set beforehand, so save has to make one itself; without it nothing would lead
    // back to the secrets.
    ASSERT_GT(cipher.getKeyName().length(), 0);
    // Nothing of the secrets in the archive: only the settings and the name.
    EXPECT_EQ(attributes.countAttributes(), 3);
    EXPECT_EQ(attributes.getInt("algorithm"), Cipher::kAesCtr);
    EXPECT_EQ(attributes.getInt("mode"), 0);
    EXPECT_STREQ(MutableCString(attributes.getString("keyName"), Encoding::kASCII).str(), cipher.getKeyName().str());

    // The secrets are in the key store file, which only the user may read.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits, and 0600 is reading and writing
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    GetCryptoKeyStore().setPath(path);  // read back from the file
    Cipher loaded;
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(loaded.algorithm, Cipher::kAesCtr);
    EXPECT_EQ(loaded.mode, 0);
    EXPECT_EQ(bytesOf(loaded.secretKey), key);
    EXPECT_EQ(bytesOf(loaded.initialVector), iv);

    // What one enciphers the other deciphers.
    std::string plain(5000, 'x');
    // 5000 bytes are 312 blocks of 16 and 8 bytes more, so the part-filled last block of CTR is
    // covered as well.
    MemoryStream input(plain.data(), static_cast<int32>(plain.size()));
    MemoryStream output;
    ASSERT_TRUE(cipher.encrypt(&output, &input));
    std::string enciphered = contentOf(output);
    MemoryStream back(enciphered.data(), static_cast<int32>(enciphered.size()));
    MemoryStream deciphered;
    ASSERT_TRUE(loaded.decrypt(&deciphered, &back));
    EXPECT_EQ(contentOf(deciphered), plain);
}

TEST_F(CipherTest, LoadFailsWhenTheStoreLacksTheSecrets) {
    Attributes attributes;
    attributes.setInt("algorithm", 1);
    attributes.setString("keyName", String::fromASCII("never stored"));
    Cipher cipher;
    // Secrets are put in first to show that a failed load empties them. Otherwise the cipher could
    // go on with a key that does not belong to the loaded settings.
    setSecrets(cipher, "old key", "old iv");
    EXPECT_FALSE(cipher.load(Storage(&attributes)));
    EXPECT_TRUE(cipher.secretKey.isEmpty());
    EXPECT_TRUE(cipher.initialVector.isEmpty());
}

TEST_F(CipherTest, LoadKeyReadsBothKindsUnderAName) {
    std::string key = randomBytes(24);
    std::string iv = randomBytes(16);
    ICryptoKeyStore& store = GetCryptoKeyStore();
    ASSERT_EQ(store.write("service", Cipher::kSecretKeyKind,
                          {reinterpret_cast<const uint8*>(key.data()), static_cast<uint32>(key.size())}),
              kResultOk);
    Cipher cipher;
    // Key and initial vector are separate entries under one name, and loadKey succeeds only when
    // both are there.
    EXPECT_FALSE(cipher.loadKey("service"));  // no initial vector yet
    ASSERT_EQ(store.write("service", Cipher::kInitialVectorKind,
                          {reinterpret_cast<const uint8*>(iv.data()), static_cast<uint32>(iv.size())}),
              kResultOk);
    ASSERT_TRUE(cipher.loadKey("service"));
    EXPECT_EQ(bytesOf(cipher.secretKey), key);
    EXPECT_EQ(bytesOf(cipher.initialVector), iv);
    EXPECT_STREQ(cipher.getKeyName().str(), "service");
}

TEST_F(CipherTest, SaveFailsWhenTheStoreCannotBeWritten) {
    // Has to come before save, which then cannot store the secrets.
    blockStoreWrites();
    Cipher cipher;
    setSecrets(cipher, randomBytes(16), randomBytes(16));
    Attributes attributes;
    EXPECT_FALSE(cipher.save(Storage(&attributes)));
    // The name must be absent after the failure, or the archive would point to secrets that were
    // never stored.
    EXPECT_FALSE(attributes.containsAttribute("keyName"));
}

TEST_F(CipherTest, CloneCopiesSettingsAndSecrets) {
    Cipher cipher;
    cipher.algorithm = 1;
    cipher.mode = 0;
    cipher.setKeyName("named");
    setSecrets(cipher, randomBytes(16), randomBytes(16));
    // clone returns a new object with a reference for the caller, released at the end. The secrets
    // are compared by content, as the copy must be able to decipher what the first one enciphered.
    Object* object = cipher.clone();
    ASSERT_TRUE(object);
    auto* copy = static_cast<Cipher*>(object);
    EXPECT_EQ(copy->algorithm, 1);
    EXPECT_TRUE(copy->secretKey.equals(cipher.secretKey));
    EXPECT_TRUE(copy->initialVector.equals(cipher.initialVector));
    EXPECT_STREQ(copy->getKeyName().str(), "named");
    object->release();
}

}  // namespace
