// Translation tables: message and variable maps, MO catalogue reader and PO writer.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "markup_writer.h"
#include "quorix/containers.h"
#include "quorix/quorixtext.h"
#include "text_streamer.h"

namespace Quorix {
namespace {

// Both tables are created with this count, and bucketOf relies on it.
constexpr int32 kTranslationBuckets = 100;

// Hash of an 8-bit text, bytes taken as signed values, 32-bit wrapping arithmetic: only the
// first two and the last two bytes of a text of four or more bytes count.
uint32 translationHash(const char* text) {
    const size_t n = std::strlen(text);
    // Bytes from 0x80 up are widened with their sign: 0xE9 enters the sum as 0xFFFFFFE9.
    auto b = [text](size_t i) { return static_cast<uint32>(static_cast<int32>(static_cast<int8>(text[i]))); };
    uint32 h = 0;
    if (n >= 4) {
        h = ((b(0) * 257u + b(1)) * 257u + b(n - 2)) * 257u + b(n - 1);
    } else {
        for (size_t i = 0; i < n; i++)
            h = h * 257u + b(i);
    }
    // The length counts as well. For "ab", h is 97 * 257 + 98 = 25027; shifted left by 2 it is
    // 100108, and the sum 125135 falls into bucket 35 of 100.
    return h + (h << (n % 32));
}

// Bucket for a lookup by text. It must agree with entryBucket, which places the records: if the
// two differed, findRecord would search the wrong bucket and miss existing keys.
int32 bucketOf(const char* text) {
    return static_cast<int32>((translationHash(text) & 0x7FFFFFFFu) % uint32(kTranslationBuckets));
}

// Handed to the HashTable constructor as its bucket function. The cast requires that each entry of
// such a table is a KeyedHashEntry with its key already set.
int32 entryBucket(const HashEntry* entry, int32 bucketCount) {
    const char* key = static_cast<const KeyedHashEntry*>(entry)->key;
    return static_cast<int32>((translationHash(key) & 0x7FFFFFFFu) % uint32(bucketCount));
}

// A private, terminated copy of text; null when memory is short.
char* copyText(const char* text, size_t length) {
    // length leaves out the terminator, hence the extra byte.
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// One wording of a message. text is stored with its variables already replaced.
struct Translation {
    CString context;  // shares the caller's text object, or holds a private copy
    String text;
};

// All translations of one key, at most one for each context. The first one doubles as the fallback
// when a requested context is not found.
struct MessageRecord : KeyedHashEntry {
    Vector<Translation> translations{5};
};

struct VariableRecord : KeyedHashEntry {
    String value;
};

// The first record of key in its bucket, or null.
KeyedHashEntry* findRecord(HashTable* table, const char* key) {
    // Long keys with equal length, beginning and ending share a hash, so the full comparison
    // decides. The record stays in the table, and the caller casts it to the record type that this
    // table holds.
    for (auto* node = table->bucket(bucketOf(key)).getHead(); node; node = node->next) {
        auto* entry = static_cast<KeyedHashEntry*>(node->item);
        if (std::strcmp(entry->key, key) == 0)
            return entry;
    }
    return nullptr;
}

// Decides where a variable name ends: digits and underscores are not part of it, so "$App2" names
// "App" followed by a plain "2".
bool isAsciiLetter(uchar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the bytes form well-formed UTF-8 (shortest forms, no surrogates, up to U+10FFFF).
bool isValidUTF8(const uint8* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8 c = s[i];
        if (c < 0x80) {
            i++;
            continue;
        }
        size_t extra;
        uint32 minimum;
        uint32 cp;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are
        // continuation bytes, so they all end in the refusal below.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, minimum = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, minimum = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, minimum = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its extra bytes must fit into what is left; this keeps the loop below
        // from reading past the end.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; k++) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The minimum catches longer forms of small values: E0 80 80 yields 0, below 0x800. ED A0
        // 80 yields 0xD800, a surrogate, and is refused too.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// An 8-bit key or context as characters: ASCII stays ASCII; non-ASCII keys are read as
// UTF-8 when they are well-formed UTF-8 (a catalogue's msgids are), else one unit per byte.
String keyToString(const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; i++)
        if (static_cast<uint8>(text[i]) >= 0x80) {
            // The check covers the whole text, so one look at the first non-ASCII byte settles the
            // choice and the loop can stop.
            if (isValidUTF8(reinterpret_cast<const uint8*>(text), n))
                return String::fromUTF8(text, static_cast<int32>(n));
            break;
        }
    return String::fromASCII(text);
}

String decodeReferences(const String& text) {
    String decoded;
    XmlEscaper::instance().decode(decoded, text);
    return decoded;
}

// ---------------------------------------------------------------------------------------
// MO catalogues

constexpr uint32 kMagic = 0x950412DEu;
// What the magic number looks like when a big-endian file is read in little-endian order; it
// selects the byte order for all later numbers.
constexpr uint32 kMagicSwapped = 0xDE120495u;
// Seven 32-bit numbers.
constexpr uint64 kHeaderSize = 28;

// One message of a catalogue, ready to be added.
struct CatalogueEntry {
    // Stays empty for a message without a context.
    std::string context;
    std::string key;
    String text;
};

// Reads exactly count bytes (streams may deliver less per call); false when they do not come.
bool readFully(IStream* stream, void* buffer, uint64 count) {
    auto* out = static_cast<uint8*>(buffer);
    while (count > 0) {
        // read takes a signed 32-bit count, so larger requests are split into pieces of at most 1
        // GiB.
        const int32 chunk = count > 0x40000000u ? 0x40000000 : static_cast<int32>(count);
        const int32 n = stream->read(out, chunk);
        // A count above the request would move out past the buffer and make the unsigned remainder
        // wrap.
        if (n <= 0 || n > chunk)
            return false;
        out += n;
        count -= uint64(n);
    }
    return true;
}

bool seekTo(IStream* stream, uint64 position) {
    return stream->seek(static_cast<int64>(position), IStream::kSeekSet) == static_cast<int64>(position);
}

// One table entry in host byte order. length leaves out the terminating NUL, and offset counts
// from the start of the stream.
struct StringDescriptor {
    uint32 length;
    uint32 offset;
};

// Reads and checks the whole catalogue: header, both descriptor tables and every string.
// Every number is checked against the stream's size: a string must lie inside the data with
// its terminating NUL, outside the header and the descriptor tables, and no two non-empty
// strings may share bytes (so the texts together never take more memory than the data).
tresult readCatalogue(IStream* stream, std::vector<CatalogueEntry>& entries) {
    // Seeking to the end yields the size that all later range checks rest on. Vectors and strings
    // in this function may throw bad_alloc, which loadMO catches; after a failure entries may be
    // partly filled and must be dropped.
    const int64 end = stream->seek(0, IStream::kSeekEnd);
    if (end < 0)
        return kResultFailed;
    const uint64 size = static_cast<uint64>(end);
    if (size < kHeaderSize || !seekTo(stream, 0))
        return kResultFailed;

    uint8 header[kHeaderSize];
    if (!readFully(stream, header, kHeaderSize))
        return kResultFailed;
    const uint32 magic =
        uint32(header[0]) | uint32(header[1]) << 8 | uint32(header[2]) << 16 | uint32(header[3]) << 24;
    if (magic != kMagic && magic != kMagicSwapped)
        return kResultFailed;
    const bool bigEndian = magic == kMagicSwapped;
    auto number = [bigEndian](const uint8* p) {
        return bigEndian ? uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3])
                         : uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | uint32(p[0]);
    };
    // header + 4: revision; + 20, + 24: the hash table (not used)
    const uint64 count = number(header + 8);
    // Held in 64 bits, so that sums and products of the file's 32-bit numbers cannot wrap before
    // they are checked.
    const uint64 sourceTable = number(header + 12);
    const uint64 translationTable = number(header + 16);
    // An empty catalogue is valid, and its table offsets are not looked at.
    if (count == 0)
        return kResultOk;
    const uint64 tableSize = count * 8;
    // table > size is tested before size - table is formed, because that unsigned difference would
    // wrap otherwise. Passing this test also bounds count by the stream's size before any memory
    // is reserved for it.
    for (uint64 table : {sourceTable, translationTable})
        if (table < kHeaderSize || table > size || tableSize > size - table)
            return kResultFailed;
    // Half-open ranges, so tables may touch: with two messages, a source table at 28 ends at 44,
    // where the translation table may begin.
    if (sourceTable < translationTable + tableSize && translationTable < sourceTable + tableSize)
        return kResultFailed;

    // The descriptors: first all source texts, then all translations.
    std::vector<StringDescriptor> descriptors(count * 2);
    std::vector<uint8> table(tableSize);
    for (int part = 0; part < 2; part++) {
        if (!seekTo(stream, part == 0 ? sourceTable : translationTable) ||
            !readFully(stream, table.data(), tableSize))
            return kResultFailed;
        // Sources take indexes 0 to count - 1 and translations follow: with three messages,
        // translation 1 is found at index 4.
        for (uint64 i = 0; i < count; i++)
            descriptors[part * count + i] = {number(&table[i * 8]), number(&table[i * 8 + 4])};
    }
    // Assigning an empty vector gives the raw table's memory back before the strings are read;
    // clear would keep it.
    table = std::vector<uint8>();

    auto overlaps = [](uint64 start, uint64 stop, uint64 otherStart, uint64 otherStop) {
        return start < otherStop && otherStart < stop;
    };
    std::vector<std::pair<uint64, uint64>> extents;  // [offset, end) of every non-empty string
    for (const StringDescriptor& d : descriptors) {
        const uint64 start = d.offset;
        const uint64 stop = start + d.length + 1;  // with the terminating NUL
        // String lengths are passed on as int32, so longer ones are refused here.
        if (stop > size || d.length >= uint32(INT32_MAX))
            return kResultFailed;
        if (overlaps(start, stop, 0, kHeaderSize) ||
            overlaps(start, stop, sourceTable, sourceTable + tableSize) ||
            overlaps(start, stop, translationTable, translationTable + tableSize))
            return kResultFailed;
        // Empty strings are left out because several of them may point at the same NUL byte.
        if (d.length > 0)
            extents.emplace_back(start, stop);
    }
    std::sort(extents.begin(), extents.end());
    // After sorting by start, comparing neighbours is enough: if no neighbours overlap, no other
    // two can. A three-character string at 100 covers 100 to 103 with its NUL, so the next may
    // start at 104.
    for (size_t i = 1; i < extents.size(); i++)
        if (extents[i].first < extents[i - 1].second)
            return kResultFailed;

    std::vector<char> bytes;
    std::vector<std::string> sources(count);
    entries.reserve(count);
    // All sources are read before the first translation, so the source of translation i is ready
    // at i - count.
    for (uint64 i = 0; i < count * 2; i++) {
        const StringDescriptor& d = descriptors[i];
        bytes.resize(size_t(d.length) + 1);
        // Reads the terminator along with the text. Without it, taking the source as a C string
        // below could run past the buffer.
        if (!seekTo(stream, d.offset) || !readFully(stream, bytes.data(), bytes.size()) ||
            bytes[d.length] != 0)
            return kResultFailed;
        if (i < count) {
            sources[i] = bytes.data();  // up to the first NUL: the singular of plural forms
            continue;
        }
        const std::string& source = sources[i - count];
        if (source.empty())
            continue;  // the catalogue header
        // Plural forms arrive together, separated by NUL characters.
        String text = decodeReferences(String::fromUTF8(bytes.data(), static_cast<int32>(d.length)));
        if (text.isEmpty())
            continue;  // untranslated
        CatalogueEntry entry;
        // Two notations carry a context. "Menu", the byte 4 and "Open" give context "Menu" and key
        // "Open", and so does "[Menu]Open". The byte 4 wins when both occur, and a "[" without a
        // "]" is part of a plain key.
        const size_t separator = source.find('\x04');
        const size_t close = source.find(']');
        if (separator != std::string::npos) {
            entry.context = source.substr(0, separator);
            entry.key = source.substr(separator + 1);
        } else if (source[0] == '[' && close != std::string::npos) {
            entry.context = source.substr(1, close - 1);
            entry.key = source.substr(close + 1);
        } else {
            entry.key = source;
        }
        entry.text = text;
        entries.push_back(std::move(entry));
    }
    return kResultOk;
}

// ---------------------------------------------------------------------------------------

class TranslationTable final : public Unknown, public ITranslationTable {
public:
    // Takes over both tables, which must not be null since the methods use them unchecked. In the
    // initialisers the name inside the parentheses is the parameter, not the member.
    TranslationTable(AutoPtr<HashTable> messages, AutoPtr<HashTable> variables)
        : messages(std::move(messages)), variables(std::move(variables)) {}

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITranslationTable)
        return Unknown::queryInterface(iid, object);
    }

