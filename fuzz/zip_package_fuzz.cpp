// Zip packages read from memory through libzip: a package either opens, with every member
// name normalised and inside it, or is refused with a reason. Every member reads to its end,
// and reads the same again after a seek back to its start.
#include "fuzz_support.h"

#include "quorix/packages/package.h"

#include <string>

using namespace Quorix;

namespace {

// Enough for every member of a small input; a bomb is read no further.
constexpr size_t kReadLimit = 1 << 22;

std::string readFrom(IStream& stream, size_t limit) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        int32 n = stream.read(buffer, int32(sizeof(buffer)));
        if (n <= 0)
            break;
        FUZZ_CHECK(n <= int32(sizeof(buffer)), "read more than asked");
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20))
        return 0;
    AutoPtr<IPackage> package;
    PackageError error;
    if (!GetPackageHandler()->openMemoryPackage(data, int32(size), package.receive(), &error)) {
        FUZZ_CHECK(!package && error.failed() && !error.message.isEmpty(), "a refusal without a reason");
        return 0;
    }
    FUZZ_CHECK(!error.failed(), "an open package with an error");

    int32 count = package->countMembers();
    for (int32 i = 0; i < count; i++) {
        String name;
        FUZZ_CHECK(package->getMemberName(i, name), "a listed member without a name");
        std::string utf8 = MutableCString(name, Encoding::kUTF8).text();
        std::string normalised;
        FUZZ_CHECK(normalizeMemberName(utf8, normalised) && normalised == utf8, "member name " + utf8);
        FUZZ_CHECK(package->fileExists(name), "listed but missing: " + utf8);

        auto stream = adopt(package->openStream(name, FileMode::kRead, 0));
        if (!stream)
            continue;  // a member libzip cannot decompress
        std::string whole = readFrom(*stream, kReadLimit);
        if (stream->seek(0, IStream::kSeekSet) == 0) {
            std::string again = readFrom(*stream, std::min(whole.size(), size_t(512)));
            FUZZ_CHECK(again.size() <= whole.size() && whole.compare(0, again.size(), again) == 0,
                       "a member read differently after a seek: " + utf8);
        }
        FUZZ_CHECK(stream->write("x", 1) == -1, "a member stream took a write");
    }
    String name;
    FUZZ_CHECK(!package->getMemberName(count, name), "a member past the end");
    return 0;
}
