// The XML parser with a content handler that does nothing, beside expat (16-bit characters)
// called directly with callbacks that do nothing, on the same generated 4 MB document read
// from memory in pieces of 8192 bytes. expat is set up the same way on both sides (the
// built-in entity declarations read as a foreign DTD, skipped entities reported), so the
// difference is the parser's own work: the names and attribute values as strings and the
// attribute dictionary of every element.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#ifndef XML_UNICODE
#define XML_UNICODE
#endif
#include <expat.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Deterministic pseudo-random numbers.
class Random {
public:
    uint32_t next(uint32_t range) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33) % range;
    }

private:
    uint64_t state = 0x5EED;
};

const char* const kWords[] = {"remote",  "parameter", "preset", "value", "channel", "gain",  "mute",
                              "tessaly", "device",    "signal", "meter", "curve",   "range", "unit"};

std::string words(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        if (i)
            text += ' ';
        text += kWords[random.next(14)];
    }
    return text;
}

void element(std::string& out, Random& random, int depth) {
    const char* name = kWords[random.next(14)];
    out.append(size_t(depth), '\t');
    out += '<';
    out += name;
    for (uint32_t i = 0, n = random.next(5); i < n; i++) {
        out += " a";
        out += std::to_string(i);
        out += "=\"";
        out += words(random, 1 + int(random.next(3)));
        if (random.next(4) == 0)
            out += " &amp; &lt;x&gt; &#233;";
        out += '"';
    }
    if (depth >= 5 || random.next(3) == 0) {
        out += '>';
        out += words(random, 2 + int(random.next(8)));
        switch (random.next(6)) {
            case 0:
                out += " &amp; &quot;quoted&quot; &#8364;";
                break;
            case 1:
                out += " &product; &#x2764;";
                break;
            case 2:
                out += "<![CDATA[ <raw> & ]]>";
                break;
            default:
                break;
        }
        out += "</";
        out += name;
        out += ">\r\n";
        return;
    }
    out += ">\r\n";
    for (uint32_t i = 0, n = 2 + random.next(4); i < n; i++)
        element(out, random, depth + 1);
    if (random.next(8) == 0) {
        out.append(size_t(depth + 1), '\t');
        out += "<!-- a comment -->\r\n";
    }
    out.append(size_t(depth), '\t');
    out += "</";
    out += name;
    out += ">\r\n";
}

const std::string& document() {
    static const std::string text = [] {
        Random random;
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<!DOCTYPE presets [<!ENTITY product \"Tessaly Remote\">]>\r\n"
            "<presets version=\"1\">\r\n";
        while (out.size() < 4 * 1024 * 1024)
            element(out, random, 1);
        out += "</presets>\r\n";
        return out;
    }();
    return text;
}

class NoOpHandler : public Quorix::IXmlContentHandler {
public:
    Quorix::tresult queryInterface(const Quorix::UID&, void** object) override {
        *object = nullptr;
        return Quorix::kNoInterface;
    }
    Quorix::uint32 retain() override { return 1; }
    Quorix::uint32 release() override { return 1; }
    Quorix::int32 startElement(const Quorix::String&, Quorix::IStringDictionary*) override { return 0; }
    Quorix::int32 endElement(const Quorix::String&) override { return 0; }
    Quorix::int32 characterData(const Quorix::uchar*, Quorix::int32) override { return 0; }
    Quorix::int32 processingInstruction(const Quorix::String&, const Quorix::String&) override { return 0; }
    Quorix::int32 startNamespace(const Quorix::String&, const Quorix::String&) override { return 0; }
    Quorix::int32 endNamespace(const Quorix::String&) override { return 0; }
};

void BM_XmlParser(benchmark::State& state) {
    const std::string& text = document();
    Quorix::MemoryStream stream;
    stream.write(text.data(), int(text.size()));
    NoOpHandler handler;
    for (auto _ : state) {
        stream.seek(0, Quorix::IStream::kSeekSet);
        Quorix::IXmlParser* parser = CreateXmlParser(false);
        parser->setHandler(&handler);
        if (parser->parse(&stream) != 0)
            state.SkipWithError("parse failed");
        parser->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void XMLCALL rawStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL rawEnd(void*, const XML_Char*) {}
void XMLCALL rawText(void*, const XML_Char*, int) {}
void XMLCALL rawInstruction(void*, const XML_Char*, const XML_Char*) {}
void XMLCALL rawSkipped(void*, const XML_Char*, int) {}

// The parser's built-in entity declarations, read for every external entity.
const char kEntities[] =
    "<!ENTITY tab \"&#9;\">\r\n<!ENTITY nl \"&#10;\">\r\n<!ENTITY cr \"&#13;\">\r\n"
    "<!ENTITY nbsp \"&#160;\">\r\n<!ENTITY copy \"&#169;\">\r\n<!ENTITY reg \"&#174;\">\r\n"
    "<!ENTITY euro \"&#8364;\">\r\n<!ENTITY trade \"&#8482;\">\r\n<!ENTITY heart \"&#10084;\">\r\n";

int XMLCALL rawExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*, const XML_Char*,
                              const XML_Char*) {
    XML_Parser entityParser = XML_ExternalEntityParserCreate(parser, context, nullptr);
    if (!entityParser)
        return XML_STATUS_ERROR;
    int result = XML_Parse(entityParser, kEntities, int(sizeof(kEntities) - 1), XML_TRUE);
    XML_ParserFree(entityParser);
    return result;
}

void BM_RawExpat(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, rawStart, rawEnd);
        XML_SetCharacterDataHandler(parser, rawText);
        XML_SetProcessingInstructionHandler(parser, rawInstruction);
        XML_UseForeignDTD(parser, XML_TRUE);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
        XML_SetExternalEntityRefHandler(parser, rawExternalEntity);
        XML_SetSkippedEntityHandler(parser, rawSkipped);
        size_t position = 0;
        bool ok = true;
        while (ok && position < text.size()) {
            size_t n = std::min<size_t>(8192, text.size() - position);
            void* buffer = XML_GetBuffer(parser, 8192);
            std::memcpy(buffer, text.data() + position, n);
            position += n;
            ok = XML_ParseBuffer(parser, int(n), XML_FALSE) == XML_STATUS_OK;
        }
        if (!ok || XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("parse failed");
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_XmlParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);

}  // namespace
