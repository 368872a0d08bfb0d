// Search providers, the search description with its wildcard pattern, and the folder walker.
#include "quorix/browser/searchprovider.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorix {

namespace {

// Finds files and folders whose names fit a search text and hands their locations to a result
// sink. A provider turns a search description into a searcher, and the searcher's find does the
// work on the calling thread. The multi provider builds one searcher per child that offers one and
// runs them in turn, while the folder provider's searcher walks a directory tree through hooks.
// Names and search text must go through the same case and hyphen folding before they are compared
// as UTF-32 units. Cancellation is asked of the progress object and ends the walk through the
// visit hook.
void appendUtf16(std::u32string& out, const uchar* units, int32 length) {
    for (int32 i = 0; i < length; i++) {
        char32_t c = units[i];
        // A high and a low surrogate become one unit: D83D DE00 gives 10000 + (3D << 10) + 200 =
        // 1F600, all hex. A surrogate without its partner is copied as it is, and the test of i +
        // 1 keeps the look-ahead inside the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        }
        out.push_back(c);
    }
}

// Lower case of a whole text through the text library (for what is not ASCII).
String lowercased(const String& text) {
    String copy(text);
    // The text is lowered only once makeUnique has succeeded; if it fails, or the text is empty,
    // the copy comes back unchanged.
    if (copy.length() > 0 && copy.makeUnique())
        copy.getObject()->toLowercase();
    return copy;
}

}  // namespace

//------------------------------------------------------------------------------------------
// WildcardPattern
//------------------------------------------------------------------------------------------

WildcardPattern::WildcardPattern(const String& pattern, int32 options) : options(options) {
    // The folding done here must stay the same as in both matches methods, otherwise a name is
    // compared with a pattern in another form. If nothing is left, as with "-" under
    // kIgnoreHyphens, the pattern fits every name.
    const String source = (options & kCaseSensitive) ? pattern : lowercased(pattern);
    appendUtf16(units, source.text(), source.length());
    if (options & kIgnoreHyphens)
        std::erase(units, U'-');
    // Decides how matchFolded works: without a "*" the pattern may stand anywhere in the name,
    // with one the end of the name counts too.
    wildcard = units.find(U'*') != std::u32string::npos;
}

void WildcardPattern::fold(std::u32string& text) const {
    if (options & kIgnoreHyphens)
        std::erase(text, U'-');
}

bool WildcardPattern::matches(const String& name) const {
    std::u32string text;
    const String source = (options & kCaseSensitive) ? name : lowercased(name);
    appendUtf16(text, source.text(), source.length());
    fold(text);
    return matchFolded(text);
}

// Meant for names straight from a directory. The first byte from 0x80 up drops what was folded so
// far and restarts with the whole name as a String, so a name never mixes the two ways of folding.
bool WildcardPattern::matches(const char* utf8, size_t length) const {
    // ASCII names are folded here; others go through the text library.
    std::u32string text;
    text.reserve(length);
    for (size_t i = 0; i < length; i++) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80)
            return matches(String::fromUTF8(utf8, int32(length)));
        text.push_back((options & kCaseSensitive) || c < 'A' || c > 'Z' ? char32_t(c) : char32_t(c + ('a' - 'A')));
    }
    fold(text);
    return matchFolded(text);
}

// Expects a name that is already folded. An empty pattern has no "*" and is found at position 0 of
// any name.
bool WildcardPattern::matchFolded(const std::u32string& name) const {
    if (!wildcard)
        return name.find(units) != std::u32string::npos;
    // The pattern behind an implicit leading "*", anchored at the end of the name. Greedy with
    // one back-up point (the last "*"): linear in the name for each "*".
    size_t n = 0, p = 0;
    size_t starPattern = 0, starName = 0;  // the implicit "*" at the front
    while (n < name.size()) {
        // The star is tested before the literal comparison, so a "*" in the pattern is never taken
        // for a plain character. The star first stands for nothing; starName marks where its text
        // would end.
        if (p < units.size() && units[p] == U'*') {
            starPattern = ++p;
            starName = n;
        } else if (p < units.size() && units[p] == name[n]) {
            p++;
            n++;
        } else {
            // Back to just behind the last star, which now swallows one more character. This also
            // happens when the pattern is used up too early: "*.cpp" on "a.cpp.cpp" fits at 1 to
            // 4, finds name left at 5, backs up to 2 and fits again at 5 to 8, the real end.
            p = starPattern;
            n = ++starName;
        }
    }
    // Stars left at the end may stand for nothing, so "ab*" fits "xab". Anything else left over
    // means the name ended too soon.
    while (p < units.size() && units[p] == U'*')
        p++;
    return p == units.size();
}

//------------------------------------------------------------------------------------------
// SearchDescription
//------------------------------------------------------------------------------------------

