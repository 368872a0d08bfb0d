// The key store file: one entry a line, "<kind> <name in hex> <value in hex>".
#include "quorix/security/crypto.h"

#include "quorix/hexdigit.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorix {
namespace {

// Bytes wiped before their memory is given back.
class Secret {
public:
    // The bytes have one owner: copying is disabled, and a move leaves the source empty with
    // nothing to wipe.
    Secret() = default;
    explicit Secret(size_t size) : bytes(size) {}
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept : bytes(std::move(other.bytes)) {}
    Secret& operator=(Secret&& other) noexcept {
        // The old bytes must be wiped first, because the vector's own move assignment would free
        // them as they are.
        wipe();
        bytes = std::move(other.bytes);
        return *this;
    }
    ~Secret() { wipe(); }

    void wipe() {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
        bytes.clear();
    }

    std::vector<uint8> bytes;
};

// Writes the high half of each byte first, so 0x4a becomes "4a". Names go through this too, so a
// space or line break in one cannot split a line of the file.
void appendHex(Secret& out, const uint8* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        out.bytes.push_back(static_cast<uint8>(digits[data[i] >> 4]));
        out.bytes.push_back(static_cast<uint8>(digits[data[i] & 15]));
    }
}

// Decodes [begin, end) of hex digits; false for an odd count or any other character.
bool decodeHex(Secret& out, const uint8* begin, const uint8* end) {
    size_t count = static_cast<size_t>(end - begin);
    if (count % 2 != 0)
        return false;
    // Decoding goes into a local first, so out changes only on success and a half-decoded value is
    // wiped on return. "4a" gives 4 * 16 + 10 = 74.
    Secret value(count / 2);
    for (size_t i = 0; i < count / 2; ++i) {
        int32 high = hexDigitValue(begin[2 * i]);
        int32 low = hexDigitValue(begin[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        value.bytes[i] = static_cast<uint8>(high * 16 + low);
    }
    out = std::move(value);
    return true;
}

std::string defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset. Without either variable the path is
    // relative to the current folder.
    if (config && *config)
        return std::string(config).append("/Tessaly/keys");
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home).append("/.config/Tessaly/keys");
    return std::string("./Tessaly/keys");
}

// Keeps the whole file in a map, loaded on first access and written back in full by each change.
// Public methods take the lock and the private helpers expect it to be held; the mutex is not
// recursive, so a helper must not call a public method.
class CryptoKeyStore final : public ICryptoKeyStore {
public:
    tresult read(IStream* output, const CString& name, int32 kind) override {
        std::lock_guard guard(lock);
        if (!output || !ensureLoaded())
            return kResultFailed;
        auto found = entries.find({name.str(), kind});
        if (found == entries.end())
            return kResultFalse;
        const auto& value = found->second.bytes;
        int32 count = static_cast<int32>(value.size());
        // An empty value is a valid entry: it succeeds without a write to the stream.
        if (count > 0 && output->write(value.data(), count) != count)
            return kResultFailed;
        return kResultOk;
    }

    tresult write(const CString& name, int32 kind, const CryptoBlock& value) override {
        std::lock_guard guard(lock);
        // Loading first matters: store rewrites the whole file from the map, so changing a store
        // that could not be read would drop its entries.
        if (name.length() == 0 || (value.size > 0 && !value.data) || !ensureLoaded())
            return kResultFailed;
        Secret copy(value.size);
        for (uint32 i = 0; i < value.size; ++i)
            copy.bytes[i] = value.data[i];
        Key key{name.str(), kind};
        auto found = entries.find(key);
        // store writes what the map holds, so the new value goes in first and the old one is kept
        // aside to be put back if the file cannot be written. On success the old value is wiped
        // when previous goes out of scope.
        Secret previous;
        bool existed = found != entries.end();
        if (existed)
            previous = std::move(found->second);
        entries[key] = std::move(copy);
        if (store())
            return kResultOk;
        if (existed)
            entries[key] = std::move(previous);
        else
            entries.erase(key);
        return kResultFailed;
    }

    tresult remove(const CString& name, int32 kind) override {
        std::lock_guard guard(lock);
        if (!ensureLoaded())
            return kResultFailed;
        auto found = entries.find({name.str(), kind});
        if (found == entries.end())
            return kResultFalse;
        Secret previous = std::move(found->second);
        entries.erase(found);
        if (store())
            return kResultOk;
        // The file still holds the entry, so the map gets it back to match.
        entries[{name.str(), kind}] = std::move(previous);
        return kResultFailed;
    }

    void setPath(const std::string& newPath) override {
        std::lock_guard guard(lock);
        path = newPath;
        // Clearing destroys each value, which wipes it. Resetting loaded makes even the same path
        // be read again.
        entries.clear();
        loaded = false;
    }

    std::string getPath() override {
        std::lock_guard guard(lock);
        return currentPath();
    }

private:
    using Key = std::pair<std::string, int32>;

    std::string currentPath() const { return path.empty() ? defaultPath() : path; }

