/*
 * Writes signed messages as XML with Base64 element texts and reads them back, through memory
 * streams wrapped by the two helpers. Signed data and signature are required and key info is
 * optional. A load either succeeds or leaves signed data and signature as they were.
 */
#include "crypto_support.h"
#include "quorix/crypto/signedmessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;
using Quorix::Testing::bytesOf;
using Quorix::Testing::setBytes;

namespace {

// EXPECT and not ASSERT, because a fatal check cannot return from a function with a result; after
// a failed save the caller gets whatever was written.
std::string saved(const SignedXmlMessage& message) {
    MemoryStream stream;
    EXPECT_TRUE(message.save(static_cast<IStream&>(stream)));
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), stream.getSize());
}

// The result is handed back unchecked, since some tests expect the load to succeed and others
// expect a refusal.
bool loadText(SignedXmlMessage& message, const std::string& text) {
    MemoryStream stream(text.data(), static_cast<int32>(text.size()));
    return message.load(static_cast<IStream&>(stream));
}

TEST(SignedXmlMessage, RoundTripWithAndWithoutKeyInfo) {
    // The explicit length 8 keeps the zero byte and "info" behind it, which the constructor would
    // otherwise cut off.
    for (const std::string& info : {std::string(), std::string("key\0info", 8)}) {
        SCOPED_TRACE(info.size());
        SignedXmlMessage message;
        setBytes(message.signedData, "the signed data");
        setBytes(message.signatureValue, std::string("\x00\x01\xfe\xff", 4));
        setBytes(message.keyInfo, info);
        std::string text = saved(message);
        EXPECT_NE(text.find("<Signature>"), std::string::npos);
        // The 15 bytes make exactly 20 Base64 characters, without padding, and the element holds
        // them with no white space around them.
        EXPECT_NE(text.find("<SignedData>dGhlIHNpZ25lZCBkYXRh</SignedData>"), std::string::npos) << text;
        EXPECT_EQ(text.find("KeyInfo") != std::string::npos, !info.empty()) << text;

        SignedXmlMessage loaded;
        // Shows what a document without KeyInfo does: the load succeeds and the old key info
        // stays, so a message used again can carry key info from an earlier document.
        setBytes(loaded.keyInfo, "kept");
        ASSERT_TRUE(loadText(loaded, text));
        EXPECT_EQ(bytesOf(loaded.signedData), "the signed data");
        EXPECT_EQ(bytesOf(loaded.signatureValue), std::string("\x00\x01\xfe\xff", 4));
        EXPECT_EQ(bytesOf(loaded.keyInfo), info.empty() ? "kept" : info);
    }
}

TEST(SignedXmlMessage, RefusedDocumentsChangeNothing) {
    struct Case {
        const char* name;
        const char* root;
        const char* text;
    } cases[] = {
        {"other root", "Envelope", "<Signature><SignedData>YQ==</SignedData><SignatureValue>Yg==</SignatureValue></Signature>"},
        {"default root", "", "<Envelope><SignedData>YQ==</SignedData><SignatureValue>Yg==</SignatureValue></Envelope>"},
        {"no signed data", "", "<Signature><SignatureValue>Yg==</SignatureValue></Signature>"},
        {"no signature", "", "<Signature><SignedData>YQ==</SignedData></Signature>"},
        {"nested too deep", "", "<Signature><x><SignedData>YQ==</SignedData><SignatureValue>Yg==</SignatureValue></x></Signature>"},
        {"not well-formed", "", "<Signature><SignedData>YQ==</SignatureValue></Signature>"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root name given here decides which documents are accepted: the first case is a
        // complete Signature document, refused because Envelope is asked for.
        SignedXmlMessage message(c.root);
        setBytes(message.signedData, "old data");
        setBytes(message.signatureValue, "old signature");
        EXPECT_FALSE(loadText(message, c.text));
        // In the "no signature" case a valid SignedData, "a", comes before the lack can be
        // noticed. Storing each element as it is read would leave "a" here, so fields may change
        // only once the whole document is accepted.
        EXPECT_EQ(bytesOf(message.signedData), "old data");
        EXPECT_EQ(bytesOf(message.signatureValue), "old signature");
    }
}

TEST(SignedXmlMessage, OwnRootNameAndLineBreaksInTheText) {
    SignedXmlMessage message("Envelope");
    EXPECT_STREQ(message.getRootName().str(), "Envelope");
    ASSERT_TRUE(loadText(message,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Envelope>\n"
                         "  <SignedData>\n    Zm9v\n    YmFy\n  </SignedData>\n"
                         "  <SignatureValue>Yg==</SignatureValue>\n  <KeyInfo>Yw==</KeyInfo>\n</Envelope>\n"));
    // White space inside the element is skipped: "Zm9v" gives "foo" and "YmFy" gives "bar", joined
    // without the line break.
    EXPECT_EQ(bytesOf(message.signedData), "foobar");
    EXPECT_EQ(bytesOf(message.signatureValue), "b");
    EXPECT_EQ(bytesOf(message.keyInfo), "c");

    // The copy must take over the root name as well as the materials, or it would accept other
    // documents than its source.
    SignedXmlMessage copy(message);
    EXPECT_STREQ(copy.getRootName().str(), "Envelope");
    EXPECT_TRUE(copy.signedData.equals(message.signedData));
}

}  // namespace
