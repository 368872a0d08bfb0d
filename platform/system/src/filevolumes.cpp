// Volumes from /proc/self/mountinfo and statvfs with labels from /dev/disk/by-label, and the
// .trashinfo reader.
#include "filevolumes.h"
#include "filetransfer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

namespace Quorix::System {

namespace {

// "\040" and the other octal escapes of mountinfo fields.
std::string unescapeOctal(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // Three characters must follow the backslash; a shorter or different sequence is copied
        // unchanged.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            // A first digit of at most 3 keeps the value within one byte: "\377" is 3 * 64 + 7 * 8
            // + 7 = 255. "\040" is 4 * 8 = 32, a blank.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The "\xHH" escapes of udev's link names.
std::string unescapeHex(const std::string& text) {
    std::string out;
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            int high = hex(text[i + 2]);
            int low = hex(text[i + 3]);
            // "\x20" gives 2 * 16 + 0 = 32, a blank. With a character that is no hex digit, hex
            // answers -1 and the backslash is kept as text.
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> splitBlanks(const char* line, size_t length) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < length) {
        // Runs of blanks are skipped as one, so no field is ever empty.
        while (i < length && line[i] == ' ')
            i++;
        size_t start = i;
        while (i < length && line[i] != ' ')
            i++;
        if (i > start)
            fields.emplace_back(line + start, i - start);
    }
    return fields;
}

// Reads the table anew on each call, as mounts come and go. Lines that do not parse are left out,
// a table that cannot be opened gives an empty list, and the order of the lines is kept because
// describeVolume relies on it.
std::vector<MountEntry> readMounts() {
    std::vector<MountEntry> mounts;
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    while (std::getline(file, line)) {
        MountEntry entry;
        if (ParseMountInfoLine(line.data(), uint32(line.size()), entry))
            mounts.push_back(std::move(entry));
    }
    return mounts;
}

bool isUserVolume(const MountEntry& entry) {
    if (IsPseudoFileSystem(entry.fileSystem.c_str()))
        return false;
    // The character after the prefix decides: "/dev/x" is hidden, while "/devices" is not.
    for (const char* hidden : {"/proc", "/sys", "/dev"})
        if (entry.mountPoint.compare(0, std::strlen(hidden), hidden) == 0 &&
            (entry.mountPoint.size() == std::strlen(hidden) || entry.mountPoint[std::strlen(hidden)] == '/') &&
            entry.mountPoint != "/dev/shm")
            return false;
    struct stat info;
    return ::stat(entry.mountPoint.c_str(), &info) == 0 && S_ISDIR(info.st_mode);  // not a mounted file
}

int32 volumeTypeOf(const MountEntry& entry) {
    // The type is tested before the mount point, so a network share or an optical disc under
    // "/media/" keeps its own kind and is not called removable.
    const std::string& type = entry.fileSystem;
    for (const char* remote : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "fuse.sshfs", "davfs", "fuse.davfs2"})
        if (type == remote)
            return VolumeInfo::kRemote;
    if (type == "iso9660" || type == "udf")
        return VolumeInfo::kOptical;
    if (entry.mountPoint.compare(0, 7, "/media/") == 0 || entry.mountPoint.compare(0, 11, "/run/media/") == 0)
        return VolumeInfo::kRemovable;
    return VolumeInfo::kLocal;
}

std::string labelOf(const MountEntry& entry) {
    // Sources that are not device nodes, such as network shares, have no entry in the label
    // folder.
    if (entry.source.compare(0, 5, "/dev/") != 0)
        return std::string();
    // Both the source and the label entries can be links to the device node, so the two are
    // compared only after being resolved.
    char* device = ::realpath(entry.source.c_str(), nullptr);
    if (!device)
        return std::string();
    std::string found;
    if (DIR* labels = ::opendir("/dev/disk/by-label")) {
        while (dirent* link = ::readdir(labels)) {
            if (link->d_name[0] == '.')
                continue;
            std::string linkPath = std::string("/dev/disk/by-label/") + link->d_name;
            // A link that leads nowhere gives null, which is skipped here and which free accepts.
            char* target = ::realpath(linkPath.c_str(), nullptr);
            if (target && std::strcmp(target, device) == 0)
                found = unescapeHex(link->d_name);
            std::free(target);
            if (!found.empty())
                break;
        }
        ::closedir(labels);
    }
    std::free(device);
    return found;
}

class VolumeIterator : public Unknown, public IFileIterator {
public:
    explicit VolumeIterator(std::vector<std::string> points) : points(std::move(points)) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool next(IUrl& url) override {
        // At the end url is left untouched.
        if (index >= points.size())
            return false;
        url.fromPosixPath(points[index++].c_str(), IUrl::kFolder);
        return true;
    }

private:
    // A list of its own, taken when the iterator is made; volumes mounted later do not appear in
    // it.
    std::vector<std::string> points;
    size_t index = 0;
};

tresult VolumeIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileIterator)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

