// Crypto material: a block of bytes (a key, an initial vector, a signature, signed data) held as
// an object, with base16, base32 and base64 text forms. A material's bytes are wiped before
// their memory is freed or overwritten.
#pragma once

#include "quorix/memorystream.h"
#include "quorix/storage/storableobject.h"

namespace Quorix {

class Material : public StorableObject {
public:
    DECLARE_CLASS(Material, StorableObject)

    Material() = default;
    Material(const Material& other);
    ~Material() override;
    Material& assign(const Material& other);
    // From size bytes at data.
    Material& assign(const void* data, uint32 size);

    const uint8* getData() const { return static_cast<const uint8*>(bytes.getMemoryAddress()); }
    uint32 getSize() const { return static_cast<uint32>(bytes.getSize()); }
    bool isEmpty() const { return getSize() == 0; }
    // The bytes as a stream: its position is the material's.
    IStream& getStream() { return bytes; }

    // Wipes the bytes and empties the material.
    void clear();

    // Writes every byte to stream; true when it took them all.
    bool writeTo(IStream* stream) const;
    // The whole rest of stream becomes the content.
    Material& readFrom(IStream* stream);

    // out becomes the bytes encoded by the text library's transformer of that class id
    // (ClassID::Base16Encoding, Base32Encoding or Base64Encoding); empty when it is unknown.
    void toText(MutableCString& out, const UID& transformer) const;
    void toBase64String(String& out) const;
    // The decoded text replaces the content (unchanged when no decoder can be made).
    Material& fromBase64(const CString& text);
    Material& fromBase64String(const String& text);

    // Object: equal to any material of the same bytes; hash over the bytes; the bytes as
    // uppercase base16; archived as the base64 text attribute "material".
    bool equals(const Object& other) const override;
    int32 getHashCode(int32 size) const override;
    bool toString(String& text, int32 flags = 0) const override;
    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

protected:
    // Wipes the bytes and rewinds to an empty content.
    void reset();

    // const: the stream's position moves while its bytes are read.
    mutable MemoryStream bytes;
};

// A material stored as a file of its own raw bytes.
class RawMaterial : public Material {
public:
    DECLARE_CLASS(RawMaterial, Material)

    RawMaterial() = default;
    RawMaterial(const RawMaterial&) = default;

    using Material::load;
    using Material::save;
    bool getFormat(FileType& format) const override;
    bool save(IStream& stream) const override;
    bool load(IStream& stream) override;
};

}  // namespace Quorix
