// Loads file filter rules ("filefilter.xml") from arbitrary bytes and tests names with them.
// A failed load leaves a filter that accepts everything; a loaded filter answers every name
// without failing, a clone answers alike, and a plain pattern of a list matches its own
// name; every answer is the one that the lists and patternMatches give.
//
// Input: byte 0 picks the application identity (bits 0-1) and the build (bit 2), then the
// document.
#include "fuzz_support.h"

#include "quorix/autoptr.h"
#include "quorix/dictionary.h"
#include "quorix/memorystream.h"
#include "quorix/storage/filefilter.h"

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

const char* const kIdentities[] = {"", "com.example.lite", "com.example.pro", "*"};

Url entryOf(const String& name, bool folder) {
    return Url(String::fromASCII("file"), String(), String::fromASCII("base/").append(name),
               folder ? IUrl::kFolder : IUrl::kFile);
}

// What the filter must answer for an entry, from its lists and patternMatches.
bool expected(const FileFilter& filter, const String& name, bool folder) {
    const bool excluding = filter.getFilterMode() == FileFilter::kExcludeMode;
    const StringList* patterns = excluding ? (folder ? filter.getExcludedFolders() : filter.getExcludedFiles())
                                           : (folder ? filter.getIncludedFolders() : filter.getIncludedFiles());
    bool matched = false;
    for (int32 i = 0; patterns && i < patterns->count() && !matched; i++)
        matched = FileFilter::patternMatches(patterns->at(i), name);
    return excluding ? !matched : matched;
}

void checkList(const FileFilter& filter, const FileFilter& copy, const StringList* patterns) {
    if (!patterns)
        return;
    static const String star = String::fromASCII("*");
    for (int32 i = 0; i < patterns->count() && i < 64; i++) {
        const String pattern = patterns->at(i);
        if (pattern.indexOf(star) < 0)
            FUZZ_CHECK(FileFilter::patternMatches(pattern, pattern), toUTF8(pattern));
        for (bool folder : {false, true}) {
            const Url entry = entryOf(pattern, folder);
            FUZZ_CHECK(filter.matches(entry) == copy.matches(entry), toUTF8(pattern));
            String name;
            entry.getName(name, true);
            FUZZ_CHECK(filter.matches(entry) == expected(filter, name, folder), toUTF8(pattern));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 18))
        return 0;
    IStringDictionary& variables = FileFilter::getVariables();
    variables.removeAll();
    variables.set(String::fromASCII("Application.identity"), String::fromASCII(kIdentities[data[0] & 3]));
    if (data[0] & 4)
        variables.set(String::fromASCII("Build.config"), String::fromASCII("release"));

    auto filter = adopt(new FileFilter);
    MemoryStream stream(data + 1, int32(size - 1));
    const bool loaded = filter->load(static_cast<IStream&>(stream));
    const String names[] = {String::fromASCII("Sax.svg"), String::fromASCII("a.txt"), String::fromASCII("Drafts")};
    if (!loaded) {
        for (const String& name : names)
            FUZZ_CHECK(filter->matches(entryOf(name, false)) && filter->matches(entryOf(name, true)),
                       "a filter without rules accepts everything");
        return 0;
    }
    auto copy = adopt(static_cast<FileFilter*>(filter->clone()));
    for (const String& name : names)
        for (bool folder : {false, true})
            FUZZ_CHECK(filter->matches(entryOf(name, folder)) == copy->matches(entryOf(name, folder)), toUTF8(name));
    checkList(*filter, *copy, filter->getExcludedFiles());
    checkList(*filter, *copy, filter->getExcludedFolders());
    checkList(*filter, *copy, filter->getIncludedFiles());
    checkList(*filter, *copy, filter->getIncludedFolders());
    variables.removeAll();
    return 0;
}
