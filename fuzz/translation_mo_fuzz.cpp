// MO catalogues: any bytes are read without harm, and a catalogue that fails adds nothing.
// A catalogue that loads answers each of its keys with the text that the rules of contexts
// give, loads the same in the other byte order, and saves as PO.
#include "fuzz_support.h"

#include "quorix/translation.h"

#include <algorithm>
#include <utility>

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

// Loads the input into a fresh translation table while a listener records each entry the table
// reports. That recording is the reference for the rest: expectedText works out from it what a
// lookup must give, and a reload of the byte-swapped catalogue must report equal entries in the
// same order. The swap runs only after a successful load, because it reads counts and offsets out
// of the bytes without checking them.
struct Entry {
    std::string context;
    std::string key;
    std::u16string text;
    bool operator==(const Entry& other) const {
        return context == other.context && key == other.key && text == other.text;
    }
};

class Listener : public ITranslationListener {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The listener lives on the stack of load, so references are not counted and release must not
    // delete it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    void translationAdded(const CString& context, const CString& key, const String& text) override {
        entries.push_back({context.text(), key.text(), unitsOf(text)});
    }
    std::vector<Entry> entries;
};

// The caller owns the table and must release it, also when result reports a failure.
std::vector<Entry> load(const std::string& bytes, ITranslationTable*& table, tresult& result) {
    table = CreateTranslationTable();
    FUZZ_CHECK(table != nullptr, "no table");
    Listener listener;
    TestStream stream(bytes);
    result = table->loadMO(&stream, &listener);
    return listener.entries;
}

uint32 readWord(const std::string& bytes, size_t at, bool bigEndian) {
    const auto* p = reinterpret_cast<const uint8*>(bytes.data() + at);
    // Each byte is widened to uint32 first, since a byte of 0x80 or more shifted by 24 as an int
    // would reach the sign bit.
    return bigEndian ? uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]
                     : uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0];
}

void swapWord(std::string& bytes, size_t at) {
    std::swap(bytes[at], bytes[at + 3]);
    std::swap(bytes[at + 1], bytes[at + 2]);
}

// The catalogue with every number of its header and descriptor tables in the other byte order.
std::string otherByteOrder(const std::string& bytes) {
    // The magic number 0x950412DE starts with 0x95 only when stored big-endian. The cast matters
    // where char is signed.
    const bool bigEndian = uint8(bytes[0]) == 0x95;
    const uint32 count = readWord(bytes, 8, bigEndian);
    const uint32 tables[] = {readWord(bytes, 12, bigEndian), readWord(bytes, 16, bigEndian)};
    std::string swapped = bytes;
    for (size_t at = 0; at < 28; at += 4)
        swapWord(swapped, at);
    // Each table holds a length and an offset per string: 3 strings make 6 words, or 24 bytes. The
    // 64-bit product keeps a large count from wrapping.
    for (uint32 table : tables)
        for (uint64 i = 0; i < uint64(count) * 2; i++)
            swapWord(swapped, size_t(table + i * 4));
    return swapped;
}

// The translation that a lookup of key in context must give after the entries were added.
std::u16string expectedText(const std::vector<Entry>& entries, const std::string& context,
                            const std::string& key) {
    // A repeated context keeps its place but takes the newer text: a=x, b=y, a=z becomes a=z, b=y.
    // Then b gives y, while an empty or unknown context gives z.
    std::vector<std::pair<std::string, std::u16string>> translations;  // the key's contexts in order
    for (const Entry& e : entries) {
        if (e.key != key)
            continue;
        auto it = std::find_if(translations.begin(), translations.end(),
                               [&](const auto& t) { return t.first == e.context; });
        if (it == translations.end())
            translations.emplace_back(e.context, e.text);
        else
            it->second = e.text;
    }
    // front() needs at least one match, which holds because the caller asks only for keys taken
    // from the entries. A lone translation answers for every context.
    if (context.empty() || translations.size() == 1)
        return translations.front().second;
    for (const auto& t : translations)
        if (t.first == context)
            return t.second;
    return translations.front().second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ITranslationTable* table = nullptr;
    tresult result = kResultOk;
    const std::vector<Entry> entries = load(bytes, table, result);
    if (result != kResultOk) {
        FUZZ_CHECK(entries.empty(),
                   "a catalogue that failed added " + std::to_string(entries.size()) + " entries");
        table->release();
        return 0;
    }

    for (const Entry& e : entries) {
        // Entries with an empty key are not looked up, but still count in the comparison of the
        // two byte orders.
        if (e.key.empty())
            continue;
        String text;
        FUZZ_CHECK(table->getString(text, e.context.c_str(), e.key.c_str()) == kResultOk,
                   "key not found: " + escaped(e.key));
        // Compared with expectedText rather than e.text, since a later entry with the same context
        // and key replaces this one.
        FUZZ_CHECK(unitsOf(text) == expectedText(entries, e.context, e.key),
                   "key " + escaped(e.key) + " in context " + escaped(e.context) + " gives " +
                       escaped(toUTF8(text)));
    }

    TestStream po;
    FUZZ_CHECK(table->savePO(&po, false) == kResultOk, "savePO failed");
    table->release();

    ITranslationTable* other = nullptr;
    const std::vector<Entry> swappedEntries = load(otherByteOrder(bytes), other, result);
    FUZZ_CHECK(result == kResultOk && swappedEntries == entries, "the other byte order loads differently");
    other->release();
    return 0;
}
