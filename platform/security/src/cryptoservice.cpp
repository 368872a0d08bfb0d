/*
 * Encrypts, decrypts and generates random bytes through OpenSSL. The four cipher methods differ
 * only in two flags passed to one shared routine, which checks the arguments, pumps the input
 * through a cipher context in chunks and writes each result at once. The service has no fields and
 * each call makes its own context, so calls share no state here.
 */
#include "quorix/security/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace Quorix {
namespace {

constexpr int kChunk = 4096;
constexpr uint32 kIvSize = 16;

// The key's length in bytes picks the AES variant; null for another length is what makes run
// refuse the key.
const EVP_CIPHER* aesFor(bool counterMode, uint32 keySize) {
    switch (keySize) {
        case 16: return counterMode ? EVP_aes_128_ctr() : EVP_aes_128_cbc();
        case 24: return counterMode ? EVP_aes_192_ctr() : EVP_aes_192_cbc();
        case 32: return counterMode ? EVP_aes_256_ctr() : EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// A short write counts as a failure. Nothing is written for 0 bytes, which an update returns while
// it holds back an incomplete block.
bool writeAll(IStream* output, const unsigned char* data, int count) {
    return count == 0 || output->write(data, count) == count;
}

tresult run(bool counterMode, bool encrypting, IStream* output, const CryptoBlock& key, const CryptoBlock& iv,
            IStream* input, int32 mode) {
    const EVP_CIPHER* cipher = aesFor(counterMode, key.size);
    if (!cipher || !key.data || iv.size != kIvSize || !iv.data || mode != 0 || !output || !input)
        return kResultFailed;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data, iv.data, encrypting ? 1 : 0) != 1)
        return kResultFailed;
    unsigned char in[kChunk];
    // An update can return up to one block more than it was given, because bytes held back earlier
    // come out with it; hence the extra 16.
    unsigned char out[kChunk + kIvSize];
    tresult result = kResultOk;
    for (;;) {
        int32 got = input->read(in, kChunk);
        if (got < 0) {
            result = kResultFailed;
            break;
        }
        if (got == 0)
            break;
        int produced = 0;
        if (EVP_CipherUpdate(context.get(), out, &produced, in, got) != 1 || !writeAll(output, out, produced)) {
            result = kResultFailed;
            break;
        }
    }
    // The final step flushes what is held back. In CBC, 100 input bytes give 96 from the updates
    // and 16 here, 112 in all; in CTR nothing is left. When decrypting CBC the padding is checked
    // only here, after earlier blocks were already written.
    if (result == kResultOk) {
        int produced = 0;
        if (EVP_CipherFinal_ex(context.get(), out, &produced) != 1 || !writeAll(output, out, produced))
            result = kResultFailed;
    }
    OPENSSL_cleanse(in, sizeof(in));
    OPENSSL_cleanse(out, sizeof(out));
    return result;
}

class CryptoService final : public ICryptoService {
public:
    tresult encryptAesCbc(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                          int32 mode) override {
        return run(false, true, output, key, iv, input, mode);
    }
    tresult decryptAesCbc(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                          int32 mode) override {
        return run(false, false, output, key, iv, input, mode);
    }
    tresult encryptAesCtr(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                          int32 mode) override {
        return run(true, true, output, key, iv, input, mode);
    }
    tresult decryptAesCtr(IStream* output, const CryptoBlock& key, const CryptoBlock& iv, IStream* input,
                          int32 mode) override {
        return run(true, false, output, key, iv, input, mode);
    }
    tresult randomBytes(void* buffer, uint32 count) override {
        if (count == 0)
            return kResultOk;
        // RAND_bytes takes an int, so a count above its largest value is refused before the cast.
        if (!buffer || count > 0x7FFFFFFFu)
            return kResultFailed;
        return RAND_bytes(static_cast<unsigned char*>(buffer), static_cast<int>(count)) == 1 ? kResultOk
                                                                                             : kResultFailed;
    }
};

}  // namespace
}  // namespace Quorix

Quorix::ICryptoService& GetCryptoService() {
    static Quorix::CryptoService service;
    return service;
}

void SecureWipe(void* data, size_t size) {
    if (data && size > 0)
        OPENSSL_cleanse(data, size);
}
