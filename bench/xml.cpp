// The XML parser with a content handler that does nothing, beside expat (16-bit characters)
// called directly with callbacks that do nothing, on the same generated 4 MB document read
// from memory in pieces of 8192 bytes. expat is set up the same way on both sides (the
// built-in entity declarations read as a foreign DTD, skipped entities reported), so the
// difference is the parser's own work: the names and attribute values as strings and the
// attribute dictionary of every element.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include "xml_support.h"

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

void BM_XmlParser(benchmark::State& state) {
    Bench::runXmlParser(state, document());
}

void BM_RawExpat(benchmark::State& state) {
    Bench::runRawExpat(state, document());
}

BENCHMARK(BM_XmlParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);

}  // namespace