bool describeVolume(VolumeInfo& info, const std::string& path) {
    std::string existing = path;
    struct stat status;
    // The path need not exist yet: the loop goes up to the nearest entry that does. For
    // "/data/new/file" with only "/data" present, that is "/data". A relative name without a slash
    // has no parent to try and gives false.
    while (::stat(existing.c_str(), &status) != 0) {
        size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            return false;
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    // Mount points are listed without links, so the path must be resolved before the two are
    // compared.
    char* real = ::realpath(existing.c_str(), nullptr);
    if (!real)
        return false;
    const std::string resolved = real;
    std::free(real);
    char device[32];
    // Written like the device field of mountinfo, for example "8:1", so that the two can be
    // compared as text.
    std::snprintf(device, sizeof device, "%u:%u", ::major(status.st_dev), ::minor(status.st_dev));
    const MountEntry* best = nullptr;
    std::vector<MountEntry> mounts = readMounts();
    for (const MountEntry& entry : mounts) {
        const std::string& point = entry.mountPoint;
        // The slash after the prefix keeps "/mnt/disk2" out of "/mnt/disk". The root is tested
        // apart because it ends in its own slash.
        bool contains = point == "/" || resolved == point ||
                        (resolved.compare(0, point.size(), point) == 0 && resolved[point.size()] == '/');
        // The longest mount point that holds the path wins, and between equal ones the later line,
        // as a later mount covers the earlier. When no line has the device, best stays null and
        // the volume is given as local, without type name or label.
        if (contains && entry.device == device && (!best || point.size() >= best->mountPoint.size()))
            best = &entry;
    }
    struct statvfs sizes;
    if (::statvfs(existing.c_str(), &sizes) != 0)
        return false;
    VolumeInfo made;
    made.identifier = String::fromUTF8(device);
    // Block counts are in units of f_frsize. Both factors are widened first so that the product is
    // formed in 64 bits.
    made.totalSize = int64(sizes.f_blocks) * int64(sizes.f_frsize);
    // f_bavail is what ordinary processes may still use; blocks reserved for the superuser are
    // left out.
    made.freeSize = int64(sizes.f_bavail) * int64(sizes.f_frsize);
    made.type = VolumeInfo::kLocal;
    if (best) {
        made.type = volumeTypeOf(*best);
        made.typeName = String::fromUTF8(best->fileSystem.c_str());
        made.label = String::fromUTF8(labelOf(*best).c_str());
    }
    // Assigned only at the end, so a false result leaves the caller's info as it was.
    info = made;
    return true;
}

IFileIterator* listVolumes() {
    std::vector<std::string> points;
    for (const MountEntry& entry : readMounts()) {
        if (!isUserVolume(entry))
            continue;
        bool listed = false;
        // Mounts stacked on one folder have several lines with the same point; the folder is
        // listed once.
        for (const std::string& point : points)
            listed = listed || point == entry.mountPoint;
        if (!listed)
            points.push_back(entry.mountPoint);
    }
    // With no volume to show the caller gets null, not an empty iterator.
    if (points.empty())
        return nullptr;
    return new (std::nothrow) VolumeIterator(std::move(points));
}

}  // namespace Quorix::System

using namespace Quorix;

bool ParseMountInfoLine(const char* line, uint32 length, MountEntry& entry) {
    if (!line)
        return false;
    std::vector<std::string> fields = System::splitBlanks(line, length);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (fields.size() < 10)
        return false;
    // Six fixed fields come first, then any number of optional ones up to the "-". Without
    // optional fields the separator is at 6, with one at 7.
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
        separator++;
    // The type and the source are read from the two fields after the separator, so both must
    // exist.
    if (separator + 2 >= fields.size())
        return false;
    const std::string& device = fields[2];
    size_t colon = device.find(':');
    // Accepts "8:1" and refuses ":1", "8:", "8:1:2" and anything with other characters.
    if (colon == std::string::npos || colon == 0 || colon + 1 == device.size() ||
        device.find_first_not_of("0123456789:") != std::string::npos || device.find(':', colon + 1) != std::string::npos)
        return false;
    // Escapes are resolved only after the split; a blank in the path would otherwise break it into
    // two fields.
    std::string point = System::unescapeOctal(fields[4]);
    if (point.empty() || point[0] != '/')
        return false;
    // Filled apart and moved into entry at the end, so a refused line leaves entry unchanged.
    MountEntry made;
    made.mountPoint = std::move(point);
    made.device = device;
    made.fileSystem = System::unescapeOctal(fields[separator + 1]);
    made.source = System::unescapeOctal(fields[separator + 2]);
    const std::string& options = fields[5];
    size_t start = 0;
    while (start <= options.size()) {
        size_t comma = options.find(',', start);
        if (comma == std::string::npos)
            comma = options.size();
        // Whole options are compared, so "errors=remount-ro" does not count as "ro".
        if (options.compare(start, comma - start, "ro") == 0)
            made.readOnly = true;
        start = comma + 1;
    }
    entry = std::move(made);
    return true;
}