DEFINE_CLASS(SearchDescription, Object)

SearchDescription::SearchDescription(const IUrl& startPoint, const String& terms, int32 options)
    : startPoint(startPoint), terms(terms), pattern(terms, options), options(options) {}

tresult SearchDescription::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISearchDescription)
    return Object::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// SearchProvider, MultiSearchProvider, MultiSearcher
//------------------------------------------------------------------------------------------

DEFINE_CLASS(SearchProvider, Object)
DEFINE_CLASS(MultiSearchProvider, SearchProvider)
DEFINE_CLASS(FolderSearchProvider, SearchProvider)

void SearchProvider::setIcon(IImage* image) {
    icon = share(image);
}

tresult SearchProvider::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISearchProvider)
    return Object::queryInterface(iid, object);
}

MultiSearchProvider::MultiSearchProvider(const MultiSearchProvider& other)
    : SearchProvider(other), children(other.children), resultFilter(other.resultFilter) {}

// A null provider is dropped here because the loops over children call each one without a test.
void MultiSearchProvider::addProvider(ISearchProvider* provider) {
    if (provider)
        children.push_back(share(provider));
}

void MultiSearchProvider::setResultFilter(IUrlFilter* filter) {
    resultFilter = share(filter);
}

// Each child searches from its own start point; from the given description only the terms and
// options are passed on. A child that returns null, such as a folder provider whose start is not a
// file location, is left out. The caller owns the returned searcher, which may have no children at
// all.
ISearcher* MultiSearchProvider::createSearcher(ISearchDescription& description) {
    auto searcher = adopt(new MultiSearcher);
    for (const AutoPtr<ISearchProvider>& child : children) {
        auto childDescription =
            SearchDescription::create(child->getStartPoint(), description.getSearchTerms(), description.getOptions());
        if (auto childSearcher = adopt(child->createSearcher(*childDescription)))
            searcher->add(std::move(childSearcher));
    }
    return searcher.detach();
}

IUnknown* MultiSearchProvider::customizeResult(SearchResultInfo& info, IUnknown* result) {
    AutoPtr<IUnknown> answer;
    for (const AutoPtr<ISearchProvider>& child : children)
        answer = adopt(child->customizeResult(info, result));
    return answer.detach();
}

// Runs the children one after another and asks for cancellation before each. One child with
// kResultOk is enough for kResultOk; with no children the answer is kResultFalse.
tresult MultiSearcher::find(ISearchResultSink& sink, ISearchProgress* progress) {
    bool done = false;
    for (const AutoPtr<ISearcher>& searcher : searchers) {
        if (progress && progress->isCanceled())
            return kAborted;
        if (searcher->find(sink, progress) == kResultOk)
            done = true;
    }
    return done ? kResultOk : kResultFalse;
}

tresult MultiSearcher::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISearcher)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// The folder walker
//------------------------------------------------------------------------------------------

namespace {

// Opening relative to the parent's descriptor doesn't depend on the path text, so a renamed
// ancestor does no harm. O_NOFOLLOW refuses a symbolic link even if it replaced the folder after
// the entry was read, which keeps the walk from circling through links.
int openSubFolder(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// State of one walk, shared by all levels of the recursion. The hooks are held by reference and
// must outlive it.
struct FolderWalk {
    const FolderWalkHooks& hooks;
    bool stopped = false;

    // Once set, stopped stays set, so every level on the way back up sees it even if the flag
    // behind hooks.stop is cleared again.
    bool stopRequested() {
        if (!stopped && hooks.stop && hooks.stop->load(std::memory_order_acquire))
            stopped = true;
        return stopped;
    }

    void skip(const std::string& path, int error) {
        if (hooks.skipped)
            hooks.skipped(path, error);
    }

    // Walks the open folder descriptor (taken over) at path.
    void walk(int descriptor, const std::string& path, int32 depth) {
        // On success the DIR owns the descriptor and closedir closes it; only on failure must it
        // be closed by hand. The error is reported first because close may change errno.
        DIR* folder = ::fdopendir(descriptor);
        if (!folder) {
            skip(path, errno);
            ::close(descriptor);
            return;
        }
        std::vector<std::string> subFolders;
        for (;;) {
            if (stopRequested())
                break;
            // readdir returns null both at the end and on an error. Only errno tells them apart,
            // so it has to be zero before each call.
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (!entry) {
                if (errno != 0)
                    skip(path, errno);
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems don't deliver the entry type. The lookup doesn't follow links, so
            // a link to a folder counts as no folder, just as with a known type.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(::dirfd(folder), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;  // gone meanwhile
                isFolder = S_ISDIR(status.st_mode);
            }
            if (hooks.visit && !hooks.visit(WalkEntry{name, std::strlen(name), path, isFolder})) {
                stopped = true;
                break;
            }
            // Copied, because the next readdir may overwrite the name. Subfolders are entered
            // after the whole folder is read, so visit sees all entries of one level before deeper
            // ones.
            if (isFolder)
                subFolders.emplace_back(name);
        }
        // The folder stays open during the descent since its descriptor is the base for opening
        // the children. That costs one open descriptor per level, which the depth limit bounds.
        if (!stopped) {
            for (const std::string& name : subFolders) {
                if (stopRequested())
                    break;
                std::string subPath = path == "/" ? path + name : path + "/" + name;
                // The root has depth 0. A folder beyond the limit was already passed to visit;
                // only its contents are left out, reported as ELOOP.
                if (depth + 1 >= kMaxWalkDepth) {
                    skip(subPath, ELOOP);
                    continue;
                }
                // A hook in place of openSubFolder must return a negative value and set errno on
                // failure. A valid descriptor belongs to the nested walk, which closes it.
                const int sub = hooks.openFolder ? hooks.openFolder(::dirfd(folder), name.c_str())
                                                 : openSubFolder(::dirfd(folder), name.c_str());
                if (sub < 0) {
                    skip(subPath, errno);
                    continue;
                }
                walk(sub, subPath, depth + 1);
            }
        }
        ::closedir(folder);
    }
};

}  // namespace

bool walkFolderTree(const std::string& root, const FolderWalkHooks& hooks) {
    std::string path = root;
    // "/a//" becomes "/a", while "/" keeps its one slash. The root is opened without O_NOFOLLOW,
    // so it may itself be a link to a folder.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        if (hooks.skipped)
            hooks.skipped(path, errno);
        return false;
    }
    FolderWalk walk{hooks};
    walk.walk(descriptor, path, 0);
    // Skipped folders don't make the result false; only a stop does, or a root that could not be
    // opened.
    return !walk.stopped;
}

