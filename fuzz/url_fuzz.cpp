// Url text form: any text parses; what it prints parses back to the same value (unit for
// unit) and prints the same text again; the relations run on whatever came in.
//
// Input: the first byte picks the path type handed to setUrl (keep, detect, file, folder),
// the rest is the text as UTF-8.
#include "fuzz_support.h"

#include "quorix/object/url.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

std::string parameterText(const IUrl& url) {
    std::string out;
    const IStringDictionary& list = url.getParameterList();
    for (int32 i = 0; i < list.count(); i++)
        out += "[" + escaped(toUTF8(list.keyAt(i))) + "=" + escaped(toUTF8(list.valueAt(i))) + "]";
    return out;
}

std::string describe(const IUrl& url) {
    return "protocol " + escaped(toUTF8(url.getProtocol())) + "\nhost " + escaped(toUTF8(url.getHostName())) +
           "\npath " + escaped(toUTF8(url.getPath())) + "\ntype " + std::to_string(url.getType()) +
           "\nparameters " + parameterText(url);
}

bool sameParameters(const IUrl& a, const IUrl& b) {
    const IStringDictionary& first = a.getParameterList();
    const IStringDictionary& second = b.getParameterList();
    if (first.count() != second.count())
        return false;
    for (int32 i = 0; i < first.count(); i++)
        if (unitsOf(first.keyAt(i)) != unitsOf(second.keyAt(i)) ||
            unitsOf(first.valueAt(i)) != unitsOf(second.valueAt(i)))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    const int32 type = int32(data[0] % 4) - 1;
    const String text = String::fromUTF8(reinterpret_cast<const char*>(data + 1), int32(size - 1));

    Url parsed(text, type);
    String printed;
    parsed.getUrl(printed, true);

    Url again(printed, parsed.getType());
    const std::string detail = "text " + escaped(toUTF8(text)) + "\nprinted " + escaped(toUTF8(printed)) +
                               "\nfirst\n" + describe(parsed) + "\nagain\n" + describe(again);
    FUZZ_CHECK(again.isEqualUrl(parsed, true), detail);
    FUZZ_CHECK(unitsOf(again.getProtocol()) == unitsOf(parsed.getProtocol()), detail);
    FUZZ_CHECK(unitsOf(again.getHostName()) == unitsOf(parsed.getHostName()), detail);
    FUZZ_CHECK(unitsOf(again.getPath()) == unitsOf(parsed.getPath()), detail);
    FUZZ_CHECK(sameParameters(again, parsed), detail);

    String reprinted;
    again.getUrl(reprinted, true);
    FUZZ_CHECK(unitsOf(reprinted) == unitsOf(printed), detail + "\nreprinted " + escaped(toUTF8(reprinted)));

    // The relations never fail on what came in; normalising twice changes nothing more.
    Url normalized(parsed);
    normalized.normalize(1);
    Url twice(normalized);
    twice.normalize(1);
    FUZZ_CHECK(unitsOf(twice.getPath()) == unitsOf(normalized.getPath()), detail);
    // A folder with a path never contains itself (an empty path stands for everything).
    FUZZ_CHECK(parsed.getPath().isEmpty() || !parsed.contains(again), detail);
    return 0;
}
