/*
 * Puts known bytes into a material, sends them through a text encoding, a copy, an attribute
 * archive or a stream, and compares what comes back byte for byte. Targets of decoding and loading
 * mostly start with old content, so a call that appends or leaves a remainder fails the
 * comparison. The last test instead watches the memory block itself through a pointer taken before
 * the wipe.
 */
#include "crypto_support.h"
#include "quorix/crypto/material.h"
#include "quorix/istring.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/transform.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Testing::bytesOf;

namespace {

// The length comes from the string and not from a terminator, so zero bytes inside survive. A
// literal passed directly still ends at its first zero byte, hence the explicit length 3 in the
// last case below.
Material materialOf(const std::string& bytes) {
    Material material;
    material.assign(bytes.data(), static_cast<uint32>(bytes.size()));
    return material;
}

TEST(Material, TextForms) {
    // RFC 4648's test vectors, and bytes that are not text.
    struct Case {
        std::string bytes;
        const char* base16;
        const char* base32;
        const char* base64;
    } cases[] = {
        {"", "", "", ""},
        {"f", "66", "MY======", "Zg=="},
        {"fo", "666F", "MZXQ====", "Zm8="},
        {"foobar", "666F6F626172", "MZXW6YTBOI======", "Zm9vYmFy"},
        {std::string("\x00\xff\x10", 3), "00FF10", "AD7RA===", "AP8Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base16);
        Material material = materialOf(c.bytes);
        String text;
        ASSERT_TRUE(material.toString(text));
        EXPECT_EQ(toUTF8(text), c.base16);
        MutableCString encoded;
        // Base32 takes five bits at a time: "f" is 01100110, split into 01100 (12, M) and 110
        // filled up to 11000 (24, Y), then padded to eight characters.
        material.toText(encoded, ClassID::Base32Encoding);
        EXPECT_STREQ(encoded.str(), c.base32);
        // The same output string is used again, so toText has to replace the Base32 text and not
        // add to it.
        material.toText(encoded, ClassID::Base64Encoding);
        EXPECT_STREQ(encoded.str(), c.base64);
        String base64;
        material.toBase64String(base64);
        EXPECT_EQ(toUTF8(base64), c.base64);

        Material back = materialOf("previous content");
        back.fromBase64String(String::fromASCII(c.base64));
        EXPECT_EQ(bytesOf(back), c.bytes);
    }
}

TEST(Material, UnknownTransformerGivesEmptyText) {
    Material material = materialOf("abc");
    MutableCString text("old");
    material.toText(text, UID{0x12345678, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_STREQ(text.str(), "");
}

TEST(Material, EqualityAcrossMaterialAndRawMaterial) {
    Material plain = materialOf("key bytes");
    RawMaterial raw;
    raw.assign(plain);
    RawMaterial raw2(raw);
    // Same length as plain and different only in the last byte, so the comparison has to reach the
    // end.
    Material other = materialOf("key bytez");
    EXPECT_TRUE(plain.equals(raw));
    EXPECT_TRUE(raw.equals(plain));
    EXPECT_TRUE(raw.equals(raw2));
    EXPECT_FALSE(plain.equals(other));
    // A prefix of plain: comparing only the common length would call them equal.
    EXPECT_FALSE(plain.equals(materialOf("key byte")));
    EXPECT_TRUE(Material().equals(Material()));
    // Objects that compare equal must give the same hash for the same table size, whichever of the
    // two classes they are.
    EXPECT_EQ(plain.getHashCode(97), raw.getHashCode(97));
    Attributes notAMaterial;
    EXPECT_FALSE(plain.equals(notAMaterial));
}

TEST(Material, CopiesDoNotShareBytes) {
    Material original = materialOf("abc");
    Material copy(original);
    original.assign("xyz", 3);
    EXPECT_EQ(bytesOf(copy), "abc");
    // The caller owns the clone's reference, so the deleter calls release() instead of delete.
    std::unique_ptr<Object, void (*)(Object*)> clone(copy.clone(), [](Object* o) { o->release(); });
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->equals(copy));
}

TEST(Material, ArchiveRoundTrip) {
    std::string bytes;
    // 13 is odd, so the first 256 steps modulo 256 give each byte value once, zero included.
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(i * 13));
    Material material = materialOf(bytes);
    Attributes attributes;
    ASSERT_TRUE(material.save(Storage(&attributes)));
    EXPECT_TRUE(attributes.containsAttribute("material"));
    Material loaded = materialOf("old");
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(bytesOf(loaded), bytes);

    Attributes empty;
    // A missing entry is no error: the load succeeds and leaves the material empty, without the
    // bytes it held.
    ASSERT_TRUE(loaded.load(Storage(&empty)));
    EXPECT_TRUE(loaded.isEmpty());
}

TEST(Material, StreamsAndRawFiles) {
    std::string bytes(20000, '\0');
    // A period of 251 does not divide usual block sizes: 4096 bytes further on the pattern is
    // shifted by 80, so a lost or repeated block shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    MemoryStream source(bytes.data(), static_cast<int32>(bytes.size()));
    RawMaterial raw;
    raw.assign("stale", 5);
    ASSERT_TRUE(raw.load(static_cast<IStream&>(source)));
    EXPECT_EQ(bytesOf(raw), bytes);
    MemoryStream saved;
    ASSERT_TRUE(raw.save(static_cast<IStream&>(saved)));
    EXPECT_EQ(std::string(static_cast<const char*>(saved.getMemoryAddress()), saved.getSize()), bytes);
    FileType format;
    EXPECT_FALSE(raw.getFormat(format));
    EXPECT_FALSE(raw.writeTo(nullptr));
}

TEST(Material, ClearWipesTheBytesInPlace) {
    Material material = materialOf("secret key material");
    const uint8* data = material.getData();
    uint32 size = material.getSize();
    material.clear();
    EXPECT_TRUE(material.isEmpty());
    // Being fatal, this check also keeps the loop below from reading through a pointer that is no
    // longer the material's.
    ASSERT_EQ(material.getData(), data);  // the block stays, zeroed
    for (uint32 i = 0; i < size; ++i)
        EXPECT_EQ(data[i], 0) << i;
    // Assigning over old content wipes it as well.
    material.assign("0123456789", 10);
    material.assign("ab", 2);
    // Index 5 held '5' and lies beyond the two new bytes. The old pointer is used again, so this
    // relies on both assigns keeping the block.
    EXPECT_EQ(data[5], 0);
}

}  // namespace