    tresult addVariable(const CString& name, const String& value) override;
    tresult addString(const CString& context, const CString& key, const String& text) override;
    tresult loadMO(IStream* stream, ITranslationListener* listener) override;
    tresult getString(String& result, const CString& context, const CString& key) override;
    // The overloads with a String key encode it to ASCII and then work on the same message table
    // as those with an 8-bit key.
    tresult addString(const CString& context, const String& key, const String& text) override;
    tresult getString(String& result, const CString& context, const String& key) override;
    tresult savePO(IStream* stream, bool omitHeader) override;

private:
    AutoPtr<HashTable> messages;
    AutoPtr<HashTable> variables;

    String expandVariables(const String& text) const;
    // Null for an unknown name; otherwise it points into the record, which the table keeps.
    const String* findVariable(const char* name) const;
    static String selectTranslation(const MessageRecord& record, const CString& context);
};

const String* TranslationTable::findVariable(const char* name) const {
    auto* record = static_cast<VariableRecord*>(findRecord(variables.get(), name));
    return record ? &record->value : nullptr;
}

String TranslationTable::expandVariables(const String& text) const {
    // While no variable is defined the text is returned as it stands, "$$" included.
    if (text.isEmpty() || variables->getEntryCount() == 0)
        return text;
    const int32 length = text.length();
    // Must stay alive as long as units, which points into it, is in use.
    StringChars chars(text);
    const uchar* units = chars.chars();
    if (std::find(units, units + length, uchar('$')) == units + length)
        return text;

    std::u16string out;
    std::string name;
    out.reserve(size_t(length));
    // With App set to "Demo", "$App costs $$5, $Foo" becomes "Demo costs $5, $Foo". Each branch
    // moves i forward by at least one unit, so the loop ends.
    for (int32 i = 0; i < length;) {
        const uchar c = units[i];
        if (c != '$') {
            out.push_back(c);
            i++;
            continue;
        }
        if (i + 1 < length && units[i + 1] == '$') {
            out.push_back('$');
            i += 2;
            continue;
        }
        // Takes the longest run of letters: "$AppName" asks for "AppName" and does not fall back
        // to "App". A lone "$" leaves the name empty and is copied out as it is.
        int32 stop = i + 1;
        while (stop < length && isAsciiLetter(units[stop]))
            stop++;
        name.assign(units + i + 1, units + stop);  // ASCII letters only
        const String* value = name.empty() ? nullptr : findVariable(name.c_str());
        if (value) {
            StringChars valueChars(*value);
            // The value goes straight to the output and is not scanned again, so a "$" inside it
            // stays and variables cannot refer to each other in a loop.
            if (valueChars.chars())
                out.append(valueChars.chars(), size_t(value->length()));
        } else {
            out.append(units + i, units + stop);  // "$", and the unknown name
        }
        i = stop;
    }
    return String::fromUnits(out.data(), static_cast<int32>(out.size()));
}