// The type must match a name in the table exactly, so tmpfs and overlay, which are not in it,
// count as real. Null counts as pseudo.
bool IsPseudoFileSystem(const char* type) {
    if (!type)
        return true;
    static const char* const kPseudo[] = {
        "proc",     "sysfs",   "devtmpfs", "devpts",     "cgroup",  "cgroup2",  "securityfs", "pstore",
        "debugfs",  "tracefs", "configfs", "fusectl",    "mqueue",  "hugetlbfs", "bpf",       "autofs",
        "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs", "ramfs", "fuse.gvfsd-fuse", "fuse.portal",
        "squashfs", "nfsd",   "overlay-pseudo"};
    for (const char* pseudo : kPseudo)
        if (std::strcmp(type, pseudo) == 0)
            return true;
    return false;
}

bool ParseTrashInfo(const char* text, uint32 length, std::string& path, DateTime& deleted) {
    if (!text)
        return false;
    std::string content(text, length);
    size_t position = 0;
    bool inGroup = false, sawGroup = false;
    std::string foundPath, foundDate;
    bool hasPath = false, hasDate = false;
    while (position <= content.size()) {
        size_t end = content.find('\n', position);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(position, end - position);
        position = end + 1;
        // Takes off the carriage return of files with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other group switches inGroup off, so its keys are not mistaken for those of the
            // trash.
            inGroup = line == "[Trash Info]";
            if (inGroup) {
                if (sawGroup)
                    return false;  // the group twice
                sawGroup = true;
            }
            continue;
        }
        if (!inGroup)
            continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // The first Path and the first DeletionDate count; later ones are ignored.
        if (key == "Path" && !hasPath) {
            hasPath = true;
            foundPath = value;
        } else if (key == "DeletionDate" && !hasDate) {
            hasDate = true;
            foundDate = value;
        }
    }
    if (!hasPath || !hasDate)
        return false;
    // Percent-decoded; an absolute path without NUL bytes or "." and ".." segments.
    std::string decoded;
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < foundPath.size(); i++) {
        if (foundPath[i] == '%') {
            // An escape cut off at the end, as in "a%2", makes the whole file invalid.
            if (i + 2 >= foundPath.size())
                return false;
            int high = hex(foundPath[i + 1]), low = hex(foundPath[i + 2]);
            if (high < 0 || low < 0)
                return false;
            decoded += char(high * 16 + low);
            i += 2;
        } else
            decoded += foundPath[i];
    }
    // Tested after decoding, so that a NUL byte written as "%00" is found too.
    if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos)
        return false;
    // Walks the segments after the leading slash. As the text is already decoded, "%2E%2E" and
    // "%2F" are seen as ".." and a slash: "/a/%2E%2E/b" is refused.
    for (size_t start = 1; start <= decoded.size();) {
        size_t slash = decoded.find('/', start);
        if (slash == std::string::npos)
            slash = decoded.size();
        std::string segment = decoded.substr(start, slash - start);
        if (segment == "." || segment == "..")
            return false;
        start = slash + 1;
    }
    int year, month, day, hour, minute, second;
    // Only there to catch text after the seconds: sscanf must fill six values, and a seventh means
    // that something followed.
    char tail;
    // The widths in the format still let signs and blanks through, so the length and each range
    // are tested as well. Second 60 is allowed for a leap second, and the day is tested against 31
    // in every month.
    if (foundDate.size() != 19 ||
        std::sscanf(foundDate.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6 ||
        month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 0 ||
        hour < 0 || minute < 0 || second < 0)
        return false;
    // The results are written only here, so a refused file leaves path and deleted as they were.
    path = decoded;
    deleted = DateTime(year, month, day, hour, minute, second, 0);
    return true;
}

