// XML parser: any bytes are read without harm. Elements end in the order they began; a
// document that reads has one root element that is closed at the end. Reading the stream in
// small pieces gives the same result as reading it in large ones, and for a document that
// reads, the same events.
#include "fuzz_support.h"
#include "test_xml.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

// Records the events as text, adjacent character data joined, and checks the nesting.
class Recorder : public Test::XmlHandler {
public:
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        flushText();
        FUZZ_CHECK(attributes != nullptr, "<" + toUTF8(name));
        events.push_back(Test::startTagText(name, attributes, "\"", "\""));
        if (open.empty())
            roots++;
        open.push_back(unitsOf(name));
        return 0;
    }
    int32 endElement(const String& name) override {
        flushText();
        FUZZ_CHECK(!open.empty(), "end of element " + toUTF8(name) + " with none open");
        FUZZ_CHECK(open.back() == unitsOf(name),
                   "end of element " + toUTF8(name) + " that did not begin last");
        open.pop_back();
        events.push_back("</" + toUTF8(name) + ">");
        return 0;
    }
    int32 characterData(const uchar* text, int32 length) override {
        FUZZ_CHECK(length >= 0 && (text != nullptr || length == 0), "character data");
        this->text.append(text, size_t(length));
        return 0;
    }
    int32 processingInstruction(const String& target, const String& data) override {
        flushText();
        events.push_back("<?" + toUTF8(target) + " " + toUTF8(data) + "?>");
        return 0;
    }
    int32 startNamespace(const String& prefix, const String& uri) override {
        flushText();
        events.push_back("ns+" + toUTF8(prefix) + "=" + toUTF8(uri));
        return 0;
    }
    int32 endNamespace(const String& prefix) override {
        flushText();
        events.push_back("ns-" + toUTF8(prefix));
        return 0;
    }

    void flushText() {
        if (!text.empty())
            events.push_back("text:" + toUTF8(text.c_str(), int32(text.size())));
        text.clear();
    }

    std::vector<std::string> events;
    std::vector<std::u16string> open;
    std::u16string text;
    int roots = 0;
};

struct Outcome {
    int32 result = 0;
    std::string message;
    std::vector<std::string> events;
};

Outcome parse(const std::string& document, bool namespaces, int32 readChunk) {
    IXmlParser* parser = CreateXmlParser(namespaces);
    FUZZ_CHECK(parser != nullptr, "no parser");
    Recorder recorder;
    parser->setHandler(&recorder);
    TestStream stream(document);
    stream.readChunk = readChunk;
    Outcome outcome;
    outcome.result = parser->parse(&stream);
    recorder.flushText();
    outcome.message = toUTF8(parser->getErrorMessage());
    parser->release();

    FUZZ_CHECK(outcome.result == 0 || outcome.result == 1,
               "parse answered " + std::to_string(outcome.result));
    if (outcome.result == 0) {
        FUZZ_CHECK(recorder.open.empty(), "a document that reads leaves elements open");
        FUZZ_CHECK(recorder.roots == 1, std::to_string(recorder.roots) + " root elements");
        FUZZ_CHECK(outcome.message.empty(), "message after success: " + outcome.message);
    } else {
        FUZZ_CHECK(!outcome.message.empty(), "no message for a reading error");
    }
    outcome.events = std::move(recorder.events);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    const bool namespaces = size % 2 == 1;
    const Outcome whole = parse(document, namespaces, 1 << 30);
    const Outcome pieces = parse(document, namespaces, int32(1 + size % 7));
    // Where expat places an error may depend on the pieces (a line end split between two of
    // them), and so may the text it delivers before the error: only results are compared then.
    FUZZ_CHECK(whole.result == pieces.result, "whole: " + std::to_string(whole.result) + " " + whole.message +
                                                  "\npieces: " + std::to_string(pieces.result) + " " +
                                                  pieces.message);
    if (whole.result == 0 && whole.events != pieces.events) {
        size_t i = 0;
        while (i < whole.events.size() && i < pieces.events.size() && whole.events[i] == pieces.events[i])
            ++i;
        fail(__FILE__, __LINE__, "same events in pieces",
             "event " + std::to_string(i) + ": " +
                 escaped(i < whole.events.size() ? whole.events[i] : "<end>") + " / " +
                 escaped(i < pieces.events.size() ? pieces.events[i] : "<end>"));
    }
    return 0;
}
