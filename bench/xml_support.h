// Helpers of the XML benchmarks: expat (16-bit characters, the build the text library reads
// with) called directly with callbacks that do nothing, set up as the text library's parser sets
// it up (the built-in entity declarations read as a foreign DTD, skipped entities reported) and
// reading a document from memory in pieces of 8192 bytes as the parser does.
#pragma once

#ifndef XML_UNICODE
#define XML_UNICODE
#endif
#include <expat.h>

#include "test_xml.h"

#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Bench {

// The parser's built-in entity declarations, read for every external entity.
inline int XMLCALL readBuiltInEntities(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                       const XML_Char*, const XML_Char*) {
    static const char entities[] =
        "<!ENTITY tab \"&#9;\">\r\n<!ENTITY nl \"&#10;\">\r\n<!ENTITY cr \"&#13;\">\r\n"
        "<!ENTITY nbsp \"&#160;\">\r\n<!ENTITY copy \"&#169;\">\r\n<!ENTITY reg \"&#174;\">\r\n"
        "<!ENTITY euro \"&#8364;\">\r\n<!ENTITY trade \"&#8482;\">\r\n<!ENTITY heart \"&#10084;\">\r\n";
    XML_Parser entityParser = XML_ExternalEntityParserCreate(parser, context, nullptr);
    if (!entityParser)
        return XML_STATUS_ERROR;
    int result = XML_Parse(entityParser, entities, int(sizeof(entities) - 1), XML_TRUE);
    XML_ParserFree(entityParser);
    return result;
}

// Whether expat read the whole document without error.
inline bool parseWithExpat(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    XML_SetProcessingInstructionHandler(parser, [](void*, const XML_Char*, const XML_Char*) {});
    XML_UseForeignDTD(parser, XML_TRUE);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    XML_SetExternalEntityRefHandler(parser, readBuiltInEntities);
    XML_SetSkippedEntityHandler(parser, [](void*, const XML_Char*, int) {});
    size_t position = 0;
    bool ok = true;
    while (ok && position < text.size()) {
        size_t n = std::min<size_t>(8192, text.size() - position);
        void* buffer = XML_GetBuffer(parser, 8192);
        std::memcpy(buffer, text.data() + position, n);
        position += n;
        ok = XML_ParseBuffer(parser, int(n), XML_FALSE) == XML_STATUS_OK;
    }
    ok = ok && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// The measured loop of the text library's XML parser with a handler that does nothing.
inline void runXmlParser(benchmark::State& state, const std::string& text) {
    Quorix::MemoryStream stream;
    stream.write(text.data(), int(text.size()));
    Quorix::Test::XmlHandler handler;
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

// The measured loop of parseWithExpat.
inline void runRawExpat(benchmark::State& state, const std::string& text) {
    for (auto _ : state)
        if (!parseWithExpat(text))
            state.SkipWithError("parse failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace Bench