    // Reads the file once; a missing file is an empty store.
    bool ensureLoaded() {
        if (loaded)
            return true;
        std::string file = currentPath();
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // Any other error leaves loaded false, so the operation fails and the next access tries
        // again.
        if (fd < 0)
            return loaded = (errno == ENOENT);
        Secret text;
        uint8 chunk[4096];
        bool ok = true;
        for (;;) {
            ssize_t got = ::read(fd, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ok = false;
            if (got <= 0)
                break;
            text.bytes.insert(text.bytes.end(), chunk, chunk + got);
        }
        ::close(fd);
        OPENSSL_cleanse(chunk, sizeof(chunk));
        std::map<Key, Secret> parsed;
        if (ok)
            ok = parse(parsed, text);
        // A file that cannot be read or parsed in full leaves the entries as they were and the
        // store not loaded; no partial content is accepted.
        if (!ok)
            return false;
        entries = std::move(parsed);
        return loaded = true;
    }

    static bool parse(std::map<Key, Secret>& out, const Secret& text) {
        const uint8* at = text.bytes.data();
        const uint8* end = at + text.bytes.size();
        while (at < end) {
            const uint8* lineEnd = at;
            while (lineEnd < end && *lineEnd != '\n')
                ++lineEnd;
            // Exactly three fields split by single spaces; the value may be empty.
            const uint8* fields[3] = {at, nullptr, nullptr};
            const uint8* fieldEnds[3] = {nullptr, nullptr, lineEnd};
            int count = 1;
            for (const uint8* p = at; p < lineEnd; ++p) {
                if (*p != ' ')
                    continue;
                if (count == 3)
                    return false;
                // In "2 6b 0102" the spaces at offsets 1 and 4 give the fields "2", "6b" and
                // "0102". A third space is refused above, before it could run past the arrays.
                fieldEnds[count - 1] = p;
                fields[count++] = p + 1;
            }
            if (count != 3 || fieldEnds[0] == fields[0])
                return false;
            int32 kind = 0;
            for (const uint8* d = fields[0]; d < fieldEnds[0]; ++d) {
                // Testing kind before it grows limits it to 100000 * 10 + 9 = 1000009, so the
                // int32 cannot overflow.
                if (*d < '0' || *d > '9' || kind > 100000)
                    return false;
                kind = kind * 10 + (*d - '0');
            }
            Secret name;
            Secret value;
            if (!decodeHex(name, fields[1], fieldEnds[1]) || name.bytes.empty() ||
                !decodeHex(value, fields[2], fieldEnds[2]))
                return false;
            // When two lines have the same name and kind, the later one wins.
            out[{std::string(name.bytes.begin(), name.bytes.end()), kind}] = std::move(value);
            at = lineEnd + 1;
        }
        return true;
    }

    // Writes every entry to a temporary file of mode 0600 and moves it over the store's file.
    bool store() {
        std::string file = currentPath();
        std::string::size_type slash = file.rfind('/');
        // A path without a folder part, or directly under the root, needs no folder made.
        if (slash != std::string::npos && slash > 0)
            makeFolders(file.substr(0, slash));
        Secret text;
        for (const auto& [key, value] : entries) {
            std::string kind = std::to_string(key.second);
            text.bytes.insert(text.bytes.end(), kind.begin(), kind.end());
            text.bytes.push_back(' ');
            appendHex(text, reinterpret_cast<const uint8*>(key.first.data()), key.first.size());
            text.bytes.push_back(' ');
            appendHex(text, value.bytes.data(), value.bytes.size());
            text.bytes.push_back('\n');
        }
        std::string temporary = file + ".new";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        // The mode given to open applies only to a file it creates; this also sets it on a
        // temporary file left over from before, ahead of any secret being written.
        bool ok = ::fchmod(fd, 0600) == 0;
        size_t done = 0;
        while (ok && done < text.bytes.size()) {
            // A write may take only part of the text, so the loop goes on from done; an
            // interrupted call is repeated.
            ssize_t put = ::write(fd, text.bytes.data() + done, text.bytes.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                ok = false;
            else
                done += static_cast<size_t>(put);
        }
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // incomplete content. fsync and close come first in their conditions so that both run even
        // after a failure.
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (ok)
            ok = ::rename(temporary.c_str(), file.c_str()) == 0;
        if (!ok)
            ::unlink(temporary.c_str());
        return ok;
    }

    static void makeFolders(const std::string& folder) {
        // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the root. Results are
        // ignored because the folders usually exist, and a real failure shows when the temporary
        // file is opened.
        for (std::string::size_type at = 1; at <= folder.size(); ++at) {
            if (at == folder.size() || folder[at] == '/')
                ::mkdir(folder.substr(0, at).c_str(), 0700);
        }
    }

    std::mutex lock;
    std::string path;
    std::map<Key, Secret> entries;
    bool loaded = false;
};

}  // namespace
}  // namespace Quorix

Quorix::ICryptoKeyStore& GetCryptoKeyStore() {
    // Initialising a local static is thread-safe, and its destruction at exit wipes the values
    // still held.
    static Quorix::CryptoKeyStore store;
    return store;
}
