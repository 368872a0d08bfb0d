// Pieces of the XML tests' content handlers.
#pragma once

#include "uncounted.h"
#include "test_text.h"

#include "quorix/dictionary.h"
#include "quorix/xml.h"

#include <string>

namespace Quorix::Test {

// A content handler that lives on the stack: it answers no interface, counts no references
// and lets every event through.
class XmlHandler : public Uncounted<IXmlContentHandler> {
public:
    int32 startElement(const String&, IStringDictionary*) override { return 0; }
    int32 endElement(const String&) override { return 0; }
    int32 characterData(const uchar*, int32) override { return 0; }
    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }
};

// "<name key=value ...>" with each value between open and close.
inline std::string startTagText(const String& name, IStringDictionary* attributes, const char* open = "",
                                const char* close = "") {
    std::string out = "<" + toUTF8(name);
    for (int32 i = 0; i < attributes->count(); i++)
        out += " " + toUTF8(attributes->keyAt(i)) + "=" + open + toUTF8(attributes->valueAt(i)) + close;
    return out + ">";
}

}  // namespace Quorix::Test
