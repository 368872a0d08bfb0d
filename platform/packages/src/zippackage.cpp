// A zip file as a package, through libzip. Members are read lazily from the archive as it was
// opened; writes are queued and applied all together by writePackage.
#include "packageimpl.h"

#include "quorix/memorystream.h"

#include <zip.h>

#include <map>
#include <set>
#include <vector>

namespace Quorix {

namespace {

// An open archive; member streams keep it, so it outlives a rewrite of the file.
class ZipArchive : public Unknown {
public:
    // Moving the vector keeps its buffer at the same address, so the pointers libzip already holds
    // into a memory archive stay valid.
    explicit ZipArchive(zip_t* archive, std::vector<char> bytes = {}) : archive(archive), bytes(std::move(bytes)) {}
    // This body runs before the fields are destroyed, so libzip lets go of the archive while bytes
    // still exists. Discarding closes it without writing anything.
    ~ZipArchive() override { zip_discard(archive); }

    zip_t* const archive;

private:
    std::vector<char> bytes;  // what a memory archive reads from
};

// The text is copied first because the string belongs to the error, which zip_error_fini then
// clears. The caller's error is finished afterwards and must not be finished again.
std::string describe(zip_error_t& error) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// zip_open reports a bare code, so a temporary error is built around it for describe to turn into
// text and finish.
std::string describeCode(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return describe(error);
}

// One member, read as it is decompressed. Seeking backwards starts the member again.
class ZipMemberStream : public Unknown, public IStream {
public:
    // Takes over the open handle. The size is the decompressed one and serves only to seek from
    // the end.
    ZipMemberStream(AutoPtr<ZipArchive> archive, zip_uint64_t index, zip_file_t* file, int64 size)
        : archive(std::move(archive)), index(index), file(file), size(size) {}
    // The handle is closed while the archive field still holds the archive it belongs to.
    ~ZipMemberStream() override {
        if (file)
            zip_fclose(file);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)

    int32 read(void* buffer, int32 count) override {
        // file is null after a backward seek failed to reopen the member; reads then fail here
        // instead of reaching libzip.
        if (!file || count < 0)
            return -1;
        zip_int64_t done = zip_fread(file, buffer, zip_uint64_t(count));
        if (done < 0)
            return -1;
        // Counts decompressed bytes, which seek relies on. At the end of the member done is 0 and
        // the position stays.
        position += done;
        return int32(done);
    }
    int32 write(const void*, int32) override { return -1; }
    int64 getPosition() override { return position; }
    bool isSeekable() override { return true; }

