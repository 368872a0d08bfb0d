/*
 * Keeps bytes in a memory stream and turns them into text and back. New content from assign,
 * readFrom or fromBase64 is written only after reset has wiped the old; copying and archive
 * loading build on these. Text conversion pushes the bytes through a transformer stream, whose
 * result is complete only once that stream is released.
 */
#include "quorix/crypto/material.h"

#include "quorix/autoptr.h"
#include "quorix/istring.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/security/crypto.h"
#include "quorix/system/system.h"
#include "quorix/transform.h"

namespace Quorix {

DEFINE_CLASS_PERSISTENT(Material, StorableObject, "CryptoMaterial")
DEFINE_CLASS(RawMaterial, Material)

Material::Material(const Material& other) : StorableObject(other) {
    assign(other);
}

Material::~Material() {
    SecureWipe(bytes.getMemoryAddress(), bytes.getCapacity());
}

void Material::reset() {
    // The wipe covers the capacity, not just the size, since bytes of a longer earlier content may
    // lie behind the present end. It comes first, while address and capacity still describe the
    // buffer that held them.
    SecureWipe(bytes.getMemoryAddress(), bytes.getCapacity());
    bytes.seek(0, IStream::kSeekSet);
    bytes.setSize(0);
}

void Material::clear() {
    reset();
}

Material& Material::assign(const Material& other) {
    // Without this test a self-assignment would wipe the source before copying it.
    if (&other != this)
        assign(other.getData(), other.getSize());
    return *this;
}

// data must not point into this material's own bytes, because reset wipes them before the write.
// Null data or size 0 leaves the material empty.
Material& Material::assign(const void* data, uint32 size) {
    reset();
    if (data && size > 0)
        bytes.write(data, static_cast<int32>(size));
    return *this;
}

bool Material::writeTo(IStream* stream) const {
    int32 size = bytes.getSize();
    if (!stream)
        return false;
    // An empty material succeeds without touching the stream, though a null stream has already
    // failed above.
    return size == 0 || stream->write(bytes.getMemoryAddress(), size) == size;
}

Material& Material::readFrom(IStream* stream) {
    // The old content goes even when stream is null or no file utilities exist; the material is
    // then empty.
    reset();
    if (IFileUtilities* utilities = GetFileUtilities(); utilities && stream)
        utilities->copyStream(&bytes, stream, nullptr, -1);
    return *this;
}

void Material::toText(MutableCString& out, const UID& transformer) const {
    out = MutableCString();
    auto encoder = adopt(CreateDataTransformer(transformer, 1));
    if (!encoder)
        return;
    MemoryStream text;
    {
        // The inner block ends the stream's life before text is read. Base64 shows why: the bytes
        // 4D 61 become "TWE=", and that padding can be settled only when no more input follows.
        auto stream = adopt(CreateTransformStream(&text, encoder.get(), true));
        if (!stream)
            return;
        if (getSize() > 0)
            stream->write(getData(), static_cast<int32>(getSize()));
    }  // releasing the stream writes the last group
    if (text.getSize() > 0)
        out.append(static_cast<const char*>(text.getMemoryAddress()), text.getSize());
}

void Material::toBase64String(String& out) const {
    MutableCString text;
    toText(text, ClassID::Base64Encoding);
    out = String::fromASCII(text.str());
}

Material& Material::fromBase64(const CString& text) {
    auto decoder = adopt(CreateDataTransformer(ClassID::Base64Encoding, 0));
    if (!decoder)
        return *this;
    reset();
    // Declared after decoder, so on return it is released first, while the decoder still exists.
    auto stream = adopt(CreateTransformStream(&bytes, decoder.get(), true));
    if (stream && text.length() > 0)
        stream->write(text.str(), text.length());
    return *this;
}

Material& Material::fromBase64String(const String& text) {
    return fromBase64(MutableCString(text, Encoding::kASCII));
}

bool Material::equals(const Object& other) const {
    if (&other == this)
        return true;
    // Derived classes pass too, so a RawMaterial can equal a plain Material; the test also makes
    // the cast below valid.
    if (!other.canCast(&Material::metaClass))
        return false;
    const auto& material = static_cast<const Material&>(other);
    uint32 size = getSize();
    if (size != material.getSize())
        return false;
    const uint8* a = getData();
    const uint8* b = material.getData();
    for (uint32 i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

int32 Material::getHashCode(int32 size) const {
    if (size <= 0)
        return 0;
    // Clearing the top bit keeps the value non-negative, and the remainder puts it in 0 to size -
    // 1: a raw hash of 0x80000005 becomes 5, which for size 4 gives 1.
    uint32 hash = Hash(getData(), getSize(), 0) & 0x7FFFFFFFu;
    return static_cast<int32>(hash % static_cast<uint32>(size));
}

bool Material::toString(String& text, int32) const {
    static const char digits[] = "0123456789ABCDEF";
    MutableCString hex;
    const uint8* data = getData();
    for (uint32 i = 0; i < getSize(); ++i) {
        hex.appendChar(digits[data[i] >> 4]);
        hex.appendChar(digits[data[i] & 15]);
    }
    text = String::fromASCII(hex.str());
    return true;
}

bool Material::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    String text;
    if (attributes)
        attributes->getString("material", text);
    // With no attribute the text is empty, so decoding it clears the material, and loading still
    // succeeds.
    fromBase64String(text);
    return true;
}

bool Material::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    String text;
    toBase64String(text);
    return attributes->setString("material", text);
}

bool RawMaterial::getFormat(FileType&) const {
    return false;
}

bool RawMaterial::save(IStream& stream) const {
    return writeTo(&stream);
}

bool RawMaterial::load(IStream& stream) {
    // An empty stream gives an empty material and still counts as loaded.
    readFrom(&stream);
    return true;
}

}  // namespace Quorix
