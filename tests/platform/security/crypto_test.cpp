/*
 * Checks an AES service against published answers and its own round trips, and a key store against
 * the file it writes. The cipher tests turn hex text into blocks, encrypt from one memory stream
 * into another and feed the result back through decryption. The key store tests work on one shared
 * store, and setPath is called again where an answer must come from the file and not from memory.
 * From the store, kResultFalse means no such entry, while kResultFailed means the operation could
 * not be done.
 */
#include "keystore_folder.h"
#include "quorix/memorystream.h"
#include "quorix/security/crypto.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Reads two digits at a time, so "00ff10" gives 0, 255, 16. The test i + 1 < size leaves out an
// odd last digit and also holds for empty text, which gives an empty vector. std::stoi throws on a
// pair such as "zz".
std::vector<uint8> fromHex(const std::string& hex) {
    std::vector<uint8> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

CryptoBlock block(const std::vector<uint8>& bytes) {
    return {bytes.data(), static_cast<uint32>(bytes.size())};
}

// A stream without memory gives an empty vector, so that no range is built from a null pointer.
std::vector<uint8> contentOf(MemoryStream& stream) {
    auto* data = static_cast<const uint8*>(stream.getMemoryAddress());
    return data ? std::vector<uint8>(data, data + stream.getSize()) : std::vector<uint8>();
}

using Operation = tresult (ICryptoService::*)(IStream*, const CryptoBlock&, const CryptoBlock&, IStream*, int32);

struct Vector {
    const char* name;
    Operation encrypt;
    Operation decrypt;
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;  // the leading bytes of the enciphered text
    // The full length of the enciphered text, padding included. CBC adds a whole block even to
    // input that fills its blocks, so 32 bytes become 48 and 16 become 32; CTR adds nothing, so 32
    // stay 32.
    size_t cipherSize;
};

// NIST SP 800-38A, examples F.2 (CBC) and F.5 (CTR), first two blocks.
const Vector kVectors[] = {
    {"cbc128", &ICryptoService::encryptAesCbc, &ICryptoService::decryptAesCbc, "2b7e151628aed2a6abf7158809cf4f3c",
     "000102030405060708090a0b0c0d0e0f", "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2", 48},
    {"cbc256", &ICryptoService::encryptAesCbc, &ICryptoService::decryptAesCbc,
     "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172a", "f58c4c04d6e5f1ba779eabfb5f7bfbd6", 32},
    {"ctr128", &ICryptoService::encryptAesCtr, &ICryptoService::decryptAesCtr, "2b7e151628aed2a6abf7158809cf4f3c",
     "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff", 32},
    {"ctr256", &ICryptoService::encryptAesCtr, &ICryptoService::decryptAesCtr,
     "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     "6bc1bee22e409f96e93d7e117393172a", "601ec313775789a5b7a7f504bbf3d228", 16},
};

TEST(CryptoService, KnownAnswersAndRoundTrips) {
    ICryptoService& service = GetCryptoService();
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        auto key = fromHex(v.key);
        auto iv = fromHex(v.iv);
        auto plain = fromHex(v.plain);
        auto expected = fromHex(v.cipher);
        MemoryStream input(plain.data(), static_cast<int32>(plain.size()));
        MemoryStream enciphered;
        ASSERT_EQ((service.*v.encrypt)(&enciphered, block(key), block(iv), &input, 0), kResultOk);
        auto cipher = contentOf(enciphered);
        // A mismatch has to stop the test, because the next line steps expected.size() bytes into
        // cipher and would run past the end of a shorter result.
        ASSERT_EQ(cipher.size(), v.cipherSize);
        // Only the leading bytes are compared: for cbc128 the first 32 of 48, as the table does
        // not hold the enciphered padding block.
        EXPECT_EQ(std::vector<uint8>(cipher.begin(), cipher.begin() + static_cast<long>(expected.size())), expected);

        MemoryStream back(cipher.data(), static_cast<int32>(cipher.size()));
        MemoryStream deciphered;
        ASSERT_EQ((service.*v.decrypt)(&deciphered, block(key), block(iv), &back, 0), kResultOk);
        EXPECT_EQ(contentOf(deciphered), plain);
    }
}

// There is no fixed answer for a random key, so only the round trip is checked. 10000 bytes are
// exactly 625 blocks of 16, so CBC has to add a full padding block at the end.
TEST(CryptoService, LongInputCrossesChunks) {
    ICryptoService& service = GetCryptoService();
    std::vector<uint8> key(32), iv(16), plain(10000);
    ASSERT_EQ(service.randomBytes(key.data(), 32), kResultOk);
    ASSERT_EQ(service.randomBytes(iv.data(), 16), kResultOk);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8>(i * 7);
    for (auto [encrypt, decrypt] : {std::pair{&ICryptoService::encryptAesCbc, &ICryptoService::decryptAesCbc},
                                    std::pair{&ICryptoService::encryptAesCtr, &ICryptoService::decryptAesCtr}}) {
        MemoryStream input(plain.data(), static_cast<int32>(plain.size()));
        MemoryStream enciphered;
        ASSERT_EQ((service.*encrypt)(&enciphered, block(key), block(iv), &input, 0), kResultOk);
        auto cipher = contentOf(enciphered);
        MemoryStream back(cipher.data(), static_cast<int32>(cipher.size()));
        MemoryStream deciphered;
        ASSERT_EQ((service.*decrypt)(&deciphered, block(key), block(iv), &back, 0), kResultOk);
        EXPECT_EQ(contentOf(deciphered), plain);
    }
}

// Only one argument is wrong in each row, and each of the five rows goes through all four
// operations, so 20 calls have to be refused.
TEST(CryptoService, RefusesBadArguments) {
    ICryptoService& service = GetCryptoService();
    auto key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    auto iv = fromHex("000102030405060708090a0b0c0d0e0f");
    auto shortKey = fromHex("2b7e1516");
    auto shortIv = fromHex("0001");
    uint8 data[16] = {};
    struct Case {
        const char* name;
        const std::vector<uint8>* key;
        const std::vector<uint8>* iv;
        int32 mode;
    } cases[] = {{"empty key", nullptr, &iv, 0}, {"short key", &shortKey, &iv, 0}, {"empty iv", &key, nullptr, 0},
                 {"short iv", &key, &shortIv, 0}, {"mode", &key, &iv, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer in the row stands for a default-made block; that is how the "empty key"
        // and "empty iv" rows are expressed.
        CryptoBlock k = c.key ? block(*c.key) : CryptoBlock{};
        CryptoBlock v = c.iv ? block(*c.iv) : CryptoBlock{};
        for (Operation op : {&ICryptoService::encryptAesCbc, &ICryptoService::decryptAesCbc,
                             &ICryptoService::encryptAesCtr, &ICryptoService::decryptAesCtr}) {
            MemoryStream input(data, sizeof(data));
            MemoryStream output;
            EXPECT_EQ((service.*op)(&output, k, v, &input, c.mode), kResultFailed);
        }
    }
}

TEST(CryptoService, DecryptingWithTheWrongKeyFailsThePaddingCheck) {
    ICryptoService& service = GetCryptoService();
    auto key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    // Differs from key in the last bit only, 3c against 3d, and has the same length, so it is
    // refused for what it deciphers to and not for its size.
    auto other = fromHex("2b7e151628aed2a6abf7158809cf4f3d");
    auto iv = fromHex("000102030405060708090a0b0c0d0e0f");
    auto plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    MemoryStream input(plain.data(), 16);
    MemoryStream enciphered;
    ASSERT_EQ(service.encryptAesCbc(&enciphered, block(key), block(iv), &input, 0), kResultOk);
    // 16 plain bytes give 32 enciphered ones. Cutting them at 20 leaves one block and 4 bytes,
    // which CBC cannot decipher.
    auto cipher = contentOf(enciphered);
    // Truncated text: not whole blocks.
    MemoryStream truncated(cipher.data(), 20);
    MemoryStream out1;
    EXPECT_EQ(service.decryptAesCbc(&out1, block(key), block(iv), &truncated, 0), kResultFailed);
    // A wrong key almost never yields a valid padding; this pair is checked not to.
    MemoryStream whole(cipher.data(), static_cast<int32>(cipher.size()));
    MemoryStream out2;
    EXPECT_EQ(service.decryptAesCbc(&out2, block(other), block(iv), &whole, 0), kResultFailed);
}

class KeyStoreTest : public Testing::KeyStoreFolderTest {
protected:
    // Uses EXPECT_EQ because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. When a failure is expected, callers ignore the returned bytes.
    static std::vector<uint8> readEntry(const char* name, int32 kind, tresult expected = kResultOk) {
        MemoryStream out;
        EXPECT_EQ(GetCryptoKeyStore().read(&out, name, kind), expected);
        return contentOf(out);
    }

};

TEST_F(KeyStoreTest, EntriesSurviveReopeningAndTheFileIsPrivate) {
    ICryptoKeyStore& store = GetCryptoKeyStore();
    auto iv = fromHex("000102030405060708090a0b0c0d0e0f");
    // Holds a zero, 0xff, a space and both line end bytes, values that would be lost or split if
    // they were written raw into a file of text lines.
    auto key = fromHex("00ff10200a0d20");
    ASSERT_EQ(store.write("client one", ICryptoKeyStore::kInitialVector, block(iv)), kResultOk);
    ASSERT_EQ(store.write("client one", ICryptoKeyStore::kSecretKey, block(key)), kResultOk);
    // An empty value is still an entry: the read below has to give kResultOk with no bytes, where
    // an absent name gives kResultFalse.
    ASSERT_EQ(store.write("empty", ICryptoKeyStore::kSecretKey, CryptoBlock{}), kResultOk);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    store.setPath(path);  // drops what is held; the next read loads the file
    EXPECT_EQ(readEntry("client one", ICryptoKeyStore::kInitialVector), iv);
    EXPECT_EQ(readEntry("client one", ICryptoKeyStore::kSecretKey), key);
    EXPECT_TRUE(readEntry("empty", ICryptoKeyStore::kSecretKey).empty());
    // Name and kind are looked up together: a known name with an unused kind is as absent as an
    // unknown name.
    readEntry("client one", 3, kResultFalse);
    readEntry("other", ICryptoKeyStore::kSecretKey, kResultFalse);

    EXPECT_EQ(store.remove("client one", ICryptoKeyStore::kSecretKey), kResultOk);
    EXPECT_EQ(store.remove("client one", ICryptoKeyStore::kSecretKey), kResultFalse);
    // Loading again shows that the removal reached the file and that the other kind under the same
    // name was left in place.
    store.setPath(path);
    readEntry("client one", ICryptoKeyStore::kSecretKey, kResultFalse);
    EXPECT_EQ(readEntry("client one", ICryptoKeyStore::kInitialVector), iv);
}

TEST_F(KeyStoreTest, ReplacingAValueKeepsOneEntry) {
    ICryptoKeyStore& store = GetCryptoKeyStore();
    auto first = fromHex("0102");
    auto second = fromHex("030405");
    ASSERT_EQ(store.write("k", ICryptoKeyStore::kSecretKey, block(first)), kResultOk);
    ASSERT_EQ(store.write("k", ICryptoKeyStore::kSecretKey, block(second)), kResultOk);
    store.setPath(path);
    EXPECT_EQ(readEntry("k", ICryptoKeyStore::kSecretKey), second);
}

TEST_F(KeyStoreTest, DamagedFileIsAnErrorNotAnEmptyStore) {
    std::filesystem::create_directories(folder / "sub");
    // Entries are lines of kind, name in hex and value in hex, 6b being "k". The rows break one
    // part each: a value that is not hex, no value, a kind that is not a number, half a byte, and
    // an empty name.
    const char* damaged[] = {"2 6b zz\n", "2 6b\n", "x 6b 01\n", "2 6b 0\n", "2  01\n"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the store loads it.
        std::ofstream(path, std::ios::binary) << text;
        GetCryptoKeyStore().setPath(path);
        readEntry("k", 2, kResultFailed);
        auto value = fromHex("01");
        // A store that cannot read its file does not overwrite it.
        EXPECT_EQ(GetCryptoKeyStore().write("k", 2, block(value)), kResultFailed);
    }
}

TEST_F(KeyStoreTest, RefusesAnEmptyNameAndAnUnwritableFolder) {
    auto value = fromHex("01");
    // Tried before writes are blocked, so the refusal is due to the empty name.
    EXPECT_EQ(GetCryptoKeyStore().write("", 2, block(value)), kResultFailed);
    blockStoreWrites();
    EXPECT_EQ(GetCryptoKeyStore().write("k", 2, block(value)), kResultFailed);
    // The failed write must not stay in memory either: the entry is absent, not readable until the
    // next load.
    readEntry("k", 2, kResultFalse);
}

}  // namespace
