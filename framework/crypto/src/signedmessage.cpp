/*
 * Writes a signed message as XML and reads it back. Saving turns each material into base64 text in
 * an element below the root. Loading lets the parser drive a MessageReader, which tracks the
 * element depth and gathers the text of the root's direct children. Name and required parts are
 * checked before any material changes, so a rejected document leaves the message as it was.
 */
#include "quorix/crypto/signedmessage.h"

#include "quorix/autoptr.h"
#include "quorix/dictionary.h"
#include "quorix/istring.h"
#include "quorix/xml.h"

namespace Quorix {

DEFINE_CLASS(SignedMessage, StorableObject)
DEFINE_CLASS(SignedXmlMessage, SignedMessage)

namespace {

const char kSignedData[] = "SignedData";
const char kSignatureValue[] = "SignatureValue";
const char kKeyInfo[] = "KeyInfo";

// Collects the document element's name and the texts of its direct children.
class MessageReader : public IXmlContentHandler {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The reader lives on the stack of load, so references are not counted and a release never
    // deletes it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    int32 startElement(const String& name, IStringDictionary*) override {
        ++depth;
        if (depth == 1) {
            rootName = name;
        } else if (depth == 2) {
            // An element of an unknown name leaves this null, so its text is dropped.
            current = nullptr;
            for (Part& part : parts) {
                // The first element of a name wins: a second SignedData finds its part already
                // marked and its text is ignored.
                if (name == String::fromASCII(part.name) && !part.found) {
                    current = &part;
                    part.found = true;
                }
            }
        }
        return 0;
    }
    int32 endElement(const String&) override {
        // Tested before the decrement, while depth is still that of the element being closed.
        if (depth == 2)
            current = nullptr;
        --depth;
        return 0;
    }
    int32 characterData(const uchar* text, int32 length) override {
        // Text may arrive in several pieces, hence the append. The depth test leaves out nested
        // elements: <SignedData>ab<x>cd</x>ef</SignedData> yields "abef", since "cd" comes at
        // depth 3 while current stays set.
        if (depth == 2 && current)
            current->text.append(text, length);
        return 0;
    }
    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }

    struct Part {
        const char* name;
        String text;
        bool found = false;
    };
    // load unpacks these by position, so the order must stay data, signature, key information.
    Part parts[3] = {{kSignedData, String(), false}, {kSignatureValue, String(), false}, {kKeyInfo, String(), false}};
    String rootName;

private:
    int32 depth = 0;
    Part* current = nullptr;
};

}  // namespace

SignedMessage::SignedMessage(const SignedMessage& other)
    : StorableObject(other),
      signedData(other.signedData),
      signatureValue(other.signatureValue),
      keyInfo(other.keyInfo) {}

bool SignedMessage::load(const Storage&) {
    return true;
}

bool SignedMessage::save(const Storage&) const {
    return true;
}

SignedXmlMessage::SignedXmlMessage(const CString& name) : rootName(name.length() > 0 ? name : CString("Signature")) {}

bool SignedXmlMessage::save(IStream& stream) const {
    auto writer = adopt(CreateXmlWriter());
    auto attributes = adopt(CreateStringDictionary());
    if (!writer || !attributes)
        return false;
    writer->setLineFormat(LineFormat::kLF);
    if (writer->beginDocument(&stream, Encoding::kUTF8) != kResultOk)
        return false;
    String root = String::fromASCII(rootName.str());
    bool written = writer->startElement(root, attributes.get()) == kResultOk;
    const struct {
        const char* name;
        // A reference, so the secrets and signatures are not copied, and the address can be
        // compared below.
        const Material& material;
    } parts[] = {{kSignedData, signedData}, {kSignatureValue, signatureValue}, {kKeyInfo, keyInfo}};
    for (const auto& part : parts) {
        // Compared by address because only the key information may be left out; an empty
        // signedData still gets its element, which load requires.
        if (&part.material == &keyInfo && keyInfo.isEmpty())
            continue;
        String text;
        part.material.toBase64String(text);
        written = written && writer->writeElement(String::fromASCII(part.name), text) == kResultOk;
    }
    written = written && writer->endElement(root) == kResultOk;
    // endDocument stands first so that it runs even after an earlier write failed.
    return writer->endDocument() == kResultOk && written;
}

bool SignedXmlMessage::load(IStream& stream) {
    auto parser = adopt(CreateXmlParser(false));
    if (!parser)
        return false;
    parser->setQuiet(true);
    MessageReader reader;
    parser->setHandler(&reader);
    bool parsed = parser->parse(&stream) == 0;
    // Detached because reader, declared after parser, is destroyed before it.
    parser->setHandler(nullptr);
    if (!parsed || reader.rootName.isEmpty())
        return false;
    if (MutableCString(reader.rootName, Encoding::kUTF8) != rootName)
        return false;
    const auto& [data, signature, info] = reader.parts;
    if (!data.found || !signature.found)
        return false;
    signedData.fromBase64String(data.text);
    signatureValue.fromBase64String(signature.text);
    // A KeyInfo element that is present but empty does clear keyInfo.
    if (info.found)
        keyInfo.fromBase64String(info.text);
    return true;
}

}  // namespace Quorix
