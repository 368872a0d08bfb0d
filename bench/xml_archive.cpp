// A settings-sized XML archive: 50 sections of 100 attributes each (5,000 attributes: integers,
// doubles, words and texts that need the string mark), as nested attribute lists of one root.
//
//   BM_XmlArchiveSave   XmlArchive writes the tree into a memory stream.
//   BM_XmlArchiveLoad   XmlArchive reads those bytes back into a new tree: parsing, converting
//                       every name and value and building the lists (the tree is destroyed
//                       outside the measured time).
//   BM_XmlParser        the text library's XML parser (which the archive reads with) on the same
//                       bytes with a handler that does nothing: the parser's share of a load.
//   BM_RawExpat         expat (16-bit characters, the build the archive reads with, set up as
//                       the parser sets it up) parses the same bytes from memory in pieces of
//                       8192 bytes with callbacks that do nothing: the floor of any reader on
//                       that parser. The archive's load is to run at least half this speed.
//   BM_RawExpatUtf8     expat's default 8-bit build with its default set-up, for comparison.
#include "quorix/memorystream.h"
#include "quorix/object/attributequeue.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/xml.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "test_stream.h"
#include "xml_support.h"

namespace {

using namespace Quorix;

constexpr int kSections = 50;
constexpr int kValuesPerSection = 100;

Attributes* makeSettings() {
    static const char* const words[] = {"remote", "mixer", "channel", "transport", "preset", "meter"};
    auto* root = new Attributes;
    root->setString("name", String::fromUTF8("Tessaly Remote"));
    for (int s = 0; s < kSections; s++) {
        auto* section = new Attributes;
        for (int v = 0; v < kValuesPerSection; v++) {
            std::string name = std::string(words[v % 6]) + "Value" + std::to_string(v);
            CString key = makeAttributeName(name.c_str());
            switch (v % 4) {
                case 0:
                    section->setInt(key, int64(v) * 7919 - 100000);
                    break;
                case 1:
                    section->setFloat(key, double(v) / 7.0);
                    break;
                case 2:
                    section->setString(key, String::fromUTF8((std::string(words[(v + s) % 6]) + " " +
                                                              words[(v * 3) % 6] + " & <more>")
                                                                 .c_str()));
                    break;
                default:
                    section->setString(key, String::fromUTF8("1.50"));  // written with the mark
                    break;
            }
        }
        std::string id = "Section" + std::to_string(s);
        root->setObject(makeAttributeName(id.c_str()), section, IAttributeList::kTakeOver);
    }
    return root;
}

const std::string& document() {
    static const std::string text = [] {
        Attributes* tree = makeSettings();
        MemoryStream stream;
        XmlArchive archive(&stream);
        archive.save("Settings", *tree);
        tree->release();
        return Test::bytesOf(stream);
    }();
    return text;
}

void BM_XmlArchiveSave(benchmark::State& state) {
    Attributes* tree = makeSettings();
    MemoryStream stream;
    for (auto _ : state) {
        stream.setSize(0);
        stream.seek(0, IStream::kSeekSet);
        XmlArchive archive(&stream);
        if (!archive.save("Settings", *tree))
            state.SkipWithError("save failed");
    }
    tree->release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
    state.counters["attributes"] = kSections * kValuesPerSection;
}

void BM_XmlArchiveLoad(benchmark::State& state) {
    const std::string& text = document();
    MemoryStream stream;
    stream.write(text.data(), int32(text.size()));
    AllowedClasses none;
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        auto* tree = new Attributes;
        XmlArchive archive(&stream);
        if (!archive.load("Settings", *tree, none) || tree->countAttributes() != kSections + 1)
            state.SkipWithError("load failed");
        state.PauseTiming();  // destroying the tree is no part of loading it
        tree->release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_XmlParser(benchmark::State& state) {
    Bench::runXmlParser(state, document());
}

void BM_RawExpat(benchmark::State& state) {
    Bench::runRawExpat(state, document());
}

// expat's 8-bit build, loaded by name so that its symbols do not meet the 16-bit build's.
void BM_RawExpatUtf8(benchmark::State& state) {
    using Create = void* (*)(const char*);
    using SetElement =
        void (*)(void*, void (*)(void*, const char*, const char**), void (*)(void*, const char*));
    using SetText = void (*)(void*, void (*)(void*, const char*, int));
    using GetBuffer = void* (*)(void*, int);
    using ParseBuffer = int (*)(void*, int, int);
    using Parse = int (*)(void*, const char*, int, int);
    using Free = void (*)(void*);
    void* library = dlopen("libexpat.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        state.SkipWithError("libexpat.so.1 not found");
        return;
    }
    auto create = reinterpret_cast<Create>(dlsym(library, "XML_ParserCreate"));
    auto setElement = reinterpret_cast<SetElement>(dlsym(library, "XML_SetElementHandler"));
    auto setText = reinterpret_cast<SetText>(dlsym(library, "XML_SetCharacterDataHandler"));
    auto getBuffer = reinterpret_cast<GetBuffer>(dlsym(library, "XML_GetBuffer"));
    auto parseBuffer = reinterpret_cast<ParseBuffer>(dlsym(library, "XML_ParseBuffer"));
    auto parse = reinterpret_cast<Parse>(dlsym(library, "XML_Parse"));
    auto free = reinterpret_cast<Free>(dlsym(library, "XML_ParserFree"));
    const std::string& text = document();
    for (auto _ : state) {
        void* parser = create(nullptr);
        setElement(
            parser, [](void*, const char*, const char**) {}, [](void*, const char*) {});
        setText(parser, [](void*, const char*, int) {});
        size_t position = 0;
        bool ok = true;
        while (ok && position < text.size()) {
            size_t n = std::min<size_t>(8192, text.size() - position);
            void* buffer = getBuffer(parser, 8192);
            std::memcpy(buffer, text.data() + position, n);
            position += n;
            ok = parseBuffer(parser, int(n), 0) == 1;
        }
        if (!ok || parse(parser, nullptr, 0, 1) != 1)
            state.SkipWithError("parse failed");
        free(parser);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_XmlArchiveSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlArchiveLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlParser)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawExpatUtf8)->Unit(benchmark::kMicrosecond);

}  // namespace
