// The file utilities: valid file names, stream copies, file copies and unique names.
#include "service.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Quorix::System {
namespace {

// Copies count bytes (all up to the end for a negative count) from source to destination;
// false when a read or a write fails or fewer bytes than asked for were there.
bool copyStreamBytes(IStream& destination, IStream& source, int64 count) {
    constexpr int32 kPiece = 65536;
    std::vector<char> buffer(kPiece);
    int64 left = count;
    while (count < 0 || left > 0) {
        // With a count of 100000 the first round asks for 65536 bytes and the second for 34464. A
        // negative count asks for a full piece each time.
        int32 wanted = count < 0 || left > kPiece ? kPiece : int32(left);
        int32 n = source.read(buffer.data(), wanted);
        if (n < 0)
            return false;
        // The end of the source is success when everything was asked for, and a failure when bytes
        // are still owed.
        if (n == 0)
            return count < 0;
        if (destination.write(buffer.data(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

// "name (n)" gives "name" and n; any other name itself and 1.
void splitNumberSuffix(std::string& base, int& number) {
    number = 1;
    if (base.size() < 4 || base.back() != ')')
        return;
    size_t open = base.find_last_of('(');
    // Needs a character and a blank before the bracket and at least one digit inside. "a (3)"
    // passes with open at 2; "a ()" and " (3)" do not.
    if (open == std::string::npos || open < 2 || base[open - 1] != ' ' || open + 2 >= base.size())
        return;
    int value = 0;
    for (size_t i = open + 1; i + 1 < base.size(); i++) {
        // The limit is tested before the next digit is added, so value stays at 1000009 or below
        // and cannot overflow. A name with a longer number is left whole.
        if (base[i] < '0' || base[i] > '9' || value > 100000)
            return;
        value = value * 10 + (base[i] - '0');
    }
    base.erase(open - 1);
    number = value;
}

class FileUtilities : public StaticService<IFileUtilities> {
public:
    void makeValidFileName(String& name) override {
        constexpr int32 kMaxLength = 255;
        const uchar* units = name.text();
        int32 length = units ? name.length() : 0;
        std::vector<uchar> result;
        result.reserve(size_t(length));
        for (int32 i = 0; i < length; i++) {
            uchar c = units[i];
            // The test for c below 0x80 comes before the cast: a unit such as 0x012F would
            // otherwise shrink to 0x2F and be taken for a slash. Zero never reaches strchr, which
            // would match its terminator.
            bool invalid =
                c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr("\\/:*?\"<>|", char(c)) != nullptr);
            result.push_back(invalid ? uchar('_') : c);
        }
        auto isBlank = [](uchar c) { return c == ' ' || c == 0x3000 || c == 0xA0; };
        size_t begin = 0;
        while (begin < result.size() && isBlank(result[begin]))
            begin++;
        size_t end = result.size();
        // Blanks and dots are taken off the end in one loop, so "name. ." becomes "name". Dots at
        // the start stay, and a name of dots alone becomes empty.
        while (end > begin && (isBlank(result[end - 1]) || result[end - 1] == '.'))
            end--;
        if (end - begin > size_t(kMaxLength)) {
            end = begin + kMaxLength;
            if (result[end - 1] >= 0xD800 && result[end - 1] <= 0xDBFF)  // no half of a pair at the end
                end--;
        }
        name = String::fromUnits(result.data() + begin, int32(end - begin));
    }

    bool copyStream(IStream* destination, IStream* source, IUnknown*, int64 count) override {
        return destination && source && copyStreamBytes(*destination, *source, count);
    }

    // The object returned carries no data: it stands for success, and null for failure.
    IUnknown* copy(const IUrl& source, const IUrl& destination) override {
        if (!GetFileSystem()->copyFile(destination, source, 0, nullptr))
            return nullptr;
        return new (std::nothrow) Unknown;
    }

    void makeUnique(IFileSystem& fileSystem, IUrl& url, bool forceSuffix) override {
        // A free name stays as it is unless the caller insists on a number.
        if (!forceSuffix && !fileSystem.fileExists(url))
            return;
        String nameText;
        url.getName(nameText, true);
        std::string base = toUTF8(nameText);
        std::string extension;
        size_t dot = base.find_last_of('.');
        // A folder's dots belong to its name, so the folder "v1.2" becomes "v1.2 (2)" while the
        // file "take.wav" becomes "take (2).wav". A dot in first place starts no extension.
        if (url.getType() != IUrl::kFolder && dot != std::string::npos && dot > 0) {
            extension = base.substr(dot);
            base.erase(dot);
        }
        int number = 1;
        // Counting goes on from a number already there: "take (4).wav" is followed by "take
        // (5).wav", not "take (4) (2).wav".
        splitNumberSuffix(base, number);
        // Names are tried on a copy, so url changes only when a free one is found and stays as it
        // was when the attempts run out.
        auto candidate = adopt(url.clone(nullptr));
        if (!candidate)
            return;
        for (int attempt = 0; attempt < kMaxAttempts; attempt++) {
            std::string name = base + " (" + std::to_string(++number) + ")" + extension;
            String text = String::fromUTF8(name.c_str());
            candidate->setName(text, IUrl::kKeep);
            if (!fileSystem.fileExists(*candidate)) {
                url.setName(text, IUrl::kKeep);
                break;
            }
        }
    }

private:
    static constexpr int kMaxAttempts = 10000;
};

}  // namespace
}  // namespace Quorix::System

Quorix::IFileUtilities* GetFileUtilities() {
    // Made on the first call, which the language guards between threads, and never deleted, so it
    // can still be used while other static objects are destroyed.
    static Quorix::System::FileUtilities* service = new Quorix::System::FileUtilities;
    return service;
}
