// A signed message: the signed data, the signature value and optional key information, each
// crypto material.
#pragma once

#include "quorix/crypto/material.h"

namespace Quorix {

// Holds the three parts; its archive form is empty.
class SignedMessage : public StorableObject {
public:
    DECLARE_CLASS(SignedMessage, StorableObject)

    SignedMessage() = default;
    SignedMessage(const SignedMessage& other);

    Material signedData;
    Material signatureValue;
    Material keyInfo;  // empty when there is none

    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
};

// Stored as a small XML document (UTF-8, LF line ends):
//   <rootName>
//     <SignedData>base64</SignedData>
//     <SignatureValue>base64</SignatureValue>
//     <KeyInfo>base64</KeyInfo>            (only when keyInfo is not empty)
//   </rootName>
class SignedXmlMessage : public SignedMessage {
public:
    DECLARE_CLASS(SignedXmlMessage, SignedMessage)

    // An empty name gives "Signature".
    explicit SignedXmlMessage(const CString& rootName = CString());
    SignedXmlMessage(const SignedXmlMessage& other) = default;

    const CString& getRootName() const { return rootName; }

    using SignedMessage::load;
    using SignedMessage::save;
    // True when the whole document was written.
    bool save(IStream& stream) const override;
    // False, and nothing changed, for XML that does not parse, a document element of another
    // name, or a missing SignedData or SignatureValue. A missing KeyInfo keeps keyInfo.
    bool load(IStream& stream) override;

private:
    MutableCString rootName;
};

}  // namespace Quorix