tresult FileWalkSearcher::find(ISearchResultSink& sink, ISearchProgress* progress) {
    const IUrl& start = description->getStartPoint();
    if (start.isEmpty() || !(start.getProtocol().compare(String::fromASCII("file")) == 0))
        return kResultFalse;
    char root[4096];
    if (!start.toPosixPath(root, int32(sizeof(root))))
        return kResultFalse;

    // The lambdas capture these locals by reference, which holds because walkFolderTree returns
    // before they go out of scope.
    std::atomic<bool> canceled{false};
    int32 sinceCheck = 0;
    FolderWalkHooks hooks;
    hooks.openFolder = openFolder;
    hooks.skipped = [this](const std::string&, int) { skipped.fetch_add(1, std::memory_order_relaxed); };
    hooks.visit = [&](const WalkEntry& entry) {
        // The progress is another object's: asked every few entries.
        if (progress && ++sinceCheck >= 16) {
            sinceCheck = 0;
            if (progress->isCanceled()) {
                canceled = true;
                return false;
            }
        }
        if (!description->matchesName(entry.name, entry.nameLength))
            return true;
        std::string full = entry.folderPath == "/" ? entry.folderPath : entry.folderPath + "/";
        full.append(entry.name, entry.nameLength);
        auto url = adopt(new Url);
        // An entry that gives no valid location is passed over; returning true lets the walk go
        // on.
        if (!url->fromPosixPath(full.c_str(), entry.isFolder ? IUrl::kFolder : IUrl::kFile))
            return true;
        // Asked again before every hit, whatever sinceCheck says, so that a canceled search adds
        // no further result once the progress reports it.
        if (progress && progress->isCanceled()) {
            canceled = true;
            return false;
        }
        sink.addResult(url->asUrl());
        return true;
    };
    const bool walked = walkFolderTree(root, hooks);
    // Cancellation is tested first, because a walk stopped by visit returns false just like one
    // whose root failed to open.
    if (canceled || (progress && progress->isCanceled()))
        return kAborted;
    return walked ? kResultOk : kResultFalse;
}

tresult FileWalkSearcher::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISearcher)
    return Unknown::queryInterface(iid, object);
}

FolderSearchProvider::FolderSearchProvider(const FolderSearchProvider& other)
    : SearchProvider(other), resultFilter(other.resultFilter) {}

void FolderSearchProvider::setResultFilter(IUrlFilter* filter) {
    resultFilter = share(filter);
}

// Null means that this provider can't search the start point; MultiSearchProvider relies on it to
// leave the child out. Otherwise the caller owns the new searcher.
ISearcher* FolderSearchProvider::createSearcher(ISearchDescription& description) {
    const IUrl& start = description.getStartPoint();
    if (start.isEmpty() || !(start.getProtocol().compare(String::fromASCII("file")) == 0))
        return nullptr;
    return new FileWalkSearcher(description);
}

}  // namespace Quorix