    // Works out an absolute target, then gets there by reading and dropping bytes. From position
    // 100, a seek to 150 reads 50 more bytes, while a seek to 40 reopens the member and reads 40,
    // so going back costs a new decompression from the start.
    int64 seek(int64 offset, int32 mode) override {
        int64 target = offset;
        if (mode == kSeekCur)
            target += position;
        else if (mode == kSeekEnd)
            target += size;
        else if (mode != kSeekSet)
            return -1;
        if (target < 0)
            return -1;
        if (target < position) {
            if (file)
                zip_fclose(file);
            file = zip_fopen_index(archive->archive, index, 0);
            // Reset even when the reopening failed, so that the position never refers to the
            // closed handle.
            position = 0;
            if (!file)
                return -1;
        }
        char scratch[4096];
        while (position < target) {
            int32 step = int32(std::min<int64>(target - position, int64(sizeof(scratch))));
            // The end of the member or a read error ends the loop without a failure: in a member
            // of 100 bytes, a seek to 150 returns 100. Callers have to compare the result with the
            // position they wanted.
            if (read(scratch, step) <= 0)
                break;
        }
        return position;
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStream)
        return Unknown::queryInterface(iid, object);
    }

private:
    AutoPtr<ZipArchive> archive;
    zip_uint64_t index;
    zip_file_t* file;
    int64 size;
    int64 position = 0;
};

// Reading goes through the archive and the lists made from it by read; writing only queues tasks
// until writePackage runs them, saves the file and reads it again. Queued members therefore stay
// invisible to openStream, fileExists and countMembers until then.
class ZipPackage : public Unknown, public IPackage, public IPackageWriter {
public:
    ZipPackage(AutoPtr<IUrl> location, std::string path, bool writable, bool fresh)
        : location(std::move(location)), path(std::move(path)), writable(writable), fresh(fresh) {}

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPackage)
        QUORIX_QUERY_INTERFACE(iid, object, IPackageWriter)
        if (iid == IUnknown::iid) {
            *object = static_cast<IPackage*>(this);
            // The pointer handed out counts as a reference of its own. Choosing the IPackage base
            // each time gives IUnknown one stable address, although two bases lead to it.
            retain();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Takes over the archive and lists its members; false when a name is refused.
    bool read(zip_t* opened, std::vector<char> bytes, PackageError* error) {
        // Owning the archive from the start closes it on every early return. The lists are built
        // in locals, so a refusal leaves the package's previous content as it was.
        auto next = adopt(new ZipArchive(opened, std::move(bytes)));
        std::map<std::string, zip_uint64_t> files;
        std::vector<std::string> order;
        std::set<std::string> names;
        std::set<std::string> folderNames;
        zip_int64_t count = zip_get_num_entries(opened, 0);
        for (zip_int64_t i = 0; i < count; i++) {
            const char* stored = zip_get_name(opened, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!stored)
                return failPackage(error, PackageError::kMalformed, zip_strerror(opened), std::string(), i);
            // The name as the package lists it and is asked for it: libzip passes on bytes that
            // only look like UTF-8, which the text library reads otherwise.
            std::string name;
            // Both readings of the stored name must pass; the second overwrites name, so the lists
            // hold the form that a lookup by String produces.
            if (!normalizeMemberName(stored, name) ||
                !normalizeMemberName(String::fromUTF8(stored), name))
                return failPackage(error, PackageError::kUnsafeMember,
                                   "The package holds a member outside it.", stored, i);
            std::string_view raw(stored);
            bool folder = raw.back() == '/' || raw.back() == '\\';
            // A repeated name is accepted only for a folder entry whose name is already known as a
            // folder. Two entries "a/" pass, while "a" together with "a/" is refused in either
            // order.
            if (!names.insert(name).second && !(folder && folderNames.count(name)))
                return failPackage(error, PackageError::kDuplicateMember,
                                   "The package holds two members of the same name.", stored, i);
            if (folder) {
                folderNames.insert(name);
            } else {
                files.emplace(name, zip_uint64_t(i));
                order.push_back(name);
            }
            // A member implies its parent folders: "a/b/c.txt" adds "a" and "a/b", even when the
            // archive has no entries for them.
            for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
                folderNames.insert(name.substr(0, slash));
        }
        // This has to wait until all names are known, because a file "a" may come before or after
        // "a/b". The check on names misses that pair, since the implied folder "a" is not an
        // entry.
        for (const auto& file : files) {
            if (folderNames.count(file.first))
                return failPackage(error, PackageError::kDuplicateMember,
                                   "The package holds a file and a folder of the same name.", file.first);
        }
        // The index, the order and the archive change together, since the indexes in memberIndex
        // are valid only for this archive.
        archive = std::move(next);
        memberIndex = std::move(files);
        members = std::move(order);
        folders = std::move(folderNames);
        return true;
    }

    // IPackage
    void getLocation(IUrl& url) override {
        // A package opened from memory has no location, and url is then left untouched.
        if (location)
            url.assign(*location);
    }
    bool isFolder() override { return false; }

    IStream* openStream(const String& name, int32 mode, int32) override {
        std::string member;
        // archive is null in a newly created package until its first successful write, so nothing
        // can be opened before that.
        if ((mode & FileMode::kWrite) != 0 || !archive || !normalizeMemberName(name, member))
            return nullptr;
        auto found = memberIndex.find(member);
        if (found == memberIndex.end())
            return nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Seeking from the end needs the decompressed size, so a member without a known size is
        // not opened.
        if (zip_stat_index(archive->archive, found->second, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
            return nullptr;
        zip_file_t* file = zip_fopen_index(archive->archive, found->second, 0);
        if (!file)
            return nullptr;
        return new ZipMemberStream(archive, found->second, file, int64(stat.size));
    }

    bool fileExists(const String& name) override {
        std::string member;
        // Folders count as existing here, although openStream finds only files and countMembers
        // leaves folders out.
        return normalizeMemberName(name, member) && (memberIndex.count(member) || folders.count(member));
    }

    int32 countMembers() override { return int32(members.size()); }
    bool getMemberName(int32 index, String& name) override { return getListedMember(members, index, name); }

    // IPackageWriter
    bool addTask(const String& name, IPackageTask* task, int32 flags) override {
        std::string member;
        if (!writable || !task || !normalizeMemberName(name, member))
            return false;
        // The queue holds one task for a member at most: a later task replaces the earlier one and
        // its flags but keeps its place.
        for (auto& queued : tasks) {
            if (queued.member == member) {
                queued.task = share(task);
                queued.flags = flags;
                return true;
            }
        }
        tasks.push_back({member, share(task), flags});
        return true;
    }

    int32 countTasks() override { return int32(tasks.size()); }

    bool writePackage(PackageError* error) override {
        if (!writable)
            return failPackage(error, PackageError::kCannotWrite, "The package is open for reading only.");
        // The queue is emptied before anything can fail, so after a failure the tasks must be
        // added again.
        std::vector<Task> queued = std::move(tasks);
        tasks.clear();

        std::vector<std::vector<char>> contents;
        contents.reserve(queued.size());
        // Every task runs into memory before the file is opened, so a failing task leaves the file
        // on disk unchanged.
        for (auto& task : queued) {
            auto stream = adopt(new MemoryStream);
            if (task.task->run(*stream, nullptr) != kResultOk)
                return failPackage(error, PackageError::kCannotWrite, "A member could not be written.", task.member);
            auto* bytes = static_cast<const char*>(stream->getMemoryAddress());
            contents.emplace_back(bytes, bytes + stream->getSize());
        }

        int code = 0;
        // The first write of a created package ignores what the file held. Later writes open the
        // existing file, so members that are not queued again are kept.
        zip_t* target = zip_open(path.c_str(), fresh ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_CREATE, &code);
        if (!target)
            return failPackage(error, PackageError::kCannotOpen, describeCode(code).c_str());
        for (size_t i = 0; i < queued.size(); i++) {
            // The final 0 leaves the buffer with contents. libzip reads it only in zip_close, so
            // contents must live until that call returns.
            zip_source_t* source = zip_source_buffer(target, contents[i].data(), contents[i].size(), 0);
            zip_int64_t index = source ? zip_file_add(target, queued[i].member.c_str(), source,
                                                      ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                                       : -1;
            if (index < 0 ||
                ((queued[i].flags & kStore) != 0 && zip_set_file_compression(target, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)) {
                // Copied before zip_discard, because the message belongs to the archive.
                std::string reason = zip_strerror(target);
                // A successful zip_file_add gives the source to the archive, which frees it. Only
                // a source that was not accepted is freed here; freeing it after a failed
                // compression setting would free it twice.
                if (source && index < 0)
                    zip_source_free(source);
                zip_discard(target);
                return failPackage(error, PackageError::kCannotWrite, reason.c_str(), queued[i].member);
            }
        }
        // The file is written here. A failed zip_close leaves the archive open, so it still has to
        // be discarded.
        if (zip_close(target) != 0) {
            std::string reason = zip_strerror(target);
            zip_discard(target);
            return failPackage(error, PackageError::kCannotWrite, reason.c_str());
        }
        // Cleared before reopening: the members are on disk even if reading them back fails, and
        // truncating again would lose them.
        fresh = false;
        return reopen(error);
    }

private:
    struct Task {
        std::string member;
        AutoPtr<IPackageTask> task;
        int32 flags;
    };

    AutoPtr<IUrl> location;
    std::string path;
    bool writable;
    bool fresh;  // the file is replaced by the first write
    AutoPtr<ZipArchive> archive;
    std::map<std::string, zip_uint64_t> memberIndex;
    std::vector<std::string> members;
    std::set<std::string> folders;
    std::vector<Task> tasks;

    // Reads the file that was written (libzip writes none for an empty archive).
    bool reopen(PackageError* error) {
        int code = 0;
        zip_t* opened = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!opened) {
            // The old archive and its lists go together, so no index is left without its archive.
            // Streams already opened keep their own reference.
            archive = nullptr;
            memberIndex.clear();
            members.clear();
            folders.clear();
            if (code == ZIP_ER_NOENT)
                return true;
            return failPackage(error, PackageError::kCannotOpen, describeCode(code).c_str());
        }
        return read(opened, {}, error);
    }
};

}  // namespace

bool openZipPackage(const IUrl& location, const std::string& path, bool create, IPackage** package,
                    PackageError* error) {
    auto url = adopt(location.clone(nullptr));
    if (!url)
        return failPackage(error, PackageError::kCannotOpen, "Out of memory.");
    // A created package touches no file yet; only a package opened with create accepts tasks.
    auto opened = adopt(new ZipPackage(std::move(url), path, create, create));
    if (!create) {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!archive) {
            // A file that cannot be reached or read is told apart from one that was read but is
            // not a usable zip.
            bool unreadable = code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ;
            return failPackage(error, unreadable ? PackageError::kCannotOpen : PackageError::kMalformed,
                               describeCode(code).c_str());
        }
        if (!opened->read(archive, {}, error))
            return false;
    }
    *package = static_cast<IPackage*>(opened.detach());
    return true;
}

bool openZipMemory(const void* data, int32 size, IPackage** package, PackageError* error) {
    if (!data || size <= 0)
        return failPackage(error, PackageError::kMalformed, "The data are empty.");
    // Members are decompressed on demand, long after this call, so the package needs its own copy
    // of the caller's data.
    std::vector<char> bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &failure);
    if (!source)
        return failPackage(error, PackageError::kMalformed, describe(failure).c_str());
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &failure);
    if (!archive) {
        // The archive takes over the source only when opening succeeds, so after a failure it is
        // freed here.
        zip_source_free(source);
        return failPackage(error, PackageError::kMalformed, describe(failure).c_str());
    }
    zip_error_fini(&failure);
    auto opened = adopt(new ZipPackage(nullptr, std::string(), false, false));
    // The copy moves along with the archive that reads from it, so both end together.
    if (!opened->read(archive, std::move(bytes), error))
        return false;
    *package = static_cast<IPackage*>(opened.detach());
    return true;
}

}  // namespace Quorix
