/*
 * Makes a key store name on first use, from a prefix and 16 random bytes in hex; a failing
 * generator leaves name empty.
 */
#include "keyname.h"

#include "quorix/security/crypto.h"

namespace Quorix {

bool ensureKeyName(MutableCString& name, const char* prefix) {
    if (name.length() > 0)
        return true;
    uint8 random[16];
    if (GetCryptoService().randomBytes(random, sizeof(random)) != kResultOk)
        return false;
    static const char digits[] = "0123456789abcdef";
    MutableCString made(prefix);
    for (uint8 byte : random) {
        // High half first: 0x3F gives "3f".
        made.appendChar(digits[byte >> 4]);
        made.appendChar(digits[byte & 15]);
    }
    name = made;
    return true;
}

}  // namespace Quorix