tresult TranslationTable::addVariable(const CString& name, const String& value) {
    auto* record = new (std::nothrow) VariableRecord;
    if (!record)
        return kOutOfMemory;
    record->key = copyText(name.text(), std::strlen(name.text()));
    record->ownsKey = true;
    record->value = value;
    // A failed key copy is caught before insert, whose bucket function would read the null key.
    // Until insert succeeds the record belongs to this method and has to be deleted here.
    if (!record->key || !variables->insert(record)) {
        delete record;
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult TranslationTable::addString(const CString& context, const CString& key, const String& text) {
    // Variables are replaced now, not on lookup: those added later leave stored translations
    // unchanged, so they have to be defined before strings are added or a catalogue is loaded.
    const String expanded = expandVariables(text);
    // A context held by an object is shared; literal text is copied, since the caller's
    // buffer may not outlive the table.
    CString storedContext;
    if (!context.isEmpty()) {
        // Done before the record is searched or created, so running out of memory here leaves no
        // new record behind.
        storedContext = MutableCString(context);
        if (!storedContext.getObject())
            return kOutOfMemory;
    }

    auto* record = static_cast<MessageRecord*>(findRecord(messages.get(), key.text()));
    if (!record) {
        record = new (std::nothrow) MessageRecord;
        if (!record)
            return kOutOfMemory;
        record->key = copyText(key.text(), std::strlen(key.text()));
        record->ownsKey = true;
        if (!record->key || !messages->insert(record)) {
            delete record;
            return kOutOfMemory;
        }
    }
    // Adding the same key and context again replaces the text, so the later call wins. An absent
    // context is compared as the empty text and has a single entry too.
    for (Translation& translation : record->translations)
        if (std::strcmp(translation.context.text(), context.text()) == 0) {
            translation.text = expanded;
            return kResultOk;
        }
    return record->translations.add(Translation{storedContext, expanded}) ? kResultOk : kOutOfMemory;
}

tresult TranslationTable::addString(const CString& context, const String& key, const String& text) {
    MutableCString asciiKey;
    XmlEscaper::instance().encodeAscii(asciiKey, key);
    // The cast selects the overload that does the storing. asciiKey may be a local because that
    // overload makes its own copy of the key.
    return addString(context, static_cast<const CString&>(asciiKey), text);
}

String TranslationTable::selectTranslation(const MessageRecord& record, const CString& context) {
    const Vector<Translation>& translations = record.translations;
    // A record can be empty when it was inserted but adding its first translation ran out of
    // memory.
    if (translations.isEmpty())
        return String();
    // With translations for "Menu" and "Dialog", asking for "Dialog" finds the second, while
    // "Toolbar" or no context gets the first. A single translation is returned whatever its
    // context is.
    if (!context.isEmpty() && translations.count() > 1)
        for (const Translation& translation : translations)
            if (std::strcmp(translation.context.text(), context.text()) == 0)
                return translation.text;
    return translations[0].text;
}

tresult TranslationTable::getString(String& result, const CString& context, const CString& key) {
    if (key.isEmpty()) {
        result = String();
        return kResultOk;
    }
    if (auto* record = static_cast<MessageRecord*>(findRecord(messages.get(), key.text()))) {
        // The stored text had its variables replaced in addString, so it is returned without
        // another expansion.
        result = selectTranslation(*record, context);
        return kResultOk;
    }
    // A miss still yields a usable text, the key itself. Its variables are replaced at this
    // moment, so it follows variables added later, unlike stored translations. kResultFalse tells
    // the caller that no translation was found.
    result = expandVariables(decodeReferences(keyToString(key.text())));
    return kResultFalse;
}

tresult TranslationTable::getString(String& result, const CString& context, const String& key) {
    const String keyCopy = key;  // result and key may be the same value
    if (keyCopy.isEmpty()) {
        result = String();
        return kResultOk;
    }
    MutableCString asciiKey;
    XmlEscaper::instance().encodeAscii(asciiKey, keyCopy);
    // addString encodes String keys through the same call, so equal keys meet in the same record.
    // On a miss the fallback starts from the unencoded key, and this overload returns kResultOk
    // for hit and miss alike.
    if (auto* record = static_cast<MessageRecord*>(findRecord(messages.get(), asciiKey.text())))
        result = selectTranslation(*record, context);
    else
        result = expandVariables(decodeReferences(keyCopy));
    return kResultOk;
}

tresult TranslationTable::loadMO(IStream* stream, ITranslationListener* listener) {
    // The reader jumps to the end for the size and then to offsets from the file, which a
    // forward-only stream cannot serve.
    if (!stream || !stream->isSeekable())
        return kInvalidArgument;
    std::vector<CatalogueEntry> entries;
    try {
        const tresult result = readCatalogue(stream, entries);
        if (result != kResultOk)
            return result;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // Only a catalogue that was read completely adds anything.
    for (const CatalogueEntry& entry : entries) {
        // Both only wrap the entry's buffers, which vanish with entries on return; addString makes
        // the copies that last.
        const CString context(entry.context.c_str());
        const CString key(entry.key.c_str());
        const tresult result = addString(context, key, entry.text);
        // Entries added before a failure stay in the table, and the listener has already heard of
        // them.
        if (result != kResultOk)
            return result;
        if (listener)
            listener->translationAdded(context, key, entry.text);
    }
    return kResultOk;
}

tresult TranslationTable::savePO(IStream* stream, bool omitHeader) {
    auto streamer = adopt(new (std::nothrow) TextStreamer(stream, Encoding::kUTF8, LineFormat::kLF, 0));
    if (!streamer)
        return kOutOfMemory;
    bool ok = true;
    // After the first failed write ok stays false and later lines are skipped, so callers need not
    // test each line.
    auto writeLine = [&](const String& line) { ok = ok && streamer->writeString(line, true); };
    auto quoted = [](const char* prefix, const String& text) {
        String line = String::fromASCII(prefix);
        line.appendASCII(" \"");
        line.append(text);
        line.appendASCII("\"");
        return line;
    };

    // The header is the entry with the empty msgid, the same one that readCatalogue passes over
    // when loading.
    if (!omitHeader) {
        writeLine(String::fromASCII("msgid \"\""));
        writeLine(String::fromASCII("msgstr \"\""));
        writeLine(String::fromASCII("\"MIME-Version: 1.0\\n\""));
        writeLine(String::fromASCII("\"Content-Type: text/plain; charset=utf-8\\n\""));
        writeLine(String::fromASCII("\"Content-Transfer-Encoding: 8bit\\n\""));
        writeLine(String());
    }
    // Entries come out in bucket order, not in the order they were added.
    for (int32 b = 0; ok && b < messages->getBucketCount(); b++)
        for (auto* node = messages->bucket(b).getHead(); ok && node; node = node->next) {
            const auto* record = static_cast<const MessageRecord*>(node->item);
            const String key = keyToString(record->key);
            // A key with several contexts is written once for each, repeating its msgid. Context
            // "Menu", key "Open" and text "Offen" give the lines msgctxt "Menu", msgid "Open" and
            // msgstr "Offen", then a blank line. The texts are the stored ones, with variables
            // replaced.
            for (const Translation& translation : record->translations) {
                if (!translation.context.isEmpty())
                    writeLine(quoted("msgctxt", keyToString(translation.context.text())));
                writeLine(quoted("msgid", key));
                writeLine(quoted("msgstr", translation.text));
                writeLine(String());
            }
        }
    // Lines wait in the streamer: a refusal may only show when they are flushed.
    if (!streamer->flush())
        ok = false;
    return ok ? kResultOk : kResultFailed;
}

}  // namespace
}  // namespace Quorix

using namespace Quorix;

ITranslationTable* CreateTranslationTable() {
    AutoPtr<HashTable> messages;
    AutoPtr<HashTable> variables;
    // These plain new expressions throw when memory is short, and the handler turns that into
    // null.
    try {
        messages = adopt(new HashTable(kTranslationBuckets, entryBucket));
        variables = adopt(new HashTable(kTranslationBuckets, entryBucket));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // If this last allocation fails the result is null too, and the AutoPtrs release both hash
    // tables.
    return new (std::nothrow) TranslationTable(std::move(messages), std::move(variables));
}
